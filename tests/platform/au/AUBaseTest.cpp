// The Audio Unit base layer, driven through a component entry as a host
// drives it, with a small gain effect of this test's own.
#include "AUEffectBase.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The saved state carries these codes: the round trip test reads the subtype back as "gain", and
// the damaged states swap in another manufacturer.
const ComponentDescription kDescription{FourCharCode("aufx"), FourCharCode("gain"),
                                        FourCharCode("Test"), 0, 0};

// The unit is made and deleted inside the component entry, where a test holds no pointer to it, so
// it is steered and observed through these globals. SetUp resets them before it opens the unit.
bool gThrowInConstructor = false;
int gDestroyed = 0;
int gCleanups = 0;

// Parameter 0: a linear gain. Parameter 1: a mode with two value strings.
// SetParameter of id 98 throws a status, of id 99 a failed allocation.
class GainAU : public AUEffectBase {
 public:
  // The throw comes after the base is built, so the base is unwound but ~GainAU does not run and
  // gDestroyed stays as it was. Two indexed parameters make 0 and 1 the valid global ids; id 2 is
  // refused.
  explicit GainAU(ComponentInstance ci) : AUEffectBase(ci, false) {
    if (gThrowInConstructor) throw std::bad_alloc();
    Globals().GetElement(0)->UseIndexedParameters(2);
    Globals().GetElement(0)->SetParameter(0, 1.f);
  }
  ~GainAU() override { ++gDestroyed; }
  ComponentResult Version() override { return 0x00010002; }
  void Cleanup() override { ++gCleanups; }
  // Both throws happen before the base sees the value. They give the entry one exception that
  // carries a status and one that does not, which it has to turn into different results.
  OSStatus SetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                        AudioUnitParameterValue value, UInt32 offset) override {
    if (id == 98) throw OSStatus(-1234);
    if (id == 99) throw std::bad_alloc();
    return AUEffectBase::SetParameter(id, scope, element, value, offset);
  }
  OSStatus GetParameterInfo(AudioUnitScope scope, AudioUnitParameterID id,
                            AudioUnitParameterInfo& info) override {
    // The id is unsigned, so this one comparison refuses everything but 0 and 1.
    if (scope != kAudioUnitScope_Global || id > 1) return kAudioUnitErr_InvalidParameter;
    // A name the unit keeps: the base retains it for the caller.
    info.cfNameString = id == 0 ? CFSTR("Gain") : CFSTR("Mode");
    // The release flag is left out here on purpose: the base adds it together with its retain, and
    // a caller that sees it must release the name.
    info.flags = kAudioUnitParameterFlag_HasCFNameString | kAudioUnitParameterFlag_IsReadable;
    info.maxValue = id == 0 ? 2.f : 1.f;
    return noErr;
  }
  OSStatus GetParameterValueStrings(AudioUnitScope scope, AudioUnitParameterID id,
                                    CFArrayRef* out) override {
    // Parameter 0 is continuous and has no strings, which is reported as a missing property rather
    // than as a bad parameter.
    if (scope != kAudioUnitScope_Global || id != 1) return kAudioUnitErr_InvalidProperty;
    // A null out asks whether strings exist, so the answer is given without creating an array that
    // nobody would release.
    if (!out) return noErr;
    // The array is created anew for each request and passes to the caller, who releases it.
    const void* names[] = {CFSTR("a"), CFSTR("b")};
    *out = CFArrayCreate(nullptr, names, 2, &kCFTypeArrayCallBacks);
    return noErr;
  }
  UInt32 SupportedNumChannels(const AUChannelInfo** out) override {
    // Static because the caller reads the table after this call has returned. The single entry
    // allows two channels in and two out, so initializing with one input channel fails.
    static const AUChannelInfo kInfo[] = {{2, 2}};
    if (out) *out = kInfo;
    return 1;
  }
  bool SupportsTail() override { return true; }
  Float64 GetTailTime() override { return 0.5; }
  // Writes exactly two channels without looking at mNumberBuffers. That holds because a unit with
  // other channel counts does not initialize, and an output list with the wrong count is refused
  // before this is reached.
  OSStatus ProcessBufferLists(AudioUnitRenderActionFlags& flags, const AudioBufferList& in,
                              AudioBufferList& out, UInt32 frames) override {
    const float gain = GetParameter(0);
    for (UInt32 c = 0; c < 2; ++c) {
      const float* src = static_cast<const float*>(in.mBuffers[c].mData);
      float* dst = static_cast<float*>(out.mBuffers[c].mData);
      for (UInt32 i = 0; i < frames; ++i) dst[i] = src[i] * gain;
    }
    // The input callback marks its data as silence, and that flag may still be set here. Left in
    // place, it would tell the host to ignore samples that were really written.
    flags &= ~kAudioUnitRenderAction_OutputIsSilence;
    return noErr;
  }
};

// The host side knows the unit as an untyped storage pointer. This gives it back its type; after a
// close or a failed open it is null.
ComponentResult Entry(ComponentParameters* p, void* storage) {
  return ComponentEntryPoint<GainAU>::Dispatch(p, static_cast<GainAU*>(storage));
}

