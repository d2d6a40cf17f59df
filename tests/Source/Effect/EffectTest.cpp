// The effect as hosts and the editor drive it, with a recording engine and a
// recording editor: identity, the parameter road, audio and the engine's
// life, level peaks and programs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "EffectTestSupport.h"

using namespace Quenvale::NRV_Reverb;
using fxtest::Factory;
using fxtest::Host;
using fxtest::RecordingEditor;
using fxtest::RecordingEngine;

namespace {

// Fixture that gives a test a fresh effect whose engines come from the recording factory and whose
// editor is a recording one. A test drives the effect through its public calls and then reads
// three places: the program's stored values, the engine's log, and the calls the host and the
// editor received.
class EffectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The factory and the host record keep their state outside the fixture, so they are reset
    // before the effect is built. Expectations such as "created is 0" depend on this.
    Factory::reset();
    Host::reset();
    effect_ = std::make_unique<NRV_vst>(&Host::callback);
    // The table has to be in place before the first resume or engine query, because that is when
    // an engine is made.
    effect_->SetEngineFactory(Factory::table());
    // The effect owns the editor once it is attached and deletes it. The editor counts its own
    // deletion in editorsDeleted_. Attaching also replaces the editor that the effect's
    // constructor made.
    editor_ = new RecordingEditor(effect_.get(), &editorsDeleted_);
    effect_->AttachEditor(editor_);
    // A second reset drops whatever the host heard during construction and attaching, so a test
    // counts its own calls from zero.
    Host::reset();
  }

  // The current program is asked for anew at each use, so a test can switch programs between two
  // reads.
  Quenvale::CPreset& program() { return *effect_->GetCurrentProgram(); }
  // Turns a plain value into the 0 to 1 form that setParameter takes. The way there and back is
  // float arithmetic, so the stored plain value may differ slightly from the one asked for; tests
  // that need it exact use Enter.
  float NormalizedOf(long tag, float plain) {
    return program().GetNormalizedFromData(tag, AutoType::MakeFloat(plain));
  }
  float Plain(long tag) { return program().GetData(tag).ConvertToFloat(); }
  // Sets a plain value exactly, through the host's text entry.
  void Enter(long tag, char const* text) {
    // string2parameter takes a writable char pointer, so the literal is copied first.
    std::string t = text;
    ASSERT_TRUE(effect_->string2parameter(VstInt32(tag), &t[0])) << text;
  }
  RecordingEngine& Resumed() {
    effect_->resume();
    // EXPECT and not ASSERT, since gtest's ASSERT macros need a function that returns void.
    EXPECT_NE(nullptr, Factory::get().last);
    Settled(*Factory::get().last);
    return *Factory::get().last;
  }
  // The engine's log shows the values handed over so far, as after the next
  // block: an engine query applies them.
  void Settled(RecordingEngine& engine) {
    // The closure is kept by the engine and captures the bare effect pointer, so it must not run
    // after the effect is gone.
    NRV_vst* effect = effect_.get();
    // The two frequencies are thrown away. The query is made for its side effect: it brings
    // pending values into the engine, so that a test can look at the log without processing a
    // block.
    engine.settle = [effect] {
      float frequencies[2];
      effect->ExchangeData(kExchangeGetPostEQFreq, frequencies, sizeof frequencies);
    };
  }

  std::unique_ptr<NRV_vst> effect_;
  // Borrowed: the effect owns the object, and the pointer dangles once another editor is attached
  // or the effect is destroyed.
  RecordingEditor* editor_ = nullptr;
  int editorsDeleted_ = 0;
};

// ---- identity

TEST_F(EffectTest, AnswersItsIdentityAndTheFiveCanDoTexts) {
  char text[256];
  ASSERT_TRUE(effect_->getEffectName(text));
  EXPECT_STREQ("Quenvale Reverb", text);
  ASSERT_TRUE(effect_->getProductString(text));
  EXPECT_STREQ("Quenvale Reverb", text);
  ASSERT_TRUE(effect_->getVendorString(text));
  EXPECT_STREQ("Quenvale", text);
  EXPECT_EQ(1, effect_->getVendorVersion());
  EXPECT_EQ(6, effect_->getPlugCategory());

  // Besides the five accepted texts, the list holds near misses: "2in2ou" is one character short
  // and "2in2outX" one too long, so a comparison by prefix in either direction would fail here.
  struct {
    char const* text;
    VstInt32 answer;
  } const cases[] = {{"1in2out", 1},        {"2in2out", 1},  {"plugAsChannelInsert", 1},
                     {"plugAsSend", 1},     {"receiveVstMidiEvent", 1},
                     {"bypass", 0},         {"", 0},         {"2in2ou", 0},
                     {"2in2outX", 0},       {"sendVstMidiEvent", 0}};
  for (auto const& c : cases) {
    std::string t = c.text;
    EXPECT_EQ(c.answer, effect_->canDo(&t[0])) << '"' << c.text << '"';
  }
  EXPECT_EQ(0, effect_->canDo(nullptr));

  VstEvents events{};
  // The answer is 0 although canDo says yes to receiving MIDI events.
  EXPECT_EQ(0, effect_->processEvents(&events));

  AEffect* record = effect_->getAeffect();
  EXPECT_EQ(CCONST('Q', 'V', 'R', 'b'), record->uniqueID);
  EXPECT_EQ(2, record->numInputs);
  EXPECT_EQ(2, record->numOutputs);
  EXPECT_EQ(10, record->numPrograms);
  EXPECT_EQ(24, record->numParams);
  // The flags are tested bit by bit, because the record may carry others as well.
  EXPECT_TRUE(record->flags & effFlagsCanReplacing);
  EXPECT_TRUE(record->flags & effFlagsProgramChunks);
}

