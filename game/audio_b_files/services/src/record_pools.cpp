// The pools of 48-byte and extended records and the copy server, built in the file system's work
// area at start-up and torn down at its finish. No operation of the layer takes records from the
// pools or creates copy requests; the server steps whatever requests its pool hands out
// (copy_requests.cpp).
#include <utility>

#include "game/sound_b_engine/addresses.h"
#include "services_internal.h"

namespace game::audio_b_files {
namespace {

using namespace internal;

// Each module here (48-byte pool, extended pool, copy server) follows one protocol: its work-size
// function says how many bytes a configuration needs, its init checks the caller's area against
// that figure and builds inside it, and its finish undoes the build. State lives in guest memory,
// where a started word guards against a second init or an unmatched finish and another word holds
// the pool or control address. Arguments arrive in r3 upward and the result goes back in r3, 0
// meaning success. Inits raise the started word before building, because a failed init cleans up
// through the module's own finish, which refuses to run while that word is 0.
constexpr int32_t kArgument = audio_b_base::kCodeArgument, kNoMemory = audio_b_base::kCodeNoMemory;
// Largest value of a signed 32-bit word. Callers compare sizes as int32_t, so a larger total would
// turn negative there.
constexpr uint64_t kMaxArea = 0x7FFFFFFF;

void NoOp(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, sound_b_engine::addr::kSndNoOp, {0});
}
// Going through int64_t sign-extends the code across the whole register: -1 becomes
// 0xFFFFFFFFFFFFFFFF.
void Fail(PPCContext& ctx, int32_t code) { ctx.r3 = uint64_t(int64_t(code)); }

// -> bytes of a pool of `count` blocks, or -1 when it would not fit in 31 bits.
int64_t PoolBytes(PPCContext& ctx, uint8_t* base, uint32_t block, uint32_t count) {
  // Zero blocks is a valid request for zero bytes. It has to be answered here, because below a
  // size of 0 means failure. The 64-bit result leaves room for -1 beside the full unsigned 32-bit
  // range.
  if (count == 0) return 0;
  const uint32_t bytes = rex::CallGuestU32(ctx, base, addr::kSndBFixedPoolWorkSize, {block, count});
  return bytes == 0 ? -1 : int64_t(bytes);
}

// Rounds the extension up to a multiple of 8 before adding the fixed part: 0 adds 0, 1 adds 8, 8
// adds 8 and 13 adds 16. The unsigned cast keeps the + 7 from overflowing for extensions near the
// int32_t limit.
uint32_t ExtBlock(int32_t extension) { return 8 * ((uint32_t(extension) + 7) / 8) + record_pools::kExtBase; }

// A null size output is allowed: nothing is written.
void WriteSize(PPCContext& ctx, uint8_t* base, uint32_t out, int64_t bytes) {
  // Shared end of all three work-size functions: a negative count of bytes is how PoolBytes passes
  // its failure on, and only here does it become a report and a result code. The output word is
  // left untouched in that case.
  if (bytes < 0) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBReportCode,
                   {0, addr::fs_text::kPoolSmall, uint64_t(int64_t(kNoMemory))});
    return Fail(ctx, kNoMemory);
  }
  if (out != 0) rex::Store32(base, out, uint32_t(bytes));
  ctx.r3 = 0;
}

void SndBPool48WorkSize(PPCContext& ctx, uint8_t* base) {
  const int32_t count = S(ctx.r3);
  const uint32_t out = rex::Low32(ctx.r4);
  if (count < 0) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBReportCode,
                   {0, addr::fs_text::kPoolArgument, uint64_t(int64_t(kArgument))});
    return Fail(ctx, kArgument);
  }
  // A count of 0 succeeds with a size of 0, so an empty pool is a legal configuration.
  const int64_t bytes = PoolBytes(ctx, base, record_pools::kBlock48, uint32_t(count));
  WriteSize(ctx, base, out, bytes);
}

