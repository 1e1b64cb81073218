// The sprite-slot, selection and display-list hooks: the slot operations they ask for, in order.
#include "game/bridges/addresses.h"
#include "game/emu_hooks/addresses.h"
#include "game/hud/addresses.h"
#include "game/screens/addresses.h"
#include "game/shell/addresses.h"
#include "game/shell/shell_layout.h"
#include "game/sound/addresses.h"
#include "game/text_draw/addresses.h"
#include "game/resources/testing/hooks_fixture.h"

namespace game::resources {
namespace {

using testing::Calls;
using testing::HookCase;

// Fixture for table-driven hook tests. SetUp replaces the slot operations and mode queries with
// recorders that log to calls_, and each HookCase states the starting state and the exact ordered
// log the hook must produce. The small builders below assemble long expected logs from parts.
class SlotHooksTest : public testing::HooksTest {
 protected:
  void SetUp() override {
    HooksTest::SetUp();
    Note("Show", addr::kSpriteSlotShow, 4);
    Note("Reset", addr::kSpriteSlotReset, 1);
    Note("Pair", addr::kSpriteSlotSetPair, 3);
    Note("Image", addr::kSpriteSlotSetImage, 3);
    Note("ResetAll", addr::kSpriteSlotResetAll, 0);
    Note("GetMode", eh::kGetMode, 0);
    Note("ModeIsTwo", eh::kModeIsTwo, 0);
    Note("ModeFlagC", eh::kModeFlagC, 0);
    Note("Forward", eh::kModeForwardToScreen, 1);
    Note("ShowOnce", eh::kSpriteShowOnce, 1);
    Note("DispatchQuery", eh::kModeDispatchQuery, 1);
    Note("SettingIsZero", hud::addr::kOptionsSettingIsZero, 0);
    Note("TaskValue", hud::addr::kGlobalTaskSetValue, 1);
    Note("StoreResult", hud::addr::kRecordsReadBackRanking, 0);
    Note("ReadMode", bridges::addr::kEmuReadMode501460, 0);
    Note("SceneIsOne", screens::addr::kScreenManagerSceneIsOne, 0);
    Note("StreamStop", sound::addr::kSoundStreamStop, 1);
    Note("Compact", text_draw::addr::kSpriteKeyGroupRemove, 1);
    Note("CompactBoth", text_draw::addr::kSpriteKeyGroupsRemoveBoth, 0);
    // The marker table holds slot numbers, here 230, 231, 232 repeating. A hook must reset one
    // slot per entry, repeats included, and not once per distinct slot.
    for (uint32_t i = 0; i < kMarkerSlotCount; ++i) LayWords(addr::kMarkerSlots + 4 * i, {230 + i % 3});
    // Digit d maps to image 0x1000 + d, so the image number in a log tells which digit was looked
    // up.
    for (uint32_t d = 0; d < 10; ++d) LayWords(addr::kDigitImagesD + 4 * d, {0x1000 + d});
  }
  // Spells the expected log for a run of resets; the order of the list is the order required of
  // the hook.
  static Calls Resets(std::initializer_list<int> slots) {
    Calls out;
    for (int s : slots) out.push_back("Reset(" + std::to_string(s) + ")");
    return out;
  }
  // Concatenates logs in argument order, so fixed calls can stand before or after a run of resets.
  static Calls Join(std::initializer_list<Calls> parts) {
    Calls out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  }
  // Repeats the formula that SetUp uses to fill the marker table; the two must be changed
  // together.
  static Calls MarkerResets() {
    Calls out;
    for (uint32_t i = 0; i < kMarkerSlotCount; ++i) out.push_back("Reset(" + std::to_string(230 + i % 3) + ")");
    return out;
  }
};

// Some cases come in groups that pin a choice. Slot 170 is shown only if ModeIsTwo answers 0 and
// the mode is not 4, and a yes from ModeIsTwo ends the hook before GetMode. R3 = 4 shows 166 and
// leaves R3 at 0, while 5 shows 167 and leaves 1. The score-slot hook sets kEventFlagC to 1 when
// the word at 0x501398 is nonzero, here 3, and otherwise clears a flag that was 1.
TEST_F(SlotHooksTest, SlotFamily) {
  // Columns: name, hook, registers in, emulated memory as address, value and size, callee answers,
  // flags before, return value, registers after, calls, flags after. For "hide 166", R29 = 0x3000
  // points at a word 0x44, which must end in R4 before slots 166 and 167 are reset. "Return then
  // reset" has EmuReturn ahead of Reset(107), so that order is part of what is checked.
  const HookCase cases[] = {
      {"event pair", addr::kHookShowEventPair, {}, {}, {}, {{hook_flags::kEventRequest, 0}}, 4, {{4, 1}},
       {"Show(1,131072,7,0)", "Show(2,131072,8,0)"}, {{hook_flags::kEventRequest, 1}}},
      {"stage slots", addr::kHookStageSlots, {}, {}, {}, {}, 8, {{16, 0x1002000}},
       Join({{"Show(1,131072,7,0)", "Show(4,131072,7,0)"}, Resets({58, 59, 64})}), {}},
      {"slots 60 61", addr::kHookShowSlots6061, {}, {}, {}, {}, 0, {},
       {"Show(60,131072,7,1)", "Show(61,65536,7,0)", "EmuReturn()"}, {}},
      {"panel slots", addr::kHookResetPanelSlots, {}, {}, {{"ReadMode", 2}}, {{hook_flags::kEventValue, 0xFFFFFFFF}}, 4, {{16, 0}},
       Join({Resets({71, 78, 79, 74, 75, 65}), {"ReadMode()", "TaskValue(5)"}}), {{hook_flags::kEventValue, 2}}},
      {"slot 65", addr::kHookShowSlot65, {}, {}, {}, {}, 4, {}, {"Show(65,131072,1,1)", "Pair(65,20,-1)"}, {}},
      {"slot 170 shown", addr::kHookShowSlot170, {}, {}, {{"GetMode", 3}}, {}, 0, {},
       {"ModeIsTwo()", "GetMode()", "Show(170,131072,7,0)", "EmuReturn()"}, {}},
      {"slot 170 mode 4", addr::kHookShowSlot170, {}, {}, {{"GetMode", 4}}, {}, 0, {}, {"ModeIsTwo()", "GetMode()", "EmuReturn()"}, {}},
      {"slot 170 mode 2", addr::kHookShowSlot170, {}, {}, {{"ModeIsTwo", 1}}, {}, 0, {}, {"ModeIsTwo()", "EmuReturn()"}, {}},
      {"slot 116 zero", addr::kHookShowSlot116, {}, {}, {{"SettingIsZero", 1}}, {}, 4, {},
       {"Show(116,131072,7,0)", "SettingIsZero()", "Image(116,1442831,4194304)"}, {}},
      {"slot 116", addr::kHookShowSlot116, {}, {}, {}, {}, 4, {},
       {"Show(116,131072,7,0)", "SettingIsZero()", "Image(116,1442459,4194304)"}, {}},
      {"toggle 4 shows 166", addr::kHookToggleSlots166, {{3, 4}}, {}, {}, {}, 4, {{3, 0}},
       {"Show(166,65536,7,0)", "Reset(167)"}, {}},
      {"toggle 5 shows 167", addr::kHookToggleSlots166, {{3, 5}}, {}, {}, {}, 4, {{3, 1}},
       {"Show(167,65536,7,0)", "Reset(166)"}, {}},
      {"hide 166", addr::kHookHideSlots166, {{29, 0x3000}}, {{0x3000, 0x44, 4}}, {}, {}, 4, {{4, 0x44}},
       {"BusRead32(3000)", "Reset(166)", "Reset(167)"}, {}},
      {"mode two slots", addr::kHookModeTwoSlots, {}, {}, {{"ModeIsTwo", 1}}, {}, 4, {{3, 9}},
       Join({{"ModeIsTwo()", "ShowOnce(197)", "ModeFlagC()", "Forward(8)"}, Resets({175, 171, 174, 172, 173})}), {}},
      {"mode two slots flag C", addr::kHookModeTwoSlots, {}, {}, {{"ModeIsTwo", 1}, {"ModeFlagC", 1}}, {}, 4, {},
       Join({{"ModeIsTwo()", "ShowOnce(197)", "ModeFlagC()"}, Resets({175, 171, 174, 172, 173})}), {}},
      {"other mode slots", addr::kHookModeTwoSlots, {}, {}, {}, {}, 4, {},
       Join({{"ModeIsTwo()", "Show(186,131072,7,0)"}, Resets({175, 171, 174, 172, 173})}), {}},
      {"score slots set", addr::kHookResetScoreSlots, {}, {{0x501398, 3, 4}}, {}, {}, 4, {{3, 29}},
       Join({Resets({177, 178, 180, 181, 182, 183, 184, 185, 179, 187, 188, 195}), {"BusRead32(501398)"}}),
       {{hook_flags::kEventFlagC, 1}}},
      {"score slots clear", addr::kHookResetScoreSlots, {}, {}, {}, {{hook_flags::kEventFlagC, 1}}, 4, {{3, 29}},
       Join({Resets({177, 178, 180, 181, 182, 183, 184, 185, 179, 187, 188, 195}), {"BusRead32(501398)"}}),
       {{hook_flags::kEventFlagC, 0}}},
      {"gauge A", addr::kHookGaugeResetA, {}, {}, {}, {}, 4, {{3, 5}},
       Join({{"Reset(219)", "Show(219,131072,7,0)", "Pair(219,27,26)"}, MarkerResets()}), {}},
      {"gauge B", addr::kHookGaugeResetB, {}, {}, {}, {}, 4, {{3, 7}},
       Join({{"Reset(219)", "Show(219,131072,7,0)", "Pair(219,410,409)"}, MarkerResets()}), {}},
      {"stage end", addr::kHookStageEnd, {}, {}, {}, {{hook_flags::kEventRequest, 1}}, 4, {{3, 8}},
       Join({Resets({210, 211, 212, 213, 214, 215, 216, 217, 218, 219}), {"StreamStop(0)", "StoreResult()"}}),
       {{hook_flags::kEventRequest, 0}}},
      {"slots 98", addr::kHookShowSlots98, {}, {}, {}, {}, 0, {},
       {"DispatchQuery(0)", "Show(98,131072,7,0)", "Image(98,1442437,4194304)", "Show(114,131072,7,0)",
        "Image(114,1442453,4194304)", "EmuReturn()"}, {}},
      {"slots 98 refused", addr::kHookShowSlots98, {}, {}, {{"DispatchQuery", 1}}, {}, 0, {}, {"DispatchQuery(0)", "EmuReturn()"}, {}},
      {"return then reset", addr::kHookReturnReset107, {}, {}, {}, {}, 0, {}, {"EmuReturn()", "Reset(107)"}, {}},
  };
  for (const auto& c : cases) Run(c);
}

TEST_F(SlotHooksTest, SelectionFamily) {
  // The pair hook turns index 3 into 562 + 2 * 3 = 568 and 569. R5 = 0x100 acts as index 0, so
  // that upper bit is ignored, and index 7 gives the mixed pair 562 and 569. The time gauge
  // changes images between 59 and 60 and does nothing but load R3 at 300. Level 12 is held to 9,
  // hence image 0x1009, which is 4105. Outside scene 1 the pair and digit hooks only return.
  const HookCase cases[] = {
      {"pair outside scene 1", addr::kHookSelectionPair, {{5, 2}}, {}, {}, {}, 0, {}, {"SceneIsOne()", "EmuReturn()"}, {}},
      {"pair 0", addr::kHookSelectionPair, {{5, 0x100}}, {}, {{"SceneIsOne", 1}}, {}, 0, {},
       {"SceneIsOne()", "Pair(3,562,563)", "EmuReturn()"}, {}},
      {"pair 3", addr::kHookSelectionPair, {{5, 3}}, {}, {{"SceneIsOne", 1}}, {}, 0, {},
       {"SceneIsOne()", "Pair(3,568,569)", "EmuReturn()"}, {}},
      {"pair 7", addr::kHookSelectionPair, {{5, 7}}, {}, {{"SceneIsOne", 1}}, {}, 0, {},
       {"SceneIsOne()", "Pair(3,562,569)", "EmuReturn()"}, {}},
      {"gauge 59", addr::kHookTimeGauge, {}, {{0x5010A8, 59, 4}}, {}, {}, 8, {{3, 59}},
       {"Show(64,131072,7,0)", "Pair(64,27,26)"}, {}},
      {"gauge 60", addr::kHookTimeGauge, {}, {{0x5010A8, 60, 4}}, {}, {}, 8, {{3, 60}},
       {"Show(64,131072,7,0)", "Pair(64,22,21)"}, {}},
      {"gauge 300", addr::kHookTimeGauge, {}, {{0x5010A8, 300, 4}}, {}, {}, 8, {{3, 300}}, {}, {}},
      {"digit 12 shows 9", addr::kHookLevelDigit, {}, {{0x540001, 12, 1}}, {{"SceneIsOne", 1}}, {}, 0, {},
       {"SceneIsOne()", "Show(58,131072,7,0)", "Show(59,131072,7,0)", "Image(59,4105,4194304)", "Reset(1)", "EmuReturn()"},
       {}},
      {"digit outside scene 1", addr::kHookLevelDigit, {}, {{0x540001, 3, 1}}, {}, {}, 0, {}, {"SceneIsOne()", "EmuReturn()"}, {}},
  };
  for (const auto& c : cases) Run(c);
}

TEST_F(SlotHooksTest, DisplayListFamily) {
  // A and C remove group 0, B and D group 1, so the log alone cannot tell the hooks of a couple
  // apart; the address left in R11 does. For the full reset, both key groups are removed before
  // the slots are reset.
  const HookCase cases[] = {
      {"reset all", addr::kHookListsResetAll, {}, {}, {}, {}, 4, {{16, 0x1000000}}, {"CompactBoth()", "ResetAll()"}, {}},
      {"A", addr::kHookListCompactA, {}, {}, {}, {}, 8, {{11, 0x1000000}}, {"Compact(0)"}, {}},
      {"B", addr::kHookListCompactB, {}, {}, {}, {}, 8, {{11, 0x1004000}}, {"Compact(1)"}, {}},
      {"C", addr::kHookListCompactC, {}, {}, {}, {}, 8, {{11, 0x1002000}}, {"Compact(0)"}, {}},
      {"D", addr::kHookListCompactD, {}, {}, {}, {}, 8, {{11, 0x1006000}}, {"Compact(1)"}, {}},
  };
  for (const auto& c : cases) Run(c);
}

// Runs the stage-end hook with the real ranking read-back behind it, following one entry from
// emulated backup memory into the options record.
TEST_F(SlotHooksTest, StageEndReadsTheRankingEntryBackIntoTheProfileOnlyInModeZeroAtEntryEnd) {
  // SetUp put a recorder here; without removing it the hook would only log "StoreResult()" and the
  // table would stay empty.
  Unfake(hud::addr::kRecordsReadBackRanking);
  const uint32_t readers[2] = {machine::addr::kWorkRamRead8, machine::addr::kWorkRamRead16};
  for (uint32_t k = 0; k < 2; ++k) {
    // Stands in for the bus readers: R4 is the emulated address, R3 the guest address that
    // receives the value, and the width is 1 << k, one byte for k = 0 and two for k = 1. k is
    // captured by value because both handlers outlive the loop.
    FakeAt(readers[k]).Does([this, k](PPCContext& c, uint8_t* b) {
      const uint32_t v = Emulated(uint32_t(c.r4), 1u << k);
      if (k == 0) rex::Store8(b, uint32_t(c.r3), uint8_t(v));
      if (k == 1) rex::Store16(b, uint32_t(c.r3), uint16_t(v));
    });
  }
  Note("GetMode", eh::kGetMode, 0);
  Note("LowParam", eh::kModeLowParamByte, 0);
  Note("SavePending", screens::addr::kSetProfileSavePending, 1);
  constexpr uint32_t kArea0Entry0 = 0x1D00360;  // backup memory: the ranking area of course 0
  // Where the entry must arrive: the first word of the records table in options record 0.
  const uint32_t table = shell::addr::kOptionsRecord0Data + shell::options_record::kRecordsTable;
  // Only mode 0 with 0x0100 is read back. 0x0001 has a single bit set too, but in the other byte,
  // so the two halves of the word are not interchangeable.
  const struct {
    uint32_t mode, word;
    bool read;
  } cases[] = {{0, 0x0100, true}, {0, 0x0001, false}, {1, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.mode << " " << c.word);
    // The first case leaves 0x12345678 in the table; without this wipe the later cases would find
    // it and look as if they had read the entry.
    rex::FillGuest(base(), table, 0, shell::options_record::kRecordsTableSize);
    memory_.clear();
    calls_.clear();
    PutEmulated(0x501460, 0, 1);
    PutEmulated(0x501A80, c.word, 2);
    // Present in every case, so a table word of 0 means that the hook declined to read and not
    // that there was nothing to read.
    PutEmulated(kArea0Entry0, 0x12345678, 4);
    answers_["GetMode"] = c.mode;
    EXPECT_EQ(Hook(addr::kHookStageEnd), 4);
    EXPECT_EQ(rex::Load32(base(), table), c.read ? 0x12345678u : 0u);
    // Counts one entry instead of comparing the whole log, which also holds the slot resets and
    // mode queries. The save request must accompany a read-back and be absent without one.
    EXPECT_EQ(std::count(calls_.begin(), calls_.end(), "SavePending(1)"), c.read ? 1 : 0);
  }
}

}  // namespace
}  // namespace game::resources
