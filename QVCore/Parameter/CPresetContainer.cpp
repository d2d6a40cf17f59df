/*
 * Owns a list of presets reached by a checked index. Pointers from GetPreset still belong to the
 * list and become invalid with DeleteMembers.
 */
#include "CPresetContainer.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>

namespace Quenvale {

CPresetContainer::~CPresetContainer() { DeleteMembers(); }

void CPresetContainer::DeleteMembers() {
  for (CPreset* p : m_Presets) delete p;
  m_Presets.clear();
}

void CPresetContainer::AddPreset(CPreset* preset) {
  // Null skips the duplicate search and takes a slot of its own, which is why SetPreset tests the
  // entry.
  if (preset != nullptr && std::find(m_Presets.begin(), m_Presets.end(), preset) != m_Presets.end())
    return;
  // Deletes the preset if push_back throws.
  std::unique_ptr<CPreset> owned(preset);
  m_Presets.push_back(preset);
  owned.release();
}

void CPresetContainer::CheckIndex(long index, char const* what) const {
  if (index < 0 || index >= GetNumPresets())
    throw std::out_of_range(std::string("Out of Range in \"CPresetContainer::") + what + "\"");
}

CPreset* CPresetContainer::GetPreset(long index) const {
  CheckIndex(index, "GetPreset");
  return m_Presets[static_cast<std::size_t>(index)];
}

void CPresetContainer::SetPreset(long index, CPreset const& preset) {
  CheckIndex(index, "SetPreset");
  // Assigns into the existing object, so pointers to the preset stay valid while its parameters
  // are replaced.
  if (CPreset* p = m_Presets[static_cast<std::size_t>(index)]) *p = preset;
}

}  // namespace Quenvale
