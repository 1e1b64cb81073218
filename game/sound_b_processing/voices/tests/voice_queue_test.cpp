// The voice's region queue against a scripted stream, its reset and the setters of its parameter block.
#include <bit>
#include <cstring>
#include <deque>
#include <utility>

#include "voices_fixture.h"

namespace game::sound_b_processing {
namespace {

class VoiceQueueTest : public VoicesTest {
 protected:
  void SetUp() override {
    VoicesTest::SetUp();
    voice_ = NewVoice();
    ASSERT_NE(voice_, 0u);
    // The stream is only an address to compare against; every call the pump makes on it lands in
    // one of the fakes below.
    stream_ = Alloc(16);
    Set(voice_ + voice::kStream, stream_);
    // The stream hands out the scripted regions, then length 0; hand-backs and ring writes are recorded.
    FakeAt(ba::kSndBIfaceCall2).Does([this](PPCContext& c, uint8_t*) {
      EXPECT_EQ(uint32_t(c.r3), stream_);
      EXPECT_EQ(uint32_t(c.r4), 1u);
      std::pair<uint32_t, uint32_t> r{0, 0};
      // Once the script is used up the fake answers with address 0 and length 0, which ends the
      // pump's acquiring. Without that the pump would have no sign that the stream is out of
      // regions.
      if (!offers_.empty()) {
        r = offers_.front();
        offers_.pop_front();
      }
      // r6 points at the two words that receive the answer, address first and length second.
      Set(uint32_t(c.r6), r.first);
      Set(uint32_t(c.r6) + 4, r.second);
    });
    FakeAt(ba::kSndBIfaceCall3).Does([this](PPCContext& c, uint8_t*) {
      // A hand-back passes a pointer to the address and length pair in r5.
      handed_back_.push_back({Word(uint32_t(c.r5)), Word(uint32_t(c.r5) + 4)});
    });
    FakeAt(ba::kSndBIfaceRingWrite).Does([this](PPCContext& c, uint8_t*) {
      // The ring write gets the length twice, in the region and in r5, and the two must agree.
      EXPECT_EQ(Word(uint32_t(c.r4) + 4), uint32_t(c.r5));
      written_.push_back({Word(uint32_t(c.r4)), uint32_t(c.r5)});
    });
  }
  void Pump() { Call(addr::kSndBVoicePump, {voice_}); }
  // Addresses and lengths are two separate arrays of four words each, not an array of pairs.
  uint32_t Acquired(uint32_t slot) { return Word(Queue(voice_) + voice_queue::kAcquiredAddress + 4 * slot); }
  uint32_t AcquiredLength(uint32_t slot) { return Word(Queue(voice_) + voice_queue::kAcquiredLength + 4 * slot); }
  void Finished(uint32_t slot, uint32_t address, uint32_t length) {
    Set(Queue(voice_) + voice_queue::kFinishedAddress + 4 * slot, address);
    Set(Queue(voice_) + voice_queue::kFinishedLength + 4 * slot, length);
  }

