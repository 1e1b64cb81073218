#pragma once
// Helpers shared by the services' core routines: the fields of the sign-in block and the services
// record read and written in place, user bits, and the shape of arguments and results.

#include <bit>
#include <cstdint>
#include <initializer_list>

#include "game/services/addresses.h"
#include "game/services/services_layout.h"
#include "guest/containers.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "rex/ppc_context.h"

namespace game::services {

constexpr uint32_t kUserCount = 4;
constexpr uint32_t kNoUser = 0xFFFFFFFFu;

// The capacity the services give their notification listeners; 0 and -1 are failed listeners.
constexpr uint32_t kListenerCapacity = 8;
inline bool ListenerValid(uint32_t handle) { return handle != 0 && handle != 0xFFFFFFFFu; }

inline bool ValidUser(uint32_t user) { return user < kUserCount; }
inline uint32_t UserBit(uint32_t user) { return 1u << user; }
inline uint32_t CountBits(uint32_t mask) { return uint32_t(std::popcount(mask)); }

inline uint32_t Signin(const uint8_t* base, uint32_t field) { return rex::Load32(base, addr::kSigninState + field); }
inline void SetSignin(uint8_t* base, uint32_t field, uint32_t value) {
  rex::Store32(base, addr::kSigninState + field, value);
}
inline uint64_t SigninUserId(const uint8_t* base, uint32_t user) {
  return rex::Load64(base, addr::kSigninState + signin_state::kUserIds + 8 * user);
}
inline void SetSigninUserId(uint8_t* base, uint32_t user, uint64_t id) {
  rex::Store64(base, addr::kSigninState + signin_state::kUserIds + 8 * user, id);
}

inline uint32_t Services32(const uint8_t* base, uint32_t field) { return rex::Load32(base, addr::kSystemServices + field); }
inline void SetServices32(uint8_t* base, uint32_t field, uint32_t value) {
  rex::Store32(base, addr::kSystemServices + field, value);
}
inline uint8_t Services8(const uint8_t* base, uint32_t field) { return rex::Load8(base, addr::kSystemServices + field); }
inline void SetServices8(uint8_t* base, uint32_t field, uint8_t value) {
  rex::Store8(base, addr::kSystemServices + field, value);
}

// Both overlay words clear: no system view, message box or sign-in UI is up or asked for.
inline bool OverlayClear(const uint8_t* base) {
  return Signin(base, signin_state::kSystemUiShown) == 0 && Signin(base, signin_state::kSigninUiRequested) == 0;
}

inline guest::GuestDeque JoinQueue(PPCContext& ctx, uint8_t* base) {
  return guest::GuestDeque(ctx, base, addr::kSystemServices + services_record::kJoinRequests, join_request::kSize);
}

// Results: 32-bit words (signed ones sign-extended) and booleans.
inline void ReturnWord(PPCContext& ctx, int32_t value) { ctx.r3 = uint64_t(int64_t(value)); }
inline void ReturnBool(PPCContext& ctx, bool value) { ctx.r3 = value ? 1 : 0; }

}  // namespace game::services
