// Hooks on the platform's system entry points: the system-UI stubs, the import stubs that answer 0,
// the logging wrappers (audio driver, input, video mode, Direct3D driver and ring set-up, network
// start-up, message box, sign-in, sessions, platform information, hashing, frame and scene render),
// the title launch that ends the process, and the renderer feed after the incremental shader patch.

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

#include "corvane_debug/addresses.h"
#include "guest/imports.h"
#include "internal.h"
#include "rex/chrono.h"
#include "rex/guest_access.h"
#include "rex/guest_range.h"
#include "rex/kernel.h"
#include "rex/logging.h"
#include "stubs/addresses.h"
#include "stubs/hooks.h"

namespace stubs {
namespace {

using kv_guest_mem::FixedText;
namespace game = corvane_debug::game;

constexpr uint32_t kSystemUiNotification = 9;
constexpr uint64_t kBladeWaitMicroseconds = 100'000;
constexpr uint32_t kMaxLaunchPath = 255;

constexpr LogRule kEvery5000{8, 5000};
constexpr LogRule kEvery2000{8, 2000};
constexpr LogRule kFirstFive{5, 1000};

std::atomic<IncrementalPatchHandler> g_incremental_patch{nullptr};

// ---- system-UI stubs ----

struct Blade {
  uint32_t address;
  const char* import_name;
};
constexpr Blade kBlades[] = {
    {addr::kXamShowFriendsUIThunk, "__imp__XamShowFriendsUI"},
    {addr::kXamShowQuickChatUIThunk, "__imp__XamShowQuickChatUI"},
    {addr::kXamShowGamerCardUIForXUIDThunk, "__imp__XamShowGamerCardUIForXUID"},
    {addr::kXamShowAchievementsUIThunk, "__imp__XamShowAchievementsUI"},
    {addr::kXamShowPlayerReviewUIThunk, "__imp__XamShowPlayerReviewUI"},
    {addr::kXamShowGameInviteUIThunk, "__imp__XamShowGameInviteUI"},
};
std::atomic<uint32_t> g_blade_calls[std::size(kBlades)];

constexpr size_t BladeIndex(uint32_t address) {
  for (size_t i = 0; i < std::size(kBlades); ++i) {
    if (kBlades[i].address == address) return i;
  }
  return std::size(kBlades);
}

template <uint32_t Address>
void SystemUiStub(PPCContext& ctx, uint8_t*) {
  constexpr size_t kIndex = BladeIndex(Address);
  static_assert(kIndex < std::size(kBlades), "a system-UI stub stands at a blade's import thunk");
  KvBladeOpenClose(kBlades[kIndex].import_name, g_blade_calls[kIndex]);
  ctx.r3 = 0;
}

// ---- import stubs that answer 0 ----

template <uint32_t>
void ZeroImportStub(PPCContext& ctx, uint8_t*) {
  ctx.r3 = 0;
}

// ---- logging wrappers ----

template <FixedText Name, FixedText Suffix>
inline constexpr auto kJoined = [] {
  std::array<char, sizeof(Name.text) + sizeof(Suffix.text) - 1> out{};
  std::copy_n(Name.text, sizeof(Name.text) - 1, out.data());
  std::copy_n(Suffix.text, sizeof(Suffix.text), out.data() + sizeof(Name.text) - 1);
  return out;
}();

// Records the hit at entry; when the rule lets it through, logs the enter line (the name and the
// suffix), runs the body and logs the exit line with the result, otherwise only runs the body.
template <uint32_t Address, FixedText Name, LogRule Rule = kDefaultRule, FixedText EnterSuffix = " enter">
void EntryExit(PPCContext& ctx, uint8_t* base) {
  const uint32_t hit = corvane_debug::RecordHookHit(Address, ctx);
  if (!Rule.Passes(hit)) {
    rex::CallReplaced(ctx, base, Address);
    return;
  }
  LogGuestCall(kJoined<Name, EnterSuffix>.data(), hit, ctx);
  rex::CallReplaced(ctx, base, Address);
  rex::LogInfo("core", "Corvane {} exit #{} result={:08X}", Name.text, hit, uint32_t(ctx.r3));
}

// The game's title launch and exit: there is no other title to launch on this platform, so the
// request ends the process. The path is shown as printable text; the guest hands its address, and
// only readable bytes of it are read. The launch routine itself never runs.
template <uint32_t Address>
void LaunchTitleStub(PPCContext& ctx, uint8_t* base) {
  CountAndLog(Address, "LaunchTitle", ctx);
  std::string path;
  const uint32_t text = uint32_t(ctx.r3);
  for (uint32_t i = 0; text != 0 && i < kMaxLaunchPath; ++i) {
    if (!rex::GuestRangeAccessible(text + i, 1)) break;
    const uint8_t c = rex::Load8(base, text + i);
    if (c == 0) break;
    path.push_back(c >= 0x20 && c <= 0x7E ? char(c) : '.');
  }
  rex::LogInfo("core", "Corvane requested title launch/exit path='{}'; closing PC port", path);
  // The process ends without its exit handlers: hand every line written so far to its file first.
  rex::FlushLogs();
  std::fflush(nullptr);
  std::_Exit(0);
}

// The renderer learns of a shader's incremental patch after the platform applied it.
template <uint32_t Address>
void IncrementalShaderPatchAndLoadHook(PPCContext& ctx, uint8_t* base) {
  const uint32_t shader = uint32_t(ctx.r5);
  const uint32_t declaration = uint32_t(ctx.r7);
  const uint32_t microcode = uint32_t(ctx.r8);
  rex::CallReplaced(ctx, base, Address);
  if (IncrementalPatchHandler handler = g_incremental_patch.load()) {
    handler(shader, declaration, microcode, &GuestRangeCallback, base);
  }
}

template <uint32_t Address>
void AudioSubmitRenderFrameHook(PPCContext& ctx, uint8_t* base) {
  const uint32_t hit = CountAndLog(Address, "AudioSubmitRenderFrame", ctx, kEvery5000);
  if (hit % 600 == 0) DumpRingCursors(base, "periodic");
  rex::CallReplaced(ctx, base, Address);
}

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

STUBS_HOOK(XamShowFriendsUIStub, addr::kXamShowFriendsUIThunk, SystemUiStub)
STUBS_HOOK(XamShowQuickChatUIStub, addr::kXamShowQuickChatUIThunk, SystemUiStub)
STUBS_HOOK(XamShowGamerCardUIForXUIDStub, addr::kXamShowGamerCardUIForXUIDThunk, SystemUiStub)
STUBS_HOOK(XamShowAchievementsUIStub, addr::kXamShowAchievementsUIThunk, SystemUiStub)
STUBS_HOOK(XamShowPlayerReviewUIStub, addr::kXamShowPlayerReviewUIThunk, SystemUiStub)
STUBS_HOOK(XamShowGameInviteUIStub, addr::kXamShowGameInviteUIThunk, SystemUiStub)

STUBS_HOOK(ZeroImportStubNetA, addr::kZeroImportNetA, ZeroImportStub)
STUBS_HOOK(ZeroImportStubNetB, addr::kZeroImportNetB, ZeroImportStub)
STUBS_HOOK(ZeroImportStubAudio, addr::kZeroImportAudio, ZeroImportStub)
STUBS_HOOK(ZeroImportStubKernelD, addr::kZeroImportKernelD, ZeroImportStub)
STUBS_HOOK(ZeroImportStubKernelC, addr::kZeroImportKernelC, ZeroImportStub)
STUBS_HOOK(ZeroImportStubKernelB, addr::kZeroImportKernelB, ZeroImportStub)
STUBS_HOOK(ZeroImportStubKernelG, addr::kZeroImportKernelG, ZeroImportStub)
STUBS_HOOK(ZeroImportStubKernelA, addr::kZeroImportKernelA, ZeroImportStub)
STUBS_HOOK(ZeroImportStubKernelF, addr::kZeroImportKernelF, ZeroImportStub)
STUBS_HOOK(ZeroImportStubKernelE, addr::kZeroImportKernelE, ZeroImportStub)

STUBS_HOOK(AudioInitDriverHook, guest::kAudioInitDriver, EntryExit, "AudioInitDriver")
STUBS_HOOK(D3D_VideoModeInitializeHook, guest::kD3D_VideoModeInitialize, EntryExit, "D3D_VideoModeInitialize")
STUBS_HOOK(D3D_DriverInitializeHook, guest::kD3D_DriverInitialize, EntryExit, "D3D_DriverInitialize")
STUBS_HOOK(D3DDevice_SetRingBufferParametersHook, guest::kD3DDevice_SetRingBufferParameters, EntryExit,
           "D3DDevice_SetRingBufferParameters")
STUBS_HOOK(NetXNetStartupHook, guest::kNetXNetStartup, EntryExit, "NetXNetStartup")
STUBS_HOOK(NetWsaStartupHook, guest::kNetWsaStartup, EntryExit, "NetWsaStartup")
STUBS_HOOK(UiShowMessageBoxExHook, guest::kUiShowMessageBoxEx, EntryExit, "UiShowMessageBoxEx")
STUBS_HOOK(UiShowSigninHook, guest::kUiShowSignin, EntryExit, "UiShowSignin")
STUBS_HOOK(SessionCreateHook, guest::kSessionCreate, EntryExit, "SessionCreate")
STUBS_HOOK(SysPlatformInfoHook, guest::kSysPlatformInfo, EntryExit, "SysPlatformInfo")
STUBS_HOOK(FrameRenderHook, game::kFrameRender, EntryExit, "FrameRender", kFirstFive, "")

STUBS_HOOK(InputGetCapabilitiesHook, guest::kInputGetCapabilities, CensusBefore)
STUBS_HOOK(InputGetStateHook, guest::kInputGetState, CensusBefore)
STUBS_HOOK(InputSetStateHook, guest::kInputSetState, CensusBefore)
STUBS_HOOK(InputGetRawStateHook, guest::kInputGetRawState, CensusBefore, kEvery2000, "InputGetRawState")
STUBS_HOOK(InputGetCapabilitiesExHook, guest::kInputGetCapabilitiesEx, CensusBefore, kDefaultRule,
           "InputGetCapabilitiesEx")
STUBS_HOOK(UserGetSigninInfoHook, guest::kUserGetSigninInfo, CensusBefore, kDefaultRule, "UserGetSigninInfo")
STUBS_HOOK(VoiceCheckHeadsetHook, guest::kVoiceCheckHeadset, CensusBefore, kDefaultRule, "VoiceCheckHeadset")
STUBS_HOOK(CryptoShaHook, guest::kCryptoSha, CensusBefore, kDefaultRule, "CryptoSha")
STUBS_HOOK(SceneRenderHook, game::kSceneRender, CensusBefore, kFirstFive, "SceneRender")
STUBS_HOOK(D3DDevice_EndTilingHook, guest::kD3DDevice_EndTiling, CensusBefore, kFirstFive, "D3DDevice_EndTiling")

STUBS_HOOK(LaunchTitleStub, game::kLaunchTitle, LaunchTitleStub)
STUBS_HOOK(IncrementalShaderPatchAndLoadHook, guest::kIncrementalShaderPatchAndLoad, IncrementalShaderPatchAndLoadHook)
STUBS_HOOK(AudioSubmitRenderFrameHook, guest::kAudioSubmitRenderFrame, AudioSubmitRenderFrameHook)

namespace detail {
void ResetSystemHooks() {
  for (auto& calls : g_blade_calls) calls.store(0);
}
}  // namespace detail

}  // namespace stubs

namespace stubs::testing {
uint32_t BladeCalls(uint32_t address) {
  for (size_t i = 0; i < std::size(kBlades); ++i) {
    if (kBlades[i].address == address) return g_blade_calls[i].load();
  }
  return 0;
}
}  // namespace stubs::testing
