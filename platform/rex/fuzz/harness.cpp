#include "rex/fuzzing/harness.h"

#include "rex/dispatcher.h"
#include "rex/logging.h"

namespace rex::fuzzing {
namespace {

constexpr uint32_t kStackSize = 256 * 1024;
// The caller's parameter area above r1 (variadic arguments are homed there).
constexpr uint32_t kStackHeadroom = 0x100;

struct GuardedAllocator {
  testing::GuardedMemory* memory = nullptr;
  uint32_t largest = 0;
};
GuardedAllocator g_allocator;

void GuardedAllocate(PPCContext& ctx, uint8_t*) {
  const uint32_t size = uint32_t(ctx.r3);
  ctx.r3 = size > g_allocator.largest ? 0 : g_allocator.memory->Allocate(size);
}

void GuardedFree(PPCContext& ctx, uint8_t*) {
  const uint32_t block = uint32_t(ctx.r3);
  if (block != 0 && !g_allocator.memory->Free(block)) Fail(__FILE__, __LINE__, "free of a block that is not live");
}

}  // namespace

Harness& Harness::Get() {
  static Harness* harness = new Harness();
  return *harness;
}

Harness::Harness() {
  ConfigureLogging({.level = "off", .console = false});
  runtime_ = std::make_unique<Runtime>();
  if (!runtime_->Setup(PPCImageInfo{})) Fail(__FILE__, __LINE__, "runtime set-up");
  guarded_ = std::make_unique<testing::GuardedMemory>(memory(), testing::kGuardedVirtualHeap);
  guarded_physical_ = std::make_unique<testing::GuardedMemory>(memory(), testing::kGuardedPhysicalHeap);
  allocator_ = std::make_unique<testing::GuardedMemory>(memory(), testing::kGuardedVirtualHeap);
  // The stack's top is the start of a no-access page: a write above the caller's area faults.
  const uint32_t stack = allocator_->Allocate(kStackSize);
  if (stack == 0) Fail(__FILE__, __LINE__, "guest stack");
  stack_top_ = stack + kStackSize;
}

PPCContext Harness::Context() const {
  PPCContext ctx{};
  ctx.r1 = stack_top_ - kStackHeadroom;
  return ctx;
}

uint64_t Harness::Call(PPCContext& ctx, uint32_t address, std::initializer_list<uint64_t> args) {
  return CallGuest(ctx, base(), address, args);
}

void Harness::EndInput() {
  guarded_->FreeAll();
  guarded_physical_->FreeAll();
}

void Harness::UseGuardedAllocator(uint32_t allocate, uint32_t free, uint32_t largest) {
  g_allocator = {allocator_.get(), largest};
  runtime_->dispatcher()->SetFunction(allocate, &GuardedAllocate);
  runtime_->dispatcher()->SetFunction(free, &GuardedFree);
}

void Fail(const char* file, int line, const char* condition) {
  std::fprintf(stderr, "%s:%d: fuzz check failed: %s\n", file, line, condition);
  std::abort();
}

}  // namespace rex::fuzzing
