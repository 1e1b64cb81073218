// The entity snapshot's field map, checked against the byte lists of the record and the snapshot
// that no field touches, by round trips between records of seeded random bytes.

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <vector>

#include "bridges_test.h"
#include "game/bridges/bridges_layout.h"
#include "rex/guest_access.h"

namespace game::bridges::testing {
namespace {

// Byte ranges [first, last] that no field names.
using Ranges = std::vector<std::pair<uint32_t, uint32_t>>;
// Random bytes are put into an emulated record and a guest snapshot, capture and restore are run
// between them, and each byte is then checked to have either moved or stayed. Which of the two is
// expected comes from these gap lists: a byte outside them belongs to a field. Margins on both
// sides of record and snapshot catch writes past their ends. The accessor log adds what the bytes
// cannot show, namely the order, width and addresses of the single transfers, and a last test
// covers records that do not fit in work RAM.
const Ranges kSnapshotGaps = {{62, 63}, {85, 87}, {130, 131}, {162, 163}, {275, 275},
                              {393, 393}, {410, 411}, {434, 435}, {523, 523}};
// Offsets count from the record's start. The ranges cover 184 bytes of the 704-byte record, which
// leaves 520 for fields.
const Ranges kRecordGaps = {{4, 23},    {56, 59},   {64, 67},   {84, 85},   {109, 109}, {114, 115}, {136, 139},
                            {148, 148}, {151, 152}, {155, 155}, {166, 167}, {184, 187}, {192, 203}, {212, 215},
                            {218, 223}, {228, 235}, {298, 299}, {304, 305}, {308, 311}, {314, 315}, {320, 321},
                            {353, 353}, {392, 395}, {400, 407}, {416, 419}, {480, 499}, {504, 523}, {528, 528},
                            {530, 533}, {548, 559}, {562, 575}, {598, 599}, {616, 616}, {618, 618}, {622, 623},
                            {691, 691}};

std::set<uint32_t> Bytes(const Ranges& ranges) {
  std::set<uint32_t> out;
  for (auto [first, last] : ranges) {
    // Both ends are included, so {62, 63} yields two bytes and {275, 275} one.
    for (uint32_t b = first; b <= last; ++b) out.insert(b);
  }
  return out;
}

// The generator is passed by reference, so successive buffers from one seed differ while a rerun
// repeats them all.
std::vector<uint8_t> RandomBytes(std::mt19937& rng, size_t n) {
  std::vector<uint8_t> out(n);
  for (auto& b : out) b = uint8_t(rng());
  return out;
}

class EntitySnapshotTest : public BridgesTest {
 protected:
  static constexpr uint32_t kRecord = 0x540100;
  static constexpr uint32_t kMargin = 16;  // bytes checked on either side of the record

  void SetUp() override {
    BridgesTest::SetUp();
    // The snapshot's address is moved past the front margin, so code under test sees just the
    // snapshot proper.
    snapshot_ = Alloc(entity_snapshot::kSize + 2 * kMargin) + kMargin;
  }
  // The buffer must include both margins; it goes in behind the accessors and is not counted.
  void PutRecord(const std::vector<uint8_t>& bytes) { std::memcpy(Ram(kRecord - kMargin), bytes.data(), bytes.size()); }
  std::vector<uint8_t> Record() const {
    return std::vector<uint8_t>(Ram(kRecord - kMargin), Ram(kRecord - kMargin) + entity_snapshot::kRecordSize + 2 * kMargin);
  }
  void PutSnapshot(const std::vector<uint8_t>& bytes) { rex::CopyToGuest(base(), snapshot_ - kMargin, bytes.data(), bytes.size()); }
  std::vector<uint8_t> Snapshot() const {
    std::vector<uint8_t> out(entity_snapshot::kSize + 2 * kMargin);
    rex::CopyFromGuest(base(), snapshot_ - kMargin, out.data(), out.size());
    return out;
  }

