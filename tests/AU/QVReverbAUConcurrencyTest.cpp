// The deliverable rendering on one thread while the host changes parameters,
// properties and state on another, as hosts do.
#include "AUTestHost.h"
#include "HostEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace {

authost::TemporaryUserFolders gFolders;

TEST(QVReverbAUConcurrency, RenderWhileTheHostEditsAndSaves) {
  std::string error;
  auto component = authost::Component::Load(QV_AU_BUNDLE_PATH, &error);
  ASSERT_TRUE(component) << error;
  authost::Instance u(*component);
  ASSERT_EQ(u.open(), noErr);
  ASSERT_EQ(u.initialize(44100, 256), noErr);

  std::atomic<bool> stop{false};
  std::atomic<int> blocks{0};
  std::atomic<bool> finite{true};
  // The first failed render's answer; the audio thread stops at it.
  std::atomic<OSStatus> renderError{noErr};
  std::atomic<bool> audioEnded{false};
  std::thread audio([&] {
    std::vector<float> in(256, 0.f), left, right;
    in[0] = 1.f;
    while (!stop.load()) {
      const OSStatus answer = u.render(in, in, 256, left, right);
      if (answer != noErr) {
        renderError = answer;
        break;
      }
      for (float v : left) finite = finite && std::isfinite(v);
      ++blocks;
      // A block lasts 5.8 ms at this rate; the host thread gets its turns.
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    audioEnded = true;
  });
  for (int i = 0; i < 80; ++i) {
    u.setParameter(3, 0.5f + float(i % 20));
    u.setParameter(2, float(i % 13));
    u.setParameter(1, -float(i % 30));
    if (i % 20 == 0) {
      CFPropertyListRef state = u.saveState();
      EXPECT_EQ(u.restoreState(state), noErr);
      CFRelease(state);
    }
  }
  // At least 20 blocks, unless the audio thread stopped at a failed render.
  while (blocks.load() < 20 && !audioEnded.load()) std::this_thread::yield();
  stop = true;
  audio.join();
  EXPECT_EQ(noErr, renderError.load());
  EXPECT_GE(blocks.load(), 20);
  EXPECT_TRUE(finite.load());
  EXPECT_EQ(u.close(), noErr);
}

}  // namespace
