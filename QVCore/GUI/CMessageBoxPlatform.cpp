/*
 * Sends alerts and questions to installed handlers and falls back to standard error where none is
 * set. A handler is copied under the mutex and called after its release, so it can itself install
 * handlers or show boxes. Beside this, the code keeps a bounded list of alerts to show later and
 * tracks the opening and closing of editor windows.
 */
#include "CMessageBoxPlatform.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <utility>

namespace Quenvale {
namespace GUI {

namespace {

// A function-local static is built on first use, so handlers can be installed even during static
// initialisation. This one mutex guards both presenters, the starter and the closing handler.
std::mutex& presenterMutex() {
  static std::mutex m;
  return m;
}

MessageBoxPresenter& installedPresenter() {
  static MessageBoxPresenter p;
  return p;
}

MessageBoxPresenter& installedQuestionPresenter() {
  static MessageBoxPresenter p;
  return p;
}

QuestionStarter& installedStarter() {
  static QuestionStarter s;
  return s;
}

std::mutex& keptMutex() {
  static std::mutex m;
  return m;
}

std::vector<KeptAlert>& keptAlerts() {
  static std::vector<KeptAlert> kept;
  return kept;
}

void writeText(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stderr); }

}  // namespace

MessageBoxPresenter SetMessageBoxPresenter(MessageBoxPresenter presenter) {
  std::lock_guard<std::mutex> lock(presenterMutex());
  // The previous presenter goes back to the caller, who can reinstall it later; an empty one
  // brings back the standard error output.
  return std::exchange(installedPresenter(), std::move(presenter));
}

int ShowPlatformAlert(const std::string& header, const std::string& message) {
  MessageBoxPresenter presenter;
  {
    std::lock_guard<std::mutex> lock(presenterMutex());
    presenter = installedPresenter();
  }
  // The presenter runs outside the lock: it may block or show further boxes.
  return presenter ? presenter(header, message) : ShowAlertOnStandardError(header, message);
}

MessageBoxPresenter SetQuestionPresenter(MessageBoxPresenter presenter) {
  std::lock_guard<std::mutex> lock(presenterMutex());
  return std::exchange(installedQuestionPresenter(), std::move(presenter));
}

int ShowPlatformQuestion(const std::string& header, const std::string& message) {
  MessageBoxPresenter presenter;
  {
    std::lock_guard<std::mutex> lock(presenterMutex());
    presenter = installedQuestionPresenter();
  }
  if (presenter) return presenter(header, message);
  writeText("[" + header + "] " + message + " (no answer possible: cancelled)\n");
  std::fflush(stderr);
  // Nobody could be asked, so the response is cancel and a confirmation is not taken as given.
  return kPlatformAlertCancelResponse;
}

QuestionStarter SetQuestionStarter(QuestionStarter starter) {
  std::lock_guard<std::mutex> lock(presenterMutex());
  return std::exchange(installedStarter(), std::move(starter));
}

void AskPlatformQuestion(const std::string& header, const std::string& message, QuestionAnswer answer) {
  QuestionStarter starter;
  {
    std::lock_guard<std::mutex> lock(presenterMutex());
    starter = installedStarter();
  }
  if (starter) {
    // The starter takes over the answer function and may call it after this function has returned.
    // Without a starter, the question below blocks and is answered before the return.
    starter(header, message, std::move(answer));
    return;
  }
  const int response = ShowPlatformQuestion(header, message);
  if (answer) answer(response);
}

void KeepAlert(const std::string& header, const std::string& message) {
  std::lock_guard<std::mutex> lock(keptMutex());
  std::vector<KeptAlert>& kept = keptAlerts();
  for (const KeptAlert& k : kept)
    if (k.first == header && k.second == message) return;
  kept.emplace_back(header, message);
  // Removes from the front, so the oldest alerts give way to the newest.
  if (kept.size() > kKeptAlertCount) kept.erase(kept.begin(), kept.end() - kKeptAlertCount);
}

std::vector<KeptAlert> TakeKeptAlerts() {
  std::lock_guard<std::mutex> lock(keptMutex());
  // Leaves an empty list behind, so a kept alert is handed out only once.
  return std::exchange(keptAlerts(), {});
}

void ShowKeptAlerts() {
  // The list is taken and its lock released before the first alert appears. An alert kept during
  // the loop therefore waits for the next call.
  for (const KeptAlert& k : TakeKeptAlerts()) ShowPlatformAlert(k.first, k.second);
}

namespace {

std::atomic<int> gEditorWindows{0};
std::atomic<unsigned> gEditorEra{0};

std::function<void()>& closingHandler() {
  static std::function<void()> h;
  return h;
}

}  // namespace

void NoteEditorWindow(bool open) {
  if (open) {
    ++gEditorWindows;
    return;
  }
  // A close without a matching open leaves the count at 0, but still advances the era and runs the
  // handler.
  if (gEditorWindows.load() > 0) --gEditorWindows;
  ++gEditorEra;
  std::function<void()> handler;
  {
    std::lock_guard<std::mutex> lock(presenterMutex());
    handler = closingHandler();
  }
  // Runs after the count went down, so EditorWindowCount() no longer includes the closing window.
  if (handler) handler();
}

int EditorWindowCount() { return gEditorWindows.load(); }

unsigned EditorWindowEra() { return gEditorEra.load(); }

void SetEditorClosingHandler(std::function<void()> handler) {
  std::lock_guard<std::mutex> lock(presenterMutex());
  closingHandler() = std::move(handler);
}

int ShowAlertOnStandardError(const std::string& header, const std::string& message) {
  writeText("[" + header + "] " + message + "\n");
  std::fflush(stderr);
  // Nobody can press a button here, so the text counts as acknowledged and CMessageBox::Show()
  // returns kMessageBoxOK.
  return kPlatformAlertDefaultResponse;
}

}  // namespace GUI
}  // namespace Quenvale
