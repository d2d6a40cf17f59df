// Programs: the 10 stored programs, the edit buffer that is the current one,
// switching, names and counts. Every read and write runs under the parameter
// region, so that host threads and the editor never meet inside a program.
#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "NRV_vst.h"
#include "ParameterTable.h"

namespace {

// The first 24 characters of a name and the NUL.
void CopyHostName(char* destination, std::string const& name) {
  std::size_t const n = std::min(name.size(), NRV_vst::kHostProgramNameLength);
  std::memcpy(destination, name.data(), n);
  destination[n] = 0;
}

// Program names hold at most this many characters.
constexpr std::size_t kProgramNameLimit = 512;

}  // namespace

bool NRV_vst::InitPresets() {
  CRegionHold hold(m_ParameterRegion);
  Quenvale::CPreset* editBuffer = Quenvale::NRV_Reverb::BuildPrograms(*m_Programs).release();
  delete m_EditBuffer;
  m_EditBuffer = editBuffer;
  setNumPrograms(VstInt32(m_Programs->GetNumPresets()));
  setNumParams(VstInt32(m_Programs->GetPreset(0)->GetNumHostParameters()));
  return true;
}

Quenvale::CPreset* NRV_vst::GetCurrentProgram() { return m_EditBuffer; }

VstInt32 NRV_vst::getProgram() {
  CRegionHold hold(m_ParameterRegion);
  return curProgram;
}

void NRV_vst::setProgram(VstInt32 program) {
  CRegionHold hold(m_ParameterRegion);
  if (!m_Programs || !m_EditBuffer) return;
  // The program being left keeps its edits and its name.
  if (curProgram >= 0 && curProgram < m_Programs->GetNumPresets())
    m_Programs->SetPreset(curProgram, *m_EditBuffer);
  if (program < 0 || program >= m_Programs->GetNumPresets()) return;
  if (SetCurrentProgram(*m_Programs->GetPreset(program))) curProgram = program;
}

bool NRV_vst::SetCurrentProgram(Quenvale::CPreset const& program) {
  CRegionHold hold(m_ParameterRegion);
  if (!m_EditBuffer) return false;
  // Values are copied into the edit buffer's own parameters: a reader never
  // holds a parameter that goes away.
  if (&program != m_EditBuffer) {
    for (auto const& entry : program.GetParameterMap())
      m_EditBuffer->SetData(entry.first, entry.second->GetData());
    m_EditBuffer->SetPresetName(program.GetPresetName());
  }
  UpdateAllParameter();
  return true;
}

void NRV_vst::setProgramName(char* name) {
  if (!name) return;
  setProgramName(std::string(name, ::strnlen(name, kHostProgramNameLength)));
}

void NRV_vst::setProgramName(std::string const& name) {
  CRegionHold hold(m_ParameterRegion);
  if (!m_EditBuffer) return;
  std::string const cut = name.substr(0, kProgramNameLimit);
  if (cut == m_EditBuffer->GetPresetName()) return;
  m_EditBuffer->SetPresetName(cut);
  EditorSetParameter(kProgramNameRefreshTag, 1.f);
}

void NRV_vst::getProgramName(char* name) {
  if (!name) return;
  CRegionHold hold(m_ParameterRegion);
  CopyHostName(name, m_EditBuffer ? m_EditBuffer->GetPresetName() : std::string());
}

std::string NRV_vst::getProgramName() const {
  CRegionHold hold(m_ParameterRegion);
  return m_EditBuffer ? m_EditBuffer->GetPresetName() : std::string();
}

bool NRV_vst::getProgramNameIndexed(VstInt32 /*category*/, VstInt32 index, char* text) {
  if (!text) return false;
  CRegionHold hold(m_ParameterRegion);
  if (!m_Programs || index < 0 || index >= m_Programs->GetNumPresets()) return false;
  CopyHostName(text, m_Programs->GetPreset(index)->GetPresetName());
  return true;
}

long NRV_vst::getNumberPresets() {
  CRegionHold hold(m_ParameterRegion);
  return m_Programs ? m_Programs->GetNumPresets() : 0;
}
