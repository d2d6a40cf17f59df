// File choices and alerts through a stand-in dialog program put first on
// PATH: what it is given, what its answer becomes, and the behaviour with
// no dialog program at all.
#include "DesktopDialog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "FileText.h"
#include "TemporaryFolders.h"
#include "X11Platform.h"

namespace {

using namespace VSTGUI;
using namespace VSTGUI::X11;

class DesktopDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    bin = folder.path() + "/bin";
    mkdir(bin.c_str(), 0755);
    // Copied into a string, since the pointer from getenv may not survive the setenv that follows.
    savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", bin.c_str(), 1);  // only the stand-ins
  }
  void TearDown() override { setenv("PATH", savedPath.c_str(), 1); }

  // A stand-in that writes each argument on a line of its own into
  // args.txt (after its own name), prints answer and exits with status.
  void standIn(const std::string& name, const std::string& answer, int status) {
    const std::string path = bin + "/" + name;
    std::ofstream s(path);
    // The shell is named by its full path and printf is built into the usual shells, so the script
    // works with the reduced PATH. The answer stands in single quotes, which keeps text such as
    // $(x) literal, so it must not contain a single quote itself.
    s << "#!/bin/sh\n"
      << "printf '%s\\n' \"$0\" \"$@\" > '" << folder.path() << "/args.txt'\n"
      << "printf '%s' '" << answer << "'\n"
      << "exit " << status << "\n";
    // Closed before use: the text has to reach the disk, and Linux refuses to run a file that is
    // still open for writing.
    s.close();
    chmod(path.c_str(), 0755);
  }
  std::vector<std::string> arguments() {
    std::ifstream s(folder.path() + "/args.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(s, line);) lines.push_back(line);
    if (!lines.empty()) lines.erase(lines.begin());  // the program's own path
    return lines;
  }

  qvtest::TemporaryFolder folder{"qv_dialogs"};
  std::string bin, savedPath;
};

TEST_F(DesktopDialogs, ZenityGetsOneArgumentPerSettingAndAnswersTheChosenPath) {
  // The line break that ends the answer is not part of the path. The spaces and the $(x) are, and
  // must come through untouched.
  standIn("zenity", "/home/u/My Presets/Hall $(x).fxp\n", 0);
  FileSelectorRequest r;
  r.title = "Load Preset; rm -rf ~";
  // Comes back with a slash added, which marks it as a folder to open and not as a file to
  // preselect.
  r.initialDirectory = "/home/u/My Presets";
  // The name and the bare extension become one filter argument, "Preset | *.fxp".
  r.extensions = {{"Preset", "fxp"}};
  std::vector<std::string> chosen;
  int waits = 0;
  EXPECT_TRUE(RunFileDialog(r, chosen, [&](int) { ++waits; }));
  ASSERT_EQ(1u, chosen.size());
  EXPECT_EQ("/home/u/My Presets/Hall $(x).fxp", chosen[0]);
  EXPECT_EQ((std::vector<std::string>{"--file-selection", "--title=Load Preset; rm -rf ~",
                                      "--filename=/home/u/My Presets/", "--file-filter=Preset | *.fxp"}),
            arguments());
}

TEST_F(DesktopDialogs, SaveAndFolderChoicesAskForTheirKind) {
  standIn("zenity", "/tmp/x.fxp\n", 0);
  FileSelectorRequest save;
  save.style = FileSelectorRequest::kSelectSaveFile;
  save.initialDirectory = "/p";
  // Joined to the folder as /p/-Name.fxp within a single option, so its leading dash cannot be
  // taken for an option of its own. With no title or filter set, those options are left out.
  save.defaultSaveName = "-Name.fxp";
  std::vector<std::string> chosen;
  EXPECT_TRUE(RunFileDialog(save, chosen, nullptr));
  EXPECT_EQ((std::vector<std::string>{"--file-selection", "--save", "--filename=/p/-Name.fxp"}),
            arguments());
  // With no starting folder given, there is no filename option either.
  FileSelectorRequest folderChoice;
  folderChoice.style = FileSelectorRequest::kSelectDirectory;
  EXPECT_TRUE(RunFileDialog(folderChoice, chosen, nullptr));
  EXPECT_EQ((std::vector<std::string>{"--file-selection", "--directory"}), arguments());
}

TEST_F(DesktopDialogs, CancelAndMultipleChoices) {
  standIn("zenity", "", 1);
  FileSelectorRequest r;
  // Filled beforehand to show that a cancelled dialog clears the old result and does not leave it
  // standing.
  std::vector<std::string> chosen{"stale"};
  EXPECT_FALSE(RunFileDialog(r, chosen, nullptr));
  EXPECT_TRUE(chosen.empty());
  // Several choices arrive one to a line and become one entry each, in the same order.
  standIn("zenity", "/a.fxp\n/b.fxp\n", 0);
  r.allowMultiple = true;
  EXPECT_TRUE(RunFileDialog(r, chosen, nullptr));
  EXPECT_EQ((std::vector<std::string>{"/a.fxp", "/b.fxp"}), chosen);
}

