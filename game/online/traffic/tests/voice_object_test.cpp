// The voice object over a recording engine: its operation table points at fakes that answer as a
// scripted engine would (captured-data mask, bytes per read), with the tick count faked.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "../src/traffic_internal.h"
#include "game/online/addresses.h"
#include "game/sound/addresses.h"
#include "guest/imports.h"
#include "rex/guest_access.h"
#include "rex/testing/guest_test.h"

namespace game::online::testing {
namespace {

constexpr uint32_t kSlots = 0x8FFE8000;  // the fake engine's operations, one word apart
constexpr uint64_t kPlayer = 0x0009000012345678ull;

// Builds a guest object by hand: the voice object's first word points to engine_, whose first word
// points to table_, whose 23 entries are the addresses of fakes. A voice routine that calls
// through the engine thus lands in slot_. The engine stays detached until a test calls WithEngine.
class VoiceObjectTest : public rex::testing::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    v_ = Alloc(traffic::voice::kSize, 16);
    rex::FillGuest(base(), v_, 0, traffic::voice::kSize);
    engine_ = Alloc(8, 16);
    table_ = Alloc(4 * 23, 16);
    rex::Store32(base(), engine_, table_);
    for (uint32_t s = 0; s < 23; ++s) {
      rex::Store32(base(), table_ + 4 * s, kSlots + 4 * s);
      // Each operation answers 0 unless scripted below or in a test, so an unexpected call
      // succeeds and is still counted.
      slot_[s] = &FakeAt(kSlots + 4 * s).Returns(0);
    }
    slot_[traffic::voice::kSlotCapturedMask]->Does([this](PPCContext& c, uint8_t*) { c.r3 = mask_; });
    // r6 points to a word used both ways: the room on entry, the bytes delivered on return. The
    // fill is 0xA0 plus the user number, and the count never exceeds the room offered.
    slot_[traffic::voice::kSlotReadCaptured]->Does([this](PPCContext& c, uint8_t* b) {
      const uint32_t room = rex::Load32(b, uint32_t(c.r6));
      const uint32_t n = std::min(room, captured_);
      rex::FillGuest(b, uint32_t(c.r5), uint8_t(0xA0 + c.r4), n);
      rex::Store32(b, uint32_t(c.r6), n);
      c.r3 = 0;
    });
    slot_[traffic::voice::kSlotSubmit]->Does([this](PPCContext& c, uint8_t* b) {
      const uint32_t n = rex::Load32(b, uint32_t(c.r6));
      // The bytes are copied here, while the pointer handed to the engine is valid for the call.
      submitted_.push_back({c.r4, std::vector<uint8_t>(rex::HostPtr(b, uint32_t(c.r5)), rex::HostPtr(b, uint32_t(c.r5)) + n)});
    });
    FakeAt(guest::kReadTickCount).Does([this](PPCContext& c, uint8_t*) { c.r3 = tick_; });
  }
  void WithEngine() { rex::Store32(base(), v_, engine_); }
  // Marks user u as a registered talker with `fill` bytes buffered. Flags are four bytes apart and
  // fill counts two; the buffer's contents are left as they are.
  void Talker(uint32_t u, uint32_t fill) {
    rex::Store32(base(), v_ + traffic::voice::kTalkerFlags + 4 * u, 1);
    rex::Store16(base(), v_ + traffic::voice::kFillCounts + 2 * u, uint16_t(fill));
  }
  bool LoggedPart(std::string_view part) {
    for (const auto& t : LogTexts())
      if (t.find(part) != std::string::npos) return true;
    return false;
  }
  uint32_t FillOf(uint32_t u) { return rex::Load16(base(), v_ + traffic::voice::kFillCounts + 2 * u); }
  uint32_t Pending() {
    Call(addr::kVoiceOutputPending, {v_});
    return uint32_t(Result());
  }

  struct Submitted {
    uint64_t id;
    std::vector<uint8_t> bytes;
  };
  uint32_t v_ = 0, engine_ = 0, table_ = 0;
  std::array<rex::testing::Fake*, 23> slot_{};
  uint32_t mask_ = 0, captured_ = 0, tick_ = 1000;
  std::vector<Submitted> submitted_;
};

