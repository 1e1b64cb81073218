#pragma once
// What every fuzz harness shares: one runtime per process (guest memory, the function table with
// every guest function linked into the harness, kernel state, a guest stack that ends at a no-access
// page), guarded guest memory for the input, and the check that stops the run when a property the
// harness asserts does not hold. Harnesses are libFuzzer entry points:
//   extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <vector>

#include "rex/memory.h"
#include "rex/ppc_context.h"
#include "rex/runtime.h"
#include "rex/testing/guarded_memory.h"

namespace rex::fuzzing {

class Harness {
 public:
  // The process's harness runtime, set up on first use with logging off.
  static Harness& Get();

  uint8_t* base() const { return runtime_->base(); }
  memory::Memory& memory() const { return *runtime_->memory(); }
  // A fresh context whose r1 lies near the top of the guest stack, with `parameter_area` bytes above
  // it for the caller's parameter area (where argument slots 8 and up of a variadic call go).
  PPCContext Context(uint32_t parameter_area = 0x100) const;
  runtime::FunctionDispatcher& dispatcher() const { return *runtime_->dispatcher(); }
  // Calls a guest function through the dispatcher, as the game does; returns r3.
  uint64_t Call(PPCContext& ctx, uint32_t address, std::initializer_list<uint64_t> args);

  // Guarded blocks in the low virtual heap and in the 0xE0000000 physical window. A harness gives
  // back what it placed at the end of each input (EndInput); the virtual blocks' pages are kept for
  // the next input (GuardedMemory::Mapping::kKeptRange), so the same input gets the same addresses.
  testing::GuardedMemory& guarded() { return *guarded_; }
  testing::GuardedMemory& guarded_physical() { return *guarded_physical_; }
  void EndInput();

  // Puts a guest allocator at an allocate/free pair of addresses (size in r3 -> block in r3; block
  // in r3) whose every block ends at a no-access page and is no-access once freed. Blocks above
  // `largest` are refused with 0, as a heap without room would; a free of anything that is not a
  // live block stops the run.
  void UseGuardedAllocator(uint32_t allocate, uint32_t free, uint32_t largest);
  // Gives back every block the guarded allocator has handed out, for a harness whose every input
  // builds its guest objects anew: what one input leaves allocated would otherwise pile up over a
  // run until the host refuses more mappings.
  void ReleaseAllocations();

 private:
  Harness();
  std::unique_ptr<Runtime> runtime_;
  std::unique_ptr<testing::GuardedMemory> guarded_;
  std::unique_ptr<testing::GuardedMemory> guarded_physical_;
  std::unique_ptr<testing::GuardedMemory> allocator_;
  std::unique_ptr<testing::GuardedMemory> stack_;
  uint32_t stack_top_ = 0;
};

// What a harness puts at the address of a routine its target does not link (with
// h.dispatcher().SetFunction), saying in a comment why that answer is the one the target sees:
// a routine that does nothing, or one that answers a fixed value in r3.
inline void DoesNothing(PPCContext&, uint8_t*) {}
template <uint64_t kValue>
void Answers(PPCContext& ctx, uint8_t*) {
  ctx.r3 = kValue;
}

// A folder of this process's own for files a harness writes (removed when the process ends).
const std::filesystem::path& ScratchFolder();

// A guest argument list (8-byte slots, as a va_list reaches them) that every conversion of a format
// may take, for formats the input chooses: a slot's high word comes from the input; its low word is
// 0 or the address of text from the input with at least 8 writable bytes behind it and zeros after
// them, so a number, a text (narrow or wide) or a count stored through %n all stay in bounds.
class FormatArguments {
 public:
  FormatArguments(Harness& harness, FuzzedDataProvider& input, size_t slots);
  uint32_t list() const { return list_; }
  // Lays the texts again as the first call found them (a count stored through %n changes them).
  void Restore() const;

 private:
  Harness& harness_;
  uint32_t list_ = 0;
  uint32_t text_ = 0;
  std::vector<uint8_t> bytes_;
};

[[noreturn]] void Fail(const char* file, int line, const char* condition);

}  // namespace rex::fuzzing

// A property of the entry point that must hold for every input; a failure stops the run, and the
// fuzzer keeps the input as a crash.
#define FUZZ_CHECK(condition) \
  ((condition) ? (void)0 : ::rex::fuzzing::Fail(__FILE__, __LINE__, #condition))