void SndBExtPoolWorkSize(PPCContext& ctx, uint8_t* base) {
  const int32_t count = S(ctx.r3), extension = S(ctx.r4);
  const uint32_t out = rex::Low32(ctx.r5);
  if (count < 0 || extension < 0) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBReportCode,
                   {0, addr::fs_text::kPoolArgument, uint64_t(int64_t(kArgument))});
    return Fail(ctx, kArgument);
  }
  // SndBExtPoolBuild must use the same ExtBlock value when it creates the pool, or the size
  // reported here would not match what is built.
  const int64_t bytes = PoolBytes(ctx, base, ExtBlock(extension), uint32_t(count));
  WriteSize(ctx, base, out, bytes);
}

// A started pool module: its started flag and its pool.
struct PoolModule {
  // Both members are guest addresses of words, not the flag and pool themselves, so one constexpr
  // descriptor per pool lets BuildPool and FinishPool serve both.
  uint32_t started, pool;
};
constexpr PoolModule kPool48{addr::kPool48Started, addr::kPool48};
constexpr PoolModule kExt{addr::kExtPoolStarted, addr::kExtPool};

// The size a pool's work-size function reports, or -1 when it fails.
int32_t Needed(PPCContext& ctx, uint8_t* base, uint32_t count, const int32_t* extension) {
  // The work-size function writes its answer through a guest address, so the output word has to
  // lie on the guest stack; a host local could not be passed. A null `extension` selects the
  // 48-byte pool, any other the extended one.
  rex::GuestStackFrame frame(ctx, base, 4);
  rex::Store32(base, frame.Local(), 0);
  const int32_t r = extension == nullptr
                        ? S(rex::CallGuest(ctx, base, addr::kSndBPool48WorkSize, {count, frame.Local()}))
                        : S(rex::CallGuest(ctx, base, addr::kSndBExtPoolWorkSize, {count, uint32_t(*extension), frame.Local()}));
  return r != 0 ? -1 : int32_t(rex::Load32(base, frame.Local()));
}

// Clears the area and creates the pool in it; false when the pool could not be made.
bool BuildPool(PPCContext& ctx, uint8_t* base, const PoolModule& m, uint32_t block, uint32_t count, uint32_t area,
               uint32_t size) {
  // Size 0 gets past the callers' check only when the needed size is 0 too, that is for a count of
  // 0. That is a success with no pool, and the pool word is not written.
  if (size == 0) return true;
  rex::CallGuest(ctx, base, ba::kSndBMemSet, {area, 0, size});
  const uint32_t pool = rex::CallGuestU32(ctx, base, addr::kSndBFixedPoolCreate, {block, count, area, size});
  // Stored even when creation failed: a 0 here makes the finish skip the destroy call.
  rex::Store32(base, m.pool, pool);
  return pool != 0;
}

void FinishPool(PPCContext& ctx, uint8_t* base, const PoolModule& m) {
  // A second finish in a row ends here with -1, since the first one cleared the flag.
  if (rex::Load32(base, m.started) == 0) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify0, {0, addr::fs_text::kPoolNotStarted});
    return Fail(ctx, -1);
  }
  // A started module may have no pool, either because its count was 0 or because its init failed
  // before creation.
  if (const uint32_t pool = rex::Load32(base, m.pool); pool != 0) {
    rex::CallGuest(ctx, base, addr::kSndBFixedPoolDestroy, {pool});
    rex::Store32(base, m.pool, 0);
  }
  // The descriptors are told apart by their pool address. Only the extended pool remembers an
  // extension, which must not outlive the pool it describes.
  if (m.pool == kExt.pool) {
    rex::Store32(base, addr::kExtPoolExtension, 0);
    NoOp(ctx, base);
  }
  rex::Store32(base, m.started, 0);
  ctx.r3 = 0;
}

void SndBPool48Finish(PPCContext& ctx, uint8_t* base) { FinishPool(ctx, base, kPool48); }
void SndBExtPoolFinish(PPCContext& ctx, uint8_t* base) { FinishPool(ctx, base, kExt); }

