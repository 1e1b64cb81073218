// The play heads-up drawing as recorded draws: hint texts on injected element maps (slot 70 over
// 71, an element missing, group C without a user), the record boxes of modes 1 and 3 with their
// panels, strips and values, and every map released at the end.
#include <map>
#include <string>
#include <vector>

#include "game/assets/addresses.h"
#include "game/bridges/addresses.h"
#include "game/emu_hooks/addresses.h"
#include "game/graphics/addresses.h"
#include "game/graphics/text_layout.h"
#include "game/hud/addresses.h"
#include "game/hud/play_hud_layout.h"
#include "game/input/addresses.h"
#include "game/resources/addresses.h"
#include "game/services/addresses.h"
#include "game/shell/addresses.h"
#include "game/text_draw/addresses.h"
#include "game/top_level/addresses.h"
#include "guest/containers.h"
#include "rex/testing/guest_test.h"

namespace game::hud {
namespace {

// Runs the play task's draw with its inputs faked and checks the texts and quads it produces. A
// test fills slots_, layouts_, the best values and the mode, phase and user fields; Draw copies
// the phase and player into the task, clears the recordings and makes the call. The fakes answer
// from those fields at call time and record prints, quads and applied descriptors in call order.
// Draw also compares the heap's live blocks before and after, so a map left unreleased fails
// whichever test is running.
constexpr uint32_t kTask = addr::kPlayHudTask;

// A layout element to inject. The opacity ends up as the low byte of the text colour after scaling
// by 255 and truncating: 0.5 gives 127 (7F), 0.25 gives 63 (3F).
struct Element {
  uint32_t id;
  float x, y, opacity;
};

class PlayHudDrawTest : public rex::testing::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    heap_ = &UseFakeHeap(top_level::addr::kOperatorNew, top_level::addr::kOperatorDelete);
    // Must hold the last word Best can write: group 2, column 1 is at 960 + 40 * 5 + 4 = 1164.
    table_ = Alloc(1200);
    words_ = Alloc(16);
    rex::StoreF32(base(), assets::addr::kColourFactor, 255.0f);
    // The same hint in two forms: the draw picks "hi" while variant_ is 0 and "HI" when it is 1.
    LayString(0x82047618, "hi");
    LayString(0x8204761C, "HI");
    // Layout floats of the boxes: Y, X0-X2, the phase-3 columns, panel size, strip height, offsets.
    for (auto [at, v] : std::initializer_list<std::pair<uint32_t, float>>{
             {0x82047614, 400}, {0x82047610, 10}, {0x8204760C, 110}, {0x82047608, 210}, {0x82047604, 50},
             {0x82047600, 150}, {0x820475E0, 90}, {0x820475DC, 40}, {0x82046A70, 12}, {0x820475D8, 4},
             {0x820475D4, 80}, {0x820475D0, 20}}) {
      // For the first box at x 10, y 400 this puts label and time at x 10 + 4 = 14, a number at x
      // 10 + 80 = 90, and either value at y 400 + 20 = 420.
      rex::StoreF32(base(), at, v);
    }
    // Constructs a real map inside the descriptor, because the draw releases it at the end and the
    // heap check counts its blocks.
    FakeAt(assets::addr::kIdObjectDescInit).Does([](PPCContext& c, uint8_t* b) {
      std::memset(rex::HostPtr(b, uint32_t(c.r3)), 0, 124);
      guest::GuestMap(c, b, uint32_t(c.r3) + 112, 24).Construct();
    });
    FakeAt(gfx::kTextDrawRecordInit).Does([](PPCContext& c, uint8_t* b) { std::memset(rex::HostPtr(b, uint32_t(c.r3)), 0, 64); });
    FakeAt(gfx::kFontRefInit);
    FakeAt(gfx::kFontRefBind);
    FakeAt(gfx::kFontRefSelectVariant);
    FakeAt(gfx::kFontRefSetSize);
    FakeAt(services::addr::kTextVariantFlag).Does([this](PPCContext& c, uint8_t*) { c.r3 = variant_; });
    FakeAt(addr::kOptionsSettingIsZero).Returns(1);
    // Presence in slots_ is what counts, not the bool stored there: a slot set to false would
    // still read as on, so tests erase it instead.
    FakeAt(resources::addr::kSpriteSlotGetId).Does([this](PPCContext& c, uint8_t*) { c.r3 = slots_.count(uint32_t(c.r3)); });
    // Half the slot number tells which slot the value was read from: 35 means slot 70, 37 means
    // slot 74.
    FakeAt(resources::addr::kSpriteSlotGetFloat).Does([](PPCContext& c, uint8_t*) { c.f1 = double(c.r3) / 2; });
    // Stands in for the element lookup: records the descriptor's key, set and value, then fills
    // the caller's map with the elements the test gave that set. A set without a layout leaves the
    // map empty, which is how a missing element is produced.
    FakeAt(assets::addr::kIdObjectApplyDesc).Does([this](PPCContext& c, uint8_t* b) {
      const uint32_t desc = uint32_t(c.r3);
      applied_.push_back({rex::Load32(b, desc), rex::Load32(b, desc + 4), rex::LoadF32(b, desc + 16)});
      guest::GuestMap map(c, b, uint32_t(c.r4), 116);
      for (const Element& e : layouts_[rex::Load32(b, desc + 4)]) {
        const uint32_t node = map.InsertUnique(e.id).first;
        rex::StoreF32(b, node + 80, e.x);
        rex::StoreF32(b, node + 84, e.y);
        rex::StoreF32(b, node + 104, e.opacity);
      }
    });
    // Returns a marker, not a readable address. Str turns the range 0x1000 to 0x1FFF back into
    // "text" and the id, so ids must stay below 0x1000.
    FakeAt(text_draw::addr::kTextGet).Does([](PPCContext& c, uint8_t*) { c.r3 = 0x1000 + uint32_t(c.r3); });
    FakeAt(input::addr::kInputPlayerPad).Returns(2);
    // Answers for pad 2 alone, while Draw sets player 1, so passing the player number where the
    // pad number belongs would look like no user.
    FakeAt(services::addr::kUserSlotState).Does([this](PPCContext& c, uint8_t*) { c.r3 = uint32_t(c.r3) == 2 ? user_ : 0; });
    FakeAt(emu_hooks::addr::kGetMode).Does([this](PPCContext& c, uint8_t*) { c.r3 = mode_; });
    FakeAt(shell::addr::kOptionsRecordsTable).Returns(table_);
    FakeAt(shell::addr::kOptionsBestValues).Returns(words_);
    FakeAt(bridges::addr::kEmuReadMode501460).Does([this](PPCContext& c, uint8_t*) { c.r3 = group_; });
    // Writes the raw number behind a "T", so a test sees which value was chosen without depending
    // on time formatting.
    FakeAt(emu_hooks::addr::kFormatTimeMinSecHundredths).Does([](PPCContext& c, uint8_t* b) {
      guest::GuestString(c, b, uint32_t(c.r3)).Assign("T" + std::to_string(uint32_t(c.r4)));
    });
    FakeAt(gfx::kTextPrintfFlags).Does([this](PPCContext& c, uint8_t* b) {
      const uint32_t r = uint32_t(c.r3);
      // Three kinds of format are told apart: the plain one-text format gives the argument itself,
      // the number format gives "#" and the value, and anything else is taken as a text id used as
      // the format, as in "fmt250:hi".
      std::string arg = uint32_t(c.r5) == top_level::addr::kOneTextFormat ? Str(uint32_t(c.r6))
                        : uint32_t(c.r5) == addr::kNumberFormat      ? "#" + std::to_string(uint32_t(c.r6))
                                                                     : "fmt" + std::to_string(uint32_t(c.r5) - 0x1000) + ":" + Str(uint32_t(c.r6));
      char colour[16];
      std::snprintf(colour, sizeof colour, "%08X", rex::Load32(b, r + graphics::text_record::kTextColour));
      prints_.push_back(arg + " " + colour + " " + std::to_string(int(rex::LoadF32(b, r + graphics::text_record::kPenX))) + "," +
                        std::to_string(int(rex::LoadF32(b, r + graphics::text_record::kPenY))) + " f" + std::to_string(uint32_t(c.r4)));
    });
    FakeAt(gfx::kSpriteQueueDraw).Does([this](PPCContext& c, uint8_t* b) {
      const uint32_t rect = uint32_t(c.r4);
      char line[96];
      std::snprintf(line, sizeof line, "quad %08X %g,%g %gx%g", rex::Load32(b, uint32_t(c.r3) + graphics::text_record::kQuadColour),
                    rex::LoadF32(b, rect), rex::LoadF32(b, rect + 4), rex::LoadF32(b, rect + 8), rex::LoadF32(b, rect + 12));
      quads_.push_back(line);
    });
  }
  std::string Str(uint32_t at) {
    if (at == 0) return "(null)";
    if (at >= 0x1000 && at < 0x2000) return "text" + std::to_string(at - 0x1000);
    return reinterpret_cast<const char*>(rex::HostPtr(base(), at));
  }
  void Draw() {
    prints_.clear();
    quads_.clear();
    applied_.clear();
    rex::Store32(base(), kTask + play_hud::kPhase, phase_);
    rex::Store32(base(), kTask + play_hud::kPlayer, 1);
    // Counted just before the call, so blocks allocated by SetUp or the test do not matter.
    const size_t live = heap_->live_blocks().size();
    Call(addr::kPlayHudTaskDraw, {kTask});
    EXPECT_EQ(heap_->live_blocks().size(), live);  // both maps released
  }
  // Stores the value of group g (0 to 2), column c (0 or 1). Rows are 40 bytes with a group's two
  // columns adjacent, so group 1, column 1 is row 3, at 960 + 120 + 4 = 1084.
  void Best(uint32_t g, uint32_t c, uint32_t v) { rex::Store32(base(), table_ + 960 + 40 * (2 * g + c) + 4, v); }

