#include "EditorImages.h"

#include <cstdlib>
#include <mutex>

#include "CBitmap.h"

namespace Quenvale {
namespace Images {

void InstallEditorImages() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Only a folder named on purpose overrides the compiled images: never the
    // host's working folder.
    char const* folder = std::getenv("QV_EDITOR_IMAGES");
    VSTGUI::CBitmap::setResourceFolder(folder ? folder : "");
    VSTGUI::CBitmap::setCompiledResources(&GetCompiledImage);
  });
}

}  // namespace Images
}  // namespace Quenvale
