// The Swap hook, the per-frame heartbeat of the host, and the hooks around resolves, declarations and
// shader creation; and the patches that change what the guest's shader compiler and start-up do.

#include <algorithm>
#include <string>

#include "corvane_debug/addresses.h"
#include "corvane_debug/census.h"
#include "d3d9_feeds/addresses.h"
#include "d3d9_feeds/feeds.h"
#include "guest/imports.h"
#include "kv_d3d9_trace/kv_d3d9_trace.h"
#include "kv_plume/kv_plume.h"
#include "kv_shader_dump/kv_shader_dump.h"
#include "kv_shader_patchtest/kv_shader_patchtest.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "rex/guest_range.h"
#include "rex/logging.h"
#include "stubs/hooks.h"

namespace d3d9_feeds {

// Runs around guest Direct3D 9 and start-up routines, with the hook lines at the end binding each
// function to a guest address. The usual shape is to read the argument registers, run the replaced
// body, then take the result from r3, which the body overwrites. The Swap hook acts as the clock:
// its count decides when reports, patch checks and renderer rebuilds run. The creation hooks pass
// shaders on to the renderer and log declarations, while the patches edit guest words or the
// result around a body, or stand in for it. The counters and the declaration list are file-level
// state that ResetFeeds rewinds.
const ResolveLinks& CurrentResolveLinks();

namespace {

namespace game = corvane_debug::game;
using corvane_debug::CensusKey;
using corvane_debug::CensusPoint;
using kv_guest_mem::SubName;

uint32_t g_swaps = 0;
// Moves only while the boot trace is on, so its numbers can lag behind g_swaps.
uint32_t g_bootPace = 0;
// Only the first g_dumpedDeclarationCount entries are valid; anything beyond them is stale.
uint32_t g_dumpedDeclarations[16];
uint32_t g_dumpedDeclarationCount = 0;

// Bounds the dump when an element array has no end marker.
constexpr uint32_t kMaxDeclarationElements = 64;
constexpr uint32_t kMaxShaderText = 159;
// Longest list the native comparison walks: a guest list that loops must not hang the sort.
constexpr uint32_t kMaxListNodes = 4096;

// A guest word, or `fallback` when it is not readable.
uint32_t Word(uint8_t* base, uint32_t address, uint32_t fallback = 0) {
  // All four bytes must be readable; otherwise the caller gets the fallback and cannot tell it
  // from a stored word of that value.
  const uint8_t* p = rex::GuestRangePointer(base, address, 4);
  return p ? rex::LoadBE32(p) : fallback;
}

// Indexed by the usage byte: 10 gives COLOR, while 9 and everything from 14 up give "?".
const char* UsageName(uint8_t usage) {
  static const char* const kNames[] = {"POSITION", "BLENDWEIGHT", "BLENDINDICES", "NORMAL", "PSIZE",
                                       "TEXCOORD", "TANGENT",     "BINORMAL",     "TESSFACTOR", "?",
                                       "COLOR",    "FOG",         "DEPTH",        "SAMPLE"};
  return usage < std::size(kNames) ? kNames[usage] : "?";
}

void DumpDeclaration(uint8_t* base, uint32_t elements, uint32_t declaration) {
  // There is no bounds check here: the caller must have seen a count below 16. Because the count
  // is raised first, the header below numbers the first declaration #1.
  g_dumpedDeclarations[g_dumpedDeclarationCount++] = declaration;
  rex::LogWarn("core", "===== D3DVERTEXELEMENT9[] #{} decl={:08X} elements@{:08X} =====", g_dumpedDeclarationCount,
               declaration, elements);
  // Starts at zero, so a stream whose elements all sit at offset 0 gets no summary line. Streams 8
  // and up are listed but not summarised.
  uint32_t highest[8] = {};
  for (uint32_t i = 0; i < kMaxDeclarationElements; ++i) {
    // An element is 12 big-endian bytes: stream (2), offset (2), type (4), then method, usage and
    // index, one byte each. The whole element must be readable before any field is loaded.
    const uint8_t* e = rex::GuestRangePointer(base, elements + 12 * i, 12);
    if (!e) break;  // the array runs off readable memory: nothing more to show
    const uint16_t stream = rex::LoadBE16(e);
    // Either value ends the array. A first word of 0x00FF0000 gives stream 0x00FF and stops here.
    if (stream == 0x00FF || stream == 0xFFFF) {
      rex::LogWarn("core", "   [{:2}] END (stream=0x{:X})", i, stream);
      break;
    }
    const uint16_t offset = rex::LoadBE16(e + 2);
    rex::LogWarn("core", "   [{:2}] stream={:<2} offset={:<4} type=0x{:08X} method={} usage={} ({}) index={}", i,
                 stream, offset, rex::LoadBE32(e + 4), e[8], e[9], UsageName(e[9]), e[10]);
    if (stream < 8) highest[stream] = std::max<uint32_t>(highest[stream], offset);
  }
  for (uint32_t s = 0; s < 8; ++s) {
    if (highest[s]) rex::LogWarn("core", "   stream {} highest element offset = {}", s, highest[s]);
  }
  rex::LogWarn("core", "===== end D3DVERTEXELEMENT9[] =====");
}

// Shader creation: hash and announce the container, run the creation, register the object.
template <uint32_t Address, uint8_t Kind>
void CreateShaderHook(PPCContext& ctx, uint8_t* base) {
  // Must be read before the creation runs, since r3 then holds the new object instead of the
  // container.
  const uint32_t container = rex::Low32(ctx.r3);
  // Stays 0 for a null or rejected container, which sends the call down the plain path below: the
  // creation still runs, but nothing is registered.
  uint64_t hash = 0;
  uint32_t virtualSize = 0, physicalSize = 0;
  uint8_t* host = nullptr;
  if (container != 0) {
    // The 12 bytes cover the sizes at +4 and +8. If they are unreadable, Record still gets the
    // call, with a null host and both sizes 0.
    host = rex::GuestRangePointer(base, container, 12);
    if (host) {
      virtualSize = rex::LoadBE32(host + 4);
      physicalSize = rex::LoadBE32(host + 8);
    }
    // Every creation is counted; the dump rejects implausible sizes and hashes only a container that
    // lies wholly in readable guest memory.
    hash = kv_shader_dump::Record(Kind, container, virtualSize, physicalSize, host);
  }
  if (hash != 0) {
    kv_shader_patchtest::SnapshotCode(hash, Kind, container, virtualSize, physicalSize, host);
    rex::CallReplaced(ctx, base, Address);
    // The code begins right after the virtual part: with sizes 0x20 and 0x30 it is bytes 0x20 to
    // 0x4F of the container. Adding to host is valid only because a non-zero hash means the
    // container was readable.
    kv_plume::RegisterShaderObject(rex::Low32(ctx.r3), hash, host + virtualSize, physicalSize);
    kv_shader_patchtest::RememberObject(hash, rex::Low32(ctx.r3));
  } else {
    rex::CallReplaced(ctx, base, Address);
  }
  stubs::CountAndLog(Address, SubName<Address>(), ctx);
}

// The largest (record word >> 13) & 0xFFFF over the object's list, 0 for an empty one.
uint32_t ListKey(uint8_t* base, uint32_t object) {
  uint32_t key = 0;
  // The list head is at object+32; a node holds a record address, then the next node's address.
  // Records with words 5 << 13 and 2 << 13 give key 5. An unreadable node ends the walk, while an
  // unreadable record just counts as key 0.
  uint32_t node = Word(base, object + 32);
  for (uint32_t n = 0; node != 0 && n < kMaxListNodes; ++n) {
    const uint8_t* p = rex::GuestRangePointer(base, node, 8);
    if (!p) break;
    const uint32_t record = rex::LoadBE32(p);
    key = std::max(key, (Word(base, record) >> 13) & 0xFFFF);
    node = rex::LoadBE32(p + 4);
  }
  return key;
}

template <uint32_t Address>
void D3DDevice_SwapHook(PPCContext& ctx, uint8_t* base) {
  const uint32_t device = rex::Low32(ctx.r3);
  kv_d3d9_trace::OnFrame();
  // The order matters: with the trace off, the counter is not raised. Only the first 700 traced
  // swaps are logged.
  if (stubs::BootTraceOn() && ++g_bootPace <= 700) {
    rex::LogWarn("core", "Corvane boot-pace: swap #{} guest-vblanks={} submitted={} retired={}", g_bootPace,
                 Word(base, device + 16824), Word(base, device + 16840), Word(base, device + 16848));
  }
  kv_plume::RetrySwapchain();
  kv_plume::OnSwap();
  // Counting starts at 1, so none of the modulo tests below fire on the first swap.
  const uint32_t s = ++g_swaps;
  if (s % 1800 == 0) {
    corvane_debug::LogCensus("periodic");
    kv_shader_dump::Dump("periodic");
    if (CurrentResolveLinks().dump) CurrentResolveLinks().dump("periodic");
  }
  // Placed after the periodic reports, so at swap 3600, a multiple of both 600 and 1800, the
  // reports are written before the check.
  if (s == 600 || s == 3600) kv_shader_patchtest::Check(s == 600 ? "frame 600" : "frame 3600", &GuestWordCallback, base);
  // On multiples of 600 the periodic reason wins and HasNewCombination is not asked; the same
  // rebuild then covers any new combination.
  const char* reason = s % 600 == 0 ? "periodic" : kv_plume::HasNewCombination() ? "new combination" : nullptr;
  if (reason) {
    // Layouts come before pipelines, because a pipeline whose layout is not yet derived has to
    // wait.
    kv_plume::DeriveVertexLayouts(reason, &stubs::GuestRangeCallback, base);
    kv_plume::BuildPipelines(reason);
    kv_plume::BuildIndexBuffers();
  }
  const uint32_t hit = corvane_debug::RecordHookHit(Address, ctx);
  // Decided once per call, so an enter line always has its exit line with the same number.
  const bool logs = stubs::kDefaultRule.Passes(hit);
  if (logs) {
    rex::LogInfo("core", "Corvane VdSwap caller enter #{} lr={:08X} r3={:08X} r4={:08X} r5={:08X} r6={:08X} r7={:08X} "
                 "r8={:08X}",
                 hit, uint32_t(ctx.lr), rex::Low32(ctx.r3), rex::Low32(ctx.r4), rex::Low32(ctx.r5), rex::Low32(ctx.r6), rex::Low32(ctx.r7), rex::Low32(ctx.r8));
  }
  rex::CallReplaced(ctx, base, Address);
  if (logs) rex::LogInfo("core", "Corvane VdSwap caller exit #{} result={:08X}", hit, rex::Low32(ctx.r3));
}

template <uint32_t Address>
void D3DDevice_ResolveHook(PPCContext& ctx, uint8_t* base) {
  const uint32_t hit = corvane_debug::RecordHookHit(Address, ctx);
  // Saved before the body, which may change r6; the renderer is told the destination only after
  // the resolve has run.
  const uint32_t destination = rex::Low32(ctx.r6);
  rex::CallReplaced(ctx, base, Address);
  if (stubs::kDefaultRule.Passes(hit)) stubs::LogGuestCall(SubName<Address>(), hit, ctx);
  if (CurrentResolveLinks().onResolve) CurrentResolveLinks().onResolve(destination, base);
}

template <uint32_t Address>
void CreateVertexDeclarationHook(PPCContext& ctx, uint8_t* base) {
  const uint32_t elements = rex::Low32(ctx.r3);
  rex::CallReplaced(ctx, base, Address);
  const uint32_t declaration = rex::Low32(ctx.r3);
  // Searches only the filled slots. Once 16 declarations are stored, later ones are no longer
  // dumped; a call with null elements is neither dumped nor stored.
  const bool known = std::find(g_dumpedDeclarations, g_dumpedDeclarations + g_dumpedDeclarationCount, declaration) !=
                     g_dumpedDeclarations + g_dumpedDeclarationCount;
  if (elements != 0 && !known && g_dumpedDeclarationCount < 16) DumpDeclaration(base, elements, declaration);
  stubs::CountAndLog(Address, "CreateVertexDeclaration", ctx);
}

// Counted twice per call, before and after the body, under the one entry of its address.
template <uint32_t Address>
void MainShaderSetupHook(PPCContext& ctx, uint8_t* base) {
  stubs::CountAndLog(Address, SubName<Address, " enter">(), ctx);
  rex::CallReplaced(ctx, base, Address);
  stubs::CountAndLog(Address, SubName<Address, " exit">(), ctx);
}

// The GL-style layer starts without its default shaders; every register stays as it came in.
template <uint32_t Address>
void BootUiEBypassStub(PPCContext& ctx, uint8_t*) {
  // The replaced body is not run, so a caller that passed 0x5555 in r3 gets 0x5555 back. Enter and
  // exit have separate census keys.
  stubs::CountAndLog(CensusKey(Address, CensusPoint::kEnter), SubName<Address, " bypass enter">(), ctx);
  stubs::CountAndLog(CensusKey(Address, CensusPoint::kExit), SubName<Address, " bypass exit">(), ctx);
}

template <uint32_t Address>
void CompileShaderTextHook(PPCContext& ctx, uint8_t* base) {
  std::string text;
  const uint32_t source = rex::Low32(ctx.r3);
  // Up to the first zero byte or the first unreadable one.
  for (uint32_t i = 0; source != 0 && i < kMaxShaderText; ++i) {
    // Checked byte by byte, so text that ends just before unreadable memory is still captured.
    const uint8_t* p = rex::GuestRangePointer(base, source + i, 1);
    if (!p || *p == 0) break;
    // Bytes outside printable ASCII become dots, which keeps line breaks out of the log line.
    text.push_back(*p >= 0x20 && *p <= 0x7E ? char(*p) : '.');
  }
  const uint32_t hit = corvane_debug::RecordHookHit(Address, ctx);
  const bool logs = stubs::kDefaultRule.Passes(hit);
  if (logs) {
    rex::LogInfo("core", "Corvane hook {} enter #{} path='{}' len={} r5={:08X} r7={:08X} r8={:08X} r10={:08X}",
                 SubName<Address>(), hit, text, rex::Low32(ctx.r4), rex::Low32(ctx.r5), rex::Low32(ctx.r7), rex::Low32(ctx.r8), rex::Low32(ctx.r10));
  }
  rex::CallReplaced(ctx, base, Address);
  if (logs) rex::LogInfo("core", "Corvane hook {} exit #{} result={:08X}", SubName<Address>(), hit, rex::Low32(ctx.r3));
}

template <uint32_t Address>
void BootGraphicsInitHook(PPCContext& ctx, uint8_t* base) {
  // Logged on every call, without the hit rule the other hooks apply.
  rex::LogInfo("core", "Corvane parent {} enter lr={:08X} r3={:08X} r4={:08X} r5={:08X}", SubName<Address>(),
               uint32_t(ctx.lr), rex::Low32(ctx.r3), rex::Low32(ctx.r4), rex::Low32(ctx.r5));
  rex::CallReplaced(ctx, base, Address);
  rex::LogInfo("core", "Corvane parent {} exit result={:08X} lr={:08X}", SubName<Address>(), rex::Low32(ctx.r3),
               uint32_t(ctx.lr));
}

void CompileEntryPatch(PPCContext& ctx, uint8_t* base, stubs::Body body) {
  const uint32_t record = rex::Low32(ctx.r3);
  // The record holds two words: a value to compare against at +0 and the object's address at +4. A
  // null or unreadable record leaves both 0, and the body runs without any edit.
  const uint8_t* r = record ? rex::GuestRangePointer(base, record, 8) : nullptr;
  const uint32_t a = r ? rex::LoadBE32(r) : 0, object = r ? rex::LoadBE32(r + 4) : 0;
  // Both words are written through pointers taken from guest memory: only where they are mapped.
  if (object != 0 && rex::GuestRangePointer(base, object + 40, 16)) {
    // The 16 bytes checked above span +40 to +55, which covers this word and the one at +52.
    const uint32_t flags = rex::Load32(base, object + 40);
    if (!(flags & 0x10000000u)) rex::Store32(base, object + 40, flags | 0x10000000u);
    const uint32_t word = rex::Load32(base, object + 52);
    // Makes the two words differ: with 0xABCD in both, the object's becomes 0xABCC. A word that
    // already differs is left alone. This must happen before the body runs.
    if (word == a) rex::Store32(base, object + 52, word ^ 1u);
  }
  body(ctx, base);
}

void CompilerSetjmpResult(PPCContext& ctx, uint8_t* base, stubs::Body body) {
  const uint32_t lr = uint32_t(ctx.lr);
  if ((lr == addr::kCompilerSetjmpReturnA || lr == addr::kCompilerSetjmpReturnB) && rex::Low32(ctx.r4) == 0) {
    // Kept from before the call, as the body may change r5.
    const uint32_t r5 = rex::Low32(ctx.r5);
    body(ctx, base);
    // 0x9C0 is 2496. From either return address with r4 zero, that code turns the body's result
    // into 0; with 2495 the result stands.
    if (r5 == 0x9C0) ctx.r3 = 0;
    return;
  }
  body(ctx, base);
}

// The routine it stands at is one branch to the allocator's free routine.
void SndBAllocatorFreeRedirectStub(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kSndBAllocatorFree);
}

// Larger keys sort first.
void CompareKeyAt32DescendingStub(PPCContext& ctx, uint8_t* base) {
  // The arguments are addresses of words that hold the object addresses, hence the extra read
  // before ListKey.
  const uint32_t a = ListKey(base, Word(base, rex::Low32(ctx.r3))), b = ListKey(base, Word(base, rex::Low32(ctx.r4)));
  // The -1 fills all 64 bits of r3. Keys 5 and 7 give 1, placing the second object first; equal
  // keys, including two empty lists, give 0.
  ctx.r3 = a > b ? uint64_t(-1) : a < b ? 1 : 0;
}

}  // namespace

