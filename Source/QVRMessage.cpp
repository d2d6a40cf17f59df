/*
 * Keeps the alert texts in a table indexed by message number and fills a caller's string in two
 * steps. DecryptQVRString copies an entry over the whole string, so ReplaceQVRString, which puts a
 * name in place of the placeholder, has to run after it. The version line shares nothing with the
 * table: it is built from a text fixed at compile time.
 */
#include "QVRMessage.h"

#include <cstring>

#ifndef QV_VERSION_STRING
#define QV_VERSION_STRING ""
#endif

namespace Quenvale {
namespace NRV_Reverb {

// These const arrays are visible to other sources only because the header declares them extern;
// without that include, const at namespace scope would make them local to this file.
const char StringReplaceTag[] = "%STRING%";

const char _QVR_MESSAGE_GenericCategory[] = "Quenvale Reverb";
const char _QVR_MESSAGE_LoadPresetCategory[] = "Load Preset";
const char _QVR_MESSAGE_LoadPreset1[] = "The preset file \"%STRING%\" could not be opened.";
const char _QVR_MESSAGE_LoadPreset2[] =
    "The preset file \"%STRING%\" is too short: it ends inside its header.";
const char _QVR_MESSAGE_LoadPreset3[] =
    "The file \"%STRING%\" is not a preset of Quenvale Reverb.";
const char _QVR_MESSAGE_LoadPreset4[] = "The preset file \"%STRING%\" does not exist.";
const char _QVR_MESSAGE_SavePresetCategory[] = "Save Preset";
const char _QVR_MESSAGE_SavePreset1[] = "The preset file \"%STRING%\" could not be created.";
const char _QVR_MESSAGE_SavePreset2[] =
    "The preset could not be written completely to \"%STRING%\".";
const char _QVR_MESSAGE_SavePreset3[] =
    "The name \"%STRING%\" cannot be a preset file's name: it may not be empty, \".\" or \"..\", "
    "begin with '.' or contain ':', '/' or control characters.";
const char _QVR_MESSAGE_SavePreset4[] = "A preset file \"%STRING%\" exists already. Replace it?";
const char _QVR_MESSAGE_UserPath1[] = "The user folder \"%STRING%\" does not exist.";
const char _QVR_MESSAGE_Persistence1[] =
    "The preference file \"%STRING%\" could not be read. It is left as it is, and settings "
    "are not saved until it can be read again.";
const char _QVR_MESSAGE_Persistence2[] =
    "The preference could not be stored in the preference file.";

namespace {

const char kUnused[] = "";

// The position is the message number, so entries may not move or be left out: SavePreset4 is 31
// and stands after Persistence2. If the count grows without a new entry here, the last slots
// become null pointers, which DecryptQVRString would pass to assign().
const char* const messageString[QVR_MESSAGE_Count] = {
    _QVR_MESSAGE_GenericCategory,  // 0
    kUnused, kUnused, kUnused, kUnused, kUnused, kUnused, kUnused, kUnused, kUnused,  // 1-9
    kUnused, kUnused, kUnused, kUnused, kUnused, kUnused, kUnused, kUnused,           // 10-17
    _QVR_MESSAGE_LoadPresetCategory,  // 18
    _QVR_MESSAGE_LoadPreset1,         // 19
    _QVR_MESSAGE_LoadPreset2,         // 20
    _QVR_MESSAGE_LoadPreset3,         // 21
    kUnused,                          // 22
    _QVR_MESSAGE_LoadPreset4,         // 23
    _QVR_MESSAGE_SavePresetCategory,  // 24
    _QVR_MESSAGE_SavePreset1,         // 25
    _QVR_MESSAGE_SavePreset2,         // 26
    _QVR_MESSAGE_SavePreset3,         // 27
    _QVR_MESSAGE_UserPath1,           // 28
    _QVR_MESSAGE_Persistence1,        // 29
    _QVR_MESSAGE_Persistence2,        // 30
    _QVR_MESSAGE_SavePreset4,         // 31
    kUnused, kUnused, kUnused,        // 32-34
};

}  // namespace

// Copies plain text; nothing is decoded. The enum is based on int and can hold values outside its
// names, hence the check at both ends. A number in range without a message, such as 22, still
// overwrites *text.
void DecryptQVRString(QVR_MESSAGE number, std::string* text) {
  const int n = static_cast<int>(number);
  if (!text || n < 0 || n >= QVR_MESSAGE_Count) return;
  text->assign(messageString[n]);
}

void ReplaceQVRString(const std::string& replacement, std::string* text) {
  if (!text || text->empty()) return;
  const std::string::size_type at = text->find(StringReplaceTag);
  if (at == std::string::npos) return;
  // For the UserPath1 text the placeholder is found at 17 and its 8 characters are exchanged. The
  // result is not searched again, so a name that itself contains "%STRING%" stays as given.
  text->replace(at, std::strlen(StringReplaceTag), replacement);
}

}  // namespace NRV_Reverb

namespace Persistence {

void GetVersionFromText(const char* bundleVersion, std::string& version) {
  if (!bundleVersion || !*bundleVersion) return;
  version = std::string("Version: ") + bundleVersion;
}

void GetVersionFromResource(std::string& version) {
  GetVersionFromText(QV_VERSION_STRING, version);
}

}  // namespace Persistence
}  // namespace Quenvale