TEST_F(VoiceObjectTest, PendingFollowsRoomFillAndTime) {
  struct Case {
    const char* what;
    // A buffer holds 420 bytes. At 380 the room is 40, so voice is pending without a read. From
    // 200, reading 94 gives 294, which isn't enough, while 95 gives 295, which is. Smaller fills
    // wait until more than 200 ms have passed: 200 doesn't send, 201 does. An empty buffer never
    // becomes pending through time alone.
    uint32_t fill, mask, captured, since_send, pending, fill_after, reads;
  } cases[] = {
      {"room 40: sent without a read", 380, 1, 100, 0, 1, 380, 0},
      {"read to 294 does not send by itself", 200, 1, 94, 0, 0, 294, 1},
      {"read to 295 sends", 200, 1, 95, 0, 1, 295, 1},
      {"10 bytes, 150 ms", 10, 0, 0, 150, 0, 10, 0},
      {"10 bytes, 200 ms", 10, 0, 0, 200, 0, 10, 0},
      {"10 bytes, 201 ms", 10, 0, 0, 201, 1, 10, 0},
      {"nothing buffered, long ago", 0, 0, 0, 5000, 0, 0, 0},
      {"an engine over-reporting its bytes is held to the room", 100, 1, 1000, 0, 1, 420, 1},
  };
  WithEngine();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Talker(0, c.fill);
    mask_ = c.mask;
    captured_ = c.captured;
    // Replaces the read fake for the rest of the test, so this case has to stay last. The engine
    // claims 5000 bytes for a room of 320, and the fill must stop at 100 + 320 = 420.
    if (std::string_view(c.what).starts_with("an engine")) {
      slot_[traffic::voice::kSlotReadCaptured]->Does([](PPCContext& x, uint8_t* b) { rex::Store32(b, uint32_t(x.r6), 5000); });
    }
    rex::Store32(base(), v_ + traffic::voice::kLastSend, 0xFFFFFF00u);  // across the tick wrap
    tick_ = 0xFFFFFF00u + c.since_send;
    const size_t reads = slot_[traffic::voice::kSlotReadCaptured]->count();
    // This call does the reading, so it has to come before the fill and read count are checked.
    EXPECT_EQ(Pending(), c.pending);
    EXPECT_EQ(FillOf(0), c.fill_after);
    EXPECT_EQ(slot_[traffic::voice::kSlotReadCaptured]->count() - reads, c.reads);
  }
}

TEST_F(VoiceObjectTest, UnregisteredUsersAreNeitherReadNorCounted) {
  WithEngine();
  rex::Store16(base(), v_ + traffic::voice::kFillCounts + 2, 50);  // user 1 holds bytes but is not a talker
  // Bit 1 stands for user 1. With captured data, 50 buffered bytes and a long-past send time, the
  // missing talker flag is what keeps the result at 0.
  mask_ = 2;
  tick_ = 100000;
  EXPECT_EQ(Pending(), 0u);
  EXPECT_EQ(slot_[traffic::voice::kSlotReadCaptured]->count(), 0u);
}

TEST_F(VoiceObjectTest, ReadPacksWholeChunksAndKeepsWhatDoesNotFit) {
  WithEngine();
  Talker(0, 60);
  Talker(1, 60);
  rex::FillGuest(base(), v_ + traffic::voice::kBuffers, 0x11, 60);
  rex::Store32(base(), v_ + traffic::voice::kLastSend, 7);
  tick_ = 500;
  const uint32_t d = Alloc(128, 16);
  Call(addr::kVoiceOutputRead, {v_, d, 100});
  // A chunk is a 3-byte header plus 60 bytes, so 63. Both users would need 126 of the 100 bytes
  // offered, so user 1's chunk is left whole for the next read instead of being split.
  EXPECT_EQ(Result(), 63u);
  EXPECT_EQ(rex::Load8(base(), d), 0u);
  EXPECT_EQ(rex::Load16(base(), d + 1), 60u);
  EXPECT_EQ(rex::Load8(base(), d + 3), 0x11u);
  EXPECT_EQ(FillOf(0), 0u);
  EXPECT_EQ(FillOf(1), 60u);
  EXPECT_EQ(rex::Load32(base(), v_ + traffic::voice::kLastSend), 7u);  // not all sent: the time stays
  Call(addr::kVoiceOutputRead, {v_, d, 100});
  EXPECT_EQ(Result(), 63u);
  EXPECT_EQ(rex::Load8(base(), d), 1u);
  // The second read empties the last buffer, so the send time moves to the current tick, 500.
  EXPECT_EQ(rex::Load32(base(), v_ + traffic::voice::kLastSend), 500u);
}

