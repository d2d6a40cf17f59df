// Program and bank chunks, preset files, the editor exchange channel and the
// autoload preset. Until the chunk reader and writer exist these answer that
// nothing was applied, and construction finds no autoload preset.
#include "NRV_vst.h"

VstInt32 NRV_vst::getChunk(void** data, bool /*isPreset*/) {
  if (data) *data = nullptr;
  return 0;
}

VstInt32 NRV_vst::setChunk(void* data, VstInt32 byteSize, bool isPreset) {
  return DoSetChunk(data, byteSize, isPreset, kChunkAccessHost);
}

int NRV_vst::DoSetChunk(void* /*data*/, int /*size*/, bool /*isPreset*/, KCHUNKACCESS /*access*/) {
  return 0;
}

bool NRV_vst::GetPresetFromXMLElement(Quenvale::CPreset* /*program*/, TiXmlNode* /*presetNode*/,
                                      KCHUNKACCESS /*access*/) {
  return false;
}

bool NRV_vst::GetChunkFromFxp(std::vector<char>* /*chunk*/, boost::filesystem::path const& /*file*/) {
  return false;
}

bool NRV_vst::ExchangeData(kExchange /*code*/, void* /*data*/, long /*size*/) { return false; }

void NRV_vst::LoadAutoloadPreset() {}
