// The game's work in every frame: the update (input, resources, screens, the registry's logic steps,
// sound) and the draw (models, the draw queue, the camera, both registry passes and the frame stage
// list, then the present), with six of its phases timed into the game context.

#include "game/assets/addresses.h"
#include "game/core/addresses.h"
#include "game/input/addresses.h"
#include "game/models/addresses.h"
#include "game/resources/addresses.h"
#include "game/screens/addresses.h"
#include "game/sound/addresses.h"
#include "game/text_draw/addresses.h"
#include "game/top_level/addresses.h"
#include "game/top_level/frame_layout.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::top_level {
namespace {

using rex::CallGuest;

using phase_time::kLastUs;
using phase_time::kPeakUs;
constexpr uint32_t kPeakResetFrames = 300;

uint32_t PhaseTime(uint32_t context, uint32_t phase) { return context + game_context::kPhaseTimes + phase * phase_time::kSize; }

// Runs one phase between a timer start and its reading, and stores the microseconds into the
// phase's record; the timer runs whether or not the phase has work.
template <typename Work>
void TimedPhase(PPCContext& ctx, uint8_t* base, uint32_t phase, Work&& work) {
  rex::GuestStackFrame frame(ctx, base, 24);
  const uint32_t timer = frame.Local(0);
  const uint32_t elapsed = frame.Local(16);
  CallGuest(ctx, base, core::addr::kPerfTimerStart, {timer});
  work();
  CallGuest(ctx, base, core::addr::kPerfTimerElapsedUs, {elapsed, timer});
  rex::Store64(base, PhaseTime(addr::kGameContext, phase) + kLastUs, rex::Load64(base, elapsed));
}

// (context): peaks cleared on every 300th frame, then each raised to the latest frame's time.
void PhaseTimesUpdatePeaks(PPCContext& ctx, uint8_t* base) {
  const uint32_t context = uint32_t(ctx.r3);
  const uint32_t counter = uint32_t(CallGuest(ctx, base, addr::kFrameClockCounter));
  if (counter % kPeakResetFrames == 0) {
    for (uint32_t i = 0; i < game_context::kPhaseTimeCount; ++i) rex::Store64(base, PhaseTime(context, i) + kPeakUs, 0);
  }
  for (uint32_t i = 0; i < game_context::kPhaseTimeCount; ++i) {
    const int64_t last = int64_t(rex::Load64(base, PhaseTime(context, i) + kLastUs));
    if (int64_t(rex::Load64(base, PhaseTime(context, i) + kPeakUs)) < last) {
      rex::Store64(base, PhaseTime(context, i) + kPeakUs, uint64_t(last));
    }
  }
}

void GameUpdate(PPCContext& ctx, uint8_t* base) {
  CallGuest(ctx, base, addr::kPhaseTimesUpdatePeaks, {addr::kGameContext});
  CallGuest(ctx, base, addr::kFrameClockResetFrameTimers);
  CallGuest(ctx, base, addr::kFrameClockSampleStartTimer);
  CallGuest(ctx, base, addr::kFrameClockBeginLogic);
  TimedPhase(ctx, base, 0, [&] {
    CallGuest(ctx, base, addr::kFrameClockResetPeaks);
    CallGuest(ctx, base, input::addr::kInputUpdateAll);
    CallGuest(ctx, base, assets::addr::kEmptyDebugMessage);
  });
  TimedPhase(ctx, base, 1, [&] { CallGuest(ctx, base, resources::addr::kResourceManagerUpdate); });
  // The logic runs unless flagB is set and the current screen holds it (its flag is asked only then).
  const bool run = rex::CallGuestU8(ctx, base, addr::kFrameClockFlagB) == 0 ||
                   (CallGuest(ctx, base, screens::addr::kScreenManagerScreenFlag) & 0xFF) == 0;
  TimedPhase(ctx, base, 2, [&] {
    if (run) CallGuest(ctx, base, screens::addr::kScreenManagerUpdate);
  });
  TimedPhase(ctx, base, 3, [&] {
    if (run) CallGuest(ctx, base, addr::kRegistryUpdateAll);
  });
  CallGuest(ctx, base, sound::addr::kSoundLayerUpdate);
  CallGuest(ctx, base, addr::kFrameClockSampleUpdateTimer);
  ctx.r3 = 0;
}

void GameDraw(PPCContext& ctx, uint8_t* base) {
  CallGuest(ctx, base, addr::kFrameClockStartDrawTimer);
  CallGuest(ctx, base, models::addr::kModelSetFrame);
  CallGuest(ctx, base, text_draw::addr::kDrawQueueClearAll);
  CallGuest(ctx, base, models::addr::kCameraFrame);
  TimedPhase(ctx, base, 4, [&] { CallGuest(ctx, base, addr::kRegistryDrawPassA); });
  TimedPhase(ctx, base, 5, [&] { CallGuest(ctx, base, text_draw::addr::kFrameStageListRun); });
  if (rex::CallGuestU8(ctx, base, addr::kFrameClockFlagB) == 0) CallGuest(ctx, base, addr::kRegistryDrawPassB);
  CallGuest(ctx, base, addr::kFrameClockPresent);
  ctx.r3 = 0;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kPhaseTimesUpdatePeaks, PhaseTimesUpdatePeaks)
REX_GUEST_FUNCTION(addr::kGameUpdate, GameUpdate)
REX_GUEST_FUNCTION(addr::kGameDraw, GameDraw)

}  // namespace game::top_level
