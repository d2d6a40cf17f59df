// The VST deliverable as a host sees it: loaded with dlopen and driven only
// through its exported entry and the record that entry answers.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>

#include "TemporaryUserFolders.h"
#include "TestSignals.h"
#include "aeffectx.h"

#ifndef QV_VST_MODULE_PATH
#error "QV_VST_MODULE_PATH names the built deliverable"
#endif

namespace {

using Entry = AEffect* (*)(audioMasterCallback);

// Answers 2400 to the version question and 0 to every other opcode, so the effect has to work with
// a host that offers it nothing else.
VstIntPtr HostCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
  return opcode == audioMasterVersion ? 2400 : 0;
}

// The mirror image of HostCallback: 0 to the version question, 1 to everything else. When the
// entry then returns null, the version answer is what it turned down.
VstIntPtr OldHostCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
  return opcode == audioMasterVersion ? 0 : 1;
}

// Owns one dlopen handle. Effects made by create() run code inside the library, so each must be
// closed before its Module is destroyed.
class Module {
 public:
  // RTLD_NOW makes an unresolved symbol fail here and not at some later call; RTLD_LOCAL keeps the
  // library's symbols from serving libraries loaded after it. If the load or the lookup fails,
  // entry_ stays null and loaded() is false.
  explicit Module(std::string const& path) : handle_(::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
    if (handle_) entry_ = reinterpret_cast<Entry>(::dlsym(handle_, "VSTPluginMain"));
  }
  ~Module() {
    if (handle_) ::dlclose(handle_);
  }
  Module(Module const&) = delete;
  Module& operator=(Module const&) = delete;
  bool loaded() const { return handle_ && entry_; }
  void* symbol(char const* name) const { return ::dlsym(handle_, name); }
  // Calls entry_ unchecked, so loaded() must have been true first. The result may be null, as it
  // is for OldHostCallback.
  AEffect* create(audioMasterCallback host = &HostCallback) const { return entry_(host); }

 private:
  void* handle_;
  Entry entry_ = nullptr;
};

// One effect, driven as a host drives it.
class Plugin {
 public:
  // Borrows the module, which must outlive this object. The record may be null; apart from
  // record() and the destructor, the methods dereference it without a check.
  explicit Plugin(Module const& module) : e_(module.create()) {}
  // effClose is how a host gives an effect back, so nothing is deleted here and e_ must not be
  // used afterwards.
  ~Plugin() {
    if (e_) e_->dispatcher(e_, effClose, 0, 0, nullptr, 0.f);
  }
  // A copy would send effClose twice for the same record.
  Plugin(Plugin const&) = delete;
  Plugin& operator=(Plugin const&) = delete;

  AEffect* record() const { return e_; }
  VstIntPtr op(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
               float opt = 0.f) const {
    return e_->dispatcher(e_, opcode, index, value, ptr, opt);
  }
  // The zeroed buffer turns an opcode that writes nothing into an empty string instead of leftover
  // stack bytes.
  std::string text(VstInt32 opcode, VstInt32 index = 0) const {
    char buffer[512];
    std::memset(buffer, 0, sizeof buffer);
    op(opcode, index, 0, buffer);
    return buffer;
  }
  void set(VstInt32 index, float value) const { e_->setParameter(e_, index, value); }
  float get(VstInt32 index) const { return e_->getParameter(e_, index); }
  // The rate travels in the float argument and the block size in the value argument. Both are set
  // before effMainsChanged switches processing on, so the effect resumes with its final settings.
  void start(float rate, VstInt32 block) const {
    op(effSetSampleRate, 0, 0, nullptr, rate);
    op(effSetBlockSize, 0, block);
    op(effMainsChanged, 0, 1);
  }
  // Runs a stereo signal through in blocks of the given size.
  std::vector<float> run(std::vector<float> const& input, VstInt32 block) const {
    // Copies are needed because processReplacing takes non-const channel pointers. Both channels
    // get the same signal, and only the left output is returned.
    std::vector<float> l = input, r = input, ol(input.size()), orr(input.size());
    for (std::size_t done = 0; done < input.size(); done += std::size_t(block)) {
      // The last block may be short: 132300 samples in blocks of 512 make 258 full blocks and one
      // of 204. The block size must be above zero, or the loop would never advance.
      VstInt32 const n = VstInt32(std::min<std::size_t>(std::size_t(block), input.size() - done));
      float* in[2] = {l.data() + done, r.data() + done};
      float* out[2] = {ol.data() + done, orr.data() + done};
      e_->processReplacing(e_, in, out, n);
    }
    return ol;
  }

