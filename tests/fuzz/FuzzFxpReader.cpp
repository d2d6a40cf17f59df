// The preset-file road on arbitrary file contents: the validity test (its
// answer checked against its rule applied to the bytes), the reader and a
// user load through the exchange channel. A load that fails must leave every
// program as it was.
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

// What IsValidFxp must answer for these bytes, worked out here from its
// rule: the text that follows the first '>' among the first 256 bytes (or
// the 256th byte when there is none), up to the next '>' and at most 255
// bytes long, names "QuenvaleReverb".
bool LooksLikeOurPreset(std::string const& bytes) {
  std::string const head = bytes.substr(0, 256);
  std::size_t const close = head.find('>');
  std::size_t const start = close == std::string::npos ? head.size() : close + 1;
  if (start >= bytes.size()) return false;
  std::string const tag = bytes.substr(start, 255).substr(0, bytes.substr(start, 255).find('>'));
  return tag.find("QuenvaleReverb") != std::string::npos;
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
  std::string const bytes(reinterpret_cast<char const*>(data), size);
  if (Quenvale::Persistence::IsValidFxp(gFile) != LooksLikeOurPreset(bytes)) std::abort();
  std::vector<char> chunk;
  Quenvale::Persistence::EFxpReadResult const read = Quenvale::Persistence::ReadFxpChunk(gFile, &chunk);
  if (read == Quenvale::Persistence::kFxpReadOK && chunk.size() + 60 > size) std::abort();  // beyond the file
  qvfuzz::Snapshot const before = qvfuzz::Take(*gEffect);
  if (!gEffect->ExchangeData(kExchangeLoadPresetFile, &gFile, 8) && !(qvfuzz::Take(*gEffect) == before))
    std::abort();  // failed, yet changed
  return 0;
}
