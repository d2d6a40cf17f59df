// Cases about permissions (an unreadable file, a read-only folder) mean
// nothing to root, who reads and writes everything: when the test runs as
// root, RunUnprivileged runs the case in a child process that has become the
// user "nobody", after handing that user the folders the case works in.
// Without root the case runs in the process itself. The child reports its
// expectations on the shared output and its result by its exit status; a
// case that cannot run unprivileged is skipped visibly, never silently.
#pragma once

#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

namespace qvtest {

// Gives every file below (and including) each folder to the user.
inline bool HandOver(const std::vector<std::string>& folders, uid_t uid, gid_t gid) {
  for (const std::string& folder : folders) {
    if (::lchown(folder.c_str(), uid, gid) != 0) return false;
    std::error_code ec;
    for (std::filesystem::recursive_directory_iterator i(folder, ec), end; !ec && i != end; i.increment(ec))
      if (::lchown(i->path().c_str(), uid, gid) != 0) return false;
    if (ec) return false;
  }
  return true;
}

// Runs the case as an unprivileged user (see above). Use it as
//   if (!qvtest::RunUnprivileged({folder}, [&] { ... EXPECT_...; })) return;
// answers false when the case failed or could not run.
inline bool RunUnprivileged(const std::vector<std::string>& folders, const std::function<void()>& body) {
  if (::geteuid() != 0) {
    body();
    return !::testing::Test::HasFailure();
  }
  const passwd* nobody = ::getpwnam("nobody");
  if (!nobody || nobody->pw_uid == 0) {
    // Reported as a skipped test, never as a pass.
    [] { GTEST_SKIP() << "permission case: running as root and no unprivileged user \"nobody\""; }();
    return false;
  }
  const uid_t uid = nobody->pw_uid;
  const gid_t gid = nobody->pw_gid;
  if (!HandOver(folders, uid, gid)) {
    ADD_FAILURE() << "the case's folders could not be handed to \"nobody\"";
    return false;
  }
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) {
    ADD_FAILURE() << "no child process for the unprivileged case";
    return false;
  }
  if (child == 0) {
    int status = 3;
    if (::setgroups(0, nullptr) == 0 && ::setgid(gid) == 0 && ::setuid(uid) == 0 && ::geteuid() == uid) {
      body();
      status = ::testing::Test::HasFailure() ? 1 : 0;
    }
    std::fflush(nullptr);
    ::_exit(status);  // no destructors, no exit handlers: the folders stay the parent's
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
  }
  const bool passed = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (!passed)
    ADD_FAILURE() << "the case run as \"nobody\" failed"
                  << (WIFEXITED(status) && WEXITSTATUS(status) == 3 ? " to change user" : " (see above)");
  // Back to root, so that the test's own clean-up is never refused.
  HandOver(folders, 0, 0);
  return passed;
}

}  // namespace qvtest
