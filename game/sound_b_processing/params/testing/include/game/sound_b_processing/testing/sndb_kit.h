#pragma once
// The test kit of audio library B's tests: the shared fixture plus what the library's code needs
// around it while its base services are fakes — an allocator interface with leak accounting and
// failure injection, the allocation and list-record routines on top of it, a notice recorder, a
// class-table builder, a scripted random source and cells of the image's read-only data.

#include <cstdint>
#include <initializer_list>
#include <map>
#include <utility>
#include <vector>

#include "rex/testing/guest_test.h"

namespace game::sound_b_processing::testing {

// Guest addresses of the kit's own functions (the allocator's slots, the random function): a block of
// the dispatcher's window that no subsystem uses.
constexpr uint32_t kKitWindow = 0x8FFE0000;
constexpr uint32_t kKitAllocate = kKitWindow + 0x00;
constexpr uint32_t kKitAllocate2 = kKitWindow + 0x04;
constexpr uint32_t kKitRelease = kKitWindow + 0x08;
constexpr uint32_t kKitRandom = kKitWindow + 0x10;

// One notice the library raised: its level, message address and the words after it (or the code of a
// report).
struct Notice {
  uint32_t level;
  uint32_t message;
  std::vector<uint32_t> words;
  bool report;  // raised by the report routine (words[0] is the code)
};

class SndBTest : public rex::testing::GuestTest {
 protected:
  void SetUp() override;

  // ---- allocator ----
  // A guest allocator interface (class table with slots 0, 1 and 3) over an arena of the kit; blocks
  // are 16-byte aligned, filled with 0xCD when handed out and 0xDD when released.
  uint32_t allocator() const { return allocator_; }
  // The nth allocation from now (1 = the next one) answers 0; FailAllocationsFrom fails it and all
  // after it.
  void FailNthAllocation(uint32_t n) { fail_at_ = allocations_ + n; fail_rest_ = false; }
  void FailAllocationsFrom(uint32_t n) { fail_at_ = allocations_ + n; fail_rest_ = true; }
  uint32_t allocations() const { return allocations_; }
  uint32_t releases() const { return releases_; }
  // Blocks handed out and not released: address -> size.
  const std::map<uint32_t, uint32_t>& live_blocks() const { return live_; }
  // Fails the test when blocks are still live.
  void ExpectNoLeaks() const;
  // Every allocation (+block, 0 for one refused) and release (-block) in the order they happened;
  // blocks are never handed out twice, so an address names one allocation.
  const std::vector<int64_t>& block_events() const { return block_events_; }
  void ClearBlockEvents() { block_events_.clear(); }

  // ---- base services over the allocator ----
  // Puts fakes of the base services' allocation routines (SndBNew, SndBNewMode1, SndBDelete,
  // SndBAllocByMode), of the modules' list-record creation (SndBListCreate) and of the notifier
  // (SndBNotify0/1/2, SndBReportCode) in the table, behaving as the base services do.
  void UseBaseServices();
  // Puts fakes of the modules' two block kernels in the table: the set clear (every buffer below the
  // set's count and 16 to 0.0, presence 0) and the sample add (destination += source, `count`
  // samples). Answers the set clear's fake (its calls show when a set was cleared).
  rex::testing::Fake& UseBlockKernels();
  const std::vector<Notice>& notices() const { return notices_; }
  void ClearNotices() { notices_.clear(); }
  // The messages of the recorded notices, in order.
  std::vector<uint32_t> NoticeMessages() const;

  // ---- class tables ----
  // Lays a class table at `table`: the given slots get the given guest function addresses, others 0.
  void LayClass(uint32_t table, std::initializer_list<std::pair<uint32_t, uint32_t>> slots);
  // A class table in fresh guest memory.
  uint32_t NewClass(std::initializer_list<std::pair<uint32_t, uint32_t>> slots);

  // ---- random source ----
  // Fakes the random-source routine: its record names the kit's random function, which answers the
  // scripted values in turn (the last one again once they run out); `limit` is the record's limit.
  // Forgets the limits recorded so far.
  void ScriptRandom(std::vector<int32_t> values, uint32_t limit = 32767);
  // The limits the random function was called with.
  const std::vector<uint32_t>& random_limits() const { return random_limits_; }

  // ---- read-only cells ----
  void LaySingle(uint32_t cell, float value) { rex::StoreF32(base(), cell, value); }
  void LayDouble(uint32_t cell, double value) { rex::StoreF64(base(), cell, value); }
  void LayVector(uint32_t address, float a, float b, float c, float d);
  // The library's constant cells 0.0, 1.0 and -1.0.
  void LayUnitCells();

 private:
  uint32_t Allocate(uint32_t size, uint32_t alignment);
  void Release(uint32_t block);

  uint32_t allocator_ = 0;
  uint32_t arena_ = 0, arena_next_ = 0, arena_end_ = 0;
  uint32_t allocations_ = 0, releases_ = 0;
  uint32_t fail_at_ = 0;
  bool fail_rest_ = false;
  std::map<uint32_t, uint32_t> live_;
  std::vector<int64_t> block_events_;
  std::vector<Notice> notices_;
  std::vector<int32_t> random_values_;
  size_t random_next_ = 0;
  std::vector<uint32_t> random_limits_;
  uint32_t random_record_ = 0;
};

}  // namespace game::sound_b_processing::testing