TEST_F(EffectTest, EditIdleStopsAtTheEffectWhileOtherEditorOpcodesReachTheEditor) {
  EXPECT_EQ(0, effect_->dispatcher(effEditIdle, 0, 0, nullptr, 0.f));
  EXPECT_EQ(0, editor_->idles);
  EXPECT_EQ(1, effect_->dispatcher(effEditClose, 0, 0, nullptr, 0.f));
  EXPECT_EQ(1, editor_->closes);
}

// Both editors count into the same variable: attaching the second deletes the first and gives 1,
// destroying the effect deletes the second and gives 2. From the attach on, editor_ must not be
// used.
TEST_F(EffectTest, DeletesItsEditorOnceAndAnEarlierOneWhenAnotherIsAttached) {
  auto* second = new RecordingEditor(effect_.get(), &editorsDeleted_);
  effect_->AttachEditor(second);
  EXPECT_EQ(1, editorsDeleted_);
  effect_.reset();
  EXPECT_EQ(2, editorsDeleted_);
}

// ---- the parameter road

TEST_F(EffectTest, DryLevelAtItsMinimumSendsZero) {
  RecordingEngine& engine = Resumed();
  EXPECT_EQ("set_DryLevel(0)", engine.Last("set_DryLevel("));  // the fresh program's dry level
  effect_->setParameter(kDryLevel, 0.5f);
  // A value other than zero in between shows that the zero expected next was sent anew and is not
  // left over from the resume.
  EXPECT_NE("set_DryLevel(0)", engine.Last("set_DryLevel("));
  effect_->setParameter(kDryLevel, 0.f);
  EXPECT_EQ("set_DryLevel(0)", engine.Last("set_DryLevel("));
  effect_->setParameter(kWetLevel, 0.f);
  EXPECT_EQ("set_WetLevel(0)", engine.Last("set_WetLevel"));
}

// A cut counts as off exactly at the outer end of its range, 20 Hz for the low cut and 20000 Hz
// for the high cut, and as on one hertz inside it. The switch parameters are derived from the
// frequencies, and nobody sets them here directly.
TEST_F(EffectTest, CutSwitchesFollowTheCutFrequenciesAtTheirEdges) {
  RecordingEngine& engine = Resumed();
  // The rows build on each other, so their order matters. The engine call carries the low switch
  // first, then the high one. "20" turns the low cut off and gives (0,1), "20000" then gives
  // (0,0), "500" brings the low cut back as (1,0), and "12000" ends at (1,1).
  struct {
    long tag;
    char const* text;
    long switchTag;
    float switchValue;
    char const* onOff;
  } const cases[] = {
      {kLoCut, "21", kLoCutOnOff, 1.f, "set_PostEQOnOff(1,1)"},
      {kLoCut, "20", kLoCutOnOff, 0.f, "set_PostEQOnOff(0,1)"},
      {kHiCut, "19999", kHiCutOnOff, 1.f, "set_PostEQOnOff(0,1)"},
      {kHiCut, "20000", kHiCutOnOff, 0.f, "set_PostEQOnOff(0,0)"},
      {kLoCut, "500", kLoCutOnOff, 1.f, "set_PostEQOnOff(1,0)"},
      {kHiCut, "12000", kHiCutOnOff, 1.f, "set_PostEQOnOff(1,1)"},
  };
  for (auto const& c : cases) {
    Enter(c.tag, c.text);
    EXPECT_EQ(c.switchValue, program().GetData(c.switchTag).ConvertToFloat()) << c.text;
    EXPECT_EQ(c.onOff, engine.Last("set_PostEQOnOff")) << c.text;
    // Both frequencies are sent together, whichever of the two was changed.
    EXPECT_EQ(fxtest::Call("set_PostEQFreq", Plain(kLoCut), Plain(kHiCut)), engine.Last("set_PostEQFreq"));
  }
  // The same edges through normalized values, as a host or the editor sends them.
  for (float hz : {21.f, 20.f, 25.f}) {
    // 21 Hz must still come out as on after its trip through the normalized form, where rounding
    // could leave it slightly beside 21. The failure message therefore prints the stored value.
    effect_->setParameter(kLoCut, NormalizedOf(kLoCut, hz));
    EXPECT_EQ(hz < 21.f ? 0 : 1, program().GetData(kLoCutOnOff).ConvertToInt()) << hz << " Hz as " << Plain(kLoCut);
  }
  for (float hz : {19999.f, 20000.f, 15000.f}) {
    effect_->setParameter(kHiCut, NormalizedOf(kHiCut, hz));
    EXPECT_EQ(hz > 19999.f ? 0 : 1, program().GetData(kHiCutOnOff).ConvertToInt()) << hz << " Hz as " << Plain(kHiCut);
  }
  // The display of the cut at 20 Hz is "off", without label.
  Enter(kLoCut, "20");
  char text[256];
  effect_->getParameterDisplay(kLoCut, text);
  EXPECT_STREQ("off", text);
}

