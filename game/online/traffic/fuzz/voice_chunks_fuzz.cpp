// A received voice chunk list of any bytes and size, handed to the voice object's submission with
// an engine whose submit operation checks that every chunk it gets lies inside the list (which
// ends at a no-access page) and is at most 420 bytes.
#include <cstdint>
#include <cstring>

#include "../src/traffic_internal.h"
#include "game/online/addresses.h"
#include "rex/function_table.h"
#include "rex/fuzzing/harness.h"
#include "rex/guest_access.h"

namespace {

constexpr uint32_t kSubmit = 0x8FFE9000;  // the fuzzed engine's submit operation
uint32_t list_begin = 0, list_end = 0;

void EngineSubmit(PPCContext& ctx, uint8_t* base) {
  const uint32_t p = uint32_t(ctx.r5), n = rex::Load32(base, uint32_t(ctx.r6));
  if (n > game::online::traffic::voice::kBufferSize || p < list_begin + game::online::traffic::voice::kChunkHeader || p + n > list_end) __builtin_trap();
  ctx.r3 = 0;
}
void EngineOther(PPCContext& ctx, uint8_t*) { ctx.r3 = 0; }

}  // namespace

REX_GUEST_STANDIN(kSubmit, EngineSubmit)
REX_GUEST_STANDIN(kSubmit + 4, EngineOther)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0xFFFF) return 0;  // the length is 16-bit
  rex::fuzzing::Harness& h = rex::fuzzing::Harness::Get();
  uint8_t* base = h.base();
  PPCContext ctx = h.Context();
  static const uint32_t v = [&] {
    const uint32_t object = uint32_t(h.memory().SystemHeapAlloc(game::online::traffic::voice::kSize + 8 + 4 * 23));
    std::memset(rex::HostPtr(base, object), 0, game::online::traffic::voice::kSize);
    const uint32_t engine = object + game::online::traffic::voice::kSize, table = engine + 8;
    rex::Store32(base, object + game::online::traffic::voice::kEngine, engine);
    rex::Store32(base, engine, table);
    for (uint32_t s = 0; s < 23; ++s) rex::Store32(base, table + 4 * s, s == game::online::traffic::voice::kSlotSubmit ? kSubmit : kSubmit + 4);
    return object;
  }();
  const uint32_t d = h.guarded().Place({data, size});
  list_begin = d;
  list_end = d + uint32_t(size);
  h.Call(ctx, game::on::kVoiceDataSubmit, {v, d, size, 0x0009000000000001ull});
  h.guarded().Free(d);
  h.EndInput();
  return 0;
}
