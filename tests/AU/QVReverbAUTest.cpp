// The Audio Unit deliverable as a host sees it: the bundle loaded with
// dlopen, every instance driven through the exported component entry. The
// effect is reached only through property 64000 and its virtual operations.
#include "AUTestHost.h"
#include "AllocationCounter.h"
#include "HostEnvironment.h"
#include "NRV_vst.h"
#include "QVRAUViewHandle.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <limits>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// Checks the plug-in from the host's side: what it publishes, how it renders, which parameter
// writes get through, how it saves and restores, and what its effect sends back. A test usually
// opens a Unit, acts through the Audio Unit calls, then compares two views of the result: the
// value the unit stores and the value the effect holds, which Unit::effect() makes reachable.
// Rendering needs open and then initialize first. The saved-state tests also run a separate tool
// process through RunTool and read its report with Parse, so nothing kept in memory can help a
// restore. The callback tests go the other way, from effect to adapter, and watch standard output
// or a RecordingView.
extern char** environ;

namespace {

// The adapter's custom properties, as a host knows them.
constexpr AudioUnitPropertyID kQVRAUProperty_Effect = 64000;
// A nonzero value stays in force until it is cleared: the unit goes on storing parameter writes
// but stops handing them to the effect.
constexpr AudioUnitPropertyID kQVRAUProperty_SuppressForward = 64001;

// Built before main runs, so before a test opens an instance. Its root also holds the preset and
// report files the state tests write.
authost::TemporaryUserFolders gFolders;

using authost::Bundle;

// An open instance.
class Unit : public authost::Instance {
 public:
  // An EXPECT, because gtest's ASSERT macros return from the function and cannot be used in a
  // constructor. A failed open is recorded and the test carries on with the unopened unit.
  Unit() : authost::Instance(Bundle()) { EXPECT_EQ(open(), noErr); }
  // Gives null, along with a recorded failure, when the property cannot be read. The pointer is
  // borrowed from the open instance: callers never free it, and it has to be fetched again after a
  // close and reopen.
  NRV_vst* effect(AudioUnitScope scope = kAudioUnitScope_Global) {
    NRV_vst* e = nullptr;
    EXPECT_EQ(get(kQVRAUProperty_Effect, scope, 0, e), noErr);
    return e;
  }
  std::string programName() { return effect()->getProgramName(); }
};

// The Audio Unit value as the tool reports it back: the effect's normalized
// value of a plain value on the square law of the levels.
float LevelNormalized(double level) {
  // The ends of the dB range as linear gain: 10^(-96/20) = 1.5849e-5 and 10^(6/20) = 1.99526.
  const double lo = 1.5848931e-5, hi = 1.9952623;
  // The square root undoes the square law. For -6 dB the level is 0.5011872, (0.5011872 -
  // 0.0000158) / 1.9952465 = 0.25118, and the root is about 0.50118.
  return float(std::sqrt((level - lo) / (hi - lo)));
}

// CFStringGetCStringPtr may return null when the string has no direct UTF-8 pointer. The marker
// text then makes the comparison fail readably, where building a std::string from null would be
// undefined.
std::string Text(CFStringRef s) {
  const char* t = CFStringGetCStringPtr(s, kCFStringEncodingUTF8);
  return t ? t : "<null>";
}

TEST(QVReverbAU, OpensAndAnswersItsIdentity) {
  Unit u;
  EXPECT_EQ(CallComponentVersion(u.unit()), 0x00160015);
  // A selector the component does not know must get an error of its own, and CanDo must answer 0
  // for the same number.
  EXPECT_EQ(qvau_detail::Call(u.unit(), SInt16(0x7f)), badComponentSelector);
  EXPECT_EQ(CallComponentCanDo(u.unit(), 0x7f), 0);
  EXPECT_EQ(CallComponentCanDo(u.unit(), kAudioUnitRenderSelect), 1);

  // Room for four entries, so that the returned size shows how many there are. Shrinking to one
  // entry means 2 in, 2 out is the only layout offered.
  AUChannelInfo channels[4] = {};
  UInt32 size = sizeof channels;
  ASSERT_EQ(AudioUnitGetProperty(u.unit(), kAudioUnitProperty_SupportedNumChannels,
                                 kAudioUnitScope_Global, 0, channels, &size),
            noErr);
  ASSERT_EQ(size, sizeof(AUChannelInfo));
  EXPECT_EQ(channels[0].inChannels, 2);
  EXPECT_EQ(channels[0].outChannels, 2);
  // Latency starts at -1 because the expected answer is 0: a call that returned noErr without
  // writing the value would be noticed.
  Float64 tail = 0, latency = -1;
  EXPECT_EQ(u.get(kAudioUnitProperty_TailTime, kAudioUnitScope_Global, 0, tail), noErr);
  EXPECT_EQ(tail, 1.0);
  EXPECT_EQ(u.get(kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0, latency), noErr);
  EXPECT_EQ(latency, 0.0);
  // No Carbon view is announced; the Carbon view entry exists and does nothing.
  EXPECT_EQ(AudioUnitGetPropertyInfo(u.unit(), kAudioUnitProperty_GetUIComponentList,
                                     kAudioUnitScope_Global, 0, &size, nullptr),
            kAudioUnitErr_InvalidProperty);
  // The symbol is looked up by name in the loaded bundle, as a host would find it. The open
  // request is sent with null storage and must still be answered with 0.
  auto viewEntry = reinterpret_cast<ComponentRoutine>(Bundle().symbol("VSTGUIAUViewEntry"));
  ASSERT_NE(viewEntry, nullptr);
  ComponentParameters p{};
  p.what = kComponentOpenSelect;
  EXPECT_EQ(viewEntry(&p, nullptr), 0);
}

TEST(QVReverbAU, EffectPropertyGivesTheSameEffectInEveryScope) {
  Unit u;
  NRV_vst* global = u.effect(kAudioUnitScope_Global);
  ASSERT_NE(global, nullptr);
  EXPECT_EQ(u.effect(kAudioUnitScope_Input), global);
  EXPECT_EQ(u.effect(kAudioUnitScope_Output), global);
  EXPECT_EQ(global->getAeffect()->uniqueID, VstInt32(FourCharCode("QVRb")));
  UInt32 size = 0;
  // Starts true so that the false expected below must have been written by the call.
  Boolean writable = true;
  ASSERT_EQ(AudioUnitGetPropertyInfo(u.unit(), kQVRAUProperty_Effect, kAudioUnitScope_Input, 0, &size,
                                     &writable),
            noErr);
  // The property's value is the effect pointer itself, 8 bytes in a 64-bit process.
  EXPECT_EQ(size, 8u);
  EXPECT_FALSE(writable);
  EXPECT_EQ(u.set(kQVRAUProperty_Effect, kAudioUnitScope_Global, 0, global),
            kAudioUnitErr_PropertyNotWritable);
  // Too small a buffer is refused whole.
  UInt32 half = 0;
  // Half a pointer. The call must fail and leave the buffer at 0, since a truncated pointer would
  // be worse than none.
  size = 4;
  EXPECT_EQ(AudioUnitGetProperty(u.unit(), kQVRAUProperty_Effect, kAudioUnitScope_Global, 0, &half, &size),
            kAudioUnitErr_InvalidPropertyValue);
  EXPECT_EQ(half, 0u);
  // Two instances hold two effects.
  Unit other;
  EXPECT_NE(other.effect(), global);
}

// One parameter as the host should see it. The ids run from 0 to 23 without gaps, which lets other
// tests loop over them by number.
struct ParameterRow {
  AudioUnitParameterID id;
  const char* name;
  AudioUnitParameterUnit unit;
  const char* unitName;  // custom units only
  // The published default, which need not be the value at open. Modulation has the default 20 but
  // reads 10 on a fresh unit, because the program loaded at open sets it.
  Float32 min, max, def;
  // Adds the high-resolution and cube-root display flags to the expected set; the four rows in Hz
  // have it.
  bool frequency;
};

const ParameterRow kParameters[] = {
    {0, "DryLevel", kAudioUnitParameterUnit_Decibels, nullptr, -96, 6, 0, false},
    {1, "WetLevel", kAudioUnitParameterUnit_Decibels, nullptr, -96, 6, 0, false},
    {2, "Rev Type", kAudioUnitParameterUnit_Indexed, nullptr, 0, 12, 0, false},
    {3, "Decay", kAudioUnitParameterUnit_CustomUnit, "s", 0.2f, 45.2f, 1.8f, false},
    {4, "Room Size", kAudioUnitParameterUnit_CustomUnit, "mtr", 2, 62, 40, false},
    {5, "Diffusion", kAudioUnitParameterUnit_CustomUnit, "%", 0, 100, 70, false},
    {6, "Density", kAudioUnitParameterUnit_CustomUnit, "%", 0, 100, 80, false},
    {7, "Attack", kAudioUnitParameterUnit_CustomUnit, "%", 0, 100, 0, false},
    {8, "Spread", kAudioUnitParameterUnit_CustomUnit, "%", 0, 100, 10, false},
    {9, "Predelay", kAudioUnitParameterUnit_CustomUnit, "ms", 0, 1000, 0, false},
    {10, "Hi Ratio", kAudioUnitParameterUnit_CustomUnit, "x", 0.05f, 5, 0.6f, false},
    {11, "Mid Ratio", kAudioUnitParameterUnit_CustomUnit, "x", 0.05f, 5, 1, false},
    {12, "Lo Ratio", kAudioUnitParameterUnit_CustomUnit, "x", 0.05f, 5, 1, false},
    {13, "Cross Lo-Mid", kAudioUnitParameterUnit_CustomUnit, "Hz", 20, 5500, 800, true},
    {14, "Cross Mid-Hi", kAudioUnitParameterUnit_CustomUnit, "Hz", 200, 16000, 4000, true},
    {15, "Room Width", kAudioUnitParameterUnit_CustomUnit, "\xC2\xB0", 0, 180, 160, false},
    {16, "Modulation", kAudioUnitParameterUnit_CustomUnit, "%", 0, 100, 20, false},
    {17, "Echo Int", kAudioUnitParameterUnit_CustomUnit, "%", 0, 100, 0, false},
    {18, "Echo Size", kAudioUnitParameterUnit_CustomUnit, "ms", 50, 750, 400, false},
    {19, "Lo Cut", kAudioUnitParameterUnit_CustomUnit, "Hz", 20, 10000, 20, true},
    {20, "Hi Cut", kAudioUnitParameterUnit_CustomUnit, "Hz", 200, 20000, 12000, true},
    {21, "Quality", kAudioUnitParameterUnit_Indexed, nullptr, 0, 2, 1, false},
    {22, "DryLevel Enable", kAudioUnitParameterUnit_CustomUnit, "", 0, 1, 1, false},
    {23, "WetLevel Enable", kAudioUnitParameterUnit_CustomUnit, "", 0, 1, 1, false},
};

TEST(QVReverbAU, PublishesTheParameterListAndEveryParametersInfo) {
  Unit u;
  // More slots than parameters, so a list that is too long shows up in the returned size instead
  // of being cut to fit.
  AudioUnitParameterID ids[32] = {};
  UInt32 size = sizeof ids;
  ASSERT_EQ(AudioUnitGetProperty(u.unit(), kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, 0,
                                 ids, &size),
            noErr);
  ASSERT_EQ(size, 24 * sizeof(AudioUnitParameterID));
  for (UInt32 i = 0; i < 24; ++i) EXPECT_EQ(ids[i], i);

  for (const ParameterRow& row : kParameters) {
    // Names the row in each failure message, as the checks below are the same for all rows.
    SCOPED_TRACE(row.name);
    AudioUnitParameterInfo info;
    size = sizeof info;
    ASSERT_EQ(AudioUnitGetProperty(u.unit(), kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global,
                                   row.id, &info, &size),
              noErr);
    EXPECT_STREQ(info.name, row.name);
    EXPECT_EQ(Text(info.cfNameString), row.name);
    EXPECT_EQ(info.unit, row.unit);
    if (row.unitName) EXPECT_EQ(Text(info.unitName), row.unitName);
    else EXPECT_EQ(info.unitName, nullptr);
    EXPECT_FLOAT_EQ(info.minValue, row.min);
    EXPECT_FLOAT_EQ(info.maxValue, row.max);
    EXPECT_FLOAT_EQ(info.defaultValue, row.def);
    // The flags are compared for equality, so an extra flag fails just as a missing one does.
    AudioUnitParameterOptions flags = kAudioUnitParameterFlag_IsReadable |
                                      kAudioUnitParameterFlag_IsWritable |
                                      kAudioUnitParameterFlag_HasCFNameString |
                                      kAudioUnitParameterFlag_CFNameRelease;
    if (row.frequency)
      flags |= kAudioUnitParameterFlag_IsHighResolution | kAudioUnitParameterFlag_DisplayCubeRoot;
    EXPECT_EQ(info.flags, flags);
    // The CFNameRelease flag passes ownership of the name to the caller, so each query has to be
    // matched by a release.
    CFRelease(info.cfNameString);
    CFRelease(info.unitName);
  }
  // 24 is the first id past the list. The parameters are described in the global scope only, so a
  // valid id in the input scope gets the same error.
  AudioUnitParameterInfo info;
  size = sizeof info;
  EXPECT_EQ(AudioUnitGetProperty(u.unit(), kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, 24,
                                 &info, &size),
            kAudioUnitErr_InvalidParameter);
  EXPECT_EQ(AudioUnitGetProperty(u.unit(), kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Input, 3,
                                 &info, &size),
            kAudioUnitErr_InvalidParameter);
  // The values published at open: the program's (dry level at its minimum).
  EXPECT_NEAR(u.parameter(0), -96.f, 1e-4);
  EXPECT_NEAR(u.parameter(1), 0.f, 1e-5);
  EXPECT_FLOAT_EQ(u.parameter(3), 1.8f);
  // Not the 20 from the table: this is the program's value, not the published default.
  EXPECT_FLOAT_EQ(u.parameter(16), 10.f);
  EXPECT_FLOAT_EQ(u.parameter(20), 12000.f);
}

TEST(QVReverbAU, ValueStringsForRoomTypeAndQualityOnly) {
  Unit u;
  // A string's position is the parameter value it stands for: "slap back" is entry 8, so writing 8
  // to parameter 2 selects it. The 13 and 3 entries match the ranges 0 to 12 and 0 to 2 in
  // kParameters.
  const std::map<AudioUnitParameterID, std::vector<std::string>> expected = {
      {2, {"smooth", "small", "large", "medium", "strong", "fast", "open", "wide", "slap back", "dense",
           "impact", "light", "resonate"}},
      {21, {"lo", "normal", "ultra"}}};
  for (const auto& [id, names] : expected) {
    CFArrayRef strings = nullptr;
    // The caller owns the returned array and releases it after the comparison.
    ASSERT_EQ(u.get(kAudioUnitProperty_ParameterValueStrings, kAudioUnitScope_Global, id, strings), noErr);
    ASSERT_EQ(CFArrayGetCount(strings), CFIndex(names.size()));
    for (std::size_t i = 0; i < names.size(); ++i)
      EXPECT_EQ(Text(static_cast<CFTypeRef>(CFArrayGetValueAtIndex(strings, CFIndex(i)))), names[i]);
    CFRelease(strings);
  }
  // Continuous parameters, an enable switch (22) and an id past the end (24) all give the same
  // answer: the property does not exist for them.
  for (AudioUnitParameterID id : {0u, 3u, 20u, 22u, 24u}) {
    CFArrayRef strings = nullptr;
    EXPECT_EQ(u.get(kAudioUnitProperty_ParameterValueStrings, kAudioUnitScope_Global, id, strings),
              kAudioUnitErr_InvalidProperty);
  }
  CFArrayRef strings = nullptr;
  EXPECT_EQ(u.get(kAudioUnitProperty_ParameterValueStrings, kAudioUnitScope_Input, 2, strings),
            kAudioUnitErr_InvalidProperty);
}

TEST(QVReverbAU, CocoaViewPropertyNamesTheBundleAndTheFactoryClass) {
  Unit u;
  AudioUnitCocoaViewInfo info{};
  ASSERT_EQ(u.get(kAudioUnitProperty_CocoaUI, kAudioUnitScope_Global, 0, info), noErr);
  char path[4096];
  ASSERT_TRUE(CFURLGetFileSystemRepresentation(info.mCocoaAUViewBundleLocation, true,
                                               reinterpret_cast<UInt8*>(path), sizeof path));
  // Both sides are made canonical, so a symbolic link or a relative part in either path makes no
  // difference.
  EXPECT_EQ(boost::filesystem::canonical(path), boost::filesystem::canonical(QV_AU_BUNDLE_PATH));
  // The dots are removed because an Objective-C class name cannot contain them; "a.b.c" would
  // become "abc". Class names are shared across the process, and the identifier with the version
  // keeps two bundles from claiming the same one.
  std::string suffix = QV_BUNDLE_IDENTIFIER;
  suffix.erase(std::remove(suffix.begin(), suffix.end(), '.'), suffix.end());
  EXPECT_EQ(Text(info.mCocoaAUViewClass[0]), "QVRAUCocoaViewFactory" + suffix + "0x00160015");
  // Both members of the answer belong to the caller.
  CFRelease(info.mCocoaAUViewBundleLocation);
  CFRelease(info.mCocoaAUViewClass[0]);
}

TEST(QVReverbAU, FormatsAreStereoOnly) {
  Unit u;
  // The two formats differ in rate as well as channels, so the 48000 read back further down can
  // only come from the accepted stereo format.
  const AudioStreamBasicDescription mono = QVCanonicalAUFormat(44100, 1);
  const AudioStreamBasicDescription stereo = QVCanonicalAUFormat(48000, 2);
  EXPECT_EQ(u.set(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0, mono),
            kAudioUnitErr_FormatNotSupported);
  EXPECT_EQ(u.set(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, mono),
            kAudioUnitErr_FormatNotSupported);
  EXPECT_EQ(u.set(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0, stereo), noErr);
  AudioStreamBasicDescription back{};
  ASSERT_EQ(u.get(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0, back), noErr);
  EXPECT_EQ(back.mSampleRate, 48000.0);
  EXPECT_EQ(back.mChannelsPerFrame, 2u);
}

TEST(QVReverbAU, RendersADecayingTailAndClearsTheSilenceFlag) {
  Unit u;
  ASSERT_EQ(u.initialize(44100, 512), noErr);
  // The input claims to be silent in every block. The reverb is still sounding then, so the output
  // must not carry that claim on, or a host could drop the tail.
  u.setInputFlags(kAudioUnitRenderAction_OutputIsSilence);
  std::vector<float> impulse(512, 0.f), silence, left, right;
  impulse[0] = 1.f;
  std::vector<double> energy;
  // 200 blocks of 512 frames are 102400 frames, about 2.3 s at 44100 Hz. Only the first block
  // carries the impulse.
  for (int block = 0; block < 200; ++block) {
    AudioUnitRenderActionFlags flags = 0;
    ASSERT_EQ(u.render(block == 0 ? impulse : silence, block == 0 ? impulse : silence, 512, left, right,
                       &flags),
              noErr);
    EXPECT_EQ(flags & kAudioUnitRenderAction_OutputIsSilence, 0u);
    double e = 0;
    for (UInt32 i = 0; i < 512; ++i) {
      ASSERT_TRUE(std::isfinite(left[i]) && std::isfinite(right[i]));
      e += double(left[i]) * left[i] + double(right[i]) * right[i];
    }
    energy.push_back(e);
  }
  // One pull of the input for each render, no more and no fewer.
  EXPECT_EQ(u.inputCalls(), 200);
  // A tail (wet only: the dry level starts at its minimum) that dies away.
  double early = 0, late = 0;
  // The first 40 blocks cover about 0.46 s; the last 40 begin at frame 81920, about 1.86 s. The
  // late energy must be below a thousandth of the early energy, a drop of more than 30 dB.
  for (int b = 0; b < 40; ++b) early += energy[std::size_t(b)];
  for (int b = 160; b < 200; ++b) late += energy[std::size_t(b)];
  // A floor on the early energy, so that silent output cannot pass as a tail.
  EXPECT_GT(early, 1e-6);
  EXPECT_LT(late, early * 1e-3);
}

TEST(QVReverbAU, ANonFiniteInputSampleLeavesTheReverbFinite) {
  // Only the dry copy of the bad sample itself may be non-finite.
  for (float const bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity()}) {
    SCOPED_TRACE(bad);
    Unit u;
    ASSERT_EQ(u.initialize(48000, 512), noErr);
    std::vector<float> noise(512), left, right;
    double lastEnergy = 0;
    for (int block = 0; block < 201; ++block) {
      // The phase runs on from block to block, so the input is one unbroken sine and the bad
      // sample is its only disturbance.
      for (UInt32 i = 0; i < 512; ++i) noise[i] = std::sin(float(block * 512 + int(i)) * 0.37f) * 0.5f;
      if (block == 0) noise[5] = bad;
      ASSERT_EQ(u.render(noise, noise, 512, left, right), noErr);
      lastEnergy = 0;
      for (UInt32 i = 0; i < 512; ++i) {
        // Leaves out that one frame only. The other samples of the same block must already be
        // finite, so the bad value may not enter the reverb's feedback even briefly.
        if (block == 0 && i == 5) continue;
        ASSERT_TRUE(std::isfinite(left[i]) && std::isfinite(right[i])) << block << " " << i;
        lastEnergy += double(left[i]) * left[i];
      }
    }
    // lastEnergy is reset for each block and now holds the last block alone. It must be above
    // zero: going silent for good would be finite too, but is not a recovery.
    EXPECT_GT(lastEnergy, 0.0);
  }
}