// The switches have to be worked out when the value is stored, not when it is handed to an engine.
// Nothing has resumed here, and the factory count stays 0.
TEST_F(EffectTest, CutSwitchesAreDerivedAlsoWithoutAnEngine) {
  Enter(kLoCut, "100");
  EXPECT_EQ(1, program().GetData(kLoCutOnOff).ConvertToInt());
  Enter(kHiCut, "20000");
  EXPECT_EQ(0, program().GetData(kHiCutOnOff).ConvertToInt());
  Enter(kLoCut, "20");
  EXPECT_EQ(0, program().GetData(kLoCutOnOff).ConvertToInt());
  EXPECT_EQ(0, Factory::get().created);
}

TEST_F(EffectTest, CrossoversAreHeldApartOnTheirCommonScale) {
  // Cross Lo-Mid moved up past Cross Mid-Hi (4000 Hz) stops 0.1 below it.
  float const hi = program().GetNormalizedFromData(kCrossDisp2, program().GetData(kCrossMidHi));
  // A normalized 1 asks for the top of this parameter's own range, 5500 Hz, which lies above the
  // other crossover's 4000 Hz.
  effect_->setParameter(kCrossLoMid, 1.f);
  EXPECT_FLOAT_EQ(4000.f, Plain(kCrossMidHi));
  // The frequency is converted through the display tag and not through kCrossLoMid, because the
  // 0.1 gap is measured on the scale the two display parameters share.
  float const lo = program().GetNormalizedFromData(kCrossDisp1, program().GetData(kCrossLoMid));
  EXPECT_NEAR(hi - 0.1f, lo, 1e-4f);
  EXPECT_LT(Plain(kCrossLoMid), 4000.f);
  // The display parameter itself follows the guarded value. Its tolerance is tighter, as it is
  // read directly and not converted back from hertz.
  EXPECT_NEAR(hi - 0.1f, program().GetNormalized(kCrossDisp1), 1e-6f);

  // Cross Mid-Hi moved down past Cross Lo-Mid stops 0.1 above it.
  effect_->setParameter(kCrossLoMid, NormalizedOf(kCrossLoMid, 800.f));
  float const lo2 = program().GetNormalizedFromData(kCrossDisp1, program().GetData(kCrossLoMid));
  effect_->setParameter(kCrossMidHi, 0.f);
  // The crossover being moved gives way; the other one keeps its 800 Hz.
  EXPECT_NEAR(800.f, Plain(kCrossLoMid), 0.5f);
  EXPECT_NEAR(lo2 + 0.1f, program().GetNormalizedFromData(kCrossDisp2, program().GetData(kCrossMidHi)), 1e-4f);

  // The same holds while no engine exists and for a host text entry.
  Enter(kCrossLoMid, "5500");
  EXPECT_LT(Plain(kCrossLoMid), Plain(kCrossMidHi));
  EXPECT_EQ(0, Factory::get().created);
}

TEST_F(EffectTest, CrossoversAreStoredUnchangedWhileTheEditorKeepsThemApart) {
  // With this set, the effect leaves the spacing to the editor and stores what it is given, even
  // when the lower crossover ends up above the upper one, as with 5500 and 4000 below.
  editor_->keepsCrossovers = true;
  effect_->setParameter(kCrossLoMid, 1.f);
  EXPECT_FLOAT_EQ(5500.f, Plain(kCrossLoMid));
  EXPECT_FLOAT_EQ(4000.f, Plain(kCrossMidHi));
}

TEST_F(EffectTest, DampingSendsAllFiveValuesCrossoversFirst) {
  RecordingEngine& engine = Resumed();
  Enter(kMidRatio, "2");
  // One changed ratio sends the complete set: the crossovers 800 and 4000, then 0.6, the new 2 and
  // 1. The four others are the fresh program's values.
  EXPECT_EQ(fxtest::Call("set_Damping", 800.f, 4000.f, 0.6f, 2.f, 1.f), engine.Last("set_Damping"));
  Enter(kEchoSize, "100");
  // The two arguments come in different forms: the first is the normalized value, the second the
  // plain one.
  EXPECT_EQ(fxtest::Call("set_Echo", program().GetNormalized(kEchoInt), 100.f), engine.Last("set_Echo"));
  Enter(kModulation, "50");
  EXPECT_EQ(fxtest::Call("set_Modulation", 0.5f), engine.Last("set_Modulation"));
}

TEST_F(EffectTest, AnUnchangedValueGoesNowhere) {
  RecordingEngine& engine = Resumed();
  std::size_t const calls = engine.log.size();
  std::size_t const refreshes = editor_->refreshes.size();
  // Writing back exactly what was read must stop before the engine and the editor, so a host that
  // echoes values causes no extra traffic.
  for (VstInt32 tag = 0; tag < 24; ++tag) effect_->setParameter(tag, effect_->getParameter(tag));
  EXPECT_EQ(calls, engine.log.size());
  EXPECT_EQ(refreshes, editor_->refreshes.size());
}

