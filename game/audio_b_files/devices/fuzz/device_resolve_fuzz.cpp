// Any bytes as a name to resolve: the result is 0 with a server index of 0, 1 or 4 and the device
// that goes with it, and the backslash copy writes exactly the name's bytes or nothing.

#include "fuzz_name.h"
#include "game/audio_b_files/addresses.h"
#include "game/audio_b_files/layouts.h"

namespace {
constexpr uint32_t kCopySize = 64;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rex::fuzzing::Harness& harness = rex::fuzzing::Harness::Get();
  uint8_t* base = harness.base();
  PPCContext ctx = harness.Context();
  const uint32_t name = fuzz_name::Lay(harness, data, size);
  const uint32_t outs = harness.guarded().Allocate(8);
  rex::Store32(base, outs, 0xFFFFFFFFu);
  rex::Store32(base, outs + 4, 0);
  FUZZ_CHECK(harness.Call(ctx, game::bf::kSndBDeviceResolve, {name, outs, outs + 4}) == 0);
  const uint32_t index = rex::Load32(base, outs), device = rex::Load32(base, outs + 4);
  FUZZ_CHECK(index == 0 || index == 1 || index == 4);
  FUZZ_CHECK(device == (index == 4 ? game::bf::kMemoryDeviceTable : game::bf::kPlainFileDeviceTable));
  const uint32_t copy = harness.guarded().Allocate(kCopySize);
  const uint32_t length = uint32_t(std::strlen(reinterpret_cast<const char*>(rex::HostPtr(base, name))));
  const uint32_t result = uint32_t(harness.Call(ctx, game::bf::kSndBCopyPathBackslash, {copy, kCopySize, name}));
  FUZZ_CHECK(result == (length < kCopySize ? copy : 0));
  harness.EndInput();
  return 0;
}
