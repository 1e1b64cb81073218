// The load transfer: the device-level state machine behind every loader read. It opens a file
// through a device (or uses a handle it is given), reads a range in device reads of limited size,
// closes the file when asked and can unpack the data in place. Each step does what can be done now
// and returns; an observer hears of every device call.
#include "loader_internal.h"

namespace game::audio_b_files {
namespace {

using namespace internal;

// Here t is the transfer's guest address; GetS and SetS treat the same 32-bit words as signed,
// which the size and count comparisons need.
uint32_t Get(const uint8_t* base, uint32_t t, uint32_t field) { return rex::Load32(base, t + field); }
int32_t GetS(const uint8_t* base, uint32_t t, uint32_t field) { return int32_t(rex::Load32(base, t + field)); }
void Set(uint8_t* base, uint32_t t, uint32_t field, uint32_t value) { rex::Store32(base, t + field, value); }
void SetS(uint8_t* base, uint32_t t, uint32_t field, int32_t value) { rex::Store32(base, t + field, uint32_t(value)); }
// Bytes are read as atomics: the cancel byte may be set from any thread while a step runs.
uint8_t Byte(uint8_t* base, uint32_t t, uint32_t field) { return LoadByteAtomic(base, t + field); }
void SetByte(uint8_t* base, uint32_t t, uint32_t field, uint8_t value) { StoreByteAtomic(base, t + field, value); }
int64_t Get64(const uint8_t* base, uint32_t t, uint32_t field) { return int64_t(rex::Load64(base, t + field)); }
int32_t State(const uint8_t* base, uint32_t t) { return GetS(base, t, load_transfer::kState); }
void SetState(uint8_t* base, uint32_t t, int32_t state) { SetS(base, t, load_transfer::kState, state); }

// Does nothing without an observer. Only the read events pass a position and a count; opens and
// closes leave both at 0.
void Observe(PPCContext& ctx, uint8_t* base, uint32_t t, uint32_t event, int64_t position = 0, uint32_t count = 0) {
  if (const uint32_t observer = Get(base, t, load_transfer::kObserver); observer != 0) {
    rex::CallGuest(ctx, base, observer,
                   {Get(base, t, load_transfer::kObserverArg), t, event, Get(base, t, load_transfer::kName), Signed(position), count});
  }
}

void SndBLoadTransferInit(PPCContext& ctx, uint8_t* base) {
  const uint32_t t = rex::Low32(ctx.r3);
  rex::FillGuest(base, t, 0, load_transfer::kRecordSize);
  // The limit is copied once, so a later change of the global reaches only transfers initialised
  // after it.
  Set(base, t, load_transfer::kReadLimit, rex::Load32(base, addr::kLoadReadLimit));
  ctx.r3 = t;
}

// Has to follow the init, which clears the whole record. Start and restart leave the observer
// alone, so it is set once for many loads.
void SndBLoadTransferSetObserver(PPCContext& ctx, uint8_t* base) {
  Set(base, rex::Low32(ctx.r3), load_transfer::kObserver, rex::Low32(ctx.r4));
  Set(base, rex::Low32(ctx.r3), load_transfer::kObserverArg, rex::Low32(ctx.r5));
}

// (transfer, device, handle, close, stage-4, owner word, unpack, scratch | name, check-exists,
// 64-bit offset, size, buffer, capacity on the stack)
void SndBLoadTransferStart(PPCContext& ctx, uint8_t* base) {
  const uint32_t t = rex::Low32(ctx.r3);
  // Eight arguments come in registers, so those with index 8 to 13 are read from the caller's
  // stack.
  const uint32_t name = rex::GuestArgument(ctx, base, 8);
  const uint8_t check = uint8_t(rex::GuestArgument(ctx, base, 9));
  const int64_t offset = int64_t(StackArgument64(ctx, base, 10));
  const int32_t size = int32_t(rex::GuestArgument(ctx, base, 11));
  const uint32_t buffer = rex::GuestArgument(ctx, base, 12);
  const int32_t capacity = int32_t(rex::GuestArgument(ctx, base, 13));
  const int32_t state = State(base, t);
  auto refuse = [&](uint32_t message) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify0, {kLevelError, message});
    ctx.r3 = Signed(-1);
  };
  // In any other state a device read may still be writing to the buffer. All refusals come before
  // the first store, so a running transfer is not disturbed.
  if (state != load_transfer::kIdle && state != load_transfer::kComplete && state != load_transfer::kFailed) return refuse(addr::fs_text::kTransferActive);
  // Size is what is read and capacity what fits: a packed file of 600 bytes that expands to 1000
  // passes with exactly these two.
  if (capacity < size) return refuse(addr::fs_text::kTransferCapacity);
  if (offset < 0) return refuse(addr::fs_text::kTransferOffset);
  const uint32_t handle = rex::Low32(ctx.r5);
  const uint8_t close = uint8_t(ctx.r6);
  Set(base, t, load_transfer::kOwnerWord, rex::Low32(ctx.r8));
  Set(base, t, load_transfer::kDevice, rex::Low32(ctx.r4));
  Set(base, t, load_transfer::kScratch, rex::Low32(ctx.r10));
  rex::Store64(base, t + load_transfer::kOffset, uint64_t(offset));
  Set(base, t, load_transfer::kName, name);
  Set(base, t, load_transfer::kHandle, handle);
  SetByte(base, t, load_transfer::kCloseOption, close);
  SetByte(base, t, load_transfer::kStage4, uint8_t(ctx.r7));
  SetByte(base, t, load_transfer::kUnpack, uint8_t(ctx.r9));
  SetByte(base, t, load_transfer::kCheckExists, check);
  SetS(base, t, load_transfer::kSize, size);
  Set(base, t, load_transfer::kBuffer, buffer);
  SetS(base, t, load_transfer::kCapacity, capacity);
  // Clearing the cancel byte keeps a cancellation meant for an earlier load from ending this one.
  for (uint32_t byte : {load_transfer::kOpenedHere, load_transfer::kCancel, load_transfer::kReadFailed}) SetByte(base, t, byte, 0);
  for (uint32_t word : {load_transfer::kDone, load_transfer::kResult, load_transfer::kInFlight, load_transfer::kFailureKind, load_transfer::kFailureCode}) Set(base, t, word, 0);
  int32_t first = load_transfer::kOpening;
  // Nothing to read leaves three cases: a given handle is closed if asked and the transfer is
  // complete; no handle with close asked is complete without touching the device; no handle and no
  // close still goes through opening, which leaves the file open for later.
  if (size <= 0 || capacity <= 0) {
    if (handle != 0) {
      if (close != 0) {
        // This close happens inside the start itself, not in a later step.
        Observe(ctx, base, t, load_transfer::kBeforeClose);
        rex::CallGuest(ctx, base, addr::kSndBDeviceClose, {Get(base, t, load_transfer::kDevice), Get(base, t, load_transfer::kHandle)});
        Observe(ctx, base, t, load_transfer::kAfterClose);
        Set(base, t, load_transfer::kHandle, 0);
      }
      first = load_transfer::kComplete;
    } else if (close != 0) {
      first = load_transfer::kComplete;
    }
  }
  // The state is set last, when every field a step looks at is in place.
  SetState(base, t, first);
  ctx.r3 = 0;
}

