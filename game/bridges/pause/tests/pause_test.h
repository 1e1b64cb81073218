/*
 * Builds a pause controller in guest memory with its surroundings replaced, so a test can steer it
 * by answers and read back what it did. SetUp lays the texts, the work RAM and the options block,
 * installs the fakes by guest address, constructs the controller and then empties the log. Tests
 * move it on with Step() or with registry updates, and a logged call looks its answer up at that
 * moment, so a change to answers_ takes effect from the next call. Calls are collected in calls_,
 * and what was drawn in prints_ and sprites_.
 */
#pragma once
// The pause controller's fixture, on the real registry: every neighbour of the controller is a fake
// that logs "Name(arguments)" and answers from the test's table of answers (queries of a player or a
// pad answer -1 until a test says otherwise), texts are "T<id>" strings, and the emulated work RAM is
// a small block of guest memory.

#include <array>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "game/assets/addresses.h"
#include "game/assets/id_object_layout.h"
#include "game/bridges/addresses.h"
#include "game/bridges/pause_layout.h"
#include "game/emu_hooks/addresses.h"
#include "game/graphics/addresses.h"
#include "game/graphics/text_layout.h"
#include "game/hud/addresses.h"
#include "game/input/addresses.h"
#include "game/machine/addresses.h"
#include "game/resources/addresses.h"
#include "game/screens/addresses.h"
#include "game/services/addresses.h"
#include "game/shell/addresses.h"
#include "game/shell/front_layout.h"
#include "game/shell/shell_layout.h"
#include "game/sound/addresses.h"
#include "game/text_draw/addresses.h"
#include "game/top_level/testing/registry_fixture.h"
#include "guest/containers.h"

