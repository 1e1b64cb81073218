#pragma once
// Small helpers the file layer's service bodies share: argument words and the base services'
// notifier, reached by address.

#include <cstdint>

#include "game/audio_b_base/addresses.h"
#include "game/audio_b_base/layouts.h"
#include "game/audio_b_files/addresses.h"
#include "game/audio_b_files/layouts.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "rex/ppc_context.h"

namespace game::audio_b_files::internal {

inline int32_t S(uint64_t r) { return int32_t(uint32_t(r)); }

inline void Notify0(PPCContext& ctx, uint8_t* base, uint32_t message) {
  rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify0, {0, message});
}
inline void ReportCode(PPCContext& ctx, uint8_t* base, uint32_t message, int32_t code) {
  rex::CallGuest(ctx, base, audio_b_base::addr::kSndBReportCode, {0, message, uint64_t(int64_t(code))});
}

}  // namespace game::audio_b_files::internal
