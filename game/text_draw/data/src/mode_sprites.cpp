// Mode assets and mode sprites: the catalogue package and asset set of the emulated program's variant,
// and four sprite objects showing one of its pictures as a 2 x 2 arrangement that follows the
// offsets of the machine's device-B snapshot.
#include <cstdint>

#include "game/assets/addresses.h"
#include "game/assets/id_object_layout.h"
#include "game/bridges/addresses.h"
#include "game/emu_hooks/addresses.h"
#include "game/graphics/addresses.h"
#include "game/graphics/text_layout.h"
#include "game/input/addresses.h"
#include "game/machine/addresses.h"
#include "game/text_draw/addresses.h"
#include "game/text_draw/data_layout.h"
#include "guest/containers.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::text_draw {
namespace {

using rex::CallGuest;
using rex::Load32;
using rex::Store32;

// Works on a single guest record holding the current mode, the sprite key and four sprite ids. A
// request reads the emulated program's mode, asks for the matching package and asset set and
// stores the mode; polling publishes the sprite key once both are ready. Until then the key is all
// ones and no sprite is created. The update step creates or destroys the sprites by the program's
// state, the follow step moves them once all four exist, and the release step undoes the request
// from the stored mode.
constexpr uint32_t kRecord = addr::kModeSprites;

struct ModeAssets {
  uint32_t package, set_key, sprite_key;
};
// Any mode other than 1 and 2 gets the last row, including the 0 that a reset stores.
ModeAssets AssetsOf(int32_t mode) {
  if (mode == 1) return {5, 7, 0x00050016};
  if (mode == 2) return {7, 9, 0x00070018};
  return {6, 8, 0x00060017};
}

// An id of 0 marks a slot without a sprite.
uint32_t SpriteId(const uint8_t* base, uint32_t record, uint32_t i) { return Load32(base, record + mode_sprites::kSpriteIds + 4 * i); }

// Zeroes each id after queueing its destruction, so calling this again does nothing until new
// sprites are made.
void DestroySprites(PPCContext& ctx, uint8_t* base) {
  for (uint32_t i = 0; i < mode_sprites::kSpriteCount; ++i) {
    const uint32_t id = SpriteId(base, kRecord, i);
    if (id != 0) CallGuest(ctx, base, assets::addr::kIdObjectQueueDestroy, {id});
    Store32(base, kRecord + mode_sprites::kSpriteIds + 4 * i, 0);
  }
}

// Forgets the ids without destroying the sprites, so it suits only a moment when none exist;
// ModeAssetsRelease is the way to drop live ones.
void ModeAssetsReset(PPCContext&, uint8_t* base) {
  Store32(base, kRecord + mode_sprites::kSpriteKey, 0xFFFFFFFFu);
  Store32(base, kRecord + mode_sprites::kMode, 0);
  for (uint32_t i = 0; i < mode_sprites::kSpriteCount; ++i) Store32(base, kRecord + mode_sprites::kSpriteIds + 4 * i, 0);
}

void ModeAssetsRequest(PPCContext& ctx, uint8_t* base) {
  const ModeAssets a = AssetsOf(int32_t(CallGuest(ctx, base, bridges::addr::kEmuReadMode501460)));
  CallGuest(ctx, base, assets::addr::kAssetCatalogRequest, {a.package});
  CallGuest(ctx, base, addr::kAssetSetRequest, {a.set_key});
  // Polling and release go by this stored mode, so they keep naming the same pair if the program
  // changes its mode later.
  Store32(base, kRecord + mode_sprites::kMode, uint32_t(CallGuest(ctx, base, bridges::addr::kEmuReadMode501460)));
}

// () -> 1 while either member of the stored mode's pair is loading, 0 once both are ready.
void ModeAssetsPoll(PPCContext& ctx, uint8_t* base) {
  const ModeAssets a = AssetsOf(int32_t(Load32(base, kRecord + mode_sprites::kMode)));
  uint32_t busy = 0;
  // Both polls run each time, even when the first reports busy, because polling is what moves the
  // loading on.
  if (CallGuest(ctx, base, assets::addr::kAssetCatalogPoll, {a.package}) != 0) busy = 1;
  if (CallGuest(ctx, base, addr::kAssetSetPoll, {a.set_key}) != 0) busy = 1;
  if (busy == 0) Store32(base, kRecord + mode_sprites::kSpriteKey, a.sprite_key);
  ctx.r3 = busy;
}

void ModeAssetsRelease(PPCContext& ctx, uint8_t* base) {
  // Read before the mode is set to 0 below, or the release could name another mode's pair.
  const ModeAssets a = AssetsOf(int32_t(Load32(base, kRecord + mode_sprites::kMode)));
  CallGuest(ctx, base, assets::addr::kAssetCatalogRelease, {a.package});
  CallGuest(ctx, base, addr::kAssetSetRelease, {a.set_key});
  Store32(base, kRecord + mode_sprites::kMode, 0);
  DestroySprites(ctx, base);
  // Back to all ones, so ModeSpritesShow creates nothing until a poll has found the assets ready
  // again.
  Store32(base, kRecord + mode_sprites::kSpriteKey, 0xFFFFFFFFu);
}

void ModeSpritesShow(PPCContext& ctx, uint8_t* base) {
  const uint32_t key = Load32(base, kRecord + mode_sprites::kSpriteKey);
  if (key == 0xFFFFFFFFu) return;
  rex::GuestStackFrame frame(ctx, base, assets::id_desc::kSize);
  const uint32_t desc = frame.Local();
  for (uint32_t i = 0; i < mode_sprites::kSpriteCount; ++i) {
    // Only empty slots are filled, so the call can be repeated freely, and a slot whose creation
    // gave 0 is tried again next time.
    if (SpriteId(base, kRecord, i) != 0) continue;
    // One descriptor serves all four turns, so it is initialised afresh each time and its key map
    // is released at the end of the turn.
    CallGuest(ctx, base, assets::addr::kIdObjectDescInit, {desc});
    Store32(base, desc + assets::id_desc::kKey, key);
    Store32(base, desc + assets::id_desc::kElementKey, 545);
    Store32(base, desc + assets::id_desc::kFlags, 0x00810000);
    Store32(base, desc + assets::id_desc::kQueue, 1);
    Store32(base, desc + assets::id_desc::kQueueSlot, 1);
    Store32(base, desc + assets::id_desc::kSpace, uint32_t(mode_sprites::kToLayout));
    // Mirrors the picture left to right. ModeSpritesPosition tests the same flag and reverses the
    // horizontal layout to match.
    if (CallGuest(ctx, base, emu_hooks::addr::kModeFlagA) != 0) {
      rex::StoreF32(base, desc + assets::id_desc::kScale, -1.0f);
      rex::StoreF32(base, desc + assets::id_desc::kScale + 4, 1.0f);
      rex::StoreF32(base, desc + assets::id_desc::kScale + 8, 1.0f);
    }
    Store32(base, kRecord + mode_sprites::kSpriteIds + 4 * i, uint32_t(CallGuest(ctx, base, assets::addr::kIdObjectCreate, {desc})));
    guest::GuestMap(ctx, base, desc + assets::id_desc::kKeyMap, assets::kKeyMapNodeSize).Release();
  }
}

// The emulated program's state byte shows the sprites in states 2-7 and 19-28.
void ModeSpritesUpdate(PPCContext& ctx, uint8_t* base) {
  const uint32_t ram = uint32_t(CallGuest(ctx, base, bridges::addr::kWorkRamBase));
  // The state's address is given in the emulated program's terms; subtracting the start of work
  // RAM turns it into an offset from the host's base for that RAM.
  const uint8_t b = rex::Load8(base, ram + (bridges::emu::kPhase - bridges::emu::kWorkRamStart));
  // States 8 to 18 lie between the two ranges and remove the sprites, as do 0, 1 and everything
  // above 28.
  if ((b >= 2 && b <= 7) || (b >= 19 && b <= 28)) {
    CallGuest(ctx, base, addr::kModeSpritesShow);
  } else {
    DestroySprites(ctx, base);
  }
}

// (record, index, x, y): the sprite's position, from screen layout 12 into 13.
void ModeSpritePlace(PPCContext& ctx, uint8_t* base) {
  const uint32_t record = uint32_t(ctx.r3), index = uint32_t(ctx.r4);
  const int32_t x = int32_t(uint32_t(ctx.r5)), y = int32_t(uint32_t(ctx.r6));
  rex::GuestStackFrame frame(ctx, base, 32);
  // The 32 bytes are split into the input point at 0, the mapped point at 8 and the three-part
  // position at 16.
  const uint32_t point = frame.Local(), out = frame.Local(8), position = frame.Local(16);
  rex::StoreF32(base, point, float(x));
  rex::StoreF32(base, point + 4, float(y));
  CallGuest(ctx, base, graphics::addr::kCoordSpaceMapPoint, {out, uint32_t(mode_sprites::kToLayout), point, uint32_t(mode_sprites::kFromLayout)});
  // The mapped floats are moved as raw words, which keeps their bits unchanged.
  Store32(base, position, Load32(base, out));
  Store32(base, position + 4, Load32(base, out + 4));
  rex::StoreF32(base, position + 8, 0.0f);
  CallGuest(ctx, base, assets::addr::kIdObjectVcall27, {SpriteId(base, record, index), position});
}

// (record, snapshot): the four sprites at the offsets of the selected record, once all four exist.
// A selector past the three records names none: the sprites stay where they are.
void ModeSpritesPosition(PPCContext& ctx, uint8_t* base) {
  const uint32_t record = uint32_t(ctx.r3), snapshot = uint32_t(ctx.r4);
  for (uint32_t i = 0; i < mode_sprites::kSpriteCount; ++i) {
    // One missing sprite stops the whole placement, so the arrangement is never moved in part.
    if (SpriteId(base, record, i) == 0) return;
  }
  const uint32_t selector = rex::Load8(base, snapshot + mode_sprites::kSelector);
  if (selector >= mode_sprites::kOffsetRecordCount) return;
  int32_t width;
  {
    rex::GuestStackFrame frame(ctx, base, graphics::coord_space_record::kSize);
    CallGuest(ctx, base, graphics::addr::kCoordSpaceGet, {frame.Local(), uint32_t(mode_sprites::kFromLayout)});
    width = int32_t(Load32(base, frame.Local() + graphics::coord_space_record::kWidth));
  }
  // The offsets below are taken from the middle of the source layout.
  const int32_t half = width / 2;
  const uint32_t offsets = snapshot + mode_sprites::kOffsetRecords + mode_sprites::kOffsetRecordSize * selector;
  // Keeps the low 11 bits, so the vertical offset wraps every 2048 units.
  const int32_t g = rex::Load16(base, offsets + mode_sprites::kVertical) & 0x7FF;
  // The rows lie 2048 apart: an offset of 100 puts them at 1948 and -100. When the offset wraps
  // from 2047 to 0, one row stands where the other was and the picture scrolls on without a gap.
  const int32_t top = 2048 - g, bottom = -g;
  const int32_t xs = rex::Load16(base, offsets + mode_sprites::kHorizontal);
  const bool flag = CallGuest(ctx, base, emu_hooks::addr::kModeFlagA) != 0;
  // With a width of 1280 and an offset of 100, the plain case gives 640 + 100 - 496 = 244, and the
  // mirrored one 640 - 100 + 4592 = 5132.
  const int32_t m = flag ? half - xs + 4592 : half + xs - 496;
  // The remainder keeps the sign of m, so x0 lies between -4095 and 4095. From the values above,
  // 244 stays and 5132 becomes 1036.
  const int32_t x0 = m % 4096;
  // The second column stands 4096 to the left, or to the right when mirrored: 244 pairs with
  // -3852, and 1036 with 5132.
  const int32_t x1 = flag ? x0 + 4096 : x0 - 4096;
  // Sprites 3 and 2 form the row at top, 1 and 0 the row at bottom; the odd ones take x0.
  const struct {
    uint32_t index;
    int32_t x, y;
  } places[] = {{3, x0, top}, {2, x1, top}, {1, x0, bottom}, {0, x1, bottom}};
  for (const auto& p : places) {
    CallGuest(ctx, base, addr::kModeSpritePlace, {record, p.index, uint32_t(p.x), uint32_t(p.y)});
  }
}

// Called bare by the machine's display step: the snapshot is the machine's device-B snapshot.
void ModeSpritesFollow(PPCContext& ctx, uint8_t* base) {
  // Leaves before positioning; ModeSpritesUpdate makes the sprites again if the state still asks
  // for them.
  if (CallGuest(ctx, base, bridges::addr::kEmuIsByte5fe626One) == 1) {
    DestroySprites(ctx, base);
    return;
  }
  CallGuest(ctx, base, addr::kModeSpritesPosition, {kRecord, machine::addr::kDisplaySnapshot});
}

void PadsShutdownStep(PPCContext& ctx, uint8_t* base) { CallGuest(ctx, base, input::addr::kInputShutdownPads); }

}  // namespace

REX_GUEST_FUNCTION(addr::kModeAssetsReset, ModeAssetsReset)
REX_GUEST_FUNCTION(addr::kModeAssetsRequest, ModeAssetsRequest)
REX_GUEST_FUNCTION(addr::kModeAssetsPoll, ModeAssetsPoll)
REX_GUEST_FUNCTION(addr::kModeAssetsRelease, ModeAssetsRelease)
REX_GUEST_FUNCTION(addr::kModeSpritesUpdate, ModeSpritesUpdate)
REX_GUEST_FUNCTION(addr::kModeSpritesShow, ModeSpritesShow)
REX_GUEST_FUNCTION(addr::kModeSpritesFollow, ModeSpritesFollow)
REX_GUEST_FUNCTION(addr::kModeSpritesPosition, ModeSpritesPosition)
REX_GUEST_FUNCTION(addr::kModeSpritePlace, ModeSpritePlace)
REX_GUEST_FUNCTION(addr::kPadsShutdownStep, PadsShutdownStep)

}  // namespace game::text_draw