TEST(QVReverbAU, RenderAllocatesNothing) {
  Unit u;
  ASSERT_EQ(u.initialize(44100, 512), noErr);
  // The output vectors already have their full size and one render runs before counting starts, so
  // first-time work is not charged to the blocks that are counted.
  std::vector<float> in(512, 0.1f), left(512), right(512);
  ASSERT_EQ(u.render(in, in, 512, left, right), noErr);
  {
    // The count reaches into the module: saving a state allocates there.
    qvtest::ScopedAllocationCounter counter;
    CFPropertyListRef state = u.saveState();
    // Without this check a count of zero could simply mean that the counter does not see the
    // module's allocations.
    EXPECT_GT(counter.count(), 0u);
    CFRelease(state);
  }
  qvtest::ScopedAllocationCounter counter;
  for (int i = 0; i < 20; ++i) ASSERT_EQ(u.render(in, in, 512, left, right), noErr);
  EXPECT_EQ(counter.count(), 0u);
}

TEST(QVReverbAU, MoreFramesThanTheMaximumAreRefusedWithoutPullingTheInput) {
  Unit u;
  std::vector<float> in(1024, 0.f), left, right;
  // Rendering before initialize is refused with its own error, not treated as an empty block.
  EXPECT_EQ(u.render(in, in, 256, left, right), kAudioUnitErr_Uninitialized);
  ASSERT_EQ(u.initialize(44100, 512), noErr);
  // One frame over the limit. The input count of 0 shows that the size is checked before the host
  // is asked for audio; the accepted block of 512 then makes it 1.
  EXPECT_EQ(u.render(in, in, 513, left, right), kAudioUnitErr_TooManyFramesToProcess);
  EXPECT_EQ(u.inputCalls(), 0);
  EXPECT_EQ(u.render(in, in, 512, left, right), noErr);
  EXPECT_EQ(u.inputCalls(), 1);
}

