// Fuzz target: the product's own Audio Unit state restore
// (QVReverbAU::RestoreState) on states built from arbitrary bytes. The first
// byte chooses what the rest becomes:
//   0: a whole property list (XML), restored when it reads;
//   1: the "vstdata" chunk of the unit's own saved state;
//   2: the "name" of the unit's own saved state (text when it is UTF-8,
//      else data, which the restore must refuse);
//   3: both, the bytes split in the middle.
// A refused state must change nothing: neither the effect's programs nor the
// unit's own parameter values. Whatever is restored must save again as a
// property list that reads back.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzAUInstance.h"
#include "FuzzSupport.h"
#include "QVReverbAU.h"

namespace {

const ComponentDescription kDescription{FourCharCode("aufx"), FourCharCode("QVRb"), FourCharCode("Qnvl"), 0,
                                        0};

// The product's unit opened through its entry, and its effect.
struct Unit : qvfuzz::AUInstance<QVReverbAU> {
  NRV_vst* effect = nullptr;
  Unit() : AUInstance(kDescription) {
    UInt32 size = sizeof effect;
    if (AudioUnitGetProperty(&record, kQVRAUProperty_Effect, kAudioUnitScope_Global, 0, &effect, &size) !=
            noErr ||
        !effect)
      std::abort();
  }
  std::vector<float> Parameters() {
    std::vector<float> values;
    for (AudioUnitParameterID id = 0; id < 24; ++id) {
      AudioUnitParameterValue v = 0.f;
      AudioUnitGetParameter(&record, id, kAudioUnitScope_Global, 0, &v);
      values.push_back(v);
    }
    return values;
  }
};

Unit* gUnit = nullptr;

// The unit's saved state with key set to value (a copy the caller releases).
CFPropertyListRef OwnStateWith(CFStringRef key, CFTypeRef value) {
  CFPropertyListRef own = gUnit->Save();
  CFMutableDictionaryRef state = CFDictionaryCreateMutableCopy(nullptr, 0, own);
  CFRelease(own);
  CFDictionarySetValue(state, key, value);
  return state;
}

CFTypeRef NameValue(uint8_t const* data, std::size_t size) {
  std::string const text(reinterpret_cast<char const*>(data), size);
  CFStringRef name = CFStringCreateWithCString(nullptr, text.c_str(), kCFStringEncodingUTF8);
  if (name && text.find('\0') == std::string::npos) return name;
  if (name) CFRelease(name);
  return CFDataCreate(nullptr, data, CFIndex(size));
}

std::string PlistText(CFPropertyListRef state) {
  CFDataRef xml = CFPropertyListCreateData(nullptr, state, kCFPropertyListXMLFormat_v1_0, 0, nullptr);
  if (!xml) return std::string();
  std::string text(reinterpret_cast<char const*>(CFDataGetBytePtr(xml)), std::size_t(CFDataGetLength(xml)));
  CFRelease(xml);
  return text;
}

std::string Seed(uint8_t mode, std::string const& bytes) { return std::string(1, char(mode)) + bytes; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qvfuzz::UseTemporaryFolders();
  gUnit = new Unit();
  AudioUnitSetParameter(&gUnit->record, 3, kAudioUnitScope_Global, 0, 2.5f, 0);
  gUnit->effect->setProgramName(std::string("Fuzzed"));
  CFPropertyListRef state = gUnit->Save();
  std::string const chunk = qvfuzz::ChunkOf(*gUnit->effect, true);
  std::string const deep = qvfuzz::DeeplyNested(60000);
  std::string const deepPlist = "<?xml version=\"1.0\"?><plist version=\"1.0\">" + qvfuzz::DeeplyNested(30000, "<array>");
  qvfuzz::WriteSeeds({
      Seed(0, PlistText(state)),
      Seed(0, deepPlist),
      Seed(1, chunk),
      Seed(1, "<QuenvaleDocument><QuenvaleReverb>" + deep),
      Seed(2, "Fuzzed program"),
      Seed(2, std::string("\xC3", 1)),
      Seed(3, chunk + "name"),
  });
  CFRelease(state);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (size < 1) return 0;
  uint8_t const mode = data[0] & 3;
  ++data;
  --size;
  CFPropertyListRef state = nullptr;
  switch (mode) {
    case 0: {
      CFDataRef bytes = CFDataCreate(nullptr, data, CFIndex(size));
      state = CFPropertyListCreateWithData(nullptr, bytes, 0, nullptr, nullptr);
      CFRelease(bytes);
      break;
    }
    case 1: {
      CFDataRef chunk = CFDataCreate(nullptr, data, CFIndex(size));
      state = OwnStateWith(CFSTR("vstdata"), chunk);
      CFRelease(chunk);
      break;
    }
    case 2: {
      CFTypeRef name = NameValue(data, size);
      state = OwnStateWith(CFSTR("name"), name);
      CFRelease(name);
      break;
    }
    default: {
      std::size_t const half = size / 2;
      CFDataRef chunk = CFDataCreate(nullptr, data, CFIndex(half));
      CFTypeRef name = NameValue(data + half, size - half);
      CFPropertyListRef withChunk = OwnStateWith(CFSTR("vstdata"), chunk);
      CFMutableDictionaryRef both = CFDictionaryCreateMutableCopy(nullptr, 0, withChunk);
      CFRelease(withChunk);
      CFDictionarySetValue(both, CFSTR("name"), name);
      state = both;
      CFRelease(chunk);
      CFRelease(name);
      break;
    }
  }
  if (!state) return 0;

  qvfuzz::Snapshot const before = qvfuzz::Take(*gUnit->effect);
  std::vector<float> const parametersBefore = gUnit->Parameters();
  OSStatus const answer = gUnit->Restore(state);
  CFRelease(state);
  if (answer != noErr) {
    // Refused: nothing changed.
    if (!(qvfuzz::Take(*gUnit->effect) == before)) std::abort();
    std::vector<float> const after = gUnit->Parameters();
    if (std::memcmp(after.data(), parametersBefore.data(), after.size() * sizeof(float)) != 0) std::abort();
    return 0;
  }
  // Restored: the unit saves a state that reads back.
  CFPropertyListRef saved = gUnit->Save();
  if (!saved) std::abort();
  std::string const text = PlistText(saved);
  CFDataRef bytes = CFDataCreate(nullptr, reinterpret_cast<UInt8 const*>(text.data()), CFIndex(text.size()));
  CFPropertyListRef back = CFPropertyListCreateWithData(nullptr, bytes, 0, nullptr, nullptr);
  if (!back || !CFEqual(back, saved)) std::abort();
  CFRelease(back);
  CFRelease(bytes);
  CFRelease(saved);
  return 0;
}
