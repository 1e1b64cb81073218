/*
 * Drives menu objects in guest memory frame by frame and records the calls they make to their
 * neighbours. SetUp builds the menus and dialogs as registry objects and puts scripted fakes at
 * the neighbours' addresses; Open registers a menu, and Frame lends it a pad for one registry
 * update. The fakes share their state through the fixture's members: answers_ decides what logged
 * calls return, calls_ collects the lines, and shown_, busy_ and layers_alive_ decide what the
 * transition and layer queries say. Tests change those members between frames and then check the
 * lines and the menus' own fields.
 */
#pragma once
// The menus' fixture, on the real registry and the menu base's own input step: every other
// neighbour is a fake that logs "Name(arguments)" and answers from the test's table (player queries
// answer -1 until the frame's pad script says otherwise). A frame's pad script moves the cursors
// and presses A, B or a masked button for player 0; transitions are idle unless a test holds them.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game/assets/addresses.h"
#include "game/bridges/addresses.h"
#include "game/core/addresses.h"
#include "game/emu_hooks/addresses.h"
#include "game/hud/addresses.h"
#include "game/input/addresses.h"
#include "game/machine/addresses.h"
#include "game/online/addresses.h"
#include "game/resources/addresses.h"
#include "game/scenes/addresses.h"
#include "game/screens/addresses.h"
#include "game/screens/menus_layout.h"
#include "game/screens/screen_manager_layout.h"
#include "game/services/addresses.h"
#include "game/shared_store/addresses.h"
#include "game/shell/addresses.h"
#include "game/shell/front_layout.h"
#include "game/shell/shell_layout.h"
#include "game/text_draw/addresses.h"
#include "game/top_level/testing/registry_fixture.h"
#include "guest/containers.h"

namespace game::screens::testing {

// A default Pad is a frame with no input: the navigation fakes leave the cursor alone and the
// player queries answer -1.
struct Pad {
  int vertical = 0;    // -1 up, +1 down
  int horizontal = 0;  // -1 left, +1 right
  bool a = false, b = false;
  uint32_t pressing = 0;  // InputPlayerPressing answers 0 for this mask
};

class MenusTest : public top_level::testing::RegistryTest {
 protected:
  static constexpr uint32_t kMain = addr::kMainMenu;
  // Child menus lie inside their parents, so their addresses are sums of offsets: the mode-four
  // menu sits in mode select, which sits in the main menu. A layout change in a parent moves
  // everything below it.
  static constexpr uint32_t kSettings = kMain + main_menu::kSettingsStartMenu;
  static constexpr uint32_t kModeSelect = kMain + main_menu::kModeSelectMenu;
  static constexpr uint32_t kModeFour = kModeSelect + mode_select_menu::kModeFourMenu;
  static constexpr uint32_t kStartSelect = kModeSelect + mode_select_menu::kStartSelectMenu;
  static constexpr uint32_t kEntry = addr::kOnlineEntryMenu;
  static constexpr uint32_t kMatch = kEntry + online_entry_menu::kMatchMenu;

