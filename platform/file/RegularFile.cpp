/*
 * Opens, reads and creates files through raw descriptors. ReadRegularFile builds on the other two
 * readers: OpenRegularFile vets the file, then ReadFully fills a growing buffer that reaches the
 * caller only on success. CreateFileBeside stands apart and shares only its name counter between
 * calls.
 */
#include "RegularFile.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>

namespace qvfile {

int OpenRegularFile(const char* path, struct stat* info) {
  if (!path || !info) return -1;
  int const fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return -1;
  // The type is taken from the open descriptor, not the path, so it describes the very file that
  // will be read.
  if (::fstat(fd, info) != 0 || !S_ISREG(info->st_mode)) {
    ::close(fd);
    return -1;
  }
  int const flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

long ReadFully(int fd, void* data, std::size_t n) {
  auto* p = static_cast<unsigned char*>(data);
  std::size_t done = 0;
  while (done < n) {
    // read may answer fewer bytes than asked, so the loop goes on until n bytes, the end or an
    // error.
    ssize_t const got = ::read(fd, p + done, n - done);
    if (got < 0) {
      // A signal interrupted the call before any data came; try again.
      if (errno == EINTR) continue;
      return -1;
    }
    if (got == 0) break;
    done += std::size_t(got);
  }
  return long(done);
}

bool ReadRegularFile(const std::string& path, std::size_t maxSize, std::string* bytes) {
  if (!bytes) return false;
  struct stat info;
  int const fd = OpenRegularFile(path.c_str(), &info);
  if (fd < 0) return false;
  bool ok = info.st_size >= 0 && static_cast<unsigned long long>(info.st_size) <= maxSize;
  std::string data;
  if (ok) {
    // The size may change while the file is read: read to its end, one byte
    // past the cap at most.
    data.resize(std::size_t(info.st_size) + 1 > maxSize ? maxSize + 1 : std::size_t(info.st_size) + 1);
    std::size_t done = 0;
    for (;;) {
      // A full buffer does not prove the end was reached. A file of 100 bytes gets 101, so a count
      // of 100 shows the end; if it grew and fills all 101, the buffer doubles to 202, or to
      // maxSize + 1 if that is less.
      if (done == data.size()) {
        if (data.size() > maxSize) break;
        data.resize(std::min(maxSize + 1, data.size() * 2));
      }
      long const got = ReadFully(fd, &data[done], data.size() - done);
      if (got < 0) {
        ok = false;
        break;
      }
      done += std::size_t(got);
      if (done < data.size()) break;  // the end of the file
    }
    // A count of maxSize + 1 means the file holds more than the cap.
    ok = ok && done <= maxSize;
    data.resize(done);
  }
  ::close(fd);
  if (ok) bytes->swap(data);
  return ok;
}

int CreateFileBeside(const std::string& target, std::string* name) {
  if (!name || target.empty()) return -1;
  std::string::size_type const slash = target.rfind('/');
  // Keeps the slash: "/a/b.txt" splits into "/a/" and "b.txt". Without a slash the folder is empty
  // and the new file lands in the working directory.
  std::string const folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  std::string const leaf = slash == std::string::npos ? target : target.substr(slash + 1);
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    // Names differ by process, by call and by time; O_EXCL settles the rest.
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    char suffix[48];
    // At most 35 characters with 64-bit longs, as the mask holds the time to 8 hex digits.
    std::snprintf(suffix, sizeof suffix, ".%lx.%x.%llx", static_cast<unsigned long>(::getpid()),
                  counter.fetch_add(1), static_cast<unsigned long long>(now) & 0xFFFFFFFFull);
    std::string candidate = folder + "." + leaf + suffix;
    // O_EXCL: never an existing file or link; 0666: the umask decides.
    int const fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd >= 0) {
      name->swap(candidate);
      return fd;
    }
    // Only a name already taken is worth another attempt.
    if (errno != EEXIST) return -1;
  }
  return -1;
}

}  // namespace qvfile