// What the host's input callback was asked and gives.
struct Input {
  int calls = 0;
  UInt32 lastFrames = 0;
  // Channel c is filled with value * (c + 1), so 0.25 on the first and 0.5 on the second. Swapped
  // or doubled channels therefore show up in the results.
  float value = 0.25f;
  OSStatus answer = noErr;
  bool ownBuffers = false;  // answer with the host's own buffers
  // Members rather than locals of Proc, because the unit reads these samples after the callback
  // has returned.
  std::vector<float> own[2];
  static OSStatus Proc(void* refCon, AudioUnitRenderActionFlags* flags, const AudioTimeStamp*,
                       UInt32, UInt32 frames, AudioBufferList* data) {
    auto* self = static_cast<Input*>(refCon);
    // Counted before the answer is chosen, so a failing callback counts too and a test can tell a
    // refused render from one that did ask for input.
    ++self->calls;
    self->lastFrames = frames;
    if (self->answer != noErr) return self->answer;
    for (UInt32 c = 0; c < data->mNumberBuffers; ++c) {
      // Instead of filling the buffers offered, point the list at the host's own memory. The unit
      // must then read through the pointers it gets back and not from the memory it passed in.
      if (self->ownBuffers) {
        self->own[c].assign(frames, self->value * float(c + 1));
        data->mBuffers[c].mData = self->own[c].data();
        continue;
      }
      float* d = static_cast<float*>(data->mBuffers[c].mData);
      for (UInt32 i = 0; i < frames; ++i) d[i] = self->value * float(c + 1);
    }
    *flags |= kAudioUnitRenderAction_OutputIsSilence;
    return noErr;
  }
};

struct Stereo {
  std::vector<float> ch[2];
  // AudioBufferList ends in an array declared with one AudioBuffer, so a stereo list needs room
  // for one more behind it.
  alignas(AudioBufferList) unsigned char storage[sizeof(AudioBufferList) + sizeof(AudioBuffer)];
  // Points into this same object. A copied Stereo would still refer to the storage of the one it
  // was copied from, so pass it by reference.
  AudioBufferList* list = reinterpret_cast<AudioBufferList*>(storage);
  explicit Stereo(UInt32 frames, bool withData = true) {
    list->mNumberBuffers = 2;
    for (int c = 0; c < 2; ++c) {
      // -1 is a value no test expects from a render, so samples left unwritten cannot pass for
      // output.
      ch[c].assign(frames, -1.f);
      list->mBuffers[c].mNumberChannels = 1;
      // Four bytes for each float sample: 64 frames make 256 bytes per channel.
      list->mBuffers[c].mDataByteSize = frames * 4;
      // A null pointer asks the unit to supply its own buffers and to fill in their addresses.
      list->mBuffers[c].mData = withData ? ch[c].data() : nullptr;
    }
  }
};

// Every test starts with an open but uninitialized unit and talks to it through the component
// calls, never through a GainAU pointer. A test may close the unit itself, since the close in
// TearDown then does nothing.
class AUBaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gThrowInConstructor = false;
    gDestroyed = 0;
    gCleanups = 0;
    record_ = ComponentInstanceRecord{Entry, nullptr, kDescription, nullptr, nullptr};
    ASSERT_EQ(CallComponentOpen(unit()), noErr);
  }
  void TearDown() override { CallComponentClose(unit()); }
  AudioUnit unit() { return &record_; }

  // The unit keeps the address of input and calls back with it on later renders, so input must
  // stay alive as long as the test renders.
  void Connect(Input& input) {
    AURenderCallbackStruct cb{&Input::Proc, &input};
    ASSERT_EQ(AudioUnitSetProperty(unit(), kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input,
                                   0, &cb, sizeof cb),
              noErr);
  }
  // Flags are optional here: without them a local set to zero is passed, because the unit refuses
  // a null flags pointer. Pass your own to see what the render reports.
  OSStatus Render(Stereo& out, UInt32 frames, AudioUnitRenderActionFlags* flags = nullptr) {
    AudioUnitRenderActionFlags f = 0;
    AudioTimeStamp ts{};
    ts.mFlags = kAudioTimeStampSampleTimeValid;
    return AudioUnitRender(unit(), flags ? flags : &f, &ts, 0, frames, out.list);
  }
  float Param(AudioUnitParameterID id, AudioUnitScope scope = kAudioUnitScope_Global) {
    // Starts at a value no test sets, so a failed read is not mistaken for a real parameter.
    AudioUnitParameterValue v = -99.f;
    EXPECT_EQ(AudioUnitGetParameter(unit(), id, scope, 0, &v), noErr);
    return v;
  }

  ComponentInstanceRecord record_{};
};

TEST_F(AUBaseTest, EntryAnswersVersionCanDoAndRefusesUnknownSelectors) {
  EXPECT_EQ(CallComponentVersion(unit()), 0x00010002);
  EXPECT_EQ(CallComponentCanDo(unit(), kAudioUnitRenderSelect), 1);
  EXPECT_EQ(CallComponentCanDo(unit(), kComponentVersionSelect), 1);
  EXPECT_EQ(CallComponentCanDo(unit(), 0x55), 0);
  // The same unknown selector gets 0 when asked about, but an error when called.
  EXPECT_EQ(qvau_detail::Call(unit(), SInt16(0x55)), badComponentSelector);
  // Too few arguments for a selector is refused, not read past.
  EXPECT_EQ(qvau_detail::Call(unit(), kAudioUnitGetPropertySelect, UInt32(0)), kAudio_ParamError);
  // Setting a parameter takes an id, scope, element, value and offset. Two arguments fall short of
  // that.
  EXPECT_EQ(qvau_detail::Call(unit(), kAudioUnitSetParameterSelect, UInt32(0), UInt32(0)),
            kAudio_ParamError);
  EXPECT_EQ(Entry(nullptr, record_.storage), kAudio_ParamError);
}

