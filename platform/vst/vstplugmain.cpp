// The plug-in's exported entry: asks the host for its VST version, creates
// the deliverable's effect and answers its AEffect record. Nothing thrown
// while the effect is made reaches the host; it gets no effect instead.
#include "audioeffect.h"

#define QV_VST_EXPORT extern "C" __attribute__((visibility("default")))

QV_VST_EXPORT AEffect* VSTPluginMain(audioMasterCallback audioMaster);
QV_VST_EXPORT AEffect* main_macho(audioMasterCallback audioMaster);

AEffect* VSTPluginMain(audioMasterCallback audioMaster) {
  if (!audioMaster) return nullptr;
  try {
    if (audioMaster(nullptr, audioMasterVersion, 0, 0, nullptr, 0.f) == 0) return nullptr;
    AudioEffect* effect = createEffectInstance(audioMaster);
    return effect ? effect->getAeffect() : nullptr;
  } catch (...) {
    return nullptr;
  }
}

// The same entry under its older name.
AEffect* main_macho(audioMasterCallback audioMaster) { return VSTPluginMain(audioMaster); }

#ifndef QV_VST_NO_MAIN_ALIAS
// Older Linux hosts look the entry up as "main".
QV_VST_EXPORT AEffect* qvVstLegacyMain(audioMasterCallback audioMaster) __asm__("main");
AEffect* qvVstLegacyMain(audioMasterCallback audioMaster) { return VSTPluginMain(audioMaster); }
#endif
