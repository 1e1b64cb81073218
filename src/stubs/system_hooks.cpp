// Hooks on the platform's system entry points: the system-UI stubs, the import stubs that answer 0,
// the logging wrappers (audio driver, input, video mode, Direct3D driver and ring set-up, network
// start-up, message box, sign-in, sessions, platform information, hashing, frame and scene render),
// the title launch that ends the process, and the renderer feed after the incremental shader patch.

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "corvane_debug/census.h"
#include "internal.h"
#include "kv_guest_mem/kv_guest_mem.h"
#include "rex/chrono.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "rex/kernel.h"
#include "rex/logging.h"
#include "stubs/hooks.h"

namespace stubs {
namespace {

constexpr uint32_t kSystemUiNotification = 9;
constexpr uint64_t kBladeWaitMicroseconds = 100'000;
constexpr uint32_t kMaxLaunchPath = 255;

std::atomic<IncrementalPatchHandler> g_incremental_patch{nullptr};

// ---- system-UI stubs ----

struct Blade {
  uint32_t address;
  const char* import_name;
  std::atomic<uint32_t> calls{0};
};
Blade g_blades[] = {
    {0x824FE91Cu, "__imp__XamShowFriendsUI"},
    {0x824FE93Cu, "__imp__XamShowQuickChatUI"},
    {0x824FE94Cu, "__imp__XamShowGamerCardUIForXUID"},
    {0x824FE95Cu, "__imp__XamShowAchievementsUI"},
    {0x824FE96Cu, "__imp__XamShowPlayerReviewUI"},
    {0x824FE9ACu, "__imp__XamShowGameInviteUI"},
};

template <size_t I>
void SystemUiStub(PPCContext& ctx, uint8_t*) {
  KvBladeOpenClose(g_blades[I].import_name, g_blades[I].calls);
  ctx.r3 = 0;
}

// The stubs get the names of the imports they answer for.
void XamShowFriendsUIStub(PPCContext& ctx, uint8_t* base) { SystemUiStub<0>(ctx, base); }
void XamShowQuickChatUIStub(PPCContext& ctx, uint8_t* base) { SystemUiStub<1>(ctx, base); }
void XamShowGamerCardUIForXUIDStub(PPCContext& ctx, uint8_t* base) { SystemUiStub<2>(ctx, base); }
void XamShowAchievementsUIStub(PPCContext& ctx, uint8_t* base) { SystemUiStub<3>(ctx, base); }
void XamShowPlayerReviewUIStub(PPCContext& ctx, uint8_t* base) { SystemUiStub<4>(ctx, base); }
void XamShowGameInviteUIStub(PPCContext& ctx, uint8_t* base) { SystemUiStub<5>(ctx, base); }

// ---- import stubs that answer 0 ----

void ZeroImportStub(PPCContext& ctx, uint8_t*) { ctx.r3 = 0; }

// ---- logging wrappers ----

// Records the hit at entry; when the rule lets it through, logs the enter line, runs the body and
// logs the exit line with the result, otherwise only runs the body.
void EntryExit(PPCContext& ctx, uint8_t* base, uint32_t address, uint32_t id, const char* enter_label,
               const char* name, LogRule rule = kDefaultRule) {
  const uint32_t hit = corvane_debug::RecordHookHit(id, ctx);
  if (!rule.Passes(hit)) {
    RunBody(ctx, base, address);
    return;
  }
  LogGuestCall(enter_label, hit, ctx);
  RunBody(ctx, base, address);
  rex::LogInfo("core", "Corvane {} exit #{} result={:08X}", name, hit, uint32_t(ctx.r3));
}

constexpr LogRule kEvery5000{8, 5000};
constexpr LogRule kEvery2000{8, 2000};
constexpr LogRule kFirstFive{5, 1000};

}  // namespace

void SetIncrementalPatchHandler(IncrementalPatchHandler handler) { g_incremental_patch.store(handler); }

void KvBladeOpenClose(const char* import_name, std::atomic<uint32_t>& counter) {
  if (counter.fetch_add(1) == 0) {
    rex::LogWarn("core",
                 "{}: this port has no such blade -- reporting it opened and closed immediately, so the "
                 "title does not wait for one",
                 import_name);
  }
  rex::system::KernelState* kernel = rex::system::kernel_state();
  if (kernel) kernel->BroadcastNotification(kSystemUiNotification, 1);
  rex::thread::Sleep(kBladeWaitMicroseconds);
  if (kernel) kernel->BroadcastNotification(kSystemUiNotification, 0);
}

// Entry and exit logging wrappers.
#define STUBS_ENTRY_EXIT(address, Name, id, function_name)                                   \
  void Name(PPCContext& ctx, uint8_t* base) {                                                \
    EntryExit(ctx, base, address, id, function_name " enter", function_name);               \
  }                                                                                          \
  REX_GUEST_HOOK(address, Name)

STUBS_ENTRY_EXIT(0x8242E438u, AudioInitDriverHook, 59, "AudioInitDriver")
STUBS_ENTRY_EXIT(0x82237F18u, D3D_VideoModeInitializeHook, 63, "D3D_VideoModeInitialize")
STUBS_ENTRY_EXIT(0x82238028u, D3D_DriverInitializeHook, 64, "D3D_DriverInitialize")
STUBS_ENTRY_EXIT(0x82235EA0u, D3DDevice_SetRingBufferParametersHook, 65, "D3DDevice_SetRingBufferParameters")
STUBS_ENTRY_EXIT(0x8240DA60u, NetXNetStartupHook, 66, "NetXNetStartup")
STUBS_ENTRY_EXIT(0x8240DC38u, NetWsaStartupHook, 67, "NetWsaStartup")
STUBS_ENTRY_EXIT(0x82210B78u, UiShowMessageBoxExHook, 68, "UiShowMessageBoxEx")
STUBS_ENTRY_EXIT(0x8220F1D0u, UiShowSigninHook, 69, "UiShowSignin")
STUBS_ENTRY_EXIT(0x82459FD0u, SessionCreateHook, 72, "SessionCreate")
STUBS_ENTRY_EXIT(0x82210CB0u, SysPlatformInfoHook, 73, "SysPlatformInfo")
#undef STUBS_ENTRY_EXIT

void FrameRenderHook(PPCContext& ctx, uint8_t* base) {
  EntryExit(ctx, base, 0x8212B828u, 76, "FrameRender", "FrameRender", kFirstFive);
}
REX_GUEST_HOOK(0x8212B828u, FrameRenderHook)

// Census wrappers that record and log at entry.
#define STUBS_CENSUS_BEFORE(address, Name, id, label, rule)                          \
  void Name(PPCContext& ctx, uint8_t* base) { CensusBefore(ctx, base, address, id, label, rule); } \
  REX_GUEST_HOOK(address, Name)

STUBS_CENSUS_BEFORE(0x82210450u, InputGetCapabilitiesHook, 79, "sub_82210450", kDefaultRule)
STUBS_CENSUS_BEFORE(0x82210458u, InputGetStateHook, 80, "sub_82210458", kDefaultRule)
STUBS_CENSUS_BEFORE(0x82210468u, InputSetStateHook, 81, "sub_82210468", kDefaultRule)
STUBS_CENSUS_BEFORE(0x8245D500u, InputGetRawStateHook, 61, "InputGetRawState", kEvery2000)
STUBS_CENSUS_BEFORE(0x8245D348u, InputGetCapabilitiesExHook, 62, "InputGetCapabilitiesEx", kDefaultRule)
STUBS_CENSUS_BEFORE(0x8220EC88u, UserGetSigninInfoHook, 70, "UserGetSigninInfo", kDefaultRule)
STUBS_CENSUS_BEFORE(0x82461C58u, VoiceCheckHeadsetHook, 71, "VoiceCheckHeadset", kDefaultRule)
STUBS_CENSUS_BEFORE(0x824F0110u, CryptoShaHook, 75, "CryptoSha", kDefaultRule)
STUBS_CENSUS_BEFORE(0x8212B3C8u, SceneRenderHook, 77, "SceneRender", kFirstFive)
STUBS_CENSUS_BEFORE(0x8222CB88u, D3DDevice_EndTilingHook, 78, "D3DDevice_EndTiling", kFirstFive)
#undef STUBS_CENSUS_BEFORE

// The game's title launch and exit: there is no other title to launch on this platform, so the
// request ends the process. The path is shown as printable text; the guest hands its address, and
// only readable bytes of it are read.
void LaunchTitleStub(PPCContext& ctx, uint8_t* base) {
  const uint32_t hit = corvane_debug::RecordHookHit(74, ctx);
  if (kDefaultRule.Passes(hit)) LogGuestCall("LaunchTitle", hit, ctx);
  std::string path;
  const uint32_t address = uint32_t(ctx.r3);
  for (uint32_t i = 0; address != 0 && i < kMaxLaunchPath; ++i) {
    if (!kv_guest_mem::GuestRangeAccessible(address + i, 1)) break;
    const uint8_t c = rex::Load8(base, address + i);
    if (c == 0) break;
    path.push_back(c >= 0x20 && c <= 0x7E ? char(c) : '.');
  }
  rex::LogInfo("core", "Corvane requested title launch/exit path='{}'; closing PC port", path);
  // The process ends without its exit handlers: hand every line written so far to its file first.
  rex::FlushLogs();
  std::fflush(nullptr);
  std::_Exit(0);
}
REX_GUEST_HOOK(0x822105D8u, LaunchTitleStub)

// The renderer learns of a shader's incremental patch after the platform applied it.
void IncrementalShaderPatchAndLoadHook(PPCContext& ctx, uint8_t* base) {
  const uint32_t shader = uint32_t(ctx.r5);
  const uint32_t declaration = uint32_t(ctx.r7);
  const uint32_t microcode = uint32_t(ctx.r8);
  RunBody(ctx, base, 0x822324F8u);
  if (IncrementalPatchHandler handler = g_incremental_patch.load()) {
    handler(shader, declaration, microcode, &GuestRangeCallback, base);
  }
}
REX_GUEST_HOOK(0x822324F8u, IncrementalShaderPatchAndLoadHook)

void AudioSubmitRenderFrameHook(PPCContext& ctx, uint8_t* base) {
  const uint32_t hit = corvane_debug::RecordHookHit(60, ctx);
  if (kEvery5000.Passes(hit)) LogGuestCall("AudioSubmitRenderFrame", hit, ctx);
  if (hit % 600 == 0) DumpRingCursors(base, "periodic");
  RunBody(ctx, base, 0x8242E038u);
}
REX_GUEST_HOOK(0x8242E038u, AudioSubmitRenderFrameHook)

REX_GUEST_HOOK(0x824FE91Cu, XamShowFriendsUIStub)
REX_GUEST_HOOK(0x824FE93Cu, XamShowQuickChatUIStub)
REX_GUEST_HOOK(0x824FE94Cu, XamShowGamerCardUIForXUIDStub)
REX_GUEST_HOOK(0x824FE95Cu, XamShowAchievementsUIStub)
REX_GUEST_HOOK(0x824FE96Cu, XamShowPlayerReviewUIStub)
REX_GUEST_HOOK(0x824FE9ACu, XamShowGameInviteUIStub)

// The import thunks that answer 0 (their imports are named by the image's import table).
void ZeroImportStubNetA(PPCContext& ctx, uint8_t* base) { ZeroImportStub(ctx, base); }
void ZeroImportStubNetB(PPCContext& ctx, uint8_t* base) { ZeroImportStub(ctx, base); }
void ZeroImportStubAudio(PPCContext& ctx, uint8_t* base) { ZeroImportStub(ctx, base); }
void ZeroImportStubKernelA(PPCContext& ctx, uint8_t* base) { ZeroImportStub(ctx, base); }
void ZeroImportStubKernelB(PPCContext& ctx, uint8_t* base) { ZeroImportStub(ctx, base); }
void ZeroImportStubKernelC(PPCContext& ctx, uint8_t* base) { ZeroImportStub(ctx, base); }
void ZeroImportStubKernelD(PPCContext& ctx, uint8_t* base) { ZeroImportStub(ctx, base); }
void ZeroImportStubKernelE(PPCContext& ctx, uint8_t* base) { ZeroImportStub(ctx, base); }
void ZeroImportStubKernelF(PPCContext& ctx, uint8_t* base) { ZeroImportStub(ctx, base); }
void ZeroImportStubKernelG(PPCContext& ctx, uint8_t* base) { ZeroImportStub(ctx, base); }
REX_GUEST_HOOK(0x824FF24Cu, ZeroImportStubNetA)
REX_GUEST_HOOK(0x824FF25Cu, ZeroImportStubNetB)
REX_GUEST_HOOK(0x824FF51Cu, ZeroImportStubAudio)
REX_GUEST_HOOK(0x824FF67Cu, ZeroImportStubKernelD)
REX_GUEST_HOOK(0x824FF69Cu, ZeroImportStubKernelC)
REX_GUEST_HOOK(0x824FF6BCu, ZeroImportStubKernelB)
REX_GUEST_HOOK(0x824FF6ECu, ZeroImportStubKernelG)
REX_GUEST_HOOK(0x824FF6FCu, ZeroImportStubKernelA)
REX_GUEST_HOOK(0x824FF70Cu, ZeroImportStubKernelF)
REX_GUEST_HOOK(0x824FF71Cu, ZeroImportStubKernelE)

namespace detail {
void ResetSystemHooks() {
  for (Blade& b : g_blades) b.calls.store(0);
}
}  // namespace detail

}  // namespace stubs

namespace stubs::testing {
uint32_t BladeCalls(uint32_t address) {
  for (const auto& b : g_blades) {
    if (b.address == address) return b.calls.load();
  }
  return 0;
}
}  // namespace stubs::testing