namespace game::bridges::testing {

// One routine that Log() replaces. The name is the spelling used in answers_ keys and in expected
// calls, and it may differ from the address constant, as SpriteSlotsVcall15Range does. Renaming it
// here means changing the tests' strings too, because a key that matches no name is ignored and
// the call answers 0.
struct Neighbour {
  const char* name;
  uint32_t address;
  // At most 4, because Log() reads r3 to r6; with 0 the logged line is the bare name without
  // brackets.
  int args;  // integer arguments logged
};

// The neighbours logged by name; those the registry provides are added by FakeRegistry().
inline const std::vector<Neighbour>& Neighbours() {
  static const std::vector<Neighbour> list = {
      {"PlayerVibrationStop", in::kPlayerVibrationStop, 2},
      {"PlayerPadSetFloat", in::kPlayerPadSetFloat, 2},
      {"InputPlayerPressedA", in::kInputPlayerPressedA, 0},
      {"InputPlayerPressedB", in::kInputPlayerPressedB, 0},
      {"InputPlayerEnabled", in::kInputPlayerEnabled, 1},
      {"InputPlayerPad", in::kInputPlayerPad, 1},
      {"PlayerPadConnected", in::kPlayerPadConnected, 1},
      {"InputPlayerPressing", in::kInputPlayerPressing, 2},
      {"InputPlayerHolding", in::kInputPlayerHolding, 1},
      {"InputEnablePlayers", in::kInputEnablePlayers, 1},
      {"InputActionConsume", in::kInputActionConsume, 2},
      {"UiSoundConfirm", in::kUiSoundConfirm, 0},
      {"UiSoundCancel", in::kUiSoundCancel, 0},
      {"SpriteSlotsVcall15Range", resources::addr::kSpriteSlotsSendWordUpper, 1},
      {"SpriteSlotGetId", resources::addr::kSpriteSlotGetId, 1},
      {"SpriteSlotQuery13", resources::addr::kSpriteSlotIsFinished, 1},
      {"SpriteSlotReset", resources::addr::kSpriteSlotReset, 1},
      {"SoundCategorySetPaused", sound::addr::kSoundCategorySetPaused, 2},
      {"SoundStreamSetPaused", sound::addr::kSoundStreamSetPaused, 2},
      {"MachineTaskSetPaused", tl::kMachineTaskSetPaused, 1},
      {"MachineTaskSetSuspended", tl::kMachineTaskSetSuspended, 1},
      {"MachineTaskResumeMarked", tl::kMachineTaskResumeMarked, 0},
      {"OverlayPostKind8", tl::kOverlayPostKind8, 1},
      {"MachineRestart", machine::addr::kMachineRestart, 0},
      {"ScreenManagerRequestScene", screens::addr::kScreenManagerRequestScene, 1},
      {"ScreenManagerRequestScreen", screens::addr::kScreenManagerRequestScreen, 1},
      {"GlobalTaskFD80Start", hud::addr::kGlobalTaskFD80Start, 3},
      {"GlobalTaskFD80Alive", hud::addr::kGlobalTaskFD80Alive, 0},
      {"GlobalTask1598Start", hud::addr::kGlobalTask1598Start, 3},
      {"GlobalTask1598Alive", hud::addr::kGlobalTask1598Alive, 0},
      {"SystemUiBusy", sv::kSystemUiBusy, 0},
      {"ActiveUserIndex", sv::kActiveUserIndex, 0},
      {"RequestAchievementsUi", sv::kRequestAchievementsUi, 0},
      {"SystemUiRequestIdle", sv::kSystemUiRequestIdle, 0},
      {"ContentTaskIdle", sv::kContentTaskIdle, 0},
      {"UserSigninFlagsIsOne", sv::kUserSigninFlagsIsOne, 1},
      {"UserContentPrivilegeCheck", sv::kUsersContentPrivilegeCheck, 0},
      {"OnlineServiceTaskStartWrite", sv::kStartLeaderboardWrite, 0},
      {"OnlineServiceTaskCancel", sv::kOnlineServiceTaskCancel, 0},
      {"OnlineServiceTaskPoll", sv::kOnlineServiceTaskPoll, 0},
      {"ActiveUserOnlineReady", sv::kActiveUserOnlineReady, 0},
      {"UserSlotState", sv::kUserSlotState, 2},
      {"ContentSaveStart", sv::kContentTaskSaveSlot, 4},
      {"ServicesByte20", sv::kTextVariantFlag, 0},
      {"OptionsContentTaskIdle", sh::kOptionsContentTaskIdle, 0},
      {"UiMenuOpen", sh::kUiMenuOpen, 1},
      {"UiMenuSetLayerAEnabled", sh::kUiMenuSetLayerAAnimated, 2},
      {"UiMenuSetLayerBEnabled", sh::kUiMenuSetLayerBAnimated, 2},
      {"UiMenuSetCaptionA", sh::kUiMenuSetCaptionA, 2},
      {"UiMenuSetCaptionB", sh::kUiMenuSetCaptionB, 2},
      {"UiMenuEndLayers", sh::kUiMenuEndLayers, 1},
      {"UiMenuLayersAlive", sh::kUiMenuLayersAlive, 1},
      {"UiMenuHandleInput", sh::kUiMenuHandleInput, 1},
      {"UiMenuOnConfirmDefault", sh::kUiMenuOnConfirmDefault, 1},
      {"UiMenuOnMoveDefault", sh::kUiMenuOnMoveDefault, 1},
      {"UiTransitionInit", sh::kUiTransitionInit, 1},
      {"UiTransitionSetParam48", sh::kUiTransitionSetParameter, 2},
      {"UiTransitionShow", sh::kUiTransitionShow, 2},
      {"UiTransitionHide", sh::kUiTransitionHide, 1},
      {"UiTransitionReset", sh::kUiTransitionReset, 1},
      {"UiTransitionUpdate", sh::kUiTransitionUpdate, 1},
      {"UiTransitionIsShown", sh::kUiTransitionIsShown, 1},
      {"UiTransitionIsIdle", sh::kUiTransitionIsIdle, 1},
      {"UiTransitionHoldStep", sh::kUiTransitionHoldStep, 1},
      {"UiLayerReset", sh::kUiLayerReset, 1},
      {"UiLayerEnd", sh::kUiLayerEnd, 1},
      {"UiLayerSetHighlight", sh::kUiLayerSetVisible, 2},
      {"ResultTaskInit", sh::kResultTaskInit, 1},
      {"ResultTaskFinish", sh::kResultTaskAskChoice, 2},
      {"ResultTaskGetResult", sh::kResultTaskGetResult, 1},
      {"GetMode", eh::kGetMode, 0},
      {"ModeFlagC", eh::kModeFlagC, 0},
      {"ModeSetFlagB", eh::kModeSetFlagB, 0},
      {"ModeConditionalUpdate", eh::kModeConditionalUpdate, 1},
      {"ModeForwardToScreen", eh::kModeForwardToScreen, 1},
      {"ModeFourInPhase", eh::kModeFourInPhase, 0},
      {"ModeRecordWordsDiffer", eh::kModeAuxPairDiffers, 0},
      {"SpriteBlockFlag", eh::kSpriteBlockFlag, 0},
      {"StateStreamReset", eh::kStateStreamReset, 1},
      {"StateStreamData", eh::kStateStreamData, 1},
      {"StateStreamSize", eh::kStateStreamSize, 1},
      {"EmuReadMode501460", addr::kEmuReadMode501460, 0},
      {"BridgeTestPhase21Or22", addr::kBridgeTestPhase21Or22, 0},
      {"BridgeTestPhase22Ready", addr::kBridgeTestPhase22Ready, 0},
      {"StateBlobSaveWanted", addr::kStateBlobSaveWanted, 0},
      {"StateBlobSave", addr::kStateBlobSave, 2},
      {"RewindAvailable", addr::kRewindAvailable, 0},
      {"RewindBrowseBegin", addr::kRewindBrowseBegin, 0},
      {"RewindBrowseEnd", addr::kRewindBrowseEnd, 0},
      {"RewindRequestStepBack", addr::kRewindRequestStepBack, 0},
      {"RewindRequestStepForward", addr::kRewindRequestStepForward, 0},
      {"RewindAtLatest", addr::kRewindAtLatest, 0},
      {"RewindUnlimited", addr::kRewindUnlimited, 0},
      {"RewindAllowanceShown", addr::kRewindAllowanceShown, 0},
      {"IdObjectQueueDestroy", assets::addr::kIdObjectQueueDestroy, 1},
      {"IdObjectVcall13", assets::addr::kIdObjectVcall13, 1},
  };
  return list;
}

// The controller sits at its fixed guest address, and its menu, dialog and layer are parts of it
// at fixed offsets, not separate allocations. A derived fixture can keep the real registry or
// script it with FakeRegistry().
class PauseTest : public top_level::testing::RegistryTest {
 protected:
  static constexpr uint32_t kC = addr::kPauseController;
  static constexpr uint32_t kMenu = kC + pause_controller::kMenu;
  static constexpr uint32_t kDialog = kC + pause_controller::kDialog;
  static constexpr uint32_t kLayer = kC + pause_controller::kLayer;

