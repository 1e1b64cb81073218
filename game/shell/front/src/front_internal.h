#pragma once
// Helpers the front end's building blocks share: descriptors and anchor maps of the identifier
// objects, the message font, and the alpha of an anchor's opacity.

#include <cstdint>

#include "game/assets/addresses.h"
#include "game/assets/id_object_layout.h"
#include "game/graphics/addresses.h"
#include "game/graphics/text_layout.h"
#include "game/shell/addresses.h"
#include "game/shell/front_layout.h"
#include "game/top_level/heap_addresses.h"
#include "game/top_level/registry_addresses.h"
#include "game/top_level/registry_layout.h"
#include "guest/containers.h"
#include "guest/numeric.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"

namespace game::shell::front {

constexpr uint32_t kCodeWord = 13;
constexpr uint32_t kAnchorAsset = 0x110041;  // the front end's panel and marker animations
constexpr uint32_t kAnchorRecordSize = assets::layout_point::kSize;
constexpr uint32_t kOutFloats = 12;  // x, y, opacity

inline float F32(uint8_t* base, uint32_t address) { return rex::LoadF32(base, address); }
inline bool Low(uint64_t r3) { return (r3 & 0xFF) != 0; }

// An ordered map of part ids to anchor records.
inline guest::GuestMap AnchorMap(PPCContext& ctx, uint8_t* base, uint32_t map) {
  return guest::GuestMap(ctx, base, map, assets::kLayoutPointNodeSize);
}

inline void SetObjectPosition(PPCContext& ctx, uint8_t* base, uint32_t id, float x, float y) {
  rex::GuestStackFrame frame(ctx, base, 12);
  const uint32_t v = frame.Local();
  rex::StoreF32(base, v, x);
  rex::StoreF32(base, v + 4, y);
  rex::StoreF32(base, v + 8, 0.0f);
  rex::CallGuest(ctx, base, assets::addr::kIdObjectVcall27, {id, v});
}

// The release of a default display-object descriptor's own map.
inline void DescFree(PPCContext& ctx, uint8_t* base, uint32_t desc) {
  guest::GuestMap(ctx, base, desc + assets::id_desc::kKeyMap, assets::kKeyMapNodeSize).Release();
}

// The anchor record of `key` in the map, or 0.
inline uint32_t FindAnchor(PPCContext& ctx, uint8_t* base, uint32_t map, uint32_t key) {
  guest::GuestMap m = AnchorMap(ctx, base, map);
  if (m.head() == 0) return 0;
  const uint32_t node = m.Find(key);
  return node == m.End() ? 0 : m.Payload(node);
}
inline float AnchorX(uint8_t* base, uint32_t anchor) { return F32(base, anchor + assets::layout_point::kPoint); }
inline float AnchorY(uint8_t* base, uint32_t anchor) { return F32(base, anchor + assets::layout_point::kPoint + 4); }
inline float AnchorOpacity(uint8_t* base, uint32_t anchor) { return F32(base, anchor + assets::layout_point::kOpacity); }

// Anchors of one still pose: the map lives in the caller's frame and is filled from asset 0x110041's
// sequence at a start time or a start label; Release frees every node and the descriptor's map.
class StillPose {
 public:
  // Stack bytes a pose needs: the map and a descriptor.
  static constexpr uint32_t kBytes = 16 + assets::id_desc::kSize;
  StillPose(PPCContext& ctx, uint8_t* base, uint32_t at, int32_t sequence, float start_time, int32_t start_label)
      : ctx_(ctx), base_(base), map_(at), desc_(at + 16) {
    AnchorMap(ctx, base, map_).Construct();
    rex::CallGuest(ctx, base, assets::addr::kIdObjectDescInit, {desc_});
    rex::Store32(base, desc_ + assets::id_desc::kKey, kAnchorAsset);
    rex::Store32(base, desc_ + assets::id_desc::kElementKey, uint32_t(sequence));
    if (start_label >= 0) rex::Store32(base, desc_ + assets::id_desc::kStartMarker, uint32_t(start_label));
    else rex::StoreF32(base, desc_ + assets::id_desc::kStartOverride, start_time);
    rex::Store32(base, desc_ + assets::id_desc::kSpace, kCodeWord);
    rex::CallGuest(ctx, base, assets::addr::kIdObjectApplyDesc, {desc_, map_});
  }
  ~StillPose() {
    DescFree(ctx_, base_, desc_);
    AnchorMap(ctx_, base_, map_).Release();
  }
  StillPose(const StillPose&) = delete;
  StillPose& operator=(const StillPose&) = delete;
  uint32_t Find(uint32_t key) const { return FindAnchor(ctx_, base_, map_, key); }

