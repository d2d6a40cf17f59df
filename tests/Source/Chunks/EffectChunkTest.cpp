// The effect's chunks, preset files, exchange channel and autoload, each
// effect reading only temporary folders.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "ChunkTestSupport.h"
#include "PresetFile.h"
#include "PresetXML.h"
#include "ReflectionStruct.h"

using namespace chunktest;
using namespace Quenvale::NRV_Reverb;

namespace {

// Every host parameter and the bit depth moved away from its start, by a
// fraction that differs per parameter and per seed.
void MoveEverything(NRV_vst& effect, float seed) {
  for (int tag = 0; tag < 24; ++tag) {
    // Subtracting the floor wraps the fraction into 0 to 1. With seed 0, tag 0 gets 0.11 and tag
    // 23 gets 0.823; with seed 0.4, tag 17 reaches 1.037 and wraps to 0.037.
    float const t = 0.11f + 0.031f * float(tag) + seed;
    effect.setParameter(tag, t - std::floor(t));
  }
  effect.setParameterSelf(kBitDepth, 1.f);
}

// Compares only the current programs, so callers switch both effects to the same program first.
// Values agree to six digits, while the name must match exactly.
void ExpectSamePrograms(NRV_vst& expected, NRV_vst& actual) {
  for (auto const& e : expected.GetCurrentProgram()->GetParameterMap())
    EXPECT_TRUE(SixDigits(e.second->GetData().ConvertToFloat(), Value(actual, e.first))) << e.second->GetName();
  EXPECT_EQ(expected.getProgramName(), actual.getProgramName());
}

class EffectChunkTest : public ChunkFixture {};

}  // namespace

TEST_F(EffectChunkTest, ProgramChunkRestoresEveryValueAndTheNameInAFreshInstance) {
  auto a = MakeEffect();
  MoveEverything(*a, 0.f);
  // The name has 49 characters, so a chunk that stored only a name shortened to the host's limit
  // would fail the comparison below.
  a->setProgramName(std::string("A program name longer than the host's twenty-four"));
  std::string const chunk = ChunkOf(*a, true);
  ASSERT_FALSE(chunk.empty());
  auto b = MakeEffect();
  EXPECT_EQ(1, SetChunkText(*b, chunk, true));
  ExpectSamePrograms(*a, *b);
  // The text handed out ends in a NUL and stays until the next getChunk.
  void* data = nullptr;
  VstInt32 const n = a->getChunk(&data, true);
  // The returned size does not count the terminator, so index n is the byte just past the chunk's
  // text.
  EXPECT_EQ(0, static_cast<char*>(data)[n]);
}

TEST_F(EffectChunkTest, BankChunkRestoresAllTenPrograms) {
  auto a = MakeEffect();
  for (int p = 0; p < 10; ++p) {
    a->setProgram(p);
    // The seed grows by 0.057 per program, up to 0.513 for the last, so the ten programs differ
    // and an entry stored in the wrong slot would show.
    MoveEverything(*a, 0.057f * float(p));
    a->setProgramName("Program number " + std::to_string(p));
  }
  a->setProgram(4);  // the current program travels from the edit buffer
  a->setParameter(kDecay, 0.77f);
  std::string const bank = ChunkOf(*a, false);
  auto b = MakeEffect();
  b->setProgram(4);
  EXPECT_EQ(1, SetChunkText(*b, bank, false));
  ExpectSamePrograms(*a, *b);  // program 4 is current in both
  // Walks through the stored programs as well, since the check above saw only the edit buffers.
  // Leaving program 4 and coming back must also keep its edited decay.
  for (int p = 0; p < 10; ++p) {
    a->setProgram(p);
    b->setProgram(p);
    SCOPED_TRACE(p);
    ExpectSamePrograms(*a, *b);
  }
}

TEST_F(EffectChunkTest, HostSaveAndReloadGiveBackEveryNormalizedValueBitForBit) {
  // A host saves a project (getChunk) and reloads it (setChunk): what it
  // reads back with getParameter must be what it saved, for every value a
  // host can set, and a second save must give the same text.
  std::mt19937 random(20261219);
  // The generator has a fixed seed, so a failing round comes back with the same values on the next
  // run.
  std::uniform_real_distribution<float> unit(0.f, 1.f);
  // Returns the raw bits of the 24 host values. Comparing integers makes the check exact: it even
  // tells 0.0 from -0.0, which a float comparison would call equal.
  auto const normalized = [](NRV_vst& e) {
    std::vector<std::uint32_t> bits;
    for (int tag = 0; tag < 24; ++tag) {
      float const v = e.getParameter(tag);
      std::uint32_t b;
      std::memcpy(&b, &v, sizeof b);
      bits.push_back(b);
    }
    return bits;
  };
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    auto a = MakeEffect();
    for (int p = 0; p < 10; ++p) {
      a->setProgram(p);
      for (int tag = 0; tag < 24; ++tag) {
        // Now and then an end of the range, as setParameter(0, 1.0) is.
        float const r = unit(random);
        // The first draw only picks the case: below 0.1 gives 0, above 0.9 gives 1, and anything
        // between takes a second draw. About one value in five is thus an end of the range.
        a->setParameter(tag, r < 0.1f ? 0.f : r > 0.9f ? 1.f : unit(random));
      }
    }
    a->setProgram(round % 10);
    std::vector<std::vector<std::uint32_t>> saved;
    for (int p = 0; p < 10; ++p) {
      a->setProgram(p);
      saved.push_back(normalized(*a));
    }
    // The reading loop leaves program 9 current. The program chunk carries the current program, so
    // the effect must return to the one this round is about before saving.
    a->setProgram(round % 10);

    // The program chunk.
    std::string const program = ChunkOf(*a, true);
    auto b = MakeEffect();
    ASSERT_EQ(1, SetChunkText(*b, program, true));
    EXPECT_EQ(saved[std::size_t(round % 10)], normalized(*b));
    // Saving what was just loaded must give the same text, so repeated saves and reloads cannot
    // drift.
    EXPECT_EQ(program, ChunkOf(*b, true));

    // The bank chunk.
    std::string const bank = ChunkOf(*a, false);
    auto c = MakeEffect();
    // The new instance is put on the same program as the saving one before the load, so the edit
    // buffer belongs to the same slot in both when the two bank texts are compared.
    c->setProgram(round % 10);
    ASSERT_EQ(1, SetChunkText(*c, bank, false));
    EXPECT_EQ(bank, ChunkOf(*c, false));
    for (int p = 0; p < 10; ++p) {
      c->setProgram(p);
      EXPECT_EQ(saved[std::size_t(p)], normalized(*c)) << "program " << p;
    }
  }
}

