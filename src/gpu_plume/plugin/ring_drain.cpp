// The ring drain: a thread of its own walks the ring from the read pointer to the write pointer the
// guest moved, packet by packet, then publishes the new read pointer in its register and in guest
// memory.

#include <chrono>

#include "plume_graphics_system.h"

namespace ferrogpu {

using rex::memory::RingBuffer;

namespace {

// After a stretch the drain watches the write pointer this long before it sleeps: a guest that feeds
// the ring in bursts moves it again within microseconds, and waking a sleeping thread takes longer.
constexpr auto kSpinAfterStretch = std::chrono::microseconds(20);

void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

}  // namespace

bool PlumeGraphicsSystem::SpinForWritePointer(uint32_t w) {
  const auto deadline = std::chrono::steady_clock::now() + kSpinAfterStretch;
  for (uint32_t i = 1;; ++i) {
    if (ring_.write_pointer.load(std::memory_order_acquire) != w || !running_.load(std::memory_order_relaxed)) {
      return true;
    }
    CpuRelax();
    if (i % 64 == 0 && std::chrono::steady_clock::now() >= deadline) return false;
  }
}

int PlumeGraphicsSystem::DrainLoop() {
  RingState& ring = ring_;
  bool just_drained = false;
  while (running_.load(std::memory_order_acquire)) {
    const uint32_t w = ring.write_pointer.load(std::memory_order_acquire);
    const uint32_t base = ring.base.load(std::memory_order_acquire);
    const uint32_t size = ring.size.load(std::memory_order_relaxed);
    if (w == kWritePointerNeverWritten || w == ring.read_pointer.load(std::memory_order_relaxed) || base == 0 ||
        !memory_) {
      NoteSettled(w);
      if (just_drained) {
        just_drained = false;
        if (SpinForWritePointer(w)) continue;
      }
      // The writer signals without the mutex, so a wake-up can be missed; the pointer is looked at again
      // under the mutex, which narrows that window, and the wait is bounded to 1 ms.
      std::unique_lock lock(ring.mutex);
      ring.wake.wait_for(lock, std::chrono::milliseconds(1),
                         [&] { return ring.write_pointer.load(std::memory_order_acquire) != w || !running_.load(); });
      continue;
    }
    DrainStretch(base, size, w);
    just_drained = true;
    ring.read_pointer.store(w, std::memory_order_relaxed);
    SetRegister(kRegRingReadPointer, w);
    if (packets_.packets_walked <= 7) {
      Info("ferrogpu: drained to {:08X} ({} packets walked so far)", w, packets_.packets_walked);
    }
    WriteBackReadPointer(w);
    NoteSettled(w);
  }
  // A caller waiting for the drain to settle learns that it never will.
  NoteRest();
  return 0;
}

void PlumeGraphicsSystem::NoteSettled(uint32_t w) {
  if (ring_.settled.load(std::memory_order_relaxed) == w) return;
  ring_.settled.store(w, std::memory_order_relaxed);
  NoteRest();
}

void PlumeGraphicsSystem::NoteParked(bool parked) {
  ring_.parked.store(parked, std::memory_order_relaxed);
  NoteRest();
}

// Without waiters the announcement is an atomic add: the wake-up is made only when someone waits.
void PlumeGraphicsSystem::NoteRest() {
  ring_.rests.fetch_add(1, std::memory_order_release);
  ring_.rests.notify_all();
}

bool PlumeGraphicsSystem::WaitSettled(uint32_t write_pointer) {
  for (;;) {
    const uint32_t rests = ring_.rests.load(std::memory_order_acquire);
    if (ring_.settled.load(std::memory_order_relaxed) == write_pointer) return true;
    if (ring_.parked.load(std::memory_order_relaxed) || !running_.load(std::memory_order_acquire)) return false;
    ring_.rests.wait(rests, std::memory_order_acquire);
  }
}

void PlumeGraphicsSystem::DrainStretch(uint32_t base, uint32_t size, uint32_t w) {
  uint8_t* host = size >= 4 ? PhysicalRange(base & kPhysicalMask, size) : nullptr;
  if (!host) {
    if (FirstReport(Fault::kRing)) {
      Warn("ferrogpu: ring buffer at {:08X} ({} bytes) lies outside guest memory -- its packets are dropped", base,
           size);
    }
    return;
  }
  PacketReader reader{RingBuffer(host, size), 0};
  reader.ring.set_read_offset(ring_.read_pointer.load(std::memory_order_relaxed) * 4);
  reader.ring.set_write_offset(w * 4);
  reader.available = reader.ring.read_count();
  while (reader.available >= 4 && running_.load(std::memory_order_relaxed)) {
    if (!RunContiguous(reader, true)) break;
    if (reader.available < 4 || !running_.load(std::memory_order_relaxed)) break;
    // A packet across the ring's end, or one the write pointer cuts short.
    if (!ExecutePacket(reader)) break;
    ring_.current_read_pointer = reader.ring.read_offset() / 4;
  }
}

void PlumeGraphicsSystem::WriteBackReadPointer(uint32_t value) {
  if (const uint32_t address = ring_.write_back_address.load(std::memory_order_relaxed)) {
    StoreBigEndian(address, value);
  }
}

void PlumeGraphicsSystem::PublishProgress() {
  if (ring_.current_read_pointer == ring_.published_read_pointer) return;
  ring_.published_read_pointer = ring_.current_read_pointer;
  SetRegister(kRegRingReadPointer, ring_.current_read_pointer);
  WriteBackReadPointer(ring_.current_read_pointer);
}

}  // namespace ferrogpu
