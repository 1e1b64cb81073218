/*
 * Gives the call trace its numbering at compile time: a row's position in the table is its trace
 * id, and that id then indexes the labels, counters and histograms kept for the report. Pack puts
 * two static facts of a row into one integer, the array's size becomes the count, and TraceIdOf
 * leads back from an address to an id. The table and both functions are constexpr, so ids such as
 * that of the draw call are settled while compiling. Inserting a row renumbers those after it, and
 * callers that pass ids as plain numbers have to follow.
 */
#pragma once
// The 125 guest entry points of the Direct3D 9 call trace, in trace-id order: each with the symbol
// the report shows for it ("" when it has none), its instruction count and its number of static
// callers in the image. A trace wrapper stands at each address. Most are routines of the Direct3D 9
// library and its neighbours inside the image, named in guest/imports.h; the few game routines among
// them take their owners' names.

#include <cstdint>
#include <iterator>

#include "game/audio_a_platform/addresses.h"
#include "game/audio_b_base/addresses.h"
#include "game/bridges/addresses.h"
#include "game/coprocessor/addresses.h"
#include "game/graphics/addresses.h"
#include "game/shell/addresses.h"
#include "game/support/addresses.h"
#include "game/text_draw/addresses.h"
#include "game/top_level/registry_addresses.h"

#include "guest/imports.h"