TEST(QVReverbAU, HostWritesReachTheEffectOnlyFromTheGlobalScopeAndWithoutSuppress) {
  Unit u;
  NRV_vst* e = u.effect();
  // -6 dB is the linear level 0.5011872, on the level's square law.
  ASSERT_EQ(u.setParameter(0, -6.f), noErr);
  // The expected value is about 0.50118, worked out from the linear level and not from the
  // decibels.
  EXPECT_NEAR(e->getParameter(0), LevelNormalized(0.5011872), 2e-6);
  EXPECT_FLOAT_EQ(u.parameter(0), -6.f);

  // Another scope: stored by the unit only.
  const float diffusion = e->getParameter(5);
  // Each scope has its own stored value: input now holds 20 while global still reads 70, and the
  // effect follows the global one.
  ASSERT_EQ(u.setParameter(5, 20.f, kAudioUnitScope_Input), noErr);
  EXPECT_FLOAT_EQ(u.parameter(5, kAudioUnitScope_Input), 20.f);
  EXPECT_EQ(e->getParameter(5), diffusion);
  EXPECT_FLOAT_EQ(u.parameter(5), 70.f);

  // Suppressed (the view's flag, 4 bytes): stored, not passed on.
  const float decay = e->getParameter(3);
  ASSERT_EQ(u.set(kQVRAUProperty_SuppressForward, kAudioUnitScope_Global, 0, UInt32(1)), noErr);
  ASSERT_EQ(u.setParameter(3, 10.f), noErr);
  EXPECT_FLOAT_EQ(u.parameter(3), 10.f);
  EXPECT_EQ(e->getParameter(3), decay);
  // Clears the flag with the 8-byte form after setting it with the 4-byte form, so both accepted
  // sizes are used.
  ASSERT_EQ(u.set(kQVRAUProperty_SuppressForward, kAudioUnitScope_Global, 0, UInt64(0)), noErr);
  // The unit already stores 10 from the suppressed write. Writing the same value again must still
  // reach the effect, so a forward may not be skipped because the stored value is unchanged.
  ASSERT_EQ(u.setParameter(3, 10.f), noErr);
  EXPECT_NE(e->getParameter(3), decay);
  // The flag takes 4 or 8 bytes, nothing else.
  EXPECT_EQ(u.set(kQVRAUProperty_SuppressForward, kAudioUnitScope_Global, 0, UInt16(1)),
            kAudioUnitErr_InvalidPropertyValue);

  // Non-finite values and ids past the host parameters never reach the effect.
  const float wet = e->getParameter(1);
  // The return value is left open; what matters is that the effect keeps its old wet level.
  u.setParameter(1, std::nanf(""));
  EXPECT_EQ(e->getParameter(1), wet);
  EXPECT_EQ(u.setParameter(24, 1.f), kAudioUnitErr_InvalidParameter);
  // Room type and quality arrive as indexes.
  ASSERT_EQ(u.setParameter(2, 8.f), noErr);
  // The display text shows which entry the effect really selected: index 8 is "slap back" in the
  // value strings.
  char text[256] = {0};
  e->getParameterDisplay(2, text);
  EXPECT_STREQ(text, "slap back");
}

