// The Audio Unit's own view as a host sees it: the factory class found in the
// loaded bundle under the name the CocoaUI property gives, views asked of it,
// the host's mouse events delivered to them and their drawing read back. The
// effect is reached only through property 64000 and its virtual operations.
#include "AUCocoaUI.h"
#include "AUTestHost.h"
#include "AEffGUIEditor.h"
#include "CPreference.h"
#include "HostEnvironment.h"
#include "NRV_vst.h"
#include "QVRAUViewHandle.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <thread>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#ifndef QV_EDITOR_IMAGE_DIR
#error "QV_EDITOR_IMAGE_DIR names the generated editor images"
#endif

namespace {

constexpr AudioUnitPropertyID kQVRAUProperty_Effect = 64000;
constexpr unsigned kWetLevel = 1;
// 20 log10(0.5)
constexpr double kHalfLevelDecibels = -6.0205999;

authost::TemporaryUserFolders gFolders;

using authost::Bundle;

std::string Text(CFStringRef s) {
  const char* t = s ? CFStringGetCStringPtr(s, kCFStringEncodingUTF8) : nullptr;
  return t ? t : "";
}

// What the host's listener heard.
struct HostEvent {
  AudioUnitEventType type;
  AudioUnitParameterID id;
  AudioUnitScope scope;
  Float32 value;
};

class Unit : public authost::Instance {
 public:
  Unit() : authost::Instance(Bundle()) {
    unit()->eventProc = &Unit::Listen;
    unit()->eventRefCon = this;
    EXPECT_EQ(open(), noErr);
  }
  NRV_vst* effect() {
    NRV_vst* e = nullptr;
    EXPECT_EQ(get(kQVRAUProperty_Effect, kAudioUnitScope_Global, 0, e), noErr);
    return e;
  }
  void* userField() { return effect()->getAeffect()->user; }
  AEffGUIEditor* editor() { return static_cast<AEffGUIEditor*>(effect()->getEditor()); }
  bool editorOpen() { return effect()->getEditor()->isOpen(); }

  // The factory class the CocoaUI property names.
  std::string factoryClassName() {
    AudioUnitCocoaViewInfo info{};
    EXPECT_EQ(get(kAudioUnitProperty_CocoaUI, kAudioUnitScope_Global, 0, info), noErr);
    const std::string name = Text(info.mCocoaAUViewClass[0]);
    if (info.mCocoaAUViewClass[0]) CFRelease(info.mCocoaAUViewClass[0]);
    if (info.mCocoaAUViewBundleLocation) CFRelease(info.mCocoaAUViewBundleLocation);
    return name;
  }

  // A view as a host asks for it: factory made from its class, asked once,
  // released. The host owns the answer.
  NSView* makeView() {
    const AUCocoaClass* cls = AUCocoaClassFromEntry(Bundle().entry(), factoryClassName().c_str());
    if (!cls) return nullptr;
    NSObject* object = cls->makeInstance();
    if (!object || !object->conformsToProtocol(kAUCocoaUIBaseProtocol)) return nullptr;
    auto* factory = static_cast<AUCocoaUIBase*>(object);
    NSView* view = factory->uiViewForAudioUnit(unit(), NSSize{400, 300});
    factory->release();
    return view;
  }

  std::vector<HostEvent> events;

 private:
  static void Listen(void* refCon, const AudioUnitEvent* event, Float32 value) {
    static_cast<Unit*>(refCon)->events.push_back(
        {event->mEventType, event->mParameter.mParameterID, event->mParameter.mScope, value});
  }
};

// The view's drawing, read back as the host would.
struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> pixels;
  uint32_t at(int x, int y) const {
    uint32_t p;
    std::memcpy(&p, &pixels[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4], 4);
    return p;
  }
};

bool Draw(NSView* view, Picture& picture) {
  const NSRect frame = view->frame();
  picture.width = int(frame.size.width);
  picture.height = int(frame.size.height);
  picture.pixels.assign(std::size_t(picture.width) * std::size_t(picture.height) * 4, 0);
  NSBitmapImageRep bitmap{picture.width, picture.height, picture.width * 4, picture.pixels.data()};
  return view->cacheDisplay(bitmap);
}

