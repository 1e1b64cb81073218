// File requests: asynchronous writes (or removes) of a named file on the file system's servers. The
// caller issues and polls a request; each server step advances its transfer, which opens the file
// (or uses one already open), writes the range in pieces of limited size, flushes and closes it
// when asked.
#include "game/audio_b_modules/addresses.h"
#include "game/sound_b_processing/addresses.h"
#include "rex/atomic_word.h"
#include "services_internal.h"

namespace game::audio_b_files {
namespace {

using namespace internal;

// Carries a file write from a caller to the server over two guest records: the request, which
// callers see, and the transfer, which does the device work. Issue prepares the request, starts
// its transfer and submits a queue element; the server then runs Execute, which steps the
// transfer, translates its state into the request's and calls the completion function. Stopping a
// running request only marks the transfer as cancelled, and a later step winds it down. Two busy
// words keep order: one admits a single caller to Issue or Stop, the other a single executor.
constexpr int32_t kArgument = audio_b_base::kCodeArgument, kBusy = audio_b_base::kCodeBusy;

uint32_t Get(const uint8_t* base, uint32_t r, uint32_t field) { return rex::Load32(base, r + field); }
void Set(uint8_t* base, uint32_t r, uint32_t field, uint32_t value) { rex::Store32(base, r + field, value); }
int64_t Get64(const uint8_t* base, uint32_t r, uint32_t field) { return int64_t(rex::Load64(base, r + field)); }
void Set64(uint8_t* base, uint32_t r, uint32_t field, int64_t value) { rex::Store64(base, r + field, uint64_t(value)); }
// Flag bytes are atomic because they cross threads: Stop sets the cancel byte on the caller's
// thread while a server step tests it.
uint8_t Byte(uint8_t* base, uint32_t r, uint32_t field) { return std::atomic_ref<uint8_t>(*rex::HostPtr(base, r + field)).load(); }
void SetByte(uint8_t* base, uint32_t r, uint32_t field, uint8_t v) {
  std::atomic_ref<uint8_t>(*rex::HostPtr(base, r + field)).store(v);
}
// The request's state is read by callers on other threads while a server step writes it.
int32_t State(uint8_t* base, uint32_t r) { return int32_t(rex::AtomicWord32(base, r + file_request::kState).Load()); }
void SetState(uint8_t* base, uint32_t r, int32_t state) { rex::AtomicWord32(base, r + file_request::kState).Store(uint32_t(state)); }
int32_t TState(const uint8_t* base, uint32_t t) { return int32_t(Get(base, t, file_transfer::kState)); }
void SetTState(uint8_t* base, uint32_t t, int32_t state) { Set(base, t, file_transfer::kState, uint32_t(state)); }
// Sign-extends into the whole register, so that -1 reads as negative in 32 and in 64 bits.
void Result(PPCContext& ctx, int32_t r) { ctx.r3 = uint64_t(int64_t(r)); }

// True means the error is already reported and its code is in r3, so the calling function must
// return at once without touching r3.
bool NullRequest(PPCContext& ctx, uint8_t* base, uint32_t r) {
  if (r != 0) return false;
  rex::CallGuest(ctx, base, audio_b_base::addr::kSndBReportCode,
                 {0, addr::fs_text::kRequestArgument, uint64_t(int64_t(kArgument))});
  Result(ctx, kArgument);
  return true;
}

// The callback gets its own argument first, then the request. Both callers release their busy word
// before coming here, so the callback may issue the same request again.
void Complete(PPCContext& ctx, uint8_t* base, uint32_t r) {
  if (const uint32_t fn = Get(base, r, file_request::kCompletion); fn != 0) rex::CallGuest(ctx, base, fn, {Get(base, r, file_request::kCompletionArg), r});
}

// (request, 64-bit offset, 64-bit size, buffer, 64-bit capacity)
void SndBFileRequestStart(PPCContext& ctx, uint8_t* base) {
  const uint64_t r = ctx.r3, offset = ctx.r4, size = ctx.r5, buffer = ctx.r6, capacity = ctx.r7;
  if (NullRequest(ctx, base, rex::Low32(r))) return;
  ctx.r3 = rex::CallGuest(ctx, base, addr::kSndBFileRequestIssue, {r, offset, size, buffer, capacity});
}

// Returns 0 with the request Running, or -1. The state after a refusal differs: a running request
// or a negative argument leaves it as it was, an unknown server makes it Failed, and a transfer
// that will not start leaves it Idle.
void SndBFileRequestPrepare(PPCContext& ctx, uint8_t* base) {
  const uint32_t r = rex::Low32(ctx.r3), buffer = rex::Low32(ctx.r6);
  const int64_t offset = int64_t(ctx.r4), size = int64_t(ctx.r5), capacity = int64_t(ctx.r7);
  // Tested before any field is written, so that a second issue cannot disturb the transfer under
  // way.
  if (State(base, r) == file_request::kRunning) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify0, {0, addr::fs_text::kRequestRunning});
    return Result(ctx, -1);
  }
  if (offset < 0 || size < 0 || capacity < 0) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBReportCode,
                   {0, addr::fs_text::kRequestArgument, uint64_t(int64_t(kArgument))});
    return Result(ctx, -1);
  }
  SetState(base, r, file_request::kIdle);
  SetByte(base, r, file_request::kStopped, 0);
  // Preset to -1 so that a resolve that stores no index is caught by the range check below, which
  // accepts 0 to 4.
  Set(base, r, file_request::kServerIndex, uint32_t(-1));
  rex::CallGuest(ctx, base, addr::kSndBDeviceResolve, {Get(base, r, file_request::kName), r + file_request::kServerIndex, r + file_request::kDevice});
  const int32_t index = int32_t(Get(base, r, file_request::kServerIndex));
  if (index < 0 || index > 4) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify0, {0, addr::fs_text::kRequestNoServer});
    SetState(base, r, file_request::kFailed);
    return Result(ctx, -1);
  }
  Set(base, r, file_request::kServer, rex::CallGuestU32(ctx, base, addr::kSndBRequestServerGet, {uint32_t(index)}));
  // The request's file word goes along: when an earlier run left its file open, the transfer
  // writes to that file instead of opening one by name. Capacity below size is refused in there,
  // not here.
  const int32_t started = S(rex::CallGuestWithStack(
      ctx, base, addr::kSndBFileTransferStart,
      {Get(base, r, file_request::kTransfer), Get(base, r, file_request::kDevice), Get(base, r, file_request::kFile), Byte(base, r, file_request::kRemove),
       Byte(base, r, file_request::kFlush), Byte(base, r, file_request::kClose), Get(base, r, file_request::kName), Byte(base, r, file_request::kCheckExists),
       uint64_t(offset), uint64_t(size), buffer, uint64_t(capacity)}));
  if (started != 0) return Result(ctx, -1);
  // The element must be complete before Issue submits it, since it carries the function and the
  // argument the server will call.
  rex::CallGuest(ctx, base, addr::kSndBQueueElementInit,
                 {r + file_request::kElement, Get(base, r, file_request::kPriority), addr::kSndBFileRequestExecute, r});
  // Set before Issue submits the element, because Execute answers 2 without stepping anything when
  // the request is not Running.
  SetState(base, r, file_request::kRunning);
  ctx.r3 = 0;
}

