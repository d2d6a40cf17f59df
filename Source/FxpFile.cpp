/*
 * Converts preset headers between a struct and their 60 big-endian bytes, and recognizes, reads
 * and writes whole preset files. Writing pads the chunk, builds the header from the padded size,
 * and puts both into a temporary file that is renamed over the target. Recognition looks for the
 * first '>' in the raw bytes, header included, so the writing side keeps that byte out of the name
 * and both size fields. A change to the header or to the padding therefore has to be checked
 * against IsValidFxp. Reading relies on the magics, the identifier and the chunk size instead.
 */
#include "FxpFile.h"

#include "RegularFile.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include <boost/filesystem/operations.hpp>

namespace fs = boost::filesystem;

namespace Quenvale {
namespace Persistence {

const char PresetExtensionDos[] = ".fxp";

namespace {

constexpr std::size_t kValidityScan = 256;  // bytes searched for the first '>'
constexpr std::size_t kValidityTag = 255;   // bytes read of the tag after it

void PutBigEndian(unsigned char* out, std::uint32_t v) {
  out[0] = static_cast<unsigned char>(v >> 24);
  out[1] = static_cast<unsigned char>(v >> 16);
  out[2] = static_cast<unsigned char>(v >> 8);
  out[3] = static_cast<unsigned char>(v);
}

// Each byte is widened to 32 unsigned bits before the shift; as a plain int, a byte of 0x80 or
// more shifted by 24 would not fit.
std::uint32_t GetBigEndian(unsigned char const* in) {
  return (std::uint32_t(in[0]) << 24) | (std::uint32_t(in[1]) << 16) | (std::uint32_t(in[2]) << 8) |
         std::uint32_t(in[3]);
}

// Tests the four bytes one by one, which works for either byte order: 0x00003E10 holds the byte
// 0x3E, '>', and answers true.
bool HoldsGreaterThan(std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8)
    if (((v >> shift) & 0xFFu) == std::uint32_t('>')) return true;
  return false;
}

// An open file descriptor, closed with the scope.
class CFileDescriptor {
 public:
  explicit CFileDescriptor(int fd = -1) : m_Fd(fd) {}
  ~CFileDescriptor() { Close(); }
  CFileDescriptor(CFileDescriptor const&) = delete;
  CFileDescriptor& operator=(CFileDescriptor const&) = delete;
  int Get() const { return m_Fd; }
  // m_Fd is cleared before closing, so the destructor cannot close the same number again after it
  // has been reused for another file. A false answer matters to WriteFxpFile, since a write error
  // may only show up at close.
  bool Close() {
    if (m_Fd < 0) return true;
    int const fd = m_Fd;
    m_Fd = -1;
    return ::close(fd) == 0;
  }

