// Guest texture decoding: fetch constants, the tiled layout and its extent, the alias search, byte
// order and the per-format decoders, on guest memory of the test runtime.

#include <random>
#include <set>

#include "kv_plume/testing/renderer_fixture.h"
#include "kv_plume/textures.h"

namespace kv_plume::testing {
namespace {

// The decoder reads the renderer's switches and captured device; the renderer fixture resets them.
class TextureDecodeTest : public RendererTest {
 protected:
  // Guest physical memory seen through one alias window; returns the physical address.
  uint32_t Physical(uint32_t size, uint32_t window = 0xA0000000u) { return AllocPhysical(size, window) & 0x1FFFFFFFu; }
  // Lays the constant into fresh guest memory and reads it back through DecodeFetchAt, so tests
  // built on this helper also cover the guest memory read and its byte order, not just the bit
  // fields.
  TextureFetch Fetch(const FetchFields& fields) {
    const uint32_t at = Alloc(24);
    LayFetch(at, fields);
    TextureFetch f;
    DecodeFetchAt(f, at, base());
    return f;
  }
};

TEST_F(TextureDecodeTest, FetchConstantFieldsAndValidity) {
  // The field values are mostly different from one another, so a decoder that takes one field from
  // another's bits is likely to fail here. The fields object is changed and laid out again further
  // down for the invalid cases.
  FetchFields fields{.base = 0x0ABCD000, .width = 640, .height = 360, .format = 20, .pitch = 20, .tiled = true,
                 .endianness = 2, .swizzle = 0xFAC, .mag = 0, .min = 3, .clampX = 5, .clampY = 6,
                 .signs = 0xE4, .numberFormat = 1};
  const TextureFetch f = Fetch(fields);
  EXPECT_EQ(f.valid, 1);
  EXPECT_EQ(f.base, 0x0ABCD000u);
  EXPECT_EQ(f.width, 640u);
  EXPECT_EQ(f.height, 360u);
  EXPECT_EQ(f.format, 20u);
  EXPECT_EQ(f.pitch, 20u);
  EXPECT_EQ(f.tiled, 1);
  EXPECT_EQ(f.endianness, 2u);
  EXPECT_EQ(f.swizzle, 0xFACu);
  EXPECT_EQ(f.magFilter, 0u);
  EXPECT_EQ(f.minFilter, 3u);
  EXPECT_EQ(f.clampX, 5u);
  EXPECT_EQ(f.clampY, 6u);
  // The signs value packs two bits per channel with x lowest: 0xE4 is binary 11 10 01 00, which
  // reads as x 0, y 1, z 2, w 3. Giving each channel its own value also checks their order.
  EXPECT_EQ((std::vector<uint32_t>{f.signX, f.signY, f.signZ, f.signW}), (std::vector<uint32_t>{0, 1, 2, 3}));
  EXPECT_EQ(f.numberFormat, 1u);

  // Ignored bits change nothing; the size fields hold size minus one.
  TextureFetch ones = DecodeFetchWords(0xFFFFFFFEu, 0x00001000u, 0xFC000000u, 0xFF87E000u);
  // The first word ends in binary 10, the type value 2 that a valid constant needs. The third word
  // has its low 26 bits clear, so both stored sizes are 0 and read back as 1. The last word has
  // its low 13 bits clear, and the swizzle is expected to be 0 although the bits above them are
  // set.
  EXPECT_EQ(ones.valid, 1);
  EXPECT_EQ(ones.width, 1u);
  EXPECT_EQ(ones.height, 1u);
  EXPECT_EQ(ones.swizzle, 0u);

  // The type is put back to 2 before the base is cleared, so each of the two checks has just one
  // reason to fail.
  fields.type = 1;
  EXPECT_EQ(Fetch(fields).valid, 0) << "type bits must be 2";
  fields.type = 2;
  fields.base = 0;
  EXPECT_EQ(Fetch(fields).valid, 0) << "base 0";

  // Unreadable memory leaves the values before decoding.
  TextureFetch none;
  // A stale width is planted first. The expected 0 shows that a failed read resets the result to
  // the defaults (swizzle 0x688, magFilter 1) instead of leaving what the caller had in it.
  none.width = 77;
  DecodeFetchAt(none, 0x7FFF0000u, base());
  EXPECT_EQ(none.valid, 0);
  EXPECT_EQ(none.width, 0u);
  EXPECT_EQ(none.swizzle, 0x688u);
  EXPECT_EQ(none.magFilter, 1u);
}

TEST_F(TextureDecodeTest, SlotConstantsComeFromTheCapturedDevice) {
  const uint32_t device = Alloc(4096);
  // The eight constants start 1152 bytes into the device and take 24 bytes each. Base and width
  // both depend on the slot, so reading a neighbouring slot shows: slot 3 must give base 0x400000
  // and width 19.
  for (uint32_t s = 0; s < 8; ++s) {
    LayFetch(device + 1152 + 24 * s, {.base = 0x100000 * (s + 1), .width = 16 + s});
  }
  TextureFetch f;
  DecodeFetchSlot(f, 3, base());
  EXPECT_EQ(f.valid, 0) << "no draw captured yet";
  state().draw.device = device;
  for (uint32_t s = 0; s < 8; ++s) {
    DecodeFetchSlot(f, s, base());
    EXPECT_EQ(f.valid, 1);
    EXPECT_EQ(f.base, 0x100000 * (s + 1));
    EXPECT_EQ(f.width, 16 + s);
  }
  // Slots run from 0 to 7. The result still holds slot 7's valid constant at this point, so valid
  // must be actively cleared for a slot out of range.
  DecodeFetchSlot(f, 8, base());
  EXPECT_EQ(f.valid, 0);
  // 0xFFFFFF00 + 1152 is 0x100000380, which 32-bit arithmetic would wrap to 0x380. The address has
  // to be checked before it wraps, or low guest memory would be read as a constant.
  state().draw.device = 0xFFFFFF00u;  // the constants would lie past the end of the address space
  DecodeFetchSlot(f, 0, base());
  EXPECT_EQ(f.valid, 0);
}

TEST_F(TextureDecodeTest, SwizzleText) {
  // A swizzle holds four selectors of three bits, the first output channel lowest. Selectors 0 to
  // 3 print as x, y, z, w, then 4 as 0, 5 as 1, 6 as ? and 7 as _. So 0x688 is 0, 1, 2, 3 from the
  // low end, which is xyzw.
  const std::pair<uint32_t, const char*> cases[] = {
      {0x688, "xyzw"}, {4 | 5 << 3 | 6 << 6 | 7 << 9, "01?_"}, {0x000, "xxxx"}, {3 | 2 << 3 | 1 << 6, "wzyx"}};
  for (const auto& [swizzle, text] : cases) EXPECT_EQ(SwizzleText(swizzle), text) << std::hex << swizzle;
}

TEST_F(TextureDecodeTest, TiledOffsetsFollowTheTilerAndStayInsideTheExtent) {
  // Here b is the base-2 logarithm of the element size, so the loop covers 1 to 16 bytes. The
  // pitches P are multiples of the 32-element tile width and include odd tile counts.
  for (uint32_t b = 0; b <= 4; ++b) {
    for (uint32_t P : {32u, 64u, 96u, 160u}) {
      const uint32_t H = 96;
      const uint32_t extent = TiledExtent2D(P, H, P, b);
      std::set<uint32_t> seen;
      for (uint32_t y = 0; y < H; ++y) {
        for (uint32_t x = 0; x < P; ++x) {
          const uint32_t o = TiledOffset2D(x, y, P, b);
          ASSERT_EQ(o, ReferenceTiledOffset(x, y, P, b)) << "b" << b << " P" << P << " (" << x << "," << y << ")";
          // The extent must cover the last byte of every element, since the decoder drops elements
          // that cross it. An extent of P * H elements is not enough for small elements: 32 x 32
          // elements of 2 bytes fill 2048 bytes but are spread over 3072.
          ASSERT_LE(o + (1u << b), extent) << "b" << b << " P" << P;
          ASSERT_EQ(o % (1u << b), 0u);
          ASSERT_TRUE(seen.insert(o).second) << "two elements at one offset";
        }
      }
    }
  }
  // Worked values of the layout.
  EXPECT_EQ(TiledOffset2D(0, 0, 32, 2), 0u);
  // Neighbours in x are adjacent here, but the next row starts only 16 bytes on, after four
  // elements. With 4-byte elements a whole 32 x 32 tile takes 4096 bytes, which is where x = 32
  // lands.
  EXPECT_EQ(TiledOffset2D(1, 0, 32, 2), 4u);
  EXPECT_EQ(TiledOffset2D(0, 1, 32, 2), 16u);
  EXPECT_EQ(TiledOffset2D(8, 0, 32, 2), 64u);
  EXPECT_EQ(TiledOffset2D(0, 16, 32, 2), 2048u);
  EXPECT_EQ(TiledOffset2D(32, 0, 64, 2), 4096u);
}

TEST_F(TextureDecodeTest, SourceExtentRules) {
  // P and H count elements, which are blocks for DXT formats. With tilerBound the extent reaches
  // the furthest byte the tiled layout touches; without it, a tiled extent is the plain size with
  // P and H rounded up to 32, so 33 x 1 counts as 64 x 32. Linear sizes are not rounded: 100 * 7 *
  // 4 is 2800.
  struct Case {
    uint32_t P, H, b;
    bool tiled, tilerBound;
    uint64_t extent;
  } cases[] = {
      {32, 32, 1, true, true, 3072},    // 32 x 32 8:8, pitch 1
      {32, 32, 1, true, false, 2048},
      {64, 64, 2, true, true, 16384},   // 64 x 64 8:8:8:8, pitch 2
      {64, 64, 2, true, false, 16384},
      {32, 32, 3, true, true, 8192},    // DXT1 of 32 x 32 blocks
      {32, 32, 0, true, true, 2560},
      {33, 1, 2, true, false, 64 * 32 * 4},
      {0, 10, 2, true, true, 0},
      {100, 7, 2, false, true, 2800},
      {16352, 8192, 2, false, true, 535822336ull},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SourceExtent(c.P, c.H, c.b, c.tiled, c.tilerBound), c.extent) << c.P << "x" << c.H << " b" << c.b;
  }
}

TEST_F(TextureDecodeTest, SwapEndianTouchesWholeUnitsOnly) {
  // Code 1 swaps the bytes of 16-bit units, 2 reverses 32-bit units and 3 exchanges the halves of
  // 32-bit units; 0 and the unknown code 9 change nothing. Seven bytes leave an incomplete unit
  // for each width, one byte for code 1 and three for codes 2 and 3, and those must stay as they
  // are.
  struct Case {
    uint32_t code;
    std::vector<uint8_t> out;
  } cases[] = {
      {0, {1, 2, 3, 4, 5, 6, 7}},
      {1, {2, 1, 4, 3, 6, 5, 7}},
      {2, {4, 3, 2, 1, 5, 6, 7}},
      {3, {3, 4, 1, 2, 5, 6, 7}},
      {9, {1, 2, 3, 4, 5, 6, 7}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = {1, 2, 3, 4, 5, 6, 7};
    SwapEndian(bytes.data(), bytes.size(), c.code);
    EXPECT_EQ(bytes, c.out) << c.code;
  }
}

// Every texel of a guest 8:8:8:8 texture carries its own coordinates, so a texel read from the wrong
// place shows.
TEST_F(TextureDecodeTest, Format8888UntilesAndSwizzles) {
  for (const bool tiled : {false, true}) {
    // Pitch counts units of 32 texels, so 3 gives rows of 96 texels. Width 70 and height 40 both
    // end inside a tile, which exercises the partial tiles at the right and bottom edges.
    const uint32_t width = 70, height = 40, pitch = 3, P = 96;
    const uint32_t extent = uint32_t(SourceExtent(P, height, 2, tiled, true));
    const uint32_t p = Physical(extent);
    uint8_t* guest = At(p | 0xA0000000u);
    for (uint32_t y = 0; y < height; ++y) {
      for (uint32_t x = 0; x < width; ++x) {
        const uint64_t o = tiled ? ReferenceTiledOffset(x, y, P, 2) : (uint64_t(y) * P + x) * 4;
        // The fourth byte stays between 200 and 207, so it can't be confused with the constants 0
        // and 255 or with the coordinate bytes, which stay below 128.
        const uint8_t texel[4] = {uint8_t(x), uint8_t(y), uint8_t(x ^ y), uint8_t(200 + (x & 7))};
        std::memcpy(guest + o, texel, 4);
      }
    }
    for (const uint32_t swizzle : {0x688u, 4u | 5u << 3 | 6u << 6 | 7u << 9, 3u | 2u << 3 | 1u << 6 | 0u << 9}) {
      // Endianness 2 is set, yet the expected channels below are taken from the bytes as they lie
      // in guest memory: for this format the byte order must not move the channels.
      const TextureFetch f = Fetch({.base = p, .width = width, .height = height, .format = 6, .pitch = pitch,
                                    .tiled = tiled, .endianness = 2, .swizzle = swizzle});
      DecodedTexture d;
      ASSERT_TRUE(DecodeTexture(f, base(), d));
      EXPECT_EQ(d.hostFormat, 20u);
      EXPECT_EQ(d.rowBytes, width * 4);
      EXPECT_EQ(d.rows, height);
      EXPECT_EQ(d.blockSize, 1u);
      EXPECT_EQ(d.extent, extent);
      EXPECT_EQ(d.alias, 0xA0000000u);
      ASSERT_EQ(d.pixels.size(), size_t(width) * height * 4);
      for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
          const uint8_t s[4] = {uint8_t(x), uint8_t(y), uint8_t(x ^ y), uint8_t(200 + (x & 7))};
          // Decoded rows are packed at the texture's width, not its pitch, so the row step is 70 *
          // 4 bytes.
          const uint8_t* out = &d.pixels[(size_t(y) * width + x) * 4];
          uint8_t want[4];
          for (uint32_t c = 0; c < 4; ++c) {
            // Selectors 6 and 7 fall through to the channel's own byte. With the second swizzle
            // the texel at (3,5), stored as 3, 5, 6, 203, must come out as 0, 255, 6, 203.
            const uint32_t k = (swizzle >> (3 * c)) & 7;
            want[c] = k <= 3 ? s[k] : k == 4 ? 0 : k == 5 ? 255 : s[c];
          }
          ASSERT_EQ(std::vector<uint8_t>(out, out + 4), std::vector<uint8_t>(want, want + 4))
              << (tiled ? "tiled" : "linear") << " swizzle " << std::hex << swizzle << std::dec << " (" << x << ","
              << y << ")";
        }
      }
    }
  }
}