TEST(QVReverbAU, ResetAndInitializeGiveTheEffectTheUnitsRateAndBlockSize) {
  Unit u;
  ASSERT_EQ(u.initialize(48000, 300), noErr);
  EXPECT_EQ(u.effect()->getSampleRate(), 48000.f);
  EXPECT_EQ(u.effect()->getBlockSize(), 300);
  const UInt32 frames = 256;
  // The unit is still initialized here, so the new maximum has to reach the effect at once,
  // without waiting for another initialize.
  ASSERT_EQ(u.set(kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, frames), noErr);
  EXPECT_EQ(u.effect()->getBlockSize(), 256);
  ASSERT_EQ(AudioUnitReset(u.unit(), kAudioUnitScope_Global, 0), noErr);
  EXPECT_EQ(u.effect()->getSampleRate(), 48000.f);
}

TEST(QVReverbAU, ClosingInEveryOrderIsClean) {
  std::vector<float> in(256, 0.25f), l, r;
  {
    Unit u;  // closed without initializing
  }
  {
    Unit u;  // closed while initialized and after rendering
    ASSERT_EQ(u.initialize(44100, 256), noErr);
    ASSERT_EQ(u.render(in, in, 256, l, r), noErr);
    // The destructor runs after this explicit close, so closing an already closed instance has to
    // be harmless.
    EXPECT_EQ(u.close(), noErr);
    EXPECT_EQ(u.close(), noErr);  // a second close does nothing
    // The old handle must be refused as an invalid instance before the null arguments are looked
    // at.
    EXPECT_EQ(AudioUnitRender(u.unit(), nullptr, nullptr, 0, 0, nullptr), badComponentInstance);
  }
  {
    Unit u;  // uninitialized, initialized again, then closed; reopened
    ASSERT_EQ(u.initialize(44100, 256), noErr);
    EXPECT_EQ(AudioUnitUninitialize(u.unit()), noErr);
    // Uninitializing twice is allowed and returns noErr as well.
    EXPECT_EQ(AudioUnitUninitialize(u.unit()), noErr);
    EXPECT_EQ(AudioUnitInitialize(u.unit()), noErr);
    EXPECT_EQ(u.close(), noErr);
    EXPECT_EQ(u.open(), noErr);
    EXPECT_NE(u.effect(), nullptr);
  }
  // Several at once, closed in the other order than opened.
  std::vector<std::unique_ptr<Unit>> units;
  for (int i = 0; i < 3; ++i) units.emplace_back(new Unit);
  // Only the middle unit is initialized. Opened as 0, 1, 2, they close as 0, 2, 1, so the
  // initialized one goes last.
  units[1]->initialize(44100, 128);
  units.erase(units.begin());
  units.pop_back();
  units.clear();
}

