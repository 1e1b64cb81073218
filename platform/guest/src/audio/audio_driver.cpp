// The audio driver of the platform library (its two routines in the image) and the kernel's render
// clients beneath them, served by the application's audio system.
#include "guest/imports.h"
#include "rex/audio/audio_system.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "rex/guest_range.h"
#include "rex/kernel.h"

namespace guest {
namespace {

using rex::system::X_STATUS_INVALID_PARAMETER;
using rex::system::X_STATUS_UNSUCCESSFUL;

// A driver word names a client of the audio system: the tag above its index.
constexpr uint32_t kDriverTag = 0x41550000u;
constexpr uint32_t kDriverTagMask = 0xFFFF0000u;

rex::system::IAudioSystem* AudioSystem() {
  rex::system::KernelState* kernel = rex::system::kernel_state();
  return kernel ? kernel->audio_system() : nullptr;
}

bool DriverIndex(uint32_t driver, size_t* index) {
  if ((driver & kDriverTagMask) != kDriverTag) return false;
  *index = driver & ~kDriverTagMask;
  return true;
}

// r3 = callback record (guest function, argument), r4 = driver out -> status.
void XAudioRegisterRenderDriverClient(PPCContext& ctx, uint8_t* base) {
  const uint32_t record = uint32_t(ctx.r3), out = uint32_t(ctx.r4);
  rex::system::IAudioSystem* audio = AudioSystem();
  if (!audio) {
    ctx.r3 = X_STATUS_UNSUCCESSFUL;
    return;
  }
  if (!rex::GuestRangeAccessible(record, 8) ||
      !rex::GuestRangeAccessible(out, 4, rex::memory::kProtectRead | rex::memory::kProtectWrite)) {
    ctx.r3 = X_STATUS_INVALID_PARAMETER;
    return;
  }
  size_t index = 0;
  // The driver word is written before the render callback can first run: the callback submits
  // through it.
  ctx.r3 = audio->RegisterClient(rex::Load32(base, record), rex::Load32(base, record + 4), &index,
                                 [&](size_t registered) { rex::Store32(base, out, kDriverTag | uint32_t(registered)); });
}

void XAudioUnregisterRenderDriverClient(PPCContext& ctx, uint8_t*) {
  rex::system::IAudioSystem* audio = AudioSystem();
  size_t index = 0;
  ctx.r3 = audio && DriverIndex(uint32_t(ctx.r3), &index) ? audio->UnregisterClient(index) : X_STATUS_INVALID_PARAMETER;
}

void XAudioSubmitRenderDriverFrame(PPCContext& ctx, uint8_t*) {
  rex::system::IAudioSystem* audio = AudioSystem();
  size_t index = 0;
  ctx.r3 = audio && DriverIndex(uint32_t(ctx.r3), &index) ? audio->SubmitFrame(index, uint32_t(ctx.r4))
                                                            : X_STATUS_INVALID_PARAMETER;
}

// The driver's routines: (callback, argument, driver out) -> status registers a render client;
// (driver, frame) -> status submits a frame.
void AudioInitDriver(PPCContext& ctx, uint8_t* base) {
  const uint32_t callback = uint32_t(ctx.r3), argument = uint32_t(ctx.r4), out = uint32_t(ctx.r5);
  rex::GuestStackFrame frame(ctx, base, 8);
  rex::Store32(base, frame.Local(0), callback);
  rex::Store32(base, frame.Local(4), argument);
  rex::CallGuest(ctx, base, kXAudioRegisterRenderDriverClient, {frame.Local(0), out});
}

void AudioSubmitRenderFrame(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, kXAudioSubmitRenderDriverFrame, {ctx.r3, ctx.r4});
}

}  // namespace
}  // namespace guest

using namespace guest;
REX_GUEST_STANDIN(kXAudioRegisterRenderDriverClient, XAudioRegisterRenderDriverClient)
REX_GUEST_STANDIN(kXAudioUnregisterRenderDriverClient, XAudioUnregisterRenderDriverClient)
REX_GUEST_STANDIN(kXAudioSubmitRenderDriverFrame, XAudioSubmitRenderDriverFrame)
REX_GUEST_STANDIN(kAudioInitDriver, AudioInitDriver)
REX_GUEST_STANDIN(kAudioSubmitRenderFrame, AudioSubmitRenderFrame)