  void SetUp() override {
    RegistryTest::SetUp();
    // Each text gets a 16-byte slot, enough for the longest, T728 with its end byte, so text n
    // lies at texts_ + 16 * n.
    texts_ = Alloc(729 * 16);
    for (uint32_t id = 0; id < 729; ++id) LayString(texts_ + 16 * id, "T" + std::to_string(id));
    ram_ = Alloc(0x20000);
    // One block serves all the options: the auto-save word at 0, the best values at 0x10, the
    // mode's pair at 0x20 and the records table at 0x100. The furthest record word that the upload
    // cases lay, for course 2, is at 256 + 1004 + 160 = 1420, inside the 1536 bytes.
    options_ = Alloc(0x600);
    for (const Neighbour& n : Neighbours()) {
      // A fixture that wants the menu's real input step must not have it covered here. The virtual
      // call reaches the derived answer because SetUp runs on the finished object, not in a
      // constructor.
      if (RealMenuInput() && n.address == shell::addr::kUiMenuHandleInput) continue;
      Log(n.name, n.address, n.args);
    }
    // These answer with a player number, so the 0 of a missing entry would mean that player 0 is
    // pressing all the time.
    for (const char* who : {"InputPlayerPressedA", "InputPlayerPressedB", "InputPlayerPressing", "InputPlayerHolding"}) {
      answers_[who] = -1;
    }
    // Ids of 729 and above have no text and give address 0.
    FakeAt(text_draw::addr::kTextGet).Does([this](PPCContext& c, uint8_t*) {
      c.r3 = uint32_t(c.r3) < 729 ? texts_ + 16 * uint32_t(c.r3) : 0;
    });
    // The emulated memory is reached through this base, so SetPhase and SetResultWord write where
    // the controller looks.
    FakeAt(addr::kWorkRamBase).Does([this](PPCContext& c, uint8_t*) { c.r3 = ram_; });
    FakeAt(shell::addr::kOptionsAutoSaveWord).Returns(options_);
    FakeAt(shell::addr::kOptionsRecordsTable).Returns(options_ + 0x100);
    FakeAt(shell::addr::kOptionsBestValues).Returns(options_ + 0x10);
    FakeAt(emu_hooks::addr::kModeAuxPairAddress).Returns(options_ + 0x20);
    // r3 is left as it came, so the caller gets the address it passed in back as the result.
    FakeAt(emu_hooks::addr::kStateStreamInitWrite).Does([this](PPCContext&, uint8_t*) {
      calls_.push_back("StateStreamConstruct");
    });
    // The menu base's constructor: a registry object with the base class's table.
    FakeAt(shell::addr::kUiMenuConstruct).Does([this](PPCContext& c, uint8_t* b) {
      // Kept before the nested call, which uses r3 for its own argument and result, and put back
      // at the end because the caller expects its object returned. The real registry constructor
      // runs so that the menu can be listed as a child.
      const uint32_t menu = uint32_t(c.r3);
      rex::CallGuest(c, b, top_level::addr::kRegistryObjectConstruct, {menu});
      calls_.push_back("UiMenuConstruct");
      c.r3 = menu;
    });
    FakeAt(hud::addr::kUiMenuDestruct).Does([this](PPCContext&, uint8_t*) { calls_.push_back("UiMenuDestruct"); });
    // Replaces the logging fake set above, so it has to come after the loop: the poll also reports
    // through a byte in guest memory. The answer tells whether the upload has ended and
    // upload_success_ whether it worked; for address 0 no byte is written.
    FakeAt(services::addr::kOnlineServiceTaskPoll).Does([this](PPCContext& c, uint8_t* b) {
      calls_.push_back("OnlineServiceTaskPoll");
      if (uint32_t(c.r3) != 0) rex::Store8(b, uint32_t(c.r3), upload_success_);
      c.r3 = answers_["OnlineServiceTaskPoll"];
    });
    // This fake and the three after it are not logged, so they do not appear in an expected list
    // of calls.
    FakeAt(shell::addr::kUiMenuClose).Returns(1);
    FakeAt(shell::addr::kUiMenuNoOperation);
    FakeAt(shell::addr::kUiMenuOnCancelDefault);
    FakeAt(assets::addr::kEmptyDebugMessage);
    FakeDrawing();
    // Comes after the fakes, which construction may already call; the calls it made are then
    // dropped so that a test's log starts empty.
    Call(addr::kPauseControllerConstruct, {kC});
    calls_.clear();
  }

