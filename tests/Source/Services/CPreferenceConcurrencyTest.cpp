/*
 * Six threads share one preference store and mix registering listeners, reading, writing and
 * reloading. Successful writes are counted by the threads, and callbacks by a listener registered
 * for the whole run, so the two totals can be compared after the joins. Each thread also adds and
 * removes a listener of its own around every access.
 */
#include "CPreference.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "PreferenceTestSupport.h"

using namespace Quenvale::Persistence;
namespace fs = boost::filesystem;

namespace {

struct CountingListener : CPreferenceListener {
  std::atomic<int> calls{0};
  void PreferenceChanged(int, const void*) override { ++calls; }
};

TEST(PreferenceConcurrency, ListenersAndValuesFromSeveralThreads) {
  preftest::TemporaryFolders folders;
  preftest::BoxRecorder boxes;
  std::unique_ptr<CPreference> store(CPreferenceTestAccess::Make());
  ASSERT_TRUE(store->IsLoaded());

  CountingListener permanent;
  store->AddListener(&permanent);

  constexpr int kThreads = 6;
  constexpr int kRounds = 40;
  std::vector<CountingListener> transient(kThreads);
  std::atomic<int> writes{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRounds; ++i) {
        store->AddListener(&transient[t]);
        if (t % 2 == 0) {
          int value = i % 2;
          if (store->SetPreference(5, &value)) ++writes;
        } else {
          // No thread writes -1, so a read that leaves the variable untouched fails the range
          // check.
          int value = -1;
          EXPECT_TRUE(store->GetPreference(5, &value));
          EXPECT_TRUE(value == 0 || value == 1);
          fs::path folder;
          store->GetPreference(8, &folder);
        }
        store->RemoveListener(&transient[t]);
        if (i % 10 == 0) store->forceReload();
      }
    });
  }
  for (auto& th : threads) th.join();

  // Threads 0, 2 and 4 write, so 6 / 2 * 40 = 240 writes must have succeeded.
  EXPECT_EQ(kThreads / 2 * kRounds, writes.load());
  EXPECT_EQ(writes.load(), permanent.calls.load());
  // Every transient listener was removed again: one more write reaches only
  // the permanent one.
  int value = 1;
  ASSERT_TRUE(store->SetPreference(5, &value));
  EXPECT_EQ(writes.load() + 1, permanent.calls.load());
  // While registered, a transient listener can also hear other threads' writes, so its count has
  // an upper bound but no exact value.
  for (const auto& l : transient) EXPECT_LE(l.calls.load(), writes.load());
  EXPECT_TRUE(boxes.boxes.empty());
}

}  // namespace
