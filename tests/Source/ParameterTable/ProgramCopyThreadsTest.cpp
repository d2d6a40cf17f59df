// Programs copied and destroyed on several threads at once share the room-type
// and quality name lists; their counted references must stay exact.
#include "ParameterTable.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

using namespace Quenvale;
using namespace Quenvale::NRV_Reverb;

namespace {

CIndexedStringContainer* ListOf(CPreset& p, long tag) {
  auto* indexed = dynamic_cast<CIndexedParameter*>(p.GetParameter(tag));
  return indexed != nullptr ? indexed->GetDisplayPolicy().GetStringContainer() : nullptr;
}

TEST(ProgramCopyThreads, NameListReferencesStayExact) {
  CPresetContainer programs;
  std::unique_ptr<CPreset> edit = BuildPrograms(programs);
  CIndexedStringContainer* types = ListOf(*edit, kRevType);
  CIndexedStringContainer* qualities = ListOf(*edit, kQuality);
  ASSERT_NE(nullptr, types);
  ASSERT_NE(nullptr, qualities);
  EXPECT_EQ(11, types->GetReferenceCount());  // 10 programs and the edit buffer
  EXPECT_EQ(11, qualities->GetReferenceCount());

  constexpr int kThreads = 6;
  constexpr int kRounds = 300;
  std::vector<std::thread> threads;
  std::vector<int> failures(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      std::vector<std::unique_ptr<CPreset>> kept;
      for (int i = 0; i < kRounds; ++i) {
        CPreset const& source = *programs.GetPreset((t + i) % 10);
        CPreset copy(source);
        std::unique_ptr<CPreset> clone(source.Clone("copy"));
        CPreset assigned("other");
        assigned = copy;
        if (assigned.GetDisplay(kRevType) != "smooth" || clone->GetDisplay(kQuality) != "normal")
          ++failures[t];
        kept.push_back(std::move(clone));
        if (kept.size() > 8) kept.erase(kept.begin());
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int f : failures) EXPECT_EQ(0, f);
  EXPECT_EQ(11, types->GetReferenceCount());
  EXPECT_EQ(11, qualities->GetReferenceCount());

  // The last holders go on different threads; the lists are freed once, by
  // whichever release comes last (the sanitizers see any second free or leak).
  std::thread a([&] { edit.reset(); });
  std::thread b([&] { programs.DeleteMembers(); });
  a.join();
  b.join();
}

}  // namespace
