// A file player end to end on the file system: a sound instance's parameters make the player through
// the source factory, its region stream reads the region table and then the regions of a file in the
// game data folder through a stream feeder, and the processing driver's steps pump them into the
// voice's queue, which the test empties as the render side does.
#include <string>

#include "game/audio_b_files/testing/files_test.h"
#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_processing/layouts.h"
#include "game/sound_b_engine/addresses.h"
#include "rex/testing/oracle.h"

namespace game::sound_b_processing {
namespace {

class FilePlayerFilesTest : public audio_b_files::testing::FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    ASSERT_EQ(StartFs(kKickedConfig), 0);
    Call(be::kSndBStreamingStart, {allocator()});
    const uint32_t capacities = Alloc(4);
    LayWords(capacities, {2});
    voices_ = CallR(addr::kSndBVoiceManagerCreate, {allocator(), 8, capacities, 1});
    ASSERT_NE(voices_, 0u);
    // The engine core: its enter, leave, lock and unlock do nothing here; the driver has no threads.
    const uint32_t none = addr::kSndBPlayerNoOp;
    core_ = Alloc(184);
    rex::Store32(base(), core_, NewClass({{1, none}, {2, none}, {3, none}, {4, none}}));
    rex::Store32(base(), core_ + engine_core::kAllocator, allocator());
    rex::Store32(base(), core_ + engine_core::kVoiceManager, voices_);
    driver_ = Alloc(process_driver::kSize);
    rex::Store32(base(), driver_, addr::kSndBProcessDriverClass);
    rex::Store32(base(), driver_ + process_driver::kOwner, core_);
    rex::Store32(base(), core_ + engine_core::kDriver, driver_);
    rex::StoreF32(base(), addr::kPlayerRateFactor, 2.0f);  // two bytes a sample
  }

  // The player a sound instance of `channels` channels at `rate` makes for the file `name` of the
  // group whose directory is `directory`.
  uint32_t CreatePlayer(const std::string& directory, const std::string& name, uint8_t channels, float rate) {
    const uint32_t manager = Alloc(64), instance = Alloc(32), group = Alloc(68 + 64), params = Alloc(instance_params::kSize);
    rex::Store32(base(), manager + engine_core::kManagerCore, core_);
    rex::Store32(base(), instance + engine_core::kInstanceManager, manager);
    rex::Store32(base(), group + 64, 0);  // no binder: the file system's own paths
    LayString(group + 68, directory);
    rex::FillGuest(base(), params, 0, instance_params::kSize);
    rex::Store32(base(), params + instance_params::kPlayerKind, 1);
    rex::Store32(base(), params + instance_params::kSourceKind, 2);
    rex::Store32(base(), params + instance_params::kOffset, Text(name));
    rex::Store8(base(), params + instance_params::kChannels, channels);
    rex::StoreF32(base(), params + instance_params::kValue28, rate);
    rex::Store32(base(), params + instance_params::kGroup, group);
    return CallR(addr::kSndBInstanceCreatePlayer, {instance, params});
  }

  // The render side of a voice's queue: every region the pump put in an acquired slot is read whole,
  // in slot order, and given back through the next finished slot.
  void Render(uint32_t voice, std::string& out) {
    const uint32_t q = Word(voice + voice::kQueue);
    for (;;) {
      const uint32_t a = q + voice_queue::kAcquiredAddress + 4 * read_slot_, n = q + voice_queue::kAcquiredLength + 4 * read_slot_;
      if (Word(a) == 0) return;
      out += GuestBytes(Word(a), Word(n));
      const uint32_t fa_ = q + voice_queue::kFinishedAddress + 4 * done_slot_, fn = q + voice_queue::kFinishedLength + 4 * done_slot_;
      if (Word(fa_) != 0) return;  // the pump has not taken the last one back yet
      rex::Store32(base(), fa_, Word(a));
      rex::Store32(base(), fn, Word(n));
      rex::Store32(base(), q + voice_queue::kFinishedInUse, Word(q + voice_queue::kFinishedInUse) + 1);
      rex::Store32(base(), a, 0);
      rex::Store32(base(), n, 0);
      rex::Store32(base(), q + voice_queue::kAcquiredInUse, Word(q + voice_queue::kAcquiredInUse) - 1);
      read_slot_ = (read_slot_ + 1) % voice_queue::kSlots;
      done_slot_ = (done_slot_ + 1) % voice_queue::kSlots;
    }
  }