void SndBFileRequestIssue(PPCContext& ctx, uint8_t* base) {
  const uint32_t r = rex::Low32(ctx.r3);
  const uint64_t offset = ctx.r4, size = ctx.r5, buffer = ctx.r6, capacity = ctx.r7;
  // The exchange yields the previous value, so 1 means that another caller is inside Issue or
  // Stop. The word is then left alone, as it belongs to that caller.
  if (rex::CallGuestU32(ctx, base, addr::kSndBAtomicExchange, {uint32_t(r + file_request::kCallerBusy), 1}) == 1) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBReportCode,
                   {0, addr::fs_text::kRequestBusy, uint64_t(int64_t(kBusy))});
    return Result(ctx, kBusy);
  }
  // Sampled before Prepare can change the state. A refused second issue of a running request must
  // not call the completion function, as the transfer under way will do that when it ends.
  const bool was_running = State(base, r) == file_request::kRunning;
  const uint64_t result = rex::CallGuest(ctx, base, addr::kSndBFileRequestPrepare, {r, offset, size, buffer, capacity});
  // Read while the busy word is still held; after the release another caller could change it.
  const int32_t state = State(base, r);
  rex::CallGuest(ctx, base, addr::kSndBAtomicExchange, {uint32_t(r + file_request::kCallerBusy), 0});
  // Both tests are needed: a refused issue of a running request also finds the state Running, and
  // its element must not be submitted twice.
  if (rex::Low32(result) == 0 && state == file_request::kRunning) {
    rex::CallGuest(ctx, base, addr::kSndBServerSubmit, {Get(base, r, file_request::kServer), r + file_request::kElement});
  } else if (!was_running) {
    Complete(ctx, base, r);
  }
  ctx.r3 = result;
}

