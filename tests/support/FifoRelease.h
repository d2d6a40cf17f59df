// Runs work that must not wait on a FIFO, judged by what happens at the FIFO
// rather than by how long the work takes. A reader that waits there has the
// FIFO open (or is blocked in opening it) while nobody writes: a writer that
// opens without blocking succeeds only then, and its opening lets the waiting
// reader go on (it reads an empty file). So while the work runs, such a
// writer is tried now and then; work that does not wait finishes without it
// ever getting in, work that waits shows as a failed expectation rather than
// a test that never ends.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>

namespace qvtest {

// True when work finished and the FIFO's write end never opened while it ran.
// A reader that only looks at the file (opened without blocking, refused by
// its type, closed) holds it for a moment; the writer is tried seldom enough
// that such a moment is practically never hit.
inline bool FinishesWithoutAWriter(const std::string& fifo, std::function<void()> work) {
  auto done = std::async(std::launch::async, std::move(work));
  bool writerOpened = false;
  // Repeated for readers that open it again.
  while (done.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
    int const fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      writerOpened = true;
      ::close(fd);
    }
  }
  done.get();
  return !writerOpened;
}

}  // namespace qvtest
