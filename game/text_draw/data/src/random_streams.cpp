// The four random streams: an array of RandomStream entries, each owning an MT19937 generator.
// Stream 0 is seeded from platform entropy, streams 1-3 from stream 0's first three values.
#include <cstdint>

#include "game/scenes/addresses.h"
#include "game/screens/addresses.h"
#include "game/text_draw/addresses.h"
#include "game/text_draw/data_layout.h"
#include "game/top_level/addresses.h"
#include "game/top_level/frame_layout.h"
#include "guest/imports.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::text_draw {
namespace {

using rex::CallGuest;
using rex::Load32;
using rex::Store32;

uint32_t Entry(const uint8_t* base, uint32_t stream) { return Load32(base, addr::kRandomStreamTable) + stream * random_stream::kSize; }
uint32_t Generator(const uint8_t* base, uint32_t entry) { return Load32(base, entry + random_stream::kGenerator); }

void SetFields(uint8_t* base, uint32_t entry, uint32_t generator, uint32_t seed, uint8_t from_value) {
  Store32(base, entry + random_stream::kGenerator, generator);
  Store32(base, entry + random_stream::kSeed, seed);
  rex::Store8(base, entry + random_stream::kSeededFromValue, from_value);
}

// A new generator object (its state is set by the seeding that follows).
uint32_t NewGenerator(PPCContext& ctx, uint8_t* base) {
  const uint32_t g = uint32_t(CallGuest(ctx, base, tl::kOperatorNew, {top_level::mt_state::kSize}));
  Store32(base, g, addr::kMtGeneratorVtable);
  return g;
}

void RandomStreamRelease(PPCContext& ctx, uint8_t* base) {
  const uint32_t entry = uint32_t(ctx.r3);
  if (const uint32_t g = Generator(base, entry)) rex::CallVirtual(ctx, base, g, 0, {random_stream::kFree});
  SetFields(base, entry, 0, 0, 0);
}

void RandomStreamsReleaseAll(PPCContext& ctx, uint8_t* base) {
  for (uint32_t s = 0; s < random_stream::kCount; ++s) CallGuest(ctx, base, addr::kRandomStreamRelease, {Entry(base, s)});
}

// (entry, key words, length): a new generator seeded from the key.
void RandomStreamSeedByKey(PPCContext& ctx, uint8_t* base) {
  const uint32_t entry = uint32_t(ctx.r3), key = uint32_t(ctx.r4), length = uint32_t(ctx.r5);
  if (Generator(base, entry) != 0) CallGuest(ctx, base, addr::kRandomStreamRelease, {entry});
  const uint32_t g = NewGenerator(ctx, base);
  CallGuest(ctx, base, scenes::addr::kMtSeedByArray, {g, key, length});
  SetFields(base, entry, g, 0, 0);
}

// (seed, stream): a new generator seeded from the one value.
void RandomStreamSeed(PPCContext& ctx, uint8_t* base) {
  const uint32_t seed = uint32_t(ctx.r3), entry = Entry(base, uint32_t(ctx.r4));
  if (Generator(base, entry) != 0) CallGuest(ctx, base, addr::kRandomStreamRelease, {entry});
  const uint32_t g = NewGenerator(ctx, base);
  CallGuest(ctx, base, tl::kMtSeed, {g, seed});
  SetFields(base, entry, g, seed, 1);
}

// (seed, stream): restarts the stream in place; a stream without a generator records the seed only.
void RandomStreamReseed(PPCContext& ctx, uint8_t* base) {
  const uint32_t seed = uint32_t(ctx.r3), entry = Entry(base, uint32_t(ctx.r4));
  const uint32_t g = Generator(base, entry);
  if (g != 0) CallGuest(ctx, base, tl::kMtSeed, {g, seed});
  SetFields(base, entry, g, seed, 1);
}

// (stream): a three-word key, each word from the network random source or, when it fails, from the
// performance counter. The counter's halves are combined with XOR: both halves keep their bits (an
// AND of a small high half with the low half leaves next to nothing).
void RandomStreamSeedFromEntropy(PPCContext& ctx, uint8_t* base) {
  const uint32_t stream = uint32_t(ctx.r3);
  rex::GuestStackFrame frame(ctx, base, 4 * random_stream::kKeyWords + 8);
  const uint32_t key = frame.Local(), scratch = frame.Local(4 * random_stream::kKeyWords);
  for (uint32_t k = 0; k < random_stream::kKeyWords; ++k) {
    uint32_t word;
    if (CallGuest(ctx, base, guest::kNetXNetRandom, {scratch, 4}) == 0) {
      word = Load32(base, scratch);
    } else {
      rex::Store64(base, scratch, 0);
      CallGuest(ctx, base, guest::kReadPerformanceCounter, {scratch});
      const uint64_t counter = rex::Load64(base, scratch);
      word = uint32_t(counter >> 32) ^ uint32_t(counter);
    }
    Store32(base, key + 4 * k, word);
  }
  CallGuest(ctx, base, addr::kRandomStreamSeedByKey, {Entry(base, stream), key, random_stream::kKeyWords});
}

void RandomStreamsInit(PPCContext& ctx, uint8_t* base) {
  if (Load32(base, addr::kRandomStreamTable) != 0) return;
  const uint32_t block = uint32_t(CallGuest(ctx, base, tl::kOperatorNew, {random_stream::kCookie + random_stream::kCount * random_stream::kSize}));
  Store32(base, block, random_stream::kCount);
  const uint32_t first = block + random_stream::kCookie;
  for (uint32_t s = 0; s < random_stream::kCount; ++s) {
    Store32(base, first + s * random_stream::kSize + random_stream::kVtable, addr::kRandomStreamVtable);
    SetFields(base, first + s * random_stream::kSize, 0, 0, 0);
  }
  Store32(base, addr::kRandomStreamTable, first);
  CallGuest(ctx, base, addr::kRandomStreamSeedFromEntropy, {0});
  for (uint32_t s = 1; s < random_stream::kCount; ++s) {
    const uint32_t v = uint32_t(CallGuest(ctx, base, addr::kRandomStreamNext, {0}));
    CallGuest(ctx, base, addr::kRandomStreamSeed, {v, s});
  }
}

void RandomStreamsShutdown(PPCContext& ctx, uint8_t* base) {
  const uint32_t first = Load32(base, addr::kRandomStreamTable);
  if (first == 0) return;
  CallGuest(ctx, base, addr::kRandomStreamsReleaseAll);
  rex::CallVirtual(ctx, base, first, 0, {random_stream::kFree | random_stream::kArray});
  Store32(base, addr::kRandomStreamTable, 0);
}

// (stream) -> the stream's next value.
void RandomStreamNext(PPCContext& ctx, uint8_t* base) {
  CallGuest(ctx, base, tl::kRandomNextU32, {Generator(base, Entry(base, uint32_t(ctx.r3)))});
}

// (stream, f1 probability) -> 1 when the stream's next draw falls below the probability.
void RandomStreamChance(PPCContext& ctx, uint8_t* base) {
  CallGuest(ctx, base, tl::kRandomChance, {Generator(base, Entry(base, uint32_t(ctx.r3)))});
}

// (entry): the destructor's body: a generator still held is deleted and the fields cleared.
void RandomStreamDestroy(PPCContext& ctx, uint8_t* base) {
  const uint32_t entry = uint32_t(ctx.r3);
  CallGuest(ctx, base, addr::kRandomStreamRelease, {entry});
}

// (entry, flags) -> entry: the deleting destructor; with bit 1 the whole array named by the count
// word in front of the entry, last element first.
void RandomStreamDeleteArray(PPCContext& ctx, uint8_t* base) {
  const uint32_t entry = uint32_t(ctx.r3), flags = uint32_t(ctx.r4);
  if ((flags & random_stream::kArray) != 0) {
    const uint32_t block = entry - random_stream::kCookie;
    for (uint32_t i = Load32(base, block); i-- > 0;) CallGuest(ctx, base, addr::kRandomStreamDestroy, {entry + i * random_stream::kSize});
    if ((flags & random_stream::kFree) != 0) CallGuest(ctx, base, tl::kOperatorDelete, {block});
  } else {
    CallGuest(ctx, base, addr::kRandomStreamDestroy, {entry});
    if ((flags & random_stream::kFree) != 0) CallGuest(ctx, base, tl::kOperatorDelete, {entry});
  }
  ctx.r3 = entry;
}

// (generator, flags) -> generator.
void MtGeneratorDelete(PPCContext& ctx, uint8_t* base) {
  const uint32_t g = uint32_t(ctx.r3);
  if ((uint32_t(ctx.r4) & random_stream::kFree) != 0) CallGuest(ctx, base, tl::kOperatorDelete, {g});
  ctx.r3 = g;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kRandomStreamsInit, RandomStreamsInit)
REX_GUEST_FUNCTION(addr::kRandomStreamsShutdown, RandomStreamsShutdown)
REX_GUEST_FUNCTION(addr::kRandomStreamNext, RandomStreamNext)
REX_GUEST_FUNCTION(addr::kRandomStreamChance, RandomStreamChance)
REX_GUEST_FUNCTION(addr::kRandomStreamReseed, RandomStreamReseed)
REX_GUEST_FUNCTION(addr::kRandomStreamSeedFromEntropy, RandomStreamSeedFromEntropy)
REX_GUEST_FUNCTION(addr::kRandomStreamSeed, RandomStreamSeed)
REX_GUEST_FUNCTION(addr::kRandomStreamSeedByKey, RandomStreamSeedByKey)
REX_GUEST_FUNCTION(addr::kRandomStreamRelease, RandomStreamRelease)
REX_GUEST_FUNCTION(addr::kRandomStreamsReleaseAll, RandomStreamsReleaseAll)
REX_GUEST_FUNCTION(addr::kRandomStreamDestroy, RandomStreamDestroy)
REX_GUEST_FUNCTION(addr::kRandomStreamDeleteArray, RandomStreamDeleteArray)
REX_GUEST_FUNCTION(addr::kMtGeneratorDelete, MtGeneratorDelete)

}  // namespace game::text_draw