// Takes the same range from its beginning with the size, buffer, capacity and options of the
// start. The cancel byte is not cleared, so a cancellation requested around the failure is still
// carried out by the next step.
void SndBLoadTransferRestart(PPCContext& ctx, uint8_t* base) {
  const uint32_t t = rex::Low32(ctx.r3);
  Set(base, t, load_transfer::kName, rex::Low32(ctx.r4));
  Set(base, t, load_transfer::kHandle, rex::Low32(ctx.r5));
  rex::Store64(base, t + load_transfer::kOffset, ctx.r6);
  SetByte(base, t, load_transfer::kOpenedHere, 0);
  SetByte(base, t, load_transfer::kReadFailed, 0);
  for (uint32_t word : {load_transfer::kDone, load_transfer::kResult, load_transfer::kInFlight, load_transfer::kFailureKind, load_transfer::kFailureCode}) Set(base, t, word, 0);
  SetState(base, t, load_transfer::kOpening);
}

// While this global word is set no new open or read is begun. A read already under way is still
// collected, and closing goes on as usual.
bool Held(const uint8_t* base) { return rex::Load32(base, addr::kSndBLoadHold) != 0; }

// Answers 1 when the step may go on to reading at once, and 0 when it should end here.
void SndBLoadTransferOpenStep(PPCContext& ctx, uint8_t* base) {
  const uint32_t t = rex::Low32(ctx.r3);
  const uint32_t device = Get(base, t, load_transfer::kDevice);
  auto size_now = [&] {
    rex::CallGuest(ctx, base, addr::kSndBDeviceGetSize, {device, Get(base, t, load_transfer::kHandle), t + load_transfer::kFileSize});
  };
  // A given handle needs no open, only the file size, which the read step uses to find the end of
  // the file.
  if (Get(base, t, load_transfer::kHandle) != 0) {
    size_now();
    SetState(base, t, load_transfer::kReading);
    ctx.r3 = 1;
    return;
  }
  ctx.r3 = 0;
  // The state stays opening, so the open is tried again with each step until the hold is lifted.
  if (Held(base)) return;
  if (Byte(base, t, load_transfer::kCheckExists) != 0) {
    rex::GuestStackFrame frame(ctx, base, 4);
    rex::CallGuest(ctx, base, addr::kSndBDeviceExists, {device, Get(base, t, load_transfer::kName), frame.Local()});
    if (rex::Load32(base, frame.Local()) == 0) {
      // A kind of its own, apart from a failed open, so the loader's retry does not pick it up.
      SetS(base, t, load_transfer::kFailureKind, load_transfer::kNotFound);
      SetState(base, t, load_transfer::kFailed);
      ctx.r3 = 0;
      return;
    }
  }
  Observe(ctx, base, t, load_transfer::kBeforeOpen);
  const uint32_t mode = Byte(base, t, load_transfer::kDirectOpen) == 1 ? load_transfer::kDirectOpenMode : load_transfer::kOpenMode;
  // The device writes the handle straight into the transfer's field.
  const int32_t r =
      S(rex::CallGuest(ctx, base, addr::kSndBDeviceOpen, {device, Get(base, t, load_transfer::kName), mode, 0, t + load_transfer::kHandle}));
  Observe(ctx, base, t, load_transfer::kAfterOpen);
  // An open that reports success but yields no handle counts as failed too.
  if (r != 0 || Get(base, t, load_transfer::kHandle) == 0) {
    SetS(base, t, load_transfer::kFailureCode, r);
    SetS(base, t, load_transfer::kFailureKind, load_transfer::kOpenFailed);
    SetState(base, t, load_transfer::kFailed);
  } else {
    // Remembered so that a failed or cancelled load closes the file even when closing was not
    // asked for.
    SetByte(base, t, load_transfer::kOpenedHere, 1);
    size_now();
    SetState(base, t, load_transfer::kReading);
  }
  // After a real open the first read waits for the next step.
  ctx.r3 = 0;
}

