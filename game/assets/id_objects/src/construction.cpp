// Identifier objects: the descriptors and their defaults, construction of an object from a
// descriptor (item, element, range by markers and overrides), the destructors, and the item look-ups
// the construction uses.
#include <utility>

#include "game/assets/addresses.h"
#include "game/assets/catalogue_records.h"
#include "game/assets/id_object_layout.h"
#include "game/core/addresses.h"
#include "game/graphics/addresses.h"
#include "guest/allocation.h"
#include "guest/containers.h"
#include "id_objects_internal.h"
#include "rex/function_table.h"

namespace game::assets {
namespace {
using internal::F32;
using rex::CallGuest;
using rex::Load32;
using rex::LoadF32;
using rex::Store32;
using rex::StoreF32;

// The "no key" value of the descriptor's key fields. Construction skips the element or marker
// look-up when it meets it.
constexpr uint32_t kNone = 0xFFFFFFFFu;
// CoordSpaceRecord: +0 index, +4 width, +8 height, +16 aspect (f64), +24 flag.
constexpr uint32_t kSpaceRecordSize = 32, kSpaceWidth = 4, kSpaceHeight = 8;
// The default space is both the descriptors' initial value and the answer when no space fits an
// item's size.
constexpr uint32_t kSpaceCount = 16, kDefaultSpace = 13;

// Every access to a key map goes through here, so that all of them agree on the node size.
guest::GuestMap KeyMap(PPCContext& ctx, uint8_t* base, uint32_t address) {
  return guest::GuestMap(ctx, base, address, kKeyMapNodeSize);
}

// r3 = IdObjectDesc -> r3.
void IdObjectDescInit(PPCContext& ctx, uint8_t* base) {
  const uint32_t desc = uint32_t(ctx.r3);
  // The constants come from guest memory, so the image data must be in place before any descriptor
  // is initialised.
  const float zero = F32(base, addr::kFloatZero), one = F32(base, addr::kFloatOne);
  const float minus_one = F32(base, addr::kFloatMinusOne);
  for (uint32_t off : {id_desc::kKey, id_desc::kElementKey, id_desc::kStartMarker, id_desc::kEndMarker}) Store32(base, desc + off, kNone);
  // Negative means "no override", so an untouched descriptor takes its range from the element or
  // item.
  StoreF32(base, desc + id_desc::kStartOverride, minus_one);
  StoreF32(base, desc + id_desc::kEndOverride, minus_one);
  for (uint32_t off : {id_desc::kFlags, id_desc::kQueue, id_desc::kQueueSub}) Store32(base, desc + off, 0);
  Store32(base, desc + id_desc::kQueueSlot, 6);
  Store32(base, desc + id_desc::kSpace, kDefaultSpace);
  for (uint32_t k = 0; k < 3; ++k) {
    StoreF32(base, desc + id_desc::kPosition + 4 * k, zero);
    StoreF32(base, desc + id_desc::kRotation + 4 * k, zero);
    StoreF32(base, desc + id_desc::kScale + 4 * k, one);
    StoreF32(base, desc + id_desc::kPivot + 4 * k, zero);
  }
  StoreF32(base, desc + id_desc::kSpeed, one);
  for (uint32_t k = 0; k < 4; ++k) StoreF32(base, desc + id_desc::kColour + 4 * k, one);
  // Builds an empty map in place without looking at what was there. IdObjectConstruct copies this
  // map, so a descriptor has to pass through here first.
  KeyMap(ctx, base, desc + id_desc::kKeyMap).Construct();
  ctx.r3 = desc;
}

// r3 = IdObjectDesc3D -> r3.
void IdObjectDescInit3D(PPCContext& ctx, uint8_t* base) {
  const uint32_t desc = uint32_t(ctx.r3);
  const float zero = F32(base, addr::kFloatZero), one = F32(base, addr::kFloatOne);
  Store32(base, desc + id_desc_3d::kKey, kNone);
  // These 16 bytes and the matrix below come from the image's data and are zero until the image
  // provides them.
  for (uint32_t k = 0; k < 4; ++k) Store32(base, desc + id_desc_3d::kStaticBytes + 4 * k, Load32(base, addr::kDesc3DBytes + 4 * k));
  Store32(base, desc + id_desc_3d::kBlend, 0);
  Store32(base, desc + id_desc_3d::kPersistentState, 1);
  Store32(base, desc + id_desc_3d::kFlag, 1);
  Store32(base, desc + id_desc_3d::kPersistentMode, 0);
  Store32(base, desc + id_desc_3d::kDrawFlags, 0);
  CallGuest(ctx, base, core::addr::kMat4Copy, {desc + id_desc_3d::kMatrix, addr::kDesc3DMatrix});
  // Six floats fill +104 to +124 and end where the scale begins at +128.
  for (uint32_t k = 0; k < 6; ++k) StoreF32(base, desc + id_desc_3d::kFloats + 4 * k, zero);
  for (uint32_t k = 0; k < 3; ++k) StoreF32(base, desc + id_desc_3d::kScale + 4 * k, one);
  for (uint32_t k = 0; k < 3; ++k) StoreF32(base, desc + id_desc_3d::kOffsets + 4 * k, zero);
  Store32(base, desc + id_desc_3d::kColour, 0xFFFFFFFFu);
  Store32(base, desc + id_desc_3d::kSpace, kDefaultSpace);
  Store32(base, desc + id_desc_3d::kSpace2, kDefaultSpace);
  Store32(base, desc + id_desc_3d::kPersistent, 0);
  // The matrix copy ran on the same context and may have changed r3, so the result is set again.
  ctx.r3 = desc;
}

// r3 = item or 0 -> r3 = the first coordinate space whose size equals the item's, or 13.
void IdObjectItemSpace(PPCContext& ctx, uint8_t* base) {
  const uint32_t item = uint32_t(ctx.r3);
  uint32_t result = kDefaultSpace;
  if (item != 0) {
    const uint32_t width = Load32(base, item + id_item::kWidth), height = Load32(base, item + id_item::kHeight);
    // The callee writes through a guest address, so the record must live on the guest stack and
    // not in a host variable.
    rex::GuestStackFrame frame(ctx, base, kSpaceRecordSize);
    const uint32_t record = frame.Local();
    for (uint32_t n = 0; n < kSpaceCount; ++n) {
      // Cleared on every pass so that a size left by the previous space cannot be taken for this
      // one's.
      for (uint32_t k = 0; k < kSpaceRecordSize; k += 4) Store32(base, record + k, 0);
      CallGuest(ctx, base, graphics::addr::kCoordSpaceGet, {record, n});
      // Both sizes must match exactly. The search stops at the lowest index, so of two spaces with
      // the same size the first wins.
      if (Load32(base, record + kSpaceWidth) == width && Load32(base, record + kSpaceHeight) == height) {
        result = n;
        break;
      }
    }
  }
  ctx.r3 = result;
}

// r3 = item or 0 -> r3 = its last element group, or 0 (also for an item without groups).
void ItemRootList(PPCContext& ctx, uint8_t* base) {
  const uint32_t item = uint32_t(ctx.r3);
  // The zero count is caught before count - 1 could wrap around. With three groups the result is
  // the third, two list records past the start.
  const uint32_t count = item ? Load32(base, item + asset_item::kGroupCount) : 0;
  ctx.r3 = count == 0 ? 0 : Load32(base, item + asset_item::kGroups) + element_list::kSize * (count - 1);
}

// r3 = item or 0, r4 = element key -> r3 = the first element with the key, in group order, or 0.
void ItemFindElement(PPCContext& ctx, uint8_t* base) {
  const uint32_t item = uint32_t(ctx.r3), key = uint32_t(ctx.r4);
  // Key and item are read before this line, since r3 is both argument and result. From here each
  // early exit returns "not found".
  ctx.r3 = 0;
  if (item == 0) return;
  const uint32_t groups = Load32(base, item + asset_item::kGroups);
  const uint32_t group_count = Load32(base, item + asset_item::kGroupCount);
  // Searches just the elements directly in the groups. Lists nested under an element are not
  // entered, so a key that exists only there is not found.
  for (uint32_t g = 0; g < group_count; ++g) {
    const uint32_t list = groups + element_list::kSize * g;
    const uint32_t count = Load32(base, list + element_list::kCount);
    const uint32_t elements = Load32(base, list + element_list::kElements);
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t element = elements + id_element::kSize * i;
      if (Load32(base, element + id_element::kKey) == key) {
        ctx.r3 = element;
        return;
      }
    }
  }
}

// r3 = element or 0, r4 = marker key -> r3 = the first marker with the key, or 0.
void ElementFindMarker(PPCContext& ctx, uint8_t* base) {
  const uint32_t element = uint32_t(ctx.r3), key = uint32_t(ctx.r4);
  ctx.r3 = 0;
  if (element == 0) return;
  const uint32_t count = Load32(base, element + id_element::kMarkerCount);
  const uint32_t markers = Load32(base, element + id_element::kMarkers);
  // Markers are compared in stored order, so with duplicate keys the first one counts.
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t marker = markers + element_marker::kSize * i;
    if (Load32(base, marker + element_marker::kKey) == key) {
      ctx.r3 = marker;
      return;
    }
  }
}

