/*
 * Lets a scene test run real guest routines in guest memory while the routines around them are
 * swapped for recorders. The set-up plants pointers that the code under test follows; a test then
 * installs fakes from a neighbour table, fills the answer table, calls a guest address and
 * compares the recorded lines. The recorders share one call list, so it shows the order of calls
 * across routines. Answers are looked up when a call arrives, which lets a test change them
 * between frames to move the scenes on.
 */
#pragma once
// The scenes' fixture: the real registry, and fakes for every neighbour that log "Name(arguments)"
// and answer from the test's table (by the whole line first, then by the name; 0 otherwise).

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "game/assets/addresses.h"
#include "game/bridges/addresses.h"
#include "game/emu_hooks/addresses.h"
#include "game/graphics/addresses.h"
#include "game/hud/addresses.h"
#include "game/input/addresses.h"
#include "game/machine/addresses.h"
#include "game/online/addresses.h"
#include "game/resources/addresses.h"
#include "game/scenes/scenes_layout.h"
#include "game/scenes/addresses.h"
#include "game/screens/addresses.h"
#include "game/screens/screen_manager_layout.h"
#include "game/services/addresses.h"
#include "game/shared_store/addresses.h"
#include "game/shell/addresses.h"
#include "game/sound/addresses.h"
#include "game/text_draw/addresses.h"
#include "game/top_level/testing/registry_fixture.h"

namespace game::scenes::testing {

// One routine to replace. The name is both the head of the log line and the key for its answer, so
// tests must use this string and not the address constant's name.
struct Neighbour {
  const char* name;
  uint32_t address;
  // How many of r3 to r6 to print, from 0 to 4. Log indexes a four-register array with it, so a
  // higher number would read past the end.
  int arity;
};

// Holds the guest blocks, the answers and the call log for one test. Derived fixtures add their
// own fakes on top and may override Arg to name further addresses.
class ScenesTest : public top_level::testing::RegistryTest {
 protected:
  // A derived fixture calls this before its own steps: the registry's set-up has to come first,
  // and the pointers must be in place before a guest routine follows them.
  void SetUp() override {
    RegistryTest::SetUp();
    overlay_ = Alloc(64);
    component_ = Alloc(128);
    rex::Store32(base(), scr::kOverlayPointer, overlay_);
    rex::Store32(base(), shared_store::addr::kPromptPointer, component_);
    // Two words of this block are used, each behind its own pointer global: +0 holds 0xC0FFEE and
    // +4 holds 0xBEEF. The values differ, so a result shows which pointer was followed.
    words_ = Alloc(16);
    rex::Store32(base(), words_, 0xC0FFEE);
    rex::Store32(base(), top_level::addr::kTextColourPointer, words_);
    rex::Store32(base(), top_level::addr::kSharedWordDefaultPointer, words_ + 4);
    rex::Store32(base(), words_ + 4, 0xBEEF);
    // The state-file handle of the start-selection menu: its loader is not linked here.
    FakeAt(resources::addr::kResourceHandleInit);
    FakeAt(resources::addr::kResourceRelease);
  }

