/*
 * Drives an effect the way a host does, through the function pointers of its AEffect record, and
 * checks both the answers and the operations that reached the effect. The fixture's effect and
 * editor write to one shared log; dispatch() empties it before each opcode, so calls() then shows
 * what that opcode alone caused. Traffic the other way, from effect to host, lands in
 * HostRecorder, whose state is static and is reset for each test. The effect is freed by effClose,
 * so a test that closes it must set effect_ to null before TearDown runs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "AllocationCounter.h"
#include "RecordingEffect.h"

using vsttest::HostRecorder;
using vsttest::RecordingEditor;
using vsttest::RecordingEffect;

namespace {

class AudioEffectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Comes before the effect is built, so a host call made during construction would be recorded
    // and would upset the exact call count in HostSeesTheEffectsReports.
    HostRecorder::reset();
    effect_ = new RecordingEffect(&HostRecorder::callback);
    effect_->setEditor(new RecordingEditor(effect_, &effect_->log));
    record_ = effect_->getAeffect();
  }
  void TearDown() override {
    if (effect_) record_->dispatcher(record_, effClose, 0, 0, nullptr, 0.f);
  }
  VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                     void* ptr = nullptr, float opt = 0.f) {
    effect_->log.clear();
    return record_->dispatcher(record_, opcode, index, value, ptr, opt);
  }
  std::string calls() const {
    // Joins the entries with "; ", so an opcode that causes a second operation no longer matches a
    // single expected name. An empty text means that nothing reached the effect or editor.
    std::string all;
    for (const auto& s : effect_->log) all += (all.empty() ? "" : "; ") + s;
    return all;
  }

  RecordingEffect* effect_ = nullptr;
  AEffect* record_ = nullptr;
};

TEST_F(AudioEffectTest, RecordCarriesIdentityCountsAndEntries) {
  EXPECT_EQ(0x56737450, record_->magic);
  EXPECT_EQ(effect_, record_->object);
  EXPECT_EQ(nullptr, record_->user);
  EXPECT_EQ(0x51565262, record_->uniqueID);  // 'QVRb'
  EXPECT_EQ(10, record_->numPrograms);
  EXPECT_EQ(24, record_->numParams);
  EXPECT_EQ(2, record_->numInputs);
  EXPECT_EQ(2, record_->numOutputs);
  EXPECT_EQ(1 | 16 | 32, record_->flags);  // editor, replacing, chunks
  EXPECT_NE(nullptr, record_->dispatcher);
  EXPECT_NE(nullptr, record_->process);
  EXPECT_NE(nullptr, record_->processReplacing);
  EXPECT_NE(nullptr, record_->setParameter);
  EXPECT_NE(nullptr, record_->getParameter);
  // Sample rate and block size have usable values before the host has set either.
  EXPECT_FLOAT_EQ(44100.f, effect_->getSampleRate());
  EXPECT_EQ(1024, effect_->getBlockSize());
  EXPECT_EQ(10, effect_->getNumPrograms());
  EXPECT_EQ(24, effect_->getNumParams());

  // Taking the editor away clears the flag; the base no longer owns it.
  AEffEditor* editor = effect_->getEditor();
  effect_->setEditor(nullptr);
  EXPECT_EQ(16 | 32, record_->flags);
  delete editor;
}

// One dispatcher call with a null pointer argument: calls is the log it must leave, answer the
// value it must return.
struct OpcodeCase {
  VstInt32 opcode;
  VstInt32 index;
  VstIntPtr value;
  float opt;
  const char* calls;
  VstIntPtr answer;
};

TEST_F(AudioEffectTest, DispatcherTurnsOpcodesIntoOperations) {
  // The cases run in order on one effect, so state carries over: program 3 has to survive the
  // refused 10 and -1 to be found after the loop. With 24 parameters, index 24 is the first that
  // effCanBeAutomated refuses. An empty log with a nonzero answer, as for effGetVstVersion, means
  // the answer came without reaching a logged operation.
  const OpcodeCase cases[] = {
      {effOpen, 0, 0, 0, "open", 0},
      {effSetProgram, 0, 3, 0, "setProgram 3", 0},
      {effSetProgram, 0, 10, 0, "", 0},  // beyond the program count
      {effSetProgram, 0, -1, 0, "", 0},
      {effSetSampleRate, 0, 0, 48000.f, "setSampleRate 48000", 1},
      {effSetBlockSize, 0, 512, 0, "setBlockSize 512", 1},
      {effMainsChanged, 0, 1, 0, "resume", 0},
      {effMainsChanged, 0, 0, 0, "suspend", 0},
      {effEditClose, 0, 0, 0, "editor.close", 1},
      {effEditIdle, 0, 0, 0, "editor.idle", 1},
      {effCanBeAutomated, 5, 0, 0, "canBeAutomated 5", 1},
      {effCanBeAutomated, 24, 0, 0, "", 0},
      {effString2Parameter, 4, 0, 0, "string2parameter 4 (null)", 1},
      {effGetPlugCategory, 0, 0, 0, "getPlugCategory", 6},
      {effSetBypass, 0, 1, 0, "setBypass on", 0},
      {effGetVendorVersion, 0, 0, 0, "getVendorVersion", 1},
      {effVendorSpecific, 9, 11, 0, "vendorSpecific 9 11", 7},
      {effGetTailSize, 0, 0, 0, "getTailSize", 44100},
      {effGetVstVersion, 0, 0, 0, "", 2400},
      {effSetEditKnobMode, 0, 2, 0, "editor.knobMode 2", 1},
      {effEditKeyDown, 65, 3, 4.f, "editor.keyDown 65 3 4", 1},
      {effEditKeyUp, 66, 0, 0, "editor.keyUp 66", 1},
      {effBeginSetProgram, 0, 0, 0, "beginSetProgram", 1},
      {effEndSetProgram, 0, 0, 0, "endSetProgram", 1},
      {effStartProcess, 0, 0, 0, "startProcess", 1},
      {effStopProcess, 0, 0, 0, "stopProcess", 1},
      {effSetProcessPrecision, 0, 1, 0, "setProcessPrecision 1", 0},
      {effGetNumMidiInputChannels, 0, 0, 0, "", 0},
      {effGetNumMidiOutputChannels, 0, 0, 0, "", 0},
      // Unknown and retired opcodes answer 0 and reach nothing.
      {9, 0, 0, 0, "", 0},
      {16, 0, 0, 0, "", 0},
      {22, 0, 0, 0, "", 0},
      {200, 0, 0, 0, "", 0},
      {-1, 0, 0, 0, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("opcode " + std::to_string(c.opcode));
    // The null pointer is legal for effString2Parameter, which still reaches the effect and
    // answers 1; the opcodes that need a pointer are tested further down.
    EXPECT_EQ(c.answer, dispatch(c.opcode, c.index, c.value, nullptr, c.opt));
    EXPECT_EQ(c.calls, calls());
  }
  EXPECT_EQ(3, dispatch(effGetProgram));
  EXPECT_FLOAT_EQ(48000.f, effect_->getSampleRate());
  EXPECT_EQ(512, effect_->getBlockSize());
}

TEST_F(AudioEffectTest, DispatcherPassesPointersAndTexts) {
  char text[256];
  std::strcpy(text, "My Hall");
  EXPECT_EQ(1, dispatch(effSetProgramName, 0, 0, text));
  EXPECT_EQ("setProgramName My Hall", calls());

  std::strcpy(text, "2in2out");
  EXPECT_EQ(1, dispatch(effCanDo, 0, 0, text));
  EXPECT_EQ("canDo 2in2out", calls());
  std::strcpy(text, "bypass");
  EXPECT_EQ(0, dispatch(effCanDo, 0, 0, text));

  std::strcpy(text, "-6.0");
  EXPECT_EQ(1, dispatch(effString2Parameter, 1, 0, text));
  EXPECT_EQ("string2parameter 1 -6.0", calls());

  // The program index travels in index and the log prints value ahead of it, hence "0 7".
  EXPECT_EQ(1, dispatch(effGetProgramNameIndexed, 7, 0, text));
  EXPECT_EQ("getProgramNameIndexed 0 7", calls());
  EXPECT_STREQ("Hall", text);

  EXPECT_EQ(1, dispatch(effGetEffectName, 0, 0, text));
  EXPECT_STREQ("Quenvale Reverb", text);
  EXPECT_EQ(1, dispatch(effGetVendorString, 0, 0, text));
  EXPECT_STREQ("Quenvale", text);
  EXPECT_EQ(1, dispatch(effGetProductString, 0, 0, text));
  EXPECT_STREQ("Quenvale Reverb", text);

  VstEvents events{};
  events.numEvents = 1;
  EXPECT_EQ(0, dispatch(effProcessEvents, 0, 0, &events));
  EXPECT_EQ("processEvents 1", calls());

  // Chunks: index 1 is the program, 0 the bank.
  void* data = nullptr;
  // The answer is the chunk's size in bytes, and the host receives the effect's own pointer rather
  // than a copy.
  EXPECT_EQ(4, dispatch(effGetChunk, 1, 0, &data));
  EXPECT_EQ(effect_->chunk, data);
  EXPECT_EQ("getChunk program", calls());
  EXPECT_EQ(4, dispatch(effGetChunk, 0, 0, &data));
  EXPECT_EQ("getChunk bank", calls());
  char bytes[] = {'x', 'y', 'z'};
  // bytes has no NUL, so the length can only come from value: 3 gives "xyz", and 2 from the same
  // array gives "xy".
  EXPECT_EQ(1, dispatch(effSetChunk, 1, 3, bytes));
  EXPECT_EQ("setChunk xyz program", calls());
  EXPECT_EQ(1, dispatch(effSetChunk, 0, 2, bytes));
  EXPECT_EQ("setChunk xy bank", calls());
}

TEST_F(AudioEffectTest, TextsReachingTheHostAreCutToTheirLimits) {
  // limit: the characters before the NUL. A display text and its NUL fit
  // the 64 bytes a generous host gives.
  struct Case {
    VstInt32 opcode;
    size_t limit;
    const char* call;
  } cases[] = {
      {effGetProgramName, 24, "getProgramName"},
      {effGetParamName, 24, "getParameterName 3"},
      {effGetParamLabel, 8, "getParameterLabel 3"},
      {effGetParamDisplay, 63, "getParameterDisplay 3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    char host[256];
    // The fill makes stray writes visible. With limit 8 the text takes host[0] to host[7] and the
    // NUL host[8], so host[9] must still be 'X'.
    std::memset(host, 'X', sizeof host);
    EXPECT_EQ(1, dispatch(c.opcode, 3, 0, host));
    EXPECT_EQ(c.call, calls());
    EXPECT_EQ(effect_->longText.substr(0, c.limit), std::string(host));
    EXPECT_EQ('X', host[c.limit + 1]);  // nothing written past the NUL
  }
  // Parameters the host does not know give an empty text.
  char host[16] = "untouched";
  // Index 24 is one past the last host parameter. The answer is 0, yet the buffer must be emptied,
  // or the host would show whatever it held before.
  EXPECT_EQ(0, dispatch(effGetParamName, 24, 0, host));
  EXPECT_STREQ("", host);
  EXPECT_EQ("", calls());
}

TEST_F(AudioEffectTest, EveryTextAndItsNulFitTheBufferAHostGives) {
  // The buffers hosts give: the interface's name lengths and a byte for the
  // NUL; 64 bytes for a display text; the interface's lengths for the
  // effect name, vendor and product.
  effect_->effectName = effect_->longText;
  // Two long texts are enough for three opcodes, because the product string is taken from
  // effectName as well.
  effect_->vendorString = effect_->longText;
  struct Case {
    VstInt32 opcode;
    size_t buffer;
  } const cases[] = {
      {effGetProgramName, kVstMaxProgNameLen + 1}, {effGetParamName, kVstMaxProgNameLen + 1},
      {effGetParamLabel, kVstMaxParamStrLen + 1},  {effGetParamDisplay, 64},
      {effGetEffectName, kVstMaxEffectNameLen},    {effGetVendorString, kVstMaxVendorStrLen},
      {effGetProductString, kVstMaxProductStrLen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.opcode);
    char host[256];
    std::memset(host, 'X', sizeof host);
    dispatch(c.opcode, 3, 0, host);
    // Equality checks both directions: a longer text would overrun the buffer and a shorter one
    // would be cut too early. Sizes written with + 1 hold the full name length plus the NUL; in
    // the others the NUL takes the last byte.
    EXPECT_EQ(c.buffer - 1, std::strlen(host));
    EXPECT_EQ('X', host[c.buffer]);  // nothing past the host's buffer
  }
  // A cut at the limit never ends inside a UTF-8 sequence: "\xC2\xB0" (a
  // degree sign) across the 63rd and 64th byte goes whole.
  effect_->longText = std::string(62, 'a') + "\xC2\xB0" + "bc";
  char host[256];
  std::memset(host, 'X', sizeof host);
  dispatch(effGetParamDisplay, 3, 0, host);
  EXPECT_EQ(std::string(62, 'a'), std::string(host));
}

TEST_F(AudioEffectTest, NullPointersAndBadValuesFromTheHostAreRefused) {
  const VstInt32 needPointer[] = {effSetProgramName, effGetProgramName, effGetParamLabel,
                                  effGetParamDisplay, effGetParamName, effEditGetRect,
                                  effEditOpen, effGetChunk, effSetChunk, effProcessEvents,
                                  effGetProgramNameIndexed, effGetEffectName,
                                  effGetVendorString, effGetProductString, effCanDo};
  for (VstInt32 opcode : needPointer) {
    SCOPED_TRACE("opcode " + std::to_string(opcode));
    // The value 4 would be a valid size for effSetChunk, so the null pointer is the only ground
    // for refusal.
    EXPECT_EQ(0, dispatch(opcode, 0, 4, nullptr));
    EXPECT_EQ("", calls());
  }
  char bytes[4] = {};
  EXPECT_EQ(0, dispatch(effSetChunk, 0, 0, bytes));
  EXPECT_EQ(0, dispatch(effSetChunk, 0, -5, bytes));
  EXPECT_EQ(0, dispatch(effSetSampleRate, 0, 0, nullptr, 0.f));
  EXPECT_EQ(0, dispatch(effSetSampleRate, 0, 0, nullptr, -44100.f));
  // NaN compares false with everything, so a check written as "rate <= 0" would let it through.
  EXPECT_EQ(0, dispatch(effSetSampleRate, 0, 0, nullptr, std::numeric_limits<float>::quiet_NaN()));
  EXPECT_EQ(0, dispatch(effSetBlockSize, 0, 0));
  // Positive, but more than a 32-bit block size can hold.
  EXPECT_EQ(0, dispatch(effSetBlockSize, 0, VstIntPtr(1) << 40));
  EXPECT_EQ("", calls());
  EXPECT_FLOAT_EQ(44100.f, effect_->getSampleRate());

  // A record without its effect is refused by every entry.
  AEffect orphan = *record_;
  // Working on a copy keeps the real record intact for TearDown, while the copied function
  // pointers still lead to the same entries.
  orphan.object = nullptr;
  EXPECT_EQ(0, orphan.dispatcher(&orphan, effOpen, 0, 0, nullptr, 0.f));
  EXPECT_EQ(0, record_->dispatcher(nullptr, effOpen, 0, 0, nullptr, 0.f));
  orphan.setParameter(&orphan, 0, 1.f);
  EXPECT_EQ(0.f, orphan.getParameter(&orphan, 0));
  // The last dispatch() emptied the log, so this covers the direct calls on the orphan and on the
  // null record.
  EXPECT_TRUE(effect_->log.empty());
}

TEST_F(AudioEffectTest, EditorOpcodesReachTheEditor) {
  ERect* rect = nullptr;
  EXPECT_EQ(1, dispatch(effEditGetRect, 0, 0, &rect));
  ASSERT_NE(nullptr, rect);
  EXPECT_EQ(600, rect->bottom);
  EXPECT_EQ(800, rect->right);
  // Any non-null address will do as the parent window here.
  int parent = 0;
  EXPECT_EQ(1, dispatch(effEditOpen, 0, 0, &parent));
  EXPECT_EQ("editor.open", calls());
  EXPECT_TRUE(effect_->getEditor()->isOpen());

  // Without an editor the editor opcodes answer 0.
  AEffEditor* editor = effect_->getEditor();
  // Detached before it is deleted, so that the effect never holds a pointer to a dead editor.
  effect_->setEditor(nullptr);
  delete editor;
  // Gives rect a non-null value that is never dereferenced, so the null found afterwards must have
  // been written by the dispatcher.
  rect = reinterpret_cast<ERect*>(&parent);
  EXPECT_EQ(0, dispatch(effEditGetRect, 0, 0, &rect));
  EXPECT_EQ(nullptr, rect);
  // The parent pointer is valid, so the 0 comes from the absent editor and not from the null
  // check.
  EXPECT_EQ(0, dispatch(effEditOpen, 0, 0, &parent));
  EXPECT_EQ(0, dispatch(effEditIdle));
  EXPECT_EQ(0, dispatch(effSetEditKnobMode, 0, 1));
}

TEST_F(AudioEffectTest, CloseDeletesTheEffectAndItsEditor) {
  bool deleted = false;
  effect_->deleted = &deleted;
  EXPECT_EQ(1, record_->dispatcher(record_, effClose, 0, 0, nullptr, 0.f));
  EXPECT_TRUE(deleted);
  // Keeps TearDown from sending effClose to a deleted effect.
  effect_ = nullptr;
}

TEST_F(AudioEffectTest, NoExceptionLeavesAnEntry) {
  effect_->throwEverywhere = true;
  EXPECT_EQ(0, dispatch(effOpen));
  EXPECT_EQ(0, dispatch(effMainsChanged, 0, 1));
  char text[64];
  EXPECT_EQ(0, dispatch(effGetParamDisplay, 2, 0, text));
  // This entry and the audio entries below return nothing, so the check is simply that control
  // comes back: an exception passing through would fail the test.
  record_->setParameter(record_, 2, 0.5f);
  EXPECT_EQ(0.f, record_->getParameter(record_, 2));
  float in[4] = {1, 2, 3, 4}, out[4] = {};
  float* ins[2] = {in, in};
  float* outs[2] = {out, out};
  record_->processReplacing(record_, ins, outs, 4);
  record_->process(record_, ins, outs, 4);
  // Close still deletes the effect when close() throws.
  bool deleted = false;
  effect_->deleted = &deleted;
  EXPECT_EQ(1, record_->dispatcher(record_, effClose, 0, 0, nullptr, 0.f));
  EXPECT_TRUE(deleted);
  effect_ = nullptr;
}

TEST_F(AudioEffectTest, ParameterEntriesReachOnlyHostParameters) {
  // 23 is the last of the 24 host parameters, so the entry must let it through.
  record_->setParameter(record_, 23, 0.75f);
  EXPECT_EQ("setParameter 23 0.75", calls());
  // These entries are called directly and not through dispatch(), so the log has to be emptied by
  // hand.
  effect_->log.clear();
  EXPECT_EQ(0.5f, record_->getParameter(record_, 7));
  EXPECT_EQ("getParameter 7", calls());
  effect_->log.clear();
  record_->setParameter(record_, 24, 1.f);  // internal parameters stay internal
  record_->setParameter(record_, -1, 1.f);
  // The index is valid, so only the NaN can be the reason for refusal.
  record_->setParameter(record_, 3, std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(0.f, record_->getParameter(record_, 24));
  EXPECT_EQ("", calls());
}

TEST_F(AudioEffectTest, AudioEntriesRefuseUnusableBlocksWithoutAllocating) {
  float in[8] = {1, 2, 3, 4, 5, 6, 7, 8}, out[8] = {};
  float* ins[2] = {in, in};
  float* outs[2] = {out, out};
  float* halfOuts[2] = {out, nullptr};
  {
    // Counts only within this block, which holds processReplacing calls and the check itself;
    // building traces or logs in here would add allocations of their own.
    qvtest::ScopedAllocationCounter counter;
    record_->processReplacing(record_, ins, outs, 8);
    // One missing channel is enough to make the whole block unusable.
    record_->processReplacing(record_, ins, halfOuts, 8);
    record_->processReplacing(record_, nullptr, outs, 8);
    record_->processReplacing(record_, ins, nullptr, 8);
    record_->processReplacing(record_, ins, outs, 0);
    EXPECT_EQ(0u, counter.count());
  }
  // in[7] is 8 and out[7] became 16, so the first call really processed audio; a count of zero
  // would prove little if every block had been refused.
  EXPECT_EQ(16.f, out[7]);
  double din[2] = {1, 2}, dout[2] = {};
  double* dins[2] = {din, din};
  double* douts[2] = {dout, dout};
  record_->processDoubleReplacing(record_, dins, douts, 2);  // default: nothing
  EXPECT_EQ(0.0, dout[1]);
  record_->process(record_, ins, outs, 8);
  // The log was not emptied in this test, so "process 8" standing alone also shows that the
  // replacing calls add no entry to it.
  EXPECT_EQ("process 8", calls());
}

TEST_F(AudioEffectTest, HostSeesTheEffectsReports) {
  effect_->setParameterAutomated(3, 0.25f);
  EXPECT_TRUE(effect_->beginEdit(5));
  EXPECT_TRUE(effect_->endEdit(5));
  EXPECT_TRUE(effect_->updateDisplay());
  EXPECT_EQ(1, effect_->getMasterVersion());
  EXPECT_TRUE(effect_->sizeWindow(800, 600));
  char text[] = "sendVstEvents";
  EXPECT_EQ(1, effect_->canHostDo(text));

  // Rows follow the order of the calls above. sizeWindow sends its width as index and its height
  // as value, so 800 and 600 sit in different columns; the row before it is getMasterVersion,
  // whose 1 is the recorder's answer.
  struct Expected {
    VstInt32 opcode, index;
    VstIntPtr value;
    float opt;
  } expected[] = {{0, 3, 0, 0.25f}, {43, 5, 0, 0}, {44, 5, 0, 0}, {42, 0, 0, 0},
                  {1, 0, 0, 0},     {15, 800, 600, 0}, {37, 0, 0, 0}};
  const auto& calls = HostRecorder::calls();
  // Has to stop the test on a mismatch, since the loop indexes expected by the number of recorded
  // calls.
  ASSERT_EQ(std::size(expected), calls.size());
  for (size_t i = 0; i < calls.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(record_, calls[i].effect);
    EXPECT_EQ(expected[i].opcode, calls[i].opcode);
    EXPECT_EQ(expected[i].index, calls[i].index);
    EXPECT_EQ(expected[i].value, calls[i].value);
    EXPECT_FLOAT_EQ(expected[i].opt, calls[i].opt);
  }
  // Compares addresses: the host gets the caller's own text pointer.
  EXPECT_EQ(text, calls.back().ptr);
  // setParameterAutomated also sets the parameter on the effect itself, besides telling the host.
  EXPECT_EQ("setParameter 3 0.25", effect_->log.front());

  // The host's answers come back; a refusing host answers false.
  HostRecorder::answer() = 0;
  EXPECT_FALSE(effect_->beginEdit(5));
  EXPECT_FALSE(effect_->updateDisplay());
  // answer() returns a reference, so each assignment changes what the recorder tells the effect
  // from then on. The update calls hand that number back as the new rate or block size.
  HostRecorder::answer() = 96000;
  EXPECT_DOUBLE_EQ(96000.0, effect_->updateSampleRate());
  HostRecorder::answer() = 256;
  EXPECT_EQ(256, effect_->updateBlockSize());
}

// With a null callback each report must return quietly, with false or 0 as its result. No host
// will send effClose here, so the effect can live on the stack.
TEST(AudioEffectWithoutHost, ReportsGoNowhere) {
  RecordingEffect effect(nullptr);
  effect.setParameterAutomated(1, 0.5f);
  EXPECT_FALSE(effect.beginEdit(1));
  EXPECT_FALSE(effect.updateDisplay());
  EXPECT_EQ(0, effect.getMasterVersion());
}

}  // namespace
