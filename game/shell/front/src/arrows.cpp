// Holders of one display object, and the arrow pairs of value selectors: each arrow is rebuilt with a
// press animation when the value moved its way, and both when the selector moved or was resized.
#include "front_internal.h"
#include "rex/function_table.h"

namespace game::shell::front {
namespace {

using rex::Load32;
using rex::Store32;
using rex::Store8;
using rex::StoreF32;

// Keeps the ids of display objects in words of guest memory, where 0 marks an empty slot. A holder
// is one such word; an arrow record adds shown bytes, state words, the last move and the stored
// placement. A placement call stores the new geometry, which marks both arrows stale if it
// differs, then has PlaceArrow decide for each side whether to rebuild, and clears the last move
// at the end so that one move animates once. Handlers take their arguments from r3 and f1 upwards.
constexpr uint32_t kLoop = assets::id_object::kLoop;
constexpr uint32_t kStopAtEnd = assets::id_object::kHold;
constexpr int32_t kArrowSequence = 1142, kPointArrowSequence = 1262;
constexpr int32_t kNormalMark = 1268, kPressedMark = 1256, kDimMark = 1269;


// ---- Holders ----

void IdHandleClear(PPCContext& ctx, uint8_t* base) { Store32(base, uint32_t(ctx.r3), 0); }

// The flag is inverted on its way to the object: a zero low byte in r4 sends 1, the value Create
// uses to hide a new object, and any other low byte sends 0. The upper bits are ignored, so 0x100
// counts as zero.
void IdHandleSetFlag(PPCContext& ctx, uint8_t* base) {
  if (const uint32_t id = Load32(base, uint32_t(ctx.r3)))
    rex::CallGuest(ctx, base, assets::addr::kIdObjectVcall16, {id, ((ctx.r4 & 0xFF) == 0) ? 1u : 0u});
}

// Queues the object for destruction and empties the holder, so a second release does nothing.
// IdHandleClear, by contrast, forgets the id and leaves the object alive.
void IdHandleRelease(PPCContext& ctx, uint8_t* base) {
  const uint32_t holder = uint32_t(ctx.r3);
  if (const uint32_t id = Load32(base, holder)) {
    rex::CallGuest(ctx, base, assets::addr::kIdObjectQueueDestroy, {id});
    Store32(base, holder, 0);
  }
}

// (holder; f1 x, f2 y)
void IdHandleSetPosition(PPCContext& ctx, uint8_t* base) {
  if (const uint32_t id = Load32(base, uint32_t(ctx.r3))) SetObjectPosition(ctx, base, id, float(ctx.f1), float(ctx.f2));
}

// Replaces whatever the holder owns. Callers copy the registers into plain parameters first,
// because the guest calls in here run on the same context.
void Create(PPCContext& ctx, uint8_t* base, uint32_t holder, uint32_t key, uint32_t sequence, uint32_t layer, float x,
            float y) {
  if (const uint32_t old = Load32(base, holder)) {
    rex::CallGuest(ctx, base, assets::addr::kIdObjectQueueDestroy, {old});
    Store32(base, holder, 0);
  }
  // The descriptor lies on the guest stack because guest functions receive it by address; it lasts
  // until this function returns.
  rex::GuestStackFrame frame(ctx, base, assets::id_desc::kSize);
  const uint32_t desc = frame.Local();
  rex::CallGuest(ctx, base, assets::addr::kIdObjectDescInit, {desc});
  Store32(base, desc + assets::id_desc::kKey, key);
  Store32(base, desc + assets::id_desc::kElementKey, sequence);
  Store32(base, desc + assets::id_desc::kFlags, kLoop);
  Store32(base, desc + assets::id_desc::kQueueSlot, layer);
  Store32(base, desc + assets::id_desc::kSpace, kCodeWord);
  StoreF32(base, desc + assets::id_desc::kPosition, x);
  StoreF32(base, desc + assets::id_desc::kPosition + 4, y);
  StoreF32(base, desc + assets::id_desc::kPosition + 8, 0.0f);
  const uint32_t id = uint32_t(rex::CallGuest(ctx, base, assets::addr::kIdObjectCreate, {desc}));
  Store32(base, holder, id);
  // Sending 1 hides the object; it stays hidden until a 0 is sent, as IdHandleSetFlag does for a
  // nonzero flag.
  rex::CallGuest(ctx, base, assets::addr::kIdObjectVcall16, {id, 1u});
  // The descriptor owns a map of its own, which has to be released before the frame goes away.
  DescFree(ctx, base, desc);
}

// (holder, key, sequence, layer; f1 x, f2 y): the new object starts hidden.
void IdHandleCreate(PPCContext& ctx, uint8_t* base) {
  Create(ctx, base, uint32_t(ctx.r3), uint32_t(ctx.r4), uint32_t(ctx.r5), uint32_t(ctx.r6), float(ctx.f1),
         float(ctx.f2));
}
void IdHandleCreatePresetA(PPCContext& ctx, uint8_t* base) {
  Create(ctx, base, uint32_t(ctx.r3), 0x110040, 1423, 27, F32(base, addr::kPresetAPosition),
         F32(base, addr::kPresetAPosition + 4));
}
void IdHandleCreatePresetB(PPCContext& ctx, uint8_t* base) {
  const uint32_t holder = uint32_t(ctx.r3);
  Create(ctx, base, holder, kAnchorAsset, 1624, 27, 0.0f, 0.0f);
  // Create leaves the object hidden, so this preset shows it at once. The id is read back from the
  // holder because Create returns nothing.
  if (const uint32_t id = Load32(base, holder))
    rex::CallGuest(ctx, base, assets::addr::kIdObjectVcall16, {id, 0u});
}

// ---- Arrow pairs ----

void Init(uint8_t* base, uint32_t trio, uint32_t size) {
  // Both arrows begin as shown with empty object slots, so the first placement builds them
  // whatever the zeroed state words say.
  rex::FillGuest(base, trio, 0, size);
  Store8(base, trio + sprite_trio::kLeftShown, 1);
  Store8(base, trio + sprite_trio::kRightShown, 1);
}
void SpriteTrioInit(PPCContext& ctx, uint8_t* base) { Init(base, uint32_t(ctx.r3), sprite_trio::kSize); }
void SpriteTrioPointsInit(PPCContext& ctx, uint8_t* base) { Init(base, uint32_t(ctx.r3), sprite_trio::kPointsSize); }
// The value is a signed move: negative presses the left arrow, positive the right one, at the next
// placement, which then sets it back to 0.
void SpriteTrioSetValue(PPCContext& ctx, uint8_t* base) { Store32(base, uint32_t(ctx.r3) + sprite_trio::kLastMove, uint32_t(ctx.r4)); }

// Only the byte changes here; the arrow itself is rebuilt at the next placement, when PlaceArrow
// finds that byte and state word differ. Side 0 changes nothing.
void SpriteTrioSetSideFlag(PPCContext& ctx, uint8_t* base) {
  const int32_t side = int32_t(ctx.r4);
  if (side < 0) Store8(base, uint32_t(ctx.r3) + sprite_trio::kLeftShown, uint8_t(ctx.r5));
  else if (side > 0) Store8(base, uint32_t(ctx.r3) + sprite_trio::kRightShown, uint8_t(ctx.r5));
}

void SpriteTrioRelease(PPCContext& ctx, uint8_t* base) {
  const uint32_t trio = uint32_t(ctx.r3);
  for (uint32_t field : {sprite_trio::kLeftArrow, sprite_trio::kRightArrow, sprite_trio::kThirdObject}) {
    rex::CallGuest(ctx, base, assets::addr::kIdObjectQueueDestroy,
                   {Load32(base, trio + field)});  // an empty slot is queued as id 0 too
    Store32(base, trio + field, 0);
  }
  // The shown bytes and the stored placement are kept, so a later placement builds both arrows
  // again with the same visibility.
  for (uint32_t field : {sprite_trio::kLastMove, sprite_trio::kLeftState, sprite_trio::kRightState}) Store32(base, trio + field, 0);
}

// One arrow of a pair: the object field, its shown byte and state field, the side a move must come
// from to press it, and where and how it is drawn.
struct Arrow {
  // These three are offsets into the record, not values.
  uint32_t object, shown, state;
  int32_t side;
  float x, y, scale_x, scale_y;
};

bool Differs(float a, float b) { return !(a == b); }  // a comparison with NaN counts as a change

// An existing arrow is replaced when the last move went to its side or its shown byte differs from
// the state it was built with. With a last move of -1 and nothing else changed, the left arrow is
// rebuilt and the right one is left running.
void PlaceArrow(PPCContext& ctx, uint8_t* base, uint32_t trio, const Arrow& arrow, int32_t sequence, uint32_t layer) {
  const uint32_t shown = rex::Load8(base, trio + arrow.shown) != 0 ? 1 : 0;
  const int32_t last_move = rex::LoadS32(base, trio + sprite_trio::kLastMove);
  // Stays false when the slot was already empty, so a first build never plays the press even if a
  // move is pending.
  bool pressed = false;
  if (const uint32_t id = Load32(base, trio + arrow.object)) {
    const bool moved_here = arrow.side < 0 ? last_move < 0 : last_move > 0;
    if (moved_here || shown != Load32(base, trio + arrow.state)) {
      rex::CallGuest(ctx, base, assets::addr::kIdObjectQueueDestroy, {id});
      Store32(base, trio + arrow.object, 0);
      pressed = moved_here;
    }
  }
  if (Load32(base, trio + arrow.object) != 0) return;
  Store32(base, trio + arrow.state, shown);
  // The marker pair selects the animation: shown and pressed runs 1268 to 1256, shown at rest 1268
  // to 1268, pressed while not shown 1268 to 1269, and neither 1269 to 1269.
  const int32_t first = shown || pressed ? kNormalMark : kDimMark;
  const int32_t second = shown ? (pressed ? kPressedMark : kNormalMark) : kDimMark;
  rex::GuestStackFrame frame(ctx, base, assets::id_desc::kSize);
  const uint32_t desc = frame.Local();
  rex::CallGuest(ctx, base, assets::addr::kIdObjectDescInit, {desc});
  Store32(base, desc + assets::id_desc::kKey, kAnchorAsset);
  Store32(base, desc + assets::id_desc::kElementKey, uint32_t(sequence));
  Store32(base, desc + assets::id_desc::kStartMarker, uint32_t(first));
  Store32(base, desc + assets::id_desc::kEndMarker, uint32_t(second));
  Store32(base, desc + assets::id_desc::kFlags, kStopAtEnd);
  Store32(base, desc + assets::id_desc::kQueueSlot, layer);
  Store32(base, desc + assets::id_desc::kSpace, kCodeWord);
  StoreF32(base, desc + assets::id_desc::kPosition, arrow.x);
  StoreF32(base, desc + assets::id_desc::kPosition + 4, arrow.y);
  StoreF32(base, desc + assets::id_desc::kScale, arrow.scale_x);
  StoreF32(base, desc + assets::id_desc::kScale + 4, arrow.scale_y);
  StoreF32(base, desc + assets::id_desc::kScale + 8, 1.0f);
  Store32(base, trio + arrow.object, uint32_t(rex::CallGuest(ctx, base, assets::addr::kIdObjectCreate, {desc})));
  DescFree(ctx, base, desc);
}

// Marks the arrows for a rebuild when a placement value changed, and stores the new values.
void StorePlacement(uint8_t* base, uint32_t trio, std::initializer_list<std::pair<uint32_t, float>> values) {
  bool changed = false;
  for (auto [field, value] : values) {
    // The comparison has to precede the store, which overwrites the old value. Once one value
    // differs the rest are no longer compared, but they are still stored.
    changed = changed || Differs(value, F32(base, trio + field));
    StoreF32(base, trio + field, value);
  }
  if (changed) {
    // The shown value is 0 or 1, so this state can never match it and PlaceArrow rebuilds both
    // arrows.
    Store32(base, trio + sprite_trio::kLeftState, 0xFFFFFFFFu);
    Store32(base, trio + sprite_trio::kRightState, 0xFFFFFFFFu);
  }
}

// (trio, alignment, layer; f1 x, f2 y, f3 width, f4 scale)
void SpriteTrioPlace(PPCContext& ctx, uint8_t* base) {
  const uint32_t trio = uint32_t(ctx.r3), layer = uint32_t(ctx.r5);
  const int32_t alignment = int32_t(ctx.r4);
  const float x = float(ctx.f1), y = float(ctx.f2), width = float(ctx.f3), scale = float(ctx.f4);
  const float a = F32(base, addr::kCursorFactor);
  const float half = width * a;
  // Alignment 1 treats x as the left edge, 4 as the right edge and anything else as the centre:
  // for x = 100 and half = 40 the centre is 140, 60 or 100.
  const float centre = alignment == 1 ? x + half : alignment == 4 ? x - half : x;
  // Must run before PlaceArrow, which reads the stale marks. Scale and layer are not compared, so
  // a change in those alone shows only at the next rebuild.
  StorePlacement(base, trio, {{sprite_trio::kX, centre}, {sprite_trio::kY, y}, {sprite_trio::kWidth, width}});
  const float reach = half + F32(base, addr::kArrowOffset);
  // Both sides use the same sequence; the x scale of -1 mirrors it for the left arrow.
  PlaceArrow(ctx, base, trio, {sprite_trio::kLeftArrow, sprite_trio::kLeftShown, sprite_trio::kLeftState, -1, centre - reach, y, -1.0f, scale},
             kArrowSequence, layer);
  PlaceArrow(ctx, base, trio, {sprite_trio::kRightArrow, sprite_trio::kRightShown, sprite_trio::kRightState, 1, centre + reach, y, 1.0f, scale},
             kArrowSequence, layer);
  // Cleared only after both arrows have seen it; if it stayed, the pressed arrow would be
  // destroyed and rebuilt on every placement.
  Store32(base, trio + sprite_trio::kLastMove, 0);
}

// (record, layer; f1 x1, f2 y1, f3 x2, f4 y2)
void SpriteTrioPointsPlace(PPCContext& ctx, uint8_t* base) {
  const uint32_t trio = uint32_t(ctx.r3), layer = uint32_t(ctx.r4);
  const float x1 = float(ctx.f1), y1 = float(ctx.f2), x2 = float(ctx.f3), y2 = float(ctx.f4);
  StorePlacement(base, trio, {{sprite_trio::kPointX1, x1}, {sprite_trio::kPointY1, y1}, {sprite_trio::kPointX2, x2}, {sprite_trio::kPointY2, y2}});
  PlaceArrow(ctx, base, trio, {sprite_trio::kLeftArrow, sprite_trio::kLeftShown, sprite_trio::kLeftState, -1, x1, y1, 1.0f, 1.0f},
             kPointArrowSequence, layer);
  // Here the second arrow is the vertical mirror of the first, through the y scale of -1.
  PlaceArrow(ctx, base, trio, {sprite_trio::kRightArrow, sprite_trio::kRightShown, sprite_trio::kRightState, 1, x2, y2, 1.0f, -1.0f},
             kPointArrowSequence, layer);
  Store32(base, trio + sprite_trio::kLastMove, 0);
}

}  // namespace

REX_GUEST_FUNCTION(addr::kIdHandleClear, IdHandleClear)
REX_GUEST_FUNCTION(addr::kIdHandleSetFlag, IdHandleSetFlag)
REX_GUEST_FUNCTION(addr::kIdHandleRelease, IdHandleRelease)
REX_GUEST_FUNCTION(addr::kIdHandleSetPosition, IdHandleSetPosition)
REX_GUEST_FUNCTION(addr::kIdHandleCreate, IdHandleCreate)
REX_GUEST_FUNCTION(addr::kIdHandleCreatePresetA, IdHandleCreatePresetA)
REX_GUEST_FUNCTION(addr::kIdHandleCreatePresetB, IdHandleCreatePresetB)
REX_GUEST_FUNCTION(addr::kSpriteTrioInit, SpriteTrioInit)
REX_GUEST_FUNCTION(addr::kSpriteTrioSetValue, SpriteTrioSetValue)
REX_GUEST_FUNCTION(addr::kSpriteTrioSetSideFlag, SpriteTrioSetSideFlag)
REX_GUEST_FUNCTION(addr::kSpriteTrioRelease, SpriteTrioRelease)
REX_GUEST_FUNCTION(addr::kSpriteTrioPlace, SpriteTrioPlace)
REX_GUEST_FUNCTION(addr::kSpriteTrioPointsInit, SpriteTrioPointsInit)
REX_GUEST_FUNCTION(addr::kSpriteTrioPointsPlace, SpriteTrioPointsPlace)

}  // namespace game::shell::front