  void SetUp() override {
    // The registry's own set-up comes first, because the allocations, fakes and constructor calls
    // below work on the guest memory and the registry it prepares.
    RegistryTest::SetUp();
    answers_.clear();
    calls_.clear();
    busy_.clear();
    layers_alive_.clear();
    shown_.clear();
    // Room for 800 texts of eight bytes, the same numbers that the text getter below uses to turn
    // an id into an address.
    texts_ = Alloc(800 * 8);
    options_ = Alloc(0x600);
    progress_ = Alloc(16);
    words_ = Alloc(64);
    overlay_ = Alloc(64);
    // Code that reaches the overlay through its global gets this block, which Arg prints as
    // "overlay".
    rex::Store32(base(), addr::kOverlayPointer, overlay_);
    rex::Store32(base(), shared_store::addr::kPromptPointer, 0x7777);
    // The string is the name that appears in the log and that answers_ is keyed by. It may differ
    // from the constant beside it, so tests must use the string. A new entry also needs its
    // argument count in kArity, or at() throws during set-up.
    const std::vector<std::pair<const char*, uint32_t>> logged = {
        {"InputEnablePlayers", in::kInputEnablePlayers},
        {"UiSoundConfirm", in::kUiSoundConfirm},
        {"UiSoundCancel", in::kUiSoundCancel},
        {"UiSoundMove", in::kUiSoundMove},
        {"InputPlayerPad", in::kInputPlayerPad},
        {"UiMenuOpen", sh::kUiMenuOpen},
        {"UiMenuClose", sh::kUiMenuClose},
        {"UiMenuEndLayers", sh::kUiMenuEndLayers},
        {"UiMenuSetLayerAEnabled", sh::kUiMenuSetLayerAAnimated},
        {"UiMenuSetLayerBEnabled", sh::kUiMenuSetLayerBAnimated},
        {"UiMenuSetStyleA", sh::kUiMenuSetLayerADrawOrder},
        {"UiTransitionInit", sh::kUiTransitionInit},
        {"UiTransitionSetHoldParam", sh::kUiTransitionSetParameter},
        {"UiTransitionShow", sh::kUiTransitionShow},
        {"UiTransitionHide", sh::kUiTransitionHide},
        {"UiTransitionReset", sh::kUiTransitionReset},
        {"SpriteTrioInit", sh::kSpriteTrioInit},
        {"SpriteTrioSetSideFlag", sh::kSpriteTrioSetSideFlag},
        {"SpriteTrioSetValue", sh::kSpriteTrioSetValue},
        {"SpriteTrioRelease", sh::kSpriteTrioRelease},
        {"ResultTaskInit", sh::kResultTaskInit},
        {"ResultTaskFinish", sh::kResultTaskAskChoice},
        {"ResultTaskGetResult", sh::kResultTaskGetResult},
        {"OptionsSave", sh::kOptionsSave},
        {"OptionsSetSettingsWords", sh::kOptionsSetSettingsWords},
        {"BroadcastSubscribe", sh::kBroadcastSubscribe},
        {"BroadcastUnsubscribe", sh::kBroadcastUnsubscribe},
        {"OptionsContentTaskIdle", sh::kOptionsContentTaskIdle},
        {"ModeSet", emu_hooks::addr::kModeSet},
        {"ModeSetTwo", emu_hooks::addr::kModeSetTwo},
        {"ModeSetFour", emu_hooks::addr::kModeSetFour},
        {"ModeEnterFromState", emu_hooks::addr::kModeUseLoadedState},
        {"ModeObjectAttach", emu_hooks::addr::kModeObjectAttach},
        {"ParamEntryFileName", emu_hooks::addr::kFormatLetterNumber},
        {"SecondsClockMark", core::addr::kSecondsClockMark},
        {"MachineSetRequestLatch", machine::addr::kMachineSetRequestLatch},
        {"MachineRestart", machine::addr::kMachineRestart},
        {"MachineTaskSetSuspended", tl::kMachineTaskSetSuspended},
        {"RequestExit", tl::kRequestExit},
        {"OverlayPostKind0", tl::kOverlayPostKind0},
        {"OverlayPostKind1", tl::kOverlayPostKind1},
        {"OverlayPostKind4", tl::kOverlayPostKind4},
        {"OverlayPostKind8", tl::kOverlayPostKind8},
        {"OverlayPostVariant", tl::kOverlayPostVariant},
        {"PendingValuePost", shared_store::addr::kPendingValuePost},
        {"ScreenManagerRequestScene", addr::kScreenManagerRequestScene},
        {"ScreenManagerRequestScreen", addr::kScreenManagerRequestScreen},
        {"ResourceLoadStartSimple", resources::addr::kResourceLoadStartSimple},
        {"ResourceIsBusy", resources::addr::kResourceIsBusy},
        {"ResourceHasFailed", resources::addr::kResourceHasFailed},
        {"ResourceGetData", resources::addr::kResourceGetData},
        {"ResourceGetSize", resources::addr::kResourceGetSize},
        {"ResourceReleaseEx", resources::addr::kResourceReleaseEx},
        {"StateBlobLoad", bridges::addr::kStateBlobLoad},
        {"StateRecordReset", bridges::addr::kStateRecordC17CReset},
        {"IdObjectQueueDestroy", assets::addr::kIdObjectQueueDestroy},
        {"ActiveUserIndex", sv::kActiveUserIndex},
        {"ActiveUserOnlineReady", sv::kActiveUserOnlineReady},
        {"SystemUiRequestIdle", sv::kSystemUiRequestIdle},
        {"RequestSystemUiType6", sv::kRequestLateBoundViewUi},
        {"RequestAchievementsUi", sv::kRequestAchievementsUi},
        {"UpdateUserContexts", sv::kUpdateUserContexts},
        {"OnlineStateNotThree", sv::kOnlineStateNotThree},
        {"JoinRequestPendingFor", sv::kJoinRequestPendingFor},
        {"JoinRequestPop", sv::kJoinRequestPop},
        {"UserCanUsePrivilege254", sv::kUserCanUsePrivilege254},
        {"OnlineLobbyBusy", addr::kOnlineLobbyBusy},
        {"OnlineLobbyIsRegistered", addr::kOnlineLobbyIsRegistered},
        {"MenuTaskAStart", hud::addr::kGlobalTaskFD80Start},
        {"MenuTaskBStart", hud::addr::kGlobalTask1598Start},
    };
    // How many integer arguments a line prints, counted from r3. A name with 0 logs as
    // "UiSoundMove()", and one with 2 as "UiMenuSetStyleA(main,1)". Changing a count changes the
    // line, and so breaks expected lines and answers keyed by the whole line.
    static const std::map<std::string, int> kArity = {{"InputEnablePlayers", 1}, {"UiSoundConfirm", 0}, {"UiSoundCancel", 0}, {"UiSoundMove", 0}, {"InputPlayerPad", 1}, {"UiMenuOpen", 1}, {"UiMenuClose", 1}, {"UiMenuEndLayers", 1}, {"UiMenuSetLayerAEnabled", 2}, {"UiMenuSetLayerBEnabled", 2}, {"UiMenuSetStyleA", 2}, {"UiTransitionInit", 1}, {"UiTransitionSetHoldParam", 2}, {"UiTransitionShow", 2}, {"UiTransitionHide", 1}, {"UiTransitionReset", 1}, {"SpriteTrioInit", 1}, {"SpriteTrioSetSideFlag", 3}, {"SpriteTrioSetValue", 2}, {"SpriteTrioRelease", 1}, {"ResultTaskInit", 1}, {"ResultTaskFinish", 2}, {"ResultTaskGetResult", 1}, {"OptionsSave", 2}, {"OptionsSetSettingsWords", 0}, {"BroadcastSubscribe", 2}, {"BroadcastUnsubscribe", 2}, {"OptionsContentTaskIdle", 0}, {"ModeSet", 1}, {"ModeSetTwo", 0}, {"ModeSetFour", 0}, {"ModeEnterFromState", 0}, {"ModeObjectAttach", 0}, {"ParamEntryFileName", 0}, {"SecondsClockMark", 1}, {"MachineSetRequestLatch", 1}, {"MachineRestart", 0}, {"MachineTaskSetSuspended", 1}, {"RequestExit", 0}, {"OverlayPostKind0", 1}, {"OverlayPostKind1", 1}, {"OverlayPostKind4", 1}, {"OverlayPostKind8", 1}, {"OverlayPostVariant", 3}, {"PendingValuePost", 2}, {"ScreenManagerRequestScene", 1}, {"ScreenManagerRequestScreen", 1}, {"ResourceLoadStartSimple", 1}, {"ResourceIsBusy", 1}, {"ResourceHasFailed", 1}, {"ResourceGetData", 1}, {"ResourceGetSize", 1}, {"ResourceReleaseEx", 2}, {"StateBlobLoad", 2}, {"StateRecordReset", 0}, {"IdObjectQueueDestroy", 1}, {"ActiveUserIndex", 0}, {"ActiveUserOnlineReady", 0}, {"SystemUiRequestIdle", 0}, {"RequestSystemUiType6", 0}, {"RequestAchievementsUi", 0}, {"UpdateUserContexts", 1}, {"OnlineStateNotThree", 0}, {"JoinRequestPendingFor", 1}, {"JoinRequestPop", 0}, {"UserCanUsePrivilege254", 0}, {"OnlineLobbyBusy", 0}, {"OnlineLobbyIsRegistered", 0}, {"MenuTaskAStart", 3}, {"MenuTaskBStart", 3}};
    for (const auto& [name, at] : logged) Log(name, at, kArity.at(name));
    // Names without an entry answer 0, so only the calls that need something else are set here.
    // The table is read at each call, which lets a test change an answer after set-up, even
    // between two frames.
    answers_["SystemUiRequestIdle"] = 1;
    answers_["ActiveUserOnlineReady"] = 1;
    answers_["OnlineStateNotThree"] = 1;
    answers_["ResultTaskGetResult"] = -1;
    answers_["OptionsContentTaskIdle"] = 1;
    // The remainder keeps the address inside the block: id 803 answers the same slot as id 3.
    FakeAt(text_draw::addr::kTextGet).Does([this](PPCContext& c, uint8_t*) { c.r3 = texts_ + 8 * uint32_t(c.r3 % 800); });
    // These three hand out the fixture's own blocks, so what a test writes there is what the menus
    // read, and the other way round.
    FakeAt(sh::kOptionsRecord0).Returns(options_);
    FakeAt(sh::kOptionsSettingsWords).Returns(words_);
    FakeAt(sh::kOptionsBytes1332).Returns(progress_);
    // Captions land in the menu's caption words.
    for (auto [at, field] : {std::pair{sh::kUiMenuSetCaptionA, shell::ui_menu::kCaptionA}, std::pair{sh::kUiMenuSetCaptionB, shell::ui_menu::kCaptionB}}) {
      // The setters write straight into the menu and log nothing, so captions are checked with
      // CaptionA and CaptionB and not through the call lines.
      FakeAt(at).Does([field = field](PPCContext& c, uint8_t* b) { rex::Store32(b, uint32_t(c.r3) + field, uint32_t(c.r4)); });
    }
    // The menus as the constructors leave them: registry objects with their tables; the dialogs are
    // scripted registry objects that stay until a test ends them.
    for (auto [menu, table] : {std::pair{kMain, addr::kMainMenuVtable}, std::pair{kSettings, addr::kSettingsStartMenuVtable},
                               std::pair{kModeSelect, addr::kModeSelectMenuVtable}, std::pair{kModeFour, addr::kModeFourSetupMenuVtable},
                               std::pair{kStartSelect, addr::kStartSelectMenuVtable}, std::pair{kEntry, addr::kOnlineEntryMenuVtable},
                               std::pair{kMatch, addr::kOnlineMatchMenuVtable}}) {
      // The constructor runs before the table is stored, so whatever it leaves in the first word
      // gives way to the menu's own table. In the opposite order the constructor could overwrite
      // it.
      Call(tl::kRegistryObjectConstruct, {menu});
      rex::Store32(base(), menu, table);
    }
    // The start operations of the start-selection and online entry menus belong to the scenes and
    // are tested there: here they open the menus as laid.
    FakeAt(scenes::addr::kStartSelectMenuStart).Returns(1);
    FakeAt(scenes::addr::kOnlineEntryMenuStart).Returns(1);
    // The first word of a scripted object is its table. Copying it into the embedded dialogs below
    // gives them the scripted behaviour while they stay at their places inside the menus.
    const uint32_t scripted = rex::Load32(base(), Make("dialog"));
    for (uint32_t dialog : {kMain + main_menu::kNoticeDialog, kMain + main_menu::kQuitDialog, kEntry + online_entry_menu::kResultTask}) {
      Call(tl::kRegistryObjectConstruct, {dialog});
      rex::Store32(base(), dialog, scripted);
    }
    // A menu's layers live from its open to its end of layers; a transition is shown (and not idle)
    // from its show to its hide, and a held one stays busy after that.
    const auto track = [this](const char* name, uint32_t at, std::set<uint32_t>& set, bool add) {
      // These addresses already have a plain logging fake from the loop over logged, and this one
      // takes its place, so the tracking has to be set up after that loop. It writes the same kind
      // of line itself and leaves r3 as it came; answers_ has no say in these four calls.
      FakeAt(at).Does([this, name, &set, add](PPCContext& c, uint8_t*) {
        calls_.push_back(std::string(name) + "(" + Arg(uint32_t(c.r3)) +
                         (std::string(name) == "UiTransitionShow" ? "," + Arg(uint32_t(c.r4)) : "") + ")");
        // Being sets, they don't count: two shows of one transition are undone by a single hide.
        if (add) set.insert(uint32_t(c.r3));
        else set.erase(uint32_t(c.r3));
      });
    };
    track("UiMenuOpen", sh::kUiMenuOpen, layers_alive_, true);
    track("UiMenuEndLayers", sh::kUiMenuEndLayers, layers_alive_, false);
    track("UiTransitionShow", sh::kUiTransitionShow, shown_, true);
    track("UiTransitionHide", sh::kUiTransitionHide, shown_, false);
    // UiMenuClose is only logged, so a closed menu still answers 1 here until its layers are
    // ended.
    FakeAt(sh::kUiMenuLayersAlive).Does([this](PPCContext& c, uint8_t*) { c.r3 = layers_alive_.count(uint32_t(c.r3)) ? 1 : 0; });
    FakeAt(sh::kUiTransitionUpdate);
    FakeAt(sh::kUiTransitionIsIdle).Does([this](PPCContext& c, uint8_t*) {
      // Hiding removes a transition from shown_ but not from busy_. A test that puts it in busy_
      // therefore keeps it from going idle after the hide, until the test takes it out again.
      // UiTransitionReset is only logged and touches neither set.
      c.r3 = shown_.count(uint32_t(c.r3)) || busy_.count(uint32_t(c.r3)) ? 0 : 1;
    });
    FakeAt(sh::kUiTransitionIsShown).Does([this](PPCContext& c, uint8_t*) { c.r3 = shown_.count(uint32_t(c.r3)) ? 1 : 0; });
    // The pad of the frame, for player 0.
    for (uint32_t nav : {in::kMenuNavigateVertical, in::kMenuNavigateHorizontal}) {
      // Both directions share this script. r3 points to the cursor, r4 is the last valid index and
      // the low byte of r5 allows wrapping. With a last index of 4, moving up from 0 gives 4 when
      // wrapping and stays at 0 otherwise.
      FakeAt(nav).Does([this, nav](PPCContext& c, uint8_t* b) {
        const int dir = nav == input::addr::kMenuNavigateVertical ? pad_.vertical : pad_.horizontal;
        const uint32_t at = uint32_t(c.r3);
        const int32_t last = int32_t(uint32_t(c.r4)), wrap = int32_t(c.r5 & 0xFF);
        int32_t pos = int32_t(rex::Load32(b, at));
        // r3 held the cursor's address, which is why it is copied to a local before the answer
        // goes in.
        c.r3 = 0;
        if (dir == 0) return;
        int32_t next = pos + dir;
        if (next < 0) next = wrap ? last : 0;
        if (next > last) next = wrap ? 0 : last;
        rex::Store32(b, at, uint32_t(next));
        // Reports a move only if the index changed. A cursor stopped at an end answers 0, and so
        // does a one-entry list that wraps back onto itself.
        c.r3 = next != pos ? 1 : 0;
      });
    }
    FakeAt(in::kInputPlayerHolding).Does([this](PPCContext& c, uint8_t*) {
      // Answers player 0 for up or left and -1 for down, right or no direction, without looking at
      // which buttons the caller asks about.
      c.r3 = uint32_t(pad_.vertical < 0 || pad_.horizontal < 0 ? 0 : -1);
    });
    FakeAt(in::kInputPlayerPressedA).Does([this](PPCContext& c, uint8_t*) {
      calls_.push_back("InputPlayerPressedA");
      c.r3 = uint32_t(pad_.a ? 0 : -1);
      // The first query uses the press up, so a second menu updated in the same frame gets -1. The
      // masked query for 0x1000 below reads the same flag and no longer sees A either. B has no
      // such rule and is seen by every query of the frame.
      if (pad_a_once_ && pad_.a) pad_.a = false;
    });
    FakeAt(in::kInputPlayerPressedB).Does([this](PPCContext& c, uint8_t*) {
      calls_.push_back("InputPlayerPressedB");
      c.r3 = uint32_t(pad_.b ? 0 : -1);
    });
    FakeAt(in::kInputPlayerPressing).Does([this](PPCContext& c, uint8_t*) {
      const uint32_t mask = uint32_t(c.r3);
      // Any shared bit with pressing counts, but the a and b flags answer only to exactly 0x1000
      // and 0x2000. With only a set, a mask of 0x3000 gets -1; a test that needs it must set
      // pressing. This query isn't logged.
      c.r3 = uint32_t((pad_.pressing & mask) != 0 || (mask == 0x1000 && pad_.a) || (mask == 0x2000 && pad_.b) ? 0 : -1);
    });
    progress(10, 10, 10);
    // Ten different values, 100 to 109, so a word read from the wrong place shows: the word at
    // offset 12 is 103.
    for (uint32_t w = 0; w < 10; ++w) rex::Store32(base(), words_ + 4 * w, 100 + w);
  }

