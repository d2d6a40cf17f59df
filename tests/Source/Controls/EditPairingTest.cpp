// Every control that begins an edit ends it exactly once: released inside
// or outside, with a second button pressed during the drag, when the mouse
// is disabled during the drag, when the control leaves the window or the
// window closes during the drag.
#include <functional>
#include <memory>

#include "CHorizontalRangeSliderEx.h"
#include "CHorizontalSliderEx.h"
#include "CKnobEx.h"
#include "CMultiHandleFader.h"
#include "ControlTestFrame.h"

using namespace VSTGUI;
using namespace Quenvale::GUI;

namespace {

// Takes five controls (two knobs, two sliders and a two-handle fader) one at a time through seven
// ways a drag can end, and checks that the edit is closed exactly once. makeSubjects builds the
// controls with the point to press and the tags to expect. For each pairing the test adds one
// control to an open frame, empties the log, presses and moves, and lets the scenario finish the
// drag. expectPaired then judges the shared log.
struct Subject {
  const char* name;
  CControl* control;
  CPoint press;
  std::vector<long> tags;  // the tags whose edits a drag opens
};

class EditPairing : public controltest::ControlFrame {
 protected:
  std::vector<Subject> makeSubjects() {
    std::vector<Subject> out;
    CBitmap* handle = images.solid(10, 12, kWhiteCColor);

    auto* knob = new CKnobEx(CRect(10, 10, 64, 64), &listener, 0, nullptr, nullptr, CPoint(), &doubleClicks);
    out.push_back({"knob", knob, CPoint(37, 37), {0}});

    CPoint none(0, 0);
    auto* anim = new CAnimKnobEx(CRect(70, 10, 100, 40), &listener, 12, 61, 30, nullptr, none, page, &doubleClicks);
    out.push_back({"film-strip knob", anim, CPoint(85, 25), {12}});

    auto* slider = new CHorizontalLabelSlider(CRect(110, 10, 278, 22), &listener, 3, 110, 268, handle, page,
                                              CPoint(110, 10), kLeft, &doubleClicks, false, CRect(0, 0, 10, 10));
    slider->setFreeClick(false);
    // At value 0 the 10-pixel handle covers x 110 to 120, so the press at 115 hits it.
    slider->setValue(0);
    out.push_back({"label slider", slider, CPoint(115, 16), {3}});

    CPoint offset(10, 80);
    auto* range = new CHorizontalRangeSliderEx(CRect(10, 80, 165, 92), &listener, 145, 13, 14, 10, 165, handle, page,
                                               offset, 0.1f, 8, 1, handle, &doubleClicks);
    range->setFreeClick(false);
    range->setValueTagged(13, 0.2f);
    range->setValueTagged(14, 0.6f);
    out.push_back({"range slider", range, CPoint(10 + 27 + 5, 86), {13, 14}});

    int tags[] = {19, 20};
    CBitmap* handles[] = {handle, handle};
    auto* fader = new CMultiHandleFader(CRect(10, 120, 220, 132), &listener, &doubleClicks, 148, 2, tags, page,
                                        handles);
    fader->setValueTagged(19, 0.25f);
    fader->setValueTagged(20, 0.75f);
    // The fader is 210 wide and a handle 10, which leaves 200 pixels of travel: value 0.25 puts
    // the first handle at 10 + 50, so just tag 19 is edited.
    out.push_back({"fader", fader, CPoint(10 + 50, 126), {19}});

    handle->forget();
    return out;
  }

