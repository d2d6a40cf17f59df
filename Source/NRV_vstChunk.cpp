// Program and bank chunks, preset files, the editor exchange channel and the
// autoload preset.
//
// Chunks come from hosts and from files. A chunk is parsed and read into
// copies first; only a chunk that reads completely reaches the edit buffer
// or the program list, under the parameter region, so a refused chunk
// changes nothing. The preference store is read before the region is taken
// (its listeners may call into the effect while the store is locked).
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

#include <boost/filesystem/operations.hpp>

#include "CPreference.h"
#include "FxpFile.h"
#include "NRV_vst.h"
#include "ParameterTable.h"
#include "PresetFile.h"
#include "PresetXML.h"
#include "ReflectionStruct.h"

using namespace Quenvale::NRV_Reverb;
namespace fs = boost::filesystem;
namespace QP = Quenvale::Persistence;

namespace {

// The size arguments of the exchange codes.
constexpr long kReflectionsSize = 328;
constexpr long kPostEQFreqSize = 8;
constexpr long kObjectArgumentSize = 8;  // a string or a path, whatever its own size
static_assert(sizeof(ReflectionStruct) == kReflectionsSize, "the reflection list of exchange code 0");

char const kAutoloadFileName[] = "autoload.fxp";

SPresetLoadChoices ReadLoadChoices(KCHUNKACCESS access) {
  SPresetLoadChoices choices;
  if (access != kChunkAccessUser) return choices;
  try {
    auto& store = QP::CPreference::Instance();
    int value = 0;
    if (store.GetPreference(QP::kPreferenceIgnoreDryWet, &value)) choices.ignoreDryWet = value != 0;
    value = 0;
    if (store.GetPreference(QP::kPreferenceIgnoreBitDepth, &value)) choices.ignoreBitDepth = value != 0;
  } catch (QP::CPreferenceException const&) {
    // No store: both choices read as 0.
  }
  return choices;
}

// "QuenvaleDocument" -> "QuenvaleReverb" -> name, each the first element of its name.
TiXmlElement* FindChunkElement(TiXmlDocument& document, char const* name) {
  TiXmlElement* root = document.FirstChildElement(kChunkDocumentElement);
  TiXmlElement* product = root ? root->FirstChildElement(kChunkProductElement) : nullptr;
  return product ? product->FirstChildElement(name) : nullptr;
}

// The values and the name of source, copied into target's own parameters
// (readers of the edit buffer keep their parameter objects).
void CopyValues(Quenvale::CPreset& target, Quenvale::CPreset const& source) {
  for (auto const& entry : source.GetParameterMap()) target.SetData(entry.first, entry.second->GetData());
  target.SetPresetName(source.GetPresetName());
}

}  // namespace

// ---- chunks

VstInt32 NRV_vst::getChunk(void** data, bool isPreset) {
  if (!data) return 0;
  *data = nullptr;
  try {
    CRegionHold hold(m_ParameterRegion);
    if (!m_EditBuffer || !m_Programs) return 0;
    std::string text;
    if (isPreset) {
      text = BuildProgramChunk(*m_EditBuffer);
    } else {
      // The current program as it is now: the edit buffer.
      std::vector<Quenvale::CPreset const*> programs;
      for (long i = 0; i < m_Programs->GetNumPresets(); ++i)
        programs.push_back(i == curProgram ? m_EditBuffer : m_Programs->GetPreset(i));
      text = BuildBankChunk(programs);
    }
    // Kept with a NUL after it, valid until the next getChunk.
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    m_ChunkBuffer.swap(buffer);
    *data = m_ChunkBuffer.data();
    return VstInt32(text.size());
  } catch (std::exception const&) {
    return 0;
  }
}

VstInt32 NRV_vst::setChunk(void* data, VstInt32 byteSize, bool isPreset) {
  return DoSetChunk(data, byteSize, isPreset, kChunkAccessHost);
}

