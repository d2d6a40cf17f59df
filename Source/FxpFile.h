// Preset files (.fxp): the VST program-file layout with an opaque chunk, a
// 60-byte header followed by the program chunk XML.
//
//   offset size field
//        0    4 chunk magic 'CcnK'
//        4    4 byte size: bytes after this field (52 + chunk size)
//        8    4 format magic 'FPCh' (a program with an opaque chunk)
//       12    4 format version 1
//       16    4 effect identifier 'QVRb'
//       20    4 effect version 1
//       24    4 parameter count 24
//       28   28 program name, NUL-terminated, NUL-padded
//       56    4 chunk size, signed
//       60    n chunk
//
// Every 32-bit field is big-endian. This unit knows only the file: it shows
// nothing and needs nothing of the effect, so host tools link it alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <boost/filesystem/path.hpp>

namespace Quenvale {
namespace Persistence {

// The extension of preset files, handed with IsValidFxp to the preset menu
// and the folder walker.
extern const char PresetExtensionDos[];  // ".fxp"

constexpr std::uint32_t FourCharCode(char a, char b, char c, char d) {
  return (std::uint32_t(std::uint8_t(a)) << 24) | (std::uint32_t(std::uint8_t(b)) << 16) |
         (std::uint32_t(std::uint8_t(c)) << 8) | std::uint32_t(std::uint8_t(d));
}

constexpr std::size_t kFxpHeaderSize = 60;
constexpr std::size_t kFxpNameSize = 28;
constexpr std::uint32_t kFxpChunkMagic = FourCharCode('C', 'c', 'n', 'K');
constexpr std::uint32_t kFxpOpaqueProgramMagic = FourCharCode('F', 'P', 'C', 'h');
constexpr std::uint32_t kFxpEffectID = FourCharCode('Q', 'V', 'R', 'b');
constexpr std::uint32_t kFxpFormatVersion = 1;
constexpr std::uint32_t kFxpEffectVersion = 1;
constexpr std::uint32_t kFxpNumParams = 24;
// Bytes of the byte-size field that are not part of the header's tail.
constexpr std::uint32_t kFxpByteSizeBase = 52;
// The largest chunk a preset file may carry: far above any program of this
// effect, and the most a preset file ever makes the reader allocate.
constexpr std::int32_t kMaxFxpChunkSize = 1 << 20;

struct SFxpHeader {
  std::uint32_t chunkMagic = kFxpChunkMagic;
  std::uint32_t byteSize = kFxpByteSizeBase;
  std::uint32_t fxMagic = kFxpOpaqueProgramMagic;
  std::uint32_t version = kFxpFormatVersion;
  std::uint32_t fxID = kFxpEffectID;
  std::uint32_t fxVersion = kFxpEffectVersion;
  std::uint32_t numParams = kFxpNumParams;
  char name[kFxpNameSize] = {};
  std::int32_t chunkSize = 0;
};

void EncodeFxpHeader(SFxpHeader const& header, unsigned char out[kFxpHeaderSize]);
SFxpHeader DecodeFxpHeader(unsigned char const in[kFxpHeaderSize]);

// The header of this effect's program file: the name's first 27 bytes (never
// cut inside a UTF-8 sequence, every '>' written as '_'), NUL-padded.
SFxpHeader MakeProgramHeader(std::string const& programName, std::int32_t chunkSize);

// Appends blanks to the chunk until neither size field of its header holds
// the byte '>' (so that IsValidFxp lists the file). White space after the
// document changes nothing for the chunk reader.
void PadChunkForHeader(std::string* chunk);

// True when the file looks like a preset of this effect: the first '>'
// within its first 256 bytes closes the "QuenvaleDocument" start tag and the
// next tag is "QuenvaleReverb". Only regular files are read; never shows
// anything and never throws.
bool IsValidFxp(boost::filesystem::path const& file);

enum EFxpReadResult {
  kFxpReadOK = 0,
  kFxpReadNotFound,     // the file does not exist (or its status cannot be had)
  kFxpReadCannotOpen,   // not a regular file, or it cannot be opened or read
  kFxpReadForeign,      // magics or effect identifier differ, or an unusable chunk size
  kFxpReadShortHeader,  // the file ends inside its header
};

// Reads the chunk of a preset file, checking in this order: existence,
// opening, the magics and the identifier, the chunk size (negative or above
// kMaxFxpChunkSize: foreign), the header's length. A file shorter than its
// chunk size reads what it holds; nothing beyond the file is allocated.
// *chunk changes only when the answer is kFxpReadOK. Never throws for the
// file's sake (std::bad_alloc passes on).
EFxpReadResult ReadFxpChunk(boost::filesystem::path const& file, std::vector<char>* chunk);

enum EFxpWriteResult {
  kFxpWriteOK = 0,
  kFxpWriteBadName,      // the file name is empty or holds ':'
  kFxpWriteCannotCreate, // no folder, no permission, or the name is taken by a non-file
  kFxpWriteIncomplete,   // writing, flushing or replacing the file failed
};

// Writes a preset file: header and chunk go to a temporary file in the same
// folder, which then replaces the file, so an existing preset survives every
// failure. The chunk is padded with PadChunkForHeader first. Never throws for
// the file's sake.
EFxpWriteResult WriteFxpFile(boost::filesystem::path const& file, std::string chunk,
                             std::string const& programName);

}  // namespace Persistence
}  // namespace Quenvale
