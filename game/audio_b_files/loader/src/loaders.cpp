// Loader handles: records of two fixed pools in the file system's work area (the user pool for
// library B's modules, the system pool for the layer's own short loads), their creation and
// destruction, the status and result queries, the close option and the stop.
#include "loader_internal.h"

namespace game::audio_b_files {
namespace {

using namespace internal;
// The pools' shared state is a handful of words at one fixed guest address, so there is a single
// set of pools and every function here reads and writes the same words.
constexpr uint32_t kPools = addr::kLoaderPools;

uint32_t Pools(const uint8_t* base, uint32_t field) { return rex::Load32(base, kPools + field); }
void SetPools(uint8_t* base, uint32_t field, uint32_t value) { rex::Store32(base, kPools + field, value); }
uint32_t Get(const uint8_t* base, uint32_t l, uint32_t field) { return rex::Load32(base, l + field); }
// The status is read atomically because other threads change it while a load runs; the plain reads
// of Get are for the other fields.
int32_t Status(uint8_t* base, uint32_t l) { return int32_t(LoadWordAtomic(base, l + loader::kStatus)); }
uint32_t Transfer(const uint8_t* base, uint32_t l) { return Get(base, l, loader::kTransferAddress); }

// Block size of a loader with its path buffer.
uint32_t RecordSize(int32_t path) { return 8 * ((uint32_t(path) + 7) / 8 + loader::kRecordSize / 8); }

// -> bytes of a pool, or -1 when it does not fit in 31 bits.
int64_t PoolBytes(PPCContext& ctx, uint8_t* base, uint32_t block, int32_t count) {
  // A count of zero is answered here, so a 0 coming back from the call below can only mean failure
  // and becomes -1.
  if (count == 0) return 0;
  const uint32_t bytes = rex::CallGuestU32(ctx, base, addr::kSndBFixedPoolWorkSize, {block, uint32_t(count)});
  return bytes == 0 ? -1 : int64_t(bytes);
}

// Counts travel as {user, system} in one register, the path capacity in another.
void SndBLoaderPoolsWorkSize(PPCContext& ctx, uint8_t* base) {
  // The upper half of r3 is the user count and the lower half the system count: 0x0000000200000003
  // asks for 2 user and 3 system loaders.
  const int32_t user = int32_t(uint32_t(ctx.r3 >> 32)), system = S(ctx.r3), path = S(ctx.r4);
  const uint32_t out = rex::Low32(ctx.r5);
  // Zero counts and a zero path capacity pass; only negative values and a null result address are
  // refused.
  if (user < 0 || system < 0 || path < 0 || out == 0) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBReportCode,
                   {0, addr::fs_text::kLoaderArgument, Signed(kArgument)});
    ctx.r3 = Signed(kArgument);
    return;
  }
  // RecordSize rounds the path buffer up to whole groups of 8 bytes: a capacity of 13 adds 8 *
  // ((13 + 7) / 8) = 16 bytes to each block.
  const int64_t a = PoolBytes(ctx, base, RecordSize(path), user), b = PoolBytes(ctx, base, RecordSize(path), system);
  // The sum is taken in 64 bits, so two pools that each fit in 31 bits cannot wrap around into a
  // small total that would pass.
  if (a < 0 || b < 0 || a + b > int64_t(loader::kMaxRange)) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBReportCode,
                   {0, addr::fs_text::kLoaderPoolsSmall, Signed(kNoMemory)});
    ctx.r3 = Signed(kNoMemory);
    return;
  }
  rex::Store32(base, out, uint32_t(a + b));
  ctx.r3 = 0;
}

