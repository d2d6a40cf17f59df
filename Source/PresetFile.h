// Preset files as the user meets them: the load and save failures shown in
// the message box, and the writer of a program's preset file.
#pragma once

#include <boost/filesystem/path.hpp>

#include "CPreset.h"
#include "FxpFile.h"
#include "QVRMessage.h"

class NRV_vst;

namespace Quenvale {
namespace Persistence {

// The message box of a failed load: message 18 as header, the numbered
// message with the file's name (the last element of the path) in place of
// "%STRING%".
void ShowPresetLoadMessage(NRV_Reverb::QVR_MESSAGE message, boost::filesystem::path const& file);

// The same for a failed save, with message 24 as header.
void ShowPresetSaveMessage(NRV_Reverb::QVR_MESSAGE message, boost::filesystem::path const& file);

// The load message of a reader's answer (kFxpReadOK has none).
NRV_Reverb::QVR_MESSAGE LoadMessageOf(EFxpReadResult result);

// Writes the program as a preset file (its own chunk text, a temporary file
// in the same folder renamed over the file). A failure shows message 24 with
// 27 (the name holds ':' or is empty), 25 (the file cannot be created) or 26
// (it cannot be written completely) and answers false; an existing file is
// then left as it was.
bool WritePresetFile(CPreset const& program, boost::filesystem::path const& file);

// The effect's current program (the edit buffer, copied under the effect's
// parameter region) written as above. For the editor's "Save Preset As..."
// and Quick Save.
bool WriteCurrentProgram(NRV_vst& effect, boost::filesystem::path const& file);

}  // namespace Persistence
}  // namespace Quenvale
