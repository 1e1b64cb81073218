#pragma once
// What the sound object routines share: field access of sounds, groups and parameter blocks, the
// owner unit's getters, the child and binding list walks, and the notices.

#include <cstdint>

#include "game/audio_b_base/addresses.h"
#include "game/audio_b_modules/addresses.h"
#include "game/audio_b_modules/unit_layout.h"
#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_processing/layouts.h"
#include "game/sound_b_engine/addresses.h"
#include "game/sound_b_engine/sound_layout.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"

namespace game::sound_b_engine {

inline uint32_t Working(uint32_t sound) { return sound + sound::kWorking; }
inline uint32_t BaseBlock(uint32_t sound) { return sound + sound::kBase; }
inline uint32_t OwnerUnit(const uint8_t* base, uint32_t block) { return rex::Load32(base, block + param_roles::kOwnerUnit); }

// The owner unit's manager.
inline uint32_t UnitManager(const uint8_t* base, uint32_t unit) { return rex::Load32(base, unit + audio_b_modules::unit_layout::kManager); }

// Lists hold link addresses; a record is its link address less the link's offset.
inline uint32_t First(const uint8_t* base, uint32_t list) { return rex::Load32(base, list + sound_b_processing::list::kFirst); }
inline uint32_t Next(const uint8_t* base, uint32_t link) { return rex::Load32(base, link + sound_b_processing::list::kNodeNext); }
inline uint32_t ChildOf(uint32_t link) { return link - sound::kGroupLink; }
inline uint32_t BindingOf(uint32_t link) { return link - unit_binding::kLink; }

// Unlinks the first record of a list by hand: first and last follow its links, its neighbours are
// joined, its links cleared and the count lowered. Answers the link, or 0 for an empty list.
uint32_t UnlinkFirst(uint8_t* base, uint32_t list);
// Unlinks a link of the list the same way.
void Unlink(uint8_t* base, uint32_t list, uint32_t link);

// The position-k child of a group (walking the group links from the first), or 0 when the list ends.
uint32_t ChildAt(const uint8_t* base, uint32_t group, uint32_t k);

// The first binding record with this unit id (and, when `match_key`, this second key), or 0.
uint32_t FindBinding(const uint8_t* base, uint32_t list, uint32_t unit_id, bool match_key, uint32_t key);

// The binding-list parts of an acquire and of a release (the group's release passes no playback and
// `playbacks` false), and the observer's two notices.
void AcquireBinding(PPCContext& ctx, uint8_t* base, uint32_t sound, uint32_t id, uint32_t key);
void ReleaseBinding(PPCContext& ctx, uint8_t* base, uint32_t sound, uint32_t id, uint32_t key, uint32_t playback,
                    bool playbacks);
void TellAcquire(PPCContext& ctx, uint8_t* base, uint32_t sound, uint32_t id, uint32_t key, uint32_t extra);
void TellRelease(PPCContext& ctx, uint8_t* base, uint32_t sound, uint32_t id, uint32_t key, uint32_t extra);

// Draws r from the library's random source: the record's function with its context word.
inline int32_t DrawRandom(PPCContext& ctx, uint8_t* base, uint32_t record) {
  return int32_t(rex::CallGuestU32(ctx, base, rex::Load32(base, record), {rex::Load32(base, record + 4)}));
}

// The signed remainder of r by n as the guest computes it (r - n * (r / n), truncated); 0 when n is 0.
inline int32_t SignedRemainder(int32_t r, int32_t n) {
  if (n == 0) return 0;
  if (n == -1) return 0;
  return r % n;
}

}  // namespace game::sound_b_engine
