// The Layer II decoder over any bytes: a front object in a work area that ends at a no-access page,
// reading through an input adapter that hands the bytes over as a small ring does (regions that stop
// at the ring's end, fed in pieces), writing into an output whose room is drained as it fills, until
// the stream ends after its input has. Every delivered region must lie in the output and every
// stream must end.

#include <algorithm>
#include <vector>

#include "game/audio_b_base/addresses.h"
#include "game/audio_b_base/mpeg_layouts.h"
#include "rex/fuzzing/harness.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {
constexpr uint32_t kLockFn = game::ba::decoders::kTestHooks, kReturnFn = game::ba::decoders::kTestHooks + 4, kDeliverFn = game::ba::decoders::kTestHooks + 8,
                   kAvailableFn = game::ba::decoders::kTestHooks + 12, kNothingFn = game::ba::decoders::kTestHooks + 16;
constexpr uint32_t kOutFloats = 4096;

struct Streams {
  uint32_t input = 0, output = 0;
  uint32_t data = 0, size = 0, fed = 0, capacity = 512, pos = 0, freed = 0;
  uint32_t out = 0, out_pos = 0, out_room = 0;
} s;

uint32_t Readable() {
  const uint32_t limit = std::min(s.fed, s.freed + s.capacity);
  return limit > s.pos ? limit - s.pos : 0;
}
void Check(bool ok, const char* what) {
  if (!ok) rex::fuzzing::Fail(__FILE__, __LINE__, what);
}

void FuzzLock(PPCContext& c, uint8_t* b) {
  uint32_t start = 0, size = 0;
  if (uint32_t(c.r3) == s.input) {
    size = std::min({uint32_t(c.r5), Readable(), s.capacity - s.pos % s.capacity});
    start = s.data + s.pos;
    s.pos += size;
  } else {
    size = std::min(uint32_t(c.r5), s.out_room);
    start = s.out + s.out_pos;
  }
  rex::Store32(b, uint32_t(c.r6), start);
  rex::Store32(b, uint32_t(c.r6) + 4, size);
}
void FuzzReturn(PPCContext& c, uint8_t* b) {
  const uint32_t start = rex::Load32(b, uint32_t(c.r5)), size = rex::Load32(b, uint32_t(c.r5) + 4);
  if (uint32_t(c.r3) == s.input && size != 0) {
    Check(start + size == s.data + s.pos, "the unread tail ends the locked region");
    s.pos = start - s.data;
  }
}
void FuzzDeliver(PPCContext& c, uint8_t* b) {
  const uint32_t start = rex::Load32(b, uint32_t(c.r5)), size = rex::Load32(b, uint32_t(c.r5) + 4);
  if (uint32_t(c.r3) == s.input) {
    Check(start == s.data + s.freed, "consumed input comes back in order");
    s.freed += size;
  } else if (size != 0) {
    Check(start == s.out + s.out_pos && size <= s.out_room, "delivered output lies in the locked region");
    // The consumer drains what it gets at once.
    s.out_pos = 0;
  }
}
void FuzzAvailable(PPCContext& c, uint8_t*) {
  const bool read = uint32_t(c.r4) == game::audio_b_base::mpeg::adapter::kSideRead;
  if (uint32_t(c.r3) == s.input)
    c.r3 = read ? Readable() : s.capacity - (std::min(s.fed, s.freed + s.capacity) - s.freed);
  else
    c.r3 = read ? 0 : s.out_room;
}
void FuzzNothing(PPCContext& c, uint8_t*) { c.r3 = 0; }

}  // namespace

REX_GUEST_FUNCTION(kLockFn, FuzzLock)
REX_GUEST_FUNCTION(kReturnFn, FuzzReturn)
REX_GUEST_FUNCTION(kDeliverFn, FuzzDeliver)
REX_GUEST_FUNCTION(kAvailableFn, FuzzAvailable)
REX_GUEST_FUNCTION(kNothingFn, FuzzNothing)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rex::fuzzing::Harness& harness = rex::fuzzing::Harness::Get();
  uint8_t* base = harness.base();
  PPCContext ctx = harness.Context();
  auto call = [&](uint32_t address, std::initializer_list<uint64_t> args) {
    return uint32_t(harness.Call(ctx, address, args));
  };
  static bool acquired = false;
  if (!acquired) {
    call(game::ba::decoders::kSndBMpegTablesAcquire, {});
    acquired = true;
  }
  // The adapters' operation table lives in guarded memory, which every input gives back at its end
  // (EndInput), so each input lays its own.
  auto& guarded = harness.guarded();
  const uint32_t table = guarded.Allocate(40);
  for (uint32_t i = 0; i < 10; ++i) rex::Store32(base, table + 4 * i, kNothingFn);
  rex::Store32(base, table + 4 * game::audio_b_base::mpeg::adapter::kLock, kLockFn);
  rex::Store32(base, table + 4 * game::audio_b_base::mpeg::adapter::kReturn, kReturnFn);
  rex::Store32(base, table + 4 * game::audio_b_base::mpeg::adapter::kDeliver, kDeliverFn);
  rex::Store32(base, table + 4 * game::audio_b_base::mpeg::adapter::kAvailable, kAvailableFn);
  FuzzedDataProvider input(data, size);
  const uint32_t piece = input.ConsumeIntegralInRange<uint32_t>(1, 700);
  s = Streams{};
  s.capacity = input.ConsumeBool() ? 512 : 4096;
  const std::vector<uint8_t> bytes = input.ConsumeRemainingBytes<uint8_t>();
  s.size = uint32_t(bytes.size());
  s.data = guarded.Allocate(std::max<uint32_t>(s.size, 1));
  if (s.size != 0) rex::CopyToGuest(base, s.data, bytes.data(), bytes.size());
  s.input = guarded.Allocate(4);
  s.output = guarded.Allocate(4);
  rex::Store32(base, s.input, table);
  rex::Store32(base, s.output, table);
  s.out = guarded.Allocate(4 * kOutFloats);
  s.out_room = 4 * kOutFloats;
  const uint32_t outputs = guarded.Allocate(4);
  rex::Store32(base, outputs, s.output);
  const uint32_t area = guarded.Allocate(game::audio_b_base::mpeg::front::kMinArea);
  const uint32_t f = call(game::ba::decoders::kSndBMpegFrontCreate, {s.input, 1, outputs, area, game::audio_b_base::mpeg::front::kMinArea});
  Check(f != 0, "a front fits its work area");
  call(game::ba::decoders::kSndBMpegFrontStart, {f});
  uint32_t steps = 0;
  for (; call(game::ba::decoders::kSndBMpegFrontState, {f}) != game::audio_b_base::mpeg::front::kEnded && steps < 100000; ++steps) {
    s.fed = std::min(s.size, s.fed + piece);
    if (s.fed == s.size) call(game::ba::decoders::kSndBMpegFrontEndInput, {f});
    call(game::ba::decoders::kSndBMpegFrontStep, {f});
  }
  Check(call(game::ba::decoders::kSndBMpegFrontState, {f}) == game::audio_b_base::mpeg::front::kEnded, "the stream ends once its input has");
  call(game::ba::decoders::kSndBMpegFrontDestroy, {f});
  harness.EndInput();
  return 0;
}