TEST_F(AUBaseTest, ClosingInEveryOrderIsSafe) {
  // Close while initialized runs the cleanup once and deletes the unit.
  ASSERT_EQ(AudioUnitInitialize(unit()), noErr);
  // The unit is still initialized here, so the close has to clean up before it deletes. Both
  // counters go from 0 to 1, and storage becomes null so that later calls can recognize a closed
  // instance.
  EXPECT_EQ(CallComponentClose(unit()), noErr);
  EXPECT_EQ(gCleanups, 1);
  EXPECT_EQ(gDestroyed, 1);
  EXPECT_EQ(record_.storage, nullptr);
  // Everything after close is refused; a second close does nothing.
  EXPECT_EQ(CallComponentClose(unit()), noErr);
  EXPECT_EQ(AudioUnitInitialize(unit()), badComponentInstance);
  EXPECT_EQ(CallComponentVersion(unit()), badComponentInstance);
  EXPECT_EQ(gDestroyed, 1);
  // Open again, uninitialize without initialize, initialize twice, close.
  ASSERT_EQ(CallComponentOpen(unit()), noErr);
  // Accepted although there is nothing to undo, and the cleanup does not run: the counter stays at
  // 1.
  EXPECT_EQ(AudioUnitUninitialize(unit()), noErr);
  EXPECT_EQ(gCleanups, 1);
  EXPECT_EQ(AudioUnitInitialize(unit()), noErr);
  // Initializing twice succeeds but does not nest. One uninitialize is enough, and it runs the
  // cleanup once, from 1 to 2.
  EXPECT_EQ(AudioUnitInitialize(unit()), noErr);
  EXPECT_EQ(AudioUnitUninitialize(unit()), noErr);
  EXPECT_EQ(gCleanups, 2);
  // Already uninitialized, so this close deletes the unit without a further cleanup.
  EXPECT_EQ(CallComponentClose(unit()), noErr);
  EXPECT_EQ(gCleanups, 2);
  EXPECT_EQ(gDestroyed, 2);
  // A constructor that fails leaves the instance closed.
  gThrowInConstructor = true;
  EXPECT_EQ(CallComponentOpen(unit()), memFullErr);
  EXPECT_EQ(record_.storage, nullptr);
  gThrowInConstructor = false;
  // Shows that a failed open does not block the next one, and leaves TearDown a unit to close.
  ASSERT_EQ(CallComponentOpen(unit()), noErr);
}

// A thrown OSStatus becomes the result unchanged, while a failed allocation is translated to
// memFullErr. An exception that escaped would end up in host code that does not expect it.
TEST_F(AUBaseTest, NoExceptionLeavesTheEntry) {
  EXPECT_EQ(AudioUnitSetParameter(unit(), 98, kAudioUnitScope_Global, 0, 1.f, 0), -1234);
  EXPECT_EQ(AudioUnitSetParameter(unit(), 99, kAudioUnitScope_Global, 0, 1.f, 0), memFullErr);
}

TEST_F(AUBaseTest, PropertiesAreCheckedForScopeSizeAndPointers) {
  UInt32 size = 0;
  Boolean writable = true;
  EXPECT_EQ(AudioUnitGetPropertyInfo(unit(), kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0,
                                     &size, &writable),
            noErr);
  // The latency is a Float64, hence 8 bytes. The info call reports this without reading the value.
  EXPECT_EQ(size, 8u);
  EXPECT_FALSE(writable);
  EXPECT_EQ(AudioUnitGetPropertyInfo(unit(), kAudioUnitProperty_Latency, kAudioUnitScope_Group, 0,
                                     &size, &writable),
            kAudioUnitErr_InvalidScope);
  // An unknown property is told apart from a known one asked in the wrong scope, just above, and
  // from a known one asked on an element that does not exist, just below.
  EXPECT_EQ(AudioUnitGetPropertyInfo(unit(), 12345, kAudioUnitScope_Global, 0, &size, &writable),
            kAudioUnitErr_InvalidProperty);
  EXPECT_EQ(AudioUnitGetPropertyInfo(unit(), kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input,
                                     1, &size, &writable),
            kAudioUnitErr_InvalidElement);
  // Null outputs of the info call are allowed.
  EXPECT_EQ(AudioUnitGetPropertyInfo(unit(), kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0,
                                     nullptr, nullptr),
            noErr);

  // Zero differs from the real tail of 0.5, so the check after the undersized read proves that
  // nothing was written.
  Float64 tail = 0;
  size = 4;  // too small: refused, nothing written
  EXPECT_EQ(AudioUnitGetProperty(unit(), kAudioUnitProperty_TailTime, kAudioUnitScope_Global, 0,
                                 &tail, &size),
            kAudioUnitErr_InvalidPropertyValue);
  EXPECT_EQ(tail, 0.0);
  // The size pointer is required even with a good data pointer. The reverse is allowed: null data
  // with a size pointer is a size query and answers 8.
  EXPECT_EQ(AudioUnitGetProperty(unit(), kAudioUnitProperty_TailTime, kAudioUnitScope_Global, 0,
                                 &tail, nullptr),
            kAudio_ParamError);
  size = 0;
  EXPECT_EQ(AudioUnitGetProperty(unit(), kAudioUnitProperty_TailTime, kAudioUnitScope_Global, 0,
                                 nullptr, &size),
            noErr);
  EXPECT_EQ(size, 8u);
  EXPECT_EQ(AudioUnitGetProperty(unit(), kAudioUnitProperty_TailTime, kAudioUnitScope_Global, 0,
                                 &tail, &size),
            noErr);
  EXPECT_EQ(tail, 0.5);

  // Writes: read-only refused, null data refused, wrong sizes refused.
  const Float64 latency = 1;
  // The data and the size are both correct here, so the refusal can only come from the property
  // being read-only.
  EXPECT_EQ(AudioUnitSetProperty(unit(), kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0,
                                 &latency, 8),
            kAudioUnitErr_PropertyNotWritable);
  EXPECT_EQ(AudioUnitSetProperty(unit(), kAudioUnitProperty_MaximumFramesPerSlice,
                                 kAudioUnitScope_Global, 0, nullptr, 4),
            kAudio_ParamError);
  // Eight bytes for a four-byte property. A size that is too large is refused just like one that
  // is too small.
  const UInt64 wide = 512;
  EXPECT_EQ(AudioUnitSetProperty(unit(), kAudioUnitProperty_MaximumFramesPerSlice,
                                 kAudioUnitScope_Global, 0, &wide, 8),
            kAudioUnitErr_InvalidPropertyValue);
  // The right size this time, so it is the value that is refused: a slice of no frames is not
  // accepted.
  const UInt32 zero = 0;
  EXPECT_EQ(AudioUnitSetProperty(unit(), kAudioUnitProperty_MaximumFramesPerSlice,
                                 kAudioUnitScope_Global, 0, &zero, 4),
            kAudioUnitErr_InvalidPropertyValue);

  // Room for two entries, though the unit has one. The size must come back as the bytes written,
  // one AUChannelInfo, and not as the bytes offered.
  AUChannelInfo infos[2] = {};
  size = sizeof infos;
  EXPECT_EQ(AudioUnitGetProperty(unit(), kAudioUnitProperty_SupportedNumChannels,
                                 kAudioUnitScope_Global, 0, infos, &size),
            noErr);
  EXPECT_EQ(size, sizeof(AUChannelInfo));
  EXPECT_EQ(infos[0].inChannels, 2);
  EXPECT_EQ(infos[0].outChannels, 2);
  // No custom view is announced by default.
  EXPECT_EQ(AudioUnitGetPropertyInfo(unit(), kAudioUnitProperty_GetUIComponentList,
                                     kAudioUnitScope_Global, 0, &size, nullptr),
            kAudioUnitErr_InvalidProperty);
}

