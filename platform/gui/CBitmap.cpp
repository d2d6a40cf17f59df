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
  return resourceFolder();
}

std::string CBitmap::resourcePath(int32_t id) {
  const std::string folder = getResourceFolder();
  if (folder.empty()) return std::string();
  char name[32];
  std::snprintf(name, sizeof(name), "bmp%05d.png", static_cast<int>(id));
  return folder + "/" + name;
}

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
  const std::string path = description.getId() >= 0 ? resourcePath(description.getId())
                           : folder.empty()          ? std::string()
                                                     : folder + "/" + description.getName();
  if (!path.empty() && loadSurface(cairo_image_surface_create_from_png(path.c_str()))) return;
  if (description.getId() < 0) return;
  const CompiledResourceLookup lookup = gCompiledLookup.load();
  const unsigned char* data = nullptr;
  std::size_t size = 0;
  if (!lookup || !lookup(description.getId(), &data, &size) || !data) return;
  MemoryReader reader{data, size, 0};
  loadSurface(cairo_image_surface_create_from_png_stream(&readFromMemory, &reader));
}

CBitmap::~CBitmap() {
  if (surface_) cairo_surface_destroy(surface_);
}

void CBitmap::draw(CDrawContext* context, const CRect& rect, const CPoint& offset, float alpha) {
  if (context) context->drawBitmap(this, rect, offset, alpha);
}

}  // namespace VSTGUI
