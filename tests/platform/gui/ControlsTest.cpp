// The control kinds: option menus with scripted choices and lazily filled
// submenus, knob and slider drags, the default-value click, file choice.
#include <cairo.h>
#include <unistd.h>

#include "GuiTestSupport.h"
#include "TemporaryFolders.h"

using namespace VSTGUI;

namespace {

// A transparent handle image of w by h, read from a PNG file as the editor's
// images are.
CBitmap* TransparentHandle(int w, int h) {
  // The folder exists only while the image is loaded. It is removed before the return, so the
  // bitmap must have read its pixels by the end of its constructor.
  const std::string folder = qvtest::MakeTemporaryFolder("qv-gui-slider");
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_surface_write_to_png(image, (folder + "/handle.png").c_str());
  cairo_surface_destroy(image);
  CBitmap::setResourceFolder(folder);
  auto* handle = new CBitmap(CResourceDescription("handle.png"));
  // Later lookups must not point into the folder that is about to disappear.
  CBitmap::setResourceFolder(".");
  qvtest::RemoveFolder(folder);
  return handle;
}

class Controls : public guitest::FrameFixture {};

// A submenu that fills itself the first time it opens.
class LazyMenu : public COptionMenu {
 public:
  explicit LazyMenu(int* fills) : COptionMenu(CRect(), nullptr, 0), fills_(fills) {}
  // The entry count serves as the "already filled" mark: the first opening finds none, adds two
  // and counts once, later openings return at once.
  void beforePopup() override {
    if (getNbEntries() > 0) return;
    ++*fills_;
    addEntry("x");
    addEntry("y");
  }

 private:
  int* fills_;
};

TEST_F(Controls, OptionMenuReportsTheScriptedChoice) {
  guitest::RecordingListener listener(&log);
  auto* menu = new COptionMenu(CRect(10, 10, 60, 30), &listener, 157, nullptr, nullptr, kNoDrawStyle);
  int fills = 0;
  // Resulting indexes: 0 Load Preset, 1 Save Preset As, 2 separator, 3 Refresh, 4 separator, 5
  // Factory.
  menu->addEntry("Load Preset");
  menu->addEntry("Save Preset As...");
  menu->addSeparator();
  menu->addEntry("Refresh");
  // A title of a single dash makes a separator just as addSeparator() does, which the check of
  // entry 4 relies on.
  menu->addEntry("-");
  auto* lazy = new LazyMenu(&fills);
  menu->addEntry(lazy, "Factory");
  // Drops the test's own reference. The entry keeps the submenu alive, as the later getSubMenu(5)
  // needs.
  lazy->forget();
  frame->addView(menu);
  EXPECT_TRUE(menu->getEntry(4)->isSeparator());
  EXPECT_EQ(menu->getNbEntries(), 6);

  // The answer has to be scripted before the press, because the press opens the menu and the
  // choice is made within that call.
  platform.scriptMenuChoice({"Refresh"});
  surface->mouseDown(CPoint(20, 20));
  EXPECT_EQ(log.lines, (std::vector<std::string>{"begin 157", "changed 157", "end 157"}));
  EXPECT_EQ(menu->getLastItemMenu(), menu);
  EXPECT_EQ(menu->getCurrentIndex(), 3);
  EXPECT_EQ(menu->getCurrentIndex(true), 2);  // separators not counted
  EXPECT_EQ(menu->getValue(), 3.f);
  EXPECT_EQ(fills, 0) << "a submenu fills only when opened";

  log.lines.clear();
  platform.scriptMenuChoice({"Factory", "y"});
  surface->mouseDown(CPoint(20, 20));
  EXPECT_EQ(fills, 1);
  // For a choice in a submenu, the call returns that submenu and the index inside it: "y" is 1
  // there, whatever the position of "Factory" in the menu above.
  long index = -1;
  EXPECT_EQ(menu->getLastItemMenu(index), menu->getSubMenu(5));
  EXPECT_EQ(index, 1);
  EXPECT_EQ(menu->getLastResult(), 1);
  EXPECT_EQ(log.lines[1], "changed 157");

  platform.scriptMenuChoice({"Factory", "x"});
  surface->mouseDown(CPoint(20, 20));
  EXPECT_EQ(fills, 1) << "filled once";

  log.lines.clear();
  // A dismissed menu still brackets the gesture with begin and end; only the "changed" between
  // them is missing.
  platform.scriptMenuDismiss();
  surface->mouseDown(CPoint(20, 20));
  EXPECT_EQ(log.lines, (std::vector<std::string>{"begin 157", "end 157"})) << "no choice, no report";
  platform.scriptMenuChoice({2});  // a separator cannot be chosen
  surface->mouseDown(CPoint(20, 20));
  // The log was not cleared after the dismissal, so its two lines plus a begin and an end make
  // four. A report of the separator would have made five.
  EXPECT_EQ(log.lines.size(), 4u);

  menu->checkEntryAlone(5);
  EXPECT_TRUE(menu->isCheckEntry(5));
  EXPECT_FALSE(menu->isCheckEntry(0));
  ASSERT_GE(platform.getShownMenus().size(), 2u);
  // Record 0 is the menu shown by the first press, and its titles keep the indexes of the entries,
  // separators included.
  EXPECT_EQ(platform.getShownMenus()[0][5], "Factory");
}

// A submenu that reports its entries as choices of another menu, or
// refuses them.
class StandInMenu : public COptionMenu {
 public:
  StandInMenu(COptionMenu* owner) : COptionMenu(CRect(), nullptr, 0), owner_(owner) {
    addEntry("chosen for the owner");
    addEntry("refused");
  }
  // Translates the entry picked here into what the outer menu reports: entry 0 becomes entry 0 of
  // the owner, and entry 1 yields null, which refuses the choice.
  COptionMenu* getChoiceMenu(long& index) override {
    if (index == 1) return nullptr;
    index = 0;
    return owner_;
  }