TEST_F(EffectChunkTest, ChunksOfSixDigitsLoadAsBefore) {
  // Chunks written with six significant digits read as they always did.
  auto e = MakeEffect();
  // Only four values and the name are given. A program chunk that leaves out the other parameters
  // is still accepted.
  std::string const chunk =
      "<QuenvaleDocument><QuenvaleReverb><Preset PresetVersion=\"10200\">"
      "<DryLevel Value=\"0.501187\" /><Decay Value=\"1.8\" /><Room_Size Value=\"40\" />"
      "<Predelay Value=\"12.3457\" /><PresetName>Old</PresetName></Preset></QuenvaleReverb></QuenvaleDocument>";
  ASSERT_EQ(1, SetChunkText(*e, chunk, true));
  // These comparisons are exact, not within a tolerance: the loaded float must be the very one the
  // compiler makes from the same decimal text.
  EXPECT_EQ(0.501187f, Value(*e, kDryLevel));
  EXPECT_EQ(1.8f, Value(*e, kDecay));
  EXPECT_EQ(12.3457f, Value(*e, kPredelay));
  // The writer keeps the short texts where they are exact.
  std::string const written = ChunkOf(*e, true);
  EXPECT_NE(std::string::npos, written.find("<Decay Value=\"1.8\" />"));
  EXPECT_NE(std::string::npos, written.find("<Room_Size Value=\"40\" />"));
  EXPECT_NE(std::string::npos, written.find("<DryLevel Value=\"0.501187\" />"));
}

TEST_F(EffectChunkTest, HostAndUserLoadsFollowTheVersionRuleAndThePreferences) {
  // The file's program: levels 0.5 / 0.25, both enables off, 64-bit.
  auto source = CreateDefaultProgram();
  source->SetData(kDryLevel, AutoType::MakeFloat(0.5f));
  source->SetData(kWetLevel, AutoType::MakeFloat(0.25f));
  source->SetData(kDryLevelEnable, AutoType::MakeInt(0));
  source->SetData(kWetLevelEnable, AutoType::MakeInt(0));
  source->SetData(kBitDepth, AutoType::MakeInt(1));
  std::string const current = BuildProgramChunk(*source);
  std::string const versionText = "PresetVersion=\"" + std::to_string(kPresetVersion) + "\"";
  // withVersion replaces this text by position, and std::string::replace throws when the position
  // is npos, so its presence is settled first.
  ASSERT_NE(std::string::npos, current.find(versionText));
  // Gives the chunk another version number, or with a null pointer removes the attribute
  // altogether, and leaves the rest of the text alone.
  auto withVersion = [&](char const* v) {
    std::string text = current;
    text.replace(text.find(versionText), versionText.size(), v ? std::string("PresetVersion=\"") + v + "\"" : "");
    return text;
  };

  // The first four members describe the load and the last five the state expected after it.
  // Version 10101 forces both enables on although the file has them off; 10102 and a missing
  // version take them from the file. With IgnoreDryWet the 0.9 and 0.8 set below must survive
  // together with the enables.
  struct Row {
    bool user;
    int ignoreDryWet, ignoreBitDepth;
    char const* version;
    float dry, wet;
    int dryOn, wetOn, bits;
  } const rows[] = {
      // Host loads take every value, whatever the preferences say.
      {false, 0, 0, nullptr, 0.5f, 0.25f, 0, 0, 1},
      {false, 0, 0, "10101", 0.5f, 0.25f, 1, 1, 1},
      {false, 0, 0, "10102", 0.5f, 0.25f, 0, 0, 1},
      {false, 1, 1, "10101", 0.5f, 0.25f, 1, 1, 1},
      // User loads without the choices read like host loads.
      {true, 0, 0, "10101", 0.5f, 0.25f, 1, 1, 1},
      {true, 0, 0, "10102", 0.5f, 0.25f, 0, 0, 1},
      // IgnoreDryWet keeps the current levels and enables and skips the version rule.
      {true, 1, 0, "10101", 0.9f, 0.8f, 1, 0, 1},
      {true, 1, 0, nullptr, 0.9f, 0.8f, 1, 0, 1},
      // IgnoreBitDepth keeps the current precision.
      {true, 0, 1, "10102", 0.5f, 0.25f, 0, 0, 0},
      {true, 1, 1, "10101", 0.9f, 0.8f, 1, 0, 0},
  };
  for (auto const& r : rows) {
    SCOPED_TRACE(std::string(r.user ? "user" : "host") + " dryWet=" + std::to_string(r.ignoreDryWet) +
                 " bitDepth=" + std::to_string(r.ignoreBitDepth) + " version=" + (r.version ? r.version : "none"));
    // Preferences live in a store shared by the whole process, so each row sets both and depends
    // on nothing left by the row before.
    SetPreference(QP::kPreferenceIgnoreDryWet, r.ignoreDryWet);
    SetPreference(QP::kPreferenceIgnoreBitDepth, r.ignoreBitDepth);
    auto effect = MakeEffect();
    auto* edit = effect->GetCurrentProgram();
    edit->SetData(kDryLevel, AutoType::MakeFloat(0.9f));
    edit->SetData(kWetLevel, AutoType::MakeFloat(0.8f));
    edit->SetData(kDryLevelEnable, AutoType::MakeInt(1));
    // The wet enable starts off on purpose. If the version rule ran in spite of IgnoreDryWet, a
    // 10101 file would turn it on and the row expecting 0 would fail.
    edit->SetData(kWetLevelEnable, AutoType::MakeInt(0));
    edit->SetData(kBitDepth, AutoType::MakeInt(0));
    std::string const text = withVersion(r.version);
    if (r.user) {
      fs::path const file = files / "load.fxp";
      WriteBytes(file, FxpBytes(text));
      // The channel takes an untyped, non-const pointer to the path object, hence the cast. The
      // size it expects with a path is 8.
      EXPECT_TRUE(effect->ExchangeData(kExchangeLoadPresetFile, const_cast<fs::path*>(&file), 8));
    } else {
      EXPECT_EQ(1, SetChunkText(*effect, text, true));
    }
    EXPECT_FLOAT_EQ(r.dry, Value(*effect, kDryLevel));
    EXPECT_FLOAT_EQ(r.wet, Value(*effect, kWetLevel));
    EXPECT_EQ(r.dryOn, int(Value(*effect, kDryLevelEnable)));
    EXPECT_EQ(r.wetOn, int(Value(*effect, kWetLevelEnable)));
    EXPECT_EQ(r.bits, int(Value(*effect, kBitDepth)));
  }
  EXPECT_TRUE(recorder.boxes.empty());
}

