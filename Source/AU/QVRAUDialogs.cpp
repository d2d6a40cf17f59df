#include "QVRAUDialogs.h"

#include <poll.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

#include "CMessageBoxPlatform.h"
#include "DesktopDialog.h"
#include "IPlatform.h"

namespace Quenvale {
namespace AU {

namespace {

using namespace Quenvale::GUI;
using VSTGUI::X11::DialogCommand;
using VSTGUI::X11::DialogOutcome;
using VSTGUI::X11::DialogProcess;

// The one dialog out, with the thread that watches its program.
struct Watched {
  std::thread thread;
  std::atomic<bool> cancel{false};
  std::atomic<bool> finished{false};
};

std::mutex& outMutex() {
  static std::mutex m;
  return m;
}

std::unique_ptr<Watched>& out() {
  static std::unique_ptr<Watched> w;
  return w;
}

// Ends the dialog out, if any: its program is ended and its thread joined.
void endDialog() {
  std::unique_ptr<Watched> ended;
  {
    std::lock_guard<std::mutex> lock(outMutex());
    ended = std::move(out());
  }
  if (!ended) return;
  ended->cancel = true;
  if (ended->thread.joinable()) ended->thread.join();
}

bool canShowDialogs() {
  const char* display = std::getenv("DISPLAY");
  return EditorWindowCount() > 0 && display && *display;
}

// Starts a program for the commands; done (may be empty) gets its outcome
// on the user-interface thread, unless the editor closed meanwhile. false
// when another dialog is out or no program could be started.
bool startDialog(const std::vector<DialogCommand>& commands, std::function<void(const DialogOutcome&)> done) {
  std::lock_guard<std::mutex> lock(outMutex());
  if (out() && !out()->finished.load()) return false;
  if (out() && out()->thread.joinable()) out()->thread.join();
  out().reset();
  auto process = std::make_shared<DialogProcess>();
  if (!process->start(commands)) return false;
  VSTGUI::IPlatformRunLoop* loop = &VSTGUI::GetPlatform().getRunLoop();
  const unsigned era = EditorWindowEra();
  std::unique_ptr<Watched> watched(new Watched);
  Watched* w = watched.get();
  w->thread = std::thread([w, process, loop, era, done] {
    while (!process->poll()) {
      if (w->cancel.load()) {
        process->terminate();
        break;
      }
      pollfd p{process->descriptor(), POLLIN, 0};
      ::poll(&p, 1, 50);
    }
    const DialogOutcome outcome = process->outcome();
    if (!w->cancel.load() && done)
      loop->post([done, outcome, era] {
        if (era == EditorWindowEra()) done(outcome);
      });
    w->finished = true;
  });
  out() = std::move(watched);
  return true;
}

int showAlert(const std::string& header, const std::string& message) {
  if (canShowDialogs() && startDialog(VSTGUI::X11::AlertDialogCommands(header, message), nullptr))
    return kPlatformAlertDefaultResponse;
  ShowAlertOnStandardError(header, message);
  if (EditorWindowCount() == 0) KeepAlert(header, message);
  return kPlatformAlertDefaultResponse;
}

void askQuestion(const std::string& header, const std::string& message, QuestionAnswer answer) {
  if (canShowDialogs() &&
      startDialog(VSTGUI::X11::QuestionDialogCommands(header, message), [answer](const DialogOutcome& outcome) {
        answer(outcome.started && outcome.status == 0 ? kPlatformAlertDefaultResponse
                                                      : kPlatformAlertCancelResponse);
      }))
    return;
  answer(ShowPlatformQuestion(header, message));
}

// At unload a dialog still out is ended.
struct EndAtExit {
  ~EndAtExit() { endDialog(); }
};

}  // namespace

void InstallDialogPresenters() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Made before the guard, so that the guard ends the dialog before the
    // dialog's holder goes.
    (void)out();
    static EndAtExit endAtExit;
    SetMessageBoxPresenter(&showAlert);
    SetQuestionStarter(&askQuestion);
    SetEditorClosingHandler(&endDialog);
  });
}

}  // namespace AU
}  // namespace Quenvale
