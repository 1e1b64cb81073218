#pragma once
// Shared pieces of the table reader: record access of an open table and its columns, and the checks
// that keep every read inside the table's body (inside the bytes at hand, when only the front of the
// image is).

#include <cstdint>
#include <cstring>

#include "game/audio_b_base/addresses.h"
#include "game/audio_b_base/layouts.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "rex/ppc_context.h"

namespace game::audio_b_base::internal {

inline uint64_t Signed(int32_t v) { return uint64_t(int64_t(v)); }

// Width in bytes of a value of each type code (0 above 12).
inline uint32_t TypeWidth(uint32_t type) {
  static constexpr uint8_t kWidths[13] = {1, 1, 2, 2, 4, 4, 8, 8, 4, 8, 4, 8, 16};
  return type < 13 ? kWidths[type] : 0;
}

// A view of an open table's record.
struct Table {
  uint8_t* base;
  uint32_t at;
  uint32_t Word(uint32_t field) const { return rex::Load32(base, at + field); }
  uint32_t body() const { return Word(utf::kTBody); }
  uint32_t body_size() const { return Word(utf::kTBodySize); }
  uint64_t body_end() const { return uint64_t(body()) + body_size(); }
  uint32_t strings() const { return Word(utf::kTStrings); }
  uint32_t data() const { return Word(utf::kTData); }
  uint32_t rows() const { return Word(utf::kTRows); }
  uint32_t column_count() const { return rex::Load16(base, at + utf::kTColumnCount); }
  uint32_t row_width() const { return rex::Load16(base, at + utf::kTRowWidth); }
  uint32_t row_count() const { return Word(utf::kTRowCount); }
  uint32_t column(uint32_t c) const { return Word(utf::kTColumns) + utf::kColumnSize * c; }
  uint32_t adapter() const { return Word(utf::kTAdapter); }
  uint32_t slot_column(uint32_t s) const { return Word(utf::kTSlots + 8 * s); }
  uint32_t slot_index(uint32_t s) const { return Word(utf::kTSlots + 8 * s + 4); }
  // The end of the body's bytes at hand: everything the reader reads lies before it.
  uint64_t read_end() const { return uint64_t(body()) + Word(utf::kTReadSize); }
  // True when [address, address + length) lies inside the body: where a data range may point.
  bool Inside(uint32_t address, uint64_t length) const {
    return address >= body() && uint64_t(address) + length <= body_end();
  }
  // True when [address, address + length) lies inside the body's bytes at hand, so it may be read.
  bool Readable(uint32_t address, uint64_t length) const {
    return address >= body() && uint64_t(address) + length <= read_end();
  }
  // True when a zero-terminated text starts at `text` and ends inside the body's bytes at hand. Every
  // text read goes through here, and rows may share one long text: the terminator is found with
  // memchr rather than a compare per byte.
  bool TextInside(uint32_t text) const {
    if (text < body() || text >= read_end()) return false;
    return std::memchr(rex::HostPtr(base, text), 0, size_t(read_end() - text)) != nullptr;
  }
};

}  // namespace game::audio_b_base::internal