int NRV_vst::DoSetChunk(void* data, int size, bool isPreset, KCHUNKACCESS access) {
  if (!data || size <= 0) return 0;
  try {
    TiXmlDocument document;
    if (!ParseChunk(data, std::size_t(size), &document)) return 0;

    if (isPreset) {
      TiXmlElement* preset = FindChunkElement(document, kChunkPresetElement);
      if (!preset) return 0;
      std::unique_ptr<Quenvale::CPreset> working;
      {
        CRegionHold hold(m_ParameterRegion);
        if (!m_EditBuffer) return 0;
        working.reset(new Quenvale::CPreset(*m_EditBuffer));
      }
      if (!GetPresetFromXMLElement(working.get(), preset, access)) return 0;
      CRegionHold hold(m_ParameterRegion);
      if (!m_EditBuffer) return 0;
      CopyValues(*m_EditBuffer, *working);
      UpdateAllParameter();
      return 1;
    }

    TiXmlElement* bank = FindChunkElement(document, kChunkBankElement);
    if (!bank) return 0;
    int count = 0;  // a missing Count reads 0
    ReadIntegerAttribute(bank, kChunkCountAttribute, &count);
    long const programCount = getNumberPresets();
    if (programCount <= 0 || count != programCount) return 0;
    TiXmlElement* entry = bank->FirstChildElement(kChunkPresetElement);
    if (!entry) return 0;

    // Entries are read into copies: each starts from the one before (the
    // first from the edit buffer, named ""), so a value or name an entry
    // lacks is the previous entry's. Only "Preset" elements count.
    std::unique_ptr<Quenvale::CPreset> working;
    {
      CRegionHold hold(m_ParameterRegion);
      if (!m_EditBuffer) return 0;
      working.reset(m_EditBuffer->Clone(std::string()));
    }
    std::vector<std::unique_ptr<Quenvale::CPreset>> entries;
    for (int i = 0; i < count && entry; ++i, entry = entry->NextSiblingElement(kChunkPresetElement)) {
      GetPresetFromXMLElement(working.get(), entry, access);
      entries.emplace_back(new Quenvale::CPreset(*working));
    }

    CRegionHold hold(m_ParameterRegion);
    if (!m_Programs || m_Programs->GetNumPresets() != count) return 0;
    // Programs without an entry stay as they were.
    for (std::size_t i = 0; i < entries.size(); ++i) m_Programs->SetPreset(long(i), *entries[i]);
    if (curProgram < 0 || curProgram >= m_Programs->GetNumPresets()) return 1;
    return SetCurrentProgram(*m_Programs->GetPreset(curProgram)) ? 1 : 0;
  } catch (std::exception const&) {
    return 0;
  }
}

bool NRV_vst::GetPresetFromXMLElement(Quenvale::CPreset* program, TiXmlNode* presetNode,
                                      KCHUNKACCESS access) {
  if (!program || !presetNode) return false;
  return ReadPresetElement(program, presetNode, ReadLoadChoices(access));
}

// ---- preset files

bool NRV_vst::GetChunkFromFxp(std::vector<char>* chunk, fs::path const& file) {
  if (!chunk) return false;
  QP::EFxpReadResult result;
  try {
    result = QP::ReadFxpChunk(file, chunk);
  } catch (std::bad_alloc const&) {
    result = QP::kFxpReadCannotOpen;
  }
  if (result == QP::kFxpReadOK) return true;
  QP::ShowPresetLoadMessage(QP::LoadMessageOf(result), file);
  return false;
}

// ---- the editor exchange channel