TEST_F(AUBaseTest, ParametersInfoAndValueStrings) {
  EXPECT_FLOAT_EQ(Param(0), 1.f);
  // Parameter 0 was given its value in the constructor, so it reads 1 before any host write.
  // Parameter 1 gets its first explicit value here.
  EXPECT_EQ(AudioUnitSetParameter(unit(), 1, kAudioUnitScope_Global, 0, 1.f, 0), noErr);
  EXPECT_EQ(Param(1), 1.f);
  // Indexed: no id 2; another element or scope of the global parameters fails.
  EXPECT_EQ(AudioUnitSetParameter(unit(), 2, kAudioUnitScope_Global, 0, 1.f, 0),
            kAudioUnitErr_InvalidParameter);
  // Id 0 is valid in both of these calls, so the element and then the scope must be what is
  // refused.
  EXPECT_EQ(AudioUnitSetParameter(unit(), 0, kAudioUnitScope_Global, 1, 1.f, 0),
            kAudioUnitErr_InvalidElement);
  EXPECT_EQ(AudioUnitSetParameter(unit(), 0, kAudioUnitScope_Group, 0, 1.f, 0),
            kAudioUnitErr_InvalidScope);
  AudioUnitParameterValue v;
  EXPECT_EQ(AudioUnitGetParameter(unit(), 0, kAudioUnitScope_Global, 0, nullptr), kAudio_ParamError);
  // The input scope is not indexed: id 5 does not exist until it is first set, so this read fails,
  // while the same read after the write below succeeds.
  EXPECT_EQ(AudioUnitGetParameter(unit(), 5, kAudioUnitScope_Input, 0, &v),
            kAudioUnitErr_InvalidParameter);
  // Input scope elements take any id.
  EXPECT_EQ(AudioUnitSetParameter(unit(), 5, kAudioUnitScope_Input, 0, 3.f, 0), noErr);
  EXPECT_EQ(Param(5, kAudioUnitScope_Input), 3.f);

  // Space for four ids is 16 bytes. Two parameters use 2 * 4 = 8 of them, which is the size
  // returned.
  AudioUnitParameterID ids[4] = {};
  UInt32 size = sizeof ids;
  ASSERT_EQ(AudioUnitGetProperty(unit(), kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, 0,
                                 ids, &size),
            noErr);
  EXPECT_EQ(size, 8u);
  EXPECT_EQ(ids[0], 0u);
  EXPECT_EQ(ids[1], 1u);

  AudioUnitParameterInfo info;
  // The size is both input and output and still holds 8 from the list above. Without this reset
  // the structure would not fit and the read would fail.
  size = sizeof info;
  // For this property the element argument carries the parameter id, here 1, and not an element
  // number.
  ASSERT_EQ(AudioUnitGetProperty(unit(), kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, 1,
                                 &info, &size),
            noErr);
  // The caller owns the name: the base adds the release flag.
  EXPECT_TRUE(info.flags & kAudioUnitParameterFlag_CFNameRelease);
  EXPECT_STREQ(CFStringGetCStringPtr(info.cfNameString, kCFStringEncodingUTF8), "Mode");
  CFRelease(info.cfNameString);
  EXPECT_EQ(AudioUnitGetProperty(unit(), kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, 7,
                                 &info, &size),
            kAudioUnitErr_InvalidParameter);

  // As with the parameter info, the element argument is the parameter id. The array is owned by
  // the caller and released after the count is checked.
  CFArrayRef strings = nullptr;
  size = sizeof strings;
  ASSERT_EQ(AudioUnitGetProperty(unit(), kAudioUnitProperty_ParameterValueStrings,
                                 kAudioUnitScope_Global, 1, &strings, &size),
            noErr);
  EXPECT_EQ(CFArrayGetCount(strings), 2);
  CFRelease(strings);
  EXPECT_EQ(AudioUnitGetProperty(unit(), kAudioUnitProperty_ParameterValueStrings,
                                 kAudioUnitScope_Global, 0, &strings, &size),
            kAudioUnitErr_InvalidProperty);
}

