// Ring buffers: take, commit and give-back against a host model over random sequences, the overhang
// mirrored byte for byte; the edge cases of the ring's arithmetic; refused sides, regions and
// handles; the pool; and the region splitter.
#include <random>

#include "streams_test.h"

namespace game::audio_a_core::testing {
namespace {

using rex::Load32;

class RingTest : public StreamsTest {
 protected:
  uint32_t Open(uint32_t buffer, int32_t size, int32_t overhang) {
    return Run(addr::kSndARingOpen, {buffer, uint32_t(size), uint32_t(overhang)});
  }
  // A ring whose events go to the recorder.
  uint32_t Recorded(uint32_t buffer, int32_t size, int32_t overhang) {
    const uint32_t r = Open(buffer, size, overhang);
    Op(r, driver::kSetEventCallback, {kEventFn, 0x77});
    return r;
  }
  int32_t Field(uint32_t r, uint32_t f) { return int32_t(Load32(base(), r + f)); }
  // Moves both offsets to `at` through whole-ring traffic, the ring empty again.
  void MoveTo(uint32_t r, int32_t at) {
    if (at == 0) return;
    const auto free = Take(r, 0, at);
    Commit(r, 1, free.first, free.second);
    const auto data = Take(r, 1, at);
    Commit(r, 0, data.first, data.second);
  }
  uint8_t Byte(uint32_t a) { return rex::Load8(base(), a); }
};

TEST_F(RingTest, TakeStopsAtTheOverhangOrTheRingsEnd) {
  struct Case {
    int32_t overhang, max;
    int32_t length, read_pos_after;
  } cases[] = {
      {36, 100, 40, 30},   // min(40 data, 1000 + 36 - 990, 100)
      {0, 100, 10, 0},     // only up to the end; the next take starts at 0
      {36, 0, 0, 990},     // max 0: an empty region at the offset, nothing moves
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.overhang);
    const uint32_t buffer = Alloc(1100);
    const uint32_t r = Open(buffer, 1000, c.overhang);
    MoveTo(r, 990);
    const auto free = Take(r, 0, 40);
    const auto rest = Take(r, 0, 40 - free.second);
    Commit(r, 1, free.first, free.second);
    Commit(r, 1, rest.first, rest.second);
    ASSERT_EQ(Query(r, 1), 40);
    EXPECT_EQ(Take(r, 1, c.max), (std::pair<uint32_t, int32_t>{buffer + 990, c.length}));
    EXPECT_EQ(Field(r, ring::kReadPos), c.read_pos_after);
    EXPECT_EQ(Query(r, 1), 40 - c.length);
    Run(addr::kSndARingClose, {r});
  }
  EXPECT_TRUE(TakeSink().empty());
}

TEST_F(RingTest, CommitMirrorsTheRingsFirstBytesAndItsOverhang) {
  // Written past the end: the 15 bytes beyond it go to offsets 0-14; the region starts past the
  // overhang, so nothing is copied into the overhang area.
  uint32_t buffer = Alloc(1036);
  uint32_t r = Open(buffer, 1000, 36);
  MoveTo(r, 995);
  rex::FillGuest(base(), buffer, 0xEE, 1036);
  auto region = Take(r, 0, 20);
  ASSERT_EQ(region, (std::pair<uint32_t, int32_t>{buffer + 995, 20}));
  for (uint32_t i = 0; i < 20; ++i) rex::Store8(base(), buffer + 995 + i, uint8_t(i + 1));
  Commit(r, 1, region.first, region.second);
  for (uint32_t i = 0; i < 15; ++i) EXPECT_EQ(Byte(buffer + i), Byte(buffer + 1000 + i)) << i;
  EXPECT_EQ(Byte(buffer + 15), 0xEE);
  EXPECT_EQ(Query(r, 1), 20);

  // Written at the start: bytes 10-35 are copied into the overhang area, 26 bytes.
  buffer = Alloc(1036);
  r = Open(buffer, 1000, 36);
  MoveTo(r, 10);
  rex::FillGuest(base(), buffer, 0xEE, 1036);
  region = Take(r, 0, 100);
  for (uint32_t i = 0; i < 100; ++i) rex::Store8(base(), buffer + 10 + i, uint8_t(0x40 + i));
  Commit(r, 1, region.first, region.second);
  for (uint32_t i = 0; i < 36; ++i) EXPECT_EQ(Byte(buffer + 1000 + i), i < 10 ? 0xEE : Byte(buffer + i)) << i;
  EXPECT_TRUE(TakeSink().empty());
}

// A model of the ring's promise: what a consumer takes is exactly the bytes committed, in order, and
// one take may run into the overhang. The producer writes a running counter; every byte taken is
// checked, and after each commit the overhang holds the ring's first bytes wherever they are data.
TEST_F(RingTest, RandomTrafficAgreesWithAHostModel) {
  for (const uint32_t seed : {1u, 7u, 42u, 1234u}) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    const int32_t size = 64 + int32_t(rng() % 200), overhang = int32_t(rng() % 40);
    const uint32_t buffer = Alloc(uint32_t(size + overhang));
    const uint32_t r = Open(buffer, size, overhang);
    uint8_t next_written = 0, next_read = 0;
    int32_t data = 0;
    for (int step = 0; step < 400; ++step) {
      if (rng() % 2 == 0) {  // produce: take, write, commit a front part, give back the rest
        const auto region = Take(r, 0, int32_t(rng() % 80));
        const int32_t used = region.second == 0 ? 0 : int32_t(rng() % uint32_t(region.second + 1));
        for (int32_t i = 0; i < used; ++i) rex::Store8(base(), region.first + uint32_t(i), next_written++);
        Commit(r, 1, region.first, used);
        GiveBack(r, 0, region.first + uint32_t(used), region.second - used);
        data += used;
        const int32_t read_pos = Field(r, ring::kReadPos);
        for (int32_t k = 0; k < data; ++k) {  // every data byte below the overhang is mirrored
          const int32_t off = (read_pos + k) % size;
          if (off < overhang) { ASSERT_EQ(Byte(buffer + uint32_t(off)), Byte(buffer + uint32_t(size + off))) << off; }
        }
      } else {  // consume: take, check, release a front part, give back the rest
        const auto region = Take(r, 1, int32_t(rng() % 80));
        const int32_t used = region.second == 0 ? 0 : int32_t(rng() % uint32_t(region.second + 1));
        for (int32_t i = 0; i < region.second; ++i) {
          ASSERT_EQ(Byte(region.first + uint32_t(i)), uint8_t(next_read + i)) << "step " << step;
        }
        ASSERT_LE(region.first + uint32_t(region.second), buffer + uint32_t(size + overhang));
        next_read = uint8_t(next_read + used);
        Commit(r, 0, region.first, used);
        GiveBack(r, 1, region.first + uint32_t(used), region.second - used);
        data -= used;
      }
      ASSERT_EQ(Query(r, 1), data);
      ASSERT_EQ(Query(r, 0), size - data);
    }
    EXPECT_TRUE(TakeEvents().empty());
  }
  EXPECT_TRUE(TakeSink().empty());
}