// Checks the area against the work size, then carves the user pool from its start and the system
// pool from what follows. On failure it leaves what it has already stored; SndBLoaderPoolsInit
// undoes that through SndBLoaderPoolsFinish.
void SndBLoaderPoolsBuild(PPCContext& ctx, uint8_t* base) {
  const uint64_t counts = ctx.r3;
  const int32_t user = int32_t(uint32_t(counts >> 32)), system = S(counts), path = S(ctx.r4);
  uint32_t area = rex::Low32(ctx.r5);
  int32_t size = S(ctx.r6);
  // The size is taken as signed, so 0x80000000 bytes or more reads as negative and is refused.
  if (size < 0) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBReportCode,
                   {0, addr::fs_text::kLoaderArgument, Signed(kArgument)});
    ctx.r3 = Signed(kArgument);
    return;
  }
  rex::GuestStackFrame frame(ctx, base, 4);
  rex::Store32(base, frame.Local(), 0);
  const int32_t r = S(rex::CallGuest(ctx, base, addr::kSndBLoaderPoolsWorkSize, {counts, uint32_t(path), frame.Local()}));
  // An area of exactly the needed size is enough. Any failure of the size query also ends here, so
  // its own code is replaced by -1.
  if (r != 0 || size < int32_t(rex::Load32(base, frame.Local()))) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBReportCode,
                   {0, addr::fs_text::kLoaderPoolsSmall, Signed(kNoMemory)});
    ctx.r3 = Signed(-1);
    return;
  }
  ctx.r3 = 0;
  // Size 0 gets this far only when the need is 0 too, that is with both counts zero. No pool is
  // made, and SndBLoaderCreate later finds no free loader.
  if (size == 0) return;
  // The area is cleared before the pools are created in it; clearing later would erase whatever
  // their creation had written there.
  rex::CallGuest(ctx, base, audio_b_base::addr::kSndBMemSet, {area, 0, uint32_t(size)});
  const uint32_t block = RecordSize(path);
  if (user > 0) {
    // Same block size and count as in the size check above, so the split made here agrees with the
    // total that was checked.
    const uint32_t bytes = uint32_t(PoolBytes(ctx, base, block, user));
    const uint32_t pool = rex::CallGuestU32(ctx, base, addr::kSndBFixedPoolCreate, {block, uint32_t(user), area, bytes});
    // Stored before the test, so a failed creation leaves a zero field, which
    // SndBLoaderPoolsFinish skips.
    SetPools(base, loader_pools::kUser, pool);
    if (pool == 0) {
      ctx.r3 = Signed(-1);
      return;
    }
    area += bytes;
    size -= int32_t(bytes);
  }
  // The system pool receives the whole remainder, not just its own need: with needs of 1000 and
  // 600 in an area of 2000 bytes it is handed 1000.
  if (system > 0) {
    const uint32_t pool =
        rex::CallGuest(ctx, base, addr::kSndBFixedPoolCreate, {block, uint32_t(system), area, uint32_t(size)});
    SetPools(base, loader_pools::kSystem, pool);
    if (pool == 0) {
      ctx.r3 = Signed(-1);
      return;
    }
  }
  // SndBLoaderCreate copies this capacity into each new loader, so it must be the same path length
  // the blocks were sized for.
  SetPools(base, loader_pools::kPathCapacity, uint32_t(path));
  ctx.r3 = 0;
}

void SndBLoaderPoolsInit(PPCContext& ctx, uint8_t* base) {
  const uint64_t counts = ctx.r3, path = ctx.r4, area = ctx.r5, size = ctx.r6;
  if (int32_t(uint32_t(counts >> 32)) < 0 || S(counts) < 0) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBReportCode,
                   {0, addr::fs_text::kLoaderArgument, Signed(kArgument)});
    ctx.r3 = Signed(kArgument);
    return;
  }
  // A second start is refused before anything is touched, so pools already in use keep their
  // fields.
  if (Pools(base, loader_pools::kStarted) != 0) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify0, {kLevelError, addr::fs_text::kLoaderPoolsStarted});
    ctx.r3 = Signed(-1);
    return;
  }
  // The flag goes up before the build because SndBLoaderPoolsFinish, which cleans up after a
  // failed build, refuses to work while it is zero.
  SetPools(base, loader_pools::kStarted, 1);
  NoOp(ctx, base);
  const int32_t r = S(rex::CallGuest(ctx, base, addr::kSndBLoaderPoolsBuild, {counts, path, area, size}));
  if (r != 0) rex::CallGuest(ctx, base, addr::kSndBLoaderPoolsFinish);
  // The caller gets the code of the build, kept in r, and not the result of the clean-up.
  ctx.r3 = Signed(r);
}

// Undoes the start in reverse: the system pool goes before the user pool, and the started flag is
// cleared last. It also copes with a half-finished build, since fields that are zero are passed
// over.
void SndBLoaderPoolsFinish(PPCContext& ctx, uint8_t* base) {
  if (Pools(base, loader_pools::kStarted) == 0) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify0, {kLevelError, addr::fs_text::kLoaderPoolsNotStarted});
    ctx.r3 = Signed(-1);
    return;
  }
  SetPools(base, loader_pools::kPathCapacity, 0);
  for (uint32_t field : {loader_pools::kSystem, loader_pools::kUser}) {
    if (const uint32_t pool = Pools(base, field); pool != 0) {
      rex::CallGuest(ctx, base, addr::kSndBFixedPoolDestroy, {pool});
      SetPools(base, field, 0);
    }
  }
  NoOp(ctx, base);
  SetPools(base, loader_pools::kStarted, 0);
  ctx.r3 = 0;
}

