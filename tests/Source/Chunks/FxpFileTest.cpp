// The .fxp layout, its reader, its writer and the validity test, on files
// in a temporary folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>

#include "FileText.h"
#include "FxpFile.h"
#include "FxpTestBytes.h"
#include "TemporaryFolders.h"
#include "Unprivileged.h"

namespace fs = boost::filesystem;
using namespace Quenvale::Persistence;

namespace {

std::string Read(fs::path const& f) { return qvtest::ReadFile(f.string()); }
void Write(fs::path const& f, std::string const& bytes) { qvtest::WriteFile(f.string(), bytes); }
// Puts the same number in both size fields, the first one with 52 added, so a size of 20 gives 72
// and 20. A negative size goes in as its two's-complement bytes. The result is 60 bytes: seven
// 4-byte fields, 28 zero bytes for the name and the chunk size.
std::string Header(std::uint32_t id, std::int32_t chunkSize) {
  fxpbytes::RawHeader h;
  h.fxID = id;
  h.chunkSize = chunkSize;
  return h.Bytes(std::uint32_t(chunkSize));
}
// A chunk that begins as the writer's chunks do, n bytes long.
std::string ChunkOfSize(std::size_t n) {
  // This start is 39 bytes long and is not cut, so a smaller n still gives 39 bytes. The reader's
  // test relies on nothing more exact than "at least n" when it asks for 20.
  std::string c = "<QuenvaleDocument>\n    <QuenvaleReverb>";
  if (c.size() < n) c.append(n - c.size(), 'x');
  return c;
}

class FxpFileTest : public ::testing::Test {
 protected:
  FxpFileTest() {
    dir = qvtest::MakeTemporaryFolder("qv-fxp");
  }
  ~FxpFileTest() override {
    boost::system::error_code ec;
    // A test may end while the folder is still read-only, and its entries could not be removed
    // then. The error_code forms keep the destructor from throwing.
    fs::permissions(dir, fs::owner_all, ec);
    fs::remove_all(dir, ec);
  }
  std::vector<std::string> Leaves() const {
    std::vector<std::string> out;
    // The directory iterator gives names in no fixed order, so a caller that compares them must
    // sort first.
    for (fs::directory_iterator i(dir), end; i != end; ++i) out.push_back(i->path().filename().string());
    return out;
  }
  fs::path dir;
};

}  // namespace

TEST_F(FxpFileTest, GoldenHeaderIsTheLayoutTableByteForByte) {
  unsigned char bytes[kFxpHeaderSize];
  EncodeFxpHeader(MakeProgramHeader("Init Programm", 0x1234), bytes);
  // The second field counts what follows the first two fields: the other 52 header bytes and the
  // chunk. Here that is 0x1234 + 0x34 = 0x1268.
  unsigned char const golden[kFxpHeaderSize] = {
      'C', 'c', 'n', 'K',                    // chunk magic
      0x00, 0x00, 0x12, 0x68,                // 52 + chunk size
      'F', 'P', 'C', 'h',                    // program with an opaque chunk
      0x00, 0x00, 0x00, 0x01,                // format version
      'Q', 'V', 'R', 'b',                    // effect identifier
      0x00, 0x00, 0x00, 0x01,                // effect version
      0x00, 0x00, 0x00, 0x18,                // 24 parameters
      'I', 'n', 'i', 't', ' ', 'P', 'r', 'o', 'g', 'r', 'a', 'm', 'm', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
      0x00, 0x00, 0x12, 0x34};               // chunk size
  EXPECT_EQ(0, std::memcmp(golden, bytes, kFxpHeaderSize));
  SFxpHeader const back = DecodeFxpHeader(bytes);
  EXPECT_EQ(0x1234, back.chunkSize);
  EXPECT_STREQ("Init Programm", back.name);
  // The size bytes FF FF FF FE must decode as the signed number -2 and not as a huge positive
  // size, or the reader could not refuse negative sizes.
  std::string const negative = Header(kFxpEffectID, -2);
  EXPECT_EQ(-2, DecodeFxpHeader(reinterpret_cast<unsigned char const*>(negative.data())).chunkSize);
}