// A read that delivers nothing before the range is done ends the transfer with what arrived, rather
// than asking the device again for ever; every end test is "at or past".
void SndBLoadTransferReadStep(PPCContext& ctx, uint8_t* base) {
  const uint32_t t = rex::Low32(ctx.r3);
  const uint32_t device = Get(base, t, load_transfer::kDevice), handle = Get(base, t, load_transfer::kHandle);
  const int64_t offset = Get64(base, t, load_transfer::kOffset), file_size = Get64(base, t, load_transfer::kFileSize);
  const int32_t size = GetS(base, t, load_transfer::kSize), capacity = GetS(base, t, load_transfer::kCapacity);
  // 1 tells the step to run the closing in the same call; 0 ends the step.
  auto answer = [&] { ctx.r3 = State(base, t) == load_transfer::kClosing ? 1 : 0; };
  if (Get(base, t, load_transfer::kInFlight) == 0 && Byte(base, t, load_transfer::kCancel) == 0) {
    const int32_t done = GetS(base, t, load_transfer::kDone);
    // The read is the smallest of the limit, what is left of the range and what is left of the
    // file. With limit 256, size 600 and 512 bytes done, 88 remain; if the file ends 50 bytes
    // further on, 50 are read.
    int64_t remaining = file_size - (offset + done);
    // The count is kept in a signed 32-bit field, so a larger remainder is cut to what that holds.
    if (remaining > 0x7FFFFFFF) remaining = 0x7FFFFFFF;
    int64_t current = GetS(base, t, load_transfer::kReadLimit);
    if (int64_t(size) - done < current) current = int64_t(size) - done;
    if (remaining < current) current = remaining;
    // An offset past the end of the file gives a negative remainder; it becomes 0, and the
    // transfer closes with what it has and without an error.
    if (current < 0) current = 0;
    SetS(base, t, load_transfer::kCurrentRead, int32_t(current));
    if (current == 0) {
      SetState(base, t, load_transfer::kClosing);
      ctx.r3 = 1;
      return;
    }
    if (Held(base)) {
      ctx.r3 = 0;
      return;
    }
    Observe(ctx, base, t, load_transfer::kBeforeRead, offset + done, uint32_t(current));
    // Buffer and capacity both move on by the bytes done, so each read lands behind the one before
    // it and cannot claim more room than is left.
    const int32_t r = S(rex::CallGuest(ctx, base, addr::kSndBDeviceRead,
                                       {device, handle, Signed(offset + done), uint64_t(current),
                                        Get(base, t, load_transfer::kBuffer) + uint32_t(done), uint32_t(capacity - done)}));
    if (r != 0) {
      // The failure is only noted here. The close step turns it into the failed state, after it
      // has decided whether to close the file.
      SetS(base, t, load_transfer::kFailureCode, r);
      SetByte(base, t, load_transfer::kReadFailed, 1);
      SetState(base, t, load_transfer::kClosing);
      ctx.r3 = 0;
      return;
    }
    // Control runs on into the check below, so a read the device finishes at once is counted in
    // this same step.
    Set(base, t, load_transfer::kInFlight, 1);
  }
  if (Get(base, t, load_transfer::kInFlight) == 1) {
    rex::GuestStackFrame frame(ctx, base, 8);
    rex::CallGuest(ctx, base, addr::kSndBDeviceReadDone, {device, handle, frame.Local()});
    // Still under way: the state stays reading and a later step asks again without starting
    // another read.
    if (rex::Load32(base, frame.Local()) == 0) return answer();
    Set(base, t, load_transfer::kInFlight, 0);
    // The done word is no longer needed, so the 64-bit count goes into the same eight bytes of the
    // frame.
    rex::CallGuest(ctx, base, addr::kSndBDeviceReadCount, {device, handle, frame.Local()});
    const int64_t count = int64_t(rex::Load64(base, frame.Local()));
    const int32_t before = GetS(base, t, load_transfer::kDone);
    // Reports the position where this read began, because the done count has not been raised yet.
    Observe(ctx, base, t, load_transfer::kAfterRead, offset + before, uint32_t(count));
    if (count < 0) {
      SetByte(base, t, load_transfer::kReadFailed, 1);
      SetS(base, t, load_transfer::kFailureCode, -1);
      SetState(base, t, load_transfer::kClosing);
      ctx.r3 = 0;
      return;
    }
    const int32_t done = before + int32_t(uint32_t(count));
    SetS(base, t, load_transfer::kDone, done);
    // With size 600 and limit 256 the reads bring 256, 256 and 88 bytes, and the last one makes
    // done reach size.
    if (count == 0 || done >= size || done >= capacity || offset + done >= file_size) SetState(base, t, load_transfer::kClosing);
  }
  answer();
}