// Takes a block from the pool of the wanted kind, sets up the transfer embedded in it and hands
// out the block's guest address as the handle.
void SndBLoaderCreate(PPCContext& ctx, uint8_t* base) {
  const uint32_t out = rex::Low32(ctx.r3), kind = rex::Low32(ctx.r4);
  if (out == 0) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBReportCode,
                   {0, addr::fs_text::kLoaderArgument, Signed(kArgument)});
    ctx.r3 = Signed(kArgument);
    return;
  }
  // Cleared first, so every later failure leaves the caller with a null handle.
  rex::Store32(base, out, 0);
  auto refuse = [&](uint32_t message) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify0, {kLevelError, message});
    ctx.r3 = Signed(-1);
  };
  if (Pools(base, loader_pools::kStarted) == 0) return refuse(addr::fs_text::kLoaderNotStarted);
  // Any kind other than kKindUser draws from the system pool. A pool that was never made, because
  // its count was zero, is reported just like an exhausted one.
  const uint32_t pool = Pools(base, kind == loader::kKindUser ? loader_pools::kUser : loader_pools::kSystem);
  const uint32_t l = pool == 0 ? 0 : rex::CallGuestU32(ctx, base, addr::kSndBFixedPoolAlloc, {pool, 0});
  if (l == 0) return refuse(addr::fs_text::kLoaderNoneFree);
  const uint32_t t = rex::CallGuestU32(ctx, base, addr::kSndBLoadTransferInit, {l + loader::kTransfer});
  rex::Store32(base, l + loader::kTransferAddress, t);
  // The pool and the transfer address are both recorded before the test below, because
  // SndBLoaderDestroy reads them: a zero transfer makes it skip the abort, and the pool tells it
  // where the block goes back.
  rex::Store32(base, l + loader::kPool, pool);
  if (t == 0) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBReportCode,
                   {0, addr::fs_text::kLoaderNoTransfer, Signed(kNoMemory)});
    rex::CallGuest(ctx, base, addr::kSndBLoaderDestroy, {l});
    ctx.r3 = Signed(kNoMemory);
    return;
  }
  // The path buffer lies directly behind the record in the same block, in the space RecordSize
  // added for it.
  rex::Store32(base, l + loader::kPathBuffer, l + loader::kRecordSize);
  StoreByteAtomic(base, l + loader::kCloseAtEnd, 1);
  rex::Store32(base, l + loader::kPathCapacity, Pools(base, loader_pools::kPathCapacity));
  // The observer is set, with the loader as its last argument, before the handle is handed out, so
  // the caller cannot start a load without it.
  rex::CallGuest(ctx, base, addr::kSndBLoadTransferSetObserver, {t, addr::kSndBLoaderObserve, l});
  rex::Store32(base, out, l);
  ctx.r3 = 0;
}

void SndBLoaderCreateUser(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = rex::CallGuest(ctx, base, addr::kSndBLoaderCreate, {rex::Low32(ctx.r3), loader::kKindUser});
}
void SndBLoaderCreateSystem(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = rex::CallGuest(ctx, base, addr::kSndBLoaderCreate, {rex::Low32(ctx.r3), loader::kKindSystem});
}

// On true the report is made and r3 already holds the error code, so the caller only has to
// return.
bool NullLoader(PPCContext& ctx, uint8_t* base, uint32_t l) {
  if (l != 0) return false;
  rex::CallGuest(ctx, base, audio_b_base::addr::kSndBReportCode,
                 {0, addr::fs_text::kLoaderArgument, Signed(kArgument)});
  ctx.r3 = Signed(kArgument);
  return true;
}

