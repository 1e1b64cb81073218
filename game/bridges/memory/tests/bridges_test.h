#pragma once
// The bridges' test fixture: the emulated machine's work RAM as one flat little-endian megabyte of
// guest memory behind the work-RAM accessors, the work-RAM pointer and the bus dispatchers. Every
// access is counted by the path it took; bus accesses outside work RAM go to handlers a test sets
// (an access nobody expects fails the test), and so does an accessor given an address outside
// work RAM. Heap 6 is a guard-page heap, so a write past a buffer's end faults.

#include <cstdint>
#include <functional>
#include <set>
#include <vector>

#include "game/bridges/addresses.h"
#include "rex/testing/guest_test.h"

namespace game::bridges::testing {

struct PathCounts {
  uint64_t accessor_reads = 0, accessor_writes = 0, bus_reads = 0, bus_writes = 0, pointer_calls = 0;
  bool operator==(const PathCounts&) const = default;
};

// One accessor call: its width, the emulated address and the guest variable.
struct AccessorCall {
  bool write;
  uint32_t width, address, variable;
};

class BridgesTest : public rex::testing::GuestTest {
 protected:
  void SetUp() override;
  void TearDown() override;

 public:  // the fixture's own accessors and bus reach these as well
  // Emulated work RAM, little-endian, at its emulated addresses.
  uint32_t Peek(uint32_t address, uint32_t width) const;
  void Poke(uint32_t address, uint32_t value, uint32_t width);
  uint8_t* Ram(uint32_t address) const;  // host pointer to an emulated work-RAM byte

  // Calls a guest function and returns r3 as 32 bits.
  uint32_t Run(uint32_t address, std::initializer_list<uint64_t> args = {}) {
    Call(address, args);
    return uint32_t(Result());
  }

  // Calls each function in turn with the same arguments; the accessor calls they made.
  std::vector<AccessorCall> AccessorCalls(std::initializer_list<uint32_t> functions,
                                          std::initializer_list<uint64_t> args = {}) {
    std::vector<AccessorCall> log;
    accessor_log_ = &log;
    for (uint32_t f : functions) Call(f, args);
    accessor_log_ = nullptr;
    return log;
  }

  // Heap 6 through HeapAlloc and HeapFree, on guard pages.
  void UseRewindHeap();
  // The mode block's transfer in the state stream as a fake over a record of its own (mode word at
  // +0, parameter bytes from +4): the mode byte, then its parameter bytes, committed once all
  // arrived. Returns the record's address.
  uint32_t FakeModeTransfer();
  // The state blob written by StateBlobSave into a fresh write-mode stream (the save's result in
  // `result`), and StateBlobLoad's result on a copy of `blob` in guest memory.
  std::vector<uint8_t> SaveStateBlob(uint32_t* result = nullptr);
  uint32_t LoadStateBlob(const std::vector<uint8_t>& blob);
  // HeapAlloc calls whose 0-based number (counted over the test) is in the set return 0.
  void FailHeapAllocations(std::set<uint32_t> numbers) { failing_ = std::move(numbers); }
  rex::testing::Fake& heap_alloc() { return *heap_alloc_; }
  rex::testing::Fake& heap_free() { return *heap_free_; }
  rex::testing::FakeHeap& heap() { return *heap_; }

  uint32_t ram_ = 0;  // guest address of the flat work RAM
  PathCounts counts_;
  std::function<uint32_t(uint32_t width, uint32_t address)> other_read_;
  std::function<void(uint32_t width, uint32_t address, uint32_t value)> other_write_;
  std::vector<AccessorCall>* accessor_log_ = nullptr;  // every accessor call while set

 private:
  rex::testing::Fake* heap_alloc_ = nullptr;
  rex::testing::Fake* heap_free_ = nullptr;
  rex::testing::FakeHeap* heap_ = nullptr;
  std::set<uint32_t> failing_;
  uint32_t allocations_ = 0;
};

}  // namespace game::bridges::testing
