// qvrhost: reverberates a WAV file through a VST 2.4 plug-in.
//
//   qvrhost --plugin QVR_VST.so [options] IN.wav OUT.wav
//   qvrhost --plugin QVR_VST.so --list
//   qvrhost --plugin QVR_VST.so [options] --save-preset OUT.fxp
//   qvrhost --plugin QVR_VST.so --save-programs FOLDER
//
// Options:
//   --block N            host block size (default 512)
//   --program N          program 0..9 before rendering
//   --preset FILE.fxp    load a preset file into the current program (after --program),
//                        handing its chunk to the plug-in as a host loads a program file
//   --save-preset FILE   save the current program (after every other option) as an .fxp
//   --save-programs DIR  save every program as DIR/NAME.fxp, NAME the program's name (programs
//                        that share a name get their number after it, "Init Programm 01");
//                        the files are listed on the standard output
//   --param NAME=TEXT    set a parameter from its display text (name or index); a text the
//                        plug-in's parser refuses is looked up among the parameter's own
//                        display texts, so indexed parameters take their names
//                        ("Rev Type=slap back", "Quality=ultra")
//   --norm NAME=VALUE    set a parameter's normalized value 0..1 (name or index)
//   --tail SECONDS       silence appended so the tail is kept (default 2)
//   --quiet              no progress line
#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FxpFile.h"
#include "VstHost.h"

namespace {

struct Options {
  std::string plugin;
  std::string input;
  std::string output;
  std::string preset;
  std::string savePreset;
  std::string savePrograms;
  int block = 512;
  int program = -1;
  double tail = 2.0;
  bool list = false;
  bool quiet = false;
  std::vector<std::pair<std::string, std::string>> texts;
  std::vector<std::pair<std::string, std::string>> norms;
};

int usage(const char* why) {
  if (why) std::fprintf(stderr, "qvrhost: %s\n", why);
  std::fprintf(stderr,
               "usage: qvrhost --plugin PLUGIN.so [--block N] [--program N] [--param NAME=TEXT]...\n"
               "               [--norm NAME=VALUE]... [--tail SECONDS] [--quiet] IN.wav OUT.wav\n"
               "               [--preset FILE.fxp] [--save-preset FILE.fxp]\n"
               "       qvrhost --plugin PLUGIN.so --list\n"
               "       qvrhost --plugin PLUGIN.so --save-programs FOLDER\n"
               "PLUGIN.so is a file path (a bare name is a file in the current folder).\n"
               "--param takes the parameter's display text; for \"Rev Type\" and \"Quality\" the\n"
               "names of their settings (\"Rev Type=slap back\", \"Quality=ultra\").\n");
  return 2;
}

bool parseInt(const char* text, long low, long high, int* out) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  if (errno || end == text || *end || v < low || v > high) return false;
  *out = int(v);
  return true;
}

bool splitAssignment(const std::string& arg, std::pair<std::string, std::string>* out) {
  const size_t eq = arg.find('=');
  if (eq == std::string::npos || eq == 0) return false;
  *out = {arg.substr(0, eq), arg.substr(eq + 1)};
  return true;
}

