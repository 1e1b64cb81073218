#pragma once
// The untiling and conversion of guest texture rows, shared by the kernels of each instruction set.
//
// A tiled surface is walked a pair of rows at a time across each band of 32 rows. Inside a 32-element row of a
// 32 x 32 tile the elements come in runs of 16 contiguous source bytes (four 8:8:8:8 texels, eight 8:8
// texels, two DXT1 or one DXT2-5 block) whose offsets from the row's start in its tile depend only on
// bit 3 of y; the row's start is the tile's origin plus a part that depends only on y modulo 32, and an
// odd row's runs follow its even neighbour's 16 bytes later. So the two rows of such a pair are
// converted together, a run costs a table look-up and a fixed-size byte shuffle, and only runs that
// reach past the source extent or the texture's width are converted element by element.
//
// This header is compiled once per instruction set (the SSSE3 and AVX2 files are built for those
// instructions), so everything in it has internal linkage and calls nothing inline from elsewhere.

#include <cstdint>
#include <cstring>

namespace kv_plume::untile {

// One band of rows of a decode with everything the kernels need worked out beforehand.
struct Rows {
  const uint8_t* source = nullptr;  // the texture's first byte; `extent` bytes are readable
  uint64_t extent = 0;
  uint8_t* pixels = nullptr;  // rows of rowBytes, back to back
  uint32_t rowBytes = 0;
  uint32_t b = 0;       // log2 of the source bytes per element (1 to 4)
  uint32_t pitch = 0;   // elements per source row
  uint32_t width = 0;   // elements per output row
  bool tiled = false;
  bool wholeRows = false;  // a linear row of blocks is read whole or not at all
  uint32_t outBytes = 0;   // output bytes per element
  uint32_t runOut = 0;     // output bytes per 16-byte run: 16, or 32 for 8:8
  // Output byte i of a run is source byte index[i] (none when bit 7 is set: 0), ORed with fill[i].
  alignas(32) uint8_t index[32] = {};
  alignas(32) uint8_t fill[32] = {};
  // For rows with bit 3 of y clear and set: each run's offset from the row's start in its tile, and the
  // bytes from that start to the end of the row's last run.
  uint32_t runs = 0;  // runs per 32-element tile row
  uint32_t runOffset[2][32] = {};
  uint32_t tileRowSpan[2] = {};
  // The row's start in its tile for each y modulo 32 (tile origin excluded).
  uint32_t rowOffset[32] = {};
  // Whether each odd row's runs lie 16 bytes after its even neighbour's, and whether runs 2i and 2i + 1
  // lie 32 bytes apart (so 64 bytes hold two runs of both rows).
  bool pairedRows = false, quads = false;
  // The bytes from a tile's origin to the end of the last run of its 32 rows.
  uint32_t tileSpan = 0;
};

// The entry of each instruction set: converts rows [first, end) of the output.
void RowsPortable(const Rows& rows, uint32_t first, uint32_t end);
void RowsSsse3(const Rows& rows, uint32_t first, uint32_t end);
void RowsAvx2(const Rows& rows, uint32_t first, uint32_t end);

namespace {

inline uint32_t Least(uint32_t a, uint32_t b) { return a < b ? a : b; }

// The origin of macro tile m (tiles counted row by row) in a surface of 2^b-byte elements.
inline uint32_t TileOrigin(uint32_t m, uint32_t b) {
  const uint32_t o = m << (b + 7);
  return ((o & ~511u) << 3) + ((o & 448u) << 2) + (o & 63u);
}

// One element, byte by byte, by the run's table.
inline void ConvertElement(const Rows& r, const uint8_t* src, uint8_t* dst) {
  for (uint32_t i = 0; i < r.outBytes; ++i) {
    const uint8_t k = r.index[i];
    dst[i] = uint8_t(((k & 0x80) ? 0 : src[k]) | r.fill[i]);
  }
}

// The elements [x, end) of a row from source offset o on, each only when all its bytes lie inside the
// extent; the others stay as they are (zero).
inline void ConvertElements(const Rows& r, uint64_t o, uint32_t x, uint32_t end, uint8_t* row) {
  const uint32_t bytes = 1u << r.b;
  for (; x < end; ++x, o += bytes) {
    if (o + bytes > r.extent) return;
    ConvertElement(r, r.source + o, row + size_t(x) * r.outBytes);
  }
}

// One 32-element row of a tile from `origin` (the tile's origin plus the row's start): its runs by the
// offset table when the whole row lies inside the extent, element by element where it does not or where
// the texture ends inside it.
template <typename Kernel>
inline void ConvertTileRow(const Rows& r, const Kernel& k, uint64_t origin, uint32_t x0, uint32_t count, uint32_t y) {
  const uint32_t perRun = 16u >> r.b;
  const uint32_t parity = (y >> 3) & 1;
  const uint32_t* offsets = r.runOffset[parity];
  uint8_t* row = r.pixels + size_t(y) * r.rowBytes;
  uint8_t* dst = row + size_t(x0) * r.outBytes;
  if (count == 32 && origin + r.tileRowSpan[parity] <= r.extent) {
    const uint8_t* src = r.source + origin;
    for (uint32_t i = 0; i < r.runs; i += 2) k.Pair(src + offsets[i], src + offsets[i + 1], dst + size_t(i) * r.runOut);
    return;
  }
  for (uint32_t i = 0; i < r.runs && i * perRun < count; ++i) {
    const uint64_t o = origin + offsets[i];
    const uint32_t xs = i * perRun;
    if (xs + perRun <= count && o + 16 <= r.extent) {
      k.Run(r.source + o, dst + size_t(i) * r.runOut);
    } else {
      ConvertElements(r, o, x0 + xs, x0 + Least(xs + perRun, count), row);
    }
  }
}

// Rows y and y + 1 (y even) of a whole tile whose bytes all lie inside the extent; kRuns is r.runs.
template <uint32_t kRuns, typename Kernel>
inline void ConvertTileRowPair(const Rows& r, const Kernel& k, const uint8_t* src, uint8_t* a, uint32_t y) {
  const uint32_t* offsets = r.runOffset[(y >> 3) & 1];
  uint8_t* b = a + r.rowBytes;
  if (r.quads) {
    for (uint32_t i = 0; i < kRuns; i += 2) k.Quad(src + offsets[i], a + size_t(i) * 16, b + size_t(i) * 16);
  } else {
    for (uint32_t i = 0; i < kRuns; ++i) k.RowPair(src + offsets[i], a + size_t(i) * r.runOut, b + size_t(i) * r.runOut);
  }
}

// One row across every tile of its band.
template <typename Kernel>
inline void ConvertRow(const Rows& r, const Kernel& k, uint32_t tileRow, uint32_t tiles, uint32_t y) {
  for (uint32_t t = 0; t < tiles; ++t) {
    ConvertTileRow(r, k, uint64_t(TileOrigin(tileRow + t, r.b)) + r.rowOffset[y & 31], t * 32,
                   Least(32, r.width - t * 32), y);
  }
}

template <uint32_t kRuns, typename Kernel>
void ConvertTiledRows(const Rows& r, const Kernel& k, uint32_t first, uint32_t end) {
  const uint32_t pitchTiles = (r.pitch + 31) >> 5;
  const uint32_t tiles = (r.width + 31) >> 5;
  for (uint32_t y0 = first; y0 < end;) {
    const uint32_t y1 = Least(end, (y0 | 31) + 1);
    const uint32_t tileRow = (y0 >> 5) * pitchTiles;
    // The band's leading tiles that are whole and lie inside the extent go a pair of rows at a time,
    // row pair by row pair across them (tile origins grow with the tile, so they are a prefix).
    uint32_t whole = 0;
    if (r.pairedRows) {
      while (whole < tiles && whole * 32 + 32 <= r.width &&
             uint64_t(TileOrigin(tileRow + whole, r.b)) + r.tileSpan <= r.extent) {
        ++whole;
      }
    }
    uint32_t y = y0;
    if (y & 1) ConvertRow(r, k, tileRow, tiles, y++);
    for (; y + 1 < y1; y += 2) {
      uint8_t* dst = r.pixels + size_t(y) * r.rowBytes;
      const uint32_t rowStart = r.rowOffset[y & 31];
      for (uint32_t t = 0; t < whole; ++t) {
        ConvertTileRowPair<kRuns>(r, k, r.source + TileOrigin(tileRow + t, r.b) + rowStart,
                                  dst + size_t(t) * 32 * r.outBytes, y);
      }
      for (uint32_t t = whole; t < tiles; ++t) {
        const uint64_t tile = TileOrigin(tileRow + t, r.b);
        const uint32_t count = Least(32, r.width - t * 32);
        ConvertTileRow(r, k, tile + rowStart, t * 32, count, y);
        ConvertTileRow(r, k, tile + r.rowOffset[(y + 1) & 31], t * 32, count, y + 1);
      }
    }
    if (y < y1) ConvertRow(r, k, tileRow, tiles, y);
    y0 = y1;
  }
}

// Pair, RowPair and Quad (below) of a kernel that converts one run at a time with Run; a kernel may
// define its own, wider ones instead.
template <typename Kernel>
struct RunByRun {
  void Pair(const uint8_t* a, const uint8_t* b, uint8_t* dst) const {
    Self().Run(a, dst);
    Self().Run(b, dst + Self().runOut);
  }
  void RowPair(const uint8_t* src, uint8_t* a, uint8_t* b) const {
    Self().Run(src, a);
    Self().Run(src + 16, b);
  }
  void Quad(const uint8_t* src, uint8_t* a, uint8_t* b) const {
    Self().Pair(src, src + 32, a);
    Self().Pair(src + 16, src + 48, b);
  }
  const Kernel& Self() const { return static_cast<const Kernel&>(*this); }
};

// Kernel: Run(src, dst) converts one run; Pair(a, b, dst) two runs whose outputs follow each other;
// RowPair(src, a, b) a run of two paired rows (the odd row's 16 bytes later); Quad(src, a, b) runs 2i
// and 2i + 1 of two paired rows (64 bytes: the even row's first run, the odd row's, the even row's
// second, the odd row's), for runs of 16 output bytes.
template <typename Kernel>
void ConvertRows(const Rows& rows, const Kernel& kernel, uint32_t first, uint32_t end) {
  // Local copies: the output is written through byte pointers, which could alias anything reached
  // through a reference, and then every table entry would be read again after each store.
  const Rows r = rows;
  const Kernel k = kernel;
  if (r.tiled) {
    switch (r.runs) {
      case 4: return ConvertTiledRows<4>(r, k, first, end);
      case 8: return ConvertTiledRows<8>(r, k, first, end);
      case 16: return ConvertTiledRows<16>(r, k, first, end);
      default: return ConvertTiledRows<32>(r, k, first, end);
    }
  }
  const uint32_t bytes = 1u << r.b;
  const uint32_t perRun = 16u >> r.b;
  for (uint32_t y = first; y < end; ++y) {
    uint8_t* row = r.pixels + size_t(y) * r.rowBytes;
    const uint64_t start = (uint64_t(y) * r.pitch) << r.b;
    if (start >= r.extent) continue;
    uint32_t n = r.width;
    if (r.wholeRows) {
      if (start + r.rowBytes > r.extent) continue;
    } else if (r.extent - start < uint64_t(n) * bytes) {
      n = uint32_t((r.extent - start) / bytes);
    }
    const uint8_t* src = r.source + start;
    const uint32_t runs = n / perRun;
    uint32_t i = 0;
    for (; i + 2 <= runs; i += 2) k.Pair(src + 16 * i, src + 16 * (i + 1), row + size_t(i) * r.runOut);
    if (i < runs) k.Run(src + 16 * i, row + size_t(i) * r.runOut);
    ConvertElements(r, start + uint64_t(runs) * 16, runs * perRun, n, row);
  }
}

}  // namespace
}  // namespace kv_plume::untile
