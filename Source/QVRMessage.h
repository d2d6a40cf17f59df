// The numbered catalogue of every text the plug-in shows in an alert, the
// placeholder that takes a file or folder name, and the version line of
// the setup page.
#pragma once

#include <string>

namespace Quenvale {
namespace NRV_Reverb {

// Message numbers 0 to 34; numbers not named here carry no text that is
// shown.
enum QVR_MESSAGE : int {
  QVR_MESSAGE_GenericCategory = 0,
  QVR_MESSAGE_LoadPresetCategory = 18,
  QVR_MESSAGE_LoadPreset1 = 19,  // cannot be opened; %STRING% = file name
  QVR_MESSAGE_LoadPreset2 = 20,  // ends inside its header; %STRING% = file name
  QVR_MESSAGE_LoadPreset3 = 21,  // no program file of this effect; %STRING% = file name
  QVR_MESSAGE_LoadPreset4 = 23,  // does not exist; %STRING% = file name
  QVR_MESSAGE_SavePresetCategory = 24,
  QVR_MESSAGE_SavePreset1 = 25,  // cannot be created; %STRING% = file name
  QVR_MESSAGE_SavePreset2 = 26,  // cannot be written completely; %STRING% = file name
  QVR_MESSAGE_SavePreset3 = 27,  // the name cannot be a preset file's name; %STRING% = the name
  QVR_MESSAGE_UserPath1 = 28,    // folder does not exist; %STRING% = folder name
  QVR_MESSAGE_Persistence1 = 29, // preference file unreadable; %STRING% = file path
  QVR_MESSAGE_Persistence2 = 30, // a preference could not be stored
  QVR_MESSAGE_SavePreset4 = 31,  // replace an existing preset file? %STRING% = file name
  QVR_MESSAGE_Count = 35,
};

// The placeholder a text may contain once.
extern const char StringReplaceTag[];  // "%STRING%"

// The texts, one named constant per number in use.
extern const char _QVR_MESSAGE_GenericCategory[];
extern const char _QVR_MESSAGE_LoadPresetCategory[];
extern const char _QVR_MESSAGE_LoadPreset1[];
extern const char _QVR_MESSAGE_LoadPreset2[];
extern const char _QVR_MESSAGE_LoadPreset3[];
extern const char _QVR_MESSAGE_LoadPreset4[];
extern const char _QVR_MESSAGE_SavePresetCategory[];
extern const char _QVR_MESSAGE_SavePreset1[];
extern const char _QVR_MESSAGE_SavePreset2[];
extern const char _QVR_MESSAGE_SavePreset3[];
extern const char _QVR_MESSAGE_SavePreset4[];
extern const char _QVR_MESSAGE_UserPath1[];
extern const char _QVR_MESSAGE_Persistence1[];
extern const char _QVR_MESSAGE_Persistence2[];

// Replaces *text by the text of the message. A number outside 0..34 or a
// null pointer changes nothing.
void DecryptQVRString(QVR_MESSAGE number, std::string* text);

// Replaces the first "%STRING%" in *text by the replacement. A null pointer,
// an empty text or a text without the placeholder stays as it is.
void ReplaceQVRString(const std::string& replacement, std::string* text);

}  // namespace NRV_Reverb

namespace Persistence {

// The version line "Version: <version>", the version being the build's
// version setting. When the build carries none, the output keeps what the
// caller put there (its fallback).
void GetVersionFromResource(std::string& version);

// The same from a given version text (null or empty: output unchanged).
void GetVersionFromText(const char* bundleVersion, std::string& version);

}  // namespace Persistence
}  // namespace Quenvale