  struct Applied {
    uint32_t key, set;
    float value;
    // Exact float comparison works here because halves of small integers are represented exactly.
    bool operator==(const Applied&) const = default;
  };
  rex::testing::FakeHeap* heap_ = nullptr;
  uint32_t table_ = 0, words_ = 0, variant_ = 0, user_ = 0, mode_ = 0, phase_ = 0, group_ = 0;
  std::map<uint32_t, bool> slots_;
  std::map<uint32_t, std::vector<Element>> layouts_;
  std::vector<std::string> prints_, quads_;
  std::vector<Applied> applied_;
};

TEST_F(PlayHudDrawTest, HintGroupsFollowTheirElements) {
  layouts_[805] = {{1032, 10, 20, 1.0f}, {1556, 30, 40, 0.5f}};  // 1054 missing
  layouts_[806] = {{1032, 99, 99, 1.0f}, {1054, 98, 98, 1.0f}, {1556, 97, 97, 1.0f}};
  layouts_[797] = {{1032, 300, 200, 0.25f}};
  slots_ = {{70, true}, {71, true}, {74, true}, {91, true}};
  Draw();
  EXPECT_EQ(prints_, (std::vector<std::string>{"hi 000000FF 10,20 f40", "hi 0000007F 30,40 f40",
                                               "fmt250:hi FFFFFF3F 300,200 f40"}));  // no user: no text 263
  // Slot 70 wins over 71, so set 806 is not applied. Slot 91 is on as well but causes no third
  // apply: the text 263 seen in the next draw shares the element from set 797.
  EXPECT_EQ(applied_, (std::vector<Applied>{{0x10003E, 805, 35.0f}, {0x10003E, 797, 37.0f}}));
  user_ = 1;
  variant_ = 1;
  // With 70 gone, 71 takes over and the hints come from set 806, whose three elements are all
  // present.
  slots_.erase(70);
  Draw();
  EXPECT_EQ(prints_, (std::vector<std::string>{"HI 000000FF 99,99 f40", "HI 000000FF 98,98 f40",
                                               "HI 000000FF 97,97 f40", "fmt250:HI FFFFFF3F 300,200 f40",
                                               "text263 FFFFFF3F 300,200 f40"}));  // 263 as an argument, never a format
  EXPECT_EQ(applied_.front().set, 806u);
  layouts_[797].clear();  // the element missing: nothing of groups B and C
  slots_ = {{74, true}, {91, true}};
  Draw();
  EXPECT_TRUE(prints_.empty());
  EXPECT_TRUE(quads_.empty());
}

