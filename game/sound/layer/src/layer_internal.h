#pragma once
// Helpers the sound layer's files share: the block's fields, names compared as whole strings, and
// library B's unit calls with the layer's two out-words.

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

#include "game/audio_b_modules/addresses.h"
#include "game/audio_b_modules/object_slots.h"
#include "game/sound/addresses.h"
#include "game/sound/layer_records.h"
#include "guest/containers.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"

namespace game::sound::layer {

constexpr float kLevelDefault = 1.0f;  // SoundLevelDefault
constexpr float kLevelCleared = 0.0f;  // SoundLevelCleared
// The longest name text read from the game: names are short texts of the game's data.
constexpr uint32_t kMaxNameLength = 4096;

inline uint32_t Block() { return addr::kSoundBlock; }
inline bool Enabled(const uint8_t* base) { return rex::Load8(base, Block() + block::kEnabled) != 0; }
inline uint32_t Entry(uint32_t i) { return Block() + block::kEntries + i * entry::kSize; }
inline uint32_t Request(uint32_t i) { return Block() + block::kRequests + i * request::kSize; }
inline uint32_t DataSlot(uint32_t i) { return Block() + block::kDataSlots + i * data_slot::kSize; }
inline uint32_t Unit(const uint8_t* base, uint32_t e) { return rex::Load32(base, e + entry::kUnit); }
inline uint32_t Manager(const uint8_t* base) { return rex::Load32(base, Block() + block::kManager); }

inline uint32_t StringSize(const uint8_t* base, uint32_t s) { return rex::Load32(base, s + 16); }
inline bool StringEmpty(const uint8_t* base, uint32_t s) { return StringSize(base, s) == 0; }

// A 0-terminated name text of the game, bounded.
inline std::string NameText(const uint8_t* base, uint32_t text) { return rex::LoadString(base, text, kMaxNameLength); }

// Whole-string equality of a guest string and a text: equal length and equal bytes.
inline bool StringEquals(PPCContext& ctx, uint8_t* base, uint32_t s, std::string_view text) {
  if (StringSize(base, s) != text.size()) return false;
  return guest::GuestString(ctx, base, s).Get() == text;
}

inline void StringAssign(PPCContext& ctx, uint8_t* base, uint32_t s, std::string_view text) {
  guest::GuestString(ctx, base, s).Assign(text);
}
// Empties a string, keeping its buffer, as the library's clear does.
inline void StringClear(PPCContext& ctx, uint8_t* base, uint32_t s) { StringAssign(ctx, base, s, {}); }

// Inactive unit statuses.
inline bool StatusActive(int32_t status) { return status != 0 && status != 3; }

inline uint64_t UnitCall(PPCContext& ctx, uint8_t* base, uint32_t unit, uint32_t slot,
                         std::initializer_list<uint64_t> args) {
  return rex::CallVirtual(ctx, base, unit, slot, args);
}
inline void UpdateAll(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, bm::kSndBUpdateAll2, {addr::kSoundResultWord});
}
// Stop (mode 1 everywhere but the category stops) and flush library B.
inline void StopAndFlush(PPCContext& ctx, uint8_t* base, uint32_t unit, uint32_t mode) {
  UnitCall(ctx, base, unit, audio_b_modules::unit_op::kStop, {mode, addr::kSoundErrorWord});
  UpdateAll(ctx, base);
}

// Clears a request slot: serial 0, no category, empty name, both levels cleared.
inline void ClearRequest(PPCContext& ctx, uint8_t* base, uint32_t slot) {
  rex::Store32(base, slot + request::kSerial, 0);
  rex::Store32(base, slot + request::kCategory, uint32_t(block::kNoCategory));
  StringClear(ctx, base, slot + request::kName);
  rex::StoreF32(base, slot + request::kBaseLevel, kLevelCleared);
  rex::StoreF32(base, slot + request::kCategoryLevel, kLevelCleared);
}

}  // namespace game::sound::layer
