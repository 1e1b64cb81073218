#pragma once
// Runs every reader operation over an open table: each getter on each column for the rows in range
// (at most 64) and two rows past it, the column search by every column's name, the row searches with
// the texts the table holds, and a sorted index on each column, built and released. Shared by the
// table tests and the table reader's fuzz harness; `call(address, {args})` calls a guest function and
// answers r3, `scratch` is 64 bytes of guest memory.

#include <cstdint>
#include <initializer_list>

#include "game/audio_b_base/addresses.h"
#include "game/audio_b_base/layouts.h"
#include "rex/guest_access.h"

namespace game::audio_b_base::testing {

template <typename Call>
void ExerciseTable(uint8_t* base, uint32_t table, uint32_t scratch, Call call) {
  const uint32_t columns = uint32_t(call(addr::kSndBUtfColumnCount, {table}));
  const uint32_t rows = rex::Load32(base, table + utf::kTRowCount);
  const uint32_t probe_rows[] = {rows, 0xFFFFFFFFu};
  auto each_row = [&](auto fn) {
    for (uint32_t r = 0; r < rows && r < 64; ++r) fn(r);
    for (uint32_t r : probe_rows) fn(r);
  };
  for (uint32_t c = 0; c < columns; ++c) {
    each_row([&](uint32_t r) {
      for (uint32_t fn : {addr::kSndBUtfGetU8, addr::kSndBUtfGetU16, addr::kSndBUtfGetU32, addr::kSndBUtfGetU64,
                          addr::kSndBUtfGetFloat, addr::kSndBUtfGetString}) {
        call(fn, {table, r, c});
      }
      call(addr::kSndBUtfGetValue, {table, r, c, scratch});
    });
    const uint32_t name = rex::Load32(base, rex::Load32(base, table + utf::kTColumns) + utf::kColumnSize * c + utf::kColName);
    if (name != 0) call(addr::kSndBUtfFindColumn, {table, name});
    for (uint32_t r = 0; r < rows && r < 8; ++r) {
      const uint32_t text = uint32_t(call(addr::kSndBUtfGetString, {table, r, c}));
      if (text != 0) call(addr::kSndBUtfFindRowByString, {table, c, text});
      call(addr::kSndBUtfFindRowByU32, {table, c, r});
    }
  }
  for (uint32_t c = 0; c < columns && c < 8; ++c) {
    if (rows > 4096) break;  // the index is as long as the table
    if (call(addr::kSndBUtfBuildSortedIndex, {table, 0, c}) == 0) continue;
    for (uint32_t r = 0; r < rows && r < 8; ++r) {
      const uint32_t text = uint32_t(call(addr::kSndBUtfGetString, {table, r, c}));
      if (text != 0) call(addr::kSndBUtfFindRowByString, {table, c, text});
    }
    call(addr::kSndBUtfReleaseIndex, {table, 0});
  }
}

}  // namespace game::audio_b_base::testing