void SndBPool48Init(PPCContext& ctx, uint8_t* base) {
  const int32_t count = S(ctx.r3);
  const uint32_t area = rex::Low32(ctx.r4), size = rex::Low32(ctx.r5);
  if (count < 0 || area == 0) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBReportCode,
                   {0, addr::fs_text::kPoolArgument, uint64_t(int64_t(kArgument))});
    return Fail(ctx, kArgument);
  }
  if (rex::Load32(base, kPool48.started) != 0) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify0, {0, addr::fs_text::kPoolStarted});
    return Fail(ctx, -1);
  }
  // Raised before anything can fail, so that the SndBPool48Finish calls below get past their
  // started check and lower it again.
  rex::Store32(base, kPool48.started, 1);
  const int32_t needed = Needed(ctx, base, uint32_t(count), nullptr);
  // The signed comparison also turns away sizes of 0x80000000 and above, which read as negative.
  if (needed < 0 || int32_t(size) < needed) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBReportCode,
                   {0, addr::fs_text::kPoolSmall, uint64_t(int64_t(kNoMemory))});
    rex::CallGuest(ctx, base, addr::kSndBPool48Finish);
    // Set after the finish call, which leaves its own success code in r3.
    return Fail(ctx, -1);
  }
  if (!BuildPool(ctx, base, kPool48, record_pools::kBlock48, uint32_t(count), area, size)) {
    rex::CallGuest(ctx, base, addr::kSndBPool48Finish);
    return Fail(ctx, -1);
  }
  ctx.r3 = 0;
}

// The inner half of SndBExtPoolInit. It checks neither the signs of its arguments nor the started
// flag, and on failure it only returns -1; undoing the start is left to the init.
void SndBExtPoolBuild(PPCContext& ctx, uint8_t* base) {
  const int32_t count = S(ctx.r3), extension = S(ctx.r4);
  const uint32_t area = rex::Low32(ctx.r5), size = rex::Low32(ctx.r6);
  const int32_t needed = Needed(ctx, base, uint32_t(count), &extension);
  if (needed < 0 || int32_t(size) < needed) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBReportCode,
                   {0, addr::fs_text::kPoolSmall, uint64_t(int64_t(kNoMemory))});
    return Fail(ctx, -1);
  }
  // An empty pool succeeds without recording its extension.
  if (size == 0) {
    ctx.r3 = 0;
    return;
  }
  if (!BuildPool(ctx, base, kExt, ExtBlock(extension), uint32_t(count), area, size)) return Fail(ctx, -1);
  // Recorded only once the pool exists, so a failed build leaves the word alone.
  rex::Store32(base, addr::kExtPoolExtension, uint32_t(extension));
  ctx.r3 = 0;
}

void SndBExtPoolInit(PPCContext& ctx, uint8_t* base) {
  const int32_t count = S(ctx.r3), extension = S(ctx.r4);
  const uint32_t area = rex::Low32(ctx.r5), size = rex::Low32(ctx.r6);
  if (count < 0 || extension < 0 || area == 0) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBReportCode,
                   {0, addr::fs_text::kPoolArgument, uint64_t(int64_t(kArgument))});
    return Fail(ctx, kArgument);
  }
  if (rex::Load32(base, kExt.started) != 0) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify0, {0, addr::fs_text::kPoolStarted});
    return Fail(ctx, -1);
  }
  rex::Store32(base, kExt.started, 1);
  NoOp(ctx, base);
  // The result is held in `r` across the finish call and handed to the caller afterwards, so the
  // cause of the failure is not replaced by the finish's own result.
  const uint64_t r = rex::CallGuest(ctx, base, addr::kSndBExtPoolBuild, {uint32_t(count), uint32_t(extension), area, size});
  if (rex::Low32(r) != 0) rex::CallGuest(ctx, base, addr::kSndBExtPoolFinish);
  ctx.r3 = r;
}

// ---- the copy server ----

struct CopyParams {
  // Both fields travel in one 64-bit register, count in the high word and mode in the low one:
  // 0x0000000500000001 is count 5, mode 1. The count is signed so that a negative one can be
  // rejected.
  int32_t count;
  uint32_t mode;
};
CopyParams Params(uint64_t r) { return {int32_t(uint32_t(r >> 32)), uint32_t(r)}; }

