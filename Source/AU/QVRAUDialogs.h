// Alerts and questions of the Audio Unit deliverable. Its editor draws into
// the host's view and has no window of its own, so while an editor is open
// the desktop's dialog program (zenity, else kdialog) shows them, started
// with an argument vector and watched by a thread of its own: no host
// thread waits for the user. A question's answer reaches the editor through
// the user-interface run loop, never after the editor closed. Without an
// open editor an alert goes to standard error and is kept for the editor's
// next opening; a question is refused (Cancel) with a line on standard error.
#pragma once

namespace Quenvale {
namespace AU {

// Installs the presenters once per process.
void InstallDialogPresenters();

}  // namespace AU
}  // namespace Quenvale