TEST_F(EffectTest, HostValuesOutsideTheHostParametersOrNotFiniteAreIgnored) {
  RecordingEngine& engine = Resumed();
  std::size_t const calls = engine.log.size();
  float const decay = effect_->getParameter(kDecay);
  effect_->setParameter(kDecay, std::nanf(""));
  effect_->setParameter(kDecay, INFINITY);
  effect_->setParameter(kDecay, -INFINITY);
  // The editor's road rejects the value too, and does so before the host is told: the automate
  // count further down stays 0.
  effect_->setParameterAutomated(kDecay, std::nanf(""));
  effect_->setParameter(kBitDepth, 1.f);     // internal: not the host's
  effect_->setParameter(kIsLocked, 1.f);
  effect_->setParameter(-1, 1.f);
  effect_->setParameter(1000, 1.f);
  EXPECT_EQ(decay, effect_->getParameter(kDecay));
  EXPECT_EQ(0, program().GetData(kBitDepth).ConvertToInt());
  EXPECT_EQ(0, program().GetData(kIsLocked).ConvertToInt());
  EXPECT_EQ(calls, engine.log.size());
  EXPECT_EQ(0.f, effect_->getParameter(kBitDepth));
  EXPECT_EQ(0.f, effect_->getParameter(-3));
  EXPECT_EQ(0, Host::count(audioMasterAutomate));

  // The buffer starts with text in it, so an empty result proves that the terminator was written.
  char text[256] = "x";
  effect_->getParameterName(kBitDepth, text);
  EXPECT_STREQ("", text);
  effect_->getParameterName(kHiCut, text);
  EXPECT_STREQ("Hi Cut", text);
  effect_->getParameterLabel(kHiCut, text);
  EXPECT_STREQ("Hz", text);
}

TEST_F(EffectTest, EditorChangesReachTheHostAndHostChangesDoNot) {
  effect_->setParameter(kDecay, 0.5f);
  // The change came from the host, so it is not reported back; the editor still has to redraw.
  EXPECT_EQ(0, Host::count(audioMasterAutomate));
  EXPECT_EQ(1, editor_->RefreshesOf(kDecay));

  effect_->setParameterAutomated(kDecay, 0.25f);
  ASSERT_EQ(1, Host::count(audioMasterAutomate));
  EXPECT_EQ(kDecay, Host::calls().back().index);
  // The host gets the stored value, bit for bit what getParameter returns. That value is only near
  // the 0.25 asked for.
  EXPECT_EQ(effect_->getParameter(kDecay), Host::calls().back().opt);
  EXPECT_NEAR(0.25f, Host::calls().back().opt, 1e-6f);

  // The host hears the value the crossover guard left.
  effect_->setParameterAutomated(kCrossLoMid, 1.f);
  EXPECT_EQ(effect_->getParameter(kCrossLoMid), Host::calls().back().opt);
  EXPECT_LT(Host::calls().back().opt, 1.f);

  // Internal parameters go through setParameterSelf and tell the host nothing.
  Host::reset();
  effect_->setParameterSelf(kCrossDisp1, 0.5f);
  // Even the road that normally informs the host stays silent for an internal tag.
  effect_->setParameterAutomated(kCrossDisp2, 0.9f);
  EXPECT_EQ(0, Host::count(audioMasterAutomate));
  EXPECT_EQ(0.5f, program().GetNormalized(kCrossDisp1));
}

TEST_F(EffectTest, EditGesturesReachTheHostForHostParametersOnly) {
  // Tags outside the host's 24 parameters answer false and produce no host call. The host has no
  // parameter to match such a gesture with.
  EXPECT_FALSE(effect_->beginEdit(kBitDepth));
  EXPECT_FALSE(effect_->endEdit(kBitDepth));
  EXPECT_FALSE(effect_->beginEdit(-1));
  EXPECT_EQ(0, Host::count(audioMasterBeginEdit));
  EXPECT_TRUE(effect_->beginEdit(kWetLevelEnable));
  EXPECT_TRUE(effect_->endEdit(kWetLevelEnable));
  EXPECT_EQ(1, Host::count(audioMasterBeginEdit));
  EXPECT_EQ(1, Host::count(audioMasterEndEdit));
}

TEST_F(EffectTest, TextEntryTakesTheWholeRoadWithoutTellingTheHost) {
  RecordingEngine& engine = Resumed();
  // A null text is the host's way of asking whether text entry is supported, so the answer is true
  // and nothing is changed.
  EXPECT_TRUE(effect_->string2parameter(kDecay, nullptr));
  editor_->refreshes.clear();
  Enter(kDecay, "5");
  EXPECT_EQ("set_DecayInSec(5)", engine.Last("set_DecayInSec"));
  EXPECT_EQ(1, editor_->RefreshesOf(kDecay));
  EXPECT_EQ(0, Host::count(audioMasterAutomate));

  std::string bad = "no number";
  // Text that does not parse answers false and leaves the 5 entered before.
  EXPECT_FALSE(effect_->string2parameter(kDecay, &bad[0]));
  EXPECT_FLOAT_EQ(5.f, Plain(kDecay));
  std::string internal = "1";
  EXPECT_FALSE(effect_->string2parameter(kBitDepth, &internal[0]));
  EXPECT_EQ(0, program().GetData(kBitDepth).ConvertToInt());

  // Only the first 64 characters are read: the text needs no NUL within them.
  std::vector<char> longText(64, ' ');
  // A 7 followed by 63 spaces fills the buffer exactly and has no terminator. Reading a 65th
  // character would run past the vector.
  longText[0] = '7';
  EXPECT_TRUE(effect_->string2parameter(kDecay, longText.data()));
  EXPECT_FLOAT_EQ(7.f, Plain(kDecay));
}