 private:
  int m_Fd;
};

// write may take fewer bytes than asked, so the loop goes on from where it stopped; a call
// interrupted by a signal is repeated. With n = 0 it succeeds without writing.
bool WriteFully(int fd, void const* data, std::size_t n) {
  auto const* p = static_cast<unsigned char const*>(data);
  std::size_t done = 0;
  while (done < n) {
    ssize_t const put = ::write(fd, p + done, n - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += std::size_t(put);
  }
  return true;
}

}  // namespace

// Fields go to fixed offsets one by one, so neither the struct's padding nor the machine's byte
// order reaches the file.
void EncodeFxpHeader(SFxpHeader const& h, unsigned char out[kFxpHeaderSize]) {
  PutBigEndian(out + 0, h.chunkMagic);
  PutBigEndian(out + 4, h.byteSize);
  PutBigEndian(out + 8, h.fxMagic);
  PutBigEndian(out + 12, h.version);
  PutBigEndian(out + 16, h.fxID);
  PutBigEndian(out + 20, h.fxVersion);
  PutBigEndian(out + 24, h.numParams);
  std::memcpy(out + 28, h.name, kFxpNameSize);
  PutBigEndian(out + 56, static_cast<std::uint32_t>(h.chunkSize));
}

// Checks nothing: the caller has to judge the magics and the sizes. A stored chunk size with its
// top bit set comes out negative.
SFxpHeader DecodeFxpHeader(unsigned char const in[kFxpHeaderSize]) {
  SFxpHeader h;
  h.chunkMagic = GetBigEndian(in + 0);
  h.byteSize = GetBigEndian(in + 4);
  h.fxMagic = GetBigEndian(in + 8);
  h.version = GetBigEndian(in + 12);
  h.fxID = GetBigEndian(in + 16);
  h.fxVersion = GetBigEndian(in + 20);
  h.numParams = GetBigEndian(in + 24);
  std::memcpy(h.name, in + 28, kFxpNameSize);
  h.chunkSize = static_cast<std::int32_t>(GetBigEndian(in + 56));
  return h;
}

// At most 27 bytes are copied into a name that starts zeroed, so a NUL always ends it. With 26
// ASCII bytes followed by a two-byte character, n starts at 27, finds the character's second byte
// there and falls back to 26, dropping the character whole.
SFxpHeader MakeProgramHeader(std::string const& programName, std::int32_t chunkSize) {
  SFxpHeader h;
  std::size_t n = std::min(programName.size(), kFxpNameSize - 1);
  // Never end inside a UTF-8 sequence.
  if (n < programName.size())
    while (n > 0 && (static_cast<unsigned char>(programName[n]) & 0xC0u) == 0x80u) --n;
  for (std::size_t i = 0; i < n; ++i) h.name[i] = programName[i] == '>' ? '_' : programName[i];
  h.chunkSize = chunkSize;
  h.byteSize = kFxpByteSizeBase + static_cast<std::uint32_t>(chunkSize);
  return h;
}

// Both sizes grow by one with each blank. A chunk of 10 bytes has the byte size 62, which is 0x3E,
// so one blank makes them 11 and 63. A size of 0x3E00 needs 256 blanks to reach 0x3F00.
void PadChunkForHeader(std::string* chunk) {
  if (!chunk) return;
  auto heldByHeader = [](std::size_t size) {
    std::uint32_t const n = static_cast<std::uint32_t>(size);
    return HoldsGreaterThan(n) || HoldsGreaterThan(n + kFxpByteSizeBase);
  };
  // Each size byte leaves the value 0x3E within 256 steps of the byte below.
  for (int i = 0; i < 70000 && heldByHeader(chunk->size()); ++i) chunk->push_back(' ');
}

bool IsValidFxp(fs::path const& file) {
  struct stat info;
  CFileDescriptor fd(qvfile::OpenRegularFile(file.c_str(), &info));
  if (fd.Get() < 0) return false;
  char buffer[kValidityScan + kValidityTag];
  long const got = qvfile::ReadFully(fd.Get(), buffer, sizeof buffer);
  if (got <= 0) return false;
  std::size_t const n = std::size_t(got);
  // Skip up to and including the first '>' among the first 256 bytes (all
  // 256 of them when there is none).
  std::size_t const scan = std::min(n, kValidityScan);
  // In a file from WriteFxpFile this '>' belongs to the chunk's XML, as the header holds none.
  char const* close = static_cast<char const*>(std::memchr(buffer, '>', scan));
  std::size_t const start = close ? std::size_t(close - buffer) + 1 : scan;
  if (start >= n) return false;  // nothing follows: the next read fails
  // The following bytes up to the next '>', at most 255 of them.
  std::size_t const length = std::min(n - start, kValidityTag);
  char const* next = static_cast<char const*>(std::memchr(buffer + start, '>', length));
  std::size_t const tag = next ? std::size_t(next - (buffer + start)) : length;
  if (tag == 0) return false;
  // A substring search, so attributes or white space around the element name do no harm.
  return std::string(buffer + start, tag).find("QuenvaleReverb") != std::string::npos;
}

EFxpReadResult ReadFxpChunk(fs::path const& file, std::vector<char>* chunk) {
  if (!chunk) return kFxpReadCannotOpen;
  boost::system::error_code ec;
  fs::file_status const status = fs::status(file, ec);
  // Answered before opening, so that a missing file is told apart from one that cannot be opened.
  // The status follows links, so a link to nothing counts as not found.
  if (ec || status.type() == fs::file_not_found || status.type() == fs::status_error)
    return kFxpReadNotFound;

  struct stat info;
  CFileDescriptor fd(qvfile::OpenRegularFile(file.c_str(), &info));
  if (fd.Get() < 0) return kFxpReadCannotOpen;

  // Zeroed because a short file fills only part of it. A 30-byte file with the right magics
  // decodes a chunk size of 0, passes the checks below and is then reported as a short header,
  // while a 10-byte one lacks the identifier and is foreign.
  unsigned char bytes[kFxpHeaderSize] = {};
  long const got = qvfile::ReadFully(fd.Get(), bytes, kFxpHeaderSize);
  if (got < 0) return kFxpReadCannotOpen;
  SFxpHeader const header = DecodeFxpHeader(bytes);
  if (header.chunkMagic != kFxpChunkMagic || header.fxMagic != kFxpOpaqueProgramMagic ||
      header.fxID != kFxpEffectID)
    return kFxpReadForeign;
  if (header.chunkSize < 0 || header.chunkSize > kMaxFxpChunkSize) return kFxpReadForeign;
  if (std::size_t(got) < kFxpHeaderSize) return kFxpReadShortHeader;

  // What the file holds after its header, and never more than the chunk size.
  long long const available = std::max<long long>(0, (long long)info.st_size - (long long)kFxpHeaderSize);
  // A header that promises 1000 bytes in a file of 560 gives wanted = 500, so a false size cannot
  // cause a large allocation.
  std::size_t const wanted = std::size_t(std::min<long long>(header.chunkSize, available));
  std::vector<char> data(wanted);
  long const read = wanted ? qvfile::ReadFully(fd.Get(), data.data(), wanted) : 0;
  if (read < 0) return kFxpReadCannotOpen;
  data.resize(std::size_t(read));  // a file that shrank meanwhile reads what is left
  chunk->swap(data);
  return kFxpReadOK;
}

// Everything that can be refused early is checked before the temporary file is created, and the
// target itself is touched only by the final rename.
EFxpWriteResult WriteFxpFile(fs::path const& file, std::string chunk, std::string const& programName) {
  try {
    std::string const leaf = file.filename().string();
    if (leaf.empty() || leaf == "." || leaf == ".." || leaf.find(':') != std::string::npos)
      return kFxpWriteBadName;

    // A link to a preset is followed: the file it names is replaced.
    fs::path target = file;
    boost::system::error_code ec;
    // rename would replace the link itself, so the target becomes the file at its end. A link to
    // nothing makes canonical fail and is refused.
    if (fs::is_symlink(fs::symlink_status(file, ec))) {
      fs::path const resolved = fs::canonical(file, ec);
      if (ec) return kFxpWriteCannotCreate;
      target = resolved;
    }
    fs::file_status const existing = fs::status(target, ec);
    bool const exists = !ec && fs::exists(existing);
    if (exists && !fs::is_regular_file(existing)) return kFxpWriteCannotCreate;

    // Padding comes first because the header stores the padded size. The limit is tested after it,
    // so the file stays within what ReadFxpChunk accepts and the size fits 32 signed bits.
    PadChunkForHeader(&chunk);
    if (chunk.size() > std::size_t(kMaxFxpChunkSize)) return kFxpWriteIncomplete;
    SFxpHeader const header = MakeProgramHeader(programName, std::int32_t(chunk.size()));
    unsigned char bytes[kFxpHeaderSize];
    EncodeFxpHeader(header, bytes);

    fs::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    // A new file gets the mode the umask allows; a replaced one keeps its own.
    std::string pattern;
    // The temporary file lies in the target's folder because rename cannot cross file systems.
    int const rawFd = qvfile::CreateFileBeside(target.string(), &pattern);
    if (rawFd < 0) return kFxpWriteCannotCreate;
    CFileDescriptor fd(rawFd);
    struct stat info;
    // The mask keeps the permission, set-ID and sticky bits and drops the file type.
    if (exists && ::stat(target.c_str(), &info) == 0) ::fchmod(fd.Get(), info.st_mode & 07777);

    // fsync has to succeed before the rename; otherwise a crash could leave the preset's name on a
    // file whose data never reached the disk.
    bool const written = WriteFully(fd.Get(), bytes, sizeof bytes) &&
                         WriteFully(fd.Get(), chunk.data(), chunk.size()) && ::fsync(fd.Get()) == 0;
    bool const closed = fd.Close();
    if (!written || !closed || ::rename(pattern.c_str(), target.c_str()) != 0) {
      ::unlink(pattern.c_str());
      return kFxpWriteIncomplete;
    }
    // The new name reaches the disk with the folder (best effort).
    int const dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
      ::fsync(dirFd);
      ::close(dirFd);
    }
    return kFxpWriteOK;
  } catch (fs::filesystem_error const&) {
    return kFxpWriteCannotCreate;
  }
}

}  // namespace Persistence
}  // namespace Quenvale
