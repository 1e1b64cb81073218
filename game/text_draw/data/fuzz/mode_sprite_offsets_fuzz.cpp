// The mode sprites' positioning over a device-B snapshot whose offset records and selector the input
// chooses (the input is the snapshot from its offset records on, ending at a no-access page): a
// selector past the three records moves nothing, and no byte past the selector is read.
#include <cstdint>
#include <string>

#include "game/text_draw/addresses.h"
#include "game/text_draw/data_layout.h"
#include "rex/fuzzing/harness.h"
#include "rex/guest_access.h"

namespace {
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kNeeded = game::text_draw::mode_sprites::kSelector - game::text_draw::mode_sprites::kOffsetRecords + 1;
  if (size < kNeeded) return 0;
  rex::fuzzing::Harness& h = rex::fuzzing::Harness::Get();
  PPCContext ctx = h.Context();
  const uint32_t input = h.guarded().Place(std::string(reinterpret_cast<const char*>(data), kNeeded));
  // A record whose four sprite ids name no object: the placing calls find nothing to move.
  const uint32_t record = h.guarded().Place(std::string("\xff\xff\xff\xff\0\0\0\0\0\0\0\x01\0\0\0\x02\0\0\0\x03\0\0\0\x04", 24));
  h.Call(ctx, game::text_draw::addr::kModeSpritesPosition, {record, input - game::text_draw::mode_sprites::kOffsetRecords});
  h.EndInput();
  return 0;
}
