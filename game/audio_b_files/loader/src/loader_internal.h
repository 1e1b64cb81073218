#pragma once
// Helpers the loader's bodies share: argument words, stack arguments, the notifier and busy words.

#include <atomic>
#include <cstdint>

#include "game/audio_b_base/addresses.h"
#include "game/audio_b_base/layouts.h"
#include "game/audio_b_files/addresses.h"
#include "game/audio_b_files/layouts.h"
#include "game/sound_b_engine/addresses.h"
#include "rex/atomic_word.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "rex/ppc_context.h"

namespace game::audio_b_files::internal {

inline int32_t S(uint64_t r) { return int32_t(uint32_t(r)); }
inline uint64_t Signed(int64_t v) { return uint64_t(v); }

// A 64-bit argument k (k >= 8) in the caller's argument area, read relative to r1 at entry.
inline uint64_t StackArgument64(const PPCContext& ctx, const uint8_t* base, uint32_t k) {
  return rex::Load64(base, uint32_t(ctx.r1) + rex::GuestArgumentOffset(k) - 4);
}

// Bytes and words that other threads read or write while a load runs.
inline uint8_t LoadByteAtomic(uint8_t* base, uint32_t at) {
  return std::atomic_ref<uint8_t>(*rex::HostPtr(base, at)).load();
}
inline void StoreByteAtomic(uint8_t* base, uint32_t at, uint8_t value) {
  std::atomic_ref<uint8_t>(*rex::HostPtr(base, at)).store(value);
}
inline uint32_t LoadWordAtomic(uint8_t* base, uint32_t at) { return rex::AtomicWord32(base, at).Load(); }
inline void StoreWordAtomic(uint8_t* base, uint32_t at, uint32_t value) { rex::AtomicWord32(base, at).Store(value); }

// The library's empty hook, called where start-up and shutdown leave a trace point.
inline void NoOp(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, sound_b_engine::addr::kSndNoOp, {0});
}

constexpr uint32_t kLevelError = 0, kLevelWarning = 1;
constexpr int32_t kArgument = audio_b_base::kCodeArgument, kNoMemory = audio_b_base::kCodeNoMemory,
                  kBusy = audio_b_base::kCodeBusy;

}  // namespace game::audio_b_files::internal