bool parse(int argc, char** argv, Options* o, const char** why) {
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](const char** v) {
      if (i + 1 >= argc) return false;
      *v = argv[++i];
      return true;
    };
    const char* v = nullptr;
    if (a == "--plugin" && value(&v)) {
      o->plugin = v;
    } else if (a == "--block" && value(&v)) {
      if (!parseInt(v, 1, 1 << 20, &o->block)) return *why = "--block takes 1 to 1048576", false;
    } else if (a == "--program" && value(&v)) {
      if (!parseInt(v, 0, 1 << 20, &o->program)) return *why = "--program takes a program number", false;
    } else if ((a == "--param" || a == "--norm") && value(&v)) {
      std::pair<std::string, std::string> kv;
      if (!splitAssignment(v, &kv)) return *why = "--param and --norm take NAME=VALUE", false;
      (a == "--param" ? o->texts : o->norms).push_back(kv);
    } else if (a == "--tail" && value(&v)) {
      char* end = nullptr;
      o->tail = std::strtod(v, &end);
      if (end == v || *end || !(o->tail >= 0 && o->tail <= 600)) return *why = "--tail takes 0 to 600 seconds", false;
    } else if (a == "--preset" && value(&v)) {
      o->preset = v;
    } else if (a == "--save-preset" && value(&v)) {
      o->savePreset = v;
    } else if (a == "--save-programs" && value(&v)) {
      o->savePrograms = v;
    } else if (a == "--list") {
      o->list = true;
    } else if (a == "--quiet") {
      o->quiet = true;
    } else if (!a.empty() && a[0] == '-') {
      return *why = "unknown option or missing value", false;
    } else {
      files.push_back(a);
    }
  }
  if (o->plugin.empty()) return *why = "--plugin is required", false;
  if (o->list) return files.empty() ? true : (*why = "--list takes no files", false);
  if (!o->savePrograms.empty()) {
    if (!files.empty() || o->program >= 0 || !o->preset.empty() || !o->savePreset.empty() || !o->texts.empty() ||
        !o->norms.empty())
      return *why = "--save-programs takes no files and no program, preset or parameter options", false;
    return true;
  }
  if (files.empty() && !o->savePreset.empty()) return true;  // save only, no rendering
  if (files.size() != 2) return *why = "an input and an output file are required", false;
  o->input = files[0];
  o->output = files[1];
  return true;
}

int paramIndex(qvhost::VstPlugin& plugin, const std::string& key) {
  int index = -1;
  if (parseInt(key.c_str(), 0, plugin.numParams() - 1, &index)) return index;
  return plugin.findParam(key);
}

