/*
 * Tests creation and release of the audio worker, and the counted holding of the audio engine, by
 * running the guest functions against fakes and comparing the steps those fakes note. Two fixtures
 * split the work: one places a fake engine and output voice in the guest globals and fakes the
 * thread calls, the other fakes the platform engine's creation and lets the code under test fill
 * those globals. The fakes share one order log, so an expected list proves sequence as well as
 * presence, and a test clears it before each phase it compares. No worker thread runs here; its
 * calls are only recorded.
 */
#include "game/top_level/heap_addresses.h"
#include "guest/audio_engine.h"
#include "guest/imports.h"
#include "guest/kernel.h"
#include "guest/threads.h"
#include "sound_output_test.h"

namespace game::sound::testing {
namespace {

using rex::Load32;
using rex::Store32;

// Only being nonzero matters to creation: the failure case below uses 0 for a thread that could
// not be made.
constexpr uint32_t kThreadHandle = 0xF800F00Du;
constexpr uint32_t kInputVoiceStatusOk = 0;

// Worker creation and release against a fake engine, fake voice and fake thread calls.
class AudioWorkerLifecycleTest : public SoundOutputTest {
 protected:
  // Leaves the state a successful engine acquisition would: engine and output voice pointers set,
  // a use count of 1 and six output channels. A test then varies one of these. The output voice
  // address has no fake object behind it, because the worker only passes it on as the matrix
  // call's destination.
  void SetUp() override {
    SoundOutputTest::SetUp();
    heap_ = &UseFakeHeap(top_level::addr::kOperatorNew, top_level::addr::kOperatorDelete, 1u << 20);
    voice_ = MakeObject("voice", {{guest::audio_engine::kVoiceSetOutputMatrix, "matrix"},
                                  {guest::audio_engine::kVoiceDestroy, "destroy"},
                                  {guest::audio_engine::kVoiceStart, "start"},
                                  {guest::audio_engine::kVoiceStop, "stop"},
                                  {guest::audio_engine::kVoiceSubmitBuffer, "submit"},
                                  {guest::audio_engine::kVoiceFlushBuffers, "flush"}});
    engine_ = MakeObject("engine", {{guest::audio_engine::kEngineCreateSourceVoice, "source"}});
    Store32(base(), addr::kEngine, engine_.address);
    Store32(base(), addr::kOutputVoice, 0x7D00F000u);
    Store32(base(), addr::kEngineUseCount, 1);
    Store32(base(), addr::kOutputVoiceDetails + 4, 6);
    Noted(guest::kCreateGuestThread, "thread.create", kThreadHandle);
    Noted(guest::kSetGuestThreadPriority, "thread.priority", 1);
    Noted(guest::kSetGuestThreadProcessor, "thread.processor", 0);
    Noted(guest::kResumeGuestThread, "thread.resume", 1);
    Noted(guest::kCloseObjectHandle, "thread.close", 1);
    // The hook samples the stop request at the moment of the wait, since the worker's memory is
    // already freed once release returns. It reads through worker_, so workers must be made with
    // Create().
    Noted(guest::kWaitForObject, "thread.wait", 0, [this](PPCContext&, uint8_t* b) {
      stop_at_wait_ = Load32(b, worker_ + worker::kStopRequest);
    });
  }
  // The engine's source-voice creation: the worker's voice pointer gets the fake voice on success.
  void SourceVoiceReturns(uint32_t status) {
    // r4 is where the new voice's pointer goes, r5 the format and f1 the highest frequency ratio.
    // On a failing status the pointer is left unwritten.
    engine_[guest::audio_engine::kEngineCreateSourceVoice].Does([this, status](PPCContext& c, uint8_t* b) {
      Note("engine.source");
      // 40 bytes is the extensible wave format: an 18-byte base plus the 22 extra bytes it
      // declares.
      format_.resize(40);
      rex::CopyFromGuest(b, uint32_t(c.r5), format_.data(), 40);
      max_ratio_ = c.f1;
      if (status == kInputVoiceStatusOk) Store32(b, uint32_t(c.r4), voice_.address);
      c.r3 = status;
    });
  }
  uint32_t Create() {
    worker_ = Run(addr::kAudioWorkerCreate);
    return worker_;
  }

