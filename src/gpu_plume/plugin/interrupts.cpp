// Interrupts: the vertical blank at the display rate and the command stream's interrupts reach the
// guest through its one registered callback; every 600 vertical blanks a health report.

#include <algorithm>
#include <charconv>
#include <exception>
#include <optional>
#include <string_view>
#include <system_error>

#include "plume_graphics_system.h"
#include "rex/env.h"
#include "rex/guest_range.h"

namespace ferrogpu {

using rex::system::XThread;

namespace {

// Decimal text as a number; text without digits gives 0.
double ParseDecimal(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value,
                                      std::chars_format::fixed | std::chars_format::scientific);
  return result.ec == std::errc{} ? value : 0;
}

// The vertical-blank rate: KV_PLUME_VBLANKHZ as a decimal number when it lies in 1 to 1000, else 60.
double VblankRate() {
  const std::optional<std::string_view> text = rex::env::Text("KV_PLUME_VBLANKHZ");
  const double value = text ? ParseDecimal(*text) : 0;
  if (value < 1 || value > 1000) return 60;
  Warn("ferrogpu: KV_PLUME_VBLANKHZ={} -- the guest paces off this 1:1, so the GAME SPEED changes with it. "
       "Diagnostic only.",
       value);
  return value;
}

}  // namespace

void PlumeGraphicsSystem::DispatchInterrupt(uint32_t source, uint32_t cpu) {
  const uint32_t callback = interrupts_.callback.load(std::memory_order_acquire);
  if (!callback || !dispatcher_) return;
  XThread* thread = XThread::GetCurrentThread();
  if (!thread) return;
  thread->SetActiveCpu(uint8_t(cpu));
  const uint64_t args[2] = {source, interrupts_.user_data.load(std::memory_order_relaxed)};
  // The callback address is the guest's; a bad one must not end the plug-in's thread.
  auto failed = [&](const char* why) {
    if (FirstReport(Fault::kCallback)) {
      Warn("ferrogpu: interrupt callback {:08X} failed: {} -- the interrupt is dropped", callback, why);
    }
  };
  try {
    dispatcher_->ExecuteInterrupt(thread->thread_state(), callback, args, 2);
  } catch (const std::exception& e) {
    failed(e.what());
    return;
  } catch (...) {
    failed("unknown exception");
    return;
  }
  if (source == 0 && (interrupts_.vblanks_delivered.fetch_add(1, std::memory_order_relaxed) + 1) % 600 == 0) {
    HealthReport();
  }
}

int PlumeGraphicsSystem::VsyncLoop() {
  const double rate = VblankRate();
  uint64_t period = uint64_t(double(rex::chrono::Clock::guest_tick_frequency()) / rate);
  if (period == 0) period = 1;
  // Catch-up after a stall is bounded to one second of vertical blanks.
  const uint64_t max_behind = std::max<uint64_t>(1, uint64_t(rate + 0.5));
  uint64_t last = rex::chrono::Clock::QueryGuestTickCount();
  while (running_.load(std::memory_order_acquire)) {
    // One reading of the clock serves both the blanks due and the next wake-up, so a move of the
    // clock while the blanks are delivered is seen on the next turn rather than slept through.
    const uint64_t host_now = rex::chrono::Clock::QueryHostTickCount();
    const uint64_t now = rex::chrono::Clock::GuestTicksAt(host_now);
    if ((now - last) / period > max_behind) {
      if (FirstReport(Fault::kVblankBehind)) {
        Warn("ferrogpu: vertical blank fell {} periods behind -- delivering one and resuming from now",
             (now - last) / period);
      }
      last = now - period;
    }
    while (now - last >= period && running_.load(std::memory_order_relaxed)) {
      interrupts_.last_vblank_ns.store(int64_t(NowNs()), std::memory_order_relaxed);
      DispatchInterrupt(0, 2);
      last += period;
    }
    rex::thread::SleepUntil(host_now + 1'000'000);
  }
  return 0;
}

double PlumeGraphicsSystem::MsSinceVblank() const {
  return double(int64_t(NowNs()) - interrupts_.last_vblank_ns.load(std::memory_order_relaxed)) / 1e6;
}

// The guest's command-stream callback looks registered when its device block names a handler.
bool PlumeGraphicsSystem::CallbackReady() const {
  uint8_t* base = memory_->virtual_membase();
  auto load = [base](uint32_t address, uint32_t* out) {
    const uint8_t* p = rex::GuestRangePointer(base, address, 4);
    if (p) *out = rex::LoadBE32(p);
    return p != nullptr;
  };
  const uint32_t user = interrupts_.user_data.load(std::memory_order_relaxed);
  uint32_t device = 0, handler = 0;
  return user != 0 && load(user + 0x2B14, &device) && device != 0 && load(device + 16, &handler) && handler != 0;
}

void PlumeGraphicsSystem::HealthReport() {
  const uint32_t rptr = ring_.read_pointer.load(std::memory_order_relaxed);
  const uint32_t wptr = ring_.write_pointer.load(std::memory_order_relaxed);
  const bool behind = wptr != rptr && wptr != kWritePointerNeverWritten;
  Warn(
      "ferrogpu: {} vblanks; {} INTERRUPT packets seen; rptr {:08X} wptr {:08X}{}; cs-callback {}; {} cs pending; "
      "WAIT parks {:.0f}ms total, {} over 1ms",
      interrupts_.vblanks_delivered.load(std::memory_order_relaxed),
      packets_.interrupt_packets.load(std::memory_order_relaxed), rptr, wptr, behind ? "  <-- WE ARE BEHIND" : "",
      CallbackReady() ? "ready" : "NOT REGISTERED", 0, packets_.total_wait_ms.load(std::memory_order_relaxed),
      packets_.long_waits.load(std::memory_order_relaxed));
  Warn("ferrogpu:   most-read registers: {}", MostReadRegisters());
}

}  // namespace ferrogpu
