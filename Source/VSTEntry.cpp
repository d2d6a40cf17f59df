// The VST deliverable's creation hook, called by the plug-in entry: a new
// effect for the host's callback. A failed construction frees the object's
// memory and passes its exception on to the entry, which answers no effect.
#include <mutex>

#include "CMessageBoxPlatform.h"
#include "NRV_vst.h"
#include "X11Platform.h"

namespace {

using namespace Quenvale::GUI;

// While an editor window of this plug-in is open, alerts are shown there
// (a desktop dialog, else the back end's own window) on a later idle; the
// caller, maybe a host thread loading a session, never waits. Without a
// window an alert goes to standard error at once and is kept for the
// editor's next opening.
int ShowAlert(const std::string& header, const std::string& message) {
  if (VSTGUI::X11::PresentAlert(header, message)) return kPlatformAlertDefaultResponse;
  ShowAlertOnStandardError(header, message);
  KeepAlert(header, message);
  return kPlatformAlertDefaultResponse;
}

// Questions are asked in the open editor's window and answered on a later
// idle; with no window to ask in (or another dialog out) the question is
// refused: cancelled, with a line on standard error.
void AskQuestion(const std::string& header, const std::string& message, QuestionAnswer answer) {
  const bool asked = VSTGUI::X11::AskQuestion(header, message, [answer](bool ok) {
    answer(ok ? kPlatformAlertDefaultResponse : kPlatformAlertCancelResponse);
  });
  if (!asked) answer(ShowPlatformQuestion(header, message));
}

}  // namespace

AudioEffect* createEffectInstance(audioMasterCallback audioMaster) {
  static std::once_flag presenter;
  std::call_once(presenter, [] {
    SetMessageBoxPresenter(&ShowAlert);
    SetQuestionStarter(&AskQuestion);
  });
  return new NRV_vst(audioMaster);
}