TEST_F(FxpFileTest, HeaderNameKeepsTwentySevenBytesNoGreaterThanAndWholeUtf8) {
  // The name field has 28 bytes and the last one stays zero, so 27 of the 40 letters remain.
  SFxpHeader h = MakeProgramHeader(std::string(40, 'a'), 0);
  EXPECT_EQ(std::string(27, 'a'), std::string(h.name));
  EXPECT_EQ(0, h.name[27]);
  h = MakeProgramHeader("a>b", 0);
  EXPECT_STREQ("a_b", h.name);
  // 26 ASCII bytes and a two-byte letter: the letter does not fit and is left out whole.
  h = MakeProgramHeader(std::string(26, 'a') + "\xC3\xA4" + "z", 0);
  // The two-byte letter would need bytes 27 and 28. The name ends before it, and the 'z' behind it
  // is not moved up into the free byte.
  EXPECT_EQ(std::string(26, 'a'), std::string(h.name));
}

TEST_F(FxpFileTest, PaddingKeepsGreaterThanOutOfBothSizeFields) {
  // Tells whether one of the four bytes of a size field is 0x3E, which is '>'.
  auto holds = [](std::uint32_t v) {
    for (int s = 0; s < 32; s += 8)
      if (((v >> s) & 0xFF) == 0x3E) return true;
    return false;
  };
  // The sizes hit the two fields in different ways. With 10 the sum 10 + 52 = 62 = 0x3E is the bad
  // one, with 0x3E the chunk size itself. With 0x3E05 the second byte is bad, so blanks must be
  // added until 0x3F00, 251 of them.
  for (std::size_t n : {std::size_t(10), std::size_t(0x3E), std::size_t(0x3E00 - 52), std::size_t(0x3E05),
                        std::size_t(0x3E3E), std::size_t(1500), std::size_t(0x0F3E3E)}) {
    std::string chunk(n, 'x');
    PadChunkForHeader(&chunk);
    EXPECT_FALSE(holds(std::uint32_t(chunk.size())) || holds(std::uint32_t(chunk.size() + 52))) << n;
    // Padding may only append: the original bytes stay in front, and what follows them is blanks.
    EXPECT_EQ(std::string(n, 'x'), chunk.substr(0, n));
    EXPECT_EQ(std::string::npos, chunk.find_first_not_of(" x"));
    // The size 0x3E00 - 52 reaches this bound exactly. Its sum is bad from the start, and when the
    // sum has passed 0x3EFF the size itself lies between 0x3E00 and 0x3EFF. The first good size is
    // 0x3F00, which is 308 = 256 + 52 bytes further on.
    EXPECT_LE(chunk.size(), n + 256 + 52);
  }
  std::string clean(1500, 'x');
  PadChunkForHeader(&clean);
  // 1500 is 0x05DC and 1552 is 0x0610, neither with a 0x3E byte, so nothing is added.
  EXPECT_EQ(1500u, clean.size());
}

TEST_F(FxpFileTest, EveryFileTheWriterWritesPassesTheValidityTestAndReadsBack) {
  // Sizes whose fields would hold '>' unpadded, and names with '>' in them.
  for (std::size_t n : {std::size_t(40), std::size_t(62), std::size_t(0x3E00 - 52), std::size_t(0x3E00),
                        std::size_t(0x13E), std::size_t(2000)}) {
    fs::path const file = dir / ("p" + std::to_string(n) + ".fxp");
    std::string const chunk = ChunkOfSize(n);
    ASSERT_EQ(kFxpWriteOK, WriteFxpFile(file, chunk, ">name>with>marks>"));
    EXPECT_TRUE(IsValidFxp(file)) << n;
    std::vector<char> read;
    ASSERT_EQ(kFxpReadOK, ReadFxpChunk(file, &read));
    std::string const text(read.begin(), read.end());
    EXPECT_EQ(chunk, text.substr(0, chunk.size()));
    // The chunk read back may be longer than the one written, because the writer's padding counts
    // as part of it. The rest must be blanks, which do no harm after the XML.
    EXPECT_EQ(std::string::npos, text.find_first_not_of(' ', chunk.size()));
    std::string const bytes = Read(file);
    // Size fields and name are covered together here. A single '>' among these 60 bytes would make
    // the validity test refuse the file.
    EXPECT_EQ(std::string::npos, bytes.substr(0, kFxpHeaderSize).find('>'));
  }
  // Holds when the tests run with a umask of 022, since 0666 without those bits is 0644.
  EXPECT_EQ(0644u, fs::status(dir / "p40.fxp").permissions() & 0777u);
  // No temporary file is left behind.
  EXPECT_EQ(6u, Leaves().size());
}

