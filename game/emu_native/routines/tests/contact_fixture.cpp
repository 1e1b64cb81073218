/*
 * Fills a model's memory and registers with random contact data, so that a native routine and its
 * host model can be run from one and the same state. LayContactScene first calls LayContactTables,
 * reads back the own slot number drawn there, then writes the work record, the chain head and n +
 * 1 entries. Both draw from the caller's generator in a fixed order, so a seed reproduces a scene
 * and an added draw changes the values after it.
 */
#include "contact_fixture.h"

namespace game::emu_native::testing {
namespace {

// Gives 0 to n - 1; n is the divisor and must not be 0.
uint32_t Pick(std::mt19937& rng, uint32_t n) { return uint32_t(rng() % n); }
// Both ends can come up: Between(rng, -1, 1) adds 0, 1 or 2 to -1.
int32_t Between(std::mt19937& rng, int32_t lo, int32_t hi) { return lo + int32_t(rng() % uint32_t(hi - lo + 1)); }

}  // namespace

void LayContactTables(Model& m, std::mt19937& rng) {
  for (uint32_t i = 0; i < 12; ++i) m.mem.WriteFloat(0x231F20 + 4 * i, RandomFloat(rng, -4.0f, 4.0f));
  for (uint32_t j = 0; j <= 4; ++j) {
    m.mem.Write(0x233944 + 4 * j, 4, Pick(rng, 4));
    m.mem.Write(0x233990 + 4 * j, 4, uint32_t(rng()));
  }
  // Steps of 12 from 0xF8, so each word is 0xF8, 0x104, 0x110 or 0x11C.
  for (uint32_t k = 0; k < 4; ++k) m.mem.Write(0x233958 + 4 * k, 4, 0xF8 + 12 * Pick(rng, 4));
  for (uint32_t i = 0; i < 4; ++i) m.mem.WriteFloat(0x156B4 + 4 * i, RandomFloat(rng, 0.5f, 2.0f));
  m.mem.Set(0x503691, uint8_t(Pick(rng, 4)));
  m.mem.Write(0x501448, 4, ContactScene::kRouteNodes);
  for (uint32_t n = 0; n < 8; ++n) {
    const uint32_t rec = ContactScene::kRouteNodes + 164 * n;
    m.mem.Write(rec + 2, 2, uint32_t(Between(rng, -1, 1)));
    m.mem.WriteFloat(rec + 0x54, RandomFloat(rng, -50.0f, 50.0f));
    m.mem.WriteFloat(rec + 0x5C, RandomFloat(rng, -50.0f, 50.0f));
    m.mem.Write(rec + 0x62, 2, uint32_t(rng()));
  }
  for (uint32_t i = 0; i < 8; ++i) {
    m.mem.Write(0x233968 + 4 * i, 4, uint32_t(rng()));
    m.mem.Write(0x23397C + 4 * i, 4, uint32_t(rng()));
  }
  m.mem.Write(0, 4, Pick(rng, 5));  // the word at emulated 0
  for (uint32_t k = 0; k < 4; ++k) {
    // Each threshold builds on the one below, which keeps lo <= strong <= heavy: draws of 10, 5
    // and 0 give 10, 15 and 15.
    const uint32_t lo = Pick(rng, 40), strong = lo + Pick(rng, 40), heavy = strong + Pick(rng, 40);
    m.mem.Write(0x159B0 + 2 * k, 2, lo);
    m.mem.Write(0x159B8 + 2 * k, 2, strong);
    m.mem.Write(0x159C0 + 2 * k, 2, heavy);
  }
  for (uint32_t j = 0; j < 4; ++j) {
    m.mem.Write(0x232E50 + 4 * j, 4, Pick(rng, 70));
    m.mem.Write(0x232E60 + 4 * j, 4, Pick(rng, 70));
  }
  m.mem.WriteFloat(0x283B870, RandomFloat(rng, 0.5f, 40.0f));
  m.mem.WriteFloat(0x283B86C, RandomFloat(rng, 0.1f, 3.0f));
  m.mem.Set(0x503690, uint8_t(Pick(rng, 2)));
  m.mem.Write(0x501124, 4, Pick(rng, 3) == 0 ? 1 : 0);
  m.mem.Set(0x501830, uint8_t(Pick(rng, 3) == 0 ? 0xF0 : 0));
  m.mem.Write(0x540030, 4, uint32_t(rng()));
  m.mem.Set(0x501088, uint8_t(Pick(rng, 4)));
  m.mem.Set(0x540027, uint8_t(Pick(rng, 4)));
  m.mem.Write(0x5014EC, 4, Pick(rng, 3));
  m.mode = Pick(rng, 3) == 0 ? 5 : 0;
  m.rounding_bias = 0.5f;
  m.r[68] = Pick(rng, 4) << 30;
}

void LayContactScene(Model& m, std::mt19937& rng, uint32_t n) {
  LayContactTables(m, rng);
  const uint32_t c = ContactScene::kWork;
  const uint32_t links = Pick(rng, 3);
  m.r[29] = c;
  m.mem.Write(c + 0xAC, 4, n);
  m.mem.Write(c + 0xB0, 4, Pick(rng, 10));
  m.mem.Write(c + 0xB4, 4, links);
  m.mem.Write(c + 0x34, 4, Pick(rng, 4));
  // The head reaches the group's first entry after max(links, 1) second-chain links: a run of
  // stepping stones before the group when links is 2.
  const uint32_t head = ContactScene::kHead;
  m.mem.Write(0x501220, 4, head);
  const uint32_t stone = head + 0x400;
  m.mem.Write(head + 0x90, 4, links >= 2 ? stone : ContactScene::Entry(0));
  m.mem.Write(stone + 0x90, 4, ContactScene::Entry(0));
  // Runs up to 1199, past the wrap length of 1000 set below, so some head positions need the wrap.
  m.mem.Write(head + 0x12C, 2, Pick(rng, 1200));
  m.mem.Write(0x501434, 4, Pick(rng, 8) == 0 ? 0 : 1000);
  m.mem.Write(0x501224, 4, ContactScene::Entry(0));
  m.mem.Write(0x501084, 4, n);
  m.mem.Write(0x501A8C, 4, Pick(rng, 10) == 0 ? 1 : 0);
  // Drawn by LayContactTables, which therefore has to run first. About one entry in five gets this
  // number outright, and the draw of 0 to 5 for the others can hit it too.
  const uint32_t own_slot = m.mem.Get(0x501088);
  for (uint32_t i = 0; i < n + 1; ++i) {  // one spare entry after the group for the walks
    const uint32_t e = ContactScene::Entry(i);
    m.mem.Write(e, 4, uint32_t(rng()));
    m.mem.Set(e + 4, uint8_t(Pick(rng, 5) == 0 ? own_slot : Pick(rng, 6)));
    m.mem.Write(e + 8, 4, ContactScene::kStride);
    m.mem.WriteFloat(e + 0x1C, RandomFloat(rng, -30.0f, 30.0f));
    m.mem.WriteFloat(e + 0x24, RandomFloat(rng, -30.0f, 30.0f));
    m.mem.WriteFloat(e + 0x5C, RandomFloat(rng, -1.5f, 1.5f));
    m.mem.WriteFloat(e + 0x34, RandomFloat(rng, 0.0f, 100.0f));
    m.mem.Write(e + 0x48, 2, uint32_t(rng()));
    m.mem.Write(e + 0x58, 2, uint32_t(rng()));
    m.mem.Write(e + 0x2C, 2, uint32_t(rng()));
    m.mem.Set(e + 0x6F, uint8_t(Pick(rng, 2)));
    m.mem.Set(e + 0x9C, uint8_t(Pick(rng, 2) * 3));
    m.mem.WriteFloat(e + 0xA8, RandomFloat(rng, -9.0f, 9.0f));
    m.mem.WriteFloat(e + 0xB0, RandomFloat(rng, -9.0f, 9.0f));
    m.mem.Write(e + 0xD2, 2, Pick(rng, 2));
    m.mem.Set(e + 0xD8, uint8_t(Between(rng, -60, 60)));
    // About three entries in four sit close together at 2 to 6; the rest lie far off at 300 to
    // 499.
    m.mem.Write(e + 0x12C, 2, Pick(rng, 4) == 0 ? 300 + Pick(rng, 200) : 2 + Pick(rng, 5));
    m.mem.Write(e + 0x1C6, 2, uint32_t(rng()));
    m.mem.WriteFloat(e + 0x290, RandomFloat(rng, -30.0f, 30.0f));
    m.mem.WriteFloat(e + 0x294, RandomFloat(rng, -30.0f, 30.0f));
    // Both chains run through the group in order and wrap round to its first entry.
    m.mem.Write(e + 0x8C, 4, ContactScene::Entry((i + 1) % (n + 1)));
    m.mem.Write(e + 0x90, 4, ContactScene::Entry((i + 1) % (n + 1)));
  }
  const uint32_t row = Pick(rng, 3);
  m.mem.Set(0x503692, uint8_t(row));
  for (uint32_t b = 0; b < 48; ++b) {
    // Stored less links, so adding links back gives a group index from 0 to n - 1: with n = 3 and
    // links = 2 the bytes run from -2 to 0. An n of 0 would leave no range to draw from.
    m.mem.Set(0x149CC + b, uint8_t(int8_t(Between(rng, -int32_t(links), int32_t(n) - 1 - int32_t(links)))));
  }
}

}  // namespace game::emu_native::testing
