// The gzip wrappers over zlib: the streaming inflater that the resource manager feeds chunk by chunk,
// and the one-shot uncompress and compress. Window bits 31 everywhere: gzip wrapper only.
//
// An InflateStream lives in guest memory, but zlib's stream holds host pointers and internal state
// that refers back to it, so the real z_stream stays in a host table keyed by the record's address
// from Begin to End; the guest record mirrors its counters after every call.
#include <zlib.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "game/support/addresses.h"
#include "game/support/inflate_stream_layout.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "rex/guest_range.h"
#include "rex/kernel.h"
#include "rex/logging.h"

namespace game::support {
namespace {

using rex::Load32;
using rex::Store32;

constexpr int kGzipWindowBits = 31;

// The live zlib streams of this guest memory, by record address.
struct LiveStreams {
  explicit LiveStreams(rex::system::KernelState*) {}
  ~LiveStreams() {
    for (auto& [record, stream] : streams) inflateEnd(stream.get());
  }
  std::mutex mutex;
  std::unordered_map<uint32_t, std::unique_ptr<z_stream>> streams;
  // The stream found last: a stream is fed chunk by chunk, window by window, and each call looks it up.
  uint32_t last_record = 0;
  z_stream* last = nullptr;
};

LiveStreams& Live() { return rex::system::kernel_state()->Extension<LiveStreams>(); }

z_stream* Find(uint32_t record) {
  LiveStreams& live = Live();
  std::lock_guard lock(live.mutex);
  if (live.last && live.last_record == record) return live.last;
  auto it = live.streams.find(record);
  if (it == live.streams.end()) return nullptr;
  live.last_record = record;
  live.last = it->second.get();
  return live.last;
}

// Takes the record's stream out of the table and ends it; 0 when there was none.
int EndLive(uint32_t record) {
  std::unique_ptr<z_stream> stream;
  {
    LiveStreams& live = Live();
    std::lock_guard lock(live.mutex);
    auto it = live.streams.find(record);
    if (it == live.streams.end()) return Z_OK;
    stream = std::move(it->second);
    live.streams.erase(it);
    if (live.last == stream.get()) live.last = nullptr;
  }
  return inflateEnd(stream.get());
}

// A window of the caller's: its host pointer, or null when it lies outside guest memory. An empty
// window needs no memory (zlib itself refuses a null output pointer).
bool Window(uint8_t* base, uint32_t address, uint32_t size, bool writable, Bytef** out) {
  if (size == 0) {
    *out = address ? rex::HostPtr(base, address) : nullptr;
    return true;
  }
  *out = writable ? rex::GuestRangeWritablePointer(base, address, size) : rex::GuestRangePointer(base, address, size);
  return *out != nullptr;
}

bool RecordUsable(uint8_t* base, uint32_t record, const char* operation) {
  if (rex::GuestRangeWritablePointer(base, record, inflate_stream::kSize)) return true;
  rex::LogError("core", "{}: stream record {:08X} lies outside guest memory", operation, record);
  return false;
}

void SetResult(uint8_t* base, uint32_t record, int32_t result, int32_t state) {
  Store32(base, record + inflate_stream::kLastResult, uint32_t(result));
  Store32(base, record + inflate_stream::kState, uint32_t(state));
}

// Copies zlib's counters into the guest record; the pointers become guest addresses again.
void Mirror(uint8_t* base, uint32_t record, const z_stream& z, uint32_t in_guest, const Bytef* in_host,
            uint32_t out_guest, const Bytef* out_host) {
  Store32(base, record + inflate_stream::kNextIn, in_guest + uint32_t(z.next_in - in_host));
  Store32(base, record + inflate_stream::kAvailIn, z.avail_in);
  Store32(base, record + inflate_stream::kTotalIn, uint32_t(z.total_in));
  Store32(base, record + inflate_stream::kNextOut, out_guest + uint32_t(z.next_out - out_host));
  Store32(base, record + inflate_stream::kAvailOut, z.avail_out);
  Store32(base, record + inflate_stream::kTotalOut, uint32_t(z.total_out));
  Store32(base, record + inflate_stream::kMsg, 0);
  Store32(base, record + inflate_stream::kDataType, uint32_t(z.data_type));
  Store32(base, record + inflate_stream::kAdler, uint32_t(z.adler));
}

// r3 = stream: every field zero; a stream still live under this record is ended first.
void InflateStreamInit(PPCContext& ctx, uint8_t* base) {
  const uint32_t record = uint32_t(ctx.r3);
  if (!RecordUsable(base, record, "InflateStreamInit")) return;
  EndLive(record);
  rex::FillGuest(base, record, 0, inflate_stream::kSize);
}

// r3 = stream, r4 = output, r5 = output size -> r3 = zlib's result of the set-up, or -2.
void InflateStreamBegin(PPCContext& ctx, uint8_t* base) {
  const uint32_t record = uint32_t(ctx.r3), out = uint32_t(ctx.r4), out_size = uint32_t(ctx.r5);
  if (!RecordUsable(base, record, "InflateStreamBegin")) {
    ctx.r3 = uint64_t(int64_t(Z_STREAM_ERROR));
    return;
  }
  const int32_t state = int32_t(Load32(base, record + inflate_stream::kState));
  if (state != inflate_stream::kIdle && state != inflate_stream::kEnded) {
    ctx.r3 = uint64_t(int64_t(Z_STREAM_ERROR));
    return;
  }
  EndLive(record);  // a record cleared by its owner while still live
  rex::FillGuest(base, record, 0, inflate_stream::kSize);
  Store32(base, record + inflate_stream::kNextOut, out);
  Store32(base, record + inflate_stream::kAvailOut, out_size);
  Bytef* out_host = nullptr;
  if (!Window(base, out, out_size, true, &out_host)) {
    rex::LogError("core", "InflateStreamBegin: output window {:08X}+{:X} lies outside guest memory", out, out_size);
    SetResult(base, record, Z_STREAM_ERROR, inflate_stream::kEnded);
    ctx.r3 = uint64_t(int64_t(Z_STREAM_ERROR));
    return;
  }
  auto z = std::make_unique<z_stream>();
  *z = z_stream{};
  z->next_out = out_host;
  z->avail_out = out_size;
  const int r = inflateInit2(z.get(), kGzipWindowBits);
  SetResult(base, record, r, r == Z_OK ? inflate_stream::kActive : inflate_stream::kEnded);
  if (r == Z_OK) {
    LiveStreams& live = Live();
    std::lock_guard lock(live.mutex);
    if (live.last_record == record) live.last = nullptr;
    live.streams[record] = std::move(z);
  }
  ctx.r3 = uint64_t(int64_t(r));
}

// r3 = stream, r4 = output, r5 = output size: a fresh window while the stream is active.
void InflateStreamSetOutput(PPCContext& ctx, uint8_t* base) {
  const uint32_t record = uint32_t(ctx.r3);
  if (!RecordUsable(base, record, "InflateStreamSetOutput")) return;
  if (int32_t(Load32(base, record + inflate_stream::kState)) != inflate_stream::kActive) return;
  Store32(base, record + inflate_stream::kNextOut, uint32_t(ctx.r4));
  Store32(base, record + inflate_stream::kAvailOut, uint32_t(ctx.r5));
}

// Ends an active stream: state 2, zlib's result of the end.
int32_t EndStream(uint8_t* base, uint32_t record) {
  if (int32_t(Load32(base, record + inflate_stream::kState)) != inflate_stream::kActive) return Z_OK;
  const int r = EndLive(record);
  Store32(base, record + inflate_stream::kState, uint32_t(inflate_stream::kEnded));
  return r;
}

// Ends the stream after a failure of ours and answers -2.
int32_t Refuse(uint8_t* base, uint32_t record) {
  EndStream(base, record);
  Store32(base, record + inflate_stream::kLastResult, uint32_t(Z_STREAM_ERROR));
  return Z_STREAM_ERROR;
}

int32_t Feed(uint8_t* base, uint32_t record, uint32_t in, uint32_t in_size) {
  if (int32_t(Load32(base, record + inflate_stream::kState)) != inflate_stream::kActive) return Z_STREAM_ERROR;
  z_stream* z = Find(record);
  if (!z) {
    rex::LogError("core", "InflateStreamFeed: stream record {:08X} is active but holds no inflater", record);
    return Refuse(base, record);
  }
  // Input left over from a call that filled its window is used first; the arguments wait.
  if (Load32(base, record + inflate_stream::kAvailIn) == 0) {
    Store32(base, record + inflate_stream::kNextIn, in);
    Store32(base, record + inflate_stream::kAvailIn, in_size);
  }
  const uint32_t in_guest = Load32(base, record + inflate_stream::kNextIn), in_left = Load32(base, record + inflate_stream::kAvailIn);
  const uint32_t out_guest = Load32(base, record + inflate_stream::kNextOut), out_left = Load32(base, record + inflate_stream::kAvailOut);
  Bytef* in_host = nullptr;
  Bytef* out_host = nullptr;
  if (!Window(base, in_guest, in_left, false, &in_host) || !Window(base, out_guest, out_left, true, &out_host)) {
    rex::LogError("core", "InflateStreamFeed: input {:08X}+{:X} or output {:08X}+{:X} lies outside guest memory",
                  in_guest, in_left, out_guest, out_left);
    return Refuse(base, record);
  }
  z->next_in = in_host;
  z->avail_in = in_left;
  z->next_out = out_host;
  z->avail_out = out_left;
  const int r = inflate(z, Z_NO_FLUSH);
  Mirror(base, record, *z, in_guest, in_host, out_guest, out_host);
  Store32(base, record + inflate_stream::kLastResult, uint32_t(r));
  if (r == Z_STREAM_END) {
    EndStream(base, record);
    return Z_OK;
  }
  if (r != Z_OK) {
    EndStream(base, record);
    return r;
  }
  return z->avail_in > 0 ? inflate_stream::kOutputFull : Z_OK;
}

// r3 = stream, r4 = input, r5 = input size -> r3 = 0 (feed the next chunk, or the data ended),
// 3 (the output window filled first), or zlib's error (the stream is then ended).
void InflateStreamFeed(PPCContext& ctx, uint8_t* base) {
  const uint32_t record = uint32_t(ctx.r3);
  const int32_t r = RecordUsable(base, record, "InflateStreamFeed")
                        ? Feed(base, record, uint32_t(ctx.r4), uint32_t(ctx.r5))
                        : Z_STREAM_ERROR;
  ctx.r3 = uint64_t(int64_t(r));
}

// r3 = stream -> r3 = zlib's result of the end, or 0 when nothing was active.
void InflateStreamEnd(PPCContext& ctx, uint8_t* base) {
  const uint32_t record = uint32_t(ctx.r3);
  const int32_t r = RecordUsable(base, record, "InflateStreamEnd") ? EndStream(base, record) : Z_STREAM_ERROR;
  ctx.r3 = uint64_t(int64_t(r));
}

void InflateStreamDestroy(PPCContext& ctx, uint8_t* base) {
  const uint32_t record = uint32_t(ctx.r3);
  if (RecordUsable(base, record, "InflateStreamDestroy")) EndStream(base, record);
}

// The one-shot forms: r3 = destination, r4 = reference to the destination size (in: capacity,
// out: bytes written, only on success), r5 = source, r6 = source size -> r3 = zlib's result.
struct OneShot {
  z_stream z{};
  uint32_t size_ref = 0;
};

bool SetUpOneShot(PPCContext& ctx, uint8_t* base, const char* operation, OneShot* shot) {
  const uint32_t dst = uint32_t(ctx.r3), size_ref = uint32_t(ctx.r4), src = uint32_t(ctx.r5);
  const uint32_t src_size = uint32_t(ctx.r6);
  if (!rex::GuestRangeWritablePointer(base, size_ref, 4)) {
    rex::LogError("core", "{}: size reference {:08X} lies outside guest memory", operation, size_ref);
    return false;
  }
  const uint32_t capacity = Load32(base, size_ref);
  Bytef* out = nullptr;
  Bytef* in = nullptr;
  if (!Window(base, dst, capacity, true, &out) || !Window(base, src, src_size, false, &in)) {
    rex::LogError("core", "{}: destination {:08X}+{:X} or source {:08X}+{:X} lies outside guest memory", operation,
                  dst, capacity, src, src_size);
    return false;
  }
  shot->size_ref = size_ref;
  shot->z.next_in = in;
  shot->z.avail_in = src_size;
  shot->z.next_out = out;
  shot->z.avail_out = capacity;
  return true;
}

// One call with the finish flush: at the stream's end the output total goes to the size reference
// and the end call's result is answered; otherwise the stream is ended and -5 stands for a plain 0.
template <int (*Step)(z_streamp, int), int (*End)(z_streamp)>
int Finish(uint8_t* base, OneShot& shot) {
  const int r = Step(&shot.z, Z_FINISH);
  if (r == Z_STREAM_END) {
    Store32(base, shot.size_ref, uint32_t(shot.z.total_out));
    return End(&shot.z);
  }
  End(&shot.z);
  return r == Z_OK ? Z_BUF_ERROR : r;
}

void GzipUncompress(PPCContext& ctx, uint8_t* base) {
  OneShot shot;
  int r = Z_STREAM_ERROR;
  if (SetUpOneShot(ctx, base, "GzipUncompress", &shot)) {
    r = inflateInit2(&shot.z, kGzipWindowBits);
    if (r == Z_OK) r = Finish<inflate, inflateEnd>(base, shot);
  }
  ctx.r3 = uint64_t(int64_t(r));
}

void GzipCompress(PPCContext& ctx, uint8_t* base) {
  OneShot shot;
  int r = Z_STREAM_ERROR;
  if (SetUpOneShot(ctx, base, "GzipCompress", &shot)) {
    r = deflateInit2(&shot.z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindowBits, 8, Z_DEFAULT_STRATEGY);
    if (r == Z_OK) r = Finish<deflate, deflateEnd>(base, shot);
  }
  ctx.r3 = uint64_t(int64_t(r));
}

}  // namespace

REX_GUEST_FUNCTION(addr::kInflateStreamInit, InflateStreamInit)
REX_GUEST_FUNCTION(addr::kInflateStreamBegin, InflateStreamBegin)
REX_GUEST_FUNCTION(addr::kInflateStreamSetOutput, InflateStreamSetOutput)
REX_GUEST_FUNCTION(addr::kInflateStreamFeed, InflateStreamFeed)
REX_GUEST_FUNCTION(addr::kInflateStreamEnd, InflateStreamEnd)
REX_GUEST_FUNCTION(addr::kInflateStreamDestroy, InflateStreamDestroy)
REX_GUEST_FUNCTION(addr::kGzipUncompress, GzipUncompress)
REX_GUEST_FUNCTION(addr::kGzipCompress, GzipCompress)

}  // namespace game::support