TEST_F(FxpFileTest, NewFilesTakeTheUmaskAndRewrittenFilesKeepTheirMode) {
  // The expected mode is 0666 without the umask's bits, for example 0666 & ~027 = 0640.
  struct Case {
    mode_t umask;
    mode_t expected;
  };
  for (Case const c : {Case{077, 0600}, Case{022, 0644}, Case{002, 0664}, Case{027, 0640}}) {
    SCOPED_TRACE(c.umask);
    fs::path const file = dir / ("u" + std::to_string(c.umask) + ".fxp");
    // The umask belongs to the whole process. It is put back before the ASSERT, which would
    // otherwise leave the test with the changed value still set.
    mode_t const saved = ::umask(c.umask);
    EFxpWriteResult const result = WriteFxpFile(file, ChunkOfSize(100), "new");
    ::umask(saved);
    ASSERT_EQ(kFxpWriteOK, result);
    EXPECT_EQ(c.expected, fs::status(file).permissions() & 07777u);
  }
  // A rewrite keeps the file's own mode, whatever the umask.
  fs::path const file = dir / "kept.fxp";
  ASSERT_EQ(kFxpWriteOK, WriteFxpFile(file, ChunkOfSize(100), "old"));
  // A new file under the umask 077 would get 0600, so finding 0604 afterwards shows that the mode
  // came from the old file.
  ASSERT_EQ(0, ::chmod(file.c_str(), 0604));
  mode_t const saved = ::umask(077);
  EFxpWriteResult const result = WriteFxpFile(file, ChunkOfSize(200), "new");
  ::umask(saved);
  ASSERT_EQ(kFxpWriteOK, result);
  EXPECT_EQ(0604u, fs::status(file).permissions() & 07777u);
  EXPECT_EQ(60u + 200u, Read(file).size());
}

TEST_F(FxpFileTest, ValidityTestRefusesWhatPresetMenusMustNotList) {
  std::string const chunk = ChunkOfSize(80);
  // Neither 80 nor 132 has a 0x3E byte, so the first '>' in the file closes the document tag and
  // the second closes the product tag.
  Write(dir / "good.fxp", Header(kFxpEffectID, 80) + chunk);
  EXPECT_TRUE(IsValidFxp(dir / "good.fxp"));
  // The declaration brings a '>' of its own, so the second '>' now closes the document tag where
  // the product tag is wanted.
  Write(dir / "decl.fxp", Header(kFxpEffectID, 100) + "<?xml version=\"1.0\"?>" + chunk);
  EXPECT_FALSE(IsValidFxp(dir / "decl.fxp"));
  // The chunk size 0x3E puts '>' into the header: not listed, though it reads.
  Write(dir / "gt.fxp", Header(kFxpEffectID, 0x3E) + ChunkOfSize(0x3E));
  EXPECT_FALSE(IsValidFxp(dir / "gt.fxp"));
  std::vector<char> read;
  EXPECT_EQ(kFxpReadOK, ReadFxpChunk(dir / "gt.fxp", &read));
  Write(dir / "empty.fxp", "");
  EXPECT_FALSE(IsValidFxp(dir / "empty.fxp"));
  Write(dir / "other.fxp", Header(kFxpEffectID, 60) + "<QuenvaleDocument><Other>");
  EXPECT_FALSE(IsValidFxp(dir / "other.fxp"));
  // No '>' in the first 256 bytes at all.
  Write(dir / "long.fxp", std::string(600, 'a'));
  EXPECT_FALSE(IsValidFxp(dir / "long.fxp"));
  EXPECT_FALSE(IsValidFxp(dir / "missing.fxp"));
  fs::create_directory(dir / "folder.fxp");
  EXPECT_FALSE(IsValidFxp(dir / "folder.fxp"));
  ASSERT_EQ(0, ::mkfifo((dir / "fifo.fxp").c_str(), 0600));
  EXPECT_FALSE(IsValidFxp(dir / "fifo.fxp"));  // answers at once: no writer is waited for
}