TEST_F(EffectChunkTest, PresetFileFailuresShowTheirNumberedMessages) {
  // A complete, loadable file. The rows cut it short or put another header in front, so each
  // differs from a good file in one respect.
  std::string const good = FxpBytes(ChunkOf(*MakeEffect(), true));
  RawHeader other;
  other.fxID = QP::FourCharCode('A', 'B', 'C', 'D');
  RawHeader negative;
  negative.chunkSize = -20;
  // The message depends on where reading stops. A file cut inside its 60-byte header gives
  // LoadPreset3 at 10 bytes but LoadPreset2 at 40, where the magics are already there and right.
  // Wrong header contents give LoadPreset3, and a file that is not there gives LoadPreset4.
  struct Row {
    char const* what;
    std::string bytes;  // empty: no file at all
    QVR_MESSAGE message;
  } const rows[] = {
      {"10 bytes", good.substr(0, 10), QVR_MESSAGE_LoadPreset3},
      {"40 bytes with the right magics", good.substr(0, 40), QVR_MESSAGE_LoadPreset2},
      {"another effect", other.Bytes(10) + std::string(10, ' '), QVR_MESSAGE_LoadPreset3},
      {"negative chunk size", negative.Bytes(0) + good.substr(60), QVR_MESSAGE_LoadPreset3},
      {"no file", "", QVR_MESSAGE_LoadPreset4},
  };
  for (auto const& r : rows) {
    recorder.boxes.clear();
    auto effect = MakeEffect();
    Snapshot const before = Take(*effect);
    fs::path const file = files / "My Preset.fxp";
    // All rows share one file name, so the file of the row before has to go, or the last row would
    // find one.
    fs::remove(file);
    if (!r.bytes.empty()) WriteBytes(file, r.bytes);
    std::vector<char> chunk;
    EXPECT_FALSE(effect->GetChunkFromFxp(&chunk, file)) << r.what;
    EXPECT_FALSE(effect->ExchangeData(kExchangeLoadPresetFile, const_cast<fs::path*>(&file), 8)) << r.what;
    auto const boxes = Boxes(QVR_MESSAGE_LoadPresetCategory);
    // The reader and the channel call each report once, so two boxes with the same text are
    // expected.
    ASSERT_EQ(2u, boxes.size()) << r.what;
    EXPECT_EQ(MessageText(r.message, "My Preset.fxp"), boxes[0].message) << r.what;
    EXPECT_EQ(boxes[0].message, boxes[1].message);
    EXPECT_TRUE(Take(*effect) == before) << r.what;
  }
  auto effect = MakeEffect();
  EXPECT_FALSE(effect->GetChunkFromFxp(nullptr, files / "x.fxp"));  // no vector: no message
}

