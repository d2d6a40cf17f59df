// The record's entry lets the editor's window system run at every host
// idle, before the effect sees the opcode (an effect may drop it), and
// right after the editor opened.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "aeffeditor.h"
#include "audioeffectx.h"

namespace {

// Appends "open", "idle" and "loop" to a log owned by the effect, so the tests can compare the
// order of the calls as well as their number.
class LoopEditor : public AEffEditor {
 public:
  LoopEditor(AudioEffect* effect, std::vector<std::string>* log) : AEffEditor(effect), log_(log) {}
  bool open(void* ptr) override {
    AEffEditor::open(ptr);
    log_->push_back("open");
    return opens;
  }
  void idle() override { log_->push_back("idle"); }
  void runPlatformLoop() override { log_->push_back("loop"); }
  // The answer of open(). It is read after "open" was logged, so a refused opening still leaves
  // that entry.
  bool opens = true;

 private:
  std::vector<std::string>* log_;
};

class Effect : public AudioEffectX {
 public:
  explicit Effect(bool dropsIdle) : AudioEffectX(nullptr, 1, 1), dropsIdle_(dropsIdle) {
    editor_ = new LoopEditor(this, &log);
    // The log member is already constructed when this body runs, so the editor may keep its
    // address.
    setEditor(editor_);
  }
  void processReplacing(float**, float**, VstInt32) override {}
  VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) override {
    // Returning here keeps effEditIdle from the base dispatcher, so a "loop" entry logged for a
    // dropped idle must come from outside this override.
    if (dropsIdle_ && opcode == effEditIdle) return 0;
    return AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
  }
  // Calls through the function pointer in the AEffect record, as a host does; calling the virtual
  // dispatcher directly would bypass the entry under test.
  VstIntPtr host(VstInt32 opcode, void* ptr = nullptr) {
    return getAeffect()->dispatcher(getAeffect(), opcode, 0, 0, ptr, 0.f);
  }
  std::vector<std::string> log;
  LoopEditor* editor_;

 private:
  bool dropsIdle_;
};

TEST(EditorRunLoop, EveryHostIdleTurnsTheLoopFirstEvenWhenTheEffectDropsTheIdle) {
  Effect dropping(true);
  dropping.host(effEditIdle);
  dropping.host(effEditIdle);
  EXPECT_EQ((std::vector<std::string>{"loop", "loop"}), dropping.log);

  Effect passing(false);
  passing.host(effEditIdle);
  EXPECT_EQ((std::vector<std::string>{"loop", "idle"}), passing.log);
}

TEST(EditorRunLoop, AnOpenedEditorGetsATurnAtOnceARefusedOneNone) {
  int parent = 0;
  Effect fx(false);
  EXPECT_EQ(1, fx.host(effEditOpen, &parent));
  EXPECT_EQ((std::vector<std::string>{"open", "loop"}), fx.log);
  fx.log.clear();
  // The same editor is opened again and only its answer changes, so the missing "loop" can be put
  // down to the refusal.
  fx.editor_->opens = false;
  EXPECT_EQ(0, fx.host(effEditOpen, &parent));
  EXPECT_EQ((std::vector<std::string>{"open"}), fx.log);
}

}  // namespace
