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
namespace fr = file_request;
namespace ft = file_transfer;

constexpr int32_t kArgument = audio_b_base::kCodeArgument, kBusy = audio_b_base::kCodeBusy;

uint32_t Get(const uint8_t* base, uint32_t r, uint32_t field) { return rex::Load32(base, r + field); }
void Set(uint8_t* base, uint32_t r, uint32_t field, uint32_t value) { rex::Store32(base, r + field, value); }
int64_t Get64(const uint8_t* base, uint32_t r, uint32_t field) { return int64_t(rex::Load64(base, r + field)); }
void Set64(uint8_t* base, uint32_t r, uint32_t field, int64_t value) { rex::Store64(base, r + field, uint64_t(value)); }
uint8_t Byte(uint8_t* base, uint32_t r, uint32_t field) { return std::atomic_ref<uint8_t>(*rex::HostPtr(base, r + field)).load(); }
void SetByte(uint8_t* base, uint32_t r, uint32_t field, uint8_t v) {
  std::atomic_ref<uint8_t>(*rex::HostPtr(base, r + field)).store(v);
}
// The request's state is read by callers on other threads while a server step writes it.
int32_t State(uint8_t* base, uint32_t r) { return int32_t(rex::AtomicWord32(base, r + fr::kState).Load()); }
void SetState(uint8_t* base, uint32_t r, int32_t state) { rex::AtomicWord32(base, r + fr::kState).Store(uint32_t(state)); }
int32_t TState(const uint8_t* base, uint32_t t) { return int32_t(Get(base, t, ft::kState)); }
void SetTState(uint8_t* base, uint32_t t, int32_t state) { Set(base, t, ft::kState, uint32_t(state)); }
void Result(PPCContext& ctx, int32_t r) { ctx.r3 = uint64_t(int64_t(r)); }

bool NullRequest(PPCContext& ctx, uint8_t* base, uint32_t r) {
  if (r != 0) return false;
  rex::CallGuest(ctx, base, audio_b_base::addr::kSndBReportCode,
                 {0, addr::fs_text::kRequestArgument, uint64_t(int64_t(kArgument))});
  Result(ctx, kArgument);
  return true;
}

void Complete(PPCContext& ctx, uint8_t* base, uint32_t r) {
  if (const uint32_t fn = Get(base, r, fr::kCompletion); fn != 0) rex::CallGuest(ctx, base, fn, {Get(base, r, fr::kCompletionArg), r});
}

// (request, 64-bit offset, 64-bit size, buffer, 64-bit capacity)
void SndBFileRequestStart(PPCContext& ctx, uint8_t* base) {
  const uint64_t r = ctx.r3, offset = ctx.r4, size = ctx.r5, buffer = ctx.r6, capacity = ctx.r7;
  if (NullRequest(ctx, base, rex::Low32(r))) return;
  ctx.r3 = rex::CallGuest(ctx, base, addr::kSndBFileRequestIssue, {r, offset, size, buffer, capacity});
}

void SndBFileRequestPrepare(PPCContext& ctx, uint8_t* base) {
  const uint32_t r = rex::Low32(ctx.r3), buffer = rex::Low32(ctx.r6);
  const int64_t offset = int64_t(ctx.r4), size = int64_t(ctx.r5), capacity = int64_t(ctx.r7);
  if (State(base, r) == fr::kRunning) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify0, {0, addr::fs_text::kRequestRunning});
    return Result(ctx, -1);
  }
  if (offset < 0 || size < 0 || capacity < 0) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBReportCode,
                   {0, addr::fs_text::kRequestArgument, uint64_t(int64_t(kArgument))});
    return Result(ctx, -1);
  }
  SetState(base, r, fr::kIdle);
  SetByte(base, r, fr::kStopped, 0);
  Set(base, r, fr::kServerIndex, uint32_t(-1));
  rex::CallGuest(ctx, base, addr::kSndBDeviceResolve, {Get(base, r, fr::kName), r + fr::kServerIndex, r + fr::kDevice});
  const int32_t index = int32_t(Get(base, r, fr::kServerIndex));
  if (index < 0 || index > 4) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify0, {0, addr::fs_text::kRequestNoServer});
    SetState(base, r, fr::kFailed);
    return Result(ctx, -1);
  }
  Set(base, r, fr::kServer, rex::CallGuestU32(ctx, base, addr::kSndBRequestServerGet, {uint32_t(index)}));
  const int32_t started = S(rex::CallGuestWithStack(
      ctx, base, addr::kSndBFileTransferStart,
      {Get(base, r, fr::kTransfer), Get(base, r, fr::kDevice), Get(base, r, fr::kFile), Byte(base, r, fr::kRemove),
       Byte(base, r, fr::kFlush), Byte(base, r, fr::kClose), Get(base, r, fr::kName), Byte(base, r, fr::kCheckExists),
       uint64_t(offset), uint64_t(size), buffer, uint64_t(capacity)}));
  if (started != 0) return Result(ctx, -1);
  rex::CallGuest(ctx, base, addr::kSndBQueueElementInit,
                 {r + fr::kElement, Get(base, r, fr::kPriority), addr::kSndBFileRequestExecute, r});
  SetState(base, r, fr::kRunning);
  ctx.r3 = 0;
}