  // Fakes the routines of the list (those the test does not want real).
  void LogAll(const std::vector<Neighbour>& list) {
    // Log copies the name into the fake's closure, so the list may be a temporary.
    for (const Neighbour& l : list) Log(l.name, l.address, l.arity);
  }
  // The fake keeps its own copies of the name and arity but reaches calls_ and answers_ through
  // the fixture, so the fixture must outlive it.
  void Log(const std::string& name, uint32_t address, int arity) {
    FakeAt(address).Does([this, name, arity](PPCContext& c, uint8_t*) {
      // The arguments are saved before r3 is overwritten with the result. The PowerPC convention
      // passes the first integer arguments in r3 to r6; floats travel in other registers and do
      // not show here.
      const uint64_t regs[4] = {c.r3, c.r4, c.r5, c.r6};
      std::string line = name + "(";
      for (int i = 0; i < arity; ++i) line += (i ? "," : "") + Arg(uint32_t(regs[i]));
      line += ")";
      // The call is logged before the lookup, so it is recorded even when the test gave no answer
      // for it.
      calls_.push_back(line);
      // With both "IsUserReady(1)" and "IsUserReady" in the table, a call for user 1 takes the
      // first entry and a call for user 0 the second.
      auto it = answers_.find(line);
      if (it == answers_.end()) it = answers_.find(name);
      // The answer is cut to 32 bits and zero-extended: -1 becomes 0x00000000FFFFFFFF, so the
      // upper half of the register stays clear.
      c.r3 = it == answers_.end() ? 0 : uint64_t(uint32_t(int32_t(it->second)));
    });
  }
  // Turns known guest addresses into words, so that expected lines do not depend on where Alloc
  // placed a block or where a listener lies.
  virtual std::string Arg(uint32_t v) const {
    // The table is built on each call because overlay_ and component_ get their addresses in
    // SetUp. The text is what tests match, even where it differs from the constant, as with
    // "LinkPacketListener".
    const std::pair<uint32_t, const char*> named[] = {
        {scenes::addr::kTitleReturnListener, "TitleReturnListener"}, {scenes::addr::kMenuTitleListener, "MenuTitleListener"},
        {scenes::addr::kJoinRequestListener, "JoinRequestListener"}, {scenes::addr::kEntrantListBackdrop, "backdrop"},
        {scenes::addr::kEntrantListMenu, "list"}, {scenes::addr::kLobbyRequest, "request"}, {scenes::addr::kLobbySessionHeader, "header"},
        {scenes::addr::kEntrantListBackdropName, "backdropName"}, {scenes::addr::kEntrantListMenuName, "listName"},
        {scenes::addr::kTitleComponentName, "titleName"}, {scenes::addr::kStartSoundName, "startSound"}, {overlay_, "overlay"},
        {component_, "component"}, {top_level::addr::kGameLoadTask, "task3154"},
        {top_level::addr::kGlobalTask322C, "task322C"}, {scenes::addr::kGlobalTask3154Name, "name3154"},
        {scenes::addr::kGlobalTask322CName, "name322C"}, {machine::addr::kBankedRamRowDraw, "LinkPacketListener"},
        {scenes::addr::kEntrantReadyListener, "EntrantReadyListener"}, {scenes::addr::kRaceResultListener, "RaceResultListener"},
        {scenes::addr::kEntrantAbsentListener, "EntrantAbsentListener"}, {scenes::addr::kRaceStateWatch, "watch"}};
    for (const auto& [at, n] : named) {
      if (v == at) return n;
    }
    // Other values print as signed numbers, so 0xFFFFFFFF appears as -1, as in
    // "OptionsLoad(0,0,-1)".
    return std::to_string(int32_t(v));
  }
  // The race screen's neighbours as logging fakes; the lobby's queries whose arguments are pointers
  // or floats log what they point to.
  // Those in `real` stay real.
  void FakeRaceScreenNeighbours(std::initializer_list<uint32_t> real = {});
  // Hands over the log and leaves it empty, so the next check sees just the calls made after this
  // one.
  std::vector<std::string> TakeCalls() { return std::exchange(calls_, {}); }

  // The field is a byte offset into the screen manager's global block. Negative values survive the
  // cast to unsigned and come back unchanged through ManagerField.
  void SetManager(uint32_t field, int32_t v) { rex::Store32(base(), scr::kScreenManager + field, uint32_t(v)); }
  int32_t ManagerField(uint32_t field) { return int32_t(rex::Load32(base(), scr::kScreenManager + field)); }
  // Writes a single byte of the lobby request. The request is 34 bytes long, so the offset must
  // stay below 34.
  void SetRequest(uint32_t field, uint8_t v) { rex::Store8(base(), scenes::addr::kLobbyRequest + field, v); }

