/*
 * Holds the display names; a name's array position is its parameter value.
 */
#include "ParameterNames.h"

char const* const g_ReverbTypeNames[13] = {
    "smooth", "small", "large", "medium", "strong", "fast", "open",
    "wide", "slap back", "dense", "impact", "light", "resonate"};
char const* const g_QualityNames[3] = {"lo", "normal", "ultra"};