 private:
  AEffect* e_;
};

// The library is loaded once for the whole suite, while each test makes its own effects, so
// settings and reverb tails don't pass from one test to the next.
class VstDeliverable : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { module_ = new Module(QV_VST_MODULE_PATH); }
  static void TearDownTestSuite() {
    delete module_;
    module_ = nullptr;
  }
  // A fatal failure in SetUp keeps the test body from running, so no test calls a null entry.
  void SetUp() override { ASSERT_TRUE(module_->loaded()) << ::dlerror(); }
  static Module* module_;
};
Module* VstDeliverable::module_ = nullptr;

using qvtest::Energy;

TEST_F(VstDeliverable, AHostAnsweringVersionZeroGetsNoEffect) {
  EXPECT_EQ(nullptr, module_->create(&OldHostCallback));
  // The library exports a second entry under this name, with the same signature, and it must apply
  // the same version check.
  auto legacy = reinterpret_cast<Entry>(module_->symbol("main_macho"));
  ASSERT_NE(nullptr, legacy);
  EXPECT_EQ(nullptr, legacy(&OldHostCallback));
  AEffect* e = legacy(&HostCallback);
  ASSERT_NE(nullptr, e);
  // Plugin creates its effect through VSTPluginMain only, so this one is closed by hand.
  e->dispatcher(e, effClose, 0, 0, nullptr, 0.f);
}

TEST_F(VstDeliverable, TheRecordCarriesTheEffectsIdentity) {
  Plugin p(*module_);
  AEffect* e = p.record();
  ASSERT_NE(nullptr, e);
  EXPECT_EQ(kEffectMagic, e->magic);
  EXPECT_EQ(CCONST('Q', 'V', 'R', 'b'), e->uniqueID);
  // CCONST puts the first character in the highest byte: Q is 0x51, V 0x56, R 0x52 and b 0x62.
  // Spelling out the number as well pins that byte order, on which saved host sessions depend to
  // find the effect.
  EXPECT_EQ(0x51565262, e->uniqueID);
  EXPECT_EQ(10, e->numPrograms);
  EXPECT_EQ(24, e->numParams);
  EXPECT_EQ(2, e->numInputs);
  EXPECT_EQ(2, e->numOutputs);
  // Replacing processing, programs as chunks and an editor.
  EXPECT_EQ(effFlagsHasEditor | effFlagsCanReplacing | effFlagsProgramChunks, e->flags);
  EXPECT_NE(nullptr, e->dispatcher);
  EXPECT_NE(nullptr, e->process);
  EXPECT_NE(nullptr, e->processReplacing);
  EXPECT_NE(nullptr, e->setParameter);
  EXPECT_NE(nullptr, e->getParameter);

  EXPECT_EQ("Quenvale Reverb", p.text(effGetEffectName));
  EXPECT_EQ("Quenvale Reverb", p.text(effGetProductString));
  EXPECT_EQ("Quenvale", p.text(effGetVendorString));
  EXPECT_EQ(1, p.op(effGetVendorVersion));
  EXPECT_EQ(kPlugCategRoomFx, p.op(effGetPlugCategory));
  EXPECT_EQ(2400, p.op(effGetVstVersion));
  EXPECT_EQ(0, p.op(effEditIdle));
  EXPECT_EQ(1, p.op(effString2Parameter, 3, 0, nullptr));  // text entry is supported
  for (char const* yes : {"1in2out", "2in2out", "plugAsChannelInsert", "plugAsSend", "receiveVstMidiEvent"})
    EXPECT_EQ(1, p.op(effCanDo, 0, 0, const_cast<char*>(yes))) << yes;
  // The empty string and the name with a trailing space show that the whole text has to match, not
  // just a prefix.
  for (char const* no : {"bypass", "", "sendVstEvents", "offline", "2in2out "})
    EXPECT_EQ(0, p.op(effCanDo, 0, 0, const_cast<char*>(no))) << no;
}

