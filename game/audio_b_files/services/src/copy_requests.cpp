// A copy request of the copy server: its loader reads the source into a ring buffer, half a ring at a
// time, while its file request writes what the ring holds to the destination. Each side goes through
// the stages open, opening, moving data, closing and closed (or failed); a request asked to stop winds
// both sides back to the open stage, closing whatever file a side still holds. The server steps every
// request its pool has handed out (record_pools.cpp).
//
// Bounded where the request's own words could take a side astray: a transfer never runs past the
// ring's end (what is left of it follows in the next one), counts are taken within the ring, a source
// whose size cannot be had fails the read side, and a side that has moved everything closes even when
// nothing was there to move (an empty source).
#include <algorithm>
#include <functional>

#include "services_internal.h"

namespace game::audio_b_files {
namespace {

using namespace internal;

class CopyRequest {
 public:
  CopyRequest(PPCContext& ctx, uint8_t* base, uint32_t at) : ctx_(ctx), base_(base), at_(at) {}

  uint32_t Word(uint32_t field) const { return rex::Load32(base_, at_ + field); }
  int32_t Stage(uint32_t field) const { return int32_t(Word(field)); }
  void SetWord(uint32_t field, uint32_t v) { rex::Store32(base_, at_ + field, v); }
  int64_t Long(uint32_t field) const { return int64_t(rex::Load64(base_, at_ + field)); }
  void SetLong(uint32_t field, int64_t v) { rex::Store64(base_, at_ + field, uint64_t(v)); }
  bool Stopping() const { return Word(copy_request::kStop) != 0; }

  int64_t RingSize() const { return std::max<int64_t>(Long(copy_request::kRingSize), 0); }
  // A ring position as the request holds it, or 0 when it lies outside the ring.
  int64_t Position(uint32_t field) const {
    const int64_t p = Long(field);
    return p >= 0 && p < RingSize() ? p : 0;
  }
  // Moves a ring position on by a count taken within the ring; it returns to 0 at the ring's end.
  int64_t Advance(uint32_t position, uint32_t bytes, int64_t count) {
    const int64_t from = Position(position);
    count = std::clamp<int64_t>(count, 0, RingSize() - from);
    const int64_t to = from + count;
    SetLong(position, to >= RingSize() ? 0 : to);
    SetLong(bytes, Long(bytes) + count);
    return count;
  }
  // Bytes a transfer may move at a ring position: up to `wanted`, never past the ring's end.
  int64_t Room(uint32_t position, int64_t wanted) const {
    return std::max<int64_t>(std::min(wanted, RingSize() - Position(position)), 0);
  }
  uint32_t RingAt(uint32_t position) const { return Word(copy_request::kRing) + uint32_t(Position(position)); }

  uint64_t Call(uint32_t address, std::initializer_list<uint64_t> args) {
    return rex::CallGuest(ctx_, base_, address, args);
  }
  // A status, a handle or a count that an operation writes through an out pointer.
  uint32_t Out32(uint32_t address, uint32_t object) {
    rex::GuestStackFrame frame(ctx_, base_, 4);
    rex::Store32(base_, frame.Local(), 0);
    Call(address, {object, frame.Local()});
    return rex::Load32(base_, frame.Local());
  }
  int64_t Out64(uint32_t address, uint32_t object, int32_t* result) {
    rex::GuestStackFrame frame(ctx_, base_, 8);
    rex::Store64(base_, frame.Local(), uint64_t(int64_t(-1)));
    *result = S(Call(address, {object, frame.Local()}));
    return int64_t(rex::Load64(base_, frame.Local()));
  }

