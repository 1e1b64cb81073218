#include "rex/fuzzing/harness.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "rex/logging.h"

namespace rex::fuzzing {
namespace {

constexpr uint32_t kStackSize = 256 * 1024;
// The least room above r1 for the caller's parameter area (variadic arguments are homed there).
constexpr uint32_t kParameterArea = 0x100;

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
  // The blocks placed and allocated per input keep their pages from one input to the next.
  constexpr auto kKept = testing::GuardedMemory::Mapping::kKeptRange;
  guarded_ = std::make_unique<testing::GuardedMemory>(memory(), testing::kGuardedVirtualHeap, kKept);
  guarded_physical_ = std::make_unique<testing::GuardedMemory>(memory(), testing::kGuardedPhysicalHeap);
  allocator_ = std::make_unique<testing::GuardedMemory>(memory(), testing::kGuardedVirtualHeap, kKept);
  stack_ = std::make_unique<testing::GuardedMemory>(memory(), testing::kGuardedVirtualHeap);
  // The stack's top is the start of a no-access page: a write above the caller's area faults.
  const uint32_t stack = stack_->Allocate(kStackSize);
  if (stack == 0) Fail(__FILE__, __LINE__, "guest stack");
  stack_top_ = stack + kStackSize;
}

PPCContext Harness::Context(uint32_t parameter_area) const {
  PPCContext ctx{};
  ctx.r1 = stack_top_ - ((std::max(parameter_area, kParameterArea) + 15) & ~15u);
  return ctx;
}

uint64_t Harness::Call(PPCContext& ctx, uint32_t address, std::initializer_list<uint64_t> args) {
  return CallGuest(ctx, base(), address, args);
}

void Harness::EndInput() {
  guarded_->FreeAll();
  guarded_physical_->FreeAll();
}

void Harness::ReleaseAllocations() { allocator_->FreeAll(); }

void Harness::UseGuardedAllocator(uint32_t allocate, uint32_t free, uint32_t largest) {
  g_allocator = {allocator_.get(), largest};
  runtime_->dispatcher()->SetFunction(allocate, &GuardedAllocate);
  runtime_->dispatcher()->SetFunction(free, &GuardedFree);
}

const std::filesystem::path& ScratchFolder() {
  // Never destroyed, so the removal at exit still finds it.
  static const std::filesystem::path* folder = [] {
    // In memory where the machine has it: on a disk file system, replacing or truncating a file that
    // was just written makes the kernel write it out first, which costs an input milliseconds.
    std::error_code error;
    const std::filesystem::path shared_memory = "/dev/shm";
    const std::filesystem::path parent =
        std::filesystem::is_directory(shared_memory, error) && access(shared_memory.c_str(), W_OK) == 0
            ? shared_memory
            : std::filesystem::temp_directory_path();
    auto* f = new std::filesystem::path(parent / ("corvane-fuzz-" + std::to_string(getpid())));
    std::filesystem::create_directories(*f);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(ScratchFolder(), ignored);
    });
    return f;
  }();
  return *folder;
}

FormatArguments::FormatArguments(Harness& harness, FuzzedDataProvider& input, size_t slots)
    : harness_(harness) {
  const std::string text = input.ConsumeRandomLengthString(256);
  bytes_.assign(text.begin(), text.end());
  // Pointers reach offsets 0..text length; a stored count takes at most 8 bytes from there, and the
  // 8 zeros after those end every text.
  const uint32_t reach = uint32_t(bytes_.size());
  bytes_.resize(bytes_.size() + 16, 0);
  text_ = harness.guarded().Place(bytes_);
  list_ = harness.guarded().Allocate(uint32_t(8 * slots));
  if (text_ == 0 || list_ == 0) Fail(__FILE__, __LINE__, "guest memory for the arguments");
  for (size_t i = 0; i < slots; ++i) {
    const uint32_t high = input.ConsumeIntegral<uint32_t>();
    const uint16_t pick = input.ConsumeIntegral<uint16_t>();
    const uint32_t low = pick == 0 ? 0 : text_ + (pick - 1u) % (reach + 1);
    Store64(harness.base(), list_ + 8 * uint32_t(i), uint64_t(high) << 32 | low);
  }
}

void FormatArguments::Restore() const { CopyToGuest(harness_.base(), text_, bytes_.data(), bytes_.size()); }

void Fail(const char* file, int line, const char* condition) {
  std::fprintf(stderr, "%s:%d: fuzz check failed: %s\n", file, line, condition);
  std::abort();
}

}  // namespace rex::fuzzing
