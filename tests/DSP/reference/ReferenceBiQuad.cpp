// Builds the reference copy of BiQuad.cpp (see ReferenceEngine.h).
#include "ReferenceEngine.h"

namespace qvref {
#include "BiQuad.cpp"
}  // namespace qvref