// Starts from the unit's own default format, which is accepted, and changes one property at a time
// so that each refusal has a single cause. The second half shows that channel counts are compared
// at initialization and that formats are locked afterwards.
TEST_F(AUBaseTest, StreamFormatsAreValidatedAndFixedWhileInitialized) {
  AudioStreamBasicDescription f{};
  UInt32 size = sizeof f;
  ASSERT_EQ(AudioUnitGetProperty(unit(), kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0,
                                 &f, &size),
            noErr);
  EXPECT_EQ(f.mChannelsPerFrame, 2u);
  EXPECT_EQ(f.mSampleRate, 44100.0);
  EXPECT_TRUE(f.mFormatFlags & kAudioFormatFlagIsNonInterleaved);

  AudioStreamBasicDescription interleaved = f;
  interleaved.mFormatFlags &= ~kAudioFormatFlagIsNonInterleaved;
  AudioStreamBasicDescription integer = f;
  // Replaces the whole flag set, so the float flag goes away while the layout stays
  // non-interleaved.
  integer.mFormatFlags = kAudioFormatFlagIsSignedInteger | kAudioFormatFlagIsNonInterleaved;
  AudioStreamBasicDescription noRate = f;
  noRate.mSampleRate = 0;
  AudioStreamBasicDescription nanRate = f;
  // NaN needs a case of its own: a comparison such as rate <= 0 is false for it and would let it
  // through.
  nanRate.mSampleRate = std::nan("");
  for (const auto& bad : {interleaved, integer, noRate, nanRate})
    EXPECT_EQ(AudioUnitSetProperty(unit(), kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0,
                                   &bad, sizeof bad),
              kAudioUnitErr_FormatNotSupported);
  EXPECT_EQ(AudioUnitSetProperty(unit(), kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0,
                                 &f, sizeof f - 1),
            kAudioUnitErr_InvalidPropertyValue);
  // The format itself is good and the scope is wrong: streams belong to the input and output
  // scopes.
  EXPECT_EQ(AudioUnitSetProperty(unit(), kAudioUnitProperty_StreamFormat, kAudioUnitScope_Global, 0,
                                 &f, sizeof f),
            kAudioUnitErr_InvalidScope);

  // A 1-channel input does not match the {2, 2} configuration.
  AudioStreamBasicDescription mono = QVCanonicalAUFormat(48000, 1);
  // One channel is accepted as a format on its own. The pair of one in and two out is judged when
  // the unit initializes, which then fails and leaves the formats open to change.
  ASSERT_EQ(AudioUnitSetProperty(unit(), kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0,
                                 &mono, sizeof mono),
            noErr);
  EXPECT_EQ(AudioUnitInitialize(unit()), kAudioUnitErr_FormatNotSupported);
  // Sets the output rate alone and keeps its two channels. With the stereo input format set next,
  // both sides stand at 48000 Hz and two channels before the unit initializes.
  const Float64 rate = 48000;
  ASSERT_EQ(AudioUnitSetProperty(unit(), kAudioUnitProperty_SampleRate, kAudioUnitScope_Output, 0,
                                 &rate, sizeof rate),
            noErr);
  AudioStreamBasicDescription stereo = QVCanonicalAUFormat(48000, 2);
  ASSERT_EQ(AudioUnitSetProperty(unit(), kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0,
                                 &stereo, sizeof stereo),
            noErr);
  ASSERT_EQ(AudioUnitInitialize(unit()), noErr);
  Boolean writable = true;
  EXPECT_EQ(AudioUnitGetPropertyInfo(unit(), kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input,
                                     0, &size, &writable),
            noErr);
  EXPECT_FALSE(writable);
  // Even writing the format that is already in place is refused while initialized.
  EXPECT_EQ(AudioUnitSetProperty(unit(), kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0,
                                 &stereo, sizeof stereo),
            kAudioUnitErr_PropertyNotWritable);
}

