/*
 * Builds a gain effect and the editor that turns its parameters, menu and program name into
 * controls. Control changes go through valueChanged to the effect or, for the menu, to the text
 * log that the probe, panel and knob hover also write to. That log is one string shared by all
 * editors in the module, read and cleared through the exported C functions. Opening builds the
 * frame and its views before the panel that it owns. Idle drives both frames, and close takes them
 * down in reverse.
 */
#include "TestEditorPlugin.h"

#include "X11Platform.h"

#include <cstdio>
#include <cstring>
#include <functional>

#include "vstgui.h"

namespace x11test {

using namespace VSTGUI;

std::string& EditorLog() {
  static std::string log;
  return log;
}

namespace {

void logLine(const std::string& line) { EditorLog() += line + "\n"; }

std::string hex(int32_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%x", static_cast<unsigned>(v));
  return b;
}

// Logs what reaches it: presses with their button state, moves with a
// button held, wheel turns with their axis.
class Probe : public CView {
 public:
  Probe(const CRect& r, std::function<void()> onDoubleClick) : CView(r), onDoubleClick_(std::move(onDoubleClick)) {}
  void draw(CDrawContext* context) override {
    context->setFillColor(MakeCColor(40, 90, 140));
    context->fillRect(getViewSize());
    setDirty(false);
  }
  CMouseEventResult onMouseDown(CPoint&, const CButtonState& b) override {
    // The line is logged before any action, so a refusal from chooseFile or ask comes after its
    // press. Both comparisons are exact: with Shift added the file choice no longer matches, so
    // one press starts at most one dialog.
    logLine("down " + hex(b.getButtonState()));
    if (b.isDoubleClick() && onDoubleClick_) onDoubleClick_();
    if (b.getButtonState() == (kMButton | kControl)) chooseFile();
    if (b.getButtonState() == (kMButton | kShift | kControl)) ask();
    return kMouseEventHandled;
  }
  CMouseEventResult onMouseUp(CPoint&, const CButtonState&) override { return kMouseEventHandled; }
  // Shift + Control + middle button: an OK/Cancel question (answered on a later idle).
  void ask() {
    const bool asked = VSTGUI::X11::AskQuestion("Replace Preset", "\"Hall.fxp\" exists already. Replace it?",
                                                [](bool ok) { logLine(ok ? "answer OK" : "answer Cancel"); });
    if (!asked) logLine("question refused");
  }
  // Control + middle button: a file choice (answered on a later idle).
  void chooseFile() {
    CNewFileSelector* selector = CNewFileSelector::create(getFrame(), CNewFileSelector::kSelectFile);
    selector->setTitle("Load Preset");
    selector->addFileExtension(CFileExtension("Preset", "fxp"));
    const bool started = selector->run([](CNewFileSelector* s) {
      if (s->getNumSelectedFiles() > 0)
        logLine(std::string("chose ") + s->getSelectedFile(0));
      else
        logLine("cancelled");
    });
    if (!started) logLine("refused");
    // Drops the reference from create. The callback works on the selector handed to it and not on
    // this pointer, which must not be used from here on.
    selector->forget();
  }
  CMouseEventResult onMouseMoved(CPoint&, const CButtonState& b) override {
    if (b.getMouseButtons()) logLine("drag " + hex(b.getButtonState()));
    return kMouseEventHandled;
  }
  bool onWheel(const CPoint&, const CMouseWheelAxis& axis, const float& distance, const CButtonState& b) override {
    // The cast cuts the distance toward zero: -1.0 is logged as -1, but 0.5 as 0.
    logLine(std::string("wheel ") + (axis == kMouseWheelAxisX ? "x " : "y ") +
            std::to_string(static_cast<int>(distance)) + " " + hex(b.getButtonState()));
    return true;
  }

