#pragma once
// Guest memory that ends directly before a page with no access. Guest memory is one big reservation,
// so a read one byte past a buffer usually lands in other guest memory and no sanitizer notices;
// with the buffer's last byte directly before a no-access page, that read faults instead. Used by
// the unit tests' fixture and by the fuzz harnesses alike, so it needs no test framework.

#include <cstdint>
#include <map>
#include <span>
#include <string_view>
#include <vector>

#include "rex/memory.h"

namespace rex::testing {

// Heaps whose pages are host pages (4 KiB), so the guard is a real no-access page on the host: the
// low virtual heap for plain guest data, the 0xE0000000 window for memory that the GPU side reaches
// by physical address. In a physical window the guard page is also no-access in the physical heap
// and in the host's view of physical memory, for code that reads physical memory directly.
inline constexpr uint32_t kGuardedVirtualHeap = 0x00010000u;
inline constexpr uint32_t kGuardedPhysicalHeap = 0xE0000000u;

class GuardedMemory {
 public:
  // How blocks get their pages. kPerBlock maps each block's pages anew and gives them back to the
  // heap when the block is freed. kKeptRange (virtual heaps only) lays blocks of up to 4 MiB
  // in a range it keeps reserved in the heap, a freed block's pages going to the next block of their
  // size, and starts that range over at every FreeAll: a block is zeroed, ends at a no-access page
  // and faults once freed until its pages are handed out again, as with kPerBlock, after FreeAll the
  // whole range is no-access, and the same allocations after a FreeAll land at the same addresses
  // whatever came before. What it saves is the mapping work of a block, which
  // dominates code that allocates hundreds of small blocks in a run (a fuzz input); where the host
  // has guard markers (BaseHeap::UseGuardMarkers), a block's pages also change between read/write
  // and no access without a change of the host mapping. Larger blocks, and blocks past the range's
  // end, are mapped per block.
  enum class Mapping { kPerBlock, kKeptRange };

  // Blocks come from the heap that holds `heap_address`; its pages must be 4 KiB.
  explicit GuardedMemory(memory::Memory& memory, uint32_t heap_address = kGuardedVirtualHeap,
                         Mapping mapping = Mapping::kPerBlock);
  ~GuardedMemory();
  GuardedMemory(const GuardedMemory&) = delete;
  GuardedMemory& operator=(const GuardedMemory&) = delete;

  // A committed, zeroed read/write block of `size` bytes whose end is the start of a no-access
  // page (a block of 0 bytes is that page's address); 0 when the heap has no room.
  uint32_t Allocate(uint32_t size);
  // Gives back the block and its guard; from then on any access to the block faults as well. False
  // for an address that is not the start of a live block.
  bool Free(uint32_t block);
  // A fresh block holding a copy of the bytes.
  uint32_t Place(std::span<const uint8_t> bytes);
  uint32_t Place(std::string_view text) {
    return Place(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  }
  // Gives back every live block.
  void FreeAll();
  size_t live_blocks() const { return live_.size(); }

 private:
  struct Pages {
    uint32_t start, guard;
  };
  void Release(const Pages& pages);
  // A block from the kept range, or 0 when it does not take the block.
  uint32_t AllocateKept(uint32_t size, uint32_t data_pages);
  bool Kept(const Pages& pages) const;
  // Sets the protection of the kept range's pages [first, first + count) that do not have it.
  bool Protect(uint32_t first, uint32_t count, uint8_t state);
  // Records a live block in a node kept from an earlier block where there is one: a harness places
  // and frees a block per chunk of its input, and a host allocation each time cost more than the rest.
  void Track(uint32_t block, const Pages& pages);

  memory::Memory& memory_;
  memory::BaseHeap* heap_;
  memory::PhysicalHeap* physical_;  // heap_ when it is a physical window
  std::map<uint32_t, Pages> live_;  // by block
  std::vector<std::map<uint32_t, Pages>::node_type> spare_;  // nodes of blocks given back
  Mapping mapping_;
  uint32_t kept_ = 0;               // start of the kept range once reserved
  bool markers_ = false;             // the range's no-access pages are guard markers
  std::vector<uint8_t> kept_state_;  // per page of the range: what its protection is now
  uint32_t next_page_ = 0;           // where the next block's pages start in the range
  std::map<uint32_t, std::vector<uint32_t>> freed_;  // freed blocks' first pages, by data pages (kept
                                                     // emptied over a FreeAll, with their room)
};

}  // namespace rex::testing
