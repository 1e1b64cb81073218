// The best value of each game variant kept at the end of an emulated run, the variant's rate the
// emulated program asks for, and whether a music track is what music stream 0 plays.
#include <algorithm>

#include "game/input/addresses.h"
#include "game/online/addresses.h"
#include "game/screens/addresses.h"
#include "game/sound/addresses.h"
#include "game/sound/layer_records.h"
#include "guest/numeric.h"
#include "rex/function_table.h"
#include "run_internal.h"

namespace game::shell::run {
namespace {

using rex::Load32;
using rex::Store32;

constexpr uint32_t kVariantCount = 3;
constexpr uint32_t kBestAward = 9, kBestAwardValue = 5000;

// The run value in whole units: truncated toward zero, NaN and negative values count as 0 (a
// negative one would otherwise wrap to a huge best value).
uint32_t RunValueWhole(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, eh::kModeBlockFloat);
  return uint32_t(uint64_t(std::max<int64_t>(guest::TruncateToInt64(ctx.f1), 0)));
}

void BestValueRecord(PPCContext& ctx, uint8_t* base) {
  if (rex::CallGuestU32(ctx, base, emu_hooks::addr::kGetMode) != 3) return;
  rex::GuestStackFrame frame(ctx, base, 4 * kVariantCount + 8);
  const uint32_t words = frame.Local(), pair = frame.Local(4 * kVariantCount);
  const uint32_t stored = uint32_t(rex::CallGuest(ctx, base, addr::kOptionsBestValues));
  for (uint32_t k = 0; k < kVariantCount; ++k) Store32(base, words + 4 * k, Load32(base, stored + 4 * k));

  const uint32_t v = RunValueWhole(ctx, base);
  uint32_t k = uint32_t(rex::CallGuest(ctx, base, bridges::addr::kEmuReadMode501460));
  if (k >= kVariantCount) k = 0;
  const uint32_t old = Load32(base, words + 4 * k);
  uint32_t best = old;
  if (old < v) {
    Store32(base, words + 4 * k, v);
    rex::CallGuest(ctx, base, addr::kOptionsSetBestValues, {words});
    best = v;
  }
  Store32(base, pair, old);
  Store32(base, pair + 4, best);
  rex::CallGuest(ctx, base, eh::kModeSetAuxPair, {pair});
  if (v >= kBestAwardValue) rex::CallGuest(ctx, base, eh::kAwardForActiveUser, {kBestAward});
  const uint32_t pad = uint32_t(rex::CallGuest(ctx, base, input::addr::kInputPlayerPad, {0}));
  rex::CallGuest(ctx, base, addr::kOptionsSave, {1, pad});
  // The pending save is cleared, a request the award just made included.
  rex::CallGuest(ctx, base, screens::addr::kSetProfileSavePending, {0});
}

void BestValuesClear(PPCContext& ctx, uint8_t* base) { rex::FillGuest(base, uint32_t(ctx.r3), 0, 4 * kVariantCount); }

// 64 x {40, 60, 50} by the raw variant byte; any other byte takes the first rate.
void PhaseRateValue(PPCContext& ctx, uint8_t* base) {
  static constexpr uint32_t kRates[kVariantCount] = {40, 60, 50};
  const uint32_t variant = uint32_t(rex::CallGuest(ctx, base, bridges::addr::kEmuStateByte501460)) & 0xFF;
  ctx.r3 = (variant < kVariantCount ? kRates[variant] : kRates[0]) * 64;
}

// Both names compared up to and including the terminator, never past either string's length.
bool SameName(uint8_t* base, const guest::GuestString& a, const guest::GuestString& b) {
  const uint32_t pa = a.data(), pb = b.data(), la = a.size(), lb = b.size();
  for (uint32_t i = 0;; ++i) {
    const uint8_t ca = i < la ? rex::Load8(base, pa + i) : 0, cb = i < lb ? rex::Load8(base, pb + i) : 0;
    if (ca != cb) return false;
    if (ca == 0) return true;
  }
}

void MusicIsTrackPlaying(PPCContext& ctx, uint8_t* base) {
  const uint32_t track = uint32_t(ctx.r3);
  if ((rex::CallGuest(ctx, base, sound::addr::kSoundStreamIsActive, {0}) & 0xFF) == 0) {
    ctx.r3 = 0;
    return;
  }
  rex::GuestStackFrame frame(ctx, base, sound::stream_info::kSize + guest::GuestString::kSize);
  const uint32_t info = frame.Local(), name_at = frame.Local(sound::stream_info::kSize);
  rex::FillGuest(base, info, 0, sound::stream_info::kSize);
  guest::GuestString playing(ctx, base, info + sound::stream_info::kName), name(ctx, base, name_at);
  playing.Construct();
  name.Construct();
  bool same = false;
  if ((rex::CallGuest(ctx, base, sound::addr::kSoundStreamQueryInfo, {info, 0}) & 0xFF) != 0 &&
      (rex::CallGuest(ctx, base, online::addr::kMusicTrackName, {name_at, track}) & 0xFF) != 0) {
    same = SameName(base, playing, name);
  }
  name.Release();
  playing.Release();
  ctx.r3 = same ? 1 : 0;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kBestValueRecord, BestValueRecord)
REX_GUEST_FUNCTION(addr::kBestValuesClear, BestValuesClear)
REX_GUEST_FUNCTION(addr::kPhaseRateValue, PhaseRateValue)
REX_GUEST_FUNCTION(addr::kMusicIsTrackPlaying, MusicIsTrackPlaying)

}  // namespace game::shell::run