TEST_F(FxpFileTest, ReaderChecksInTheOrderOfItsMessages) {
  // The header announces 20 bytes but 39 follow, so reading this file also shows that the reader
  // stops at the announced size.
  std::string const good = Header(kFxpEffectID, 20) + ChunkOfSize(20);
  // The magics and the effect identifier lie in the first 20 bytes. A file cut inside them is
  // foreign, while one that has them but ends before byte 60 has a short header. Behind a whole
  // header, a chunk size that is negative or too large makes the file foreign again, but a chunk
  // cut short is read as far as it goes.
  struct Row {
    char const* what;
    std::string bytes;
    EFxpReadResult expected;
    std::size_t chunkBytes;
  } const rows[] = {
      {"10 bytes", good.substr(0, 10), kFxpReadForeign, 0},
      {"40 bytes with the magics", good.substr(0, 40), kFxpReadShortHeader, 0},
      {"30 bytes, first 20 right", good.substr(0, 20) + std::string(10, '\0'), kFxpReadShortHeader, 0},
      {"60 bytes, chunk size 0", Header(kFxpEffectID, 0), kFxpReadOK, 0},
      {"another effect", Header(0x41424344, 20) + ChunkOfSize(20), kFxpReadForeign, 0},
      {"negative chunk size", Header(kFxpEffectID, -1) + ChunkOfSize(20), kFxpReadForeign, 0},
      {"most negative chunk size", Header(kFxpEffectID, INT32_MIN), kFxpReadForeign, 0},
      {"chunk size beyond the bound", Header(kFxpEffectID, 0x7FFFFFFF) + "x", kFxpReadForeign, 0},
      {"shorter than its chunk", Header(kFxpEffectID, 1000) + ChunkOfSize(100), kFxpReadOK, 100},
      {"longer than its chunk", Header(kFxpEffectID, 20) + ChunkOfSize(50), kFxpReadOK, 20},
      {"a good file", good, kFxpReadOK, 20},
  };
  for (auto const& r : rows) {
    fs::path const file = dir / "case.fxp";
    Write(file, r.bytes);
    // The three letters show both outcomes: a failed read must leave them, and a good read must
    // replace them, even with an empty chunk.
    std::vector<char> chunk(3, 'z');
    EXPECT_EQ(r.expected, ReadFxpChunk(file, &chunk)) << r.what;
    if (r.expected == kFxpReadOK) {
      EXPECT_EQ(r.chunkBytes, chunk.size()) << r.what;
      EXPECT_GE(chunk.capacity(), chunk.size());
      EXPECT_LE(chunk.capacity(), std::size_t(1000)) << "never more than the file holds";
    } else {
      EXPECT_EQ(std::vector<char>(3, 'z'), chunk) << r.what << ": untouched on failure";
    }
  }
  std::vector<char> chunk;
  EXPECT_EQ(kFxpReadNotFound, ReadFxpChunk(dir / "missing.fxp", &chunk));
  fs::create_directory(dir / "folder.fxp");
  // A folder or a FIFO exists but is no regular file, so the answer differs from that for a
  // missing path.
  EXPECT_EQ(kFxpReadCannotOpen, ReadFxpChunk(dir / "folder.fxp", &chunk));
  ASSERT_EQ(0, ::mkfifo((dir / "fifo.fxp").c_str(), 0600));
  EXPECT_EQ(kFxpReadCannotOpen, ReadFxpChunk(dir / "fifo.fxp", &chunk));
  Write(dir / "locked.fxp", good);
  fs::permissions(dir / "locked.fxp", fs::no_perms);
  // Root may read a file whatever its mode bits say, so the check means something only without
  // root's rights.
  qvtest::RunUnprivileged({dir.string()}, [&] {
    EXPECT_EQ(kFxpReadCannotOpen, ReadFxpChunk(dir / "locked.fxp", &chunk));
  });
  // The file is missing too, yet the answer is not kFxpReadNotFound: the null pointer is tested
  // before the path.
  EXPECT_EQ(kFxpReadCannotOpen, ReadFxpChunk(dir / "missing.fxp", nullptr));
}

