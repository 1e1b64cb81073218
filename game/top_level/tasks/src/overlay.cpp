// The overlay: one registry object that shows one display kind at a time on top of the screens. A
// post replaces the shown display objects at once; kind 8 adds a two-line message that the overlay
// prints itself in its draw pass, at points read from a layout item.

#include <cstring>

#include "game/assets/addresses.h"
#include "game/assets/id_object_layout.h"
#include "game/graphics/addresses.h"
#include "game/graphics/text_layout.h"
#include "game/text_draw/addresses.h"
#include "game/top_level/addresses.h"
#include "game/top_level/registry_layout.h"
#include "game/top_level/tasks_layout.h"
#include "guest/containers.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::top_level {
namespace {

using rex::Load32;
using rex::LoadF32;
using rex::Store32;
using rex::StoreF32;

// Written to the flags word of each descriptor that this unit builds: directly in Create, and as
// the flags argument of the slot calls in Build.
constexpr uint32_t kHoldFlag = 0x20000;
constexpr uint32_t kQueueSlot = 23;
constexpr uint32_t kSpace = 13;
constexpr uint32_t kBackKey = 0x10006;
constexpr uint32_t kFrameKey = 0x8001D;
constexpr uint32_t kFrameElement = 557;
constexpr uint32_t kMessageKey = 0x110040;
constexpr uint32_t kMessageElement = 1431;
constexpr uint32_t kLayoutElement = 1436;
constexpr uint32_t kLayoutStart = 1101;
constexpr uint32_t kTitlePoint = 1449, kBodyTopLeft = 1456, kBodyBottomRight = 1457;
// Title and body keys in pairs: message m uses entries 2m and 2m + 1, so m = 2 gives 578 and 579.
// Sixteen entries match the mask of 7 put on the message number; a change to one needs the other
// changed too.
constexpr uint32_t kMessageTexts[16] = {570, 571, 572, 573, 578, 579, 580, 581,
                                        585, 586, 587, 588, 589, 590, 591, 592};
// Passed in a marker argument when a slot has no marker; as an unsigned word it is 0xFFFFFFFF,
// since 0 would be a value like any other.
constexpr int32_t kNone = -1;

// Queues the object whose id is in the slot field for destruction and then clears the field. An id
// of 0 means an empty slot, so a second call on the same field does nothing.
void Empty(PPCContext& ctx, uint8_t* base, uint32_t slot_field) {
  if (const uint32_t id = Load32(base, slot_field)) {
    rex::CallGuest(ctx, base, assets::addr::kIdObjectQueueDestroy, {id});
    Store32(base, slot_field, 0);
  }
}

// Creates a display object from a descriptor with the overlay's words; `fill` sets the rest.
template <typename Fill>
uint32_t Create(PPCContext& ctx, uint8_t* base, uint32_t key, uint32_t element, Fill fill) {
  // The descriptor lives in guest stack memory that goes with this scope, so the create call must
  // be done with it before the function returns.
  rex::GuestStackFrame frame(ctx, base, assets::id_desc::kSize);
  const uint32_t desc = frame.Local();
  rex::CallGuest(ctx, base, assets::addr::kIdObjectDescInit, {desc});
  Store32(base, desc + assets::id_desc::kKey, key);
  Store32(base, desc + assets::id_desc::kElementKey, element);
  // Runs after the key and element are set but before the flags, queue slot and space, so a fill
  // may replace the first two while its writes to the last three are overwritten.
  fill(desc);
  Store32(base, desc + assets::id_desc::kFlags, kHoldFlag);
  Store32(base, desc + assets::id_desc::kQueueSlot, kQueueSlot);
  Store32(base, desc + assets::id_desc::kSpace, kSpace);
  const uint32_t id = rex::CallGuestU32(ctx, base, assets::addr::kIdObjectCreate, {desc});
  // The descriptor carries a key map of its own. Its nodes are not part of the stack frame, so
  // they are released by hand once the create call has read them.
  guest::GuestMap(ctx, base, desc + assets::id_desc::kKeyMap, assets::kKeyMapNodeSize).Release();
  return id;
}

// (overlay, slot, key, element, flags, start marker, end marker)
void OverlaySetSlot(PPCContext& ctx, uint8_t* base) {
  // The arguments are copied out of the registers first, because the guest calls below reuse them.
  // Only the low bit of the slot number counts: slot 0 is the word at kSlots, slot 1 the word 4
  // bytes on, and no number can reach outside the pair.
  const uint32_t object = uint32_t(ctx.r3), field = object + overlay::kSlots + 4 * (uint32_t(ctx.r4) & 1);
  const uint32_t key = uint32_t(ctx.r5), element = uint32_t(ctx.r6), flags = uint32_t(ctx.r7);
  const uint32_t start = uint32_t(ctx.r8), end = uint32_t(ctx.r9);
  rex::GuestStackFrame frame(ctx, base, assets::id_desc::kSize);
  const uint32_t desc = frame.Local();
  rex::CallGuest(ctx, base, assets::addr::kIdObjectDescInit, {desc});
  Store32(base, desc + assets::id_desc::kKey, key);
  Store32(base, desc + assets::id_desc::kElementKey, element);
  Store32(base, desc + assets::id_desc::kFlags, flags);
  Store32(base, desc + assets::id_desc::kStartMarker, start);
  Store32(base, desc + assets::id_desc::kEndMarker, end);
  Store32(base, desc + assets::id_desc::kQueueSlot, kQueueSlot);
  Store32(base, desc + assets::id_desc::kSpace, kSpace);
  // The old object is queued for destruction before its replacement is created. Storing the new id
  // first would lose the old one, and its object would stay alive.
  Empty(ctx, base, field);
  Store32(base, field, rex::CallGuestU32(ctx, base, assets::addr::kIdObjectCreate, {desc}));
  guest::GuestMap(ctx, base, desc + assets::id_desc::kKeyMap, assets::kKeyMapNodeSize).Release();
}

// Kinds 3 and 7: the frame with its range overrides, built directly.
void BuildFrame(PPCContext& ctx, uint8_t* base, uint32_t object) {
  // The id goes straight into slot 0 without emptying it, which is sound only because Post has
  // emptied both slots before Build runs.
  Store32(base, object + overlay::kSlots, Create(ctx, base, kFrameKey, kFrameElement, [&](uint32_t desc) {
            StoreF32(base, desc + assets::id_desc::kStartOverride, LoadF32(base, addr::kOverlayRangeStart));
            StoreF32(base, desc + assets::id_desc::kEndOverride, LoadF32(base, addr::kOverlayRangeEnd));
          }));
}

// Maps the stored variant to an element key: 0, 1 and 2 give 115, 116 and 117. The word is read as
// signed and anything outside that range, such as -1 or 3, falls back to 115.
uint32_t VariantElement(uint8_t* base, uint32_t object) {
  const int32_t variant = int32_t(Load32(base, object + overlay::kVariant));
  return variant >= 0 && variant < 3 ? 115 + uint32_t(variant) : 115;
}

// Fills the slots for one kind and expects both to be empty. Kinds 1, 2, 4, 5 and 6 use slot 1
// alone, kind 7 uses slot 0 alone, and kinds 3, 8 and 9 use both. A new kind that leaves a slot
// unused needs no code for it, as Post has cleared it.
void Build(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t kind) {
  switch (kind) {
    case 1:
      rex::CallGuest(ctx, base, addr::kOverlaySetSlot,
                     {object, 1, kBackKey, 113, kHoldFlag, 20, 20});
      break;
    case 2:
      rex::CallGuest(ctx, base, addr::kOverlaySetSlot,
                     {object, 1, kBackKey, 86, kHoldFlag, uint32_t(kNone), uint32_t(kNone)});
      break;
    case 3:
      BuildFrame(ctx, base, object);
      rex::CallGuest(ctx, base, addr::kOverlaySetSlot, {object, 1, 2, 82, kHoldFlag, uint32_t(kNone), uint32_t(kNone)});
      break;
    // Same element as kind 1, but without a start marker; only the end marker 20 is given.
    case 4:
      rex::CallGuest(ctx, base, addr::kOverlaySetSlot,
                     {object, 1, kBackKey, 113, kHoldFlag, uint32_t(kNone), 20});
      break;
    case 5:
      rex::CallGuest(
          ctx, base, addr::kOverlaySetSlot,
          {object, 1, kBackKey, uint32_t(VariantElement(base, object)), kHoldFlag, uint32_t(kNone), uint32_t(kNone)});
      break;
    case 6:
      rex::CallGuest(ctx, base, addr::kOverlaySetSlot,
                     {object, 1, kBackKey, 112, kHoldFlag, uint32_t(kNone), uint32_t(kNone)});
      break;
    case 7: BuildFrame(ctx, base, object); break;
    case 8:
      rex::CallGuest(ctx, base, addr::kOverlaySetSlot,
                     {object, 0, kBackKey, 113, kHoldFlag, 20, 20});
      // Slot 1 is created directly here, because this object sets no markers at all, while the
      // slot call would write both marker fields.
      Store32(base, object + overlay::kSlots + 4, Create(ctx, base, kMessageKey, kMessageElement, [](uint32_t) {}));
      // The message is drawn once per post and kept in the object, so the text stays the same from
      // frame to frame. Masking with 7 gives 0 to 7: a random value of 13 becomes message 5, which
      // prints texts 587 and 588.
      Store32(base, object + overlay::kMessage, rex::CallGuestU32(ctx, base, text_draw::addr::kRandomStreamNext, {0}) & 7);
      break;
    case 9:
      rex::CallGuest(ctx, base, addr::kOverlaySetSlot,
                     {object, 0, kBackKey, 86, kHoldFlag, uint32_t(kNone), uint32_t(kNone)});
      rex::CallGuest(
          ctx, base, addr::kOverlaySetSlot,
          {object, 1, kBackKey, uint32_t(VariantElement(base, object)), kHoldFlag, uint32_t(kNone), uint32_t(kNone)});
      break;
    default: break;  // kind 0 and kinds above 9 show nothing
  }
}

// Swaps what is shown. A post of the kind already shown returns before it touches anything, so
// callers may repeat it each frame without restarting the objects or drawing a new message number.
// For the same reason a changed variant takes effect only when the kind changes too.
void Post(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t kind) {
  if (Load32(base, object + overlay::kKind) == kind) return;
  // Both slots are emptied whatever the new kind is, since kinds differ in the slots they use:
  // going from 9 to 7 would otherwise leave the variant's object in slot 1.
  Empty(ctx, base, object + overlay::kSlots);
  Empty(ctx, base, object + overlay::kSlots + 4);
  Build(ctx, base, object, kind);
  Store32(base, object + overlay::kKind, kind);
  // Tells OverlayUpdate that a new kind was posted; it clears the flag again on its next call.
  rex::Store8(base, object + overlay::kChanged, 1);
}

void OverlayPost(PPCContext& ctx, uint8_t* base) { Post(ctx, base, uint32_t(ctx.r3), uint32_t(ctx.r4)); }

// Posts a fixed kind to the one overlay object. The call goes through the guest address of the
// post routine, not straight to Post, so whatever is registered at that address gets it.
template <uint32_t kKind>
void PostKind(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kOverlayPost, {addr::kOverlayObject, kKind});
}
void OverlayPostKind0(PPCContext& ctx, uint8_t* base) { PostKind<0>(ctx, base); }
void OverlayPostKind1(PPCContext& ctx, uint8_t* base) { PostKind<1>(ctx, base); }
void OverlayPostKind2(PPCContext& ctx, uint8_t* base) { PostKind<2>(ctx, base); }
void OverlayPostKind3(PPCContext& ctx, uint8_t* base) { PostKind<3>(ctx, base); }
void OverlayPostKind4(PPCContext& ctx, uint8_t* base) { PostKind<4>(ctx, base); }
void OverlayPostKind6(PPCContext& ctx, uint8_t* base) { PostKind<6>(ctx, base); }
void OverlayPostKind7(PPCContext& ctx, uint8_t* base) { PostKind<7>(ctx, base); }
void OverlayPostKind8(PPCContext& ctx, uint8_t* base) { PostKind<8>(ctx, base); }
void OverlayPostKind5(PPCContext& ctx, uint8_t* base) {
  // The variant is stored before the post because VariantElement reads it while the slots are
  // being built. It comes from the second argument register; the first is not read.
  Store32(base, addr::kOverlayObject + overlay::kVariant, uint32_t(ctx.r4));
  PostKind<5>(ctx, base);
}
// Shows a variant either alone (kind 5) or together with element 86 in slot 0 (kind 9). Only the
// low byte of the third argument decides, so 0x100 counts as zero and gives kind 9.
void OverlayPostVariant(PPCContext& ctx, uint8_t* base) {
  Store32(base, addr::kOverlayObject + overlay::kVariant, uint32_t(ctx.r4));
  const uint32_t kind = (ctx.r5 & 0xFF) != 0 ? 5 : 9;
  rex::CallGuest(ctx, base, addr::kOverlayPost, {addr::kOverlayObject, kind});
}