TEST_F(EffectChunkTest, UnreadableFilesAndFilesThatAreNoFiles) {
  auto effect = MakeEffect();
  fs::path const fifo = files / "fifo.fxp";
  // A plain blocking open of a FIFO for reading waits until a writer appears. None does here, so
  // the load has to refuse it without waiting.
  ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
  fs::create_directory(files / "folder.fxp");
  // Tries one load and expects a single box. The file name is taken from the path, so the message
  // never shows the folder.
  auto const refused = [&](fs::path const& p) {
    recorder.boxes.clear();
    EXPECT_FALSE(effect->ExchangeData(kExchangeLoadPresetFile, const_cast<fs::path*>(&p), 8));
    ASSERT_EQ(1u, recorder.boxes.size()) << p;
    EXPECT_EQ(MessageText(QVR_MESSAGE_LoadPreset1, p.filename().string()), recorder.boxes[0].message);
    EXPECT_EQ(MessageText(QVR_MESSAGE_LoadPresetCategory), recorder.boxes[0].header);
  };
  refused(fifo);
  refused(files / "folder.fxp");
  fs::path const locked = files / "locked.fxp";
  // The file is valid and is written before its permissions go, so only the missing read
  // permission can cause the refusal.
  WriteBytes(locked, FxpBytes(ChunkOf(*effect, true)));
  fs::permissions(locked, fs::no_perms);
  // The superuser can read a file whatever its permission bits say, so this case runs as another
  // user, who needs access to the shared folders.
  qvtest::RunUnprivileged(UnprivilegedFolders(), [&] { refused(locked); });
}

TEST_F(EffectChunkTest, ARightHeaderWithARefusedChunkIsSilentForTheReaderAndToldForAUserLoad) {
  auto effect = MakeEffect();
  Snapshot const before = Take(*effect);
  struct Row {
    char const* what;
    std::string chunk;
  } const rows[] = {
      {"chunk size 0 (exactly 60 bytes)", ""},
      {"bytes that are not XML", "not xml at all"},
      {"a bank where a program is asked for", ChunkOf(*effect, false)},
  };
  for (auto const& r : rows) {
    fs::path const file = files / "refused.fxp";
    WriteBytes(file, FxpBytes(r.chunk));
    recorder.boxes.clear();
    // The vector starts with five bytes of its own. The size check below shows that the reader
    // replaces them instead of appending, even when the chunk is empty.
    std::vector<char> chunk(5, 'z');
    ASSERT_TRUE(effect->GetChunkFromFxp(&chunk, file)) << r.what;
    EXPECT_EQ(r.chunk.size(), chunk.size());
    // Reading the file and applying its chunk are separate steps, and neither shows a box when the
    // chunk is refused. The message comes from the channel codes tried next.
    EXPECT_EQ(0, effect->DoSetChunk(chunk.data(), int(chunk.size()), true, kChunkAccessUser)) << r.what;
    EXPECT_TRUE(recorder.boxes.empty()) << r.what;
    for (kExchange code : {kExchangeLoadPresetFile, kExchangeLoadAutoloadFile}) {
      recorder.boxes.clear();
      EXPECT_FALSE(effect->ExchangeData(code, const_cast<fs::path*>(&file), 8));
      ASSERT_EQ(1u, recorder.boxes.size()) << r.what;
      EXPECT_EQ(MessageText(QVR_MESSAGE_LoadPreset3, "refused.fxp"), recorder.boxes[0].message);
    }
  }
  // Host chunks stay silent.
  recorder.boxes.clear();
  EXPECT_EQ(0, SetChunkText(*effect, "not xml", true));
  EXPECT_TRUE(recorder.boxes.empty());
  // One comparison at the end covers every refused load above, because nothing in between resets
  // the effect.
  EXPECT_TRUE(Take(*effect) == before);
}

