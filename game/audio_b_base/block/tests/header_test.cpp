// The block-audio stream header: parse results and the record, the range checks, the header-start
// scan, channel roles and the "ath" table.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <span>
#include <sstream>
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
// Parse must run before Record, because it allocates the record that Record reads. Each Parse
// takes a new record, so one call's results cannot leak into the next.
class BlockHeaderTest : public AudioBTest {
 protected:
  // Parses the bytes laid at the end of a guarded page, so a read past them faults.
  uint32_t Parse(const Bytes& bytes, size_t size = SIZE_MAX) {
    // SIZE_MAX stands for the whole vector. A smaller size cuts the input short while the declared
    // header size inside the bytes stays as it was, and size must not exceed the vector's length.
    if (size == SIZE_MAX) size = bytes.size();
    const uint32_t data = GuardedInput(std::span<const uint8_t>(bytes.data(), size));
    record_ = Alloc(header::kSize);
    // The pattern makes a word the parser leaves unwritten show up as 0xDEADBEEF instead of
    // passing for a zero default.
    Fill(record_, std::vector<uint32_t>(19, 0xDEADBEEF));
    return CallR(addr::kSndBBlockParseHeader, {data, size, record_});
  }
  // Words come back signed, which lets them be compared with plain int literals.
  std::array<int32_t, 19> Record() const {
    std::array<int32_t, 19> r{};
    for (uint32_t i = 0; i < 19; ++i) r[i] = SWord(record_ + 4 * i);
    return r;
  }
  void Fill(uint32_t at, const std::vector<uint32_t>& words) {
    for (size_t i = 0; i < words.size(); ++i) rex::Store32(base(), at + uint32_t(4 * i), words[i]);
  }
  uint32_t record_ = 0;
};

// The record's order differs from the order in the bytes: the channel count moves to word 6, the
// highest resolution comes before the lowest, the first loop value sits between loop start and
// loop end, and the "ath" type goes last although its chunk comes first. The members have mostly
// distinct values, so swapped words show up.
TEST_F(BlockHeaderTest, FullHeaderFillsTheRecordInItsOwnOrder) {
  HeaderBytes h;
  h.ath = 0;
  h.loop = true;
  h.cipher = 56;
  h.header_size = 36 + 6 + 16 + 6;
  ASSERT_EQ(Parse(h.Build()), kParseDone);
  const std::array<int32_t, 19> want = {64, 48000, 100, 7, 9, 0x200, 2, 15, 1, 127, 90, 0x20, 1,
                                        3,  0x1234, 50, 0x5678, 56, 0};
  EXPECT_EQ(Record(), want);
}

// The defaults are not all zero: a missing "ath" gives type 1 and a missing "loop" gives 1024 as
// its second value. A parser that only cleared the record would fail here.
TEST_F(BlockHeaderTest, AbsentChunksGiveTheirDefaults) {
  HeaderBytes h;
  ASSERT_EQ(Parse(h.Build()), kParseDone);
  const auto r = Record();
  EXPECT_EQ(r[18], 1);     // ath type
  EXPECT_EQ(r[13], 0);     // loop start
  EXPECT_EQ(r[15], 0);     // loop end
  EXPECT_EQ(r[14], 0);     // loop value 1
  EXPECT_EQ(r[16], 1024);  // loop value 2
  EXPECT_EQ(r[17], 0);     // cipher
}

TEST_F(BlockHeaderTest, OptionalChunksAreFoundOnlyInTheirOrder) {
  // "loop" straight after the fixed chunks is found.
  HeaderBytes h;
  // Without "ath" the loop chunk starts at 36 and takes 16 bytes, hence the declared 52.
  h.loop = true;
  h.header_size = 52;
  ASSERT_EQ(Parse(h.Build()), kParseDone);
  EXPECT_EQ(Record()[13], 3);
  EXPECT_EQ(Record()[18], 1);
  // "ath" after "loop" is not.
  Bytes b = h.Build();
  // The type written is 0, so reading back 1 shows that the default was kept and the late chunk
  // was not taken.
  Put(b, 52, 0x61746800, 4);
  Put(b, 56, 0, 2);
  ASSERT_EQ(Parse(b), kParseDone);
  EXPECT_EQ(Record()[18], 1);
}

TEST_F(BlockHeaderTest, TagsAreComparedWithoutTheirTopBits) {
  HeaderBytes h;
  h.ath = 0;
  h.loop = true;
  h.cipher = 1;
  h.header_size = 64;
  Bytes b = h.Build();
  // These are the offsets of the six tags when every chunk is present. Setting the top bits turns
  // 48 43 41 00 into C8 C3 C1 80, so the zero padding byte is masked too. The values checked below
  // differ from the defaults, which proves that the optional tags were matched.
  for (size_t at : {0, 8, 24, 36, 42, 58})
    for (size_t i = 0; i < 4; ++i) b[at + i] |= 0x80;
  ASSERT_EQ(Parse(b), kParseDone);
  EXPECT_EQ(Record()[18], 0);
  EXPECT_EQ(Record()[13], 3);
  EXPECT_EQ(Record()[17], 1);
}