  // ---- drawing ----
  struct Print {
    uint32_t flags;
    // text is the format with its value filled in; the format is kept beside it so a test can
    // check which form was used.
    std::string format, text;
    uint32_t colour;
    float x, y;
    // -1 for a font reference that was never bound, -2 when the record has no reference.
    int32_t font;
  };
  // What is read from a queued description; the first two of its floats are taken as the position.
  struct Sprite {
    uint32_t key;
    float x, y;
    uint32_t colour, flags;
  };
  // Address 0 gives an empty string, and at most 256 characters are read, so text without an end
  // byte cannot run on through memory.
  std::string GuestText(uint32_t address) const {
    std::string out;
    for (uint32_t i = 0; address != 0 && i < 256; ++i) {
      const char ch = char(rex::Load8(base(), address + i));
      if (ch == 0) break;
      out.push_back(ch);
    }
    return out;
  }
  // Replaces the drawing layer down to the fields that a print needs. Font references and text
  // records keep their settings in guest memory, from where a later print collects them.
  void FakeDrawing() {
    FakeAt(gfx::kTextDrawRecordInit).Does([](PPCContext& c, uint8_t* b) { rex::FillGuest(b, uint32_t(c.r3), 0, graphics::text_record::kSize); });
    FakeAt(gfx::kFontRefInit).Does([](PPCContext& c, uint8_t* b) {
      rex::FillGuest(b, uint32_t(c.r3), 0, graphics::font_ref::kSize);
      // Marks the reference as unbound until the bind fake stores a number over it.
      rex::Store32(b, uint32_t(c.r3) + graphics::font_ref::kFontNumber, 0xFFFFFFFFu);
    });
    FakeAt(gfx::kFontRefBind).Does([](PPCContext& c, uint8_t* b) { rex::Store32(b, uint32_t(c.r3) + graphics::font_ref::kFontNumber, uint32_t(c.r4)); });
    FakeAt(gfx::kFontRefSelectVariant).Does([](PPCContext& c, uint8_t* b) { rex::Store32(b, uint32_t(c.r3) + graphics::font_ref::kVariant, uint32_t(c.r4)); });
    FakeAt(gfx::kFontRefSetSize).Does([](PPCContext& c, uint8_t* b) {
      rex::StoreF32(b, uint32_t(c.r3) + graphics::font_ref::kDisplayWidth, float(c.f1));
      rex::StoreF32(b, uint32_t(c.r3) + graphics::font_ref::kDisplayHeight, float(c.f2));
    });
    // The localised form gets one size in f1 and uses it for both width and height.
    FakeAt(gfx::kFontRefSetSizeLocalized).Does([](PPCContext& c, uint8_t* b) {
      rex::StoreF32(b, uint32_t(c.r3) + graphics::font_ref::kDisplayWidth, float(c.f1));
      rex::StoreF32(b, uint32_t(c.r3) + graphics::font_ref::kDisplayHeight, float(c.f1));
    });
    // Shared by the two print routines. With %d a value of 0xFFFFFFFF gives -1, with %s the value
    // is the address of a guest string, and another format gives a question mark, which shows up
    // in a comparison instead of passing unnoticed.
    const auto print = [this](PPCContext& c, uint8_t* b, uint32_t flags, uint32_t format, uint32_t value) {
      const uint32_t record = uint32_t(c.r3);
      Print p;
      p.flags = flags;
      p.format = GuestText(format);
      p.text = p.format == "%s" ? GuestText(value) : p.format == "%d" ? std::to_string(int32_t(value)) : "?";
      p.colour = rex::Load32(b, record + graphics::text_record::kTextColour);
      p.x = rex::LoadF32(b, record + graphics::text_record::kPenX);
      p.y = rex::LoadF32(b, record + graphics::text_record::kPenY);
      // The record holds the address of its font reference, or 0 for none, in which case nothing
      // may be read through it.
      const uint32_t font = rex::Load32(b, record + graphics::text_record::kFontRef);
      p.font = font ? int32_t(rex::Load32(b, font + graphics::font_ref::kFontNumber)) : -2;
      prints_.push_back(p);
    };
    // The lambda is captured by copy, because the fakes run after FakeDrawing() has returned. Here
    // the format is in r4 and the value in r5; the form with flags has them one register later.
    FakeAt(gfx::kTextPrintfDefault).Does([print](PPCContext& c, uint8_t* b) { print(c, b, 0, uint32_t(c.r4), uint32_t(c.r5)); });
    FakeAt(gfx::kTextPrintfFlags).Does([print](PPCContext& c, uint8_t* b) {
      print(c, b, uint32_t(c.r4), uint32_t(c.r5), uint32_t(c.r6));
    });
    // A text measures 100 wide and text_height_ high whatever its content, so a test chooses the
    // height that the layout has to deal with.
    FakeAt(gfx::kTextMeasure).Does([this](PPCContext& c, uint8_t* b) {
      rex::StoreF32(b, uint32_t(c.r3), 100.0f);
      rex::StoreF32(b, uint32_t(c.r3) + 4, text_height_);
    });
    // The box's four floats are kept for the test, and the first two become the pen position that
    // a print records.
    FakeAt(gfx::kTextRecordSetPosition).Does([this](PPCContext& c, uint8_t* b) {
      for (uint32_t k = 0; k < 4; ++k) box_[k] = rex::LoadF32(b, uint32_t(c.r4) + 4 * k);
      rex::StoreF32(b, uint32_t(c.r3) + graphics::text_record::kPenX, box_[0]);
      rex::StoreF32(b, uint32_t(c.r3) + graphics::text_record::kPenY, box_[1]);
    });
    // Transitions place their elements at the test's points.
    FakeAt(shell::addr::kUiTransitionRefresh).Does([this](PPCContext& c, uint8_t* b) {
      // r5 is the element's key. One without an entry in points_ answers 0 and leaves the caller's
      // three floats as they were.
      auto it = points_.find(uint32_t(c.r5));
      if (it == points_.end()) {
        c.r3 = 0;
        return;
      }
      for (uint32_t k = 0; k < 3; ++k) rex::StoreF32(b, uint32_t(c.r4) + 4 * k, it->second[k]);
      c.r3 = 1;
    });
    FakeAt(assets::addr::kIdObjectDescInit).Does([](PPCContext& c, uint8_t* b) {
      const uint32_t desc = uint32_t(c.r3);
      // The fill comes first, as it would wipe a map already built inside the description.
      rex::FillGuest(b, desc, 0, assets::id_desc::kSize);
      guest::GuestMap(c, b, desc + assets::id_desc::kKeyMap, assets::kKeyMapNodeSize).Construct();
    });
    FakeAt(assets::addr::kIdObjectDescInit3D).Does([](PPCContext& c, uint8_t* b) { rex::FillGuest(b, uint32_t(c.r3), 0, assets::id_desc_3d::kSize); });
    FakeAt(hud::addr::kSpriteDescInit);
    // The creation's parameters go into one line that StepTable compares. In
    // (00110044,1389,1120,1119,20000,14,13) the key and the fifth value, the flags, are hex and
    // the rest are decimal.
    FakeAt(assets::addr::kIdObjectCreate).Does([this](PPCContext& c, uint8_t* b) {
      const uint32_t desc = uint32_t(c.r3);
      // The longest possible line takes 88 characters and the end byte, so nothing is cut.
      char line[96];
      std::snprintf(line, sizeof line, "IdObjectCreate(%08X,%u,%u,%u,%X,%u,%u)", rex::Load32(b, desc + assets::id_desc::kKey),
                    rex::Load32(b, desc + assets::id_desc::kElementKey), rex::Load32(b, desc + assets::id_desc::kStartMarker),
                    rex::Load32(b, desc + assets::id_desc::kEndMarker), rex::Load32(b, desc + assets::id_desc::kFlags),
                    rex::Load32(b, desc + assets::id_desc::kQueueSlot), rex::Load32(b, desc + assets::id_desc::kSpace));
      calls_.push_back(line);
      // Ids start at 101 and go up, so two pictures of a test do not share one and none gets the 0
      // of an empty picture field.
      c.r3 = ++last_id_;
    });
    FakeAt(assets::addr::kIdObjectVcall24).Does([this](PPCContext& c, uint8_t*) { c.r3 = picture_time_; });
    // The panel's layout entries of the test, at the picture's time.
    FakeAt(assets::addr::kIdObjectApplyDesc).Does([this](PPCContext& c, uint8_t* b) {
      // Kept so that a test can compare the time asked for with picture_time_.
      applied_time_ = rex::LoadF32(b, uint32_t(c.r3) + assets::id_desc::kStartOverride);
      guest::GuestMap map(c, b, uint32_t(c.r4), assets::kLayoutPointNodeSize);
      // The map belongs to the caller and is filled in place; each entry of the test gives x, y
      // and opacity in that order.
      for (const auto& [key, p] : entries_) {
        const uint32_t node = map.InsertUnique(key).first;
        rex::StoreF32(b, map.Payload(node) + assets::layout_point::kPoint, p[0]);
        rex::StoreF32(b, map.Payload(node) + assets::layout_point::kPoint + 4, p[1]);
        rex::StoreF32(b, map.Payload(node) + assets::layout_point::kOpacity, p[2]);
      }
    });
    FakeAt(text_draw::addr::kDrawQueueAddDesc).Does([this](PPCContext& c, uint8_t* b) {
      const uint32_t s = uint32_t(c.r3);
      // Queued sprites go to sprites_ and not to calls_, so drawing does not disturb checks on the
      // order of calls.
      sprites_.push_back({rex::Load32(b, s + assets::id_desc_3d::kKey), rex::LoadF32(b, s + assets::id_desc_3d::kFloats), rex::LoadF32(b, s + assets::id_desc_3d::kFloats + 4),
                          rex::Load32(b, s + assets::id_desc_3d::kColour), rex::Load32(b, s + assets::id_desc_3d::kDrawFlags)});
    });
  }

