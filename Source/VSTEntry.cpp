// The VST deliverable's creation hook, called by the plug-in entry: a new
// effect for the host's callback. A failed construction frees the object's
// memory and passes its exception on to the entry, which answers no effect.
#include <mutex>

#include "CMessageBoxPlatform.h"
#include "NRV_vst.h"
#include "X11Platform.h"

namespace {

// While an editor window of this plug-in is open on the desktop, alerts are
// desktop dialogs; without one (a host showing no editor, tests) they go to
// standard error.
int ShowAlert(const std::string& header, const std::string& message) {
  if (VSTGUI::X11::IsActive()) return VSTGUI::X11::RunAlertDialog(header, message);
  return Quenvale::GUI::ShowAlertOnStandardError(header, message);
}

}  // namespace

AudioEffect* createEffectInstance(audioMasterCallback audioMaster) {
  static std::once_flag presenter;
  std::call_once(presenter, [] { Quenvale::GUI::SetMessageBoxPresenter(&ShowAlert); });
  return new NRV_vst(audioMaster);
}
