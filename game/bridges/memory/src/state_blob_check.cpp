/*
 * Walks the bytes of a state blob without touching guest memory and decides whether a load could
 * read it to the end. CheckStateBlob moves a Reader through the sections in stream order, testing
 * the remaining length before it reads; the mode byte, the course code and the two counts
 * determine how long the later parts are. The first mismatch returns a reason and an offset,
 * success the counts and the number of bytes used.
 */
#include "state_blob_check.h"

#include "game/bridges/recording_layout.h"

namespace game::bridges {
namespace {

constexpr size_t kRecordBytes = 4 + 11;        // packed flags word and the record's tail
constexpr size_t kSettingsBytes = 3;
// 562 and 321 are entry counts and have to agree with the kCount values LogTransfer uses, or the
// offsets after the log no longer match the stream.
constexpr size_t kPairLogBytes = 562 * 2;
constexpr size_t kWordLogBytes = 321 * 3;
constexpr size_t kCountsBytes = 8;
constexpr size_t kSampleBytes = 30;
constexpr size_t kEntityBytes = 18;
constexpr uint8_t kModeCount = 7;
constexpr uint8_t kCourseCodes = 3;

struct Reader {
  std::span<const uint8_t> blob;
  size_t pos = 0;
  // Testing pos first keeps the unsigned subtraction from wrapping. Le has no bounds test of its
  // own, so its bytes must be covered by a Has beforehand.
  bool Has(size_t n) const { return pos <= blob.size() && blob.size() - pos >= n; }
  uint32_t Le(size_t at, size_t width) const {
    uint32_t v = 0;
    for (size_t b = 0; b < width; ++b) v |= uint32_t(blob[at + b]) << (8 * b);
    return v;
  }
};

StateBlobCheck Refuse(const char* reason, size_t offset) {
  StateBlobCheck c;
  c.reason = reason;
  c.offset = offset;
  return c;
}

// The mode part's parameter bytes for each mode value.
size_t ModeParamBytes(uint8_t mode) { return mode == 2 ? 2 : mode == 4 ? 3 : 5; }

}  // namespace

StateBlobCheck CheckStateBlob(std::span<const uint8_t> blob) {
  Reader r{blob};
  if (!r.Has(state_blob_header::kSize)) return Refuse("cut short in the header", blob.size());
  struct Expected {
    size_t offset, width;
    uint32_t value;
    const char* reason;
  };
  const Expected header[] = {
      {state_blob_header::kMagic, 2, state_blob_header::kMagicValue, "wrong magic"},
      {state_blob_header::kVersion, 2, state_blob_header::kVersionValue, "wrong version"},
      {state_blob_header::kTailSize, 4, state_record::kTailSize, "wrong record size"},
      {state_blob_header::kSampleSize, 4, sample_entry::kSize, "wrong sample size"},
      {state_blob_header::kEntitySize, 4, entity_entry::kSize, "wrong entity-entry size"},
  };
  for (const Expected& e : header) {
    if (r.Le(e.offset, e.width) != e.value) return Refuse(e.reason, e.offset);
  }
  r.pos = state_blob_header::kSize;
  if (!r.Has(kRecordBytes + 1)) return Refuse("cut short in the state record or mode", blob.size());
  r.pos += kRecordBytes;
  const uint8_t mode = blob[r.pos];
  if (mode >= kModeCount) return Refuse("mode out of range", r.pos);
  r.pos += 1;
  if (!r.Has(ModeParamBytes(mode) + kSettingsBytes)) return Refuse("cut short in the mode or run settings", blob.size());
  r.pos += ModeParamBytes(mode) + kSettingsBytes;
  const uint8_t course = blob[r.pos - 1];
  if (course >= kCourseCodes) return Refuse("course code out of range", r.pos - 1);
  const size_t log = course == 0 ? kPairLogBytes : kWordLogBytes;
  if (!r.Has(log + kCountsBytes)) return Refuse("cut short in the log or the counts", blob.size());
  r.pos += log;
  const size_t counts = r.pos;
  const uint32_t a = r.Le(counts, 4), b = r.Le(counts + 4, 4);
  r.pos += kCountsBytes;
  if (b > recording::kSampleCapacity) return Refuse("too many samples", counts + 4);
  if (b > 0 && a == 0) return Refuse("samples without entities", counts);
  // With a = 0x80000000 and b = 2 a 32-bit product would be 0 and pass the limit; in 64 bits it is
  // 4294967296.
  const uint64_t entries = uint64_t(a) * b;
  if (entries > recording::kEntityCapacity) return Refuse("too many entity entries", counts);
  // The final 1 is the trailer byte. For 2 entities and 3 samples this gives 90 + 108 + 1 = 199.
  // Extra bytes after that are accepted, and c.size tells where the blob ends.
  const uint64_t rest = uint64_t(b) * kSampleBytes + entries * kEntityBytes + 1;
  if (uint64_t(blob.size() - r.pos) < rest) return Refuse("cut short in the recording", blob.size());
  StateBlobCheck c;
  c.ok = true;
  c.entities = a;
  c.samples = b;
  c.size = r.pos + size_t(rest);
  return c;
}

}  // namespace game::bridges