// Does not wait. A running request stays Running until a server step has wound the transfer down,
// so the caller must go on polling before it reuses the buffer.
void SndBFileRequestStop(PPCContext& ctx, uint8_t* base) {
  const uint32_t r = rex::Low32(ctx.r3);
  if (NullRequest(ctx, base, r)) return;
  if (rex::CallGuestU32(ctx, base, addr::kSndBAtomicExchange, {uint32_t(r + file_request::kCallerBusy), 1}) == 1) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBReportCode,
                   {0, addr::fs_text::kRequestBusy, uint64_t(int64_t(kBusy))});
    return Result(ctx, kBusy);
  }
  if (State(base, r) == file_request::kRunning) {
    rex::CallGuest(ctx, base, addr::kSndBFileTransferCancel, {Get(base, r, file_request::kTransfer)});
    SetByte(base, r, file_request::kStopped, 1);
  } else {
    // Nothing is under way, so an old Complete or Failed is simply dropped.
    SetState(base, r, file_request::kIdle);
  }
  rex::CallGuest(ctx, base, addr::kSndBAtomicExchange, {uint32_t(r + file_request::kCallerBusy), 0});
  ctx.r3 = 0;
}

// The output is preset to Failed so that a null request also leaves a defined status there.
void SndBFileRequestGetStatus(PPCContext& ctx, uint8_t* base) {
  const uint32_t r = rex::Low32(ctx.r3), out = rex::Low32(ctx.r4);
  if (out != 0) rex::Store32(base, out, uint32_t(file_request::kFailed));
  if (NullRequest(ctx, base, r)) return;
  int32_t state = State(base, r);
  // A stopped request shows its end as Idle, however the transfer came out. Running is still
  // passed through, and the stored state does not change; the next Prepare clears the stopped
  // byte.
  if (Byte(base, r, file_request::kStopped) != 0 && (state == file_request::kComplete || state == file_request::kFailed)) state = file_request::kIdle;
  if (out != 0) rex::Store32(base, out, uint32_t(state));
  ctx.r3 = 0;
}

// Not a progress counter: the transfer's result stays 0 until its final step stores the position
// reached. An Idle request gives 0 without asking the transfer, whose record may still hold the
// result of an earlier run.
void SndBFileRequestGetCount(PPCContext& ctx, uint8_t* base) {
  const uint32_t r = rex::Low32(ctx.r3), out = rex::Low32(ctx.r4);
  if (NullRequest(ctx, base, r)) return;
  const int64_t count =
      State(base, r) == file_request::kIdle ? 0 : int64_t(rex::CallGuest(ctx, base, addr::kSndBFileTransferGetCount, {Get(base, r, file_request::kTransfer)}));
  if (out != 0) rex::Store64(base, out, uint64_t(count));
  ctx.r3 = 0;
}

// Reads the transfer's file word rather than the request's, which is brought up to date only when
// a run ends. A file opened by the current run is therefore visible at once.
void SndBFileRequestGetFile(PPCContext& ctx, uint8_t* base) {
  const uint32_t r = rex::Low32(ctx.r3), out = rex::Low32(ctx.r4);
  if (NullRequest(ctx, base, r)) return;
  if (out != 0) rex::Store32(base, out, Get(base, Get(base, r, file_request::kTransfer), file_transfer::kFile));
  ctx.r3 = 0;
}

// Takes effect at the next issue: starting a transfer copies the option bytes into its own record,
// so a run under way keeps the old values.
void SetOption(PPCContext& ctx, uint8_t* base, uint32_t field) {
  const uint32_t r = rex::Low32(ctx.r3);
  if (NullRequest(ctx, base, r)) return;
  SetByte(base, r, field, uint8_t(ctx.r4));
  ctx.r3 = 0;
}
void SndBFileRequestSetFlush(PPCContext& ctx, uint8_t* base) { SetOption(ctx, base, file_request::kFlush); }
void SndBFileRequestSetCloseAfter(PPCContext& ctx, uint8_t* base) { SetOption(ctx, base, file_request::kClose); }