TEST_F(RingTest, RefusedRegionsAndSidesRaiseTheEventAndChangeNothing) {
  const uint32_t buffer = Alloc(1036);
  const uint32_t r = Recorded(buffer, 1000, 36);
  const auto region = Take(r, 0, 100);
  // Giving back the first half of the take does not end at the offset.
  GiveBack(r, 0, region.first, 50);
  EXPECT_EQ(TakeEvents(), (std::vector<std::pair<uint32_t, int32_t>>{{0x77, -3}}));
  EXPECT_EQ(Field(r, ring::kWritePos), 100);
  EXPECT_EQ(Query(r, 0), 900);

  // A region outside the buffer and its overhang, or not the front of what was handed out.
  const uint32_t foreign = Alloc(64);
  for (auto [pointer, length] : {std::pair<uint32_t, int32_t>{foreign, 10}, {buffer + 1030, 10}, {buffer + 5, 10},
                                 {region.first, 101}}) {
    const uint32_t rr = NewRegion(pointer, length);
    Op(r, driver::kCommit, {1, rr});
    EXPECT_EQ(RegionAt(rr), (std::pair<uint32_t, int32_t>{0, 0}));
    EXPECT_EQ(TakeEvents().size(), 1u);
  }
  EXPECT_EQ(Query(r, 1), 0);
  // A region held across a reset is refused too: the ring no longer accounts for it.
  Op(r, driver::kReset, {});
  Commit(r, 1, region.first, region.second);
  EXPECT_EQ(TakeEvents().size(), 1u);
  EXPECT_EQ(Query(r, 1), 0);
  EXPECT_EQ(Query(r, 0), 1000);

  // Side 2 of every operation.
  const uint32_t out = NewRegion(buffer, 5);
  Op(r, driver::kTake, {2, 10, out});
  EXPECT_EQ(RegionAt(out), (std::pair<uint32_t, int32_t>{0, 0}));
  GiveBack(r, 2, buffer, 5);
  Commit(r, 2, buffer, 5);
  EXPECT_EQ(Query(r, 2), 0);
  EXPECT_EQ(Peek(r, 2, 5), (std::pair<uint32_t, int32_t>{0, 0}));
  EXPECT_EQ(TakeEvents().size(), 5u);
  EXPECT_TRUE(TakeSink().empty());

  // The default event reports its notice.
  const uint32_t plain = Open(Alloc(16), 16, 0);
  Query(plain, 2);
  EXPECT_EQ(TakeSink(), std::vector{TextAt(addr::kTextRingEventSide)});
}

