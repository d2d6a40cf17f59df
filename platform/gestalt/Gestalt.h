// Gestalt: the platform's query for machine features, reduced to the one
// selector the product asks (the x86 processor features).
#pragma once

#include "MacTypes.h"

constexpr OSType gestaltX86Features = FourCharCode("x86f");

constexpr int gestaltX86HasSSE = 25;  // bit of the gestaltX86Features answer

constexpr OSErr gestaltUndefSelectorErr = -5551;

// Answers the feature word for a known selector, gestaltUndefSelectorErr
// otherwise. On x86-64 the feature word is CPUID leaf 1's EDX.
OSErr Gestalt(OSType selector, SInt32* response);

// For tests: make Gestalt report a processor without SSE (true) or the real
// processor again (false).
void GestaltForceNoSSEForTesting(bool noSSE);