  uint32_t voice_ = 0, stream_ = 0;
  std::deque<std::pair<uint32_t, uint32_t>> offers_;
  std::vector<std::pair<uint32_t, uint32_t>> handed_back_, written_;
};

TEST_F(VoiceQueueTest, AcquiresMergesAndHandsBackWhatItCannotHold) {
  // Slot 0 is the empty current slot: the first region continues nothing (0 + 0 != 0x1000), goes to 1;
  // the second continues it exactly; the third takes slot 2; the fourth slot 3.
  offers_ = {{0x1000, 0x100}, {0x1100, 0x80}, {0x2000, 0x10}, {0x3000, 0x20}};
  Pump();
  EXPECT_EQ(Acquired(1), 0x1000u);
  // 0x1000 + 0x100 = 0x1100 is where the second region starts, so it lengthens slot 1 to 0x180
  // instead of taking another slot.
  EXPECT_EQ(AcquiredLength(1), 0x180u);
  EXPECT_EQ(Acquired(2), 0x2000u);
  EXPECT_EQ(Acquired(3), 0x3000u);
  EXPECT_EQ(Word(voice_ + voice::kAcquiredSlot), 3u);
  // The count began at 1 for the empty current slot and rose with each of the three advances.
  EXPECT_EQ(Word(Queue(voice_) + voice_queue::kAcquiredInUse), 4u);
  EXPECT_TRUE(handed_back_.empty());

  // All four in use: a region that does not continue slot 3 goes back to the stream, not lost.
  offers_ = {{0x3020, 0x20}, {0x5000, 0x40}};
  Pump();
  // 0x3000 + 0x20 = 0x3020, so merging still works with all slots in use, because it needs no new
  // slot.
  EXPECT_EQ(AcquiredLength(3), 0x40u);
  ASSERT_EQ(handed_back_.size(), 1u);
  EXPECT_EQ(handed_back_[0], std::make_pair(0x5000u, 0x40u));
  EXPECT_EQ(Word(voice_ + voice::kAcquiredSlot), 3u);
}

TEST_F(VoiceQueueTest, AnOccupiedNextSlotSendsTheRegionBackAndKeepsTheCurrentSlot) {
  // The in-use count is still 1 here, so the count alone would allow an advance; the address left
  // in the next slot is what prevents it.
  Set(Queue(voice_) + voice_queue::kAcquiredAddress + 4, 0x7000);  // slot 1 still occupied
  offers_ = {{0x4000, 0x10}};
  Pump();
  ASSERT_EQ(handed_back_.size(), 1u);
  EXPECT_EQ(handed_back_[0], std::make_pair(0x4000u, 0x10u));
  EXPECT_EQ(Word(voice_ + voice::kAcquiredSlot), 0u);
  EXPECT_EQ(Word(Queue(voice_) + voice_queue::kAcquiredInUse), 1u);
}

TEST_F(VoiceQueueTest, FinishedRegionsDrainUpToAnEmptySlotAndAtMostFourRounds) {
  struct Case {
    const char* name;
    std::vector<std::pair<uint32_t, uint32_t>> slots;  // finished slots 0..3
    std::vector<std::pair<uint32_t, uint32_t>> written;
    uint32_t slot_after, in_use_after;
  };
  // A region with a length is written to the ring and its slot emptied; the queue then advances
  // only if the next slot has an address. In the first case slot 2 is empty, so the current slot
  // stays at 1 after one advance and the count falls from 5 to 4. In the third, zero lengths write
  // nothing and leave the addresses in place, so only the limit of four rounds ends the walk, back
  // at slot 0.
  const Case cases[] = {
      {"stops at the empty slot 2", {{0xA000, 0x10}, {0xB000, 0x20}, {0, 0}, {0xD000, 0x40}},
       {{0xA000, 0x10}, {0xB000, 0x20}}, 1, 4},
      {"four writes, then the emptied first slot stops it", {{0xA000, 0x10}, {0xB000, 0x20}, {0xC000, 0x30}, {0xD000, 0x40}},
       {{0xA000, 0x10}, {0xB000, 0x20}, {0xC000, 0x30}, {0xD000, 0x40}}, 3, 2},
      {"addresses without lengths: four advances, then stop", {{0xA000, 0}, {0xB000, 0}, {0xC000, 0}, {0xD000, 0}},
       {}, 0, 1},
      {"an empty current slot writes nothing", {{0, 0}, {0, 0}, {0, 0}, {0, 0}}, {}, 0, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    written_.clear();
    Set(voice_ + voice::kFinishedSlot, 0);
    // Starting at 5 leaves room for four advances to count down to 1, so each case's number of
    // advances can be read from the result.
    Set(Queue(voice_) + voice_queue::kFinishedInUse, 5);
    for (uint32_t i = 0; i < 4; ++i) Finished(i, c.slots[i].first, c.slots[i].second);
    // No regions are offered, so the acquiring half of the pump does nothing here.
    Pump();
    EXPECT_EQ(written_, c.written);
    EXPECT_EQ(Word(voice_ + voice::kFinishedSlot), c.slot_after);
    EXPECT_EQ(Word(Queue(voice_) + voice_queue::kFinishedInUse), c.in_use_after);
    for (uint32_t i = 0; i < c.written.size(); ++i) EXPECT_EQ(Word(Queue(voice_) + voice_queue::kFinishedLength + 4 * i), 0u);
  }
}

TEST_F(VoiceQueueTest, TheEndPollSetsTheEndFlagOnlyWhenSwitchedOnAndTheStreamHasEnded) {
  // The count shows that the stream is not even asked before the poll is switched on, although its
  // answer of 0 would mean that it has ended.
  auto& available = FakeAt(ba::kSndBIfaceCall5).Returns(0);
  Pump();
  EXPECT_EQ(available.count(), 0u);
  EXPECT_EQ(Word(Queue(voice_) + voice_queue::kEnded), 0u);
  Call(addr::kSndBVoiceSetEndPoll, {voice_});
  // An answer of 1 means data is still to come, so the end flag stays 0 with the poll on.
  FakeAt(ba::kSndBIfaceCall5).Returns(1);
  Pump();
  EXPECT_EQ(Word(Queue(voice_) + voice_queue::kEnded), 0u);
  FakeAt(ba::kSndBIfaceCall5).Returns(0);
  Pump();
  EXPECT_EQ(Word(Queue(voice_) + voice_queue::kEnded), 1u);
}

TEST_F(VoiceQueueTest, ResetClearsTheRecordAndStreamWordsButKeepsTheBufferWords) {
  const uint32_t queue = Queue(voice_);
  // Each word gets a value made from its own offset, so a kept word that was moved or overwritten
  // by its neighbour would be noticed.
  for (uint32_t off = 0; off < voice_queue::kUsed; off += 4) Set(queue + off, 0x11110000 + off);
  for (uint32_t off = voice::kStream; off <= voice::kEndPoll; off += 4) Set(voice_ + off, 0x2222);
  Call(addr::kSndBVoiceQueueReset, {voice_});
  for (uint32_t off = 0; off < voice_queue::kUsed; off += 4) {
    SCOPED_TRACE(off);
    uint32_t expected = 0;
    // The four words from kKept on hold the buffers' addresses and sizes. Clearing them would lose
    // blocks that are still allocated.
    if (off >= voice_queue::kKept && off < voice_queue::kKept + 16) expected = 0x11110000 + off;
    if (off == voice_queue::kAcquiredInUse || off == voice_queue::kFinishedInUse) expected = 1;
    EXPECT_EQ(Word(queue + off), expected);
  }
  for (uint32_t off : {voice::kStream, voice::kOwner, voice::kAcquiredSlot, voice::kFinishedSlot, voice::kEndPoll}) {
    EXPECT_EQ(Word(voice_ + off), 0u);
  }
  // The priority was filled along with the words around it, so its surviving value shows that the
  // reset clears chosen words and not the whole range.
  EXPECT_EQ(Word(voice_ + voice::kPriority), 0x2222u);  // not a queue word
}

// Expected bytes of the parameter block, laid by hand from host values.
struct Expected {
  uint8_t bytes[voice_params::kSize] = {};
  void Single(uint32_t off, float v) { Word(off, std::bit_cast<uint32_t>(v)); }
  void Word(uint32_t off, uint32_t v) {
    // The most significant byte comes first, whatever the host's order: 0x18C18C is laid as 00 18
    // C1 8C.
    for (int i = 0; i < 4; ++i) bytes[off + i] = uint8_t(v >> (24 - 8 * i));
  }
};

TEST_F(VoiceQueueTest, SettersWriteTheParameterBlockByteForByte) {
  const uint32_t params = Params(voice_);
  Expected e;
  // Loads the values into the floating-point argument registers from 1 upward, where the setters
  // take them as doubles.
  auto f = [this](std::initializer_list<double> values) {
    int i = 1;
    for (double v : values) ctx.fpr(i++) = v;
  };
  const double third = 1.0 / 3.0;  // rounds when narrowed to single
  f({third});
  // Only the low byte of the word argument is stored: 0x1A7 leaves 0xA7 in byte 0.
  Call(addr::kSndBVoiceSetParam04, {voice_, 0x1A7});
  e.bytes[0] = 0xA7;
  e.Single(voice_params::kParam04, float(third));
  f({-2.5});
  Call(addr::kSndBVoiceSetParam08, {voice_});
  e.Single(voice_params::kParam08, -2.5f);
  f({0.125});
  Call(addr::kSndBVoiceSetParam0C, {voice_});
  e.Single(voice_params::kParam0C, 0.125f);
  f({1e-3});
  Call(addr::kSndBVoiceSetParam10, {voice_});
  e.Single(voice_params::kParam10, float(1e-3));
  f({1, 2, 3, 4, 5, 6});
  Call(addr::kSndBVoiceSetLevels6, {voice_});
  for (int i = 0; i < 6; ++i) e.Single(voice_params::kLevels6 + 4 * i, float(i + 1));
  f({7.5, -7.5});
  Call(addr::kSndBVoiceSetParam30, {voice_});
  e.Single(voice_params::kParam30, 7.5f);
  // The second value goes to 0x38, not to the word right after the first.
  e.Single(voice_params::kParam38, -7.5f);
  f({0.25});
  // 7 is the last index the array accepts; its word lies 28 bytes in.
  Call(addr::kSndBVoiceSetArray4C, {voice_, 7});
  e.Single(voice_params::kArray4C + 28, 0.25f);
  f({0.5});
  Call(addr::kSndBVoiceSetMatrix, {voice_, 2, 5});
  // The matrix is stored in rows of 8, so row 2, column 5 is word 21, or byte 84.
  e.Single(voice_params::kMatrix + 4 * (8 * 2 + 5), 0.5f);
  f({0.75});
  Call(addr::kSndBVoiceSetArray16C, {voice_, 0});
  e.Single(voice_params::kArray16C, 0.75f);
  Call(addr::kSndBVoiceSetWord18C, {voice_, 0x18C18C});
  e.Word(voice_params::kWord18C, 0x18C18C);
  Call(addr::kSndBVoiceSetWord190, {voice_, 0x190});
  e.Word(voice_params::kWord190, 0x190);
  Call(addr::kSndBVoiceSetWord194, {voice_, 0xFFFFFFFB});
  e.Word(voice_params::kWord194, 0xFFFFFFFB);
  Call(addr::kSndBVoiceSetWord198, {voice_, 0x198});
  e.Word(voice_params::kWord198, 0x198);
  Call(addr::kSndBVoiceSetWord19C, {voice_, 0x19C});
  e.Word(voice_params::kWord19C, 0x19C);
  Call(addr::kSndBVoiceSetByte01, {voice_, 0x3FF});
  e.bytes[1] = 0xFF;
  // Comparing the whole block also catches stray writes, since creation left every byte zero and
  // Expected starts from zero as well.
  EXPECT_EQ(std::memcmp(rex::HostPtr(base(), params), e.bytes, voice_params::kSize), 0);
  // This getter returns the word that SetWord194 stored, despite the different number in its name.
  Call(addr::kSndBVoiceGetWord40, {voice_});
  EXPECT_EQ(uint32_t(Result()), 0xFFFFFFFBu);
  Call(addr::kSndBVoiceSetWord4C, {voice_, 0x4C4C});
  // This word is in the voice, not in the parameter block, so it is set after the comparison and
  // read from there.
  EXPECT_EQ(Word(voice_ + voice::kClientKey), 0x4C4Cu);
  EXPECT_TRUE(notices().empty());
}

TEST_F(VoiceQueueTest, IndexesOutsideTheArraysAreRefusedWithANotice) {
  const uint32_t params = Params(voice_);
  std::vector<uint8_t> before(voice_params::kSize);
  std::memcpy(before.data(), rex::HostPtr(base(), params), voice_params::kSize);
  // A value that is not zero, so that a write getting past the index check would change the block.
  ctx.fpr(1) = 9.0;
  Call(addr::kSndBVoiceSetArray4C, {voice_, 8});
  // The largest unsigned index is also -1 as a signed word, so the check has to hold at both ends.
  Call(addr::kSndBVoiceSetArray16C, {voice_, 0xFFFFFFFF});
  // Each matrix index is checked by itself. Row 0, column 8 would otherwise be word 8, which is
  // row 1, column 0, still inside the matrix.
  Call(addr::kSndBVoiceSetMatrix, {voice_, 0, 8});
  Call(addr::kSndBVoiceSetMatrix, {voice_, 8, 0});
  EXPECT_EQ(std::memcmp(rex::HostPtr(base(), params), before.data(), voice_params::kSize), 0);
  EXPECT_EQ(NoticeMessages(), std::vector<uint32_t>(4, addr::kMsgVoiceIndexRange));
}

}  // namespace
}  // namespace game::sound_b_processing
