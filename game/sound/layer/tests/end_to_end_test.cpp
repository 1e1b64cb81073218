// The sound layer end to end: a sound-data file from the game data folder through the resource
// manager into library B's data object, and a request placed by the per-frame step heard through
// the audio worker on the platform audio engine.
#include <atomic>
#include <cmath>
#include <map>

#include "game/resources/testing/resource_manager_test.h"
#include "game/text_draw/addresses.h"
#include "game/sound/output_records.h"
#include "rex/atomic_word.h"
#include "rex/chrono.h"
#include "sound_layer_test.h"

namespace game::sound::testing {
namespace {

class SoundDataEndToEndTest : public resources::testing::ResourceManagerTest {};

TEST_F(SoundDataEndToEndTest, TheSoundDataFileReachesTheDataObjectByteForByte) {
  // Library B as far as the build reaches it: a manager, units that do nothing, one data object;
  // each kind of object with a table of its own.
  uint32_t next_functions = 0x82F50000u;
  const auto object = [&](std::map<uint32_t, rex::testing::Fake*>* ops) {
    const uint32_t table = Alloc(4 * 16), o = Alloc(16);
    for (uint32_t slot = 0; slot < 16; ++slot) {
      rex::Store32(base(), table + 4 * slot, next_functions + 4 * slot);
      rex::testing::Fake& f = FakeAt(next_functions + 4 * slot);
      if (ops) (*ops)[slot] = &f;
    }
    next_functions += 0x100;
    rex::Store32(base(), o, table);
    return o;
  };
  std::map<uint32_t, rex::testing::Fake*> manager_ops, object_ops;
  const uint32_t manager = object(&manager_ops), data_object = object(&object_ops);
  const uint32_t unit = object(nullptr);
  std::string received;
  object_ops[audio_b_modules::data_object_op::kLoadFromMemory]->Does([&](PPCContext& c, uint8_t*) {
    received = GuestBytes(uint32_t(c.r5), uint32_t(c.r6));
  });
  rex::testing::Fake& attach = *manager_ops[audio_b_modules::manager_op::kAttachData];
  FakeAt(addr::kSoundAllocatorGet).Returns(0x40F00000u);
  FakeAt(addr::kSoundMixerGet).Returns(0x40F00100u);
  FakeAt(audio_b_modules::addr::kSndBCreateManager2).Returns(manager);
  FakeAt(audio_b_modules::addr::kSndBCreateUnit2).Returns(unit);
  FakeAt(audio_b_modules::addr::kSndBCreateDataObject2).Returns(data_object);
  FakeAt(audio_b_modules::addr::kSndBUpdateAll2);

  const size_t blocks_before = LiveBlocks();
  std::string content = Pattern(70000);
  WriteFile("sound_bank.bin", content);
  Call(addr::kSoundBlockConstruct, {addr::kSoundBlock});
  Call(addr::kSoundLayerInit);
  const uint32_t name = Text("sound_bank.bin");
  Call(addr::kSoundDataLoad, {name});
  ASSERT_EQ(Result(), 1u);
  const uint32_t slot = addr::kSoundBlock + block::kDataSlots;
  Wait(slot + data_slot::kHandle);
  Call(addr::kSoundDataPoll, {name});
  EXPECT_EQ(Result(), 0u);
  EXPECT_EQ(received.size(), content.size());
  EXPECT_TRUE(received == content) << "the loaded bytes differ";
  ASSERT_EQ(attach.count(), 1u);
  EXPECT_EQ(uint32_t(attach.calls()[0].r4), data_object);
  EXPECT_EQ(LiveBlocks(), blocks_before) << "the file's bytes are released once built";
  Call(addr::kSoundDataUnload, {name});
  Call(addr::kSoundLayerShutdown);
  Call(addr::kSoundBlockDestruct, {addr::kSoundBlock});
}

// A mixer that renders a 440 Hz tone into its first channel while a unit plays.
class ToneEndToEndTest : public SoundLayerTest {
 protected:
  static constexpr uint64_t kTurn = 4'000'000;  // the worker's 4 ms
  static float Tone(uint32_t n) { return 0.5f * std::sin(float(2.0 * M_PI * 440.0 / 48000.0) * float(n)); }

