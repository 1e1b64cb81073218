#pragma once
// The shared test fixture: a fresh guest memory, kernel state and function table per test, a fake
// clock, captured log lines, and helpers to lay guest data, call guest functions and fake neighbours.

#include <gtest/gtest.h>
#include <spdlog/sinks/base_sink.h>

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "rex/chrono.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "rex/kernel.h"
#include "rex/logging.h"
#include "rex/runtime.h"
#include "rex/testing/capturing_audio.h"
#include "rex/testing/guarded_memory.h"

namespace rex::testing {

struct LogLine {
  std::string category;
  spdlog::level::level_enum level;
  std::string text;
};

// Collects every log line (category, level, message text) while it is installed.
class LogCapture : public spdlog::sinks::base_sink<std::mutex> {
 public:
  std::vector<LogLine> Lines();
  std::vector<std::string> Texts();
  void Clear();

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override;
  void flush_() override {}

 private:
  std::vector<LogLine> lines_;
};

// Registers of one call seen by a fake.
struct FakeCall {
  uint64_t r3, r4, r5, r6, r7, r8, r9, r10;
  double f1, f2;
  uint64_t lr;
  double f3, f4, f5, f6;
  PPCVectorRegister v1;
};

// A recording stand-in for a guest function, for one test. It records each call and then runs its
// behaviour (default: set r3 to the configured result).
class Fake {
 public:
  const std::vector<FakeCall>& calls() const { return calls_; }
  size_t count() const { return calls_.size(); }
  // Pairs of (r3, r4) of every call, a common shape for assertions.
  std::vector<std::pair<uint32_t, uint32_t>> Args() const;
  Fake& Returns(uint64_t r3) {
    result_ = r3;
    return *this;
  }
  Fake& Does(std::function<void(PPCContext&, uint8_t*)> behaviour) {
    behaviour_ = std::move(behaviour);
    return *this;
  }
  void Invoke(PPCContext& ctx, uint8_t* base);

 private:
  std::mutex mutex_;
  std::vector<FakeCall> calls_;
  uint64_t result_ = 0;
  std::function<void(PPCContext&, uint8_t*)> behaviour_;
};

// How a FakeHeap places its blocks: packed into one arena, 16-byte aligned; or each block on pages of
// its own that end at a no-access page (so a read or write past its end faults) and are given back
// when it is freed (so a use after the free faults too). Guarded blocks are not aligned.
enum class FakeHeapMode { kArena, kGuardPages };

// A fake allocator over an arena of guest memory, standing at an allocate/free pair of guest addresses
// (size in r3 -> block in r3; block in r3). New blocks are filled with 0xCD and freed arena blocks
// with 0xDD, so a read through a stale pointer shows. Freeing a block that is not allocated fails
// the test; freeing 0 does nothing.
class FakeHeap {
 public:
  uint32_t allocations() const { return allocations_; }
  uint32_t frees() const { return frees_; }
  // Blocks allocated and not yet freed, by address, with their sizes.
  const std::map<uint32_t, uint32_t>& live_blocks() const { return live_; }

 private:
  friend class GuestTest;
  uint32_t Allocate(uint8_t* base, uint32_t size);
  void Free(uint8_t* base, uint32_t block);

  uint32_t arena_ = 0, size_ = 0, next_ = 0;
  GuardedMemory* guarded_ = nullptr;  // the guard-page mode's pages; size_ is then its byte budget
  uint64_t guarded_bytes_ = 0;
  uint32_t allocations_ = 0, frees_ = 0;
  std::map<uint32_t, uint32_t> live_;
};

class GuestTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  uint8_t* base() const { return runtime_->base(); }
  memory::Memory& memory() const { return *runtime_->memory(); }
  runtime::FunctionDispatcher& dispatcher() const { return *runtime_->dispatcher(); }
  system::KernelState& kernel() const { return *runtime_->kernel_state(); }

  // Committed, zeroed read/write guest memory in the 0x40000000 heap (64 KiB pages).
  uint32_t Alloc(uint32_t size, uint32_t alignment = 16);
  // Physical memory seen through the given alias window (0xA0000000, 0xC0000000, 0xE0000000).
  uint32_t AllocPhysical(uint32_t size, uint32_t window = 0xA0000000u);

  // Lays big-endian words or a C string into guest memory.
  void LayWords(uint32_t address, std::initializer_list<uint32_t> words);
  void LayString(uint32_t address, std::string_view text) { StoreString(base(), address, text); }

  // Calls the guest function at the address through the dispatcher, with r3.. set from args.
  void Call(uint32_t address, std::initializer_list<uint64_t> args = {});
  uint64_t Result() const { return ctx.r3; }

  // A copy of the bytes in guest memory whose last byte lies directly before a no-access page, so a
  // read past the end faults; returns the guest address of the first byte.
  uint32_t GuardedInput(std::span<const uint8_t> bytes);
  uint32_t GuardedInput(std::string_view text);

  // Puts a FakeHeap over a fresh arena at the allocate and free addresses for this test. In the
  // guard-page mode `arena_size` bounds the bytes live at once.
  FakeHeap& UseFakeHeap(uint32_t allocate, uint32_t free, uint32_t arena_size = 4u << 20,
                        FakeHeapMode mode = FakeHeapMode::kArena);

  // Puts a recording fake in the table at the address for this test.
  Fake& FakeAt(uint32_t address);
  // Puts a recording fake under the hook at the address, as the body the hook wraps, for this test;
  // the hook stays in the table.
  Fake& FakeBodyAt(uint32_t address);
  // Puts the function the program registers at the address back in the table, in place of a fake
  // that a fixture put there, so a test sees a caller reach the routine it links.
  void Unfake(uint32_t address);

  std::vector<std::string> LogTexts() { return log_->Texts(); }
  std::vector<LogLine> LogLines() { return log_->Lines(); }
  bool Logged(std::string_view text);
  void ClearLog() { log_->Clear(); }

  // Moves the fake clock.
  void AdvanceClock(uint64_t nanoseconds) { chrono::Clock::AdvanceFake(nanoseconds); }

  // Runs `body` on a host thread of its own with a copy of ctx whose r1 lies on a guest stack of its
  // own (64 KiB), so it can call guest functions beside the test's thread. Join it before the test
  // ends.
  std::thread OnHostThread(std::function<void(PPCContext&)> body);

  // The kernel's audio system in every test: it keeps the frames the guest's render clients submit,
  // which render only when the test pulls them.
  CapturingAudioSystem& audio() { return *audio_; }

  PPCContext ctx;  // the context Call() uses; r1 is on a guest stack of 256 KiB

 private:
  runtime::GuestFunction NewFake();
  GuardedMemory& Guarded();

  std::unique_ptr<Runtime> runtime_;
  std::unique_ptr<CapturingAudioSystem> audio_;
  std::shared_ptr<LogCapture> log_;
  std::vector<std::unique_ptr<Fake>> fakes_;
  std::vector<std::unique_ptr<FakeHeap>> fake_heaps_;
  std::unique_ptr<GuardedMemory> guarded_;
  uint32_t stack_ = 0;
};

// Runs the fake that FakeAt put at an address (used by the fixture's table entries).
void RunFakeAt(uint32_t slot, PPCContext& ctx, uint8_t* base);

}  // namespace rex::testing