void SndBCopyServerWorkSize(PPCContext& ctx, uint8_t* base) {
  const CopyParams p = Params(ctx.r3);
  const uint32_t out = rex::Low32(ctx.r4);
  // No requests need no area, whatever the mode.
  if (p.count < 0 || (p.count != 0 && p.mode > copy_server::kModeNone)) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBReportCode,
                   {0, addr::fs_text::kCopyServerArgument, uint64_t(int64_t(kArgument))});
    return Fail(ctx, kArgument);
  }
  int64_t bytes = 0;
  if (p.count != 0) {
    // This choice of block must stay in step with SndBCopyServerBuild, which starts from the plain
    // size and switches to the larger one when it makes a lock.
    const uint32_t block = p.mode == copy_server::kModeNone ? copy_server::kPlainRequestSize : copy_server::kRequestSize;
    const uint32_t extra = p.mode == copy_server::kModeThread ? copy_server::kExtraMode0 : p.mode == copy_server::kModeLock ? copy_server::kExtraMode1 : copy_server::kExtraMode2;
    bytes = PoolBytes(ctx, base, block, uint32_t(p.count));
    if (bytes >= 0) bytes += extra;
    // The sum is made in 64 bits, so it cannot wrap before this test. A pool of 0x7FFFFFF0 bytes
    // with an extra of 0x20, for example, gives 0x80000010 and is refused.
    if (bytes > int64_t(kMaxArea)) bytes = -1;
  }
  WriteSize(ctx, base, out, bytes);
}

void SndBCopyServerDestroy(PPCContext& ctx, uint8_t* base) {
  const uint32_t control = rex::Low32(ctx.r3);
  // Pairs each control-block field with the function that releases what it holds.
  const std::pair<uint32_t, uint32_t> parts[] = {{copy_server::kPool, addr::kSndBFixedPoolDestroy},
                                                 {copy_server::kThread, ba::kSndBThreadStop},
                                                 {copy_server::kEvent, ba::kSndBEventDestroy},
                                                 {copy_server::kLock, ba::kSndBLockDestroy}};
  for (const auto& [field, destroy] : parts) {
    // A zero field means the part was never made or is already gone. This lets a half-built server
    // be destroyed from any failure point, and clearing each field makes a repeated call harmless.
    if (const uint32_t part = rex::Load32(base, control + field); part != 0) {
      rex::CallGuest(ctx, base, destroy, {part});
      rex::Store32(base, control + field, 0);
    }
  }
}

// Carves the area from the front: control block, then lock, event and thread areas as the mode
// asks, then the request pool. `next` tracks the first unused byte. No size is passed in, so the
// caller must have checked the area against the work size.
void SndBCopyServerBuild(PPCContext& ctx, uint8_t* base) {
  const uint32_t out = rex::Low32(ctx.r3), area = rex::Low32(ctx.r5);
  const CopyParams p = Params(ctx.r4);
  ctx.r3 = 0;
  // No requests means no server: success, with the output word left as it was.
  if (p.count == 0) return;
  // Rounds up to 8 bytes: 0x1003 becomes 0x1008, and 0x1000 stays.
  const uint32_t control = (area + 7) & ~7u;
  // The zeroes matter to the failure path, since SndBCopyServerDestroy releases whatever is
  // nonzero in the block.
  rex::FillGuest(base, control, 0, copy_server::kControlSize);
  uint32_t next = control + copy_server::kControlSize;
  uint32_t block = copy_server::kPlainRequestSize;
  auto fail = [&] {
    rex::CallGuest(ctx, base, addr::kSndBCopyServerDestroy, {control});
    Fail(ctx, -1);
  };
  if (p.mode == copy_server::kModeThread || p.mode == copy_server::kModeLock) {
    const uint32_t lock = rex::CallGuestU32(ctx, base, ba::kSndBLockCreate, {next, copy_server::kLockAreaSize});
    // Each handle is stored before it is tested, so `fail` finds every part made so far through
    // the control block.
    rex::Store32(base, control + copy_server::kLock, lock);
    if (lock == 0) return fail();
    next += copy_server::kLockAreaSize;
    block = copy_server::kRequestSize;
  }
  if (p.mode == copy_server::kModeThread) {
    const uint32_t event = rex::CallGuestU32(ctx, base, ba::kSndBEventCreate, {next, copy_server::kEventAreaSize});
    rex::Store32(base, control + copy_server::kEvent, event);
    if (event == 0) return fail();
    next += copy_server::kEventAreaSize;
    // Words not set below stay 0, among them the thread's name, start and end callbacks and stack,
    // which SndBServerCreate fills in for its own threads.
    uint32_t params[audio_b_base::thread::kParamsSize / 4] = {};
    params[audio_b_base::thread::kWork / 4] = addr::kSndBCopyServerWork;
    params[audio_b_base::thread::kWorkArg / 4] = control;
    params[audio_b_base::thread::kIdle / 4] = addr::kSndBCopyServerIdle;
    params[audio_b_base::thread::kIdleArg / 4] = control;
    params[audio_b_base::thread::kWake / 4] = addr::kSndBCopyServerWake;
    params[audio_b_base::thread::kWakeArg / 4] = control;
    // Packs two consecutive words into one register, the lower-offset word in the high half:
    // pair(1) is params[2] above params[3].
    auto pair = [&](int i) { return (uint64_t(params[2 * i]) << 32) | params[2 * i + 1]; };
    const uint32_t thread = rex::CallGuestU32(ctx, base, ba::kSndBThreadCreate,
                                              {next, copy_server::kThreadAreaSize, pair(0), pair(1), pair(2), pair(3), pair(4), pair(5)});
    rex::Store32(base, control + copy_server::kThread, thread);
    if (thread == 0) return fail();
    next += copy_server::kThreadAreaSize;
    rex::CallGuest(ctx, base, ba::kSndBThreadSetPriority, {thread, uint64_t(int64_t(copy_server::kThreadPriority))});
    rex::CallGuest(ctx, base, ba::kSndBThreadSetAffinity, {thread, copy_server::kThreadProcessor});
  }
  // Computed again from the same block and count as in the work size. A failure becomes a pool of
  // 0 and takes the common failure path.
  const int64_t bytes = PoolBytes(ctx, base, block, uint32_t(p.count));
  const uint32_t pool = bytes < 0 ? 0
                                  : rex::CallGuestU32(ctx, base, addr::kSndBFixedPoolCreate,
                                                      {block, uint32_t(p.count), next, uint32_t(bytes)});
  rex::Store32(base, control + copy_server::kPool, pool);
  if (pool == 0) return fail();
  rex::Store32(base, control + copy_server::kCount, uint32_t(p.count));
  rex::Store32(base, control + copy_server::kMode, p.mode);
  // Published last, so a nonzero output word means a complete server. After a failed build
  // SndBCopyServerInit's finish finds 0 there and does not destroy the same control block again.
  rex::Store32(base, out, control);
  ctx.r3 = 0;
}