 private:
  // A plain pointer that takes no reference. In the test the owner holds this menu as a submenu,
  // so a counted reference back would keep both alive for good.
  COptionMenu* owner_;
};

TEST_F(Controls, AMenuMayReportItsChoiceAsOneOfAnotherMenuOrRefuseIt) {
  guitest::RecordingListener listener(&log);
  auto* menu = new COptionMenu(CRect(10, 10, 60, 30), &listener, 157, nullptr, nullptr, kNoDrawStyle);
  auto* owner = new COptionMenu(CRect(), nullptr, 0);
  owner->addEntry("a");
  auto* standIn = new StandInMenu(owner);
  owner->addEntry(standIn, "folder");
  standIn->forget();
  menu->addEntry(owner, "tree");
  owner->forget();
  frame->addView(menu);

  platform.scriptMenuChoice({"tree", "folder", "chosen for the owner"});
  surface->mouseDown(CPoint(20, 20));
  long index = -1;
  EXPECT_EQ(menu->getLastItemMenu(index), owner);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"begin 157", "changed 157", "end 157"}));

  log.lines.clear();
  platform.scriptMenuChoice({"tree", "folder", "refused"});
  surface->mouseDown(CPoint(20, 20));
  // A refusal also clears the earlier result; the owner remembered from the first press must not
  // show through.
  EXPECT_EQ(menu->getLastItemMenu(), nullptr);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"begin 157", "end 157"})) << "a refused choice reports nothing";
}

