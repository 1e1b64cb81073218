// The output set: one placed render-ahead worker per output of a device, all under the node group's
// mixer node; and the output group's handles, the keys of the link groups that start a sound group's
// children together.
#include "game/audio_b_base/addresses.h"
#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_engine/addresses.h"
#include "game/sound_b_engine/player_layouts.h"
#include "players_internal.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::sound_b_engine {
namespace {

// SndBOutputSetCreate (r3 allocator, r4 owner word, r5 config) -> r3 set or 0.
void SndBOutputSetCreate(PPCContext& ctx, uint8_t* base) {
  const uint32_t allocator = uint32_t(ctx.r3), owner = uint32_t(ctx.r4), config = uint32_t(ctx.r5);
  const uint32_t set = uint32_t(rex::CallGuest(ctx, base, ba::kSndBNewMode1, {output_set::kSize, allocator, addr::kOutputSetTag, 8}));
  if (set == 0) {
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, addr::kMsgOutputSetNoMemory, kNoMemory});
    ctx.r3 = 0;
    return;
  }
  rex::CallGuest(ctx, base, bp::kSndBSourceGroupConstruct, {set, allocator, owner, config});
  rex::Store32(base, set, addr::kSndBOutputSetClass);
  if (rex::CallGuest(ctx, base, bp::kSndBSourceGroupBuild, {set, config}) == 0) {
    rex::CallVirtual(ctx, base, set, output_set::kSlotDelete, {1});
    ctx.r3 = 0;
    return;
  }
  ctx.r3 = set;
}

// CreateOutput (r3 set, r4 config, r5 index) -> r3 output or 0.
void SndBOutputSetCreateOutput(PPCContext& ctx, uint8_t* base) {
  const uint32_t set = uint32_t(ctx.r3), config = uint32_t(ctx.r4), index = uint32_t(ctx.r5);
  rex::GuestStackFrame frame(ctx, base, render_ahead::kCfgSize);
  const uint32_t record = frame.Local();
  const uint32_t placement = rex::Load32(base, config + output_set::kCfgPlacement) + 8 * index;
  const std::pair<uint32_t, uint32_t> words[] = {
      {render_ahead::kCfgArgA, rex::Load32(base, rex::Load32(base, config + output_set::kCfgOutputWords) + 4 * index)},
      {render_ahead::kCfgArgB, rex::Load32(base, config + output_set::kCfgDeviceWord)},
      {render_ahead::kCfgPortTable, rex::Load32(base, config + output_set::kCfgPortTable)},
      {render_ahead::kCfgParam, rex::Load32(base, config + output_set::kCfgParam)},
      {render_ahead::kCfgPort, index},
      {render_ahead::kCfgSlotCount, rex::Load32(base, config + output_set::kCfgBufferSamples) >> 7},
      {render_ahead::kCfgPriority, rex::Load32(base, placement)},
      {render_ahead::kCfgProcessor, rex::Load32(base, placement + 4)},
  };
  for (auto [at, value] : words) rex::Store32(base, record + at, value);
  ctx.r3 = rex::CallGuest(ctx, base, addr::kSndBPlacedMixWorkerCreate, {rex::Load32(base, set + render_ahead::kAllocator), addr::kOutputName, record});
}

// DestroyOutput (r3 set, r4 output): the output's Destroy.
void SndBOutputSetDestroyOutput(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = rex::CallVirtual(ctx, base, uint32_t(ctx.r4), render_ahead::kSlotDestroy);
}

// The deleting destructor (r3 set, r4 flags) -> r3 set.
void SndBOutputSetDelete(PPCContext& ctx, uint8_t* base) {
  const uint32_t set = uint32_t(ctx.r3);
  const uint32_t flags = uint32_t(ctx.r4);
  rex::Store32(base, set, addr::kSndBOutputSetClass);
  rex::CallGuest(ctx, base, bp::kSndBRenderBaseDestruct, {set});
  if (flags & 1) rex::CallGuest(ctx, base, ba::kSndBDelete, {set, output_set::kSize});
  ctx.r3 = set;
}

// SndBOutputGroupAcquireHandle (r3 group) -> r3 a fresh key, or 0 when out of memory.
void SndBOutputGroupAcquireHandle(PPCContext& ctx, uint8_t* base) {
  const uint32_t group = uint32_t(ctx.r3);
  rex::CallVirtual(ctx, base, group, output_group::kSlotLock);
  const uint32_t key = uint32_t(rex::CallGuest(ctx, base, bp::kSndBVoiceManagerNewHandle, {rex::Load32(base, group + output_group::kCommandQueue)}));
  rex::CallVirtual(ctx, base, group, output_group::kSlotUnlock);
  ctx.r3 = key;
}

// SndBOutputGroupReleaseHandle (r3 group, r4 key) -> r3 1 or 0.
void SndBOutputGroupReleaseHandle(PPCContext& ctx, uint8_t* base) {
  const uint32_t group = uint32_t(ctx.r3), key = uint32_t(ctx.r4);
  rex::CallVirtual(ctx, base, group, output_group::kSlotLock);
  const uint32_t result =
      uint32_t(rex::CallGuest(ctx, base, bp::kSndBVoiceManagerPinHandle, {rex::Load32(base, group + output_group::kCommandQueue), key}));
  rex::CallVirtual(ctx, base, group, output_group::kSlotUnlock);
  ctx.r3 = result;
}

}  // namespace
REX_GUEST_FUNCTION(addr::kSndBOutputSetCreate, SndBOutputSetCreate)
REX_GUEST_FUNCTION(addr::kSndBOutputSetCreateOutput, SndBOutputSetCreateOutput)
REX_GUEST_FUNCTION(addr::kSndBOutputSetDestroyOutput, SndBOutputSetDestroyOutput)
REX_GUEST_FUNCTION(addr::kSndBOutputSetDelete, SndBOutputSetDelete)
REX_GUEST_FUNCTION(addr::kSndBOutputGroupAcquireHandle, SndBOutputGroupAcquireHandle)
REX_GUEST_FUNCTION(addr::kSndBOutputGroupReleaseHandle, SndBOutputGroupReleaseHandle)
}  // namespace game::sound_b_engine