  rex::testing::FakeHeap* heap_ = nullptr;
  FakeObject voice_, engine_;
  uint32_t worker_ = 0;
  uint32_t stop_at_wait_ = 0;
  std::vector<uint8_t> format_;
  double max_ratio_ = 0;
};

TEST_F(AudioWorkerLifecycleTest, CreationQueuesABlockBeforeTheVoiceStartsAndReleaseUndoesItInOrder) {
  for (uint32_t channels : {6u, 2u}) {
    SCOPED_TRACE(channels);
    ClearOrder();
    // Creation reads the output's channel count from this second word of the voice details, so it
    // must be set before Create().
    Store32(base(), addr::kOutputVoiceDetails + 4, channels);
    SourceVoiceReturns(kInputVoiceStatusOk);
    const uint32_t worker = Create();
    ASSERT_NE(worker, 0u);
    std::vector<std::string> expected = {"engine.source"};
    if (channels == 2) expected.push_back("voice.matrix");  // only a two-channel output mixes down
    for (const char* step : {"thread.create", "thread.priority", "thread.processor", "thread.resume", "voice.submit",
                             "voice.start"}) {
      expected.push_back(step);
    }
    EXPECT_EQ(Order(), expected);
    // The extensible format of six 32-bit float channels at 48000 Hz.
    const std::vector<uint8_t> format = {0xFF, 0xFE, 0x00, 0x06, 0x00, 0x00, 0xBB, 0x80, 0x00, 0x11, 0x94, 0x00,
                                         0x00, 0x18, 0x00, 0x20, 0x00, 0x16, 0x00, 0x20, 0x00, 0x00, 0x00, 0x3F,
                                         0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x10, 0x80, 0x00, 0x00, 0xAA,
                                         0x00, 0x38, 0x9B, 0x71};
    // Guest memory is big-endian. The derived fields must agree: 6 channels of 4 bytes give a
    // 24-byte frame (0x0018), and 48000 frames of 24 bytes give 1152000 bytes a second
    // (0x00119400).
    EXPECT_EQ(format_, format);
    EXPECT_EQ(max_ratio_, 2.0);
    EXPECT_EQ(Word(worker + worker::kThread), kThreadHandle);
    EXPECT_EQ(Word(worker + worker::kLockReady), 1u);
    EXPECT_EQ(Word(worker + worker::kRunState), 0u);
    // Creation has already submitted one block, so the next one to fill is index 1.
    EXPECT_EQ(Word(worker + worker::kNextBlock), 1u);
    if (channels == 2) {
      const auto& m = voice_[guest::audio_engine::kVoiceSetOutputMatrix].calls().back();
      // The arguments after the voice itself: destination voice, 6 source channels, 2 destination
      // channels, the level matrix and a zero operation set.
      EXPECT_EQ(std::vector<uint64_t>({m.r4, m.r5, m.r6, m.r7, m.r8}),
                std::vector<uint64_t>({0x7D00F000u, 6, 2, addr::kAudioLevelMatrix, 0}));
    }

    ClearOrder();
    Call(addr::kAudioWorkerRelease, {worker});
    // The thread is waited for and its handle closed before the voice is touched, so nothing can
    // still be submitting blocks when the voice is destroyed.
    EXPECT_EQ(Order(), (std::vector<std::string>{"thread.wait", "thread.close", "voice.stop", "voice.flush",
                                                 "voice.destroy"}));
    EXPECT_EQ(stop_at_wait_, 1u) << "the stop request is set before the wait";
    EXPECT_TRUE(heap_->live_blocks().empty());
  }
}

TEST_F(AudioWorkerLifecycleTest, TheThreadIsCreatedSuspendedOnTheWorkerWithItsPriorityAndHardwareThread) {
  SourceVoiceReturns(kInputVoiceStatusOk);
  // Noting the three calls again, with the same results as in SetUp, gives references through
  // which their arguments can be read.
  rex::testing::Fake& create = Noted(guest::kCreateGuestThread, "thread.create", kThreadHandle);
  rex::testing::Fake& priority = Noted(guest::kSetGuestThreadPriority, "thread.priority", 1);
  rex::testing::Fake& processor = Noted(guest::kSetGuestThreadProcessor, "thread.processor", 0);
  const uint32_t worker = Create();
  ASSERT_EQ(create.count(), 1u);
  const auto& c = create.calls()[0];
  // The worker is the thread's start argument, and the suspended flag lets priority and processor
  // be set before the thread runs any code.
  EXPECT_EQ(std::vector<uint64_t>({c.r3, c.r4, c.r5, c.r6, c.r7, c.r8}),
            std::vector<uint64_t>({0, 0, addr::kAudioWorkerThread, worker, guest::kCreateThreadSuspended, 0}));
  EXPECT_EQ(priority.Args(), (std::vector<std::pair<uint32_t, uint32_t>>{{kThreadHandle, 2}}));
  EXPECT_EQ(processor.Args(), (std::vector<std::pair<uint32_t, uint32_t>>{{kThreadHandle, 5}}));
  Call(addr::kAudioWorkerRelease, {worker});
}

TEST_F(AudioWorkerLifecycleTest, NoCreationFailureLeavesAnythingAllocated) {
  struct Case {
    const char* what;
    uint32_t use_count;
    uint32_t voice_status;
    uint32_t thread;
    std::vector<std::string> order;
  };
  // Each row fails one step later than the row before and lists what must be undone. Without an
  // engine nothing is called; without a voice there is nothing to destroy; without a thread the
  // voice is stopped, flushed and destroyed, but there is no handle to wait on or close.
  const Case cases[] = {
      {"the engine is not held", 0, kInputVoiceStatusOk, kThreadHandle, {}},
      {"the input voice cannot be made", 1, 0x8007000Eu, kThreadHandle, {"engine.source"}},
      {"the thread cannot be made", 1, kInputVoiceStatusOk, 0,
       {"engine.source", "thread.create", "voice.stop", "voice.flush", "voice.destroy"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearOrder();
    Store32(base(), addr::kEngineUseCount, c.use_count);
    SourceVoiceReturns(c.voice_status);
    Noted(guest::kCreateGuestThread, "thread.create", c.thread);
    EXPECT_EQ(Create(), 0u);
    EXPECT_EQ(Order(), c.order);
    EXPECT_TRUE(heap_->live_blocks().empty());
  }
}

// The engine as the sound layer holds it, on a fake platform engine.
class AudioEngineHolderTest : public SoundOutputTest {
 protected:
  void SetUp() override {
    SoundOutputTest::SetUp();
    output_ = MakeObject("output", {{guest::audio_engine::kVoiceGetDetails, "details"}, {guest::audio_engine::kVoiceDestroy, "destroy"}});
    // Fills the three words of the voice details: 0, 6 channels and 48000 Hz. The middle one is
    // the word the worker tests set by hand.
    output_[guest::audio_engine::kVoiceGetDetails].Does([this](PPCContext& c, uint8_t* b) {
      Note("output.details");
      Store32(b, uint32_t(c.r4), 0);
      Store32(b, uint32_t(c.r4) + 4, 6);
      Store32(b, uint32_t(c.r4) + 8, 48000);
      c.r3 = 0;
    });
    engine_ = MakeObject("engine", {{guest::audio_engine::kEngineRelease, "release"}, {guest::audio_engine::kEngineCreateMasteringVoice, "output"}});
  }
  // Sets both creation results. They are read as signed, so 0 succeeds while 0x80004005 is
  // negative and leaves its pointer unwritten.
  void Results(uint32_t create, uint32_t output) {
    Noted(guest::kAudioEngineCreate, "engine.create", create, [this, create](PPCContext& c, uint8_t* b) {
      if (int32_t(create) >= 0) Store32(b, addr::kEngine, engine_.address);
      create_args_ = {uint32_t(c.r3), uint32_t(c.r4), uint32_t(c.r5)};
    });
    engine_[guest::audio_engine::kEngineCreateMasteringVoice].Does([this, output](PPCContext& c, uint8_t* b) {
      Note("engine.output");
      output_args_ = {uint32_t(c.r4), uint32_t(c.r5), uint32_t(c.r6), uint32_t(c.r7), uint32_t(c.r8), uint32_t(c.r9)};
      if (int32_t(output) >= 0) Store32(b, uint32_t(c.r4), output_.address);
      c.r3 = output;
    });
  }
  // Signed, so a release too many would show as -1 rather than a huge count.
  int32_t UseCount() { return int32_t(Word(addr::kEngineUseCount)); }

  FakeObject engine_, output_;
  std::vector<uint32_t> create_args_, output_args_;
};

TEST_F(AudioEngineHolderTest, TheFirstHolderCreatesAndTheLastOneDestroys) {
  Results(0, 0);
  EXPECT_EQ(Run(addr::kAudioEnginePointer), 0u);
  EXPECT_EQ(Run(addr::kAudioEngineAcquire), 1u);
  EXPECT_EQ(Run(addr::kAudioEngineAcquire), 1u);
  // Two acquisitions, one creation: the second only raises the count to 2.
  EXPECT_EQ(Order(), (std::vector<std::string>{"engine.create", "engine.output", "output.details"}));
  EXPECT_EQ(create_args_, (std::vector<uint32_t>{addr::kEngine, 0, 0x30}));
  EXPECT_EQ(output_args_, (std::vector<uint32_t>{addr::kOutputVoice, 0, 48000, 0, 0, 0}));
  EXPECT_EQ(UseCount(), 2);
  EXPECT_EQ(Run(addr::kAudioEnginePointer), engine_.address);
  EXPECT_EQ(Run(addr::kAudioOutputVoicePointer), output_.address);
  EXPECT_EQ(Word(addr::kOutputVoiceDetails + 4), 6u);

  ClearOrder();
  Call(addr::kAudioEngineRelease);
  // The count drops from 2 to 1, so the engine and its output voice stay.
  EXPECT_TRUE(Order().empty());
  Call(addr::kAudioEngineReleaseIfHeld);
  // The output voice belongs to the engine and goes first.
  EXPECT_EQ(Order(), (std::vector<std::string>{"output.destroy", "engine.release"}));
  EXPECT_EQ(UseCount(), 0);
  EXPECT_EQ(Run(addr::kAudioEnginePointer), 0u);
  EXPECT_EQ(Run(addr::kAudioOutputVoicePointer), 0u);
  ClearOrder();
  Call(addr::kAudioEngineReleaseIfHeld);  // nobody holds it: nothing happens
  EXPECT_TRUE(Order().empty());
  EXPECT_EQ(UseCount(), 0);
}

TEST_F(AudioEngineHolderTest, AFailedCreationDropsTheReferenceAndWhatWasMade) {
  struct Case {
    const char* what;
    uint32_t create, output;
    std::vector<std::string> order;
  };
  // When the output voice fails, the engine already made is released, but no voice is destroyed or
  // asked for its details.
  const Case cases[] = {
      {"the engine", 0x80004005u, 0, {"engine.create"}},
      {"the output voice", 0, 0x80004005u, {"engine.create", "engine.output", "engine.release"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearOrder();
    Results(c.create, c.output);
    EXPECT_EQ(Run(addr::kAudioEngineAcquire), 0u);
    EXPECT_EQ(Order(), c.order);
    // The second row relies on this too: with a reference left over, its acquisition would not
    // create the engine again.
    EXPECT_EQ(UseCount(), 0);
    EXPECT_EQ(Word(addr::kEngine), 0u);
    EXPECT_EQ(Word(addr::kOutputVoice), 0u);
  }
}

TEST_F(AudioEngineHolderTest, EveryIndexGetsTheOneStatusRecordWhoseFlagReadsZero) {
  const uint32_t record = Run(addr::kStatusRecordForIndex, {0});
  EXPECT_EQ(record, addr::kStatusRecord);
  // A second index must give the same address, not merely an equal record.
  EXPECT_EQ(Run(addr::kStatusRecordForIndex, {1}), record);
  EXPECT_EQ(rex::Load8(base(), record + 8), 0u);
}

}  // namespace
}  // namespace game::sound::testing
