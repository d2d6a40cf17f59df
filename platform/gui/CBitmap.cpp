/*
 * Loads PNG images into cairo surfaces, trying a file in the resource folder first and then the
 * compiled-in lookup. The folder sits behind a mutex and the lookup in an atomic, both shared by
 * all bitmaps. The constructor decodes the whole image, while getResourceSize follows the same
 * order but parses only the header.
 */
#include "CBitmap.h"

#include <cairo.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "CDrawContext.h"

namespace VSTGUI {

namespace {
std::mutex gFolderMutex;
std::string& resourceFolder() {
  // Made on first use, so it is ready even for code that runs during static initialization.
  static std::string folder = ".";
  return folder;
}
std::atomic<CBitmap::CompiledResourceLookup> gCompiledLookup{nullptr};

// Reads PNG bytes from memory for cairo.
struct MemoryReader {
  const unsigned char* data;
  std::size_t size;
  std::size_t position;
};

cairo_status_t readFromMemory(void* closure, unsigned char* out, unsigned int length) {
  auto* reader = static_cast<MemoryReader*>(closure);
  // position never passes size, so the subtraction cannot wrap; adding length to position instead
  // could overflow.
  if (reader->size - reader->position < length) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(out, reader->data + reader->position, length);
  reader->position += length;
  return CAIRO_STATUS_SUCCESS;
}
}  // namespace

void CBitmap::setCompiledResources(CompiledResourceLookup lookup) { gCompiledLookup.store(lookup); }

void CBitmap::setResourceFolder(const std::string& folder) {
  std::lock_guard<std::mutex> lock(gFolderMutex);
  resourceFolder() = folder;
}

std::string CBitmap::getResourceFolder() {
  std::lock_guard<std::mutex> lock(gFolderMutex);
  // Returns a copy made under the lock, so the caller never reads the string while it is being
  // replaced.
  return resourceFolder();
}

std::string CBitmap::resourcePath(int32_t id) {
  const std::string folder = getResourceFolder();
  if (folder.empty()) return std::string();
  char name[32];
  // Identifier 42 gives "bmp00042.png".
  std::snprintf(name, sizeof(name), "bmp%05d.png", static_cast<int>(id));
  return folder + "/" + name;
}

// Takes ownership of s: it is either kept for the destructor or destroyed here. Cairo reports a
// failed load through the surface's status, not a null pointer, and such a surface must be
// destroyed too.
bool CBitmap::loadSurface(cairo_surface_t* s) {
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return false;
  }
  surface_ = s;
  width_ = cairo_image_surface_get_width(s);
  height_ = cairo_image_surface_get_height(s);
  return true;
}

CBitmap::CBitmap(const CResourceDescription& description) : description_(description) {
  if (description.getId() < 0 && description.getName().empty()) return;
  const std::string folder = getResourceFolder();
  // An identifier of 0 or more goes before the name; a name is used only when the identifier is
  // negative.
  const std::string path = description.getId() >= 0 ? resourcePath(description.getId())
                           : folder.empty()          ? std::string()
                                                     : folder + "/" + description.getName();
  if (!path.empty() && loadSurface(cairo_image_surface_create_from_png(path.c_str()))) return;
  // Compiled images are found by identifier only, so a named image ends here.
  if (description.getId() < 0) return;
  // Loaded once, so the null test and the call use the same pointer even if the lookup is changed
  // meanwhile.
  const CompiledResourceLookup lookup = gCompiledLookup.load();
  const unsigned char* data = nullptr;
  std::size_t size = 0;
  if (!lookup || !lookup(description.getId(), &data, &size) || !data) return;
  // The reader may live on the stack because cairo reads the whole stream before the call returns.
  MemoryReader reader{data, size, 0};
  loadSurface(cairo_image_surface_create_from_png_stream(&readFromMemory, &reader));
}

namespace {
// Width and height from the first 24 bytes of a PNG file: the signature,
// then the IHDR chunk.
bool PngHeaderSize(const unsigned char* b, std::size_t size, CCoord* width, CCoord* height) {
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // Bytes 8 to 11 hold the chunk length and are not checked; the chunk type follows at 12, the
  // width at 16 and the height at 20.
  if (size < 24 || std::memcmp(b, kSignature, 8) != 0 || std::memcmp(b + 12, "IHDR", 4) != 0) return false;
  auto be32 = [](const unsigned char* p) {
    // Big-endian: 00 00 01 40 gives 320. Each byte is widened first, as shifting a promoted int by
    // 24 could overflow into its sign.
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
  };
  const uint32_t w = be32(b + 16), h = be32(b + 20);
  if (w == 0 || h == 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF) return false;
  *width = w;
  *height = h;
  return true;
}
}  // namespace

bool CBitmap::getResourceSize(int32_t id, CCoord* width, CCoord* height) {
  CCoord w = 0, h = 0;
  bool found = false;
  const std::string path = id >= 0 ? resourcePath(id) : std::string();
  if (!path.empty()) {
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
      unsigned char header[24];
      // A file shorter than 24 bytes gives a smaller n, which PngHeaderSize refuses, and the
      // compiled images are tried next.
      const std::size_t n = std::fread(header, 1, sizeof header, f);
      std::fclose(f);
      found = PngHeaderSize(header, n, &w, &h);
    }
  }
  if (!found && id >= 0) {
    const CompiledResourceLookup lookup = gCompiledLookup.load();
    const unsigned char* data = nullptr;
    std::size_t size = 0;
    if (lookup && lookup(id, &data, &size) && data) found = PngHeaderSize(data, size, &w, &h);
  }
  // Either pointer may be null when the caller wants only the other value or just the answer.
  if (width) *width = found ? w : 0;
  if (height) *height = found ? h : 0;
  return found;
}

CBitmap::~CBitmap() {
  if (surface_) cairo_surface_destroy(surface_);
}

void CBitmap::draw(CDrawContext* context, const CRect& rect, const CPoint& offset, float alpha) {
  // Goes through the context, which gets this bitmap itself; a null context draws nothing.
  if (context) context->drawBitmap(this, rect, offset, alpha);
}

}  // namespace VSTGUI
