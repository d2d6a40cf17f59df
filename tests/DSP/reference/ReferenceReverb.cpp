// Builds the reference copy of Reverb.cpp (see ReferenceEngine.h).
#include "ReferenceEngine.h"

namespace qvref {
#include "Reverb.cpp"
}  // namespace qvref
