/*
 * Connects preset file reading and writing with what the user is told. Read results are mapped to
 * message numbers, and write failures are shown here directly. Saving the current program first
 * copies it under the parameter lock, then builds its chunk and writes the file from the copy.
 */
#include "PresetFile.h"

#include <memory>
#include <string>

#include "CMessageBox.h"
#include "NRV_vst.h"
#include "PresetXML.h"

namespace Quenvale {
namespace Persistence {

namespace {

void ShowMessage(NRV_Reverb::QVR_MESSAGE header, NRV_Reverb::QVR_MESSAGE message, std::string const& name) {
  std::string headerText, messageText;
  NRV_Reverb::DecryptQVRString(header, &headerText);
  NRV_Reverb::DecryptQVRString(message, &messageText);
  // The name goes in after decoding, because the placeholder it replaces is part of the readable
  // text.
  NRV_Reverb::ReplaceQVRString(name, &messageText);
  GUI::CMessageBox box(nullptr, messageText, headerText, GUI::kMessageBoxStyleNote, true);
}

std::string LeafName(boost::filesystem::path const& file) { return file.filename().string(); }

}  // namespace

void ShowPresetLoadMessage(NRV_Reverb::QVR_MESSAGE message, boost::filesystem::path const& file) {
  ShowMessage(NRV_Reverb::QVR_MESSAGE_LoadPresetCategory, message, LeafName(file));
}

void ShowPresetSaveMessage(NRV_Reverb::QVR_MESSAGE message, boost::filesystem::path const& file) {
  // Message 27 names the rejected name itself.
  std::string const name = message == NRV_Reverb::QVR_MESSAGE_SavePreset3 ? file.stem().string() : LeafName(file);
  ShowMessage(NRV_Reverb::QVR_MESSAGE_SavePresetCategory, message, name);
}

// Without a default label, a compiler that checks switches over enums can report a new result left
// out here. kFxpReadOK leaves the switch and gets the generic category, which is not a failure
// text.
NRV_Reverb::QVR_MESSAGE LoadMessageOf(EFxpReadResult result) {
  switch (result) {
    case kFxpReadNotFound: return NRV_Reverb::QVR_MESSAGE_LoadPreset4;
    case kFxpReadCannotOpen: return NRV_Reverb::QVR_MESSAGE_LoadPreset1;
    case kFxpReadForeign: return NRV_Reverb::QVR_MESSAGE_LoadPreset3;
    case kFxpReadShortHeader: return NRV_Reverb::QVR_MESSAGE_LoadPreset2;
    case kFxpReadOK: break;
  }
  return NRV_Reverb::QVR_MESSAGE_GenericCategory;
}

bool WritePresetFile(CPreset const& program, boost::filesystem::path const& file) {
  EFxpWriteResult const result =
      WriteFxpFile(file, NRV_Reverb::BuildProgramChunk(program), program.GetPresetName());
  switch (result) {
    case kFxpWriteOK: return true;
    case kFxpWriteBadName: ShowPresetSaveMessage(NRV_Reverb::QVR_MESSAGE_SavePreset3, file); break;
    case kFxpWriteCannotCreate: ShowPresetSaveMessage(NRV_Reverb::QVR_MESSAGE_SavePreset1, file); break;
    case kFxpWriteIncomplete: ShowPresetSaveMessage(NRV_Reverb::QVR_MESSAGE_SavePreset2, file); break;
  }
  return false;
}

bool WriteCurrentProgram(NRV_vst& effect, boost::filesystem::path const& file) {
  std::unique_ptr<CPreset> copy;
  {
    // The lock covers only the copy. Writing to disk and a message box that waits for the user
    // both come after it is released, so they do not hold up threads that need the parameters.
    NRV_vst::CParameterLock lock(effect);
    CPreset const* current = effect.GetCurrentProgram();
    // No edit buffer yet: false is returned without a message.
    if (!current) return false;
    copy.reset(new CPreset(*current));
  }
  return WritePresetFile(*copy, file);
}

}  // namespace Persistence
}  // namespace Quenvale