TEST_F(VoiceObjectTest, SubmitHandsEachWholeChunkToTheEngine) {
  WithEngine();
  std::vector<uint8_t> list = {0, 0, 10};
  list.insert(list.end(), 10, 0x55);
  list.insert(list.end(), {3, 0, 20});
  list.insert(list.end(), 20, 0x66);
  // Two chunks: 3 + 10 and 3 + 20 bytes. The sender's user numbers, 0 and 3, don't affect the id:
  // both chunks are submitted under the player passed in r6.
  ASSERT_EQ(list.size(), 36u);
  Call(addr::kVoiceDataSubmit, {v_, GuardedInput(list), 36, kPlayer});
  ASSERT_EQ(submitted_.size(), 2u);
  EXPECT_EQ(submitted_[0].id, kPlayer);
  EXPECT_EQ(submitted_[0].bytes, std::vector<uint8_t>(10, 0x55));
  EXPECT_EQ(submitted_[1].id, kPlayer);
  EXPECT_EQ(submitted_[1].bytes, std::vector<uint8_t>(20, 0x66));
}

TEST_F(VoiceObjectTest, SubmitStopsAtAChunkThatDoesNotFitTheList) {
  WithEngine();
  struct Case {
    const char* what;
    std::vector<uint8_t> list;
    size_t submitted;
    // A chunk before the bad one is still submitted: in the first case 4 bytes are used and the 2
    // left can't hold a header. In the last case 0x01A5 is 421, which also runs past the list, yet
    // the logged reason is the length, so that limit is checked first.
    const char* logged;
  } cases[] = {
      {"two bytes left after a chunk", {0, 0, 1, 9, 0, 0}, 1, "voice chunk header cut short"},
      {"one byte", {0}, 0, "voice chunk header cut short"},
      {"a chunk past the list", {0, 0, 5, 1, 2}, 0, "voice chunk past the list"},
      {"a chunk over 420 bytes", {0, 0x01, 0xA5}, 0, "voice chunk too long"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    submitted_.clear();
    ClearLog();
    // The list ends at a no-access page: a read past it faults.
    Call(addr::kVoiceDataSubmit, {v_, GuardedInput(c.list), c.list.size(), kPlayer});
    EXPECT_EQ(submitted_.size(), c.submitted);
    EXPECT_TRUE(LoggedPart(c.logged));
  }
  // The largest chunk accepted: 0x01A4 is 420 bytes, one less than the refused length above.
  std::vector<uint8_t> big(3 + 420, 0x77);
  big[1] = 0x01;
  big[2] = 0xA4;
  submitted_.clear();
  Call(addr::kVoiceDataSubmit, {v_, GuardedInput(big), big.size(), kPlayer});
  ASSERT_EQ(submitted_.size(), 1u);
  EXPECT_EQ(submitted_[0].bytes.size(), 420u);
}

TEST_F(VoiceObjectTest, TalkersRegisterOnceAndShutdownUnregistersEveryone) {
  WithEngine();
  Call(addr::kVoiceLocalTalkerAdd, {v_, 2});
  Call(addr::kVoiceLocalTalkerAdd, {v_, 2});
  // Adding the same user again doesn't register it twice, but its modes are set each time.
  EXPECT_EQ(slot_[traffic::voice::kSlotRegisterLocal]->count(), 1u);
  EXPECT_EQ(slot_[traffic::voice::kSlotLocalModes]->count(), 2u);
  EXPECT_EQ(rex::Load32(base(), uint32_t(slot_[traffic::voice::kSlotLocalModes]->calls()[0].r5)), 1u);  // the mode word
  EXPECT_EQ(slot_[traffic::voice::kSlotLocalModes]->calls()[0].r6, 1u);
  Call(addr::kVoiceTalkerAdd, {v_, kPlayer});
  EXPECT_EQ(slot_[traffic::voice::kSlotRegisterRemote]->calls().at(0).r4, kPlayer);
  ASSERT_EQ(slot_[traffic::voice::kSlotHeardBy]->count(), 1u);
  // The new remote talker is made audible to local user 2, the one local talker registered at this
  // point.
  EXPECT_EQ(slot_[traffic::voice::kSlotHeardBy]->calls()[0].r5, 2u);
  slot_[traffic::voice::kSlotUnregisterRemote]->Returns(0x1234);
  Call(addr::kVoiceTalkerRemove, {v_, kPlayer});
  // The engine's result is handed back unchanged, failure codes included.
  EXPECT_EQ(Result(), 0x1234u);

  // The first word is used both ways: room for 7 ids on entry, the number found on return. The ids
  // are 64-bit, so the second lies 8 bytes after the first.
  slot_[traffic::voice::kSlotListRemote]->Does([](PPCContext& c, uint8_t* b) {
    EXPECT_EQ(rex::Load32(b, uint32_t(c.r4)), 7u);
    rex::Store32(b, uint32_t(c.r4), 2);
    rex::Store64(b, uint32_t(c.r5), 11);
    rex::Store64(b, uint32_t(c.r5) + 8, 12);
  });
  // The removal above already counted once, so shutdown's two are measured from here.
  const size_t removed = slot_[traffic::voice::kSlotUnregisterRemote]->count();
  Call(addr::kVoiceObjectShutdown, {v_});
  EXPECT_EQ(slot_[traffic::voice::kSlotUnregisterRemote]->count() - removed, 2u);
  EXPECT_EQ(slot_[traffic::voice::kSlotUnregisterLocal]->calls().at(0).r4, 2u);
  EXPECT_EQ(slot_[traffic::voice::kSlotRelease]->count(), 1u);
  EXPECT_EQ(rex::Load32(base(), v_ + traffic::voice::kEngine), 0u);
  // Offset 8 is user 2's flag. Clearing it lets a later add register the user again.
  EXPECT_EQ(rex::Load32(base(), v_ + traffic::voice::kTalkerFlags + 8), 0u);
}

TEST_F(VoiceObjectTest, WithoutAnEngineNothingIsAsked) {
  // 300 buffered bytes are more than enough to be pending, so the 0 below comes from the missing
  // engine. No WithEngine call means the engine word is still 0, and each routine has to return
  // without calling through it.
  Talker(0, 300);
  mask_ = 1;
  Call(addr::kVoiceObjectShutdown, {v_});
  Call(addr::kVoiceLocalTalkerAdd, {v_, 1});
  Call(addr::kVoiceTalkerAdd, {v_, kPlayer});
  Call(addr::kVoiceDataSubmit, {v_, GuardedInput(std::vector<uint8_t>{0, 0, 1, 5}), 4, kPlayer});
  EXPECT_EQ(Pending(), 0u);
  for (auto* s : slot_) EXPECT_EQ(s->count(), 0u);
}

TEST_F(VoiceObjectTest, SetupPassesTheParameterBlock) {
  FakeAt(sound::addr::kAudioEnginePointer).Returns(0x4000);
  std::vector<uint32_t> block;
  FakeAt(guest::kVoiceEngineCreate).Does([&](PPCContext& c, uint8_t* b) {
    for (uint32_t i = 0; i < 13; ++i) block.push_back(rex::Load32(b, uint32_t(c.r3) + 4 * i));
    // Words 2 and 4 of the block are addresses, so they are replaced by the words they point to.
    // This happens inside the fake, while the caller's block is still in place.
    block[2] = rex::Load32(b, block[2]);  // the mode words, read through their addresses
    block[4] = rex::Load32(b, block[4]);
    EXPECT_EQ(c.r4, 0u);
    rex::Store32(b, uint32_t(c.r5), 0x5000);
    c.r3 = 0;
  });
  tick_ = 4321;
  Call(addr::kVoiceObjectSetup, {v_});
  // The last of the 13 words is the audio engine obtained from the faked getter.
  EXPECT_EQ(block, (std::vector<uint32_t>{7, 4, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0x4000}));
  EXPECT_EQ(rex::Load32(base(), v_ + traffic::voice::kEngine), 0x5000u);
  // The send time starts at the current tick, so the 200 ms wait is measured from setup and not
  // from tick 0.
  EXPECT_EQ(rex::Load32(base(), v_ + traffic::voice::kLastSend), 4321u);
}

}  // namespace
}  // namespace game::online::testing
