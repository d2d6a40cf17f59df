// The platform half of the message box. The alert itself is a presenter:
// by default it writes the header and the message to standard error and
// answers the default button at once (a plug-in must not block a host
// thread on a console). Tests and hosts with a window system install their
// own presenter.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace Quenvale {
namespace GUI {

// Response codes of the platform alert.
enum PlatformAlertResponse {
  kPlatformAlertDefaultResponse = 0,
  kPlatformAlertAlternateResponse = 1,
  kPlatformAlertOtherResponse = 2,
  kPlatformAlertCancelResponse = 3,
};

// Shows one alert and answers the platform response code.
using MessageBoxPresenter = std::function<int(const std::string& header, const std::string& message)>;

// Installs a presenter for every later alert; an empty one restores the
// default. Answers the presenter that was installed before.
MessageBoxPresenter SetMessageBoxPresenter(MessageBoxPresenter presenter);

// Shows the alert through the installed presenter.
int ShowPlatformAlert(const std::string& header, const std::string& message);

// The default presenter: header and message on standard error; the texts
// are written as they are, never read as a format.
int ShowAlertOnStandardError(const std::string& header, const std::string& message);

// Questions (OK or Cancel) go to their own presenter, which answers the
// default response for OK and the cancel response otherwise. Without one
// installed, no answer can be had: the question is written to standard
// error and answered with cancel, so nothing is done that needs consent.
MessageBoxPresenter SetQuestionPresenter(MessageBoxPresenter presenter);
int ShowPlatformQuestion(const std::string& header, const std::string& message);

// Questions that the user answers later: a starter shows the question and
// returns; the answer (a response code) reaches the callback on the
// user-interface thread once the user gave it. A starter never answers on
// the user's behalf while a window can be shown.
using QuestionAnswer = std::function<void(int response)>;
using QuestionStarter =
    std::function<void(const std::string& header, const std::string& message, QuestionAnswer answer)>;
QuestionStarter SetQuestionStarter(QuestionStarter starter);
// Asks through the installed starter; without one the question presenter
// (or standard error) answers at once, inside this call.
void AskPlatformQuestion(const std::string& header, const std::string& message, QuestionAnswer answer);

// Alerts raised while no editor window can show them: a presenter keeps
// them here (the last kKeptAlertCount, a repeat of one already kept only
// once) and the editor shows them when it next opens.
constexpr size_t kKeptAlertCount = 4;
using KeptAlert = std::pair<std::string, std::string>;  // header, message
void KeepAlert(const std::string& header, const std::string& message);
// The kept alerts, oldest first; the store is empty afterwards.
std::vector<KeptAlert> TakeKeptAlerts();
// Shows every kept alert through the installed presenter (which may keep
// them again when it still cannot show them).
void ShowKeptAlerts();

// Editor windows open in the process, as the editors report them (UI
// thread), for presenters that show dialogs of their own. Every closing
// counts as a new era (EditorWindowEra): an answer started in an earlier
// era must not reach an editor any more. The closing handler (one, may be
// empty) runs at each closing, after the count went down.
void NoteEditorWindow(bool open);
int EditorWindowCount();
unsigned EditorWindowEra();
void SetEditorClosingHandler(std::function<void()> handler);

}  // namespace GUI
}  // namespace Quenvale
