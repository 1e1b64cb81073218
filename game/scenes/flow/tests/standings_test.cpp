// The standings overlay: entrants sorted by the emulated order bytes, absent ones and slots of 8
// or more skipped, each line in its slot's colour; its gates stop it before any further read.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "game/graphics/addresses.h"
#include "game/graphics/text_layout.h"
#include "game/scenes/race_link_layout.h"
#include "scenes_test.h"

namespace game::scenes {
namespace {

// Runs the real overlay drawing with its text output caught in lines_ and its work-RAM reads in
// reads_. SetUp leaves the gates open, so a test adds just its entrants and the machine count.
class StandingsTest : public testing::ScenesTest {
 protected:
  void SetUp() override {
    ScenesTest::SetUp();
    LogAll({{"TextDrawRecordInit", gfx::kTextDrawRecordInit, 1},
            {"FontRefInit", gfx::kFontRefInit, 1},
            {"FontRefBind", gfx::kFontRefBind, 2}});
    // Takes the record from r3, the format from r4, the number from r5 and the name from r6. The
    // colour is copied at the moment of the call, giving lines such as "2 p1 41,121,255,255".
    FakeAt(gfx::kTextPrintfDefault).Does([this](PPCContext& c, uint8_t* b) {
      const uint8_t* colour = rex::HostPtr(b, uint32_t(c.r3) + graphics::text_record::kTextColour);
      lines_.push_back(std::to_string(c.r5) + " " + rex::LoadString(b, uint32_t(c.r6)) + " " +
                       std::to_string(colour[0]) + "," + std::to_string(colour[1]) + "," + std::to_string(colour[2]) +
                       "," + std::to_string(colour[3]));
      EXPECT_EQ(uint32_t(c.r4), scenes::addr::kStandingsFormat);
      EXPECT_EQ(rex::Load32(b, uint32_t(c.r3) + graphics::text_record::kLayer), 7u);
    });
    // Work-RAM reads, counted: the real store answers.
    for (uint32_t at : {mc::kWorkRamPeek8, mc::kWorkRamPeek32}) {
      const uint32_t width = at == mc::kWorkRamPeek8 ? 1 : 4;
      // One entry is recorded per call, whatever its width, so reads_.size() counts reads and not
      // bytes.
      FakeAt(at).Does([this, width](PPCContext& c, uint8_t*) {
        reads_.push_back(uint32_t(c.r3));
        uint32_t v = 0;
        // Work RAM is little-endian here: the bytes 40 0C 54 00 give 0x00540C40. r3 is still the
        // address in this loop and is replaced afterwards.
        for (uint32_t i = 0; i < width; ++i) v |= uint32_t(Ram(uint32_t(c.r3) + i)[0]) << (8 * i);
        c.r3 = v;
      });
    }
    SetManager(screens::manager::kScreen, 22);
    SetManager(screens::manager::kScreenPhase, 1);
    Ram(0x5010A0)[0] = 22;
    std::memset(Ram(0x501854), 0, 4);
    const uint32_t order_at = 0x540C40;
    // Stores 0x540C40 low byte first as the block's address. Entrant writes its order bytes there,
    // so the two places must change together.
    for (int i = 0; i < 4; ++i) Ram(link_config::kFirstBlock)[i] = uint8_t(order_at >> (8 * i));
  }
  // Maps an emulated address to host memory: 0x5010A0 lies 0x10A0 bytes into the work RAM.
  // Addresses below 0x500000 would wrap round.
  uint8_t* Ram(uint32_t emulated) { return rex::HostPtr(base(), mc::kWorkRam + (emulated - 0x500000)); }
  void Entrant(uint32_t i, uint32_t slot, bool absent, uint8_t order) {
    // The table starts with a 4-byte count, then 40-byte records, so entrant 2 begins at +84.
    const uint32_t e = scenes::addr::kEntrantTable + 4 + 40 * i;
    rex::StoreString(base(), e + entrant_record::kName, "p" + std::to_string(i));
    rex::Store32(base(), e + entrant_record::kSlot, slot);
    rex::Store8(base(), e + entrant_record::kAbsent, absent ? 1 : 0);
    // The order byte is indexed by the record's position, not by its slot.
    Ram(0x540C40 + i)[0] = order;
  }
  std::vector<std::string> lines_;
  std::vector<uint32_t> reads_;
};

TEST_F(StandingsTest, LinesInOrderSkippingAbsentAndOutOfRangeSlots) {
  Entrant(0, 0, false, 3);
  Entrant(1, 1, false, 0);
  Entrant(2, 2, true, 1);   // absent: sorted, not drawn
  Entrant(3, 9, false, 2);  // slot 9: sorted, not drawn
  // Order 200 must come last, which shows that the bytes compare as unsigned; as a signed byte it
  // would be -56 and come first.
  Entrant(4, 7, false, 200);
  Entrant(5, 5, false, 4);
  Ram(link_config::kMachineCount)[0] = 6;
  Call(scenes::addr::kStandingsOverlayDraw);
  // The printed number is the slot plus one. By order the entrants run p1, p2, p3, p0, p5, p4, and
  // dropping p2 and p3 leaves these four.
  EXPECT_EQ(lines_, (std::vector<std::string>{"2 p1 41,121,255,255", "1 p0 255,0,0,255", "6 p5 255,128,206,255",
                                              "8 p4 255,124,0,255"}));
  const auto calls = TakeCalls();
  // Four lines but three calls: the record and font are prepared once for the whole overlay.
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[2].substr(0, 12), "FontRefBind(");
  EXPECT_EQ(calls[2].substr(calls[2].size() - 3), ",7)");
}

TEST_F(StandingsTest, EmulatedCountBeyondTheTableAndEqualOrders) {
  for (uint32_t i = 0; i < 8; ++i) Entrant(i, i, false, uint8_t(i < 2 ? 5 : 9 - i));
  Ram(link_config::kMachineCount)[0] = 40;  // the table holds eight
  Call(scenes::addr::kStandingsOverlayDraw);
  ASSERT_EQ(lines_.size(), 8u);
  EXPECT_EQ(lines_[0], "8 p7 255,124,0,255");  // order 2
  // p0, p1 and p4 share order 5: all drawn, in any order among themselves.
  std::vector<std::string> tied(lines_.begin() + 3, lines_.begin() + 6);
  std::sort(tied.begin(), tied.end());
  EXPECT_EQ(tied, (std::vector<std::string>{"1 p0 255,0,0,255", "2 p1 41,121,255,255", "5 p4 198,199,198,255"}));
  // One order read per table entry, although the range would also cover reads for all 40 claimed
  // machines.
  EXPECT_EQ(std::count_if(reads_.begin(), reads_.end(), [](uint32_t a) { return a >= 0x540C40 && a < 0x540C80; }), 8);
}

// The read count shows where drawing stopped: the screen and phase gates cost no work-RAM read,
// the state gate ends after one and the hide gate after two. Hide values 0x101 and 0x100 differ in
// bit 0 alone, so a nonzero word is not enough to hide the overlay.
TEST_F(StandingsTest, GatesDrawNothingAndReadNoFurther) {
  Entrant(0, 0, false, 0);
  Ram(link_config::kMachineCount)[0] = 1;
  struct Case {
    const char* name;
    int32_t screen, phase;
    uint8_t state;
    uint32_t hide;
    size_t reads;
  };
  for (const Case& c : std::vector<Case>{{"screen 21", 21, 1, 22, 0, 0},
                                          {"phase 2", 22, 2, 22, 0, 0},
                                          {"state 21", 22, 1, 21, 0, 1},
                                          {"hidden", 22, 1, 22, 0x101, 2},
                                          {"shown", 22, 1, 22, 0x100, 5}}) {
    SetManager(screens::manager::kScreen, c.screen);
    SetManager(screens::manager::kScreenPhase, c.phase);
    Ram(0x5010A0)[0] = c.state;
    for (int i = 0; i < 4; ++i) Ram(0x501854)[i] = uint8_t(c.hide >> (8 * i));
    // Both logs are emptied so that each case counts its own reads and lines.
    lines_.clear();
    reads_.clear();
    Call(scenes::addr::kStandingsOverlayDraw);
    EXPECT_EQ(reads_.size(), c.reads) << c.name;
    EXPECT_EQ(lines_.size(), c.reads == 5 ? 1u : 0u) << c.name;
  }
}

}  // namespace
}  // namespace game::scenes