TEST_F(BlockHeaderTest, ParseResults) {
  // edit changes the members before Build, and bytes patches the finished vector, which is the
  // only way to damage a tag because Build writes the tags as constants.
  struct Case {
    const char* name;
    std::function<void(HeaderBytes&)> edit;
    std::function<void(Bytes&)> bytes;
    uint32_t want;
  };
  const auto none = [](Bytes&) {};
  const auto keep = [](HeaderBytes&) {};
  // Each row changes the valid header just enough to reach one rule. The loop rows set the
  // declared size to 52 to take in the chunk. A loop end of 100 fails against 100 blocks, so the
  // end must be below the count, yet with a count of 0 an end of 5 passes: the bound is not
  // applied then. Counts and loop positions are judged as signed, so 0x80000000 and 0xFFFFFFFF are
  // negative.
  const Case cases[] = {
      {"version 0x0103", [](HeaderBytes& h) { h.version = 0x0103; }, none, kParseDone},
      {"version 0", [](HeaderBytes& h) { h.version = 0; }, none, kParseDone},
      {"version 0x0104", [](HeaderBytes& h) { h.version = 0x0104; }, none, kParseVersion},
      {"bad header tag", keep, [](Bytes& b) { b[1] = 'X'; }, kParseBad},
      {"bad fmt tag", keep, [](Bytes& b) { b[8] = 'F'; }, kParseBad},
      {"bad dec tag", keep, [](Bytes& b) { b[26] = 'k'; }, kParseBad},
      {"bytes below the header size", [](HeaderBytes& h) { h.header_size = 200; }, none, kParseNeedMore},
      {"cipher 0", [](HeaderBytes& h) { h.cipher = 0; }, none, kParseDone},
      {"cipher 2", [](HeaderBytes& h) { h.cipher = 2; }, none, kParseBad},
      {"17 channels", [](HeaderBytes& h) { h.channels = 17; }, none, kParseBad},
      {"0 channels", [](HeaderBytes& h) { h.channels = 0; }, none, kParseBad},
      {"rate 0", [](HeaderBytes& h) { h.rate = 0; }, none, kParseBad},
      {"block size 0", [](HeaderBytes& h) { h.block_size = 0; }, none, kParseBad},
      {"highest 32", [](HeaderBytes& h) { h.highest = 32; }, none, kParseBad},
      {"lowest above highest", [](HeaderBytes& h) { h.lowest = 16; }, none, kParseBad},
      {"block count negative", [](HeaderBytes& h) { h.blocks = 0x80000000; }, none, kParseBad},
      {"loop end = block count",
       [](HeaderBytes& h) { h.loop = true, h.loop_end = 100, h.header_size = 52; }, none, kParseBad},
      {"loop start above end",
       [](HeaderBytes& h) { h.loop = true, h.loop_start = 60, h.header_size = 52; }, none, kParseBad},
      {"negative loop start",
       [](HeaderBytes& h) { h.loop = true, h.loop_start = 0xFFFFFFFF, h.header_size = 52; }, none, kParseBad},
      {"block count 0, loop end 5",
       [](HeaderBytes& h) { h.blocks = 0, h.loop = true, h.loop_start = 0, h.loop_end = 5, h.header_size = 52; },
       none, kParseDone},
      {"ath type 7 passes the checks", [](HeaderBytes& h) { h.ath = 7; }, none, kParseDone},
  };
  // Each case starts from a new valid header, so edits do not add up. The name in the message
  // tells which row failed.
  for (const Case& c : cases) {
    HeaderBytes h;
    c.edit(h);
    Bytes b = h.Build();
    c.bytes(b);
    EXPECT_EQ(Parse(b), c.want) << c.name;
  }
}