  void TearDown() override {
    if (worker_ != 0) {
      rex::AtomicWord32(base(), worker_ + worker::kStopRequest).Store(1);
      AdvanceClock(kTurn);
      Call(addr::kAudioWorkerRelease, {worker_});
    }
    Call(addr::kAudioEngineReleaseIfHeld);
    SoundLayerTest::TearDown();
  }
  void NextTurn() {
    AdvanceClock(kTurn);
    rex::thread::WaitForFakeSleepers(1);
  }

  std::atomic<bool> playing_{false};
  uint32_t rendered_ = 0;  // samples of the tone so far, on the worker's thread only
  uint32_t worker_ = 0;
};

TEST_F(ToneEndToEndTest, ARequestPlacedByTheFrameStepIsHeardOnTheOutput) {
  // The mixer's render operation (slot 3): channel count, frame count, channel buffers, status word.
  const uint32_t mixer = MakeObject("mixer", {"Destroy", "", "", "Render"}, [this](uint32_t slot, uint32_t, PPCContext& c, uint8_t* m) {
    if (slot != 3) return;
    const uint32_t frames = uint32_t(c.r5), buffers = uint32_t(c.r6);
    for (uint32_t ch = 0; ch < uint32_t(c.r4); ++ch) {
      const uint32_t buffer = rex::Load32(m, buffers + 4 * ch);
      for (uint32_t i = 0; i < frames; ++i) {
        const bool tone = ch == 0 && playing_.load();
        rex::StoreF32(m, buffer + 4 * i, tone ? Tone(rendered_ + i) : 0.0f);
      }
    }
    if (playing_.load()) rendered_ += frames;
  });
  FakeAt(addr::kSoundMixerGet).Returns(mixer);
  on_unit_ = [this](uint32_t, uint32_t slot, PPCContext&, uint8_t*) {
    if (slot == audio_b_modules::unit_op::kStart) playing_.store(true);
  };

  // Every fake stands in the table before the worker's thread starts calling.
  Up();
  ASSERT_EQ(Run(addr::kAudioEngineAcquire), 1u);
  worker_ = Run(addr::kAudioWorkerCreate);
  ASSERT_NE(worker_, 0u);
  rex::thread::WaitForFakeSleepers(1);
  Call(addr::kAudioWorkerSetRenderCallback, {worker_, text_draw::addr::kSoundRenderCallback, mixer});
  Call(addr::kAudioWorkerStart, {worker_});
  ASSERT_TRUE(audio().Pull(4));  // what was queued before: silence
  NextTurn();
  ASSERT_TRUE(audio().Pull(3));
  const std::vector<float> before = audio().Frames().at(4);  // a copy: Frames() answers a temporary
  for (float x : before) ASSERT_EQ(x, 0.0f) << "nothing requested yet";

  ASSERT_NE(Request(1, "tone"), 0u);
  Call(addr::kSoundLayerUpdate);
  ASSERT_TRUE(playing_.load());
  NextTurn();
  ASSERT_TRUE(audio().Pull(3));
  uint32_t n = 0;
  for (size_t f = 7; f < 10; ++f) {
    const std::vector<float> frame = audio().Frames().at(f);
    ASSERT_EQ(frame.size(), 6u * 256u);
    for (uint32_t i = 0; i < 256; ++i, ++n) ASSERT_EQ(frame[i], Tone(n)) << f << " " << i;
    for (uint32_t i = 256; i < frame.size(); ++i) ASSERT_EQ(frame[i], 0.0f);
  }
  EXPECT_GT(std::fabs(Tone(7)), 0.01f);
}

}  // namespace
}  // namespace game::sound::testing