STUBS_HOOK(D3DDevice_SwapHook, guest::kD3DDevice_Swap, D3DDevice_SwapHook)
STUBS_HOOK(D3DDevice_ResolveHook, guest::kD3DDevice_Resolve, D3DDevice_ResolveHook)
STUBS_HOOK(CreateVertexDeclarationHook, guest::kCreateVertexDeclaration, CreateVertexDeclarationHook)
STUBS_HOOK(D3DDevice_CreateVertexShaderHook, guest::kD3DDevice_CreateVertexShader, CreateShaderHook,
           kv_shader_dump::kVertexShader)
STUBS_HOOK(D3DDevice_CreatePixelShaderHook, guest::kD3DDevice_CreatePixelShader, CreateShaderHook,
           kv_shader_dump::kPixelShader)
STUBS_HOOK(MainShaderSetupHook, game::kMainShaderSetup, MainShaderSetupHook)
STUBS_HOOK(BootUiEBypassStub, game::kGlBootShadersInit, BootUiEBypassStub)
STUBS_HOOK(CompileShaderTextHook, guest::kCompileShaderText, CompileShaderTextHook)
STUBS_HOOK(BootGraphicsInitHook, addr::kBootGraphicsInit, BootGraphicsInitHook)
STUBS_HOOK(CompileEntryPatchHook, guest::kShaderCompilerErrorEntry, stubs::Wrapped, &CompileEntryPatch)
STUBS_HOOK(CompilerSetjmpResultHook, guest::kCrtSetjmp, stubs::Wrapped, &CompilerSetjmpResult)
REX_GUEST_HOOK(addr::kSndBAllocatorFreeBranch, SndBAllocatorFreeRedirectStub)
REX_GUEST_HOOK(guest::kShaderCompilerCompareKeys, CompareKeyAt32DescendingStub)

}  // namespace d3d9_feeds

namespace d3d9_feeds::testing {
void ResetFeeds() {
  g_swaps = 0;
  g_bootPace = 0;
  // Setting the count to zero is enough to forget the declarations, as slots past it are not read.
  g_dumpedDeclarationCount = 0;
}
// Includes a swap still in progress, since the hook counts before it runs the body.
uint32_t SwapCount() { return g_swaps; }
}  // namespace d3d9_feeds::testing
