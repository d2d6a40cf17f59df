// The platform half of the message box. The alert itself is a presenter:
// by default it writes the header and the message to standard error and
// answers the default button at once (a plug-in must not block a host
// thread on a console). Tests and hosts with a window system install their
// own presenter.
#pragma once

#include <functional>
#include <string>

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

}  // namespace GUI
}  // namespace Quenvale