TEST_F(RingTest, NullClosedAndEmptyRingsGiveOneNoticeEach) {
  const uint32_t out = NewRegion(0x1234, 5);
  EXPECT_EQ(Run(addr::kSndARingQuery, {0, 1}), 0u);
  Run(addr::kSndARingTake, {0, 1, 10, out});
  EXPECT_EQ(RegionAt(out), (std::pair<uint32_t, int32_t>{0x1234, 5}));
  EXPECT_EQ(Run(addr::kSndARingGetSize, {0}), 0u);
  const uint32_t zero = Open(Alloc(16), 0, 0);
  Run(addr::kSndARingTake, {zero, 0, 10, out});
  Run(addr::kSndARingGiveBack, {zero, 0, NewRegion(0x1000, 4)});
  EXPECT_EQ(Run(addr::kSndARingQuery, {zero, 0}), 0u);
  Run(addr::kSndARingClose, {zero});
  EXPECT_EQ(Run(addr::kSndARingPeek, {zero, 0, 1, Alloc(4)}), 0u);
  EXPECT_EQ(TakeSink(), (std::vector<std::string>{
                            "ring buffer query: null handle", "ring buffer take: null handle",
                            "ring buffer get size: null handle", "ring buffer take: ring of size zero",
                            "ring buffer give back: ring of size zero", "ring buffer peek: handle not open"}));
}

TEST_F(RingTest, PeekTellsWhetherOneTakeGivesTheWantedBytes) {
  const uint32_t r = Open(Alloc(110), 100, 10);
  MoveTo(r, 95);
  const auto free = Take(r, 0, 30);
  Commit(r, 1, free.first, free.second);
  ASSERT_EQ(Query(r, 1), 15);  // 5 before the end, 10 in the overhang
  EXPECT_EQ(Peek(r, 1, 15), (std::pair<uint32_t, int32_t>{1, 15}));
  EXPECT_EQ(Peek(r, 1, 16), (std::pair<uint32_t, int32_t>{0, 15}));
  EXPECT_EQ(Peek(r, 1, 3), (std::pair<uint32_t, int32_t>{1, 3}));
  EXPECT_EQ(Peek(r, 0, 100), (std::pair<uint32_t, int32_t>{0, 85}));
}

TEST_F(RingTest, ThePoolHolds384RingsAndReusesTheFirstClosedOne) {
  std::vector<uint32_t> rings;
  for (uint32_t i = 0; i < ring::kCount; ++i) rings.push_back(Open(Alloc(16), 16, 0));
  EXPECT_EQ(rings.front(), addr::kRings);
  EXPECT_NE(rings.back(), 0u);
  EXPECT_EQ(Open(Alloc(16), 16, 0), 0u);
  Op(rings[7], driver::kClose, {});
  EXPECT_EQ(Open(Alloc(16), 16, 0), rings[7]);
  EXPECT_EQ(TextAt(Op(rings[7], driver::kName, {})), "ring buffer");
  EXPECT_TRUE(TakeSink().empty());
}

TEST_F(RingTest, ModuleStopsWithoutAStartAreRefused) {
  const uint32_t r = Open(Alloc(16), 16, 0);
  Run(addr::kSndARingModuleStart);
  Run(addr::kSndARingModuleStop);
  EXPECT_EQ(Load32(base(), r + stream_handle::kOpen), 1u) << "the fixture's start still holds the pool";
  Run(addr::kSndARingModuleStop);
  EXPECT_EQ(Load32(base(), r + stream_handle::kOpen), 0u) << "the last stop clears the pool";
  Run(addr::kSndARingModuleStop);  // one more: refused, the count stays at 0
  EXPECT_EQ(Load32(base(), addr::kRingStarts), 0u);
  Run(addr::kSndARingModuleStart);  // the fixture's stop pairs with this
  EXPECT_EQ(Load32(base(), addr::kRingStarts), 1u);
  EXPECT_EQ(Load32(base(), ap::kSubsysStarts), 3u) << "the refused stop dropped no lock reference";
}

TEST_F(RingTest, RegionSplitsAtALimit) {
  struct Case {
    int32_t limit;
    std::pair<uint32_t, int32_t> first, rest;
  } cases[] = {
      {0, {0x1000, 0}, {0x1000, 40}},
      {15, {0x1000, 15}, {0x100F, 25}},
      {40, {0x1000, 40}, {0, 0}},
      {99, {0x1000, 40}, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    const uint32_t in = NewRegion(0x1000, 40), first = NewRegion(), rest = NewRegion();
    Run(addr::kSndARingRegion, {in, uint32_t(c.limit), first, rest});
    EXPECT_EQ(RegionAt(first), c.first);
    EXPECT_EQ(RegionAt(rest), c.rest);
    Run(addr::kSndARingRegion, {in, uint32_t(c.limit), in, rest});  // the output may be the input
    EXPECT_EQ(RegionAt(in), c.first);
  }
}

}  // namespace
}  // namespace game::audio_a_core::testing