// Kept where QV_AU_VIEW_PNG_DIR says, else in the temporary folder.
std::string WritePNG(const Picture& picture, const std::string& name) {
  const char* dir = std::getenv("QV_AU_VIEW_PNG_DIR");
  const std::string path = std::string(dir && *dir ? dir : gFolders.root.c_str()) + "/" + name;
  cairo_surface_t* s = cairo_image_surface_create_for_data(
      const_cast<unsigned char*>(picture.pixels.data()), CAIRO_FORMAT_ARGB32, picture.width, picture.height,
      picture.width * 4);
  const bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(s);
  return ok ? path : "";
}

// The share of sampled pixels the picture has in common with an editor image.
double ShareWithImage(const Picture& picture, int imageId) {
  const std::string file = std::string(QV_EDITOR_IMAGE_DIR) + "/bmp" + std::to_string(imageId) + ".png";
  cairo_surface_t* image = cairo_image_surface_create_from_png(file.c_str());
  double share = 0;
  if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS &&
      cairo_image_surface_get_width(image) == picture.width &&
      cairo_image_surface_get_height(image) == picture.height) {
    const unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    std::size_t same = 0, total = 0;
    for (int y = 0; y < picture.height; y += 3)
      for (int x = 0; x < picture.width; x += 3) {
        uint32_t b;
        std::memcpy(&b, data + std::size_t(y) * std::size_t(stride) + std::size_t(x) * 4, 4);
        ++total;
        if (picture.at(x, y) == b) ++same;
      }
    share = double(same) / double(total);
  }
  cairo_surface_destroy(image);
  return share;
}

constexpr int kMainBackground = 10100;
constexpr int kSetupBackground = 10200;

NSEvent At(double x, double y, UInt32 modifiers = 0) {
  NSEvent e;
  e.locationInView = NSPoint{x, y};
  e.modifierFlags = modifiers;
  return e;
}

TEST(QVRAUView, TheFactoryClassIsFoundUnderTheNameTheCocoaUIPropertyGives) {
  Unit u;
  const std::string name = u.factoryClassName();
  EXPECT_EQ(name, "QVRAUCocoaViewFactory" + std::string(QV_AU_CLASS_SUFFIX));
  EXPECT_NE(name.find("0x00160015"), std::string::npos);

  const AUCocoaClass* factoryClass = AUCocoaClassFromEntry(Bundle().entry(), name.c_str());
  ASSERT_NE(factoryClass, nullptr);
  EXPECT_EQ(std::string(factoryClass->name()), name);
  NSObject* object = factoryClass->makeInstance();
  ASSERT_NE(object, nullptr);
  ASSERT_TRUE(object->conformsToProtocol("AUCocoaUIBase"));
  EXPECT_FALSE(object->conformsToProtocol("NSCoding"));
  auto* factory = static_cast<AUCocoaUIBase*>(object);
  EXPECT_EQ(factory->interfaceVersion(), 0u);
  EXPECT_EQ(factory->description(), "Quenvale Cocoa View");
  factory->release();

  // The names are this build's own: without the suffix, or another build's, nothing.
  EXPECT_EQ(AUCocoaClassFromEntry(Bundle().entry(), "QVRAUCocoaViewFactory"), nullptr);
  EXPECT_EQ(AUCocoaClassFromEntry(Bundle().entry(), "QVRAUCocoaViewFactorycomotherbuild0x00160015"), nullptr);
  const AUCocoaClass* viewClass =
      AUCocoaClassFromEntry(Bundle().entry(), ("QVRAUCocoaView" + std::string(QV_AU_CLASS_SUFFIX)).c_str());
  ASSERT_NE(viewClass, nullptr);
  NSObject* bare = viewClass->makeInstance();
  ASSERT_NE(bare, nullptr);
  EXPECT_FALSE(bare->conformsToProtocol("AUCocoaUIBase"));
  bare->release();
}