// The time of the element's marker with the key, when the key is not -1 and such a marker exists.
bool MarkerTime(PPCContext& ctx, uint8_t* base, uint32_t element, uint32_t key, float& time) {
  if (key == kNone) return false;
  const uint32_t marker = uint32_t(CallGuest(ctx, base, addr::kElementFindMarker, {element, key}));
  if (marker == 0) return false;
  time = LoadF32(base, marker + element_marker::kValue);
  return true;
}

// r3 = 152 bytes of storage, r4 = IdObjectDesc -> r3 = the object.
void IdObjectConstruct(PPCContext& ctx, uint8_t* base) {
  // The range is settled in steps, each overriding the one before: element or item, then markers,
  // then overrides, then a swap if it runs backwards. Flags and time are stored last because the
  // swap can change both.
  const uint32_t obj = uint32_t(ctx.r3), desc = uint32_t(ctx.r4);
  const float zero = F32(base, addr::kFloatZero), one = F32(base, addr::kFloatOne);
  const float minus_one = F32(base, addr::kFloatMinusOne);
  Store32(base, obj + id_object::kVtable, addr::kIdObjectVtable);
  // A result of 0 is allowed: the look-ups below accept it, and the range then stays 0 to 0 unless
  // an override sets it.
  const uint32_t item = uint32_t(CallGuest(ctx, base, addr::kAssetCatalogGetItem, {Load32(base, desc + id_desc::kKey)}));
  Store32(base, obj + id_object::kItem, item);
  StoreF32(base, obj + id_object::kStart, zero);
  StoreF32(base, obj + id_object::kEnd, zero);
  Store32(base, obj + id_object::kRootList, 0);
  Store32(base, obj + id_object::kElement, 0);
  // Only the upper half is taken over, so the finished, reversed, paused and hidden bits start
  // clear whatever the descriptor says. 0x00040008 becomes 0x00040000: mirrored in x, not hidden.
  uint32_t flags = Load32(base, desc + id_desc::kFlags) & 0xFFFF0000u;
  // Object and descriptor use the same offsets from +28 to +108, so the words copy straight
  // across. The last one, the fourth colour float, is the object's opacity.
  for (uint32_t k = 0; k < id_desc::kCopiedWords; ++k) {
    Store32(base, obj + id_desc::kCopiedFirst + 4 * k, Load32(base, desc + id_desc::kCopiedFirst + 4 * k));
  }
  Store32(base, obj + id_object::kPersistentMode, 0);
  Store32(base, obj + id_object::kPersistent, 0);
  guest::GuestMap map = KeyMap(ctx, base, obj + id_object::kKeyMap);
  // The object's storage is raw at this point, so the map is constructed as a copy rather than
  // assigned to.
  map.CopyConstructFrom(desc + id_desc::kKeyMap);

  Store32(base, obj + id_object::kRootList, uint32_t(CallGuest(ctx, base, addr::kItemRootList, {item})));
  const uint32_t element_key = Load32(base, desc + id_desc::kElementKey);
  // An element key that finds nothing also gives 0, and the object then falls back to the item's
  // range.
  const uint32_t element =
      element_key == kNone ? 0 : uint32_t(CallGuest(ctx, base, addr::kItemFindElement, {item, element_key}));
  Store32(base, obj + id_object::kElement, element);

  float start = zero, end = zero;
  if (element != 0) {
    start = LoadF32(base, element + id_element::kStart);
    // The stored end is exclusive and the object's is the last frame, hence minus one: an element
    // from 0 to 100 plays 0 to 99.
    end = LoadF32(base, element + id_element::kEnd) - one;
  } else if (item != 0) {
    start = LoadF32(base, item + id_item::kRangeStart);
    // The same step for a whole item: a frame count of 100 gives the end 99.
    end = LoadF32(base, item + id_item::kFrameCount) - one;
  }
  Store32(base, obj + id_object::kItemSpace, uint32_t(CallGuest(ctx, base, addr::kIdObjectItemSpace, {item})));
  StoreF32(base, obj + id_object::kSigns, flags & id_object::kMirrorX ? minus_one : one);
  StoreF32(base, obj + id_object::kSignY, flags & id_object::kMirrorY ? minus_one : one);
  // Markers belong to an element, so without one the marker keys have no effect. A marker's time
  // is used as it is: an end marker at 40 gives 40, not 39.
  if (element != 0) {
    MarkerTime(ctx, base, element, Load32(base, desc + id_desc::kStartMarker), start);
    MarkerTime(ctx, base, element, Load32(base, desc + id_desc::kEndMarker), end);
  }
  // A negative override means none; zero, -0.0 and NaN are taken.
  const float start_override = LoadF32(base, desc + id_desc::kStartOverride);
  const float end_override = LoadF32(base, desc + id_desc::kEndOverride);
  // The default of -1 keeps the range found so far. On a range of 0 to 99, an end override of 30
  // gives 0 to 30.
  if (!(start_override < zero)) start = start_override;
  if (!(end_override < zero)) end = end_override;
  // A backwards range means reverse play. Start 80 and end 20 are stored as 20 and 80 with the
  // reversed bit, and the time begins at 80. Equal ends are not reversed.
  if (start > end) {
    std::swap(start, end);
    flags |= id_object::kReversed;
  }
  StoreF32(base, obj + id_object::kStart, start);
  StoreF32(base, obj + id_object::kEnd, end);
  Store32(base, obj + id_object::kFlags, flags);
  StoreF32(base, obj + id_object::kTime, flags & id_object::kReversed ? end : start);
  ctx.r3 = obj;
}