TEST_F(EffectChunkTest, HostileChunksChangeNothingOrApplyCompletely) {
  auto reference = MakeEffect();
  std::string const program = ChunkOf(*reference, true);
  std::string const bank = ChunkOf(*reference, false);
  // Swaps the text between the quotes of one element's Value. For Decay it looks for <Decay
  // Value=" and replaces everything up to the next quote.
  auto replaceValue = [&](std::string text, char const* element, std::string const& value) {
    std::string const key = std::string("<") + element + " Value=\"";
    std::size_t const at = text.find(key) + key.size();
    text.replace(at, text.find('"', at) - at, value);
    return text;
  };
  // The search goes on behind the inserted text, so a replacement that contains the searched text
  // is not matched again and the loop ends.
  auto replaceAll = [](std::string text, std::string const& from, std::string const& to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
    return text;
  };
  // Relies on the reference effect still having its starting name, Init Programm; with another
  // name the text would come back unchanged.
  auto nameOf = [&](std::string const& name) {
    return replaceAll(program, "<PresetName>Init Programm</PresetName>", "<PresetName>" + name + "</PresetName>");
  };
  std::string deep = "<QuenvaleDocument><QuenvaleReverb>";
  // The elements are never closed. A parser that recursed once per level could run out of stack
  // here, so the refusal also shows that depth is bounded.
  for (int i = 0; i < 100000; ++i) deep += "<Preset>";
  std::string bankOf9 = replaceAll(bank, "Count=\"10\"", "Count=\"9\"");
  std::string bankOf11 = replaceAll(bank, "Count=\"10\"", "Count=\"11\"");
  std::string bankNoCount = replaceAll(bank, " Count=\"10\"", "");
  std::string bankTen = replaceAll(bank, "Count=\"10\"", "Count=\"ten\"");
  // The Count is right but the only child is a foreign element, so this bank is refused for having
  // no entries, not for its number.
  std::string bankEmpty = "<QuenvaleDocument><QuenvaleReverb><Bank Count=\"10\"><Other/></Bank></QuenvaleReverb></QuenvaleDocument>";
  std::string hugeName(100000, 'N');

  enum Outcome { kRefused, kApplied };
  // The PNG bytes are built with an explicit length of 16 because they contain NULs, at which a
  // plain C string would end. The oversized row only adds 2 MiB of spaces behind a good program,
  // so its length is the reason for the refusal.
  struct Row {
    char const* what;
    std::string text;
    bool isPreset;
    Outcome outcome;
  } const rows[] = {
      {"first half of a program", program.substr(0, program.size() / 2), true, kRefused},
      {"header only", program.substr(0, 20), true, kRefused},
      {"bytes that are not XML", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), true, kRefused},
      {"deep nesting", deep, true, kRefused},
      {"wrong root", replaceAll(program, "QuenvaleDocument", "OtherDocument"), true, kRefused},
      {"wrong product", replaceAll(program, "QuenvaleReverb", "OtherReverb"), true, kRefused},
      {"a bank where a program is asked for", bank, true, kRefused},
      {"a program where a bank is asked for", program, false, kRefused},
      {"bank of Count 9", bankOf9, false, kRefused},
      {"bank of Count 11", bankOf11, false, kRefused},
      {"bank without Count", bankNoCount, false, kRefused},
      {"bank of Count ten", bankTen, false, kRefused},
      {"bank without entries", bankEmpty, false, kRefused},
      {"over the size bound", program + std::string(2 << 20, ' '), true, kRefused},
      {"value nan", replaceValue(program, "Decay", "nan"), true, kApplied},
      {"value 1e999", replaceValue(program, "Decay", "1e999"), true, kApplied},
      {"value -5", replaceValue(program, "Decay", "-5"), true, kApplied},
      {"over-long name", nameOf(hugeName), true, kApplied},
      {"invalid UTF-8 name", nameOf("\xFF\xC3\x28\xE2\x82"), true, kApplied},
      {"a NUL inside", program.substr(0, 40) + std::string(1, '\0') + program.substr(40), true, kRefused},
  };
  for (auto const& r : rows) {
    auto effect = MakeEffect();
    // Decay and name are moved away from their starting values, so a refused chunk that was partly
    // applied, or that reset the program, would change the snapshot.
    effect->setParameter(kDecay, 0.3f);
    effect->setProgramName(std::string("untouched"));
    Snapshot const before = Take(*effect);
    int const answer = SetChunkText(*effect, r.text, r.isPreset);
    if (r.outcome == kRefused) {
      EXPECT_EQ(0, answer) << r.what;
      EXPECT_TRUE(Take(*effect) == before) << r.what;
    } else {
      EXPECT_EQ(1, answer) << r.what;
    }
  }
  EXPECT_TRUE(recorder.boxes.empty());

  // What "applies completely" means for the values and names above.
  auto effect = MakeEffect();
  effect->setParameter(kDecay, 0.3f);
  float const decay = Value(*effect, kDecay);
  // A value that is not a finite number keeps the one the effect already has, while the rest of
  // the chunk is applied. 1e999, beyond the range of a double, is treated the same way.
  ASSERT_EQ(1, SetChunkText(*effect, replaceValue(program, "Decay", "nan"), true));
  EXPECT_FLOAT_EQ(decay, Value(*effect, kDecay));
  ASSERT_EQ(1, SetChunkText(*effect, replaceValue(program, "Decay", "1e999"), true));
  EXPECT_FLOAT_EQ(decay, Value(*effect, kDecay));
  // A finite value out of range is clamped instead: -5 becomes the parameter's minimum. This comes
  // last of the three because it changes the decay that the two checks before rely on.
  ASSERT_EQ(1, SetChunkText(*effect, replaceValue(program, "Decay", "-5"), true));
  EXPECT_FLOAT_EQ(effect->GetCurrentProgram()->GetDataMin(kDecay).ConvertToFloat(), Value(*effect, kDecay));
  ASSERT_EQ(1, SetChunkText(*effect, nameOf(hugeName), true));
  // Names are cut at 512 bytes, so 100000 letters leave 512.
  EXPECT_EQ(std::string(512, 'N'), effect->getProgramName());
  ASSERT_EQ(1, SetChunkText(*effect, nameOf("\xFF\xC3\x28\xE2\x82"), true));
  // Bytes that are not valid UTF-8 come through unchanged; they are neither replaced nor a reason
  // to refuse the chunk.
  EXPECT_EQ("\xFF\xC3\x28\xE2\x82", effect->getProgramName());
}