TEST_F(VstDeliverable, EveryParameterRoundTrips) {
  Plugin p(*module_);
  char const* const names[24] = {"DryLevel",   "WetLevel",  "Rev Type",  "Decay",        "Room Size",
                                 "Diffusion",  "Density",   "Attack",    "Spread",       "Predelay",
                                 "Hi Ratio",   "Mid Ratio", "Lo Ratio",  "Cross Lo-Mid", "Cross Mid-Hi",
                                 "Room Width", "Modulation", "Echo Int", "Echo Size",    "Lo Cut",
                                 "Hi Cut",     "Quality",   "DryLevel Enable", "WetLevel Enable"};
  for (VstInt32 i = 0; i < 24; ++i) {
    EXPECT_EQ(names[i], p.text(effGetParamName, i)) << i;
    int steps = 0;  // integer parameters: the number of values
    // Stepped parameters are tried at each of their values, spaced 1 / (steps - 1) apart: thirteen
    // values give 0, 1/12, 2/12 up to 1, and three give 0, 0.5 and 1.
    if (i == 2) steps = 13;
    if (i == 21) steps = 3;
    if (i == 22 || i == 23) steps = 2;
    // The other parameters get two inner points and both ends, except that 13 gets 0.4 instead of
    // the top and 14 gets 0.2 instead of the bottom. Each keeps its last value while later ones
    // are tested, so 13 rests at 0 when 14 is tried.
    std::vector<float> values;
    if (steps)
      for (int k = 0; k < steps; ++k) values.push_back(float(k) / float(steps - 1));
    else
      values = {0.37f, 0.61f, i == 13 ? 0.4f : 1.f, i == 14 ? 0.2f : 0.f};
    for (float v : values) {
      p.set(i, v);
      EXPECT_NEAR(v, p.get(i), 1e-5f) << names[i] << " at " << v;
    }
  }
}

TEST_F(VstDeliverable, AFreshEffectShowsTheStartingValues) {
  Plugin p(*module_);
  // The leading blanks are part of the expected text, since the comparison is exact.
  char const* const shown[24] = {"-oo", "0.00", "smooth", "1.800", "40.00", " 70", " 80", "  0",
                                 " 10", "0", "0.60", "1.00", "1.00", "  800", " 4000", "160",
                                 " 10", "off", "400", "off", "12000", "normal", "on", "on"};
  char const* const labels[24] = {"dB", "dB", "", "s",  "mtr", "%",  "%",  "%",
                                  "%",  "ms", "x", "x", "x",   "Hz", "Hz", "\xC2\xB0",
                                  "%",  "%",  "ms", "Hz", "Hz", "",   "",   ""};
  for (VstInt32 i = 0; i < 24; ++i) {
    EXPECT_EQ(shown[i], p.text(effGetParamDisplay, i)) << i;
    EXPECT_EQ(labels[i], p.text(effGetParamLabel, i)) << i;
  }
  // Index 24 is one past the last parameter and must give empty text.
  EXPECT_EQ("", p.text(effGetParamDisplay, 24));
  EXPECT_EQ("Init Programm", p.text(effGetProgramName));
}

