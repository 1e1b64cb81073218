// The sprite key set: the keys the emulated program has switched on, each bound by a row of the
// binding table to a sprite slot that the machine task shows every update while the key stays on.
#include <cstdint>

#include "game/assets/addresses.h"
#include "game/assets/id_object_layout.h"
#include "game/resources/addresses.h"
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

constexpr int32_t kKeyZeroLayout = 13;

// Wraps the vector header at the guest address as a vector of 4-byte keys. The wrapper works on
// guest memory, so the set can be the shared one or a copy on the guest stack.
guest::GuestVector KeySet(PPCContext& ctx, uint8_t* base, uint32_t set) { return guest::GuestVector(ctx, base, set, 4); }

// No range check is made here: r must be below kBindingRows, which the loops below ensure.
uint32_t Row(uint32_t r) { return addr::kSpriteKeyBindings + r * sprite_keys::kBindingSize; }
uint32_t RowWord(const uint8_t* base, uint32_t r, uint32_t field) { return Load32(base, Row(r) + field); }

// The index of the first element equal to the key, or the set's size.
uint32_t Find(const uint8_t* base, uint32_t set, uint32_t key) {
  // The set's first word is the address of its first element and the second is its end, so 0x1000
  // and 0x100C give n = 3. An empty set gives n = 0 and the result 0, which equals its size, so
  // callers test for "absent" by comparing with size().
  const uint32_t first = Load32(base, set), n = (Load32(base, set + 4) - first) / 4;
  uint32_t i = 0;
  while (i < n && Load32(base, first + 4 * i) != key) ++i;
  return i;
}

// A key is accepted when it is 0, one of the fixed keys, or present anywhere in the key table,
// which is scanned as one flat run of words. A zero cell there can match only key 0, which is
// accepted anyhow.
bool Known(const uint8_t* base, uint32_t key) {
  bool known = key == 0;
  for (uint32_t fixed : sprite_keys::kFixed) known |= key == fixed;
  for (uint32_t i = 0; i < sprite_keys::kTableRows * sprite_keys::kTableColumns; ++i) known |= Load32(base, addr::kSpriteKeyTable + 4 * i) == key;
  return known;
}

// (key) -> 1 for a known key (now in the set), 0 for an unknown one.
void SpriteKeyRegister(PPCContext& ctx, uint8_t* base) {
  const uint32_t key = uint32_t(ctx.r3);
  const bool known = Known(base, key);
  // A key already in the set is not added again but still returns 1. Removal erases a single
  // element, so a duplicate would leave the key on.
  if (known && Find(base, addr::kSpriteKeySet, key) == KeySet(ctx, base, addr::kSpriteKeySet).size()) {
    // PushBack yields the address of the new element, and the store fills it in.
    rex::Store32(base, KeySet(ctx, base, addr::kSpriteKeySet).PushBack(), key);
  }
  ctx.r3 = known ? 1 : 0;
}

// Rows form the outer loop, so slots are shown in binding-table order, whatever order the keys
// were switched on in. A key bound by several rows shows a slot for each of them.
void SpriteKeySetShowAll(PPCContext& ctx, uint8_t* base) {
  const uint32_t set = uint32_t(ctx.r3);
  for (uint32_t r = 0; r < sprite_keys::kBindingRows; ++r) {
    const uint32_t n = KeySet(ctx, base, set).size();
    for (uint32_t i = 0; i < n; ++i) {
      if (Load32(base, Load32(base, set) + 4 * i) != RowWord(base, r, sprite_keys::kKey)) continue;
      CallGuest(ctx, base, res::kSpriteSlotShow,
                {RowWord(base, r, sprite_keys::kSlot), RowWord(base, r, sprite_keys::kKind), RowWord(base, r, sprite_keys::kValue),
                 RowWord(base, r, sprite_keys::kGroup)});
    }
  }
}

// (set, key) -> 1 when the key was on (its slots are reset and it is erased), else 0.
void SpriteKeySetRemove(PPCContext& ctx, uint8_t* base) {
  const uint32_t set = uint32_t(ctx.r3), key = uint32_t(ctx.r4);
  guest::GuestVector keys = KeySet(ctx, base, set);
  const uint32_t i = Find(base, set, key);
  if (i == keys.size()) {
    ctx.r3 = 0;
    return;
  }
  // The scan does not stop at the first match, since several rows may bind the same key to
  // different slots.
  for (uint32_t r = 0; r < sprite_keys::kBindingRows; ++r) {
    if (RowWord(base, r, sprite_keys::kKey) == key)
      rex::CallGuest(ctx, base, res::kSpriteSlotReset, {RowWord(base, r, sprite_keys::kSlot)});
  }
  keys.Erase(i);
  ctx.r3 = 1;
}

// (set, group): group 0 also switches key 0 off, without a slot reset.
void SpriteKeySetRemoveGroup(PPCContext& ctx, uint8_t* base) {
  const uint32_t set = uint32_t(ctx.r3), group = uint32_t(ctx.r4);
  guest::GuestVector keys = KeySet(ctx, base, set);
  if (group == 0) {
    const uint32_t i = Find(base, set, 0);
    if (i != keys.size()) keys.Erase(i);
  }
  for (uint32_t r = 0; r < sprite_keys::kBindingRows; ++r) {
    if (RowWord(base, r, sprite_keys::kGroup) != group) continue;
    // The index is looked up afresh for each row because an erase shifts the later elements: with
    // 5, 7, 9 in the set, erasing 5 moves 7 from index 1 to 0.
    const uint32_t i = Find(base, set, RowWord(base, r, sprite_keys::kKey));
    if (i == keys.size()) continue;
    rex::CallGuest(ctx, base, res::kSpriteSlotReset, {RowWord(base, r, sprite_keys::kSlot)});
    keys.Erase(i);
  }
}