TEST_F(EffectChunkTest, BankEntriesAreThePresetElementsOnlyAndMissingValuesCarryOver) {
  auto a = MakeEffect();
  for (int p = 0; p < 10; ++p) {
    a->setProgram(p);
    a->setParameter(kDecay, 0.05f + 0.09f * float(p));
    a->setProgramName("P" + std::to_string(p));
  }
  a->setProgram(0);
  std::string bank = ChunkOf(*a, false);
  // The second entry loses its Decay: it takes the first entry's.
  std::size_t const second = bank.find("<Preset ", bank.find("<Preset ") + 1);
  std::size_t const decay = bank.find("<Decay ", second);
  // Erases the whole element including its closing mark, hence the 2 added for its length. The
  // erased part lies behind the second entry's start, so that position still holds for the
  // insertion below.
  bank.erase(decay, bank.find("/>", decay) + 2 - decay);
  // A comment and a foreign element between the entries shift nothing.
  bank.insert(second, "<!-- between --><Other Value=\"1\"/>");

  auto b = MakeEffect();
  ASSERT_EQ(1, SetChunkText(*b, bank, false));
  float decays[10];
  for (int p = 0; p < 10; ++p) {
    a->setProgram(p);
    b->setProgram(p);
    decays[p] = Value(*a, kDecay);
    char name[32];
    b->getProgramNameIndexed(0, p, name);
    EXPECT_EQ("P" + std::to_string(p), std::string(name));
    // Program 1 is left out because its Decay was removed; it is checked after the loop against
    // the value of program 0.
    if (p != 1) {
      EXPECT_TRUE(SixDigits(decays[p], Value(*b, kDecay))) << p;
    }
  }
  b->setProgram(1);
  EXPECT_TRUE(SixDigits(decays[0], Value(*b, kDecay)));

  // A bank of 3 entries stores programs 0 to 2 and leaves the others.
  auto c = MakeEffect();
  std::string three = ChunkOf(*a, false);
  // Finds the start of the fourth entry by searching four times, each time from one character past
  // the last hit. Beginning at 1 misses nothing, since the document's own element comes first.
  std::size_t const fourth = [&] {
    std::size_t at = 0;
    for (int i = 0; i < 4; ++i) at = three.find("<Preset ", at + 1);
    return at;
  }();
  // Cuts everything from the fourth entry up to the closing Bank tag. The Count attribute still
  // says 10, so the load goes by the entries really present once the Count itself is accepted.
  three.erase(fourth, three.find("</Bank>") - fourth);
  ASSERT_EQ(1, SetChunkText(*c, three, false));
  char name[32];
  c->getProgramNameIndexed(0, 2, name);
  EXPECT_STREQ("P2", name);
  c->getProgramNameIndexed(0, 3, name);
  // Program 3 has no entry in the shortened bank, so it still shows the name a new effect gives
  // it.
  EXPECT_STREQ("Init Programm", name);
}

TEST_F(EffectChunkTest, SavedPresetLoadsBackAndPassesTheValidityTest) {
  auto a = MakeEffect();
  MoveEverything(*a, 0.2f);
  // The name holds a markup character, so it must come through writing and parsing unchanged.
  a->setProgramName(std::string("Saved > with marks"));
  // The writer builds its own text: the host's chunk stays as it was handed out.
  void* hostData = nullptr;
  VstInt32 const hostSize = a->getChunk(&hostData, false);
  // A copy is kept because the effect owns the text behind hostData. Reading through the same
  // pointer after the save shows whether the writer touched the host's buffer.
  std::string const hostCopy(static_cast<char*>(hostData), std::size_t(hostSize));
  fs::path const file = files / "Saved.fxp";
  ASSERT_TRUE(QP::WriteCurrentProgram(*a, file));
  EXPECT_EQ(hostCopy, std::string(static_cast<char*>(hostData), std::size_t(hostSize)));
  EXPECT_TRUE(QP::IsValidFxp(file));
  EXPECT_TRUE(recorder.boxes.empty());

  auto b = MakeEffect();
  ASSERT_TRUE(b->ExchangeData(kExchangeLoadPresetFile, const_cast<fs::path*>(&file), 8));
  ExpectSamePrograms(*a, *b);
}

TEST_F(EffectChunkTest, FailedSavesShowMessage24WithTheirReason) {
  auto effect = MakeEffect();
  fs::path const existing = files / "Existing.fxp";
  ASSERT_TRUE(QP::WriteCurrentProgram(*effect, existing));
  std::string const before = preftest::ReadFile(existing.string());
  // The program now differs from the saved file, so a save that went through in spite of its
  // failure answer would change the bytes compared at the end.
  effect->setParameter(kDecay, 0.9f);
  // The two reasons name the file differently: a missing folder gives the file name with its
  // extension, a colon in the name gives it without.
  struct Row {
    fs::path file;
    QVR_MESSAGE message;
    std::string name;
  } const rows[] = {
      {files / "no such folder" / "x.fxp", QVR_MESSAGE_SavePreset1, "x.fxp"},
      {files / "a:b.fxp", QVR_MESSAGE_SavePreset3, "a:b"},
  };
  for (auto const& r : rows) {
    recorder.boxes.clear();
    EXPECT_FALSE(QP::WriteCurrentProgram(*effect, r.file));
    ASSERT_EQ(1u, recorder.boxes.size());
    EXPECT_EQ(MessageText(QVR_MESSAGE_SavePresetCategory), recorder.boxes[0].header);
    EXPECT_EQ(MessageText(r.message, r.name), recorder.boxes[0].message);
  }
  // Without write permission on the folder no entry can be created or replaced in it. Reading and
  // searching stay allowed, so the existing file can still be found.
  fs::permissions(files, fs::owner_read | fs::owner_exe);
  qvtest::RunUnprivileged(UnprivilegedFolders(), [&] {
    recorder.boxes.clear();
    EXPECT_FALSE(QP::WriteCurrentProgram(*effect, existing));
    ASSERT_EQ(1u, recorder.boxes.size());
    EXPECT_EQ(MessageText(QVR_MESSAGE_SavePreset1, "Existing.fxp"), recorder.boxes[0].message);
  });
  // Write permission returns before the last check and the cleanup. The old file must still hold
  // its first bytes, so a failed save costs nothing.
  fs::permissions(files, fs::owner_all);
  EXPECT_EQ(before, preftest::ReadFile(existing.string()));
}

