// Test doubles for the effect: temporary preference folders, a host callback
// that records, a recording engine with its factory, and a recording editor.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "NRV_vst.h"
#include "TemporaryUserFolders.h"
#include "ParameterTable.h"
#include "aeffeditor.h"

namespace fxtest {



// ---- host

struct HostCall {
  // Only these three values of a callback are kept; the effect pointer, the value argument and the
  // data pointer are dropped.
  VstInt32 opcode;
  VstInt32 index;
  float opt;
};

// The state sits in function-local statics because the host callback is a plain function with no
// context of its own. It therefore carries over from one test to the next until reset() clears it.
struct Host {
  static std::vector<HostCall>& calls() {
    static std::vector<HostCall> c;
    return c;
  }
  static VstIntPtr& versionAnswer() {
    static VstIntPtr v = 2400;
    return v;
  }
  static void reset() {
    calls().clear();
    versionAnswer() = 2400;
  }
  // Records the call before answering, so version queries show up in calls() too. The version
  // query gets versionAnswer(), which a test can change; every other opcode is answered with 1.
  static VstIntPtr callback(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr, void*, float opt) {
    calls().push_back({opcode, index, opt});
    if (opcode == audioMasterVersion) return versionAnswer();
    return 1;
  }
  static int count(VstInt32 opcode) {
    int n = 0;
    for (auto const& c : calls()) n += c.opcode == opcode;
    return n;
  }
};

// ---- engine

template <typename... A>
std::string Call(char const* name, A... args) {
  // Builds the text that tests compare against: Call("set_Echo", 0.5f, 2.f) gives
  // "set_Echo(0.5,2)". Stream defaults apply, so a bool prints as 1 or 0 and a float with at most
  // six significant digits.
  std::ostringstream s;
  s << name << '(';
  // Empty before the first argument and a comma from then on, so there is no leading or trailing
  // comma.
  char const* sep = "";
  ((s << sep << args, sep = ","), ...);
  s << ')';
  return s.str();
}

// Records every setter call; its block function writes the negated input, so
// that engine output and pass-through tell apart.
class RecordingEngine : public CReverbBase {
 public:
  // Reserving here lets DoReverb note block sizes without allocating.
  explicit RecordingEngine(BitDepth_t d) : depth(d) { blocks.reserve(1024); }

  void DoReverb(float** in, float** out, long n, bool replacing) override {
    // Once the reserved space is full, further blocks are processed but not noted, so
    // blocks.size() stops being a block count.
    if (blocks.size() < blocks.capacity()) blocks.push_back(n);
    // A null right input makes the left channel feed both outputs.
    float* right = in[1] ? in[1] : in[0];
    for (long i = 0; i < n; ++i) {
      // Both inputs are read before either output is written, so the buffers may be processed in
      // place.
      float const l = -in[0][i], r = -right[i];
      // Replacing overwrites, otherwise the result is added: input 0.5 over an output of 0.25
      // gives -0.5 or -0.25.
      out[0][i] = replacing ? l : out[0][i] + l;
      out[1][i] = replacing ? r : out[1][i] + r;
    }
  }
  void DoSilence(float**, float**, long, bool) override {}
  void set_DecayInSec(float v) override { log.push_back(Call("set_DecayInSec", v)); }
  void set_DryLevel(float v) override { log.push_back(Call("set_DryLevel", v)); }
  void set_WetLevel(float v) override { log.push_back(Call("set_WetLevel", v)); }
  void set_Type(int v) override { log.push_back(Call("set_Type", v)); }
  void set_Damping(float a, float b, float c, float d, float e) override {
    log.push_back(Call("set_Damping", a, b, c, d, e));
  }
  void set_RoomSize(float v) override { log.push_back(Call("set_RoomSize", v)); }
  void set_Attack(float v) override { log.push_back(Call("set_Attack", v)); }
  void set_Spread(float v) override { log.push_back(Call("set_Spread", v)); }
  void set_Diffusion(float v) override { log.push_back(Call("set_Diffusion", v)); }
  void set_Density(float v) override { log.push_back(Call("set_Density", v)); }
  void set_Echo(float a, float b) override { log.push_back(Call("set_Echo", a, b)); }
  void set_Predelay(float v) override { log.push_back(Call("set_Predelay", v)); }
  void set_RoomWidth(float v) override { log.push_back(Call("set_RoomWidth", v)); }
  void set_Modulation(float v) override { log.push_back(Call("set_Modulation", v)); }
  // The two frequencies are also stored, so that get_PostEQFreq can hand them back.
  void set_PostEQFreq(float a, float b) override {
    lowCut = a;
    highCut = b;
    log.push_back(Call("set_PostEQFreq", a, b));
  }
  void get_PostEQFreq(float* a, float* b) const override {
    if (a) *a = lowCut;
    if (b) *b = highCut;
  }
  void set_PostEQOnOff(bool a, bool b) override { log.push_back(Call("set_PostEQOnOff", a, b)); }
  void set_Quality(int v) override {
    quality = v;
    log.push_back(Call("set_Quality", v));
  }
  void set_DryLevelEnable(bool v) override { log.push_back(Call("set_DryLevelEnable", v)); }
  void set_WetLevelEnable(bool v) override { log.push_back(Call("set_WetLevelEnable", v)); }
  void set_SampleRate(float v) override {
    rate = v;
    log.push_back(Call("set_SampleRate", v));
  }
  void set_BlockSize(long v) override {
    blockSize = v;
    log.push_back(Call("set_BlockSize", v));
  }
  float get_SampleRate() const override { return rate; }
  long get_BlockSize() const override { return blockSize; }
  int get_Quality() const override { return quality; }
  void suspend() override { log.push_back("suspend()"); }
  BitDepth_t get_bitDepth() const override { return depth; }
  void get_Reflections(Quenvale::NRV_Reverb::ReflectionStruct*) const override {}
  bool ConstructorSucceded() override { return true; }

