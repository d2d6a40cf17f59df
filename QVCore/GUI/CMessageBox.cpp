/*
 * Shows a note as a platform alert and a confirmation as a platform question, and translates the
 * platform's response into the box's own answer codes. Show returns the code, while Ask hands it
 * to a function.
 */
#include "CMessageBox.h"

#include "CMessageBoxPlatform.h"

namespace Quenvale {
namespace GUI {

CMessageBox::CMessageBox(void* parent, const std::string& message, const std::string& header,
                         MESSAGEBOXSTYLE style, bool showNow)
    : header_(header), message_(message), style_(style), parent_(parent) {
  (void)parent_;
  if (showNow) (void)Show();
}

namespace {

int answerOf(int response) {
  switch (response) {
    case kPlatformAlertDefaultResponse:
      return kMessageBoxOK;
    case kPlatformAlertAlternateResponse:
      return kMessageBoxAlternate;
    case kPlatformAlertOtherResponse:
    case kPlatformAlertCancelResponse:
      return kMessageBoxOtherOrCancel;
    default:
      return kMessageBoxNoAnswer;
  }
}

}  // namespace

int CMessageBox::Show() {
  return answerOf(style_ == kMessageBoxStyleConfirm ? ShowPlatformQuestion(header_, message_)
                                                    : ShowPlatformAlert(header_, message_));
}

void CMessageBox::Ask(std::function<void(int)> answer) {
  // A note goes through Show(), so its answer arrives before Ask returns.
  if (style_ != kMessageBoxStyleConfirm) {
    const int shown = Show();
    if (answer) answer(shown);
    return;
  }
  // The lambda copies the answer function and does not hold this box, so the box may be gone when
  // the user answers.
  AskPlatformQuestion(header_, message_, [answer](int response) {
    if (answer) answer(answerOf(response));
  });
}

}  // namespace GUI
}  // namespace Quenvale