TEST_F(TextureDecodeTest, Format88ExtentRuleDecidesWhichTexelsAreRead) {
  const uint32_t p = Physical(0x10000);
  uint8_t* guest = At(p | 0xA0000000u);
  for (uint32_t y = 0; y < 32; ++y) {
    for (uint32_t x = 0; x < 32; ++x) {
      const uint64_t o = ReferenceTiledOffset(x, y, 32, 1);
      guest[o] = uint8_t(x + 1);
      guest[o + 1] = uint8_t(y + 100);
    }
  }
  FetchFields fields{.base = p, .width = 32, .height = 32, .format = 10, .pitch = 1, .tiled = true, .endianness = 1};
  for (const bool tilerBound : {true, false}) {
    // DecodeTexture reads this switch from the renderer state on each call, so the same fetch
    // constant gives two extents within one test.
    state().sw.texExtent = tilerBound;
    DecodedTexture d;
    ASSERT_TRUE(DecodeTexture(Fetch(fields), base(), d));
    EXPECT_EQ(d.extent, tilerBound ? 3072u : 2048u);
    uint32_t zero = 0;
    for (uint32_t y = 0; y < 32; ++y) {
      for (uint32_t x = 0; x < 32; ++x) {
        const uint8_t* out = &d.pixels[(y * 32 + x) * 4];
        // All texels in guest memory are non-zero, so a zero here can come only from the extent
        // cutting the texel off. A texel counts as inside only when both its bytes are.
        if (ReferenceTiledOffset(x, y, 32, 1) + 2 > d.extent) {
          ASSERT_EQ(out[0] | out[1] | out[2] | out[3], 0);
          ++zero;
          continue;
        }
        // Endianness 1 exchanges the two bytes; the channels are (t0, t1, t1, t1).
        ASSERT_EQ(out[0], y + 100);
        ASSERT_EQ(out[1], x + 1);
        ASSERT_EQ(out[2], x + 1);
        ASSERT_EQ(out[3], x + 1);
      }
    }
    // The 1024 texels are spread over 3072 bytes with gaps, and half of them lie past byte 2048,
    // so the shorter extent loses exactly 512.
    EXPECT_EQ(zero, tilerBound ? 0u : 512u);
  }
}

