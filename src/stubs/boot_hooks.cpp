// Hooks that watch the graphics start-up and the platform's Direct3D ring, present and interrupt
// machinery without changing what the guest does: census wrappers, two wrappers that always log
// their first calls, and the boot trace switched on by KV_TRACE_BOOT.

#include <atomic>
#include <cstdlib>
#include <string>

#include "corvane_debug/census.h"
#include "internal.h"
#include "kv_guest_mem/kv_guest_mem.h"
#include "rex/chrono.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "rex/logging.h"
#include "stubs/hooks.h"

namespace stubs {
namespace {

// Guest words the boot trace reads as they stand.
constexpr uint32_t kWriteBackPointer = 0xA5704490u;
constexpr uint32_t kRingWord11032 = 0xA5704498u;
constexpr uint32_t kRingCursor = 0xA570449Cu;
constexpr uint32_t kRingWord11040 = 0xA57044A0u;
constexpr uint32_t kFenceSlots = 0xA5707920u;
constexpr uint32_t kInterruptLatch = 0xB0090044u;
constexpr uint32_t kXpsCallback = 0x8223C150u;
// Printed for a word behind a null or unreadable pointer: nothing was read.
constexpr uint32_t kNotRead = 0xDEADDEADu;

// Counters; a lost increment between threads only shifts which calls are logged.
std::atomic<int> g_boot_trace{-1};
std::atomic<uint32_t> g_isr_source1{0};
std::atomic<uint32_t> g_isr_source0{0};
std::atomic<uint32_t> g_latch_changes{0};
std::atomic<uint64_t> g_xps_play{0};
std::atomic<uint64_t> g_xps_end{0};
std::atomic<uint32_t> g_swap_notify{0};
std::atomic<uint64_t> g_ring_wait{0};
std::atomic<uint32_t> g_ring_range{0};
std::atomic<uint64_t> g_ring_range_tick{0};
std::atomic<uint32_t> g_last_outstanding{0xFFFFFFFFu};
std::atomic<uint32_t> g_last_vblanks{0xFFFFFFFFu};

// The word at a guest address, or kNotRead when it is not readable guest memory.
uint32_t Word(uint8_t* base, uint32_t address) {
  return kv_guest_mem::GuestRangeAccessible(address, 4) ? rex::Load32(base, address) : kNotRead;
}
// The word at a pointer + offset; kNotRead when the pointer is 0.
uint32_t Field(uint8_t* base, uint32_t pointer, uint32_t offset) {
  return pointer == 0 ? kNotRead : Word(base, pointer + offset);
}
// "{:08X} " for each of `count` words from the address, joined.
std::string Words(uint8_t* base, uint32_t address, uint32_t count) {
  std::string out;
  for (uint32_t i = 0; i < count; ++i) out += fmt::format("{:08X} ", Word(base, address + 4 * i));
  return out;
}

}  // namespace

bool BootTraceOn() {
  int state = g_boot_trace.load(std::memory_order_acquire);
  if (state < 0) {
    const char* value = std::getenv("KV_TRACE_BOOT");
    state = value != nullptr && value[0] != '\0' && value[0] != '0' ? 1 : 0;
    int expected = -1;
    if (!g_boot_trace.compare_exchange_strong(expected, state)) state = expected;
  }
  return state == 1;
}

void DumpRingCursors(uint8_t* base, const char* tag) {
  if (!BootTraceOn()) return;
  const uint32_t wb_pointer = Word(base, kWriteBackPointer);
  const uint32_t wb = Field(base, wb_pointer, 0);
  rex::LogWarn("core", "Corvane ring-cursors[{}]: wb_ptr={:08X} *wb={:08X} cursor={:08X} +11040={:08X} +11032={:08X}",
               tag, wb_pointer, wb, Word(base, kRingCursor), Word(base, kRingWord11040),
               Word(base, kRingWord11032));
  rex::LogWarn("core", "Corvane fence-slots @A5707920: {}", Words(base, kFenceSlots, 16));
}

// ---- census wrappers ----
// The label is "sub_" and the guest address, given here as its hexadecimal digits.
#define STUBS_CENSUS(Kind, hex, Name, id)                                                       \
  void Name(PPCContext& ctx, uint8_t* base) { Kind(ctx, base, 0x##hex##u, id, "sub_" #hex); } \
  REX_GUEST_HOOK(0x##hex##u, Name)
// Two ids: the first recorded and logged at entry, the second after the body.
#define STUBS_CENSUS_AROUND(hex, Name, id_in, id_out)                                    \
  void Name(PPCContext& ctx, uint8_t* base) {                                           \
    const uint32_t in = corvane_debug::RecordHookHit(id_in, ctx);                       \
    if (kDefaultRule.Passes(in)) LogGuestCall("sub_" #hex " enter", in, ctx);           \
    RunBody(ctx, base, 0x##hex##u);                                                     \
    const uint32_t out = corvane_debug::RecordHookHit(id_out, ctx);                     \
    if (kDefaultRule.Passes(out)) LogGuestCall("sub_" #hex " exit", out, ctx);          \
  }                                                                                     \
  REX_GUEST_HOOK(0x##hex##u, Name)

STUBS_CENSUS(CensusBefore, 824140B8, XmaDecoderHook, 2)
STUBS_CENSUS(CensusBefore, 82130D68, PresentFrameHook, 3)
STUBS_CENSUS(CensusBefore, 8223CF68, D3D_WorkerThreadHook, 5)
STUBS_CENSUS(CensusBefore, 82233C78, D3DDevice_SynchronizeToPresentationIntervalHook, 6)
STUBS_CENSUS(CensusBefore, 82235D58, D3D_CDevice_BeginRingBigHook, 9)
STUBS_CENSUS(CensusAfter, 822297D8, DeviceInitHook, 11)
STUBS_CENSUS(CensusAfter, 8221E940, D3DDevice_SetRenderState_PresentIntervalHook, 12)
STUBS_CENSUS(CensusAfter, 8221E950, StateBHook, 13)
STUBS_CENSUS(CensusAfter, 8221E658, D3DDevice_SetRenderState_HalfPixelOffsetHook, 14)
STUBS_CENSUS(CensusAfter, 822337E8, BackbufferHook, 16)
STUBS_CENSUS(CensusAfter, 8222C4C8, SceneSetupHook, 17)
STUBS_CENSUS(CensusAfter, 8212F028, DeviceStateBitsSetHook, 19)
STUBS_CENSUS(CensusAfter, 82223F28, D3DDevice_SetShaderGPRAllocationHook, 20)
STUBS_CENSUS(CensusBefore, 824DC8A8, CrtStreamRoutineAHook, 21)
STUBS_CENSUS(CensusBefore, 824EB2B8, CrtStreamRoutineBHook, 22)
STUBS_CENSUS_AROUND(82242A30, GateFlagHook, 23, 24)
STUBS_CENSUS_AROUND(8212C7A8, BlockPoolInitHook, 25, 26)
STUBS_CENSUS_AROUND(82130870, GlInitializeHook, 27, 28)
STUBS_CENSUS(CensusAfter, 8212F000, DeviceStateBitsClearHook, 29)
STUBS_CENSUS(CensusAfter, 8222AF38, D3DDevice_CreateSurfaceHook, 30)
STUBS_CENSUS(CensusAfter, 8222AE18, D3DDevice_CreateTextureHook, 31)
STUBS_CENSUS(CensusAfter, 822203B8, BootBindHook, 32)
STUBS_CENSUS(CensusAfter, 822200E0, D3DDevice_SetDepthStencilSurfaceHook, 33)
STUBS_CENSUS(CensusAfter, 8212E068, GlScissorHook, 34)
STUBS_CENSUS(CensusAfter, 82220730, BootAllocAHook, 35)
STUBS_CENSUS(CensusAfter, 82221780, BootClearAHook, 36)
STUBS_CENSUS(CensusAfter, 822207F8, BootUnlockAHook, 37)
STUBS_CENSUS(CensusAfter, 82220808, BootAllocBHook, 39)
STUBS_CENSUS(CensusAfter, 822217D0, BootClearBHook, 40)
STUBS_CENSUS(CensusAfter, 822208B8, BootUnlockBHook, 41)
STUBS_CENSUS(CensusAfter, 8212C408, BootObjectHook, 42)
STUBS_CENSUS(CensusAfter, 82129DE0, BootUiAHook, 43)
STUBS_CENSUS(CensusAfter, 82126280, EmptyFunctionHook, 44)
STUBS_CENSUS(CensusAfter, 8212A850, BootUiCHook, 45)
STUBS_CENSUS(CensusAfter, 82128638, BootUiDHook, 46)
STUBS_CENSUS_AROUND(8212A928, BootUiFHook, 49, 50)
STUBS_CENSUS_AROUND(8212C7B8, BootUiGHook, 51, 52)
STUBS_CENSUS(CensusAfter, 82241750, ShaderProfileVertexHook, 53)
STUBS_CENSUS(CensusAfter, 82241740, ShaderProfilePixelHook, 56)
#undef STUBS_CENSUS
#undef STUBS_CENSUS_AROUND

// Runs the body and nothing else.
void D3D_CDevice_AddCallsToPrimaryBufferHook(PPCContext& ctx, uint8_t* base) { RunBody(ctx, base, 0x82234FA8u); }
REX_GUEST_HOOK(0x82234FA8u, D3D_CDevice_AddCallsToPrimaryBufferHook)

// ---- always-logging wrappers ----

void GraphicsDeviceSetupHook(PPCContext& ctx, uint8_t* base) {
  const uint32_t hit = corvane_debug::RecordHookHit(4, ctx);
  const bool log = kDefaultRule.Passes(hit);
  if (log) {
    rex::LogInfo("core", "Corvane boot present B enter #{} lr={:08X} r3={:08X} r4={:08X} r5={:08X}", hit,
                 uint32_t(ctx.lr), uint32_t(ctx.r3), uint32_t(ctx.r4), uint32_t(ctx.r5));
  }
  RunBody(ctx, base, 0x82131088u);
  if (log) {
    rex::LogInfo("core", "Corvane boot present B exit #{} result={:08X} lr={:08X}", hit, uint32_t(ctx.r3),
                 uint32_t(ctx.lr));
  }
}
REX_GUEST_HOOK(0x82131088u, GraphicsDeviceSetupHook)

void SwapNotifyHook(PPCContext& ctx, uint8_t* base) {
  const uint32_t n = g_swap_notify.fetch_add(1) + 1;
  if (n <= 8) {
    rex::LogWarn("core", "Corvane swap-notify ENTER #{} r3={:08X} r4={:08X}", n, uint32_t(ctx.r3),
                 uint32_t(ctx.r4));
  }
  RunBody(ctx, base, 0x82233568u);
  const uint32_t now = g_swap_notify.load();
  if (now <= 8) rex::LogWarn("core", "Corvane swap-notify EXIT  #{}", now);
}
REX_GUEST_HOOK(0x82233568u, SwapNotifyHook)

// ---- boot trace ----

void D3D_InterruptCallbackHook(PPCContext& ctx, uint8_t* base) {
  constexpr uint32_t kBody = 0x822346A0u;
  corvane_debug::RecordHookHit(0, ctx);
  const uint32_t source = uint32_t(ctx.r3);
  if (!BootTraceOn() || source > 1) {
    RunBody(ctx, base, kBody);
    return;
  }
  if (source == 1) {
    const uint32_t n = g_isr_source1.fetch_add(1) + 1;
    const uint32_t pending_record = Word(base, uint32_t(ctx.r4) + 11028);
    const bool has_record = pending_record != 0;
    const uint32_t callback = has_record ? Word(base, pending_record + 16) : 0;
    const uint32_t context = has_record ? Word(base, pending_record + 20) : 0;
    const uint32_t pending_before = Field(base, pending_record, 0);
    const uint32_t latch_before = Word(base, kInterruptLatch);
    RunBody(ctx, base, kBody);
    const uint32_t latch_after = Word(base, kInterruptLatch);
    const uint32_t pending_after = Field(base, pending_record, 0);
    if (n < 7 || n % 100000 == 0 || latch_after != latch_before) {
      rex::LogWarn("core", "Corvane ISR source-1 #{}: callback={:08X} ctx={:08X} pending {:08X}->{:08X}{} latch {:08X}->{:08X}",
                   n, callback, context, pending_before, pending_after,
                   pending_after == pending_before ? "  << NO-OP CLEAR" : "", latch_before, latch_after);
      if (callback == kXpsCallback && context != 0) {
        rex::LogWarn("core", "Corvane xps-ctx @{:08X}: {}", context, Words(base, context, 24));
      }
    }
    return;
  }
  const uint32_t n = g_isr_source0.fetch_add(1) + 1;
  const uint32_t latch_before = Word(base, kInterruptLatch);
  RunBody(ctx, base, kBody);
  const uint32_t latch_after = Word(base, kInterruptLatch);
  if (latch_after != latch_before) {
    const uint32_t changes = g_latch_changes.fetch_add(1) + 1;
    if (changes <= 60) {
      rex::LogWarn("core", "Corvane ISR source-0 #{}: latch {:08X}->{:08X}  << VBLANK PATH CLEARED", n,
                   latch_before, latch_after);
    }
  }
}
REX_GUEST_HOOK(0x822346A0u, D3D_InterruptCallbackHook)

void XpsPlayLog(uint8_t* base, const char* tag, uint64_t n, uint32_t wrk, uint32_t ply) {
  rex::LogWarn("core",
               "Corvane xps-play {} #{}: wrk={:08X} cpu={} prod={} cons={} slots {:08X} {:08X} {:08X} {:08X} | "
               "ply={:08X} kick[+56]={:08X} plays[+60]={} [+64]={:08X} [+72]={:08X} nest[+100]={} "
               "mask[+356]={:08X} flags[+360]={:08X} cb[+16]={:08X} resume[+36]={:08X}",
               tag, n, wrk, Field(base, wrk, 4), Field(base, wrk, 84), Field(base, wrk, 88), Field(base, wrk, 92),
               Field(base, wrk, 96), Field(base, wrk, 100), Field(base, wrk, 104), ply, Field(base, ply, 56),
               Field(base, ply, 60), Field(base, ply, 64), Field(base, ply, 72), Field(base, ply, 100),
               Field(base, ply, 356), Field(base, ply, 360), Field(base, ply, 16), Field(base, ply, 36));
}

void XpsPlayHook(PPCContext& ctx, uint8_t* base) {
  constexpr uint32_t kBody = 0x8223CCA8u;
  if (!BootTraceOn()) {
    RunBody(ctx, base, kBody);
    return;
  }
  const uint64_t n = g_xps_play.fetch_add(1) + 1;
  const uint32_t wrk = uint32_t(ctx.r3);
  const uint32_t ply = Field(base, wrk, 0);
  if (n <= 24 || n % 100000 == 0) {
    XpsPlayLog(base, "enter", n, wrk, ply);
    RunBody(ctx, base, kBody);
    XpsPlayLog(base, "exit ", n, wrk, ply);
  } else {
    RunBody(ctx, base, kBody);
  }
}
REX_GUEST_HOOK(0x8223CCA8u, XpsPlayHook)

void XpsEndHook(PPCContext& ctx, uint8_t* base) {
  constexpr uint32_t kBody = 0x8223BFE0u;
  if (!BootTraceOn()) {
    RunBody(ctx, base, kBody);
    return;
  }
  const uint64_t n = g_xps_end.fetch_add(1) + 1;
  const uint32_t ply = uint32_t(ctx.r3);
  const uint32_t end = uint32_t(ctx.r5);
  if (n <= 24 || n % 100000 == 0) {
    rex::LogWarn("core",
                 "Corvane xps-end enter #{}: ply={:08X} end@{:08X}={:08X} plays[+60]={} kick[+56]={:08X} "
                 "[+64]={:08X} [+72]={:08X}",
                 n, ply, end, Field(base, end, 0), Field(base, ply, 60), Field(base, ply, 56), Field(base, ply, 64),
                 Field(base, ply, 72));
    RunBody(ctx, base, kBody);
    rex::LogWarn("core", "Corvane xps-end exit  #{}: result={:08X} end-word now {:08X} plays[+60]={}", n,
                 uint32_t(ctx.r3), Field(base, end, 0), Field(base, ply, 60));
  } else {
    RunBody(ctx, base, kBody);
  }
}
REX_GUEST_HOOK(0x8223BFE0u, XpsEndHook)

void PresentWaitHook(PPCContext& ctx, uint8_t* base) {
  constexpr uint32_t kBody = 0x822337C0u;
  if (!BootTraceOn()) {
    RunBody(ctx, base, kBody);
    return;
  }
  const uint32_t device = uint32_t(ctx.r3);
  const uint32_t queue = uint32_t(ctx.r4);
  RunBody(ctx, base, kBody);
  const uint32_t submitted = Field(base, queue, 4);
  const uint32_t outstanding = Field(base, queue, 8);
  const uint32_t vblanks = Field(base, device, 16824);
  const uint32_t head = Field(base, device, 16980);
  const uint32_t tail = Field(base, device, 16984);
  if (outstanding == g_last_outstanding.load() && vblanks / 60 == g_last_vblanks.load() / 60) return;
  g_last_outstanding.store(outstanding);
  g_last_vblanks.store(vblanks);
  rex::LogWarn("core", "Corvane present-wait: submitted={} outstanding={} guest-vblanks={} queue head={} tail={} (device {:08X})",
               submitted, outstanding, vblanks, head, tail, device);
}
REX_GUEST_HOOK(0x822337C0u, PresentWaitHook)

void RingWaitPollHook(PPCContext& ctx, uint8_t* base) {
  constexpr uint32_t kBody = 0x82228FB0u;
  if (!BootTraceOn()) {
    RunBody(ctx, base, kBody);
    return;
  }
  const uint64_t n = g_ring_wait.fetch_add(1) + 1;
  if (n < 5 || n % 1000000 == 0) {
    const uint32_t it = uint32_t(ctx.r3);
    rex::LogWarn("core", "Corvane ring-wait poll #{}: it={:08X} [0]={:08X} [4]={:08X} [8]={:08X} [12]={:08X} [16]={:08X}",
                 n, it, Field(base, it, 0), Field(base, it, 4), Field(base, it, 8), Field(base, it, 12),
                 Field(base, it, 16));
  }
  RunBody(ctx, base, kBody);
  const uint64_t now = g_ring_wait.load();
  if (now <= 4) rex::LogWarn("core", "Corvane ring-wait poll #{} result={:08X}", now, uint32_t(ctx.r3));
}
REX_GUEST_HOOK(0x82228FB0u, RingWaitPollHook)

void RingRangeWaitHook(PPCContext& ctx, uint8_t* base) {
  constexpr uint32_t kBody = 0x82234418u;
  constexpr uint64_t kLogSpacing = 500'000'000;
  if (!BootTraceOn()) {
    RunBody(ctx, base, kBody);
    return;
  }
  const uint32_t device = uint32_t(ctx.r3);
  const uint32_t start = uint32_t(ctx.r4);
  const uint32_t size = uint32_t(ctx.r5);
  const uint32_t reader_record = Word(base, device + 11024);
  const uint32_t reader = Field(base, reader_record, 60);
  const uint32_t end = (start + size) & Word(base, device + 15176);
  const uint64_t tick = rex::chrono::Clock::QueryHostTickCount();
  const bool wrapped = start >= end;
  const bool waits = wrapped ? (start < reader || reader <= end) : (start < reader && reader <= end);
  if (!waits || !(g_ring_range.load() < 8 || tick - g_ring_range_tick.load() > kLogSpacing)) {
    RunBody(ctx, base, kBody);
    return;
  }
  const uint32_t n = g_ring_range.fetch_add(1) + 1;
  g_ring_range_tick.store(tick);
  rex::LogWarn("core", "Corvane ring-range WAITING #{}: start={:08X} size={:08X} end={:08X} reader={:08X}{}", n,
               start, size, end, reader, wrapped ? " (WRAPPED)" : "");
  RunBody(ctx, base, kBody);
  rex::LogWarn("core", "Corvane ring-range WAITING #{} satisfied, reader now {:08X}", n,
               Field(base, reader_record, 60));
}
REX_GUEST_HOOK(0x82234418u, RingRangeWaitHook)

void D3D_CDevice_KickOffHook(PPCContext& ctx, uint8_t* base) {
  constexpr uint32_t kBody = 0x82235B20u;
  const uint32_t hit = corvane_debug::RecordHookHit(8, ctx);
  if (kDefaultRule.Passes(hit)) LogGuestCall("sub_82235B20", hit, ctx);
  if (!BootTraceOn() || hit >= 40) {
    RunBody(ctx, base, kBody);
    return;
  }
  const uint32_t device = uint32_t(ctx.r3);
  rex::LogWarn("core", "Corvane KickOff enter #{} r4={:02X} fence={:08X}", hit, uint32_t(ctx.r4),
               Word(base, kFenceSlots));
  RunBody(ctx, base, kBody);
  rex::LogWarn("core", "Corvane KickOff exit #{} fence={:08X}", hit, Word(base, kFenceSlots));
  DumpRingCursors(base, "kickoff");
  const uint32_t block = Word(base, device + 11024);
  rex::LogWarn("core", "Corvane kick-block #{}: [dev+11024]={:08X} -> {}", hit, block, Words(base, block, 16));
}
REX_GUEST_HOOK(0x82235B20u, D3D_CDevice_KickOffHook)

namespace detail {
void ResetBootHooks() {
  g_boot_trace.store(-1);
  for (auto* c : {&g_isr_source1, &g_isr_source0, &g_latch_changes, &g_swap_notify, &g_ring_range}) c->store(0);
  for (auto* c : {&g_xps_play, &g_xps_end, &g_ring_wait, &g_ring_range_tick}) c->store(0);
  g_last_outstanding.store(0xFFFFFFFFu);
  g_last_vblanks.store(0xFFFFFFFFu);
}
}  // namespace detail

}  // namespace stubs
