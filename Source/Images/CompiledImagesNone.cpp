// Stand-in table until the generator's images are compiled in.
#include "EditorImages.h"

namespace Quenvale {
namespace Images {

bool GetCompiledImage(int32_t, unsigned char const**, std::size_t*) { return false; }

}  // namespace Images
}  // namespace Quenvale
