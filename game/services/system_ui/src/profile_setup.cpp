// The profile set-up task: makes sure the active user has a signed-in profile (asking for the system's
// sign-in screen when not), enables that user for play, reads four of the player's profile settings
// into the game's defaults and writes the game's gamer picture. A user who does not sign in plays on
// enabled and excluded, without profile settings.

#include <algorithm>
#include <cstdint>

#include "rex/function_table.h"
#include "rex/guest_range.h"
#include "system_ui_internal.h"

namespace game::services {
namespace {

using namespace system_ui;

constexpr uint32_t kSettingsHeap = 7;
constexpr uint32_t kSettingsTitle = 0;
constexpr uint32_t kSizeQueryAnswer = 122;
constexpr uint32_t kPictureLarge = 0x20000, kPictureSmall = 0x10000;

constexpr int32_t kVibrationOn = 3;

enum State : uint32_t { kCheck = 0, kAskSignin = 5, kWaitSignin = 6, kRead = 7, kWaitRead = 8, kPicture = 9,
                        kWaitPicture = 10, kDone = 11 };

uint32_t Services(uint32_t field) { return addr::kSystemServices + field; }

// Enables the user without a profile: excluded and already told so.
void EnableExcluded(PPCContext& ctx, uint8_t* base, uint32_t user) {
  rex::CallGuest(ctx, base, addr::kSetUserEnabled, {user, 1});
  if (!ValidUser(user) || (SigninWord(base, signin_state::kEnabledMask) & UserBit(user)) == 0) return;
  SetSigninWord(base, signin_state::kExclusionMask, SigninWord(base, signin_state::kExclusionMask) | UserBit(user));
  SetSigninWord(base, signin_state::kPromptedMask, SigninWord(base, signin_state::kPromptedMask) | UserBit(user));
}

void FreeSettings(PPCContext& ctx, uint8_t* base, uint32_t task) {
  const uint32_t buffer = rex::Load32(base, task + profile_setup::kSettingsBuffer);
  if (buffer != 0) rex::CallGuest(ctx, base, top_level::addr::kHeapFree, {kSettingsHeap, buffer});
  rex::Store32(base, task + profile_setup::kSettingsBuffer, 0);
}

// A setting value of 1 or 2 is kept, anything else is 0.
uint32_t OneOrTwo(int32_t value) { return value == 1 || value == 2 ? uint32_t(value) : 0; }

// Applies the returned settings of the 32-bit integer type to the services record. At most as many
// records as settings were asked for are read, and only where they can be.
void ApplySettings(uint8_t* base, uint32_t results) {
  const uint32_t count = std::min(rex::Load32(base, results + profile_settings::kCount), profile_setup::kSettingCount);
  const uint32_t records = rex::Load32(base, results + profile_settings::kRecordsPointer);
  if (!rex::GuestRangePointer(base, records, profile_settings::kRecordSize * count)) return;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t record = records + profile_settings::kRecordSize * i;
    if (rex::Load8(base, record + profile_settings::kRecordType) != profile_settings::kTypeInt32) continue;
    const int32_t value = int32_t(rex::Load32(base, record + profile_settings::kRecordValue));
    switch (rex::Load32(base, record + profile_settings::kRecordId)) {
      case profile_settings::kDifficulty: rex::Store32(base, Services(services_record::kProfileSettingA), OneOrTwo(value)); break;
      case profile_settings::kRaceCamera: rex::Store32(base, Services(services_record::kProfileSettingB), OneOrTwo(value)); break;
      case profile_settings::kRaceTransmission: rex::Store32(base, Services(services_record::kProfileSettingC), value == 1 ? 1 : 0); break;
      case profile_settings::kControllerVibration: rex::Store8(base, Services(services_record::kProfileState), value == kVibrationOn ? 1 : 0); break;
      default: break;
    }
  }
}

// The settings read: the size query, the buffer and the read itself; the next state.
uint32_t StartRead(PPCContext& ctx, uint8_t* base, uint32_t task, uint32_t user) {
  rex::GuestStackFrame frame(ctx, base, 4);
  const uint32_t size = frame.Local();
  rex::Store32(base, size, 0);
  const uint32_t ids = task + profile_setup::kSettingIds;
  if (rex::CallGuestU32(ctx, base, guest::kXamUserReadProfileSettings, {kSettingsTitle, user, profile_setup::kSettingCount, ids, size, 0, 0}) !=
      kSizeQueryAnswer) {
    return kDone;
  }
  FreeSettings(ctx, base, task);
  const uint32_t buffer = rex::CallGuestU32(ctx, base, top_level::addr::kHeapAlloc,
                                            {kSettingsHeap, rex::Load32(base, size), addr::kProfileSettingsTag, 0});
  if (buffer == 0) return kDone;
  rex::Store32(base, task + profile_setup::kSettingsBuffer, buffer);
  const uint32_t block = task + profile_setup::kRequest;
  ClearRequest(base, block);
  const uint32_t status = rex::CallGuestU32(ctx, base, guest::kXamUserReadProfileSettings,
                                            {kSettingsTitle, user, profile_setup::kSettingCount, ids, size, buffer, block});
  return status == 0 || status == request_block::kPending ? kWaitRead : kDone;
}

// -> whether the task was registered; the sole signed-in user becomes the active one first.
void ProfileSetupStart(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kClaimSoleSignedInUser);
  ReturnBool(ctx, rex::CallGuestU8(ctx, base, top_level::addr::kRegistryAddChild, {addr::kProfileSetupTask, addr::kProfileSetupName}) != 0);
}

void ProfileSetupIdle(PPCContext& ctx, uint8_t* base) {
  ReturnBool(ctx, rex::CallGuestU8(ctx, base, top_level::addr::kRegistryContains, {addr::kProfileSetupTask}) == 0);
}

