/*
 * Places the effect's editor inside a view that the host asks for, and keeps the two apart again
 * when either side goes away. The handle in the effect's user field decides which view holds the
 * editor; mouse events and drawing requests are dropped by a view that the handle does not name.
 * Closing can start from the view's dealloc, from the factory making a new view, or from disposal
 * of the unit, and the three share CloseEditorOf. The effect is looked up through the unit at each
 * use, so a link whose unit was cleared simply finds nothing.
 */
#include "QVRAUCocoaView.h"

#include "AEffGUIEditor.h"
#include "CVSTGUITimer.h"
#include "HeadlessPlatform.h"
#include "NRV_vst.h"
#include "QVReverbAU.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#ifndef QV_AU_CLASS_SUFFIX
#error "QV_AU_CLASS_SUFFIX is the per-build class-name suffix"
#endif

namespace {

using VSTGUI::CButtonState;
using VSTGUI::CFrame;
using VSTGUI::CPoint;
using VSTGUI::HeadlessFrame;
using VSTGUI::HeadlessPlatform;

// Every view and factory alive, so that a disposed unit can be cut off from them.
std::vector<QVRAUUnitLink*>& Links() {
  // A function-local static is built on first use, so the list exists before the first link
  // registers, whatever the order of static initialization.
  static std::vector<QVRAUUnitLink*> links;
  return links;
}

// The view handle in the effect's user field, null when the field holds none.
QVRAUViewHandle* ViewHandle(NRV_vst* effect) {
  if (!effect) return nullptr;
  // The cast checks nothing. Callers compare platformType before they close or use a handle as one
  // of this view's.
  return static_cast<QVRAUViewHandle*>(effect->getAeffect()->user);
}

// Closes the editor, then frees the handle and clears the field (the editor
// closes first so that a drag it ends still reaches the host as the end of
// its gesture).
void CloseEditorOf(NRV_vst* effect, QVRAUViewHandle* handle) {
  if (AEffEditor* editor = effect->getEditor()) editor->close();
  AEffect* record = effect->getAeffect();
  // Closing runs editor code, so the field is cleared only if it still holds this handle; a newer
  // value stays.
  if (record->user == handle) record->user = nullptr;
  delete handle;
}

double LevelToDecibels(double level) {
  // The negated test catches zero, negative levels and NaN alike. The floor of 1e-8 comes out as
  // -160 dB, so the host gets a finite number.
  if (!(level > 0.0)) level = 1e-8;
  return 20.0 * std::log10(level);
}

CButtonState Buttons(const NSEvent& event, int32_t button) {
  int32_t state = button;
  if (event.modifierFlags & NSShiftKeyMask) state |= VSTGUI::kShift;
  // Command maps to kControl and the Control key to kApple, following the toolkit's convention for
  // its main shortcut modifier on the Mac.
  if (event.modifierFlags & NSCommandKeyMask) state |= VSTGUI::kControl;
  if (event.modifierFlags & NSAlternateKeyMask) state |= VSTGUI::kAlt;
  if (event.modifierFlags & NSControlKeyMask) state |= VSTGUI::kApple;
  return CButtonState(state);
}

CButtonState PressButtons(const NSEvent& event, int32_t button) {
  CButtonState state = Buttons(event, button);
  // A third quick press has a clickCount of 3 and is also reported as a double click.
  if (event.clickCount >= 2) state = CButtonState(state.getButtonState() | VSTGUI::kDoubleClick);
  return state;
}

CPoint Where(const NSEvent& event) { return CPoint(event.locationInView.x, event.locationInView.y); }

// The headless surface of a frame, null on a window back end.
HeadlessFrame* Surface(CFrame* frame) { return frame ? HeadlessPlatform::getHeadlessFrame(frame) : nullptr; }

// Sends idle to the view at every tick of its timer.
class IdleTarget : public VSTGUI::CBaseObject {
 public:
  // The view is held as a plain pointer without a reference, so the timer must be stopped before
  // the view is destroyed.
  explicit IdleTarget(QVRAUCocoaView* view) : view_(view) {}
  VSTGUI::CMessageResult notify(VSTGUI::CBaseObject*, const char*) override {
    view_->idleCallback();
    return VSTGUI::kMessageNotified;
  }

 private:
  QVRAUCocoaView* view_;
};

constexpr int32_t kIdleMilliseconds = 40;

}  // namespace

// ---- the link to the unit

