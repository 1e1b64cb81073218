// The text table check over bytes the input chooses, ending at a no-access page: a file it accepts
// has at least 729 entries, its terminator inside it and every text terminated inside it.
#include <cstdint>
#include <string>

#include "game/text_draw/addresses.h"
#include "rex/fuzzing/harness.h"
#include "rex/guest_access.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rex::fuzzing::Harness& h = rex::fuzzing::Harness::Get();
  PPCContext ctx = h.Context();
  const uint32_t input = h.guarded().Place(std::string(reinterpret_cast<const char*>(data), size));
  const uint32_t n = uint32_t(h.Call(ctx, game::text_draw::addr::kTextTableCheck, {input, size}));
  if (n != 0) {
    FUZZ_CHECK(n >= 729 && 4 * uint64_t(n) + 4 <= size && rex::LoadBE32(data + 4 * n) == 0);
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t offset = rex::LoadBE32(data + 4 * i);
      FUZZ_CHECK(offset < size);
      bool terminated = false;
      for (size_t p = offset; p < size && !terminated; ++p) terminated = data[p] == 0;
      FUZZ_CHECK(terminated);
    }
  }
  h.EndInput();
  return 0;
}
