// The render device's reset and set-up, and the once-per-frame hand-over of what the emulated
// program drew: the display snapshot to the display renderer, the command list, areas, lookup table
// and texture memory to the loader worker.
#include "game/machine/addresses.h"
#include "game/machine/machine_layout.h"
#include "game/models/addresses.h"
#include "game/shared_store/addresses.h"
#include "rex/dispatcher.h"

namespace game::machine {
namespace {

using namespace render;

constexpr uint32_t R = addr::kRenderDeviceState;
constexpr uint32_t kRegisters = addr::kRenderRegisterWords;

void RenderDeviceReset(PPCContext&, uint8_t* base) {
  rex::Store32(base, R + kListEnd, 0xFFFFFFFFu);
  rex::Store8(base, addr::kRenderStatusByte, 0);
  rex::Store8(base, R + kTextureDirty, 0);
  rex::Store8(base, R + kAttributeDirty, 0);
  rex::Store8(base, R + kTableDirty, 1);
  // The last 15 rows of the lookup table hold the ramp 0..127.
  for (uint32_t row = 241; row < 256; ++row) {
    for (uint32_t column = 0; column < 128; ++column) rex::Store8(base, R + kLookupTable + 128 * row + column, uint8_t(column));
  }
}

void RenderDeviceSetup(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, shared_store::addr::kSharedBufferCreate);
  rex::CallGuest(ctx, base, addr::kRenderDeviceReset);
}

void DeviceMemoryPublishIfDirty(PPCContext& ctx, uint8_t* base) {
  if (!rex::Load8(base, R + kTextureDirty)) return;
  rex::CallGuest(ctx, base, shared_store::addr::kWorkerBufferCopyIn, {R + kTextureMemory});
  rex::Store8(base, R + kTextureDirty, 0);
}

void RenderFramePublish(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kDeviceMemoryPublishIfDirty);
  const uint32_t record = addr::kRenderFrameRecord;
  const uint32_t reg_0c = rex::Load32(base, kRegisters + kReg98000C);
  rex::Store32(base, record, rex::Load32(base, R + kListEnd));
  rex::Store32(base, record + 4, addr::kMachineSharedMemory);
  rex::Store32(base, record + 8, reg_0c);
  rex::CallGuest(ctx, base, shared_store::addr::kDisplayListFrame,
                 {record, R + kParamArea, R + kLookupTable, rex::Load8(base, R + kAttributeDirty),
                  rex::Load8(base, R + kTableDirty), addr::kMachineSharedMemory, reg_0c});
  rex::Store8(base, R + kAttributeDirty, 0);
  rex::Store8(base, R + kTableDirty, 0);
  rex::Store32(base, kRegisters + kReg980010, rex::Load32(base, record + 12));
  rex::Store32(base, kRegisters + kReg980014, rex::Load32(base, record + 16));
}

// The model set's scene object is held by a counted handle for the frame; it is asked to take the
// two image floats only when the handle holds one.
void MachineDrawFrame(PPCContext& ctx, uint8_t* base) {
  rex::GuestStackFrame frame(ctx, base, 8);
  const uint32_t handle = frame.Local();
  rex::Store32(base, handle, 0);
  rex::Store32(base, handle + 4, 0);
  rex::CallGuest(ctx, base, models::addr::kModelSetShareHandle, {handle});
  const uint32_t object = rex::Load32(base, handle), block = rex::Load32(base, handle + 4);
  if (object) {
    ctx.f1 = rex::LoadF32(base, addr::kModelSetFloatA);
    ctx.f2 = rex::LoadF32(base, addr::kModelSetFloatB);
    rex::CallVirtual(ctx, base, object, 1);
  }
  rex::CallGuest(ctx, base, addr::kDisplayDeviceUpdate);
  rex::CallGuest(ctx, base, shared_store::addr::kLayerBind);
  rex::CallGuest(ctx, base, addr::kRenderFramePublish);
  if (block) rex::CallGuest(ctx, base, shared_store::addr::kRefHandleRelease, {block});
}

void MachineSharedMemoryAddress(PPCContext& ctx, uint8_t*) { ctx.r3 = addr::kMachineSharedMemory; }
void RenderStatusByteAddress(PPCContext& ctx, uint8_t*) { ctx.r3 = addr::kRenderStatusByte; }
void RenderRegisterWordsAddress(PPCContext& ctx, uint8_t*) { ctx.r3 = addr::kRenderRegisterWords; }

}  // namespace

REX_GUEST_FUNCTION(addr::kRenderDeviceReset, RenderDeviceReset)
REX_GUEST_FUNCTION(addr::kRenderDeviceSetup, RenderDeviceSetup)
REX_GUEST_FUNCTION(addr::kDeviceMemoryPublishIfDirty, DeviceMemoryPublishIfDirty)
REX_GUEST_FUNCTION(addr::kRenderFramePublish, RenderFramePublish)
REX_GUEST_FUNCTION(addr::kMachineDrawFrame, MachineDrawFrame)
REX_GUEST_FUNCTION(addr::kMachineSharedMemoryAddress, MachineSharedMemoryAddress)
REX_GUEST_FUNCTION(addr::kRenderStatusByteAddress, RenderStatusByteAddress)
REX_GUEST_FUNCTION(addr::kRenderRegisterWordsAddress, RenderRegisterWordsAddress)

}  // namespace game::machine
