// Builds the product's set-up of the allpass filter for the reference unit:
// the same source, compiled against the reference's own declaration of the
// unit (reference/Allpass.h, whose members are the product's); only the block
// function is the reference's own.
#include "ReferenceEngine.h"

#define QV_DSP_ALLPASS_H

namespace qvref {
#include "DSP/AllpassSetup.cpp"
}  // namespace qvref
