// Builds the product's set-up of the modulated stereo delay for the
// reference unit: the same source, compiled against the reference's own
// declaration of the unit (reference/StereoModDelay.h, whose members are the
// product's); only the block function is the reference's own.
#include "ReferenceEngine.h"

#define QV_DSP_STEREOMODDELAY_H

namespace qvref {
#include "DSP/StereoModDelaySetup.cpp"
}  // namespace qvref
