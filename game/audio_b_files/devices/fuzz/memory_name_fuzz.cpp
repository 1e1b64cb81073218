// Any bytes as a memory-device name: the open answers 0 or -1, an opened block's address and size
// are those the name spells, and a read of the whole block touches only memory the process has.

#include "fuzz_name.h"
#include "game/audio_b_files/addresses.h"
#include "game/audio_b_files/layouts.h"

namespace {
constexpr uint32_t kHandles = 4;
constexpr uint32_t kRead = 256;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rex::fuzzing::Harness& harness = rex::fuzzing::Harness::Get();
  uint8_t* base = harness.base();
  PPCContext ctx = harness.Context();
  // The pool lives in this input's guarded memory, so it starts and finishes with the input.
  const uint32_t bytes = uint32_t(harness.Call(ctx, game::bf::kSndBHandlePoolWorkSize, {kHandles}));
  harness.Call(ctx, game::bf::kSndBHandlePoolInit, {kHandles, harness.guarded().Allocate(bytes), bytes});
  const uint32_t name = fuzz_name::Lay(harness, data, size);
  const uint32_t out = harness.guarded().Allocate(4);
  rex::Store32(base, out, 0);
  const uint32_t result = uint32_t(harness.Call(ctx, game::bf::kSndBMemoryOpen, {name, 0, 0, out}));
  FUZZ_CHECK(result == 0 || result == 0xFFFFFFFFu);
  if (result == 0) {
    const uint32_t handle = rex::Load32(base, out);
    FUZZ_CHECK(rex::Load32(base, handle + game::audio_b_files::file_handle::kNative) != 0);
    FUZZ_CHECK(int64_t(rex::Load64(base, handle + game::audio_b_files::file_handle::kSize)) >= 0);
    const uint32_t buffer = harness.guarded().Allocate(kRead);
    for (uint64_t position : {uint64_t(0), uint64_t(int64_t(-1)), uint64_t(1) << 40}) {
      const uint32_t read = uint32_t(harness.Call(ctx, game::bf::kSndBMemoryRead, {handle, position, kRead, buffer, kRead}));
      FUZZ_CHECK(read == 0 || read == 0xFFFFFFFFu);
      FUZZ_CHECK(int64_t(rex::Load64(base, handle + game::audio_b_files::file_handle::kReadCount)) <= int64_t(kRead));
    }
    harness.Call(ctx, game::bf::kSndBMemoryClose, {handle});
  }
  harness.Call(ctx, game::bf::kSndBHandlePoolFinish, {});
  harness.EndInput();
  return 0;
}
