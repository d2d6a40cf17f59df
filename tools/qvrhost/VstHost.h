// A small VST 2.4 host: loads a plug-in shared object through its exported
// entry, answers the plug-in's callback as a host would and forwards the
// calls a host makes. Used by the command-line host tool, the deliverable's
// tests and the whole-plug-in benchmark.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "aeffect.h"

namespace qvhost {

// What the host saw through its callback: every automate, begin/end-edit and
// display update the plug-in reported. Thread-safe counters only.
struct HostCallbackLog {
  std::atomic<long> automations{0};
  std::atomic<long> beginEdits{0};
  std::atomic<long> endEdits{0};
  std::atomic<long> displayUpdates{0};
};

class VstPlugin {
 public:
  // Loads the shared object at the file path (a bare name is a file in the
  // current folder, not a library search) and creates the effect with a host that answers
  // `hostVersion` to audioMasterVersion. On failure, `ok()` is false and
  // `error()` tells why.
  explicit VstPlugin(const std::string& path, VstIntPtr hostVersion = kVstVersion);
  ~VstPlugin();
  VstPlugin(const VstPlugin&) = delete;
  VstPlugin& operator=(const VstPlugin&) = delete;

  bool ok() const { return effect_ != nullptr; }
  const std::string& error() const { return error_; }
  AEffect* effect() const { return effect_; }
  HostCallbackLog& log() { return log_; }

  VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                     float opt = 0.f);

  // Host-side conveniences.
  void start(float sampleRate, VstInt32 blockSize);  // rate, block size, resume
  void stop();                                       // suspend
  int numParams() const { return effect_ ? effect_->numParams : 0; }
  std::string paramName(VstInt32 index);
  std::string paramDisplay(VstInt32 index);
  std::string paramLabel(VstInt32 index);
  std::string effectName();
  // Index of the parameter whose name matches (case-insensitive), or -1.
  int findParam(const std::string& name);
  // Sets a parameter from its display text through the plug-in's own parser.
  bool setParamFromText(VstInt32 index, const std::string& text);
  void setParam(VstInt32 index, float normalized);
  float getParam(VstInt32 index);
  void processReplacing(float** in, float** out, VstInt32 frames);

  float sampleRate() const { return sampleRate_; }
  VstInt32 blockSize() const { return blockSize_; }

 private:
  static VstIntPtr callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                            void* ptr, float opt);
  std::string text(VstInt32 opcode, VstInt32 index, size_t capacity);

  void* library_ = nullptr;
  AEffect* effect_ = nullptr;
  std::string error_;
  VstIntPtr hostVersion_;
  float sampleRate_ = 44100.f;
  VstInt32 blockSize_ = 512;
  HostCallbackLog log_;
};

}  // namespace qvhost
