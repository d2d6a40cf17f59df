// The name of a preset file the user types (in the save dialog): checked
// before anything is written, and given the preset extension.
#pragma once

#include <string>

#include <boost/filesystem/path.hpp>

namespace Quenvale {
namespace GUI {

enum EPresetFileName {
  kPresetFileNameOK = 0,
  kPresetFileNameRefused,   // empty, "." or "..", hidden, or holding ':', '/' or a control character
  kPresetFileNameNoFolder,  // the path names no folder to save in (not absolute)
};

// The typed name is the last element of chosen, as typed: a chosen path
// that ends in a separator has none. A name that does not end in ".fxp"
// gets it in lower case (a ".FXP" ending of any case becomes ".fxp"), so
// that the menus and the walker list the file. *file is set only for
// kPresetFileNameOK.
EPresetFileName MakePresetFileName(std::string const& chosen, boost::filesystem::path* file);

// The typed name of a chosen path (for the messages): the text after its
// last '/'.
std::string TypedPresetName(std::string const& chosen);

// A program name made fit to propose as a file name: ':', '/' and control
// characters become '_', a leading '.' becomes '_'; empty stays empty.
std::string ProposedPresetName(std::string const& programName);

}  // namespace GUI
}  // namespace Quenvale
