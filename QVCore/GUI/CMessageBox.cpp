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

int CMessageBox::Show() {
  int const response = style_ == kMessageBoxStyleConfirm ? ShowPlatformQuestion(header_, message_)
                                                         : ShowPlatformAlert(header_, message_);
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

}  // namespace GUI
}  // namespace Quenvale