// Answers the server with 2 when the request is not Running or has just ended, 1 while a device
// write is in flight, and 0 when the transfer has other work left or another executor holds it.
void SndBFileRequestExecute(PPCContext& ctx, uint8_t* base) {
  const uint32_t r = rex::Low32(ctx.r3), t = Get(base, r, file_request::kTransfer);
  if (State(base, r) != file_request::kRunning) {
    ctx.r3 = 2;
    return;
  }
  // Keeps two executors from stepping one transfer at the same time. It is a separate word from
  // the callers' one, so a slow step does not make Issue or Stop report busy.
  if (rex::CallGuestU32(ctx, base, addr::kSndBAtomicExchange, {uint32_t(r + file_request::kExecutorBusy), 1}) == 1) {
    ctx.r3 = 0;
    return;
  }
  rex::CallGuest(ctx, base, addr::kSndBFileTransferStep, {t});
  const int32_t ts = S(rex::CallGuest(ctx, base, audio_b_modules::addr::kSndBField8, {t}));
  const uint32_t in_flight = rex::CallGuestU32(ctx, base, sound_b_processing::addr::kSndBField12, {t});
  // These defaults let each case set just one of the two: the ended states change the state and
  // keep step 2, the active ones change the step and keep Running.
  int32_t state = file_request::kRunning;
  uint32_t step = 2;
  switch (ts) {
    case file_transfer::kIdle: state = file_request::kIdle; break;
    case file_transfer::kOpening:
    case file_transfer::kWritten:
    case file_transfer::kFinishing: step = 0; break;
    case file_transfer::kWriting: step = in_flight != 0 ? 1 : 0; break;
    case file_transfer::kComplete: state = file_request::kComplete; break;
    case file_transfer::kFailed: state = file_request::kFailed; break;
    // An unknown state ends the request as Failed, so that a caller polling it does not wait for
    // ever.
    default:
      rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify0, {0, addr::fs_text::kRequestBadState});
      state = file_request::kFailed;
      break;
  }
  // Has to come before the state is published: a caller that sees the run ended may issue again,
  // and Prepare then reads this word. It is 0 if the transfer closed the file.
  if (state != file_request::kRunning) Set(base, r, file_request::kFile, Get(base, t, file_transfer::kFile));
  SetState(base, r, state);
  rex::CallGuest(ctx, base, addr::kSndBAtomicExchange, {uint32_t(r + file_request::kExecutorBusy), 0});
  // Comes after the state is stored and the busy word released, because the callback may look at
  // the request or restart it.
  if (state != file_request::kRunning) Complete(ctx, base, r);
  ctx.r3 = step;
}

// (transfer, device, file, remove, flush, close, name, check-exists | 64-bit offset, size, capacity
// and the buffer on the stack). A start clears the write-failed byte, so that one failed write does
// not fail every later transfer of the record.
void SndBFileTransferStart(PPCContext& ctx, uint8_t* base) {
  const uint32_t t = rex::Low32(ctx.r3);
  // Arguments 0 to 7 arrive in r3 to r10, the rest on the stack. A 64-bit value starts 4 bytes
  // before the place where a 32-bit argument is read from its slot, hence the -4.
  const int64_t offset = int64_t(rex::Load64(base, uint32_t(ctx.r1) + rex::GuestArgumentOffset(8) - 4));
  const int64_t size = int64_t(rex::Load64(base, uint32_t(ctx.r1) + rex::GuestArgumentOffset(9) - 4));
  const uint32_t buffer = rex::GuestArgument(ctx, base, 10);
  const int64_t capacity = int64_t(rex::Load64(base, uint32_t(ctx.r1) + rex::GuestArgumentOffset(11) - 4));
  const int32_t state = TState(base, t);
  // Only a record at rest may be started. Both refusals return before the first field is written,
  // so an active transfer keeps its range and buffer.
  if (state != file_transfer::kIdle && state != file_transfer::kComplete && state != file_transfer::kFailed) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify0, {0, addr::fs_text::kFileTransferActive});
    return Result(ctx, -1);
  }
  if (capacity < size) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify0, {0, addr::fs_text::kFileTransferCapacity});
    return Result(ctx, -1);
  }
  Set(base, t, file_transfer::kDevice, rex::Low32(ctx.r4));
  Set(base, t, file_transfer::kFile, rex::Low32(ctx.r5));
  SetByte(base, t, file_transfer::kRemove, uint8_t(ctx.r6));
  SetByte(base, t, file_transfer::kFlush, uint8_t(ctx.r7));
  SetByte(base, t, file_transfer::kClose, uint8_t(ctx.r8));
  Set(base, t, file_transfer::kName, rex::Low32(ctx.r9));
  SetByte(base, t, file_transfer::kCheckExists, uint8_t(ctx.r10));
  Set64(base, t, file_transfer::kOffset, offset);
  Set64(base, t, file_transfer::kSize, size);
  Set(base, t, file_transfer::kBuffer, buffer);
  Set64(base, t, file_transfer::kCapacity, capacity);
  Set64(base, t, file_transfer::kPosition, 0);
  Set64(base, t, file_transfer::kResult, 0);
  Set(base, t, file_transfer::kInFlight, 0);
  // A cancel byte left from an earlier stop would end the new transfer at its first step.
  SetByte(base, t, file_transfer::kCancel, 0);
  SetByte(base, t, file_transfer::kWriteFailed, 0);
  // Set last, since Opening is the state on which a step begins to act, and it needs all the
  // fields above.
  SetTState(base, t, file_transfer::kOpening);
  ctx.r3 = 0;
}

