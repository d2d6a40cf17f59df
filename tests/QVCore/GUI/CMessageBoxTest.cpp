/*
 * Checks how message boxes pass their texts to a replaceable presenter and turn its response into
 * an answer. Alerts, questions and questions asked without waiting each have their own hook, and
 * standard error serves when none is set. The hooks are global and often capture a test's locals,
 * so each test must clear what it sets. The last test covers alerts that are stored first and
 * shown later.
 */
#include "CMessageBox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CMessageBoxPlatform.h"

using namespace Quenvale::GUI;

namespace {

struct Shown {
  std::string header, message;
};

class MessageBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The presenter captures this fixture, so TearDown has to remove it before the fixture dies.
    // It reads response_ at each call, which lets a test change the response between shows.
    SetMessageBoxPresenter([this](const std::string& h, const std::string& m) {
      shown_.push_back({h, m});
      return response_;
    });
  }
  void TearDown() override { SetMessageBoxPresenter(nullptr); }

  std::vector<Shown> shown_;
  int response_ = kPlatformAlertDefaultResponse;
};

TEST_F(MessageBoxTest, ConstructingWithShowNowShowsHeaderAndMessageOnce) {
  // The temporary shows itself from its constructor. The percent signs and quotes in the text
  // would come out altered if it were ever used as a format string.
  CMessageBox(nullptr, "The preset file \"100%STRING%s.fxp\" does not exist.", "Load Preset",
              kMessageBoxStyleNote, true);
  ASSERT_EQ(1u, shown_.size());
  EXPECT_EQ("Load Preset", shown_[0].header);
  EXPECT_EQ("The preset file \"100%STRING%s.fxp\" does not exist.", shown_[0].message);

  CMessageBox later(nullptr, "message", "header", kMessageBoxStyleNote, false);
  EXPECT_EQ(1u, shown_.size());
  EXPECT_EQ(kMessageBoxOK, later.Show());
  EXPECT_EQ(2u, shown_.size());
}

TEST_F(MessageBoxTest, EmptyTextsStillShowAnAlert) {
  CMessageBox box(nullptr, "", "", kMessageBoxStyleNote, false);
  EXPECT_EQ(kMessageBoxOK, box.Show());
  ASSERT_EQ(1u, shown_.size());
  EXPECT_EQ("", shown_[0].header);
}

TEST_F(MessageBoxTest, PlatformResponsesMapToAnswers) {
  // Each pair is the platform's response and the answer expected from Show. Responses 2 and 3
  // share answer 4, and the last two, 4 and -1, both give 0.
  const struct {
    int response, answer;
  } cases[] = {{0, 1}, {1, 3}, {2, 4}, {3, 4}, {4, 0}, {-1, 0}};
  CMessageBox box(nullptr, "m", "h", kMessageBoxStyleNote, false);
  for (const auto& c : cases) {
    response_ = c.response;
    EXPECT_EQ(c.answer, box.Show()) << "response " << c.response;
  }
}

TEST(MessageBoxDefault, WritesTextsVerbatimToStandardErrorAndAnswersOK) {
  // With no presenter set, the box writes to standard error, which the capture below collects.
  SetMessageBoxPresenter(nullptr);
  ::testing::internal::CaptureStderr();
  CMessageBox box(nullptr, "Cannot open %s%n%d \"/tmp/a%20b.fxp\"", "Quenvale %x Reverb",
                  kMessageBoxStyleNote, false);
  int answer = box.Show();
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(kMessageBoxOK, answer);
  EXPECT_NE(std::string::npos, err.find("Quenvale %x Reverb"));
  EXPECT_NE(std::string::npos, err.find("Cannot open %s%n%d \"/tmp/a%20b.fxp\""));
}

TEST(MessageBoxDefault, SetPresenterAnswersThePreviousOne) {
  auto first = [](const std::string&, const std::string&) { return 1; };
  SetMessageBoxPresenter(first);
  MessageBoxPresenter previous = SetMessageBoxPresenter(nullptr);
  ASSERT_TRUE(bool(previous));
  EXPECT_EQ(1, previous("", ""));
  // The line above already cleared the presenter, so the previous one is now empty.
  EXPECT_FALSE(bool(SetMessageBoxPresenter(nullptr)));
}

}  // namespace

