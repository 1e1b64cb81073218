// Device B: the ring of three register slots its frame-end snapshot advances, the horizontal offset
// it hands to a range of sprite slots in some game modes, and the registration of the layer store
// its layer renderer would draw into. The machine registers no store, so the renderer's entries
// return at once; its tile decoding is not built.
#include "game/graphics/addresses.h"
#include "game/models/addresses.h"
#include "game/resources/addresses.h"
#include "game/shared_store/frame_layout.h"
#include "rex/dispatcher.h"
#include "shared_store_internal.h"

namespace game::shared_store {
namespace {

using namespace device_b;

uint32_t Slot(uint32_t state, uint32_t k) { return state + kSlots + kSlotSize * k; }

void DeviceBSnapshot(PPCContext& ctx, uint8_t* base) {
  const uint32_t state = uint32_t(ctx.r3);
  // The slot bytes are this routine's own; one out of range is taken as slot 0.
  uint32_t w = rex::Load8(base, state + kWriteSlot);
  if (w >= kSlotCount) w = 0;
  rex::GuestStackFrame frame(ctx, base, 16);
  const uint32_t value = frame.Local(), position = frame.Local(8);
  rex::Store16(base, value, 0);
  rex::CallGuest(ctx, base, addr::kMachineBusRead16, {value, kEmuOffsetHalfword});
  rex::Store16(base, Slot(state, w) + kSlotEmuWord, uint16_t(rex::Load16(base, value) >> 4));

  const uint32_t work_ram = uint32_t(rex::CallGuest(ctx, base, addr::kBridgesWorkRamBase));
  const uint32_t mode = work_ram != 0 ? rex::Load8(base, work_ram + kGameModeOffset) : 0;
  if (mode >= 0x13 && mode <= 0x16) {
    int32_t x = rex::Load16(base, Slot(state, w) + kSlotOffset) & 0x1FF;
    if (x > 0xFF) x -= 0x200;
    rex::Store16(base, state + kOffset, uint16_t(x));
    rex::StoreF32(base, position, float(x));
    rex::StoreF32(base, position + 4, 0.0f);
    for (uint32_t s = kFirstSprite; s <= kLastSprite; ++s) {
      if (rex::CallGuest(ctx, base, resources::addr::kSpriteSlotGetId, {s}) != 0) {
        rex::CallGuest(ctx, base, resources::addr::kSpriteSlotSetPos, {s, position});
      }
    }
  }
  const uint32_t next = w + 1 >= kSlotCount ? 0 : w + 1;
  rex::Store8(base, state + kWriteSlot, uint8_t(next));
  for (uint32_t k = 0; k < kSlotSize; k += 4) rex::Store32(base, Slot(state, next) + k, rex::Load32(base, Slot(state, w) + k));
  const uint32_t seen = rex::Load16(base, state + kFramesSeen);
  if (seen >= 2) {
    const uint32_t read = rex::Load8(base, state + kReadSlot) + 1u;
    rex::Store8(base, state + kReadSlot, uint8_t(read >= kSlotCount ? 0 : read));
  }
  if (seen < 3) rex::Store16(base, state + kFramesSeen, uint16_t(seen + 1));
  rex::Store16(base, Slot(state, next) + kSlotDeviceWord, rex::Load16(base, state + kDeviceWord));
}

uint32_t Store(const uint8_t* base) { return rex::Load32(base, addr::kLayerStoreAddress); }

// (block, size) -> 1 when the block is registered
void LayerStoreRegister(PPCContext& ctx, uint8_t* base) {
  using namespace layer_store;
  const uint32_t block = uint32_t(ctx.r3);
  const int32_t size = int32_t(ctx.r4);
  if (block == 0 || block % kAlignment != 0 || size < int32_t(kMinSize)) {
    rex::Store32(base, addr::kLayerStoreAddress, 0);
    ctx.r3 = 0;
    return;
  }
  rex::Store32(base, addr::kLayerStoreSize, uint32_t(size));
  rex::Store32(base, addr::kLayerStoreAddress, block);
  rex::FillGuest(base, block, 0, kMinSize);
  for (uint32_t k = 0; k < 4; ++k) {
    const uint32_t record = uint32_t(rex::CallGuest(ctx, base, graphics::addr::kTexCacheAcquire,
                                                    {kTextureKey + k, kFormatRgb5A1, kWidth, kHeight, 0, 0}));
    rex::Store32(base, block + kTextures + 4 * k, record);
  }
  ctx.r3 = 1;
}

// (reload flag, changed flag, device B's frame block)
void LayerFrameUpdate(PPCContext& ctx, uint8_t* base) {
  const uint32_t state = uint32_t(ctx.r5), store = Store(base);
  if (store == 0 || state == 0 || state % layer_store::kAlignment != 0) return;
  // With a store the two halves alternate; the layers' decoding is not built.
  rex::Store32(base, store + layer_store::kHalfSelector, rex::Load32(base, store + layer_store::kHalfSelector) ^ 1);
}

void LayerBind(PPCContext& ctx, uint8_t* base) {
  const uint32_t store = Store(base);
  if (store == 0) return;
  rex::GuestStackFrame frame(ctx, base, 8);
  const uint32_t handle = frame.Local();
  rex::Store32(base, handle, 0);
  rex::Store32(base, handle + 4, 0);
  rex::CallGuest(ctx, base, models::addr::kModelSetShareHandle, {handle});
  const uint32_t object = rex::Load32(base, handle);
  for (const uint32_t layer : {0u, 1u}) {
    if (object == 0 || rex::Load8(base, store + layer_store::kEnable02 + layer) == 0) continue;
    for (const uint32_t index : {layer, layer + 2}) {
      const uint32_t record = rex::Load32(base, store + layer_store::kTextures + 4 * index);
      if (record != 0) rex::CallVirtual(ctx, base, object, scene_slot::kLayerBind, {index, record});
    }
  }
  const uint32_t block = rex::Load32(base, handle + 4);
  if (block != 0) rex::CallGuest(ctx, base, addr::kRefHandleRelease, {block});
}

}  // namespace

REX_GUEST_FUNCTION(addr::kDeviceBSnapshot, DeviceBSnapshot)
REX_GUEST_FUNCTION(addr::kLayerStoreRegister, LayerStoreRegister)
REX_GUEST_FUNCTION(addr::kLayerFrameUpdate, LayerFrameUpdate)
REX_GUEST_FUNCTION(addr::kLayerBind, LayerBind)

}  // namespace game::shared_store
