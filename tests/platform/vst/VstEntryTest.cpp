/*
 * Checks the exported entry points through which a host obtains an effect's record. The factory
 * createEffectInstance is defined here, so the tests count creation attempts and can make one
 * fail, while HostRecorder plays the host. These counters and switches are global, so each test
 * sets them before use.
 */
#include <gtest/gtest.h>

#include <new>

#include "RecordingEffect.h"

extern "C" AEffect* VSTPluginMain(audioMasterCallback audioMaster);
extern "C" AEffect* main_macho(audioMasterCallback audioMaster);

using vsttest::HostRecorder;
using vsttest::RecordingEffect;

namespace {
int gCreated = 0;
bool gThrow = false;
}  // namespace

AudioEffect* createEffectInstance(audioMasterCallback audioMaster) {
  // Counted before the throw, so a failed creation still counts as an attempt.
  ++gCreated;
  if (gThrow) throw std::bad_alloc();
  return new RecordingEffect(audioMaster);
}

namespace {

TEST(VstEntry, AsksTheHostVersionThenAnswersTheEffectsRecord) {
  HostRecorder::reset();
  gCreated = 0;
  for (auto entry : {&VSTPluginMain, &main_macho}) {
    AEffect* record = entry(&HostRecorder::callback);
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(kEffectMagic, record->magic);
    EXPECT_EQ(CCONST('Q', 'V', 'R', 'b'), record->uniqueID);
    EXPECT_EQ(10, record->numPrograms);
    EXPECT_EQ(24, record->numParams);
    // effClose is the last call a host makes to an effect; the record is not used after it.
    record->dispatcher(record, effClose, 0, 0, nullptr, 0.f);
  }
  EXPECT_EQ(2, gCreated);
  // An ASSERT, because the next lines index the first call. Its effect is null since the version
  // is asked before any effect exists.
  ASSERT_FALSE(HostRecorder::calls().empty());
  EXPECT_EQ(nullptr, HostRecorder::calls()[0].effect);
  EXPECT_EQ(audioMasterVersion, HostRecorder::calls()[0].opcode);
}

TEST(VstEntry, GivesNoEffectToOldHostsOrWhenCreationFails) {
  gCreated = 0;
  HostRecorder::reset();
  HostRecorder::answer() = 0;  // a host too old to answer its version
  EXPECT_EQ(nullptr, VSTPluginMain(&HostRecorder::callback));
  EXPECT_EQ(0, gCreated);
  EXPECT_EQ(nullptr, VSTPluginMain(nullptr));

  HostRecorder::reset();
  gThrow = true;
  EXPECT_EQ(nullptr, VSTPluginMain(&HostRecorder::callback));
  // Switched back so that later tests in the same process can create effects.
  gThrow = false;
  EXPECT_EQ(1, gCreated);
}

}  // namespace