TEST_F(PlayHudDrawTest, TimeBoxesShowTheSmallerBestTime) {
  mode_ = 1;
  phase_ = 1;
  // 0xFFFFFFFF sits in a different column in the first two groups, so both orders are tried. The
  // comparison has to be unsigned: read as signed it would be -1 and beat 5 and 3. When both
  // columns hold it, it is passed on as it is.
  Best(0, 0, 0xFFFFFFFF), Best(0, 1, 5);
  Best(1, 0, 3), Best(1, 1, 0xFFFFFFFF);
  Best(2, 0, 0xFFFFFFFF), Best(2, 1, 0xFFFFFFFF);
  Draw();
  EXPECT_EQ(prints_, (std::vector<std::string>{"text262 FFC600FF 14,401 f8", "T5 FFFFFFFF 14,420 f8",
                                               "text262 FFC600FF 114,401 f8", "T3 FFFFFFFF 114,420 f8",
                                               "text262 FFC600FF 214,401 f8", "T4294967295 FFFFFFFF 214,420 f8"}));
  // Two quads for each of the three boxes, panel first and strip second, so the strip lies over
  // the panel's top.
  ASSERT_EQ(quads_.size(), 6u);
  EXPECT_EQ(quads_[0], "quad 000000BF 10,400 90x40");  // the panel, alpha 191
  EXPECT_EQ(quads_[1], "quad 000000FF 10,400 90x12");  // the strip
  phase_ = 3;
  // Phase 3 shows two boxes, at x 50 and 150. With this answer they take groups 1 and 2; group 0
  // would have shown T5.
  group_ = 1;
  Draw();
  EXPECT_EQ(prints_[1], "T3 FFFFFFFF 54,420 f8");
  EXPECT_EQ(prints_[3], "T4294967295 FFFFFFFF 154,420 f8");
  for (uint32_t p : {0u, 2u, 4u, 5u}) {
    phase_ = p;
    Draw();
    EXPECT_TRUE(prints_.empty() && quads_.empty()) << "phase " << p;
  }
}

