// The route node lookup, the display-list emitters and the route flag watch against their host
// models, with a display device double whose write position moves with every data-port word, and
// the worked packets, meters and edges.
#include "game/machine/addresses.h"
#include "native_model.h"
#include "native_test_support.h"

namespace game::emu_native::testing {
namespace {

constexpr uint32_t kEntry = 0x520000;
constexpr uint32_t kReference = 0x520400;
constexpr uint32_t kChained = 0x520800;
constexpr uint32_t kNodes = 0x530000;
constexpr uint32_t kLookup = 0x540100;
constexpr uint32_t kFlagTable = 0x548000;
constexpr uint32_t kListA = 0x570000;
constexpr uint32_t kListB = 0x571000;
constexpr uint32_t kDevice = 0x1A00000;
constexpr uint32_t kPort = 0x10;
constexpr uint32_t kStart = 0x1B00000;

class RouteTest : public NativeTest {
 protected:
  void SetUp() override {
    NativeTest::SetUp();
    // The device double: each word on its data port moves its write position on by 4.
    FakeAt(machine::addr::kBusWrite32).Does([this](PPCContext& c, uint8_t* b) {
      const uint32_t a = uint32_t(c.r3), v = rex::Load32(b, uint32_t(c.r4));
      mem().Write(a, 4, v);
      writes_.push_back({a, 4, v});
      const uint32_t d = Reg(26);
      if (a == d + Reg(28)) mem().Write(d + 0x2008, 4, mem().Read(d + 0x2008, 4) + 4);
    });
  }
  template <typename M>
  void Compare(Model& m, uint32_t routine, M model, uint32_t flag = 0, uint32_t list = 0) {
    if (list != 0) m.r[16] = list;
    Load(m);
    Run(routine, flag);
    model(m, flag);
    ExpectSameAs(m);
  }
  // The words written to the data port by the last run.
  std::vector<uint32_t> PortWords() {
    std::vector<uint32_t> words;
    for (const auto& w : writes_) {
      if (w.address == kDevice + kPort) words.push_back(w.value);
    }
    return words;
  }
};

Model DeviceScene(std::mt19937& rng) {
  Model m;
  m.r[26] = kDevice;
  m.r[28] = kPort;
  m.mem.Write(kDevice + 0x2008, 4, kStart);
  for (uint32_t i = 0; i < 0x800; i += 4) {
    m.mem.Write(0x28F5000 + i, 4, rng());
    m.mem.Write(0x28F0000 + i, 4, rng());
  }
  m.r[17] = rng();
  m.r[18] = rng();
  m.r[19] = rng();
  m.r[20] = rng();
  return m;
}

// A list of `records` records with table indexes that step forwards, sometimes back, then its end.
void LayList(Model& m, std::mt19937& rng, uint32_t at, uint32_t records) {
  uint32_t index = rng() % 64;
  for (uint32_t i = 0; i < records; ++i) {
    m.mem.Write(at + 8 * i, 2, rng() % 4);
    m.mem.Write(at + 8 * i + 2, 2, rng());
    m.mem.Write(at + 8 * i + 4, 2, index);
    m.mem.Write(at + 8 * i + 6, 2, index);
    index = rng() % 4 == 0 ? index - std::min(index, 8u) : index + rng() % 24;
  }
  m.mem.Write(at + 8 * records, 2, 0xFFFF);
}

TEST_F(RouteTest, EmittersMatchTheModel) {
  std::mt19937 rng(137);
  for (uint32_t round = 0; round < 120; ++round) {
    SCOPED_TRACE(round);
    Model m = DeviceScene(rng);
    LayList(m, rng, kListA, rng() % 6);
    m.r[16] = kListA;
    const bool masked = round & 1;
    Compare(m, masked ? addr::kMaskedListEmit : addr::kPointListEmit,
            masked ? ModelMaskedListEmit : ModelPointListEmit, round % 3 == 0);
  }
}

TEST_F(RouteTest, PointPackets) {
  std::mt19937 rng(1);
  Model m = DeviceScene(rng);
  m.r[16] = kListA;
  m.r[17] = 100;
  m.r[18] = 0x10000;
  // The end record alone: nothing at all reaches the device.
  m.mem.Write(kListA, 2, 0xFFFF);
  Compare(m, addr::kPointListEmit, ModelPointListEmit, 0, kListA);
  EXPECT_TRUE(writes_.empty());

  // A count of 0 still sends one pair; the word count lands at the start + 0x900000.
  m.mem.Write(kListA, 2, 0);
  m.mem.Write(kListA + 6, 2, 4);
  m.mem.Write(kListA + 8, 2, 0xFFFF);
  m.mem.Write(0x28F5000 + 8, 4, 0x00070005);
  Compare(m, addr::kPointListEmit, ModelPointListEmit, 0, kListA);
  EXPECT_EQ(PortWords(), (std::vector<uint32_t>{0x805004, 0, 105, 0x10007}));
  EXPECT_EQ(mem().Read(kDevice + 0x40, 4), 0u);
  EXPECT_EQ(mem().Read(kStart + 4 + 0x900000, 4), 2u);

  // Two records: the second's table lies 3 bytes past the first's end (one unmoved filler pair),
  // a third lies behind p (no filler, p stays).
  m.mem.Write(kListA, 2, 1);
  m.mem.Write(kListA + 6, 2, 0);            // p = table, one pair, p = table + 4
  m.mem.Write(kListA + 8, 2, 1);
  m.mem.Write(kListA + 8 + 6, 2, 0xFFFE);  // q = table - 4 + ... : behind p
  m.mem.Write(kListA + 16, 2, 1);
  m.mem.Write(kListA + 16 + 6, 2, 5);      // q = table + 10: (10 - 8) >> 2 = 0, still one pair
  m.mem.Write(kListA + 24, 2, 0xFFFF);
  Compare(m, addr::kPointListEmit, ModelPointListEmit, 0, kListA);
  const uint32_t t = 0x28F5000;
  const auto at = [&](uint32_t a) { return m.mem.Read(a, 2); };
  EXPECT_EQ(PortWords(), (std::vector<uint32_t>{0x805000, 0, 100 + at(t), 0x10000 + at(t + 2),       // record 1
                                                100 + at(t + 4), 0x10000 + at(t + 6),                // record 2
                                                at(t + 8), at(t + 10),                               // filler
                                                100 + at(t + 12), 0x10000 + at(t + 14)}));           // record 3
}

TEST_F(RouteTest, MaskedPackets) {
  std::mt19937 rng(2);
  Model m = DeviceScene(rng);
  m.r[16] = kListA;
  m.mem.Write(kListA, 2, 0);
  m.mem.Write(kListA + 4, 2, 8);
  m.mem.Write(kListA + 8, 2, 0xFFFF);
  const uint32_t t = 0x28F0000 + 16;
  m.mem.Write(t, 4, 0x12345678);
  m.mem.Write(t + 4, 4, 0xFFFFFFFF);
  struct Case {
    uint32_t r17, r18, r19, r20;
    std::vector<uint32_t> fields;
  };
  const Case cases[] = {
      {0x03C003C0, 0, 0x1FFF0C0C, 0, {0x57F8, 0x1234, 0xEC0C, 0xFFFF}},
      {0, 0, 0, 0, {0x5678, 0x1234, 0xFFFF, 0xFFFF}},
      {0x00FF1234, 0xFFFF0000, 0, 0x00010001, {0x5634, 0x0000, 0xFFFF, 0xFFFF}},
  };
  for (const Case& c : cases) {
    m.r[17] = c.r17;
    m.r[18] = c.r18;
    m.r[19] = c.r19;
    m.r[20] = c.r20;
    Compare(m, addr::kMaskedListEmit, ModelMaskedListEmit, 0, kListA);
    std::vector<uint32_t> expected{0x800008, 0};
    expected.insert(expected.end(), c.fields.begin(), c.fields.end());
    EXPECT_EQ(PortWords(), expected);
    EXPECT_EQ(mem().Read(kStart + 4 + 0x900000, 4), 4u);
  }
}

// A list without its end record stops at the end of the memory it lies in, logged, and its packet
// is still closed.
TEST_F(RouteTest, ListWithoutEndStopsAtItsStore) {
  std::mt19937 rng(3);
  for (const bool masked : {false, true}) {
    SCOPED_TRACE(masked);
    Model m = DeviceScene(rng);
    const uint32_t list = 0x600000 - 8 * 5;  // the last five records of work RAM
    for (uint32_t i = 0; i < 5; ++i) m.mem.Write(list + 8 * i, 4, 0);
    m.mem.Write(0x600000, 2, 0xFFFF);  // past the store: never read as the end
    m.r[16] = list;
    Compare(m, masked ? addr::kMaskedListEmit : addr::kPointListEmit,
            masked ? ModelMaskedListEmit : ModelPointListEmit);
    EXPECT_EQ(PortWords().size(), masked ? 2u + 5 * 4 : 2u + 5 * 2);  // the tables never run ahead
    EXPECT_EQ(Reg(16), 0x600000u);
    EXPECT_EQ(mem().Read(kStart + 4 + 0x900000, 4), uint32_t(PortWords().size() - 2));
    EXPECT_TRUE(Logged(masked ? "MaskedListEmit: list at 0x5FFFD8 has no end record"
                              : "PointListEmit: list at 0x5FFFD8 has no end record"));
  }
}

// ---- Route node lookup ----

Model LookupScene(std::mt19937& rng) {
  Model m;
  for (uint32_t a = 0; a < 0x300; a += 4) m.mem.Write(kEntry + a, 4, rng());
  m.mem.Write(0x501430, 4, kLookup);
  m.mem.Write(0x501450, 4, kFlagTable);
  for (uint32_t i = 0; i < 64; ++i) m.mem.Write(kLookup + 4 * i, 4, (rng() % 32) | (rng() << 16));
  for (uint32_t i = 0; i < 32; ++i) m.mem.Write(kFlagTable + 2 * i, 2, rng());
  for (uint32_t i = 0; i < 9; ++i) {
    for (uint32_t a = 0; a < 28; a += 4) m.mem.Write(kNodes + 28 * i + a, 4, rng());
    m.mem.Write(kNodes + 28 * i + 0x1A, 2, rng() % 64);
  }
  m.mem.Write(kEntry + 0x30, 4, rng() % 64);
  m.mem.Write(kEntry + 0x130, 2, 8);
  m.mem.Write(kEntry + 0x134, 4, kNodes);
  m.mem.Write(kEntry + 0x138, 2, 28 * (rng() % 8));
  m.mem.Write(kEntry + 0x1BC, 2, rng() % 2 ? rng() & ~0x50Cu : rng());
  m.r[29] = kEntry;
  return m;
}

TEST_F(RouteTest, NativeProcDMatchesTheModel) {
  std::mt19937 rng(135);
  for (uint32_t round = 0; round < 100; ++round) {
    SCOPED_TRACE(round);
    Model m = LookupScene(rng);
    Compare(m, addr::kNativeProcD, ModelNativeProcD, round % 2);
  }
}

TEST_F(RouteTest, NativeProcDCases) {
  std::mt19937 rng(4);
  Model m = LookupScene(rng);
  // Normal case: no node check; index and flags from the entry's route node number.
  m.mem.Write(kEntry + 0x1BC, 2, 0);
  m.mem.Write(kEntry + 0x30, 4, 9);
  m.mem.Write(kEntry + 0x12C, 2, 0x11);
  m.mem.Write(kEntry + 0x13C, 2, 0x22);
  m.mem.Write(kLookup + 36, 4, 0x00000005 | (0x0400u << 16));
  m.mem.Write(kFlagTable + 10, 2, 0x0003);
  Compare(m, addr::kNativeProcD, ModelNativeProcD);
  EXPECT_TRUE(Commands().empty());
  EXPECT_EQ(mem().Read(kEntry + 0x12C, 4), 0x00110005u);
  EXPECT_EQ(mem().Read(kEntry + 0x13C, 4), 0x00220403u);
  EXPECT_EQ(Reg(16), kLookup + 36);

  // Special case, forwards: the previous index is kept before the check, the new index comes from
  // the node current when the check started, the flags stay.
  for (const uint32_t state : {0x004u, 0x008u, 0x100u, 0x400u}) {
    SCOPED_TRACE(state);
    m.mem.Write(kEntry + 0x1BC, 2, state);
    m.mem.Write(kEntry, 4, 0);
    m.mem.Write(kEntry + 0x138, 2, 28 * 3);
    m.mem.Write(kNodes + 28 * 3 + 0x12, 2, 0);
    m.mem.Write(kNodes + 28 * 3 + 0x1A, 2, 12);
    m.mem.Write(kLookup + 48, 4, 0x0000002A);
    m.mem.Write(kEntry + 0x12C, 2, 0x11);
    m.copro.Fix(15, {0x4000});  // passed
    Compare(m, addr::kNativeProcD, ModelNativeProcD);
    EXPECT_EQ(mem().Read(kEntry + 0x138, 2), 28u * 4);
    EXPECT_EQ(mem().Read(kEntry + 0x12E, 2), 0x11u);
    EXPECT_EQ(mem().Read(kEntry + 0x12C, 2), 0x2Au);
    EXPECT_EQ(mem().Read(kEntry + 0x13C, 4), 0x00220403u);
  }
  // Bit 28 of the flag word goes backwards.
  m.mem.Write(kEntry, 4, 0x10000000);
  m.mem.Write(kEntry + 0x138, 2, 28 * 3);
  m.mem.Write(kNodes + 28 * 2 + 0x12, 2, 0);
  Compare(m, addr::kNativeProcD, ModelNativeProcD);
  EXPECT_EQ(mem().Read(kEntry + 0x138, 2), 28u * 2);
}

// ---- Route flag watch ----

Model WatchScene(std::mt19937& rng) {
  Model m = DeviceScene(rng);
  for (uint32_t e : {kEntry, kReference, kChained}) {
    for (uint32_t a = 0; a < 0x200; a += 4) m.mem.Write(e + a, 4, rng());
    m.mem.Write(e + 0x13C, 2, rng() & 0x1FF);
    m.mem.Write(e + 0x13E, 2, rng() % 2 ? m.mem.Read(e + 0x13C, 2) : rng() & 0x1FF);
  }
  m.mem.Write(kEntry + 0x8C, 4, kChained);
  m.mem.Write(0x501220, 4, kReference);
  m.mem.Write(0x503588, 4, kListA);
  m.mem.Write(0x503584, 4, kListB);
  LayList(m, rng, kListA, rng() % 4);
  LayList(m, rng, kListB, rng() % 4);
  m.mem.Write(0x5014A8, 2, rng());
  m.mem.Write(0x540058, 4, rng());
  m.mem.Write(0x501460, 1, rng() % 3);
  m.mem.Write(0x5010A0, 1, rng() % 2);
  m.mem.Write(0x5010A4, 1, rng() % 2);
  m.r[25] = kEntry;
  return m;
}

TEST_F(RouteTest, RouteFlagWatchMatchesTheModel) {
  std::mt19937 rng(136);
  for (uint32_t round = 0; round < 150; ++round) {
    SCOPED_TRACE(round);
    Model m = WatchScene(rng);
    Compare(m, addr::kRouteFlagWatch, ModelRouteFlagWatch, round % 2);
  }
}

TEST_F(RouteTest, RouteFlagWatchEdgesAndMeter) {
  std::mt19937 rng(5);
  Model m = WatchScene(rng);
  m.mem.Write(kChained + 0x13C, 2, 0);
  m.mem.Write(kChained + 0x13E, 2, 0);
  m.mem.Write(0x5010A0, 1, 1);
  m.mem.Write(0x5010A4, 1, 1);
  // The meter at rate 64 on a counting pace stays where it was, and the point list goes out with
  // the meter as its second offset.
  m.mem.Write(kEntry + 0x13C, 2, 0);
  m.mem.Write(kEntry + 0x13E, 2, 0);
  m.mem.Write(kReference + 6, 2, 0x8123);
  m.mem.Write(kReference + 0x18, 4, 64);
  m.mem.Write(0x540058, 4, 8);
  m.mem.Write(0x5014A8, 2, 0x8010);
  Compare(m, addr::kRouteFlagWatch, ModelRouteFlagWatch);
  EXPECT_EQ(mem().Read(kReference + 6, 2), 0x8123u);
  EXPECT_EQ(Reg(18), 0x0123u);
  EXPECT_EQ(Reg(17), (0xFFFF8010u >> 4) & 0x7FFF);
  // With bit 8 set and staying set the rate counts four times: 64 * 4 >> 6 = 4, less the pace's 1.
  m.mem.Write(kEntry + 0x13C, 2, 0x100);
  m.mem.Write(kEntry + 0x13E, 2, 0x100);
  m.mem.Write(0x5010A4, 1, 0);  // phases differ: meter kept, nothing emitted
  Compare(m, addr::kRouteFlagWatch, ModelRouteFlagWatch);
  EXPECT_EQ(mem().Read(kReference + 6, 2), 0x8120u);
  EXPECT_TRUE(PortWords().empty());

  // Just set while the state byte is not 2: nothing changes, not even the meter.
  m.mem.Write(kEntry + 0x13E, 2, 0);
  m.mem.Write(0x501460, 1, 1);
  Compare(m, addr::kRouteFlagWatch, ModelRouteFlagWatch);
  EXPECT_TRUE(writes_.empty());
  // With state 2 the masked list goes out with the highlight masks.
  m.mem.Write(0x501460, 1, 2);
  Compare(m, addr::kRouteFlagWatch, ModelRouteFlagWatch);
  EXPECT_EQ(Reg(17), 0x03C0u);
  EXPECT_EQ(Reg(19), 0x0C0Cu);
  // Just cleared: the list unchanged.
  m.mem.Write(kEntry + 0x13C, 2, 0);
  m.mem.Write(kEntry + 0x13E, 2, 0x100);
  Compare(m, addr::kRouteFlagWatch, ModelRouteFlagWatch);
  uint32_t records = 0;
  while (m.mem.Read(kListA + 8 * records, 2) != 0xFFFF) ++records;
  EXPECT_EQ(Reg(16), kListA + 8 * records);
  // Cleared on the chained entry: its list.
  m.mem.Write(kEntry + 0x13E, 2, 0);
  m.mem.Write(kChained + 0x13E, 2, 0x100);
  Compare(m, addr::kRouteFlagWatch, ModelRouteFlagWatch);
  EXPECT_EQ(mem().Read(kReference + 6, 2), 0x8120u);  // no meter on this path
}

}  // namespace
}  // namespace game::emu_native::testing