TEST_F(EffectTest, BitDepthSwapReplacesTheEngineAndPushesEverything) {
  RecordingEngine& first = Resumed();
  EXPECT_EQ(kBitDepth32, first.depth);
  // Clears the refreshes caused so far, so the counts below belong to the swap alone.
  editor_->refreshes.clear();
  effect_->setParameterSelf(kBitDepth, 1.f);
  ASSERT_EQ(2, Factory::get().created);
  RecordingEngine& second = *Factory::get().last;
  EXPECT_EQ(kBitDepth64, second.depth);
  EXPECT_EQ(1, program().GetData(kBitDepth).ConvertToInt());
  // Every value went into the new engine, and every control but the name was refreshed.
  EXPECT_EQ("set_DryLevel(0)", second.Last("set_DryLevel("));
  EXPECT_EQ(fxtest::Call("set_DecayInSec", 1.8f), second.Last("set_DecayInSec"));
  // The integer division accepts five to nine recorded calls. A single damping change already
  // sends the whole set, so a push of every parameter repeats the call.
  EXPECT_EQ(1u, second.Calls("set_Damping").size() / 5);
  EXPECT_EQ(0, editor_->RefreshesOf(NRV_vst::kProgramNameRefreshTag));
  EXPECT_GE(editor_->RefreshesOf(kDecay), 1);
  // Audio goes through the new engine.
  float l[4] = {1, 2, 3, 4}, r[4] = {1, 2, 3, 4}, ol[4], orr[4];
  float* in[2] = {l, r};
  float* out[2] = {ol, orr};
  effect_->processReplacing(in, out, 4);
  // The recording engine writes the negated input, so -4 proves that an engine ran; a pass-through
  // would leave 4.
  EXPECT_EQ(-4.f, ol[3]);
  // The same precision again changes nothing.
  effect_->setParameterSelf(kBitDepth, 1.f);
  EXPECT_EQ(2, Factory::get().created);
}

TEST_F(EffectTest, AFailedSwapLeavesAPassThroughThatTheNextResumeMends) {
  Resumed();
  // Makes the next creation fail. The output then equals the input, which shows that the previous
  // engine is not used any further: it would have negated the samples.
  Factory::get().failNext = true;
  effect_->setParameterSelf(kBitDepth, 1.f);
  float l[4] = {1, 2, 3, 4}, r[4] = {5, 6, 7, 8}, ol[4], orr[4];
  float* in[2] = {l, r};
  float* out[2] = {ol, orr};
  effect_->processReplacing(in, out, 4);
  EXPECT_EQ(0, std::memcmp(l, ol, sizeof l));
  EXPECT_EQ(0, std::memcmp(r, orr, sizeof r));

  // Resume tries again to make the missing engine and meets this exception, which must not leave
  // the effect. The setting is used up by that, so the following resume succeeds.
  Factory::get().throwNext = true;  // and a throwing one is the same
  effect_->resume();
  effect_->processReplacing(in, out, 4);
  EXPECT_EQ(0, std::memcmp(l, ol, sizeof l));

  effect_->resume();
  // The requested precision survived both failures in the program, so the engine made at last is a
  // 64-bit one.
  EXPECT_EQ(kBitDepth64, Factory::get().last->depth);
  effect_->processReplacing(in, out, 4);
  EXPECT_EQ(-5.f, orr[0]);
}

// ---- audio and the engine's life

TEST_F(EffectTest, AudioBeforeTheFirstResumeIsAnExactCopy) {
  // The samples are chosen to expose any arithmetic: 3 and 7 would show clipping, 1e-30 flushing
  // or rounding, and -0 compares equal to 0 and differs only in the bytes that memcmp looks at.
  float l[5] = {0.5f, -1.f, 3.f, -0.f, 1e-30f}, r[5] = {-2.f, 0.25f, 7.f, 1.f, -1e-30f};
  float ol[5] = {9, 9, 9, 9, 9}, orr[5] = {9, 9, 9, 9, 9};
  float* in[2] = {l, r};
  float* out[2] = {ol, orr};
  // Reading the peaks marks them as taken, so the check after the block shows that the
  // pass-through measures levels as well.
  effect_->getVU(nullptr, nullptr);
  effect_->processReplacing(in, out, 5);
  EXPECT_EQ(0, std::memcmp(l, ol, sizeof l));
  EXPECT_EQ(0, std::memcmp(r, orr, sizeof r));
  EXPECT_TRUE(effect_->isNewVuAvailable());

  // The accumulating call adds its pass-through.
  float al[5] = {1, 1, 1, 1, 1}, ar[5] = {1, 1, 1, 1, 1};
  float* acc[2] = {al, ar};
  effect_->process(in, acc, 5);
  // The output held 1 and the input is added to it: 1 + 0.5 gives 1.5, and 1 + 7 gives 8 on the
  // right.
  EXPECT_EQ(1.5f, al[0]);
  EXPECT_EQ(8.f, ar[2]);

  // A missing right input reads the left one; frames <= 0 writes nothing.
  float* mono[2] = {l, nullptr};
  effect_->processReplacing(mono, out, 5);
  EXPECT_EQ(0, std::memcmp(l, orr, sizeof l));
  // A marker value that would be overwritten if a count of 0 or -3 still wrote a sample.
  ol[0] = 42.f;
  effect_->processReplacing(in, out, 0);
  effect_->processReplacing(in, out, -3);
  EXPECT_EQ(42.f, ol[0]);
  // No audio call above made an engine; that is left to resume and to the editor's queries.
  EXPECT_EQ(0, Factory::get().created);
}