TEST_F(PlayHudDrawTest, NumberBoxesInModeThreePhaseOne) {
  // One word per box. The zero in the middle checks that 0 is printed as a number and not skipped.
  LayWords(words_, {7, 0, 123456});
  mode_ = 3;
  phase_ = 1;
  Draw();
  EXPECT_EQ(prints_, (std::vector<std::string>{"text262 FFC600FF 14,401 f8", "#7 FFFFFFFF 90,420 f2",
                                               "text262 FFC600FF 114,401 f8", "#0 FFFFFFFF 190,420 f2",
                                               "text262 FFC600FF 214,401 f8", "#123456 FFFFFFFF 290,420 f2"}));
  // Mode 3 has no boxes in phase 3, unlike mode 1, and the other modes listed have none even in
  // phase 1. No sprite slot is on, so hints cannot add prints either.
  for (auto [mode, phase] : {std::pair{3u, 3u}, std::pair{0u, 1u}, std::pair{2u, 1u}, std::pair{4u, 1u}, std::pair{6u, 1u}}) {
    mode_ = mode;
    phase_ = phase;
    Draw();
    EXPECT_TRUE(prints_.empty() && quads_.empty()) << "mode " << mode << " phase " << phase;
  }
}

}  // namespace
}  // namespace game::hud
