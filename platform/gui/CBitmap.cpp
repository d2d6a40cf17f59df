#include "CBitmap.h"

#include <cairo.h>

#include <cstdio>
#include <cstring>
#include <mutex>

#include "CDrawContext.h"
#include "RegularFile.h"

namespace VSTGUI {

namespace {
std::mutex gFolderMutex;
std::string& resourceFolder() {
  static std::string folder = ".";
  return folder;
}

constexpr std::size_t kMaxImageFileSize = std::size_t(64) << 20;

struct PngSource {
  const std::string* bytes;
  std::size_t position;
};

cairo_status_t ReadPng(void* closure, unsigned char* data, unsigned int length) {
  auto* source = static_cast<PngSource*>(closure);
  if (source->bytes->size() - source->position < length) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(data, source->bytes->data() + source->position, length);
  source->position += length;
  return CAIRO_STATUS_SUCCESS;
}
}  // namespace

void CBitmap::setResourceFolder(const std::string& folder) {
  std::lock_guard<std::mutex> lock(gFolderMutex);
  resourceFolder() = folder;
}

std::string CBitmap::getResourceFolder() {
  std::lock_guard<std::mutex> lock(gFolderMutex);
  return resourceFolder();
}

std::string CBitmap::resourcePath(int32_t id) {
  char name[32];
  std::snprintf(name, sizeof(name), "bmp%05d.png", static_cast<int>(id));
  return getResourceFolder() + "/" + name;
}

CBitmap::CBitmap(const CResourceDescription& description) : description_(description) {
  const std::string path = description.getId() >= 0 ? resourcePath(description.getId())
                                                    : getResourceFolder() + "/" + description.getName();
  if (description.getId() < 0 && description.getName().empty()) return;
  // Read as any file of the plug-in: a regular file only, never blocking,
  // of a size an image of the editor may have.
  std::string bytes;
  if (!qvfile::ReadRegularFile(path, kMaxImageFileSize, &bytes)) return;
  PngSource source{&bytes, 0};
  cairo_surface_t* s = cairo_image_surface_create_from_png_stream(&ReadPng, &source);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return;
  }
  surface_ = s;
  width_ = cairo_image_surface_get_width(s);
  height_ = cairo_image_surface_get_height(s);
}

CBitmap::~CBitmap() {
  if (surface_) cairo_surface_destroy(surface_);
}

void CBitmap::draw(CDrawContext* context, const CRect& rect, const CPoint& offset, float alpha) {
  if (context) context->drawBitmap(this, rect, offset, alpha);
}

}  // namespace VSTGUI
