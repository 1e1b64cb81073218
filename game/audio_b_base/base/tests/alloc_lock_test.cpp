/*
 * Checks how guest allocation, the counted start of the base and the recursive lock answer both
 * proper and improper calls. Each test calls guest functions by address and compares the returned
 * word, guest memory, the kit's allocation and release counts, or the notices the fixture
 * recorded. The fixture has already started the base once, so its reference count is 1 when a test
 * begins. Notices pile up over a test, which is why cases that expect an exact list clear it
 * first.
 */
#include <array>

#include "game/audio_b_base/testing/audio_b_test.h"
#include "guest/imports.h"

namespace game::audio_b_base {
namespace {

class AllocTest : public AudioBTest {};

TEST_F(AllocTest, NewZeroFillsAndKeepsTheAllocatorBehindTheObject) {
  // Size 13 gives a block of 17 bytes with the allocator word at offset 13, so that word is not
  // padded to a 4-byte boundary. Size 0 gives 4 bytes holding nothing but the word.
  for (uint32_t size : {0u, 13u}) {
    SCOPED_TRACE(size);
    const uint32_t block = CallR(addr::kSndBNew, {size, allocator(), 1, 0, 4});
    ASSERT_NE(block, 0u);
    ASSERT_EQ(live_blocks().at(block), size + 4);
    for (uint32_t i = 0; i < size; ++i) ASSERT_EQ(rex::Load8(base(), block + i), 0u);
    EXPECT_EQ(Word(block + size), allocator());
    const uint32_t releases_before = releases();
    // The size must be the one given to kSndBNew, because the allocator is found at block + size.
    Call(addr::kSndBDelete, {block, size});
    EXPECT_EQ(releases(), releases_before + 1);
  }
  ExpectNoLeaks();
  EXPECT_TRUE(Messages().empty());
}

TEST_F(AllocTest, MissingSlotsAndUnknownModesReportAndAnswerZero) {
  // This table fills just the allocate slot: mode 1 goes through it and succeeds, while mode 2 and
  // the release each need a slot that is absent and end in a notice.
  const uint32_t table = NewClass({{addr::kAllocatorSlotAllocate, sound_b_processing::testing::kKitAllocate}});
  const uint32_t half = Alloc(16);
  rex::Store32(base(), half, table);
  EXPECT_EQ(CallR(addr::kSndBNew, {8, half, 2, 0, 4}), 0u);
  EXPECT_EQ(Messages(), (std::vector<uint32_t>{addr::text::kMsgSlot1Missing}));
  EXPECT_NE(CallR(addr::kSndBNew, {8, half, 1, 0, 4}), 0u);
  // 0 and 3 lie on either side of the two valid modes. The unchanged count shows that the
  // allocator is not called at all.
  for (uint32_t mode : {0u, 3u}) {
    ClearSeen();
    const uint32_t calls = allocations();
    EXPECT_EQ(CallR(addr::kSndBAllocByMode, {allocator(), 8, 0, 4, mode}), 0u);
    EXPECT_EQ(allocations(), calls);
    EXPECT_EQ(Messages(), (std::vector<uint32_t>{addr::text::kMsgBadMode}));
  }
  ClearSeen();
  Call(addr::kSndBAllocatorFree, {half, 0x1234});
  EXPECT_EQ(Result(), 0u);
  EXPECT_EQ(Messages(), (std::vector<uint32_t>{addr::text::kMsgReleaseMissing}));
}

TEST_F(AllocTest, NewWithoutAnAllocatorReportsAnArgumentErrorAndAnswersZero) {
  // Guest address 0 is not mapped: reading an operation table there would end the process.
  for (uint32_t mode : {1u, 2u}) {
    SCOPED_TRACE(mode);
    ClearSeen();
    const uint32_t calls = allocations();
    EXPECT_EQ(CallR(addr::kSndBNew, {8, 0, mode, 0, 4}), 0u);
    EXPECT_EQ(allocations(), calls);
    const auto seen = SeenNotices();
    ASSERT_EQ(seen.size(), 1u);
    // The expected text is joined from three guest strings: the message, the separator and the
    // name of the error code.
    EXPECT_EQ(seen[0].text, rex::LoadString(base(), addr::text::kMsgNewNoAllocator) +
                                rex::LoadString(base(), addr::text::kSeparator) +
                                rex::LoadString(base(), addr::text::kCodeArgument));
  }
  ClearSeen();
  // This entry takes no mode, so the arguments after the allocator sit one register earlier than
  // for kSndBNew.
  EXPECT_EQ(CallR(addr::kSndBNewMode1, {8, 0, 0, 4}), 0u);
  EXPECT_EQ(SeenNotices().size(), 1u);
  ExpectNoLeaks();
}

TEST_F(AllocTest, WithoutAnAllocatorFreeDeleteAndAllocationReportAnArgumentErrorAndTouchNothing) {
  // Guest address 0 is not mapped: reading an operation table there would end the process. The
  // block's word behind it is the allocator a delete reads.
  const uint32_t block = CallR(addr::kSndBNew, {8, allocator(), 1, 0, 4});
  ASSERT_NE(block, 0u);
  // Clearing this word leaves the block itself intact but makes the delete case below find
  // allocator 0.
  rex::Store32(base(), block + 8, 0);
  struct Case {
    const char* name;
    uint32_t fn;
    std::array<uint64_t, 5> args;  // r3..r7; each reads what it takes
    uint32_t message;
  };
  const Case cases[] = {
      {"free", addr::kSndBAllocatorFree, {0, block}, addr::text::kMsgNoAllocator},
      {"delete", addr::kSndBDelete, {block, 8}, addr::text::kMsgDeleteNoAllocator},
      {"first allocation", addr::kSndBAllocSlot0, {0, 8, 0, 4}, addr::text::kMsgNoAllocator},
      {"second allocation", addr::kSndBAllocSlot1, {0, 8, 0, 4}, addr::text::kMsgNoAllocator},
      {"allocation by mode", addr::kSndBAllocByMode, {0, 8, 0, 4, 2}, addr::text::kMsgNoAllocator},
  };
  const std::string argument =
      rex::LoadString(base(), addr::text::kSeparator) + rex::LoadString(base(), addr::text::kCodeArgument);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearSeen();
    const uint32_t allocations_before = allocations(), releases_before = releases();
    const auto& a = c.args;
    // All five registers are loaded for every case; the zeros that fill up the shorter lists are
    // harmless extras.
    EXPECT_EQ(CallR(c.fn, {a[0], a[1], a[2], a[3], a[4]}), 0u);
    EXPECT_EQ(allocations(), allocations_before);
    EXPECT_EQ(releases(), releases_before);
    const auto seen = SeenNotices();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, rex::LoadString(base(), c.message) + argument);
  }
  EXPECT_EQ(live_blocks().count(block), 1u) << "the block stays where no allocator can take it back";
  // With the allocator word put back, an ordinary delete can release the block, which the leak
  // check needs.
  rex::Store32(base(), block + 8, allocator());
  Call(addr::kSndBDelete, {block, 8});
  ExpectNoLeaks();
}

