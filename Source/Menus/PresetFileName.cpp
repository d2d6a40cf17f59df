/*
 * Splits a chosen path at its last slash, judges the name part before the folder part, and joins
 * them again once the name carries the preset extension. ProposedPresetName goes the other way,
 * replacing in a program name the characters those checks refuse.
 */
#include "PresetFileName.h"

#include <cctype>

#include "FxpFile.h"

namespace Quenvale {
namespace GUI {

namespace {

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

bool EndsWithNoCase(std::string const& text, std::string const& ending) {
  if (text.size() < ending.size()) return false;
  for (std::size_t i = 0; i < ending.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[text.size() - ending.size() + i])) !=
        std::tolower(static_cast<unsigned char>(ending[i])))
      return false;
  return true;
}

}  // namespace

std::string TypedPresetName(std::string const& chosen) {
  std::string::size_type const slash = chosen.rfind('/');
  return slash == std::string::npos ? chosen : chosen.substr(slash + 1);
}

EPresetFileName MakePresetFileName(std::string const& chosen, boost::filesystem::path* file) {
  std::string name = TypedPresetName(chosen);
  if (name.empty() || name == "." || name == ".." || name[0] == '.') return kPresetFileNameRefused;
  for (unsigned char c : name)
    if (IsControl(c) || c == ':') return kPresetFileNameRefused;
  // Keeps its trailing slash, so "/Pad" still has the folder "/".
  std::string const folder = chosen.substr(0, chosen.size() - name.size());
  if (folder.empty() || folder[0] != '/') return kPresetFileNameNoFolder;

  std::string const extension = Persistence::PresetExtensionDos;
  // "Pad.FXP" and "Pad" both become "Pad.fxp"; another ending stays, so "Pad.wav" becomes
  // "Pad.wav.fxp".
  if (EndsWithNoCase(name, extension)) name.replace(name.size() - extension.size(), extension.size(), extension);
  else name += extension;
  if (name.size() == extension.size()) return kPresetFileNameRefused;
  if (file) *file = boost::filesystem::path(folder) / name;
  return kPresetFileNameOK;
}

std::string ProposedPresetName(std::string const& programName) {
  std::string name = programName;
  for (char& c : name)
    if (IsControl(static_cast<unsigned char>(c)) || c == ':' || c == '/') c = '_';
  // Only the first character decides whether a name is hidden, so "..a" becomes "_.a".
  if (!name.empty() && name[0] == '.') name[0] = '_';
  return name;
}

}  // namespace GUI
}  // namespace Quenvale