// ---- saved state

class QVReverbAUState : public ::testing::Test {
 protected:
  static bool HasChunk(CFPropertyListRef state) {
    return CFDictionaryContainsKey(state, CFSTR("vstdata"));
  }
  // Returns 48 floats, the unit's value and the effect's normalized value for each id in turn. Two
  // snapshots can be compared with ==, and a change on either side shows.
  std::vector<float> Values(Unit& u) {
    std::vector<float> v;
    for (AudioUnitParameterID id = 0; id < 24; ++id) {
      v.push_back(u.parameter(id));
      v.push_back(u.effect()->getParameter(VstInt32(id)));
    }
    return v;
  }
};

// Runs the state tool in a process of its own and reads its report.
std::map<std::string, std::string> RunTool(const std::string& mode, const std::string& state) {
  // The mode is part of the name, as in "state.aupreset.save.txt", so the save and restore reports
  // for one state do not overwrite each other.
  const std::string report = state + "." + mode + ".txt";
  std::vector<std::string> args = {QV_AU_STATE_TOOL, mode, QV_AU_BUNDLE_PATH, state, report};
  std::vector<char*> argv;
  // These pointers lead into the strings in args, which must neither change nor go away before the
  // spawn.
  for (auto& a : args) argv.push_back(&a[0]);
  // posix_spawn finds the end of the argument list by this null pointer.
  argv.push_back(nullptr);
  pid_t pid = 0;
  // The tool is started by its path, without a PATH search, and inherits this process's
  // environment. The checks here are EXPECTs because an ASSERT cannot be used in a function that
  // returns a value.
  EXPECT_EQ(::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
  // If waitpid fails and leaves -1 here, WIFEXITED is false and the check below reports it.
  int status = -1;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << mode << " status " << status;
  std::map<std::string, std::string> lines;
  std::ifstream in(report);
  std::string line;
  while (std::getline(in, line)) {
    // Splits at the first space only, so values keep their own spaces: "name Cathedral at night"
    // gives the key "name" and the rest as its value.
    const std::size_t space = line.find(' ');
    lines[line.substr(0, space)] = line.substr(space + 1);
  }
  // Only the report is deleted. The state file stays, since the restore run needs what the save
  // run wrote; the test removes it afterwards.
  std::remove(report.c_str());
  return lines;
}

// One report line: Audio Unit value, the effect's normalized value, display.
struct Reported {
  double unitValue = 0, normalized = 0;
  std::string display;
};
// For example "-12 0.3548 -12.00" gives -12, 0.3548 and the display "-12.00". The display is read
// as the rest of the line, after skipping the separating blanks, so "slap back" stays whole.
Reported Parse(const std::string& line) {
  Reported r;
  std::istringstream in(line);
  in >> r.unitValue >> r.normalized;
  std::getline(in >> std::ws, r.display);
  return r;
}

TEST_F(QVReverbAUState, StateWrittenInOneProcessRestoresEveryParameterInAnother) {
  const std::string state = gFolders.root + "/state.aupreset";
  const auto saved = RunTool("save", state);
  const auto restored = RunTool("restore", state);
  std::remove(state.c_str());
  // 24 parameters plus the lines "name" and "vstdata".
  ASSERT_EQ(saved.size(), 26u);
  for (int id = 0; id < 24; ++id) {
    SCOPED_TRACE(id);
    const Reported a = Parse(saved.at(std::to_string(id)));
    const Reported b = Parse(restored.at(std::to_string(id)));
    // The unit's own values exactly; the effect's through its chunk, whose
    // plain values keep 6 significant digits.
    EXPECT_EQ(b.unitValue, a.unitValue);
    EXPECT_NEAR(b.normalized, a.normalized, 1e-5);
    EXPECT_EQ(b.display, a.display);
  }
  // The saved values are the tool's, away from the defaults.
  EXPECT_EQ(Parse(saved.at("3")).unitValue, 5.5);
  EXPECT_EQ(Parse(saved.at("2")).display, "slap back");
  EXPECT_EQ(Parse(saved.at("0")).display, "-12.00");
}

TEST_F(QVReverbAUState, StateWrittenInOneProcessRestoresTheFullProgramName) {
  const std::string state = gFolders.root + "/named.aupreset";
  const auto saved = RunTool("save", state);
  const auto restored = RunTool("restore", state);
  std::remove(state.c_str());
  ASSERT_EQ(saved.at("vstdata"), "1");
  // Longer than the 24 bytes the state's name entry can hold, so that entry alone could not bring
  // the full name back.
  EXPECT_EQ(saved.at("name"), "Cathedral at night, long tail \xE2\x80\x94 v2");
  EXPECT_EQ(restored.at("name"), saved.at("name"));
}

TEST_F(QVReverbAUState, DamagedStatesChangeNothing) {
  Unit source;
  ASSERT_EQ(source.setParameter(3, 7.f), noErr);
  CFPropertyListRef good = source.saveState();
  ASSERT_NE(good, nullptr);

  Unit u;
  // Values and a name that differ from those in the good state, so that a restore applied halfway
  // would leave a visible trace.
  ASSERT_EQ(u.setParameter(3, 2.5f), noErr);
  ASSERT_EQ(u.setParameter(9, 40.f), noErr);
  u.effect()->setProgramName(std::string("Before"));
  const std::vector<float> before = Values(u);

  // Returns an owned copy of the good state with one entry replaced, or removed when value is
  // null. The good state itself stays intact for the next case.
  auto with = [&](const char* key, CFTypeRef value) {
    CFMutableDictionaryRef d = CFDictionaryCreateMutableCopy(nullptr, 0, good);
    if (value) CFDictionarySetValue(d, QVCFStringMakeConstant(key), value);
    else CFDictionaryRemoveValue(d, QVCFStringMakeConstant(key));
    return static_cast<CFTypeRef>(d);
  };
  const SInt32 seven = 7;
  CFNumberRef number = CFNumberCreate(nullptr, kCFNumberSInt32Type, &seven);
  CFStringRef text = CFStringCreateWithCString(nullptr, "text", kCFStringEncodingUTF8);
  CFDataRef data = static_cast<CFTypeRef>(CFDictionaryGetValue(good, CFSTR("data")));
  // The right type but three bytes short, so checking the entry's type is not enough; its length
  // must be checked as well.
  CFDataRef cut = CFDataCreate(nullptr, CFDataGetBytePtr(data), CFDataGetLength(data) - 3);
  // Each element carries one reference, released in the loop. The last one, a string where a
  // dictionary belongs, is retained for that reason, as text has its own release at the end.
  const std::vector<CFTypeRef> states = {
      with("vstdata", number), with("vstdata", text), with("name", number), with("data", cut),
      with("manufacturer", number), with("version", number), with("subtype", nullptr),
      CFRetain(text)};
  for (CFTypeRef state : states) {
    EXPECT_EQ(u.restoreState(state), kAudioUnitErr_InvalidPropertyValue);
    // Compared after each state, so a partial restore is caught at the state that caused it. All
    // parts must therefore be checked before the first one is applied.
    EXPECT_EQ(Values(u), before);
    EXPECT_EQ(u.programName(), "Before");
    CFRelease(state);
  }
  // A damaged file gives no state at all.
  const std::string path = gFolders.root + "/damaged.aupreset";
  ASSERT_TRUE(QVCFPropertyListWriteToFile(good, path.c_str()));
  {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    // Overwrites three bytes in place; the file keeps its length, so the damage is in its content
    // and not a truncation.
    f.seekp(40);
    f.write("\x01<<", 3);
  }
  EXPECT_EQ(QVCFPropertyListCreateFromFile(path.c_str()), nullptr);
  std::remove(path.c_str());
  CFRelease(cut);
  CFRelease(text);
  CFRelease(number);
  CFRelease(good);
}

TEST_F(QVReverbAUState, WithoutAChunkTheEffectTakesTheRestoredValues) {
  Unit source;
  ASSERT_EQ(source.setParameter(3, 7.f), noErr);
  ASSERT_EQ(source.setParameter(0, -6.f), noErr);
  CFPropertyListRef saved = source.saveState();
  CFMutableDictionaryRef state = CFDictionaryCreateMutableCopy(nullptr, 0, saved);
  CFRelease(saved);
  // A chunk the effect refuses counts as none.
  const UInt8 junk[] = {'n', 'o', 't', ' ', 'x', 'm', 'l'};
  CFDataRef bad = CFDataCreate(nullptr, junk, sizeof junk);
  CFDictionarySetValue(state, CFSTR("vstdata"), bad);
  // The dictionary holds its own reference now.
  CFRelease(bad);
  Unit u;
  ASSERT_EQ(u.restoreState(state), noErr);
  EXPECT_FLOAT_EQ(u.parameter(3), 7.f);
  // Exact equality is right here: both effects got the value through the unit's parameters, with
  // no chunk text in between to round it.
  EXPECT_EQ(u.effect()->getParameter(3), source.effect()->getParameter(3));
  EXPECT_EQ(u.effect()->getParameter(0), source.effect()->getParameter(0));
  CFRelease(state);
}

TEST_F(QVReverbAUState, SavedStateCarriesTheHostNameAndTheChunk) {
  Unit u;
  // A character across the 24th byte.
  const std::string full = "12345678901234567890123\xC3\xA4 long tail";
  // The name has 23 digits and then a character that takes bytes 24 and 25. A plain cut at 24
  // would keep half of it, so the name entry has to end at 23 bytes.
  u.effect()->setProgramName(full);
  CFPropertyListRef state = u.saveState();
  ASSERT_NE(state, nullptr);
  // 24 bytes, cut back to the last whole character.
  EXPECT_EQ(Text(static_cast<CFTypeRef>(CFDictionaryGetValue(state, CFSTR("name")))),
            "12345678901234567890123");
  SInt32 type = 0;
  ASSERT_TRUE(CFNumberGetValue(static_cast<CFTypeRef>(CFDictionaryGetValue(state, CFSTR("subtype"))),
                               kCFNumberSInt32Type, &type));
  EXPECT_EQ(OSType(type), Bundle().description().componentSubType);
  // An ASSERT, since the lines below read through the chunk pointer.
  ASSERT_TRUE(HasChunk(state));
  CFDataRef chunk = static_cast<CFTypeRef>(CFDictionaryGetValue(state, CFSTR("vstdata")));
  // Built from pointer and length, because CFData has no terminating zero.
  const std::string xml(reinterpret_cast<const char*>(CFDataGetBytePtr(chunk)), std::size_t(CFDataGetLength(chunk)));
  EXPECT_NE(xml.find("QuenvaleDocument"), std::string::npos);
  // The full name comes back; a host that renamed the preset wins.
  Unit fresh;
  // The name entry holds only the shortened form here, so the full name must come from the chunk.
  ASSERT_EQ(fresh.restoreState(state), noErr);
  EXPECT_EQ(fresh.programName(), full);
  CFMutableDictionaryRef renamed = CFDictionaryCreateMutableCopy(nullptr, 0, state);
  CFStringRef name = CFStringCreateWithCString(nullptr, "Host name", kCFStringEncodingUTF8);
  // Only the name entry changes; the chunk still carries the old full name. The entry is no longer
  // its shortened form, and so takes precedence.
  CFDictionarySetValue(renamed, CFSTR("name"), name);
  CFRelease(name);
  ASSERT_EQ(fresh.restoreState(renamed), noErr);
  EXPECT_EQ(fresh.programName(), "Host name");
  CFRelease(renamed);
  CFRelease(state);
}

// ---- the effect's host callback

// A view as the Audio Unit view would be: records what the adapter sends.
struct RecordingView : QVRAUViewReceiver {
  // One list for all three kinds of call, so their order is tested too. Values are written by
  // std::to_string with six decimals: 90 becomes "set 15 90.000000".
  std::vector<std::string> calls;
  void setVSTParameter(unsigned index, float value) override {
    calls.push_back("set " + std::to_string(index) + " " + std::to_string(value));
  }
  void beginGesture(unsigned index) override { calls.push_back("begin " + std::to_string(index)); }
  void endGesture(unsigned index) override { calls.push_back("end " + std::to_string(index)); }
};

TEST(QVReverbAUCallback, AnswersAndDiagnosticLinesOnStandardOutput) {
  Unit u;
  ASSERT_EQ(u.initialize(48000, 400), noErr);
  NRV_vst* e = u.effect();
  // Writable arrays and not literals, as canHostDo takes a plain char pointer.
  char supplyIdle[] = "supplyIdle", sendVstEvents[] = "sendVstEvents", sendMidi[] = "sendVstMidiEvent",
       other[] = "receiveVstMidiEvent";
  // Starts after open and initialize, so the text compared below comes only from the calls made
  // here.
  authost::StdoutCapture capture;
  const VstInt32 version = e->getMasterVersion();
  const double rate = e->updateSampleRate();
  const VstInt32 block = e->updateBlockSize();
  // A braced list is evaluated from left to right, which fixes the order of the calls.
  const VstInt32 can[4] = {e->canHostDo(supplyIdle), e->canHostDo(sendVstEvents), e->canHostDo(sendMidi),
                           e->canHostDo(other)};
  // A null question is answered with 0 but still logged, making the fifth CanDo line. The idle
  // request after it gets 0 and no line.
  const VstIntPtr canNull = e->callAudioMaster(audioMasterCanDo, 0, 0, nullptr);
  const VstIntPtr unknown = e->callAudioMaster(audioMasterIdle);
  // Ends the capture before the first check, so that gtest's own failure messages do not land in
  // the captured text.
  const std::string out = capture.finish();
  EXPECT_EQ(out,
            "plug called audioMasterVersion\n"
            "plug called audioMasterGetSampleRate\n"
            "plug called audioMasterGetBlockSize\n"
            "plug called audioMasterCanDo\n"
            "plug called audioMasterCanDo\n"
            "plug called audioMasterCanDo\n"
            "plug called audioMasterCanDo\n"
            "plug called audioMasterCanDo\n");
  EXPECT_EQ(version, 2);
  // The effect keeps the unit's own rate and block size.
  EXPECT_EQ(rate, 48000.0);
  EXPECT_EQ(block, 400);
  EXPECT_EQ(e->getSampleRate(), 48000.f);
  EXPECT_EQ(can[0], 1);
  EXPECT_EQ(can[1], 1);
  EXPECT_EQ(can[2], 1);
  EXPECT_EQ(can[3], 0);
  EXPECT_EQ(canNull, 0);
  EXPECT_EQ(unknown, 0);
}

TEST(QVReverbAUCallback, ANormalSessionWritesNothingToStandardOutput) {
  // Starts before the unit exists and finishes after the inner block has destroyed it, so opening
  // and closing must be quiet too.
  authost::StdoutCapture capture;
  {
    Unit u;
    ASSERT_EQ(u.initialize(44100, 512), noErr);
    std::vector<float> in(512, 0.1f), l, r;
    for (int i = 0; i < 4; ++i) ASSERT_EQ(u.render(in, in, 512, l, r), noErr);
    // Writes each parameter its current value, which sends all 24 through the forwarding path
    // without needing valid test values for each.
    for (AudioUnitParameterID id = 0; id < 24; ++id) u.setParameter(id, u.parameter(id));
    u.effect()->setParameterAutomated(3, 0.5f);
    CFPropertyListRef state = u.saveState();
    EXPECT_EQ(u.restoreState(state), noErr);
    CFRelease(state);
    AudioUnitReset(u.unit(), kAudioUnitScope_Global, 0);
  }
  EXPECT_EQ(capture.finish(), "");
}

TEST(QVReverbAUCallback, EditsAndGesturesGoToTheViewThatHoldsTheEditor) {
  Unit u;
  NRV_vst* e = u.effect();
  RecordingView view;
  QVRAUViewHandle handle{kQVRAUViewPlatformType, &view};
  // No view: nothing to send, and nothing breaks.
  e->setParameterAutomated(3, 0.5f);
  e->beginEdit(3);
  // From here the adapter finds the view through the effect's user pointer. The edits made before
  // this must not turn up in the list.
  e->getAeffect()->user = &handle;
  e->beginEdit(5);
  // The effect works with 0 to 1, the view gets the plain value: 0.5 of the range 0 to 180 is 90.
  e->setParameterAutomated(15, 0.5f);  // Room Width: plain 90 degrees
  e->endEdit(5);
  // A record of another platform type is no view handle.
  QVRAUViewHandle foreign{1, &view};
  e->getAeffect()->user = &foreign;
  e->setParameterAutomated(15, 0.25f);
  // Both handles and the view are declared after the unit and so are destroyed before it. Without
  // this reset the effect would hold a dangling pointer while the unit closes.
  e->getAeffect()->user = nullptr;
  // An ASSERT, because the lines below index the list.
  ASSERT_EQ(view.calls.size(), 3u);
  EXPECT_EQ(view.calls[0], "begin 5");
  EXPECT_EQ(view.calls[1], "set 15 " + std::to_string(90.f));
  EXPECT_EQ(view.calls[2], "end 5");
}

}  // namespace
