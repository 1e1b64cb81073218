#pragma once
// Helpers shared by the player layer's files: action sets as host values, the records' addresses and
// the bound pad's record.

#include <cstdint>

#include "game/input/addresses.h"
#include "game/input/pad_layout.h"
#include "game/input/player_layout.h"
#include "rex/guest_access.h"
#include "rex/ppc_context.h"

namespace game::input {

// An ActionSet as two host words.
struct Actions {
  uint64_t w0 = 0, w1 = 0;

  static Actions Load(const uint8_t* base, uint32_t address) {
    return {rex::Load64(base, address), rex::Load64(base, address + 8)};
  }
  void Store(uint8_t* base, uint32_t address) const {
    rex::Store64(base, address, w0);
    rex::Store64(base, address + 8, w1);
  }
  // Every action; the complement clears the bits past action 109.
  static Actions All() { return {~uint64_t(0), action_set::kWordOneMask}; }
  bool Has(uint32_t a) const { return (((a >> 6) == 0 ? w0 : w1) >> (a & 63)) & 1; }
  void Add(uint32_t a) { ((a >> 6) == 0 ? w0 : w1) |= uint64_t(1) << (a & 63); }
  void Remove(uint32_t a) { ((a >> 6) == 0 ? w0 : w1) &= ~(uint64_t(1) << (a & 63)); }
  Actions operator&(const Actions& o) const { return {w0 & o.w0, w1 & o.w1}; }
  Actions operator|(const Actions& o) const { return {w0 | o.w0, w1 | o.w1}; }
  Actions operator^(const Actions& o) const { return {w0 ^ o.w0, w1 ^ o.w1}; }
  Actions operator~() const { return {~w0, ~w1 & action_set::kWordOneMask}; }
  bool operator==(const Actions&) const = default;
};

inline uint32_t PlayerRecord(uint32_t player) { return addr::kPlayerRecords + player_record::kSize * player; }

// The PadBlock the player layer works on.
inline uint32_t PadBlockAddress(const uint8_t* base) { return rex::Load32(base, addr::kPadBlockPointer); }

// The player's bound pad index, or -1 when it is not in 0-3.
inline int32_t BoundPad(const uint8_t* base, uint32_t record) {
  const int32_t pad = int32_t(rex::Load32(base, record + player_record::kPad));
  return pad >= 0 && pad < int32_t(kPortCount) ? pad : -1;
}

inline uint32_t PadRecordAt(const uint8_t* base, int32_t pad) {
  return PadBlockAddress(base) + pad_block::kRecords + pad_record::kSize * uint32_t(pad);
}

inline bool PadIsWheel(const uint8_t* base, int32_t pad) {
  return rex::Load32(base, PadRecordAt(base, pad) + pad_record::kWheel) == 1;
}

inline constexpr bool IsPlayer(uint32_t player) { return player < kPlayerCount; }

// Step 7 of a player's update: the bound pad's analog controls shaped into steering and both pedals.
struct AnalogResult {
  float steering = 0.0f, pedal_one = 0.0f, pedal_two = 0.0f;
};
AnalogResult ShapeAnalog(PPCContext& ctx, uint8_t* base, uint32_t record, uint32_t block, int32_t pad, bool wheel);

}  // namespace game::input