TEST(QVRAUView, AViewOpenedOnAUnitShowsTheEditor) {
  Unit u;
  ASSERT_FALSE(u.editorOpen());
  NSView* view = u.makeView();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->retainCount(), 1);
  EXPECT_FALSE(view->mouseDownCanMoveWindow());

  // The view has the editor's size; the user field holds a view handle.
  ERect* rect = nullptr;
  ASSERT_TRUE(u.effect()->getEditor()->getRect(&rect));
  EXPECT_EQ(view->frame().size.width, rect->right);
  EXPECT_EQ(view->frame().size.height, rect->bottom);
  EXPECT_EQ(view->frame().origin.x, 0);
  EXPECT_EQ(view->frame().origin.y, 0);
  auto* handle = static_cast<QVRAUViewHandle*>(u.userField());
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(handle->platformType, 2);
  EXPECT_TRUE(u.editorOpen());

  // It draws the editor's main page: the page background where no control sits.
  Picture picture;
  ASSERT_TRUE(Draw(view, picture));
  const std::string png = WritePNG(picture, "au-view-main-page.png");
  EXPECT_FALSE(png.empty());
  const double main = ShareWithImage(picture, kMainBackground);
  EXPECT_GT(main, 0.5) << png;
  EXPECT_GT(main, ShareWithImage(picture, kSetupBackground) + 0.25) << png;

  view->release();
  EXPECT_EQ(u.userField(), nullptr);
  EXPECT_FALSE(u.editorOpen());
}

// The host's clicks reach the editor: the page buttons switch the pages.
TEST(QVRAUView, TheHostsClicksReachTheEditor) {
  Unit u;
  NSView* view = u.makeView();
  ASSERT_NE(view, nullptr);
  Picture picture;
  // The setup page button (667, 5, 722, 21), then the main page button (605, 5, 660, 21).
  view->mouseMoved(At(694, 13));
  view->mouseDown(At(694, 13));
  view->mouseUp(At(694, 13));
  ASSERT_TRUE(Draw(view, picture));
  const std::string png = WritePNG(picture, "au-view-setup-page.png");
  const double setup = ShareWithImage(picture, kSetupBackground);
  EXPECT_GT(setup, 0.5) << png;
  EXPECT_GT(setup, ShareWithImage(picture, kMainBackground) + 0.25) << png;
  view->mouseDown(At(632, 13));
  view->mouseUp(At(632, 13));
  view->mouseExited(At(-1, -1));
  ASSERT_TRUE(Draw(view, picture));
  EXPECT_GT(ShareWithImage(picture, kMainBackground), ShareWithImage(picture, kSetupBackground) + 0.25);
  view->release();
}

// The effect's value of a host edit made on a twin unit that has no view:
// what the effect holds after exactly one setParameter.
float OnceApplied(unsigned id, float normalized) {
  Unit twin;
  twin.effect()->setParameter(VstInt32(id), normalized);
  return twin.effect()->getParameter(VstInt32(id));
}

// The normalized value that gives the effect the wet level 0.5.
float HalfWetLevel() {
  Unit probe;
  EXPECT_EQ(probe.setParameter(kWetLevel, Float32(kHalfLevelDecibels)), noErr);
  return probe.effect()->getParameter(VstInt32(kWetLevel));
}