bool NRV_vst::ExchangeData(kExchange code, void* data, long size) {
  switch (int(code)) {
    case kExchangeGetReflections:
    case kExchangeGetPostEQFreq: {
      if (!data) return false;
      if (size != (code == kExchangeGetReflections ? kReflectionsSize : kPostEQFreqSize)) return false;
      try {
        // While audio runs, its next block applies what was handed over
        // before this request: wait a little for that rather than take the
        // engine region from the block.
        bool const audioTook = WaitForHandOver(m_HandOverHead.load(std::memory_order_acquire));
        CRegionHold hold(m_ParameterRegion);
        if (!m_Engine) {
          // A provisional 32-bit engine; the push below swaps it to 64-bit
          // when the program asks for it, and the next resume replaces it.
          if (!m_EditBuffer) return false;
          int const quality = m_EditBuffer->GetData(kQuality).ConvertToInt();
          bool created;
          {
            CRegionHold engineHold(m_EngineRegion);
            created = CreateEngine(quality, kBitDepth32);
            if (created) DropHandedOver();
          }
          if (!created) return false;
          UpdateAllParameter();
          if (!m_Engine) return false;
        }
        // The answer shows every value set before the request. When no block
        // took them in time (no audio runs), they are applied here.
        if ((!audioTook || !m_EngineReady.load()) &&
            m_HandOverTail.load(std::memory_order_acquire) != m_HandOverHead.load(std::memory_order_relaxed)) {
          CRegionHold engineHold(m_EngineRegion);
          if (!m_Engine) return false;
          ApplyHandedOver();
        }
        // Newer values the audio thread may be applying: it applies none
        // while this reads (it leaves them to its next block), and this reads
        // only once it has finished applying.
        m_QueryReading.store(true, std::memory_order_seq_cst);
        while (m_AudioApplying.load(std::memory_order_seq_cst)) std::this_thread::yield();
        struct ReadingDone {
          std::atomic<bool>& flag;
          ~ReadingDone() { flag.store(false, std::memory_order_seq_cst); }
        } done{m_QueryReading};
        if (code == kExchangeGetReflections) {
          m_Engine->get_Reflections(static_cast<ReflectionStruct*>(data));
        } else {
          float frequencies[2] = {0.f, 0.f};
          m_Engine->get_PostEQFreq(&frequencies[0], &frequencies[1]);
          std::memcpy(data, frequencies, sizeof frequencies);
        }
        return true;
      } catch (std::bad_alloc const&) {
        return false;
      }
    }
    case kExchangeSetProgramName: {
      // A wrong size is refused: the request was not carried out.
      if (!data || size != kObjectArgumentSize) return false;
      {
        CRegionHold hold(m_ParameterRegion);
        if (m_EditBuffer) m_EditBuffer->SetPresetName(*static_cast<std::string const*>(data));
      }
      updateDisplay();
      return true;
    }
    case kExchangeLoadPresetFile:
    case kExchangeLoadAutoloadFile: {
      if (!data || size != kObjectArgumentSize) return false;
      fs::path const& file = *static_cast<fs::path const*>(data);
      std::vector<char> bytes;
      if (!GetChunkFromFxp(&bytes, file)) return false;
      KCHUNKACCESS const access = code == kExchangeLoadPresetFile ? kChunkAccessUser : kChunkAccessHost;
      if (!bytes.empty() && DoSetChunk(bytes.data(), int(bytes.size()), true, access)) return true;
      // The header was right but the chunk is not a program of this effect.
      QP::ShowPresetLoadMessage(QVR_MESSAGE_LoadPreset3, file);
      return false;
    }
    default:
      return false;
  }
}

bool NRV_vst::ExchangeSetProgramName(std::string const& name) {
  return ExchangeData(kExchangeSetProgramName, const_cast<std::string*>(&name), kObjectArgumentSize);
}

bool NRV_vst::ExchangeGetReflections(ReflectionStruct& reflections) {
  return ExchangeData(kExchangeGetReflections, &reflections, kReflectionsSize);
}

bool NRV_vst::ExchangeGetPostEQFreq(float& lowCut, float& highCut) {
  float frequencies[2] = {lowCut, highCut};
  if (!ExchangeData(kExchangeGetPostEQFreq, frequencies, kPostEQFreqSize)) return false;
  lowCut = frequencies[0];
  highCut = frequencies[1];
  return true;
}

bool NRV_vst::ExchangeLoadPresetFile(fs::path const& file) {
  return ExchangeData(kExchangeLoadPresetFile, const_cast<fs::path*>(&file), kObjectArgumentSize);
}

// ---- the autoload preset

void NRV_vst::LoadAutoloadPreset() {
  fs::path file;
  try {
    if (!QP::CPreference::Instance().GetPreference(QP::kPreferenceUserPath, &file)) return;
    file /= kAutoloadFileName;
    // Only a regular file is a preset: a folder or a FIFO of that name is passed by.
    boost::system::error_code ec;
    fs::file_status const status = fs::status(file, ec);
    if (ec || !fs::is_regular_file(status)) return;
  } catch (fs::filesystem_error const&) {
    return;
  } catch (QP::CPreferenceException const&) {
    return;
  }
  if (ExchangeData(kExchangeLoadAutoloadFile, &file, kObjectArgumentSize)) EditorSetCurrentPath(file);
}
