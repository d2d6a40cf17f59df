// Desktop dialogs run as programs of their own (zenity, else kdialog),
// started with an argument vector through posix_spawnp, never through a
// shell, so no text of a request can change what is run. The answer is
// read from the program's standard output.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "IPlatform.h"

namespace VSTGUI {
namespace X11 {

using DialogCommand = std::vector<std::string>;

// The commands that ask for a file or folder choice, in the order tried.
std::vector<DialogCommand> FileDialogCommands(const FileSelectorRequest& request);
// The commands that show an alert with one OK button.
std::vector<DialogCommand> AlertDialogCommands(const std::string& header, const std::string& message);
// The commands that ask a question with OK and Cancel (exit status 0: OK).
std::vector<DialogCommand> QuestionDialogCommands(const std::string& header, const std::string& message);

// Called while a dialog runs, with the descriptor of its output: returns
// when the descriptor is readable (or after a while), keeping the caller's
// windows alive meanwhile.
using DialogWait = std::function<void(int fd)>;

struct DialogOutcome {
  bool started = false;  // one of the programs ran
  int status = -1;       // its exit status (-1 when it did not exit normally)
  std::string output;    // its standard output
};

// A dialog program running while its starter goes on: started with the
// first command whose program exists, looked at now and then (poll) until
// it ended, or ended early (terminate, or the destructor).
class DialogProcess {
 public:
  DialogProcess() = default;
  ~DialogProcess();
  DialogProcess(const DialogProcess&) = delete;
  DialogProcess& operator=(const DialogProcess&) = delete;

  // false when none of the programs exists (reported once per process on
  // standard error, as RunDialog does).
  bool start(const std::vector<DialogCommand>& commands);
  bool running() const { return pid_ > 0; }
  // The descriptor of the program's output (readable when it wrote or
  // ended), -1 when none runs.
  int descriptor() const { return eof_ ? -1 : fd_; }
  // Reads what the program wrote so far without waiting; true once it
  // ended, its outcome then complete.
  bool poll();
  const DialogOutcome& outcome() const { return outcome_; }
  // Ends the program (SIGTERM, then SIGKILL when it does not go within a
  // moment) and collects it.
  void terminate();

 private:
  void reap(bool wait);
  int pid_ = -1;
  int fd_ = -1;
  bool eof_ = false;
  DialogOutcome outcome_;
};

// Starts the first command whose program exists, waits for it and collects
// its output. With none of them present, reports that once per process on
// standard error and answers not started.
DialogOutcome RunDialog(const std::vector<DialogCommand>& commands, const DialogWait& wait);

// The paths of a dialog's output (one per line); empty when cancelled.
std::vector<std::string> ParseChosenPaths(const DialogOutcome& outcome, bool allowMultiple);

// A whole file choice; false when cancelled or no program could run.
bool RunFileDialog(const FileSelectorRequest& request, std::vector<std::string>& chosen, const DialogWait& wait);

}  // namespace X11
}  // namespace VSTGUI