  // Writes the first three bytes of the block handed out by kOptionsBytes1332. SetUp leaves all
  // three at 10, and a test can call this again to change them before a frame.
  void progress(uint8_t a, uint8_t b, uint8_t c) {
    rex::Store8(base(), progress_, a);
    rex::Store8(base(), progress_ + 1, b);
    rex::Store8(base(), progress_ + 2, c);
  }
  // Stores the values as consecutive 32-bit words and adds no end mark: {3, -1} puts 3 at table
  // and 0xFFFFFFFF at table + 4. The caller must own enough room.
  void Table(uint32_t table, std::initializer_list<int32_t> values) {
    uint32_t i = 0;
    for (int32_t v : values) rex::Store32(base(), table + 4 * i++, uint32_t(v));
  }

  // A fake that logs its call with its integer arguments (up to four, names for the menus' parts)
  // and answers from the table, by the whole line first, then by the name.
  void Log(const std::string& name, uint32_t address, int args = 4) {
    FakeAt(address).Does([this, name, args](PPCContext& c, uint8_t*) {
      // Only four registers are gathered, so args must not exceed 4. Floating-point arguments
      // never appear in these lines.
      const uint64_t regs[4] = {c.r3, c.r4, c.r5, c.r6};
      std::string line = name + "(";
      int shown = 0;
      for (int i = 0; i < args; ++i) {
        line += (shown++ ? "," : "") + Arg(uint32_t(regs[i]));
      }
      line += ")";
      calls_.push_back(line);
      // An answer for "ResourceIsBusy(5)" wins over one for "ResourceIsBusy", so one argument can
      // be singled out. The key must match the line to the letter, with the part names that Arg
      // puts in.
      auto it = answers_.find(line);
      if (it == answers_.end()) it = answers_.find(name);
      // The answer is cut to 32 bits and zero-extended: -1 becomes 0x00000000FFFFFFFF in r3, which
      // a caller reading a 32-bit int sees as -1.
      c.r3 = it == answers_.end() ? 0 : uint64_t(uint32_t(int32_t(it->second)));
    });
  }
  // Gives the first matching name, or else the value as a signed decimal, so 0xFFFFFFFF prints as
  // "-1". A new embedded part needs an entry here, or it logs as a bare address.
  std::string Arg(uint32_t v) const {
    const std::pair<uint32_t, const char*> parts[] = {
        {kMain, "main"}, {kMain + main_menu::kTitleTransition, "main.title"}, {kMain + main_menu::kListTransition, "main.list"},
        {kMain + main_menu::kNoticeDialog, "main.notice"}, {kMain + main_menu::kQuitDialog, "main.quit"},
        {kSettings, "settings"}, {kSettings + settings_start_menu::kTitleTransition, "settings.title"},
        {kSettings + settings_start_menu::kListTransition, "settings.list"}, {kSettings + settings_start_menu::kValueArrows, "settings.arrows"},
        {kModeSelect, "modeselect"}, {kModeSelect + mode_select_menu::kTitleTransition, "modeselect.title"},
        {kModeSelect + mode_select_menu::kListTransition, "modeselect.list"},
        {kModeFour, "modefour"}, {kModeFour + mode_four_menu::kListTransition, "modefour.list"},
        {kModeFour + mode_four_menu::kValueArrows, "modefour.arrows"},
        {kStartSelect, "startselect"}, {kStartSelect + start_select_menu::kListTransition, "startselect.list"},
        {kStartSelect + start_select_menu::kPromptTransition, "startselect.prompt"},
        {kStartSelect + start_select_menu::kNoticeTransition, "startselect.notice"},
        {kStartSelect + start_select_menu::kStateHandle, "startselect.handle"},
        {kEntry, "entry"}, {kEntry + online_entry_menu::kTitleTransition, "entry.title"},
        {kEntry + online_entry_menu::kListTransition, "entry.list"}, {kEntry + online_entry_menu::kResultTask, "entry.dialog"},
        {kMatch, "match"}, {kMatch + online_match_menu::kListTransition, "match.list"},
        {kMatch + online_match_menu::kValueArrows, "match.arrows"}, {overlay_, "overlay"}};
    for (const auto& [at, n] : parts) {
      // Zero is kept out so that a null argument prints as "0" even while overlay_ is still 0.
      if (v == at && v != 0) return n;
    }
    return std::to_string(int32_t(v));
  }

