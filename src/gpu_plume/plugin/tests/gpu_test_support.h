#pragma once
// End-to-end fixture for ferrogpu: loads the built plug-in through the runtime's loader, gives it a
// ring in guest physical memory and moves the write pointer through the register window.

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ferrogpu/pm4.h"
#include "rex/filesystem.h"
#include "rex/graphics_system.h"
#include "rex/kernel.h"
#include "rex/testing/guest_test.h"

namespace ferrogpu::testing {

using Words = std::vector<uint32_t>;

constexpr uint32_t kRegisterWindow = 0x7FC80000u;
constexpr uint32_t kCallback = 0x82300000u;
constexpr uint32_t kRingWords = 0x4000;  // 64 KiB ring (size exponent 13)

inline Words Cat(std::initializer_list<Words> parts) {
  Words out;
  for (const Words& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
inline Words MemWrite(uint32_t address_word, Words values) {
  Words out{pm4::Type3(pm4::kMemWrite, uint32_t(values.size()) + 1), address_word};
  out.insert(out.end(), values.begin(), values.end());
  return out;
}
inline Words IndirectBuffer(uint32_t physical, uint32_t words) {
  return {pm4::Type3(pm4::kIndirectBuffer, 2), physical, words};
}
inline Words WaitRegMem(uint32_t control, uint32_t target, uint32_t reference, uint32_t mask,
                        uint32_t interval = 0x100) {
  return {pm4::Type3(pm4::kWaitRegMem, 5), control, target, reference, mask, interval};
}
inline Words Interrupt(uint32_t cpu_mask) { return {pm4::Type3(pm4::kInterrupt, 1), cpu_mask}; }

struct InterruptCall {
  uint32_t source, user_data, cpu;
  bool operator==(const InterruptCall&) const = default;
};

class GpuTest : public rex::testing::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    gpu_ = rex::system::LoadGpuPlugin("plume");
    ASSERT_NE(gpu_, nullptr);
  }
  void TearDown() override {
    gpu_.reset();
    GuestTest::TearDown();
  }

  // Starts the GPU with a 64 KiB ring and the read pointer written back to guest memory.
  void StartGpu() {
    ASSERT_EQ(gpu_->SetupGuestGpu(&dispatcher(), &kernel()), 0u);
    AllocPhysical(0x10000);  // physical address 0 would mean "none"
    ring_ = AllocPhysical(kRingWords * 4);
    write_back_ = AllocPhysical(0x1000);
    LayWords(write_back_, {0xFFFFFFFFu});
    gpu_->InitializeRingBuffer(Phys(ring_), 13);
    gpu_->EnableReadPointerWriteBack(Phys(write_back_), 6);
  }

  static uint32_t Phys(uint32_t address) { return address & 0x1FFFFFFFu; }

  // Lays words at the write pointer without handing them over; the ring wraps.
  void Lay(const Words& words) {
    for (uint32_t w : words) LayWords(ring_ + 4 * (wptr_++ % kRingWords), {w});
  }
  void Kick() { WriteReg(0x1C5, wptr_); }
  // Lays the words, hands them to the GPU and returns once it has drained them.
  void Submit(const Words& words) {
    Lay(words);
    Kick();
    ASSERT_TRUE(WaitForReadPointer(wptr_));
  }
  uint32_t WrittenBackReadPointer() {
    std::atomic_thread_fence(std::memory_order_acquire);
    return rex::Load32(base(), write_back_);
  }
  bool WaitForReadPointer(uint32_t value) {
    return WaitUntil([&] { return WrittenBackReadPointer() == value; });
  }

  uint32_t ReadReg(uint32_t index) {
    uint32_t v = 0;
    EXPECT_TRUE(memory().ReadMmio(kRegisterWindow + 4 * index, &v));
    return v;
  }
  void WriteReg(uint32_t index, uint32_t value) { EXPECT_TRUE(memory().WriteMmio(kRegisterWindow + 4 * index, value)); }

  // Spins (never sleeps) until the condition holds; false after ten seconds of real time.
  template <typename Pred>
  bool WaitUntil(Pred pred) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!pred()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::yield();
    }
    return true;
  }
  bool WaitForLog(const std::string& text) {
    return WaitUntil([&] { return Logged(text); });
  }
  bool LoggedPrefix(const std::string& prefix) { return CountLoggedPrefix(prefix) > 0; }
  int CountLogged(const std::string& text) {
    int n = 0;
    for (const auto& t : LogTexts()) n += t == text;
    return n;
  }
  int CountLoggedPrefix(const std::string& prefix) {
    int n = 0;
    for (const auto& t : LogTexts()) n += t.rfind(prefix, 0) == 0;
    return n;
  }

  // Registers the recording guest callback for interrupts.
  void RegisterCallback(uint32_t user_data) {
    FakeAt(kCallback).Does([this](PPCContext& c, uint8_t*) {
      const auto* thread = rex::system::XThread::GetCurrentThread();
      std::lock_guard lock(interrupts_mutex_);
      interrupts_.push_back({uint32_t(c.r3), uint32_t(c.r4), thread ? thread->active_cpu() : 99u});
    });
    gpu_->SetInterruptCallback(kCallback, user_data);
  }
  std::vector<InterruptCall> Interrupts() {
    std::lock_guard lock(interrupts_mutex_);
    return interrupts_;
  }
  size_t InterruptCount() {
    std::lock_guard lock(interrupts_mutex_);
    return interrupts_.size();
  }

  // An entry point of the loaded library, for calls the runtime never makes.
  template <typename Fn>
  static Fn Export(const char* name) {
    const auto path = rex::filesystem::GetExecutableFolder() / "libferrogpu.so";
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    return handle ? reinterpret_cast<Fn>(dlsym(handle, name)) : nullptr;
  }

  std::unique_ptr<rex::system::IGraphicsSystem> gpu_;
  uint32_t ring_ = 0;
  uint32_t write_back_ = 0;
  uint32_t wptr_ = 0;
  std::mutex interrupts_mutex_;
  std::vector<InterruptCall> interrupts_;
};

}  // namespace ferrogpu::testing