TEST_F(EffectChunkTest, ExchangeChannelCodes) {
  auto effect = MakeEffect();
  // Code 0 checks its size and, before the first resume, makes a provisional engine.
  struct Guarded {
    // The guard bytes follow the list in memory and are filled with 0xA5, so a write past the end
    // of the list would change them.
    ReflectionStruct list;
    unsigned char guard[64];
  } g;
  std::memset(&g, 0xA5, sizeof g);
  g.list.count = 0;
  // Only the exact size of 328 is accepted; one byte less or more is refused, and so is a null
  // pointer with the right size.
  EXPECT_FALSE(effect->ExchangeData(kExchangeGetReflections, &g.list, 327));
  EXPECT_FALSE(effect->ExchangeData(kExchangeGetReflections, &g.list, 329));
  EXPECT_FALSE(effect->ExchangeData(kExchangeGetReflections, nullptr, 328));
  ASSERT_TRUE(effect->ExchangeData(kExchangeGetReflections, &g.list, 328));
  EXPECT_GT(g.list.count, 0);
  for (unsigned char b : g.guard) ASSERT_EQ(0xA5, b) << "nothing written past the list";
  // Audio still passes through unchanged until a resume.
  std::vector<float> inL(64), inR(64), outL(64), outR(64);
  for (int i = 0; i < 64; ++i) inL[i] = inR[i] = 0.01f * float(i % 7);
  float* in[2] = {inL.data(), inR.data()};
  float* out[2] = {outL.data(), outR.data()};
  // The query above made an engine, yet the output must equal the input exactly, which shows that
  // this engine does not process audio before a resume.
  effect->processReplacing(in, out, 64);
  EXPECT_EQ(inL, outL);
  EXPECT_EQ(inR, outR);

  // Code 5: the two cut frequencies as the engine holds them.
  effect->setSampleRate(44100.f);
  effect->setBlockSize(512);
  effect->resume();
  float freq[2] = {-1.f, -1.f};
  // Four bytes would hold only one of the two floats, so the request is refused.
  EXPECT_FALSE(effect->ExchangeData(kExchangeGetPostEQFreq, freq, 4));
  EXPECT_FALSE(effect->ExchangeData(kExchangeGetPostEQFreq, nullptr, 8));
  ASSERT_TRUE(effect->ExchangeData(kExchangeGetPostEQFreq, freq, 8));
  EXPECT_FLOAT_EQ(Value(*effect, kLoCut), freq[0]);
  EXPECT_FLOAT_EQ(Value(*effect, kHiCut), freq[1]);

  // Code 1: the name, cut to 512; another size does nothing and answers false.
  std::string name(600, 'x');
  // The size given is 8 even though the name has 600 characters: it goes with the code and says
  // nothing about the length of the string.
  EXPECT_TRUE(effect->ExchangeData(kExchangeSetProgramName, &name, 8));
  EXPECT_EQ(std::string(512, 'x'), effect->getProgramName());
  std::string other = "other";
  EXPECT_FALSE(effect->ExchangeData(kExchangeSetProgramName, &other, 7));
  EXPECT_EQ(std::string(512, 'x'), effect->getProgramName());
  EXPECT_FALSE(effect->ExchangeData(kExchangeSetProgramName, nullptr, 8));

  // Codes 2 and 3 need size 8 and a path; code 4 and unknown codes answer false.
  fs::path const missing = files / "missing.fxp";
  EXPECT_FALSE(effect->ExchangeData(kExchangeLoadPresetFile, const_cast<fs::path*>(&missing), 4));
  EXPECT_FALSE(effect->ExchangeData(kExchangeLoadPresetFile, nullptr, 8));
  // A wrong size or a null path is refused before any file is looked for, so no box appears. The
  // missing file is the first to bring one.
  EXPECT_TRUE(recorder.boxes.empty());
  EXPECT_FALSE(effect->ExchangeData(kExchangeLoadPresetFile, const_cast<fs::path*>(&missing), 8));
  ASSERT_EQ(1u, recorder.boxes.size());
  EXPECT_EQ(MessageText(QVR_MESSAGE_LoadPreset4, "missing.fxp"), recorder.boxes[0].message);
  // The pointer is not null and the size is 8, so the refusals below can only come from the code
  // itself.
  EXPECT_FALSE(effect->ExchangeData(kExchange(4), &g, 8));
  EXPECT_FALSE(effect->ExchangeData(kExchange(6), &g, 8));
  EXPECT_FALSE(effect->ExchangeData(kExchange(-1), &g, 8));
}

// The typed calls are requests of the channel: each one code with its size,
// answered as the channel answers it.
class ExchangeRecorder : public NRV_vst {
 public:
  ExchangeRecorder() : NRV_vst(nullptr) {}
  struct Request {
    kExchange code;
    long size;
  };
  std::vector<Request> requests;
  // Notes the code and size, then passes the request on, so the typed calls still have their real
  // effect and their answers can be checked along with what was recorded.
  bool ExchangeData(kExchange code, void* data, long size) override {
    requests.push_back({code, size});
    return NRV_vst::ExchangeData(code, data, size);
  }
};

// Refuses every engine and leaves the caller's pointer alone, so an effect given this function has
// no engine to ask for frequencies.
bool CreateNoEngine(CReverbBase**, float, long, int, BitDepth_t) { return false; }