TEST_F(Controls, KnobDragsLinearlyInLinearModeAndRestoresItsDefault) {
  guitest::RecordingListener listener(&log);
  auto* knob = new CKnob(CRect(10, 10, 50, 50), &listener, 4, nullptr, nullptr);
  knob->setDefaultValue(0.25f);
  frame->addView(knob);
  // The knob takes its drag mode from the frame's editor, so it is set there and not on the knob.
  editor.knobMode = kLinearMode;
  surface->mouseDown(CPoint(30, 30));
  // The pointer ends far above the frame; the press has captured the knob, so the move still
  // counts and carries the value to its upper limit.
  surface->mouseMoved(CPoint(30, -170), kLButton);  // 200 pixels up
  surface->mouseUp(CPoint(30, -170));
  EXPECT_FLOAT_EQ(knob->getValue(), 1.f);
  EXPECT_EQ(editor.begins, 1);
  EXPECT_EQ(editor.ends, 1);

  surface->mouseDown(CPoint(30, 30), kLButton | kControl);  // Command-click
  // The press alone restores the default and completes its own begin and end. No release is sent,
  // and none may be awaited, hence the check that no view holds the mouse.
  EXPECT_FLOAT_EQ(knob->getValue(), 0.25f);
  EXPECT_EQ(editor.begins, 2);
  EXPECT_EQ(editor.ends, 2);
  EXPECT_EQ(frame->getMouseDownView(), nullptr);

  // One notch adds 1 times 0.1 to the restored 0.25, giving 0.35.
  EXPECT_TRUE(surface->wheel(CPoint(30, 30), 1.f));  // wheel increment 0.1
  EXPECT_FLOAT_EQ(knob->getValue(), 0.35f);
}

TEST_F(Controls, KnobAngleAndValueAgree) {
  auto* knob = new CKnob(CRect(0, 0, 40, 40), nullptr, 1, nullptr, nullptr);
  // Without an inset the point lies on the circle that touches the view's edge, which puts the
  // value 0.5 exactly at the top centre, (20, 0).
  knob->setInsetValue(0);
  for (float v : {0.f, 0.25f, 0.5f, 0.9f, 1.f}) {
    knob->setValue(v);
    CPoint p;
    knob->valueToPoint(p);
    EXPECT_NEAR(knob->valueFromPoint(p), v, 1e-4) << v;
  }
  knob->setValue(0.5f);
  CPoint top;
  knob->valueToPoint(top);
  EXPECT_NEAR(top.x, 20, 1e-4);
  EXPECT_NEAR(top.y, 0, 1e-4);
  // Never added to the frame, so the test has to release it.
  knob->forget();
}

TEST_F(Controls, SliderWithoutFreeClickNeedsTheHandle) {
  guitest::RecordingListener listener(&log);
  // Track from x 10 to 110 for a handle 20 by 20.
  auto* handle = TransparentHandle(20, 20);
  // Stops here if the image was not read, since the positions below depend on a handle 20 wide.
  ASSERT_EQ(handle->getWidth(), 20);
  auto* slider = new CHorizontalSlider(CRect(10, 10, 130, 30), &listener, 3, 10, 110, handle, nullptr);
  handle->forget();
  slider->setFreeClick(true);
  frame->addView(slider);
  // The centre at 70 puts the handle's left edge at 60, and (60 - 10) / (110 - 10) is 0.5.
  surface->mouseDown(CPoint(70, 20));  // free click: the handle centre jumps to the pointer
  surface->mouseUp(CPoint(70, 20));
  EXPECT_FLOAT_EQ(slider->getValue(), 0.5f);
  slider->setFreeClick(false);
  // At 0.5 the handle covers x 60 to 80, so 110 is on the track but beside the handle and is
  // refused.
  EXPECT_EQ(surface->mouseDown(CPoint(110, 20)), kMouseEventNotHandled);
  EXPECT_FLOAT_EQ(slider->getValue(), 0.5f);
  EXPECT_EQ(surface->mouseDown(CPoint(62, 20)), kMouseEventHandled);  // on the handle: no jump
  EXPECT_FLOAT_EQ(slider->getValue(), 0.5f);
  // The handle keeps its distance to the pointer: 10 pixels of a travel of 100 add 0.1, giving
  // 0.6.
  surface->mouseMoved(CPoint(72, 20), kLButton);
  surface->mouseUp(CPoint(72, 20));
  EXPECT_FLOAT_EQ(slider->getValue(), 0.6f);
}