// With no active user and exactly the allowed number of users signed in, the first of them becomes
// the active user.
void ClaimSoleSignedInUser(PPCContext&, uint8_t* base) {
  if (ValidUser(ActiveUser(base))) return;
  const uint32_t count = SigninWord(base, signin_state::kSignedInCount);
  if (count < SigninWord(base, signin_state::kMinimumUsers) || count > SigninWord(base, signin_state::kMaximumUsers)) return;
  const uint32_t mask = SigninWord(base, signin_state::kSignedInMask);
  for (uint32_t user = 0; user < kUserCount; ++user) {
    if (mask & UserBit(user)) {
      rex::Store32(base, addr::kActiveUser, user);
      return;
    }
  }
}

void ActiveUserProfileUsable(PPCContext& ctx, uint8_t* base) {
  ReturnBool(ctx, rex::CallGuestU8(ctx, base, addr::kIsUserReady, {ActiveUser(base)}) != 0);
}

// Start step: fixes the user. Without an active user, user 0 plays without a profile and the task
// ends in its first update; otherwise the defaults are set for the settings read.
void ProfileSetupBegin(PPCContext& ctx, uint8_t* base) {
  const uint32_t task = uint32_t(ctx.r3);
  const uint32_t active = ActiveUser(base);
  rex::Store32(base, task + profile_setup::kState, kCheck);
  rex::Store32(base, task + profile_setup::kUser, ValidUser(active) ? active : 0xFFFFFFFFu);
  if (!ValidUser(active)) {
    rex::Store32(base, addr::kActiveUser, 0);
    EnableExcluded(ctx, base, 0);
    rex::Store32(base, task + profile_setup::kState, kDone);
    ReturnBool(ctx, true);
    return;
  }
  rex::Store32(base, Services(services_record::kProfileSettingA), 0);
  rex::Store32(base, Services(services_record::kProfileSettingB), 0);
  rex::Store32(base, Services(services_record::kProfileSettingC), 0);
  rex::Store8(base, Services(services_record::kProfileState), 1);
  rex::Store32(base, Services(services_record::kRememberedDevice + 4 * active), 0);
  rex::Store8(base, Services(services_record::kDeviceHoldsContent + active), 0);
  FreeSettings(ctx, base, task);
  ReturnBool(ctx, true);
}

void ProfileSetupUpdate(PPCContext& ctx, uint8_t* base) {
  const uint32_t task = uint32_t(ctx.r3);
  const uint32_t user = rex::Load32(base, task + profile_setup::kUser);
  const uint32_t block = task + profile_setup::kRequest;
  uint32_t state = rex::Load32(base, task + profile_setup::kState);
  switch (state) {
    case kCheck:
      if (rex::CallGuestU8(ctx, base, addr::kActiveUserProfileUsable) != 0) {
        rex::CallGuest(ctx, base, addr::kSetUserEnabled, {user, 1});
        state = kRead;
      } else {
        state = kAskSignin;
      }
      break;
    case kAskSignin:
    case kWaitSignin:
      if (state == kAskSignin) {
        SetSigninWord(base, signin_state::kSigninUiRequested, 1);
        state = kWaitSignin;
      }
      if (OverlayBusy(base)) break;
      rex::CallGuest(ctx, base, addr::kClaimSoleSignedInUser);
      if (rex::CallGuestU8(ctx, base, addr::kActiveUserProfileUsable) != 0) {
        rex::CallGuest(ctx, base, addr::kSetUserEnabled, {user, 1});
        state = kRead;
      } else {
        EnableExcluded(ctx, base, user);
        state = kDone;
      }
      break;
    case kRead:
      state = StartRead(ctx, base, task, user);
      break;
    case kWaitRead:
      if (RequestPending(base, block)) break;
      if (int32_t(rex::CallGuestU32(ctx, base, guest::kOverlappedExtendedError, {block})) >= 0) {
        ApplySettings(base, rex::Load32(base, task + profile_setup::kSettingsBuffer));
      }
      state = kPicture;
      break;
    case kPicture:
      ClearRequest(base, block);
      state = rex::CallGuestU32(ctx, base, guest::kXamWriteGamerTile, {user, 0, kPictureLarge, kPictureSmall, 1, block}) ==
                      request_block::kPending
                  ? kWaitPicture
                  : kDone;
      break;
    case kWaitPicture:
      if (!RequestPending(base, block)) state = kDone;
      break;
    case kDone:
      ReturnBool(ctx, true);
      return;
    default:
      break;
  }
  rex::Store32(base, task + profile_setup::kState, state);
  ReturnBool(ctx, false);
}

// End step: frees the settings buffer.
void ProfileSetupEnd(PPCContext& ctx, uint8_t* base) {
  FreeSettings(ctx, base, uint32_t(ctx.r3));
  ReturnBool(ctx, true);
}

}  // namespace

REX_GUEST_FUNCTION(addr::kProfileSetupStart, ProfileSetupStart)
REX_GUEST_FUNCTION(addr::kProfileSetupIdle, ProfileSetupIdle)
REX_GUEST_FUNCTION(addr::kClaimSoleSignedInUser, ClaimSoleSignedInUser)
REX_GUEST_FUNCTION(addr::kActiveUserProfileUsable, ActiveUserProfileUsable)
REX_GUEST_FUNCTION(addr::kProfileSetupBegin, ProfileSetupBegin)
REX_GUEST_FUNCTION(addr::kProfileSetupUpdate, ProfileSetupUpdate)
REX_GUEST_FUNCTION(addr::kProfileSetupEnd, ProfileSetupEnd)

}  // namespace game::services
