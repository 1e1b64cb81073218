// The randomised parameter (a named float drawn around a centre with a spread that follows an input
// value) and the one-line field accessors that many records share.
#include <cmath>

#include "game/audio_b_base/addresses.h"
#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_processing/layouts.h"
#include "game/sound_b_engine/addresses.h"
#include "guest/numeric.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::sound_b_processing {
namespace {

// SndBCreateObj52 (r3 allocator, f1 centre) -> r3 the parameter, or 0 after a report.
void SndBCreateObj52(PPCContext& ctx, uint8_t* base) {
  const float centre = guest::RoundToSingle(ctx.f1);
  const uint32_t p = uint32_t(rex::CallGuest(ctx, base, ba::kSndBNew,
                                             {random_param::kSize, ctx.r3, random_param::kAllocationMode, addr::kSndBRandomParamTag,
                                              random_param::kAlignment}));
  if (p == 0) {
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, addr::kMsgRandomParamNoMemory, uint64_t(int64_t(-3))});
    ctx.r3 = 0;
    return;
  }
  rex::Store32(base, p + random_param::kClass, addr::kSndBRandomParamClass);
  for (uint32_t off : {random_param::kNode, random_param::kNode + 4, random_param::kWord12, random_param::kOwner16, random_param::kOwner20}) rex::Store32(base, p + off, 0);
  rex::StoreF32(base, p + random_param::kSpreadOffset, 0.0f);
  rex::Store32(base, p + random_param::kSpreadSlope, rex::Load32(base, addr::kOneF));
  rex::StoreF32(base, p + random_param::kCentre, centre);
  rex::StoreF32(base, p + random_param::kCurrent, centre);
  rex::Store32(base, p + random_param::kReroll, 1);
  rex::Store32(base, p + random_param::kFlags, 1);
  ctx.r3 = p;
}

// SndBRandomParamDelete (r3 parameter, r4 flags) -> r3 the parameter.
void SndBRandomParamDelete(PPCContext& ctx, uint8_t* base) {
  const uint32_t p = uint32_t(ctx.r3);
  rex::Store32(base, p + random_param::kClass, addr::kSndBRandomParamClass);
  if (ctx.r4 & 1) rex::CallGuest(ctx, base, ba::kSndBDelete, {p, random_param::kSize});
  ctx.r3 = p;
}

// SndBRandomParamRoll (r3 parameter, f1 input x) -> f1 the new current value: a draw between
// centre - spread and centre + spread, clamped to [0, 1], with spread = slope x + offset.
void SndBRandomParamRoll(PPCContext& ctx, uint8_t* base) {
  const uint32_t p = uint32_t(ctx.r3);
  const double x = ctx.f1;
  const float spread = guest::RoundToSingle(guest::MultiplyAdd(double(rex::LoadF32(base, p + random_param::kSpreadSlope)), x,
                                                               double(rex::LoadF32(base, p + random_param::kSpreadOffset))));
  const float centre = rex::LoadF32(base, p + random_param::kCentre);
  rex::StoreF32(base, p + random_param::kCurrent, centre);
  if (spread > 0.0f) {
    const float zero = rex::LoadF32(base, addr::kZeroF);
    const float one = rex::LoadF32(base, addr::kOneF);
    float lo = centre - spread;
    if (!(lo > zero)) lo = zero;
    float hi = centre + spread;
    if (!(hi < one)) hi = one;
    const uint32_t source = uint32_t(rex::CallGuest(ctx, base, sound_b_engine::addr::kSndBRandomSource));
    // Without a random source (its owner not running) the value stays at the centre.
    const uint32_t function = source != 0 ? rex::Load32(base, source + random_source::kFunction) : 0;
    if (function != 0) {
      const uint32_t limit = rex::Load32(base, source + random_source::kLimit);
      const int32_t r = int32_t(uint32_t(rex::CallGuest(ctx, base, function, {limit})));
      const float t = float(double(r)) / float(double(int32_t(limit)));
      rex::StoreF32(base, p + random_param::kCurrent, guest::MultiplyAdd(t, hi - lo, lo));
    }
  }
  ctx.r3 = p;
  ctx.f1 = double(rex::LoadF32(base, p + random_param::kCurrent));
}

// SndBRandomParamUpdate (r3 parameter, f1 x, r5 force) -> f1 the current value, drawn anew through
// class slot 16 when forced or when the re-roll word is set.
void SndBRandomParamUpdate(PPCContext& ctx, uint8_t* base) {
  const uint32_t p = uint32_t(ctx.r3);
  if (uint32_t(ctx.r5) != 0 || rex::Load32(base, p + random_param::kReroll) != 0) {
    rex::CallVirtual(ctx, base, p, random_param::kSlotRoll);
    rex::StoreF32(base, p + random_param::kCurrent, guest::RoundToSingle(ctx.f1));
  }
  ctx.r3 = p;
  ctx.f1 = double(rex::LoadF32(base, p + random_param::kCurrent));
}

