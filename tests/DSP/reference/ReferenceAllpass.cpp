// Builds the reference copy of Allpass.cpp (see ReferenceEngine.h).
#include "ReferenceEngine.h"

namespace qvref {
#include "Allpass.cpp"
}  // namespace qvref