TEST_F(DesktopDialogs, KdialogIsTheSecondChoiceAndReadsNoTextAsAnOption) {
  // Only kdialog exists in the folder, so the search has to pass over the missing zenity.
  standIn("kdialog", "/p/x.fxp\n", 0);
  FileSelectorRequest r;
  r.title = "Load";
  // kdialog takes the folder as a free-standing argument, where a leading dash would be read as an
  // option. Writing it as ./-rf/ keeps the meaning and removes the dash from the front.
  r.initialDirectory = "-rf";
  // The extension may be given with its dot; the pattern is still *.fxp and not *..fxp.
  r.extensions = {{"Preset", ".fxp"}};
  std::vector<std::string> chosen;
  EXPECT_TRUE(RunFileDialog(r, chosen, nullptr));
  EXPECT_EQ("/p/x.fxp", chosen.at(0));
  EXPECT_EQ((std::vector<std::string>{"--title=Load", "--getopenfilename", "./-rf/", "*.fxp|Preset"}), arguments());
  EXPECT_EQ(0, RunAlertDialog("Header", "-message"));
  // The message is attached with an equals sign, so its leading dash stays part of the text.
  EXPECT_EQ((std::vector<std::string>{"--title=Header", "--msgbox=-message"}), arguments());
}

TEST_F(DesktopDialogs, AlertAnswersOkOrCancel) {
  standIn("zenity", "", 0);
  EXPECT_EQ(0, RunAlertDialog("Load Preset", "The file <b>x</b> is broken."));
  // With --no-markup zenity shows the tags as written and does not interpret them as formatting.
  EXPECT_EQ((std::vector<std::string>{"--info", "--no-markup", "--title=Load Preset",
                                      "--text=The file <b>x</b> is broken."}),
            arguments());
  standIn("zenity", "", 1);
  // Exit status 1 is translated to the alert result 3, while status 0 stays 0.
  EXPECT_EQ(3, RunAlertDialog("h", "m"));
}

TEST_F(DesktopDialogs, WithoutAnyDialogProgramChoicesAreCancelledAndAlertsAnswerTheirDefault) {
  setenv("PATH", bin.c_str(), 1);  // empty: neither zenity nor kdialog
  // The hint goes to standard error, so that is captured across all three dialogs.
  testing::internal::CaptureStderr();
  FileSelectorRequest r;
  std::vector<std::string> chosen;
  EXPECT_FALSE(RunFileDialog(r, chosen, nullptr));
  EXPECT_EQ(0, RunAlertDialog("h", "m"));
  EXPECT_FALSE(RunFileDialog(r, chosen, nullptr));
  const std::string err = testing::internal::GetCapturedStderr();
  // Said once, whatever the number of dialogs.
  EXPECT_NE(std::string::npos, err.find("zenity or kdialog"));
  // The first and the last match are at the same place, so the hint appears exactly once.
  EXPECT_EQ(err.find("zenity or kdialog"), err.rfind("zenity or kdialog"));
}

TEST_F(DesktopDialogs, QuestionsAskOkOrCancelAndAnswerByTheExitStatus) {
  standIn("zenity", "", 0);
  // RunDialog hands on the plain exit status, so a cancelled question gives 1 here where an alert
  // gives 3.
  DialogOutcome ok = RunDialog(QuestionDialogCommands("Save Preset", "Replace -x?"), nullptr);
  EXPECT_TRUE(ok.started);
  EXPECT_EQ(0, ok.status);
  EXPECT_EQ((std::vector<std::string>{"--question", "--no-markup", "--title=Save Preset", "--text=Replace -x?",
                                      "--ok-label=OK", "--cancel-label=Cancel"}),
            arguments());
  standIn("zenity", "", 1);
  EXPECT_EQ(1, RunDialog(QuestionDialogCommands("h", "m"), nullptr).status);
  // zenity is preferred while it exists, so it has to be removed before kdialog gets its turn.
  unlink((bin + "/zenity").c_str());
  standIn("kdialog", "", 1);
  EXPECT_EQ(1, RunDialog(QuestionDialogCommands("h", "-m"), nullptr).status);
  // The labels follow their options as separate arguments, which is fine for fixed words; the
  // message is free text and therefore attached to its option.
  EXPECT_EQ((std::vector<std::string>{"--title=h", "--yes-label", "OK", "--no-label", "Cancel", "--yesno=-m"}),
            arguments());
}

// A running dialog is looked at without waiting, and ended on demand.
TEST_F(DesktopDialogs, ARunningProgramIsPolledWithoutWaitingAndEndedOnDemand) {
  const std::string path = bin + "/zenity";
  {
    std::ofstream s(path);
    s << "#!/bin/sh\nexec sleep 30\n";
  }
  chmod(path.c_str(), 0755);
  DialogProcess process;
  ASSERT_TRUE(process.start(AlertDialogCommands("h", "m")));
  const auto start = std::chrono::steady_clock::now();
  // A false answer means the program has not ended yet. Ten polls must fit into one second, so
  // none of them may block until it does.
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(process.poll());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_TRUE(process.running());
  process.terminate();
  EXPECT_FALSE(process.running());
  // The -1 keeps a program that was ended from outside apart from one that left with an exit
  // status, such as 0 for OK or 1 for cancel.
  EXPECT_EQ(-1, process.outcome().status) << "no answer of the user's";
  // Measured from the first poll, so terminate itself has to return promptly as well.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

}  // namespace
