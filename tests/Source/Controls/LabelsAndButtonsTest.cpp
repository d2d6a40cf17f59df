// The labels and buttons: how each reacts to presses, moves and releases,
// what it reports, and which part of its bitmap it draws.
#include <gtest/gtest.h>

#include <cairo.h>

#include <string>
#include <vector>

#include "HeadlessPlatform.h"
#include "LabelsAndButtons.h"

namespace {

using namespace VSTGUI;
using namespace Quenvale::GUI;

// Keeps the order of the calls as plain strings, so a test can compare a whole edit at once.
// Values are written by std::to_string with six decimals, hence "value 0.250000" in the tests.
struct Listener : CControlListener {
  std::vector<std::string> log;
  long modifierAnswer = 0;
  void valueChanged(CControl* c) override { log.push_back("value " + std::to_string(c->getValue())); }
  long controlModifierClicked(CControl*, CButtonState) override {
    log.push_back("modifier");
    return modifierAnswer;
  }
  void controlBeginEdit(CControl*) override { log.push_back("begin"); }
  void controlEndEdit(CControl*) override { log.push_back("end"); }
};

// A bitmap of width w whose rows are coloured by their y, read back from a
// drawing so that a test sees which rows a control took.
class StripeFolder {
 public:
  // mkdtemp writes the final name into its argument, which is why the template is a writable array
  // and not a literal. The old resource folder is saved before it is replaced so that the
  // destructor can put it back for later tests.
  StripeFolder() {
    char templ[] = "/tmp/qv-controls-XXXXXX";
    folder_ = mkdtemp(templ);
    previous_ = CBitmap::getResourceFolder();
    CBitmap::setResourceFolder(folder_);
  }
  ~StripeFolder() {
    // The image has to go first, since rmdir removes only an empty folder.
    std::remove(path_.c_str());
    rmdir(folder_.c_str());
    CBitmap::setResourceFolder(previous_);
  }
  // Row y has red = y.
  CBitmap* Make(int w, int h) {
    // The caller owns the returned bitmap and forgets it once a control has taken it. Each call
    // writes the same file name, so a folder holds one image at a time. Red is a byte, so rows can
    // be told apart up to a height of 256.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(s);
    for (int y = 0; y < h; ++y) {
      cairo_set_source_rgb(cr, y / 255.0, 0, 0);
      cairo_rectangle(cr, 0, y, w, 1);
      cairo_fill(cr);
    }
    cairo_destroy(cr);
    path_ = folder_ + "/bmp09999.png";
    cairo_surface_write_to_png(s, path_.c_str());
    cairo_surface_destroy(s);
    // The number has to match the file name written above: resource 9999 is looked up as
    // bmp09999.png in the resource folder.
    return new CBitmap(CResourceDescription(9999));
  }

 private:
  std::string folder_, previous_, path_;
};

// Draws the control alone and answers the red of the pixel at its top-left.
int TopRowDrawn(CControl* control) {
  // The surface has to be large enough to contain the control's top-left corner, because the
  // control draws at its own position in the view and not at the origin.
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 200, 200);
  {
    // The inner block ends the context, and with it the drawing, before the pixels are read.
    CDrawContext context(s);
    control->draw(&context);
  }
  // Cairo asks for a flush before its pixel memory is read directly.
  cairo_surface_flush(s);
  const CRect& r = control->getViewSize();
  // The stride is in bytes, so the row is found on the byte pointer and only then read as 32-bit
  // pixels. In ARGB32 red sits in bits 16 to 23, and for an opaque strip it is the number of the
  // row that was drawn.
  auto* row = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s) +
                                          int(r.top) * cairo_image_surface_get_stride(s));
  const int red = int((row[int(r.left)] >> 16) & 255);
  cairo_surface_destroy(s);
  return red;
}

CPoint At(double x, double y) { return CPoint(x, y); }