namespace kv_d3d9_trace {

// An aggregate filled by position, so a table row must give address, symbol and packed value in
// this order. It has no constructor and holds only integers and a literal's address, which lets
// the whole table be a constant expression.
struct TracedEntryPoint {
  // TraceIdOf compares this for exact equality, so an address four bytes into a routine does not
  // match its row.
  uint32_t address;
  // Must not be null: the report looks at the first character without a null check, so a routine
  // without a name needs the empty string.
  const char* symbol;  // "" when the entry point has no known name
  // The report takes the two halves apart again with a shift and a mask; bits 32-63 are zero for
  // the values in this table.
  uint64_t packed;     // bits 0-15 instructions, bits 16-31 static callers
};

// The arguments come in the opposite order to the bit positions: callers first, although they land
// in the upper half. Pack(3, 45) gives 3 << 16 | 45 = 0x3002D. Neither argument is masked, so an
// instruction count above 65535 would run into the caller count; the largest in the table is 774.
constexpr uint64_t Pack(uint64_t callers, uint64_t instructions) { return callers << 16 | instructions; }

// One of the three entry points whose calls show that the hook layer intercepts at all.
using guest::kD3DDevice_SetTexture;

// The first row is id 0 and the last is id 124. Symbols are printed exactly as written, mangled
// names and the NOT-D3D9 prefix included, and the empty ones appear as "(unidentified)". A row
// with Pack(0, 0) shows zero instructions and zero callers in the report but is counted like the
// others. An address listed twice would be found only under its first id.
inline constexpr TracedEntryPoint kTracedEntryPoints[] = {
    {::game::coprocessor::addr::kCoproPopPolarPair, "NOT-D3D9:CoproPopPolarPair", Pack(3, 45)},
    {::game::shell::addr::kApplyVolumeOptions, "", Pack(5, 64)},
    {::game::bridges::addr::kScan36ByteRecords, "??0Disassembler@D3D@@QAA@P6AJPAXPBDK@Z0P6AJ0KI0I@Z0@Z", Pack(2, 21)},
    {::game::support::addr::kListReleaseEntries, "?DoPrint@Disassembler@D3D@@AAAXPBDPAD@Z", Pack(3, 63)},
    {::game::text_draw::addr::kIdTable31Lookup, "D3DDevice_QueryBufferSpace", Pack(1, 75)},
    {::game::top_level::addr::kRegistryDrawPassA, "", Pack(1, 56)},
    {::game::graphics::addr::kTextureCacheReset, "", Pack(1, 54)},
    {0x8221D0D0u, "", Pack(3, 7)},
    {guest::kD3DSetFillMode, "", Pack(1, 7)},
    {0x8221D130u, "", Pack(1, 9)},
    {guest::kD3DSetAlphaRef, "", Pack(1, 13)},
    {guest::kD3DSetAlphaFunc, "", Pack(1, 7)},
    {guest::kD3DSetBlendFactor, "", Pack(1, 36)},
    {0x8221D7F8u, "", Pack(1, 14)},
    {0x8221D838u, "", Pack(2, 7)},
    {0x8221D868u, "", Pack(2, 9)},
    {0x8221DBD8u, "", Pack(2, 41)},
    {0x8221DCA0u, "", Pack(2, 38)},
    {guest::kD3DSetColorWriteEnable, "", Pack(1, 14)},
    {0x8221DE98u, "", Pack(1, 2)},
    {guest::kD3DSetPointSize, "", Pack(1, 18)},
    {guest::kD3DSetPointSizeMin, "", Pack(1, 16)},
    {guest::kD3DSetPointSizeMax, "", Pack(1, 16)},
    {0x8221E690u, "", Pack(1, 7)},
    {0x8221E970u, "", Pack(1, 50)},
    {0x8221EB18u, "", Pack(1, 50)},
    {0x8221EED8u, "", Pack(4, 23)},
    {0x8221EF78u, "", Pack(3, 27)},
    {0x8221EFF8u, "", Pack(3, 27)},
    {guest::kD3DDevice_SetScissorRect, "D3DDevice_SetScissorRect", Pack(2, 62)},
    {guest::kD3DDevice_SetStreamSource, "D3DDevice_SetStreamSource", Pack(4, 72)},
    {0x8221F640u, "D3DDevice_GetRenderTarget", Pack(1, 17)},
    {0x8221F688u, "D3DDevice_GetDepthStencilSurface", Pack(1, 15)},
    {0x8221F868u, "", Pack(3, 22)},
    {0x8221FC10u, "", Pack(1, 3)},
    {guest::kD3DDevice_SetViewport, "D3DDevice_SetViewport", Pack(3, 32)},
    {0x822203C0u, "D3DResource_GetType", Pack(1, 35)},
    {guest::kD3DResource_Release, "D3DResource_Release", Pack(6, 32)},
    {guest::kD3DDevice_InvalidateGpuCache, "D3DDevice_InvalidateGpuCache", Pack(2, 64)},
    {guest::kD3DDevice_DrawVertices, "D3DDevice_DrawVertices", Pack(1, 261)},
    {0x82222B70u, "", Pack(2, 8)},
    {0x82222B90u, "", Pack(3, 7)},
    {0x82222BB0u, "", Pack(2, 1)},
    {0x822230A8u, "XMicrocodeShaderForEachInstruction", Pack(2, 93)},
    {0x82223668u, "", Pack(3, 54)},
    {0x82223740u, "", Pack(3, 54)},
    {0x82223818u, "", Pack(3, 23)},
    {0x82223878u, "", Pack(3, 23)},
    {0x822238D8u, "", Pack(3, 21)},
    {0x82223930u, "", Pack(3, 21)},
    {0x82223988u, "", Pack(4, 20)},
    {guest::kD3DDevice_SetPixelShader, "D3DDevice_SetPixelShader", Pack(1, 111)},
    {guest::kD3DDevice_SetVertexShader, "D3DDevice_SetVertexShader", Pack(3, 115)},
    {guest::kD3DDevice_SetVertexDeclaration, "D3DDevice_SetVertexDeclaration", Pack(2, 5)},
    {0x82224010u, "", Pack(1, 1)},
    {0x82224018u, "", Pack(1, 4)},
    {0x82224D40u, "", Pack(2, 10)},
    {0x82224D68u, "", Pack(2, 5)},
    {0x82224D80u, "", Pack(4, 5)},
    {0x82224D98u, "", Pack(3, 5)},
    {0x82224DB0u, "", Pack(3, 5)},
    {0x82224DC8u, "", Pack(1, 6)},
    {0x82224DE0u, "", Pack(7, 12)},
    {0x82224E10u, "", Pack(4, 5)},
    {0x82224E28u, "", Pack(1, 5)},
    {0x822250D8u, "", Pack(5, 2)},
    {0x822253C0u, "", Pack(1, 22)},
    {0x82225418u, "", Pack(1, 22)},
    {0x822267F8u, "", Pack(3, 31)},
    {0x82226878u, "", Pack(1, 5)},
    {0x822274D0u, "", Pack(3, 19)},
    {0x822280D0u, "", Pack(3, 5)},
    {0x822280E8u, "", Pack(3, 5)},
    {0x82228100u, "", Pack(3, 1)},
    {0x82228790u, "", Pack(9, 1)},
    {0x82228798u, "", Pack(4, 1)},
    {0x822287A0u, "", Pack(3, 1)},
    {0x822287A8u, "", Pack(3, 5)},
    {0x822287C0u, "", Pack(3, 5)},
    {0x822287D8u, "", Pack(3, 5)},
    {0x822287F0u, "", Pack(4, 5)},
    {0x82228808u, "", Pack(3, 1)},
    {0x82228810u, "", Pack(4, 1)},
    {0x82228818u, "", Pack(4, 1)},
    {0x82228978u, "", Pack(3, 5)},
    {0x82228990u, "", Pack(9, 17)},
    {0x822289D8u, "", Pack(2, 1)},
    {guest::kD3DPlatformAllocate, "", Pack(1, 44)},
    {guest::kD3DDevice_Suspend, "D3DDevice_Suspend", Pack(2, 38)},
    {guest::kD3DDevice_Resume, "D3DDevice_Resume", Pack(2, 33)},
    {guest::kGpuBeginShaderConstantF4, "", Pack(3, 34)},
    {0x82229A70u, "", Pack(1, 5)},
    {0x82229AF8u, "?BlockSizeOfGpuFormat@D3D@@YAXKPAK0@Z", Pack(2, 38)},
    {0x82229C18u, "?AlignTextureDimensions@D3D@@YAKPAK00KKKH@Z", Pack(1, 72)},
    {0x8222A0B8u, "?GetMipTailLevelOffsetCoords@D3D@@YAKKKKKKKKPAI00@Z", Pack(1, 86)},
    {0x8222A860u, "?SetTextureHeader@D3D@@YAXW4_D3DRESOURCETYPE@@IIIIKW4_D3DFORMAT@@W4MIPPACKINGTYPE@1@KHIPAUD3DBaseTexture@@PAK4@Z", Pack(1, 189)},
    {0x8222AB58u, "?SetSurfaceHeader@D3D@@YAXIIW4_D3DFORMAT@@W4_D3DMULTISAMPLE_TYPE@@PBU_D3DSURFACE_PARAMETERS@@PAUD3DSurface@@PAK4@Z", Pack(1, 156)},
    {0x8222ADC8u, "", Pack(1, 4)},
    {0x8222ADD8u, "", Pack(1, 7)},
    {0x8222ADF8u, "", Pack(1, 7)},
    {kD3DDevice_SetTexture, "D3DDevice_SetTexture", Pack(2, 99)},
    {0x8222B200u, "", Pack(1, 19)},
    {guest::kD3DDevice_ClearF, "D3DDevice_ClearF", Pack(0, 0)},
    {guest::kD3DDevice_SetPredication, "D3DDevice_SetPredication", Pack(3, 92)},
    {0x8222C818u, "D3DDevice_BeginTiling", Pack(1, 219)},
    {guest::kD3DDevice_ResolveEx, "D3DDevice_ResolveEx", Pack(0, 0)},
    {guest::kD3DCreatePlatformObject, "", Pack(1, 58)},
    {0x82233260u, "D3DVertexShader_Bind", Pack(1, 93)},
    {guest::kD3DDeviceFlagRoutine, "", Pack(2, 23)},
    {0x82295A08u, "", Pack(1, 103)},
    {0x822BD598u, "", Pack(13, 58)},
    {0x822FE328u, "?bfi@D3D@@YAXPAEKKJ@Z", Pack(10, 39)},
    {0x8232BDF0u, "", Pack(3, 34)},
    {0x82345D58u, "", Pack(3, 92)},
    {0x823CB3C0u, "?WriteData@CCapture@D3D@@QAAXW4RecordType@@PBXKKKK@Z", Pack(10, 47)},
    {0x823DBDF8u, "", Pack(2, 62)},
    {0x82441640u, "", Pack(4, 57)},
    {::game::audio_a_platform::addr::kSndAPlatformInitOnce, "", Pack(1, 49)},
    {::game::audio_b_base::addr::kSndBUtfReadTyped, "", Pack(4, 186)},
    {::game::audio_b_base::addr::kSndBLockSizeRecordInit, "", Pack(1, 19)},
    {0x824DA560u, "?ReportUnexpectedMemexport@D3D@@YAXH@Z", Pack(2, 2)},
    {0x824F2A20u, "", Pack(1, 36)},
    {0x824F7D28u, "", Pack(1, 49)},
    {0x824F8C60u, "?DoDisassembly_InstructionCallback@Disassembler@D3D@@AAAJKKPATGPUSHADER_INSTRUCTION@@@Z", Pack(1, 774)},
    {0x824F9AA0u, "XDisassembleMicrocodeShaderRaw", Pack(1, 69)},
};

// Taken from the array itself, so the loops and per-id arrays sized by it cannot drift from the
// table. It also serves as the first invalid id.
constexpr uint32_t kTraceCount = uint32_t(std::size(kTracedEntryPoints));
// Stops the build when a row is added or removed without a deliberate change here. It checks the
// number of rows only: two swapped rows still pass, although their ids have changed.
static_assert(kTraceCount == 125);

// The trace id of the entry point at the address, or kTraceCount when it is not traced.
constexpr uint32_t TraceIdOf(uint32_t address) {
  // A linear scan, which costs nothing at run time where the result initialises a constexpr
  // variable, as with the draw and control ids.
  for (uint32_t id = 0; id < kTraceCount; ++id) {
    if (kTracedEntryPoints[id].address == address) return id;
  }
  // One past the last row, so it must be compared with kTraceCount before it is used as an index.
  // As an id it is harmless to the call counter, which drops 125 and above.
  return kTraceCount;
}

}  // namespace kv_d3d9_trace
