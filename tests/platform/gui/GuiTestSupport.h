// Shared pieces of the toolkit tests: an event log, a probe control that
// records what reaches it, a recording listener, editor and mouse observer,
// and a fixture with a headless platform and an open frame.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HeadlessPlatform.h"
#include "LineLog.h"
#include "vstgui.h"

namespace guitest {

using Log = qvtest::LineLog;

// Writes one line per event that reaches it into a log shared with the listener, editor and
// observer, so a test can compare the order of events across several objects. Lines carry the
// control's tag as its name. The public fields are switches a test sets to change how the probe
// answers. The log is borrowed and must outlive the probe.
class Probe : public VSTGUI::CControl {
 public:
  Probe(const VSTGUI::CRect& r, long tag, Log* log, VSTGUI::CControlListener* listener = nullptr)
      : CControl(r, listener, tag), log_(log) {}
  VSTGUI::CMouseEventResult downResult = VSTGUI::kMouseEventHandled;
  bool hit = true;
  bool edits = true;
  VSTGUI::CColor color = VSTGUI::kRedCColor;

  std::string name() const { return std::to_string(getTag()); }
  VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint&, const VSTGUI::CButtonState&) override {
    log_->add("down " + name());
    // A press answered with anything but kMouseEventHandled opens no edit, so no "begin" line
    // follows its "down" line.
    if (downResult == VSTGUI::kMouseEventHandled && edits) beginEdit();
    return downResult;
  }
  VSTGUI::CMouseEventResult onMouseMoved(VSTGUI::CPoint&, const VSTGUI::CButtonState& b) override {
    // Plain hovering is answered but not logged; only a move with a button held, a drag, leaves a
    // line.
    if (b.getMouseButtons()) log_->add("move " + name());
    return VSTGUI::kMouseEventHandled;
  }
  VSTGUI::CMouseEventResult onMouseUp(VSTGUI::CPoint&, const VSTGUI::CButtonState&) override {
    log_->add("up " + name());
    if (edits) endEdit();
    return VSTGUI::kMouseEventHandled;
  }
  VSTGUI::CMouseEventResult onMouseEntered(VSTGUI::CPoint&, const VSTGUI::CButtonState&) override {
    log_->add("enter " + name());
    return VSTGUI::kMouseEventHandled;
  }
  VSTGUI::CMouseEventResult onMouseExited(VSTGUI::CPoint&, const VSTGUI::CButtonState&) override {
    log_->add("exit " + name());
    return VSTGUI::kMouseEventHandled;
  }
  bool onWheel(const VSTGUI::CPoint&, const float& distance, const VSTGUI::CButtonState&) override {
    // The cast drops the fraction, so a distance of -1.5 is logged as -1.
    log_->add("wheel " + name() + " " + std::to_string(static_cast<int>(distance)));
    return true;
  }
  bool hitTest(const VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override {
    // With hit off the probe refuses every point; with it on, the base class still decides by
    // position.
    return hit && CControl::hitTest(where, buttons);
  }
  void takeFocus() override { log_->add("focus " + name()); }
  void looseFocus() override { log_->add("blur " + name()); }
  void draw(VSTGUI::CDrawContext* context) override {
    context->setFillColor(color);
    context->drawRect(getViewSize(), VSTGUI::kDrawFilled);
    // Clears the changed mark once the rectangle is painted; otherwise the probe would still count
    // as dirty after its own redraw.
    setDirty(false);
  }

 private:
  Log* log_;
};

class RecordingListener : public VSTGUI::CControlListener {
 public:
  explicit RecordingListener(Log* log) : log_(log) {}
  // Given back from each modifier click, so a test can choose the answer the clicked control
  // receives.
  long modifierAnswer = 0;
  void valueChanged(VSTGUI::CControl* c) override { log_->add("changed " + std::to_string(c->getTag())); }
  long controlModifierClicked(VSTGUI::CControl* c, VSTGUI::CButtonState b) override {
    // An unsigned of 32 bits needs at most eight hex digits and the terminator, which fits.
    char hex[16];
    std::snprintf(hex, sizeof(hex), "%x", static_cast<unsigned>(b.getButtonState()));
    log_->add("modifier " + std::to_string(c->getTag()) + " " + hex);
    return modifierAnswer;
  }

 private:
  Log* log_;
};

class RecordingEditor : public VSTGUI::VSTGUIEditorInterface {
 public:
  explicit RecordingEditor(Log* log) : log_(log) {}
  int32_t knobMode = VSTGUI::kLinearMode;
  // Counted apart from the log, so a test can check that edits are balanced without parsing lines.
  int begins = 0, ends = 0;
  void beginEdit(long index) override { ++begins; log_->add("begin " + std::to_string(index)); }
  void endEdit(long index) override { ++ends; log_->add("end " + std::to_string(index)); }
  int32_t getKnobMode() const override { return knobMode; }

 private:
  Log* log_;
};

class RecordingObserver : public VSTGUI::IMouseObserver {
 public:
  explicit RecordingObserver(Log* log) : log_(log) {}
  void onMouseEntered(VSTGUI::CView* v, VSTGUI::CFrame*) override { log_->add("o-enter " + tagOf(v)); }
  void onMouseExited(VSTGUI::CView* v, VSTGUI::CFrame*) override { log_->add("o-exit " + tagOf(v)); }

 private:
  static std::string tagOf(VSTGUI::CView* v) {
    // The type is asked before the cast, because a view that is no CControl has no tag; each such
    // view is logged as "container".
    return v->isTypeOf("CControl") ? std::to_string(static_cast<VSTGUI::CControl*>(v)->getTag()) : "container";
  }
  Log* log_;
};

// A headless platform and an open 200 x 100 frame.
class FrameFixture : public ::testing::Test {
 protected:
  // Members are built in the order of their declaration, so the platform is installed and the log
  // exists before the editor takes its address. The frame comes last, in the body, because opening
  // it needs the platform.
  FrameFixture() : guard_(&platform), editor(&log) {
    frame = new VSTGUI::CFrame(VSTGUI::CRect(0, 0, 200, 100), &editor);
    EXPECT_TRUE(frame->open(nullptr));
    surface = VSTGUI::HeadlessPlatform::getHeadlessFrame(frame);
  }
  ~FrameFixture() override {
    // Closing also gives up the frame's reference, so a test that closes the frame itself has to
    // set the pointer to null first.
    if (frame) frame->close();
  }

  VSTGUI::HeadlessPlatform platform;

 private:
  // Declared after platform, so it is destroyed before the platform it points to.
  VSTGUI::ScopedPlatform guard_;

 protected:
  Log log;
  RecordingEditor editor;
  VSTGUI::CFrame* frame = nullptr;
  VSTGUI::HeadlessFrame* surface = nullptr;
};

}  // namespace guitest