// r3 = object, r4 = flags (bit 0: free the storage) -> r3.
void IdObjectDestruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t obj = uint32_t(ctx.r3), flags = uint32_t(ctx.r4);
  // The object may arrive with the table of its collecting subclass. Setting this class's table
  // first makes virtual calls during the teardown resolve here.
  Store32(base, obj + id_object::kVtable, addr::kIdObjectVtable);
  KeyMap(ctx, base, obj + id_object::kKeyMap).Release();
  // The key map is gone by now, so the object is left with the base table, which holds just the
  // base destructor.
  Store32(base, obj + id_object::kVtable, addr::kIdObjectBaseVtable);
  // Freeing comes last. The address is still returned in r3, but with bit 0 set it no longer
  // points at a live object.
  if (flags & 1) guest::GuestDelete(ctx, base, obj);
  ctx.r3 = obj;
}

// Does not release a key map, so an object that still owns one has to go through IdObjectDestruct.
void IdObjectBaseDestruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t obj = uint32_t(ctx.r3), flags = uint32_t(ctx.r4);
  Store32(base, obj + id_object::kVtable, addr::kIdObjectBaseVtable);
  if (flags & 1) guest::GuestDelete(ctx, base, obj);
  ctx.r3 = obj;
}

// r3 = object, r4 = IdObjectKeyMap: the object's key map becomes a copy of it (empty when it is the
// object's own map).
void IdObjectAssignParams(PPCContext& ctx, uint8_t* base) {
  const uint32_t obj = uint32_t(ctx.r3), source = uint32_t(ctx.r4);
  guest::GuestMap map = KeyMap(ctx, base, obj + id_object::kKeyMap);
  map.Clear();
  if (source == obj + id_object::kKeyMap) return;
  // Copy construction treats the storage as raw, so the old map has to be released before it. The
  // test above must come first, or the map would be released and then copied from itself.
  map.Release();
  map.CopyConstructFrom(source);
}