  uint32_t snapshot_ = 0;
};

TEST_F(EntitySnapshotTest, RoundTripCopiesExactlyTheMappedFields) {
  const std::set<uint32_t> record_gaps = Bytes(kRecordGaps), snapshot_gaps = Bytes(kSnapshotGaps);
  // Both lists must leave the same number of bytes: 704 - 184 and 536 - 16 are each 520. A range
  // mistyped in one list would usually show here before any copying.
  ASSERT_EQ(entity_snapshot::kRecordSize - record_gaps.size(), entity_snapshot::kBytesWritten);
  ASSERT_EQ(entity_snapshot::kSize - snapshot_gaps.size(), entity_snapshot::kBytesWritten);
  for (uint32_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    std::vector<uint8_t> source = RandomBytes(rng, entity_snapshot::kRecordSize + 2 * kMargin);
    // Floats travel as bit patterns: a signalling NaN, a quiet NaN with a payload, a denormal.
    for (auto [offset, bits] : {std::pair{28u, 0x7F800001u}, {244u, 0xFFC12345u}, {696u, 0x00000001u}}) {
      // The offsets are relative to the record, so the margin is added; all three lie outside the
      // gaps and are therefore copied.
      std::memcpy(&source[kMargin + offset], &bits, 4);
    }
    // The snapshot starts out random rather than zero, so a gap that was wrongly cleared would be
    // seen.
    const std::vector<uint8_t> snapshot_before = RandomBytes(rng, entity_snapshot::kSize + 2 * kMargin);
    PutRecord(source);
    PutSnapshot(snapshot_before);
    const std::vector<AccessorCall> log = AccessorCalls({addr::kEntitySnapshotCapture}, {snapshot_, kRecord});
    EXPECT_EQ(Record(), source) << "a capture only reads";

    // The snapshot bytes written are exactly those outside the gaps; the rest keep their bytes.
    std::set<uint32_t> written;
    for (const AccessorCall& c : log) {
      // Offsets are unsigned and relative to the snapshot, so a write into the front margin wraps
      // to a huge number.
      for (uint32_t b = 0; b < c.width; ++b) written.insert(c.variable + b - snapshot_);
    }
    EXPECT_EQ(written.size(), entity_snapshot::kBytesWritten);
    const std::vector<uint8_t> snapshot = Snapshot();
    for (uint32_t b = 0; b < entity_snapshot::kSize + 2 * kMargin; ++b) {
      const bool in_snapshot = b >= kMargin && b < kMargin + entity_snapshot::kSize;
      const bool field = in_snapshot && snapshot_gaps.count(b - kMargin) == 0;
      // For the front margin b - kMargin wraps in the same way, so a stray write there is matched
      // and reported.
      EXPECT_EQ(written.count(b - kMargin) != 0, field) << "snapshot byte " << int(b) - int(kMargin);
      if (!field) {
        // Gaps and margins are compared with their old contents; the field values are judged after
        // the restore.
        EXPECT_EQ(snapshot[b], snapshot_before[b]) << "snapshot byte " << int(b) - int(kMargin);
      }
    }

    // Restoring into a record of other bytes changes exactly the mapped bytes, to the source's.
    const std::vector<uint8_t> target = RandomBytes(rng, entity_snapshot::kRecordSize + 2 * kMargin);
    // The target has fresh random bytes, so a field that was not restored would most likely differ
    // from the source.
    PutRecord(target);
    Call(addr::kEntitySnapshotRestore, {snapshot_, kRecord});
    const std::vector<uint8_t> restored = Record();
    for (uint32_t b = 0; b < restored.size(); ++b) {
      const bool field = b >= kMargin && b < kMargin + entity_snapshot::kRecordSize && record_gaps.count(b - kMargin) == 0;
      // Source, target and restored record share one layout with margins, so the same index serves
      // all three.
      EXPECT_EQ(restored[b], field ? source[b] : target[b]) << "record byte " << int(b) - int(kMargin);
    }
    EXPECT_EQ(Snapshot(), snapshot) << "a restore only reads the snapshot";
  }
}

TEST_F(EntitySnapshotTest, FieldsGoInOrderAtTheirWidthsBigEndian) {
  std::mt19937 rng(9);
  const std::vector<uint8_t> source = RandomBytes(rng, entity_snapshot::kRecordSize + 2 * kMargin);
  PutRecord(source);
  const std::vector<AccessorCall> log = AccessorCalls({addr::kEntitySnapshotCapture}, {snapshot_, kRecord});
  ASSERT_EQ(log.size(), size_t(entity_snapshot::kFields));
  // The counters are indexed by the width itself, so slots 1, 2 and 4 are used.
  uint32_t widths[5] = {};
  for (size_t i = 0; i < log.size(); ++i) {
    const AccessorCall& c = log[i];
    ++widths[c.width];
    EXPECT_FALSE(c.write);
    if (i > 0) {
      // A field may begin after the previous one ends but not before, which allows gaps and rules
      // out overlaps on both sides.
      EXPECT_GE(c.address, log[i - 1].address + log[i - 1].width) << i;
      EXPECT_GE(c.variable, log[i - 1].variable + log[i - 1].width) << i;
    }
    // The snapshot holds the field's little-endian value big-endian at the same width.
    uint32_t value = 0, stored = 0;
    for (uint32_t b = 0; b < c.width; ++b) {
      value |= uint32_t(source[kMargin + c.address - kRecord + b]) << (8 * b);
      // Shifting earlier bytes up reads the snapshot as big-endian: record bytes 78 56 give the
      // value 0x5678, which must be stored as 56 78.
      stored = stored << 8 | rex::Load8(base(), c.variable + b);
    }
    EXPECT_EQ(stored, value) << i;
  }
  // The three counts add up to 184 fields, and 34 + 2 x 57 + 4 x 93 gives the 520 bytes mapped.
  EXPECT_EQ(widths[1], 34u);
  EXPECT_EQ(widths[2], 57u);
  EXPECT_EQ(widths[4], 93u);
  // A few fields by their places on both sides: first and second of a listed pair, runs of each width.
  const struct {
    uint32_t snapshot, record, width;
  } spots[] = {{0, 0, 4}, {4, 24, 4}, {80, 108, 1}, {81, 110, 1}, {228, 296, 2}, {230, 300, 2},
               {384, 500, 4}, {388, 524, 4}, {452, 617, 1}, {520, 688, 1}, {522, 690, 1}, {532, 700, 4}};
  for (auto s : spots) {
    // Fields are looked up by their snapshot place. Snapshot bytes 80 and 81 are neighbours, for
    // example, but come from record bytes 108 and 110, on either side of the gap at 109.
    const auto it = std::find_if(log.begin(), log.end(), [&](const AccessorCall& c) { return c.variable == snapshot_ + s.snapshot; });
    ASSERT_NE(it, log.end()) << s.snapshot;
    EXPECT_EQ(it->address, kRecord + s.record) << s.snapshot;
    EXPECT_EQ(it->width, s.width) << s.snapshot;
  }
}

TEST_F(EntitySnapshotTest, RecordNotWhollyInWorkRamIsSkippedAndLoggedOnce) {
  const std::vector<uint8_t> before = Snapshot();
  // The records end one byte too late, start four bytes too early, and sit so high that adding the
  // size wraps: 0xFFFFFF00 + 0x2C0 is 0x1C0 in 32 bits.
  for (uint32_t record : {emu::kWorkRamEnd - entity_snapshot::kRecordSize + 1, emu::kWorkRamStart - 4, 0xFFFFFF00u}) {
    SCOPED_TRACE(record);
    counts_ = {};
    Call(addr::kEntitySnapshotCapture, {snapshot_, record});
    Call(addr::kEntitySnapshotRestore, {snapshot_, record});
    // A refused record must cause no access at all, not even for the part of it that lies in work
    // RAM.
    EXPECT_EQ(counts_, PathCounts{});
    EXPECT_EQ(Snapshot(), before);
  }
  // Six refused calls leave one message, and it names the first record, 0x600000 - 0x2C0 + 1 =
  // 0x5FFD41.
  EXPECT_EQ(LogTexts().size(), 1u);
  EXPECT_TRUE(Logged("rewind: emulated record 005FFD41 (704 bytes) lies outside work RAM; its snapshot is skipped"));
  // The last record that fits is copied.
  counts_ = {};
  // One byte lower, at 0x5FFD40, the record ends exactly at the end of work RAM, and all its
  // fields are read.
  Call(addr::kEntitySnapshotCapture, {snapshot_, emu::kWorkRamEnd - entity_snapshot::kRecordSize});
  EXPECT_EQ(counts_.accessor_reads, entity_snapshot::kFields);
}

}  // namespace
}  // namespace game::bridges::testing