// SndBCallSlot18On (r3 object or 0) -> what slot 18 answers, called with r4 = 1.
void SndBCallSlot18On(PPCContext& ctx, uint8_t* base) {
  if (uint32_t(ctx.r3) == 0) return;
  rex::CallVirtual(ctx, base, uint32_t(ctx.r3), random_param::kSlotMark, {1});
}

// Word and single accessors at fixed offsets of whatever record is passed.
template <uint32_t kOffset>
void ReadWord(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = rex::Load32(base, uint32_t(ctx.r3) + kOffset);
}
template <uint32_t kOffset>
void WriteWord(PPCContext& ctx, uint8_t* base) {
  rex::Store32(base, uint32_t(ctx.r3) + kOffset, uint32_t(ctx.r4));
}
template <uint32_t kOffset>
void ReadSingle(PPCContext& ctx, uint8_t* base) {
  ctx.f1 = double(rex::LoadF32(base, uint32_t(ctx.r3) + kOffset));
}
void SndBSetFloat32(PPCContext& ctx, uint8_t* base) {
  rex::StoreF32(base, uint32_t(ctx.r3) + random_param::kCentre, guest::RoundToSingle(ctx.f1));
}
void SndBSetFloat24Pair(PPCContext& ctx, uint8_t* base) {
  rex::StoreF32(base, uint32_t(ctx.r3) + random_param::kSpreadOffset, guest::RoundToSingle(ctx.f1));
  rex::StoreF32(base, uint32_t(ctx.r3) + random_param::kSpreadSlope, guest::RoundToSingle(ctx.f2));
}

void SndBField44(PPCContext& ctx, uint8_t* base) { ReadWord<44>(ctx, base); }
void SndBSetField48(PPCContext& ctx, uint8_t* base) { WriteWord<48>(ctx, base); }
void SndBField48(PPCContext& ctx, uint8_t* base) { ReadWord<48>(ctx, base); }
void SndBSetField16(PPCContext& ctx, uint8_t* base) { WriteWord<16>(ctx, base); }
void SndBSetField20(PPCContext& ctx, uint8_t* base) { WriteWord<20>(ctx, base); }
void SndBField20(PPCContext& ctx, uint8_t* base) { ReadWord<20>(ctx, base); }
void SndBSetField44(PPCContext& ctx, uint8_t* base) { WriteWord<44>(ctx, base); }
void SndBFloat32(PPCContext& ctx, uint8_t* base) { ReadSingle<32>(ctx, base); }
void SndBFloat24(PPCContext& ctx, uint8_t* base) { ReadSingle<24>(ctx, base); }
void SndBFieldFloat28(PPCContext& ctx, uint8_t* base) { ReadSingle<28>(ctx, base); }
void SndBSetField40(PPCContext& ctx, uint8_t* base) { WriteWord<40>(ctx, base); }
void SndBField40(PPCContext& ctx, uint8_t* base) { ReadWord<40>(ctx, base); }

}  // namespace
REX_GUEST_FUNCTION(addr::kSndBCreateObj52, SndBCreateObj52)
REX_GUEST_FUNCTION(addr::kSndBRandomParamDelete, SndBRandomParamDelete)
REX_GUEST_FUNCTION(addr::kSndBRandomParamRoll, SndBRandomParamRoll)
REX_GUEST_FUNCTION(addr::kSndBRandomParamUpdate, SndBRandomParamUpdate)
REX_GUEST_FUNCTION(addr::kSndBCallSlot18On, SndBCallSlot18On)
REX_GUEST_FUNCTION(addr::kSndBField44, SndBField44)
REX_GUEST_FUNCTION(addr::kSndBSetField48, SndBSetField48)
REX_GUEST_FUNCTION(addr::kSndBField48, SndBField48)
REX_GUEST_FUNCTION(addr::kSndBSetField16, SndBSetField16)
REX_GUEST_FUNCTION(addr::kSndBSetField20, SndBSetField20)
REX_GUEST_FUNCTION(addr::kSndBField20, SndBField20)
REX_GUEST_FUNCTION(addr::kSndBSetField44, SndBSetField44)
REX_GUEST_FUNCTION(addr::kSndBSetFloat32, SndBSetFloat32)
REX_GUEST_FUNCTION(addr::kSndBFloat32, SndBFloat32)
REX_GUEST_FUNCTION(addr::kSndBSetFloat24Pair, SndBSetFloat24Pair)
REX_GUEST_FUNCTION(addr::kSndBFloat24, SndBFloat24)
REX_GUEST_FUNCTION(addr::kSndBFieldFloat28, SndBFieldFloat28)
REX_GUEST_FUNCTION(addr::kSndBSetField40, SndBSetField40)
REX_GUEST_FUNCTION(addr::kSndBField40, SndBField40)
}  // namespace game::sound_b_processing