// Turns a pending cancel into the nearest state from which the transfer can end. Idle and
// Finishing stay as they are: the first has ended, and the second still has its close to do.
void ApplyCancel(uint8_t* base, uint32_t t) {
  switch (TState(base, t)) {
    case file_transfer::kOpening:
    case file_transfer::kFailed:
      SetTState(base, t, file_transfer::kIdle);
      Set(base, t, file_transfer::kInFlight, 0);
      break;
    case file_transfer::kComplete:
      Set64(base, t, file_transfer::kResult, 0);
      SetTState(base, t, file_transfer::kIdle);
      Set(base, t, file_transfer::kInFlight, 0);
      break;
    // Going straight to Finishing skips the flush but keeps the close.
    case file_transfer::kWritten: SetTState(base, t, file_transfer::kFinishing); break;
    case file_transfer::kWriting:
      // A write in flight is not abandoned: the transfer stays in Writing until the device reports
      // it done, because the buffer is in use until then.
      if (Get(base, t, file_transfer::kInFlight) == 0) SetTState(base, t, file_transfer::kFinishing);
      break;
    default: break;
  }
}

// Returns 1 only when a file is already open, which lets the calling step go on to write at once.
// After a fresh open it returns 0, and writing begins with the next step.
void SndBFileTransferOpenStep(PPCContext& ctx, uint8_t* base) {
  const uint32_t t = rex::Low32(ctx.r3), device = Get(base, t, file_transfer::kDevice), name = Get(base, t, file_transfer::kName);
  ctx.r3 = 0;
  if (Get(base, t, file_transfer::kFile) != 0) {
    SetTState(base, t, file_transfer::kWriting);
    ctx.r3 = 1;
    return;
  }
  if (Byte(base, t, file_transfer::kCheckExists) != 0) {
    rex::GuestStackFrame frame(ctx, base, 4);
    rex::CallGuest(ctx, base, addr::kSndBDeviceExists, {device, name, frame.Local()});
    if (rex::Load32(base, frame.Local()) == 0) {
      SetTState(base, t, file_transfer::kFailed);
      ctx.r3 = 0;
      return;
    }
  }
  // The state stays Opening, so the next step tries again; the sleep keeps a busy device from
  // being asked in a tight loop.
  auto busy = [&] {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBSleep, {file_transfer::kBusySleepMs});
    ctx.r3 = 0;
  };
  if (Byte(base, t, file_transfer::kRemove) != 0) {
    const int32_t r = S(rex::CallGuest(ctx, base, addr::kSndBDeviceRemove, {device, name}));
    if (r == -2) return busy();
    // A remove has nothing to write or close, so it ends here, and its count stays 0.
    SetTState(base, t, r == 0 ? file_transfer::kComplete : file_transfer::kFailed);
  } else {
    const int32_t r = S(rex::CallGuest(ctx, base, addr::kSndBDeviceOpen,
                                       {device, name, file_transfer::kOpenMode, file_transfer::kAccessWrite, t + file_transfer::kFile}));
    if (r == -2) return busy();
    // A zero file word counts as failure even when the call succeeded, as 0 stands for no open
    // file everywhere else.
    SetTState(base, t, r == 0 && Get(base, t, file_transfer::kFile) != 0 ? file_transfer::kWriting : file_transfer::kFailed);
  }
  ctx.r3 = 0;
}

