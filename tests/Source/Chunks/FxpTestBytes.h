// .fxp files made byte by byte for the tests: big-endian fields and a header
// laid out as the file format has it, whose fields can be spoiled one by one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "FxpFile.h"

namespace fxpbytes {

inline void PutBE(std::string* s, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) s->push_back(char((v >> shift) & 0xFF));
}

// A header as the layout table has it; byteSize gives the 52 + size field,
// chunkSize the chunk size field.
struct RawHeader {
  std::uint32_t chunkMagic = Quenvale::Persistence::kFxpChunkMagic;
  std::uint32_t fxMagic = Quenvale::Persistence::kFxpOpaqueProgramMagic;
  std::uint32_t fxID = Quenvale::Persistence::kFxpEffectID;
  std::int32_t chunkSize = 0;
  std::string Bytes(std::size_t byteSize) const {
    std::string s;
    PutBE(&s, chunkMagic);
    PutBE(&s, std::uint32_t(52 + byteSize));
    PutBE(&s, fxMagic);
    PutBE(&s, 1);
    PutBE(&s, fxID);
    PutBE(&s, 1);
    PutBE(&s, 24);
    s.append(28, '\0');
    PutBE(&s, std::uint32_t(chunkSize));
    return s;
  }
};

// A whole file: the header for the chunk, then the chunk.
inline std::string FxpBytes(std::string const& chunk) {
  RawHeader h;
  h.chunkSize = std::int32_t(chunk.size());
  return h.Bytes(chunk.size()) + chunk;
}

}  // namespace fxpbytes
