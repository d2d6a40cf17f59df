// The Cocoa stand-ins of the Audio Unit layer: reference counting, the
// view-factory protocol and the class runtime a host reaches through a
// component's entry without an instance.
#include "AUEffectBase.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Counts view deallocations so the tests can see a view's end without touching the freed object.
// It is shared, so a test that reads it sets it to zero first.
int gDeallocs = 0;

class CountingView : public NSView {
 public:
  CountingView() : NSView(NSRect{{0, 0}, {10, 20}}) {}

 protected:
  // Counts first and hands on to the base last, so nothing here touches the object once the base
  // has run its dealloc.
  void dealloc() override {
    ++gDeallocs;
    NSView::dealloc();
  }
};

class TestFactory : public AUCocoaUIBase {
 public:
  unsigned interfaceVersion() override { return 0; }
  // The view goes out with the one reference its creation gave it, so the caller must release it.
  // Both arguments are ignored, which is why the test may pass a null unit.
  NSView* uiViewForAudioUnit(AudioUnit, NSSize) override { return new CountingView; }
};

// Globals of one file are constructed in the order they stand, so this one takes its name before
// gSameName asks for it. The lookup test depends on that order when it expects this address.
const AUCocoaClassOf<TestFactory> gFactoryClass("TestFactory0x00010002");
const AUCocoaClassOf<CountingView> gViewClass("CountingView0x00010002");
// A second class under a name already taken is not registered.
const AUCocoaClassOf<CountingView> gSameName("TestFactory0x00010002");

class NullAU : public AUEffectBase {
 public:
  explicit NullAU(ComponentInstance ci) : AUEffectBase(ci, false) {}
};

ComponentResult Entry(ComponentParameters* params, void* storage) {
  return ComponentEntryPoint<NullAU>::Dispatch(params, static_cast<NullAU*>(storage));
}

TEST(AUCocoaUI, TheLastReleaseDeallocatesOnce) {
  gDeallocs = 0;
  NSView* view = new CountingView;
  EXPECT_EQ(view->retainCount(), 1);
  view->retain();
  view->release();
  EXPECT_EQ(gDeallocs, 0);
  EXPECT_EQ(view->frame().size.height, 20);
  EXPECT_TRUE(view->isFlipped());
  NSBitmapImageRep bitmap;
  EXPECT_FALSE(view->cacheDisplay(bitmap));
  view->release();
  EXPECT_EQ(gDeallocs, 1);
}

TEST(AUCocoaUI, TheEntryAnswersTheBundlesClassesByExactNameWithoutAnInstance) {
  const AUCocoaClass* factoryClass = AUCocoaClassFromEntry(&Entry, "TestFactory0x00010002");
  ASSERT_EQ(factoryClass, &gFactoryClass);
  EXPECT_EQ(AUCocoaClassFromEntry(&Entry, "CountingView0x00010002"), &gViewClass);
  // A missing suffix, another suffix, another letter case and the empty name: a near match must
  // give null.
  for (const char* unknown : {"TestFactory", "TestFactory0x00010003", "testfactory0x00010002", ""})
    EXPECT_EQ(AUCocoaClassFromEntry(&Entry, unknown), nullptr) << unknown;
  EXPECT_EQ(AUCocoaClassFromEntry(&Entry, nullptr), nullptr);
  EXPECT_EQ(AUCocoaClassFromEntry(nullptr, "TestFactory0x00010002"), nullptr);

  // Missing arguments are refused.
  ComponentParameters p{};
  p.what = kComponentCocoaClassNamedSelect;
  // The size covers one parameter, the name, so the second one for the answer does not count as
  // passed.
  p.paramSize = UInt8(sizeof(intptr_t));
  p.params[0] = reinterpret_cast<intptr_t>("TestFactory0x00010002");
  EXPECT_EQ(Entry(&p, nullptr), kAudio_ParamError);
  // Now two parameters are announced, but the second is still null from the zeroed struct.
  p.paramSize = UInt8(2 * sizeof(intptr_t));
  EXPECT_EQ(Entry(&p, nullptr), kAudio_ParamError);  // no place for the answer

  gDeallocs = 0;
  NSObject* object = factoryClass->makeInstance();
  ASSERT_NE(object, nullptr);
  ASSERT_TRUE(object->conformsToProtocol(kAUCocoaUIBaseProtocol));
  EXPECT_FALSE(object->conformsToProtocol("NSCoding"));
  EXPECT_FALSE(object->conformsToProtocol(nullptr));
  NSView* view = static_cast<AUCocoaUIBase*>(object)->uiViewForAudioUnit(nullptr, NSSize{});
  // The factory goes before its view, so the view must not depend on it. Its release does not
  // touch gDeallocs, which leaves exactly one count for the view.
  object->release();
  ASSERT_NE(view, nullptr);
  view->release();
  EXPECT_EQ(gDeallocs, 1);
}

}  // namespace