// Waits for the load and any running step to end, kicking the servers so that unthreaded ones make
// progress on this thread. Once the servers are gone nothing would ever end the load: the wait stops
// with one warning, and the abort below winds the transfer down here.
void WaitForLoad(PPCContext& ctx, uint8_t* base, uint32_t l, bool stop) {
  const uint32_t servers_started = addr::kSndBRequestServers + fs_servers::kStarted;
  bool warned = false;
  while (Status(base, l) == loader::kLoading) {
    if (rex::Load32(base, servers_started) == 0) {
      if (!warned)
        rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify0, {kLevelWarning, addr::fs_text::kLoaderOrphan});
      warned = true;
      break;
    }
    // Repeated on each round because SndBLoaderStop gives up with kBusy when another thread holds
    // the busy word.
    if (stop) rex::CallGuest(ctx, base, addr::kSndBLoaderStop, {l});
    rex::CallGuest(ctx, base, addr::kSndBRequestServersKick);
    rex::CallGuest(ctx, base, addr::kSndBUnpackServerKick);
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBSleep, {loader::kWaitMs});
  }
  // A status other than loading does not yet mean that no step is working on the record, so the
  // step word must reach zero before the caller may take the record apart.
  while (LoadWordAtomic(base, l + loader::kStepWord) != 0) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBSleep, {loader::kWaitMs});
  }
}

// Stops and waits out a running load, deals with a handle still held, aborts the transfer and only
// then returns the block. The order matters: once the block is back in its pool another
// SndBLoaderCreate may receive it.
void SndBLoaderDestroy(PPCContext& ctx, uint8_t* base) {
  const uint32_t l = rex::Low32(ctx.r3);
  if (NullLoader(ctx, base, l)) return;
  WaitForLoad(ctx, base, l, true);
  if (const uint32_t t = Transfer(base, l); t != 0) {
    // The extra request is made only for a handle that is not shared, with the close option on,
    // and while the transfer still reports one; SndBLoaderGetHandle gets the handle from the same
    // call.
    if (LoadByteAtomic(base, l + loader::kSharedHandle) == 0 && LoadByteAtomic(base, l + loader::kCloseAtEnd) != 0 &&
        rex::CallGuest(ctx, base, addr::kSndBInfoField4, {t}) != 0) {
      rex::CallGuest(ctx, base, addr::kSndBLoaderReadAgain, {l, 0, 0, 0, 0});
      // This wait must not stop the load, or it would cancel the request just issued.
      WaitForLoad(ctx, base, l, false);
    }
    rex::CallGuest(ctx, base, addr::kSndBLoadTransferAbort, {t});
    rex::Store32(base, l + loader::kTransferAddress, 0);
  }
  // After the loader layer's finish the pool is gone with its lock: there is nothing to give back to.
  if (const uint32_t pool = Get(base, l, loader::kPool); pool != 0 && Pools(base, loader_pools::kStarted) != 0) {
    rex::CallGuest(ctx, base, addr::kSndBFixedPoolFree, {pool, l});
  }
  ctx.r3 = 0;
}

// The element may wait in the queue of either of the load's servers, whose takers read its priority
// under the queue's lock: the word changes under both locks (no taker holds two at once).
void RaisePriority(PPCContext& ctx, uint8_t* base, uint32_t l) {
  uint32_t locks[2] = {};
  for (int i = 0; i < 2; ++i) {
    const uint32_t server = Get(base, l, i == 0 ? loader::kRequestServer : loader::kUnpackServer);
    const uint32_t queue = server == 0 ? 0 : Get(base, server, server::kQueuePtr);
    locks[i] = queue == 0 ? 0 : Get(base, queue, server::kQLock);
  }
  // When both servers' queues use one lock it must be entered only once: {A, A} becomes {A, 0},
  // and zero entries are skipped on entering and on leaving.
  if (locks[1] == locks[0]) locks[1] = 0;
  for (uint32_t lock : locks) {
    if (lock != 0) rex::CallGuest(ctx, base, audio_b_base::addr::kSndBLockEnter, {lock});
  }
  StoreWordAtomic(base, l + loader::kElementPriorityWord, loader::kStopPriority);
  // Leaves the locks in the reverse of the order in which they were entered.
  for (int i = 1; i >= 0; --i) {
    if (locks[i] != 0) rex::CallGuest(ctx, base, audio_b_base::addr::kSndBLockLeave, {locks[i]});
  }
}

