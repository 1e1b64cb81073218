// The sound block's requests and entries: named requests by category, lookups, the category stops,
// starting, reclaiming and resetting an entry, and the music stream's information record.
#include "layer_internal.h"
#include "rex/function_table.h"

namespace game::sound::layer {
namespace {

using rex::Load32;
using rex::LoadF32;
using rex::Store32;
using rex::StoreF32;

// (category, name) -> the request's serial, or 0 when it is not queued
void SoundRequestByName(PPCContext& ctx, uint8_t* base) {
  const int32_t category = int32_t(uint32_t(ctx.r3));
  const uint32_t name = uint32_t(ctx.r4);
  ctx.r3 = 0;
  // Categories outside 0-3 have no enable byte or level to read.
  if (!Enabled(base) || name == 0 || category < 0 || category >= int32_t(block::kCategories) ||
      rex::Load8(base, Block() + block::kCategoryEnabled + uint32_t(category)) == 0) {
    return;
  }
  const std::string text = NameText(base, name);
  uint32_t free_slot = 0;
  for (uint32_t i = 0; i < request::kCount; ++i) {
    const uint32_t r = Request(i);
    if (int32_t(Load32(base, r + request::kCategory)) == category && !StringEmpty(base, r + request::kName) &&
        StringEquals(ctx, base, r + request::kName, text)) {
      return;  // the same request is already pending
    }
  }
  for (uint32_t i = 0; i < request::kCount && free_slot == 0; ++i) {
    if (StringEmpty(base, Request(i) + request::kName)) free_slot = Request(i);
  }
  if (free_slot == 0) return;
  const uint32_t counter = Block() + block::kSerialCounter;
  const uint32_t serial = Load32(base, counter);
  Store32(base, free_slot + request::kCategory, uint32_t(category));
  Store32(base, free_slot + request::kSerial, serial);
  StringAssign(ctx, base, free_slot + request::kName, text);
  StoreF32(base, free_slot + request::kBaseLevel, kLevelDefault);
  StoreF32(base, free_slot + request::kCategoryLevel,
           LoadF32(base, Block() + block::kCategoryLevels + 4 * uint32_t(category)));
  Store32(base, counter, serial + 1 == 0 ? 1 : serial + 1);
  ctx.r3 = serial;
}

void SoundRequestByNameKind1(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = rex::CallGuest(ctx, base, addr::kSoundRequestByName, {1, uint32_t(ctx.r3)});
}

// (category, name) -> the handle of the first matching entry, or 0
void SoundLookupByName(PPCContext& ctx, uint8_t* base) {
  if (!Enabled(base)) {
    ctx.r3 = 0;
    return;
  }
  const uint32_t e = uint32_t(rex::CallGuest(ctx, base, addr::kSoundEntryFind, {uint32_t(ctx.r3), uint32_t(ctx.r4)}));
  ctx.r3 = e == 0 ? 0 : Load32(base, e + entry::kHandle);
}

void SoundIsPlaying(PPCContext& ctx, uint8_t* base) {
  if (!Enabled(base)) {
    ctx.r3 = 0;
    return;
  }
  ctx.r3 = rex::CallGuest(ctx, base, addr::kSoundEntryFind, {uint32_t(ctx.r3), uint32_t(ctx.r4)}) != 0 ? 1 : 0;
}

// Stops the named entries of the selected categories (mode 0: their units wind down and the per-frame
// step reclaims them) and clears the selected pending requests.
template <typename Selects>
void StopCategories(PPCContext& ctx, uint8_t* base, Selects selects) {
  if (!Enabled(base)) return;
  for (uint32_t i = 0; i < entry::kCount; ++i) {
    const uint32_t e = Entry(i);
    if (StringEmpty(base, e + entry::kName) || !selects(int32_t(Load32(base, e + entry::kCategory)))) continue;
    if (Unit(base, e) != 0) StopAndFlush(ctx, base, Unit(base, e), 0);
  }
  for (uint32_t i = 0; i < request::kCount; ++i) {
    const uint32_t r = Request(i);
    if (!StringEmpty(base, r + request::kName) && selects(int32_t(Load32(base, r + request::kCategory)))) {
      ClearRequest(ctx, base, r);
    }
  }
}

void SoundStopAllExceptCategory0(PPCContext& ctx, uint8_t* base) {
  StopCategories(ctx, base, [](int32_t c) { return c != 0; });
}

void SoundStopCategory(PPCContext& ctx, uint8_t* base) {
  const int32_t category = int32_t(uint32_t(ctx.r3));
  StopCategories(ctx, base, [category](int32_t c) { return c == category; });
}

// (entry, request slot) -> 1
void SoundEntryStart(PPCContext& ctx, uint8_t* base) {
  const uint32_t e = uint32_t(ctx.r3), r = uint32_t(ctx.r4);
  ctx.r3 = 1;
  if (r == 0 || StringEmpty(base, r + request::kName)) return;
  Store32(base, e + entry::kSerial, Load32(base, r + request::kSerial));
  Store32(base, e + entry::kCategory, Load32(base, r + request::kCategory));
  guest::GuestString name(ctx, base, e + entry::kName);
  name.Assign(guest::GuestString(ctx, base, r + request::kName).Get());
  const float base_level = LoadF32(base, r + request::kBaseLevel);
  const float category_level = LoadF32(base, r + request::kCategoryLevel);
  StoreF32(base, e + entry::kBaseLevel, base_level);
  StoreF32(base, e + entry::kCategoryLevel, category_level);
  // An entry whose unit could not be made plays nothing.
  const uint32_t unit = Unit(base, e);
  if (unit != 0) {
    UnitCall(ctx, base, unit, audio_b_modules::unit_op::kSelectByName, {name.data(), addr::kSoundResultWord});
    ctx.f1 = double(base_level * category_level);
    UnitCall(ctx, base, unit, audio_b_modules::unit_op::kSetLevel, {0, addr::kSoundResultWord});
    UnitCall(ctx, base, unit, audio_b_modules::unit_op::kStart, {addr::kSoundResultWord});
  }
  ctx.r3 = 1;
}

// (entry): back to free
void SoundEntryReset(PPCContext& ctx, uint8_t* base) {
  const uint32_t e = uint32_t(ctx.r3);
  Store32(base, e + entry::kSerial, 0);
  Store32(base, e + entry::kCategory, uint32_t(block::kNoCategory));
  StringClear(ctx, base, e + entry::kName);
  StoreF32(base, e + entry::kBaseLevel, kLevelCleared);
  StoreF32(base, e + entry::kCategoryLevel, kLevelCleared);
  const uint32_t unit = Unit(base, e);
  if (unit == 0) return;  // nothing to reset: the unit was never made or is gone
  // The unit keeps its bindings until it is reset; the slots are emptied without telling it.
  for (uint32_t k = 0; k < entry::kParamCount; ++k) {
    const uint32_t s = e + entry::kParams + k * kStringField;
    if (!StringEmpty(base, s)) StringClear(ctx, base, s);
  }
  UnitCall(ctx, base, unit, audio_b_modules::unit_op::kResetStep1, {addr::kSoundErrorWord});
  UnitCall(ctx, base, unit, audio_b_modules::unit_op::kResetStep2, {addr::kSoundErrorWord});
  UpdateAll(ctx, base);
  Store32(base, e + entry::kStatus, uint32_t(UnitCall(ctx, base, unit, audio_b_modules::unit_op::kGetStatus, {addr::kSoundResultWord})));
}

// (entry) -> 1 when the entry has a unit and a name
void SoundEntryReclaim(PPCContext& ctx, uint8_t* base) {
  const uint32_t e = uint32_t(ctx.r3);
  const uint32_t unit = Unit(base, e);
  if (unit == 0 || StringEmpty(base, e + entry::kName)) {
    ctx.r3 = 0;
    return;
  }
  if (!StatusActive(int32_t(Load32(base, e + entry::kStatus)))) {
    StopAndFlush(ctx, base, unit, 1);
    rex::CallGuest(ctx, base, addr::kSoundEntryReset, {e});
  }
  ctx.r3 = 1;
}

// (SoundStreamInfo, stream index) -> 1 when filled
void SoundStreamQueryInfo(PPCContext& ctx, uint8_t* base) {
  const uint32_t record = uint32_t(ctx.r3), index = uint32_t(ctx.r4);
  if (!Enabled(base) || record == 0) {
    ctx.r3 = 0;
    return;
  }
  const uint32_t s = uint32_t(rex::CallGuest(ctx, base, addr::kSoundStreamInstance, {index}));
  if (s == 0) {
    ctx.r3 = 0;
    return;
  }
  Store32(base, record + stream_info::kLength, uint32_t(rex::CallGuest(ctx, base, addr::kSoundStreamLengthTicks, {s})));
  Store32(base, record + stream_info::kPosition,
          uint32_t(rex::CallGuest(ctx, base, addr::kSoundStreamPositionTicks, {s})));
  const uint32_t text = uint32_t(rex::CallGuest(ctx, base, addr::kSoundStreamNameText, {s}));
  StringAssign(ctx, base, record + stream_info::kName, NameText(base, text));
  ctx.r3 = 1;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSoundRequestByName, SoundRequestByName)
REX_GUEST_FUNCTION(addr::kSoundRequestByNameKind1, SoundRequestByNameKind1)
REX_GUEST_FUNCTION(addr::kSoundLookupByName, SoundLookupByName)
REX_GUEST_FUNCTION(addr::kSoundIsPlaying, SoundIsPlaying)
REX_GUEST_FUNCTION(addr::kSoundStopAllExceptCategory0, SoundStopAllExceptCategory0)
REX_GUEST_FUNCTION(addr::kSoundStopCategory, SoundStopCategory)
REX_GUEST_FUNCTION(addr::kSoundEntryStart, SoundEntryStart)
REX_GUEST_FUNCTION(addr::kSoundEntryReset, SoundEntryReset)
REX_GUEST_FUNCTION(addr::kSoundEntryReclaim, SoundEntryReclaim)
REX_GUEST_FUNCTION(addr::kSoundStreamQueryInfo, SoundStreamQueryInfo)

}  // namespace game::sound::layer