TEST_F(VstDeliverable, AudioIsCopiedUntilResumeThenReverberated) {
  Plugin p(*module_);
  std::vector<float> noise(700);
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = std::sin(float(i) * 0.37f) * 0.8f;
  // No start() yet, so effMainsChanged has not been sent and the output must equal the input bit
  // for bit.
  std::vector<float> copy = p.run(noise, 700);
  EXPECT_EQ(0, std::memcmp(noise.data(), copy.data(), noise.size() * sizeof(float)));

  p.start(44100.f, 512);
  std::size_t const length = 44100 * 3;
  std::vector<float> out = p.run(qvtest::ImpulseSignal(length), 512);
  for (std::size_t i = 0; i < length; ++i) ASSERT_TRUE(std::isfinite(out[i])) << i;
  double const early = Energy(out, 0, 22050);
  // The third second of the output. At its start a 1.8 s decay has fallen by 60 * 2 / 1.8, about
  // 67 dB.
  double const late = Energy(out, 2 * 44100, 3 * 44100);
  EXPECT_GT(early, 1e-4);
  EXPECT_GT(late, 0.0);
  EXPECT_LT(late, early * 1e-3);  // a 1.8 s decay: 60 dB down after about two seconds
}

TEST_F(VstDeliverable, TheFirstProgramSoundsTheSameAtEveryHostBlockSize) {
  // Stereo noise through the first program ("normal", 32-bit, high cut on)
  // at host blocks from 1 to 4096 frames, against 512-frame blocks: the same
  // bits, except where a block shorter than 40 frames cuts short the high
  // cut's crossfade from its old coefficients at the start (frames 10 to 39
  // at most, from the end of such a first block on).
  constexpr VstInt32 kReference = 512;
  constexpr std::size_t kCrossfadeEnd = 40, kOldFilter = 10;
  std::size_t const length = 44100 * 2;
  std::vector<float> left(length), right(length);
  // A fixed seed gives every render the same noise. The unsigned state wraps modulo 2^32; read as
  // signed and scaled, it lies within 0.3 of zero. The first draw is 1022226848, which gives about
  // 0.143. Left and right take alternate draws, so the channels differ.
  std::uint32_t state = 5u;
  for (std::size_t i = 0; i < length; ++i) {
    state = state * 1664525u + 1013904223u;
    left[i] = float(int32_t(state)) * (0.3f / 2147483648.f);
    state = state * 1664525u + 1013904223u;
    right[i] = float(int32_t(state)) * (0.3f / 2147483648.f);
  }
  // Each render uses a new effect, so no tail is carried over. Unlike Plugin::run it feeds two
  // different channels and returns both, the whole left output followed by the whole right.
  auto render = [&](VstInt32 block) {
    Plugin p(*module_);
    p.start(44100.f, block);
    std::vector<float> l = left, r = right, ol(length), orr(length);
    for (std::size_t done = 0; done < length; done += std::size_t(block)) {
      VstInt32 const n = VstInt32(std::min<std::size_t>(std::size_t(block), length - done));
      float* in[2] = {l.data() + done, r.data() + done};
      float* out[2] = {ol.data() + done, orr.data() + done};
      p.record()->processReplacing(p.record(), in, out, n);
    }
    ol.insert(ol.end(), orr.begin(), orr.end());
    return ol;
  };
  std::vector<float> const expected = render(kReference);
  // Two guards against an empty comparison: the output must not be the plain input, and the second
  // half of the left channel must not be silent.
  ASSERT_NE(0, std::memcmp(expected.data(), left.data(), length * sizeof(float)));  // reverberated
  ASSERT_GT(Energy(expected, length / 2, length), 0.0);
  for (VstInt32 const block : {1, 7, 31, 32, 33, 64, 333, 4096}) {
    SCOPED_TRACE(block);
    std::vector<float> const got = render(block);
    // Block 1 leaves out frames 1 to 39, block 7 frames 7 to 39, and blocks 31 to 33 frames 10 to
    // 39. From 64 up, every frame is compared.
    std::size_t const fadeFrom = std::min<std::size_t>(std::size_t(block), kOldFilter);
    for (std::size_t k = 0; k < got.size(); ++k) {
      // Index k runs through left and then right, so the remainder gives the frame in either
      // channel.
      std::size_t const frame = k % length;
      if (std::size_t(block) < kCrossfadeEnd && frame >= fadeFrom && frame < kCrossfadeEnd) continue;
      ASSERT_EQ(0, std::memcmp(&expected[k], &got[k], sizeof(float))) << (k < length ? "left" : "right") << " frame "
                                                                         << frame;
    }
  }
}