void SndBFileRequestIssue(PPCContext& ctx, uint8_t* base) {
  const uint32_t r = rex::Low32(ctx.r3);
  const uint64_t offset = ctx.r4, size = ctx.r5, buffer = ctx.r6, capacity = ctx.r7;
  if (rex::CallGuestU32(ctx, base, addr::kSndBAtomicExchange, {uint32_t(r + fr::kCallerBusy), 1}) == 1) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBReportCode,
                   {0, addr::fs_text::kRequestBusy, uint64_t(int64_t(kBusy))});
    return Result(ctx, kBusy);
  }
  const bool was_running = State(base, r) == fr::kRunning;
  const uint64_t result = rex::CallGuest(ctx, base, addr::kSndBFileRequestPrepare, {r, offset, size, buffer, capacity});
  const int32_t state = State(base, r);
  rex::CallGuest(ctx, base, addr::kSndBAtomicExchange, {uint32_t(r + fr::kCallerBusy), 0});
  if (rex::Low32(result) == 0 && state == fr::kRunning) {
    rex::CallGuest(ctx, base, addr::kSndBServerSubmit, {Get(base, r, fr::kServer), r + fr::kElement});
  } else if (!was_running) {
    Complete(ctx, base, r);
  }
  ctx.r3 = result;
}

void SndBFileRequestStop(PPCContext& ctx, uint8_t* base) {
  const uint32_t r = rex::Low32(ctx.r3);
  if (NullRequest(ctx, base, r)) return;
  if (rex::CallGuestU32(ctx, base, addr::kSndBAtomicExchange, {uint32_t(r + fr::kCallerBusy), 1}) == 1) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBReportCode,
                   {0, addr::fs_text::kRequestBusy, uint64_t(int64_t(kBusy))});
    return Result(ctx, kBusy);
  }
  if (State(base, r) == fr::kRunning) {
    rex::CallGuest(ctx, base, addr::kSndBFileTransferCancel, {Get(base, r, fr::kTransfer)});
    SetByte(base, r, fr::kStopped, 1);
  } else {
    SetState(base, r, fr::kIdle);
  }
  rex::CallGuest(ctx, base, addr::kSndBAtomicExchange, {uint32_t(r + fr::kCallerBusy), 0});
  ctx.r3 = 0;
}

void SndBFileRequestGetStatus(PPCContext& ctx, uint8_t* base) {
  const uint32_t r = rex::Low32(ctx.r3), out = rex::Low32(ctx.r4);
  if (out != 0) rex::Store32(base, out, uint32_t(fr::kFailed));
  if (NullRequest(ctx, base, r)) return;
  int32_t state = State(base, r);
  if (Byte(base, r, fr::kStopped) != 0 && (state == fr::kComplete || state == fr::kFailed)) state = fr::kIdle;
  if (out != 0) rex::Store32(base, out, uint32_t(state));
  ctx.r3 = 0;
}

