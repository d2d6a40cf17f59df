// Builds the reference copy of Delay.cpp (see ReferenceEngine.h).
#include "ReferenceEngine.h"

namespace qvref {
#include "Delay.cpp"
}  // namespace qvref
