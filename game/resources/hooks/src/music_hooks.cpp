// Hooks that hand the emulated program's sound settings to the sound-parameter map, keep music
// track 16 playing, and hand whole emulated procedures to the native routines.
#include "game/emu_native/addresses.h"
#include "game/online/addresses.h"
#include "game/shell/addresses.h"
#include "game/sound/addresses.h"
#include "game/sound/layer_records.h"
#include "guest/containers.h"
#include "game/resources/hook_context.h"

namespace game::resources::hooks {
namespace {

// Sets both values of one sound parameter, the first before the second, through two calls with the
// same id. The hooks below use ids 0, 1 and 2.
void SetPair(Emu& emu, uint32_t id, float first, float second) {
  emu.CallWithFloat(snd::kSoundParamSetFirst, {id}, first);
  emu.CallWithFloat(snd::kSoundParamSetSecond, {id}, second);
}

int32_t HookSoundParamFromR5Body(Emu& emu, uint32_t) {
  uint8_t* base = emu.base();
  // R5 is converted as an unsigned integer before scaling; the second value is a constant.
  SetPair(emu, 0, float(emu.R(5)) * HookFloat(base, hook_floats::kSoundParamScale), HookFloat(base, hook_floats::kSoundParamSecondZero));
  return 4;
}
int32_t HookSoundParamFromR4Body(Emu& emu, uint32_t) {
  uint8_t* base = emu.base();
  // Zero is a case of its own: it resets the second value of parameter 2 and sends no first value,
  // where the formula below would have sent a scaled 63.
  if (emu.R(4) == 0) {
    emu.Call(snd::kSoundParamResetSecond, {2});
    return 4;
  }
  // The offset lifts the smallest nonzero setting to 64: R4 = 1 gives 64 and R4 = 64 gives 127,
  // before scaling.
  const int32_t x = int32_t(emu.R(4) + 63);
  SetPair(emu, 2, float(x) * HookFloat(base, hook_floats::kSoundParamScale), HookFloat(base, hook_floats::kOne));
  return 4;
}
int32_t HookSoundParamFixedBody(Emu& emu, uint32_t) {
  uint8_t* base = emu.base();
  // Nothing is read from the emulated registers; both values of parameter 1 are constants.
  SetPair(emu, 1, HookFloat(base, hook_floats::kSoundParamFirstOne), HookFloat(base, hook_floats::kOne));
  return 8;
}

constexpr uint32_t kTrack = 16;

// Starts track 16 unless stream 0 already plays it.
int32_t HookMusicTrack16Body(Emu& emu, uint32_t entry) {
  // With equal registers the music is left alone and the count is the one handed in as entry, so
  // it depends on how the hook was reached.
  if (emu.R(3) == emu.R(4)) return int32_t(entry);
  // Starting is the default: an inactive stream, a failed query or another track all leave this
  // true.
  bool start = true;
  if (emu.Is(snd::kSoundStreamIsActive, {0})) {
    rex::GuestStackFrame frame(emu.ctx(), emu.base(), sound::stream_info::kSize);
    const uint32_t info = frame.Local();
    // The record is cleared before the string inside it is constructed; the other way round the
    // clearing would wipe the string's own fields.
    rex::FillGuest(emu.base(), info, 0, sound::stream_info::kSize);
    guest::GuestString name(emu.ctx(), emu.base(), info + sound::stream_info::kName);
    name.Construct();
    // The query must return 1 before the track test counts, and the test runs while the record is
    // still alive.
    if (emu.Call(snd::kSoundStreamQueryInfo, {info, 0}) == 1 && emu.Is(shell::addr::kMusicTrackIsPlaying, {kTrack})) {
      start = false;
    }
    // The record lives in the stack frame, but the string may own storage elsewhere, so it is
    // released on both outcomes before the frame goes.
    name.Release();
  }
  if (start) emu.Call(online::addr::kMusicPlayTrack, {kTrack, 0});
  // Whether the track was started or already playing, the emulated program moves on by the same
  // 128 bytes.
  return 128;
}

// Each hands its procedure to a native routine with the argument 1; the routine performs the
// emulated return and its 0 is the count.
template <uint32_t kRoutine>
void HookNativeProc(PPCContext& ctx, uint8_t* base) {
  // The routine is fixed at compile time, so each instance fits the plain guest-function signature
  // and needs no lookup.
  ctx.r3 = uint32_t(rex::CallGuest(ctx, base, kRoutine, {1}));
}

// The kHookNativeProcs registrations pair addresses and routines by index alone, so reordering
// that array would hand procedures to the wrong routines.
RESOURCES_HOOK(addr::kHookSoundParamFromR5, HookSoundParamFromR5)
RESOURCES_HOOK(addr::kHookSoundParamFromR4, HookSoundParamFromR4)
RESOURCES_HOOK(addr::kHookSoundParamFixed, HookSoundParamFixed)
RESOURCES_HOOK(addr::kHookMusicTrack16, HookMusicTrack16)
RESOURCES_HOOK_ENTRY(addr::kHookMusicTrack16Entry, HookMusicTrack16Entry, addr::kHookMusicTrack16, 4)
REX_GUEST_FUNCTION(addr::kHookNativeProcs[0], HookNativeProc<en::kNativeProcA>)
REX_GUEST_FUNCTION(addr::kHookNativeProcs[1], HookNativeProc<en::kNativeProcB>)
REX_GUEST_FUNCTION(addr::kHookNativeProcs[2], HookNativeProc<en::kNativeProcC>)
REX_GUEST_FUNCTION(addr::kHookNativeProcs[3], HookNativeProc<en::kNativeProcD>)
REX_GUEST_FUNCTION(addr::kHookNativeProcs[4], HookNativeProc<en::kNativeProcE>)
REX_GUEST_FUNCTION(addr::kHookNativeProcs[5], HookNativeProc<en::kObjectListSendPass>)
REX_GUEST_FUNCTION(addr::kHookNativeProcs[6], HookNativeProc<en::kPathFollowStep>)
REX_GUEST_FUNCTION(addr::kHookNativeProcs[7], HookNativeProc<en::kRouteFlagWatch>)
REX_GUEST_FUNCTION(addr::kHookNativeProcs[8], HookNativeProc<en::kObjectListClassify>)

}  // namespace
}  // namespace game::resources::hooks
