/*
 * Gives the audio tests a working guest allocator, with fakes of the services built on it. SetUp
 * lays an allocator object whose class table leads to Allocate and Release, which share one arena,
 * the map of live blocks and the event list. Once a test calls UseBaseServices, a creation runs
 * from SndBNewMode1 through SndBNew and SndBAllocByMode to an allocator slot, and a deletion finds
 * its allocator in the block's last word. The block kernels, the random source and the constant
 * cells are likewise set up only when a test asks for them.
 */
#include "game/sound_b_processing/testing/sndb_kit.h"

#include "game/audio_b_base/addresses.h"
#include "game/audio_b_modules/addresses.h"
#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_processing/layouts.h"
#include "game/sound_b_engine/addresses.h"
#include "rex/dispatcher.h"

namespace game::sound_b_processing::testing {
namespace {
// Space is never reclaimed, so this bounds the sum of all blocks a test allocates, not just those
// live at once.
constexpr uint32_t kArenaSize = 8u << 20;
}  // namespace

void SndBTest::SetUp() {
  GuestTest::SetUp();
  arena_ = Alloc(kArenaSize, 16);
  arena_next_ = arena_;
  arena_end_ = arena_ + kArenaSize;
  // Slot arguments arrive as allocator in r3, size in r4, tag in r5 and alignment in r6; the tag
  // is ignored. SndBAllocByMode below passes them in this order.
  auto allocate = [this](PPCContext& c, uint8_t*) { c.r3 = Allocate(uint32_t(c.r4), uint32_t(c.r6)); };
  FakeAt(kKitAllocate).Does(allocate);
  FakeAt(kKitAllocate2).Does(allocate);
  FakeAt(kKitRelease).Does([this](PPCContext& c, uint8_t*) { Release(uint32_t(c.r4)); });
  const uint32_t table = NewClass({{ba::kAllocatorSlotAllocate, kKitAllocate},
                                   {ba::kAllocatorSlotAllocate2, kKitAllocate2},
                                   {ba::kAllocatorSlotRelease, kKitRelease}});
  // Virtual calls need only the first word of the object, the address of its class table.
  allocator_ = Alloc(16);
  rex::Store32(base(), allocator_, table);
}

uint32_t SndBTest::Allocate(uint32_t size, uint32_t alignment) {
  // Counted before the failure test, so refused requests count too. After 4 allocations,
  // FailNthAllocation(1) sets fail_at_ to 5, which the next request reaches.
  ++allocations_;
  if (fail_at_ != 0 && (allocations_ == fail_at_ || (fail_rest_ && allocations_ > fail_at_))) {
    block_events_.push_back(0);
    return 0;
  }
  const uint32_t align = alignment < 16 ? 16 : alignment;
  // Rounds up with a mask, so the alignment must be a power of two: from 0x1010 with alignment 32,
  // the block starts at 0x1020.
  const uint32_t block = (arena_next_ + align - 1) & ~(align - 1);
  if (size > arena_end_ - block) {
    ADD_FAILURE() << "the kit's allocator arena is exhausted";
    return 0;
  }
  // A block of 0 bytes still takes 16, so that no address is handed out twice.
  arena_next_ = block + (size == 0 ? 16 : (size + 15) & ~15u);
  rex::FillGuest(base(), block, 0xCD, size);
  live_[block] = size;
  block_events_.push_back(int64_t(block));
  return block;
}

void SndBTest::Release(uint32_t block) {
  if (block == 0) return;
  auto it = live_.find(block);
  // A second release of the same block also lands here, because the first erased its entry and the
  // address is never given to a newer block.
  if (it == live_.end()) {
    ADD_FAILURE() << "release of a block the allocator did not hand out: 0x" << std::hex << block;
    return;
  }
  // Must precede the erase, as the size is read through the iterator.
  rex::FillGuest(base(), block, 0xDD, it->second);
  live_.erase(it);
  block_events_.push_back(-int64_t(block));
  ++releases_;
}

void SndBTest::ExpectNoLeaks() const {
  for (const auto& [block, size] : live_) ADD_FAILURE() << "leaked block 0x" << std::hex << block << " of " << std::dec << size << " bytes";
}

void SndBTest::UseBaseServices() {
  // (allocator, size, tag, alignment, mode) -> block through slot 0 (mode 1) or slot 1 (mode 2).
  FakeAt(ba::kSndBAllocByMode).Does([](PPCContext& c, uint8_t* b) {
    const uint32_t mode = uint32_t(c.r7);
    // An unknown mode answers 0 without reaching the allocator, so it does not show in the
    // allocation count or the events.
    if (mode != 1 && mode != 2) {
      c.r3 = 0;
      return;
    }
    rex::CallVirtual(c, b, uint32_t(c.r3), mode == 1 ? ba::kAllocatorSlotAllocate : ba::kAllocatorSlotAllocate2,
                     {c.r4, c.r5, c.r6});
  });
  // (size, allocator, mode, tag, alignment) -> zero-filled size + 4 bytes, the allocator in the last word.
  FakeAt(ba::kSndBNew).Does([](PPCContext& c, uint8_t* b) {
    // Copied out first because the nested call reuses the registers.
    const uint32_t size = uint32_t(c.r3), alloc = uint32_t(c.r4);
    // The extra word holds the allocator: a request for 52 bytes asks for 56 and stores it at +52.
    // live_blocks therefore shows sizes 4 larger than the caller's.
    const uint32_t block = uint32_t(rex::CallGuest(c, b, ba::kSndBAllocByMode, {alloc, size + 4, c.r6, c.r7, c.r5}));
    if (block != 0) {
      rex::FillGuest(b, block, 0, size + 4);
      rex::Store32(b, block + size, alloc);
    }
    c.r3 = block;
  });
  FakeAt(ba::kSndBNewMode1).Does([](PPCContext& c, uint8_t* b) {
    rex::CallGuest(c, b, ba::kSndBNew, {c.r3, c.r4, 1, c.r5, c.r6});
  });
  FakeAt(ba::kSndBDelete).Does([](PPCContext& c, uint8_t* b) {
    const uint32_t block = uint32_t(c.r3);
    if (block == 0) return;
    // The size given to the delete must equal the one given to SndBNew, since it locates the
    // allocator word. The word is read before the release fills the block with 0xDD.
    const uint32_t alloc = rex::Load32(b, block + uint32_t(c.r4));
    rex::CallVirtual(c, b, alloc, ba::kAllocatorSlotRelease, {block});
  });
  FakeAt(bm::kSndBListCreate).Does([](PPCContext& c, uint8_t* b) {
    const uint32_t block = uint32_t(rex::CallGuest(c, b, ba::kSndBNewMode1, {12, c.r3, bm::kSndBListCreateTag, 4}));
    if (block == 0) rex::CallGuest(c, b, ba::kSndBReportCode, {0, bm::kMsgListCreateNoMemory, uint64_t(int64_t(-3))});
    // Set after the report call, so the caller gets the block or 0 whatever the report left in r3.
    c.r3 = block;
  });
  // The word count says how many registers from r5 on are kept; a report keeps one, its code, so
  // -3 is recorded as 0xFFFFFFFD.
  auto record = [this](uint32_t words, bool report) {
    return [this, words, report](PPCContext& c, uint8_t*) {
      Notice n{uint32_t(c.r3), uint32_t(c.r4), {}, report};
      if (words > 0) n.words.push_back(uint32_t(c.r5));
      if (words > 1) n.words.push_back(uint32_t(c.r6));
      notices_.push_back(n);
    };
  };
  FakeAt(ba::kSndBNotify0).Does(record(0, false));
  FakeAt(ba::kSndBNotify1).Does(record(1, false));
  FakeAt(ba::kSndBNotify2).Does(record(2, false));
  FakeAt(ba::kSndBReportCode).Does(record(1, true));
}

std::vector<uint32_t> SndBTest::NoticeMessages() const {
  std::vector<uint32_t> out;
  for (const Notice& n : notices_) out.push_back(n.message);
  return out;
}

void SndBTest::LayClass(uint32_t table, std::initializer_list<std::pair<uint32_t, uint32_t>> slots) {
  uint32_t count = 0;
  // The table reaches up to the highest slot named, and gaps become 0: slots 0, 1 and 3 give four
  // words with slot 2 zero.
  for (const auto& [slot, fn] : slots) count = std::max(count, slot + 1);
  for (uint32_t i = 0; i < count; ++i) rex::Store32(base(), table + 4 * i, 0);
  for (const auto& [slot, fn] : slots) rex::Store32(base(), table + 4 * slot, fn);
}

rex::testing::Fake& SndBTest::UseBlockKernels() {
  rex::testing::Fake& clear = FakeAt(bm::kSndBBlockKernel12).Does([](PPCContext& c, uint8_t* b) {
    const uint32_t set = uint32_t(c.r3);
    for (uint32_t i = 0; i < rex::Load32(b, set + channel_set::kBufferCount) && i < channel_set::kMaxBuffers; ++i) {
      rex::FillGuest(b, rex::Load32(b, set + channel_set::kBuffers + 4 * i), 0, 4 * rex::Load32(b, set + channel_set::kSampleCount));
      rex::Store8(b, set + channel_set::kPresence + i, 0);
    }
  });
  FakeAt(bm::kSndBBlockKernel13).Does([](PPCContext& c, uint8_t* b) {
    for (uint32_t k = 0; k < uint32_t(c.r5); ++k) {
      const uint32_t d = uint32_t(c.r3) + 4 * k;
      rex::StoreF32(b, d, rex::LoadF32(b, d) + rex::LoadF32(b, uint32_t(c.r4) + 4 * k));
    }
  });
  return clear;
}

uint32_t SndBTest::NewClass(std::initializer_list<std::pair<uint32_t, uint32_t>> slots) {
  uint32_t count = 0;
  for (const auto& [slot, fn] : slots) count = std::max(count, slot + 1);
  // An empty list still gets one word, so the class has an address of its own.
  const uint32_t table = Alloc(4 * std::max(count, 1u));
  LayClass(table, slots);
  return table;
}

void SndBTest::ScriptRandom(std::vector<int32_t> values, uint32_t limit) {
  random_values_ = std::move(values);
  random_next_ = 0;
  random_limits_.clear();
  // The record is made once and kept; later calls rewrite its function and limit in place.
  if (random_record_ == 0) random_record_ = Alloc(8);
  rex::Store32(base(), random_record_, kKitRandom);
  rex::Store32(base(), random_record_ + 4, limit);
  FakeAt(sound_b_engine::addr::kSndBRandomSource).Returns(random_record_);
  FakeAt(kKitRandom).Does([this](PPCContext& c, uint8_t*) {
    random_limits_.push_back(uint32_t(c.r3));
    if (random_values_.empty()) {
      c.r3 = 0;
      return;
    }
    // Stays on the last value once the script runs out: {5, 9} answers 5, 9, 9 and so on.
    const size_t i = std::min(random_next_, random_values_.size() - 1);
    ++random_next_;
    c.r3 = uint32_t(random_values_[i]);
  });
}

void SndBTest::LayVector(uint32_t address, float a, float b, float c, float d) {
  const float v[4] = {a, b, c, d};
  for (uint32_t i = 0; i < 4; ++i) rex::StoreF32(base(), address + 4 * i, v[i]);
}

// Library code loads these constants from guest memory, as Evaluate does for a curve without
// points, so the cells must be laid before such code runs.
void SndBTest::LayUnitCells() {
  LaySingle(addr::kZeroF, 0.0f);
  LaySingle(addr::kOneF, 1.0f);
  LaySingle(addr::kMinusOneF, -1.0f);
}

}  // namespace game::sound_b_processing::testing