  std::vector<Print> prints_;
  std::vector<Sprite> sprites_;
  // Both are keyed by element: points_ holds the three floats handed to transitions, entries_ the
  // panel's x, y and opacity.
  std::map<uint32_t, std::array<float, 3>> points_, entries_;
  float text_height_ = 10.0f, box_[4] = {};
  float applied_time_ = 0.0f;
  uint32_t picture_time_ = 0;
  uint32_t last_id_ = 100;

  // True to run the menu base class's own input step (linked from the front end) instead of a fake.
  virtual bool RealMenuInput() const { return false; }

  // A fake that logs its call with the first `args` integer arguments and answers from the table.
  void Log(const std::string& name, uint32_t address, int args) {
    // name and args are copied into the fake, which outlives this call.
    FakeAt(address).Does([this, name, args](PPCContext& c, uint8_t*) {
      std::string line = name;
      if (args > 0) {
        line += "(";
        const uint64_t regs[4] = {c.r3, c.r4, c.r5, c.r6};
        for (int i = 0; i < args; ++i) line += (i ? "," : "") + Arg(uint32_t(regs[i]));
        line += ")";
      }
      calls_.push_back(line);
      // The line with its arguments is looked up first, then the bare name, and failing both the
      // answer is 0. With InputPlayerPad at 1 and InputPlayerPad(1) at 2, player 1's pad is 2 and
      // player 0's is 1.
      auto it = answers_.find(line);
      if (it == answers_.end()) it = answers_.find(name);
      const int64_t answer = it == answers_.end() ? 0 : it->second;
      // Cut to 32 bits and widened without sign, so -1 reaches the guest as 0xFFFFFFFF with the
      // upper half of the register clear.
      c.r3 = uint64_t(uint32_t(int32_t(answer)));
    });
  }
  // The registry's own routines as logged fakes too, for cases that script the registry's answers.
  void FakeRegistry() {
    // Just the object in r3 is logged, and an answer is found only under the full line, such as
    // RegistryAddChild(menu). A bare name as key has no effect here, unlike in Log().
    for (const Neighbour& n : std::vector<Neighbour>{{"RegistryAddChild", tl::kRegistryAddChild, 0},
                                                    {"RegistryRequestEnd", tl::kRegistryRequestEnd, 0},
                                                    {"RegistryIsAlive", tl::kRegistryIsAlive, 0},
                                                    {"RegistryContains", tl::kRegistryContains, 0},
                                                    {"RegistryIsRunning", tl::kRegistryIsRunning, 0}}) {
      FakeAt(n.address).Does([this, name = std::string(n.name)](PPCContext& c, uint8_t*) {
        const uint32_t object = uint32_t(c.r3);
        calls_.push_back(name + "(" + Arg(object) + ")");
        auto it = answers_.find(name + "(" + Arg(object) + ")");
        c.r3 = it == answers_.end() ? 0 : uint32_t(it->second);
      });
    }
  }
  // A logged argument: the controller's parts by name, other values as signed numbers.
  static std::string Arg(uint32_t v) {
    // Names keep the expected lists readable and free of layout offsets; a part is matched by its
    // exact start address. Other values print as signed 32-bit numbers, so -1 stays -1 and an
    // address above 0x7FFFFFFF comes out negative, which expected strings have to follow with the
    // same cast.
    const std::pair<uint32_t, const char*> parts[] = {
        {kC, "controller"}, {kMenu, "menu"}, {kDialog, "dialog"}, {kLayer, "layer"}, {kC + pause_controller::kBanner, "banner"},
        {kC + pause_controller::kUpload, "upload"}, {kMenu + pause_menu::kTitle, "title"},
        {kDialog + shell::result_task::kTransition, "dialog.transition"},
        {kLayer + shell::ui_layer::kTransition, "layer.transition"}};
    for (const auto& [at, name] : parts) {
      if (v == at) return name;
    }
    return std::to_string(int32_t(v));
  }