 private:
  std::function<void()> onDoubleClick_;
};

// A floating panel with a frame of its own, made hidden with the editor's
// window and shown by a double-click on the probe.
class Panel : public VSTGUIEditorInterface, public IPlatformFloatingWindowCallback {
 public:
  // The window comes first because the frame opens inside it. Either step may fail, leaving
  // window_ or frame_ null, which is why the other methods test them.
  explicit Panel(CFrame* owner) : platform_(&GetPlatform()) {
    window_ = platform_->createFloatingWindow(this, CRect(0, 0, kPanelWidth, kPanelHeight), owner);
    if (!window_) return;
    window_->setTitle("Test Panel \xC3\xA9");
    frame_ = new CFrame(CRect(0, 0, kPanelWidth, kPanelHeight), this);
    if (!frame_->open(window_->getFrameParent())) {
      frame_->forget();
      frame_ = nullptr;
      return;
    }
    auto* back = new CViewContainer(CRect(0, 0, kPanelWidth, kPanelHeight));
    back->setBackgroundColor(MakeCColor(120, 60, 30));
    frame_->addView(back);
  }
  ~Panel() override {
    // The frame closes before the window that holds it is destroyed.
    if (frame_) frame_->close();
    if (window_) platform_->destroyFloatingWindow(window_);
  }
  void show() {
    if (!window_) return;
    window_->setPosition(CPoint(500, 400));
    window_->show();
  }
  void idle() {
    if (frame_) frame_->idle();
  }
  void platformOnCloseRequest() override {
    logLine("panel close request");
    // Hiding keeps the window and its frame, so the next double-click can show them again.
    window_->hide();
  }
  CFrame* getFrame() const override { return frame_; }

 private:
  IPlatform* platform_;
  IPlatformFloatingWindow* window_ = nullptr;
  CFrame* frame_ = nullptr;
};

class TestEditor : public AEffGUIEditor, public CControlListener, public IMouseObserver {
 public:
  explicit TestEditor(AudioEffect* effect) : AEffGUIEditor(effect) {
    // The size is set here so that it is known before open is called.
    rect.right = kEditorWidth;
    rect.bottom = kEditorHeight;
  }
  bool open(void* parent) override {
    AEffGUIEditor::open(parent);
    frame = new CFrame(CRect(0, 0, kEditorWidth, kEditorHeight), this);
    if (!frame->open(parent)) {
      // A frame that failed to open is released and the member cleared, so idle and close find no
      // half-built editor.
      frame->forget();
      frame = nullptr;
      return false;
    }
    auto* page = new CViewContainer(CRect(0, 0, kEditorWidth, kEditorHeight));
    page->setBackgroundColor(MakeCColor(219, 213, 204));
    frame->addView(page);
    // Tags 0 and 1 equal the parameter indices, and valueChanged relies on that to pass the tag on
    // as the index.
    knob_ = new CKnob(CRect(kKnobLeft, kKnobTop, kKnobLeft + kKnobSize, kKnobTop + kKnobSize), this, 0, nullptr,
                      nullptr);
    knob_->setColorHandle(kBlackCColor);
    // Controls start from the effect's present values, so a reopened editor shows what was set
    // earlier.
    knob_->setValue(effect->getParameter(0));
    page->addView(knob_);
    slider_ = new CHorizontalSlider(CRect(kSliderLeft, kSliderTop, kSliderRight, kSliderBottom), this, 1,
                                    kSliderLeft, kSliderRight - 10, nullptr, nullptr);
    slider_->setValue(effect->getParameter(1));
    page->addView(slider_);
    menu_ = new COptionMenu(CRect(kMenuLeft, kMenuTop, kMenuRight, kMenuBottom), this, 2);
    menu_->addEntry("Small");
    menu_->addEntry("Large");
    menu_->addSeparator();
    // The submenu needs no listener, since its choices are reported through menu_. The parent
    // entry holds its own reference, so the local one is released after addEntry.
    auto* sub = new COptionMenu(CRect(0, 0, 0, 0), nullptr, -1);
    sub->addEntry("Hall A");
    sub->addEntry("Hall B", -1, CMenuItem::kChecked);
    menu_->addEntry(sub, "Halls");
    sub->forget();
    auto* many = new COptionMenu(CRect(0, 0, 0, 0), nullptr, -1);
    for (int i = 1; i <= 80; ++i) many->addEntry(("Entry " + std::to_string(i)).c_str());
    menu_->addEntry(many, "Many");
    many->forget();
    menu_->setBackColor(MakeCColor(70, 63, 56));
    page->addView(menu_);
    // The effect writes at most 24 characters and a terminator, which fits in these 32 bytes.
    char name[32] = {};
    effect->getProgramName(name);
    text_ = new CTextEdit(CRect(kTextLeft, kTextTop, kTextRight, kTextBottom), this, 154, name);
    text_->setBackColor(MakeCColor(70, 63, 56));
    page->addView(text_);
    // The probe exists before the panel does, and close deletes the panel first, so the pointer is
    // tested at each double-click.
    page->addView(new Probe(CRect(kProbeLeft, kProbeTop, kProbeRight, kProbeBottom), [this] {
      if (panel_) panel_->show();
    }));
    frame->registerMouseObserver(this);
    panel_ = new Panel(frame);
    return true;
  }
  void idle() override {
    AEffGUIEditor::idle();
    if (panel_) panel_->idle();
  }
  void close() override {
    // The panel goes first because its window was created with this frame as owner. The member is
    // cleared before the frame closes, so code reached from that close sees no frame. The view
    // pointers are just reset, as the views belong to the frame.
    delete panel_;
    panel_ = nullptr;
    if (frame) {
      frame->unregisterMouseObserver(this);
      CFrame* f = frame;
      frame = nullptr;
      f->close();
    }
    knob_ = nullptr;
    slider_ = nullptr;
    menu_ = nullptr;
    text_ = nullptr;
    AEffGUIEditor::close();
  }
  void valueChanged(CControl* control) override {
    const long tag = control->getTag();
    if (tag == 0 || tag == 1) {
      static_cast<AudioEffectX*>(effect)->setParameterAutomated(static_cast<VstInt32>(tag), control->getValue());
    } else if (tag == 2) {
      // The choice may lie in a submenu, so both the menu and the index within it are asked for:
      // "Hall B" gives the Halls submenu and index 1, logged as "menu Hall B".
      long index = -1;
      COptionMenu* chosen = menu_->getLastItemMenu(index);
      logLine("menu " + std::string(chosen && index >= 0 ? chosen->getEntry(index)->getTitle() : "?"));
    } else if (tag == 154) {
      // setProgramName takes a writable char pointer, hence the local copy.
      std::string typed = text_->getText();
      effect->setProgramName(&typed[0]);
    }
  }
  void onMouseEntered(CView* view, CFrame*) override {
    if (dynamic_cast<CKnob*>(view)) logLine("enter knob");
  }
  void onMouseExited(CView* view, CFrame*) override {
    if (dynamic_cast<CKnob*>(view)) logLine("exit knob");
  }

