// The view factory against editors a host cannot produce from the bundle: an
// editor without a usable rectangle, an editor that does not open, a user
// field that holds something else, and allocations that fail while a view
// is made. The unit is made in this process on the adapter's own entry.
#include "AllocationCounter.h"
#include "HeadlessPlatform.h"
#include "CPreference.h"
#include "HostEnvironment.h"
#include "NRV_vst.h"
#include "QVRAUCocoaView.h"
#include "QVReverbAU.h"
#include "aeffeditor.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <stdexcept>

namespace {

authost::TemporaryUserFolders gFolders;

ComponentResult Entry(ComponentParameters* params, void* storage) {
  return ComponentEntryPoint<QVReverbAU>::Dispatch(params, static_cast<QVReverbAU*>(storage));
}

class Unit {
 public:
  Unit() {
    record_.entry = &Entry;
    EXPECT_EQ(CallComponentOpen(&record_), noErr);
  }
  ~Unit() {
    if (record_.storage) CallComponentClose(&record_);
  }
  AudioUnit unit() { return &record_; }
  NRV_vst* effect() { return static_cast<QVReverbAU*>(record_.storage)->GetEffect(); }
  void* userField() { return effect()->getAeffect()->user; }

 private:
  ComponentInstanceRecord record_{};
};

// An editor that answers what a test sets and records how it is opened.
class FakeEditor : public AEffEditor {
 public:
  bool getRect(ERect** rect) override {
    *rect = hasRect ? &rectangle : nullptr;
    return answersRect;
  }
  bool open(void* ptr) override {
    ++opens;
    parent = ptr;
    if (owner) userFieldAtOpen = static_cast<QVRAUViewHandle*>(owner->getAeffect()->user);
    if (throws) throw std::bad_alloc();
    if (!opens_) return false;
    systemWindow = ptr;
    return true;
  }
  void idle() override { ++idles; }
  void close() override {
    ++closes;
    AEffEditor::close();
  }

  AudioEffect* owner = nullptr;
  bool answersRect = true, hasRect = true, opens_ = true, throws = false;
  ERect rectangle{0, 0, 0, 0};
  int opens = 0, closes = 0, idles = 0;
  void* parent = nullptr;
  QVRAUViewHandle* userFieldAtOpen = nullptr;
};

// Puts the fake in place of the effect's editor while it lives.
class EditorSwap {
 public:
  EditorSwap(NRV_vst* effect, FakeEditor& fake) : effect_(effect), original_(effect->getEditor()) {
    fake.owner = effect;
    effect->setEditor(&fake);
  }
  ~EditorSwap() { effect_->setEditor(original_); }

