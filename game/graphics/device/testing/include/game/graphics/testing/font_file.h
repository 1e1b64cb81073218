#pragma once
// Font data files ("FMH3") for tests, packed with python3's struct: the layer's font tests and every
// test that loads the game's fonts from a game-data folder.

#include <cstdint>
#include <string>
#include <vector>

#include "rex/testing/oracle.h"

namespace game::graphics::testing {

// FMH3 with one font record per (id, flags, numerator, denominator, columns, glyphs); glyphs as
// (code, narrow, column, row, x offset, advance).
struct FileGlyph { uint32_t code, narrow, column, row, x, advance; };
struct FileRecord { uint32_t id, flags, numerator, denominator, columns; std::vector<FileGlyph> glyphs; };
inline std::vector<uint8_t> FontFile(const std::vector<FileRecord>& records, std::string magic = "FMH3") {
  std::string format = "<4sIII", values = "b'" + magic + "', 0, " + std::to_string(records.size()) + ", 16";
  uint32_t at = 16 + 4 * uint32_t(records.size());
  std::string table, bodies;
  std::string table_values, body_values;
  for (const auto& r : records) {
    format += "I";
    table_values += ", " + std::to_string(at);
    at += 28 + 8 * uint32_t(r.glyphs.size());
  }
  at = 16 + 4 * uint32_t(records.size());
  for (const auto& r : records) {
    format += "IIBBBBIIII";
    body_values += ", " + std::to_string(r.id) + ", 0, " + std::to_string(r.flags) + ", " + std::to_string(r.numerator) +
                   ", " + std::to_string(r.denominator) + ", 0, 0, " + std::to_string(r.columns) + ", " +
                   std::to_string(r.glyphs.size()) + ", " + std::to_string(at + 28);
    for (const auto& g : r.glyphs) {
      format += "HBBBBBB";
      body_values += ", " + std::to_string(g.code) + ", " + std::to_string(g.narrow) + ", 0, " + std::to_string(g.column) +
                     ", " + std::to_string(g.row) + ", " + std::to_string(g.x) + ", " + std::to_string(g.advance);
    }
    at += 28 + 8 * uint32_t(r.glyphs.size());
  }
  return rex::testing::PythonStructPack(format, values + table_values + body_values);
}

}  // namespace game::graphics::testing