  void expectPaired(const Subject& s) {
    for (long tag : s.tags) {
      EXPECT_EQ(log.count("begin " + std::to_string(tag)), 1u) << s.name << " tag " << tag;
      EXPECT_EQ(log.count("end " + std::to_string(tag)), 1u) << s.name << " tag " << tag;
    }
    EXPECT_EQ(editor.begins, editor.ends) << s.name;
    // Counts alone would let begin 13, end 13, begin 14, end 14 pass. Once an end has been seen no
    // further begin may follow, so a gesture with two tags has to open both before it closes
    // either.
    bool ended = false;
    for (const std::string& l : log.lines) {
      if (l.rfind("end", 0) == 0) ended = true;
      if (ended) {
        EXPECT_NE(l.rfind("begin", 0), 0u) << s.name << ": a begin after an end";
      }
    }
  }
};

struct Scenario {
  const char* name;
  // Runs after the press and one move; may close the frame.
  std::function<void(EditPairing*, HeadlessFrame*, CFrame*&, const Subject&)> run;
};

TEST_F(EditPairing, EveryBeginHasExactlyOneEnd) {
  const Scenario scenarios[] = {
      {"released inside",
       [](EditPairing*, HeadlessFrame* s, CFrame*&, const Subject& x) {
         s->mouseUp(x.press, kLButton);
         // A second release with no drag left must not end the edit again.
         s->mouseUp(x.press, kLButton);
       }},
      {"released outside the control and the window",
       [](EditPairing*, HeadlessFrame* s, CFrame*&, const Subject&) {
         s->mouseMoved(CPoint(-40, 500), kLButton);
         s->mouseUp(CPoint(-40, 500), kLButton);
       }},
      {"a second button during the drag",
       [](EditPairing*, HeadlessFrame* s, CFrame*&, const Subject& x) {
         s->mouseDown(x.press, kLButton | kRButton);
         s->mouseMoved(CPoint(x.press.x + 8, x.press.y - 8), kLButton | kRButton);
         s->mouseUp(x.press, kLButton);  // the right button goes up first
         // Whether the drag stops at the second press or runs on to the last release, this move
         // must not open a new edit.
         s->mouseMoved(CPoint(x.press.x + 16, x.press.y - 16), kLButton);
         s->mouseUp(x.press, kLButton);
         s->mouseDown(x.press, kMButton);  // a later press of a button no control drags with
         s->mouseUp(x.press, kMButton);
       }},
      {"the mouse disabled during the drag",
       [](EditPairing*, HeadlessFrame* s, CFrame*&, const Subject& x) {
         x.control->setMouseEnabled(false);
         s->mouseUp(x.press, kLButton);
       }},
      {"moves without a button, then the release",
       [](EditPairing*, HeadlessFrame* s, CFrame*&, const Subject& x) {
         // Acts as if the release had been missed; the late release that follows must not add
         // another end.
         s->mouseMoved(CPoint(x.press.x + 5, x.press.y), 0);
         s->mouseUp(x.press, kLButton);
       }},
      {"the control leaves the window",
       [](EditPairing*, HeadlessFrame*, CFrame*& f, const Subject& x) { f->removeView(x.control); }},
      {"the window closes",
       [](EditPairing* t, HeadlessFrame*, CFrame*&, const Subject&) { t->closeFrame(); }},
  };
  for (const Scenario& sc : scenarios) {
    for (size_t i = 0;; ++i) {
      // A fresh window for every case.
      if (!frame) {
        frame = new CFrame(CRect(0, 0, 400, 200), &editor);
        ASSERT_TRUE(frame->open(nullptr));
        surface = HeadlessPlatform::getHeadlessFrame(frame);
      }
      std::vector<Subject> subjects = makeSubjects();
      // The number of subjects is known just from the built list: with five of them, the pass with
      // i = 5 releases them all and leaves. The frame open in that pass serves the next scenario's
      // first case.
      if (i >= subjects.size()) {
        for (Subject& s : subjects) s.control->forget();
        break;
      }
      for (size_t k = 0; k < subjects.size(); ++k)
        if (k != i) subjects[k].control->forget();
      const Subject& s = subjects[i];
      SCOPED_TRACE(std::string(sc.name) + ": " + s.name);
      frame->addView(s.control);
      // Keeps the control alive after a scenario removes it or closes the window, because
      // isAttached is still asked later. The forget at the end of the case balances it.
      s.control->remember();
      log.clear();
      editor.begins = editor.ends = 0;
      ASSERT_EQ(surface->mouseDown(s.press, kLButton), kMouseEventHandled);
      surface->mouseMoved(CPoint(s.press.x + 6, s.press.y - 6), kLButton);
      sc.run(this, surface, frame, s);
      expectPaired(s);
      if (frame && s.control->isAttached()) frame->removeView(s.control);
      s.control->forget();
      closeFrame();
    }
  }
}

}  // namespace