TEST_F(AllocTest, LockWorkSizes) {
  // The size is 36 plus the alignment, with 8 as the least alignment: 7 counts as 8 and gives 44,
  // 16 gives 52, 64 gives 100. Negative values fall under the same minimum, so the argument is
  // sign-extended to 64 bits below.
  const std::pair<int32_t, uint32_t> cases[] = {{-5, 44}, {0, 44}, {4, 44}, {7, 44}, {8, 44}, {16, 52}, {64, 100}};
  for (const auto& [alignment, size] : cases) {
    EXPECT_EQ(CallR(addr::kSndBLockWorkSize, {uint64_t(int64_t(alignment))}), size) << alignment;
    EXPECT_EQ(CallR(addr::kSndBLockWorkSizeExtra, {uint64_t(int64_t(alignment))}), size + 4) << alignment;
  }
}

TEST_F(AllocTest, TheGlobalLockLivesFromTheFirstStartToTheLastFinish) {
  // SetUp started the base once.
  const uint32_t lock = Word(addr::kBaseGlobalLock);
  // The lock sits at the first 8-aligned address in its static area, so a later start finds the
  // same place again.
  EXPECT_EQ(lock, (addr::kBaseLockArea + 7) & ~7u);
  EXPECT_EQ(Word(addr::kBaseIdentification), addr::text::kLibraryId);
  // The count goes 1, 2, 1 here, so the lock must survive the first finish; the finish after that
  // brings it to 0 and clears the pointer.
  Call(addr::kSndBBaseInit);
  Call(addr::kSndBBaseFinish);
  EXPECT_EQ(Word(addr::kBaseGlobalLock), lock);
  Call(addr::kSndBBaseFinish);
  EXPECT_EQ(Word(addr::kBaseGlobalLock), 0u);
  // Finishing more often than starting drives the count below 0; the next start then creates nothing.
  Call(addr::kSndBBaseFinish);
  EXPECT_EQ(SWord(addr::kBaseReferenceCount), -1);
  // This start moves the count from -1 to 0. Only the following one, from 0 to 1, creates the
  // lock.
  Call(addr::kSndBBaseInit);
  EXPECT_EQ(Word(addr::kBaseGlobalLock), 0u);
  Call(addr::kSndBBaseInit);
  EXPECT_EQ(Word(addr::kBaseGlobalLock), lock);
  EXPECT_TRUE(Messages().empty());
}