// Walks through the refusals in the order a host would meet them: not initialized, no input
// connected, too many frames, badly shaped output, and finally an error from the input itself.
TEST_F(AUBaseTest, RenderPullsTheInputAndChecksItsArguments) {
  Input input;
  Stereo out(64);
  EXPECT_EQ(Render(out, 64), kAudioUnitErr_Uninitialized);
  ASSERT_EQ(AudioUnitInitialize(unit()), noErr);
  EXPECT_EQ(Render(out, 64), kAudioUnitErr_NoConnection);
  Connect(input);
  ASSERT_EQ(AudioUnitSetParameter(unit(), 0, kAudioUnitScope_Global, 0, 2.f, 0), noErr);
  AudioUnitRenderActionFlags flags = 0;
  ASSERT_EQ(Render(out, 64, &flags), noErr);
  EXPECT_EQ(input.calls, 1);
  EXPECT_EQ(input.lastFrames, 64u);
  // The first channel gives 0.25 * 2 = 0.5 and the second 0.5 * 2 = 1. Checking the last frame of
  // one and the first of the other covers both ends of the block.
  EXPECT_FLOAT_EQ(out.ch[0][63], 0.5f);
  EXPECT_FLOAT_EQ(out.ch[1][0], 1.0f);
  EXPECT_EQ(flags & kAudioUnitRenderAction_OutputIsSilence, 0u);

  // More frames than the maximum: refused before the input is asked.
  UInt32 max = 0, size = 4;
  ASSERT_EQ(AudioUnitGetProperty(unit(), kAudioUnitProperty_MaximumFramesPerSlice,
                                 kAudioUnitScope_Global, 0, &max, &size),
            noErr);
  EXPECT_EQ(max, AUBase::kDefaultMaxFramesPerSlice);
  // One frame over the limit, with buffers really that long, so the frame count is the sole reason
  // to refuse.
  Stereo big(max + 1);
  EXPECT_EQ(Render(big, max + 1), kAudioUnitErr_TooManyFramesToProcess);
  EXPECT_EQ(input.calls, 1);
  // The render error is also kept for a host that asks later. The start value of 0 ensures that
  // the code comes from the property.
  OSStatus last = 0;
  size = sizeof last;
  ASSERT_EQ(AudioUnitGetProperty(unit(), kAudioUnitProperty_LastRenderError, kAudioUnitScope_Global,
                                 0, &last, &size),
            noErr);
  EXPECT_EQ(last, kAudioUnitErr_TooManyFramesToProcess);
  // A larger maximum reallocates while initialized.
  const UInt32 larger = max + 100;
  ASSERT_EQ(AudioUnitSetProperty(unit(), kAudioUnitProperty_MaximumFramesPerSlice,
                                 kAudioUnitScope_Global, 0, &larger, 4),
            noErr);
  // The same request now succeeds without initializing again, and the input is asked for the
  // second time.
  EXPECT_EQ(Render(big, max + 1), noErr);
  EXPECT_EQ(input.calls, 2);

  // Buffers too short, the wrong count, another bus, and an input failure.
  Stereo shortOut(64);
  // 252 bytes where 64 frames need 256, and in the second buffer alone, so a check of the first
  // buffer would miss it.
  shortOut.list->mBuffers[1].mDataByteSize = 63 * 4;
  EXPECT_EQ(Render(shortOut, 64), kAudio_ParamError);
  Stereo mono(64);
  mono.list->mNumberBuffers = 1;
  EXPECT_EQ(Render(mono, 64), kAudio_ParamError);
  AudioUnitRenderActionFlags f = 0;
  AudioTimeStamp ts{};
  // The effect has one output bus, so bus 1 does not exist.
  EXPECT_EQ(AudioUnitRender(unit(), &f, &ts, 1, 64, out.list), kAudioUnitErr_InvalidElement);
  EXPECT_EQ(AudioUnitRender(unit(), nullptr, &ts, 0, 64, out.list), kAudio_ParamError);
  // The callback's own status reaches the host unchanged instead of being replaced by a general
  // render error.
  input.answer = -77;
  EXPECT_EQ(Render(out, 64), -77);
}

TEST_F(AUBaseTest, RenderFillsTheUnitsOwnBuffersAndTakesTheHostsInput) {
  Input input;
  input.ownBuffers = true;
  ASSERT_EQ(AudioUnitInitialize(unit()), noErr);
  Connect(input);
  // No memory for the output, together with host-owned input: neither end of this render uses the
  // buffers that the other side would normally offer.
  Stereo out(32, false);
  ASSERT_EQ(Render(out, 32), noErr);
  ASSERT_NE(out.list->mBuffers[0].mData, nullptr);
  EXPECT_EQ(out.list->mBuffers[0].mDataByteSize, 32u * 4);
  // The second channel's input is 0.25 * 2 = 0.5, and the gain is still 1.
  EXPECT_FLOAT_EQ(static_cast<float*>(out.list->mBuffers[1].mData)[31], 0.5f);
  // Bypass copies the input.
  const UInt32 on = 1;
  ASSERT_EQ(AudioUnitSetProperty(unit(), kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0,
                                 &on, 4),
            noErr);
  // A gain of 2 would turn the input of 0.25 into 0.5, so reading 0.25 below proves that the
  // effect was skipped.
  ASSERT_EQ(AudioUnitSetParameter(unit(), 0, kAudioUnitScope_Global, 0, 2.f, 0), noErr);
  Stereo out2(32);
  ASSERT_EQ(Render(out2, 32), noErr);
  EXPECT_FLOAT_EQ(out2.ch[0][0], 0.25f);
}

// Rendering runs on the host's audio thread, where an allocation may block. Initialization, the
// connection and the test's own buffers therefore come before the counter, and both ways of
// supplying output are covered.
TEST_F(AUBaseTest, RenderAllocatesNothing) {
  Input input;
  ASSERT_EQ(AudioUnitInitialize(unit()), noErr);
  Connect(input);
  Stereo out(512);
  Stereo own(512, false);
  qvtest::ScopedAllocationCounter counter;
  for (int i = 0; i < 10; ++i) {
    ASSERT_EQ(Render(out, 512), noErr);
    ASSERT_EQ(Render(own, 512), noErr);
    // The render filled in the unit's own addresses. They must be null again, or the next pass
    // would treat them as buffers given by the host and no longer test that path.
    own.list->mBuffers[0].mData = own.list->mBuffers[1].mData = nullptr;
  }
  EXPECT_EQ(counter.count(), 0u);
}

// Adds the state and preset calls to the same fixture, together with the reference counting that
// goes with them.
class AUBaseStateTest : public AUBaseTest {
 protected:
  // The caller owns the dictionary returned and must release it. It stays null if the unit
  // refuses.
  CFPropertyListRef Save() {
    CFPropertyListRef state = nullptr;
    UInt32 size = sizeof state;
    EXPECT_EQ(AudioUnitGetProperty(unit(), kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0,
                                   &state, &size),
              noErr);
    return state;
  }
  // The property value is the reference itself, so its address is passed. Ownership stays with the
  // caller, who still releases the state afterwards.
  OSStatus Restore(CFPropertyListRef state) {
    return AudioUnitSetProperty(unit(), kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0,
                                &state, sizeof state);
  }
  std::string PresetName() {
    AUPreset preset{};
    UInt32 size = sizeof preset;
    EXPECT_EQ(AudioUnitGetProperty(unit(), kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global,
                                   0, &preset, &size),
              noErr);
    // The characters belong to the CFString, so they are copied into name before the string is
    // released.
    std::string name = CFStringGetCStringPtr(preset.presetName, kCFStringEncodingUTF8);
    CFRelease(preset.presetName);
    return name;
  }
  void SetPresetName(const char* name) {
    // A negative number marks a user preset, which is identified by its name and not by an index
    // into factory presets.
    AUPreset preset{-1, CFStringCreateWithCString(nullptr, name, kCFStringEncodingUTF8)};
    EXPECT_EQ(AudioUnitSetProperty(unit(), kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global,
                                   0, &preset, sizeof preset),
              noErr);
    // Drops the test's reference at once. The unit has to hold its own for the name to be readable
    // later.
    CFRelease(preset.presetName);
  }
};