void SndBLoadTransferCloseStep(PPCContext& ctx, uint8_t* base) {
  const uint32_t t = rex::Low32(ctx.r3);
  const bool failed = Byte(base, t, load_transfer::kReadFailed) != 0;
  // A file opened here is closed after a failed read even if no close was asked. After a good read
  // without the close option the handle stays in the transfer for the loader to take. A handle
  // that was given stays open unless closing was asked.
  if (Byte(base, t, load_transfer::kCloseOption) != 0 || (Byte(base, t, load_transfer::kOpenedHere) != 0 && failed)) {
    Observe(ctx, base, t, load_transfer::kBeforeClose);
    rex::CallGuest(ctx, base, addr::kSndBDeviceClose, {Get(base, t, load_transfer::kDevice), Get(base, t, load_transfer::kHandle)});
    Observe(ctx, base, t, load_transfer::kAfterClose);
    Set(base, t, load_transfer::kHandle, 0);
    SetByte(base, t, load_transfer::kOpenedHere, 0);
  }
  // Failure comes first, so incomplete data is never passed on to unpacking.
  if (failed) {
    SetS(base, t, load_transfer::kFailureKind, load_transfer::kReadFailedKind);
    SetState(base, t, load_transfer::kFailed);
  } else if (Byte(base, t, load_transfer::kStage4) != 0) {
    SetState(base, t, load_transfer::kStage4Pending);
  } else if (Byte(base, t, load_transfer::kUnpack) != 0) {
    SetState(base, t, load_transfer::kUnpacking);
  } else {
    // Without unpacking the result is the number of bytes read; for a packed file the unpack step
    // sets it.
    Set(base, t, load_transfer::kResult, Get(base, t, load_transfer::kDone));
    SetState(base, t, load_transfer::kComplete);
  }
  ctx.r3 = 0;
}