// An edit in the editor (a knob's value through the effect, as the editor
// passes it on) reaches the host as an Audio Unit value, in decibels for the
// levels, once; the unit stores it.
TEST(QVRAUView, EditorEditsReachTheHostAsAudioUnitValues) {
  struct Case {
    unsigned id;
    float normalized;
  };
  const float half = HalfWetLevel();
  const Case cases[] = {{kWetLevel, half}, {0, 0.3337f}, {3, 0.1234567f}, {9, 0.4321f},
                        {13, 0.61f},       {15, 0.5f},   {18, 0.0731f}};
  Unit u, reference;
  NSView* view = u.makeView();
  ASSERT_NE(view, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE("parameter " + std::to_string(c.id));
    u.events.clear();
    u.effect()->setParameterAutomated(VstInt32(c.id), c.normalized);
    ASSERT_EQ(u.events.size(), 1u);
    const HostEvent& e = u.events[0];
    EXPECT_EQ(e.type, kAudioUnitEvent_ParameterValueChange);
    EXPECT_EQ(e.id, c.id);
    EXPECT_EQ(e.scope, kAudioUnitScope_Global);
    EXPECT_EQ(u.parameter(c.id), e.value);
    // The host's value is the one a host write would give for the same edit.
    reference.setParameter(c.id, e.value);
    EXPECT_NEAR(reference.effect()->getParameter(VstInt32(c.id)), c.normalized, 1e-5);
  }
  // The wet level 0.5 reaches the host as -6.0206 dB for parameter 1.
  u.events.clear();
  u.effect()->setParameterAutomated(VstInt32(kWetLevel), half);
  ASSERT_EQ(u.events.size(), 1u);
  EXPECT_EQ(u.events[0].id, kWetLevel);
  EXPECT_NEAR(u.events[0].value, kHalfLevelDecibels, 1e-4);

  // After an edit the host's own writes reach the effect again.
  u.setParameter(3, 2.5f);
  reference.setParameter(3, 2.5f);
  EXPECT_EQ(u.effect()->getParameter(3), reference.effect()->getParameter(3));
  view->release();
}

// The host's copy of an edit does not come back into the effect: over a
// sweep of wet levels the effect holds what one setParameter gives, while a
// host write of the value the host heard would, for some of them, give the
// effect another value (the decibels are rounded to float on the way).
TEST(QVRAUView, EditorEditsDoNotReachTheEffectTwice) {
  Unit u, once, looped;
  NSView* view = u.makeView();
  ASSERT_NE(view, nullptr);
  int loopsThatWouldShow = 0;
  for (int i = 1; i <= 200; ++i) {
    const float n = float(i) / 201.f;
    u.events.clear();
    u.effect()->setParameterAutomated(VstInt32(kWetLevel), n);
    ASSERT_EQ(u.events.size(), 1u);
    once.effect()->setParameter(VstInt32(kWetLevel), n);
    const float expected = once.effect()->getParameter(VstInt32(kWetLevel));
    ASSERT_EQ(u.effect()->getParameter(VstInt32(kWetLevel)), expected) << "level " << n;
    looped.effect()->setParameter(VstInt32(kWetLevel), n);
    looped.setParameter(kWetLevel, u.events[0].value);
    if (looped.effect()->getParameter(VstInt32(kWetLevel)) != expected) ++loopsThatWouldShow;
  }
  EXPECT_GT(loopsThatWouldShow, 0) << "the sweep cannot tell a value passed back from one that was not";
  view->release();
}

// The begin and end of an edit in the editor reach the host's listener as a
// gesture pair for the same parameter; without a view nothing is sent.
TEST(QVRAUView, GesturePairsReachTheHostListener) {
  Unit u;
  VSTGUI::VSTGUIEditorInterface* editor = u.editor();
  editor->beginEdit(5);
  editor->endEdit(5);
  EXPECT_TRUE(u.events.empty());

  NSView* view = u.makeView();
  ASSERT_NE(view, nullptr);
  for (long id : {1L, 19L}) {
    u.events.clear();
    editor->beginEdit(id);
    u.effect()->setParameterAutomated(VstInt32(id), 0.25f);
    editor->endEdit(id);
    ASSERT_EQ(u.events.size(), 3u);
    EXPECT_EQ(u.events[0].type, kAudioUnitEvent_BeginParameterChangeGesture);
    EXPECT_EQ(u.events[1].type, kAudioUnitEvent_ParameterValueChange);
    EXPECT_EQ(u.events[2].type, kAudioUnitEvent_EndParameterChangeGesture);
    for (const HostEvent& e : u.events) {
      EXPECT_EQ(e.id, AudioUnitParameterID(id));
      EXPECT_EQ(e.scope, kAudioUnitScope_Global);
    }
  }
  view->release();
  u.events.clear();
  editor->beginEdit(5);
  EXPECT_TRUE(u.events.empty());
}

