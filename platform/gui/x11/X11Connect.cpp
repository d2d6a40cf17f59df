/*
 * Puts a deadline on the waits for an X server. DisplayAnswers works on a socket of its own, apart
 * from any xcb connection: it parses DISPLAY, connects to the local socket or over TCP, sends a
 * setup request and polls for the first sign of an answer. WaitForReply works on an open xcb
 * connection and alternates between asking xcb for the reply and polling its descriptor. Both
 * compute one deadline on the steady clock and use it for each later poll, so a retry or a second
 * address gets what is left and not a new timeout.
 */
#include "X11Connect.h"

#include <xcb/xcbext.h>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

namespace VSTGUI {
namespace X11 {

namespace {

using Clock = std::chrono::steady_clock;

// Cut off at 0, because poll takes a negative timeout as a wait without end. Parts of a
// millisecond are dropped: 0.9 ms left counts as 0.
int millisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for events on fd until the deadline; the poll result.
int pollUntil(int fd, short events, Clock::time_point deadline, short* revents) {
  // A signal restarts the poll with the time left computed anew, so repeated signals cannot
  // stretch the wait. Past the deadline poll still runs once with timeout 0 and reports what is
  // ready.
  for (;;) {
    pollfd p{fd, events, 0};
    const int r = poll(&p, 1, millisecondsLeft(deadline));
    if (r < 0 && errno == EINTR) continue;
    if (revents) *revents = p.revents;
    return r;
  }
}

// A non-blocking connect to the address that completes before the
// deadline; the socket, or -1.
int connectBefore(int family, const sockaddr* address, socklen_t length, Clock::time_point deadline) {
  // The socket stays non-blocking for the caller too; close-on-exec keeps it out of programs the
  // process starts.
  const int fd = socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, address, length) == 0) return fd;
  if (errno == EINPROGRESS || errno == EAGAIN) {
    short revents = 0;
    if (pollUntil(fd, POLLOUT, deadline, &revents) == 1) {
      int error = 0;
      socklen_t size = sizeof error;
      // Writable only means that the attempt has ended, and a refused one ends that way as well;
      // SO_ERROR tells which it was.
      if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0) return fd;
    }
  }
  close(fd);
  return -1;
}

// The local server's socket: the abstract name first, as xcb tries it, then
// the file.
int connectLocal(int display, Clock::time_point deadline) {
  const std::string path = "/tmp/.X11-unix/X" + std::to_string(display);
  for (int abstract = 1; abstract >= 0; --abstract) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const size_t offset = abstract ? 1 : 0;
    if (path.size() + offset >= sizeof address.sun_path) return -1;
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    // An abstract name is exactly the bytes counted here, so it has its leading zero and no
    // terminator; the file path counts its terminator. The zeroed struct supplies both. For
    // display 0 the path has 17 characters, and with sun_path at offset 2 both forms come to 20.
    const size_t used = offsetof(sockaddr_un, sun_path) + offset + path.size() + (abstract ? 0 : 1);
    const socklen_t length = static_cast<socklen_t>(used);
    const int fd = connectBefore(AF_UNIX, reinterpret_cast<const sockaddr*>(&address), length, deadline);
    if (fd >= 0) return fd;
  }
  return -1;
}

int connectTcp(const std::string& host, int display, Clock::time_point deadline) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string port = std::to_string(6000 + display);
  if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) return -1;
  int fd = -1;
  // The addresses are tried in the resolver's order until one connects or the time is used up.
  for (addrinfo* a = found; a && fd < 0 && millisecondsLeft(deadline) > 0; a = a->ai_next)
    fd = connectBefore(a->ai_family, a->ai_addr, a->ai_addrlen, deadline);
  freeaddrinfo(found);
  return fd;
}

}  // namespace

bool DisplayAnswers(int timeoutMs) {
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) return false;
  char* hostText = nullptr;
  int display = 0, screen = 0;
  if (!xcb_parse_display(name, &hostText, &display, &screen)) return false;
  const std::string host = hostText ? hostText : "";
  std::free(hostText);
  // A socket path (launchd's form) or a protocol prefix: xcb knows those.
  if (host.find('/') != std::string::npos) return true;

  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  // With ":1" the host is empty and the local socket X1 is tried; "box:1" goes to TCP port 6001.
  const int fd = host.empty() || host == "unix" ? connectLocal(display, deadline) : connectTcp(host, display, deadline);
  if (fd < 0) return false;
  // The setup request of protocol 11.0 without authorization, least
  // significant byte first; any answer, even a refusal, shows a live server.
  static const unsigned char setup[12] = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  bool answered = false;
  // MSG_NOSIGNAL turns a write to a closed socket into an error return; a SIGPIPE could end the
  // whole host process.
  if (send(fd, setup, sizeof setup, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof setup)) {
    short revents = 0;
    // Nothing is read, readiness is enough. A hang-up counts as well, since a server that closes
    // on the request has reacted to it.
    answered = pollUntil(fd, POLLIN, deadline, &revents) == 1 && (revents & (POLLIN | POLLHUP)) != 0;
  }
  close(fd);
  return answered;
}

int WaitForReply(xcb_connection_t* connection, unsigned int sequence, int timeoutMs, void** reply,
                 xcb_generic_error_t** error) {
  *reply = nullptr;
  *error = nullptr;
  // A request still in the output buffer would never be answered, so it is sent before the wait.
  if (xcb_flush(connection) <= 0) return -1;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // xcb also returns nonzero here for a broken connection, with nothing in reply or error, hence
    // the second check.
    if (xcb_poll_for_reply(connection, sequence, reply, error)) return xcb_connection_has_error(connection) ? -1 : 1;
    if (xcb_connection_has_error(connection)) return -1;
    const int fd = xcb_get_file_descriptor(connection);
    // Events wake the poll too; xcb queues them and the loop goes round. The separate time check
    // ends the loop even when a steady stream of events keeps the descriptor readable.
    if (millisecondsLeft(deadline) == 0 || pollUntil(fd, POLLIN, deadline, nullptr) == 0) {
      xcb_discard_reply(connection, sequence);
      return 0;
    }
  }
}

}  // namespace X11
}  // namespace VSTGUI
