// The block bitstream: scale factors, intensity indices, resolutions, coefficient codes and intensity
// stereo, on blocks written bit by bit.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "game/audio_b_base/block_layouts.h"
#include "game/audio_b_base/testing/audio_b_test.h"
#include "header_bytes.h"
#include "rex/testing/oracle.h"

namespace game::audio_b_base {
namespace {

using namespace block;
using namespace block::testing;

// MSB-first bit writer.
struct BitWriter {
  std::vector<uint8_t> bytes;
  uint64_t bits = 0;
  BitWriter& Put(uint32_t value, uint32_t n) {
    // Sends the low n bits from the highest down, so Put(5, 3) writes 1, 0, 1. Bits of value above
    // the n are dropped.
    for (uint32_t k = n; k-- > 0; ++bits) {
      if (bits % 8 == 0) bytes.push_back(0);
      // A new byte starts at zero, so only one bits need writing; the first bit of a byte lands on
      // mask 0x80, the eighth on 0x01.
      if ((value >> k) & 1) bytes.back() |= uint8_t(0x80 >> (bits % 8));
    }
    return *this;
  }
};

class BlockBitstreamTest : public AudioBTest {
 protected:
  void SetUp() override {
    AudioBTest::SetUp();
    Call(addr::kSndBBlockDecoderInit);
    // Delta codes: bias at v - 1, escape at v; a 3-bit delta has bias 3 and escape 7.
    LayWords(addr::kBlockDeltaCodes, {0, 1, 3, 7, 15, 31});
  }
  // A decoder set up for `channels` with the given roles' grouping and coefficient limits.
  uint32_t Decoder(uint32_t channels, uint32_t grouping, uint32_t last, uint32_t last2, uint32_t block_size = 0x200) {
    const uint32_t work = Alloc(3584 * channels + 1024, 16), out = Alloc(4);
    EXPECT_EQ(CallR(addr::kSndBBlockDecoderCreate, {channels, 0, work, 3584 * channels + 1024, out}), kDecoderOk);
    HeaderBytes h;
    h.channels = channels, h.grouping = grouping, h.last = last, h.last2 = last2, h.block_size = block_size;
    h.ath = 0;
    h.header_size = 42;
    const Bytes bytes = h.Build();
    const uint32_t data = GuardedInput(std::span<const uint8_t>(bytes));
    EXPECT_EQ(CallR(addr::kSndBBlockDecoderSetUp, {Word(out), data, bytes.size(), 0, 0, 0}), kDecoderOk);
    return Word(out);
  }
  uint32_t ChannelRecord(uint32_t d, uint32_t c) const { return Word(d + decoder::kChannelSlots + 4 * c); }
  // Puts a block straight into the decoder's buffer without PutBlock, so no sync or length check
  // runs. Position 0 and state 1, the state an accepted block gets, make the next stage start at
  // the first bit. Buffer bytes after the written ones keep their old contents.
  void Store(uint32_t d, const BitWriter& w) {
    rex::CopyToGuest(base(), Word(d + decoder::kBlockBuffer), w.bytes.data(), w.bytes.size());
    rex::Store32(base(), d + decoder::kBitPosition, 0);
    rex::Store32(base(), d + decoder::kBlockState, 1);
  }
  std::vector<uint32_t> Bytes8(uint32_t at, uint32_t n) const {
    std::vector<uint32_t> v;
    for (uint32_t i = 0; i < n; ++i) v.push_back(rex::Load8(base(), at + i));
    return v;
  }
};

TEST_F(BlockBitstreamTest, ScaleFactorCodings) {
  const uint32_t sf = Alloc(128), pos = Alloc(4);
  const struct {
    const char* name;
    BitWriter bits;
    int32_t last;
    // Values 0 to last are coded, so last 2 means three of them. Where the list is one longer, its
    // final 0xAA is the fill pattern: nothing past last may be written.
    std::vector<uint32_t> want;
    // Bit position after the read, with the 3-bit width field included: three plain values end at
    // 3 + 3 * 6 = 21, the escape case at 3 + 6 + 3 + 3 + 6 + 3 = 24.
    uint32_t end;
  } cases[] = {
      {"width 0", BitWriter().Put(0, 3).Put(0x3F, 6), 5, {0, 0, 0, 0, 0, 0}, 3},
      {"plain 6-bit", BitWriter().Put(6, 3).Put(10, 6).Put(20, 6).Put(63, 6), 2, {10, 20, 63, 0xAA}, 21},
      {"plain, last 0", BitWriter().Put(7, 3).Put(33, 6).Put(20, 6), 0, {33, 0xAA}, 9},
      // Deltas of 3 bits with bias 3: 5 → +2, escape 7 → 6-bit 50, 0 → -3 applies to 50.
      {"delta with escape", BitWriter().Put(3, 3).Put(40, 6).Put(5, 3).Put(7, 3).Put(50, 6).Put(0, 3), 3,
       {40, 42, 50, 47, 0xAA}, 24},
      {"delta wraps", BitWriter().Put(3, 3).Put(1, 6).Put(0, 3).Put(6, 3), 2, {1, 254, 1}, 15},
  };
  // The wrap case shows that sums are kept as bytes: 1 - 3 gives 254, and 254 + 3 gives 1 again.
  for (const auto& c : cases) {
    rex::FillGuest(base(), sf, 0xAA, 128);
    const uint32_t data = Alloc(64);
    rex::CopyToGuest(base(), data, c.bits.bytes.data(), c.bits.bytes.size());
    Call(addr::kSndBBlockReadScaleFactors, {data, 0, uint32_t(c.last), sf, pos});
    EXPECT_EQ(Bytes8(sf, uint32_t(c.want.size())), c.want) << c.name;
    EXPECT_EQ(Word(pos), c.end) << c.name;
  }
  // Width 0 clears all 128.
  rex::FillGuest(base(), sf, 0xAA, 128);
  const uint32_t zero = Alloc(16);
  rex::FillGuest(base(), zero, 0, 16);
  // last is 5, yet the check looks at entries 120 to 127: a zero width clears the table regardless
  // of last.
  Call(addr::kSndBBlockReadScaleFactors, {zero, 0, 5, sf, pos});
  EXPECT_EQ(Bytes8(sf + 120, 8), std::vector<uint32_t>(8, 0));
}

// Eight 4-bit indices are read in order, unless the first is 15; then that one alone is stored,
// and the other outputs and the position stay as they were.
TEST_F(BlockBitstreamTest, IntensityFieldOfFifteenTakesNoBits) {
  const uint32_t out = Alloc(8), pos = Alloc(4), data = Alloc(16);
  BitWriter w;
  w.Put(3, 4);
  for (uint32_t k = 1; k < 8; ++k) w.Put(k, 4);
  rex::CopyToGuest(base(), data, w.bytes.data(), w.bytes.size());
  rex::Store32(base(), pos, 999);
  Call(addr::kSndBBlockReadIntensity, {data, 0, out, pos});
  EXPECT_EQ(Bytes8(out, 8), (std::vector<uint32_t>{3, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(Word(pos), 32u);
  // The first byte now holds the fields 15 and 0. Output 1 keeps its 1 from the call before
  // instead of turning 0, which shows that the second field was not read.
  rex::Store8(base(), data, 0xF0);
  rex::Store32(base(), pos, 999);
  Call(addr::kSndBBlockReadIntensity, {data, 0, out, pos});
  EXPECT_EQ(Bytes8(out, 8), (std::vector<uint32_t>{15, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(Word(pos), 999u);
}

TEST_F(BlockBitstreamTest, ResolutionsByLevelScaleAndAth) {
  // Entry i holds 100 + i, so an expected result names the entry it came from: 156 is entry 56,
  // the last one.
  for (uint32_t i = 0; i < 57; ++i) rex::Store8(base(), addr::kBlockResolutionTable + i, uint8_t(100 + i));
  const uint32_t d = Decoder(1, 0, 127, 0);
  const uint32_t c = ChannelRecord(d, 0);
  // levelCoarse 1, levelFine 0: base 256, so (base + i) >> 8 = 1 for i < 256; ath table 0.
  rex::Store32(base(), d + decoder::kLevelCoarse, 1);
  rex::Store32(base(), d + decoder::kLevelFine, 0);
  // d = 1 - floor(5s/2): s=0 → 0; s=2 → d=-4 → 15; s=1 → d=-1 → table[0]; with ath 56: s=1 → 55 → table[56].
  const struct {
    // The ath value is added to d and table entry d + 1 is taken. Ath 1 gives d = 0 and entry 1
    // (101); ath 57 gives d = 56, one past the last entry, and the result is 1. Scale 0 gives 0
    // even with ath 200.
    uint32_t i, s, ath, want;
  } cases[] = {{0, 0, 200, 0}, {1, 2, 0, 15}, {2, 1, 0, 100}, {3, 1, 56, 156}, {4, 1, 57, 1}, {5, 1, 1, 101}};
  for (const auto& k : cases) {
    rex::Store8(base(), c + channel::kScaleFactors + k.i, uint8_t(k.s));
    rex::Store8(base(), d + decoder::kAthTable + k.i, uint8_t(k.ath));
  }
  Call(addr::kSndBBlockComputeResolutions, {d});
  for (const auto& k : cases) EXPECT_EQ(rex::Load8(base(), c + channel::kResolutions + k.i), k.want) << k.i;
}

TEST_F(BlockBitstreamTest, SpectrumCodesAndTheBitReaderPastTheBlock) {
  // Resolution 8 has code width 5 (sign-magnitude); resolution 1 looks at 2 bits through the tables.
  rex::Store8(base(), addr::kBlockCodeWidths + 8, 5);
  rex::Store8(base(), addr::kBlockCodeWidths + 1, 2);
  for (uint32_t x = 0; x < 4; ++x) {
    // Both tables have 16 entries per resolution, so resolution 1 starts at entry 16. Its values
    // are -1.5, -0.5, 0.5 and 1.5 for the bits 00 to 11.
    rex::StoreF32(base(), addr::kBlockCodeValues + 4 * (16 + x), float(x) - 1.5f);
    // Entry 0 uses up one of the two bits looked at, so the second is seen again by the next code.
    rex::Store8(base(), addr::kBlockCodeLengths + 16 + x, uint8_t(x == 0 ? 1 : 2));
  }
  const uint32_t d = Decoder(1, 0, 5, 0, 4);
  const uint32_t c = ChannelRecord(d, 0);
  for (uint32_t i = 0; i < 128; ++i) {
    rex::Store8(base(), c + channel::kResolutions + i, i < 4 ? 8 : 1);
    rex::StoreF32(base(), c + channel::kGains + 4 * i, 2.0f);
    // Coefficient 6 lies past the last one, 5; its 99 has to come out as 0, not be left standing.
    rex::StoreF32(base(), c + channel::kSpectrum + 4 * i, 99.0f);
  }
  // 00110 → +3, 00111 → −3, 0000 → 0 (4 bits), 00001 → 0 (4 bits: the 1 starts the next code),
  // then 2-bit table codes: 1x → entry 2 or 3, 0 → entry 0 with one bit.
  BitWriter w;
  w.Put(0b00110, 5).Put(0b00111, 5).Put(0b0000, 4).Put(0b0000, 4).Put(0b10, 2).Put(0b0, 1);
  Store(d, w);
  // Bytes past the 4-byte block read as zeros even when the buffer holds other bytes there.
  rex::FillGuest(base(), Word(d + decoder::kBlockBuffer) + 4, 0xFF, 16);
  Call(addr::kSndBBlockReadSpectrum, {d});
  // Each code is multiplied by the gain of 2: +3 gives 6, entry 2 gives 0.5 * 2 = 1 and entry 0
  // gives -1.5 * 2 = -3.
  const std::vector<float> want = {6.0f, -6.0f, 0.0f, 0.0f, 1.0f, -3.0f, 0.0f};
  for (uint32_t i = 0; i < want.size(); ++i)
    EXPECT_EQ(rex::LoadF32(base(), c + channel::kSpectrum + 4 * i), want[i]) << i;
  // 5 + 5 + 4 + 4 + 2 + 1 = 21, as a zero code costs one bit less than the code width.
  EXPECT_EQ(Word(d + decoder::kBitPosition), 21u);
  EXPECT_EQ(Word(d + decoder::kBlockState), 2u);
  // A read that ends past the block bits leaves the position.
  rex::Store32(base(), d + decoder::kBitPosition, 30);
  Call(addr::kSndBBlockReadSpectrum, {d});
  EXPECT_EQ(Word(d + decoder::kBitPosition), 30u);
}

TEST_F(BlockBitstreamTest, SideInfoReadsEveryChannelAndIntensityStereoFillsThePair) {
  // Index 1 in the block below picks 0.75 for channel 0; that and the 0.25 for channel 1 add up to
  // the pair sum of 1.
  LayWords(addr::kBlockIntensityRatios, {std::bit_cast<uint32_t>(0.25f), std::bit_cast<uint32_t>(0.75f)});
  rex::StoreF32(base(), addr::kBlockPairSum, 1.0f);
  // Three channels: roles 1, 2, 0 (grouping 3).
  const uint32_t d = Decoder(3, 0x30, 7, 3);
  BitWriter w;
  w.Put(0xFFFF, 16).Put(300, 9).Put(5, 7);
  w.Put(6, 3);
  for (uint32_t i = 0; i < 8; ++i) w.Put(i + 1, 6);  // channel 0: 8 plain values
  w.Put(0, 3);                                           // channel 1: all zero, then intensity
  // The indices follow the scale factors of the role 2 channel; the channels with roles 1 and 0
  // carry none.
  w.Put(1, 4);
  for (uint32_t k = 1; k < 8; ++k) w.Put(0, 4);
  w.Put(0, 3);  // channel 2
  Store(d, w);
  Call(addr::kSndBBlockReadSideInfo, {d});
  EXPECT_EQ(Word(d + decoder::kLevelCoarse), 300u);
  EXPECT_EQ(Word(d + decoder::kLevelFine), 5u);
  // 32 bits of sync and levels, 51 for channel 0, 35 for channel 1 and 3 for channel 2 make 121.
  EXPECT_EQ(Word(d + decoder::kBitPosition), uint32_t(w.bits));
  EXPECT_EQ(Word(d + decoder::kBlockState), 2u);
  EXPECT_EQ(Bytes8(ChannelRecord(d, 0) + channel::kScaleFactors, 8), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(rex::Load8(base(), ChannelRecord(d, 1) + channel::kIntensity), 1);

  // Intensity stereo for subblock 0 (state 3): coefficients 4..7 of the pair come from channel 0.
  rex::Store32(base(), d + decoder::kBlockState, 3);
  for (uint32_t c = 0; c < 3; ++c)
    for (uint32_t i = 0; i < 8; ++i) rex::StoreF32(base(), ChannelRecord(d, c) + 4 * i, c == 0 ? float(i) : 0.0f);
  Call(addr::kSndBBlockApplyIntensity, {d});
  // The role 2 channel has last coefficient 3, so coefficients 0 to 3 stay separate and the scaled
  // copy starts at 4. Channel 2 is outside the pair and keeps its zeros.
  for (uint32_t i = 0; i < 8; ++i) {
    EXPECT_EQ(rex::LoadF32(base(), ChannelRecord(d, 0) + 4 * i), i > 3 ? float(i) * 0.75f : float(i)) << i;
    EXPECT_EQ(rex::LoadF32(base(), ChannelRecord(d, 1) + 4 * i), i > 3 ? float(i) * 0.25f : 0.0f) << i;
    EXPECT_EQ(rex::LoadF32(base(), ChannelRecord(d, 2) + 4 * i), 0.0f) << i;
  }
}

// Every stage on blocks from a Python bit writer with random tables, against the Python model: levels,
// scale factors, resolutions, gains, intensity indices, each subblock's spectrum after intensity
// stereo, and the bit position after every stage. Blocks are short enough that some run out of bits.
TEST_F(BlockBitstreamTest, StagesMatchThePythonModel) {
  if (!rex::testing::HasNumpy()) GTEST_SKIP() << "python3 with numpy is not installed";
  const struct {
    uint32_t channels, grouping;
  } layouts[] = {{1, 0}, {2, 0x20}, {3, 0x30}, {4, 0x40}};
  uint32_t seed = 0;
  for (const auto& layout : layouts) {
    for (uint32_t round = 0; round < 4; ++round, ++seed) {
      SCOPED_TRACE(::testing::Message() << "seed " << seed << ", " << layout.channels << " channels");
      // Rounds 0 to 3 give last 127, 90, 53 and 16 with last2 63, 30, 13 and 3; the set-up refuses
      // a last2 above last.
      const uint32_t last = 127 - 37 * round, last2 = last / (round + 2);
      const uint32_t block_bytes = round == 3 ? 0x40 : 0x200;
      const uint32_t d = Decoder(layout.channels, layout.grouping, last, last2, block_bytes);
      rex::testing::OracleFiles files;
      {
        // The inner scope closes the file, and so flushes it, before the model is started.
        std::ofstream cfg(files.Path("config.txt"));
        cfg << "seed " << seed << "\nchannels " << layout.channels << "\nroles";
        for (uint32_t c = 0; c < layout.channels; ++c) cfg << " " << Word(ChannelRecord(d, c) + channel::kRole);
        cfg << "\nlast " << last << "\nlast2 " << last2 << "\nbytes " << block_bytes << "\n";
      }
      ASSERT_TRUE(rex::testing::RunCommand(std::string("/usr/bin/python3 ") + BLOCK_BITSTREAM_ORACLE + " " +
                                           files.folder().string()));
      const auto slurp = [&](const char* name) {
        std::ifstream in(files.Path(name), std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
      };
      const std::vector<uint8_t> tables = slurp("tables.bin"), expect = slurp("expect.bin");
      // The terms follow the lay calls below in order, with the block at the end. This has to hold
      // before the copies, which do not check the file's size themselves.
      ASSERT_EQ(tables.size(), 16 + 512 + 128 + 24 + 57 + 64 + 4 + 256 + 64 + 128 + block_bytes);
      size_t at = 0;
      // All calls share the cursor `at`, so their order has to match the order of the tables in
      // the file.
      const auto lay = [&](uint32_t address, size_t n, size_t element) {
        for (size_t i = 0; i < n; ++i, at += element) {
          uint32_t v = 0;
          std::memcpy(&v, tables.data() + at, element);
          if (element == 1) rex::Store8(base(), address + uint32_t(i), uint8_t(v));
          else rex::Store32(base(), address + uint32_t(4 * i), v);
        }
      };
      lay(addr::kBlockCodeWidths, 16, 1);
      lay(addr::kBlockCodeValues, 128, 4);
      lay(addr::kBlockCodeLengths, 128, 1);
      lay(addr::kBlockDeltaCodes, 6, 4);
      lay(addr::kBlockResolutionTable, 57, 1);
      lay(addr::kBlockIntensityRatios, 16, 4);
      lay(addr::kBlockPairSum, 1, 4);
      lay(addr::kBlockScaleGains, 64, 4);
      lay(addr::kBlockResolutionGains, 16, 4);
      lay(d + decoder::kAthTable, 128, 1);
      // The readers leave entries past last, and indices after a 15, as they were, so both arrays
      // start from zero to make all their entries comparable.
      for (uint32_t c = 0; c < layout.channels; ++c) {
        rex::FillGuest(base(), ChannelRecord(d, c) + channel::kScaleFactors, 0, 128);
        rex::FillGuest(base(), ChannelRecord(d, c) + channel::kIntensity, 0, 8);
      }
      BitWriter block;
      block.bytes.assign(tables.begin() + long(at), tables.end());
      Store(d, block);

      size_t e = 0;
      // Shares the cursor `e` with `bytes`, so the checks have to run in the order in which the
      // model wrote its results.
      const auto next = [&](size_t n) {
        std::vector<uint32_t> v;
        for (size_t i = 0; i < n; ++i, e += 4) {
          uint32_t w = 0;
          std::memcpy(&w, expect.data() + e, 4);
          v.push_back(w);
        }
        return v;
      };
      const auto bytes = [&](size_t n) {
        std::vector<uint32_t> v(expect.begin() + long(e), expect.begin() + long(e + n));
        e += n;
        return v;
      };
      // Floats are read as raw words, so gains and spectra have to equal the model's bit for bit,
      // without a tolerance.
      const auto words = [&](uint32_t address, size_t n) {
        std::vector<uint32_t> v;
        for (size_t i = 0; i < n; ++i) v.push_back(Word(address + uint32_t(4 * i)));
        return v;
      };
      Call(addr::kSndBBlockReadSideInfo, {d});
      EXPECT_EQ((std::vector<uint32_t>{Word(d + decoder::kLevelCoarse), Word(d + decoder::kLevelFine),
                                       Word(d + decoder::kBitPosition)}),
                next(3))
          << "levels and position";
      for (uint32_t c = 0; c < layout.channels; ++c) {
        const uint32_t r = ChannelRecord(d, c);
        EXPECT_EQ(Bytes8(r + channel::kScaleFactors, 128), bytes(128)) << "scale factors of channel " << c;
        EXPECT_EQ(Bytes8(r + channel::kResolutions, 128), bytes(128)) << "resolutions of channel " << c;
        EXPECT_EQ(words(r + channel::kGains, 128), next(128)) << "gains of channel " << c;
        EXPECT_EQ(Bytes8(r + channel::kIntensity, 8), bytes(8)) << "intensity of channel " << c;
      }
      for (uint32_t k = 0; k < kSubblocks; ++k) {
        Call(addr::kSndBBlockReadSpectrum, {d});
        // Has to follow ReadSpectrum, which advances the block state; the state selects the
        // subblock's index, 3 standing for subblock 0.
        Call(addr::kSndBBlockApplyIntensity, {d});
        EXPECT_EQ(std::vector<uint32_t>{Word(d + decoder::kBitPosition)}, next(1)) << "position after subblock " << k;
        for (uint32_t c = 0; c < layout.channels; ++c)
          EXPECT_EQ(words(ChannelRecord(d, c) + channel::kSpectrum, 128), next(128))
              << "spectrum of channel " << c << ", subblock " << k;
      }
      // Results left over would mean that the model and these checks disagree on the layout, even
      // if the comparisons passed.
      EXPECT_EQ(e, expect.size());
    }
  }
}

}  // namespace
}  // namespace game::audio_b_base
