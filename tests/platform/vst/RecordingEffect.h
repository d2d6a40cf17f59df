// A small effect that records every operation the base calls on it, and a
// host callback that records every report the effect makes.
#pragma once

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "aeffeditor.h"
#include "audioeffectx.h"

namespace vsttest {

// The arguments of one host callback. ptr is kept as a bare pointer: what it points to is not
// copied and may be gone when a test looks.
struct HostCall {
  AEffect* effect;
  VstInt32 opcode;
  VstInt32 index;
  VstIntPtr value;
  void* ptr;
  float opt;
};

// The callback is a plain function with no context argument, so its state lives in function-local
// statics shared by every effect and test in the process. Call reset() first, or entries and
// answers of an earlier test remain.
struct HostRecorder {
  static std::vector<HostCall>& calls() {
    static std::vector<HostCall> c;
    return c;
  }
  // Handed out by reference so that a test can assign it. The one value answers every opcode, the
  // version question included.
  static VstIntPtr& answer() {
    static VstIntPtr a = 1;
    return a;
  }
  static VstIntPtr callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                            void* ptr, float opt) {
    // Recorded before answering, so a call that gets 0 as its answer is in the list too.
    calls().push_back({effect, opcode, index, value, ptr, opt});
    return answer();
  }
  static void reset() {
    calls().clear();
    answer() = 1;
  }
};

class RecordingEditor : public AEffEditor {
 public:
  explicit RecordingEditor(AudioEffect* effect, std::vector<std::string>* log)
      : AEffEditor(effect), log_(log) {
    // ERect runs top, left, bottom, right, so this is 800 wide and 600 high.
    rect_ = {0, 0, 600, 800};
  }
  bool getRect(ERect** rect) override {
    log_->push_back("editor.getRect");
    *rect = &rect_;
    return true;
  }
  bool open(void* ptr) override {
    AEffEditor::open(ptr);
    log_->push_back("editor.open");
    return true;
  }
  void close() override {
    AEffEditor::close();
    log_->push_back("editor.close");
  }
  void idle() override { log_->push_back("editor.idle"); }
  bool onKeyDown(VstKeyCode& k) override {
    // to_string writes the byte-sized fields as numbers, not characters: 'a' with no virtual key
    // or modifier gives "editor.keyDown 97 0 0".
    log_->push_back("editor.keyDown " + std::to_string(k.character) + " " +
                    std::to_string(k.virt) + " " + std::to_string(k.modifier));
    return true;
  }
  bool onKeyUp(VstKeyCode& k) override {
    log_->push_back("editor.keyUp " + std::to_string(k.character));
    return true;
  }
  bool setKnobMode(VstInt32 val) override {
    log_->push_back("editor.knobMode " + std::to_string(val));
    return true;
  }

 private:
  std::vector<std::string>* log_;
  ERect rect_;
};

class RecordingEffect : public AudioEffectX {
 public:
  std::vector<std::string> log;
  // Optional flag owned by the test, set by the destructor. It must outlive the effect, whose own
  // log can no longer be read after deletion.
  bool* deleted = nullptr;
  // Makes each operation that goes through rec(), and processReplacing, throw, to show how the
  // caller deals with an effect that fails.
  bool throwEverywhere = false;
  // Far longer than the SDK's nominal 24 characters for program names and 8 for parameter texts.
  // The getters copy it whole with strcpy, so a caller's buffer needs room for its length plus the
  // terminator.
  std::string longText = "0123456789012345678901234567890123456789012345678901234567890123456789";
  std::string effectName = "Quenvale Reverb";
  std::string vendorString = "Quenvale";
  // Four bytes without a terminator. getChunk hands out this array itself, so the pointer is valid
  // only while the effect lives.
  char chunk[4] = {'a', 'b', 'c', 'd'};

  explicit RecordingEffect(audioMasterCallback master) : AudioEffectX(master, 0, 0) {
    setNumPrograms(10);
    setNumParams(24);
    setNumInputs(2);
    setNumOutputs(2);
    canProcessReplacing(true);
    programsAreChunks(true);
    setUniqueID(CCONST('Q', 'V', 'R', 'b'));
  }
  ~RecordingEffect() override {
    if (deleted) *deleted = true;
  }

  // Logs before throwing, so a failing operation is still seen. Whatever follows rec() in an
  // override is then skipped, and output buffers stay unwritten.
  void rec(const std::string& s) {
    log.push_back(s);
    if (throwEverywhere) throw std::runtime_error("effect failure");
  }
  static std::string num(double v) {
    // %g drops trailing zeros and keeps six significant digits: 44100 gives "44100", 0.5 gives
    // "0.5", but 1234567 gives "1.23457e+06".
    char b[32];
    std::snprintf(b, sizeof b, "%g", v);
    return b;
  }