TEST(OnOffButton, PlainLeftPressToggles) {
  Listener l;
  COnOffButtonEx b(CRect(10, 10, 29, 28), &l, 181, nullptr);
  struct Case {
    float from, to;
  };
  // Only a value of exactly 1 switches off; anything else goes to 1, even 0.99. The press alone
  // does the whole edit, so no release is sent.
  for (Case c : {Case{0.f, 1.f}, Case{1.f, 0.f}, Case{0.5f, 1.f}, Case{0.99f, 1.f}}) {
    b.setValue(c.from);
    l.log.clear();
    CPoint p = At(15, 15);
    EXPECT_EQ(kMouseEventHandled, b.onMouseDown(p, kLButton));
    EXPECT_EQ(c.to, b.getValue()) << c.from;
    // An ASSERT because the lines below index into the log and must not run when it is shorter.
    ASSERT_EQ(3u, l.log.size());
    EXPECT_EQ("begin", l.log[0]);
    EXPECT_EQ("end", l.log[2]);
  }
  EXPECT_TRUE(b.isTypeOf("COnOffButtonEx"));
  EXPECT_TRUE(b.isTypeOf("CControl"));
}

TEST(OnOffButton, ModifierPressIsOfferedToTheListenerFirst) {
  Listener l;
  COnOffButtonEx b(CRect(10, 10, 29, 28), &l, 181, nullptr);
  CPoint p = At(15, 15);
  // When the listener takes the press, the button still reports it as handled but keeps its value
  // and starts no edit. With an answer of 0 the same press goes on as a plain toggle.
  l.modifierAnswer = 1;
  EXPECT_EQ(kMouseEventHandled, b.onMouseDown(p, kLButton | kShift));
  EXPECT_EQ(0.f, b.getValue());
  EXPECT_EQ(std::vector<std::string>{"modifier"}, l.log);
  l.modifierAnswer = 0;
  EXPECT_EQ(kMouseEventHandled, b.onMouseDown(p, kLButton | kShift));
  EXPECT_EQ(1.f, b.getValue());
}

TEST(OnOffButton, RefusesOtherButtonsNoListenerAndDisabledMouse) {
  Listener l;
  COnOffButtonEx b(CRect(10, 10, 29, 28), &l, 181, nullptr);
  CPoint p = At(15, 15);
  // The left button must be the only one down, so left and right together are refused as well. A
  // button without a listener refuses even a plain left press.
  for (int32_t buttons : {int32_t(kRButton), int32_t(kLButton | kRButton), int32_t(kMButton), 0})
    EXPECT_EQ(kMouseEventNotHandled, b.onMouseDown(p, buttons)) << buttons;
  b.setMouseEnabled(false);
  EXPECT_EQ(kMouseEventNotHandled, b.onMouseDown(p, kLButton));
  COnOffButtonEx alone(CRect(10, 10, 29, 28), nullptr, 181, nullptr);
  EXPECT_EQ(kMouseEventNotHandled, alone.onMouseDown(p, kLButton));
  EXPECT_EQ(0.f, b.getValue());
  EXPECT_TRUE(l.log.empty());
}

TEST(OnOffButton, DrawsTheOffHalfOrTheOnHalf) {
  StripeFolder images;
  // The strip holds two images of 18 rows, the height of the button: off starts at row 0 and on at
  // row 18.
  CBitmap* strip = images.Make(19, 36);
  COnOffButtonEx b(CRect(10, 10, 29, 28), nullptr, 181, strip);
  strip->forget();
  EXPECT_EQ(0, TopRowDrawn(&b));
  b.setValue(1.f);
  EXPECT_EQ(18, TopRowDrawn(&b));
  b.setValue(0.3f);  // any value other than 0 is on
  EXPECT_EQ(18, TopRowDrawn(&b));
}

class MouseUpButtonTest : public ::testing::Test {
 protected:
  // The listener and the offset have to stay declared before the button, because members are built
  // in this order and the button's initialiser uses both.
  Listener l;
  CPoint offset{0, 0};
  CMouseUpButton b{CRect(10, 10, 30, 26), &l, 21, 16, nullptr, offset};
  // The three helpers copy the coordinates into a named point, as the mouse handlers take the
  // position by reference and cannot be given a temporary.
  CMouseEventResult Down(double x, double y, int32_t buttons = kLButton) {
    CPoint p = At(x, y);
    return b.onMouseDown(p, buttons);
  }
  CMouseEventResult Move(double x, double y, int32_t buttons = kLButton) {
    CPoint p = At(x, y);
    return b.onMouseMoved(p, buttons);
  }
  CMouseEventResult Up(double x, double y) {
    CPoint p = At(x, y);
    return b.onMouseUp(p, kLButton);
  }
};

