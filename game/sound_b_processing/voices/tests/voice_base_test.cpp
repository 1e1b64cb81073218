// The voice's creation and records, its two buffers and the run requests in its control word.
#include "voices_fixture.h"

namespace game::sound_b_processing {
namespace {

using VoiceBaseTest = VoicesTest;

TEST_F(VoiceBaseTest, CreationLaysTheVoiceOnOwnedRecordsWithAResetQueue) {
  const uint32_t voice = NewVoice(7);
  ASSERT_NE(voice, 0u);
  EXPECT_EQ(Word(voice), addr::kSndBVoiceClass);
  EXPECT_EQ(Word(voice + voice_base::kAllocator), allocator());
  EXPECT_EQ(Word(voice + voice_base::kOwnsRecords), 1u);
  EXPECT_EQ(Word(voice + voice::kPoolNumber), 7u);
  // Both counts start at 1 because the current slot is counted even while it is empty.
  EXPECT_EQ(Word(Queue(voice) + voice_queue::kAcquiredInUse), 1u);
  EXPECT_EQ(Word(Queue(voice) + voice_queue::kFinishedInUse), 1u);
  // The kit's map of live blocks gives each block's size by its address, so this checks the size
  // that was asked for as well as that the block exists.
  EXPECT_EQ(live_blocks().at(Queue(voice)), voice_queue::kAllocated);
  EXPECT_EQ(live_blocks().at(Params(voice)), voice_params::kSize);
  for (uint32_t off = 0; off < voice_params::kSize; off += 4) ASSERT_EQ(Word(Params(voice) + off), 0u);
  // The records go back through slot 7, the voice itself through the deleting destructor.
  Call(addr::kSndBVoiceReleaseRecords, {voice});
  // The records go first because their addresses are read from the voice, which this call frees.
  Call(addr::kSndBVoiceDelete, {voice, 1});
  ExpectNoLeaks();
}

TEST_F(VoiceBaseTest, AFailedCreationLeavesNothingAllocated) {
  // Each later failure has more to undo: with n = 3 both the voice and its queue record exist and
  // must be given back.
  for (uint32_t n = 1; n <= 3; ++n) {  // the voice, its queue record, its parameter block
    SCOPED_TRACE(n);
    ClearNotices();
    FailNthAllocation(n);
    EXPECT_EQ(NewVoice(), 0u);
    ExpectNoLeaks();
    const uint32_t messages[] = {addr::kMsgVoiceNoMemory, addr::kMsgVoiceQueueNoMemory, addr::kMsgVoiceParamsNoMemory};
    // Exactly one notice is expected, so the clean-up after the failure must not report anything
    // itself.
    EXPECT_EQ(NoticeMessages(), std::vector<uint32_t>{messages[n - 1]});
  }
}

TEST_F(VoiceBaseTest, ARenderSideObjectKeepsTheRecordsItWasGiven) {
  const uint32_t object = Alloc(voice_base::kSize);
  // The four addresses are plain markers that are never followed. An object built on given records
  // does not own them, so the allocation routine below reports success and leaves them in place.
  Call(addr::kSndBVoiceBaseConstruct, {object, allocator(), 0x1000, 0x2000, 0x3000, 0x4000});
  Call(addr::kSndBVoiceAllocRecords, {object});
  EXPECT_EQ(Result(), 1u);
  EXPECT_EQ(Word(object + voice_base::kQueue), 0x1000u);
  EXPECT_EQ(Word(object + voice_base::kParams), 0x2000u);
  const uint32_t record = Alloc(16);
  Call(addr::kSndBVoiceRecordSnapshot, {object, record});
  // The snapshot writes the four words in the order the constructor took them: 0x1000, 0x2000,
  // 0x3000, 0x4000.
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(Word(record + 4 * i), 0x1000u * (i + 1));
  // Blocks from the kit's Alloc do not count here; only requests through the allocator interface
  // do.
  EXPECT_EQ(allocations(), 0u);
}

TEST_F(VoiceBaseTest, WorkSizesFollowTheLockWorkSize) {
  Call(addr::kSndBVoiceBaseWorkSize, {4});
  EXPECT_EQ(Result(), 712u);  // 3 x (44 + 4) + 568
  Call(addr::kSndBVoiceWorkSize, {0, 0});
  EXPECT_EQ(Result(), 96u);
  Call(addr::kSndBVoiceWorkSize, {0, 3});
  // Each voice adds 48 + 88 + 712 = 848 bytes to the fixed 96, so three voices need 2640. The 712
  // is the base work size checked above, so a change there shows up here three times.
  EXPECT_EQ(Result(), 96u + 3 * (48 + 0x58 + 712));
}

TEST_F(VoiceBaseTest, BuffersAreRoundedToSixteenBytesAndNotReplaced) {
  const uint32_t voice = NewVoice();
  const struct {
    uint32_t size, bytes;
  } cases[] = {{1, 16}, {16, 16}, {17, 32}, {0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    Call(addr::kSndBVoiceAllocBuffer, {voice, allocator(), c.size, 0});
    EXPECT_EQ(Result(), 1u);
    EXPECT_EQ(Word(voice + voice_base::kBuffer0Size), c.bytes);
    // The voice and its queue record each hold the buffer's address and size, and every change
    // must reach both.
    EXPECT_EQ(Word(Queue(voice) + voice_queue::kBuffer0Size), c.bytes);
    EXPECT_EQ(Word(Queue(voice) + voice_queue::kBuffer0), Word(voice + voice_base::kBuffer0));
    if (c.bytes != 0) { EXPECT_EQ(live_blocks().at(Word(voice + voice_base::kBuffer0)), c.bytes); }
    // Freeing must also clear the address words, because an allocation for a buffer that is
    // already set is refused and the next round would fail.
    Call(addr::kSndBVoiceFreeBuffers, {voice});
    EXPECT_EQ(Word(voice + voice_base::kBuffer0), 0u);
    EXPECT_EQ(Word(Queue(voice) + voice_queue::kBuffer0), 0u);
  }
  Call(addr::kSndBVoiceAllocBuffer, {voice, allocator(), 32, 1});
  ClearNotices();
  // A second allocation is refused even though it asks for more; enlarging goes through the grow
  // routine, which can carry the contents over.
  Call(addr::kSndBVoiceAllocBuffer, {voice, allocator(), 64, 1});
  EXPECT_EQ(Result(), 0u);
  EXPECT_EQ(NoticeMessages(), std::vector<uint32_t>{addr::kMsgVoiceBuffer1Set});
  // Only indexes 0 and 1 name a buffer.
  Call(addr::kSndBVoiceAllocBuffer, {voice, allocator(), 64, 2});
  EXPECT_EQ(Result(), 0u);
}

TEST_F(VoiceBaseTest, GrowingBufferOneCopiesOrKeepsTheOldBuffer) {
  const uint32_t voice = NewVoice();
  // Buffer 1 from a second allocator interface: the old block must go back to it, not to the new one.
  const uint32_t other = Alloc(16);
  // Sharing the class word makes this a working interface over the same heap, yet one with its own
  // address, so the release below shows which of the two was used.
  Set(other, Word(allocator()));
  Call(addr::kSndBVoiceAllocBuffer, {voice, other, 32, 1});
  const uint32_t old = Word(voice + voice_base::kBuffer1);
  for (uint32_t i = 0; i < 8; ++i) Set(old + 4 * i, 0xB0000000 + i);

  const auto before = allocations();
  // The size comparison is signed, so 0x80000000 counts as less than 32. All three requests
  // succeed without touching the allocator.
  for (uint32_t size : {32u, 20u, 0x80000000u}) {  // not larger (the last is negative as a signed word)
    Call(addr::kSndBVoiceGrowBuffer1, {voice, allocator(), size});
    EXPECT_EQ(Result(), 1u);
  }
  EXPECT_EQ(allocations(), before);

  FailNthAllocation(1);
  ClearNotices();
  Call(addr::kSndBVoiceGrowBuffer1, {voice, allocator(), 64});
  EXPECT_EQ(Result(), 0u);
  // The new block is obtained before the old one is given up, so a failed growth leaves the
  // address and size in use as they were.
  EXPECT_EQ(Word(voice + voice_base::kBuffer1), old);
  EXPECT_EQ(Word(Queue(voice) + voice_queue::kBuffer1), old);
  EXPECT_EQ(Word(Queue(voice) + voice_queue::kBuffer1Size), 32u);
  EXPECT_EQ(NoticeMessages(), std::vector<uint32_t>{addr::kMsgVoiceBuffer1NoMemory});

  auto& release = FakeAt(ba::kSndBAllocatorFree);
  // The fake forwards to the interface's own release slot, so the block is really freed while the
  // arguments are recorded.
  release.Does([](PPCContext& c, uint8_t* b) {
    rex::CallVirtual(c, b, uint32_t(c.r3), ba::kAllocatorSlotRelease, {c.r4});
  });
  Call(addr::kSndBVoiceGrowBuffer1, {voice, allocator(), 64});
  EXPECT_EQ(Result(), 1u);
  const uint32_t grown = Word(Queue(voice) + voice_queue::kBuffer1);
  EXPECT_NE(grown, old);
  EXPECT_EQ(Word(Queue(voice) + voice_queue::kBuffer1Size), 64u);
  // Eight words are the whole 32 bytes of the old buffer; the upper half of the new one has no
  // promised contents.
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(Word(grown + 4 * i), 0xB0000000 + i);
  ASSERT_EQ(release.count(), 1u);
  EXPECT_EQ(release.Args()[0], std::make_pair(other, old));
  EXPECT_FALSE(live_blocks().contains(old));
}

TEST_F(VoiceBaseTest, GrowingAMissingBufferIsRefused) {
  const uint32_t voice = NewVoice();
  // Growing does not stand in for the first allocation: without a buffer 1 it returns 0 and leaves
  // a notice.
  Call(addr::kSndBVoiceGrowBuffer1, {voice, allocator(), 64});
  EXPECT_EQ(Result(), 0u);
  EXPECT_EQ(NoticeMessages(), std::vector<uint32_t>{addr::kMsgVoiceBuffer1Missing});
}

TEST_F(VoiceBaseTest, RunRequestsChangeOneBitAtATime) {
  const uint32_t voice = NewVoice();
  const uint32_t control = Queue(voice) + voice_queue::kControl;
  struct Case {
    uint32_t routine, arg, before, after;
  };
  // Bits 0x01, 0x02 and 0x04 exclude one another: a run request turns 0x86 into 0x81, clearing the
  // other two and keeping 0x80. Marking a change only adds 0x20. The held flag switches between
  // 0x08 and 0x10, and only an argument of exactly 1 selects 0x08, so 2 acts like 0.
  const Case cases[] = {
      {addr::kSndBVoiceRequestRun, 0, 0x06 | 0x80, 0x01 | 0x80},
      {addr::kSndBVoiceRequestHalt, 0, 0x05 | 0x20, 0x02 | 0x20},
      {addr::kSndBVoiceRequestStop, 0, 0x03, 0x04},
      {addr::kSndBVoiceMarkChanged, 0, 0x01, 0x21},
      {addr::kSndBVoiceSetHeldFlag, 1, 0x10, 0x08},
      {addr::kSndBVoiceSetHeldFlag, 0, 0x08, 0x10},
      {addr::kSndBVoiceSetHeldFlag, 2, 0x08 | 0x01, 0x10 | 0x01},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.routine);
    Set(control, c.before);
    Call(c.routine, {voice, c.arg});
    EXPECT_EQ(Word(control), c.after);
  }
}

TEST_F(VoiceBaseTest, BufferAccessorsReadTheQueueRecord) {
  const uint32_t voice = NewVoice();
  // 48 and 80 are already multiples of 16, so the sizes read back are the ones asked for.
  Call(addr::kSndBVoiceAllocBuffer, {voice, allocator(), 48, 0});
  Call(addr::kSndBVoiceAllocBuffer, {voice, allocator(), 80, 1});
  const std::pair<uint32_t, uint32_t> reads[] = {
      {addr::kSndBVoiceBuffer0, Word(voice + voice_base::kBuffer0)}, {addr::kSndBVoiceBuffer0Size, 48},
      {addr::kSndBVoiceBuffer1, Word(voice + voice_base::kBuffer1)}, {addr::kSndBVoiceBuffer1Size, 80}};
  for (const auto& [routine, expected] : reads) {
    Call(routine, {voice});
    EXPECT_EQ(uint32_t(Result()), expected);
  }
}

}  // namespace
}  // namespace game::sound_b_processing