  // Keys are a full log line or a bare name. Entries last until the test changes them, so a test
  // that moves a scene on has to set the new answer itself.
  std::map<std::string, int64_t> answers_;
  std::vector<std::string> calls_;
  uint32_t overlay_ = 0, component_ = 0, words_ = 0;
};

// The neighbours of the scene and screen callbacks, under the names the callbacks' descriptions use.
inline std::vector<Neighbour> CallbackNeighbours() {
  // A test that drives the real screen manager must leave out the two ScreenManagerRequest
  // entries, or scene changes would be logged and never carried out. Several strings differ from
  // their constants: the answer for kOnlineLobbyLeave, for instance, is keyed
  // "OnlineLobbyEndUnlessBusy".
  return {{"MachineTaskSetSuspended", tl::kMachineTaskSetSuspended, 1},
          {"BroadcastSubscribe", sh::kBroadcastSubscribe, 4},
          {"BroadcastUnsubscribe", sh::kBroadcastUnsubscribe, 3},
          {"SceneAssetsRequest", scr::kAssetGroupARequest, 0},
          {"SceneAssetsBusy", scr::kAssetGroupAPoll, 0},
          {"SceneAssetsRelease", scr::kAssetGroupARelease, 0},
          {"RegistryRequestEnd", tl::kRegistryRequestEnd, 1},
          {"RegistryAddUnder", tl::kRegistryAddUnder, 3},
          {"RegistryAddChild", tl::kRegistryAddChild, 2},
          {"RegistryIsAlive", tl::kRegistryIsAlive, 1},
          {"SoundStreamStop", sound::addr::kSoundStreamStop, 1},
          {"LobbyRequestFill", scr::kMatchSettingsFill, 1},
          {"OverlayPostKind0", tl::kOverlayPostKind0, 1},
          {"OverlayPostKind1", tl::kOverlayPostKind1, 1},
          {"OverlayPostKind7", tl::kOverlayPostKind7, 1},
          {"UpdateUserContexts", sv::kUpdateUserContexts, 1},
          {"MusicPlayTrack", on::kMusicPlayTrack, 2},
          {"OnlineLobbyIsActive", on::kOnlineLobbyIsActive, 0},
          {"OnlineLobbyStart", on::kOnlineLobbyStart, 2},
          {"OnlineLobbyStateIs10", on::kOnlineLobbyStateIs10, 0},
          {"OnlineLobbyMarkReady", on::kOnlineLobbySignalReady, 0},
          {"OnlineLobbyIsRegistered", scr::kOnlineLobbyIsRegistered, 0},
          {"OnlineLobbyByte805", on::kOnlineLobbyConnectionLost, 0},
          {"OnlineLobbyEndUnlessBusy", on::kOnlineLobbyLeave, 0},
          {"ScreenManagerRequestScene", scr::kScreenManagerRequestScene, 1},
          {"ScreenManagerRequestScreen", scr::kScreenManagerRequestScreen, 1},
          {"EmuPhaseReachedTwo", scr::kMachineMenuReady, 0},
          {"EmuRestartOutsidePhases2To11", scr::kMachineRestartUnlessMenu, 0},
          {"ActiveUserIndex", sv::kActiveUserIndex, 0},
          {"IsUserReady", sv::kIsUserReady, 1},
          {"ActiveUserOnlineReady", sv::kActiveUserOnlineReady, 0},
          {"MachineRestart", machine::addr::kMachineRestart, 0},
          {"JoinRequestPendingFor", sv::kJoinRequestPendingFor, 1},
          {"JoinRequestFrontUser", sv::kJoinRequestFrontUser, 0},
          {"InputFindStartPad", input::addr::kInputFindStartPad, 0},
          {"SoundRequestByName", sound::addr::kSoundRequestByName, 2},
          {"ClaimActiveUser", sv::kClaimActiveUser, 1},
          {"SetOtherUserEnabled", sv::kSetOtherUserEnabled, 2},
          {"InputBindPadsToPlayers", input::addr::kInputBindPadsToPlayers, 1},
          {"PendingValuePost", shared_store::addr::kPendingValuePost, 2},
          {"UserSelectJobStart", sv::kProfileSetupStart, 0},
          {"UserSelectJobDone", sv::kProfileSetupIdle, 0},
          {"OptionsResetForActiveUser", sh::kOptionsResetForActiveUser, 0},
          {"FrontEndStateReset", scr::kMainMenuReset, 0},
          {"ModeEnterSix", emu_hooks::addr::kModeEnterSix, 0},
          {"IsUserReadyOrActive", sv::kIsUserReadyOrActive, 1},
          {"OptionsLoad", sh::kOptionsLoad, 3},
          {"OptionsContentTaskIdle", sh::kOptionsContentTaskIdle, 0},
          {"SharedWordSet", graphics::addr::kSharedWordSet, 1}};
}

// The race screen's neighbours, under the names its description uses (the lobby's under their
// entry points' names in the race's description).
inline std::vector<Neighbour> RaceScreenNeighbours() {
  // Routines that also stand in the callbacks' table have the same string and arity here, so
  // answers and expected lines stay valid when a test installs both tables.
  return {{"MachineTaskSetSuspended", tl::kMachineTaskSetSuspended, 1},
          {"MachineTaskIsSuspended", tl::kMachineTaskIsSuspended, 0},
          {"MachineTaskSetPaused", tl::kMachineTaskSetPaused, 1},
          {"EmuEventAddListener", resources::addr::kEmuEventAddListener, 1},
          {"EmuEventRemoveListener", resources::addr::kEmuEventRemoveListener, 1},
          {"BroadcastSubscribe", shell::addr::kBroadcastSubscribe, 4},
          {"BroadcastUnsubscribe", shell::addr::kBroadcastUnsubscribe, 3},
          {"BankedRamReset", mc::kBankedRamClear, 0},
          {"ModeAssetsRequest", text_draw::addr::kModeAssetsRequest, 0},
          {"ModeAssetsPoll", text_draw::addr::kModeAssetsPoll, 0},
          {"ModeAssetsRelease", text_draw::addr::kModeAssetsRelease, 0},
          {"MusicPlayTrack", on::kMusicPlayTrack, 2},
          {"EmuReadMode501a98", bridges::addr::kEmuReadMode501a98, 0},
          {"EmuReadMode501460", bridges::addr::kEmuReadMode501460, 0},
          {"ModeBeforePhase19", emu_hooks::addr::kModeBeforePhase19, 0},
          {"EmuCopyBlockByMode", bridges::addr::kEmuCopyBlockByMode, 0},
          {"DeviceMemoryPublishIfDirty", mc::kDeviceMemoryPublishIfDirty, 0},
          {"LoadFixedEntrySet", shared_store::addr::kLoadFixedEntrySet, 1},
          {"ModeObjectGone", emu_hooks::addr::kModeObjectGone, 0},
          {"RegistryRequestEnd", tl::kRegistryRequestEnd, 1},
          {"OnlineLobbyCountdownStep", on::kOnlineLobbyTakeAllowance, 0},
          {"OnlineLobbySetByte3679", on::kOnlineLobbySetInPlaySent, 1},
          {"OverlayPostKind0", tl::kOverlayPostKind0, 1},
          {"OverlayPostKind2", tl::kOverlayPostKind2, 1},
          {"PendingValuePost", shared_store::addr::kPendingValuePost, 2},
          {"SoundParamStartAll", sound::addr::kSoundParamStartAll, 0},
          {"SoundParamApplyAll", sound::addr::kSoundParamApplyAll, 0},
          {"SoundParamResetAll", sound::addr::kSoundParamResetAll, 0},
          {"LinkSlotApply", scenes::addr::kLinkSlotApply, 1},
          {"OnlineLobbyIsActive", on::kOnlineLobbyIsActive, 0},
          {"OnlineLobbyHasWord780", on::kOnlineLobbyHasNotice, 0},
          {"OnlineLobbyCanLeaveRace", on::kOnlineLobbyLeaveAllowed, 0},
          {"SpriteSlotsVcall15Range", resources::addr::kSpriteSlotsSendWordUpper, 1},
          {"SoundCategorySetPaused", sound::addr::kSoundCategorySetPaused, 2},
          {"PlayerVibration", input::addr::kPlayerVibrationStop, 2},
          {"PlayerPadHookCall", input::addr::kPlayerPadHookCall, 2},
          {"SpriteSlotResetAll", resources::addr::kSpriteSlotResetAll, 0},
          {"ListOwnerCompactBoth", text_draw::addr::kSpriteKeyGroupsRemoveBoth, 0},
          {"ModeEnterSix", emu_hooks::addr::kModeEnterSix, 0},
          {"ActiveUserIndex", services::addr::kActiveUserIndex, 0},
          {"IsUserReady", services::addr::kIsUserReady, 1},
          {"MachineRestart", mc::kMachineRestart, 0},
          {"ScreenManagerRequestScene", scr::kScreenManagerRequestScene, 1},
          {"ScreenManagerRequestScreen", scr::kScreenManagerRequestScreen, 1},
          {"OnlineLobbyPostLinkPacket", on::kOnlineLobbyPostLinkPacket, 2},
          {"OnlineLobbySendLinkMessage", on::kOnlineLobbySendLinkMessage, 2},
          {"OnlineLobbyRaceSettings", on::kOnlineLobbyRaceSettings, 0},
          {"OnlineLobbyEntrantCount", on::kOnlineLobbyEntrantCount, 1}};
}

// Defined after the class because it needs RaceScreenNeighbours, which is declared below it. The
// `real` list filters the table alone; the three fakes with their own bodies are installed
// whatever it holds.
inline void ScenesTest::FakeRaceScreenNeighbours(std::initializer_list<uint32_t> real) {
  for (const Neighbour& n : RaceScreenNeighbours()) {
    // The match is by guest address. Passing kLinkSlotApply, for example, leaves that routine real
    // while the rest of the table is faked.
    if (std::find(real.begin(), real.end(), n.address) == real.end()) Log(n.name, n.address, n.arity);
  }
  // The queries whose arguments are pointers or floats log what they point to.
  FakeAt(on::kOnlineLobbyMemberQuery).Does([this](PPCContext& c, uint8_t*) {
    // r4 to r8 are the query's output pointers. If all five are zero the line reads
    // "OnlineLobbyMemberQuery(3)" for r3 = 3; if one or more is set it reads
    // "OnlineLobbyMemberQuery(3,outputs)". The addresses are left out so the text stays stable.
    const bool null = c.r4 == 0 && c.r5 == 0 && c.r6 == 0 && c.r7 == 0 && c.r8 == 0;
    const std::string line = "OnlineLobbyMemberQuery(" + std::to_string(c.r3) + (null ? ")" : ",outputs)");
    calls_.push_back(line);
    // Here the whole line is the one key tried: an answer under the bare name has no effect. The
    // fake writes nothing through the output pointers, so a caller finds there whatever the memory
    // held before.
    c.r3 = answers_.count(line) != 0 ? uint64_t(answers_[line]) : 0;
  });
  // Logs the first four bytes that r3 points to, since the address itself would tell a test
  // nothing. Four zero bytes give "OnlineLobbyArmCountdown(00000000)". r3 must hold a readable
  // guest address.
  FakeAt(on::kOnlineLobbyAnnounce).Does([this](PPCContext& c, uint8_t* b) {
    char bytes[16];
    const uint8_t* p = rex::HostPtr(b, uint32_t(c.r3));
    // Four bytes make eight hex digits, which with the terminator take 9 of the 16 characters.
    std::snprintf(bytes, sizeof bytes, "%02x%02x%02x%02x", p[0], p[1], p[2], p[3]);
    calls_.push_back(std::string("OnlineLobbyArmCountdown(") + bytes + ")");
  });
  // Needs its own body because the value arrives in f1, which Log does not print. std::to_string
  // writes six decimals, so 0.5 is logged as 0.500000.
  FakeAt(input::addr::kPlayerPadSetFloat).Does([this](PPCContext& c, uint8_t*) {
    calls_.push_back("PlayerPadSetFloat(" + std::to_string(c.r3) + "," + std::to_string(c.f1) + ")");
  });
}

}  // namespace game::scenes::testing
