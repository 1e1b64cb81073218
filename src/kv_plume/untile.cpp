// Untiling and conversion of guest texture rows: the tables a decode needs, the portable kernel, and
// the choice of the fastest kernel this machine runs.

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "kv_plume/textures.h"
#include "untile_internal.h"

namespace kv_plume {

namespace {

// Word by word where the run's table is a copy or swaps the bytes of every 16- or 32-bit unit (the byte
// orders of the fetch constant, a texel's reversed bytes), byte by byte through the table otherwise.
struct PortableKernel : untile::RunByRun<PortableKernel> {
  enum class Mode { kBytes, kCopy, kSwap16, kReverse32, kSwapHalves };

  explicit PortableKernel(const untile::Rows& rows) : r(rows), runOut(rows.runOut) {
    if (r.runOut != 16 || std::endian::native != std::endian::little) return;
    for (const auto& [m, flip] : {std::pair{Mode::kCopy, 0u}, {Mode::kSwap16, 1u}, {Mode::kReverse32, 3u},
                                  {Mode::kSwapHalves, 2u}}) {
      bool same = true;
      for (uint32_t i = 0; i < 16; ++i) same = same && r.index[i] == (i ^ flip) && r.fill[i] == 0;
      if (same) mode = m;
    }
  }
  void Run(const uint8_t* src, uint8_t* dst) const {
    uint32_t w[4];
    switch (mode) {
      case Mode::kCopy: std::memcpy(dst, src, 16); return;
      case Mode::kSwap16:
        std::memcpy(w, src, 16);
        for (uint32_t& v : w) v = (v & 0x00FF00FFu) << 8 | (v >> 8 & 0x00FF00FFu);
        std::memcpy(dst, w, 16);
        return;
      case Mode::kReverse32:
        std::memcpy(w, src, 16);
        for (uint32_t& v : w) v = __builtin_bswap32(v);
        std::memcpy(dst, w, 16);
        return;
      case Mode::kSwapHalves:
        std::memcpy(w, src, 16);
        for (uint32_t& v : w) v = v << 16 | v >> 16;
        std::memcpy(dst, w, 16);
        return;
      case Mode::kBytes: break;
    }
    for (uint32_t i = 0; i < r.runOut; ++i) {
      const uint8_t k = r.index[i];
      dst[i] = uint8_t(((k & 0x80) ? 0 : src[k]) | r.fill[i]);
    }
  }
  const untile::Rows& r;
  uint32_t runOut;
  Mode mode = Mode::kBytes;
};

constexpr uint8_t kNone = 0x80;

// Output byte c of a texel from its four source channels (byte offsets in the run) by the selectors:
// the channel a selector names, 0, 255, or the channel's own value.
void SwizzleTexel(untile::Rows& r, uint32_t out, const uint8_t (&channel)[4], uint32_t swizzle) {
  for (uint32_t c = 0; c < 4; ++c) {
    const uint32_t k = SwizzleSelector(swizzle, c);
    r.index[out + c] = k <= 3 ? channel[k] : k >= 6 ? channel[c] : kNone;
    r.fill[out + c] = k == 5 ? 255 : 0;
  }
}

void MakeRows(const TextureFetch& f, const DecodePlan& plan, const uint8_t* source, uint32_t extent,
              DecodedTexture& out, untile::Rows& r) {
  r.source = source;
  r.extent = extent;
  r.pixels = out.pixels.data();
  r.rowBytes = out.rowBytes;
  r.b = plan.b;
  r.pitch = plan.P;
  r.width = plan.W;
  r.tiled = plan.tiled;
  const uint32_t perRun = 16u >> plan.b;
  if (out.blockSize == 4) {
    // Blocks are copied with the byte order of the fetch constant.
    r.wholeRows = true;
    r.outBytes = 1u << plan.b;
    r.runOut = 16;
    const uint32_t flip = f.endianness == 1 ? 1 : f.endianness == 2 ? 3 : f.endianness == 3 ? 2 : 0;
    for (uint32_t i = 0; i < 16; ++i) r.index[i] = uint8_t(i ^ flip);
  } else {
    r.outBytes = 4;
    r.runOut = perRun * 4;
    for (uint32_t t = 0; t < perRun; ++t) {
      uint8_t channel[4];
      if (plan.b == 2) {
        for (uint32_t c = 0; c < 4; ++c) channel[c] = uint8_t(4 * t + c);
      } else {
        // 8:8: the channels are (t0, t1, t1, t1), the two bytes exchanged by byte order 1.
        const bool swap = f.endianness == 1;
        const uint8_t t0 = uint8_t(2 * t + (swap ? 1 : 0)), t1 = uint8_t(2 * t + (swap ? 0 : 1));
        channel[0] = t0;
        channel[1] = channel[2] = channel[3] = t1;
      }
      SwizzleTexel(r, 4 * t, channel, f.swizzle);
    }
  }
  // A row's start leaves out the channel rotation that rows with bit 3 of y set give their first run, so
  // that every run lies at or after it.
  auto rotation = [](uint32_t y) { return (y & 8) << 4; };
  r.runs = 32 / perRun;
  for (uint32_t parity = 0; parity < 2; ++parity) {
    const uint32_t y = 8 * parity, start = TiledOffset2D(0, y, 32, plan.b) - rotation(y);
    uint32_t span = 0;
    for (uint32_t i = 0; i < r.runs; ++i) {
      r.runOffset[parity][i] = TiledOffset2D(i * perRun, y, 32, plan.b) - start;
      span = std::max(span, r.runOffset[parity][i] + 16);
    }
    r.tileRowSpan[parity] = span;
  }
  for (uint32_t y = 0; y < 32; ++y) r.rowOffset[y] = TiledOffset2D(0, y, 32, plan.b) - rotation(y);
  for (uint32_t y = 0; y < 32; ++y) r.tileSpan = std::max(r.tileSpan, r.rowOffset[y] + r.tileRowSpan[(y >> 3) & 1]);
  r.pairedRows = true;
  for (uint32_t y = 0; y < 32; y += 2) r.pairedRows = r.pairedRows && r.rowOffset[y + 1] == r.rowOffset[y] + 16;
  r.quads = r.runOut == 16;
  for (uint32_t parity = 0; parity < 2; ++parity) {
    for (uint32_t i = 0; i < r.runs; i += 2) {
      r.quads = r.quads && r.runOffset[parity][i + 1] == r.runOffset[parity][i] + 32;
    }
  }
}

}  // namespace

namespace untile {
void RowsPortable(const Rows& rows, uint32_t first, uint32_t end) {
  ConvertRows(rows, PortableKernel(rows), first, end);
}
}  // namespace untile

UntileIsa BestUntileIsa() {
#if defined(__x86_64__) || defined(__i386__)
  static const UntileIsa best = __builtin_cpu_supports("avx2")    ? UntileIsa::kAvx2
                                : __builtin_cpu_supports("ssse3") ? UntileIsa::kSsse3
                                                                  : UntileIsa::kPortable;
  return best;
#else
  return UntileIsa::kPortable;
#endif
}

void DecodeRowsWith(UntileIsa isa, const TextureFetch& f, const DecodePlan& plan, const uint8_t* source,
                    uint32_t extent, DecodedTexture& out, uint32_t firstRow, uint32_t endRow) {
  if (firstRow >= endRow || plan.W == 0) return;
  untile::Rows rows;
  MakeRows(f, plan, source, extent, out, rows);
  // A kernel the machine cannot run falls back to the best one it can.
  if (isa > BestUntileIsa()) isa = BestUntileIsa();
  switch (isa) {
    case UntileIsa::kAvx2: untile::RowsAvx2(rows, firstRow, endRow); break;
    case UntileIsa::kSsse3: untile::RowsSsse3(rows, firstRow, endRow); break;
    default: untile::RowsPortable(rows, firstRow, endRow); break;
  }
}

void DecodeRows(const TextureFetch& f, const DecodePlan& plan, const uint8_t* source, uint32_t extent,
                DecodedTexture& out, uint32_t firstRow, uint32_t endRow) {
  DecodeRowsWith(BestUntileIsa(), f, plan, source, extent, out, firstRow, endRow);
}

}  // namespace kv_plume