void OverlayRegister(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = rex::CallGuestU32(ctx, base, addr::kRegistryAddChild, {addr::kOverlayObject, addr::kOverlayName});
}
void OverlayRequestEnd(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = rex::CallGuestU32(ctx, base, addr::kRegistryRequestEnd, {addr::kOverlayObject});
}

// The slot ids are cleared without queueing their objects: OverlayEnd queues them first.
void OverlayStart(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = uint32_t(ctx.r3);
  // The object starts in the drawn state, so the draw pass needs no update first; with kind 0 it
  // still has nothing to print.
  Store32(base, object + overlay::kState, overlay::kDrawnState);
  // Kind 0 is the empty kind. After this, a post of another kind always differs from the stored
  // one and builds its objects, while a post of 0 returns at once.
  for (uint32_t offset : {overlay::kSlots, overlay::kSlots + 4, overlay::kKind, overlay::kVariant, overlay::kMessage}) {
    Store32(base, object + offset, 0);
  }
  rex::Store8(base, object + overlay::kChanged, 0);
  ctx.r3 = 1;
}

// Takes the changed flag and sends the state through 0 back to the drawn state in the same call,
// so no draw pass between two updates finds the overlay in a lower state because of a post.
void OverlayUpdate(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = uint32_t(ctx.r3);
  if (rex::Load8(base, object + overlay::kChanged) != 0) {
    rex::Store8(base, object + overlay::kChanged, 0);
    Store32(base, object + overlay::kState, 0);
  }
  // States 0 and 1 only lead on to 2, within this call.
  if (Load32(base, object + overlay::kState) < overlay::kDrawnState) Store32(base, object + overlay::kState, overlay::kDrawnState);
  ctx.r3 = 0;
}