std::string normalizedText(const std::string& text) {
  std::string out;
  for (unsigned char c : text) out += char(std::tolower(c));
  const size_t first = out.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

// A text the plug-in cannot parse (the names of an indexed parameter's
// settings) is looked up among the parameter's display texts: the
// normalized range is walked in small steps and the value taken is the
// middle of the first stretch that shows the text. Nothing changes when no
// value shows it.
bool setParamByDisplay(qvhost::VstPlugin& plugin, int index, const std::string& text) {
  const std::string wanted = normalizedText(text);
  if (wanted.empty()) return false;
  const float before = plugin.getParam(index);
  constexpr int kSteps = 4096;
  int first = -1, last = -1;
  for (int i = 0; i <= kSteps; ++i) {
    plugin.setParam(index, float(i) / kSteps);
    const bool shows = normalizedText(plugin.paramDisplay(index)) == wanted;
    if (shows && first < 0) first = i;
    if (shows) last = i;
    if (!shows && first >= 0) break;
  }
  if (first < 0) {
    plugin.setParam(index, before);
    return false;
  }
  plugin.setParam(index, float(first + last) / 2.f / kSteps);
  return true;
}

void listParams(qvhost::VstPlugin& plugin) {
  std::printf("%s: %d parameters, %d programs\n", plugin.effectName().c_str(), plugin.numParams(),
              plugin.effect()->numPrograms);
  for (int i = 0; i < plugin.numParams(); ++i)
    std::printf("%3d  %-24s %s %s\n", i, plugin.paramName(i).c_str(), plugin.paramDisplay(i).c_str(),
                plugin.paramLabel(i).c_str());
}

const char* readFailure(Quenvale::Persistence::EFxpReadResult r) {
  using namespace Quenvale::Persistence;
  switch (r) {
    case kFxpReadNotFound: return "does not exist";
    case kFxpReadCannotOpen: return "cannot be read";
    case kFxpReadForeign: return "is not a program file of this plug-in";
    case kFxpReadShortHeader: return "ends inside its header";
    case kFxpReadOK: break;
  }
  return "cannot be read";
}

// A program file goes to the plug-in as a host loads one: its opaque chunk
// through effSetChunk with the program flag.
bool loadPreset(qvhost::VstPlugin& plugin, const std::string& file) {
  std::vector<char> chunk;
  const auto read = Quenvale::Persistence::ReadFxpChunk(file, &chunk);
  if (read != Quenvale::Persistence::kFxpReadOK) {
    std::fprintf(stderr, "qvrhost: the preset %s %s\n", file.c_str(), readFailure(read));
    return false;
  }
  if (chunk.empty() || plugin.dispatch(effSetChunk, 1, VstIntPtr(chunk.size()), chunk.data()) == 0) {
    std::fprintf(stderr, "qvrhost: the plug-in refused the preset %s\n", file.c_str());
    return false;
  }
  return true;
}

// The current program's chunk and name, written as a program file.
bool savePreset(qvhost::VstPlugin& plugin, const std::string& file) {
  void* data = nullptr;
  const VstIntPtr size = plugin.dispatch(effGetChunk, 1, 0, &data);
  if (!data || size <= 0) {
    std::fprintf(stderr, "qvrhost: the plug-in gave no program chunk\n");
    return false;
  }
  const std::string chunk(static_cast<const char*>(data), size_t(size));
  char name[kVstMaxProgNameLen + 1] = {};
  plugin.dispatch(effGetProgramName, 0, 0, name);
  name[kVstMaxProgNameLen] = 0;
  using namespace Quenvale::Persistence;
  switch (WriteFxpFile(file, chunk, name)) {
    case kFxpWriteOK: return true;
    case kFxpWriteBadName: std::fprintf(stderr, "qvrhost: %s is no usable preset file name\n", file.c_str()); break;
    case kFxpWriteCannotCreate: std::fprintf(stderr, "qvrhost: %s cannot be created\n", file.c_str()); break;
    case kFxpWriteIncomplete: std::fprintf(stderr, "qvrhost: %s could not be written completely\n", file.c_str()); break;
  }
  return false;
}

// A program name made fit for a file name: '/' and control characters
// become '_', as does a leading '.'; an empty name is "Program".
std::string fileNameOf(const std::string& programName) {
  std::string name;
  for (unsigned char c : programName) name += (c == '/' || c < 0x20 || c == 0x7f) ? '_' : char(c);
  if (name.empty()) name = "Program";
  if (name[0] == '.') name[0] = '_';
  return name;
}

// Every program, in order, saved with the plug-in's own chunk as
// FOLDER/NAME.fxp; programs whose names meet another's carry their number
// (from 1, as wide as the largest) after the name, so no file replaces
// another.
bool savePrograms(qvhost::VstPlugin& plugin, const std::string& folder) {
  const int count = plugin.effect()->numPrograms;
  std::vector<std::string> names;
  for (int p = 0; p < count; ++p) {
    char name[256] = {};
    plugin.dispatch(effGetProgramNameIndexed, p, 0, name);
    name[sizeof name - 1] = 0;
    names.push_back(fileNameOf(name));
  }
  const int width = int(std::to_string(count).size());
  for (int p = 0; p < count; ++p) {
    std::string stem = names[p];
    if (std::count(names.begin(), names.end(), names[p]) > 1) {
      std::string number = std::to_string(p + 1);
      stem += " " + std::string(size_t(width) - number.size(), '0') + number;
    }
    plugin.dispatch(effSetProgram, 0, p);
    const std::string file = folder + "/" + stem + Quenvale::Persistence::PresetExtensionDos;
    if (!savePreset(plugin, file)) return false;
    std::printf("%s\n", file.c_str());
  }
  return true;
}

bool applyParams(qvhost::VstPlugin& plugin, const Options& o) {
  if (o.program >= 0) {
    if (o.program >= plugin.effect()->numPrograms) {
      std::fprintf(stderr, "qvrhost: no program %d\n", o.program);
      return false;
    }
    plugin.dispatch(effSetProgram, 0, o.program);
  }
  if (!o.preset.empty() && !loadPreset(plugin, o.preset)) return false;
  for (const auto& kv : o.texts) {
    const int index = paramIndex(plugin, kv.first);
    if (index < 0 || !(plugin.setParamFromText(index, kv.second) || setParamByDisplay(plugin, index, kv.second))) {
      std::fprintf(stderr, "qvrhost: cannot set parameter '%s' to '%s'\n", kv.first.c_str(), kv.second.c_str());
      return false;
    }
  }
  for (const auto& kv : o.norms) {
    const int index = paramIndex(plugin, kv.first);
    char* end = nullptr;
    const double v = std::strtod(kv.second.c_str(), &end);
    if (index < 0 || end == kv.second.c_str() || *end || !(v >= 0 && v <= 1)) {
      std::fprintf(stderr, "qvrhost: cannot set parameter '%s' to normalized '%s'\n", kv.first.c_str(),
                   kv.second.c_str());
      return false;
    }
    plugin.setParam(index, float(v));
  }
  return true;
}

int render(qvhost::VstPlugin& plugin, const Options& o) {
  SF_INFO inInfo{};
  SNDFILE* in = sf_open(o.input.c_str(), SFM_READ, &inInfo);
  if (!in) {
    std::fprintf(stderr, "qvrhost: cannot read %s: %s\n", o.input.c_str(), sf_strerror(nullptr));
    return 1;
  }
  SF_INFO outInfo{};
  outInfo.samplerate = inInfo.samplerate;
  outInfo.channels = 2;
  outInfo.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* out = sf_open(o.output.c_str(), SFM_WRITE, &outInfo);
  if (!out) {
    std::fprintf(stderr, "qvrhost: cannot write %s: %s\n", o.output.c_str(), sf_strerror(nullptr));
    sf_close(in);
    return 1;
  }
  // No PEAK chunk: it carries the time of writing, and the same render must
  // give the same file.
  sf_command(out, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);

  plugin.start(float(inInfo.samplerate), o.block);
  const int channels = inInfo.channels;
  const sf_count_t block = o.block;
  const sf_count_t total = inInfo.frames + sf_count_t(o.tail * inInfo.samplerate);
  std::vector<float> interleaved(size_t(block) * channels), left(block), right(block), outL(block),
      outR(block), frames(size_t(block) * 2);
  float* ins[2] = {left.data(), right.data()};
  float* outs[2] = {outL.data(), outR.data()};
  const bool progress = !o.quiet && total > sf_count_t(30) * inInfo.samplerate;
  int lastPercent = -1;
  bool failed = false;
  for (sf_count_t done = 0; done < total && !failed;) {
    const sf_count_t n = std::min(block, total - done);
    const sf_count_t got = sf_readf_float(in, interleaved.data(), n);
    for (sf_count_t i = 0; i < n; ++i) {
      const bool have = i < got;
      left[i] = have ? interleaved[size_t(i * channels)] : 0.f;
      right[i] = have ? interleaved[size_t(i * channels + (channels > 1 ? 1 : 0))] : 0.f;
    }
    plugin.processReplacing(ins, outs, VstInt32(n));
    for (sf_count_t i = 0; i < n; ++i) {
      frames[size_t(2 * i)] = outL[i];
      frames[size_t(2 * i + 1)] = outR[i];
    }
    failed = sf_writef_float(out, frames.data(), n) != n;
    done += n;
    const int percent = int(done * 100 / total);
    if (progress && percent / 10 != lastPercent / 10) {
      std::fprintf(stderr, "\rqvrhost: %3d%%", percent);
      lastPercent = percent;
    }
  }
  if (progress) std::fprintf(stderr, "\n");
  plugin.stop();
  sf_close(in);
  if (sf_close(out) != 0) failed = true;
  if (failed) {
    std::fprintf(stderr, "qvrhost: writing %s failed\n", o.output.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  const char* why = nullptr;
  if (!parse(argc, argv, &o, &why)) return usage(why);
  qvhost::VstPlugin plugin(o.plugin);
  if (!plugin.ok()) {
    std::fprintf(stderr, "qvrhost: %s\n", plugin.error().c_str());
    return 1;
  }
  if (o.list) {
    listParams(plugin);
    return 0;
  }
  if (!o.savePrograms.empty()) return savePrograms(plugin, o.savePrograms) ? 0 : 1;
  if (!applyParams(plugin, o)) return 1;
  if (!o.savePreset.empty() && !savePreset(plugin, o.savePreset)) return 1;
  if (o.input.empty()) return 0;
  return render(plugin, o);
}
