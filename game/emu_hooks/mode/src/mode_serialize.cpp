// The mode part of a saved state: the mode as one byte, then the parameter bytes its layout has.
//
// A mode byte above 6 is refused, and a read commits the mode word and its parameters only once
// every field has arrived, so a truncated or corrupt saved state or peer message leaves the running
// mode as it was.
#include <cstring>

#include "game/emu_hooks/hook_layout.h"
#include "mode_internal.h"
#include "rex/function_table.h"
#include "rex/logging.h"

namespace game::emu_hooks {
namespace {

// The transfers of each parameter layout, in order.
struct Layout {
  uint32_t count;
  uint32_t transfer[mode_block::kParamBytes];
};
Layout LayoutOf(uint32_t mode) {
  const uint32_t u8 = addr::kStateStreamU8, flag = addr::kStateStreamBool;
  if (mode == 2) return {2, {u8, u8}};
  if (mode == 4) return {3, {u8, u8, flag}};
  return {5, {u8, u8, u8, flag, flag}};
}

// (stream, mode word) -> 1 when the mode byte and every parameter went through. The parameter bytes
// follow the mode word.
void ModeSerialize(PPCContext& ctx, uint8_t* base) {
  const uint32_t stream = uint32_t(ctx.r3), mode_word = uint32_t(ctx.r4);
  const uint32_t params = mode_word + (addr::kModeParams - addr::kModeWord);
  const bool writing = rex::Load8(base, stream + state_stream::kWriting) != 0;
  rex::GuestStackFrame frame(ctx, base, 16);
  const uint32_t scratch = frame.Local();  // the mode byte, then the parameter bytes
  if (writing) {
    const uint32_t mode = rex::Load32(base, mode_word);
    if (mode >= kModeCount) {
      rex::LogError("core", "mode: mode {} cannot be saved", mode);
      ctx.r3 = 0;
      return;
    }
    rex::Store8(base, scratch, uint8_t(mode));
    bool ok = rex::CallGuest(ctx, base, addr::kStateStreamU8, {stream, scratch}) != 0;
    const Layout layout = LayoutOf(mode);
    for (uint32_t i = 0; ok && i < layout.count; ++i)
      ok = rex::CallGuest(ctx, base, uint32_t(layout.transfer[i]), {stream, params + i}) != 0;
    ctx.r3 = ok;
    return;
  }
  rex::FillGuest(base, scratch, 0, 1 + mode_block::kParamBytes);
  if (rex::CallGuest(ctx, base, addr::kStateStreamU8, {stream, scratch}) == 0) {
    ctx.r3 = 0;
    return;
  }
  const uint32_t mode = rex::Load8(base, scratch);
  if (mode >= kModeCount) {
    rex::LogError("core", "mode: a saved state names mode {}; it is refused", mode);
    ctx.r3 = 0;
    return;
  }
  const Layout layout = LayoutOf(mode);
  for (uint32_t i = 0; i < layout.count; ++i) {
    if (rex::CallGuest(ctx, base, uint32_t(layout.transfer[i]), {stream, scratch + 1 + i}) == 0) {
      ctx.r3 = 0;
      return;
    }
  }
  rex::Store32(base, mode_word, mode);
  CopyGuestBytes(base, params, scratch + 1, layout.count);
  ctx.r3 = 1;
}

void ModeBlockSerialize(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = rex::CallGuest(ctx, base, addr::kModeSerialize, {uint32_t(ctx.r3), addr::kModeWord});
}

}  // namespace

REX_GUEST_FUNCTION(addr::kModeSerialize, ModeSerialize)
REX_GUEST_FUNCTION(addr::kModeBlockSerialize, ModeBlockSerialize)

}  // namespace game::emu_hooks