  // The python-written file in the game data folder (the region of row `loop` repeating, -1 none)
  // and the bytes its regions give.
  std::string WriteFile(int loop) {
    const std::string expected = (root_ / "expected.bin").string();
    if (!rex::testing::RunCommand("/usr/bin/python3 " REGION_FILE " " BANK_ORACLE_DIR " " + (root_ / "game/voice.bin").string() +
                                  " " + expected + " " + std::to_string(loop))) {
      return "";
    }
    return HostRead(expected);
  }
  // Driver steps with the file servers kicked and the render side reading, until `done`.
  template <typename F>
  void Run(uint32_t voice, std::string& got, F done) {
    for (int i = 0; i < 20000 && !done(); ++i) {
      Call(addr::kSndBProcessDriverStep, {driver_});
      Call(bf::kSndBFsKickAllServers);
      Render(voice, got);
    }
  }
  // Takes the player off the driver and deletes it, then the voices and the streaming set-up.
  void Finish(uint32_t p) {
    rex::CallVirtual(ctx, base(), p, 0);
    EXPECT_EQ(Word(driver_ + process_driver::kPlayers + list::kFirst), 0u);
    Call(addr::kSndBVoiceManagerReleasePools, {voices_});
    Call(addr::kSndBVoiceManagerDelete, {voices_, 1});
    voices_ = 0;
    Call(be::kSndBStreamingFinish);
    ExpectNoLeaks();
  }

  void TearDown() override {
    if (voices_ != 0) {
      Call(addr::kSndBVoiceManagerReleasePools, {voices_});
      Call(addr::kSndBVoiceManagerDelete, {voices_, 1});
    }
    if (Word(be::kSndBBlockPoolRef) != 0) Call(be::kSndBStreamingFinish);
    FilesTest::TearDown();
  }

  uint32_t voices_ = 0, core_ = 0, driver_ = 0;
  uint32_t read_slot_ = 1, done_slot_ = 0;
};

TEST_F(FilePlayerFilesTest, TheRegionsOfAFileReachTheVoicesQueueByteForByte) {
  const std::string expected = WriteFile(-1);
  ASSERT_EQ(expected.size(), 70001u + 4097u + 123457u);
  const uint32_t p = CreatePlayer("game:\\", "voice.bin", 2, 48000.0f);
  ASSERT_NE(p, 0u);
  ASSERT_EQ(Word(driver_ + process_driver::kPlayers + list::kFirst), p + player::kLink);  // on the driver's list
  const uint32_t voice = Word(p + player::kVoice), stream = Word(p + player::kStream);
  ASSERT_NE(voice, 0u);
  ASSERT_NE(stream, 0u);
  EXPECT_EQ(Word(voice + voice::kStream), Word(p + player::kQueue));
  Call(addr::kSndBPlayerStart, {p});

  std::string got;
  Run(voice, got, [&] { return Word(stream + region_stream::kState) == region_stream::kFinished && got.size() >= expected.size(); });
  EXPECT_EQ(Word(stream + region_stream::kState), region_stream::kFinished);
  EXPECT_EQ(Word(stream + region_stream::kCount), 3u);
  EXPECT_EQ(got.size(), expected.size());
  EXPECT_TRUE(got == expected) << "the bytes differ";
  // Once the regions are back, the pump sees the stream drained.
  for (int i = 0; i < 4; ++i) {
    Call(addr::kSndBProcessDriverStep, {driver_});
    Render(voice, got);
  }
  EXPECT_EQ(Word(Word(voice + voice::kQueue) + voice_queue::kEnded), 1u);
  EXPECT_TRUE(Texts().empty()) << Texts()[0];
  Finish(p);
}

// The looping region is asked for again and again: its bytes follow each other until the stop, and
// the stream never drains.
TEST_F(FilePlayerFilesTest, ALoopingRegionReachesTheQueueAgainUntilTheStop) {
  const std::string expected = WriteFile(1);
  ASSERT_EQ(expected.size(), 70001u + 2 * 4097u);
  const uint32_t p = CreatePlayer("game:/", "voice.bin", 1, 32000.0f);
  ASSERT_NE(p, 0u);
  const uint32_t voice = Word(p + player::kVoice), stream = Word(p + player::kStream);
  Call(addr::kSndBPlayerStart, {p});
  std::string got;
  const size_t want = expected.size() + 3 * 4097;
  Run(voice, got, [&] { return got.size() >= want; });
  ASSERT_GE(got.size(), want);
  EXPECT_TRUE(got.compare(0, expected.size(), expected) == 0);
  const std::string loop = expected.substr(70001 + 4097);
  for (size_t k = 0; k < 3; ++k) EXPECT_TRUE(got.compare(expected.size() + 4097 * k, 4097, loop) == 0) << k;
  EXPECT_EQ(Word(stream + region_stream::kState), region_stream::kRunning);
  EXPECT_EQ(rex::Load8(base(), stream + region_stream::kNext), 1u);
  Call(addr::kSndBPlayerStopFeed, {p});
  Run(voice, got, [&] { return Word(p + player::kState) == player::kIdle; });
  EXPECT_EQ(Word(p + player::kState), player::kIdle);
  EXPECT_TRUE(Texts().empty()) << Texts()[0];
  Finish(p);
}

}  // namespace
}  // namespace game::sound_b_processing