QVRAUUnitLink::QVRAUUnitLink() { Links().push_back(this); }

QVRAUUnitLink::~QVRAUUnitLink() {
  auto& links = Links();
  // Each link registers once, in its constructor, and cannot be copied, so the list holds no
  // duplicates and one removal is complete.
  links.erase(std::remove(links.begin(), links.end(), this), links.end());
}

NRV_vst* QVRAUUnitLink::getEffect() const {
  if (!unit_) return nullptr;
  NRV_vst* effect = nullptr;
  UInt32 size = sizeof effect;
  // The size is checked as well as the status, so that a reply of another length is not taken for
  // a pointer.
  if (AudioUnitGetProperty(unit_, kQVRAUProperty_Effect, kAudioUnitScope_Global, 0, &effect, &size) != noErr ||
      size != sizeof effect)
    return nullptr;
  return effect;
}

AEffEditor* QVRAUUnitLink::getEditor() const {
  NRV_vst* effect = getEffect();
  return effect ? effect->getEditor() : nullptr;
}

void QVRAUUnitLink::UnitWillDispose(AudioUnit unit, NRV_vst* effect) {
  QVRAUViewHandle* handle = ViewHandle(effect);
  // The editor closes while the links still name the unit, because a drag that ends here reaches
  // the host through the view's endGesture, which does nothing without a unit. The views
  // themselves live on, and their later dealloc finds no effect to close.
  if (handle && handle->platformType == kQVRAUViewPlatformType) CloseEditorOf(effect, handle);
  for (QVRAUUnitLink* link : Links())
    if (link->unit_ == unit) link->unit_ = nullptr;
}

// ---- the view

QVRAUCocoaView::QVRAUCocoaView(const NSRect& frame) : NSView(frame) {}

QVRAUCocoaView::~QVRAUCocoaView() = default;

void QVRAUCocoaView::dealloc() {
  // The timer goes first so that no tick arrives during teardown. The editor must close before the
  // base dealloc, while this object is still a complete view that can receive the end of a
  // gesture.
  stopIdleTimer();
  closeEditor();
  NSView::dealloc();
}

std::string QVRAUCocoaView::description() const { return "QVRAUCocoaView" QV_AU_CLASS_SUFFIX; }

bool QVRAUCocoaView::holdsEditor() const {
  const QVRAUViewHandle* handle = ViewHandle(getEffect());
  // The view has two base classes, so its receiver part need not lie at the view's own address.
  // Both sides are compared as receiver pointers.
  return handle && handle->platformType == kQVRAUViewPlatformType &&
         handle->view == static_cast<const QVRAUViewReceiver*>(this);
}

void QVRAUCocoaView::closeEditor() {
  NRV_vst* effect = getEffect();
  if (!effect || !holdsEditor()) return;
  CloseEditorOf(effect, ViewHandle(effect));
}

void QVRAUCocoaView::setVSTParameter(unsigned index, float value) {
  AudioUnit unit = audioUnit();
  if (!unit) return;
  const UInt32 on = 1, off = 0;
  // The flag covers just the one parameter change below and is switched off again at the end, so
  // any path added between the two calls must also reach the second.
  AudioUnitSetProperty(unit, kQVRAUProperty_SuppressForward, kAudioUnitScope_Global, 0, &on, sizeof on);
  // Parameters 0 and 1 are linear levels in the editor but decibels for the host: 1.0 is sent as 0
  // dB and 0.5 as about -6.02 dB. Other indexes pass unchanged.
  const double hostValue = index <= 1 ? LevelToDecibels(value) : double(value);
  const AudioUnitParameter parameter{unit, index, kAudioUnitScope_Global, 0};
  // No sending listener is named, so none is left out of the notification.
  AUParameterSet(nullptr, nullptr, &parameter, AudioUnitParameterValue(hostValue), 0);
  AudioUnitSetProperty(unit, kQVRAUProperty_SuppressForward, kAudioUnitScope_Global, 0, &off, sizeof off);
}

void QVRAUCocoaView::beginGesture(unsigned index) {
  if (AudioUnit unit = audioUnit()) {
    // A begin event needs a matching endGesture for the same index; hosts use the pair to treat
    // the changes of one drag as a single edit.
    const AudioUnitEvent event{kAudioUnitEvent_BeginParameterChangeGesture, {unit, index, kAudioUnitScope_Global, 0}};
    AUEventListenerNotify(nullptr, nullptr, &event);
  }
}

