// The VST deliverable's creation hook, called by the plug-in entry: a new
// effect for the host's callback. A failed construction frees the object's
// memory and passes its exception on to the entry, which answers no effect.
#include "NRV_vst.h"

AudioEffect* createEffectInstance(audioMasterCallback audioMaster) {
  return new NRV_vst(audioMaster);
}