// The wet knob dragged to the level 0.5 with the host's mouse: one gesture
// around the drag, the host hears -6.0206 dB for parameter 1, and the effect
// holds the knob's value (not the host's value passed back).
TEST(QVRAUView, DraggingTheWetKnobToHalfLevelSendsTheHostMinus6dB) {
  const float half = HalfWetLevel();
  Unit u;
  NSView* view = u.makeView();
  ASSERT_NE(view, nullptr);
  const float start = u.effect()->getParameter(VstInt32(kWetLevel));
  // The wet knob (88, 353, 142, 407) drags linearly: 200 pixels for the range.
  const double x = 115, y = 380;
  const double target = y - double(half - start) * 200.0;
  view->mouseDown(At(x, y));
  view->mouseDragged(At(x, (y + target) / 2));
  view->mouseDragged(At(x, target));
  view->mouseUp(At(x, target));
  ASSERT_GE(u.events.size(), 3u);
  EXPECT_EQ(u.events.front().type, kAudioUnitEvent_BeginParameterChangeGesture);
  EXPECT_EQ(u.events.back().type, kAudioUnitEvent_EndParameterChangeGesture);
  for (const HostEvent& e : u.events) EXPECT_EQ(e.id, kWetLevel);
  const HostEvent& last = u.events[u.events.size() - 2];
  EXPECT_EQ(last.type, kAudioUnitEvent_ParameterValueChange);
  EXPECT_NEAR(last.value, kHalfLevelDecibels, 1e-3);
  const float knob = u.effect()->getParameter(VstInt32(kWetLevel));
  EXPECT_NEAR(knob, half, 1e-5);
  EXPECT_EQ(knob, OnceApplied(kWetLevel, knob));
  EXPECT_NEAR(u.parameter(kWetLevel), kHalfLevelDecibels, 1e-3);
  Picture picture;
  ASSERT_TRUE(Draw(view, picture));
  EXPECT_FALSE(WritePNG(picture, "au-view-wet-half.png").empty());
  view->release();
}

// Pixels of a rectangle in which two pictures differ.
int Differing(const Picture& a, const Picture& b, int left, int top, int right, int bottom) {
  int n = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) n += a.at(x, y) != b.at(x, y);
  return n;
}

// The main page's places these tests read: the input meter (31, 29) to
// (47, 122), the info panel and the decay slider.
constexpr int kMeterLeft = 31, kMeterTop = 29, kMeterRight = 47, kMeterBottom = 122;
constexpr int kInfoLeft = 275, kInfoTop = 196, kInfoRight = 385, kInfoBottom = 286;
constexpr int kDecayLeft = 168, kDecayTop = 47, kDecayRight = 336, kDecayBottom = 61;

// The host turns the bundle's main run loop on the real clock, and the
// editor's timer runs in the view as in a VST host: the input meter shows a
// loud block and then falls, step by step; the welcome text stays on the
// info panel for its three seconds, the pointer notwithstanding, and leaves
// when the pointer moves after them.
TEST(QVRAUView, OnTheRealClockTheMetersFallAndTheWelcomeTextLeaves) {
  ASSERT_NE(Bundle().mainRunLoop(), nullptr) << "the entry gives the bundle's main run loop";
  Unit u;
  ASSERT_EQ(u.initialize(44100, 512), noErr);
  NSView* view = u.makeView();
  ASSERT_NE(view, nullptr);
  const CFAbsoluteTime opened = CFAbsoluteTimeGetCurrent();
  Bundle().runFor(0.2);
  Picture rest, welcome;
  ASSERT_TRUE(Draw(view, rest));
  welcome = rest;

  std::vector<float> loud(512), out[2];
  for (std::size_t i = 0; i < loud.size(); ++i) loud[i] = 0.9f * std::sin(6.2831853f * 441.f * float(i) / 44100.f);
  ASSERT_EQ(u.render(loud, loud, 512, out[0], out[1]), noErr);
  Bundle().runFor(0.2);
  std::vector<int> lit;  // meter pixels away from rest, at each look
  Picture now;
  for (int look = 0; look < 4; ++look) {
    ASSERT_TRUE(Draw(view, now));
    lit.push_back(Differing(now, rest, kMeterLeft, kMeterTop, kMeterRight, kMeterBottom));
    Bundle().runFor(0.3);  // silence: no new peaks
  }
  EXPECT_GT(lit[0], 200) << "the loud block shows on the input meter";
  for (std::size_t i = 1; i < lit.size(); ++i) EXPECT_LT(lit[i], lit[i - 1]) << "the meter falls, look " << i;
  EXPECT_FALSE(WritePNG(now, "au-view-meters-falling.png").empty());

  // Within the welcome time the pointer over a control leaves the text alone.
  view->mouseMoved(At(250, 54));
  Bundle().runFor(0.1);
  ASSERT_TRUE(Draw(view, now));
  ASSERT_LT(CFAbsoluteTimeGetCurrent() - opened, 2.8) << "too slow a machine to tell";
  EXPECT_EQ(Differing(now, welcome, kInfoLeft, kInfoTop, kInfoRight, kInfoBottom), 0);
  Bundle().runFor(3.2 - (CFAbsoluteTimeGetCurrent() - opened));
  view->mouseMoved(At(170, 193));  // over the room size slider
  Bundle().runFor(0.1);
  ASSERT_TRUE(Draw(view, now));
  EXPECT_GT(Differing(now, welcome, kInfoLeft, kInfoTop, kInfoRight, kInfoBottom), 100)
      << "the room size's text in place of the welcome";
  view->release();
}