TEST_F(VstDeliverable, ANonFiniteInputSampleLeavesTheReverbFinite) {
  // A NaN or an infinity from an upstream plug-in is silence to the reverb:
  // only the dry copy of that one sample is not finite.
  for (float const bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity()}) {
    SCOPED_TRACE(bad);
    Plugin p(*module_);
    // The dry level starts at -oo, so it has to be raised for the dry copy to be heard at all.
    p.set(0, 0.8f);  // some dry signal
    p.start(48000.f, 256);
    // 51456 samples, just over a second at 48000 Hz, leave a bad value that got into the feedback
    // plenty of time to show.
    std::vector<float> input(256 * 201);
    for (std::size_t i = 0; i < input.size(); ++i) input[i] = std::sin(float(i) * 0.37f) * 0.5f;
    input[3] = bad;
    std::vector<float> out = p.run(input, 256);
    for (std::size_t i = 0; i < out.size(); ++i) {
      if (i == 3) continue;
      ASSERT_TRUE(std::isfinite(out[i])) << i;
    }
    EXPECT_FALSE(std::isfinite(out[3]));
    EXPECT_GT(Energy(out, out.size() - 4096, out.size()), 0.0);
  }
}

TEST_F(VstDeliverable, HostRatesBelow8000HzAreRefused) {
  // At 1 to 3 Hz the converters' anti-alias filter is unstable: such a rate
  // is refused and the effect runs on at the rate it had.
  for (float const rate : {1.f, 2.f, 3.f, 7999.f}) {
    SCOPED_TRACE(rate);
    Plugin p(*module_);
    p.start(rate, 512);
    // The length and windows are counted at 44100 Hz, so they fit only if the refused rate left
    // the effect at its starting one.
    std::size_t const length = 44100 * 3;
    std::vector<float> out = p.run(qvtest::ImpulseSignal(length), 512);
    for (std::size_t i = 0; i < length; ++i) ASSERT_TRUE(std::isfinite(out[i])) << i;
    double const early = Energy(out, 0, 22050);
    double const late = Energy(out, 2 * 44100, 3 * 44100);
    EXPECT_GT(early, 1e-4);
    EXPECT_LT(late, early * 1e-3);
  }
}

TEST_F(VstDeliverable, ProgramSwitchesKeepTheEditsOfTheProgramLeft) {
  Plugin p(*module_);
  p.set(3, 0.5f);
  char name[] = "My Hall";
  p.op(effSetProgramName, 0, 0, name);
  p.op(effSetProgram, 0, 4);
  EXPECT_EQ(4, p.op(effGetProgram));
  // Program 4 still shows the starting decay and name, so the edits went to program 0 alone.
  EXPECT_EQ("1.800", p.text(effGetParamDisplay, 3));
  EXPECT_EQ("Init Programm", p.text(effGetProgramName));
  char indexed[64] = {};
  EXPECT_EQ(1, p.op(effGetProgramNameIndexed, 0, 0, indexed));
  EXPECT_STREQ("My Hall", indexed);
  // Index 10 is one past the last of the ten programs.
  EXPECT_EQ(0, p.op(effGetProgramNameIndexed, 10, 0, indexed));
  p.op(effSetProgram, 0, 0);
  EXPECT_NEAR(0.5f, p.get(3), 1e-6f);
  EXPECT_EQ("My Hall", p.text(effGetProgramName));
  p.op(effSetProgram, 0, 12);  // no such program
  EXPECT_EQ(0, p.op(effGetProgram));
}

