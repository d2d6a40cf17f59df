// A blocking alert with a header, a message and one OK button: the one way
// the plug-in tells the user about an error.
#pragma once

#include <functional>
#include <string>

namespace Quenvale {
namespace GUI {

enum MESSAGEBOXSTYLE {
  kMessageBoxStyleNote = 0,
  // A question with OK and Cancel: Show() answers kMessageBoxOK only when
  // the user chose OK.
  kMessageBoxStyleConfirm = 1,
};

// Answers of Show().
enum {
  kMessageBoxNoAnswer = 0,
  kMessageBoxOK = 1,
  kMessageBoxAlternate = 3,
  kMessageBoxOtherOrCancel = 4,
};

class CMessageBox {
 public:
  // Copies the texts; with showNow the box is shown at once and waits for
  // the answer, which is dropped.
  CMessageBox(void* parent, const std::string& message, const std::string& header,
              MESSAGEBOXSTYLE style, bool showNow);

  // Shows the alert and answers kMessageBoxOK for the default button.
  int Show();
  // Asks without waiting: answer gets the same codes as Show() returns,
  // once the user answered (at once where the platform answers at once).
  void Ask(std::function<void(int answer)> answer);
  MESSAGEBOXSTYLE GetStyle() const { return style_; }

  const std::string& GetHeader() const { return header_; }
  const std::string& GetMessage() const { return message_; }

 private:
  std::string header_;
  std::string message_;
  MESSAGEBOXSTYLE style_;
  void* parent_;
};

}  // namespace GUI
}  // namespace Quenvale
