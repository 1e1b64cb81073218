// The rewind ring's buffers (allocation, regrowth, release, failures), the profile allowance, and
// what a capture and a restore copy for each kind of snapshot.

#include <random>
#include <set>
#include <vector>

#include "game/bridges/addresses.h"
#include "game/bridges/bridges_layout.h"
#include "rewind_test.h"

namespace game::bridges::testing {
namespace {

// The order matches the order in which the ring allocates its buffers, so index 0 of a Buffers()
// result is the entity buffer and index 4 the object buffer. Tests that index the result or pair
// it with heap calls depend on this.
constexpr uint32_t kBufferFields[5] = {rewind_ring::kEntityBuffer, rewind_ring::kGlobalsBuffer, rewind_ring::kMiscBuffer, rewind_ring::kBlockBuffer,
                                       rewind_ring::kObjectBuffer};

class RewindRingTest : public RewindTest {
 protected:
  // (heap, size, tag, alignment) of each HeapAlloc call from the n-th on.
  std::vector<std::vector<uint64_t>> Allocations(size_t from = 0) {
    std::vector<std::vector<uint64_t>> out;
    for (size_t i = from; i < heap_alloc().calls().size(); ++i) {
      const auto& c = heap_alloc().calls()[i];
      out.push_back({c.r3, c.r4, c.r5, c.r6});
    }
    return out;
  }
  // Reads the five pointers as they stand now, so a test can hold one result against a later one
  // to see which buffers were kept, renewed or dropped.
  std::vector<uint32_t> Buffers() {
    std::vector<uint32_t> out;
    for (uint32_t f : kBufferFields) out.push_back(RingWord(f));
    return out;
  }
};

// Sizes are 120 slots times the record size: 536 bytes per entity (64320), 20 for the globals
// (2400), 28 for misc (3360), 100 for the block (12000) and 36 per object (4320). Course 1 picks
// the second entity count, 7, and 35 objects.
TEST_F(RewindRingTest, PrepareSizesTheBuffersByCourseAndTakesTheProfileAllowance) {
  LayWords(addr::kRewindEntityCounts, {12, 7, 9});
  Poke(emu::kCourseByte, 1, 1);
  rex::Store8(base(), options_ + 28, 13);
  // The flags, the position and the count start nonzero, so the zeros expected below can come only
  // from the preparation itself.
  for (uint32_t f : {rewind_state::kBrowsing, rewind_state::kStepForward, rewind_state::kAdvance, rewind_state::kStepBack}) SetStateByte(f, 1);
  SetRingWord(rewind_ring::kPosition, 44);
  SetRingWord(rewind_ring::kCount, 30);
  Call(addr::kRewindPrepare);
  EXPECT_EQ(Allocations(), (std::vector<std::vector<uint64_t>>{{6, 7 * 64320, addr::kRewindEntityBufferTag, 0},
                                                               {6, 2400, addr::kRewindGlobalsBufferTag, 0},
                                                               {6, 3360, addr::kRewindMiscBufferTag, 0},
                                                               {6, 12000, addr::kRewindBlockBufferTag, 0},
                                                               {6, 35 * 4320, addr::kRewindObjectBufferTag, 0}}));
  EXPECT_EQ(RingWord(rewind_ring::kEntityCount), 7u);
  EXPECT_EQ(RingWord(rewind_ring::kObjectCount), 35u);
  for (uint32_t f : {rewind_state::kBrowsing, rewind_state::kStepForward, rewind_state::kAdvance, rewind_state::kStepBack}) EXPECT_EQ(StateByte(f), 0) << f;
  EXPECT_EQ(StateByte(rewind_state::kAllowance), 13);
  EXPECT_EQ(RingWord(rewind_ring::kPosition), 0u);
  EXPECT_EQ(RingWord(rewind_ring::kCount), 0u);
  for (uint32_t b : Buffers()) EXPECT_NE(b, 0u);
}

// Only the entity and object buffers depend on the counts. A smaller setup must leave the five
// pointers alone, and a larger one must replace just these two, freeing the old block before its
// pointer is lost.
TEST_F(RewindRingTest, SetupKeepsBuffersThatFitAndRenewsOnesTooSmallForLargerCounts) {
  RingSetup(2, 10);
  const std::vector<uint32_t> first = Buffers();
  RingSetup(1, 5);  // smaller counts fit the buffers in place
  EXPECT_EQ(Buffers(), first);
  EXPECT_EQ(heap_alloc().count(), 5u);
  EXPECT_EQ(heap_free().count(), 0u);

  RingSetup(4, 35);
  EXPECT_EQ(heap_free().Args(), (std::vector<std::pair<uint32_t, uint32_t>>{{6, first[0]}, {6, first[4]}}));
  // The first setup made allocations 0 to 4 and the second made none, so the renewals begin at
  // number 5.
  EXPECT_EQ(Allocations(5), (std::vector<std::vector<uint64_t>>{{6, 4 * 64320, addr::kRewindEntityBufferTag, 0},
                                                                {6, 35 * 4320, addr::kRewindObjectBufferTag, 0}}));
  const std::vector<uint32_t> renewed = Buffers();
  EXPECT_EQ(renewed[1], first[1]);
  EXPECT_EQ(renewed[2], first[2]);
  EXPECT_EQ(renewed[3], first[3]);
  // The last slot of the larger ring lies inside its buffers (they end at a no-access page).
  SetRingWord(rewind_ring::kPosition, 119);
  // The real capture runs here. With 4 entities, slot 119 ends at (4 x 119 + 4) x 536 = 257280,
  // exactly the buffer's size, so a block kept from the smaller setup would fault.
  Call(addr::kRewindCaptureEntities, {addr::kRewindRing});
  Call(addr::kRewindCaptureObjects, {addr::kRewindRing});
  EXPECT_EQ(heap().live_blocks().at(renewed[0]), 4u * 64320u);
}

// The old block is freed although its replacement fails, so the field must become zero instead of
// keeping a pointer to freed memory. The object buffer still fits 10 objects and stays.
TEST_F(RewindRingTest, RenewalThatFailsLeavesTheBufferAbsent) {
  RingSetup(1, 10);
  const uint32_t old_entities = RingWord(rewind_ring::kEntityBuffer);
  // Allocation numbers count from 0 and the first setup used 0 to 4.
  FailHeapAllocations({5});  // the renewed entity buffer
  RingSetup(2, 10);
  EXPECT_EQ(RingWord(rewind_ring::kEntityBuffer), 0u);
  EXPECT_EQ(heap_free().Args(), (std::vector<std::pair<uint32_t, uint32_t>>{{6, old_entities}}));
  EXPECT_NE(RingWord(rewind_ring::kObjectBuffer), 0u);
}

// Releasing through both entry points shows that the second finds zeroed pointers and frees
// nothing again. The counts and the position survive, so a nonzero entity count does not mean that
// buffers exist.
TEST_F(RewindRingTest, ReleaseFreesEveryBufferOnceAndKeepsTheBookkeeping) {
  RingSetup(3, 10);
  const std::vector<uint32_t> buffers = Buffers();
  SetRingWord(rewind_ring::kPosition, 17);
  SetRingWord(rewind_ring::kCount, 9);
  Call(addr::kRewindReleaseBuffers);
  Call(addr::kRewindRingRelease, {addr::kRewindRing});
  ASSERT_EQ(heap_free().count(), 5u);
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(heap_free().calls()[i].r4, buffers[i]);
  EXPECT_EQ(Buffers(), std::vector<uint32_t>(5, 0));
  EXPECT_EQ(RingWord(rewind_ring::kEntityCount), 3u);
  EXPECT_EQ(RingWord(rewind_ring::kPosition), 17u);
  EXPECT_EQ(RingWord(rewind_ring::kCount), 9u);
  EXPECT_TRUE(heap().live_blocks().empty());
}

// The profile byte grows by one while it is below 20, and a save is requested only when it
// changed. A stored 200 is neither raised nor cut down to 20.
TEST_F(RewindRingTest, FinishEarnsOneRewindUpToTwentyAndReleases) {
  const struct {
    uint8_t stored, after;
    bool saves;
  } cases[] = {{0, 1, true}, {1, 2, true}, {19, 20, true}, {20, 20, false}, {200, 200, false}};
  for (auto c : cases) {
    SCOPED_TRACE(int(c.stored));
    // Finishing releases the buffers, so each case needs a new setup for the release check at its
    // end to mean something.
    RingSetup(1, 10);
    rex::Store8(base(), options_ + 28, c.stored);
    // The fake's call count runs on through the cases, so each one measures the difference from
    // here.
    const size_t saves = save_pending_->count();
    Call(addr::kRewindFinish);
    EXPECT_EQ(rex::Load8(base(), options_ + 28), c.after);
    EXPECT_EQ(save_pending_->count() - saves, c.saves ? 1u : 0u);
    if (c.saves) {
      EXPECT_EQ(save_pending_->calls().back().r3, 1u);
    }
    EXPECT_EQ(Buffers(), std::vector<uint32_t>(5, 0));
  }
}

// Entities and globals are captured together, so losing either buffer stops both. The misc, block
// and object copies depend on their own buffer alone, even though the block and the objects share
// one hook.
TEST_F(RewindRingTest, AbsentBufferStopsOnlyItsOwnCopies) {
  struct Case {
    const char* name;
    uint32_t failing;  // allocation number: 0 entities, 1 globals, 2 misc, 3 block, 4 objects
    bool entities, misc, block, objects;
  } cases[] = {{"entities", 0, false, true, true, true},
               {"globals", 1, false, true, true, true},
               {"misc", 2, true, false, true, true},
               {"block", 3, true, true, false, true},
               {"objects", 4, true, true, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this release the buffers of the previous case would fit, setup would allocate
    // nothing, and the chosen failure would not happen.
    Call(addr::kRewindReleaseBuffers);
    // Failures are given by running number over the whole test, so the case's index is added to
    // the allocations made so far.
    FailHeapAllocations({uint32_t(heap_alloc().count()) + c.failing});
    RingSetup(2, 3);
    auto& entity = FakeAt(addr::kEntitySnapshotCapture);
    auto& globals = FakeAt(addr::kGlobalsSnapshotCapture);
    auto& misc = FakeAt(addr::kMiscSnapshotCapture);
    const auto log = AccessorCalls({addr::kRewindSyncEntities, addr::kRewindSyncObjects, addr::kRewindSyncMisc});
    EXPECT_EQ(entity.count(), c.entities ? 2u : 0u);
    EXPECT_EQ(globals.count(), c.entities ? 1u : 0u);
    EXPECT_EQ(misc.count(), c.misc ? 1u : 0u);
    std::set<uint32_t> read;
    for (const AccessorCall& a : log) read.insert(a.address);
    // The block and object copies have no snapshot function to fake, so their first emulated field
    // stands for them: the block's first word, and offset 6 of object 0, which lies 128 bytes past
    // the object table.
    EXPECT_EQ(read.count(emu::kBlock), c.block ? 1u : 0u);
    EXPECT_EQ(read.count(kObjects + 128 + 6), c.objects ? 1u : 0u);
  }
}

// A slot holds its entities side by side, so with 3 entities slot 7 begins at record 21 and slot
// 118 at record 354. Captures use the position itself, while restores go back from it by the
// distance.
TEST_F(RewindRingTest, EntitiesComeFromEntityZeroAndTheTableIntoTheSlot) {
  RingSetup(3, 0);
  auto& capture = FakeAt(addr::kEntitySnapshotCapture);
  auto& restore = FakeAt(addr::kEntitySnapshotRestore);
  auto& globals = FakeAt(addr::kGlobalsSnapshotCapture);
  SetRingWord(rewind_ring::kPosition, 7);
  SetRingWord(rewind_ring::kDistance, 9);  // restores read slot (7 + 120 - 9) mod 120 = 118
  Call(addr::kRewindCaptureEntities, {addr::kRewindRing});
  Call(addr::kRewindRestoreEntities, {addr::kRewindRing});
  const uint32_t buffer = RingWord(rewind_ring::kEntityBuffer);
  // The factor 3 is the entity count given to the setup above and must change along with it.
  auto slot = [&](uint32_t s, uint32_t i) { return buffer + (3 * s + i) * 536; };
  using Args = std::vector<std::pair<uint32_t, uint32_t>>;
  EXPECT_EQ(capture.Args(), (Args{{slot(7, 0), Entity(0)}, {slot(7, 1), Entity(1)}, {slot(7, 2), Entity(2)}}));
  EXPECT_EQ(restore.Args(), (Args{{slot(118, 0), Entity(0)}, {slot(118, 1), Entity(1)}, {slot(118, 2), Entity(2)}}));
  // The globals have one 20-byte record per slot whatever the entity count, so slot 7 begins at
  // byte 140.
  EXPECT_EQ(globals.calls().at(0).r3, RingWord(rewind_ring::kGlobalsBuffer) + 20 * 7);
}

// Entity 0 has its own pointer and the others are found through the table, so counts of 0 and 1
// are the edges between these paths. The globals are captured even with no entity.
TEST_F(RewindRingTest, EntityCountsZeroAndOne) {
  auto& capture = FakeAt(addr::kEntitySnapshotCapture);
  auto& globals = FakeAt(addr::kGlobalsSnapshotCapture);
  RingSetup(0, 0);  // no entity at all: not even entity 0 is copied
  Call(addr::kRewindCaptureEntities, {addr::kRewindRing});
  EXPECT_EQ(capture.count(), 0u);
  EXPECT_EQ(globals.count(), 1u);
  RingSetup(1, 0);  // entity 0 only; the entity table is not read
  const auto log = AccessorCalls({addr::kRewindCaptureEntities}, {addr::kRewindRing});
  EXPECT_EQ(capture.Args(), (std::vector<std::pair<uint32_t, uint32_t>>{{RingWord(rewind_ring::kEntityBuffer), Entity(0)}}));
  for (const AccessorCall& a : log) EXPECT_NE(a.address, emu::kEntityTable);
}

// A snapshot kind's emulated fields (address, width) and the bytes of its record no field fills.
struct SnapshotKind {
  const char* name;
  uint32_t capture, restore, record_size;
  std::vector<std::pair<uint32_t, uint32_t>> fields;
  std::vector<uint32_t> gaps;
};

// Entity 0 and the misc record are reached through pointers, so their addresses come in as
// arguments. The field widths and gaps add up to the record size: 18 + 2 = 20 for the globals and
// 25 + 3 = 28 for misc.
std::vector<SnapshotKind> SnapshotKinds(uint32_t entity0, uint32_t misc) {
  return {
      {"globals", addr::kGlobalsSnapshotCapture, addr::kGlobalsSnapshotRestore, 20,
       {{0x5010CC, 4}, {0x5010D0, 4}, {0x5014B8, 1}, {0x5014B9, 1}, {0x501AC8, 4}, {0x5010C4, 4}}, {10, 11}},
      {"misc", addr::kMiscSnapshotCapture, addr::kMiscSnapshotRestore, 28,
       {{0x501747, 1}, {0x50149C, 4}, {0x5014A4, 4}, {0x5014A0, 4}, {entity0 + 20, 4}, {misc, 4}, {misc + 12, 4}},
       {1, 2, 3}},
  };
}

// Capture, scramble, restore: the fields must come back and every other byte of work RAM must keep
// its scrambled value. Checking one without the other would miss a restore that writes too much.
TEST_F(RewindRingTest, SnapshotRoundTripsRestoreExactlyTheirFields) {
  std::mt19937 rng(4);
  auto scramble = [&] {
    for (uint32_t a = emu::kWorkRamStart; a < emu::kWorkRamEnd; a += 4) {
      // The pointer words are left alone because captures and restores follow them; random values
      // there would lead away from the records laid by SetUp.
      if (a != emu::kEntity0 && a != emu::kEntityTable && a != emu::kObjectTable && a != emu::kMiscRecord) Poke(a, rng(), 4);
    }
  };
  for (const SnapshotKind& kind : SnapshotKinds(kEntity0, kMisc)) {
    SCOPED_TRACE(kind.name);
    scramble();
    const uint32_t record = Alloc(kind.record_size);
    // The fill makes unwritten bytes visible: the gaps must still read 0xA5 after the capture.
    rex::FillGuest(base(), record, 0xA5, kind.record_size);
    Call(kind.capture, {record});
    std::vector<uint32_t> values;
    for (auto [address, width] : kind.fields) values.push_back(Peek(address, width));
    for (uint32_t g : kind.gaps) EXPECT_EQ(rex::Load8(base(), record + g), 0xA5) << g;
    scramble();
    std::vector<uint8_t> before(Ram(emu::kWorkRamStart), Ram(emu::kWorkRamStart) + 0x100000);
    Call(kind.restore, {record});
    for (size_t i = 0; i < kind.fields.size(); ++i) {
      auto [address, width] = kind.fields[i];
      EXPECT_EQ(Peek(address, width), values[i]) << std::hex << address;
      // The restored bytes are copied into the earlier image, so the comparison after the loop can
      // differ only where the restore wrote outside the listed fields.
      for (uint32_t b = 0; b < width; ++b) before[address - emu::kWorkRamStart + b] = *Ram(address + b);
    }
    EXPECT_TRUE(std::equal(before.begin(), before.end(), Ram(emu::kWorkRamStart))) << "a byte outside the fields changed";
  }
}

// The block and the objects go through the ring, not a record of the test's own, so this also
// checks that capture and restore agree on the slot.
TEST_F(RewindRingTest, BlockAndObjectsRoundTrip) {
  RingSetup(1, 3);
  std::mt19937 rng(5);
  const std::vector<std::pair<uint32_t, uint32_t>> object_fields = {{6, 2},  {28, 4}, {32, 4}, {36, 4},
                                                                    {82, 2}, {84, 2}, {86, 2}, {88, 2},
                                                                    {90, 2}, {92, 4}, {108, 4}};
  std::vector<std::pair<uint32_t, uint32_t>> fields;
  // The block is 25 words, which gives the 100 bytes per slot that the block buffer is sized by.
  for (uint32_t i = 0; i < 25; ++i) fields.push_back({emu::kBlock + 4 * i, 4});
  for (uint32_t k = 0; k < 3; ++k) {
    for (auto [offset, width] : object_fields) fields.push_back({kObjects + 128 * (k + 1) + offset, width});
  }
  // The scrambled area reaches 16 bytes beyond each end of the block and one 128-byte record
  // before object 0 and after object 2, so a copy that runs over meets changed data.
  auto scramble = [&] {
    for (uint32_t a = emu::kBlock - 16; a < emu::kBlock + 116; a += 4) Poke(a, rng(), 4);
    for (uint32_t a = kObjects; a < kObjects + 128 * 5; a += 4) Poke(a, rng(), 4);
  };
  scramble();
  std::vector<uint32_t> values;
  for (auto [address, width] : fields) values.push_back(Peek(address, width));
  SetRingWord(rewind_ring::kPosition, 30);
  Call(addr::kRewindCaptureObjects, {addr::kRewindRing});
  scramble();
  std::vector<uint8_t> before(Ram(emu::kWorkRamStart), Ram(emu::kWorkRamStart) + 0x100000);
  // Position 32 with distance 2 gives slot (32 + 120 - 2) mod 120 = 30, the one captured above.
  SetRingWord(rewind_ring::kPosition, 32);
  SetRingWord(rewind_ring::kDistance, 2);
  Call(addr::kRewindRestoreObjects, {addr::kRewindRing});
  for (size_t i = 0; i < fields.size(); ++i) {
    auto [address, width] = fields[i];
    EXPECT_EQ(Peek(address, width), values[i]) << std::hex << address;
    for (uint32_t b = 0; b < width; ++b) before[address - emu::kWorkRamStart + b] = *Ram(address + b);
  }
  EXPECT_TRUE(std::equal(before.begin(), before.end(), Ram(emu::kWorkRamStart))) << "a byte outside the fields changed";
}

// A record that crosses the end of work RAM is left out whole, even if some of its fields lie
// inside. The three bad records together produce one log line.
TEST_F(RewindRingTest, RecordsOutsideWorkRamAreSkippedWholeAndLoggedOnce) {
  RingSetup(3, 3);
  auto& entity = FakeAt(addr::kEntitySnapshotCapture);
  // The entity table's stride word, object 1 and the misc record lie past the end of work RAM.
  Poke(emu::kEntityTable, emu::kWorkRamEnd - 10, 4);
  // Object 0 then spans end - 192 to end - 64 and fits, while object 1 spans end - 64 to end + 64
  // and does not.
  Poke(emu::kObjectTable, emu::kWorkRamEnd - 2 * 128 - 64, 4);
  Poke(emu::kMiscRecord, emu::kWorkRamEnd - 8, 4);
  const uint32_t misc = RingWord(rewind_ring::kMiscBuffer);
  rex::FillGuest(base(), misc, 0xA5, 28);
  const auto log = AccessorCalls({addr::kRewindSyncEntities, addr::kRewindSyncObjects, addr::kRewindSyncMisc});
  // The stride word at T + 8 straddles the end, so entities 1 and 2 cannot be located; entity 0
  // does not need the table.
  EXPECT_EQ(entity.Args(), (std::vector<std::pair<uint32_t, uint32_t>>{{RingWord(rewind_ring::kEntityBuffer), Entity(0)}}));
  uint32_t object_fields_read = 0;
  // The threshold also lies below the stride word and the misc record, so a count of exactly 11,
  // object 0's fields, shows that neither of those was read.
  for (const AccessorCall& a : log) object_fields_read += a.address >= emu::kWorkRamEnd - 2 * 128 - 64;
  EXPECT_EQ(object_fields_read, 11u) << "object 0 only";
  for (uint32_t i = 0; i < 28; ++i) EXPECT_EQ(rex::Load8(base(), misc + i), 0xA5) << i;
  EXPECT_EQ(LogTexts().size(), 1u);
}

}  // namespace
}  // namespace game::bridges::testing