TEST_F(BlockHeaderTest, ShortInputIsNeverReadPastItsEnd) {
  // Seven bytes: more needed, record cleared but for the second loop value.
  HeaderBytes h;
  Bytes b = h.Build();
  // The header size occupies bytes 6 and 7, so seven bytes end in the middle of it and the parser
  // cannot yet know how much it needs.
  ASSERT_EQ(Parse(b, 7), kParseNeedMore);
  std::array<int32_t, 19> cleared{};
  cleared[16] = 1024;
  EXPECT_EQ(Record(), cleared);
  // A declared header size below the fixed chunks with the bytes ending there is rejected, not read on.
  for (uint32_t declared : {8u, 20u, 35u}) {
    // The declared size equals the bytes given, so asking for more would be the wrong answer. At
    // 35 just the last fixed byte, the pairing at offset 35, is missing.
    HeaderBytes small;
    small.header_size = declared;
    EXPECT_EQ(Parse(small.Build(), declared), kParseBad) << declared;
  }
  // Declared 36 with exactly 36 bytes: the optional tags lie past the bytes and count as absent.
  EXPECT_EQ(Parse(b, 36), kParseDone);
  EXPECT_EQ(Record()[18], 1);
  // An "ath" tag that is there with its type cut off asks for more.
  HeaderBytes cut;
  // The "ath" chunk covers bytes 36 to 41, so 41 bytes hold its tag and one of the two type bytes.
  cut.ath = 3;
  EXPECT_EQ(Parse(cut.Build(), 41), kParseNeedMore);
  cut.ath = -1;
  // The loop chunk covers 36 to 51, so 51 bytes lack its last byte.
  cut.loop = true;
  EXPECT_EQ(Parse(cut.Build(), 51), kParseNeedMore);
  cut.loop = false;
  // With "cipher" alone its tag fills 36 to 39, so 40 bytes hold the whole tag and nothing of its
  // value.
  cut.cipher = 1;
  EXPECT_EQ(Parse(cut.Build(), 40), kParseNeedMore);
  EXPECT_EQ(Parse(cut.Build(), 38), kParseDone);  // a tag cut short is no tag
}

// The scan answers the offset of the first 0x48, or the length when there is none. The double 0x48
// checks that the first one wins, and the empty input must give 0 without a read.
TEST_F(BlockHeaderTest, FindHeaderStart) {
  const struct {
    Bytes bytes;
    uint32_t want;
  } cases[] = {{{1, 2, 0x48, 0x48, 5}, 2}, {{1, 2, 3}, 3}, {{}, 0}, {{0x48}, 0}};
  for (const auto& c : cases) {
    const uint32_t data = GuardedInput(std::span<const uint8_t>(c.bytes));
    EXPECT_EQ(CallR(addr::kSndBBlockFindHeaderStart, {data, c.bytes.size()}), c.want);
  }
}

