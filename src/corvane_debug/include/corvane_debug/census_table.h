/*
 * Fixes at compile time the rows of the census and the number that stands for each. Small helpers
 * build the rows, a row's position becomes its index, and the search below turns an address and
 * point back into that index. CensusKey holds the same index and the snapshot's entry array is
 * sized and subscripted by it, so moving a row moves its snapshot entry and its report line
 * together. A compile-time check proves that search and position agree, which lets a key stand for
 * exactly one row.
 */
#pragma once
// The hook census's table: one entry per counted place, keyed by the guest address of the hooked
// function and the point of the hook that counts there (a wrapper that counts on the way in and on
// the way out has two entries). The order is the order of the report.

#include <cstdint>
#include <iterator>
#include <string_view>

#include "corvane_debug/addresses.h"
#include "guest/imports.h"

namespace corvane_debug {

// The point is half of the key, so one function can own up to three rows: "boot poll" has kCall in
// row 15, kEnter in row 27 and kExit in row 28. A CensusKey made from an address alone means
// kCall, so it does not reach a function that has just the other two, such as "gate in" and "gate
// out".
enum class CensusPoint : uint8_t { kCall, kEnter, kExit };

// Constant data with no counter in it. The helpers below fill it by position in braces, so
// reordering the fields means changing them too.
struct CensusEntry {
  uint32_t address;
  // Rows that share an address must differ here, or the assertion at the end stops the build.
  CensusPoint point;
  // The report's label: this text, followed by " sub_XXXXXXXX" for the address when sub_name is set.
  std::string_view name;
  // Texts may repeat: "boot present" stands in rows 3 and 4, and just the address suffix tells the
  // two report lines apart.
  bool sub_name;
};

namespace census_table {
// The point comes last here so that it can default to kCall; the braces put it back in second
// place, where the struct has it.
constexpr CensusEntry Sub(uint32_t address, std::string_view name, CensusPoint point = CensusPoint::kCall) {
  return {address, point, name, true};
}
// For a text that is already the whole label, as "crypto sha CryptoSha", which is reported without
// an address. It takes no point, so a wrapper counted on the way in and out needs Sub.
constexpr CensusEntry Named(uint32_t address, std::string_view name) {
  return {address, CensusPoint::kCall, name, false};
}
constexpr CensusPoint kIn = CensusPoint::kEnter;
constexpr CensusPoint kOut = CensusPoint::kExit;
}  // namespace census_table

// Entries without a hook that counts them (the primary-buffer forward, the present wait, and the
// GL start-up as a whole) are listed all the same, so the report shows them as never fired.
inline constexpr CensusEntry kCensusTable[] = {
    census_table::Sub(guest::kD3D_InterruptCallback, "D3D_InterruptCallback"),
    census_table::Sub(guest::kD3D_CDevice_AddCallsToPrimaryBuffer, "D3D_CDevice_AddCallsToPrimaryBuffer"),
    census_table::Sub(guest::kXmaDecoderContextRoutine, "GPU/cache"),
    census_table::Sub(game::kPresentFrame, "boot present"),
    census_table::Sub(game::kGraphicsDeviceSetup, "boot present"),
    census_table::Sub(guest::kD3D_WorkerThread, "D3D_WorkerThread"),
    census_table::Sub(guest::kD3DDevice_SynchronizeToPresentationInterval, "D3DDevice_SynchronizeToPresentationInterval"),
    census_table::Sub(guest::kD3DPresentWait, "frame wait"),
    census_table::Sub(guest::kD3D_CDevice_KickOff, "D3D_CDevice_KickOff"),
    census_table::Sub(guest::kD3D_CDevice_BeginRingBig, "D3D_CDevice_BeginRingBig"),
    census_table::Sub(guest::kD3DDevice_Swap, "D3DDevice_Swap"),
    census_table::Sub(guest::kD3DDeviceInitialization, "device/init"),
    census_table::Sub(guest::kD3DDevice_SetRenderState_PresentInterval, "D3DDevice_SetRenderState_PresentInterval"),
    census_table::Sub(guest::kD3DDeviceRenderStateB, "state B"),
    census_table::Sub(guest::kD3DDevice_SetRenderState_HalfPixelOffset, "D3DDevice_SetRenderState_HalfPixelOffset"),
    census_table::Sub(game::kGlInitialize, "boot poll"),
    census_table::Sub(guest::kD3DDeviceBackbuffer, "backbuffer"),
    census_table::Sub(guest::kD3DDeviceSceneSetup, "scene setup"),
    census_table::Sub(guest::kD3DDevice_Resolve, "D3DDevice_Resolve"),
    census_table::Sub(game::kDeviceStateBitsSet, "begin scene"),
    census_table::Sub(guest::kD3DDevice_SetShaderGPRAllocation, "D3DDevice_SetShaderGPRAllocation"),
    census_table::Sub(guest::kCrtStreamRoutineA, "copy/hash"),
    census_table::Sub(guest::kCrtStreamRoutineB, "copy/hash"),
    census_table::Sub(guest::kShaderCompilerGateFlag, "gate in", census_table::kIn),
    census_table::Sub(guest::kShaderCompilerGateFlag, "gate out", census_table::kOut),
    census_table::Sub(game::kBlockPoolInit, "logo setup in", census_table::kIn),
    census_table::Sub(game::kBlockPoolInit, "logo setup out", census_table::kOut),
    census_table::Sub(game::kGlInitialize, "boot poll in", census_table::kIn),
    census_table::Sub(game::kGlInitialize, "boot poll out", census_table::kOut),
    census_table::Sub(game::kDeviceStateBitsClear, "end scene"),
    census_table::Sub(guest::kD3DDevice_CreateSurface, "D3DDevice_CreateSurface"),
    census_table::Sub(guest::kD3DDevice_CreateTexture, "D3DDevice_CreateTexture"),
    census_table::Sub(guest::kD3DBootBind, "boot bind"),
    census_table::Sub(guest::kD3DDevice_SetDepthStencilSurface, "D3DDevice_SetDepthStencilSurface"),
    census_table::Sub(game::kGlScissor, "boot shader path"),
    census_table::Sub(guest::kD3DResourceAllocA, "boot alloc A"),
    census_table::Sub(guest::kD3DResourceClearA, "boot clear A"),
    census_table::Sub(guest::kD3DResourceUnlockA, "boot unlock A"),
    census_table::Sub(guest::kCreateVertexDeclaration, "boot draw"),
    census_table::Sub(guest::kD3DResourceAllocB, "boot alloc B"),
    census_table::Sub(guest::kD3DResourceClearB, "boot clear B"),
    census_table::Sub(guest::kD3DResourceUnlockB, "boot unlock B"),
    census_table::Sub(game::kGlMatrixStacksInit, "boot object"),
    census_table::Sub(game::kGlRenderStateDefaults, "boot ui A"),
    census_table::Sub(game::kEmptyDebugMessage, "boot ui B"),
    census_table::Sub(game::kGlArrayStateDefaults, "boot ui C"),
    census_table::Sub(game::kGlSmallVertexBufferInit, "boot ui D"),
    census_table::Sub(game::kGlBootShadersInit, "boot ui E in", census_table::kIn),
    census_table::Sub(game::kGlBootShadersInit, "boot ui E out", census_table::kOut),
    census_table::Sub(game::kGlScratchBlockInit, "boot ui F in", census_table::kIn),
    census_table::Sub(game::kGlScratchBlockInit, "boot ui F out", census_table::kOut),
    census_table::Sub(game::kGlDeviceTableInit, "boot ui G in", census_table::kIn),
    census_table::Sub(game::kGlDeviceTableInit, "boot ui G out", census_table::kOut),
    census_table::Sub(guest::kShaderProfileVertex, "ui tex size A"),
    census_table::Sub(guest::kCompileShaderText, "ui tex load"),
    census_table::Sub(guest::kD3DDevice_CreateVertexShader, "D3DDevice_CreateVertexShader"),
    census_table::Sub(guest::kShaderProfilePixel, "ui tex size B"),
    census_table::Sub(guest::kD3DDevice_CreatePixelShader, "D3DDevice_CreatePixelShader"),
    census_table::Sub(game::kMainShaderSetup, "main shader setup"),
    census_table::Named(guest::kAudioInitDriver, "audio init driver AudioInitDriver"),
    census_table::Named(guest::kAudioSubmitRenderFrame, "audio submit frame AudioSubmitRenderFrame"),
    census_table::Named(guest::kInputGetRawState, "input raw state InputGetRawState"),
    census_table::Named(guest::kInputGetCapabilitiesEx, "input caps ex InputGetCapabilitiesEx"),
    census_table::Sub(guest::kD3D_VideoModeInitialize, "D3D_VideoModeInitialize"),
    census_table::Sub(guest::kD3D_DriverInitialize, "D3D_DriverInitialize"),
    census_table::Sub(guest::kD3DDevice_SetRingBufferParameters, "D3DDevice_SetRingBufferParameters"),
    census_table::Named(guest::kNetXNetStartup, "net xnet startup NetXNetStartup"),
    census_table::Named(guest::kNetWsaStartup, "net wsa startup NetWsaStartup"),
    census_table::Named(guest::kUiShowMessageBoxEx, "ui msgbox ex UiShowMessageBoxEx"),
    census_table::Named(guest::kUiShowSignin, "ui signin UiShowSignin"),
    census_table::Named(guest::kUserGetSigninInfo, "user signin info UserGetSigninInfo"),
    census_table::Named(guest::kVoiceCheckHeadset, "voice headset VoiceCheckHeadset"),
    census_table::Named(guest::kSessionCreate, "session create SessionCreate"),
    census_table::Named(guest::kSysPlatformInfo, "sys platform info SysPlatformInfo"),
    census_table::Named(game::kLaunchTitle, "launch title LaunchTitle"),
    census_table::Named(guest::kCryptoSha, "crypto sha CryptoSha"),
    census_table::Sub(game::kFrameRender, "frame render"),
    census_table::Sub(game::kSceneRender, "scene render"),
    census_table::Sub(guest::kD3DDevice_EndTiling, "D3DDevice_EndTiling"),
    census_table::Sub(guest::kInputGetCapabilities, "input caps InputGetCapabilities"),
    census_table::Sub(guest::kInputGetState, "input state InputGetState"),
    census_table::Sub(guest::kInputSetState, "input setstate InputSetState"),
};

// Taken from the array, so a new row raises it without further edits; it is 82 now. As one past
// the last index it can also mean "no entry". The tests spell out 82 and the full list of labels,
// so they change along with the table.
inline constexpr uint32_t kCensusCount = uint32_t(std::size(kCensusTable));

// The entry of (address, point), or kCensusCount when the table has none.
constexpr uint32_t CensusIndexOf(uint32_t address, CensusPoint point) {
  // A linear scan in which the first match wins. Both parts must be equal: an address four bytes
  // into a listed function finds nothing.
  for (uint32_t i = 0; i < kCensusCount; ++i) {
    if (kCensusTable[i].address == address && kCensusTable[i].point == point) return i;
  }
  // Test for this value before using the result as a subscript, as it lies one past the end.
  // CheckedIndex throws on it, which in a constant expression becomes a compile error.
  return kCensusCount;
}

// Looks up every row by its own key and demands its own position back. If row 40 repeated the key
// of row 10, the search would stop at 10, 10 != 40 would fail the build, and no hook could end up
// counting in the wrong row while row 40 stayed at zero.
static_assert([] {
  for (uint32_t i = 0; i < kCensusCount; ++i) {
    if (CensusIndexOf(kCensusTable[i].address, kCensusTable[i].point) != i) return false;
  }
  return true;
}(), "every census entry has its own address and point");

}  // namespace corvane_debug
