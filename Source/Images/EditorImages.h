// The editor's images: drawn at build time by the generator and compiled into
// the deliverable. A development folder named by the environment variable
// QV_EDITOR_IMAGES, when set, is looked in first ("bmp%05d.png" files).
#pragma once

#include <cstddef>
#include <cstdint>

namespace Quenvale {
namespace Images {

// The PNG bytes of an image compiled in; false for an unknown identifier.
bool GetCompiledImage(int32_t id, unsigned char const** data, std::size_t* size);

// Makes the toolkit find the images: the compiled ones, and the development
// folder when the environment names one. Called by every new editor; the
// first call of the process installs them.
void InstallEditorImages();

}  // namespace Images
}  // namespace Quenvale

namespace Quenvale {
namespace NRV_Reverb {
using Quenvale::Images::InstallEditorImages;
}
}  // namespace Quenvale