TEST_F(EffectTest, ResumeCreatesTheEngineOnceAndKeepsItInStepWithTheHost) {
  effect_->setBlockSizeAndSampleRate(256, 48000.f);
  RecordingEngine& engine = Resumed();
  EXPECT_EQ(48000.f, engine.rate);
  EXPECT_EQ(256, engine.blockSize);
  EXPECT_EQ(1, engine.quality);  // the program's quality
  effect_->resume();
  EXPECT_EQ(1, Factory::get().created);
  // One engine suspend for each of the two resumes, although only the first had to create the
  // engine.
  EXPECT_EQ(2u, engine.Calls("suspend").size());

  engine.log.clear();
  effect_->setSampleRate(48000.f);  // the rate already in the engine
  effect_->setBlockSize(256);
  // Values the engine already has are not sent again.
  EXPECT_TRUE(engine.log.empty());
  effect_->setSampleRate(96000.f);
  effect_->setBlockSize(512);
  EXPECT_EQ("set_SampleRate(96000)", engine.Last("set_SampleRate"));
  EXPECT_EQ("set_BlockSize(512)", engine.Last("set_BlockSize"));

  // Rates that are no rates, or below 8000 Hz, keep the old one; the engine
  // hears nothing of them.
  engine.log.clear();
  // 7999.999 is still distinct from 8000 as a float, so the limit must be compared without
  // rounding.
  for (float bad : {0.f, -44100.f, std::nanf(""), INFINITY, 1.f, 2.f, 3.f, 10.f, 7999.f, 7999.999f})
    effect_->setSampleRate(bad);
  effect_->setBlockSizeAndSampleRate(512, 4000.f);
  effect_->setBlockSize(0);
  effect_->setBlockSize(-5);
  EXPECT_EQ(96000.f, effect_->getSampleRate());
  EXPECT_EQ(512, effect_->getBlockSize());
  EXPECT_EQ(96000.f, engine.rate);
  EXPECT_TRUE(engine.Calls("set_SampleRate").empty());
  // The limit itself is accepted.
  effect_->setSampleRate(8000.f);
  EXPECT_EQ("set_SampleRate(8000)", engine.Last("set_SampleRate"));
  effect_->setSampleRate(96000.f);

  effect_->suspend();
  EXPECT_EQ("suspend()", engine.log.back());
}

TEST_F(EffectTest, BitDepthOneMakesTheFirstEngineSixtyFourBit) {
  effect_->setParameterSelf(kBitDepth, 1.f);
  // Without an engine the change is only stored; the first resume reads it.
  EXPECT_EQ(0, Factory::get().created);
  EXPECT_EQ(kBitDepth64, Resumed().depth);
  EXPECT_EQ(1, Factory::get().created);
}

TEST_F(EffectTest, AFailedCreationPassesAudioThroughAndIsRetried) {
  for (bool throws : {false, true}) {
    SCOPED_TRACE(throws ? "throwing" : "failing");
    // Starts over with a new effect and a reset factory, so the second round counts creations from
    // zero again.
    SetUp();
    (throws ? Factory::get().throwNext : Factory::get().failNext) = true;
    effect_->resume();
    float l[3] = {1, 2, 3}, ol[3] = {};
    float* in[2] = {l, l};
    float o2[3];
    float* out[2] = {ol, o2};
    effect_->processReplacing(in, out, 3);
    EXPECT_EQ(2.f, ol[1]);
    effect_->resume();
    // The failed attempt is counted too: one failure and one success make 2.
    EXPECT_EQ(2, Factory::get().created);
    effect_->processReplacing(in, out, 3);
    EXPECT_EQ(-2.f, ol[1]);
  }
}

TEST_F(EffectTest, LongHostBlocksGoInPiecesOfTheBlockSize) {
  effect_->setBlockSize(64);
  RecordingEngine& engine = Resumed();
  std::vector<float> l(200), r(200), ol(200), orr(200);
  for (int i = 0; i < 200; ++i) l[i] = r[i] = float(i + 1);
  float* in[2] = {l.data(), r.data()};
  float* out[2] = {ol.data(), orr.data()};
  engine.blocks.clear();
  effect_->processReplacing(in, out, 200);
  // 200 frames at a block size of 64 make three full pieces and a rest of 200 - 192 = 8.
  EXPECT_EQ((std::vector<long>{64, 64, 64, 8}), engine.blocks);
  // Checks that each piece is read and written at its own offset: sample 64, the first of the
  // second piece, must come out as -65.
  for (int i = 0; i < 200; ++i) ASSERT_EQ(-float(i + 1), ol[i]) << i;
}

TEST_F(EffectTest, AnEngineWithoutBlockSizeIsPassedBy) {
  Factory::get().engineBlockSize = 0;
  RecordingEngine& engine = Resumed();
  // Set to 0 again, because the resume has given the engine the host's block size by now. Pieces
  // of zero frames would never get through the block, so the effect copies the input instead.
  engine.blockSize = 0;
  float l[3] = {1, 2, 3}, ol[3], o2[3];
  float* in[2] = {l, l};
  float* out[2] = {ol, o2};
  effect_->processReplacing(in, out, 3);
  EXPECT_EQ(3.f, ol[2]);
  EXPECT_TRUE(engine.blocks.empty());
}

