// The state blob: blobs written by a python3 struct reference load and save back byte for byte,
// our blobs parse in the reference, refused blobs leave every live record as it was, and a seeded
// mutation loop runs through the check and the load.

#include <algorithm>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bridges_test.h"
#include "game/bridges/recording_layout.h"
#include "game/emu_hooks/addresses.h"
#include "game/emu_hooks/state_stream_layout.h"
#include "rex/guest_access.h"
#include "rex/testing/oracle.h"
#include "../src/state_blob_check.h"

namespace game::bridges::testing {
namespace {

using Bytes = std::vector<uint8_t>;

// Start of one contiguous range that runs to the end of the recording. Snapshot copies it whole,
// so a change to the array pointers inside the recording shows up as well.
constexpr uint32_t kLiveStart = addr::kStateBlobSaveWantedByte;
constexpr uint32_t kLiveEnd = addr::kRecording + recording::kSize;
// Bytes taken from the front of each array. Scramble fills the same stretch that Snapshot
// compares.
constexpr uint32_t kArrayPrefix = 4096;

class StateBlobTest : public BridgesTest {
 protected:
  // The buffers have to be set up before any test runs, because Snapshot and Scramble follow the
  // array pointers held in the recording.
  void SetUp() override {
    BridgesTest::SetUp();
    UseRewindHeap();
    Call(addr::kRecordingSetupBuffers);
    mode_ = FakeModeTransfer();
    save_current_ = &FakeAt(eh::kModeSaveCurrent);
  }

  Bytes Save(uint32_t* result = nullptr) { return SaveStateBlob(result); }
  uint32_t Load(const Bytes& blob) { return LoadStateBlob(blob); }
  // Every live record, the mode and the arrays' first entries.
  Bytes Snapshot() const {
    Bytes s(base() + kLiveStart, base() + kLiveEnd);
    s.insert(s.end(), base() + mode_, base() + mode_ + 16);
    for (uint32_t field : {recording::kSamples, recording::kEntities}) {
      const uint32_t array = rex::Load32(base(), addr::kRecording + field);
      s.insert(s.end(), base() + array, base() + array + kArrayPrefix);
    }
    return s;
  }
  // Fills the live records with seeded noise, so that a refused load which wrote anything would
  // almost surely differ from the snapshot taken afterwards.
  void Scramble(uint32_t seed) {
    std::mt19937 rng(seed);
    // Stops short of the samples pointer: random bytes there would send the array loop below to an
    // arbitrary address.
    for (uint32_t a = kLiveStart; a < addr::kRecording + recording::kSamples; ++a) rex::Store8(base(), a, uint8_t(rng()));
    // Noise would nearly always leave this byte nonzero, which marks the recording as overflowed.
    rex::Store8(base(), addr::kRecording + recording::kOverflow, 0);
    for (uint32_t field : {recording::kSamples, recording::kEntities}) {
      const uint32_t array = rex::Load32(base(), addr::kRecording + field);
      for (uint32_t i = 0; i < kArrayPrefix; ++i) rex::Store8(base(), array + i, uint8_t(rng()));
    }
  }

  // Runs the reference script and returns what it wrote. The arguments must name the path of "out"
  // as the output file, since that is the one read back.
  static Bytes Oracle(const std::string& args, rex::testing::OracleFiles& files) {
    const std::string command = "/usr/bin/python3 " BRIDGES_ORACLE_DIR "/state_blob.py " + args;
    EXPECT_TRUE(rex::testing::RunCommand(command)) << command;
    const std::string text = files.ReadText("out");
    return Bytes(text.begin(), text.end());
  }