// A host parameter change on a thread other than the host's main thread
// reaches its control in the view at the next turns of the run loop: the
// decay slider then looks as in a view opened on that value.
TEST(QVRAUView, AParameterChangedOnAHostThreadReachesItsControl) {
  constexpr unsigned kDecay = 3;
  constexpr Float32 kSeconds = 10.f;
  Picture expected;
  {
    Unit reference;
    ASSERT_EQ(reference.setParameter(kDecay, kSeconds), noErr);
    NSView* view = reference.makeView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(Draw(view, expected));
    view->release();
  }
  Unit u;
  NSView* view = u.makeView();
  ASSERT_NE(view, nullptr);
  Bundle().runFor(0.1);
  Picture before, now;
  ASSERT_TRUE(Draw(view, before));
  ASSERT_GT(Differing(before, expected, kDecayLeft, kDecayTop, kDecayRight, kDecayBottom), 50);

  OSStatus set = -1;
  std::thread host([&] { set = u.setParameter(kDecay, kSeconds); });
  host.join();
  ASSERT_EQ(set, noErr);
  Bundle().runFor(0.15);
  ASSERT_TRUE(Draw(view, now));
  EXPECT_EQ(Differing(now, expected, kDecayLeft, kDecayTop, kDecayRight, kDecayBottom), 0)
      << WritePNG(now, "au-view-host-thread-decay.png");
  view->release();
}

// A second view takes the editor over; whichever view goes first, the
// editor stays with the newer view while it lives, and the user field is
// null once both are gone.
TEST(QVRAUView, ASecondViewTakesTheEditorOverAndEitherReleaseOrderEndsClean) {
  for (bool olderFirst : {true, false}) {
    SCOPED_TRACE(olderFirst ? "older released first" : "newer released first");
    Unit u;
    NSView* first = u.makeView();
    ASSERT_NE(first, nullptr);
    void* firstHandle = u.userField();
    NSView* second = u.makeView();
    ASSERT_NE(second, nullptr);
    ASSERT_NE(u.userField(), nullptr);
    EXPECT_TRUE(u.editorOpen());
    Picture picture;
    EXPECT_FALSE(Draw(first, picture));  // the editor left the first view
    EXPECT_TRUE(Draw(second, picture));
    (void)firstHandle;
    // Events for the first view go nowhere now.
    first->mouseDown(At(10, 10));
    first->mouseUp(At(10, 10));

    if (olderFirst) {
      void* held = u.userField();
      first->release();
      EXPECT_EQ(u.userField(), held);
      EXPECT_TRUE(u.editorOpen());
      EXPECT_TRUE(Draw(second, picture));
      second->release();
    } else {
      second->release();
      EXPECT_EQ(u.userField(), nullptr);
      EXPECT_FALSE(u.editorOpen());
      first->release();
    }
    EXPECT_EQ(u.userField(), nullptr);
    EXPECT_FALSE(u.editorOpen());

    // A new view opens the editor again.
    NSView* again = u.makeView();
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(u.editorOpen());
    EXPECT_TRUE(Draw(again, picture));
    again->release();
    EXPECT_EQ(u.userField(), nullptr);
  }
}

