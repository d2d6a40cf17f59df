#include "CMessageBoxPlatform.h"

#include <cstdio>
#include <mutex>
#include <utility>

namespace Quenvale {
namespace GUI {

namespace {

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

void writeText(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stderr); }

}  // namespace

MessageBoxPresenter SetMessageBoxPresenter(MessageBoxPresenter presenter) {
  std::lock_guard<std::mutex> lock(presenterMutex());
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
  return kPlatformAlertCancelResponse;
}

int ShowAlertOnStandardError(const std::string& header, const std::string& message) {
  writeText("[" + header + "] " + message + "\n");
  std::fflush(stderr);
  return kPlatformAlertDefaultResponse;
}

}  // namespace GUI
}  // namespace Quenvale