// The packed bytes that arrived are expanded in place into the buffer.
void SndBLoadTransferUnpackStep(PPCContext& ctx, uint8_t* base) {
  const uint32_t t = rex::Low32(ctx.r3);
  const uint32_t buffer = Get(base, t, load_transfer::kBuffer);
  const int32_t done = GetS(base, t, load_transfer::kDone), capacity = GetS(base, t, load_transfer::kCapacity);
  auto fail = [&](uint32_t message) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify0, {kLevelError, message});
    SetS(base, t, load_transfer::kFailureKind, load_transfer::kUnpackFailed);
    SetState(base, t, load_transfer::kFailed);
  };
  rex::GuestStackFrame frame(ctx, base, 4);
  // If the size call writes nothing, the 0 stays and is refused below.
  rex::Store32(base, frame.Local(), 0);
  rex::CallGuest(ctx, base, addr::kSndBUnpackedSize, {buffer, uint32_t(done), frame.Local()});
  const int32_t expanded = int32_t(rex::Load32(base, frame.Local()));
  // Checked before any byte is expanded, so the output cannot run past the buffer's capacity.
  if (expanded <= 0 || expanded > capacity) return fail(addr::fs_text::kTransferUnpackSize);
  // Source and destination are the same buffer: 600 packed bytes at its start become 1000, with
  // the scratch memory as working room.
  const int32_t produced = S(rex::CallGuest(ctx, base, addr::kSndBUnpackInPlace,
                                            {Get(base, t, load_transfer::kScratch), buffer, uint32_t(done), buffer, uint32_t(expanded)}));
  // A short or failed expansion has already changed the buffer, so the transfer fails and gives no
  // partial count.
  if (produced != expanded) return fail(addr::fs_text::kTransferUnpackFailed);
  SetS(base, t, load_transfer::kResult, expanded);
  SetState(base, t, load_transfer::kComplete);
}