// Slots are found by matching rows against the keys still in the set, so the set is emptied only
// after the resets. A key without a row is dropped with no reset.
void SpriteKeySetClear(PPCContext& ctx, uint8_t* base) {
  const uint32_t set = uint32_t(ctx.r3);
  guest::GuestVector keys = KeySet(ctx, base, set);
  for (uint32_t r = 0; r < sprite_keys::kBindingRows; ++r) {
    for (uint32_t i = 0; i < keys.size(); ++i) {
      if (Load32(base, keys.At(i)) == RowWord(base, r, sprite_keys::kKey))
        rex::CallGuest(ctx, base, res::kSpriteSlotReset, {RowWord(base, r, sprite_keys::kSlot)});
    }
  }
  keys.Clear();
}

// r3 carries the key in and the 1 or 0 result out.
void SpriteKeyRemove(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = CallGuest(ctx, base, addr::kSpriteKeySetRemove, {addr::kSpriteKeySet, uint32_t(ctx.r3)});
}
void SpriteKeyGroupRemove(PPCContext& ctx, uint8_t* base) {
  CallGuest(ctx, base, addr::kSpriteKeySetRemoveGroup, {addr::kSpriteKeySet, uint32_t(ctx.r3)});
}
// Group 0 takes key 0 with it. Other keys that no row of group 0 or 1 binds stay on.
void SpriteKeyGroupsRemoveBoth(PPCContext& ctx, uint8_t* base) {
  CallGuest(ctx, base, addr::kSpriteKeyGroupRemove, {0});
  CallGuest(ctx, base, addr::kSpriteKeyGroupRemove, {1});
}
void SpriteKeysShowFrame(PPCContext& ctx, uint8_t* base) {
  CallGuest(ctx, base, addr::kSpriteKeySetShowAll, {addr::kSpriteKeySet});
}
void SpriteKeysClear(PPCContext& ctx, uint8_t* base) { CallGuest(ctx, base, addr::kSpriteKeySetClear, {addr::kSpriteKeySet}); }

// While key 0 is on, one sprite at the layout record's position, in slot 0 of queue 0.
void SpriteKeyZeroDraw(PPCContext& ctx, uint8_t* base) {
  // The frame holds the copy's vector fields first and the descriptor directly after them.
  rex::GuestStackFrame frame(ctx, base, guest::GuestVector::kFieldSize + assets::id_desc_3d::kSize);
  const uint32_t copy = frame.Local(), desc = frame.Local(guest::GuestVector::kFieldSize);
  guest::GuestVector keys = KeySet(ctx, base, copy);
  // The loop walks a copy, so its bounds do not depend on the shared set while the calls below
  // run. The fields are raw stack memory until this call, so it must precede any other use of
  // keys.
  keys.CopyConstructFrom(addr::kSpriteKeySet);
  for (uint32_t i = 0; i < keys.size(); ++i) {
    if (Load32(base, keys.At(i)) != 0) continue;
    // The initialiser runs before the stores, so that the values set below are the ones that
    // remain.
    CallGuest(ctx, base, assets::addr::kIdObjectDescInit3D, {desc});
    rex::Store32(base, desc + assets::id_desc_3d::kKey, 0);
    rex::Store32(base, desc + assets::id_desc_3d::kDrawFlags, 0);
    // The two position floats are moved as raw 32-bit words, without conversion.
    rex::Store32(base, desc + assets::id_desc_3d::kFloats, Load32(base, addr::kSpriteKeyZeroLayout));
    rex::Store32(base, desc + assets::id_desc_3d::kFloats + 4, Load32(base, addr::kSpriteKeyZeroLayout + 4));
    rex::Store32(base, desc + assets::id_desc_3d::kSpace, uint32_t(kKeyZeroLayout));
    CallGuest(ctx, base, addr::kDrawQueueAddDesc, {desc, 0, 0, 0});
  }
  // The stack frame covers only the vector's fields, so the copy's element storage has to be
  // released explicitly.
  keys.Release();
}

}  // namespace

// The wrappers above reach the set operations by guest address, through these bindings, not by
// direct C++ calls.
REX_GUEST_FUNCTION(addr::kSpriteKeyRegister, SpriteKeyRegister)
REX_GUEST_FUNCTION(addr::kSpriteKeyRemove, SpriteKeyRemove)
REX_GUEST_FUNCTION(addr::kSpriteKeyGroupRemove, SpriteKeyGroupRemove)
REX_GUEST_FUNCTION(addr::kSpriteKeyGroupsRemoveBoth, SpriteKeyGroupsRemoveBoth)
REX_GUEST_FUNCTION(addr::kSpriteKeysShowFrame, SpriteKeysShowFrame)
REX_GUEST_FUNCTION(addr::kSpriteKeysClear, SpriteKeysClear)
REX_GUEST_FUNCTION(addr::kSpriteKeyZeroDraw, SpriteKeyZeroDraw)
REX_GUEST_FUNCTION(addr::kSpriteKeySetShowAll, SpriteKeySetShowAll)
REX_GUEST_FUNCTION(addr::kSpriteKeySetRemove, SpriteKeySetRemove)
REX_GUEST_FUNCTION(addr::kSpriteKeySetRemoveGroup, SpriteKeySetRemoveGroup)
REX_GUEST_FUNCTION(addr::kSpriteKeySetClear, SpriteKeySetClear)

}  // namespace game::text_draw
