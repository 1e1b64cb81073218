#pragma once
// Helpers shared by the system-UI jobs, the awards and the profile set-up: the overlay words and the
// other sign-in fields they read, the request blocks they poll, the ticks their waits are measured in,
// and the shape of arguments and results.

#include <cstdint>
#include <initializer_list>

#include "game/services/addresses.h"
#include "game/services/services_layout.h"
#include "game/top_level/heap_addresses.h"
#include "game/top_level/registry_addresses.h"
#include "guest/imports.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "rex/ppc_context.h"

namespace game::services::system_ui {

constexpr uint32_t kUserCount = 4;
constexpr uint32_t kAnyUser = 255;
// How long a job waits for the system UI to come up, or to be reported gone, before it gives up.
constexpr uint32_t kSystemUiWaitMs = 2000;

inline bool ValidUser(uint32_t user) { return user < kUserCount; }
inline uint32_t UserBit(uint32_t user) { return 1u << user; }

inline uint32_t SigninWord(const uint8_t* base, uint32_t field) {
  return rex::Load32(base, addr::kSigninState + field);
}
inline void SetSigninWord(uint8_t* base, uint32_t field, uint32_t value) {
  rex::Store32(base, addr::kSigninState + field, value);
}
// An overlay word is set: a system view, message box or sign-in UI is up or asked for.
inline bool OverlayBusy(const uint8_t* base) {
  return SigninWord(base, signin_state::kSystemUiShown) != 0 || SigninWord(base, signin_state::kSigninUiRequested) != 0;
}
// The active user 0-3, or kUserCount and above for none.
inline uint32_t ActiveUser(const uint8_t* base) { return rex::Load32(base, addr::kActiveUser); }

inline void ClearRequest(uint8_t* base, uint32_t block) { rex::FillGuest(base, block, 0, request_block::kSize); }
inline uint32_t RequestStatus(const uint8_t* base, uint32_t block) {
  return rex::Load32(base, block + request_block::kStatus);
}
inline bool RequestPending(const uint8_t* base, uint32_t block) {
  return RequestStatus(base, block) == request_block::kPending;
}

inline void ReturnBool(PPCContext& ctx, bool value) { ctx.r3 = value ? 1 : 0; }

}  // namespace game::services::system_ui
