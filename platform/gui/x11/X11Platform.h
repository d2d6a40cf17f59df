// The X11 window back end of the toolkit. A frame opened in a host's X11
// window (the id effEditOpen passes) becomes a child window of it, drawn
// double-buffered with cairo and fed with the pointer and keyboard input of
// that window. The back end keeps its own XCB connection to the display
// named by DISPLAY, shared by every frame of the process and closed with the
// last one; X errors arrive on that connection as events and never reach
// the host's Xlib error handler (each kind of error, by its code and
// request, is reported once on standard error). Nothing runs on a thread of
// its own: the plug-in base turns the run loop at each host idle
// (IPlatform::turnRunLoop), which handles the window events, fires the due
// timers and runs the work posted from other threads.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "IPlatform.h"

struct _cairo_surface;

namespace VSTGUI {

class CFrame;

namespace X11 {

// True when parent can be an X11 window id (a non-zero value of at most
// 29 bits).
bool IsWindowId(void* parent);
// True when parent is what a Linux host hands over as its window: a value
// of the 32 bits of an X id (a window id or not), or the all-ones handle.
// Anything else is an address in the process (a view of an in-process host,
// a test's stand-in), which the headless frame serves.
bool IsHostWindowHandle(void* parent);
// Installs the window back end as the toolkit's platform when parent is a
// host's window handle and no other platform was installed; answers whether
// the back end is in use now. The back end takes itself out again when its
// last frame closes; a frame it cannot show (a handle that is no window, no
// display, or a display that does not answer within
// kServerAnswerTimeoutMs) is refused. UI thread.
bool ActivateForParent(void* parent);
// The back end is the installed platform.
bool IsActive();
// The back end itself (installed or not).
IPlatform& GetX11Platform();

// The X11 window showing frame, 0 when the frame is not shown by this back end.
uint32_t GetFrameWindow(CFrame* frame);
// Frames this back end shows now.
size_t GetOpenFrameCount();

// Runs an alert with a header, a message and one OK button through the
// desktop's dialog program (zenity, else kdialog) and waits for it. Answers
// a platform alert response: 0 when answered with OK, 3 when closed
// otherwise; 0 as well when no dialog program could be started (which is
// reported once on standard error). It blocks the calling thread: never
// for a host's thread, where PresentAlert serves.
int RunAlertDialog(const std::string& header, const std::string& message);

// Alerts and questions for an open editor, never waited for: the host's
// thread goes on and the user's answer is taken on a later idle. Each runs
// the desktop's dialog program (zenity, else kdialog), else the back end's
// own message window; one at a time, the editor taking no input meanwhile.
//
// Any thread: queues an alert for the editor window open now (a repeat of
// one still waiting is dropped). false when no editor window is open.
bool PresentAlert(const std::string& header, const std::string& message);
// UI thread: asks an OK/Cancel question for the editor window open now;
// answer gets true for OK, on a later idle. false (answer never called)
// when no editor window is open or another dialog is out.
bool AskQuestion(const std::string& header, const std::string& message, std::function<void(bool ok)> answer);

// The back end's own message window drawn into a new image of its size
// (for a look at it: the window shows the same pixels). question: OK and
// Cancel, else OK alone. The caller destroys the image.
_cairo_surface* DrawMessageWindowImage(const std::string& header, const std::string& message, bool question);

// Layout of the pop-up menus (pixels): a border with padding around the
// entries, each entry or separator of a fixed height.
constexpr int kMenuPadding = 4;
constexpr int kMenuItemHeight = 20;
constexpr int kMenuSeparatorHeight = 8;

}  // namespace X11
}  // namespace VSTGUI
