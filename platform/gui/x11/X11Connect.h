// Talking to an X server that may not answer. xcb_connect and every reply
// wait without end for a server that accepts connections but never answers
// (a stopped server, a socket that only listens); the host's GUI thread
// must not hang there. These waits end at a deadline instead.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>

namespace VSTGUI {
namespace X11 {

// How long the back end waits for a server before an editor's open gives up.
constexpr int kServerAnswerTimeoutMs = 1500;

// True when the display named by DISPLAY takes a connection and answers the
// opening of one within timeoutMs: a connection of its own is opened, sent
// the protocol's setup request and closed again once the server answered
// (whatever it answered). False at once when DISPLAY is unset or names no
// display. Display names of forms this does not know (a socket path) are
// left to xcb_connect: true.
bool DisplayAnswers(int timeoutMs);

// Waits up to timeoutMs for the reply or the error of request sequence
// (sent, or still in the connection's output buffer) without reading events
// off the queue. 1: arrived (reply or *error set, the caller frees them);
// 0: no answer in time (the reply will be dropped when it comes); -1: the
// connection broke.
int WaitForReply(xcb_connection_t* connection, unsigned int sequence, int timeoutMs, void** reply,
                 xcb_generic_error_t** error);

}  // namespace X11
}  // namespace VSTGUI
