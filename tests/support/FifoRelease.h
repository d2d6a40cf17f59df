// Runs work that must not wait on a FIFO. When it has not finished after a
// few seconds, the FIFO is opened for writing once, which lets a reader that
// blocks on it go on (it reads an empty file), so that a fault shows as a
// failed expectation rather than a test that never ends.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>

namespace qvtest {

// True when work finished without help from a writer.
inline bool FinishesWithoutAWriter(const std::string& fifo, std::function<void()> work) {
  auto done = std::async(std::launch::async, std::move(work));
  if (done.wait_for(std::chrono::seconds(5)) == std::future_status::ready) {
    done.get();
    return true;
  }
  // A writer that opens and closes at once: the blocked reader sees the end
  // of the file. Repeated for readers that open it again.
  while (done.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
    int const fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
  }
  done.get();
  return false;
}

}  // namespace qvtest