TEST_F(FxpFileTest, AFailedSaveLeavesTheExistingPresetAsItWas) {
  fs::path const file = dir / "keep.fxp";
  ASSERT_EQ(kFxpWriteOK, WriteFxpFile(file, ChunkOfSize(100), "old"));
  std::string const before = Read(file);

  EXPECT_EQ(kFxpWriteBadName, WriteFxpFile(dir / "a:b.fxp", ChunkOfSize(100), "x"));
  EXPECT_EQ(kFxpWriteBadName, WriteFxpFile(fs::path(dir.string() + "/"), ChunkOfSize(100), "x"));
  EXPECT_EQ(kFxpWriteCannotCreate, WriteFxpFile(dir / "no folder" / "x.fxp", ChunkOfSize(100), "x"));
  fs::create_directory(dir / "taken.fxp");
  EXPECT_EQ(kFxpWriteCannotCreate, WriteFxpFile(dir / "taken.fxp", ChunkOfSize(100), "x"));

  // A write that runs out of room (a file-size limit below the preset's size).
  struct rlimit saved;
  ASSERT_EQ(0, ::getrlimit(RLIMIT_FSIZE, &saved));
  // By default SIGXFSZ ends the process. When it is ignored, the write past the limit fails with
  // an error that the writer can report.
  auto const oldHandler = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // The limit of 100 falls behind the 60 header bytes and inside the chunk, so the write begins
  // and then fails. Just the soft limit is lowered, because an unprivileged process could not
  // raise the hard one again.
  small.rlim_cur = 100;
  ASSERT_EQ(0, ::setrlimit(RLIMIT_FSIZE, &small));
  EFxpWriteResult const full = WriteFxpFile(file, ChunkOfSize(5000), "new");
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(kFxpWriteIncomplete, full);
  // The old bytes can survive only if the new ones are not written over them in place.
  EXPECT_EQ(before, Read(file));

  // The preset itself stays writable here. What is refused is making a new file in its folder, and
  // the writer must report that and not fall back to overwriting.
  fs::permissions(dir, fs::owner_read | fs::owner_exe);
  qvtest::RunUnprivileged({dir.string()}, [&] {
    EXPECT_EQ(kFxpWriteCannotCreate, WriteFxpFile(file, ChunkOfSize(200), "new"));
  });
  fs::permissions(dir, fs::owner_all);
  EXPECT_EQ(before, Read(file));
  // Nothing but the preset and the folder remains.
  std::vector<std::string> leaves = Leaves();
  std::sort(leaves.begin(), leaves.end());
  // The failed saves above must have removed whatever they had begun to write.
  EXPECT_EQ((std::vector<std::string>{"keep.fxp", "taken.fxp"}), leaves);

  // A good save replaces the file.
  ASSERT_EQ(kFxpWriteOK, WriteFxpFile(file, ChunkOfSize(300), "new"));
  // 300 and 352 have no 0x3E byte, so the file is not padded and its size is exact.
  EXPECT_EQ(60u + 300u, Read(file).size());
}