void OverlayEnd(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = uint32_t(ctx.r3);
  Empty(ctx, base, object + overlay::kSlots);
  Empty(ctx, base, object + overlay::kSlots + 4);
  // Start doubles as the reset and is reached through the object's virtual table. It must come
  // after both slots are emptied: it zeroes the ids, and objects not yet queued could no longer be
  // found.
  rex::CallVirtual(ctx, base, object, registry_object::kSlotStart);
  ctx.r3 = 1;
}

// Prints only for the message kind in the drawn state. The display objects in the slots are not
// drawn from here; for the other kinds this pass does nothing but hand the object back.
void OverlayDrawPass(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = uint32_t(ctx.r3);
  if (Load32(base, object + overlay::kState) == overlay::kDrawnState && Load32(base, object + overlay::kKind) == overlay::kMessageKind) {
    rex::CallGuest(ctx, base, addr::kOverlayDrawMessage, {object});
  }
  ctx.r3 = object;
}

void OverlayDrawNothing(PPCContext& ctx, uint8_t*) { (void)ctx; }

// Counts bytes, not characters, up to the terminator and stops at 0x10000, so a text without a
// terminator gives 65536 rather than a read without end.
uint32_t TextLength(uint8_t* base, uint32_t text) {
  return uint32_t(strnlen(reinterpret_cast<const char*>(rex::HostPtr(base, text)), 0x10000));
}