  uint32_t mode_ = 0;
  rex::testing::Fake* save_current_ = nullptr;
};

// Writes the low bytes first, as the blob stores them: 0x5243 with width 2 becomes 43 52. The
// width can be 4 at most, the size of the value.
void PutLe(Bytes& b, size_t at, uint32_t v, size_t width) {
  for (size_t i = 0; i < width; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

TEST_F(StateBlobTest, ReferenceBlobsLoadAndSaveBackByteForByte) {
  struct Case {
    uint32_t seed, mode, course, a, b;
  };
  // A is the number of entities and B the number of samples. The cases include an empty recording
  // and both limits at once: 21760 samples, and 40 x 21760 = 870,400 entity entries.
  const Case cases[] = {{1, 2, 0, 3, 10}, {2, 4, 1, 5, 7}, {3, 0, 2, 9, 0}, {4, 6, 0, 0, 0},
                        {5, 1, 1, 40, 21760}, {6, 3, 0, 1, 21760}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " course " << c.course << " A " << c.a << " B " << c.b);
    rex::testing::OracleFiles files;
    const Bytes blob = Oracle("write " + std::to_string(c.seed) + " " + std::to_string(c.mode) + " " +
                                  std::to_string(c.course) + " " + std::to_string(c.a) + " " + std::to_string(c.b) + " " +
                                  files.Path("out"),
                              files);
    // The length varies with the mode and course, then with 30 bytes a sample and 18 an entity
    // entry. The first case is 17 + 15 + 3 + 3 + 1124 + 8 + 300 + 540 + 1 = 2011 bytes.
    ASSERT_EQ(blob.size(), 17 + 15 + (c.mode == 2 ? 3 : c.mode == 4 ? 4 : 6) + 3 + (c.course == 0 ? 1124 : 963) + 8 +
                               30 * c.b + 18 * c.a * c.b + 1);
    const size_t saves = save_current_->count();
    ASSERT_EQ(Load(blob), 1u);
    // An accepted load calls the mode's save exactly once.
    EXPECT_EQ(save_current_->count(), saves + 1);
    uint32_t result = 0;
    const Bytes ours = Save(&result);
    EXPECT_EQ(result, 1u);
    ASSERT_TRUE(ours == blob);
    { std::ofstream(files.Path("ours"), std::ios::binary).write(reinterpret_cast<const char*>(ours.data()), ours.size()); }
    // The stream above is closed by its own braces, so the file is complete before the reference
    // opens it.
    EXPECT_TRUE(Oracle("read " + files.Path("ours") + " " + files.Path("out"), files) == ours);
  }
}

// Mode 2, course 1, two entities and three samples: 1208 bytes, small enough to try every cut and
// hundreds of mutations. The tests' fixed offsets hold only for this mode and course.
Bytes SmallBlob(rex::testing::OracleFiles& files) {
  const std::string command = "/usr/bin/python3 " BRIDGES_ORACLE_DIR "/state_blob.py write 7 2 1 2 3 " + files.Path("out");
  EXPECT_TRUE(rex::testing::RunCommand(command));
  const std::string text = files.ReadText("out");
  return Bytes(text.begin(), text.end());
}

TEST_F(StateBlobTest, RefusedBlobsLeaveEveryRecordAsItWas) {
  rex::testing::OracleFiles files;
  const Bytes good = SmallBlob(files);
  // Offset 1001, where the entity count starts; the sample count is at 1005. Another mode or
  // course would move both.
  const size_t counts = 17 + 15 + 3 + 3 + 963;
  struct Case {
    const char* name;  // the refusal's reason
    uint32_t a, b;     // the counts laid in, unless the case edits other bytes
    size_t at = 0, width = 0;
    uint32_t value = 0;
  };
  // Cases that edit other bytes pass counts 2 and 3, the ones already in the blob, so only the
  // edited field can cause the refusal. The two wrapping products check that the limit is compared
  // without 32-bit overflow.
  const Case cases[] = {
      {"wrong magic", 2, 3, 0, 2, 0x5243},
      {"wrong version", 2, 3, 2, 2, 4},
      {"wrong record size", 2, 3, 4, 4, 13},
      {"wrong sample size", 2, 3, 8, 4, 30},
      {"wrong entity-entry size", 2, 3, 12, 4, 18},
      {"too many samples", 1, 21761},
      {"too many samples", 0x10000, 0x10000},      // A x B wraps to 0 at 32 bits
      {"too many entity entries", 0x40000, 0x4000},  // so does this, within the sample capacity
      {"too many entity entries", 41, 21760},
      {"samples without entities", 0, 1},
      {"mode out of range", 2, 3, 32, 1, 7},
      {"course code out of range", 2, 3, 37, 1, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.name << " A " << c.a << " B " << c.b);
    Bytes bad = good;
    PutLe(bad, counts, c.a, 4);
    PutLe(bad, counts + 4, c.b, 4);
    if (c.width != 0) PutLe(bad, c.at, c.value, c.width);
    Scramble(uint32_t(c.at));
    const Bytes before = Snapshot();
    ClearLog();
    EXPECT_EQ(Load(bad), 0u);
    const std::vector<std::string> lines = LogTexts();
    ASSERT_EQ(lines.size(), 1u);
    // A search pinned to position 0 tests the start of the line: the reason must match, the offset
    // printed after it is left open.
    EXPECT_EQ(lines[0].rfind(std::string("state blob: refused (") + c.name + " at offset ", 0), 0u) << lines[0];
    EXPECT_TRUE(Snapshot() == before);
  }
  // Tries every shorter length from empty up to one byte short, so even a missing trailing byte
  // must be refused with nothing written.
  for (size_t cut = 0; cut < good.size(); ++cut) {
    Scramble(uint32_t(cut));
    const Bytes before = Snapshot();
    ASSERT_EQ(Load(Bytes(good.begin(), good.begin() + cut)), 0u) << "cut at " << cut;
    ASSERT_TRUE(Snapshot() == before) << "cut at " << cut;
  }
  EXPECT_EQ(save_current_->count(), 0u);
}

// A load merges the flags into the live record instead of replacing it. The byte 0x15 becomes
// 0xF5: bits 5 to 7 come from the blob, while bits 1 and 3 stay clear although the blob sets them.
// In the word, bit 1 likewise keeps its live value.
TEST_F(StateBlobTest, KeptBitsBooleansAndIgnoredBytes) {
  rex::testing::OracleFiles files;
  Bytes blob = SmallBlob(files);
  PutLe(blob, 17, 0xFFFFFFFF, 4);  // packed flags word: all carried bits set
  blob[16] = 0xAB;                  // header byte 16
  blob[17 + 5] = 2;                 // tail flag 1: a boolean byte of 2
  blob.back() = 0x77;               // trailing byte
  rex::Store8(base(), addr::kStateRecordC17C, 0x15);
  rex::Store32(base(), addr::kStateRecordC17C + 4, 0x5);
  ASSERT_EQ(Load(blob), 1u);
  EXPECT_EQ(rex::Load8(base(), addr::kStateRecordC17C), 0xF5);
  EXPECT_EQ(rex::Load32(base(), addr::kStateRecordC17C + 4), 0xFFFFFFFDu);
  // The byte 2 loads as 0, so a boolean is not simply taken as true when nonzero.
  EXPECT_EQ(rex::Load8(base(), addr::kStateRecordC17C + state_record::kTailFlag1), 0);
  const Bytes ours = Save();
  // The header byte and the trailing byte are accepted with other values on load, yet saved as 0,
  // so such a blob does not come back byte for byte.
  EXPECT_EQ(ours[16], 0);
  EXPECT_EQ(ours.back(), 0);
}

// The save stops before the counts: what is returned is the header and state parts, 1163 bytes,
// with no recording after them.
TEST_F(StateBlobTest, AnOverflowedRecordingIsNotSaved) {
  rex::Store32(base(), mode_, 4);
  rex::Store8(base(), addr::kRunSettings + run_settings::kCourse, 0);
  rex::Store8(base(), addr::kRecording + recording::kOverflow, 1);
  // Starts at 1 so that the 0 expected below has to come from the save.
  uint32_t result = 1;
  const Bytes partial = Save(&result);
  EXPECT_EQ(result, 0u);
  EXPECT_EQ(partial.size(), 17u + 15 + 4 + 3 + 1124);
}

// The check and the load must agree on each mutated blob, and a refused one must leave the records
// alone. The fixed seed makes a failing round repeatable.
TEST_F(StateBlobTest, SeededMutationsThroughTheCheckAndTheLoad) {
  rex::testing::OracleFiles files;
  const Bytes good = SmallBlob(files);
  std::mt19937 rng(52);
  const size_t counts = 17 + 15 + 3 + 3 + 963;
  for (int round = 0; round < 400; ++round) {
    Bytes m = good;
    switch (rng() % 3) {
      // The extra 1 lets the length reach the full size, where the blob is unchanged.
      case 0: m.resize(rng() % (m.size() + 1)); break;
      case 1:
        for (int f = 0; f < 4; ++f) m[rng() % m.size()] ^= uint8_t(1u << (rng() % 8));
        break;
      // A third of the new counts are drawn from the full 32 bits to reach the limits and
      // overflow. The rest are below 40, so that plausible counts that disagree with the data are
      // tried too.
      default: PutLe(m, counts + 4 * (rng() % 2), rng() % 3 == 0 ? rng() : rng() % 40, 4); break;
    }
    const StateBlobCheck check = CheckStateBlob(m);
    if (check.ok) {
      // Multiplied at 64 bits, since a product wrapped to a small number would pass this test
      // wrongly.
      EXPECT_LE(uint64_t(check.entities) * check.samples, uint64_t(recording::kEntityCapacity));
      EXPECT_LE(check.size, m.size());
    }
    Scramble(uint32_t(round));
    const Bytes before = Snapshot();
    const uint32_t loaded = Load(m);
    EXPECT_EQ(loaded, check.ok ? 1u : 0u) << "round " << round;
    if (!check.ok) {
      EXPECT_TRUE(Snapshot() == before) << "round " << round;
    }
  }
}

}  // namespace
}  // namespace game::bridges::testing