TEST_F(VstDeliverable, TwoInstancesDoNotDisturbEachOther) {
  // b and alone keep the same starting settings; only a is changed. State shared between instances
  // would make b differ from alone.
  Plugin a(*module_), b(*module_), alone(*module_);
  a.set(3, 0.2f);
  a.set(2, 8.f / 12.f);
  EXPECT_NE(a.get(3), b.get(3));
  for (Plugin const* p : {&a, &b, &alone}) p->start(48000.f, 256);
  // b interleaved with a gives what the same settings give alone.
  std::vector<float> input = qvtest::ImpulseSignal(256 * 188);
  std::vector<float> l = input, r = input, lb = input, rb = input;
  std::vector<float> oa(input.size()), oa2(input.size()), ob(input.size()), ob2(input.size());
  for (std::size_t done = 0; done < input.size(); done += 256) {
    float* inA[2] = {l.data() + done, r.data() + done};
    float* outA[2] = {oa.data() + done, oa2.data() + done};
    float* inB[2] = {lb.data() + done, rb.data() + done};
    float* outB[2] = {ob.data() + done, ob2.data() + done};
    a.record()->processReplacing(a.record(), inA, outA, 256);
    b.record()->processReplacing(b.record(), inB, outB, 256);
  }
  std::vector<float> reference = alone.run(input, 256);
  EXPECT_EQ(0, std::memcmp(reference.data(), ob.data(), ob.size() * sizeof(float)));
  // a must sound different, or the match between b and alone would prove nothing.
  EXPECT_NE(0, std::memcmp(oa.data(), ob.data(), ob.size() * sizeof(float)));
}

TEST_F(VstDeliverable, TwoCopiesOfTheModuleLiveSideBySide) {
  fxtest::TemporaryUserFolders folder;
  std::string const copy = folder.path() + "/QVR_VST_copy.so";
  // Opening the same file again would only return the library already loaded; a second file brings
  // its own code and globals.
  boost::filesystem::copy_file(QV_VST_MODULE_PATH, copy);
  auto* second = new Module(copy);
  ASSERT_TRUE(second->loaded()) << ::dlerror();
  EXPECT_NE(module_->symbol("VSTPluginMain"), second->symbol("VSTPluginMain"));
  Plugin first(*module_);
  {
    // The inner scope closes this effect before its library is unloaded; closing it later would
    // call code no longer mapped.
    Plugin other(*second);
    other.set(3, 0.9f);
    other.start(44100.f, 128);
    other.run(qvtest::ImpulseSignal(4096), 128);
  }
  delete second;  // unloading one copy leaves the other working
  first.set(3, 0.3f);
  EXPECT_NEAR(0.3f, first.get(3), 1e-6f);
  first.start(44100.f, 128);
  std::vector<float> out = first.run(qvtest::ImpulseSignal(8192), 128);
  EXPECT_GT(Energy(out, 0, out.size()), 0.0);
}

}  // namespace

namespace {

// The editor opcodes reach the deliverable's editor: its rectangle is known
// before the window opens (the compiled background's size), and the window
// opens and closes (on the deliverable's own headless toolkit back end here).
TEST_F(VstDeliverable, EditorOpcodesReachTheEditor) {
  Plugin p(*module_);
  // The effect fills in a pointer to a rectangle it owns, so the test passes the pointer's address
  // and frees nothing.
  ERect* rect = nullptr;
  ASSERT_EQ(1, p.op(effEditGetRect, 0, 0, &rect));
  ASSERT_NE(nullptr, rect);
  EXPECT_EQ(0, rect->top);
  EXPECT_EQ(0, rect->left);
  EXPECT_GE(rect->right, 756);
  EXPECT_GE(rect->bottom, 460);
  // Only the address is used, as a parent handle that is not null.
  int parent = 0;
  EXPECT_EQ(0, p.op(effEditOpen, 0, 0, nullptr));  // no parent, no window
  // The second cycle checks that the editor can be opened again after a close.
  for (int cycle = 0; cycle < 2; ++cycle) {
    EXPECT_EQ(1, p.op(effEditOpen, 0, 0, &parent));
    p.op(effEditClose);
  }
  // The idle opcode stays with the effect, which drops it.
  EXPECT_EQ(0, p.op(effEditIdle));
}

}  // namespace