TEST_F(MouseUpButtonTest, ReportsOnlyWhenReleasedInside) {
  b.setValue(0.25f);
  EXPECT_EQ(kMouseEventHandled, Down(15, 15));
  EXPECT_TRUE(b.isPressed());
  EXPECT_TRUE(l.log.empty());  // nothing on press
  EXPECT_EQ(kMouseEventHandled, Up(15, 15));
  EXPECT_EQ((std::vector<std::string>{"begin", "value 0.250000", "end"}), l.log);
  EXPECT_FALSE(b.isPressed());
  EXPECT_EQ(0.25f, b.getValue());  // the button never changes its value
}

TEST_F(MouseUpButtonTest, DraggingOutAndBack) {
  Down(15, 15);
  Move(40, 15);
  EXPECT_FALSE(b.isPressed());
  Up(40, 15);
  EXPECT_TRUE(l.log.empty());
  // The second press shows that a release outside leaves nothing behind. Leaving and coming back
  // before the release counts as a normal click, with begin, value and end as its three lines.
  Down(15, 15);
  Move(40, 15);
  Move(20, 20);
  EXPECT_TRUE(b.isPressed());
  Up(20, 20);
  EXPECT_EQ(3u, l.log.size());
}

TEST_F(MouseUpButtonTest, EdgesCountAsInside) {
  struct Case {
    double x, y;
    bool inside;
  };
  // The right and bottom edges, 30 and 26, belong to the button here, one pixel more than a
  // half-open rectangle would give. Each round ends with a release, so the next press starts
  // afresh.
  for (Case c : {Case{10, 10, true}, Case{30, 26, true}, Case{30, 18, true}, Case{31, 18, false},
                 Case{20, 27, false}, Case{9.5, 18, false}}) {
    Down(15, 15);
    Move(c.x, c.y);
    EXPECT_EQ(c.inside, b.isPressed()) << c.x << "," << c.y;
    Up(c.x, c.y);
  }
}

TEST_F(MouseUpButtonTest, OnlyTheLeftButtonAlonePresses) {
  for (int32_t buttons : {int32_t(kRButton), int32_t(kLButton | kRButton), int32_t(kButton4)})
    EXPECT_EQ(kMouseEventNotHandled, Down(15, 15, buttons)) << buttons;
  // Modifiers do not matter.
  EXPECT_EQ(kMouseEventHandled, Down(15, 15, kLButton | kShift));
  // A move with other buttons is handled and changes nothing.
  EXPECT_EQ(kMouseEventHandled, Move(40, 15, kLButton | kRButton));
  EXPECT_TRUE(b.isPressed());
  // Disabled in the middle of a press, the button refuses the release too.
  b.setMouseEnabled(false);
  EXPECT_EQ(kMouseEventNotHandled, Down(15, 15));
  EXPECT_EQ(kMouseEventNotHandled, Up(15, 15));
}

TEST(MouseUpButton, DrawsThePressedImageLower) {
  StripeFolder images;
  // The offset skips the first 4 rows, so the normal image starts at row 4 and the pressed one a
  // frame height of 16 further down, at row 20.
  CBitmap* strip = images.Make(20, 40);
  CPoint offset(0, 4);
  CMouseUpButton b(CRect(10, 10, 30, 26), nullptr, 21, 16, strip, offset);
  strip->forget();
  EXPECT_EQ(4, TopRowDrawn(&b));
  CPoint p(15, 15);
  b.onMouseDown(p, kLButton);
  EXPECT_EQ(20, TopRowDrawn(&b));
  b.setValue(5.f);
  // Called only for its side effect: the 5 set above is brought down to 1 while drawing.
  TopRowDrawn(&b);
  EXPECT_EQ(1.f, b.getValue());  // drawing clamps the value
}