 private:
  PPCContext& ctx_;
  uint8_t* base_;
  uint32_t map_, desc_;
};

// The low 8 bits of the truncated opacity x the opacity scale (saturating, NaN to the minimum).
inline uint8_t OpacityAlpha(uint8_t* base, float opacity) {
  const float scaled = opacity * F32(base, addr::kOpacityScale);
  return uint8_t(uint32_t(guest::TruncateToInt32(scaled)) & 0xFF);
}
inline void SetColour(uint8_t* base, uint32_t at, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  rex::Store8(base, at, r);
  rex::Store8(base, at + 1, g);
  rex::Store8(base, at + 2, b);
  rex::Store8(base, at + 3, a);
}

// The message font: font 1, variant 2, the message text size, character and line spacing.
inline void MessageFontRef(PPCContext& ctx, uint8_t* base, uint32_t ref) {
  rex::CallGuest(ctx, base, gfx::kFontRefInit, {ref});
  rex::CallGuest(ctx, base, gfx::kFontRefBind, {ref, 1});
  rex::CallGuest(ctx, base, gfx::kFontRefSelectVariant, {ref, 2});
  ctx.f1 = F32(base, addr::kMessageTextSize);
  rex::CallGuest(ctx, base, gfx::kFontRefSetSizeLocalized, {ref});
  rex::StoreF32(base, ref + graphics::font_ref::kExtraX, F32(base, addr::kMessageCharSpacing));
  rex::StoreF32(base, ref + graphics::font_ref::kExtraY, F32(base, addr::kMessageLineSpacing));
}
inline float FontHeight(uint8_t* base, uint32_t ref) { return F32(base, ref + graphics::font_ref::kDisplayHeight); }

// Pen and start point of a text-draw record.
inline void SetPen(uint8_t* base, uint32_t record, float x, float y) {
  rex::StoreF32(base, record + graphics::text_record::kPenX, x);
  rex::StoreF32(base, record + graphics::text_record::kPenY, y);
  rex::StoreF32(base, record + graphics::text_record::kLineStartX, x);
  rex::StoreF32(base, record + graphics::text_record::kLineStartY, y);
}

// The length in bytes of a guest text (0 for none), bounded by the text output's 512 units.
inline uint32_t TextLength(uint8_t* base, uint32_t text) {
  return text == 0 ? 0 : uint32_t(rex::LoadString(base, text).size());
}

// A layer's construction: its registry base and class table, its transition's empty anchor cache
// and position (0, 0).
inline void ConstructLayer(PPCContext& ctx, uint8_t* base, uint32_t layer, uint32_t vtable) {
  rex::CallGuest(ctx, base, top_level::addr::kRegistryObjectConstruct, {layer});
  rex::Store32(base, layer + top_level::registry_object::kVtable, vtable);
  AnchorMap(ctx, base, layer + ui_layer::kTransition + ui_transition::kAnchors).Construct();
  rex::StoreF32(base, layer + ui_layer::kTransition + ui_transition::kX, 0.0f);
  rex::StoreF32(base, layer + ui_layer::kTransition + ui_transition::kY, 0.0f);
}

// A row of the transition kind table.
inline uint32_t KindRow(int32_t kind) { return addr::kTransitionKindTable + uint32_t(kind) * transition_kind::kSize; }

}  // namespace game::shell::front
