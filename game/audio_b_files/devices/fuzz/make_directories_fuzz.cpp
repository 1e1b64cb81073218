// Any bytes as a path whose parent directories are made. No data folder is set, so every parent is
// missing and cannot be made: the result is 0 only for names without a parent to make, and names
// past the path buffer are refused.

#include "fuzz_name.h"
#include "game/audio_b_files/addresses.h"

namespace {
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rex::fuzzing::Harness& harness = rex::fuzzing::Harness::Get();
  PPCContext ctx = harness.Context();
  const uint32_t name = fuzz_name::Lay(harness, data, size);
  const std::string text = rex::LoadString(harness.base(), name, fuzz_name::kMaxName + 1);
  bool has_parent = false;
  for (size_t i = 1; i < text.size(); ++i) has_parent |= text[i] == '\\' && text[i - 1] != ':';
  const uint32_t result = uint32_t(harness.Call(ctx, game::bf::kSndBPlainMakeDirectories, {name}));
  FUZZ_CHECK(result == (text.size() >= 260 || has_parent ? 0xFFFFFFFFu : 0u));
  harness.EndInput();
  return 0;
}
