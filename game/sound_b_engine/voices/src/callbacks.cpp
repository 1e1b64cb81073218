// Callback records and the library's random source: calling an optional callback, the static empty
// callback and the static random source, each made on first use with its destruction registered
// for the program's exit, and the random routine; and the sizes of a player's two heaps.
#include "game/audio_b_base/addresses.h"
#include "game/sound_b_processing/layouts.h"
#include "guest/startup.h"
#include "rex/function_table.h"
#include "engine_internal.h"

namespace game::sound_b_engine {
namespace {

// SndBInvokeCallback (r3 record, r4 argument): the record's function with (argument, user word).
void SndBInvokeCallback(PPCContext& ctx, uint8_t* base) {
  const uint32_t record = uint32_t(ctx.r3);
  if (const uint32_t fn = rex::Load32(base, record); fn != 0) {
    rex::CallGuest(ctx, base, fn, {ctx.r4, rex::Load32(base, record + 4)});
  }
}

// Fills a static record once: the guard's bit 0 set, the two words stored, the exit routine registered.
void MakeOnce(PPCContext& ctx, uint8_t* base, uint32_t guard, uint32_t record, uint32_t first, uint32_t second,
              uint32_t at_exit) {
  const uint32_t g = rex::Load32(base, guard);
  if ((g & 1) != 0) return;
  rex::Store32(base, guard, g | 1);
  rex::Store32(base, record, first);
  rex::Store32(base, record + 4, second);
  rex::CallGuest(ctx, base, guest::kRegisterAtExit, {at_exit});
}

// SndBGetNullCallback () -> the static callback {0, 0}.
void SndBGetNullCallback(PPCContext& ctx, uint8_t* base) {
  MakeOnce(ctx, base, addr::kSndBStaticGuard, addr::kSndBStaticRecord, 0, 0, addr::kSndBNullCallbackAtExit);
  ctx.r3 = addr::kSndBStaticRecord;
}

// SndBGetRandomSource () -> the static random source {the random routine, 0x7FFF}.
void SndBGetRandomSource(PPCContext& ctx, uint8_t* base) {
  MakeOnce(ctx, base, addr::kSndBRandomGuard, addr::kSndBRandomRecord, addr::kSndBRandomFunction, addr::kRandomRange,
           addr::kSndBRandomSourceAtExit);
  static_assert(sound_b_processing::random_source::kFunction == 0 && sound_b_processing::random_source::kLimit == 4);
  ctx.r3 = addr::kSndBRandomRecord;
}

// The random routine (r3 range) -> an integer from 0 to the range: a 32-bit xorshift over the state
// word, scaled onto range + 1 values. A zero state (never seeded) starts from 1.
void SndBRandom(PPCContext& ctx, uint8_t* base) {
  uint32_t x = rex::Load32(base, addr::kSndBRandomState);
  if (x == 0) x = 1;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  rex::Store32(base, addr::kSndBRandomState, x);
  ctx.r3 = uint32_t((uint64_t(x) * (uint64_t(uint32_t(ctx.r3)) + 1)) >> 32);
}

// The heap's header and lock, then what is built in it. All arithmetic is 32-bit.
uint32_t HeapOverhead(PPCContext& ctx, uint8_t* base) {
  return 24 + uint32_t(rex::CallGuest(ctx, base, ::game::audio_b_base::addr::kSndBLockWorkSize, {8}));
}
// SndBPlayerUnitHeapSize () -> the voice unit with its voice and the player's input stream.
void SndBPlayerUnitHeapSize(PPCContext& ctx, uint8_t* base) {
  uint32_t size = HeapOverhead(ctx, base);
  size += uint32_t(rex::CallGuest(ctx, base, addr::kSndBVoiceUnitWorkSize));
  size += uint32_t(rex::CallGuest(ctx, base, ba::kSndBInputStreamWorkSize, {1, 6}));
  ctx.r3 = size;
}
// SndBPlayerDataHeapSize (r3 channels, r4 codec kind) -> the voice's streams and decoder.
void SndBPlayerDataHeapSize(PPCContext& ctx, uint8_t* base) {
  const uint64_t channels = ctx.r3, kind = ctx.r4;
  const uint32_t size = HeapOverhead(ctx, base);
  ctx.r3 = uint32_t(size + uint32_t(rex::CallGuest(ctx, base, addr::kSndBVoiceUnitStreamWorkSize, {channels, kind})));
}

// The static records hold plain words: nothing to release at exit.
void SndBStaticRecordAtExit(PPCContext&, uint8_t*) {}

}  // namespace

REX_GUEST_FUNCTION(addr::kSndBInvokeCallback, SndBInvokeCallback)
REX_GUEST_FUNCTION(addr::kSndBGetNullCallback, SndBGetNullCallback)
REX_GUEST_FUNCTION(addr::kSndBGetRandomSource, SndBGetRandomSource)
REX_GUEST_FUNCTION(addr::kSndBRandomFunction, SndBRandom)
REX_GUEST_FUNCTION(addr::kSndBNullCallbackAtExit, SndBStaticRecordAtExit)
REX_GUEST_FUNCTION(addr::kSndBRandomSourceAtExit, SndBStaticRecordAtExit)
REX_GUEST_FUNCTION(addr::kSndBPlayerUnitHeapSize, SndBPlayerUnitHeapSize)
REX_GUEST_FUNCTION(addr::kSndBPlayerDataHeapSize, SndBPlayerDataHeapSize)

}  // namespace game::sound_b_engine
