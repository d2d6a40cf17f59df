// The effect: the one object a host drives, directly through the VST 2.4
// interface or through the Audio Unit adapter. It owns the reverb engine, the
// current program (the edit buffer) and the 10 stored programs, and through
// the plug-in base its editor.
//
// Locks. Two critical regions, both re-entrant for their holder, always taken
// in this order: the parameter region, then the engine region.
// - The parameter region serializes every hand-over of values to the engine,
//   the editor's engine queries, and every read and write of the edit buffer,
//   the program list and the program names made through this class. Other
//   threads that read the edit buffer through GetCurrentProgram() hold it with
//   a CParameterLock.
// - The engine region guards the engine's existence, its reconfiguration
//   (resume, suspend, sample rate, block size, quality, precision) and every
//   call into it. The audio thread only tries it (timeout 0) and passes audio
//   through when it is busy; it never waits for either region.
//
// Hand-over. A parameter change never calls the engine on the thread that
// makes it: under the parameter region it stores the value in the edit buffer
// and appends the engine call it asks for to a ring without locks. Whoever
// holds the engine region makes the calls in their order: the audio thread at
// the start of its next block, a reconfiguration before it changes the engine,
// and an editor's engine query when no audio runs (while audio runs, the query
// waits for the next block to make them).
// Program changes and chunk loads parse and copy on their own thread and hand
// every value over the same way.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <boost/filesystem/path.hpp>

#include "CPreset.h"
#include "CPresetContainer.h"
#include "Multiprocessing.h"
#include "ReverbBase.h"
#include "audioeffectx.h"

class AEffEditor;
class TiXmlNode;

namespace Quenvale {
namespace NRV_Reverb {
struct ReflectionStruct;
}
}  // namespace Quenvale

// Requests of the editor-effect exchange channel (NRV_vst::ExchangeData).
enum kExchange : int {
  kExchangeGetReflections = 0,    // size 328, a ReflectionStruct
  kExchangeSetProgramName = 1,    // size 8, a std::string
  kExchangeLoadPresetFile = 2,    // size 8, a boost::filesystem::path
  kExchangeLoadAutoloadFile = 3,  // size 8, a boost::filesystem::path
  kExchangeGetPostEQFreq = 5,     // size 8, two floats (low cut, high cut in Hz)
};

// How a chunk is applied: everything taken (host chunks, the autoload preset)
// or with the user's preset-load preferences honoured (a preset the user loads).
enum KCHUNKACCESS : int {
  kChunkAccessHost = 0,
  kChunkAccessUser = 1,
};

namespace Quenvale {
namespace NRV_Reverb {

// What the effect asks of its editor. The product's editor implements it next
// to its plug-in editor base; an editor without it is only held and deleted.
class INRVEditorLink {
 public:
  // Refresh every control that shows the parameter (tag 154: the program name).
  virtual void setParameter(VstInt32 tag, float normalized) = 0;
  // True while an editor control keeps the two crossovers apart itself.
  virtual bool isDampingChangedByEditControl() = 0;
  // The preset file the current program came from.
  virtual void setCurrentPath(boost::filesystem::path const& path) = 0;

 protected:
  ~INRVEditorLink() = default;
};

}  // namespace NRV_Reverb
}  // namespace Quenvale

class NRV_vst : public AudioEffectX {
 public:
  // The editor refresh tag of the program name.
  static constexpr VstInt32 kProgramNameRefreshTag = 154;
  // Program names towards the host: 24 characters and the NUL.
  static constexpr std::size_t kHostProgramNameLength = 24;
  // Texts read from the host: string2parameter reads at most 64 characters.
  static constexpr std::size_t kHostParameterTextLength = 64;
  // Texts written for the host: a display text and its NUL fit the 64 bytes
  // a generous host gives.
  static constexpr std::size_t kHostDisplayTextLength = 63;

  // How the effect makes and swaps its engine: the engine's own factory,
  // unless a test puts one of its own.
  struct SEngineFactory {
    bool (*CreateAndInit)(CReverbBase** engine, float hostRate, long blockSize, int quality,
                          BitDepth_t bitDepth) = &CReverbBase::CreateAndInit;
    bool (*ChangeBitDepth)(CReverbBase** engine, BitDepth_t bitDepth) = &CReverbBase::ChangeBitDepth;
  };

  // Holds the effect's parameter region: readers of GetCurrentProgram() on
  // other threads than the effect's callers take it around their reads.
  class CParameterLock {
   public:
    explicit CParameterLock(NRV_vst const& effect);
    ~CParameterLock();
    CParameterLock(CParameterLock const&) = delete;
    CParameterLock& operator=(CParameterLock const&) = delete;

   private:
    MPCriticalRegionID m_Region;
    bool m_Held;
  };

  // Throws (std::bad_alloc and the like) when the effect cannot be built;
  // everything built so far is undone first.
  explicit NRV_vst(audioMasterCallback audioMaster);
  ~NRV_vst() override;

  VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                       float opt) override;

  // Audio and engine lifecycle (NRV_vstAudio.cpp).
  void suspend() override;
  void resume() override;
  // The lowest host rate taken (Hz); lower and non-finite rates are refused
  // and the effect keeps its rate.
  static constexpr float kMinSampleRate = 8000.f;
  void setSampleRate(float sampleRate) override;
  void setBlockSize(VstInt32 blockSize) override;
  void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) override;

  // The parameter road (NRV_vstParameter.cpp). Host calls reach tags 0 to 23.
  void setParameter(VstInt32 index, float value) override;
  float getParameter(VstInt32 index) override;
  void setParameterAutomated(VstInt32 index, float value) override;

  // Programs (NRV_vstPrograms.cpp).
  VstInt32 getProgram() override;
  void setProgram(VstInt32 program) override;
  void setProgramName(char* name) override;
  void getProgramName(char* name) override;

  void getParameterLabel(VstInt32 index, char* label) override;
  void getParameterDisplay(VstInt32 index, char* text) override;
  void getParameterName(VstInt32 index, char* text) override;

  // Chunks (NRV_vstChunk.cpp).
  VstInt32 getChunk(void** data, bool isPreset = false) override;
  VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset = false) override;

  bool string2parameter(VstInt32 index, char* text) override;
  bool beginEdit(VstInt32 index) override;
  bool endEdit(VstInt32 index) override;

  bool getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text) override;

  VstInt32 processEvents(VstEvents* events) override;

  bool getEffectName(char* name) override;
  bool getVendorString(char* text) override;
  bool getProductString(char* text) override;
  VstInt32 getVendorVersion() override;
  VstInt32 canDo(char* text) override;
  VstPlugCategory getPlugCategory() override;

  // The accumulating call: the engine adds into the outputs.
  void process(float** inputs, float** outputs, VstInt32 sampleFrames) override;

  // The effect's own operations, in this order.
  virtual void setProgramName(std::string const& name);
  virtual std::string getProgramName() const;
  virtual void setParameterSelf(int tag, float normalized);
  virtual long getNumberPresets();
  virtual void setBlockSizeAndSampleRate(int blockSize, float sampleRate);
  virtual bool getVU(float* in, float* out);
  virtual bool isNewVuAvailable();
  virtual void clearVU();
  virtual void DoVUOutput(float** out, int frames);
  virtual void DoVUInput(float** in, int frames);
  virtual Quenvale::CPreset* GetCurrentProgram();
  virtual bool SetCurrentProgram(Quenvale::CPreset const& program);
  virtual void UpdateAllParameter();
  // The caller holds the parameter region. Always answers false.
  virtual bool UpdateParameter(long tag, Quenvale::CPreset* program);
  virtual bool ExchangeData(kExchange code, void* data, long size);
  // The exchange channel's requests with their own types (each one call of
  // ExchangeData with its code and size):
  // the edit buffer takes the name (code 1);
  bool ExchangeSetProgramName(std::string const& name);
  // the engine appends its early reflections to the list (code 0);
  bool ExchangeGetReflections(Quenvale::NRV_Reverb::ReflectionStruct& reflections);
  // the engine's low-cut and high-cut frequencies in Hz, left as they were
  // when the answer is false (code 5);
  bool ExchangeGetPostEQFreq(float& lowCut, float& highCut);
  // a preset file the user chose is applied as the program (code 2).
  bool ExchangeLoadPresetFile(boost::filesystem::path const& file);
  virtual bool InitPresets();
  virtual bool GetPresetFromXMLElement(Quenvale::CPreset* program, TiXmlNode* presetNode,
                                       KCHUNKACCESS access);
  virtual bool GetChunkFromFxp(std::vector<char>* chunk, boost::filesystem::path const& file);
  virtual void HandleCrossDamping(long tag, float* normalized);

  // 1 when the chunk was applied, 0 otherwise.
  int DoSetChunk(void* data, int size, bool isPreset, KCHUNKACCESS access);

  // Hands an editor to the effect, which owns it from then on (and deletes an
  // earlier one). The constructor does this with the product's editor.
  void AttachEditor(AEffEditor* editor);
  // Replaces the engine factory; for tests. Call before the first resume.
  void SetEngineFactory(SEngineFactory const& factory) { m_EngineFactory = factory; }

 private:
  // Takes a region with an unlimited wait for the scope.
  class CRegionHold {
   public:
    explicit CRegionHold(MPCriticalRegionID region);
    ~CRegionHold();
    CRegionHold(CRegionHold const&) = delete;
    CRegionHold& operator=(CRegionHold const&) = delete;

   private:
    MPCriticalRegionID m_Region;
    bool m_Held;
  };

  // ---- the hand-over of engine calls

  // The engine operations a parameter change asks for.
  enum EEngineOp : int {
    kOpDryLevel,
    kOpWetLevel,
    kOpType,
    kOpDecay,
    kOpRoomSize,
    kOpDiffusion,
    kOpDensity,
    kOpAttack,
    kOpSpread,
    kOpPredelay,
    kOpDamping,
    kOpRoomWidth,
    kOpModulation,
    kOpEcho,
    kOpPostEQOnOff,
    kOpPostEQFreq,
    kOpDryLevelEnable,
    kOpWetLevelEnable,
  };
  struct SEngineCall {
    EEngineOp op;
    float a[5];
  };
  // Room for the calls of many full updates between two blocks.
  static constexpr std::uint32_t kHandOverCapacity = 1024;

  // Appends a call (the caller holds the parameter region). A full ring
  // waits for the audio thread to take calls, or, when it takes none, is
  // emptied into the engine under the engine region.
  void HandOver(EEngineOp op, float a0 = 0.f, float a1 = 0.f, float a2 = 0.f, float a3 = 0.f, float a4 = 0.f);
  // Makes every handed-over call on the engine, each derived part of the
  // engine computed once. The caller holds the engine region. False when the
  // engine's own region was busy (the calls stay for the next time).
  bool ApplyHandedOver();
  // Forgets the handed-over calls (the caller holds both regions), before a
  // new engine gets all values.
  void DropHandedOver();
  // Waits a little, holding no region, for running audio to take the calls
  // handed over before `target` (a head position); true when it did.
  bool WaitForHandOver(std::uint32_t target);
  // How long without a block start means that no audio runs: four of the
  // host's last block intervals and 5 ms for the scheduler's delays, within
  // 5 to 250 ms.
  std::chrono::steady_clock::duration AudioPauseLimit() const;
  // A reconfiguration's start: the engine region taken (waiting) and what was
  // handed over applied first, so that it meets the engine in order.
  void EnterReconfiguration();

  // One block, replacing or adding, under a try of the engine region.
  void ProcessBlock(float** inputs, float** outputs, VstInt32 sampleFrames, bool replacing);
  // The input copied (or added) to the output, a missing right input read as the left one.
  static void PassThrough(float* const in[2], float* const out[2], VstInt32 frames, bool replacing);
  // Creates the engine into m_Engine; an exception counts as a failed creation.
  bool CreateEngine(int quality, BitDepth_t bitDepth);
  // Drops the engine (the caller holds both regions).
  void DeleteEngine();
  // The road of a normalized value: store, keep the crossovers apart, push.
  void ApplyNormalized(long tag, float normalized);
  void SwapPrecision(bool wants64);
  // The tag is one of the host parameters 0 to 23.
  bool IsHostTag(VstInt32 index) const;

  // Construction step 11: "autoload.fxp" from the user folder (NRV_vstChunk.cpp).
  void LoadAutoloadPreset();

  // The editor's side (NRV_vstEditor.cpp); every call is skipped without an editor.
  void CreateEditor();
  void DeleteEditor();
  void EditorSetParameter(long tag, float normalized);
  bool EditorKeepsCrossoversApart();
  void EditorSetCurrentPath(boost::filesystem::path const& path);

  void ConstructionCleanup();

  // Own members.
  CReverbBase* m_Engine = nullptr;
  void (CReverbBase::*m_BlockFunction)(float**, float**, long, bool) = &CReverbBase::DoReverb;
  std::atomic<float> m_InputPeak{0.f};
  std::atomic<float> m_OutputPeak{0.f};
  std::atomic<bool> m_NewPeak{false};
  std::atomic<bool> m_EngineReady{false};
  bool m_BitDepthSwap = false;
  Quenvale::CPreset* m_EditBuffer = nullptr;
  Quenvale::CPresetContainer* m_Programs = nullptr;
  std::vector<char> m_ChunkBuffer;
  // The ring of handed-over calls: slots written before the head that
  // publishes them (the writers hold the parameter region), read before the
  // tail that frees them (the reader holds the engine region).
  SEngineCall m_HandOver[kHandOverCapacity] = {};
  std::atomic<std::uint32_t> m_HandOverHead{0};
  std::atomic<std::uint32_t> m_HandOverTail{0};
  // Set while the audio thread makes handed-over calls, and while an editor
  // query reads the engine: the two never overlap (each sets its own flag,
  // then looks at the other's; the audio thread yields, the query waits).
  std::atomic<bool> m_AudioApplying{false};
  std::atomic<bool> m_QueryReading{false};
  // The thread of the last block, the blocks so far, when a recent one
  // started (the clock is read once per kBlockStampFrames frames or more:
  // the last stamp is at most three blocks older than the last block) and
  // how long blocks take to follow each other (steady clock, nanoseconds);
  // the frames and blocks since the stamp.
  static constexpr std::int64_t kBlockStampFrames = 128;
  std::atomic<std::thread::id> m_AudioThread{};
  std::atomic<std::uint32_t> m_BlockCount{0};
  std::atomic<std::int64_t> m_LastBlockStart{0};
  std::atomic<std::int64_t> m_BlockInterval{0};
  std::atomic<std::int64_t> m_FramesSinceStamp{0};
  std::atomic<std::int64_t> m_BlocksSinceStamp{0};
  MPCriticalRegionID m_ParameterRegion = nullptr;
  MPCriticalRegionID m_EngineRegion = nullptr;

  Quenvale::NRV_Reverb::INRVEditorLink* m_EditorLink = nullptr;
  SEngineFactory m_EngineFactory;
};
