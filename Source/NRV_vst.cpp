// The effect's construction, destruction, identity and dispatch.
#include "NRV_vst.h"

#include <cstring>
#include <new>

#include "CPreference.h"
#include "aeffeditor.h"

namespace {

char const kEffectName[] = "Quenvale Reverb";
char const kVendorName[] = "Quenvale";

// The texts canDo answers 1 for; every other text answers 0.
char const* const kCanDoTexts[] = {"1in2out", "2in2out", "plugAsChannelInsert", "plugAsSend",
                                   "receiveVstMidiEvent"};

}  // namespace

// ---- regions

NRV_vst::CRegionHold::CRegionHold(MPCriticalRegionID region)
    : m_Region(region), m_Held(MPEnterCriticalRegion(region, kDurationForever) == noErr) {}

NRV_vst::CRegionHold::~CRegionHold() {
  if (m_Held) MPExitCriticalRegion(m_Region);
}

NRV_vst::CParameterLock::CParameterLock(NRV_vst const& effect)
    : m_Region(effect.m_ParameterRegion),
      m_Held(MPEnterCriticalRegion(m_Region, kDurationForever) == noErr) {}

NRV_vst::CParameterLock::~CParameterLock() {
  if (m_Held) MPExitCriticalRegion(m_Region);
}

// ---- construction and destruction

NRV_vst::NRV_vst(audioMasterCallback audioMaster) : AudioEffectX(audioMaster, 0, 0) {
  try {
    if (MPCreateCriticalRegion(&m_ParameterRegion) != noErr) {
      m_ParameterRegion = nullptr;
      throw std::bad_alloc();
    }
    if (MPCreateCriticalRegion(&m_EngineRegion) != noErr) {
      m_EngineRegion = nullptr;
      throw std::bad_alloc();
    }
    m_Programs = new Quenvale::CPresetContainer();
    bool const presetsBuilt = InitPresets();

    // The first effect of the plug-in makes the store; every effect re-reads it.
    Quenvale::Persistence::CPreference::Instance().forceReload();

    clearVU();
    if (presetsBuilt) setProgram(0);

    setNumInputs(2);
    setNumOutputs(2);
    canProcessReplacing(true);
    programsAreChunks(true);
    setUniqueID(CCONST('Q', 'V', 'R', 'b'));

    CreateEditor();
    LoadAutoloadPreset();
    suspend();
  } catch (...) {
    ConstructionCleanup();
    throw;
  }
}

void NRV_vst::ConstructionCleanup() {
  DeleteEditor();
  delete m_Engine;
  m_Engine = nullptr;
  m_EngineReady.store(false);
  delete m_EditBuffer;
  m_EditBuffer = nullptr;
  delete m_Programs;
  m_Programs = nullptr;
  if (m_EngineRegion) MPDeleteCriticalRegion(m_EngineRegion);
  m_EngineRegion = nullptr;
  if (m_ParameterRegion) MPDeleteCriticalRegion(m_ParameterRegion);
  m_ParameterRegion = nullptr;
  std::vector<char>().swap(m_ChunkBuffer);
}

NRV_vst::~NRV_vst() {
  // Editor, engine, edit buffer, programs, regions, chunk buffer: in this order.
  ConstructionCleanup();
}

// ---- the editor handed to the effect

void NRV_vst::AttachEditor(AEffEditor* editor) {
  if (editor == getEditor()) return;
  DeleteEditor();
  m_EditorLink = dynamic_cast<Quenvale::NRV_Reverb::INRVEditorLink*>(editor);
  setEditor(editor);
}

// ---- dispatch and identity

VstIntPtr NRV_vst::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                              float opt) {
  // The editor drives its own idle from its timer.
  if (opcode == effEditIdle) return 0;
  if (opcode == effEditOpen) {
    // No exception crosses into the host: a window that cannot be made for
    // want of memory is taken down again and the host told it did not open.
    try {
      return AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
    } catch (std::bad_alloc const&) {
      if (AEffEditor* editor = getEditor()) editor->close();
      return 0;
    }
  }
  return AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
}

VstInt32 NRV_vst::processEvents(VstEvents* /*events*/) { return 0; }

bool NRV_vst::getEffectName(char* name) {
  if (!name) return false;
  std::memcpy(name, kEffectName, sizeof kEffectName);
  return true;
}

bool NRV_vst::getProductString(char* text) { return getEffectName(text); }

bool NRV_vst::getVendorString(char* text) {
  if (!text) return false;
  std::memcpy(text, kVendorName, sizeof kVendorName);
  return true;
}

VstInt32 NRV_vst::getVendorVersion() { return 1; }

VstInt32 NRV_vst::canDo(char* text) {
  if (!text) return 0;
  for (char const* known : kCanDoTexts)
    if (std::strcmp(text, known) == 0) return 1;
  return 0;
}

VstPlugCategory NRV_vst::getPlugCategory() { return kPlugCategRoomFx; }