// A running load is cancelled at its next step; its element jumps every queue so that the
// cancellation is not delayed behind other work.
void SndBLoaderStop(PPCContext& ctx, uint8_t* base) {
  // Does not wait for the load to end: it returns 0 while the status may still be loading, and
  // WaitForLoad does the waiting.
  const uint32_t l = rex::Low32(ctx.r3);
  if (NullLoader(ctx, base, l)) return;
  // The exchange returns the previous value, so 1 means that someone else holds the busy word. In
  // that case nothing is changed, and the word is not released here either.
  if (rex::CallGuestU32(ctx, base, addr::kSndBAtomicExchange, {l + loader::kBusy, 1}) == 1) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBReportCode, {0, addr::fs_text::kLoaderBusy, Signed(kBusy)});
    ctx.r3 = Signed(kBusy);
    return;
  }
  if (Status(base, l) == loader::kLoading) {
    rex::CallGuest(ctx, base, addr::kSndBLoadTransferCancel, {Transfer(base, l)});
    StoreByteAtomic(base, l + loader::kCancelled, 1);
    RaisePriority(ctx, base, l);
  } else {
    // With no load running, a finished or failed status is put back to idle, after which
    // SndBLoaderGetResult answers 0.
    rex::CallGuest(ctx, base, addr::kSndBAtomicExchange, {l + loader::kStatus, loader::kIdle});
  }
  rex::CallGuest(ctx, base, addr::kSndBAtomicExchange, {l + loader::kBusy, 0});
  ctx.r3 = 0;
}

void SndBLoaderGetStatus(PPCContext& ctx, uint8_t* base) {
  const uint32_t l = rex::Low32(ctx.r3);
  rex::GuestStackFrame frame(ctx, base, 4);
  // A null result address is replaced by a stack word, so the code below can store without
  // testing.
  const uint32_t out = rex::Low32(ctx.r4) != 0 ? rex::Low32(ctx.r4) : frame.Local();
  // Written before the null check, so a caller passing a null loader reads kFailed.
  rex::Store32(base, out, uint32_t(loader::kFailed));
  if (NullLoader(ctx, base, l)) return;
  int32_t status = Status(base, l);
  // A cancelled load shows as idle once it has ended, whichever way it ended; until then it still
  // shows as loading. Only the reported value changes, not the status word.
  if ((status == loader::kComplete || status == loader::kFailed) && LoadByteAtomic(base, l + loader::kCancelled) != 0) status = loader::kIdle;
  rex::Store32(base, out, uint32_t(status));
  ctx.r3 = 0;
}

void SndBLoaderGetResult(PPCContext& ctx, uint8_t* base) {
  const uint32_t l = rex::Low32(ctx.r3);
  rex::GuestStackFrame frame(ctx, base, 4);
  const uint32_t out = rex::Low32(ctx.r4) != 0 ? rex::Low32(ctx.r4) : frame.Local();
  rex::Store32(base, out, uint32_t(-1));
  if (NullLoader(ctx, base, l)) return;
  // This tests the raw status word, so a cancelled load that has ended, though reported as idle by
  // SndBLoaderGetStatus, still has its result fetched from the transfer.
  const uint32_t result =
      Status(base, l) == loader::kIdle ? 0 : rex::CallGuestU32(ctx, base, addr::kSndBLoadTransferGetResult, {Transfer(base, l)});
  rex::Store32(base, out, result);
  ctx.r3 = 0;
}

void SndBLoaderGetResult64(PPCContext& ctx, uint8_t* base) {
  const uint32_t l = rex::Low32(ctx.r3), out = rex::Low32(ctx.r4);
  rex::GuestStackFrame frame(ctx, base, 4);
  const uint64_t r = rex::CallGuest(ctx, base, addr::kSndBLoaderGetResult, {l, frame.Local()});
  // The 32-bit result is sign-extended: 0xFFFFFFFF is stored as 64-bit -1, not as 4294967295.
  rex::Store64(base, out, Signed(int32_t(rex::Load32(base, frame.Local()))));
  ctx.r3 = r;
}

void SndBLoaderGetHandle(PPCContext& ctx, uint8_t* base) {
  const uint32_t l = rex::Low32(ctx.r3), out = rex::Low32(ctx.r4);
  if (NullLoader(ctx, base, l)) return;
  // A null result address is accepted: nothing is stored and the call still succeeds.
  if (out != 0) rex::Store32(base, out, rex::CallGuestU32(ctx, base, addr::kSndBInfoField4, {Transfer(base, l)}));
  ctx.r3 = 0;
}

