// Saves or restores the deliverable's state in a process of its own:
//   qv_au_state_tool save <bundle> <state file> <report file>
//   qv_au_state_tool restore <bundle> <state file> <report file>
// "save" gives every parameter a value away from its default and the program
// a long name, then writes the class-info dictionary to the state file;
// "restore" restores the file into a fresh instance. Both write a report:
// each parameter's Audio Unit value, the effect's normalized value and its
// display text, the program name, and whether the state carried the
// effect's chunk.
#include "AUTestHost.h"
#include "NRV_vst.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

const Float32 kSavedValues[24] = {-12.f, -3.f, 8.f, 5.5f, 20.f, 55.f, 33.f, 12.f,
                                  44.f, 120.f, 1.5f, 0.8f, 2.2f, 600.f, 6000.f, 90.f,
                                  35.f, 25.f, 300.f, 80.f, 9000.f, 2.f, 0.f, 1.f};

NRV_vst* EffectOf(authost::Instance& instance) {
  NRV_vst* effect = nullptr;
  instance.get(64000, kAudioUnitScope_Global, 0, effect);
  return effect;
}

bool Report(authost::Instance& instance, CFPropertyListRef state, const char* path) {
  NRV_vst* effect = EffectOf(instance);
  if (!effect) return false;
  std::ofstream out(path);
  char line[512];
  for (AudioUnitParameterID id = 0; id < 24; ++id) {
    char display[256] = {0};
    effect->getParameterDisplay(VstInt32(id), display);
    std::snprintf(line, sizeof line, "%u %.9g %.9g %s", id, double(instance.parameter(id)),
                  double(effect->getParameter(VstInt32(id))), display);
    out << line << "\n";
  }
  out << "name " << effect->getProgramName() << "\n";
  out << "vstdata " << (CFDictionaryContainsKey(state, CFSTR("vstdata")) ? 1 : 0) << "\n";
  return bool(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  const std::string mode = argv[1];
  std::string error;
  auto component = authost::Component::Load(argv[2], &error);
  if (!component) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 3;
  }
  authost::Instance instance(*component);
  if (instance.open() != noErr) return 4;
  int status = 0;
  if (mode == "save") {
    for (AudioUnitParameterID id = 0; id < 24; ++id)
      if (instance.setParameter(id, kSavedValues[id]) != noErr) status = 5;
    EffectOf(instance)->setProgramName(std::string("Cathedral at night, long tail \xE2\x80\x94 v2"));
    CFPropertyListRef state = instance.saveState();
    if (!state || !QVCFPropertyListWriteToFile(state, argv[3]) || !Report(instance, state, argv[4]))
      status = 6;
    CFRelease(state);
  } else if (mode == "restore") {
    CFPropertyListRef state = QVCFPropertyListCreateFromFile(argv[3]);
    if (!state || instance.restoreState(state) != noErr || !Report(instance, state, argv[4]))
      status = 7;
    CFRelease(state);
  } else {
    status = 2;
  }
  if (instance.close() != noErr) status = 8;
  return status;
}