class LockTest : public AudioBTest {};

TEST_F(LockTest, CreateClearsTheAreaAndAlignsTheLock) {
  // The offset of 4 makes the area miss an 8-byte boundary, so the lock has to move up to area +
  // 4.
  const uint32_t area = Alloc(64) + 4;
  // A non-zero fill makes the clearing visible; fresh memory might already be zero.
  rex::FillGuest(base(), area, 0xEE, 44);
  Fake& init = FakeAt(guest::kRtlInitializeCriticalSection);
  std::vector<uint8_t> at_init;
  // The snapshot is taken inside the faked initialisation, which proves the order: the area is
  // cleared before the critical section is set up, as clearing later would wipe it.
  init.Does([&](PPCContext&, uint8_t* b) {
    at_init.resize(44);
    rex::CopyFromGuest(b, area, at_init.data(), 44);
  });
  EXPECT_EQ(CallR(addr::kSndBLockCreate, {area, 44}), area + 4);
  ASSERT_EQ(init.count(), 1u);
  EXPECT_EQ(init.calls()[0].r3, area + 4);
  EXPECT_EQ(at_init, std::vector<uint8_t>(44, 0));
}

TEST_F(LockTest, DepthAndOwnerFollowEnterAndLeave) {
  const uint32_t lock = CallR(addr::kSndBLockCreate, {Alloc(48), 44});
  const uint32_t me = CallR(guest::kCurrentGuestThreadId);
  std::vector<std::pair<int32_t, uint32_t>> states;
  auto note = [&] { states.push_back({SWord(lock + lock::kDepth), Word(lock + lock::kOwner)}); };
  Call(addr::kSndBLockEnter, {lock});
  note();
  Call(addr::kSndBLockEnter, {lock});
  note();
  Call(addr::kSndBLockLeave, {lock});
  note();
  Call(addr::kSndBLockLeave, {lock});
  note();
  // The owner stays set until the outermost leave, when depth and owner both return to 0.
  EXPECT_EQ(states, (std::vector<std::pair<int32_t, uint32_t>>{{1, me}, {2, me}, {1, me}, {0, 0}}));
  // A leave without an enter is reported and leaves the depth at 0.
  Call(addr::kSndBLockLeave, {lock});
  EXPECT_EQ(SWord(lock + lock::kDepth), 0);
  EXPECT_EQ(Messages(), (std::vector<uint32_t>{addr::text::kMsgLeaveNotHeld}));
}

TEST_F(LockTest, DestroyWhileHeldReportsAndClears) {
  const uint32_t lock = CallR(addr::kSndBLockCreate, {Alloc(48), 44});
  Call(addr::kSndBLockEnter, {lock});
  Call(addr::kSndBLockDestroy, {lock});
  EXPECT_EQ(Messages(), (std::vector<uint32_t>{addr::text::kMsgLockHeldAtDestroy}));
  for (uint32_t i = 0; i < lock::kSize; i += 4) EXPECT_EQ(Word(lock + i), 0u);
  // Deleting answers 1 even for the lock just cleared, while a null address gives 0 for both
  // delete and enter.
  EXPECT_EQ(CallR(addr::kSndBCsDelete, {lock}), 1u);
  EXPECT_EQ(CallR(addr::kSndBCsDelete, {0}), 0u);
  EXPECT_EQ(CallR(addr::kSndBCsEnter, {0}), 0u);
}

TEST_F(LockTest, ExcludesOtherThreads) {
  const uint32_t lock = CallR(addr::kSndBLockCreate, {Alloc(48), 44});
  const uint32_t counter = Alloc(4);
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.push_back(OnHostThread([&](PPCContext& c) {
      for (int k = 0; k < 500; ++k) {
        // Entering twice checks that exclusion holds at depth 2 and that the inner leave does not
        // give the lock away. Each thread passes its own context, since guest registers cannot be
        // shared.
        rex::CallGuest(c, base(), addr::kSndBLockEnter, {lock});
        rex::CallGuest(c, base(), addr::kSndBLockEnter, {lock});
        // This load, add and store is not atomic, so two threads inside at once could lose an
        // update and the total would fall short of 4 * 500 = 2000.
        rex::Store32(base(), counter, rex::Load32(base(), counter) + 1);
        rex::CallGuest(c, base(), addr::kSndBLockLeave, {lock});
        rex::CallGuest(c, base(), addr::kSndBLockLeave, {lock});
      }
    }));
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(Word(counter), 2000u);
  EXPECT_EQ(SWord(lock + lock::kDepth), 0);
  EXPECT_TRUE(Messages().empty());
}

}  // namespace
}  // namespace game::audio_b_base