TEST_F(Controls, SliderHandleOffsetMovesTheWholeTravel) {
  // A handle 10 wide centred on its position (offset -5): at value 0 it
  // reaches 5 pixels before the track, and a press on it does not jump.
  auto* handle = TransparentHandle(10, 20);
  auto* slider = new CHorizontalSlider(CRect(20, 10, 130, 30), nullptr, 3, 20, 120, handle, nullptr);
  handle->forget();
  slider->setOffsetHandle(CPoint(-5, 0));
  slider->setFreeClick(false);
  frame->addView(slider);
  // These values are exact in binary, so the edges can be compared without a tolerance. The left
  // edge is 20 + 100 * v - 5: 15, 65 and 115.
  for (float v : {0.f, 0.5f, 1.f}) {
    slider->setValue(v);
    const CRect r = slider->getHandleRect();
    EXPECT_EQ(r.left, 15 + 100 * v) << v;
    EXPECT_EQ(r.getWidth(), 10) << v;
  }
  slider->setValue(0.f);
  // At value 0 the handle covers x 15 to 25. A press at 22 grabs it, and the move by 10 pixels
  // then adds a tenth of the travel.
  EXPECT_EQ(surface->mouseDown(CPoint(22, 20)), kMouseEventHandled);
  EXPECT_FLOAT_EQ(slider->getValue(), 0.f);
  surface->mouseMoved(CPoint(32, 20), kLButton);
  surface->mouseUp(CPoint(32, 20));
  EXPECT_FLOAT_EQ(slider->getValue(), 0.1f);
}

TEST_F(Controls, FileSelectorAnswersTheScriptedChoice) {
  // One scripted answer serves one runModal() call; the second call below finds none and counts as
  // cancelled.
  platform.scriptFileChoice({"/presets/a.fxp"});
  CNewFileSelector* selector = CNewFileSelector::create(frame, CNewFileSelector::kSelectFile);
  selector->setTitle("Load Preset");
  selector->setInitialDirectory("/presets");
  CFileExtension fxp("FXP", "fxp");
  selector->addFileExtension(fxp);
  selector->setDefaultExtension(fxp);
  EXPECT_TRUE(selector->runModal());
  ASSERT_EQ(selector->getNumSelectedFiles(), 1);
  EXPECT_STREQ(selector->getSelectedFile(0), "/presets/a.fxp");
  EXPECT_EQ(selector->getSelectedFile(1), nullptr);
  EXPECT_FALSE(selector->runModal()) << "unscripted: cancelled";
  // The cancelled run also drops the file of the run before it.
  EXPECT_EQ(selector->getNumSelectedFiles(), 0);
  selector->forget();
  // Read after the selector is released, so the platform must hold its own record of title and
  // extensions. The cancelled run is recorded too.
  ASSERT_EQ(platform.getFileRequests().size(), 2u);
  EXPECT_EQ(platform.getFileRequests()[0].title, "Load Preset");
  EXPECT_EQ(platform.getFileRequests()[0].extensions[0].second, "fxp");
}

TEST_F(Controls, DirtyStateFollowsValueAndOldValue) {
  CControl control(CRect(0, 0, 10, 10));
  EXPECT_TRUE(control.isDirty());  // value 0, old value 1
  control.setDirty(false);
  EXPECT_FALSE(control.isDirty());
  control.setValue(0.3f);
  EXPECT_TRUE(control.isDirty());
  control.setDirty(false);
  // Marking as dirty works by setting the old value to one that differs from the value: -1 here,
  // where the value is 0.3.
  control.setDirty(true);
  EXPECT_EQ(control.getOldValue(), -1.f);
  // With the value itself at -1, that mark would make both equal, so the old value must become 0
  // instead.
  control.setValue(-1.f);
  control.setDirty(true);
  EXPECT_EQ(control.getOldValue(), 0.f);
  EXPECT_FLOAT_EQ(control.getWheelInc(), 0.1f);
}

}  // namespace
