// The host tool as the README shows it: a bare plug-in file name, the
// indexed parameters set by the names of their settings, and renders that
// come out the same file each time.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "FxpFile.h"
#include "TemporaryFolders.h"

#ifndef QV_QVRHOST_PATH
#error "QV_QVRHOST_PATH names the built host tool"
#endif

namespace {

struct ToolRun {
  int status;
  std::string output;
};

std::string Quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Runs the tool in the folder with the arguments; its standard output and
// error together.
ToolRun Tool(const std::string& folder, const std::vector<std::string>& args) {
  std::string command = "cd " + Quoted(folder) + " && " + Quoted(QV_QVRHOST_PATH);
  for (const std::string& a : args) command += " " + Quoted(a);
  command += " 2>&1";
  ToolRun run{-1, {}};
  if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[512];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
    const int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return run;
}

std::string ChunkText(const std::string& file) {
  std::vector<char> chunk;
  EXPECT_EQ(Quenvale::Persistence::kFxpReadOK, Quenvale::Persistence::ReadFxpChunk(file, &chunk));
  return std::string(chunk.begin(), chunk.end());
}

class QvrHost : public ::testing::Test {
 protected:
  qvtest::TemporaryUserFolders folders_{"qv-qvrhost"};
  const std::string module_ = QV_VST_MODULE_PATH;
  const std::string moduleFolder_ = module_.substr(0, module_.rfind('/'));
  const std::string moduleName_ = module_.substr(module_.rfind('/') + 1);
};

TEST_F(QvrHost, ABarePluginNameIsAFileInTheCurrentFolder) {
  const ToolRun listed = Tool(moduleFolder_, {"--plugin", moduleName_, "--list"});
  EXPECT_EQ(0, listed.status) << listed.output;
  EXPECT_NE(std::string::npos, listed.output.find("Quenvale Reverb: 24 parameters")) << listed.output;
  // A name found only on the library search path is not loaded.
  const ToolRun library = Tool(folders_.path(), {"--plugin", "libm.so.6", "--list"});
  EXPECT_EQ(1, library.status);
  EXPECT_NE(std::string::npos, library.output.find("./libm.so.6")) << library.output;
}

TEST_F(QvrHost, IndexedParametersTakeTheNamesOfTheirSettings) {
  struct Case {
    std::string param;
    std::string element;
  };
  for (const Case& c : {Case{"Rev Type=slap back", "<Rev_Type Value=\"8\""},
                        Case{"rev type=Resonate", "<Rev_Type Value=\"12\""},
                        Case{"Rev Type=smooth", "<Rev_Type Value=\"0\""},
                        Case{"Quality=ultra", "<Quality Value=\"2\""}, Case{"Quality=lo", "<Quality Value=\"0\""},
                        Case{"Decay=3", "<Decay Value=\"3\""}}) {
    SCOPED_TRACE(c.param);
    const std::string preset = folders_.path() + "/out.fxp";
    const ToolRun run = Tool(moduleFolder_, {"--plugin", moduleName_, "--param", c.param, "--save-preset", preset});
    ASSERT_EQ(0, run.status) << run.output;
    EXPECT_NE(std::string::npos, ChunkText(preset).find(c.element));
  }
  const ToolRun refused = Tool(moduleFolder_, {"--plugin", moduleName_, "--param", "Rev Type=nowhere", "--save-preset",
                                           folders_.path() + "/x.fxp"});
  EXPECT_EQ(1, refused.status);
  EXPECT_NE(std::string::npos, refused.output.find("cannot set parameter 'Rev Type' to 'nowhere'")) << refused.output;
}

std::string FileBytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A render is reproducible to the byte: the output file holds nothing that
// changes from run to run, such as the time it was written.
TEST_F(QvrHost, TheSameRenderGivesTheSameFile) {
  const std::string input = folders_.path() + "/in.wav";
  {
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(input.c_str(), SFM_WRITE, &info);
    ASSERT_NE(nullptr, file);
    std::vector<float> frames(2 * 4410, 0.f);
    frames[0] = frames[1] = 0.5f;
    ASSERT_EQ(sf_count_t(4410), sf_writef_float(file, frames.data(), 4410));
    sf_close(file);
  }
  std::string first;
  for (int run = 0; run < 2; ++run) {
    const std::string output = folders_.path() + "/out" + std::to_string(run) + ".wav";
    const ToolRun rendered = Tool(moduleFolder_, {"--plugin", moduleName_, "--tail", "0.1", "--quiet", input, output});
    ASSERT_EQ(0, rendered.status) << rendered.output;
    const std::string bytes = FileBytes(output);
    ASSERT_GT(bytes.size(), 2u * 4410u * sizeof(float));
    if (run == 0) {
      first = bytes;
    } else {
      EXPECT_TRUE(bytes == first) << "the two renders' files differ";
    }
    // The time of writing changes every second.
    if (run == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  }
}

// Every program becomes one preset file named after it; programs that share
// a name carry their number. Each file holds its program exactly: loaded
// back, it gives the chunk the program itself gives.
TEST_F(QvrHost, EveryProgramIsSavedAsAPresetNamedAfterIt) {
  const std::string folder = folders_.path() + "/programs";
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  const ToolRun saved = Tool(moduleFolder_, {"--plugin", moduleName_, "--save-programs", folder});
  ASSERT_EQ(0, saved.status) << saved.output;
  // The ten built-in programs are all "Init Programm".
  std::vector<std::string> expected;
  for (int p = 1; p <= 10; ++p)
    expected.push_back(folder + "/Init Programm " + (p < 10 ? "0" : "") + std::to_string(p) + ".fxp");
  std::string listed;
  for (const std::string& file : expected) listed += file + "\n";
  EXPECT_EQ(listed, saved.output);
  for (int p = 0; p < 10; ++p) {
    SCOPED_TRACE(expected[size_t(p)]);
    ASSERT_TRUE(Quenvale::Persistence::IsValidFxp(expected[size_t(p)]));
    const std::string program = folders_.path() + "/program.fxp", loaded = folders_.path() + "/loaded.fxp";
    ASSERT_EQ(0, Tool(moduleFolder_, {"--plugin", moduleName_, "--program", std::to_string(p), "--save-preset",
                                      program}).status);
    ASSERT_EQ(0, Tool(moduleFolder_, {"--plugin", moduleName_, "--preset", expected[size_t(p)], "--save-preset",
                                      loaded}).status);
    EXPECT_EQ(ChunkText(program), ChunkText(expected[size_t(p)]));
    EXPECT_EQ(ChunkText(program), ChunkText(loaded));
  }
  const ToolRun mixed = Tool(moduleFolder_, {"--plugin", moduleName_, "--program", "2", "--save-programs", folder});
  EXPECT_EQ(2, mixed.status) << "--save-programs saves the programs as they are built";
  const ToolRun nowhere =
      Tool(moduleFolder_, {"--plugin", moduleName_, "--save-programs", folders_.path() + "/missing"});
  EXPECT_EQ(1, nowhere.status);
  EXPECT_NE(std::string::npos, nowhere.output.find("cannot be created")) << nowhere.output;
}

}  // namespace
