// An effect's chunks copied out, and a snapshot of its edit buffer (every
// value exactly, the name) and its whole bank, to tell whether a refused
// operation left the effect as it was. Header only, for the tests and fuzz
// targets that link the effect.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "NRV_vst.h"

namespace qvtest {

// The effect's program chunk or bank chunk, copied.
inline std::string ChunkOf(NRV_vst& effect, bool isPreset) {
  void* data = nullptr;
  VstInt32 const n = effect.getChunk(&data, isPreset);
  return data && n > 0 ? std::string(static_cast<char*>(data), std::size_t(n)) : std::string();
}

struct Snapshot {
  std::vector<float> values;
  std::string name;
  std::string bank;
  bool operator==(Snapshot const& o) const { return values == o.values && name == o.name && bank == o.bank; }
};

inline Snapshot Take(NRV_vst& effect) {
  Snapshot s;
  for (auto const& e : effect.GetCurrentProgram()->GetParameterMap())
    s.values.push_back(e.second->GetData().ConvertToFloat());
  s.name = effect.GetCurrentProgram()->GetPresetName();
  s.bank = ChunkOf(effect, false);
  return s;
}

}  // namespace qvtest