TEST(LabelButton, KeepsSixtyThreeCharactersAndItsLabelRectangle) {
  CPoint offset(0, 0);
  CLabelButton b(CRect(23, 44, 117, 76), nullptr, 4, 32, nullptr, CRect(11, 16, 82, 28), offset);
  // The label rectangle is given relative to the button and stored in the frame's coordinates:
  // (11, 16, 82, 28) moved by the button's corner (23, 44) gives (34, 60, 105, 72).
  EXPECT_EQ(CRect(34, 60, 105, 72), b.getLabelRect());
  EXPECT_STREQ("", b.getLabelText());
  b.setDirty(false);
  // A longer text is cut without an error, and the change must mark the button for redraw; the
  // flag was cleared just before so that only this call can have set it.
  b.setLabelText(std::string(100, 'x').c_str());
  EXPECT_EQ(std::string(63, 'x'), b.getLabelText());
  EXPECT_TRUE(b.isDirty());
  b.setLabelText("Maximum");
  EXPECT_STREQ("Maximum", b.getLabelText());
  EXPECT_EQ(32.0, b.getPressedOffset());
  EXPECT_TRUE(b.isTypeOf("CLabelButton"));
  EXPECT_TRUE(b.isTypeOf("CMouseUpButton"));
  auto* copy = static_cast<CLabelButton*>(b.newCopy());
  EXPECT_STREQ("Maximum", copy->getLabelText());
  EXPECT_EQ(b.getLabelRect(), copy->getLabelRect());
  // newCopy hands over a new object, which the test has to release itself.
  copy->forget();
}

TEST(UrlControl, ReportsOnPressAndLightsUnderThePointer) {
  Listener l;
  StripeFolder images;
  // Two images of 13 rows, the height of the link: the plain one at row 0 and the highlighted one
  // at row 13. Unlike the mouse-up button, the link reports its three lines on the press without
  // waiting for a release.
  CBitmap* strip = images.Make(147, 26);
  CPoint offset(0, 0);
  CURLControl link(CRect(10, 10, 157, 23), &l, 183, 13, strip, offset);
  strip->forget();
  CPoint p(20, 15);
  EXPECT_EQ(kMouseEventHandled, link.onMouseDown(p, kLButton));
  EXPECT_EQ(3u, l.log.size());
  EXPECT_EQ(kMouseEventNotHandled, link.onMouseDown(p, kRButton));
  EXPECT_EQ(0, TopRowDrawn(&link));
  link.onMouseEntered(p, 0);
  EXPECT_TRUE(link.isHighlited());
  EXPECT_EQ(13, TopRowDrawn(&link));
  link.onMouseExited(p, 0);
  EXPECT_FALSE(link.isHighlited());
  link.setMouseEnabled(false);
  EXPECT_EQ(kMouseEventNotHandled, link.onMouseDown(p, kLButton));
  EXPECT_TRUE(link.isTypeOf("CURLControl"));
}

TEST(Label, SetLabelRedrawsOnlyForANewText) {
  CLabel label(CRect(0, 0, 100, 15), "Version: 1.0.0");
  // Cleared first so that the flag afterwards depends only on setLabel; setting the same text
  // again must leave it clear.
  label.setDirty(false);
  label.setLabel("Version: 1.0.0");
  EXPECT_FALSE(label.isDirty());
  label.setLabel("Version: 1.0.1");
  EXPECT_TRUE(label.isDirty());
  EXPECT_EQ("Version: 1.0.1", label.getLabel());
  auto* copy = static_cast<CLabel*>(label.newCopy());
  EXPECT_EQ("Version: 1.0.1", copy->getLabel());
  copy->forget();
}

TEST(Label, DrawsItsTextOverItsBackground) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 120, 20);
  CLabel label(CRect(0, 0, 120, 20), "WWWWWWWW");
  label.setBackColor(kWhiteCColor);
  label.setFontColor(kBlackCColor);
  // Without a frame, dark pixels can come only from the text. Black on white is grey at most, so
  // counting by the blue byte alone is enough.
  label.setStyle(kNoFrame);
  {
    CDrawContext context(s);
    label.draw(&context);
  }
  cairo_surface_flush(s);
  int dark = 0, light = 0;
  auto* data = cairo_image_surface_get_data(s);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 120; ++x) {
      uint32_t p = reinterpret_cast<uint32_t*>(data + y * cairo_image_surface_get_stride(s))[x];
      ((p & 0xFF) < 80 ? dark : light) += 1;
    }
  cairo_surface_destroy(s);
  EXPECT_GT(dark, 60);
  EXPECT_GT(light, 1000);
  // Drawing clears the redraw mark.
  EXPECT_FALSE(label.isDirty());
}

}  // namespace