void SndBFileRequestGetCount(PPCContext& ctx, uint8_t* base) {
  const uint32_t r = rex::Low32(ctx.r3), out = rex::Low32(ctx.r4);
  if (NullRequest(ctx, base, r)) return;
  const int64_t count =
      State(base, r) == fr::kIdle ? 0 : int64_t(rex::CallGuest(ctx, base, addr::kSndBFileTransferGetCount, {Get(base, r, fr::kTransfer)}));
  if (out != 0) rex::Store64(base, out, uint64_t(count));
  ctx.r3 = 0;
}

void SndBFileRequestGetFile(PPCContext& ctx, uint8_t* base) {
  const uint32_t r = rex::Low32(ctx.r3), out = rex::Low32(ctx.r4);
  if (NullRequest(ctx, base, r)) return;
  if (out != 0) rex::Store32(base, out, Get(base, Get(base, r, fr::kTransfer), ft::kFile));
  ctx.r3 = 0;
}

void SetOption(PPCContext& ctx, uint8_t* base, uint32_t field) {
  const uint32_t r = rex::Low32(ctx.r3);
  if (NullRequest(ctx, base, r)) return;
  SetByte(base, r, field, uint8_t(ctx.r4));
  ctx.r3 = 0;
}
void SndBFileRequestSetFlush(PPCContext& ctx, uint8_t* base) { SetOption(ctx, base, fr::kFlush); }
void SndBFileRequestSetCloseAfter(PPCContext& ctx, uint8_t* base) { SetOption(ctx, base, fr::kClose); }

void SndBFileRequestExecute(PPCContext& ctx, uint8_t* base) {
  const uint32_t r = rex::Low32(ctx.r3), t = Get(base, r, fr::kTransfer);
  if (State(base, r) != fr::kRunning) {
    ctx.r3 = 2;
    return;
  }
  if (rex::CallGuestU32(ctx, base, addr::kSndBAtomicExchange, {uint32_t(r + fr::kExecutorBusy), 1}) == 1) {
    ctx.r3 = 0;
    return;
  }
  rex::CallGuest(ctx, base, addr::kSndBFileTransferStep, {t});
  const int32_t ts = S(rex::CallGuest(ctx, base, audio_b_modules::addr::kSndBField8, {t}));
  const uint32_t in_flight = rex::CallGuestU32(ctx, base, sound_b_processing::addr::kSndBField12, {t});
  int32_t state = fr::kRunning;
  uint32_t step = 2;
  switch (ts) {
    case ft::kIdle: state = fr::kIdle; break;
    case ft::kOpening:
    case ft::kWritten:
    case ft::kFinishing: step = 0; break;
    case ft::kWriting: step = in_flight != 0 ? 1 : 0; break;
    case ft::kComplete: state = fr::kComplete; break;
    case ft::kFailed: state = fr::kFailed; break;
    default:
      rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify0, {0, addr::fs_text::kRequestBadState});
      state = fr::kFailed;
      break;
  }
  if (state != fr::kRunning) Set(base, r, fr::kFile, Get(base, t, ft::kFile));
  SetState(base, r, state);
  rex::CallGuest(ctx, base, addr::kSndBAtomicExchange, {uint32_t(r + fr::kExecutorBusy), 0});
  if (state != fr::kRunning) Complete(ctx, base, r);
  ctx.r3 = step;
}