 private:
  CKnob* knob_ = nullptr;
  CHorizontalSlider* slider_ = nullptr;
  COptionMenu* menu_ = nullptr;
  CTextEdit* text_ = nullptr;
  Panel* panel_ = nullptr;
};

}  // namespace

// One program and three parameters; the three must match the size of params_ and the bounds in
// setParameter and getParameter.
TestEffect::TestEffect(audioMasterCallback master) : AudioEffectX(master, 1, 3) {
  setNumInputs(2);
  setNumOutputs(2);
  canProcessReplacing();
  setUniqueID(0x51765874);  // 'QvXt'
  setEditor(new TestEditor(this));
}

TestEffect::~TestEffect() = default;

void TestEffect::processReplacing(float** inputs, float** outputs, VstInt32 frames) {
  // Read once, so the gain stays constant over a block. At the initial 0.25 an input of 0.8 comes
  // out as 0.2.
  const float gain = params_[0];
  for (int c = 0; c < 2; ++c)
    for (VstInt32 i = 0; i < frames; ++i) outputs[c][i] = inputs[c][i] * gain;
}

void TestEffect::setParameter(VstInt32 index, float value) {
  // An index out of range is ignored, and the value is stored without clamping.
  if (index >= 0 && index < 3) params_[index] = value;
}

float TestEffect::getParameter(VstInt32 index) { return index >= 0 && index < 3 ? params_[index] : 0.f; }

void TestEffect::setProgramName(char* name) {
  std::strncpy(name_, name, sizeof name_ - 1);
  // strncpy adds no terminator when the name fills the space, so a name of 30 characters is cut to
  // 24 and ended here.
  name_[sizeof name_ - 1] = 0;
}

// The caller's buffer must hold up to 25 bytes, terminator included.
void TestEffect::getProgramName(char* name) { std::strcpy(name, name_); }

}  // namespace x11test

AudioEffect* createEffectInstance(audioMasterCallback master) { return new x11test::TestEffect(master); }

// The probe's log, read by the tests through the module.
extern "C" __attribute__((visibility("default"))) const char* qvX11TestEditorLog() {
  // The pointer refers to the live log, so the next logged line or a clear may invalidate it; copy
  // the text before idling the editor again.
  return x11test::EditorLog().c_str();
}
extern "C" __attribute__((visibility("default"))) void qvX11TestEditorClearLog() { x11test::EditorLog().clear(); }
// An alert as a host thread of the module raises it.
extern "C" __attribute__((visibility("default"))) int qvX11TestPresentAlert(const char* header, const char* message) {
  return VSTGUI::X11::PresentAlert(header, message) ? 1 : 0;
}