void SndBLoaderSetCloseOption(PPCContext& ctx, uint8_t* base) {
  const uint32_t l = rex::Low32(ctx.r3);
  if (NullLoader(ctx, base, l)) return;
  // Only the low byte of r4 is kept. SndBLoaderDestroy takes any nonzero value as on, which is
  // also the setting a new loader starts with.
  StoreByteAtomic(base, l + loader::kCloseAtEnd, uint8_t(ctx.r4));
  ctx.r3 = 0;
}

void SndBLoaderGetFileSize(PPCContext& ctx, uint8_t* base) {
  const uint32_t l = rex::Low32(ctx.r3), out = rex::Low32(ctx.r4);
  if (l == 0 || out == 0) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBReportCode,
                   {0, addr::fs_text::kLoaderArgument, Signed(kArgument)});
    ctx.r3 = Signed(kArgument);
    return;
  }
  // Holds the same busy word as SndBLoaderStop, so a stop arriving during the query is turned away
  // with kBusy.
  if (rex::CallGuestU32(ctx, base, addr::kSndBAtomicExchange, {l + loader::kBusy, 1}) == 1) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBReportCode, {0, addr::fs_text::kLoaderBusy, Signed(kBusy)});
    ctx.r3 = Signed(kBusy);
    return;
  }
  int32_t result = -1;
  const int64_t located = int64_t(rex::Load64(base, l + loader::kLocatedSize));
  const uint32_t device = Get(base, l, loader::kDevice), handle = Get(base, l, loader::kHandle);
  // A positive size already in the record saves asking the device; zero or less falls through to
  // the device query, which needs both a device and a handle.
  if (located > 0) {
    rex::Store64(base, out, uint64_t(located));
    result = 0;
  } else if (device != 0 && handle != 0) {
    rex::GuestStackFrame frame(ctx, base, 8);
    const int32_t r = S(rex::CallGuest(ctx, base, addr::kSndBDeviceGetSize, {device, handle, frame.Local()}));
    const int64_t size = int64_t(rex::Load64(base, frame.Local()));
    if (r == 0 && size >= 0) {
      rex::Store64(base, out, uint64_t(size));
      result = 0;
    }
  } else {
    rex::Store64(base, out, Signed(-1));
  }
  // Every path after the exchange comes through here; a return added above would leave the loader
  // busy for good.
  rex::CallGuest(ctx, base, addr::kSndBAtomicExchange, {l + loader::kBusy, 0});
  ctx.r3 = Signed(result);
}

}  // namespace

// These lines tie each guest address to its body, which is how the calls made above by address,
// such as SndBLoaderCreateUser calling kSndBLoaderCreate, reach the functions in this namespace.
REX_GUEST_FUNCTION(addr::kSndBLoaderPoolsWorkSize, SndBLoaderPoolsWorkSize)
REX_GUEST_FUNCTION(addr::kSndBLoaderPoolsBuild, SndBLoaderPoolsBuild)
REX_GUEST_FUNCTION(addr::kSndBLoaderPoolsInit, SndBLoaderPoolsInit)
REX_GUEST_FUNCTION(addr::kSndBLoaderPoolsFinish, SndBLoaderPoolsFinish)
REX_GUEST_FUNCTION(addr::kSndBLoaderCreate, SndBLoaderCreate)
REX_GUEST_FUNCTION(addr::kSndBLoaderCreateUser, SndBLoaderCreateUser)
REX_GUEST_FUNCTION(addr::kSndBLoaderCreateSystem, SndBLoaderCreateSystem)
REX_GUEST_FUNCTION(addr::kSndBLoaderDestroy, SndBLoaderDestroy)
REX_GUEST_FUNCTION(addr::kSndBLoaderStop, SndBLoaderStop)
REX_GUEST_FUNCTION(addr::kSndBLoaderGetStatus, SndBLoaderGetStatus)
REX_GUEST_FUNCTION(addr::kSndBLoaderGetResult, SndBLoaderGetResult)
REX_GUEST_FUNCTION(addr::kSndBLoaderGetResult64, SndBLoaderGetResult64)
REX_GUEST_FUNCTION(addr::kSndBLoaderGetHandle, SndBLoaderGetHandle)
REX_GUEST_FUNCTION(addr::kSndBLoaderSetCloseOption, SndBLoaderSetCloseOption)
REX_GUEST_FUNCTION(addr::kSndBLoaderGetFileSize, SndBLoaderGetFileSize)

}  // namespace game::audio_b_files
