// The hand-over screen function: gives the emulated program its command word, lets the machine run
// and waits, without a time-out, until the program reports that it is ready.
#include "game/machine/addresses.h"
#include "game/shell/addresses.h"
#include "rex/function_table.h"
#include "screens_internal.h"

namespace game::screens {
namespace {

constexpr uint32_t kCommand = 15;
constexpr uint8_t kReady = 16;

// ScreenRunMachineUntilReady () -> 1 once the emulated state byte reads 16
void ScreenRunMachineUntilReady(PPCContext& ctx, uint8_t* base) {
  if (ScreenStep(base) != 1) {
    // The command is written once per visit to the screen (the manager clears the step word).
    rex::GuestStackFrame frame(ctx, base, 16);
    rex::Store32(base, frame.Local(), kCommand);
    rex::CallGuest(ctx, base, machine::addr::kWorkRamWrite32, {emu::kSubStateWord, frame.Local()});
    rex::CallGuest(ctx, base, top_level::addr::kMachineTaskSetSuspended, {0u});
    SetScreenStep(base, 1);
    ctx.r3 = 0;
    return;
  }
  if (EmulatedByte(ctx, base, emu::kStateByte) != kReady) {
    ctx.r3 = 0;
    return;
  }
  rex::CallGuest(ctx, base, top_level::addr::kOverlayPostKind0, {rex::Load32(base, addr::kOverlayPointer)});
  rex::CallGuest(ctx, base, shell::addr::kCreditsRollStart, {0});  // player mode 0: player 0's input only
  ctx.r3 = 1;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kScreenRunMachineUntilReady, ScreenRunMachineUntilReady)

}  // namespace game::screens