  // Emulated work RAM: the phase byte and the result word.
  void SetPhase(uint8_t phase) { rex::Store8(base(), ram_ + (emu::kPhase - emu::kWorkRamStart), phase); }
  void SetResultWord(uint32_t v) {
    // The word is stored low byte first: 130 becomes the bytes 82 00 00 00. Taking the start of
    // the work RAM off the emulated address gives the offset into ram_.
    for (uint32_t k = 0; k < 4; ++k) rex::Store8(base(), ram_ + (emu::kResultWord - emu::kWorkRamStart) + k, uint8_t(v >> (8 * k)));
  }

  // Offsets count from the controller's start. Values come back signed, so a field that holds an
  // address has to be cast back to uint32_t.
  int32_t Field(uint32_t offset) { return int32_t(rex::Load32(base(), kC + offset)); }
  void SetField(uint32_t offset, int32_t v) { rex::Store32(base(), kC + offset, uint32_t(v)); }
  int32_t State() { return Field(pause_controller::kState); }
  // Runs the step routine directly, without the registry, and returns its result, which is 1 once
  // a quit state has done its work.
  uint32_t Step() {
    Call(addr::kPauseControllerStep, {kC});
    return uint32_t(Result());
  }
  // Empties the log as it hands it over, so the next check sees just newer calls.
  std::vector<std::string> TakeCalls() { return std::exchange(calls_, {}); }
  // Calls whose names start with one of the prefixes, in order.
  std::vector<std::string> Only(const std::vector<std::string>& prefixes) const {
    std::vector<std::string> out;
    for (const std::string& call : calls_) {
      for (const std::string& p : prefixes) {
        // rfind limited to position 0 matches only at the start of the line, and the break keeps a
        // call that fits two prefixes from being listed twice. A short prefix also takes in longer
        // names.
        if (call.rfind(p, 0) == 0) {
          out.push_back(call);
          break;
        }
      }
    }
    return out;
  }
  // Gives the address, not the characters: tests compare it with the text pointer stored in a
  // dialog or a layer.
  uint32_t Text(uint32_t id) const { return texts_ + 16 * id; }

  std::map<std::string, int64_t> answers_;
  std::vector<std::string> calls_;
  // The byte that the upload's poll writes out; it stays 0, a failure, unless a test sets it.
  uint8_t upload_success_ = 0;
  uint32_t texts_ = 0, ram_ = 0, options_ = 0;
};

}  // namespace game::bridges::testing