TEST_F(EffectChunkTest, TypedExchangeCallsAreTheChannelsCodes) {
  ExchangeRecorder effect;
  ReflectionStruct list;
  list.count = 0;
  ASSERT_TRUE(effect.ExchangeGetReflections(list));
  EXPECT_GT(list.count, 0);
  float low = -1.f, high = -1.f;
  ASSERT_TRUE(effect.ExchangeGetPostEQFreq(low, high));
  EXPECT_FLOAT_EQ(Value(effect, kLoCut), low);
  EXPECT_FLOAT_EQ(Value(effect, kHiCut), high);
  EXPECT_TRUE(effect.ExchangeSetProgramName(std::string(600, 'n')));
  EXPECT_EQ(std::string(512, 'n'), effect.getProgramName());
  fs::path const missing = files / "missing.fxp";
  EXPECT_FALSE(effect.ExchangeLoadPresetFile(missing));
  ASSERT_EQ(1u, recorder.boxes.size());
  EXPECT_EQ(MessageText(QVR_MESSAGE_LoadPreset4, "missing.fxp"), recorder.boxes[0].message);

  struct {
    kExchange code;
    long size;
  } const expected[] = {{kExchangeGetReflections, 328}, {kExchangeGetPostEQFreq, 8}, {kExchangeSetProgramName, 8},
                        {kExchangeLoadPresetFile, 8}};
  // Four typed calls must make exactly four requests. The count is asserted first because the loop
  // indexes the recorded list.
  ASSERT_EQ(4u, effect.requests.size());
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(expected[i].code, effect.requests[i].code) << i;
    EXPECT_EQ(expected[i].size, effect.requests[i].size) << i;
  }

  // A refused query leaves the frequencies as they were.
  ExchangeRecorder engineless;
  NRV_vst::SEngineFactory factory;
  // Only the creating function is replaced; the other members of the factory keep what their
  // default construction gives them.
  factory.CreateAndInit = &CreateNoEngine;
  engineless.SetEngineFactory(factory);
  // The two values are distinct and set just before the call, so a refused query that wrote either
  // one, or swapped them, would be noticed.
  low = 11.f;
  high = 22.f;
  EXPECT_FALSE(engineless.ExchangeGetPostEQFreq(low, high));
  EXPECT_EQ(11.f, low);
  EXPECT_EQ(22.f, high);
}

TEST_F(EffectChunkTest, AutoloadStartsWithThePresetOfTheUserFolder) {
  auto source = MakeEffect();
  MoveEverything(*source, 0.4f);
  source->setProgramName(std::string("Autoloaded"));
  // The file has to be in the user folder before the next effect is made, since the preset is
  // picked up during construction.
  ASSERT_TRUE(QP::WriteCurrentProgram(*source, user / "autoload.fxp"));

  auto effect = MakeEffect();
  ExpectSamePrograms(*source, *effect);
  char stored[32];
  // The loaded preset sits in the edit buffer only, so asking for program 0 by index still gives
  // the stored name.
  ASSERT_TRUE(effect->getProgramNameIndexed(0, 0, stored));
  EXPECT_STREQ("Init Programm", stored);  // program 0 keeps its name until the host switches
  EXPECT_TRUE(recorder.boxes.empty());
}

TEST_F(EffectChunkTest, BrokenOrOddAutoloadLeavesTheStartingPrograms) {
  // Taken while the user folder holds no autoload file, so this is the bank of an effect that
  // found nothing to load.
  std::string const starting = [&] { return Take(*MakeEffect()).bank; }();
  auto program = ChunkOf(*MakeEffect(), true);
  struct Row {
    char const* what;
    std::string bytes;
    QVR_MESSAGE message;  // 0: no message
  } const rows[] = {
      {"a chunk that is not XML", FxpBytes("<QuenvaleDocument><broken"), QVR_MESSAGE_LoadPreset3},
      {"another effect's file", [&] { RawHeader h; h.fxID = 1; return h.Bytes(0); }(), QVR_MESSAGE_LoadPreset3},
      {"ends in its header", FxpBytes(program).substr(0, 30), QVR_MESSAGE_LoadPreset2},
  };
  fs::path const file = user / "autoload.fxp";
  for (auto const& r : rows) {
    WriteBytes(file, r.bytes);
    recorder.boxes.clear();
    auto effect = MakeEffect();
    // The whole bank is compared as text, so a broken preset that was applied even in part would
    // show.
    EXPECT_EQ(starting, Take(*effect).bank) << r.what;
    auto const boxes = Boxes(QVR_MESSAGE_LoadPresetCategory);
    ASSERT_EQ(1u, boxes.size()) << r.what;
    EXPECT_EQ(MessageText(r.message, "autoload.fxp"), boxes[0].message);
  }
  // Something of that name that is no file: passed by without a word, and no hang.
  fs::remove(file);
  fs::create_directory(file);
  recorder.boxes.clear();
  EXPECT_EQ(starting, Take(*MakeEffect()).bank);
  fs::remove(file);
  // The constructor must pass a FIFO by without opening it in a blocking way, or making the effect
  // would never return.
  ASSERT_EQ(0, ::mkfifo(file.c_str(), 0600));
  EXPECT_EQ(starting, Take(*MakeEffect()).bank);
  fs::remove(file);
  EXPECT_EQ(starting, Take(*MakeEffect()).bank);
  EXPECT_TRUE(recorder.boxes.empty());
}