// A write that moves nothing before the range is written ends the writing with what arrived,
// rather than asking the device again for ever.
void SndBFileTransferWriteStep(PPCContext& ctx, uint8_t* base) {
  // Starts one piece if none is in flight, then polls it in the same step. Returns 1 only when
  // nothing is left to write; otherwise 0, which ends the calling step.
  const uint32_t t = rex::Low32(ctx.r3), device = Get(base, t, file_transfer::kDevice), file = Get(base, t, file_transfer::kFile);
  const int64_t size = Get64(base, t, file_transfer::kSize), capacity = Get64(base, t, file_transfer::kCapacity);
  ctx.r3 = 0;
  // A cancel stops new pieces, but one already in flight is still polled below.
  if (Get(base, t, file_transfer::kInFlight) == 0 && Byte(base, t, file_transfer::kCancel) == 0) {
    const int64_t position = Get64(base, t, file_transfer::kPosition);
    int64_t current = size - position;
    // With size 100000 and a limit of 65536 the pieces are 65536 and then 34464 bytes. The clamp
    // below covers a position beyond the size.
    if (Get64(base, t, file_transfer::kWriteLimit) < current) current = Get64(base, t, file_transfer::kWriteLimit);
    if (current < 0) current = 0;
    Set64(base, t, file_transfer::kCurrentWrite, current);
    // Reached at once by a transfer of size 0, which so ends without any device write.
    if (current == 0) {
      SetTState(base, t, file_transfer::kWritten);
      ctx.r3 = 1;
      return;
    }
    // File offset, buffer and remaining capacity all move with the position: with offset 1000 and
    // position 65536 the piece goes to file offset 66536 and is read from 65536 bytes into the
    // buffer.
    const int32_t r =
        S(rex::CallGuest(ctx, base, addr::kSndBDeviceWrite,
                         {device, file, uint64_t(Get64(base, t, file_transfer::kOffset) + position), uint64_t(current),
                          Get(base, t, file_transfer::kBuffer) + uint32_t(position), uint64_t(capacity - position)}));
    if (r != 0) {
      // Goes through Finishing rather than directly to Failed, so that the file is still closed
      // when asked; the byte makes Finishing end in Failed.
      SetByte(base, t, file_transfer::kWriteFailed, 1);
      SetTState(base, t, file_transfer::kFinishing);
      ctx.r3 = 0;
      return;
    }
    Set(base, t, file_transfer::kInFlight, 1);
  }
  if (Get(base, t, file_transfer::kInFlight) == 1) {
    rex::GuestStackFrame frame(ctx, base, 8);
    rex::CallGuest(ctx, base, addr::kSndBDeviceWriteDone, {device, file, frame.Local()});
    // While the device is not done nothing changes, and the next step polls again.
    if (rex::Load32(base, frame.Local()) != 0) {
      Set(base, t, file_transfer::kInFlight, 0);
      rex::CallGuest(ctx, base, addr::kSndBDeviceWriteCount, {device, file, frame.Local()});
      const int64_t count = int64_t(rex::Load64(base, frame.Local()));
      if (count < 0) {
        SetByte(base, t, file_transfer::kWriteFailed, 1);
        SetTState(base, t, file_transfer::kFinishing);
      } else {
        // Advances by what the device took, not by what was asked: if 40000 of 65536 bytes
        // arrived, the next piece starts at 40000.
        const int64_t position = Get64(base, t, file_transfer::kPosition) + count;
        Set64(base, t, file_transfer::kPosition, position);
        if (count == 0 || position >= size || position >= capacity) SetTState(base, t, file_transfer::kWritten);
      }
    }
  }
  ctx.r3 = 0;
}

