// Builds the reference copy of StereoModDelay.cpp (see ReferenceEngine.h).
#include "ReferenceEngine.h"

namespace qvref {
#include "StereoModDelay.cpp"
}  // namespace qvref