// Disposing the unit while a view shows the editor closes the editor first;
// the view stays harmless afterwards (no drawing, events and edits ignored).
TEST(QVRAUView, DisposingTheUnitWithALiveViewLeavesTheViewHarmless) {
  auto u = std::make_unique<Unit>();
  NSView* view = u->makeView();
  ASSERT_NE(view, nullptr);
  NSView* older = u->makeView();  // a second view, so that an older one is about too
  ASSERT_NE(older, nullptr);
  std::swap(view, older);
  view->mouseDown(At(115, 380));  // a drag under way as the unit goes
  EXPECT_EQ(u->close(), noErr);
  // The editor closed while the host still listened: every gesture begun was ended.
  int open = 0;
  for (const HostEvent& e : u->events) {
    if (e.type == kAudioUnitEvent_BeginParameterChangeGesture) ++open;
    if (e.type == kAudioUnitEvent_EndParameterChangeGesture) --open;
  }
  EXPECT_EQ(open, 0);
  u.reset();  // the host's unit record is gone as well

  Picture picture;
  EXPECT_FALSE(Draw(view, picture));
  EXPECT_FALSE(Draw(older, picture));
  view->mouseDragged(At(115, 300));
  view->mouseUp(At(115, 300));
  view->scrollWheel(At(115, 300));
  view->release();
  older->release();
}

// An alert raised before the view opens the editor (a damaged autoload
// preset as the unit is made) goes to standard error at once and is shown
// by the desktop's dialog program when the view opens the editor.
TEST(QVRAUView, AnAlertRaisedBeforeTheViewOpensTheEditorIsShownWhenItOpens) {
  const std::string user = gFolders.root + "/autoload user", bin = gFolders.root + "/alertbin";
  boost::filesystem::create_directories(user);
  boost::filesystem::create_directories(bin);
  {
    std::ofstream s(bin + "/zenity");
    s << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << bin << "/asked'\n";
  }
  ::chmod((bin + "/zenity").c_str(), 0755);
  const std::string savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  const char* display = std::getenv("DISPLAY");
  const std::string savedDisplay = display ? display : "";
  ::setenv("PATH", (bin + ":" + savedPath).c_str(), 1);
  ::setenv("DISPLAY", ":0", 1);  // the stand-in needs no server
  namespace QP = Quenvale::Persistence;
  boost::filesystem::path userPath(user), before;
  const bool hadUserPath = QP::CPreference::Instance().GetPreference(QP::kPreferenceUserPath, &before);
  ASSERT_TRUE(QP::CPreference::Instance().SetPreference(QP::kPreferenceUserPath, &userPath));
  { std::ofstream(user + "/autoload.fxp") << "CcnK broken"; }
  auto asked = [&] {
    std::ifstream s(bin + "/asked");
    return std::string(std::istreambuf_iterator<char>(s), std::istreambuf_iterator<char>());
  };
  {
    testing::internal::CaptureStderr();
    Unit u;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("autoload.fxp"), std::string::npos) << "said at once on standard error: " << err;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(asked(), "") << "nothing shown without an editor";
    NSView* view = u.makeView();
    ASSERT_NE(view, nullptr);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (asked().empty() && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_NE(asked().find("--info"), std::string::npos);
    EXPECT_NE(asked().find("autoload.fxp"), std::string::npos) << asked();
    view->release();
  }
  boost::filesystem::remove(user + "/autoload.fxp");
  if (hadUserPath) QP::CPreference::Instance().SetPreference(QP::kPreferenceUserPath, &before);
  ::setenv("PATH", savedPath.c_str(), 1);
  if (display)
    ::setenv("DISPLAY", savedDisplay.c_str(), 1);
  else
    ::unsetenv("DISPLAY");
}

}  // namespace
