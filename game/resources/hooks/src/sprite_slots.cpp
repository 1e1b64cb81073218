// The 252 sprite slots: each ties a slot number the hooks know to at most one display object, and
// keeps a text or an image that the per-frame pass draws directly.
#include <atomic>

#include "game/assets/addresses.h"
#include "game/assets/id_object_layout.h"
#include "game/core/addresses.h"
#include "game/hud/addresses.h"
#include "guest/containers.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "rex/logging.h"
#include "sprite_slots_internal.h"

namespace game::resources::hooks {

// Keeps one record per slot in guest memory and forwards slot calls to the object whose id the
// record holds. SpriteSlotShow looks up a slot's default key and value and passes them to
// SpriteSlotCreate, which fills the descriptor and stores the new id; zero means no object. Calls
// that act on the object do nothing or answer a fixed value without one, while image and text are
// kept in the record and need none. SpriteSlotInitAll has to come before the rest. SlotValid
// guards calls that take a slot number from the guest and logs the first refusal only.
bool SlotValid(uint32_t slot) {
  if (slot < sprite_slot::kCount) return true;
  static std::atomic<bool> noted{false};
  if (!noted.exchange(true)) {
    rex::LogWarn("core", "sprite slots: slot {} is past the table; such calls are refused", slot);
  }
  return false;
}

// Clears the whole record first and then sets the fields whose default is not zero. This also
// wipes the object id, so an object still in the slot must be queued for destruction beforehand.
void SpriteSlotSetDefaults(uint8_t* base, uint32_t slot) {
  const uint32_t s = SlotAddress(slot);
  rex::FillGuest(base, s, 0, sprite_slot::kSize);
  rex::Store32(base, s + sprite_slot::kImageKey, 0xFFFFFFFFu);
  rex::Store32(base, s + sprite_slot::kObjectFlags, sprite_slot::kDefaultObjectFlags);
  rex::Store32(base, s + sprite_slot::kLayer, uint32_t(sprite_slot::kDefaultLayer));
  rex::StoreF32(base, s + sprite_slot::kScaleX, 1.0f);
  rex::StoreF32(base, s + sprite_slot::kScaleY, 1.0f);
  rex::StoreF32(base, s + sprite_slot::kOpacity, 1.0f);
  rex::Store32(base, s + sprite_slot::kFont, uint32_t(sprite_slot::kDefaultFont));
  rex::Store32(base, s + sprite_slot::kPairFirst, 0xFFFFFFFFu);
  rex::Store32(base, s + sprite_slot::kPairSecond, 0xFFFFFFFFu);
}

namespace {

// These helpers do not check the slot number; callers pass one that SlotValid accepted or a loop
// bounded by the table.
uint32_t Field(uint8_t* base, uint32_t slot, uint32_t field) { return rex::Load32(base, SlotAddress(slot) + field); }
void SetField(uint8_t* base, uint32_t slot, uint32_t field, uint32_t v) { rex::Store32(base, SlotAddress(slot) + field, v); }
uint32_t ObjectId(uint8_t* base, uint32_t slot) { return Field(base, slot, sprite_slot::kObjectId); }

// Drops the ids without destroying any object, so it suits a table that holds none yet.
// SpriteSlotDestroyAll is the one to use on a table in use.
void SpriteSlotInitAll(PPCContext&, uint8_t* base) {
  for (uint32_t slot = 0; slot < sprite_slot::kCount; ++slot) SpriteSlotSetDefaults(base, slot);
}

void SpriteSlotDestroyAll(PPCContext& ctx, uint8_t* base) {
  for (uint32_t slot = 0; slot < sprite_slot::kCount; ++slot) {
    const uint32_t id = ObjectId(base, slot);
    if (id != 0) rex::CallGuest(ctx, base, as::kIdObjectQueueDestroy, {id});
    // Restores the full defaults, including the position, scale and opacity that ResetSlot leaves
    // alone.
    SpriteSlotSetDefaults(base, slot);
  }
}

// Keys the options' zero setting replaces, and the values it gives a few slots.
struct KeySubstitution {
  uint32_t from, to;
};
constexpr KeySubstitution kKeySubstitutions[] = {{0xB0028, 0x10003D}, {0xB0029, 0x10003E}, {0xB002A, 0x10003F}};
struct ValueSubstitution {
  uint32_t slot, value;
};
constexpr ValueSubstitution kValueSubstitutions[] = {{3, 1046}, {166, 1050}, {167, 1051}, {168, 1049}, {170, 1056}};

void SpriteSlotShow(PPCContext& ctx, uint8_t* base) {
  // All the arguments are copied before the first guest call, which may overwrite the registers.
  const uint32_t slot = uint32_t(ctx.r3), flags = uint32_t(ctx.r4), layer = uint32_t(ctx.r5), parameter = uint32_t(ctx.r6);
  if (!SlotValid(slot)) return;
  const uint32_t defaults = addr::kSpriteSlotDefaults + slot * sprite_slot::kDefaultsSize;
  uint32_t key = rex::Load32(base, defaults + sprite_slot::kDefaultsKey);
  uint32_t value = rex::Load32(base, defaults + sprite_slot::kDefaultsValue);
  if (rex::CallGuest(ctx, base, hud::addr::kOptionsSettingIsZero) != 0) {
    bool by_slot = false;
    for (const auto& v : kValueSubstitutions) {
      if (v.slot == slot) {
        value = v.value;
        by_slot = true;
      }
    }
    // A slot listed by number changes its value and keeps its key; the key table is tried only for
    // the others. Slot 166 gets value 1050, while an unlisted slot whose default key is 0xB0029
    // gets key 0x10003E and keeps its value.
    if (!by_slot) {
      for (const auto& k : kKeySubstitutions) {
        if (k.from == key) {
          key = k.to;
          break;
        }
      }
    }
  }
  rex::CallGuest(ctx, base, addr::kSpriteSlotCreate, {slot, key, value, flags, layer, parameter});
}

// An occupied slot keeps its object, flags and layer; key -1 leaves the slot empty.
void SpriteSlotCreate(PPCContext& ctx, uint8_t* base) {
  const uint32_t slot = uint32_t(ctx.r3), key = uint32_t(ctx.r4), value = uint32_t(ctx.r5);
  const uint32_t flags = uint32_t(ctx.r6), layer = uint32_t(ctx.r7), parameter = uint32_t(ctx.r8);
  // Showing an occupied slot again changes nothing, so a caller that wants a fresh object has to
  // reset the slot first.
  if (!SlotValid(slot) || ObjectId(base, slot) != 0) return;
  // Stored even when the key is -1, since the draw pass uses the layer for a slot that has only a
  // text or an image.
  SetField(base, slot, sprite_slot::kObjectFlags, flags);
  SetField(base, slot, sprite_slot::kLayer, layer);
  if (key == 0xFFFFFFFFu) return;
  rex::GuestStackFrame frame(ctx, base, assets::id_desc::kSize);
  const uint32_t desc = frame.Local();
  rex::CallGuest(ctx, base, as::kIdObjectDescInit, {desc});
  rex::Store32(base, desc + assets::id_desc::kKey, key);
  rex::Store32(base, desc + assets::id_desc::kElementKey, value);
  // Both are -1 for a slot that was just reset, and SpriteSlotSetPair does not change them while
  // the slot is empty, so a pair is normally given after creation.
  rex::Store32(base, desc + assets::id_desc::kStartMarker, Field(base, slot, sprite_slot::kPairFirst));
  rex::Store32(base, desc + assets::id_desc::kEndMarker, Field(base, slot, sprite_slot::kPairSecond));
  rex::Store32(base, desc + assets::id_desc::kFlags, flags);
  rex::Store32(base, desc + assets::id_desc::kQueue, parameter);
  rex::Store32(base, desc + assets::id_desc::kQueueSlot, layer);
  rex::Store32(base, desc + assets::id_desc::kSpace, uint32_t(sprite_slot::kCoordinateCode));
  // An answer of zero leaves the slot empty, and a later call can try again.
  SetField(base, slot, sprite_slot::kObjectId, uint32_t(rex::CallGuest(ctx, base, as::kIdObjectCreate, {desc})));
  // The descriptor's key map is the one part that owns storage.
  if (rex::Load32(base, desc + assets::id_desc::kKeyMap + guest::GuestMap::kSize - 8) != 0) {
    // The descriptor lives on the stack frame, so nodes its map still holds would be lost when the
    // frame goes.
    guest::GuestMap(ctx, base, desc + assets::id_desc::kKeyMap, assets::kKeyMapNodeSize).Release();
  }
}

// Lighter than the full defaults: position, scale, opacity, font, flags and layer survive. The
// object is destroyed through a queue, but the slot forgets its id at once and can take a new
// object immediately. Zeroing the first text byte empties the text.
void ResetSlot(PPCContext& ctx, uint8_t* base, uint32_t slot) {
  const uint32_t id = ObjectId(base, slot);
  if (id != 0) rex::CallGuest(ctx, base, as::kIdObjectQueueDestroy, {id});
  SetField(base, slot, sprite_slot::kObjectId, 0);
  SetField(base, slot, sprite_slot::kImageKey, 0xFFFFFFFFu);
  SetField(base, slot, sprite_slot::kPairFirst, 0xFFFFFFFFu);
  SetField(base, slot, sprite_slot::kPairSecond, 0xFFFFFFFFu);
  rex::Store8(base, SlotAddress(slot) + sprite_slot::kText, 0);
}

void SpriteSlotReset(PPCContext& ctx, uint8_t* base) {
  const uint32_t slot = uint32_t(ctx.r3);
  if (SlotValid(slot)) ResetSlot(ctx, base, slot);
}
void SpriteSlotResetAll(PPCContext& ctx, uint8_t* base) {
  for (uint32_t slot = 0; slot < sprite_slot::kCount; ++slot) ResetSlot(ctx, base, slot);
}
// An exclusive end: slots 0 to 64 are reset. Slot 65 is where SpriteSlotsSendWordLower begins.
constexpr uint32_t kFirstGroupEnd = 65;
void SpriteSlotResetFirst65(PPCContext& ctx, uint8_t* base) {
  for (uint32_t slot = 0; slot < kFirstGroupEnd; ++slot) ResetSlot(ctx, base, slot);
}

void SpriteSlotSetImage(PPCContext& ctx, uint8_t* base) {
  const uint32_t slot = uint32_t(ctx.r3);
  if (!SlotValid(slot)) return;
  // Needs no object. The image takes precedence over a text in the draw pass until the key is -1
  // again.
  SetField(base, slot, sprite_slot::kImageKey, uint32_t(ctx.r4));
  SetField(base, slot, sprite_slot::kDrawFlags, uint32_t(ctx.r5));
}

void SpriteSlotSetText(PPCContext& ctx, uint8_t* base) {
  const uint32_t slot = uint32_t(ctx.r3), text = uint32_t(ctx.r4), flags = uint32_t(ctx.r5), font = uint32_t(ctx.r6);
  if (!SlotValid(slot)) return;
  // The size limit is that of the slot's text field, and the guest text is passed as an argument,
  // so percent signs in it are not taken as directives. The image key is left alone: a slot that
  // has an image goes on drawing it instead of the text.
  rex::CallGuest(ctx, base, core::addr::kFormatString,
                 {SlotAddress(slot) + sprite_slot::kText, sprite_slot::kTextSize, addr::kSpriteSlotTextFormat, text});
  // Image and text share this field, so the later of the two calls decides the flags.
  SetField(base, slot, sprite_slot::kDrawFlags, flags);
  SetField(base, slot, sprite_slot::kFont, font);
}

// With an object the position goes to it (the next pass reads it back); without, to the slot.
void SpriteSlotSetPos(PPCContext& ctx, uint8_t* base) {
  const uint32_t slot = uint32_t(ctx.r3), pair = uint32_t(ctx.r4);
  if (!SlotValid(slot)) return;
  const uint32_t id = ObjectId(base, slot);
  if (id != 0) {
    // The object gets the guest address of the two coordinates, not their values.
    rex::CallGuest(ctx, base, as::kIdObjectVcall27, {id, pair});
    return;
  }
  SetField(base, slot, sprite_slot::kPosX, rex::Load32(base, pair));
  SetField(base, slot, sprite_slot::kPosY, rex::Load32(base, pair + 4));
}

void SpriteSlotSetPair(PPCContext& ctx, uint8_t* base) {
  const uint32_t slot = uint32_t(ctx.r3), a = uint32_t(ctx.r4), b = uint32_t(ctx.r5);
  if (!SlotValid(slot)) return;
  const uint32_t id = ObjectId(base, slot);
  // An unchanged pair is dropped, so a hook that repeats it makes no object calls. A new object
  // starts at -1 and -1, so setting that pair on it does nothing either.
  if (id == 0 || (a == Field(base, slot, sprite_slot::kPairFirst) && b == Field(base, slot, sprite_slot::kPairSecond))) return;
  SetField(base, slot, sprite_slot::kPairFirst, a);
  SetField(base, slot, sprite_slot::kPairSecond, b);
  rex::CallGuest(ctx, base, as::kIdObjectVcall18, {id, a, b});
  rex::CallGuest(ctx, base, as::kIdObjectVcall34, {id});
}

void SpriteSlotGetPairFirst(PPCContext& ctx, uint8_t* base) {
  const uint32_t slot = uint32_t(ctx.r3);
  // The answer -1 can mean a refused slot, an empty slot or a pair that was not set; the caller
  // cannot tell them apart.
  ctx.r3 = SlotValid(slot) && ObjectId(base, slot) != 0 ? Field(base, slot, sprite_slot::kPairFirst) : 0xFFFFFFFFu;
}

void SpriteSlotSetFloat(PPCContext& ctx, uint8_t* base) {
  const uint32_t slot = uint32_t(ctx.r3);
  const float v = float(ctx.f1);
  if (!SlotValid(slot) || ObjectId(base, slot) == 0) return;
  // The object call takes the address of the float, so the value needs a place in guest memory for
  // the length of the call.
  rex::GuestStackFrame frame(ctx, base, 4);
  rex::StoreF32(base, frame.Local(), v);
  rex::CallGuest(ctx, base, as::kIdObjectVcall32, {ObjectId(base, slot), frame.Local()});
}

void SpriteSlotGetFloat(PPCContext& ctx, uint8_t* base) {
  const uint32_t slot = uint32_t(ctx.r3);
  // Zero is the answer for a refused or empty slot as well as for a real value of zero.
  float v = 0.0f;
  if (SlotValid(slot) && ObjectId(base, slot) != 0) {
    const uint32_t p = uint32_t(rex::CallGuest(ctx, base, as::kIdObjectVcall24, {ObjectId(base, slot)}));
    // A wrapper that refused the id answers no pointer.
    if (p != 0) v = rex::LoadF32(base, p);
  }
  ctx.f1 = double(v);
}

void SpriteSlotSetFlagByte(PPCContext& ctx, uint8_t* base) {
  const uint32_t slot = uint32_t(ctx.r3);
  if (SlotValid(slot) && ObjectId(base, slot) != 0) {
    // Only the low byte is sent, so 0x100 arrives as 0.
    rex::CallGuest(ctx, base, as::kIdObjectVcall17, {ObjectId(base, slot), uint32_t(ctx.r4) & 0xFF});
  }
}

void SpriteSlotSendWord(PPCContext& ctx, uint8_t* base) {
  const uint32_t slot = uint32_t(ctx.r3);
  if (SlotValid(slot) && ObjectId(base, slot) != 0) {
    rex::CallGuest(ctx, base, as::kIdObjectVcall15, {ObjectId(base, slot), uint32_t(ctx.r4)});
  }
}

// Both ends are included and the numbers are not checked, so last must stay below the slot count.
// Empty slots are skipped.
void SendWordRange(PPCContext& ctx, uint8_t* base, uint32_t first, uint32_t last, uint32_t word) {
  for (uint32_t slot = first; slot <= last; ++slot) {
    const uint32_t id = ObjectId(base, slot);
    if (id != 0) rex::CallGuest(ctx, base, as::kIdObjectVcall15, {id, word});
  }
}
// The two ranges adjoin, 65 to 91 and 92 to 209. Slots 0 to 64 and those from 210 on get no word
// from either.
void SpriteSlotsSendWordLower(PPCContext& ctx, uint8_t* base) { SendWordRange(ctx, base, 65, 91, uint32_t(ctx.r3)); }
void SpriteSlotsSendWordUpper(PPCContext& ctx, uint8_t* base) { SendWordRange(ctx, base, 92, 209, uint32_t(ctx.r3)); }

void SpriteSlotIsFinished(PPCContext& ctx, uint8_t* base) {
  const uint32_t slot = uint32_t(ctx.r3);
  if (!SlotValid(slot) || ObjectId(base, slot) == 0) {
    // A slot without an object counts as finished, so code that waits for the slot does not wait
    // for something that is not there.
    ctx.r3 = 1;
    return;
  }
  ctx.r3 = uint32_t(rex::CallGuest(ctx, base, as::kIdObjectVcall13, {ObjectId(base, slot)})) & 0xFF;
}

void SpriteSlotQueryState(PPCContext& ctx, uint8_t* base) {
  const uint32_t slot = uint32_t(ctx.r3), state = uint32_t(ctx.r4);
  if (!SlotValid(slot)) {
    ctx.r3 = 0;
    return;
  }
  // Unlike its neighbours this does not test for an object: an empty slot passes id 0 on, and the
  // low byte of the call's answer decides.
  ctx.r3 = uint32_t(rex::CallGuest(ctx, base, as::kIdObjectVcall35, {ObjectId(base, slot), state})) & 0xFF;
}

void SpriteSlotGetId(PPCContext& ctx, uint8_t* base) {
  const uint32_t slot = uint32_t(ctx.r3);
  // Zero stands for both an empty slot and a refused number.
  ctx.r3 = SlotValid(slot) ? ObjectId(base, slot) : 0;
}

REX_GUEST_FUNCTION(addr::kSpriteSlotInitAll, SpriteSlotInitAll)
REX_GUEST_FUNCTION(addr::kSpriteSlotDestroyAll, SpriteSlotDestroyAll)
REX_GUEST_FUNCTION(addr::kSpriteSlotShow, SpriteSlotShow)
REX_GUEST_FUNCTION(addr::kSpriteSlotCreate, SpriteSlotCreate)
REX_GUEST_FUNCTION(addr::kSpriteSlotReset, SpriteSlotReset)
REX_GUEST_FUNCTION(addr::kSpriteSlotResetAll, SpriteSlotResetAll)
REX_GUEST_FUNCTION(addr::kSpriteSlotResetFirst65, SpriteSlotResetFirst65)
REX_GUEST_FUNCTION(addr::kSpriteSlotSetImage, SpriteSlotSetImage)
REX_GUEST_FUNCTION(addr::kSpriteSlotSetText, SpriteSlotSetText)
REX_GUEST_FUNCTION(addr::kSpriteSlotSetPos, SpriteSlotSetPos)
REX_GUEST_FUNCTION(addr::kSpriteSlotSetPair, SpriteSlotSetPair)
REX_GUEST_FUNCTION(addr::kSpriteSlotGetPairFirst, SpriteSlotGetPairFirst)
REX_GUEST_FUNCTION(addr::kSpriteSlotSetFloat, SpriteSlotSetFloat)
REX_GUEST_FUNCTION(addr::kSpriteSlotGetFloat, SpriteSlotGetFloat)
REX_GUEST_FUNCTION(addr::kSpriteSlotSetFlagByte, SpriteSlotSetFlagByte)
REX_GUEST_FUNCTION(addr::kSpriteSlotSendWord, SpriteSlotSendWord)
REX_GUEST_FUNCTION(addr::kSpriteSlotsSendWordLower, SpriteSlotsSendWordLower)
REX_GUEST_FUNCTION(addr::kSpriteSlotsSendWordUpper, SpriteSlotsSendWordUpper)
REX_GUEST_FUNCTION(addr::kSpriteSlotIsFinished, SpriteSlotIsFinished)
REX_GUEST_FUNCTION(addr::kSpriteSlotQueryState, SpriteSlotQueryState)
REX_GUEST_FUNCTION(addr::kSpriteSlotGetId, SpriteSlotGetId)

}  // namespace
}  // namespace game::resources::hooks
