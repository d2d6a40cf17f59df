/*
 * Loads a VST plug-in from a shared object, has its entry create the effect and forwards host
 * calls to it. If a construction step fails, effect_ stays null and error_ holds the reason; later
 * calls then do nothing or give zero, empty text or -1. Calls from the plug-in arrive at the
 * static callback, which finds its host through the record's resvd1, or through a shared slot
 * while the entry runs. start() belongs before processing, as it passes on the rate and block size
 * and then resumes the effect.
 */
#include "VstHost.h"

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>

namespace qvhost {

namespace {

typedef AEffect* (*EntryProc)(audioMasterCallback);

// The entry runs before the record can point back at its host, so the host
// being created is handed over through this slot while the entry runs.
std::mutex gCreating;
VstPlugin* gCreatingHost = nullptr;

std::string lower(std::string s) {
  // The unsigned char parameter matters: std::tolower is undefined for negative values other than
  // EOF.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

}  // namespace

VstPlugin::VstPlugin(const std::string& path, VstIntPtr hostVersion) : hostVersion_(hostVersion) {
  // The plug-in is a file: a bare name is one in the current folder, never a
  // library found on the search path.
  const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
  // RTLD_NOW makes unresolved symbols fail here instead of at a later call; RTLD_LOCAL keeps the
  // plug-in's symbols out of libraries loaded after it.
  library_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library_) {
    const char* why = dlerror();
    error_ = why ? why : "cannot load " + path;
    return;
  }
  auto entry = reinterpret_cast<EntryProc>(dlsym(library_, "VSTPluginMain"));
  if (!entry) entry = reinterpret_cast<EntryProc>(dlsym(library_, "main"));
  if (!entry) {
    // library_ stays set on this and the later early returns; the destructor closes it.
    error_ = path + " exports no VST entry";
    return;
  }
  AEffect* effect = nullptr;
  {
    std::lock_guard<std::mutex> lock(gCreating);
    gCreatingHost = this;
    effect = entry(&VstPlugin::callback);
    gCreatingHost = nullptr;
  }
  if (!effect) {
    error_ = "the plug-in created no effect";
    return;
  }
  if (effect->magic != kEffectMagic) {
    error_ = "the plug-in's record has no VST magic";
    return;
  }
  // Must precede effOpen: the slot is empty again by now, so callbacks made while opening find the
  // host only through resvd1.
  effect->resvd1 = reinterpret_cast<VstIntPtr>(this);
  // dispatch() returns 0 while effect_ is null, so this has to be set before effOpen is sent.
  effect_ = effect;
  dispatch(effOpen);
}

VstPlugin::~VstPlugin() {
  if (effect_) {
    dispatch(effMainsChanged, 0, 0);
    dispatch(effClose);
    effect_ = nullptr;
  }
  // Comes last because the effect's code lives in the library and effClose still runs it.
  if (library_) dlclose(library_);
}

VstIntPtr VstPlugin::callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                              void* ptr, float opt) {
  (void)index;
  (void)value;
  (void)opt;
  VstPlugin* host = effect ? reinterpret_cast<VstPlugin*>(effect->resvd1) : nullptr;
  // Covers a null record and one whose resvd1 is still zero, as during the entry call.
  if (!host) host = gCreatingHost;
  switch (opcode) {
    case audioMasterVersion:
      return host ? host->hostVersion_ : kVstVersion;
    case audioMasterGetSampleRate:
      return host ? VstIntPtr(host->sampleRate_) : 0;
    case audioMasterGetBlockSize:
      return host ? host->blockSize_ : 0;
    case audioMasterAutomate:
      if (host) ++host->log_.automations;
      return 0;
    case audioMasterBeginEdit:
      if (host) ++host->log_.beginEdits;
      return 1;
    case audioMasterEndEdit:
      if (host) ++host->log_.endEdits;
      return 1;
    case audioMasterUpdateDisplay:
      if (host) ++host->log_.displayUpdates;
      return 1;
    case audioMasterGetVendorString:
      if (ptr) std::strcpy(static_cast<char*>(ptr), "Quenvale");
      return ptr ? 1 : 0;
    case audioMasterGetProductString:
      if (ptr) std::strcpy(static_cast<char*>(ptr), "qvrhost");
      return ptr ? 1 : 0;
    case audioMasterGetVendorVersion:
      return 1;
    default:
      return 0;
  }
}

VstIntPtr VstPlugin::dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                              float opt) {
  return effect_ ? effect_->dispatcher(effect_, opcode, index, value, ptr, opt) : 0;
}

void VstPlugin::start(float sampleRate, VstInt32 blockSize) {
  // Both fields are stored before anything is dispatched, so a plug-in that asks back during these
  // calls gets the new values.
  sampleRate_ = sampleRate;
  blockSize_ = blockSize;
  dispatch(effSetSampleRate, 0, 0, nullptr, sampleRate);
  dispatch(effSetBlockSize, 0, blockSize);
  dispatch(effMainsChanged, 0, 1);
}

void VstPlugin::stop() { dispatch(effMainsChanged, 0, 0); }

std::string VstPlugin::text(VstInt32 opcode, VstInt32 index, size_t capacity) {
  // Hosts hand out generous buffers; some plug-ins write past the nominal length.
  std::vector<char> buffer(std::max<size_t>(capacity, 256), '\0');
  dispatch(opcode, index, 0, buffer.data());
  // Ends the string even if the plug-in filled the whole buffer.
  buffer.back() = '\0';
  return buffer.data();
}

std::string VstPlugin::paramName(VstInt32 index) { return text(effGetParamName, index, 64); }
std::string VstPlugin::paramDisplay(VstInt32 index) { return text(effGetParamDisplay, index, 64); }
std::string VstPlugin::paramLabel(VstInt32 index) { return text(effGetParamLabel, index, 64); }
std::string VstPlugin::effectName() { return text(effGetEffectName, 0, 64); }

int VstPlugin::findParam(const std::string& name) {
  const std::string wanted = lower(name);
  // With duplicate names the lowest index wins.
  for (int i = 0; i < numParams(); ++i)
    if (lower(paramName(i)) == wanted) return i;
  return -1;
}

bool VstPlugin::setParamFromText(VstInt32 index, const std::string& value) {
  // The dispatcher takes a non-const pointer, so it gets a terminated, writable copy.
  std::vector<char> buffer(value.begin(), value.end());
  buffer.push_back('\0');
  return dispatch(effString2Parameter, index, 0, buffer.data()) != 0;
}

void VstPlugin::setParam(VstInt32 index, float normalized) {
  if (effect_) effect_->setParameter(effect_, index, normalized);
}

float VstPlugin::getParam(VstInt32 index) {
  return effect_ ? effect_->getParameter(effect_, index) : 0.f;
}

void VstPlugin::processReplacing(float** in, float** out, VstInt32 frames) {
  if (effect_) effect_->processReplacing(effect_, in, out, frames);
}

}  // namespace qvhost