TEST_F(EffectTest, PeaksPassOverNaNWhereverTheLargestSampleLies) {
  Resumed();
  // The largest sample in either channel, at every place of blocks below,
  // at and around the widths the peaks are gathered in; the engine here
  // writes the negated input, so the output peak is the same.
  for (int side : {0, 1}) {
    for (int n : {1, 7, 8, 9, 16, 17, 31, 32, 33, 40}) {
      for (int at = 0; at < n; ++at) {
        std::vector<float> ch[2] = {std::vector<float>(n), std::vector<float>(n)};
        std::vector<float> o1(n), o2(n);
        std::vector<float>& l = ch[side];
        for (int i = 0; i < n; ++i) {
          // Background of alternating sign with magnitudes from 0 to 0.04, well below the peak
          // placed next.
          l[i] = (i % 2 ? -0.01f : 0.01f) * float(i % 5);
          ch[1 - side][i] = 0.5f * l[i];
        }
        // Placed after the other channel was filled, so it exists in one channel only. It is
        // negative, so the peak has to be taken from the magnitude.
        l[at] = -0.8f;
        // NaN, of either sign, is never the peak, also when it follows the
        // largest sample at a distance of 4, 8 or 16.
        for (int d : {3, 4, 8, 16})
          if ((at + d) % n != at) l[(at + d) % n] = d % 2 ? -std::nanf("") : std::nanf("");
        // The NaN positions wrap round the block and are skipped where they would land on the
        // largest sample, as distance 8 does in a block of 8. A block of 1 gets no NaN at all. The
        // peak therefore stays 0.8.
        const float expected = 0.8f;
        float* in[2] = {ch[0].data(), ch[1].data()};
        float* out[2] = {o1.data(), o2.data()};
        effect_->getVU(nullptr, nullptr);
        effect_->processReplacing(in, out, n);
        // No peak can be negative, so -1 would reveal a value that was not written.
        float inPeak = -1.f, outPeak = -1.f;
        ASSERT_TRUE(effect_->getVU(&inPeak, &outPeak));
        EXPECT_EQ(expected, inPeak) << "channel " << side << ", block " << n << ", largest at " << at;
        EXPECT_EQ(expected, outPeak) << "channel " << side << ", block " << n << ", largest at " << at;
      }
    }
  }
}

TEST_F(EffectTest, PeaksMeasureTheInputBeforeInPlaceProcessing) {
  Resumed();
  float l[3] = {0.5f, -0.75f, 0.25f}, r[3] = {0.1f, 0.2f, -0.3f};
  float* io[2] = {l, r};
  effect_->getVU(nullptr, nullptr);
  // The peaks were just taken and no block has run since, so there is nothing new to report.
  EXPECT_FALSE(effect_->getVU(nullptr, nullptr));
  // Input and output are the same buffers. The input peak has to be gathered before the engine
  // writes, since the original samples are gone afterwards.
  effect_->processReplacing(io, io, 3);  // the engine negates in place
  EXPECT_EQ(0.75f, l[1]);
  float in = -1.f, out = -1.f;
  ASSERT_TRUE(effect_->getVU(&in, &out));
  EXPECT_EQ(0.75f, in);
  EXPECT_EQ(0.75f, out);
  EXPECT_FALSE(effect_->getVU(&in, &out));

  // A mono call, or both inputs the same buffer, measures the first channel only.
  float a[2] = {0.5f, 0.5f}, big[2] = {0.9f, 0.9f}, o1[2], o2[2];
  float* monoIn[2] = {a, nullptr};
  float* out2[2] = {o1, o2};
  effect_->processReplacing(monoIn, out2, 2);
  ASSERT_TRUE(effect_->getVU(&in, &out));
  EXPECT_EQ(0.5f, in);
  float* same[2] = {a, a};
  effect_->processReplacing(same, out2, 2);
  ASSERT_TRUE(effect_->getVU(&in, &out));
  EXPECT_EQ(0.5f, in);
  // With two different buffers both channels count and the larger wins: 0.9 over 0.5.
  float* both[2] = {a, big};
  effect_->processReplacing(both, out2, 2);
  ASSERT_TRUE(effect_->getVU(&in, &out));
  EXPECT_EQ(0.9f, in);

  // Clearing counts as news: the next read succeeds and delivers zeros, which lets a meter fall
  // back.
  effect_->clearVU();
  ASSERT_TRUE(effect_->getVU(&in, &out));
  EXPECT_EQ(0.f, in);
  EXPECT_EQ(0.f, out);
}

// ---- programs

