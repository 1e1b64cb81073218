// The gzip wrappers over compressed data the input chooses, as the archive reader and the resource
// manager call them: the one-shot uncompress into a window of the input's size, then the streaming
// inflater fed the same data in chunks of the input's sizes into windows of the input's size. Every
// window ends at a no-access page, so nothing is read or written past one. What succeeds agrees
// with zlib run directly, and the stream's output is always a prefix of the data.

#include <zlib.h>

#include <cstring>
#include <string>
#include <string_view>

#include "game/support/addresses.h"
#include "game/support/inflate_stream_layout.h"
#include "rex/fuzzing/harness.h"
#include "rex/guest_access.h"

namespace {
// zlib alone: the first member into at most `capacity` bytes; false when it does not end there. One
// inflater, reset for each use, and buffers that keep their room from one input to the next: the
// host allocations of a fresh inflater and buffer per call were a tenth of an input's time.
bool Reference(const std::string& gz, uint32_t capacity, std::string* out) {
  static z_stream z{};
  static const bool ready = inflateInit2(&z, 31) == Z_OK;
  if (!ready || inflateReset(&z) != Z_OK) return false;
  out->assign(capacity, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.data()));
  z.avail_in = uInt(gz.size());
  z.next_out = reinterpret_cast<Bytef*>(out->data());
  z.avail_out = capacity;
  const int r = inflate(&z, Z_FINISH);
  out->resize(z.total_out);
  return r == Z_STREAM_END;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rex::fuzzing::Harness& h = rex::fuzzing::Harness::Get();
  uint8_t* base = h.base();
  FuzzedDataProvider input(data, size);
  const uint32_t capacity = input.ConsumeIntegralInRange<uint32_t>(0, 1 << 16);
  const uint32_t window = input.ConsumeIntegralInRange<uint32_t>(1, 1 << 14);
  const uint32_t chunk = input.ConsumeIntegralInRange<uint32_t>(1, 4096);
  const std::string gz = input.ConsumeRemainingBytesAsString();
  PPCContext ctx = h.Context();

  static std::string expected, streamed, whole;
  const bool complete = Reference(gz, capacity, &expected);
  const uint32_t src = h.guarded().Place(gz);
  const uint32_t dst = h.guarded().Allocate(capacity);
  const uint32_t size_ref = h.guarded().Allocate(4);
  rex::Store32(base, size_ref, capacity);
  const int32_t r = int32_t(h.Call(ctx, game::sup::kGzipUncompress, {dst, size_ref, src, gz.size()}));
  FUZZ_CHECK(r == Z_OK || r == Z_DATA_ERROR || r == Z_BUF_ERROR || r == Z_MEM_ERROR);
  FUZZ_CHECK((r == Z_OK) == complete);
  if (r == Z_OK) {
    FUZZ_CHECK(rex::Load32(base, size_ref) == expected.size());
    FUZZ_CHECK(std::memcmp(rex::HostPtr(base, dst), expected.data(), expected.size()) == 0);
  } else {
    FUZZ_CHECK(rex::Load32(base, size_ref) == capacity);
  }

  // The stream: each chunk in its own guarded block, fed until used up, a fresh window each call.
  const uint32_t record = h.guarded().Allocate(game::support::inflate_stream::kSize);
  const uint32_t win = h.guarded().Allocate(window);
  h.Call(ctx, game::sup::kInflateStreamInit, {record});
  FUZZ_CHECK(h.Call(ctx, game::sup::kInflateStreamBegin, {record, win, window}) == Z_OK);
  streamed.clear();
  int32_t fed = 0;
  for (size_t at = 0; at < gz.size() && fed == 0; at += chunk) {
    const std::string_view piece = std::string_view(gz).substr(at, chunk);
    const uint32_t in = h.guarded().Place(piece);
    do {
      const uint32_t before = rex::Load32(base, record + game::support::inflate_stream::kTotalOut);
      h.Call(ctx, game::sup::kInflateStreamSetOutput, {record, win, window});
      fed = int32_t(h.Call(ctx, game::sup::kInflateStreamFeed, {record, in, piece.size()}));
      const uint32_t produced = rex::Load32(base, record + game::support::inflate_stream::kTotalOut) - before;
      FUZZ_CHECK(produced <= window);
      streamed.append(reinterpret_cast<const char*>(rex::HostPtr(base, win)), produced);
    } while (fed == game::support::inflate_stream::kOutputFull);
    h.guarded().Free(in);
    if (int32_t(rex::Load32(base, record + game::support::inflate_stream::kState)) != game::support::inflate_stream::kActive) break;
  }
  FUZZ_CHECK(fed == 0 || fed == Z_DATA_ERROR || fed == Z_BUF_ERROR || fed == Z_MEM_ERROR || fed == Z_NEED_DICT);
  // What the stream produced is what zlib produces from the same bytes, as far as it got.
  Reference(gz, uint32_t(streamed.size()), &whole);
  FUZZ_CHECK(whole == streamed);
  if (r == Z_OK) FUZZ_CHECK(streamed == expected);
  h.Call(ctx, game::sup::kInflateStreamDestroy, {record});
  FUZZ_CHECK(int32_t(rex::Load32(base, record + game::support::inflate_stream::kState)) != game::support::inflate_stream::kActive);
  h.EndInput();
  return 0;
}
