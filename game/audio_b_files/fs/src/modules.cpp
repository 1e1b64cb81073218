// The file layer's three modules: use counts over library B's base, so that the base stays up while
// any of them runs, and the use-counted start-up and shutdown that starts them in order A, B, C and
// stops them in order C, B, A.
#include "fs_internal.h"

namespace game::audio_b_files {
namespace {

using namespace internal;

uint32_t Count(const uint8_t* base, uint32_t at) { return rex::Load32(base, at); }

void Start(PPCContext& ctx, uint8_t* base, uint32_t count) {
  rex::Store32(base, rex::Low32(ctx.r3), 0);
  const uint32_t n = Count(base, count) + 1;
  rex::Store32(base, count, n);
  if (n == 1) rex::CallGuest(ctx, base, audio_b_base::addr::kSndBBaseInit);
}

// Modules B and C clear the scratch word before the base goes; module A after.
void Stop(PPCContext& ctx, uint8_t* base, uint32_t count, bool clear_first) {
  rex::Store32(base, rex::Low32(ctx.r3), 0);
  const uint32_t n = Count(base, count) - 1;
  rex::Store32(base, count, n);
  if (n != 0) return;
  if (clear_first) rex::Store32(base, addr::kModuleScratchError, 0);
  rex::CallGuest(ctx, base, audio_b_base::addr::kSndBBaseFinish);
  if (!clear_first) rex::Store32(base, addr::kModuleScratchError, 0);
}

void SndBFileModuleStartA(PPCContext& ctx, uint8_t* base) { Start(ctx, base, addr::kModuleCountA); }
void SndBFileModuleStartB(PPCContext& ctx, uint8_t* base) { Start(ctx, base, addr::kModuleCountB); }
void SndBFileModuleStartC(PPCContext& ctx, uint8_t* base) { Start(ctx, base, addr::kModuleCountC); }
void SndBFileModuleStopA(PPCContext& ctx, uint8_t* base) { Stop(ctx, base, addr::kModuleCountA, false); }
void SndBFileModuleStopB(PPCContext& ctx, uint8_t* base) { Stop(ctx, base, addr::kModuleCountB, true); }
void SndBFileModuleStopC(PPCContext& ctx, uint8_t* base) { Stop(ctx, base, addr::kModuleCountC, true); }

// Nothing is undone when a module start reports an error: the count stays raised.
void SndBDevicesInit(PPCContext& ctx, uint8_t* base) {
  const uint32_t error = rex::Low32(ctx.r3);
  rex::Store32(base, error, 0);
  const uint32_t n = Count(base, addr::kDevicesCount) + 1;
  rex::Store32(base, addr::kDevicesCount, n);
  if (n != 1) return;
  rex::GuestStackFrame frame(ctx, base, 4);
  const uint32_t local = frame.Local();
  rex::Store32(base, local, 0);
  for (uint32_t start : {addr::kSndBFileModuleStartA, addr::kSndBFileModuleStartB, addr::kSndBFileModuleStartC}) {
    if (rex::Load32(base, local) != 0) break;
    rex::CallGuest(ctx, base, start, {local});
  }
  if (rex::Load32(base, local) != 0) rex::Store32(base, error, uint32_t(-1));
}

void SndBDevicesFinish(PPCContext& ctx, uint8_t* base) {
  rex::Store32(base, rex::Low32(ctx.r3), 0);
  const uint32_t n = Count(base, addr::kDevicesCount) - 1;
  rex::Store32(base, addr::kDevicesCount, n);
  if (n != 0) return;
  for (uint32_t stop : {addr::kSndBFileModuleStopC, addr::kSndBFileModuleStopB, addr::kSndBFileModuleStopA}) {
    rex::CallGuest(ctx, base, stop, {addr::kModuleScratchError});
  }
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSndBFileModuleStartA, SndBFileModuleStartA)
REX_GUEST_FUNCTION(addr::kSndBFileModuleStartB, SndBFileModuleStartB)
REX_GUEST_FUNCTION(addr::kSndBFileModuleStartC, SndBFileModuleStartC)
REX_GUEST_FUNCTION(addr::kSndBFileModuleStopA, SndBFileModuleStopA)
REX_GUEST_FUNCTION(addr::kSndBFileModuleStopB, SndBFileModuleStopB)
REX_GUEST_FUNCTION(addr::kSndBFileModuleStopC, SndBFileModuleStopC)
REX_GUEST_FUNCTION(addr::kSndBDevicesInit, SndBDevicesInit)
REX_GUEST_FUNCTION(addr::kSndBDevicesFinish, SndBDevicesFinish)

}  // namespace game::audio_b_files
