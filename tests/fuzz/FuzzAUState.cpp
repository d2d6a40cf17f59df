// Fuzz target: a saved Audio Unit state as it comes from a file. The bytes
// are read as an XML property list (which must write and read back equal)
// and restored into a small effect unit; they are also tried as the unit's
// binary parameter block inside an otherwise valid class-info dictionary.
// Each restore's answer is checked against what the unit saves afterwards.
#include "AUEffectBase.h"
#include "FuzzAUInstance.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const ComponentDescription kDescription{FourCharCode("aufx"), FourCharCode("fuzz"),
                                        FourCharCode("Test"), 0, 0};

class FuzzUnit : public AUEffectBase {
 public:
  explicit FuzzUnit(ComponentInstance ci) : AUEffectBase(ci) {
    Globals().GetElement(0)->UseIndexedParameters(4);
  }
};

// The unit opened through its entry.
struct Unit : qvfuzz::AUInstance<FuzzUnit> {
  Unit() : AUInstance(kDescription) {}
};

void WriteSeed(const char* dir, const char* name, const std::string& bytes) {
  const std::string path = std::string(dir) + "/" + name;
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
}

// Restores state into the unit and checks the answer against what the unit
// then saves: a refused state changes nothing; an accepted one leaves a state
// that restores again and saves the same.
void RestoreAndCheck(Unit& unit, CFPropertyListRef state) {
  CFPropertyListRef before = unit.Save();
  OSStatus const answer = unit.Restore(state);
  CFPropertyListRef after = unit.Save();
  if (!before || !after) std::abort();
  if (answer != noErr) {
    if (!CFEqual(before, after)) std::abort();  // refused, yet changed
  } else {
    if (unit.Restore(after) != noErr) std::abort();  // its own saved state refused
    CFPropertyListRef again = unit.Save();
    if (!again || !CFEqual(after, again)) std::abort();
    CFRelease(again);
  }
  CFRelease(after);
  CFRelease(before);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* dir = std::getenv("QV_FUZZ_SEED_DIR");
  if (!dir || !*dir) return 0;
  Unit unit;
  AudioUnitSetParameter(&unit.record, 2, kAudioUnitScope_Global, 0, 0.5f, 0);
  AudioUnitSetParameter(&unit.record, 9, kAudioUnitScope_Input, 0, -1.f, 0);
  CFPropertyListRef state = unit.Save();
  CFDataRef xml = CFPropertyListCreateData(nullptr, state, kCFPropertyListXMLFormat_v1_0, 0, nullptr);
  WriteSeed(dir, "state.plist",
            std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(xml)), std::size_t(CFDataGetLength(xml))));
  CFDataRef block = static_cast<CFTypeRef>(CFDictionaryGetValue(state, CFSTR("data")));
  WriteSeed(dir, "block.bin",
            std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(block)), std::size_t(CFDataGetLength(block))));
  CFRelease(xml);
  CFRelease(state);
  // Nested far deeper than any reader takes, as deep as a recursive parser
  // never survives.
  std::string deep = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
  for (int i = 0; i < 30000; ++i) deep += "<array>";
  WriteSeed(dir, "deep.plist", deep);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CFDataRef bytes = CFDataCreate(nullptr, data, CFIndex(size));
  CFPropertyListRef plist = CFPropertyListCreateWithData(nullptr, bytes, 0, nullptr, nullptr);
  Unit unit;
  if (plist) {
    CFDataRef again = CFPropertyListCreateData(nullptr, plist, kCFPropertyListXMLFormat_v1_0, 0, nullptr);
    CFPropertyListRef back = CFPropertyListCreateWithData(nullptr, again, 0, nullptr, nullptr);
    if (!back || !CFEqual(plist, back)) std::abort();  // what is read is written back the same
    CFRelease(back);
    CFRelease(again);
    RestoreAndCheck(unit, plist);
    CFRelease(plist);
  }
  // The bytes as the parameter block of a state that is otherwise right.
  CFPropertyListRef good = unit.Save();
  CFMutableDictionaryRef state = CFDictionaryCreateMutableCopy(nullptr, 0, good);
  CFDictionarySetValue(state, CFSTR("data"), bytes);
  RestoreAndCheck(unit, state);
  CFRelease(state);
  CFRelease(good);
  CFRelease(bytes);
  return 0;
}
