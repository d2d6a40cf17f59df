// Builds the reference copy of SampleRateConvert.cpp (see ReferenceEngine.h).
#include "ReferenceEngine.h"

namespace qvref {
#include "SampleRateConvert.cpp"
}  // namespace qvref