 private:
  PPCContext& ctx_;
  uint8_t* base_;
  uint32_t at_;
};

// Both sides report their work alike: 0 idle, 1 busy, 2 complete, 3 failed.
constexpr int32_t kIdle = 0, kBusy = 1, kDone = 2, kFault = 3;
static_assert(loader::kIdle == kIdle && loader::kLoading == kBusy && loader::kComplete == kDone && loader::kFailed == kFault);
static_assert(file_request::kIdle == kIdle && file_request::kRunning == kBusy && file_request::kComplete == kDone && file_request::kFailed == kFault);

// What one side does at each stage; the stage walk is the same for both.
struct Side {
  uint32_t stage_field;
  std::function<int32_t()> status;
  std::function<bool()> open;                       // starts the empty range that opens the file
  std::function<bool()> opened;                     // the open has completed: true to move data
  std::function<bool(int32_t status, int32_t* stage)> move;  // true when data moved
  std::function<void()> stop;
  std::function<bool()> holds_file;
  std::function<bool()> close;                      // starts the empty range that closes the file
};

// (request, side) -> 1 when the side moved: its stage changed or data moved.
uint32_t StepSide(CopyRequest& q, const Side& side) {
  const int32_t before = q.Stage(side.stage_field);
  int32_t stage = before;
  bool moved = false;
  const int32_t status = side.status();
  if (!q.Stopping()) {
    if (status == kFault) stage = copy_request::kStageFailed;
    switch (stage) {
      case copy_request::kStageOpen:
        stage = side.open() ? copy_request::kStageOpening : copy_request::kStageFailed;
        break;
      case copy_request::kStageOpening:
        if (status == kDone) stage = side.opened() ? copy_request::kStageMoving : copy_request::kStageFailed;
        break;
      case copy_request::kStageMoving:
        moved = side.move(status, &stage);
        break;
      case copy_request::kStageClosing:
        if (status == kDone) stage = copy_request::kStageClosed;
        break;
      default:
        break;
    }
  } else {
    // Winding down: whatever runs is stopped, a file still held is closed, and the side is open again.
    switch (stage) {
      case copy_request::kStageOpening:
      case copy_request::kStageMoving:
      case copy_request::kStageFailed:
        side.stop();
        stage = copy_request::kStageWinding;
        break;
      case copy_request::kStageWinding:
        if (status == kIdle) stage = side.holds_file() && side.close() ? copy_request::kStageClosing : copy_request::kStageOpen;
        break;
      case copy_request::kStageClosing:
        if (status == kDone || status == kFault) stage = copy_request::kStageOpen;
        break;
      case copy_request::kStageClosed:
        stage = copy_request::kStageOpen;
        break;
      default:
        break;
    }
  }
  q.SetWord(side.stage_field, uint32_t(stage));
  return moved || stage != before ? 1 : 0;
}

// ---- the source: a loader ----

bool LoaderIssue(CopyRequest& q, uint32_t loader, int64_t offset, int64_t size, uint32_t buffer) {
  return S(q.Call(addr::kSndBLoaderReadAgain, {loader, uint64_t(offset), uint64_t(size), buffer, uint64_t(size)})) == 0;
}

// (request) -> 1 when the read side moved.
void SndBCopyRequestReadStage(PPCContext& ctx, uint8_t* base) {
  CopyRequest q(ctx, base, rex::Low32(ctx.r3));
  const uint32_t loader = q.Word(copy_request::kLoader);
  const auto stop = [&] { q.Call(addr::kSndBLoaderStop, {loader}); };
  const auto close = [&] {
    q.Call(addr::kSndBLoaderSetCloseOption, {loader, 1});
    return LoaderIssue(q, loader, 0, 0, 0);
  };
  const Side side{
      copy_request::kReadStage,
      [&] { return int32_t(q.Out32(addr::kSndBLoaderGetStatus, loader)); },
      [&] { return LoaderIssue(q, loader, 0, 0, 0); },
      [&] {
        // The source's size is the total to copy.
        stop();
        int32_t result = 0;
        const int64_t size = q.Out64(addr::kSndBLoaderGetFileSize, loader, &result);
        if (result != 0 || size < 0) return false;
        q.SetLong(copy_request::kTotal, size);
        return true;
      },
      [&](int32_t status, int32_t* stage) {
        bool moved = false;
        if (status == kDone) {
          q.Advance(copy_request::kRingWrite, copy_request::kBytesRead, int32_t(q.Out32(addr::kSndBLoaderGetResult, loader)));
          moved = true;
        }
        const bool loading = status == kBusy;
        if (!loading && q.Long(copy_request::kBytesRead) >= q.Long(copy_request::kTotal)) {
          *stage = close() ? copy_request::kStageClosing : copy_request::kStageFailed;
          return moved;
        }
        if (status == kDone) stop();
        // Half a ring at a time, while no more than half of it waits to be written.
        const int64_t half = q.RingSize() / 2;
        const int64_t unwritten = q.Long(copy_request::kBytesRead) - q.Long(copy_request::kBytesWritten);
        const int64_t size = q.Room(copy_request::kRingWrite, half);
        if (!loading && unwritten <= half && size > 0) {
          moved |= LoaderIssue(q, loader, q.Long(copy_request::kBytesRead), size, q.RingAt(copy_request::kRingWrite));
        }
        return moved;
      },
      stop,
      [&] { return q.Out32(addr::kSndBLoaderGetHandle, loader) != 0; },
      close};
  ctx.r3 = StepSide(q, side);
}

// ---- the destination: a file request ----

bool RequestIssue(CopyRequest& q, uint32_t request, int64_t offset, int64_t size, uint32_t buffer) {
  return S(q.Call(addr::kSndBFileRequestStart, {request, uint64_t(offset), uint64_t(size), buffer, uint64_t(size)})) == 0;
}
// Everything is written once the source has been read to its end and as much has gone out.
bool AllWritten(const CopyRequest& q) {
  const int32_t read = q.Stage(copy_request::kReadStage);
  return (read == copy_request::kStageClosing || read == copy_request::kStageClosed) && q.Long(copy_request::kBytesWritten) >= q.Long(copy_request::kTotal);
}

// (request) -> 1 when the write side moved.
void SndBCopyRequestWriteStage(PPCContext& ctx, uint8_t* base) {
  CopyRequest q(ctx, base, rex::Low32(ctx.r3));
  const uint32_t request = q.Word(copy_request::kFileRequest);
  const auto stop = [&] { q.Call(addr::kSndBFileRequestStop, {request}); };
  // An empty range with the close option closes the file; once everything is written, flushed first.
  const auto close = [&](bool flush) {
    q.Call(addr::kSndBFileRequestSetCloseAfter, {request, 1});
    if (flush) q.Call(addr::kSndBFileRequestSetFlush, {request, 1});
    return RequestIssue(q, request, 0, 0, 0);
  };
  const Side side{
      copy_request::kWriteStage,
      [&] { return int32_t(q.Out32(addr::kSndBFileRequestGetStatus, request)); },
      [&] { return RequestIssue(q, request, 0, 0, 0); },
      [&] {
        // The request keeps the open file for the writes that follow.
        stop();
        q.Out32(addr::kSndBFileRequestGetFile, request);
        return true;
      },
      [&](int32_t status, int32_t* stage) {
        bool moved = false;
        if (status == kDone) {
          int32_t result = 0;
          q.Advance(copy_request::kRingRead, copy_request::kBytesWritten, q.Out64(addr::kSndBFileRequestGetCount, request, &result));
          moved = true;
          if (!AllWritten(q)) stop();
        }
        const bool running = status == kBusy;
        if (!running && AllWritten(q)) {
          *stage = close(true) ? copy_request::kStageClosing : copy_request::kStageFailed;
          return moved;
        }
        // What the ring holds unwritten, up to the ring's end.
        const int64_t size = q.Room(copy_request::kRingRead, q.Long(copy_request::kBytesRead) - q.Long(copy_request::kBytesWritten));
        if (!running && size > 0) {
          moved |= RequestIssue(q, request, q.Long(copy_request::kBytesWritten), size, q.RingAt(copy_request::kRingRead));
        }
        return moved;
      },
      stop,
      [&] { return q.Out32(addr::kSndBFileRequestGetFile, request) != 0; },
      [&] { return close(false); }};
  ctx.r3 = StepSide(q, side);
}

// ---- the request ----

// (request) -> 1 when either side moved. Idle and complete requests are left alone; a failed one
// still winds down when asked to stop.
void SndBCopyRequestStep(PPCContext& ctx, uint8_t* base) {
  const uint32_t at = rex::Low32(ctx.r3);
  CopyRequest q(ctx, base, at);
  const int32_t state = q.Stage(copy_request::kState);
  if (state == copy_request::kIdle || state == copy_request::kComplete) {
    ctx.r3 = 0;
    return;
  }
  const uint32_t lock = q.Word(copy_request::kLock);
  if (lock != 0) q.Call(ba::kSndBLockEnter, {lock});
  const uint32_t read = rex::Low32(q.Call(addr::kSndBCopyRequestReadStage, {at}));
  const uint32_t written = rex::Low32(q.Call(addr::kSndBCopyRequestWriteStage, {at}));
  if (lock != 0) q.Call(ba::kSndBLockLeave, {lock});
  auto fail = [&](uint32_t side) {
    q.SetWord(copy_request::kState, uint32_t(copy_request::kFailed));
    q.SetWord(copy_request::kFailedSide, side);
  };
  if (q.Stage(copy_request::kReadStage) == copy_request::kStageFailed) fail(copy_request::kSideRead);
  if (q.Stage(copy_request::kWriteStage) == copy_request::kStageFailed) fail(copy_request::kSideWrite);
  if (q.Stopping()) {
    if (q.Stage(copy_request::kReadStage) == copy_request::kStageOpen && q.Stage(copy_request::kWriteStage) == copy_request::kStageOpen) {
      q.SetWord(copy_request::kState, uint32_t(copy_request::kComplete));
    }
  } else if (q.Stage(copy_request::kWriteStage) == copy_request::kStageClosed) {
    q.SetWord(copy_request::kState, uint32_t(copy_request::kComplete));
  }
  if (const int64_t total = q.Long(copy_request::kTotal); total != 0) {
    rex::StoreF32(base, at + copy_request::kProgress, float(q.Long(copy_request::kBytesWritten)) / float(total));
  }
  ctx.r3 = (read | written) != 0 ? 1 : 0;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSndBCopyRequestStep, SndBCopyRequestStep)
REX_GUEST_FUNCTION(addr::kSndBCopyRequestReadStage, SndBCopyRequestReadStage)
REX_GUEST_FUNCTION(addr::kSndBCopyRequestWriteStage, SndBCopyRequestWriteStage)

}  // namespace game::audio_b_files