  // The calls whose text starts with prefix, in order. The effect hands its
  // values over to the next block or engine query: `settle`, when set, makes
  // it apply them first (as the next block would).
  std::vector<std::string> Calls(std::string const& prefix) const {
    // Must run before the log is read, since settling can append entries to it. Code that reads
    // log directly skips this step.
    if (settle) settle();
    std::vector<std::string> out;
    // A plain prefix match: "set_DryLevel" also finds set_DryLevelEnable, while "set_DryLevel("
    // finds only the level itself.
    for (auto const& c : log)
      if (c.compare(0, prefix.size(), prefix) == 0) out.push_back(c);
    return out;
  }
  // Gives an empty string when no call matches.
  std::string Last(std::string const& prefix) const {
    auto all = Calls(prefix);
    return all.empty() ? std::string() : all.back();
  }

  std::function<void()> settle;
  BitDepth_t depth;
  float rate = 0.f;
  long blockSize = 0;
  int quality = 0;
  float lowCut = 0.f, highCut = 0.f;
  std::vector<std::string> log;
  std::vector<long> blocks;
};

// The factory the effect is given in tests: makes recording engines and can
// be told to fail or to throw.
struct Factory {
  static Factory& get() {
    static Factory f;
    return f;
  }
  // Puts every field back to its default. It forgets last but deletes no engine.
  static void reset() { get() = Factory(); }

  static bool CreateAndInit(CReverbBase** engine, float rate, long block, int quality, BitDepth_t depth) {
    Factory& f = get();
    // The old engine goes first, so after a failure or a throw the caller's pointer is null. The
    // caller must pass a valid address holding null or an engine it owns.
    delete *engine;
    *engine = nullptr;
    // Counts attempts, including those that then throw or fail.
    ++f.created;
    // Each flag is cleared before it takes effect and so works once. With both set, the first call
    // throws and the second returns false.
    if (f.throwNext) {
      f.throwNext = false;
      throw std::bad_alloc();
    }
    if (f.failNext) {
      f.failNext = false;
      return false;
    }
    auto* e = new RecordingEngine(depth);
    // Written directly rather than through the setters, so a new engine starts with an empty log.
    e->rate = rate;
    e->quality = quality;
    e->blockSize = f.engineBlockSize >= 0 ? f.engineBlockSize : block;
    *engine = e;
    f.last = e;
    return true;
  }
  static bool ChangeBitDepth(CReverbBase** engine, BitDepth_t depth) {
    // An engine already at the wanted depth is kept, and the answer is false.
    if (!engine || !*engine || (*engine)->get_bitDepth() == depth) return false;
    // The settings are read out now because CreateAndInit deletes this engine before making its
    // successor.
    float const rate = (*engine)->get_SampleRate();
    long const block = (*engine)->get_BlockSize();
    int const quality = (*engine)->get_Quality();
    return CreateAndInit(engine, rate, block, quality, depth);
  }
  static NRV_vst::SEngineFactory table() {
    NRV_vst::SEngineFactory t;
    t.CreateAndInit = &Factory::CreateAndInit;
    t.ChangeBitDepth = &Factory::ChangeBitDepth;
    return t;
  }

  int created = 0;
  bool failNext = false;
  bool throwNext = false;
  long engineBlockSize = -1;  // the host's block size unless set
  // Not owned: valid only while the effect keeps that engine. A failed creation leaves it
  // unchanged, although the engine it points to may have just been deleted.
  RecordingEngine* last = nullptr;
};

// ---- editor

class RecordingEditor : public AEffEditor, public Quenvale::NRV_Reverb::INRVEditorLink {
 public:
  explicit RecordingEditor(AudioEffect* effect, int* deleted = nullptr)
      : AEffEditor(effect), deleted_(deleted) {}
  // The optional counter lets a test see whether and how often an editor was destroyed, after the
  // object itself is gone.
  ~RecordingEditor() override {
    if (deleted_) ++*deleted_;
  }
  // Keeps every refresh in order of arrival, repeats included.
  void setParameter(VstInt32 tag, float value) override { refreshes.push_back({tag, value}); }
  bool isDampingChangedByEditControl() override { return keepsCrossovers; }
  void setCurrentPath(boost::filesystem::path const& p) override { path = p; }
  void idle() override { ++idles; }
  // Counts the call, then still lets the base class do its own closing.
  void close() override {
    ++closes;
    AEffEditor::close();
  }

  int RefreshesOf(VstInt32 tag) const {
    int n = 0;
    for (auto const& r : refreshes) n += r.first == tag;
    return n;
  }

  std::vector<std::pair<VstInt32, float>> refreshes;
  bool keepsCrossovers = false;
  boost::filesystem::path path;
  int idles = 0;
  int closes = 0;

 private:
  // Belongs to the test and must outlive the editor, whose destructor writes to it.
  int* deleted_;
};

}  // namespace fxtest