 private:
  NRV_vst* effect_;
  AEffEditor* original_;
};

struct FactoryRef {
  FactoryRef() : factory(new QVRAUCocoaViewFactory) {}
  ~FactoryRef() { factory->release(); }
  QVRAUCocoaViewFactory* operator->() { return factory; }
  QVRAUCocoaViewFactory* factory;
};

TEST(QVRAUViewFactory, AnEditorWithoutAUsableRectangleGetsAn800By600View) {
  struct Case {
    const char* what;
    bool answers, has;
    ERect rect;
    double width, height;
  };
  const Case cases[] = {
      {"no rectangle", false, false, {0, 0, 0, 0}, 800, 600},
      {"answered, but null", true, false, {0, 0, 0, 0}, 800, 600},
      {"all zero", true, true, {0, 0, 0, 0}, 800, 600},
      {"no height", true, true, {0, 0, 0, 300}, 800, 600},
      {"no width", true, true, {0, 40, 200, 40}, 800, 600},
      {"upside down", true, true, {200, 0, 100, 300}, 800, 600},
      {"a rectangle", true, true, {0, 0, 200, 300}, 300, 200},
      {"inset: right and bottom edges", true, true, {10, 20, 200, 300}, 300, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Unit u;
    FakeEditor fake;
    fake.answersRect = c.answers;
    fake.hasRect = c.has;
    fake.rectangle = c.rect;
    EditorSwap swap(u.effect(), fake);
    FactoryRef factory;
    NSView* view = factory->uiViewForAudioUnit(u.unit(), NSSize{10, 10});
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->frame().size.width, c.width);
    EXPECT_EQ(view->frame().size.height, c.height);
    // The editor opened into the view while the user field named it.
    EXPECT_EQ(fake.parent, static_cast<void*>(view));
    ASSERT_NE(fake.userFieldAtOpen, nullptr);
    EXPECT_EQ(fake.userFieldAtOpen->platformType, 2);
    EXPECT_EQ(static_cast<void*>(fake.userFieldAtOpen->view),
              static_cast<void*>(static_cast<QVRAUViewReceiver*>(static_cast<QVRAUCocoaView*>(view))));
    view->release();
    EXPECT_EQ(u.userField(), nullptr);
    EXPECT_EQ(fake.closes, 1);
  }
}

// An editor that does not open (or throws while opening) leaves no handle
// behind, and the host gets no view.
TEST(QVRAUViewFactory, AFailedOpenFreesTheHandleAndClearsTheUserField) {
  for (bool throws : {false, true}) {
    SCOPED_TRACE(throws ? "throws" : "answers false");
    Unit u;
    FakeEditor fake;
    fake.rectangle = ERect{0, 0, 100, 100};
    fake.opens_ = false;
    fake.throws = throws;
    EditorSwap swap(u.effect(), fake);
    FactoryRef factory;
    EXPECT_EQ(factory->uiViewForAudioUnit(u.unit(), NSSize{}), nullptr);
    EXPECT_EQ(fake.opens, 1);
    EXPECT_NE(fake.userFieldAtOpen, nullptr);
    EXPECT_EQ(u.userField(), nullptr);
    // The next view opens as usual.
    fake.opens_ = true;
    fake.throws = false;
    NSView* view = factory->uiViewForAudioUnit(u.unit(), NSSize{});
    ASSERT_NE(view, nullptr);
    EXPECT_NE(u.userField(), nullptr);
    view->release();
    EXPECT_EQ(u.userField(), nullptr);
  }
}

TEST(QVRAUViewFactory, NoEffectOrNoEditorGivesNoView) {
  FactoryRef factory;
  ComponentInstanceRecord closed{};
  closed.entry = &Entry;  // never opened: the property call fails
  EXPECT_EQ(factory->uiViewForAudioUnit(&closed, NSSize{}), nullptr);
  EXPECT_EQ(factory->getEffect(), nullptr);
  factory->closeEditor();  // nothing to close

  Unit u;
  AEffEditor* original = u.effect()->getEditor();
  u.effect()->setEditor(nullptr);
  EXPECT_EQ(factory->uiViewForAudioUnit(u.unit(), NSSize{}), nullptr);
  EXPECT_EQ(u.userField(), nullptr);
  u.effect()->setEditor(original);
}

// A user field that holds something other than a view handle is not ours to
// free: closing leaves it and the editor alone.
TEST(QVRAUViewFactory, AForeignUserFieldIsLeftAlone) {
  Unit u;
  FakeEditor fake;
  fake.rectangle = ERect{0, 0, 100, 100};
  EditorSwap swap(u.effect(), fake);
  FactoryRef factory;
  NSView* view = factory->uiViewForAudioUnit(u.unit(), NSSize{});
  ASSERT_NE(view, nullptr);
  void* ours = u.userField();
  QVRAUViewHandle foreign{1, nullptr};
  u.effect()->getAeffect()->user = &foreign;
  factory->closeEditor();
  static_cast<QVRAUCocoaView*>(view)->closeEditor();
  EXPECT_EQ(u.userField(), &foreign);
  EXPECT_EQ(fake.closes, 0);
  // Ours back in place, the view releases it as usual.
  u.effect()->getAeffect()->user = ours;
  view->release();
  EXPECT_EQ(u.userField(), nullptr);
  EXPECT_EQ(fake.closes, 1);
}

// The view's own idle timer (which nothing in the product starts) idles the
// editor every 40 ms while it runs and stops with the view.
TEST(QVRAUViewFactory, TheIdleTimerIdlesTheEditorAndStopsWithTheView) {
  auto& loop = static_cast<VSTGUI::HeadlessPlatform&>(VSTGUI::GetPlatform()).getRunLoop();
  Unit u;
  FakeEditor fake;
  fake.rectangle = ERect{0, 0, 100, 100};
  EditorSwap swap(u.effect(), fake);
  FactoryRef factory;
  auto* view = static_cast<QVRAUCocoaView*>(factory->uiViewForAudioUnit(u.unit(), NSSize{}));
  ASSERT_NE(view, nullptr);
  const std::size_t timers = loop.getTimerCount();
  view->startIdleTimer();
  view->startIdleTimer();  // a restart keeps one timer
  EXPECT_EQ(loop.getTimerCount(), timers + 1);
  loop.advance(200);
  EXPECT_EQ(fake.idles, 5);
  view->stopIdleTimer();
  loop.advance(200);
  EXPECT_EQ(fake.idles, 5);
  view->startIdleTimer();
  view->release();  // with the timer running
  EXPECT_EQ(loop.getTimerCount(), timers);
  loop.advance(200);
  EXPECT_EQ(fake.idles, 5);
}

// Whichever allocation of the factory fails while it makes a view (the view,
// its link to the unit, the handle), it answers either a view that holds
// the editor or no view, an empty user field and an editor left closed.
TEST(QVRAUViewFactory, AllocationFailuresWhileAViewIsMadeLeaveNoHalfState) {
  Unit u;
  FakeEditor fake;  // allocates nothing of its own
  fake.rectangle = ERect{0, 0, 100, 100};
  EditorSwap swap(u.effect(), fake);
  FactoryRef factory;
  int failures = 0;
  bool sawFailure = true;
  for (std::size_t nth = 1; sawFailure && nth < 5000; ++nth) {
    NSView* view = nullptr;
    {
      qvtest::ScopedAllocationFailure failure(nth);
      view = factory->uiViewForAudioUnit(u.unit(), NSSize{});
      sawFailure = failure.failed();
    }
    if (sawFailure) ++failures;
    if (view) {
      auto* handle = static_cast<QVRAUViewHandle*>(u.userField());
      ASSERT_NE(handle, nullptr) << "allocation " << nth;
      EXPECT_TRUE(static_cast<QVRAUCocoaView*>(view)->holdsEditor());
      EXPECT_TRUE(u.effect()->getEditor()->isOpen());
      view->release();
    }
    ASSERT_EQ(u.userField(), nullptr) << "allocation " << nth;
    EXPECT_FALSE(fake.isOpen()) << "allocation " << nth;
  }
  EXPECT_GE(failures, 2);  // the view and the handle at least
  // Afterwards a view opens and closes the editor as usual.
  NSView* view = factory->uiViewForAudioUnit(u.unit(), NSSize{});
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(u.effect()->getEditor()->isOpen());
  view->release();
  EXPECT_EQ(u.userField(), nullptr);
  EXPECT_FALSE(sawFailure) << "more allocations than the sweep tries";
  EXPECT_EQ(fake.opens, fake.closes);
}

}  // namespace