namespace {

TEST(MessageBoxQuestion, GoesToTheQuestionPresenterAndIsCancelledWithoutOne) {
  std::vector<Shown> alerts, questions;
  // An alert presenter is set on purpose: the question must not fall back to it.
  SetMessageBoxPresenter([&](const std::string& h, const std::string& m) {
    alerts.push_back({h, m});
    return int(kPlatformAlertDefaultResponse);
  });
  CMessageBox question(nullptr, "Replace it?", "Save Preset", kMessageBoxStyleConfirm, false);
  ::testing::internal::CaptureStderr();
  // A question nobody can answer counts as cancelled, so an action such as replacing a file does
  // not go ahead; the text still reaches standard error.
  EXPECT_EQ(kMessageBoxOtherOrCancel, question.Show()) << "no presenter for questions: no consent";
  EXPECT_NE(std::string::npos, ::testing::internal::GetCapturedStderr().find("Replace it?"));

  // Captured by reference, so changing it below changes what the same presenter answers next.
  int response = kPlatformAlertDefaultResponse;
  SetQuestionPresenter([&](const std::string& h, const std::string& m) {
    questions.push_back({h, m});
    return response;
  });
  EXPECT_EQ(kMessageBoxOK, question.Show());
  response = kPlatformAlertCancelResponse;
  EXPECT_EQ(kMessageBoxOtherOrCancel, question.Show());
  ASSERT_EQ(2u, questions.size());
  EXPECT_EQ("Save Preset", questions[0].header);
  EXPECT_TRUE(alerts.empty()) << "a question is no plain alert";
  SetQuestionPresenter(nullptr);
  SetMessageBoxPresenter(nullptr);
}

// Asked without waiting: the starter's later answer is mapped as Show maps
// it; without a starter the question presenter answers inside the call.
TEST(MessageBoxQuestion, AskedQuestionsAreAnsweredLaterThroughTheStarter) {
  QuestionAnswer pending;
  // Only stores the callback, as a dialog that is still open would; the test answers later by
  // calling pending.
  SetQuestionStarter([&](const std::string&, const std::string&, QuestionAnswer answer) { pending = answer; });
  CMessageBox question(nullptr, "Replace it?", "Save Preset", kMessageBoxStyleConfirm, false);
  std::vector<int> answers;
  question.Ask([&](int a) { answers.push_back(a); });
  EXPECT_TRUE(answers.empty()) << "not answered on the user's behalf";
  ASSERT_TRUE(bool(pending));
  // Runs the callback given to Ask, after mapping the platform response to a message box answer.
  pending(kPlatformAlertDefaultResponse);
  question.Ask([&](int a) { answers.push_back(a); });
  pending(kPlatformAlertCancelResponse);
  EXPECT_EQ(answers, (std::vector<int>{kMessageBoxOK, kMessageBoxOtherOrCancel}));
  SetQuestionStarter(nullptr);

  SetQuestionPresenter([](const std::string&, const std::string&) { return int(kPlatformAlertDefaultResponse); });
  question.Ask([&](int a) { answers.push_back(a); });
  // Can be read at once, because without a starter the answer arrives before Ask returns.
  EXPECT_EQ(answers.back(), kMessageBoxOK);
  SetQuestionPresenter(nullptr);
}

// Alerts kept for the next editor: the last few, a repeat once, taken out
// by the next opening and shown through the presenter.
TEST(MessageBoxKeptAlerts, KeepTheLastFewWithoutRepeatsAndAreShownOnce) {
  // The kept alerts outlive a single test, so whatever earlier ones left is taken out first.
  TakeKeptAlerts();
  KeepAlert("h", "one");
  KeepAlert("h", "two");
  KeepAlert("h", "one");
  // The repeated "one" is dropped and the first keeps its place.
  EXPECT_EQ(TakeKeptAlerts(), (std::vector<KeptAlert>{{"h", "one"}, {"h", "two"}}));
  for (int i = 0; i < 7; ++i) KeepAlert("h", std::to_string(i));
  std::vector<std::string> shown;
  SetMessageBoxPresenter([&](const std::string&, const std::string& m) {
    shown.push_back(m);
    return int(kPlatformAlertDefaultResponse);
  });
  ShowKeptAlerts();
  EXPECT_EQ(shown.size(), kKeptAlertCount);
  // Of the seven alerts 0 to 6 the oldest three have been pushed out, and the rest appear in the
  // order they were kept.
  EXPECT_EQ(shown, (std::vector<std::string>{"3", "4", "5", "6"}));
  ShowKeptAlerts();
  EXPECT_EQ(shown.size(), kKeptAlertCount) << "shown once";
  SetMessageBoxPresenter(nullptr);
}

}  // namespace