// Moves the transfer one stage nearer to idle, according to where the cancellation finds it.
void SndBLoadTransferApplyCancel(PPCContext& ctx, uint8_t* base) {
  const uint32_t t = rex::Low32(ctx.r3);
  switch (State(base, t)) {
    case load_transfer::kOpening:
    case load_transfer::kStage4Pending:
    case load_transfer::kUnpacking:
    case load_transfer::kFailed:
      // In these states no read is under way, so the transfer becomes idle without a device call.
      Set(base, t, load_transfer::kInFlight, 0);
      SetState(base, t, load_transfer::kIdle);
      break;
    case load_transfer::kComplete:
      Set(base, t, load_transfer::kInFlight, 0);
      // A cancelled load must not show the byte count it had reached, so the result goes back to
      // 0.
      Set(base, t, load_transfer::kResult, 0);
      SetState(base, t, load_transfer::kIdle);
      break;
    case load_transfer::kReading:
      // A read under way still writes to the buffer, so the state is kept until the read step has
      // collected it. Only then does the transfer go on to closing, and the next cancel check
      // makes it idle.
      if (Get(base, t, load_transfer::kInFlight) == 0) SetState(base, t, load_transfer::kClosing);
      break;
    case load_transfer::kClosing:
      // Wider than the close step: a file opened here is closed even when its read went well and
      // no close was asked.
      if (Byte(base, t, load_transfer::kCloseOption) != 0 || Byte(base, t, load_transfer::kOpenedHere) != 0) {
        rex::CallGuest(ctx, base, addr::kSndBDeviceClose, {Get(base, t, load_transfer::kDevice), Get(base, t, load_transfer::kHandle)});
        Set(base, t, load_transfer::kHandle, 0);
      }
      SetState(base, t, load_transfer::kIdle);
      break;
    default: break;
  }
}

// One call can pass through several states: with a given handle and a quick device it opens, reads
// and closes in one go.
void SndBLoadTransferStep(PPCContext& ctx, uint8_t* base) {
  const uint32_t t = rex::Low32(ctx.r3);
  auto cancel = [&] {
    if (Byte(base, t, load_transfer::kCancel) != 0) rex::CallGuest(ctx, base, addr::kSndBLoadTransferApplyCancel, {t});
  };
  auto run = [&] {
    if (State(base, t) == load_transfer::kOpening && rex::CallGuest(ctx, base, addr::kSndBLoadTransferOpenStep, {t}) == 0) return;
    if (State(base, t) == load_transfer::kReading && rex::CallGuest(ctx, base, addr::kSndBLoadTransferReadStep, {t}) == 0) return;
    // The switch runs once, so a transfer that the close step sends to unpacking stops there. That
    // gives the loader the chance to see the state and move the work to the unpack server.
    switch (State(base, t)) {
      case load_transfer::kClosing: rex::CallGuest(ctx, base, addr::kSndBLoadTransferCloseStep, {t}); break;
      case load_transfer::kStage4Pending:
        // Stage 4 has no work of its own here: reaching it reports an error and fails the
        // transfer.
        rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify0, {kLevelError, addr::fs_text::kTransferStage4});
        SetS(base, t, load_transfer::kFailureKind, load_transfer::kStage4Kind);
        SetState(base, t, load_transfer::kFailed);
        break;
      case load_transfer::kUnpacking: rex::CallGuest(ctx, base, addr::kSndBLoadTransferUnpackStep, {t}); break;
      default: break;
    }
  };
  // The check before the run keeps a cancelled transfer from opening a file; the one after it
  // catches a cancellation that came in during the device calls.
  cancel();
  run();
  cancel();
}

// Only a byte: the step carries the cancellation out, never in the middle of a device call.
void SndBLoadTransferCancel(PPCContext& ctx, uint8_t* base) {
  // The start clears this byte, so a cancellation counts only for a load that has already been
  // started.
  StoreByteAtomic(base, rex::Low32(ctx.r3) + load_transfer::kCancel, 1);
}