TEST_F(TextureDecodeTest, DxtBlocksAreUntiledAndByteSwappedButNotSwizzled) {
  // DXT1, 128 x 128 texels = 32 x 32 blocks, tiled with pitch 4.
  const uint32_t p = Physical(0x10000);
  uint8_t* guest = At(p | 0xA0000000u);
  for (uint32_t y = 0; y < 32; ++y) {
    for (uint32_t x = 0; x < 32; ++x) {
      const uint8_t block[8] = {uint8_t(x), uint8_t(y), 1, 2, 3, 4, 5, 6};
      std::memcpy(guest + ReferenceTiledOffset(x, y, 32, 3), block, 8);
    }
  }
  DecodedTexture d;
  // Swizzle 0 would spread the first channel over all four if it were applied, so the block bytes
  // checked below also prove that it is ignored.
  ASSERT_TRUE(DecodeTexture(Fetch({.base = p, .width = 128, .height = 128, .format = 18, .pitch = 4, .tiled = true,
                                   .endianness = 2, .swizzle = 0}),
                            base(), d));
  EXPECT_EQ(d.hostFormat, 55u);
  EXPECT_EQ(d.extent, 8192u);
  EXPECT_EQ(d.rowBytes, 256u);
  EXPECT_EQ(d.rows, 32u);
  EXPECT_EQ(d.blockSize, 4u);
  for (uint32_t y = 0; y < 32; ++y) {
    for (uint32_t x = 0; x < 32; ++x) {
      const uint8_t* out = &d.pixels[y * 256 + x * 8];
      // Endianness 2 reverses each 32-bit unit on its own: x, y, 1, 2 becomes 2, 1, y, x. The two
      // halves of the block don't trade places.
      ASSERT_EQ(std::vector<uint8_t>(out, out + 8), (std::vector<uint8_t>{2, 1, uint8_t(y), uint8_t(x), 6, 5, 4, 3}))
          << x << "," << y;
    }
  }

  // DXT5, linear, 20 x 9 texels: 5 x 3 blocks with a pitch of 32 texels (8 blocks).
  const uint32_t q = Physical(0x1000);
  for (uint32_t i = 0; i < 8 * 3 * 16; ++i) At(q | 0xA0000000u)[i] = uint8_t(i);
  ASSERT_TRUE(DecodeTexture(Fetch({.base = q, .width = 20, .height = 9, .format = 20, .pitch = 1}), base(), d));
  EXPECT_EQ(d.hostFormat, 61u);
  EXPECT_EQ(d.rowBytes, 80u);
  EXPECT_EQ(d.rows, 3u);
  EXPECT_EQ(d.extent, 8u * 3 * 16);
  for (uint32_t row = 0; row < 3; ++row) {
    // Guest rows are 8 blocks of 16 bytes, 128 in all, of which only the first 80 are kept. The 48
    // bytes of padding must not leak into the next output row.
    for (uint32_t i = 0; i < 80; ++i) ASSERT_EQ(d.pixels[row * 80 + i], uint8_t(row * 128 + i));
  }

  // The smallest texture is one block.
  ASSERT_TRUE(DecodeTexture(Fetch({.base = q, .width = 1, .height = 1, .format = 18}), base(), d));
  EXPECT_EQ(d.rowBytes, 8u);
  EXPECT_EQ(d.rows, 1u);
  // The result object is reused from the larger texture before, so comparing the whole vector also
  // shows that its pixels are cut down to the new size.
  EXPECT_EQ(d.pixels, (std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(TextureDecodeTest, AliasSearchPrefersNonZeroMemoryAndWarnsOnceForZero) {
  // Memory only the 0xE0000000 window maps, holding art: read there, no warning.
  const uint32_t e = Physical(0x1000, 0xE0000000u);
  At(e | 0xE0000000u)[100] = 7;
  uint32_t alias = 0;
  const TextureFetch art = Fetch({.base = e, .width = 32, .height = 32});
  EXPECT_EQ(ResolveTextureMemory(art, base(), 4096, alias), At(e | 0xE0000000u));
  EXPECT_EQ(alias, 0xE0000000u);

  // All zero: the first readable alias, and one warning per base address.
  const uint32_t z = Physical(0x10000, 0xC0000000u);
  const TextureFetch zero = Fetch({.base = z, .width = 32, .height = 32});
  ClearLog();
  for (int i = 0; i < 3; ++i) {
    // Clearing the alias before each call shows that the calls after the warning still find and
    // report the window.
    alias = 0;
    EXPECT_EQ(ResolveTextureMemory(zero, base(), 4096, alias), At(z | 0xC0000000u));
    EXPECT_EQ(alias, 0xC0000000u);
  }
  EXPECT_EQ(LogTexts(), (std::vector<std::string>{fmt::format(
                            "plume: texture {:08X} reads as ALL ZERO through every alias -- either the art is not "
                            "there yet or the address is wrong",
                            z)}));
  DecodedTexture d;
  ASSERT_TRUE(DecodeTexture(zero, base(), d)) << "zero memory still decodes";
  EXPECT_EQ(d.pixels, std::vector<uint8_t>(32 * 32 * 4, 0));

  // A range that runs past the mapped memory, or an extent of 0, is never read.
  const uint32_t mapped = memory().LookupHeap(0xC0000000u)->page_size();
  alias = 0x12345678;
  EXPECT_NE(ResolveTextureMemory(zero, base(), mapped, alias), nullptr);
  // The marker value must survive both failing calls, as a failed search leaves the caller's alias
  // untouched.
  alias = 0x12345678;
  EXPECT_EQ(ResolveTextureMemory(zero, base(), mapped + 1, alias), nullptr);
  EXPECT_EQ(ResolveTextureMemory(zero, base(), 0, alias), nullptr);
  EXPECT_EQ(alias, 0x12345678u);
  EXPECT_FALSE(DecodeTexture(Fetch({.base = z, .width = 8192, .height = 8192}), base(), d));
}

TEST_F(TextureDecodeTest, ImpossibleFormatsAndSizesAreNotDecoded) {
  const uint32_t p = Physical(0x1000);
  DecodedTexture d;
  // The memory is allocated and large enough for 4 x 4 texels, so the format alone is the cause of
  // the refusal.
  EXPECT_FALSE(DecodeTexture(Fetch({.base = p, .width = 4, .height = 4, .format = 7}), base(), d));
  // Textures that would reach past the end of guest physical memory: one message per base address.
  ClearLog();
  // The first texture starts 4096 bytes below the 512 MiB limit at 0x20000000 but needs 64 * 64 *
  // 4 = 16384 bytes; the second starts above the limit altogether.
  const TextureFetch past = Fetch({.base = 0x1FFFF000u, .width = 64, .height = 64, .format = 6});
  const TextureFetch outside = Fetch({.base = 0x40000000u, .width = 1, .height = 1, .format = 18});
  // The two addresses alternate, so remembering only the last one warned about would log each
  // message twice.
  for (int i = 0; i < 2; ++i) {
    EXPECT_FALSE(DecodeTexture(past, base(), d));
    EXPECT_FALSE(DecodeTexture(outside, base(), d));
  }
  EXPECT_EQ(LogTexts(), (std::vector<std::string>{
                            "plume: texture 1FFFF000 64x64 format 6 spans 16384 bytes, past the end of guest memory "
                            "-- not uploaded",
                            "plume: texture 40000000 1x1 format 18 spans 8 bytes, past the end of guest memory -- "
                            "not uploaded"}));
}

}  // namespace
}  // namespace kv_plume::testing
