// Hooks that watch the graphics start-up and the platform's Direct3D ring, present and interrupt
// machinery without changing what the guest does: census wrappers, two wrappers that always log
// their first calls, and the boot trace switched on by KV_TRACE_BOOT.

#include <atomic>
#include <string>

#include "corvane_debug/addresses.h"
#include "guest/imports.h"
#include "internal.h"
#include "rex/chrono.h"
#include "rex/env.h"
#include "rex/guest_access.h"
#include "rex/guest_range.h"
#include "rex/logging.h"
#include "stubs/hooks.h"

namespace stubs {
namespace {

// Guest words the boot trace reads as they stand.
constexpr uint32_t kWriteBackPointer = 0xA5704490u;
// Taken as offsets from 0xA5701980, this word and the next two lie at +11032, +11036 and +11040,
// and kWriteBackPointer at +11024, the same offset the kick-off and ring-range traces add to the
// device in r3. The addresses are fixed, so DumpRingCursors reads these words whatever device the
// traced call was given.
constexpr uint32_t kRingWord11032 = 0xA5704498u;
constexpr uint32_t kRingCursor = 0xA570449Cu;
constexpr uint32_t kRingWord11040 = 0xA57044A0u;
// First of the 16 consecutive words DumpRingCursors prints. KickOffTrace also prints this first
// word alone, before and after the call, as its fence value.
constexpr uint32_t kFenceSlots = 0xA5707920u;
// InterruptTrace reads this word on both sides of the interrupt routine to tell whether that one
// call changed it.
constexpr uint32_t kInterruptLatch = 0xB0090044u;
// Printed for a word behind a null or unreadable pointer: nothing was read.
constexpr uint32_t kNotRead = 0xDEADDEADu;

// Counters; a lost increment between threads only shifts which calls are logged.
rex::env::OnceSwitch g_boot_trace;
// The counters are bumped with fetch_add(1) + 1, so the numbers in the log start at 1.
std::atomic<uint32_t> g_isr_source1{0};
std::atomic<uint32_t> g_isr_source0{0};
std::atomic<uint32_t> g_latch_changes{0};
std::atomic<uint64_t> g_xps_play{0};
std::atomic<uint64_t> g_xps_end{0};
std::atomic<uint32_t> g_swap_notify{0};
std::atomic<uint64_t> g_ring_wait{0};
// Counts the waits that were logged, not the calls: RingRangeWaitTrace raises it only after
// deciding to print.
std::atomic<uint32_t> g_ring_range{0};
std::atomic<uint64_t> g_ring_range_tick{0};
// This value and g_last_vblanks are what PresentWaitTrace printed last. All ones stands for
// nothing printed yet, so the first ordinary reading counts as a change.
std::atomic<uint32_t> g_last_outstanding{0xFFFFFFFFu};
std::atomic<uint32_t> g_last_vblanks{0xFFFFFFFFu};

// The word at a guest address, or kNotRead when it is not readable guest memory.
uint32_t Word(uint8_t* base, uint32_t address) {
  // The range check comes before the load, so a trace can follow a stale or garbage pointer and
  // still print something. A guest word that really holds 0xDEADDEAD looks the same in the log as
  // an unread one.
  return rex::GuestRangeAccessible(address, 4) ? rex::Load32(base, address) : kNotRead;
}
// The word at a pointer + offset; kNotRead when the pointer is 0.
uint32_t Field(uint8_t* base, uint32_t pointer, uint32_t offset) {
  // The null test has to look at the pointer itself: once the offset is added, a null pointer
  // becomes a small nonzero address that Word would judge by its range alone.
  return pointer == 0 ? kNotRead : Word(base, pointer + offset);
}
// "{:08X} " for each of `count` words from the address, joined.
std::string Words(uint8_t* base, uint32_t address, uint32_t count) {
  std::string out;
  // Each word is checked separately, so a block that runs into unreadable memory still shows its
  // readable part, with kNotRead in the other places.
  for (uint32_t i = 0; i < count; ++i) out += fmt::format("{:08X} ", Word(base, address + 4 * i));
  return out;
}

}  // namespace

bool BootTraceOn() {
  return g_boot_trace.On([] {
    // On when set to anything whose first character is not '0'.
    const auto value = rex::env::Text("KV_TRACE_BOOT");
    // Only the first character counts: "1" and "off" both switch the trace on, while an unset
    // variable, an empty value, "0" and "01" leave it off.
    return value && !value->empty() && value->front() != '0';
  });
}

// Tests the switch itself, so a caller outside the boot-trace wrappers may call it without asking
// first. It only reads guest memory; the tag tells apart the places it was called from.
void DumpRingCursors(uint8_t* base, const char* tag) {
  if (!BootTraceOn()) return;
  const uint32_t wb_pointer = Word(base, kWriteBackPointer);
  // Follows the pointer just read, so the log shows both the pointer and the word behind it; a
  // null pointer prints as kNotRead.
  const uint32_t wb = Field(base, wb_pointer, 0);
  rex::LogWarn("core", "Corvane ring-cursors[{}]: wb_ptr={:08X} *wb={:08X} cursor={:08X} +11040={:08X} +11032={:08X}",
               tag, wb_pointer, wb, Word(base, kRingCursor), Word(base, kRingWord11040),
               Word(base, kRingWord11032));
  rex::LogWarn("core", "Corvane fence-slots @A5707920: {}", Words(base, kFenceSlots, 16));
}

// ---- census wrappers ----

namespace game = corvane_debug::game;

// A wrapper with no work of its own needs just a row here: the hook's name, the guest address and
// the template that handles the call. Wrappers with their own bodies are bound further down, after
// the functions they name.
STUBS_HOOK(XmaDecoderHook, guest::kXmaDecoderContextRoutine, CensusBefore)
STUBS_HOOK(PresentFrameHook, game::kPresentFrame, CensusBefore)
STUBS_HOOK(D3D_WorkerThreadHook, guest::kD3D_WorkerThread, CensusBefore)
STUBS_HOOK(D3DDevice_SynchronizeToPresentationIntervalHook, guest::kD3DDevice_SynchronizeToPresentationInterval,
           CensusBefore)
STUBS_HOOK(D3D_CDevice_BeginRingBigHook, guest::kD3D_CDevice_BeginRingBig, CensusBefore)
STUBS_HOOK(DeviceInitHook, guest::kD3DDeviceInitialization, CensusAfter)
STUBS_HOOK(D3DDevice_SetRenderState_PresentIntervalHook, guest::kD3DDevice_SetRenderState_PresentInterval, CensusAfter)
STUBS_HOOK(StateBHook, guest::kD3DDeviceRenderStateB, CensusAfter)
STUBS_HOOK(D3DDevice_SetRenderState_HalfPixelOffsetHook, guest::kD3DDevice_SetRenderState_HalfPixelOffset, CensusAfter)
STUBS_HOOK(BackbufferHook, guest::kD3DDeviceBackbuffer, CensusAfter)
STUBS_HOOK(SceneSetupHook, guest::kD3DDeviceSceneSetup, CensusAfter)
STUBS_HOOK(DeviceStateBitsSetHook, game::kDeviceStateBitsSet, CensusAfter)
STUBS_HOOK(D3DDevice_SetShaderGPRAllocationHook, guest::kD3DDevice_SetShaderGPRAllocation, CensusAfter)
STUBS_HOOK(CrtStreamRoutineAHook, guest::kCrtStreamRoutineA, CensusBefore)
STUBS_HOOK(CrtStreamRoutineBHook, guest::kCrtStreamRoutineB, CensusBefore)
STUBS_HOOK(GateFlagHook, guest::kShaderCompilerGateFlag, CensusAround)
STUBS_HOOK(BlockPoolInitHook, game::kBlockPoolInit, CensusAround)
STUBS_HOOK(GlInitializeHook, game::kGlInitialize, CensusAround)
STUBS_HOOK(DeviceStateBitsClearHook, game::kDeviceStateBitsClear, CensusAfter)
STUBS_HOOK(D3DDevice_CreateSurfaceHook, guest::kD3DDevice_CreateSurface, CensusAfter)
STUBS_HOOK(D3DDevice_CreateTextureHook, guest::kD3DDevice_CreateTexture, CensusAfter)
STUBS_HOOK(BootBindHook, guest::kD3DBootBind, CensusAfter)
STUBS_HOOK(D3DDevice_SetDepthStencilSurfaceHook, guest::kD3DDevice_SetDepthStencilSurface, CensusAfter)
STUBS_HOOK(GlScissorHook, game::kGlScissor, CensusAfter)
STUBS_HOOK(BootAllocAHook, guest::kD3DResourceAllocA, CensusAfter)
STUBS_HOOK(BootClearAHook, guest::kD3DResourceClearA, CensusAfter)
STUBS_HOOK(BootUnlockAHook, guest::kD3DResourceUnlockA, CensusAfter)
STUBS_HOOK(BootAllocBHook, guest::kD3DResourceAllocB, CensusAfter)
STUBS_HOOK(BootClearBHook, guest::kD3DResourceClearB, CensusAfter)
STUBS_HOOK(BootUnlockBHook, guest::kD3DResourceUnlockB, CensusAfter)
STUBS_HOOK(BootObjectHook, game::kGlMatrixStacksInit, CensusAfter)
STUBS_HOOK(BootUiAHook, game::kGlRenderStateDefaults, CensusAfter)
STUBS_HOOK(EmptyFunctionHook, game::kEmptyDebugMessage, CensusAfter)
STUBS_HOOK(BootUiCHook, game::kGlArrayStateDefaults, CensusAfter)
STUBS_HOOK(BootUiDHook, game::kGlSmallVertexBufferInit, CensusAfter)
STUBS_HOOK(BootUiFHook, game::kGlScratchBlockInit, CensusAround)
STUBS_HOOK(BootUiGHook, game::kGlDeviceTableInit, CensusAround)
STUBS_HOOK(ShaderProfileVertexHook, guest::kShaderProfileVertex, CensusAfter)
STUBS_HOOK(ShaderProfilePixelHook, guest::kShaderProfilePixel, CensusAfter)

STUBS_HOOK(D3D_CDevice_AddCallsToPrimaryBufferHook, guest::kD3D_CDevice_AddCallsToPrimaryBuffer, Forward)

// ---- always-logging wrappers ----

namespace {

template <uint32_t Address>
void GraphicsDeviceSetupHook(PPCContext& ctx, uint8_t* base) {
  const uint32_t hit = corvane_debug::RecordHookHit(Address, ctx);
  // Decided once, before the call, so an enter line is always followed by its exit line with the
  // same hit number.
  const bool log = kDefaultRule.Passes(hit);
  if (log) {
    rex::LogInfo("core", "Corvane boot present B enter #{} lr={:08X} r3={:08X} r4={:08X} r5={:08X}", hit,
                 uint32_t(ctx.lr), uint32_t(ctx.r3), uint32_t(ctx.r4), uint32_t(ctx.r5));
  }
  // Runs the replaced routine on the same context. Afterwards r3 holds its result rather than the
  // first argument, which is why the arguments are logged before this point.
  rex::CallReplaced(ctx, base, Address);
  if (log) {
    rex::LogInfo("core", "Corvane boot present B exit #{} result={:08X} lr={:08X}", hit, uint32_t(ctx.r3),
                 uint32_t(ctx.lr));
  }
}

// Does not consult KV_TRACE_BOOT: the first eight calls are logged in every run, and the body runs
// exactly once whether or not anything is printed.
void SwapNotify(PPCContext& ctx, uint8_t* base, Body body) {
  const uint32_t n = g_swap_notify.fetch_add(1) + 1;
  if (n <= 8) {
    rex::LogWarn("core", "Corvane swap-notify ENTER #{} r3={:08X} r4={:08X}", n, uint32_t(ctx.r3),
                 uint32_t(ctx.r4));
  }
  body(ctx, base);
  const uint32_t now = g_swap_notify.load();
  if (now <= 8) rex::LogWarn("core", "Corvane swap-notify EXIT  #{}", now);
}

// ---- boot trace ----

// What a boot-trace wrapper counts in the census whether or not the switch is on.
enum class BootCensus { kNone, kRecord, kRecordAndLog };
// The work of a boot-trace wrapper while the switch is on: it runs the body once itself. `hit` is the
// census hit number (0 when the wrapper does not count).
using BootTraceWork = void (*)(PPCContext& ctx, uint8_t* base, Body body, uint32_t hit);

// Every boot-trace wrapper: its census count first, then with KV_TRACE_BOOT off only the body, with
// it on the wrapper's own work.
template <uint32_t Address, BootTraceWork Trace, BootCensus Census = BootCensus::kNone>
void BootTraced(PPCContext& ctx, uint8_t* base) {
  // Stays 0 for wrappers with BootCensus::kNone, so a Trace function that limits its output by hit
  // needs one of the counting modes.
  uint32_t hit = 0;
  if constexpr (Census == BootCensus::kRecord) hit = corvane_debug::RecordHookHit(Address, ctx);
  if constexpr (Census == BootCensus::kRecordAndLog) hit = CountAndLog(Address, kv_guest_mem::SubName<Address>(), ctx);
  // The count above comes before this test, so census numbers are the same with the trace on or
  // off. From here exactly one path runs the body: CallReplaced here, or Trace below, which must
  // call it once on each of its own paths.
  if (!BootTraceOn()) {
    rex::CallReplaced(ctx, base, Address);
    return;
  }
  Trace(ctx, base, Body(Address), hit);
}

// Splits on the interrupt source in r3: source 1 reports the pending record and its callback,
// source 0 reports only changes of the latch, and higher values go straight to the body uncounted.
void InterruptTrace(PPCContext& ctx, uint8_t* base, Body body, uint32_t) {
  const uint32_t source = uint32_t(ctx.r3);
  if (source > 1) {
    body(ctx, base);
    return;
  }
  if (source == 1) {
    const uint32_t n = g_isr_source1.fetch_add(1) + 1;
    // The record's address, callback and context are read before the body, so the log describes
    // the record this interrupt started with even if the routine changes the device's pointer to
    // it.
    const uint32_t pending_record = Word(base, uint32_t(ctx.r4) + 11028);
    const bool has_record = pending_record != 0;
    const uint32_t callback = has_record ? Word(base, pending_record + 16) : 0;
    const uint32_t context = has_record ? Word(base, pending_record + 20) : 0;
    const uint32_t pending_before = Field(base, pending_record, 0);
    const uint32_t latch_before = Word(base, kInterruptLatch);
    body(ctx, base);
    const uint32_t latch_after = Word(base, kInterruptLatch);
    // Reads through the address saved before the call, so the before and after values come from
    // the same record.
    const uint32_t pending_after = Field(base, pending_record, 0);
    // Prints the first six calls, every 100000th, and any call during which the latch changed,
    // however late it comes.
    if (n < 7 || n % 100000 == 0 || latch_after != latch_before) {
      rex::LogWarn("core", "Corvane ISR source-1 #{}: callback={:08X} ctx={:08X} pending {:08X}->{:08X}{} latch {:08X}->{:08X}",
                   n, callback, context, pending_before, pending_after,
                   pending_after == pending_before ? "  << NO-OP CLEAR" : "", latch_before, latch_after);
      // The context is dumped only when the callback is this known routine: 24 words, or 96 bytes,
      // starting at the context address.
      if (callback == guest::kD3DXpsInterruptCallback && context != 0) {
        rex::LogWarn("core", "Corvane xps-ctx @{:08X}: {}", context, Words(base, context, 24));
      }
    }
    return;
  }
  // Counts every source-0 interrupt, though a line appears only when the latch changed, so gaps
  // between logged numbers are the interrupts that left it alone.
  const uint32_t n = g_isr_source0.fetch_add(1) + 1;
  const uint32_t latch_before = Word(base, kInterruptLatch);
  body(ctx, base);
  const uint32_t latch_after = Word(base, kInterruptLatch);
  if (latch_after != latch_before) {
    const uint32_t changes = g_latch_changes.fetch_add(1) + 1;
    // Changes are counted without limit but only the first 60 are printed; the 61st raises the
    // counter silently.
    if (changes <= 60) {
      rex::LogWarn("core", "Corvane ISR source-0 #{}: latch {:08X}->{:08X}  << VBLANK PATH CLEARED", n,
                   latch_before, latch_after);
    }
  }
}

// Reads every field at the moment of the call, so an enter and exit pair from XpsPlayTrace shows
// what the body changed. Null wrk or ply pointers print kNotRead in their fields.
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

void XpsPlayTrace(PPCContext& ctx, uint8_t* base, Body body, uint32_t) {
  const uint64_t n = g_xps_play.fetch_add(1) + 1;
  const uint32_t wrk = uint32_t(ctx.r3);
  // Fetched once and passed to both log calls, so the exit line describes the same ply record even
  // if the body overwrites the first word of wrk.
  const uint32_t ply = Field(base, wrk, 0);
  // Logs calls 1 to 24 and then every 100000th. The extra guest reads are made only for those
  // calls; the others pay for the counter and one field read.
  if (n <= 24 || n % 100000 == 0) {
    XpsPlayLog(base, "enter", n, wrk, ply);
    body(ctx, base);
    XpsPlayLog(base, "exit ", n, wrk, ply);
  } else {
    body(ctx, base);
  }
}

void XpsEndTrace(PPCContext& ctx, uint8_t* base, Body body, uint32_t) {
  const uint64_t n = g_xps_end.fetch_add(1) + 1;
  const uint32_t ply = uint32_t(ctx.r3);
  // r5 is the address of a word, not its value. It is saved here so the same word can be read
  // again after the body, when the argument registers may have been reused.
  const uint32_t end = uint32_t(ctx.r5);
  if (n <= 24 || n % 100000 == 0) {
    rex::LogWarn("core",
                 "Corvane xps-end enter #{}: ply={:08X} end@{:08X}={:08X} plays[+60]={} kick[+56]={:08X} "
                 "[+64]={:08X} [+72]={:08X}",
                 n, ply, end, Field(base, end, 0), Field(base, ply, 60), Field(base, ply, 56), Field(base, ply, 64),
                 Field(base, ply, 72));
    body(ctx, base);
    rex::LogWarn("core", "Corvane xps-end exit  #{}: result={:08X} end-word now {:08X} plays[+60]={}", n,
                 uint32_t(ctx.r3), Field(base, end, 0), Field(base, ply, 60));
  } else {
    body(ctx, base);
  }
}

void PresentWaitTrace(PPCContext& ctx, uint8_t* base, Body body, uint32_t) {
  const uint32_t device = uint32_t(ctx.r3);
  const uint32_t queue = uint32_t(ctx.r4);
  // The body runs first and the queue is read afterwards, so the line shows the state the wait
  // left behind. Device and queue are saved above because r3 and r4 need not survive the call.
  body(ctx, base);
  const uint32_t submitted = Field(base, queue, 4);
  const uint32_t outstanding = Field(base, queue, 8);
  const uint32_t vblanks = Field(base, device, 16824);
  const uint32_t head = Field(base, device, 16980);
  const uint32_t tail = Field(base, device, 16984);
  // Stays quiet unless the outstanding value changed or the vblank count entered another block of
  // 60. With outstanding unchanged, going from 118 to 119 prints nothing (both give 1), while 119
  // to 120 prints (1 becomes 2).
  if (outstanding == g_last_outstanding.load() && vblanks / 60 == g_last_vblanks.load() / 60) return;
  g_last_outstanding.store(outstanding);
  g_last_vblanks.store(vblanks);
  rex::LogWarn("core", "Corvane present-wait: submitted={} outstanding={} guest-vblanks={} queue head={} tail={} (device {:08X})",
               submitted, outstanding, vblanks, head, tail, device);
}

void RingWaitPollTrace(PPCContext& ctx, uint8_t* base, Body body, uint32_t) {
  const uint64_t n = g_ring_wait.fetch_add(1) + 1;
  // Logs the first four polls and then every millionth. The five words are read before the body
  // because r3 holds the result afterwards.
  if (n < 5 || n % 1000000 == 0) {
    const uint32_t it = uint32_t(ctx.r3);
    rex::LogWarn("core", "Corvane ring-wait poll #{}: it={:08X} [0]={:08X} [4]={:08X} [8]={:08X} [12]={:08X} [16]={:08X}",
                 n, it, Field(base, it, 0), Field(base, it, 4), Field(base, it, 8), Field(base, it, 12),
                 Field(base, it, 16));
  }
  body(ctx, base);
  const uint64_t now = g_ring_wait.load();
  if (now <= 4) rex::LogWarn("core", "Corvane ring-wait poll #{} result={:08X}", now, uint32_t(ctx.r3));
}

void RingRangeWaitTrace(PPCContext& ctx, uint8_t* base, Body body, uint32_t) {
  // Compared with a difference of host ticks, so it is in the unit of QueryHostTickCount.
  constexpr uint64_t kLogSpacing = 500'000'000;
  const uint32_t device = uint32_t(ctx.r3);
  const uint32_t start = uint32_t(ctx.r4);
  const uint32_t size = uint32_t(ctx.r5);
  const uint32_t reader_record = Word(base, device + 11024);
  const uint32_t reader = Field(base, reader_record, 60);
  // The mask from the device folds the end back into the ring. With mask 0xFFF, start 0xF00 and
  // size 0x200, the sum 0x1100 becomes 0x100.
  const uint32_t end = (start + size) & Word(base, device + 15176);
  const uint64_t tick = rex::chrono::Clock::QueryHostTickCount();
  const bool wrapped = start >= end;
  // Tests whether the reader lies in the range after start, up to and including end. For a plain
  // range from 0x100 to 0x300, reader 0x200 waits and reader 0x100 does not. For a wrapped one
  // from 0xF00 to 0x100, readers 0xF80 and 0x080 wait, but 0x800 does not.
  const bool waits = wrapped ? (start < reader || reader <= end) : (start < reader && reader <= end);
  // The first eight waits are logged regardless of timing; later ones only when more than
  // kLogSpacing ticks have passed since the last logged wait. A call that fails either test still
  // runs the body.
  if (!waits || !(g_ring_range.load() < 8 || tick - g_ring_range_tick.load() > kLogSpacing)) {
    body(ctx, base);
    return;
  }
  const uint32_t n = g_ring_range.fetch_add(1) + 1;
  g_ring_range_tick.store(tick);
  rex::LogWarn("core", "Corvane ring-range WAITING #{}: start={:08X} size={:08X} end={:08X} reader={:08X}{}", n,
               start, size, end, reader, wrapped ? " (WRAPPED)" : "");
  body(ctx, base);
  // Reads the reader position again through the record address saved before the wait, to show how
  // far it moved while the body ran.
  rex::LogWarn("core", "Corvane ring-range WAITING #{} satisfied, reader now {:08X}", n,
               Field(base, reader_record, 60));
}

void KickOffTrace(PPCContext& ctx, uint8_t* base, Body body, uint32_t hit) {
  // Uses the census hit, which also advances with the trace off, so this wrapper has to be bound
  // with a counting BootCensus mode. From hit 40 on, only the body runs.
  if (hit >= 40) {
    body(ctx, base);
    return;
  }
  const uint32_t device = uint32_t(ctx.r3);
  rex::LogWarn("core", "Corvane KickOff enter #{} r4={:02X} fence={:08X}", hit, uint32_t(ctx.r4),
               Word(base, kFenceSlots));
  body(ctx, base);
  rex::LogWarn("core", "Corvane KickOff exit #{} fence={:08X}", hit, Word(base, kFenceSlots));
  DumpRingCursors(base, "kickoff");
  // Read after the body, so the 16 words show the block the device points at once the kick is
  // done. The device address was saved earlier because r3 may have changed.
  const uint32_t block = Word(base, device + 11024);
  rex::LogWarn("core", "Corvane kick-block #{}: [dev+11024]={:08X} -> {}", hit, block, Words(base, block, 16));
}

}  // namespace

// These rows follow the definitions because they name them. Whatever comes after the template name
// becomes its further template arguments: the function that does the work and, for BootTraced, the
// census mode, which is kNone when left out.
STUBS_HOOK(GraphicsDeviceSetupHook, game::kGraphicsDeviceSetup, GraphicsDeviceSetupHook)
STUBS_HOOK(SwapNotifyHook, guest::kD3DSwapNotify, Wrapped, &SwapNotify)
STUBS_HOOK(D3D_InterruptCallbackHook, guest::kD3D_InterruptCallback, BootTraced, &InterruptTrace, BootCensus::kRecord)
STUBS_HOOK(XpsPlayHook, guest::kD3DXpsPlay, BootTraced, &XpsPlayTrace)
STUBS_HOOK(XpsEndHook, guest::kD3DXpsEnd, BootTraced, &XpsEndTrace)
STUBS_HOOK(PresentWaitHook, guest::kD3DPresentWait, BootTraced, &PresentWaitTrace)
STUBS_HOOK(RingWaitPollHook, guest::kD3DRingWaitPoll, BootTraced, &RingWaitPollTrace)
STUBS_HOOK(RingRangeWaitHook, guest::kD3DRingRangeWait, BootTraced, &RingRangeWaitTrace)
STUBS_HOOK(D3D_CDevice_KickOffHook, guest::kD3D_CDevice_KickOff, BootTraced, &KickOffTrace, BootCensus::kRecordAndLog)

namespace detail {
// Puts the switch and every counter of this file back to their starting state, so the limits on
// first calls apply afresh. A new counter must be added here too.
void ResetBootHooks() {
  g_boot_trace.Reset();
  for (auto* c : {&g_isr_source1, &g_isr_source0, &g_latch_changes, &g_swap_notify, &g_ring_range}) c->store(0);
  // A separate loop because these are 64-bit atomics: a braced list of pointers needs one element
  // type.
  for (auto* c : {&g_xps_play, &g_xps_end, &g_ring_wait, &g_ring_range_tick}) c->store(0);
  // Back to all ones rather than 0, since 0 is a plausible reading and would let PresentWaitTrace
  // take the first call for a repeat.
  g_last_outstanding.store(0xFFFFFFFFu);
  g_last_vblanks.store(0xFFFFFFFFu);
}
}  // namespace detail

}  // namespace stubs
