// An image made from an integer resource identifier N, found as the file
// "bmp%05d.png" (N with five digits) in the resource folder, or else among
// the PNG images compiled into the program. A missing or unreadable image is
// an empty image of 0 by 0 pixels that draws nothing.
#pragma once

#include <cstddef>
#include <string>

#include "CBaseObject.h"
#include "GUITypes.h"

struct _cairo_surface;

namespace VSTGUI {

class CDrawContext;

class CResourceDescription {
 public:
  CResourceDescription(int32_t id) : id_(id) {}
  CResourceDescription(const char* name) : id_(-1), name_(name ? name : "") {}
  int32_t getId() const { return id_; }
  const std::string& getName() const { return name_; }  // a file name in the resource folder

 private:
  int32_t id_;
  std::string name_;
};

class CBitmap : public CBaseObject {
 public:
  explicit CBitmap(const CResourceDescription& description);
  ~CBitmap() override;
  CBitmap(const CBitmap&) = delete;
  CBitmap& operator=(const CBitmap&) = delete;

  CCoord getWidth() const { return width_; }
  CCoord getHeight() const { return height_; }
  bool isLoaded() const { return surface_ != nullptr; }
  const CResourceDescription& getResourceDescription() const { return description_; }

  // Draws the part of the image that starts at offset into rect, with opacity alpha (0..1).
  virtual void draw(CDrawContext* context, const CRect& rect, const CPoint& offset = CPoint(0, 0), float alpha = 1.f);

  _cairo_surface* getSurface() const { return surface_; }

  // The folder in which resource images are looked up (the deliverable's
  // resource folder); set once by the deliverable or a test.
  static void setResourceFolder(const std::string& folder);
  static std::string getResourceFolder();
  // The file a resource identifier names: "bmp%05d.png" in the resource folder.
  // An empty folder names no file: only compiled images are found.
  static std::string resourcePath(int32_t id);

  // Images compiled into the program: the lookup answers the PNG bytes of an
  // identifier (false when it has none). Used when the resource folder has
  // no readable file for the identifier. Null removes the lookup.
  typedef bool (*CompiledResourceLookup)(int32_t id, const unsigned char** data, std::size_t* size);
  static void setCompiledResources(CompiledResourceLookup lookup);

  // The size of the image an identifier names, read from the PNG header
  // alone (found as the constructor finds the image); false, with 0 by 0,
  // when there is no such image.
  static bool getResourceSize(int32_t id, CCoord* width, CCoord* height);

 private:
  bool loadSurface(_cairo_surface* surface);

  CResourceDescription description_;
  _cairo_surface* surface_ = nullptr;
  CCoord width_ = 0;
  CCoord height_ = 0;
};

}  // namespace VSTGUI
