/*
 * Fills a Model's registers and memory with a random scene: device and context pointers, lists of
 * 16-byte entries, slot entries, and a table of records that point at those slots. The random
 * values come from the caller's generator, so an added or moved draw changes everything drawn
 * after it. Most lists are cut one after another from a single area by a cursor that outlives the
 * scene. LaySendWorld rewinds that cursor, so it must run before LaySlotEntry, or later lists
 * would overwrite earlier ones.
 */
#include "send_fixture.h"

#include <cstring>

namespace game::emu_native::testing {
namespace {

uint32_t Word(std::mt19937& rng) { return uint32_t(rng()); }
// The result runs from 0 to n - 1; n must not be 0, since it is the divisor.
uint32_t Pick(std::mt19937& rng, uint32_t n) { return uint32_t(rng() % n); }

uint32_t next_list = SendScene::kListArea;

// Takes 16 bytes per entry plus 4 for the end word: two entries move the cursor on by 36, and an
// empty list still takes 4.
uint32_t NewList(Model& m, std::mt19937& rng) {
  const uint32_t at = next_list;
  const uint32_t entries = Pick(rng, 3);
  LayEntryList(m, rng, at, entries);
  next_list += 16 * entries + 4;
  return at;
}

}  // namespace

void LayEntryList(Model& m, std::mt19937& rng, uint32_t at, uint32_t entries) {
  for (uint32_t i = 0; i < entries; ++i) {
    // The set low bit keeps this word nonzero, because a zero here is what ends the list.
    m.mem.Write(at + 16 * i, 4, Word(rng) | 1);
    for (uint32_t j = 1; j < 3; ++j) m.mem.Write(at + 16 * i + 4 * j, 4, Word(rng));
    m.mem.Write(at + 16 * i + 12, 4, Pick(rng, 50));
  }
  m.mem.Write(at + 16 * entries, 4, 0);
}

void LaySendWorld(Model& m, std::mt19937& rng) {
  next_list = SendScene::kListArea;
  m.r[26] = SendScene::kDevice;
  m.r[28] = SendScene::kPort;
  m.r[29] = SendScene::kContextHolder;
  m.mem.Write(SendScene::kContextHolder + 0x10, 4, SendScene::kContextA);
  m.mem.Write(SendScene::kContextHolder + 0x6C, 4, SendScene::kContextB);
  for (uint32_t context : {SendScene::kContextA, SendScene::kContextB}) {
    m.mem.Write(context, 4, 0x20 + 4 * Pick(rng, 8));
    for (uint32_t j = 1; j < 6; ++j) m.mem.Write(context + 4 * j, 4, Word(rng));
  }
  if (Pick(rng, 3) == 0) m.mem.Write(0x501360, 4, SendScene::kContextA);
  // The fixed lists, the two 20-byte neighbours with at most one entry.
  LayEntryList(m, rng, 0x2847878, Pick(rng, 2));
  LayEntryList(m, rng, 0x284788C, Pick(rng, 3));
  LayEntryList(m, rng, 0x284A2E4, Pick(rng, 2));
  LayEntryList(m, rng, 0x284A2F8, Pick(rng, 3));
  LayEntryList(m, rng, 0x2843A34, Pick(rng, 3));
  for (uint32_t i = 0; i < 8; ++i) {
    m.mem.Write(0x231EB8 + 4 * i, 4, NewList(m, rng));
    m.mem.Write(0x98B0 + 4 * i, 4, Pick(rng, 6) == 0 ? 0x1000 : NewList(m, rng));  // some out of range
    m.mem.Write(0x9890 + 4 * i, 4, NewList(m, rng));
  }
  m.mem.Write(0x5010F4, 4, 200 + Pick(rng, 400));
  // 1000 exceeds whatever 0x5010F4 was given (200 to 599); the other draws, 0 to 99, stay below
  // it.
  m.mem.Write(0x5010E8, 4, Pick(rng, 10) == 0 ? 1000 : Pick(rng, 100));
  m.mem.Write(0x501094, 4, Pick(rng, 10));
  // Pre-pass cells.
  m.mem.Set(0x540027, uint8_t(Pick(rng, 4)));
  m.mem.Write(0x540030, 4, Word(rng));
  m.mem.Write(0x540058, 4, Word(rng));
  m.mem.Write(0x5FE5BE, 2, Pick(rng, 4) == 0 ? 1 : 0);
  m.mem.Write(0x5014A8, 2, Word(rng));
  m.mem.Write(0x501AE0, 4, Word(rng));
  m.mem.Write(0x501120, 2, Pick(rng, 5));
  m.mode_flag_a = Pick(rng, 2);
  m.factor_k = 1.25f;
}

void LaySlotEntry(Model& m, std::mt19937& rng, uint32_t at) {
  // A signed byte from -2 to 9; a draw of 0 is stored as 0xFE.
  m.mem.Set(at + 0x04, uint8_t(int8_t(int32_t(Pick(rng, 12)) - 2)));
  for (uint32_t o : {0x1Cu, 0x20u, 0x24u}) m.mem.WriteFloat(at + o, RandomFloat(rng, -2000.0f, 2000.0f));
  for (uint32_t o : {0x4Cu, 0x4Eu, 0x50u, 0x5Au, 0x9Eu, 0xA0u, 0xA2u, 0xA4u, 0x272u}) m.mem.Write(at + o, 2, Word(rng));
  const uint32_t h = Pick(rng, 3);
  // Negative zero, 0x80000000, gets its own case: it equals 0 as a float but not as a word.
  m.mem.Write(at + 0x5C, 4, h == 0 ? 0 : h == 1 ? 0x80000000 : F(RandomFloat(rng, -3.0f, 3.0f)));
  m.mem.Set(at + 0x94, uint8_t(Word(rng)));
  m.mem.Set(at + 0x2F8, Pick(rng, 8) == 0 ? 1 : 0);
  m.mem.Set(at + 0xD0, uint8_t(Word(rng)));
  m.mem.Write(at + 0x14, 4, NewList(m, rng));
  for (uint32_t k = 1; k <= 4; ++k) m.mem.Write(at + 0x70 + 4 * k, 4, Pick(rng, 8) == 0 ? 0x3000000 : NewList(m, rng));
}

void LaySendScene(Model& m, std::mt19937& rng, uint32_t objects) {
  LaySendWorld(m, rng);
  for (uint32_t i = 0; i < objects; ++i) LaySlotEntry(m, rng, SendScene::kEntries + SendScene::kEntryStride * i);
  // With two objects there are one to five records, so several may name the same entry. No objects
  // means no records, which also keeps the Pick below from dividing by 0. The count is stored in
  // one byte, so it holds for up to 252 objects.
  const uint32_t n = objects == 0 ? 0 : 1 + Pick(rng, objects + 3);
  m.mem.Set(0x503200, uint8_t(n));
  for (uint32_t i = 0; i < n; ++i) {
    m.mem.Write(0x503208 + 8 * i, 4, SendScene::kEntries + SendScene::kEntryStride * Pick(rng, objects));
    m.mem.Write(0x503208 + 8 * i + 4, 2, Word(rng));
  }
  for (uint32_t k = 0; k < 4; ++k) m.mem.Set(0x503201 + k, uint8_t(Pick(rng, 3)));
  m.mem.Write(0x501090, 4, Pick(rng, 6) == 0 ? 0x100 : 0x80);
  // Apart from the fixed 193, a signed value from -5 to 194; -5 is stored as 0xFFFFFFFB.
  m.mem.Write(0x501A8C, 4, Pick(rng, 6) == 0 ? 193 : uint32_t(int32_t(Pick(rng, 200)) - 5));
  m.mem.Set(0x501460, uint8_t(Pick(rng, 4)));
  for (uint32_t s = 0; s < 4; ++s) m.mem.Set(0x859C + s, uint8_t(Pick(rng, 4)));
  m.mem.Set(0x5010A0, uint8_t(Pick(rng, 2) ? 19 : 2));
}

}  // namespace game::emu_native::testing