TEST_F(AUBaseStateTest, StateRoundTripsThroughAFile) {
  // 0.125, 1 and -3 are exact in binary floating point, so the restored values can be compared
  // with == after the trip through the file.
  ASSERT_EQ(AudioUnitSetParameter(unit(), 0, kAudioUnitScope_Global, 0, 0.125f, 0), noErr);
  ASSERT_EQ(AudioUnitSetParameter(unit(), 1, kAudioUnitScope_Global, 0, 1.f, 0), noErr);
  // Not a global parameter: the state must cover the elements of the other scopes too.
  ASSERT_EQ(AudioUnitSetParameter(unit(), 7, kAudioUnitScope_Output, 0, -3.f, 0), noErr);
  // The name holds a non-ASCII character in UTF-8, so a file writer or reader that mangles text
  // would be noticed.
  SetPresetName("M\xC3\xBCnchen Hall");
  CFPropertyListRef state = Save();
  SInt32 type = 0;
  // CFNumber has no unsigned type, so the code is read as a signed 32-bit number and converted
  // back to OSType for the comparison.
  ASSERT_TRUE(CFNumberGetValue(static_cast<CFTypeRef>(CFDictionaryGetValue(state, CFSTR("subtype"))),
                               kCFNumberSInt32Type, &type));
  EXPECT_EQ(OSType(type), FourCharCode("gain"));
  // The process id keeps test runs that share a temporary folder from overwriting each other's
  // file.
  const std::string path =
      ::testing::TempDir() + "qv_au_base_state_" + std::to_string(::getpid()) + ".aupreset";
  ASSERT_TRUE(QVCFPropertyListWriteToFile(state, path.c_str()));
  CFRelease(state);

  // A fresh unit restores everything.
  ASSERT_EQ(CallComponentClose(unit()), noErr);
  ASSERT_EQ(CallComponentOpen(unit()), noErr);
  // Back at the constructor's value, which proves that the 0.125 found later came from the file
  // and did not survive in memory.
  EXPECT_EQ(Param(0), 1.f);
  CFPropertyListRef loaded = QVCFPropertyListCreateFromFile(path.c_str());
  // Removed before the first assertion on the loaded state, so a failure does not leave the file
  // behind.
  std::remove(path.c_str());
  ASSERT_NE(loaded, nullptr);
  ASSERT_EQ(Restore(loaded), noErr);
  // Released before the values are checked, so the unit cannot depend on the dictionary it was
  // restored from.
  CFRelease(loaded);
  EXPECT_EQ(Param(0), 0.125f);
  EXPECT_EQ(Param(1), 1.f);
  EXPECT_EQ(Param(7, kAudioUnitScope_Output), -3.f);
  EXPECT_EQ(PresetName(), "M\xC3\xBCnchen Hall");
}

// The good state holds a gain of 0.75 while the unit is then moved to 0.5 and named "kept". A
// restore that applied part of a damaged state before finding the fault would show as 0.75 or as
// another name.
TEST_F(AUBaseStateTest, DamagedStatesChangeNothing) {
  ASSERT_EQ(AudioUnitSetParameter(unit(), 0, kAudioUnitScope_Global, 0, 0.75f, 0), noErr);
  CFPropertyListRef good = Save();
  ASSERT_EQ(AudioUnitSetParameter(unit(), 0, kAudioUnitScope_Global, 0, 0.5f, 0), noErr);
  SetPresetName("kept");

  // Copies the good state and changes a single key, or removes it when value is null, so every
  // case has one fault. The caller owns the copy.
  auto damaged = [&](const char* key, CFTypeRef value) {
    CFMutableDictionaryRef d = CFDictionaryCreateMutableCopy(nullptr, 0, good);
    if (value) CFDictionarySetValue(d, QVCFStringMakeConstant(key), value);
    else CFDictionaryRemoveValue(d, QVCFStringMakeConstant(key));
    return d;
  };
  // A value obtained from the dictionary is borrowed: it lives as long as good does and must not
  // be released on its own.
  CFDataRef data = static_cast<CFTypeRef>(CFDictionaryGetValue(good, CFSTR("data")));
  const std::vector<UInt8> bytes(CFDataGetBytePtr(data), CFDataGetBytePtr(data) + CFDataGetLength(data));
  const SInt32 one = 1, otherMaker = SInt32(FourCharCode("Othr"));
  std::vector<CFTypeRef> values;
  values.push_back(CFDataCreate(nullptr, bytes.data(), CFIndex(bytes.size() - 1)));  // truncated
  std::vector<UInt8> longer = bytes;
  longer.push_back(0);
  values.push_back(CFDataCreate(nullptr, longer.data(), CFIndex(longer.size())));    // trailing
  std::vector<UInt8> badId = bytes;
  // Index 15 is the last byte of the four-byte id that starts at index 12. The length is
  // unchanged, so the id and not the size must cause the refusal.
  badId[8 + 4 + 3] = 0x40;  // first global id: 64, not a parameter of the unit
  values.push_back(CFDataCreate(nullptr, badId.data(), CFIndex(badId.size())));
  values.push_back(CFNumberCreate(nullptr, kCFNumberSInt32Type, &one));              // data as number
  values.push_back(CFNumberCreate(nullptr, kCFNumberSInt32Type, &one));              // version 1
  values.push_back(CFNumberCreate(nullptr, kCFNumberSInt32Type, &otherMaker));
  values.push_back(CFNumberCreate(nullptr, kCFNumberSInt32Type, &one));              // name as number
  // Matched with values by index, seven of each. Whoever adds a damaged value must add its key at
  // the same position.
  const char* keys[] = {"data", "data", "data", "data", "version", "manufacturer", "name"};
  // Also: no dictionary at all, and a dictionary missing its type.
  std::vector<CFTypeRef> states;
  for (std::size_t i = 0; i < values.size(); ++i) states.push_back(damaged(keys[i], values[i]));
  states.push_back(damaged("type", nullptr));
  // The extra retain balances the release that the loop below gives every state, since data is
  // only borrowed from good.
  states.push_back(CFRetain(data));
  // All states go to the same unit one after another, so a change let through by one of them would
  // also be seen in the rounds that follow.
  for (CFTypeRef state : states) {
    EXPECT_EQ(Restore(state), kAudioUnitErr_InvalidPropertyValue);
    EXPECT_EQ(Param(0), 0.5f);
    EXPECT_EQ(PresetName(), "kept");
  }
  // The dictionaries and the values put into them were created separately, so both lists are
  // released.
  for (CFTypeRef s : states) CFRelease(s);
  for (CFTypeRef v : values) CFRelease(v);
  CFRelease(good);
}

}  // namespace