  // Registers a menu with the real registry, as its parent or scene would.
  void Open(uint32_t menu) {
    // A failed ASSERT leaves only this helper, not the test that called it, so the test's later
    // steps still run.
    Call(top_level::addr::kRegistryAdd, {menu, 0, addr::kMainMenuName, 2});
    ASSERT_NE(Result(), 0u);
  }
  // One frame with the given pad: the registry's update, calls since the last frame kept.
  void Frame(const Pad& pad = {}) {
    // The pad is a copy, so a used-up A doesn't change the caller's Pad. It is cleared after the
    // update, and anything called between frames sees no input.
    pad_ = pad;
    Update();
    pad_ = {};
  }
  // Empties the log as it hands it over, so the next frame's calls can be checked alone. Only,
  // below, leaves the log as it is.
  std::vector<std::string> TakeCalls() { return std::exchange(calls_, {}); }
  // Calls whose lines start with one of the prefixes, in order.
  std::vector<std::string> Only(const std::vector<std::string>& prefixes) const {
    std::vector<std::string> out;
    for (const std::string& call : calls_) {
      for (const std::string& p : prefixes) {
        // A plain match on the start of the line: "ModeSet" also picks up "ModeSetTwo()", while
        // "ModeSet(" does not.
        if (call.rfind(p, 0) == 0) {
          out.push_back(call);
          // Without this, a call matching two of the prefixes would be listed twice.
          break;
        }
      }
    }
    return out;
  }
  bool Listed(uint32_t object) {
    Call(top_level::addr::kRegistryContains, {object});
    // Only the low byte of the result is looked at, so stray bits above it don't make an object
    // count as listed.
    return (Result() & 0xFF) != 0;
  }
  int32_t S32(uint32_t at) { return int32_t(rex::Load32(base(), at)); }
  void SetS32(uint32_t at, int32_t v) { rex::Store32(base(), at, uint32_t(v)); }
  uint8_t U8(uint32_t at) { return rex::Load8(base(), at); }
  void SetU8(uint32_t at, uint8_t v) { rex::Store8(base(), at, v); }
  int32_t CaptionA(uint32_t menu) { return S32(menu + shell::ui_menu::kCaptionA); }
  int32_t CaptionB(uint32_t menu) { return S32(menu + shell::ui_menu::kCaptionB); }
  // Reads the menu's choice-taken byte. It says nothing about the layers, which can still be alive
  // while this is true.
  bool Closing(uint32_t menu) { return U8(menu + shell::ui_menu::kChoiceTaken) != 0; }

  // Keyed by a whole logged line or by a bare name; the 64-bit values are narrowed to 32 bits when
  // answered.
  std::map<std::string, int64_t> answers_;
  std::vector<std::string> calls_;
  // shown_ and layers_alive_ are kept by the fakes, while busy_ is filled only by tests.
  std::set<uint32_t> busy_, layers_alive_, shown_;
  Pad pad_;
  // Set it to false before a frame to let every A query in that frame answer player 0.
  bool pad_a_once_ = true;  // A is read by one menu only in its frame
  // Guest addresses, allocated anew by SetUp and 0 before it.
  uint32_t texts_ = 0, options_ = 0, progress_ = 0, words_ = 0, overlay_ = 0;
};

}  // namespace game::screens::testing
