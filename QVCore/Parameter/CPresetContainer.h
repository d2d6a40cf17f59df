#pragma once

#include <vector>

#include "CPreset.h"

namespace Quenvale {

// The stored programs, owned, by index.
class CPresetContainer {
 public:
  CPresetContainer() = default;
  CPresetContainer(CPresetContainer const&) = delete;
  CPresetContainer& operator=(CPresetContainer const&) = delete;
  ~CPresetContainer();

  void DeleteMembers();
  // Appends the program; the list owns it from then on (a program already
  // held is not added twice).
  void AddPreset(CPreset* preset);
  // Both throw std::out_of_range unless 0 <= index < GetNumPresets().
  CPreset* GetPreset(long index) const;
  // The program at index becomes a deep copy of preset (same object).
  void SetPreset(long index, CPreset const& preset);
  long GetNumPresets() const { return static_cast<long>(m_Presets.size()); }

 private:
  void CheckIndex(long index, char const* what) const;

  std::vector<CPreset*> m_Presets;
};

}  // namespace Quenvale