void SetColour(uint8_t* base, uint32_t record, uint32_t rgba) { Store32(base, record + graphics::text_record::kTextColour, rgba); }

// Prints the message of kind 8 in three steps: it collects the layout points into a map, prints
// the title once at its own point, then measures the body, places it in the box between its two
// corner points and prints it twice. All working records are temporary and rebuilt on each call.
void OverlayDrawMessage(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = uint32_t(ctx.r3);
  // One block holds all the records back to back: the 12-byte map, descriptor, text record, font,
  // a box of four floats and a size of two. The sum here must match the offsets worked out on the
  // next two lines, or the last records run past the frame.
  rex::GuestStackFrame frame(ctx, base, 12 + assets::id_desc::kSize + graphics::text_record::kSize + graphics::font_ref::kSize + 16 + 8);
  const uint32_t map = frame.Local(), desc = map + 12, record = desc + assets::id_desc::kSize, font = record + graphics::text_record::kSize;
  const uint32_t box = font + graphics::font_ref::kSize, size = box + 16;
  guest::GuestMap points(ctx, base, map, assets::kLayoutPointNodeSize);
  // The map must be a valid empty one before the descriptor is applied, because that call adds the
  // points to it.
  points.Construct();
  rex::CallGuest(ctx, base, assets::addr::kIdObjectDescInit, {desc});
  rex::CallGuest(ctx, base, graphics::addr::kTextDrawRecordInit, {record});
  rex::CallGuest(ctx, base, graphics::addr::kFontRefInit, {font});
  Store32(base, desc + assets::id_desc::kKey, kMessageKey);
  Store32(base, desc + assets::id_desc::kElementKey, kLayoutElement);
  Store32(base, desc + assets::id_desc::kStartMarker, kLayoutStart);
  Store32(base, desc + assets::id_desc::kSpace, kSpace);
  rex::CallGuest(ctx, base, assets::addr::kIdObjectApplyDesc, {desc, map});
  struct Point {
    float x = 0.0f, y = 0.0f;
  };
  // Looks a point up by its key. A key that the layout does not supply gives (0, 0), so the text
  // is then printed from the origin instead of being dropped.
  const auto point = [&](uint32_t key) {
    Point p;
    const uint32_t node = points.Find(key);
    if (node != points.End()) {
      const uint32_t at = points.Payload(node);
      p = {LoadF32(base, at + assets::layout_point::kPoint), LoadF32(base, at + assets::layout_point::kPoint + 4)};
    }
    return p;
  };
  const Point title_at = point(kTitlePoint), a = point(kBodyTopLeft), b = point(kBodyBottomRight);
  // Masked again on reading, so the largest index used is 2 * 7 + 1 = 15, the last entry of the
  // text table, whatever the field holds.
  const uint32_t m = Load32(base, object + overlay::kMessage) & 7;

  rex::CallGuest(ctx, base, graphics::addr::kFontRefBind, {font, 1});
  rex::CallGuest(ctx, base, graphics::addr::kFontRefSelectVariant, {font, 2});
  // Float arguments travel in the floating-point registers, so f1 has to be set just before the
  // call that takes it.
  ctx.f1 = LoadF32(base, addr::kOverlayTitleSize);
  rex::CallGuest(ctx, base, graphics::addr::kFontRefSetSizeLocalized, {font});
  StoreF32(base, font + graphics::font_ref::kExtraX, LoadF32(base, addr::kTextCellWidth));
  StoreF32(base, font + graphics::font_ref::kExtraY, LoadF32(base, addr::kOverlayShadowOffset));

  SetColour(base, record, 0x000000FF);
  Store32(base, record + graphics::text_record::kLayer, 24);
  Store32(base, record + graphics::text_record::kSpace, kSpace);
  // Both the pen and the line start get the title's point, x first and y 4 bytes on.
  for (uint32_t offset : {graphics::text_record::kPenX, graphics::text_record::kLineStartX}) {
    StoreF32(base, record + offset, title_at.x);
    StoreF32(base, record + offset + 4, title_at.y);
  }
  // The record keeps the font's address, not its values. The new size set below for the body
  // therefore applies without binding the font again.
  Store32(base, record + graphics::text_record::kFontRef, font);
  // A text that is not found gives 0 and its print is skipped; title and body are checked apart,
  // so one can appear without the other.
  if (const uint32_t title = rex::CallGuestU32(ctx, base, text_draw::addr::kTextGet, {kMessageTexts[2 * m]})) {
    rex::CallGuest(ctx, base, graphics::addr::kTextPrintfDefault, {record, addr::kOneTextFormat, title});
  }

  ctx.f1 = LoadF32(base, addr::kOverlayBodySize);
  rex::CallGuest(ctx, base, graphics::addr::kFontRefSetSizeLocalized, {font});
  if (const uint32_t body = rex::CallGuestU32(ctx, base, text_draw::addr::kTextGet, {kMessageTexts[2 * m + 1]})) {
    const float width = b.x - a.x, height = b.y - a.y;
    ctx.f1 = width;
    // The wrap width goes in f1 and the length includes the terminator. The call writes two floats
    // to the size record, and only the second, the height, is used.
    rex::CallGuest(ctx, base, graphics::addr::kTextMeasure, {size, record, body, TextLength(base, body) + 1});
    const float h = LoadF32(base, size + 4), k = LoadF32(base, addr::kVerticalPlacement);
    const float x = a.x + 1.0f;
    // Places the text in the box by the fraction k: 0 puts it at the top, 1 at the bottom. With
    // a.y = 200, height = 100, h = 40 and k = 0.5, scaled is 50, top 250, lifted 230 and y 231.
    // The sums are in single precision, so regrouping them can change the last bit.
    const float scaled = height * k;
    const float top = scaled + a.y;
    const float lifted = top - h * k;
    const float y = lifted + 1.0f;
    StoreF32(base, box, x);
    StoreF32(base, box + 4, y);
    StoreF32(base, box + 8, width);
    StoreF32(base, box + 12, height);
    rex::CallGuest(ctx, base, graphics::addr::kTextRecordSetPosition, {record, box, kSpace});
    // The white copy is printed at (x, y), and the black one after it, moved back by the shift on
    // both axes: with x = 101, y = 231 and a shift of 2 it lands at (99, 229).
    SetColour(base, record, 0xFFFFFFFF);
    rex::CallGuest(ctx, base, graphics::addr::kTextPrintfFlags, {record, 0x800, addr::kOneTextFormat, body});
    const float shift = LoadF32(base, addr::kOverlayShadowOffset);
    StoreF32(base, box, x - shift);
    StoreF32(base, box + 4, y - shift);
    // The print call is given the record but not the box, so the moved corner reaches it only
    // through this second position call.
    rex::CallGuest(ctx, base, graphics::addr::kTextRecordSetPosition, {record, box, kSpace});
    SetColour(base, record, 0x000000FF);
    rex::CallGuest(ctx, base, graphics::addr::kTextPrintfFlags, {record, 0x800, addr::kOneTextFormat, body});
  }
  // Both maps hold nodes outside the stack frame. Nothing above returns early, so each call gets
  // here; a new early return would have to release them too.
  guest::GuestMap(ctx, base, desc + assets::id_desc::kKeyMap, assets::kKeyMapNodeSize).Release();
  points.Release();
  ctx.r3 = object;
}

}  // namespace

