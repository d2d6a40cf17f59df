// The toolkit's platform in the Audio Unit deliverable: the headless back end
// (the view draws the editor's frame into the host's bitmap and hands it the
// host's events), with the toolkit's run loop served by the main run loop of
// the Audio Unit base layer, which the host turns on its main thread. So the
// toolkit's timers (the editor's 20 ms idle among them) fire on the real
// clock, and work handed over from other threads runs at the loop's next
// turn, as Core Foundation's run loop serves them on the real platform.
#pragma once

#include <map>

#include "CFRunLoop.h"
#include "HeadlessPlatform.h"

class QVRAUToolkitRunLoop final : public VSTGUI::IPlatformRunLoop {
 public:
  explicit QVRAUToolkitRunLoop(CFRunLoopRef loop) : loop_(loop) {}
  ~QVRAUToolkitRunLoop() override;
  QVRAUToolkitRunLoop(const QVRAUToolkitRunLoop&) = delete;
  QVRAUToolkitRunLoop& operator=(const QVRAUToolkitRunLoop&) = delete;

  // The run loop's clock, in milliseconds.
  uint64_t getTicks() const override;
  void startTimer(VSTGUI::CVSTGUITimer* timer) override;
  void stopTimer(VSTGUI::CVSTGUITimer* timer) override;
  void post(std::function<void()> work) override;

  size_t getTimerCount() const { return timers_.size(); }

 private:
  CFRunLoopRef loop_;
  std::map<VSTGUI::CVSTGUITimer*, CFRunLoopTimerRef> timers_;  // UI thread only
};

class QVRAUToolkitPlatform final : public VSTGUI::IPlatform {
 public:
  explicit QVRAUToolkitPlatform(CFRunLoopRef loop) : runLoop_(loop) {}

  VSTGUI::IPlatformFrame* createFrame(VSTGUI::IPlatformFrameCallback* frame, const VSTGUI::CRect& size,
                                      void* parent, VSTGUI::PlatformType type) override {
    return headless_.createFrame(frame, size, parent, type);
  }
  void destroyFrame(VSTGUI::IPlatformFrame* platformFrame) override { headless_.destroyFrame(platformFrame); }
  QVRAUToolkitRunLoop& getRunLoop() override { return runLoop_; }
  VSTGUI::PlatformMenuResult popupMenu(VSTGUI::COptionMenu* menu, VSTGUI::CFrame* frame) override {
    return headless_.popupMenu(menu, frame);
  }
  bool runFileSelector(const VSTGUI::FileSelectorRequest& request, VSTGUI::CFrame* frame,
                       std::vector<std::string>& chosen) override {
    return headless_.runFileSelector(request, frame, chosen);
  }
  VSTGUI::IPlatformFloatingWindow* createFloatingWindow(VSTGUI::IPlatformFloatingWindowCallback* callback,
                                                        const VSTGUI::CRect& size, VSTGUI::CFrame* owner) override {
    return headless_.createFloatingWindow(callback, size, owner);
  }
  void destroyFloatingWindow(VSTGUI::IPlatformFloatingWindow* window) override {
    headless_.destroyFloatingWindow(window);
  }

 private:
  VSTGUI::HeadlessPlatform headless_;
  QVRAUToolkitRunLoop runLoop_;
};

// Makes the toolkit use a QVRAUToolkitPlatform on this image's main run loop
// from now until the image unloads. Called by the deliverable's entry before
// it does anything else, so before any frame or timer exists; the calls
// after the first do nothing.
void QVRAUInstallToolkitPlatform();