TEST_F(EffectTest, ProgramSwitchesKeepTheEditsOfTheProgramLeft) {
  effect_->setParameter(kDecay, NormalizedOf(kDecay, 5.f));
  // The value really stored, which may not be exactly 5, is kept so that the comparisons after the
  // switches can be exact.
  float const decay = Plain(kDecay);
  effect_->setProgramName(std::string("Hall"));
  // Leaving a program writes the working values and the name back into its slot before the new one
  // is loaded. Without that, the return to program 0 would show 1.8 and the initial name.
  effect_->setProgram(3);
  EXPECT_EQ(3, effect_->getProgram());
  EXPECT_FLOAT_EQ(1.8f, Plain(kDecay));
  EXPECT_EQ("Init Programm", effect_->getProgramName());
  effect_->setProgram(0);
  EXPECT_EQ(decay, Plain(kDecay));
  EXPECT_EQ("Hall", effect_->getProgramName());

  // Switching to the current program stores and reloads it and refreshes the editor.
  editor_->refreshes.clear();
  effect_->setProgram(0);
  // Storing has to come before reloading, or this would fall back to the slot's older value.
  EXPECT_EQ(decay, Plain(kDecay));
  EXPECT_EQ(1, editor_->RefreshesOf(NRV_vst::kProgramNameRefreshTag));

  // A number outside the list changes nothing.
  effect_->setProgram(-1);
  effect_->setProgram(10);
  EXPECT_EQ(0, effect_->getProgram());
  EXPECT_EQ(decay, Plain(kDecay));

  // Through the host's opcodes, the parameters are pushed into the engine.
  RecordingEngine& engine = Resumed();
  effect_->dispatcher(effSetProgram, 0, 3, nullptr, 0.f);
  EXPECT_EQ(fxtest::Call("set_DecayInSec", 1.8f), engine.Last("set_DecayInSec"));
  EXPECT_EQ(3, effect_->dispatcher(effGetProgram, 0, 0, nullptr, 0.f));
}

TEST_F(EffectTest, ProgramNamesReachTheHostAsTwentyFourCharacters) {
  std::string const thirty = "abcdefghijklmnopqrstuvwxyz0123";
  effect_->setProgramName(thirty);
  char text[256];
  // Filled with x, so a missing terminator after the 24th character would make the comparison
  // fail.
  std::memset(text, 'x', sizeof text);
  effect_->getProgramName(text);
  EXPECT_STREQ(thirty.substr(0, 24).c_str(), text);
  // Only the host's form is shortened; the string form keeps the full thirty characters.
  EXPECT_EQ(thirty, effect_->getProgramName());

  // The stored program gets the name at the next switch.
  ASSERT_TRUE(effect_->getProgramNameIndexed(0, 0, text));
  EXPECT_STREQ("Init Programm", text);
  effect_->setProgram(1);
  ASSERT_TRUE(effect_->getProgramNameIndexed(0, 0, text));
  EXPECT_STREQ(thirty.substr(0, 24).c_str(), text);
  ASSERT_TRUE(effect_->getProgramNameIndexed(0, 9, text));
  EXPECT_STREQ("Init Programm", text);
  // Shows that a refused index leaves the caller's buffer alone.
  std::strcpy(text, "untouched");
  EXPECT_FALSE(effect_->getProgramNameIndexed(0, 10, text));
  EXPECT_FALSE(effect_->getProgramNameIndexed(0, -1, text));
  EXPECT_STREQ("untouched", text);
  EXPECT_EQ(10, effect_->getNumberPresets());

  // Names hold 512 characters inside; a host name is read up to 24.
  effect_->setProgramName(std::string(600, 'n'));
  EXPECT_EQ(512u, effect_->getProgramName().size());
  // Exactly 24 bytes without a terminator, so reading one more would leave the array.
  char hostName[24];
  std::memset(hostName, 'h', sizeof hostName);  // no NUL within its 24 characters
  effect_->setProgramName(hostName);
  EXPECT_EQ(std::string(24, 'h'), effect_->getProgramName());
}

TEST_F(EffectTest, RenamingToTheSameNameDoesNotRefreshTheEditor) {
  effect_->setProgramName(std::string("Room"));
  EXPECT_EQ(1, editor_->RefreshesOf(NRV_vst::kProgramNameRefreshTag));
  effect_->setProgramName(std::string("Room"));
  std::string same = "Room";
  // The host's char pointer form must compare with the current name just like the string form, so
  // the count stays at the first renaming's 1.
  effect_->setProgramName(&same[0]);
  EXPECT_EQ(1, editor_->RefreshesOf(NRV_vst::kProgramNameRefreshTag));
}

// Works without the fixture, which would replace the very editor that the constructor is expected
// to make.
TEST(EffectConstruction, StartsWithProgramZeroAndNoEngine) {
  Factory::reset();
  NRV_vst effect(&Host::callback);
  EXPECT_EQ(0, effect.getProgram());
  EXPECT_EQ("Init Programm", effect.getProgramName());
  // The effect makes its one editor and tells the host it has one.
  EXPECT_NE(nullptr, effect.getEditor());
  EXPECT_NE(0, effect.getAeffect()->flags & effFlagsHasEditor);
  effect.setParameter(kDecay, 0.7f);
  effect.setProgramName(std::string("x"));
  EXPECT_EQ(0.7f, effect.getParameter(kDecay));
  // Still no engine: the editor's first engine query has to make one.
  effect.SetEngineFactory(Factory::table());
  float cuts[2];
  // The 8 is the buffer's size in bytes, two floats. The query creates the engine on demand,
  // without any resume before it.
  EXPECT_TRUE(effect.ExchangeData(kExchangeGetPostEQFreq, cuts, 8));
  EXPECT_EQ(1, Factory::get().created);
}

}  // namespace