void SndBCopyServerFinish(PPCContext& ctx, uint8_t* base) {
  if (rex::Load32(base, addr::kCopyServerStarted) == 0) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify0, {0, addr::fs_text::kCopyServerNotStarted});
    return Fail(ctx, -1);
  }
  NoOp(ctx, base);
  // Control is 0 for a server of no requests and after a failed build; then only the started flag
  // needs clearing.
  if (const uint32_t control = rex::Load32(base, addr::kCopyServerControl); control != 0) {
    rex::CallGuest(ctx, base, addr::kSndBCopyServerDestroy, {control});
    rex::Store32(base, addr::kCopyServerControl, 0);
  }
  rex::Store32(base, addr::kCopyServerStarted, 0);
  ctx.r3 = 0;
}

void SndBCopyServerInit(PPCContext& ctx, uint8_t* base) {
  const uint64_t params = ctx.r3;
  const uint32_t area = rex::Low32(ctx.r4), size = rex::Low32(ctx.r5);
  if (rex::Load32(base, addr::kCopyServerStarted) != 0) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify0, {0, addr::fs_text::kCopyServerStarted});
    return Fail(ctx, -1);
  }
  rex::Store32(base, addr::kCopyServerStarted, 1);
  // Undoes the start, then puts the error in r3, in that order because the finish writes r3
  // itself.
  auto finish = [&](int32_t r) {
    rex::CallGuest(ctx, base, addr::kSndBCopyServerFinish);
    Fail(ctx, r);
  };
  int32_t needed = 0;
  {
    rex::GuestStackFrame frame(ctx, base, 4);
    rex::Store32(base, frame.Local(), 0);
    // The packed parameters go on unchanged, and the work-size function is also what validates
    // them; its error code is returned as it is.
    if (const int32_t r = S(rex::CallGuest(ctx, base, addr::kSndBCopyServerWorkSize, {params, frame.Local()})); r != 0) {
      return finish(r);
    }
    needed = int32_t(rex::Load32(base, frame.Local()));
  }
  // The only check of the area's size before the build. Unlike the pools' inits, this one treats a
  // short area as an argument error and returns that code.
  if (int32_t(size) < needed) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBReportCode,
                   {0, addr::fs_text::kCopyServerArgument, uint64_t(int64_t(kArgument))});
    return finish(kArgument);
  }
  NoOp(ctx, base);
  if (const int32_t r = S(rex::CallGuest(ctx, base, addr::kSndBCopyServerBuild, {addr::kCopyServerControl, params, area}));
      r != 0) {
    return finish(r);
  }
  ctx.r3 = 0;
}

