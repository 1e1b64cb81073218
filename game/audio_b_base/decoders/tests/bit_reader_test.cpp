// The bit reader over a small ring (lock size a quarter of it) against a Python bit model, its
// set-up sizes, and the end of the data.
#include <random>
#include <sstream>

#include "game/support/testing/oracle.h"
#include "../src/mpeg_internal.h"
#include "mpeg_test.h"

namespace game::audio_b_base::mpeg {
namespace {

using game::support::testing::RunPython;

// Reads go through a reader record that Reader() builds in freshly allocated memory over input_,
// so SetInput has to run before it. Two of the tests draw their bytes and widths from fixed seeds,
// which makes a failing sequence repeat on the next run; the third uses hand-picked values.
class BitReaderTest : public MpegTest {
 protected:
  uint32_t Reader() {
    const uint32_t area = Alloc(64);
    return CallR3(ba::decoders::kSndBBitReaderCreate, {input_, area, reader::kArea});
  }
};

TEST_F(BitReaderTest, ReadsLikeAPlainBitModelAcrossRingRegions) {
  // A read that does not fit answers 0 and also drops the bits that were left, so the model's
  // position ends at exactly 2400, the count checked after the reads.
  constexpr char kModel[] = R"(
import sys
data = bytes.fromhex(sys.stdin.readline().strip())
widths = [int(w) for w in sys.stdin.readline().split()]
bits = ''.join(format(b, '08b') for b in data)
p = 0
out = []
for n in widths:
    if p + n <= len(bits):
        out.append(int(bits[p:p + n], 2)); p += n
    else:
        out.append(0); p = len(bits)
print(' '.join(map(str, out)))
)";
  std::mt19937 rng(102);
  // 23 is not a multiple of 4, so it also pins the rounding of the lock size: 23 / 4 gives 5.
  for (uint32_t capacity : {16u, 23u, 64u, 4096u}) {
    std::vector<uint8_t> bytes(300);
    for (uint8_t& b : bytes) b = uint8_t(rng());
    std::vector<uint32_t> widths;
    // The widths add up to at least 2440 bits while the data holds 2400, so the sequence is sure
    // to end with reads past the data.
    for (uint32_t total = 0; total < 8 * 300 + 40;) widths.push_back(1 + rng() % 32), total += widths.back();
    SetInput(bytes, capacity);
    const uint32_t r = Reader();
    ASSERT_NE(r, 0u);
    EXPECT_EQ(rex::Load32(base(), r + reader::kLockSize), capacity / 4);
    std::ostringstream in, want_args, got;
    // Writing the two halves of a byte apart keeps its leading zero: 0x0A goes out as "0a", where
    // one hex number would give "a" and shift the digits after it.
    for (uint8_t b : bytes) in << std::hex << (b >> 4) << (b & 15);
    in << "\n";
    for (uint32_t w : widths) in << std::dec << w << ' ';
    in << "\n";
    for (uint32_t w : widths) got << CallR3(ba::decoders::kSndBBitReaderRead, {r, w}) << ' ';
    const auto want = RunPython(kModel, in.str());
    ASSERT_TRUE(want.ok);
    std::string g = got.str();
    g.pop_back();
    EXPECT_EQ(g + "\n", want.out) << "capacity " << capacity;
    EXPECT_EQ(rex::Load32(base(), r + reader::kBitsConsumed), 8u * 300) << "every bit counted once";
  }
}

// The granule decode's host-held reader against the reader's own reads over the same input: the same
// values and the same record after every read, across region cycling, wide reads and the end of the data.
TEST_F(BitReaderTest, HeldReaderReadsAndLeavesTheRecordLikeTheReader) {
  std::mt19937 rng(1022);
  for (uint32_t capacity : {16u, 23u, 64u, 4096u}) {
    std::vector<uint8_t> bytes(300);
    for (uint8_t& b : bytes) b = uint8_t(rng());
    std::vector<uint32_t> widths;
    // Unlike the test above, this range includes width 0, so a read of no bits must also leave the
    // same record in both readers.
    for (uint32_t total = 0; total < 8 * 300 + 40;) widths.push_back(rng() % 33), total += widths.back();
    // The read position is taken relative to its region's start, because the two runs set up their
    // input separately and absolute addresses need not match.
    const auto fields = [&](uint32_t r) {
      std::vector<uint32_t> f;
      for (uint32_t at : {reader::kCache, reader::kBitCount, reader::kBitsConsumed, reader::kBytesLeft,
                          reader::kRegionSize})
        f.push_back(rex::Load32(base(), r + at));
      f.push_back(rex::Load32(base(), r + reader::kReadPos) - rex::Load32(base(), r + reader::kRegionStart));
      return f;
    };
    SetInput(bytes, capacity);
    const uint32_t own = Reader();
    ASSERT_NE(own, 0u);
    std::vector<uint32_t> want, got;
    std::vector<std::vector<uint32_t>> want_fields, got_fields;
    for (uint32_t w : widths) {
      want.push_back(CallR3(ba::decoders::kSndBBitReaderRead, {own, w}));
      want_fields.push_back(fields(own));
    }
    // The first run has read the input to its end, so the same bytes are set again before the
    // second reader is created.
    SetInput(bytes, capacity);
    const uint32_t held = Reader();
    ASSERT_NE(held, 0u);
    {
      internal::HeldReader reader(ctx, base(), held);
      for (uint32_t w : widths) {
        got.push_back(reader.Read(w));
        // fields() looks at the record in memory, so the held state is flushed before each
        // comparison.
        reader.Flush();
        got_fields.push_back(fields(held));
      }
    }
    EXPECT_EQ(got, want) << "capacity " << capacity;
    EXPECT_EQ(got_fields, want_fields) << "capacity " << capacity << ": the record after every read";
  }
}

TEST_F(BitReaderTest, SetUpSizesAndEndOfData) {
  SetInput(std::vector<uint8_t>(1027, 0xA5), 1027);
  const uint32_t area = Alloc(128);
  // 51 bytes are refused and 52 accepted, which pins the smallest area. The accepted call starts
  // at area + 3, and the record is placed at the next aligned address, area + 8.
  EXPECT_EQ(CallR3(ba::decoders::kSndBBitReaderCreate, {input_, area, 51}), 0u);
  const uint32_t r = CallR3(ba::decoders::kSndBBitReaderCreate, {input_, area + 3, 52});
  EXPECT_EQ(r, area + 8);
  EXPECT_EQ(rex::Load32(base(), r + reader::kCapacity), 1027u);
  EXPECT_EQ(rex::Load32(base(), r + reader::kLockSize), 256u);

  SetInput({0xF0}, 64);
  // The existing record is set up again over the new one-byte input. 0xF0 is 11110000, so three
  // bits read as 111, or 7, and five remain.
  Call(ba::decoders::kSndBBitReaderInit, {r, input_});
  EXPECT_EQ(CallR3(ba::decoders::kSndBBitReaderRead, {r, 3}), 7u);
  // The refused Ensure is followed by a read of the same width, which answers 0 and uses up the
  // five remaining bits: the consumed count goes from 3 to 8.
  EXPECT_EQ(CallR3(ba::decoders::kSndBBitReaderEnsure, {r, 12}), 0u);
  EXPECT_EQ(CallR3(ba::decoders::kSndBBitReaderRead, {r, 12}), 0u) << "too few bits read as 0";
  EXPECT_EQ(rex::Load32(base(), r + reader::kBitsConsumed), 8u);
  EXPECT_EQ(rex::Load32(base(), r + reader::kBitCount), 0u);
}

}  // namespace
}  // namespace game::audio_b_base::mpeg
