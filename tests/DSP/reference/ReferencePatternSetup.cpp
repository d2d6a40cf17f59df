// Builds the product's set-up of the early-reflection pattern for the
// reference pattern: the same source, compiled against the reference's own
// declaration of the unit (reference/Pattern.h, whose members are the
// product's); only the block functions are the reference's own.
#include "ReferenceEngine.h"

#define QV_DSP_PATTERN_H

namespace qvref {
#include "DSP/PatternSetup.cpp"
}  // namespace qvref
