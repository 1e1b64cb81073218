// The output module's start and stop, its engine and output voice, and voice creation and
// destruction against the recording engine.
#include "output_test.h"

namespace game::audio_a_platform::testing {
namespace {

// Each test body begins with the module already started once by the fixture, which also stops it
// afterwards.
class OutputModuleTest : public OutputTest {};

// The start count goes from 1 to 2, back to 1, then to 0. The lock must keep the same address
// through the first three stages and vanish only at the last.
TEST_F(OutputModuleTest, OnlyTheFirstStartMakesTheLockAndOnlyTheLastStopTakesItAway) {
  const uint32_t lock = rex::Load32(base(), addr::kOutputLock);
  ASSERT_NE(lock, 0u);
  EXPECT_EQ(Run(addr::kSndAOutputStartup), 0u);
  EXPECT_EQ(rex::Load32(base(), addr::kOutputLock), lock);
  Run(addr::kSndAOutputShutdown);
  EXPECT_EQ(rex::Load32(base(), addr::kOutputLock), lock);
  Run(addr::kSndAOutputShutdown);
  EXPECT_EQ(rex::Load32(base(), addr::kOutputLock), 0u);
  EXPECT_EQ(rex::Load32(base(), addr::kOutputRefs), 0u);
  ASSERT_EQ(Run(addr::kSndAOutputStartup), 0u);  // for the fixture's stop
}

TEST_F(OutputModuleTest, AStartWhoseLockCannotBeMadeFailsAndKeepsItsCount) {
  // Takes the count to 0, so that the next start is a first one and has to create the lock.
  Run(addr::kSndAOutputShutdown);
  FakeAt(addr::kSndALockCreate).Returns(0);
  EXPECT_EQ(RunS(addr::kSndAOutputStartup), -1);
  // The failed start still counts, which also leaves the fixture's closing stop a start to match.
  EXPECT_EQ(rex::Load32(base(), addr::kOutputRefs), 1u);
  EXPECT_EQ(TakeSink(), std::vector<std::string>{"output lock could not be created"});
}

TEST_F(OutputModuleTest, AnOutputVoiceOfMoreThanSixChannelsIsRefusedAndTheOldOneKept) {
  ASSERT_NO_FATAL_FAILURE(UseRecordingEngine(2));
  const uint32_t first = device_;
  struct Case {
    uint32_t channels;
    int32_t result;
  };
  // Six is the largest accepted channel count, and the cases alternate accepted and refused to
  // show that one result does not affect the next.
  for (const Case c : {Case{6, 0}, Case{7, -1}, Case{1, 0}, Case{8, -1}}) {
    // The fixture reports the same channel count for whichever output is asked, so it is set back
    // to 2 before the first output is installed again, then changed for the candidate.
    device_channels_ = 2;
    Run(addr::kSndAOutputSetDevice, {first});
    device_channels_ = c.channels;
    const uint32_t other = Object(kDeviceOps, guest::audio_engine::kOutputVoiceSlots);
    EXPECT_EQ(RunS(addr::kSndAOutputSetDevice, {other}), c.result) << c.channels;
    EXPECT_EQ(rex::Load32(base(), addr::kOutputVoice), c.result == 0 ? other : first) << c.channels;
  }
  // Only the cases with 7 and 8 channels leave a report. Setting 0 afterwards is a removal, not an
  // error.
  EXPECT_EQ(TakeSink().size(), 2u);
  EXPECT_EQ(Run(addr::kSndAOutputSetDevice, {0}), 0u);
  EXPECT_EQ(rex::Load32(base(), addr::kOutputVoice), 0u);
}

TEST_F(OutputModuleTest, CommitAppliesTheOperationSetOnlyWithAnEngine) {
  // If this call had reached an engine, the count of commits below would be 2.
  Run(addr::kSndAOutputCommit);  // no engine: nothing to call
  ASSERT_NO_FATAL_FAILURE(UseRecordingEngine());
  EXPECT_EQ(Run(addr::kSndAOutputCommit), 0u);
  const auto commits = CallsOf(guest::audio_engine::kEngineCommitChanges);
  ASSERT_EQ(commits.size(), 1u);
  EXPECT_EQ(commits[0].args[0], rex::Load32(base(), addr::kOutputOperationSet));
  // A set number of 0 would make the comparison above pass even with an unset word, so it is ruled
  // out separately.
  EXPECT_NE(commits[0].args[0], 0u);
}

TEST_F(OutputModuleTest, AVoiceOnTheEngineIsMadeFromTheStereoFormatWithASendToTheOutput) {
  ASSERT_NO_FATAL_FAILURE(UseRecordingEngine());
  const uint32_t voice = NewVoice();
  ASSERT_NE(voice, 0u);
  // The record holds 64-bit counters, which the multiple-of-8 address keeps aligned.
  EXPECT_EQ(voice % 8, 0u);
  EXPECT_EQ(rex::Load32(base(), voice + voice::kPlatformVoice), source_);
  EXPECT_EQ(rex::Load32(base(), voice + voice::kOutputVoices), device_);
  EXPECT_EQ(VoiceS32(voice, voice::kOutputVoiceCount), 1);
  const auto creates = CallsOf(guest::audio_engine::kEngineCreateSourceVoice);
  ASSERT_EQ(creates.size(), 1u);
  const EngineCall& c = creates[0];
  EXPECT_EQ(c.args[0], voice + voice::kPlatformVoice);
  // The format record: 16-bit stereo PCM at 48000 Hz and no extra bytes (a PCM record has none).
  const uint32_t f = c.args[1];
  EXPECT_EQ(rex::Load16(base(), f + 0), 1);
  EXPECT_EQ(rex::Load16(base(), f + 2), 2);
  EXPECT_EQ(rex::Load32(base(), f + 4), 48000u);
  // The values depend on each other: 2 channels of 2 bytes make a 4-byte frame, and 48000 of those
  // make 192000 bytes a second.
  EXPECT_EQ(rex::Load32(base(), f + 8), 192000u);
  EXPECT_EQ(rex::Load16(base(), f + 12), 4);
  EXPECT_EQ(rex::Load16(base(), f + 14), 16);
  EXPECT_EQ(rex::Load16(base(), f + 16), 0);
  EXPECT_EQ(c.args[2], 0u);     // creation flags
  EXPECT_EQ(c.f1, 4.0f);        // the largest frequency ratio
  EXPECT_EQ(c.args[4], 0u);     // no callback
  EXPECT_EQ(c.args[6], 0u);     // no effect chain
  EXPECT_NE(c.args[5], 0u);
  // One send, its first word 0, then the output. The list lay in a stack frame that is gone once
  // creation returns, so the fixture's copy is compared and not the memory behind the argument.
  EXPECT_EQ(send_list_, (std::vector<uint32_t>{1, 0, device_}));
  // Routed with all gains zero until send levels are set.
  const auto matrices = CallsOf(guest::audio_engine::kVoiceSetOutputMatrix);
  ASSERT_EQ(matrices.size(), 1u);
  EXPECT_EQ(matrices[0].args[0], device_);
  EXPECT_EQ(matrices[0].args[1], 2u);
  EXPECT_EQ(matrices[0].args[2], 6u);
  // The matrix pointer leads into the voice record, which still exists, so it can be read after
  // the call.
  for (uint32_t i = 0; i < 12; ++i) EXPECT_EQ(rex::LoadF32(base(), matrices[0].args[3] + 4 * i), 0.0f);
  // The creation values and the engine's operation table.
  EXPECT_EQ(VoiceS32(voice, voice::kInUse), 1);
  // CreateVoice never stores a state; the idle value comes from the cleared record.
  EXPECT_EQ(VoiceS32(voice, voice::kState), voice::kIdle);
  EXPECT_EQ(VoiceS32(voice, voice::kRate), 48000);
  EXPECT_EQ(VoiceS32(voice, voice::kAppliedRate), 48000);
  EXPECT_EQ(VoiceF32(voice, voice::kPitch), 1.0f);
  EXPECT_EQ(VoiceS32(voice, voice::kChannelCount), 2);
  EXPECT_EQ(VoiceS32(voice, voice::kPacketFrames), 512);
  EXPECT_EQ(VoiceS64(voice, voice::kPacketLimit), INT64_MAX);
  EXPECT_EQ(rex::Load32(base(), voice + voice::kOpReset), addr::kSndAVoiceHaltPlatform);
  EXPECT_EQ(rex::Load32(base(), voice + voice::kOpStarting), addr::kSndAVoiceStartService);
  EXPECT_EQ(rex::Load32(base(), voice + voice::kOpPlaying), addr::kSndAVoicePlayService);
  EXPECT_EQ(rex::Load32(base(), voice + voice::kOpFinished), addr::kSndAVoiceNoOp);
  EXPECT_EQ(Run(addr::kSndAVoiceDestroy, {voice}), 0u);
  EXPECT_EQ(CallsOf(guest::audio_engine::kVoiceDestroy).size(), 1u);
}

TEST_F(OutputModuleTest, WithoutAnEngineOrAnOutputVoiceAVoiceIsCounterDriven) {
  // Covers both ways to miss a source voice: no engine at all, then an engine whose output voice
  // has been taken away.
  for (bool engine : {false, true}) {
    if (engine) {
      ASSERT_NO_FATAL_FAILURE(UseRecordingEngine());
      Run(addr::kSndAOutputSetDevice, {0});
    }
    const uint32_t voice = NewVoice();
    ASSERT_NE(voice, 0u);
    EXPECT_EQ(rex::Load32(base(), voice + voice::kPlatformVoice), 0u);
    EXPECT_EQ(VoiceS32(voice, voice::kOutputVoiceCount), 0);
    EXPECT_EQ(rex::Load32(base(), voice + voice::kOpReset), addr::kSndAVoiceNoOp);
    EXPECT_EQ(rex::Load32(base(), voice + voice::kOpStarting), addr::kSndAVoiceSimStart);
    EXPECT_EQ(rex::Load32(base(), voice + voice::kOpPlaying), addr::kSndAVoiceSimPlay);
    Run(addr::kSndAVoiceDestroy, {voice});
  }
  // Checked after both rounds: not even the round with an engine may have asked it for a source
  // voice.
  EXPECT_TRUE(CallsOf(guest::audio_engine::kEngineCreateSourceVoice).empty());
}

// The game's allocation callbacks, called as (user word, size) and (user word, block).
class OutputCallbackTest : public OutputTest {
 protected:
  // Four separate guest addresses: two stand for the game's callbacks and two for the fake heap
  // the callbacks forward to.
  static constexpr uint32_t kAlloc = 0x8FFE1000u, kFree = 0x8FFE1004u;
  static constexpr uint32_t kHeapAlloc = 0x8FFE1008u, kHeapFree = 0x8FFE100Cu;
  void SetUp() override {
    OutputTest::SetUp();
    heap_ = &UseFakeHeap(kHeapAlloc, kHeapFree);
    // The size or block is taken from the second argument, r4, because the user word comes first.
    // A call with the arguments the other way round would hand the heap the wrong value.
    FakeAt(kAlloc).Does([](PPCContext& c, uint8_t* b) { rex::CallGuest(c, b, kHeapAlloc, {c.r4}); });
    FakeAt(kFree).Does([](PPCContext& c, uint8_t* b) { rex::CallGuest(c, b, kHeapFree, {c.r4}); });
    Run(addr::kSndAOutputSetAllocFn, {kAlloc, 0x77});
    Run(addr::kSndAOutputSetFreeFn, {kFree, 0x78});
  }
  // Set in SetUp from the reference UseFakeHeap returns, and used by the test to look at live
  // blocks.
  rex::testing::FakeHeap* heap_ = nullptr;
};

TEST_F(OutputCallbackTest, VoicesComeFromTheGamesCallbacksAndAFailedCreationGivesItsBlockBack) {
  ASSERT_NO_FATAL_FAILURE(UseRecordingEngine());
  const uint32_t voice = NewVoice();
  ASSERT_EQ(heap_->live_blocks().count(voice), 1u);
  // The block must have exactly the record's size and start at the voice address itself, with no
  // header in between.
  EXPECT_EQ(heap_->live_blocks().at(voice), voice::kBytes);
  Run(addr::kSndAVoiceDestroy, {voice});
  EXPECT_TRUE(heap_->live_blocks().empty());

  // The top bit is set, so the status is negative as a signed number and creation takes its
  // failure path.
  create_status_ = 0x88960001u;
  const uint32_t out = Alloc(4);
  // Filled with a nonzero pattern to prove that a failed creation writes 0 and does not merely
  // leave the word alone.
  rex::Store32(base(), out, 0xDEADBEEF);
  EXPECT_EQ(RunS(addr::kSndAVoiceCreate, {out}), -1);
  EXPECT_EQ(rex::Load32(base(), out), 0u);
  EXPECT_TRUE(heap_->live_blocks().empty()) << "the failed voice's block is given back";
  // One allocation for the first voice and one for the failed voice; the failure is not retried.
  EXPECT_EQ(heap_->allocations(), 2u);
  EXPECT_EQ(TakeSink(), std::vector<std::string>{"voice create: source voice could not be created (status 88960001)"});
  // The report goes to the sink and is also kept in the module's error text, status included.
  EXPECT_EQ(rex::LoadString(base(), addr::kOutputErrorText, 256),
            "voice create: source voice could not be created (status 88960001)");

  FakeAt(kAlloc).Returns(0);
  EXPECT_EQ(RunS(addr::kSndAVoiceCreate, {out}), -1);
  EXPECT_EQ(TakeSink(), std::vector<std::string>{"voice create: no memory for the voice"});
  // The out pointer is tested before the allocator is called, so the report names the pointer
  // although the allocator would fail as well.
  EXPECT_EQ(RunS(addr::kSndAVoiceCreate, {0}), -1);
  EXPECT_EQ(TakeSink(), std::vector<std::string>{"voice create: null out pointer"});
}

TEST_F(OutputModuleTest, EveryVoiceOperationRefusesANullVoiceAndOneNotInUse) {
  // The record is all zero at this point, and the loop at the end relies on that to detect any
  // store by a refused operation.
  const uint32_t idle = Alloc(voice::kBytes);  // a record whose inUse is 0
  const uint32_t out = Alloc(8);
  struct Case {
    uint32_t function;
    std::string null_text, idle_text;
  };
  // Pairs each operation with its own two texts, so a report wired to the wrong operation shows
  // up. Operations with other checks, such as setting a source, are not in the table.
  const Case cases[] = {
      {addr::kSndAVoiceDestroy, "voice destroy: null voice", "voice destroy: voice not in use"},
      {addr::kSndAVoiceStart, "voice start: null voice", "voice start: voice not in use"},
      {addr::kSndAVoiceReset, "voice reset: null voice", "voice reset: voice not in use"},
      {addr::kSndAVoicePause, "voice pause: null voice", "voice pause: voice not in use"},
      {addr::kSndAVoiceResume, "voice resume: null voice", "voice resume: voice not in use"},
      {addr::kSndAVoiceService, "voice service: null voice", "voice service: voice not in use"},
      {addr::kSndAVoiceSetEndOfData, "voice end of data: null voice", "voice end of data: voice not in use"},
      {addr::kSndAVoiceGetState, "voice get state: null voice", "voice get state: voice not in use"},
      {addr::kSndAVoiceGetRate, "voice get rate: null voice", "voice get rate: voice not in use"},
      {addr::kSndAVoiceGetPosition, "voice get position: null voice", "voice get position: voice not in use"},
      {addr::kSndAVoiceSetRate, "voice set rate: null voice", "voice set rate: voice not in use"},
      {addr::kSndAVoiceSetPitch, "voice set pitch: null voice", "voice set pitch: voice not in use"},
      {addr::kSndAVoiceSetChannelCount, "voice channel count: null voice", "voice channel count: voice not in use"},
      {addr::kSndAVoiceSetSendLevel, "voice send level: null voice", "voice send level: voice not in use"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RunS(c.function, {0, out, 0}), -1) << c.null_text;
    EXPECT_EQ(RunS(c.function, {idle, out, 0}), -1) << c.idle_text;
    // Both reports must arrive in call order, with no extra ones.
    EXPECT_EQ(TakeSink(), (std::vector<std::string>{c.null_text, c.idle_text}));
  }
  for (uint32_t i = 0; i < voice::kBytes; i += 4) ASSERT_EQ(rex::Load32(base(), idle + i), 0u) << "untouched at " << i;
  // Tested apart from the table because it refuses only a null voice and has no in-use report.
  EXPECT_EQ(RunS(addr::kSndAVoiceIsPaused, {0, out}), -1);
  EXPECT_EQ(TakeSink(), std::vector<std::string>{"voice is-paused: null voice"});
}

TEST_F(OutputModuleTest, CountsAndChannelsOutOfRangeAreRefused) {
  const uint32_t voice = NewVoice();
  const uint32_t ring = NewRing(), rings = Alloc(8);
  rex::Store32(base(), rings, ring);
  // The values lie on either side of the accepted 1 and 2, and -1 checks that the count is read as
  // a signed number.
  for (int32_t count : {0, 3, -1}) {
    EXPECT_EQ(RunS(addr::kSndAVoiceSetChannelCount, {voice, uint32_t(count)}), -1);
    EXPECT_EQ(RunS(addr::kSndAVoiceSetSource, {voice, rings, uint32_t(count), 8224}), -1);
  }
  EXPECT_EQ(RunS(addr::kSndAVoiceSetSource, {voice, 0, 1, 8224}), -1);
  // The refusals must not have changed the count of 2 given at creation.
  EXPECT_EQ(VoiceS32(voice, voice::kChannelCount), 2);
  EXPECT_EQ(Run(addr::kSndAVoiceSetSource, {voice, rings, 1, 8224}), 0u);
  EXPECT_EQ(VoiceS32(voice, voice::kChannelCount), 1);
  EXPECT_EQ(rex::Load32(base(), voice + voice::kSourceRings), ring);
  // The array has only its first word set; with a count of 1 the second ring must be stored as 0.
  EXPECT_EQ(rex::Load32(base(), voice + voice::kSourceRings + 4), 0u);
  EXPECT_EQ(VoiceS32(voice, voice::kRingSize), 8224);
  // Discards the seven reports made so far, so the count at the end covers only the send level
  // calls.
  TakeSink();
  struct Channel {
    int32_t s, o;
    bool ok;
  };
  // The two accepted pairs are the corners of the range, 0,0 and 1,5. Each refused pair puts one
  // index just outside it, giving the four reports counted below.
  for (const Channel c : {Channel{0, 0, true}, Channel{1, 5, true}, Channel{2, 0, false}, Channel{-1, 0, false},
                          Channel{0, 6, false}, Channel{1, -1, false}}) {
    EXPECT_EQ(RunWithFloat(addr::kSndAVoiceSetSendLevel, 0.0f, {voice, uint32_t(c.s), uint32_t(c.o), 0}) == 0, c.ok)
        << c.s << " " << c.o;
  }
  EXPECT_EQ(TakeSink().size(), 4u);
  Run(addr::kSndAVoiceDestroy, {voice});
}

}  // namespace
}  // namespace game::audio_a_platform::testing
