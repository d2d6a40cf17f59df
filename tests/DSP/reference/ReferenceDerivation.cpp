// Builds the product's parameter setters and derivation for the reference
// engine: the same source, compiled against the reference's own declaration
// of the engine (reference/Reverb.h, included by ReferenceEngine.h), whose
// members are the product's. The product's declaration stays out of this
// unit.
#include "ReferenceEngine.h"

#define QV_DSP_REVERB_H

namespace qvref {
#include "DSP/ReverbDerivation.cpp"
}  // namespace qvref