// Ties each guest address to its routine. The routines above also reach one another by these
// addresses, as Build does for the slot call and the draw pass for the message, so an entry left
// out breaks them as well.
REX_GUEST_FUNCTION(addr::kOverlayRegister, OverlayRegister)
REX_GUEST_FUNCTION(addr::kOverlayRequestEnd, OverlayRequestEnd)
REX_GUEST_FUNCTION(addr::kOverlayStart, OverlayStart)
REX_GUEST_FUNCTION(addr::kOverlayUpdate, OverlayUpdate)
REX_GUEST_FUNCTION(addr::kOverlayEnd, OverlayEnd)
REX_GUEST_FUNCTION(addr::kOverlaySetSlot, OverlaySetSlot)
REX_GUEST_FUNCTION(addr::kOverlayDrawMessage, OverlayDrawMessage)
REX_GUEST_FUNCTION(addr::kOverlayDrawPass, OverlayDrawPass)
REX_GUEST_FUNCTION(addr::kOverlayDrawNothing, OverlayDrawNothing)
REX_GUEST_FUNCTION(addr::kOverlayPost, OverlayPost)
REX_GUEST_FUNCTION(addr::kOverlayPostKind0, OverlayPostKind0)
REX_GUEST_FUNCTION(addr::kOverlayPostKind1, OverlayPostKind1)
REX_GUEST_FUNCTION(addr::kOverlayPostKind2, OverlayPostKind2)
REX_GUEST_FUNCTION(addr::kOverlayPostKind3, OverlayPostKind3)
REX_GUEST_FUNCTION(addr::kOverlayPostKind4, OverlayPostKind4)
REX_GUEST_FUNCTION(addr::kOverlayPostKind5, OverlayPostKind5)
REX_GUEST_FUNCTION(addr::kOverlayPostKind6, OverlayPostKind6)
REX_GUEST_FUNCTION(addr::kOverlayPostKind7, OverlayPostKind7)
REX_GUEST_FUNCTION(addr::kOverlayPostKind8, OverlayPostKind8)
REX_GUEST_FUNCTION(addr::kOverlayPostVariant, OverlayPostVariant)

}  // namespace game::top_level
