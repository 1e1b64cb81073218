#pragma once
// What the sound-file readers share: byte views of guest input, the header readers as host functions
// over the given bytes (used by their guest entries and by the open steps), the description's fields
// that every open step fills, and the block decoder's host core.
#include <cstdint>
#include <optional>
#include <span>

#include "game/audio_a_core/sound_records.h"
#include "game/audio_a_platform/addresses.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "rex/guest_range.h"

namespace game::audio_a_platform::readers {

using Bytes = std::span<const uint8_t>;

inline uint16_t BE16(Bytes b, uint64_t at) { return uint16_t(b[at] << 8 | b[at + 1]); }
inline uint32_t BE32(Bytes b, uint64_t at) { return uint32_t(BE16(b, at)) << 16 | BE16(b, at + 2); }
inline void SetResult(PPCContext& ctx, int64_t r) { ctx.r3 = uint64_t(r); }

// The guest bytes [data, data + size) as a host view; empty when size is 0 or less or the range
// cannot be read, so a parser sees no byte it was not given.
inline Bytes View(uint8_t* base, uint32_t data, int64_t size) {
  if (size <= 0 || size > int64_t(UINT32_MAX)) return {};
  const uint8_t* p = rex::GuestRangePointer(base, data, uint32_t(size));
  return p != nullptr ? Bytes(p, size_t(size)) : Bytes();
}

// A four-byte tag compared one byte at a time, stopping at the first difference; a byte that cannot
// be read is a difference.
bool TagAt(uint8_t* base, uint32_t data, const uint8_t tag[4]);
bool TagIs(Bytes b, uint64_t at, const char (&tag)[5]);

// What a header reader settles; `data_offset` is where the first sample byte lies in the file.
struct Header {
  int16_t data_offset = 0;
  uint8_t mark = 0, bits = 0, bytes_per_frame = 0, channels = 0;
  uint32_t rate = 0, frames = 0, unit_frames = 0;
  int16_t sample_code = 0;
};

// ---- Sun audio ----
struct SunFields {
  uint32_t rate = 0, channels = 0, bits = 0, frames = 0, sample_code = 0;
};
// The data offset (bytes from the header's start), or nothing when refused.
std::optional<uint32_t> SunParse(Bytes b, SunFields& f);
// 0 or -1; `offset_written` tells whether the data offset output was set.
int32_t SunRead(Bytes b, Header& h, bool& offset_written);

// ---- AIFF ----
struct AiffFields {
  uint32_t rate = 0, channels = 0, bits = 0, frames = 0;
};
// The data offset, or nothing; the fields are written only when a common chunk was met (`comm`).
std::optional<uint64_t> AiffParse(Bytes b, AiffFields& f, bool& comm);
int32_t AiffRead(Bytes b, Header& h, bool& offset_written);

// ---- the paged format ----
// 0 or -1; `h.sample_code` is written only for types 0-3 (`code_written`).
int32_t PagedRead(Bytes b, Header& h, bool& code_written);

// The open steps' shared tail: the fields a successful header read fills, the counters cleared, the
// active copies taken, the format code set.
void StoreOpened(uint8_t* base, uint32_t info, const Header& h, int16_t format);

// ---- the block decoder ----
struct BlockParams {
  int32_t c1 = 0, c2 = 0;
  int16_t mul = 0, inc = 0;
  int32_t nibble[16] = {};
};
struct History {
  int32_t h1 = 0, h2 = 0;  // newest, older
};
// Decodes up to `count` blocks of one channel from `in` into `out` (big-endian samples); returns the
// blocks decoded before an end-marked header, or `count`. `*ended` tells whether a header ended it.
int32_t DecodeMonoBlocks(const uint8_t* in, int32_t count, uint8_t* out, History& h, const BlockParams& p,
                         int16_t& state, bool& ended);
// Two channels: `pairs` pairs of blocks; the decoded pairs count, and whether a header ended it.
// With `mix` both outputs receive 7(l + r)/10.
int32_t DecodePairBlocks(const uint8_t* in, int32_t pairs, uint8_t* left, uint8_t* right, History& hl, History& hr,
                         const BlockParams& p, int16_t& state, bool mix, bool& ended);
void LoadNibbles(const uint8_t* base, int32_t (&nibble)[16]);

}  // namespace game::audio_a_platform::readers
