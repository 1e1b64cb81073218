#pragma once
// The GL-style layer's benchmarks: a guest run time of their own with a stack, guest memory they
// commit, the layer's allocator bumping through an arena (freeing the block taken last gives it back),
// and the layer started on the platform's stand-in device; and the timer both sides of a comparison use.

#include <chrono>
#include <cstdint>
#include <cstdlib>

#include "game/graphics/addresses.h"
#include "rex/dispatcher.h"
#include "rex/runtime.h"

namespace game::graphics::testing {

class LayerBench {
 public:
  static constexpr uint32_t kAllocate = addr::kWindow + 0xFF00, kFree = addr::kWindow + 0xFF04;

  explicit LayerBench(uint32_t arena_bytes) {
    if (!runtime.Setup(rex::PPCImageInfo{})) std::abort();
    const uint32_t stack = Commit(kStackBytes, true);
    ctx.r1 = stack + kStackBytes - 0x100;
    next_ = Commit(arena_bytes);
    end_ = next_ + arena_bytes;
    last_ = 0;
    UseArenaAt(kAllocate, kFree);
  }
  uint8_t* base() { return runtime.base(); }

  // Committed guest memory of the bench (64 KiB aligned), zeroed.
  uint32_t Commit(uint32_t bytes, bool top_down = false) {
    const uint32_t rw = rex::memory::kProtectRead | rex::memory::kProtectWrite;
    const uint32_t commit = rex::memory::kAllocationReserve | rex::memory::kAllocationCommit;
    uint32_t at = 0;
    runtime.memory()->LookupHeap(0x40000000u)->Alloc(bytes, 0x10000, commit, rw, top_down, &at);
    if (at == 0) std::abort();
    return at;
  }
  // The arena's allocation and free at a pair of guest addresses.
  void UseArenaAt(uint32_t allocate, uint32_t free) {
    runtime.dispatcher()->SetFunction(allocate, &Allocate);
    runtime.dispatcher()->SetFunction(free, &Free);
  }
  // The layer's allocator, the boot shaders' stub of the running program, and the layer's start-up.
  void StartLayer() {
    runtime.dispatcher()->SetFunction(addr::kGlBootShadersInit, &NoBootShaders);
    rex::CallGuest(ctx, base(), addr::kGlSetAllocHooks, {kAllocate, kFree});
    if (rex::CallGuest(ctx, base(), addr::kGraphicsDeviceSetup) != 1) std::abort();
  }

  rex::Runtime runtime;
  PPCContext ctx;

 private:
  static constexpr uint32_t kStackBytes = 0x40000;
  static void Allocate(PPCContext& ctx, uint8_t*) {
    const uint32_t size = (uint32_t(ctx.r3) + 15) & ~15u;
    ctx.r3 = end_ - next_ >= size ? next_ : 0;
    if (ctx.r3) last_ = next_, next_ += size;
  }
  static void Free(PPCContext& ctx, uint8_t*) {
    if (uint32_t(ctx.r3) == last_ && last_ != 0) next_ = last_, last_ = 0;
  }
  static void NoBootShaders(PPCContext&, uint8_t*) {}
  static inline uint32_t next_ = 0, end_ = 0, last_ = 0;
};

// Seconds the call takes.
template <typename F>
double Seconds(F&& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace game::graphics::testing
