// The display-list device's frame hand-over: the device's 32 KB block and colour block are copied
// into the shared buffer, the frame parity flips, the palette image is rebuilt when the colours
// changed, and the list the emulated program marked is walked.
#include "game/models/addresses.h"
#include "game/shared_store/frame_layout.h"
#include "game/top_level/heap_addresses.h"
#include "guest/imports.h"
#include "rex/dispatcher.h"
#include "shared_store_internal.h"

namespace game::shared_store {
namespace {

constexpr uint32_t kLocal = 0, kCopy = 8;

bool Aligned(uint32_t a) { return a != 0 && a % dl_frame::kAlignment == 0; }

// A counted copy of the handle at `from` into `to`; returns its {object, block}.
std::pair<uint32_t, uint32_t> CopyHandle(PPCContext& ctx, uint8_t* base, uint32_t to, uint32_t from) {
  rex::Store32(base, to, rex::Load32(base, from));
  rex::Store32(base, to + 4, 0);
  rex::CallGuest(ctx, base, addr::kRefHandleAssign, {to + 4, from + 4});
  return {rex::Load32(base, to), rex::Load32(base, to + 4)};
}

// (frame record, colour block, 32 KB block, colour-changed byte)
void DisplayListFrame(PPCContext& ctx, uint8_t* base) {
  const uint32_t record = uint32_t(ctx.r3), colours = uint32_t(ctx.r4), block32 = uint32_t(ctx.r5);
  const bool colour_changed = (ctx.r6 & 0xFF) != 0;
  const uint32_t b = SharedBuffer(base);
  if (b == 0 || !Aligned(record) || !Aligned(colours) || !Aligned(block32)) return;
  rex::GuestStackFrame frame(ctx, base, 16);
  const uint32_t local = frame.Local(kLocal), copy = frame.Local(kCopy);
  rex::Store32(base, local, 0);
  rex::Store32(base, local + 4, 0);
  rex::CallGuest(ctx, base, models::addr::kModelSetShareHandle, {local});

  const int32_t parity = int32_t(rex::Load32(base, b + buffer::kFrameParity)) + 1;
  rex::Store32(base, b + buffer::kFrameParity, parity > 1 ? 0 : uint32_t(parity));
  rex::CallGuest(ctx, base, top_level::addr::kMemCopy, {b + buffer::kIntensityTables, block32, dl_frame::kBlock32Size});
  rex::CallGuest(ctx, base, guest::kMemcpy, {b + buffer::kColourBlock, colours, buffer::kColourBlockSize});

  if (colour_changed) {
    const auto [object, block] = CopyHandle(ctx, base, copy, local);
    rex::CallGuest(ctx, base, addr::kPaletteImageBuild, {object, block});
  }
  const uint32_t start = rex::Load32(base, record + dl_frame::kListStart) & dl_frame::kStartMask;
  const uint32_t list = rex::Load32(base, record + dl_frame::kListAddress);
  if (start != dl_frame::kStartMask && start < display_list::kRamBytes && list != 0) {
    rex::Store32(base, b + buffer::kModelDrawEnable, rex::Load8(base, record + dl_frame::kDrawEnable));
    const auto [object, block] = CopyHandle(ctx, base, copy, local);
    rex::CallGuest(ctx, base, addr::kDisplayListWalk, {object, block, list, start / 4});
  }
  const uint32_t held = rex::Load32(base, local + 4);
  if (held != 0) rex::CallGuest(ctx, base, addr::kRefHandleRelease, {held});
}

}  // namespace

REX_GUEST_FUNCTION(addr::kDisplayListFrame, DisplayListFrame)

}  // namespace game::shared_store
