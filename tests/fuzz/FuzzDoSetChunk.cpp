// DoSetChunk on arbitrary bytes. The first byte chooses program or bank and
// host or user access; the rest is the chunk. A refused chunk must leave
// every program as it was.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"

namespace {

NRV_vst* gEffect = nullptr;

std::string Seed(bool isPreset, bool user, std::string const& chunk) {
  return std::string(1, char((isPreset ? 1 : 0) | (user ? 2 : 0))) + chunk;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qvfuzz::UseTemporaryFolders();
  gEffect = new NRV_vst(nullptr);
  gEffect->setParameter(3, 0.4f);
  gEffect->setProgramName(std::string("Fuzzed"));
  std::string const program = qvfuzz::ChunkOf(*gEffect, true);
  std::string const bank = qvfuzz::ChunkOf(*gEffect, false);
  qvfuzz::WriteSeeds({
      Seed(true, false, program),
      Seed(true, true, program),
      Seed(false, false, bank),
      Seed(true, false, "<?xml version=\"1.0\"?><QuenvaleDocument><QuenvaleReverb><Preset PresetVersion=\"10101\">"
                        "<Decay Value=\"1e999\"/><Rev_Type Value=\"15\"/><PresetName>n</PresetName></Preset>"
                        "</QuenvaleReverb></QuenvaleDocument>"),
      Seed(false, false, "<QuenvaleDocument><QuenvaleReverb><Bank Count=\"10\"><Preset/><!--x--><Preset>"
                         "<PresetName/></Preset></Bank></QuenvaleReverb></QuenvaleDocument>"),
      Seed(true, false, "<a><b><c><d><e><f><g><h><i><j><k><l><m><n><o><p><q>"),
      Seed(true, false, "<QuenvaleDocument><QuenvaleReverb><Preset>" + qvfuzz::DeeplyNested(60000)),
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (size < 1) return 0;
  bool const isPreset = data[0] & 1;
  KCHUNKACCESS const access = (data[0] & 2) ? kChunkAccessUser : kChunkAccessHost;
  std::vector<char> chunk(data + 1, data + size);  // exactly the bytes, no NUL after them
  qvfuzz::Snapshot const before = qvfuzz::Take(*gEffect);
  int const answer = gEffect->DoSetChunk(chunk.empty() ? nullptr : chunk.data(), int(chunk.size()), isPreset, access);
  if (answer == 0 && !(qvfuzz::Take(*gEffect) == before)) std::abort();  // refused, yet changed
  if (answer != 0 && answer != 1) std::abort();
  return 0;
}