// Complete, failed and idle transfers are left as they are.
void SndBLoadTransferAbort(PPCContext& ctx, uint8_t* base) {
  const uint32_t t = rex::Low32(ctx.r3);
  const int32_t state = State(base, t);
  // Relies on the active states being numbered in one run from opening to unpacking.
  if (state < load_transfer::kOpening || state > load_transfer::kUnpacking) return;
  rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify0, {kLevelWarning, addr::fs_text::kTransferAbort});
  // Steps the transfer on the caller's own thread and returns only when it is idle, so with a read
  // under way it keeps asking the device until that read is done. For example, reading becomes
  // closing at the end of one step and idle at the start of the next.
  while (State(base, t) != load_transfer::kIdle) {
    SetByte(base, t, load_transfer::kCancel, 1);
    rex::CallGuest(ctx, base, addr::kSndBLoadTransferStep, {t});
  }
}

// Either address may be 0 when the caller does not want that value. The loader's retry asks for
// both.
void SndBLoadTransferGetError(PPCContext& ctx, uint8_t* base) {
  const uint32_t t = rex::Low32(ctx.r3), kind = rex::Low32(ctx.r4), code = rex::Low32(ctx.r5);
  if (kind != 0) Set(base, kind, 0, Get(base, t, load_transfer::kFailureKind));
  if (code != 0) Set(base, code, 0, Get(base, t, load_transfer::kFailureCode));
}

// Bytes read, or the expanded size for a packed file; 0 from the start until the load completes,
// and again after a cancelled one.
void SndBLoadTransferGetResult(PPCContext& ctx, uint8_t* base) { ctx.r3 = Signed(GetS(base, rex::Low32(ctx.r3), load_transfer::kResult)); }
// These two return a plain word at a fixed offset of whatever record they are given; the loader's
// step uses them on the transfer, the first for its handle.
void SndBInfoField4(PPCContext& ctx, uint8_t* base) { ctx.r3 = rex::Load32(base, rex::Low32(ctx.r3) + 4); }
void SndBInfoField16(PPCContext& ctx, uint8_t* base) { ctx.r3 = rex::Load32(base, rex::Low32(ctx.r3) + 16); }

}  // namespace

// The steps call each other through these guest addresses and not as plain functions, so each one
// needs its entry here.
REX_GUEST_FUNCTION(addr::kSndBLoadTransferInit, SndBLoadTransferInit)
REX_GUEST_FUNCTION(addr::kSndBLoadTransferSetObserver, SndBLoadTransferSetObserver)
REX_GUEST_FUNCTION(addr::kSndBLoadTransferStart, SndBLoadTransferStart)
REX_GUEST_FUNCTION(addr::kSndBLoadTransferRestart, SndBLoadTransferRestart)
REX_GUEST_FUNCTION(addr::kSndBLoadTransferStep, SndBLoadTransferStep)
REX_GUEST_FUNCTION(addr::kSndBLoadTransferOpenStep, SndBLoadTransferOpenStep)
REX_GUEST_FUNCTION(addr::kSndBLoadTransferReadStep, SndBLoadTransferReadStep)
REX_GUEST_FUNCTION(addr::kSndBLoadTransferCloseStep, SndBLoadTransferCloseStep)
REX_GUEST_FUNCTION(addr::kSndBLoadTransferUnpackStep, SndBLoadTransferUnpackStep)
REX_GUEST_FUNCTION(addr::kSndBLoadTransferApplyCancel, SndBLoadTransferApplyCancel)
REX_GUEST_FUNCTION(addr::kSndBLoadTransferCancel, SndBLoadTransferCancel)
REX_GUEST_FUNCTION(addr::kSndBLoadTransferAbort, SndBLoadTransferAbort)
REX_GUEST_FUNCTION(addr::kSndBLoadTransferGetError, SndBLoadTransferGetError)
REX_GUEST_FUNCTION(addr::kSndBLoadTransferGetResult, SndBLoadTransferGetResult)
REX_GUEST_FUNCTION(addr::kSndBInfoField4, SndBInfoField4)
REX_GUEST_FUNCTION(addr::kSndBInfoField16, SndBInfoField16)

}  // namespace game::audio_b_files
