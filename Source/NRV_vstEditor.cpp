// The effect's side of its editor: making and deleting it, and the calls the
// effect makes into it. Every call is skipped while there is no editor.
#include "NRV_vst.h"

#include "NRVEditor.h"
#include "aeffeditor.h"

void NRV_vst::CreateEditor() { AttachEditor(new Quenvale::NRV_Reverb::NRVEditor(this)); }

void NRV_vst::DeleteEditor() {
  AEffEditor* editor = getEditor();
  m_EditorLink = nullptr;
  // Cleared first, so that the base's destructor does not delete it again.
  setEditor(nullptr);
  delete editor;
}

void NRV_vst::EditorSetParameter(long tag, float normalized) {
  if (m_EditorLink) m_EditorLink->setParameter(VstInt32(tag), normalized);
}

bool NRV_vst::EditorKeepsCrossoversApart() {
  return m_EditorLink && m_EditorLink->isDampingChangedByEditControl();
}

void NRV_vst::EditorSetCurrentPath(boost::filesystem::path const& path) {
  if (m_EditorLink) m_EditorLink->setCurrentPath(path);
}