namespace {

// The same with the product's editor opening into the view: whichever
// allocation fails, the host gets a view that holds an open editor or no
// view and an empty user field, and nothing stays behind (checked under
// LeakSanitizer). The preference store's reload, which the editor's open
// starts with, is left out: its XML reader is not made to survive a failed
// allocation.
TEST(QVRAUViewFactory, AllocationFailuresWhileTheEditorOpensIntoAViewLeaveNoHalfState) {
  Unit u;
  FactoryRef factory;
  // A first view leaves what the editor keeps once made (fonts, images).
  NSView* first = factory->uiViewForAudioUnit(u.unit(), NSSize{});
  ASSERT_NE(first, nullptr);
  first->release();
  // The factory's own allocations before the editor's open ...
  std::size_t own = 0;
  {
    FakeEditor fake;
    fake.rectangle = ERect{0, 0, 100, 100};
    EditorSwap swap(u.effect(), fake);
    NSView* view = nullptr;
    {
      qvtest::ScopedAllocationCounter counter;
      view = factory->uiViewForAudioUnit(u.unit(), NSSize{});
      own = counter.count();
    }
    ASSERT_NE(view, nullptr);
    view->release();
  }
  // ... then the reload and the preferences the editor reads.
  std::size_t reload = 0;
  {
    qvtest::ScopedAllocationCounter counter;
    Quenvale::Persistence::CPreference::Instance().forceReload();
    reload = counter.count() + 16;  // and the preference reads of the open, with some room
  }

  bool sawFailure = true;
  int refused = 0;
  std::size_t nth = 1;
  for (; sawFailure && nth < 40000; ++nth) {
    if (nth > own && nth <= own + reload) continue;
    NSView* view = nullptr;
    {
      qvtest::ScopedAllocationFailure failure(nth);
      view = factory->uiViewForAudioUnit(u.unit(), NSSize{});
      sawFailure = failure.failed();
    }
    if (view) {
      ASSERT_NE(u.userField(), nullptr) << "allocation " << nth;
      EXPECT_TRUE(u.effect()->getEditor()->isOpen()) << "allocation " << nth;
      view->release();
    } else {
      ++refused;
    }
    ASSERT_EQ(u.userField(), nullptr) << "allocation " << nth;
  }
  EXPECT_FALSE(sawFailure) << "more allocations than the sweep tries";
  {
    NSView* view = factory->uiViewForAudioUnit(u.unit(), NSSize{});
    EXPECT_NE(view, nullptr) << "after the sweep";
    if (view) view->release();
  }
  EXPECT_GT(refused, 0);
  EXPECT_GT(nth, own + reload);
}

}  // namespace
