#pragma once
// Shared helpers of the sound-data object: word access, status words, notices and the table
// reader's cell getters.
#include <cstdint>

#include "game/audio_b_base/addresses.h"
#include "game/audio_b_modules/addresses.h"
#include "game/audio_b_modules/data/layouts.h"
#include "game/audio_b_modules/object_slots.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::audio_b_modules::data {

constexpr uint32_t kNotFound = 0xFFFFFFFFu;

inline uint32_t W(uint64_t r) { return uint32_t(r); }
inline uint64_t Code(int32_t v) { return uint64_t(int64_t(v)); }
inline uint32_t L(const uint8_t* base, uint32_t a) { return rex::Load32(base, a); }
inline void S(uint8_t* base, uint32_t a, uint32_t v) { rex::Store32(base, a, v); }
// A status word: callers hand its address; a null address takes nothing.
inline void SetStatus(uint8_t* base, uint32_t status, int32_t v) {
  if (status != 0) rex::Store32(base, status, uint32_t(v));
}
inline int32_t StatusOf(const uint8_t* base, uint32_t status) { return status != 0 ? int32_t(L(base, status)) : 0; }

// Cells of an open table.
inline uint32_t CellU8(PPCContext& ctx, uint8_t* base, uint32_t table, uint32_t row, uint32_t column) {
  return W(rex::CallGuest(ctx, base, ba::kSndBUtfGetU8, {table, row, column})) & 0xFF;
}
inline uint32_t CellU16(PPCContext& ctx, uint8_t* base, uint32_t table, uint32_t row, uint32_t column) {
  return W(rex::CallGuest(ctx, base, ba::kSndBUtfGetU16, {table, row, column})) & 0xFFFF;
}
inline uint32_t ColumnCount(PPCContext& ctx, uint8_t* base, uint32_t table) {
  return W(rex::CallGuest(ctx, base, ba::kSndBUtfColumnCount, {table})) & 0xFFFF;
}
// The row whose column 0 holds `name` (kNotFound for none, a closed table or a null name).
inline uint32_t FindRow(PPCContext& ctx, uint8_t* base, uint32_t wrapper, uint32_t name) {
  const uint32_t table = wrapper != 0 ? L(base, wrapper + table_wrapper::kHandle) : 0;
  if (table == 0 || name == 0) return kNotFound;
  return W(rex::CallGuest(ctx, base, ba::kSndBUtfFindRowByString, {table, 0, name}));
}

// The head of a parameter set (kName, kKind, kGroupMode, kChildText, kNameList) as the set reader
// stores it, one field from its own cell: for the queries that need a few fields of a set, which read
// those alone instead of the whole set while the reader stands at its address.
bool ParamSetReaderStands();
uint32_t ParamSetHeadField(PPCContext& ctx, uint8_t* base, uint32_t table, uint32_t row, uint32_t field);
// A set's level at kLevel5 or kLevel6 as the set reader stores it, from its cell alone.
float ParamSetLevel(PPCContext& ctx, uint8_t* base, uint32_t table, uint32_t row, uint32_t field);

// True while the line getter (SndBTextGetLine) stands at its address. TextLineAt gives its answer
// and buffer for the line that starts at `at` (a text's start or the byte after a line feed): the
// line without its feed, cut at 127 bytes, and 1; an empty buffer and 0 where the text ends at `at`.
bool TextGetLineStands();
uint32_t TextLineAt(uint8_t* base, uint32_t at, uint32_t buffer);

// The bounded text copy every line, key and name of a bank goes through: at most `capacity - 1`
// bytes of [from, stop) and a terminator.
inline void CopyText(uint8_t* base, uint32_t to, uint32_t from, uint32_t count, uint32_t capacity) {
  if (capacity == 0) return;
  if (count > capacity - 1) count = capacity - 1;
  for (uint32_t i = 0; i < count; ++i) rex::Store8(base, to + i, rex::Load8(base, from + i));
  rex::Store8(base, to + count, 0);
}

}  // namespace game::audio_b_modules::data
