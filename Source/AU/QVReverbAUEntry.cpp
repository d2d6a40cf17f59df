// The Audio Unit deliverable's exported entries: the component entry, which
// hands every Component Manager call to the dispatcher for QVReverbAU, and
// the Carbon view entry, which does nothing.
#include "QVReverbAU.h"

#define QV_EXPORT extern "C" __attribute__((visibility("default")))

QV_EXPORT ComponentResult QVReverbAUEntry(ComponentParameters* params, QVReverbAU* obj) {
  return ComponentEntryPoint<QVReverbAU>::Dispatch(params, obj);
}

QV_EXPORT ComponentResult VSTGUIAUViewEntry(ComponentParameters*, void*) { return 0; }