void QVRAUCocoaView::endGesture(unsigned index) {
  if (AudioUnit unit = audioUnit()) {
    const AudioUnitEvent event{kAudioUnitEvent_EndParameterChangeGesture, {unit, index, kAudioUnitScope_Global, 0}};
    AUEventListenerNotify(nullptr, nullptr, &event);
  }
}

void QVRAUCocoaView::startIdleTimer() {
  // Releases an earlier timer and target first, so a repeated call does not leak them or leave two
  // timers running.
  stopIdleTimer();
  idleTarget_ = new IdleTarget(this);
  idleTimer_ = new VSTGUI::CVSTGUITimer(idleTarget_, kIdleMilliseconds, false);
  idleTimer_->start();
}

void QVRAUCocoaView::stopIdleTimer() {
  if (idleTimer_) {
    // The timer is stopped and released before its target, so it cannot notify an object that is
    // gone. Clearing both pointers makes a second call harmless.
    idleTimer_->stop();
    idleTimer_->forget();
    idleTimer_ = nullptr;
  }
  if (idleTarget_) {
    idleTarget_->forget();
    idleTarget_ = nullptr;
  }
}

void QVRAUCocoaView::idleCallback() {
  if (AEffEditor* editor = getEditor()) editor->idle();
}

CFrame* QVRAUCocoaView::EditorFrame() const {
  if (!holdsEditor()) return nullptr;
  // An editor that is not an AEffGUIEditor has no frame to offer; the result is then null and the
  // event handlers do nothing.
  auto* editor = dynamic_cast<AEffGUIEditor*>(getEditor());
  return editor ? editor->getFrame() : nullptr;
}

void QVRAUCocoaView::mouseDown(const NSEvent& event) {
  if (HeadlessFrame* surface = Surface(EditorFrame())) surface->mouseDown(Where(event), PressButtons(event, VSTGUI::kLButton));
}

void QVRAUCocoaView::mouseDragged(const NSEvent& event) {
  // A drag is a move with the left button set; mouseMoved passes 0 for the same call, which is how
  // the frame can tell them apart.
  if (HeadlessFrame* surface = Surface(EditorFrame())) surface->mouseMoved(Where(event), Buttons(event, VSTGUI::kLButton));
}

void QVRAUCocoaView::mouseUp(const NSEvent& event) {
  if (HeadlessFrame* surface = Surface(EditorFrame())) surface->mouseUp(Where(event), Buttons(event, VSTGUI::kLButton));
}

void QVRAUCocoaView::rightMouseDown(const NSEvent& event) {
  if (HeadlessFrame* surface = Surface(EditorFrame())) surface->mouseDown(Where(event), PressButtons(event, VSTGUI::kRButton));
}

void QVRAUCocoaView::rightMouseUp(const NSEvent& event) {
  if (HeadlessFrame* surface = Surface(EditorFrame())) surface->mouseUp(Where(event), Buttons(event, VSTGUI::kRButton));
}

void QVRAUCocoaView::mouseMoved(const NSEvent& event) {
  if (HeadlessFrame* surface = Surface(EditorFrame())) surface->mouseMoved(Where(event), Buttons(event, 0));
}

void QVRAUCocoaView::mouseExited(const NSEvent&) {
  if (HeadlessFrame* surface = Surface(EditorFrame())) surface->mouseExited();
}

void QVRAUCocoaView::scrollWheel(const NSEvent& event) {
  if (HeadlessFrame* surface = Surface(EditorFrame()))
    surface->wheel(Where(event), float(event.deltaY), Buttons(event, 0));
}

bool QVRAUCocoaView::cacheDisplay(NSBitmapImageRep& bitmap) {
  CFrame* frame = EditorFrame();
  HeadlessFrame* surface = Surface(frame);
  // Each pixel takes four bytes, so a row of 800 pixels needs at least 3200; a shorter row would
  // make the copy run into the next one.
  if (!surface || !bitmap.bitmapData || bitmap.pixelsWide <= 0 || bitmap.pixelsHigh <= 0 ||
      bitmap.bytesPerRow < bitmap.pixelsWide * 4)
    return false;
  frame->idle();  // draws what changed since the last turn
  cairo_surface_t* pixels = surface->getSurface();
  if (!pixels) return false;
  // Cairo requires a flush before its pixel memory is read directly, so that pending drawing is
  // included.
  cairo_surface_flush(pixels);
  const unsigned char* data = cairo_image_surface_get_data(pixels);
  const int stride = cairo_image_surface_get_stride(pixels);
  // Only the area common to both images is copied. With a bitmap 1000 wide and a surface 800 wide,
  // the last 200 columns keep what they had.
  const int width = std::min(bitmap.pixelsWide, cairo_image_surface_get_width(pixels));
  const int height = std::min(bitmap.pixelsHigh, cairo_image_surface_get_height(pixels));
  if (!data) return false;
  // Rows are copied one at a time because the two images may pad their rows differently.
  for (int y = 0; y < height; ++y)
    std::memcpy(bitmap.bitmapData + std::size_t(y) * std::size_t(bitmap.bytesPerRow),
                data + std::size_t(y) * std::size_t(stride), std::size_t(width) * 4);
  return true;
}

