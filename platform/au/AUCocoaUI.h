// The Cocoa side of an Audio Unit's own view, as this layer stands in for it:
// reference-counted objects, a view (a rectangle that hosts a plug-in's
// window content, takes the mouse events of the host's window and draws
// itself into a bitmap the host asks for), the view-factory protocol a host
// asks for a view, and the class runtime by which a host finds, in a bundle
// it loaded, the factory class the CocoaUI property names.
//
// A host reaches a bundle's classes through the bundle's component entry,
// which answers them without an instance (AUCocoaClassFromEntry). Objects
// cross between host and bundle only through their virtual operations, so
// each side may carry its own copy of this layer.
//
// Views use a top-left origin (flipped views); everything runs on the
// host's main thread.
#pragma once

#include "AudioUnitTypes.h"

#include <string>

struct NSPoint {
  double x = 0;
  double y = 0;
};
struct NSSize {
  double width = 0;
  double height = 0;
};
struct NSRect {
  NSPoint origin;
  NSSize size;
};

// A reference-counted object. A new object holds one reference, its
// maker's; the release that drops the last one deallocates it.
class NSObject {
 public:
  NSObject(const NSObject&) = delete;
  NSObject& operator=(const NSObject&) = delete;

  virtual void retain();
  virtual void release();
  virtual int retainCount() const;
  // Whether the object's class adopts the protocol of that name.
  virtual bool conformsToProtocol(const char* protocol) const;
  virtual std::string description() const;

 protected:
  NSObject() = default;
  virtual ~NSObject();
  // Called by the last release: a subclass tears itself down and then calls
  // its base's dealloc; NSObject's deletes the object.
  virtual void dealloc();

 private:
  int retainCount_ = 1;
};

// Event modifier flags.
enum : UInt32 {
  NSShiftKeyMask = 1u << 17,
  NSControlKeyMask = 1u << 18,
  NSAlternateKeyMask = 1u << 19,
  NSCommandKeyMask = 1u << 20,
};

// A mouse or scroll-wheel event as the host's window delivers it to a view.
struct NSEvent {
  NSPoint locationInView;   // view coordinates
  UInt32 modifierFlags = 0;
  int buttonNumber = 0;     // 0 left, 1 right, 2 middle
  int clickCount = 1;
  double deltaY = 0;        // scroll wheel: lines, positive away from the user
};

// Pixels the host owns: 32-bit 0xAARRGGBB, premultiplied alpha, rows of
// bytesPerRow bytes, top row first.
struct NSBitmapImageRep {
  int pixelsWide = 0;
  int pixelsHigh = 0;
  int bytesPerRow = 0;
  unsigned char* bitmapData = nullptr;
};

class NSView : public NSObject {
 public:
  explicit NSView(const NSRect& frame) : frame_(frame) {}

  virtual NSRect frame() const { return frame_; }
  virtual bool isFlipped() const { return true; }
  // Whether a drag that starts in the view may move the host's window.
  virtual bool mouseDownCanMoveWindow() const { return true; }
  // The host is about to place the view in a window (null: take it out).
  virtual void viewWillMoveToWindow(void* window) { (void)window; }

  virtual void mouseDown(const NSEvent& event) { (void)event; }
  virtual void mouseDragged(const NSEvent& event) { (void)event; }
  virtual void mouseUp(const NSEvent& event) { (void)event; }
  virtual void rightMouseDown(const NSEvent& event) { (void)event; }
  virtual void rightMouseUp(const NSEvent& event) { (void)event; }
  virtual void mouseMoved(const NSEvent& event) { (void)event; }
  virtual void mouseExited(const NSEvent& event) { (void)event; }
  virtual void scrollWheel(const NSEvent& event) { (void)event; }

  // Draws the view into the host's bitmap from its top-left corner
  // (cacheDisplayInRect:toBitmapImageRep:); false when the view has nothing
  // it can draw there.
  virtual bool cacheDisplay(NSBitmapImageRep& bitmap) {
    (void)bitmap;
    return false;
  }

 protected:
  ~NSView() override = default;

 private:
  NSRect frame_;
};

// The protocol of an Audio Unit's Cocoa view factory ("AUCocoaUIBase"). The
// host makes the factory from its class, checks conformsToProtocol, asks for
// a view and releases the factory.
constexpr const char* kAUCocoaUIBaseProtocol = "AUCocoaUIBase";

class AUCocoaUIBase : public NSObject {
 public:
  virtual unsigned interfaceVersion() = 0;
  // A view for the unit, or null (the host then shows its own view). The
  // host owns the one reference the view comes with (the answer an
  // autoreleased object gives a host that retains it); size is a hint.
  virtual NSView* uiViewForAudioUnit(AudioUnit unit, NSSize preferredSize) = 0;

  bool conformsToProtocol(const char* protocol) const override;

 protected:
  ~AUCocoaUIBase() override = default;
};

// ---- the class runtime of a bundle

class AUCocoaClass {
 public:
  virtual const char* name() const = 0;
  // A new object of the class with the caller's one reference (alloc and
  // init), null when it cannot be made.
  virtual NSObject* makeInstance() const = 0;

 protected:
  ~AUCocoaClass() = default;
};

// The classes of this image (the loaded bundle): registered once, at load.
void AUCocoaRegisterClass(const AUCocoaClass* cls);
// The class of that exact name, or null.
const AUCocoaClass* AUCocoaClassNamed(const char* name);

// A class registered under a name fixed at build time; T is made with new.
template <class T>
class AUCocoaClassOf final : public AUCocoaClass {
 public:
  explicit AUCocoaClassOf(const char* className) : name_(className) { AUCocoaRegisterClass(this); }
  const char* name() const override { return name_; }
  NSObject* makeInstance() const override {
    try {
      return new T();
    } catch (...) {
      return nullptr;
    }
  }

 private:
  const char* name_;
};

// The component entry's selector for the class runtime: params[0] the class
// name (UTF-8), params[1] an AUCocoaClass const** that receives the class.
// Answers fnfErr for a name the bundle does not know. No instance needed.
enum : SInt16 { kComponentCocoaClassNamedSelect = -64 };

// Entry side: the answer to kComponentCocoaClassNamedSelect.
ComponentResult AUCocoaDispatchClassNamed(const ComponentParameters* params);

// Host side: the class of that name in the bundle whose entry this is, or null.
inline const AUCocoaClass* AUCocoaClassFromEntry(ComponentRoutine entry, const char* name) {
  if (!entry || !name) return nullptr;
  const AUCocoaClass* cls = nullptr;
  ComponentParameters p{};
  p.what = kComponentCocoaClassNamedSelect;
  p.paramSize = UInt8(2 * sizeof(intptr_t));
  p.params[0] = reinterpret_cast<intptr_t>(name);
  p.params[1] = reinterpret_cast<intptr_t>(&cls);
  return entry(&p, nullptr) == noErr ? cls : nullptr;
}
