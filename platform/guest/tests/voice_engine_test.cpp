/*
 * Drives the voice engine through its vtable slots, as a guest program does, and checks capture,
 * remote talkers, playback and release. Spoken samples enter through the fake audio device and
 * leave as μ-law frames. Submitted μ-law bytes go the other way, through a talker's queue into the
 * audio engine's mix, which the tests pull and inspect. Up or UpWithAudio must succeed before a
 * slot is called through V.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "guest/audio_engine.h"
#include "guest/imports.h"
#include "guest/voice_codec.h"
#include "guest/voice_engine.h"
#include "rex/testing/guest_test.h"

namespace {

using rex::testing::GuestTest;
using namespace guest;
using namespace guest::voice_engine;
namespace ae = guest::audio_engine;

class VoiceEngineTest : public GuestTest {
 protected:
  // The voice engine goes first because it may still have voices in the audio engine. A test that
  // releases it itself must set engine_ to 0.
  void TearDown() override {
    if (engine_) V(kSlotRelease, {});
    if (audio_engine_) rex::CallVirtual(ctx, base(), audio_engine_, ae::kEngineRelease, {});
    GuestTest::TearDown();
  }

  // The creation block the lobby builds: 7 remote, 4 local talkers, one plain mode each.
  uint32_t Block(uint32_t audio_engine = 0, uint32_t max_remote = 7, uint32_t mode = kModePlainVoice, uint32_t count = 1) {
    // The two mode lists lie right after the block, one word each. With a count of 2 the first
    // list runs on into the second's word, also plain voice, so the refusal comes from the count
    // and not from an unknown mode.
    const uint32_t b = Alloc(4 * kBlockWords + 8), m = b + 4 * kBlockWords;
    LayWords(b, {max_remote, 4, m, count, m + 4, 1, 0, 0, 0, 0, 0, 0, audio_engine});
    LayWords(m, {mode, kModePlainVoice});
    return b;
  }
  uint32_t Create(uint32_t block, uint32_t out) {
    Call(kVoiceEngineCreate, {block, 0, out});
    return uint32_t(Result());
  }
  // A failed ASSERT leaves only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop
  // as well.
  void Up(uint32_t audio_engine = 0, uint32_t max_remote = 7) {
    const uint32_t out = Alloc(4);
    ASSERT_EQ(Create(Block(audio_engine, max_remote), out), kOk);
    engine_ = rex::Load32(base(), out);
    ASSERT_NE(engine_, 0u);
  }
  // An audio engine with a two-channel output voice to play on.
  void UpWithAudio() {
    // Set before the output voice is created, so that the voice comes up with two channels.
    ae::SetDefaultOutputChannels(2);
    // The first word receives the engine, the second the output voice.
    const uint32_t out = Alloc(8);
    Call(kAudioEngineCreate, {out, 0, 0x30});
    ASSERT_EQ(Result(), ae::kOk);
    audio_engine_ = rex::Load32(base(), out);
    ASSERT_EQ(uint32_t(rex::CallVirtual(ctx, base(), audio_engine_, ae::kEngineCreateMasteringVoice,
                                        {out + 4, 0, ae::kOutputRate, 0, 0, 0})),
              ae::kOk);
    Up(audio_engine_);
  }
  uint32_t V(uint32_t slot, std::initializer_list<uint64_t> args) {
    return uint32_t(rex::CallVirtual(ctx, base(), engine_, slot, args));
  }
  // Reads captured data of user `u` with `room`; the bytes written.
  std::vector<uint8_t> ReadCaptured(uint32_t u, uint32_t room) {
    const uint32_t d = Alloc(room + 8), size = Alloc(8);
    // The size word works both ways: it carries the room in and the number of bytes written out.
    rex::Store32(base(), size, room);
    EXPECT_EQ(V(kSlotReadCaptured, {u, d, size, size + 4}), kOk);
    std::vector<uint8_t> out(rex::Load32(base(), size));
    rex::CopyFromGuest(base(), d, out.data(), out.size());
    return out;
  }
  // The length is given apart from the bytes, so a test can claim more than it supplies.
  uint32_t Submit(uint64_t id, const std::vector<uint8_t>& bytes, uint32_t length) {
    const uint32_t d = GuardedInput(bytes), n = Alloc(4);
    rex::Store32(base(), n, length);
    return V(kSlotSubmit, {id, d, n});
  }
  std::vector<uint64_t> Listed(uint32_t capacity) {
    // The count word takes the capacity in and the number listed out. The 64-bit ids start 8 bytes
    // on.
    const uint32_t count = Alloc(8 + 8 * capacity), ids = count + 8;
    rex::Store32(base(), count, capacity);
    EXPECT_EQ(V(kSlotListRemote, {count, ids}), kOk);
    std::vector<uint64_t> out;
    for (uint32_t i = 0; i < rex::Load32(base(), count); ++i) out.push_back(rex::Load64(base(), ids + 8 * i));
    return out;
  }
  // Output channel `c` of every frame rendered so far.
  std::vector<float> Channel(uint32_t c) {
    std::vector<float> out;
    // A rendered frame holds its channels one after the other, kFrameSamples each, so channel 1 is
    // the second run and not every second sample.
    for (const auto& f : audio().Frames()) out.insert(out.end(), f.begin() + c * ae::kFrameSamples, f.begin() + (c + 1) * ae::kFrameSamples);
    return out;
  }

  uint32_t engine_ = 0, audio_engine_ = 0;
};

TEST_F(VoiceEngineTest, CreationAcceptsTheLobbysBlockOnly) {
  const uint32_t out = Alloc(4);
  struct Case {
    const char* what;
    uint32_t block, out, status;
  } cases[] = {
      {"the lobby's block", Block(), out, kOk},
      {"no block", 0, out, kInvalidArg},
      {"an unknown mode", Block(0, 7, 2), out, kInvalidArg},
      {"two modes", Block(0, 7, kModePlainVoice, 2), out, kInvalidArg},
      {"no place for the engine", Block(), 0, kInvalidArg},
  };
  for (const Case& c : cases) {
    // Filled with ones first, so a 0 read after a refusal must have been written by the call.
    rex::Store32(base(), out, 0xFFFFFFFFu);
    EXPECT_EQ(Create(c.block, c.out), c.status) << c.what;
    if (c.out == 0) continue;
    const uint32_t engine = rex::Load32(base(), out);
    if (c.status != kOk) {
      EXPECT_EQ(engine, 0u) << c.what;
      continue;
    }
    // The first word of the created object is its vtable address.
    EXPECT_EQ(rex::Load32(base(), engine), kVoiceEngineVtable) << c.what;
    EXPECT_EQ(rex::CallVirtual(ctx, base(), engine, kSlotRelease, {}), kOk);
  }
}

TEST_F(VoiceEngineTest, CaptureBelongsToTheLowestLocalTalkerInWholeMuLawFrames) {
  audio().SetCaptureDevice(true);
  // 400 samples make two frames of 160 and leave 80 over.
  std::vector<int16_t> spoken(400);
  // The subtraction wraps in size_t, and the cast to int16_t brings back the negative value:
  // sample 0 is -30000.
  for (size_t i = 0; i < spoken.size(); ++i) spoken[i] = int16_t(i * 151 % 60000 - 30000);
  audio().AddCaptured(spoken);
  ASSERT_NO_FATAL_FAILURE(Up());
  EXPECT_EQ(V(kSlotCapturedMask, {}), 0u) << "no local talker yet";
  EXPECT_EQ(audio().open_captures(), 0u);
  // Talker 2 registers first, so the mask below shows that the lowest number wins and not the
  // earliest.
  ASSERT_EQ(V(kSlotRegisterLocal, {2}), kOk);
  ASSERT_EQ(V(kSlotRegisterLocal, {1}), kOk);
  // Two local talkers share a single open capture.
  EXPECT_EQ(audio().open_captures(), 1u);
  EXPECT_EQ(audio().capture_rate(), voice::kSampleRate);
  EXPECT_EQ(V(kSlotCapturedMask, {}), 1u << 1);
  EXPECT_TRUE(ReadCaptured(2, 420).empty()) << "not the capturing user";
  EXPECT_TRUE(ReadCaptured(1, 159).empty()) << "room for no whole frame";

  // Room for 420 bytes holds two frames, 320 bytes, but not a third.
  const std::vector<uint8_t> got = ReadCaptured(1, 420);
  ASSERT_EQ(got.size(), 2 * voice::kFrameBytes);
  std::vector<uint8_t> want(got.size());
  voice::MuLawEncode(std::span(spoken).first(want.size()), want);
  EXPECT_EQ(got, want);
  EXPECT_EQ(V(kSlotCapturedMask, {}), 0u) << "80 samples are no frame";

  // These 80 samples join the 80 left over and complete one frame. It goes to talker 2, so
  // unregistering talker 1 does not discard what was captured.
  audio().AddCaptured(std::vector<int16_t>(80, 1000));
  EXPECT_EQ(V(kSlotUnregisterLocal, {1}), kOk);
  EXPECT_EQ(V(kSlotCapturedMask, {}), 1u << 2) << "the device passes on";
  EXPECT_EQ(ReadCaptured(2, 420).size(), voice::kFrameBytes);
  EXPECT_EQ(V(kSlotUnregisterLocal, {2}), kOk);
  EXPECT_EQ(audio().open_captures(), 0u) << "closed with the last local talker";
  EXPECT_EQ(V(kSlotUnregisterLocal, {2}), kInvalidArg);
  // Local talkers are numbered 0 to 3.
  EXPECT_EQ(V(kSlotRegisterLocal, {4}), kInvalidArg);
}

TEST_F(VoiceEngineTest, WithoutACaptureDeviceNothingIsCaptured) {
  audio().AddCaptured(std::vector<int16_t>(800, 100));  // no device present
  ASSERT_NO_FATAL_FAILURE(Up());
  ASSERT_EQ(V(kSlotRegisterLocal, {0}), kOk);
  EXPECT_EQ(V(kSlotCapturedMask, {}), 0u);
  EXPECT_TRUE(ReadCaptured(0, 420).empty());
}

TEST_F(VoiceEngineTest, RemoteTalkersAreBoundedAndListedWithinCapacity) {
  ASSERT_NO_FATAL_FAILURE(Up(0, 2));
  const uint32_t mode = Alloc(4);
  rex::Store32(base(), mode, kModePlainVoice);
  EXPECT_EQ(V(kSlotRemoteModes, {0x11, mode, 1}), kInvalidArg) << "not registered";
  EXPECT_EQ(V(kSlotRegisterRemote, {0x11, 0, 0, 0}), kOk);
  EXPECT_EQ(V(kSlotRegisterRemote, {0x11, 0, 0, 0}), kOk) << "again: still one";
  EXPECT_EQ(V(kSlotRegisterRemote, {0x22, 0, 0, 0}), kOk);
  EXPECT_EQ(V(kSlotRegisterRemote, {0x33, 0, 0, 0}), kFail) << "past the most remote talkers";
  EXPECT_EQ(V(kSlotRemoteModes, {0x22, mode, 1}), kOk);
  EXPECT_EQ(V(kSlotHeardBy, {0x22, 3, 0}), kOk);
  EXPECT_EQ(V(kSlotHeardBy, {0x22, 4, 0}), kInvalidArg);
  EXPECT_EQ(Listed(7), (std::vector<uint64_t>{0x11, 0x22}));
  // The capacity cuts the list, and the count comes back as 1 rather than the 2 registered.
  EXPECT_EQ(Listed(1), (std::vector<uint64_t>{0x11}));
  EXPECT_EQ(V(kSlotUnregisterRemote, {0x11}), kOk);
  EXPECT_EQ(V(kSlotUnregisterRemote, {0x11}), kInvalidArg);
  EXPECT_EQ(Listed(7), (std::vector<uint64_t>{0x22}));
}

TEST_F(VoiceEngineTest, SubmissionsAreBoundedToTheDataGiven) {
  ASSERT_NO_FATAL_FAILURE(UpWithAudio());
  ASSERT_EQ(V(kSlotRegisterRemote, {0x11, 0, 0, 0}), kOk);
  struct Case {
    const char* what;
    uint64_t id;
    size_t bytes;
    uint32_t length, status;
  } cases[] = {
      {"an unknown talker", 0x99, 10, 10, kInvalidArg},
      {"nothing", 0x11, 1, 0, kOk},
      {"one past the data", 0x11, 10, 11, kInvalidArg},
      {"over a capture buffer", 0x11, 421, 421, kInvalidArg},
      {"a whole capture buffer", 0x11, 420, 420, kOk},
  };
  // The 421-byte case supplies all its bytes, so only the size limit can refuse it; the 10-byte
  // case is within that limit but claims 11.
  for (const Case& c : cases) EXPECT_EQ(Submit(c.id, std::vector<uint8_t>(c.bytes, 0x80), c.length), c.status) << c.what;
}

// A talker's voice starts once 60 ms are queued, plays the decoded samples on the first two outputs
// and, once dry, waits for 60 ms again.
TEST_F(VoiceEngineTest, ReceivedVoicePlaysOnceEnoughIsQueued) {
  ASSERT_NO_FATAL_FAILURE(UpWithAudio());
  ASSERT_EQ(V(kSlotRegisterRemote, {0x11, 0, 0, 0}), kOk);
  // One repeated code decodes to one level, so each played sample must equal that level and
  // anything else in the mix is silence.
  const uint8_t code = 0x9C;
  const float level = float(voice::MuLawDecode(code)) / 32768.0f;
  const std::vector<uint8_t> frame(voice::kFrameBytes, code);
  // Counts the samples from an index on that are not exactly zero.
  auto loud = [&](const std::vector<float>& s, size_t from) {
    size_t n = 0;
    for (size_t i = from; i < s.size(); ++i) n += s[i] != 0.0f;
    return n;
  };
  ASSERT_EQ(Submit(0x11, frame, voice::kFrameBytes), kOk);
  ASSERT_EQ(Submit(0x11, frame, voice::kFrameBytes), kOk);
  ASSERT_TRUE(audio().Pull(4));
  EXPECT_EQ(loud(Channel(0), 0), 0u) << "40 ms queued: not started";
  ASSERT_EQ(Submit(0x11, frame, voice::kFrameBytes), kOk);
  ASSERT_TRUE(audio().Pull(16));  // 4096 output samples, more than the 2880 of 60 ms
  const std::vector<float> left = Channel(0), right = Channel(1);
  const size_t played = loud(left, 0);
  // 60 ms is 480 samples at 8000 a second, and each becomes 6 at the output rate: 2880. The
  // tolerance of 6 is one input sample.
  EXPECT_NEAR(double(played), 2880.0, 6.0);
  std::set<float> levels;
  for (size_t i = 0; i < left.size(); ++i) {
    if (left[i] != 0.0f) levels.insert(left[i]);
    EXPECT_EQ(left[i], right[i]) << i;
  }
  // A single level means that no faded or interpolated samples appear where the voice starts or
  // stops.
  EXPECT_EQ(levels, std::set<float>{level});

  // Channel returns everything rendered so far, so this marks where the new part begins.
  const size_t before = left.size();
  ASSERT_EQ(Submit(0x11, frame, voice::kFrameBytes), kOk);
  ASSERT_TRUE(audio().Pull(8));
  EXPECT_EQ(loud(Channel(0), before), 0u) << "dry: waits for 60 ms again";
  ASSERT_EQ(Submit(0x11, frame, voice::kFrameBytes), kOk);
  ASSERT_EQ(Submit(0x11, frame, voice::kFrameBytes), kOk);
  ASSERT_TRUE(audio().Pull(16));
  // The frame held back above plays too: three frames of 960 output samples each.
  EXPECT_NEAR(double(loud(Channel(0), before)), 2880.0, 6.0);
}

// Release (and unregistering) takes the talkers' voices out of the mix and gives back every block.
TEST_F(VoiceEngineTest, ReleaseGivesBackEveryBlockAndTheDevice) {
  // Installed before the engines are created, so that their blocks are counted.
  rex::testing::FakeHeap& heap = UseFakeHeap(kMalloc, kFree);
  audio().SetCaptureDevice(true);
  ASSERT_NO_FATAL_FAILURE(UpWithAudio());
  // What the audio engine holds before there are talkers: all live blocks except the voice
  // engine's own.
  const std::map<uint32_t, uint32_t> audio_blocks = [&] {
    auto blocks = heap.live_blocks();
    blocks.erase(engine_);
    return blocks;
  }();
  ASSERT_EQ(V(kSlotRegisterLocal, {0}), kOk);
  for (uint64_t id : {0x11, 0x22}) {
    ASSERT_EQ(V(kSlotRegisterRemote, {id, 0, 0, 0}), kOk);
    ASSERT_EQ(Submit(id, std::vector<uint8_t>(320, 0x90), 320), kOk);
  }
  // The 1 stands for the voice engine's block; anything beyond it belongs to the talkers.
  EXPECT_GT(heap.live_blocks().size(), audio_blocks.size() + 1);
  // One talker is unregistered and the other left registered, so both ways of giving back blocks
  // are covered.
  ASSERT_EQ(V(kSlotUnregisterRemote, {0x11}), kOk);
  ASSERT_EQ(V(kSlotRelease, {}), kOk);
  // Keeps TearDown from releasing the engine a second time.
  engine_ = 0;
  // The audio engine lives until TearDown, so its blocks must still be there.
  EXPECT_EQ(heap.live_blocks(), audio_blocks);
  EXPECT_EQ(audio().open_captures(), 0u);
  ASSERT_TRUE(audio().Pull(2)) << "the mix goes on without them";
}

}  // namespace