  void open() override { rec("open"); }
  void close() override { rec("close"); }
  void suspend() override { rec("suspend"); }
  void resume() override { rec("resume"); }
  void setSampleRate(float r) override {
    // The base runs before rec(), so its part is done even when rec() throws; setBlockSize and
    // setProgram keep the same order.
    AudioEffectX::setSampleRate(r);
    rec("setSampleRate " + num(r));
  }
  void setBlockSize(VstInt32 s) override {
    AudioEffectX::setBlockSize(s);
    rec("setBlockSize " + num(s));
  }
  void process(float** in, float** out, VstInt32 frames) override {
    rec("process " + num(frames));
    // Adds to the first sample only, whereas processReplacing overwrites with doubled input, so
    // the output tells which of the two ran. Needs one channel and one sample even when frames is
    // 0.
    out[0][0] += in[0][0];
  }
  void processReplacing(float** in, float** out, VstInt32 frames) override {
    // Throws directly because this method leaves no log entry; its only trace is the doubled first
    // channel. Other output channels are left untouched.
    if (throwEverywhere) throw std::runtime_error("audio failure");
    for (VstInt32 i = 0; i < frames; ++i) out[0][i] = 2.f * in[0][i];
  }
  // The value is logged but not stored: getParameter answers 0.5 whatever was set.
  void setParameter(VstInt32 i, float v) override { rec("setParameter " + num(i) + " " + num(v)); }
  float getParameter(VstInt32 i) override {
    rec("getParameter " + num(i));
    return 0.5f;
  }
  void setProgram(VstInt32 p) override {
    AudioEffectX::setProgram(p);
    rec("setProgram " + num(p));
  }
  void setProgramName(char* n) override { rec(std::string("setProgramName ") + n); }
  void getProgramName(char* n) override {
    rec("getProgramName");
    std::strcpy(n, longText.c_str());
  }
  void getParameterLabel(VstInt32 i, char* t) override {
    rec("getParameterLabel " + num(i));
    std::strcpy(t, longText.c_str());
  }
  void getParameterDisplay(VstInt32 i, char* t) override {
    rec("getParameterDisplay " + num(i));
    std::strcpy(t, longText.c_str());
  }
  void getParameterName(VstInt32 i, char* t) override {
    rec("getParameterName " + num(i));
    std::strcpy(t, longText.c_str());
  }
  VstInt32 getChunk(void** data, bool isPreset) override {
    rec(std::string("getChunk ") + (isPreset ? "program" : "bank"));
    *data = chunk;
    return 4;
  }
  VstInt32 setChunk(void* data, VstInt32 size, bool isPreset) override {
    // Built from pointer and size, so the data needs no terminator: the four bytes abcd for a bank
    // log "setChunk abcd bank".
    rec(std::string("setChunk ") + std::string(static_cast<char*>(data), size) +
        (isPreset ? " program" : " bank"));
    return 1;
  }
  bool string2parameter(VstInt32 i, char* text) override {
    // Null text is replaced by "(null)", since appending a null char pointer to a string is
    // undefined.
    rec("string2parameter " + num(i) + " " + (text ? text : "(null)"));
    return true;
  }
  bool getProgramNameIndexed(VstInt32 category, VstInt32 i, char* t) override {
    rec("getProgramNameIndexed " + num(category) + " " + num(i));
    // The same short name for every category and index, whatever longText holds.
    std::strcpy(t, "Hall");
    return true;
  }
  VstInt32 processEvents(VstEvents* e) override {
    rec("processEvents " + num(e->numEvents));
    return 0;
  }
  bool canParameterBeAutomated(VstInt32 i) override {
    rec("canBeAutomated " + num(i));
    return true;
  }
  bool getEffectName(char* t) override {
    rec("getEffectName");
    std::strcpy(t, effectName.c_str());
    return true;
  }
  bool getVendorString(char* t) override {
    rec("getVendorString");
    std::strcpy(t, vendorString.c_str());
    return true;
  }
  bool getProductString(char* t) override {
    rec("getProductString");
    // The product string repeats effectName, so changing that field changes both answers.
    std::strcpy(t, effectName.c_str());
    return true;
  }
  VstInt32 getVendorVersion() override {
    rec("getVendorVersion");
    return 1;
  }
  VstInt32 canDo(char* t) override {
    rec(std::string("canDo ") + t);
    // Only the exact text "2in2out" gets 1; any other question gets 0, which in VST 2 means "don't
    // know" rather than "no".
    return std::strcmp(t, "2in2out") == 0 ? 1 : 0;
  }
  VstPlugCategory getPlugCategory() override {
    rec("getPlugCategory");
    return kPlugCategRoomFx;
  }
  VstInt32 getGetTailSize() override {
    rec("getTailSize");
    return 44100;
  }
  bool setBypass(bool on) override {
    rec(std::string("setBypass ") + (on ? "on" : "off"));
    // Answers false although the call was logged, so a test can tell that the call arrived from
    // what it returned.
    return false;
  }
  VstInt32 startProcess() override {
    rec("startProcess");
    return 1;
  }
  VstInt32 stopProcess() override {
    rec("stopProcess");
    return 1;
  }
  VstInt32 beginSetProgram() override {
    rec("beginSetProgram");
    return 1;
  }
  VstInt32 endSetProgram() override {
    rec("endSetProgram");
    return 1;
  }
  bool setProcessPrecision(VstInt32 p) override {
    rec("setProcessPrecision " + num(p));
    return false;
  }
  VstIntPtr vendorSpecific(VstInt32 a, VstIntPtr b, void*, float) override {
    // The pointer and the float are not logged. The result 7 differs from the 0 and 1 used
    // elsewhere, so it is recognisable when passed back to the host.
    rec("vendorSpecific " + num(a) + " " + num(double(b)));
    return 7;
  }
};

}  // namespace vsttest
