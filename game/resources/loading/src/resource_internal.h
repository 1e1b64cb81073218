#pragma once
// Helpers the resource manager's source files share.

#include <cstdint>

#include "game/resources/addresses.h"
#include "game/resources/resource_records.h"
#include "rex/guest_access.h"
#include "guest/containers.h"
#include "rex/ppc_context.h"

namespace game::resources::internal {

inline int32_t LoadS32(const uint8_t* base, uint32_t a) { return int32_t(rex::Load32(base, a)); }

// The manager while it exists, else 0.
inline uint32_t Manager(const uint8_t* base) { return rex::Load32(base, addr::kResourceManagerPointer); }

inline int32_t State(const uint8_t* base, uint32_t handle) { return LoadS32(base, handle + resource_handle::kState); }
inline void SetState(uint8_t* base, uint32_t handle, int32_t state) {
  rex::Store32(base, handle + resource_handle::kState, uint32_t(state));
}

inline bool Busy(const uint8_t* base, uint32_t handle) {
  const int32_t state = State(base, handle);
  return state != resource_handle::kNever && state != resource_handle::kLoaded && state != resource_handle::kEmpty;
}

// Byte order of two guest strings up to the first difference or terminator (unsigned bytes).
inline int CompareNames(const uint8_t* base, uint32_t a, uint32_t b) {
  for (uint32_t i = 0;; ++i) {
    const uint8_t ca = rex::Load8(base, a + i), cb = rex::Load8(base, b + i);
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
  }
}
inline bool SameName(const uint8_t* base, uint32_t a, uint32_t b) { return a && b && CompareNames(base, a, b) == 0; }

// The manager's queue of handle addresses.
inline guest::GuestVector Queue(PPCContext& ctx, uint8_t* base, uint32_t m) {
  return guest::GuestVector(ctx, base, m + resource_manager::kQueue, 4);
}

// Gives a started handle's data buffer back to its heap; the handle's data becomes 0.
void FreeBuffer(PPCContext& ctx, uint8_t* base, uint32_t h);
// Logs which step of the handle's load failed (once per run), then takes the fatal path.
void ReadFailed(PPCContext& ctx, uint8_t* base, uint32_t h, const char* step);
// Makes the handle's data buffer (and starts the whole-file read where one applies); 1 when ready.
uint32_t AllocStep(PPCContext& ctx, uint8_t* base, uint32_t h);
// States 7 to 14: an archive member.
void StepArchiveMember(PPCContext& ctx, uint8_t* base, uint32_t h, int32_t state);

}  // namespace game::resources::internal
