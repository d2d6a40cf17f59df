// The preset-file road on arbitrary file contents: the validity test, the
// reader and a user load through the exchange channel. A load that fails
// must leave every program as it was.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "FuzzSupport.h"
#include "FxpFile.h"

namespace {

NRV_vst* gEffect = nullptr;
qvfuzz::fs::path gFile;

std::string Header(uint32_t id, int32_t chunkSize) {
  std::string s;
  auto put = [&](uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) s.push_back(char((v >> shift) & 0xFF));
  };
  put(Quenvale::Persistence::kFxpChunkMagic);
  put(52 + uint32_t(chunkSize));
  put(Quenvale::Persistence::kFxpOpaqueProgramMagic);
  put(1);
  put(id);
  put(1);
  put(24);
  s.append(28, '\0');
  put(uint32_t(chunkSize));
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  gFile = qvfuzz::UseTemporaryFolders() / "fuzzed.fxp";
  gEffect = new NRV_vst(nullptr);
  gEffect->setParameter(3, 0.4f);
  std::string const program = qvfuzz::ChunkOf(*gEffect, true);
  uint32_t const id = Quenvale::Persistence::kFxpEffectID;
  qvfuzz::WriteSeeds({
      Header(id, int32_t(program.size())) + program,
      Header(id, 0),
      Header(id, -5) + program,
      Header(id, 100000) + program,
      Header(id, int32_t(program.size())).substr(0, 40),
      Header(0x41424344, int32_t(program.size())) + program,
      Header(id, 30) + "<?xml version=\"1.0\"?><QuenvaleDocument/>",
      Header(id, 180000) + "<QuenvaleDocument><QuenvaleReverb>" + qvfuzz::DeeplyNested(60000),
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  {
    std::ofstream out(gFile.string(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<char const*>(data), std::streamsize(size));
  }
  (void)Quenvale::Persistence::IsValidFxp(gFile);
  std::vector<char> chunk;
  Quenvale::Persistence::EFxpReadResult const read = Quenvale::Persistence::ReadFxpChunk(gFile, &chunk);
  if (read == Quenvale::Persistence::kFxpReadOK && chunk.size() + 60 > size) std::abort();  // beyond the file
  qvfuzz::Snapshot const before = qvfuzz::Take(*gEffect);
  if (!gEffect->ExchangeData(kExchangeLoadPresetFile, &gFile, 8) && !(qvfuzz::Take(*gEffect) == before))
    std::abort();  // failed, yet changed
  return 0;
}
