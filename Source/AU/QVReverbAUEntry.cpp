// The Audio Unit deliverable's exported entries: the component entry, which
// hands every Component Manager call to the dispatcher for QVReverbAU, and
// the Carbon view entry, which does nothing. Before its first call does
// anything, the component entry puts the toolkit on the main run loop that
// the host turns (QVRAUToolkitPlatform.h).
#include "QVRAUToolkitPlatform.h"
#include "QVReverbAU.h"

#define QV_EXPORT extern "C" __attribute__((visibility("default")))

QV_EXPORT ComponentResult QVReverbAUEntry(ComponentParameters* params, QVReverbAU* obj) {
  QVRAUInstallToolkitPlatform();
  return ComponentEntryPoint<QVReverbAU>::Dispatch(params, obj);
}

QV_EXPORT ComponentResult VSTGUIAUViewEntry(ComponentParameters*, void*) { return 0; }
