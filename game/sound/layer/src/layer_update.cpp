// The sound layer's per-frame step: reclaim ended entries, place the pending requests, refresh the
// entries' statuses, run library B's update list and advance the music stream.
#include "layer_internal.h"
#include "rex/function_table.h"

namespace game::sound::layer {
namespace {

using rex::Load32;

// The entry a request goes to: a free one; else the oldest of those playing the same name (the later
// entry on equal serials); else the oldest of all (the earlier entry on equal serials). An entry
// whose unit could not be made is never chosen; 0 when no entry has a unit.
uint32_t ChooseEntry(PPCContext& ctx, uint8_t* base, uint32_t request_slot, bool& was_free) {
  was_free = false;
  for (uint32_t i = 0; i < entry::kCount; ++i) {
    const uint32_t e = Entry(i);
    if (Unit(base, e) != 0 && StringEmpty(base, e + entry::kName)) {
      was_free = true;
      return e;
    }
  }
  const std::string name = guest::GuestString(ctx, base, request_slot + request::kName).Get();
  uint32_t same = 0, oldest = 0;
  for (uint32_t i = 0; i < entry::kCount; ++i) {
    const uint32_t e = Entry(i);
    if (Unit(base, e) == 0) continue;
    const uint32_t serial = Load32(base, e + entry::kSerial);
    if (StringEquals(ctx, base, e + entry::kName, name) && (same == 0 || serial <= Load32(base, same + entry::kSerial))) {
      same = e;
    }
    if (oldest == 0 || serial < Load32(base, oldest + entry::kSerial)) oldest = e;
  }
  return same != 0 ? same : oldest;
}

void SoundLayerUpdate(PPCContext& ctx, uint8_t* base) {
  if (!Enabled(base)) return;
  for (uint32_t i = 0; i < entry::kCount; ++i) rex::CallGuest(ctx, base, addr::kSoundEntryReclaim, {Entry(i)});
  for (uint32_t i = 0; i < request::kCount; ++i) {
    const uint32_t r = Request(i);
    if (StringEmpty(base, r + request::kName)) continue;
    bool was_free = false;
    const uint32_t e = ChooseEntry(ctx, base, r, was_free);
    if (e != 0) {
      if (!was_free) {
        StopAndFlush(ctx, base, Unit(base, e), 1);
        rex::CallGuest(ctx, base, addr::kSoundEntryReset, {e});
      }
      rex::CallGuest(ctx, base, addr::kSoundEntryStart, {e, r});
    }
    ClearRequest(ctx, base, r);
  }
  for (uint32_t i = 0; i < entry::kCount; ++i) {
    const uint32_t e = Entry(i);
    const uint32_t unit = Unit(base, e);
    if (unit == 0 || StringEmpty(base, e + entry::kName)) continue;
    rex::Store32(base, e + entry::kStatus, uint32_t(UnitCall(ctx, base, unit, audio_b_modules::unit_op::kGetStatus, {addr::kSoundResultWord})));
  }
  UpdateAll(ctx, base);
  rex::CallGuest(ctx, base, addr::kSoundStreamUpdateAll);
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSoundLayerUpdate, SoundLayerUpdate)

}  // namespace game::sound::layer