// (transfer, device, file, remove, flush, close, name, check-exists | 64-bit offset, size, capacity
// and the buffer on the stack). A start clears the write-failed byte, so that one failed write does
// not fail every later transfer of the record.
void SndBFileTransferStart(PPCContext& ctx, uint8_t* base) {
  const uint32_t t = rex::Low32(ctx.r3);
  const int64_t offset = int64_t(rex::Load64(base, uint32_t(ctx.r1) + rex::GuestArgumentOffset(8) - 4));
  const int64_t size = int64_t(rex::Load64(base, uint32_t(ctx.r1) + rex::GuestArgumentOffset(9) - 4));
  const uint32_t buffer = rex::GuestArgument(ctx, base, 10);
  const int64_t capacity = int64_t(rex::Load64(base, uint32_t(ctx.r1) + rex::GuestArgumentOffset(11) - 4));
  const int32_t state = TState(base, t);
  if (state != ft::kIdle && state != ft::kComplete && state != ft::kFailed) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify0, {0, addr::fs_text::kFileTransferActive});
    return Result(ctx, -1);
  }
  if (capacity < size) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify0, {0, addr::fs_text::kFileTransferCapacity});
    return Result(ctx, -1);
  }
  Set(base, t, ft::kDevice, rex::Low32(ctx.r4));
  Set(base, t, ft::kFile, rex::Low32(ctx.r5));
  SetByte(base, t, ft::kRemove, uint8_t(ctx.r6));
  SetByte(base, t, ft::kFlush, uint8_t(ctx.r7));
  SetByte(base, t, ft::kClose, uint8_t(ctx.r8));
  Set(base, t, ft::kName, rex::Low32(ctx.r9));
  SetByte(base, t, ft::kCheckExists, uint8_t(ctx.r10));
  Set64(base, t, ft::kOffset, offset);
  Set64(base, t, ft::kSize, size);
  Set(base, t, ft::kBuffer, buffer);
  Set64(base, t, ft::kCapacity, capacity);
  Set64(base, t, ft::kPosition, 0);
  Set64(base, t, ft::kResult, 0);
  Set(base, t, ft::kInFlight, 0);
  SetByte(base, t, ft::kCancel, 0);
  SetByte(base, t, ft::kWriteFailed, 0);
  SetTState(base, t, ft::kOpening);
  ctx.r3 = 0;
}

void ApplyCancel(uint8_t* base, uint32_t t) {
  switch (TState(base, t)) {
    case ft::kOpening:
    case ft::kFailed:
      SetTState(base, t, ft::kIdle);
      Set(base, t, ft::kInFlight, 0);
      break;
    case ft::kComplete:
      Set64(base, t, ft::kResult, 0);
      SetTState(base, t, ft::kIdle);
      Set(base, t, ft::kInFlight, 0);
      break;
    case ft::kWritten: SetTState(base, t, ft::kFinishing); break;
    case ft::kWriting:
      if (Get(base, t, ft::kInFlight) == 0) SetTState(base, t, ft::kFinishing);
      break;
    default: break;
  }
}

void SndBFileTransferOpenStep(PPCContext& ctx, uint8_t* base) {
  const uint32_t t = rex::Low32(ctx.r3), device = Get(base, t, ft::kDevice), name = Get(base, t, ft::kName);
  ctx.r3 = 0;
  if (Get(base, t, ft::kFile) != 0) {
    SetTState(base, t, ft::kWriting);
    ctx.r3 = 1;
    return;
  }
  if (Byte(base, t, ft::kCheckExists) != 0) {
    rex::GuestStackFrame frame(ctx, base, 4);
    rex::CallGuest(ctx, base, addr::kSndBDeviceExists, {device, name, frame.Local()});
    if (rex::Load32(base, frame.Local()) == 0) {
      SetTState(base, t, ft::kFailed);
      ctx.r3 = 0;
      return;
    }
  }
  auto busy = [&] {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBSleep, {ft::kBusySleepMs});
    ctx.r3 = 0;
  };
  if (Byte(base, t, ft::kRemove) != 0) {
    const int32_t r = S(rex::CallGuest(ctx, base, addr::kSndBDeviceRemove, {device, name}));
    if (r == -2) return busy();
    SetTState(base, t, r == 0 ? ft::kComplete : ft::kFailed);
  } else {
    const int32_t r = S(rex::CallGuest(ctx, base, addr::kSndBDeviceOpen,
                                       {device, name, ft::kOpenMode, ft::kAccessWrite, t + ft::kFile}));
    if (r == -2) return busy();
    SetTState(base, t, r == 0 && Get(base, t, ft::kFile) != 0 ? ft::kWriting : ft::kFailed);
  }
  ctx.r3 = 0;
}