namespace {

// Records what reaches the host, in order of arrival. The callbacks are static because the
// component calls take plain function pointers; refCon leads back to the object.
struct Heard {
  std::vector<std::pair<AudioUnitEventType, float>> events;
  std::vector<AudioUnitPropertyID> properties;
  static void Event(void* refCon, const AudioUnitEvent* e, Float32 value) {
    static_cast<Heard*>(refCon)->events.emplace_back(e->mEventType, value);
  }
  static void Property(void* refCon, AudioUnit, AudioUnitPropertyID id, AudioUnitScope, AudioUnitElement) {
    static_cast<Heard*>(refCon)->properties.push_back(id);
  }
};

TEST_F(AUBaseTest, ViewCallsReachTheHostsListener) {
  Heard heard;
  // The listener is put straight into the instance record, where the view calls look for it, so no
  // listener object is needed and null is passed for it below.
  record_.eventProc = &Heard::Event;
  record_.eventRefCon = &heard;
  const AudioUnitParameter gain{unit(), 0, kAudioUnitScope_Global, 0};
  const AudioUnitEvent begin{kAudioUnitEvent_BeginParameterChangeGesture, gain};
  const AudioUnitEvent end{kAudioUnitEvent_EndParameterChangeGesture, gain};
  EXPECT_EQ(AUEventListenerNotify(nullptr, nullptr, &begin), noErr);
  // One call does two things: it writes the parameter and announces the change, which is the
  // middle one of the three events expected.
  EXPECT_EQ(AUParameterSet(nullptr, nullptr, &gain, 0.5f, 0), noErr);
  EXPECT_EQ(AUEventListenerNotify(nullptr, nullptr, &end), noErr);
  EXPECT_EQ(Param(0), 0.5f);
  // A refused write is not announced.
  const AudioUnitParameter missing{unit(), 7, kAudioUnitScope_Global, 0};
  // The count of three below includes this attempt, so an announcement made before the write was
  // checked would appear as a fourth event.
  EXPECT_EQ(AUParameterSet(nullptr, nullptr, &missing, 1.f, 0), kAudioUnitErr_InvalidParameter);
  ASSERT_EQ(heard.events.size(), 3u);
  EXPECT_EQ(heard.events[0].first, kAudioUnitEvent_BeginParameterChangeGesture);
  EXPECT_EQ(heard.events[1].first, kAudioUnitEvent_ParameterValueChange);
  EXPECT_EQ(heard.events[1].second, 0.5f);
  EXPECT_EQ(heard.events[2].first, kAudioUnitEvent_EndParameterChangeGesture);
  EXPECT_EQ(AUParameterSet(nullptr, nullptr, nullptr, 1.f, 0), kAudio_ParamError);
}

// The property is changed once with the listener in place and once after its removal. The single
// entry in the list must come from the first change, to 256.
TEST_F(AUBaseTest, PropertyListenersHearChangesUntilRemoved) {
  Heard heard;
  ASSERT_EQ(AudioUnitAddPropertyListener(unit(), kAudioUnitProperty_MaximumFramesPerSlice, &Heard::Property,
                                         &heard),
            noErr);
  const UInt32 frames = 256;
  ASSERT_EQ(AudioUnitSetProperty(unit(), kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global,
                                 0, &frames, 4),
            noErr);
  // Removal names the same property, function and user data as the registration did.
  ASSERT_EQ(AudioUnitRemovePropertyListenerWithUserData(unit(), kAudioUnitProperty_MaximumFramesPerSlice,
                                                        &Heard::Property, &heard),
            noErr);
  const UInt32 more = 512;
  ASSERT_EQ(AudioUnitSetProperty(unit(), kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global,
                                 0, &more, 4),
            noErr);
  ASSERT_EQ(heard.properties.size(), 1u);
  EXPECT_EQ(heard.properties[0], kAudioUnitProperty_MaximumFramesPerSlice);
}

}  // namespace
