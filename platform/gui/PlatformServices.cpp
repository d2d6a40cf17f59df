/*
 * Passes an address to a separately spawned opener program and reads a directory entry by entry.
 * The opener's name is the one piece of shared state: gOpenerMutex guards it, and PlatformOpenURL
 * copies it so that the lock is released before the spawn. A listing keeps nothing between calls.
 */
#include "PlatformServices.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <mutex>
#include <thread>

extern char** environ;

namespace {
std::mutex gOpenerMutex;
std::string& opener() {
  static std::string program = "xdg-open";
  return program;
}
}  // namespace

void PlatformSetURLOpener(const std::string& program) {
  std::lock_guard<std::mutex> lock(gOpenerMutex);
  opener() = program;
}

bool PlatformOpenURL(const std::string& url) {
  // A leading '-' could be read by the opener as an option. Bytes from 0x80 up pass the loop
  // below, so UTF-8 text is accepted.
  if (url.empty() || url[0] == '-') return false;
  for (unsigned char c : url)
    if (c < 0x20 || c == 0x7F) return false;
  std::string program;
  {
    std::lock_guard<std::mutex> lock(gOpenerMutex);
    program = opener();
  }
  std::vector<char> arg0(program.begin(), program.end());
  arg0.push_back('\0');
  std::vector<char> arg1(url.begin(), url.end());
  arg1.push_back('\0');
  char* argv[] = {arg0.data(), arg1.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
  // Reap the opener in the background so that no zombie stays behind.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

bool PlatformListFolder(const std::string& folder, std::vector<PlatformFolderItem>& items) {
  items.clear();
  DIR* dir = opendir(folder.c_str());
  if (!dir) return false;
  // Belongs to dir: closedir releases it too.
  const int fd = dirfd(dir);
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.empty() || name[0] == '.') continue;
    struct stat st;
    // Looks at the entry itself, not at a link's target; an entry that vanished since readdir is
    // skipped.
    if (fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    bool isFolder = false;
    if (S_ISDIR(st.st_mode)) {
      isFolder = true;
    } else if (S_ISLNK(st.st_mode)) {
      struct stat target;
      // Follows the link this time, so a dangling one fails here and is left out.
      if (fstatat(fd, name.c_str(), &target, 0) != 0 || !S_ISREG(target.st_mode)) continue;
    } else if (!S_ISREG(st.st_mode)) {
      continue;
    }
    items.push_back({name, folder + "/" + name, isFolder});
  }
  closedir(dir);
  return true;
}