// A write that moves nothing before the range is written ends the writing with what arrived,
// rather than asking the device again for ever.
void SndBFileTransferWriteStep(PPCContext& ctx, uint8_t* base) {
  const uint32_t t = rex::Low32(ctx.r3), device = Get(base, t, ft::kDevice), file = Get(base, t, ft::kFile);
  const int64_t size = Get64(base, t, ft::kSize), capacity = Get64(base, t, ft::kCapacity);
  ctx.r3 = 0;
  if (Get(base, t, ft::kInFlight) == 0 && Byte(base, t, ft::kCancel) == 0) {
    const int64_t position = Get64(base, t, ft::kPosition);
    int64_t current = size - position;
    if (Get64(base, t, ft::kWriteLimit) < current) current = Get64(base, t, ft::kWriteLimit);
    if (current < 0) current = 0;
    Set64(base, t, ft::kCurrentWrite, current);
    if (current == 0) {
      SetTState(base, t, ft::kWritten);
      ctx.r3 = 1;
      return;
    }
    const int32_t r =
        S(rex::CallGuest(ctx, base, addr::kSndBDeviceWrite,
                         {device, file, uint64_t(Get64(base, t, ft::kOffset) + position), uint64_t(current),
                          Get(base, t, ft::kBuffer) + uint32_t(position), uint64_t(capacity - position)}));
    if (r != 0) {
      SetByte(base, t, ft::kWriteFailed, 1);
      SetTState(base, t, ft::kFinishing);
      ctx.r3 = 0;
      return;
    }
    Set(base, t, ft::kInFlight, 1);
  }
  if (Get(base, t, ft::kInFlight) == 1) {
    rex::GuestStackFrame frame(ctx, base, 8);
    rex::CallGuest(ctx, base, addr::kSndBDeviceWriteDone, {device, file, frame.Local()});
    if (rex::Load32(base, frame.Local()) != 0) {
      Set(base, t, ft::kInFlight, 0);
      rex::CallGuest(ctx, base, addr::kSndBDeviceWriteCount, {device, file, frame.Local()});
      const int64_t count = int64_t(rex::Load64(base, frame.Local()));
      if (count < 0) {
        SetByte(base, t, ft::kWriteFailed, 1);
        SetTState(base, t, ft::kFinishing);
      } else {
        const int64_t position = Get64(base, t, ft::kPosition) + count;
        Set64(base, t, ft::kPosition, position);
        if (count == 0 || position >= size || position >= capacity) SetTState(base, t, ft::kWritten);
      }
    }
  }
  ctx.r3 = 0;
}

void SndBFileTransferStep(PPCContext& ctx, uint8_t* base) {
  const uint32_t t = rex::Low32(ctx.r3);
  auto cancel = [&] {
    if (Byte(base, t, ft::kCancel) != 0) ApplyCancel(base, t);
  };
  auto run = [&] {
    if (TState(base, t) == ft::kOpening && rex::CallGuest(ctx, base, addr::kSndBFileTransferOpenStep, {t}) == 0) return;
    if (TState(base, t) == ft::kWriting && rex::CallGuest(ctx, base, addr::kSndBFileTransferWriteStep, {t}) == 0) return;
    const uint32_t device = Get(base, t, ft::kDevice), file = Get(base, t, ft::kFile);
    if (TState(base, t) == ft::kWritten) {
      SetTState(base, t, ft::kFinishing);
      if (Byte(base, t, ft::kFlush) != 0) {
        rex::CallGuest(ctx, base, addr::kSndBDeviceFlush, {device, file});
        return;
      }
    }
    if (TState(base, t) == ft::kFinishing) {
      if (Byte(base, t, ft::kClose) != 0) {
        rex::CallGuest(ctx, base, addr::kSndBDeviceClose, {device, file});
        Set(base, t, ft::kFile, 0);
      }
      if (Byte(base, t, ft::kWriteFailed) != 0) {
        SetTState(base, t, ft::kFailed);
      } else {
        Set64(base, t, ft::kResult, Get64(base, t, ft::kPosition));
        SetTState(base, t, ft::kComplete);
      }
    }
  };
  cancel();
  run();
  cancel();
}

void SndBFileTransferCancel(PPCContext& ctx, uint8_t* base) { SetByte(base, rex::Low32(ctx.r3), ft::kCancel, 1); }
void SndBFileTransferGetCount(PPCContext& ctx, uint8_t* base) { ctx.r3 = uint64_t(Get64(base, rex::Low32(ctx.r3), ft::kResult)); }

}  // namespace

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
