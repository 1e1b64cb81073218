// The active user and the user queries: who drives the game, which users take part and are ready,
// privileges and friends, the online readiness of the active user, the remembered storage per user,
// the presence written as each user's context, and the option lookup of the settings objects.

#include <cstdint>

#include "game/emu_hooks/addresses.h"
#include "game/hud/addresses.h"
#include "game/screens/addresses.h"
#include "guest/imports.h"
#include "rex/function_table.h"
#include "rex/guest_range.h"
#include "services_internal.h"

namespace game::services {
namespace {

constexpr uint32_t kInfoFlagsForQuery = 1;
constexpr uint32_t kPrivilegeMultiplayer = 254;
constexpr uint32_t kPrivilegeContent = 247, kPrivilegeContentFriends = 246;
constexpr uint32_t kContextPresence = 0x8001, kContextGameType = 0x800A;
constexpr uint32_t kOnlineStateDistinguished = 3;

int32_t ActiveUser(const uint8_t* base) {
  const uint32_t active = rex::Load32(base, addr::kActiveUser);
  return ValidUser(active) ? int32_t(active) : -1;
}

bool Ready(const uint8_t* base, uint32_t user) {
  if (!ValidUser(user)) return false;
  const uint32_t b = UserBit(user);
  if ((Signin(base, signin_state::kSignedInMask) & b) == 0) return false;
  return (Signin(base, signin_state::kEnabledMask) & b) == 0 || (Signin(base, signin_state::kExclusionMask) & b) == 0;
}

void ActiveUserIndex(PPCContext& ctx, uint8_t* base) { ReturnWord(ctx, ActiveUser(base)); }

// (user): a user above 3 clears the active user; another user is taken only when none is set.
void ClaimActiveUser(PPCContext& ctx, uint8_t* base) {
  const uint32_t user = uint32_t(ctx.r3);
  if (!ValidUser(user)) {
    rex::Store32(base, addr::kActiveUser, kNoUser);
  } else if (!ValidUser(rex::Load32(base, addr::kActiveUser))) {
    rex::Store32(base, addr::kActiveUser, user);
  }
}

// (user, enable)
void SetUserEnabled(PPCContext& ctx, uint8_t* base) {
  const uint32_t user = uint32_t(ctx.r3);
  if (!ValidUser(user)) return;
  const uint32_t b = UserBit(user);
  uint32_t enabled = Signin(base, signin_state::kEnabledMask);
  enabled = uint32_t(ctx.r4) != 0 ? enabled | b : enabled & ~b;
  SetSignin(base, signin_state::kEnabledMask, enabled);
  SetSignin(base, signin_state::kEnabledCount, CountBits(enabled));
  SetSignin(base, signin_state::kExclusionMask, Signin(base, signin_state::kExclusionMask) & ~b);
  SetSignin(base, signin_state::kPromptedMask, Signin(base, signin_state::kPromptedMask) & ~b);
}

// (user, enable byte): as SetUserEnabled for anyone but the active user.
void SetOtherUserEnabled(PPCContext& ctx, uint8_t* base) {
  const uint32_t user = uint32_t(ctx.r3);
  const bool enable = uint8_t(ctx.r4) != 0;
  const int32_t active = int32_t(rex::CallGuestU32(ctx, base, addr::kActiveUserIndex));
  if (!ValidUser(user) || int32_t(user) == active) return;
  rex::CallGuest(ctx, base, addr::kSetUserEnabled, {user, enable ? 1u : 0u});
}

void IsUserReady(PPCContext& ctx, uint8_t* base) { ReturnBool(ctx, Ready(base, uint32_t(ctx.r3))); }

// (user, negative: the active user)
void IsUserReadyOrActive(PPCContext& ctx, uint8_t* base) {
  int32_t user = int32_t(ctx.r3);
  if (user < 0) user = int32_t(rex::CallGuestU32(ctx, base, addr::kActiveUserIndex));
  ReturnBool(ctx, rex::CallGuestU8(ctx, base, addr::kIsUserReady, {uint64_t(int64_t(user))}) != 0);
}

// (user) -> whether the flags word of the user's sign-in information is exactly 1.
void UserSigninFlagsIsOne(PPCContext& ctx, uint8_t* base) {
  const uint32_t user = uint32_t(ctx.r3);
  if (!ValidUser(user)) {
    ReturnBool(ctx, false);
    return;
  }
  rex::GuestStackFrame frame(ctx, base, signin_info::kSize);
  const uint32_t info = frame.Local();
  rex::FillGuest(base, info, 0, signin_info::kSize);
  const bool ok = rex::CallGuestU32(ctx, base, guest::kUserGetSigninInfo, {user, kInfoFlagsForQuery, info}) == 0;
  ReturnBool(ctx, ok && rex::Load32(base, info + signin_info::kFlags) == 1);
}

// -> the online-connected byte while the active user is ready and signed in online, else 0.
void ActiveUserOnlineReady(PPCContext& ctx, uint8_t* base) {
  const int32_t active = int32_t(rex::CallGuestU32(ctx, base, addr::kActiveUserIndex));
  const bool ready = active >= 0 && rex::CallGuestU8(ctx, base, addr::kIsUserReady, {uint32_t(active)}) != 0 &&
                     (Signin(base, signin_state::kOnlineMask) & UserBit(uint32_t(active))) != 0;
  ctx.r3 = ready ? Services8(base, services_record::kOnlineConnected) : 0;
}

void UserCanUsePrivilege254(PPCContext& ctx, uint8_t* base) {
  const int32_t active = int32_t(rex::CallGuestU32(ctx, base, addr::kActiveUserIndex));
  ReturnBool(ctx, active >= 0 && rex::CallGuestU8(ctx, base, addr::kIsUserReady, {uint32_t(active)}) != 0 &&
                      rex::CallGuestU8(ctx, base, addr::kUserHasPrivilege, {uint32_t(active), kPrivilegeMultiplayer}) != 0);
}

// (user, privilege) -> whether the platform answered and the privilege is held.
void UserHasPrivilege(PPCContext& ctx, uint8_t* base) {
  const uint32_t user = uint32_t(ctx.r3), privilege = uint32_t(ctx.r4);
  if (!ValidUser(user)) {
    ReturnBool(ctx, false);
    return;
  }
  rex::GuestStackFrame frame(ctx, base, 4);
  const uint32_t result = frame.Local();
  rex::Store32(base, result, 0);
  const bool ok = rex::CallGuestU32(ctx, base, guest::kXamUserCheckPrivilege, {user, privilege, result}) == 0;
  ReturnBool(ctx, ok && rex::Load32(base, result) != 0);
}

// -> true unless the online service reports state 3 (a failed query counts as state 1).
void OnlineStateNotThree(PPCContext& ctx, uint8_t* base) {
  rex::GuestStackFrame frame(ctx, base, 4);
  const uint32_t cell = frame.Local();
  rex::Store32(base, cell, 0);
  const uint32_t value = rex::CallGuestU32(ctx, base, guest::kOnlineStateQuery, {cell}) == 0 ? rex::Load32(base, cell) : 1;
  ReturnBool(ctx, value != kOnlineStateDistinguished);
}

// (out byte or 0) -> whether every signed-in user may receive content from anybody; the out byte is
// 0 when some signed-in user may receive it from nobody, else 1.
void UsersContentPrivilegeCheck(PPCContext& ctx, uint8_t* base) {
  const uint32_t out = uint32_t(ctx.r3);
  const uint32_t signed_in = Signin(base, signin_state::kSignedInMask);
  bool everyone = true, somebody_barred = false;
  for (uint32_t user = 0; user < kUserCount; ++user) {
    if ((signed_in & UserBit(user)) == 0) continue;
    if (rex::CallGuestU8(ctx, base, addr::kUserHasPrivilege, {user, kPrivilegeContent}) != 0) continue;
    everyone = false;
    if (rex::CallGuestU8(ctx, base, addr::kUserHasPrivilege, {user, kPrivilegeContentFriends}) == 0) somebody_barred = true;
  }
  if (out != 0) rex::Store8(base, out, somebody_barred ? 0 : 1);
  ReturnBool(ctx, everyone);
}

// (address of a 64-bit player id) -> whether the active user may receive content from that player.
void ContentFromPlayerAllowed(PPCContext& ctx, uint8_t* base) {
  const uint32_t player = uint32_t(ctx.r3);
  rex::GuestStackFrame frame(ctx, base, 8);
  const uint32_t allowed = frame.Local(), answer = frame.Local(4);
  rex::Store8(base, allowed, 0);
  if (rex::CallGuestU8(ctx, base, addr::kUsersContentPrivilegeCheck, {allowed}) != 0) {
    ReturnBool(ctx, true);
    return;
  }
  if (rex::Load8(base, allowed) == 0) {
    ReturnBool(ctx, false);
    return;
  }
  const int32_t active = int32_t(rex::CallGuestU32(ctx, base, addr::kActiveUserIndex));
  rex::Store32(base, answer, 0);
  const bool ok = rex::CallGuestU32(ctx, base, guest::kXamUserAreUsersFriends,
                                    {uint64_t(int64_t(active)), player, 1, answer, 0}) == 0;
  ReturnBool(ctx, ok && rex::Load32(base, answer) != 0);
}

// (user, byte flag) -> flag set: whether the user's remembered device holds the game's content;
// flag clear: whether the user has a remembered device.
void UserSlotState(PPCContext& ctx, uint8_t* base) {
  const uint32_t user = uint32_t(ctx.r3);
  if (!ValidUser(user)) {
    ctx.r3 = 0;
    return;
  }
  if (uint8_t(ctx.r4) != 0) {
    ctx.r3 = Services8(base, services_record::kDeviceHoldsContent + user);
  } else {
    ctx.r3 = Services32(base, services_record::kRememberedDevice + 4 * user) != 0 ? 1 : 0;
  }
}

// The current scene of the screen manager; -1 when there is no manager to read.
int32_t CurrentScene(PPCContext& ctx, uint8_t* base) {
  const uint32_t manager = rex::CallGuestU32(ctx, base, screens::addr::kScreenManagerGet);
  if (!rex::GuestRangeAccessible(manager, 4)) return -1;
  return int32_t(rex::Load32(base, manager));
}

struct Presence {
  uint32_t value;
  bool game_type;
};

Presence PresenceOf(PPCContext& ctx, uint8_t* base, int32_t scene) {
  switch (scene) {
    case 0:
    case 1:
      return {2, false};
    case 2: {
      static constexpr uint32_t kByMode[] = {3, 4, 6, 7, 5};
      const int32_t mode = int32_t(rex::CallGuestU32(ctx, base, emu_hooks::addr::kGetMode));
      return {mode >= 0 && mode < 5 ? kByMode[mode] : 1, false};
    }
    case 3:
      return {rex::CallGuestU8(ctx, base, hud::addr::kOptionsMenuSetAlive) != 0 ? 8u : 1u, false};
    case 4:
      return {9, true};
    default:
      return {1, false};
  }
}

// (user filter, negative: every user): writes each signed-in user's presence as its context.
void UpdateUserContexts(PPCContext& ctx, uint8_t* base) {
  const int32_t filter = int32_t(ctx.r3);
  for (uint32_t user = 0; user < kUserCount; ++user) {
    if ((Signin(base, signin_state::kSignedInMask) & UserBit(user)) == 0) continue;
    if (filter >= 0 && uint32_t(filter) != user) continue;
    Presence presence{0, false};
    const int32_t active = int32_t(rex::CallGuestU32(ctx, base, addr::kActiveUserIndex));
    if (int32_t(user) == active && rex::CallGuestU8(ctx, base, addr::kIsUserReady, {user}) != 0) {
      // In a race with the third mode flag up, only mode 2 tells its presence; other modes keep
      // what the user showed before.
      if (CurrentScene(ctx, base) == 2 && rex::CallGuestU8(ctx, base, emu_hooks::addr::kModeFlagC) != 0 &&
          int32_t(rex::CallGuestU32(ctx, base, emu_hooks::addr::kGetMode)) != 2) {
        continue;
      }
      presence = PresenceOf(ctx, base, CurrentScene(ctx, base));
    }
    rex::CallGuest(ctx, base, guest::kXUserSetContext, {user, kContextPresence, presence.value});
    if (presence.game_type) rex::CallGuest(ctx, base, guest::kXUserSetContext, {user, kContextGameType, 1});
  }
}

// (address of an option pointer) -> the value the option's current index selects, or its default's.
// The option: vtable, default index, lowest valid index, index limit, value table of word pairs.
// The operation and value tables come with the game image: an option without a readable operation
// table is at its default, and without a readable value table its value is 0.
void SettingsCallOption(PPCContext& ctx, uint8_t* base) {
  constexpr uint32_t kOptionSize = 20;
  const uint32_t option = rex::Load32(base, uint32_t(ctx.r3));
  if (option == 0 || !rex::GuestRangeAccessible(option, kOptionSize)) {
    ctx.r3 = 0;
    return;
  }
  const int32_t fallback = int32_t(rex::Load32(base, option + 4));
  const int32_t lowest = int32_t(rex::Load32(base, option + 8));
  const int32_t limit = int32_t(rex::Load32(base, option + 12));
  const uint32_t table = rex::Load32(base, option + 16);
  const uint32_t operations = rex::Load32(base, option);
  const bool has_operations = operations != 0 && rex::GuestRangeAccessible(operations + 4, 4);
  const int32_t index = has_operations ? uint8_t(rex::CallVirtual(ctx, base, option, 1)) : fallback;
  const int32_t chosen = lowest <= index && index < limit ? index : fallback;
  const uint32_t value = table + 8 * uint32_t(chosen);
  ctx.r3 = table != 0 && rex::GuestRangeAccessible(value, 4) ? rex::Load32(base, value) : 0;
}

// -> whether the active user is signed in according to the sign-in masks.
void ActiveUserSignedIn(PPCContext& ctx, uint8_t* base) {
  const int32_t active = ActiveUser(base);
  ReturnBool(ctx, active >= 0 && (Signin(base, signin_state::kSignedInMask) & UserBit(uint32_t(active))) != 0);
}

}  // namespace

REX_GUEST_FUNCTION(addr::kActiveUserIndex, ActiveUserIndex)
REX_GUEST_FUNCTION(addr::kClaimActiveUser, ClaimActiveUser)
REX_GUEST_FUNCTION(addr::kSetUserEnabled, SetUserEnabled)
REX_GUEST_FUNCTION(addr::kSetOtherUserEnabled, SetOtherUserEnabled)
REX_GUEST_FUNCTION(addr::kIsUserReady, IsUserReady)
REX_GUEST_FUNCTION(addr::kIsUserReadyOrActive, IsUserReadyOrActive)
REX_GUEST_FUNCTION(addr::kUserSigninFlagsIsOne, UserSigninFlagsIsOne)
REX_GUEST_FUNCTION(addr::kActiveUserOnlineReady, ActiveUserOnlineReady)
REX_GUEST_FUNCTION(addr::kUserCanUsePrivilege254, UserCanUsePrivilege254)
REX_GUEST_FUNCTION(addr::kUserHasPrivilege, UserHasPrivilege)
REX_GUEST_FUNCTION(addr::kOnlineStateNotThree, OnlineStateNotThree)
REX_GUEST_FUNCTION(addr::kUsersContentPrivilegeCheck, UsersContentPrivilegeCheck)
REX_GUEST_FUNCTION(addr::kContentFromPlayerAllowed, ContentFromPlayerAllowed)
REX_GUEST_FUNCTION(addr::kUserSlotState, UserSlotState)
REX_GUEST_FUNCTION(addr::kUpdateUserContexts, UpdateUserContexts)
REX_GUEST_FUNCTION(addr::kSettingsCallOption, SettingsCallOption)
REX_GUEST_FUNCTION(addr::kActiveUserSignedIn, ActiveUserSignedIn)

}  // namespace game::services
