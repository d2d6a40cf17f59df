// Builds the product's set-up of the delay line for the reference unit:
// the same source, compiled against the reference's own declaration of the
// unit (reference/Delay.h, whose members are the product's); only the block
// function is the reference's own.
#include "ReferenceEngine.h"

#define QV_DSP_DELAY_H

namespace qvref {
#include "DSP/DelaySetup.cpp"
}  // namespace qvref
