// Builds the reference copy of Pattern.cpp (see ReferenceEngine.h).
#include "ReferenceEngine.h"

namespace qvref {
#include "Pattern.cpp"
}  // namespace qvref