// ---- the factory

std::string QVRAUCocoaViewFactory::description() const { return "Quenvale Cocoa View"; }

void QVRAUCocoaViewFactory::closeEditor() {
  NRV_vst* effect = getEffect();
  QVRAUViewHandle* handle = ViewHandle(effect);
  if (!handle || handle->platformType != kQVRAUViewPlatformType) return;
  CloseEditorOf(effect, handle);
}

NSView* QVRAUCocoaViewFactory::uiViewForAudioUnit(AudioUnit unit, NSSize) {
  link_.setAudioUnit(unit);
  NRV_vst* effect = getEffect();
  if (!effect) return nullptr;
  AEffEditor* editor = getEditor();
  if (!editor) return nullptr;
  AEffect* record = effect->getAeffect();
  // The effect has one editor, so an earlier view gives it up before the new one is made. That
  // view stays alive, but holdsEditor is false for it from then on.
  if (const QVRAUViewHandle* held = ViewHandle(effect); held && held->platformType != 0) closeEditor();

  int width = kQVRAUDefaultViewWidth, height = kQVRAUDefaultViewHeight;
  ERect* rect = nullptr;
  if (editor->getRect(&rect) && rect && rect->right > rect->left && rect->bottom > rect->top) {
    width = rect->right;
    height = rect->bottom;
  }

  // Both pointers are declared outside the try block so that the cleanup below can see how far the
  // setup came.
  QVRAUCocoaView* view = nullptr;
  QVRAUViewHandle* handle = nullptr;
  try {
    view = new QVRAUCocoaView(NSRect{{0, 0}, {double(width), double(height)}});
    view->setAudioUnit(unit);
    handle = new QVRAUViewHandle{kQVRAUViewPlatformType, view};
    // The handle is in place before the editor opens, so that code running during the open can
    // already find the view through the user field.
    record->user = handle;
    // The pointer travels on as a void pointer, so it is first converted to the NSView base; the
    // receiver base could have another address. A result of 0 means that the editor did not open.
    if (effect->dispatcher(effEditOpen, 0, 0, static_cast<NSView*>(view), 0.f) != 0) return view;
  } catch (...) {
  }
  // The editor did not open: no handle stays behind, and the host shows its own view.
  if (handle) {
    // The field is cleared before the view is released: its dealloc calls closeEditor, which would
    // otherwise find the handle and free it a second time.
    if (record->user == handle) record->user = nullptr;
    delete handle;
  }
  if (view) view->release();
  return nullptr;
}

namespace {

// Constructed at load time under the suffixed name. Objective-C class names are shared by the
// whole process, so the suffix keeps different builds apart.
const AUCocoaClassOf<QVRAUCocoaViewFactory> gFactoryClass("QVRAUCocoaViewFactory" QV_AU_CLASS_SUFFIX);

// The view's class, for a host that looks it up by name: made as a view of
// the default size that holds no editor.
class DefaultView {
 public:
  static NSObject* Make() {
    // No unit is set, so getEffect returns null and the view ignores mouse events and parameter
    // edits until setAudioUnit is called.
    return new QVRAUCocoaView(NSRect{{0, 0}, {double(kQVRAUDefaultViewWidth), double(kQVRAUDefaultViewHeight)}});
  }
};

class ViewClass final : public AUCocoaClass {
 public:
  // The registry is given this object's address, so the instance must have static lifetime, as
  // gViewClass does.
  ViewClass() { AUCocoaRegisterClass(this); }
  const char* name() const override { return "QVRAUCocoaView" QV_AU_CLASS_SUFFIX; }
  NSObject* makeInstance() const override { return DefaultView::Make(); }
};

const ViewClass gViewClass;

}  // namespace
