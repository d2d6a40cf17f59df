#include "CPreference.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "PreferenceTestSupport.h"

using namespace Quenvale::Persistence;

namespace {

// The plug-in's one store: made once however many threads ask first, and
// gone for good after the unload.
TEST(PreferenceInstance, IsMadeOnceAndThrowsAfterUnload) {
  preftest::TemporaryFolders folders;
  preftest::BoxRecorder boxes;

  constexpr int kThreads = 8;
  std::vector<CPreference*> seen(kThreads, nullptr);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] { seen[t] = &CPreference::Instance(); });
  for (auto& th : threads) th.join();
  for (CPreference* p : seen) EXPECT_EQ(seen[0], p);
  EXPECT_TRUE(CPreference::Instance().IsLoaded());

  Kill_CPreference_Instance();
  try {
    CPreference::Instance();
    FAIL() << "no exception after the unload";
  } catch (const CPreferenceException& e) {
    EXPECT_EQ(std::string("CPreferenceException DeadReference"), e.what());
  }
  EXPECT_THROW(CPreference::Instance(), std::exception);
  Kill_CPreference_Instance();  // a second unload does nothing
}

}  // namespace