void SndBFileTransferStep(PPCContext& ctx, uint8_t* base) {
  const uint32_t t = rex::Low32(ctx.r3);
  auto cancel = [&] {
    if (Byte(base, t, file_transfer::kCancel) != 0) ApplyCancel(base, t);
  };
  auto run = [&] {
    // One step may pass through several states. A 0 from either call ends the step; 1 lets it fall
    // through to the next state.
    if (TState(base, t) == file_transfer::kOpening && rex::CallGuest(ctx, base, addr::kSndBFileTransferOpenStep, {t}) == 0) return;
    if (TState(base, t) == file_transfer::kWriting && rex::CallGuest(ctx, base, addr::kSndBFileTransferWriteStep, {t}) == 0) return;
    const uint32_t device = Get(base, t, file_transfer::kDevice), file = Get(base, t, file_transfer::kFile);
    if (TState(base, t) == file_transfer::kWritten) {
      // The state moves on before the flush, so the flush is issued once and the close waits for
      // the next step. Without a flush, finishing follows in this same step.
      SetTState(base, t, file_transfer::kFinishing);
      if (Byte(base, t, file_transfer::kFlush) != 0) {
        rex::CallGuest(ctx, base, addr::kSndBDeviceFlush, {device, file});
        return;
      }
    }
    if (TState(base, t) == file_transfer::kFinishing) {
      if (Byte(base, t, file_transfer::kClose) != 0) {
        rex::CallGuest(ctx, base, addr::kSndBDeviceClose, {device, file});
        // Cleared so that Execute does not copy a closed file back into the request for the next
        // run to use.
        Set(base, t, file_transfer::kFile, 0);
      }
      if (Byte(base, t, file_transfer::kWriteFailed) != 0) {
        // The result is left at 0 even when earlier pieces were written.
        SetTState(base, t, file_transfer::kFailed);
      } else {
        Set64(base, t, file_transfer::kResult, Get64(base, t, file_transfer::kPosition));
        SetTState(base, t, file_transfer::kComplete);
      }
    }
  };
  // Cancel is applied on both sides of the work. For a cancelled transfer in Writing with nothing
  // in flight, the first call moves it to Finishing, the run closes the file if asked and reaches
  // Complete, and the second call clears the result and makes it Idle, all in one step.
  cancel();
  run();
  cancel();
}

// Leaves the state alone, since that belongs to the step on the server's side.
void SndBFileTransferCancel(PPCContext& ctx, uint8_t* base) { SetByte(base, rex::Low32(ctx.r3), file_transfer::kCancel, 1); }
void SndBFileTransferGetCount(PPCContext& ctx, uint8_t* base) { ctx.r3 = uint64_t(Get64(base, rex::Low32(ctx.r3), file_transfer::kResult)); }

}  // namespace

// Execute is reached through the address stored in the queue element, and the transfer functions
// through guest calls by address, so each needs its entry here.
REX_GUEST_FUNCTION(addr::kSndBFileRequestStart, SndBFileRequestStart)
REX_GUEST_FUNCTION(addr::kSndBFileRequestIssue, SndBFileRequestIssue)
REX_GUEST_FUNCTION(addr::kSndBFileRequestPrepare, SndBFileRequestPrepare)
REX_GUEST_FUNCTION(addr::kSndBFileRequestStop, SndBFileRequestStop)
REX_GUEST_FUNCTION(addr::kSndBFileRequestGetStatus, SndBFileRequestGetStatus)
REX_GUEST_FUNCTION(addr::kSndBFileRequestGetCount, SndBFileRequestGetCount)
REX_GUEST_FUNCTION(addr::kSndBFileRequestGetFile, SndBFileRequestGetFile)
REX_GUEST_FUNCTION(addr::kSndBFileRequestSetFlush, SndBFileRequestSetFlush)
REX_GUEST_FUNCTION(addr::kSndBFileRequestSetCloseAfter, SndBFileRequestSetCloseAfter)
REX_GUEST_FUNCTION(addr::kSndBFileRequestExecute, SndBFileRequestExecute)
REX_GUEST_FUNCTION(addr::kSndBFileTransferStart, SndBFileTransferStart)
REX_GUEST_FUNCTION(addr::kSndBFileTransferStep, SndBFileTransferStep)
REX_GUEST_FUNCTION(addr::kSndBFileTransferOpenStep, SndBFileTransferOpenStep)
REX_GUEST_FUNCTION(addr::kSndBFileTransferWriteStep, SndBFileTransferWriteStep)
REX_GUEST_FUNCTION(addr::kSndBFileTransferCancel, SndBFileTransferCancel)
REX_GUEST_FUNCTION(addr::kSndBFileTransferGetCount, SndBFileTransferGetCount)

}  // namespace game::audio_b_files