// The worker steps every request its pool has handed out, under the server lock; 1 when any of
// them moved.
void SndBCopyServerWork(PPCContext& ctx, uint8_t* base) {
  const uint32_t control = rex::Low32(ctx.r3);
  // Lock is 0 in the mode that creates none, and then the requests are stepped without locking. A
  // pool of 0 makes the loop below run no turns.
  const uint32_t lock = rex::Load32(base, control + copy_server::kLock), pool = rex::Load32(base, control + copy_server::kPool);
  const int32_t count = S(rex::Load32(base, control + copy_server::kCount));
  if (lock != 0) rex::CallGuest(ctx, base, ba::kSndBLockEnter, {lock});
  bool moved = false;
  for (int32_t i = 0; pool != 0 && i < count; ++i) {
    const uint32_t request = rex::CallGuestU32(ctx, base, addr::kSndBFixedPoolGet, {pool, uint32_t(i)});
    // The step is called whatever `moved` already says, so one request's progress does not keep
    // the later ones from their turn. An index for which the pool returns 0 is skipped.
    if (request != 0 && rex::CallGuestU32(ctx, base, addr::kSndBCopyRequestStep, {request}) != 0) moved = true;
  }
  if (lock != 0) rex::CallGuest(ctx, base, ba::kSndBLockLeave, {lock});
  ctx.r3 = moved ? 1 : 0;
}

// Idle and wake get the control block as their argument and are handed out only in thread mode,
// the one mode whose control block has an event.
void SndBCopyServerIdle(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, ba::kSndBEventWait, {rex::Load32(base, rex::Low32(ctx.r3) + copy_server::kEvent)});
}
void SndBCopyServerWake(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = rex::CallGuest(ctx, base, ba::kSndBEventSignal, {rex::Load32(base, rex::Low32(ctx.r3) + copy_server::kEvent)});
}

}  // namespace

// The functions above call one another through these guest addresses instead of directly, so a new
// one needs its own entry here before CallGuest can reach it.
REX_GUEST_FUNCTION(addr::kSndBPool48WorkSize, SndBPool48WorkSize)
REX_GUEST_FUNCTION(addr::kSndBPool48Init, SndBPool48Init)
REX_GUEST_FUNCTION(addr::kSndBPool48Finish, SndBPool48Finish)
REX_GUEST_FUNCTION(addr::kSndBExtPoolWorkSize, SndBExtPoolWorkSize)
REX_GUEST_FUNCTION(addr::kSndBExtPoolInit, SndBExtPoolInit)
REX_GUEST_FUNCTION(addr::kSndBExtPoolBuild, SndBExtPoolBuild)
REX_GUEST_FUNCTION(addr::kSndBExtPoolFinish, SndBExtPoolFinish)
REX_GUEST_FUNCTION(addr::kSndBCopyServerWorkSize, SndBCopyServerWorkSize)
REX_GUEST_FUNCTION(addr::kSndBCopyServerInit, SndBCopyServerInit)
REX_GUEST_FUNCTION(addr::kSndBCopyServerBuild, SndBCopyServerBuild)
REX_GUEST_FUNCTION(addr::kSndBCopyServerFinish, SndBCopyServerFinish)
REX_GUEST_FUNCTION(addr::kSndBCopyServerDestroy, SndBCopyServerDestroy)
REX_GUEST_FUNCTION(addr::kSndBCopyServerWork, SndBCopyServerWork)
REX_GUEST_FUNCTION(addr::kSndBCopyServerIdle, SndBCopyServerIdle)
REX_GUEST_FUNCTION(addr::kSndBCopyServerWake, SndBCopyServerWake)

}  // namespace game::audio_b_files
