// Builds the reference copy of Reverb.cpp (see ReferenceEngine.h).
#include "ReferenceEngine.h"

// The reference declares the engine itself (reference/Reverb.h); the
// product's declaration, which the product's helpers include, stays out.
#define QV_DSP_REVERB_H

namespace qvref {
#include "Reverb.cpp"
}  // namespace qvref