// The rows fit this reading: the high four bits of grouping are the channels per group, with 0
// putting all channels in one group, and the low four bits choose between layouts of the same
// size. Channels left over after the last whole group get 0. So 10 channels with 0x30 make three
// groups of 1, 2, 0 and one leftover 0. Pairing 0 gives 0 throughout.
TEST_F(BlockHeaderTest, ChannelRoles) {
  const struct {
    uint32_t channels, pairing, grouping;
    std::vector<int32_t> want;
  } cases[] = {
      {2, 1, 0x00, {1, 2}},
      {6, 1, 0x20, {1, 2, 1, 2, 1, 2}},
      {5, 1, 0x40, {1, 2, 1, 2, 0}},
      {4, 1, 0x41, {1, 2, 0, 0}},
      {1, 1, 0x20, {0}},
      {1, 1, 0x00, {0}},
      {4, 0, 0x20, {0, 0, 0, 0}},
      {3, 1, 0x00, {1, 2, 0}},
      {5, 1, 0x02, {1, 2, 0, 1, 2}},
      {5, 1, 0x03, {1, 2, 0, 0, 0}},
      {7, 1, 0x60, {1, 2, 0, 0, 1, 2, 0}},
      {7, 1, 0x00, {1, 2, 0, 0, 1, 2, 0}},
      {8, 1, 0x00, {1, 2, 0, 0, 1, 2, 1, 2}},
      {16, 1, 0x80, {1, 2, 0, 0, 1, 2, 1, 2, 1, 2, 0, 0, 1, 2, 1, 2}},
      {9, 1, 0x00, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {10, 1, 0x30, {1, 2, 0, 1, 2, 0, 1, 2, 0, 0}},
  };
  // The extra word keeps the overrun check below inside the allocation even when all kMaxChannels
  // are in use.
  const uint32_t roles = Alloc(4 * kMaxChannels + 4);
  for (const auto& c : cases) {
    Fill(roles, std::vector<uint32_t>(kMaxChannels + 1, 0x77777777));
    Call(addr::kSndBBlockChannelRoles, {c.channels, c.pairing, c.grouping, roles, kMaxChannels});
    std::vector<int32_t> got;
    for (uint32_t i = 0; i < c.channels; ++i) got.push_back(SWord(roles + 4 * i));
    EXPECT_EQ(got, c.want) << c.channels << " channels, grouping " << c.grouping;
    EXPECT_EQ(Word(roles + 4 * c.channels), 0x77777777u) << "written past the channels";
  }
}

TEST_F(BlockHeaderTest, AthTableFollowsTheCurveAtTheRate) {
  // A made-up curve replaces the table's contents. Neighbouring entries differ by 7 modulo 256, so
  // an index that is off by one gives a wrong byte.
  for (uint32_t i = 0; i < addr::kBlockAthCurveSize; ++i)
    rex::Store8(base(), addr::kBlockAthCurve + i, uint8_t(i * 7 + 3));
  const uint32_t table = Alloc(128);
  for (uint32_t rate : {48000u, 44100u, 8000u, 96000u}) {
    Call(addr::kSndBBlockAthTable, {rate, table});
    for (uint32_t i = 0; i < 128; ++i) {
      // The curve index is the rate times (i + 1), divided by 8192 and rounded down. From index
      // 654 on the entry is 0xFF, which at 96000 Hz begins at entry 55 (96000 * 56 / 8192 = 656),
      // while 8000 Hz never gets past index 125.
      const uint64_t k = uint64_t(rate) * (i + 1) / 8192;
      const uint8_t want = k < 654 ? uint8_t(k * 7 + 3) : 0xFF;
      ASSERT_EQ(rex::Load8(base(), table + i), want) << rate << " entry " << i;
    }
  }
  // The loop ended on 96000 Hz, so the table is made again before the fixed points are checked:
  // entry 0 uses index 5, entry 110 index 650, and entry 111 would need 656 and so is 0xFF.
  Call(addr::kSndBBlockAthTable, {48000, table});
  EXPECT_EQ(rex::Load8(base(), table + 0), uint8_t(5 * 7 + 3));
  EXPECT_EQ(rex::Load8(base(), table + 110), uint8_t(650 * 7 + 3));
  EXPECT_EQ(rex::Load8(base(), table + 111), 0xFF);
}

// The first count follows every start and stop, while the second moves only on the first start and
// the last stop. Both are expected to be zero on entry.
TEST_F(BlockHeaderTest, StartAndStopCountUses) {
  Call(addr::kSndBBlockHeaderStart);
  Call(addr::kSndBBlockHeaderStart);
  EXPECT_EQ(Word(addr::kBlockHeaderUseCount), 2u);
  EXPECT_EQ(Word(addr::kBlockHeaderUseCount2), 1u);
  Call(addr::kSndBBlockHeaderStop);
  EXPECT_EQ(Word(addr::kBlockHeaderUseCount2), 1u);
  Call(addr::kSndBBlockHeaderStop);
  EXPECT_EQ(Word(addr::kBlockHeaderUseCount), 0u);
  EXPECT_EQ(Word(addr::kBlockHeaderUseCount2), 0u);
}

// Random headers from a Python writer (tags with top bits set or a bit flipped, versions on both sides
// of the limit, every range rule, optional chunks in any combination, declared sizes below, at and past
// the bytes, bytes cut anywhere) against the Python model: result, whole record and the check's code.
TEST_F(BlockHeaderTest, ParserAndChecksMatchThePythonModel) {
  if (!rex::testing::HasNumpy()) GTEST_SKIP() << "python3 is not installed";
  rex::testing::OracleFiles files;
  ASSERT_TRUE(rex::testing::RunCommand(std::string("/usr/bin/python3 ") + BLOCK_HEADER_ORACLE + " " +
                                       files.folder().string() + " 88 400"));
  // A lone "-" stands for no bytes: the fields are split at white space, so an empty one would
  // vanish and shift those after it.
  const auto from_hex = [](const std::string& hex) {
    Bytes b;
    for (size_t i = 0; hex != "-" && i + 1 < hex.size(); i += 2) b.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return b;
  };
  std::istringstream lines(files.ReadText("cases.txt"));
  uint32_t cases = 0, done = 0;
  for (std::string line; std::getline(lines, line); ++cases) {
    std::istringstream fields(line);
    std::string hex, record;
    uint32_t result = 0, code = 0;
    fields >> hex >> result >> record >> code;
    // Puts the input bytes in every failure message, so a failing random case can be replayed by
    // hand.
    SCOPED_TRACE(hex);
    ASSERT_EQ(Parse(from_hex(hex)), result);
    done += result == kParseDone;
    const Bytes want = from_hex(record);
    // The raw guest bytes are compared, so byte order and the words of rejected headers count as
    // well.
    EXPECT_EQ(Bytes(rex::HostPtr(base(), record_), rex::HostPtr(base(), record_) + header::kSize), want);
    // The check runs on every record, also after a failed parse, and its code is compared
    // separately from the parse result.
    EXPECT_EQ(CallR(addr::kSndBBlockHeaderCheck, {record_}), code);
  }
  // The count catches a truncated case file, and the lower bound on complete parses makes sure
  // that the random headers do not nearly all stop at an early rejection.
  EXPECT_EQ(cases, 400u);
  EXPECT_GT(done, 40u);
}

}  // namespace
}  // namespace game::audio_b_base
