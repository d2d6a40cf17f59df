/*
 * Turns a request into argument lists for two dialog programs, runs the first one that can be
 * spawned and reads the answer from its output and exit status. DialogProcess owns the child and
 * the read end of its pipe: start creates both, poll drains the pipe and looks for the exit, and
 * terminate ends the child early. RunDialog repeats poll until the child is gone, and
 * RunFileDialog puts command building before it and path parsing after it.
 */
#include "DesktopDialog.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <signal.h>
#include <time.h>

#include <atomic>
#include <cerrno>
#include <cstdio>


extern char** environ;

namespace VSTGUI {
namespace X11 {

namespace {

// Leading dots are dropped, so "wav" and ".wav" both give "*.wav"; an empty extension, or one of
// dots alone, gives "*".
std::string patternOf(const std::string& extension) {
  std::string e = extension;
  while (!e.empty() && e[0] == '.') e.erase(0, 1);
  return e.empty() ? std::string("*") : "*." + e;
}

// A start folder or file that a program cannot read as an option.
std::string positional(const std::string& path) {
  if (path.empty()) return ".";
  return path[0] == '-' ? "./" + path : path;
}

// A folder gets a trailing slash to tell it from a file: "/tmp" becomes "/tmp/", and with the save
// name "a.txt" it becomes "/tmp/a.txt". With no folder and no name the result stays empty.
std::string startPath(const FileSelectorRequest& r) {
  std::string path = r.initialDirectory;
  if (r.style == FileSelectorRequest::kSelectSaveFile && !r.defaultSaveName.empty()) {
    if (!path.empty() && path.back() != '/') path += '/';
    path += r.defaultSaveName;
  } else if (!path.empty() && path.back() != '/') {
    path += '/';
  }
  return path;
}

}  // namespace

std::vector<DialogCommand> FileDialogCommands(const FileSelectorRequest& r) {
  DialogCommand zenity = {"zenity", "--file-selection"};
  if (!r.title.empty()) zenity.push_back("--title=" + r.title);
  if (r.style == FileSelectorRequest::kSelectSaveFile) {
    // No --confirm-overwrite: the editor asks its own question before it
    // replaces a file, and the user is asked once.
    zenity.push_back("--save");
  } else if (r.style == FileSelectorRequest::kSelectDirectory) {
    zenity.push_back("--directory");
  }
  if (r.allowMultiple && r.style == FileSelectorRequest::kSelectFile) {
    zenity.push_back("--multiple");
    zenity.push_back("--separator=\n");
  }
  const std::string start = startPath(r);
  // The path is joined to its option here, so a leading '-' does no harm; kdialog takes it as an
  // argument of its own and needs positional() for that.
  if (!start.empty()) zenity.push_back("--filename=" + start);
  if (r.style != FileSelectorRequest::kSelectDirectory)
    for (const auto& e : r.extensions) zenity.push_back("--file-filter=" + e.first + " | " + patternOf(e.second));

  DialogCommand kdialog = {"kdialog"};
  if (!r.title.empty()) kdialog.push_back("--title=" + r.title);
  if (r.style == FileSelectorRequest::kSelectDirectory) {
    kdialog.push_back("--getexistingdirectory");
    kdialog.push_back(positional(r.initialDirectory));
  } else {
    kdialog.push_back(r.style == FileSelectorRequest::kSelectSaveFile ? "--getsavefilename" : "--getopenfilename");
    kdialog.push_back(positional(start));
    std::string filter;
    for (const auto& e : r.extensions) {
      if (!filter.empty()) filter += '\n';
      // The order is the reverse of zenity's: pattern first, then description, with all filters in
      // one argument separated by newlines.
      filter += patternOf(e.second) + "|" + e.first;
    }
    if (!filter.empty()) kdialog.push_back(filter);
    if (r.allowMultiple && r.style == FileSelectorRequest::kSelectFile) {
      kdialog.push_back("--multiple");
      kdialog.push_back("--separate-output");
    }
  }
  return {zenity, kdialog};
}

std::vector<DialogCommand> AlertDialogCommands(const std::string& header, const std::string& message) {
  // zenity shows a text of its own for an empty one.
  const std::string text = message.empty() ? " " : message;
  return {{"zenity", "--info", "--no-markup", "--title=" + header, "--text=" + text},
          {"kdialog", "--title=" + header, "--msgbox=" + text}};
}

std::vector<DialogCommand> QuestionDialogCommands(const std::string& header, const std::string& message) {
  const std::string text = message.empty() ? " " : message;
  return {{"zenity", "--question", "--no-markup", "--title=" + header, "--text=" + text, "--ok-label=OK",
           "--cancel-label=Cancel"},
          {"kdialog", "--title=" + header, "--yes-label", "OK", "--no-label", "Cancel", "--yesno=" + text}};
}

namespace {

void reportMissingProgram() {
  static std::atomic<bool> reported{false};
  // exchange answers the old value, so a single caller prints even when several threads arrive
  // together.
  if (!reported.exchange(true))
    std::fputs("Quenvale Reverb: no dialog program found (install zenity or kdialog); file choices answer cancelled\n",
               stderr);
}

}  // namespace

DialogProcess::~DialogProcess() { terminate(); }

bool DialogProcess::start(const std::vector<DialogCommand>& commands) {
  // One object holds one child, so a dialog left from an earlier start is ended before its pid and
  // descriptor are overwritten.
  terminate();
  outcome_ = DialogOutcome();
  eof_ = false;
  for (const DialogCommand& command : commands) {
    if (command.empty()) continue;
    int fds[2];
    // Close-on-exec keeps both pipe ends out of the spawned programs; the copy that dup2 makes as
    // descriptor 1 does not carry the flag and stays open.
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    std::vector<char*> argv;
    for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, command[0].c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its write end, or read would not see the end of the output after the
    // child has gone.
    close(fds[1]);
    if (rc != 0) {
      close(fds[0]);
      continue;  // not installed: try the next program
    }
    pid_ = pid;
    fd_ = fds[0];
    // Without O_NONBLOCK, the read in poll would hold up the caller until the dialog wrote
    // something.
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
    outcome_.started = true;
    return true;
  }
  reportMissingProgram();
  return false;
}

bool DialogProcess::poll() {
  // With no child left this answers true if one had been started, and false if start never
  // succeeded.
  if (pid_ <= 0) return outcome_.started;
  char buffer[4096];
  while (!eof_) {
    const ssize_t n = read(fd_, buffer, sizeof buffer);
    if (n > 0) {
      outcome_.output.append(buffer, static_cast<size_t>(n));
      continue;
    }
    if (n == 0) {
      eof_ = true;
      break;
    }
    if (errno == EINTR) continue;
    // The pipe is empty for now but still open for writing; a later poll goes on from here.
    if (errno == EAGAIN || errno == EWOULDBLOCK) break;
    eof_ = true;  // a read error: the output ends here
  }
  // A program that closed its output may still run a moment; one that
  // ended leaves its output closed (unless a child of its own holds it).
  reap(false);
  return pid_ <= 0;
}

void DialogProcess::reap(bool wait) {
  if (pid_ <= 0) return;
  int status = 0;
  pid_t r;
  while ((r = waitpid(pid_, &status, wait ? 0 : WNOHANG)) < 0 && errno == EINTR) {
  }
  if (r == 0) return;  // still running
  // Death by a signal and a failed waitpid both give -1. The pid is cleared in either case, so
  // that poll can finish.
  outcome_.status = r == pid_ && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  pid_ = -1;
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

void DialogProcess::terminate() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    // Leaves the loop as soon as reap has collected the child and set pid_ to -1.
    for (int i = 0; i < 20 && pid_ > 0; ++i) {  // up to 0.2 s
      reap(false);
      if (pid_ > 0) {
        const timespec pause = {0, 10 * 1000 * 1000};
        nanosleep(&pause, nullptr);
      }
    }
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      // SIGKILL cannot be caught or ignored, so a blocking wait is acceptable here.
      reap(true);
    }
    // Replaces the status reap stored: a program that answers SIGTERM by exiting with 0 would
    // otherwise pass for a confirmed choice in ParseChosenPaths.
    outcome_.status = -1;  // ended here: no answer of the user's
  }
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

DialogOutcome RunDialog(const std::vector<DialogCommand>& commands, const DialogWait& wait) {
  DialogProcess process;
  if (!process.start(commands)) return DialogOutcome();
  while (!process.poll()) {
    const int fd = process.descriptor();
    if (wait) {
      wait(fd);
    } else {
      // Once the output has ended, fd is -1, which the system's poll ignores, and the call is just
      // a 10 ms pause before the next look. Until then it wakes on output or after 100 ms.
      pollfd p{fd, POLLIN, 0};
      ::poll(&p, 1, fd >= 0 ? 100 : 10);
    }
  }
  return process.outcome();
}

std::vector<std::string> ParseChosenPaths(const DialogOutcome& outcome, bool allowMultiple) {
  std::vector<std::string> paths;
  // Any exit status but 0 counts as cancelled, whatever the program printed.
  if (!outcome.started || outcome.status != 0) return paths;
  size_t start = 0;
  while (start < outcome.output.size()) {
    size_t end = outcome.output.find('\n', start);
    // A last line without a newline still counts: "/a/x\n/a/y" gives two paths. start then moves
    // past the end of the text and the loop stops.
    if (end == std::string::npos) end = outcome.output.size();
    const std::string line = outcome.output.substr(start, end - start);
    if (!line.empty()) paths.push_back(line);
    start = end + 1;
  }
  if (!allowMultiple && paths.size() > 1) paths.resize(1);
  return paths;
}

bool RunFileDialog(const FileSelectorRequest& request, std::vector<std::string>& chosen, const DialogWait& wait) {
  // The previous content of chosen is replaced even on a cancel, which leaves it empty.
  chosen = ParseChosenPaths(RunDialog(FileDialogCommands(request), wait), request.allowMultiple);
  return !chosen.empty();
}


}  // namespace X11
}  // namespace VSTGUI
