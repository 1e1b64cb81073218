// The GPU register window: reads answer the register file or a fixed or computed value and are counted
// to expose guest spin loops; writes move the ring write pointer, set the wait latch, and write the
// scratch registers back to guest memory when the guest has asked for it.

#include <algorithm>

#include "plume_graphics_system.h"
#include "rex/xboxkrnl_video.h"

namespace ferrogpu {

namespace {

// Carries a guest access from its byte address to a 14-bit register index, then to a handler on
// the object passed as context. Apart from the ring write pointer, which wakes the drain thread,
// OnWrite hands writes to WritePacketRegister. The read counts are atomics that OnRead raises and
// MostReadRegisters later ranks, so the ranking needs no lock but is only a rough snapshot while
// the guest keeps reading.
rex::kernel::xboxkrnl::X_VIDEO_MODE QueryVideoMode() {
  rex::kernel::xboxkrnl::X_VIDEO_MODE mode{};
  rex::kernel::xboxkrnl::VdQueryVideoMode(&mode);
  return mode;
}

}  // namespace

RegisterFile::RegisterFile() : read_counts(new std::atomic<uint32_t>[kRegisterCount]) {
  for (auto& r : values) r.store(0, std::memory_order_relaxed);
  for (uint32_t i = 0; i < kRegisterCount; ++i) read_counts[i].store(0, std::memory_order_relaxed);
}

// Dropping the two byte bits and keeping 14 bits removes the window's base: 0x7FC80714 gives index
// 0x01C5.
uint32_t PlumeGraphicsSystem::ReadRegister(PPCContext*, void* context, uint32_t address) {
  return static_cast<PlumeGraphicsSystem*>(context)->OnRead((address >> 2) & 0x3FFF);
}

void PlumeGraphicsSystem::WriteRegister(PPCContext*, void* context, uint32_t address, uint32_t value) {
  static_cast<PlumeGraphicsSystem*>(context)->OnWrite((address >> 2) & 0x3FFF, value);
}

uint32_t PlumeGraphicsSystem::OnRead(uint32_t index) {
  // fetch_add returns the old count, so the sum equals 2000 on one read of each register and the
  // warning doesn't repeat on every later read. The logged value is the stored one, even where the
  // switch below answers something else.
  if (registers_.read_counts[index].fetch_add(1, std::memory_order_relaxed) + 1 == 2000) {
    Warn("ferrogpu: guest has read register {:04X} 2000 times (value {:08X}) -- it is probably spinning on it", index,
         Register(index));
  }
  switch (index) {
    case kRegChipId: return 0x08100748u;
    case kRegChipRevision: return 0x0000200Eu;
    case kRegDisplayHeight: {
      const auto mode = QueryVideoMode();
      return std::min(rex::LoadBE32(&mode.display_height), 0xFFFu);
    }
    case kRegDisplayReady: return 1;
    case kRegDisplaySize: {
      const auto mode = QueryVideoMode();
      // Width goes in the upper half and height in the lower, each capped at 12 bits: 1280 by 720
      // reads as 0x050002D0. The mode's fields are big-endian, hence the loads.
      return std::min(rex::LoadBE32(&mode.display_width), 0xFFFu) << 16 |
             std::min(rex::LoadBE32(&mode.display_height), 0xFFFu);
    }
    default: return Register(index);
  }
}

void PlumeGraphicsSystem::OnWrite(uint32_t index, uint32_t value) {
  if (index != kRegRingWritePointer) {
    WritePacketRegister(index, value);
    return;
  }
  if (registers_.write_pointer_writes.fetch_add(1, std::memory_order_relaxed) < 4) {
    Info("ferrogpu: guest set the ring write pointer to {:08X}", value);
  }
  // The register is stored first, so a packet the drain runs at once may still overwrite it.
  SetRegister(kRegRingWritePointer, value);
  ring_.write_pointer.exchange(value);
  // Notified without the ring mutex, so the drain can miss it; its wait ends after 1 ms anyway and
  // it looks at the pointer again.
  ring_.wake.notify_one();
}

void PlumeGraphicsSystem::WriteSpecialRegister(uint32_t index, uint32_t value) {
  if (index == kRegWaitLatch) {
    // Bit 31 is set on every write, so writing 0 reads back as 0x80000000.
    SetRegister(index, value | 0x80000000u);
    return;
  }
  SetRegister(index, value);
  // Any index but the latch is taken as a scratch register, so callers must pass no other; n must
  // stay below 32 for the shift.
  const uint32_t n = index - kRegScratch0;
  if (!(Register(kRegScratchMask) >> n & 1)) return;
  // Scratch registers lie one word apart in guest memory: n = 3 lands 12 bytes past the base. With
  // its mask bit clear, a register keeps its value but memory is untouched.
  const uint32_t target = Register(kRegScratchAddress) + 4 * n;
  StoreBigEndian(target, value);
  if (registers_.scratch_write_backs.fetch_add(1, std::memory_order_relaxed) < 8) {
    Warn("ferrogpu: scratch writeback -- reg {} value {:08X} -> phys {:08X}", n, value, target);
  }
  const uint64_t vblanks = interrupts_.vblanks_delivered.load(std::memory_order_relaxed);
  if (n == 1 && vblanks < 2400 && registers_.latch_messages.load(std::memory_order_relaxed) < 80) {
    registers_.latch_messages.fetch_add(1, std::memory_order_relaxed);
    Warn("ferrogpu: latch reg1 {} value {:08X} at +{:.2f}ms after tick (vblank {}, {} swaps seen)",
         value ? "SET" : "stream-clear", value, MsSinceVblank(), vblanks,
         packets_.swap_counter.load(std::memory_order_relaxed));
  }
}

std::string PlumeGraphicsSystem::MostReadRegisters() const {
  struct Entry {
    uint32_t index = 0, count = 0;
  };
  std::array<Entry, 6> top{};
  for (uint32_t i = 0; i < kRegisterCount; ++i) {
    const uint32_t c = registers_.read_counts[i].load(std::memory_order_relaxed);
    if (c == 0) continue;
    for (size_t j = 0; j < top.size(); ++j) {
      // The list stays sorted by falling count: with 9, 5 and a new 7, the 5 moves down a slot,
      // the last entry drops out and 7 takes its place. The strict comparison leaves the lower
      // index first on a tie.
      if (c > top[j].count) {
        std::copy_backward(top.begin() + j, top.end() - 1, top.end());
        top[j] = {i, c};
        break;
      }
    }
  }
  std::string text;
  for (const Entry& e : top) {
    // Slots fill from the front, so the first zero count ends the list.
    if (e.count == 0) break;
    text += fmt::format("{:04X}x{} ", e.index, e.count);
  }
  return text;
}

}  // namespace ferrogpu
