// Builds the reference copy of Comb.cpp (see ReferenceEngine.h).
#include "ReferenceEngine.h"

namespace qvref {
#include "Comb.cpp"
}  // namespace qvref