// r3 = MatrixRecord.
void MatrixRecordClear(PPCContext& ctx, uint8_t* base) {
  const uint32_t r = uint32_t(ctx.r3);
  const float zero = F32(base, addr::kFloatZero);
  CallGuest(ctx, base, core::addr::kMat4Zero, {r});
  for (uint32_t k = 0; k < 3; ++k) StoreF32(base, r + layout_point::kPoint + 4 * k, zero);
  // Three bytes, +76 to +78, are cleared. The one at +79 before the width keeps its old value.
  for (uint32_t k = 0; k < 3; ++k) rex::Store8(base, r + layout_point::kBytes + k, 0);
  StoreF32(base, r + layout_point::kWidth, zero);
  StoreF32(base, r + layout_point::kHeight, zero);
}

// r3 = address of an 8-byte result: 0.0, 0.0.
void ReturnZeroPair(PPCContext& ctx, uint8_t* base) {
  // r3 is not changed, so the caller still finds the result's address in it.
  const uint32_t out = uint32_t(ctx.r3);
  StoreF32(base, out, F32(base, addr::kFloatZero));
  StoreF32(base, out + 4, F32(base, addr::kFloatZero));
}

}  // namespace

// Ties each guest address to its function. The code above calls through these addresses instead of
// directly, so a function replaced in the dispatcher, as the benchmark does with the catalogue
// look-up, takes effect here too.
REX_GUEST_FUNCTION(addr::kIdObjectDescInit, IdObjectDescInit)
REX_GUEST_FUNCTION(addr::kIdObjectDescInit3D, IdObjectDescInit3D)
REX_GUEST_FUNCTION(addr::kIdObjectItemSpace, IdObjectItemSpace)
REX_GUEST_FUNCTION(addr::kItemRootList, ItemRootList)
REX_GUEST_FUNCTION(addr::kItemFindElement, ItemFindElement)
REX_GUEST_FUNCTION(addr::kElementFindMarker, ElementFindMarker)
REX_GUEST_FUNCTION(addr::kIdObjectConstruct, IdObjectConstruct)
REX_GUEST_FUNCTION(addr::kIdObjectDestruct, IdObjectDestruct)
REX_GUEST_FUNCTION(addr::kIdObjectBaseDestruct, IdObjectBaseDestruct)
REX_GUEST_FUNCTION(addr::kIdObjectAssignParams, IdObjectAssignParams)
REX_GUEST_FUNCTION(addr::kMatrixRecordClear, MatrixRecordClear)
REX_GUEST_FUNCTION(addr::kReturnZeroPair, ReturnZeroPair)

}  // namespace game::assets
