#pragma once
// What the heads-up display handlers share beyond the hooks' context: their game data, digit images
// that never index past a digit set, formatted texts that live just long enough to reach a slot,
// and the few neighbour queries every group asks.
#include <cstdint>
#include <initializer_list>

#include "game/bridges/emulated_access.h"
#include "game/core/addresses.h"
#include "game/emu_hooks/addresses.h"
#include "game/resources/hook_context.h"
#include "game/resources/hud_records.h"
#include "game/screens/addresses.h"
#include "guest/containers.h"

namespace game::resources::display_hooks {

using hooks::Emu;
using hooks::Flag32;
using hooks::Flag8;
using hooks::SetFlag32;
using hooks::SetFlag8;
using hooks::Image;
using hooks::kImageFlags;
using hooks::kShown;
using hooks::kShownB;
using hooks::Pair;
using hooks::Reset;
using hooks::Show;

// ---- Game data ----
inline uint32_t DataAddress(uint32_t offset) { return addr::kHudData + offset; }
inline uint32_t DataWord(Emu& emu, uint32_t table, uint32_t i) { return rex::Load32(emu.base(), DataAddress(table) + 4 * i); }
inline float DataFloat(Emu& emu, uint32_t offset) { return rex::LoadF32(emu.base(), DataAddress(offset)); }

// Entry d of a digit set; a digit outside 0-9 (a value the display cannot hold) shows 9.
inline uint32_t DigitKey(Emu& emu, uint32_t set, int64_t d) {
  return DataWord(emu, set, d >= 0 && d <= 9 ? uint32_t(d) : 9);
}
inline void DigitImage(Emu& emu, uint32_t slot, uint32_t set, int64_t d) { Image(emu, slot, DigitKey(emu, set, d)); }

// Ordinal suffix image of a place: 1st, 2nd, 3rd, and th for the teens and everything else.
inline uint32_t PlaceSuffix(Emu& emu, int64_t n) {
  const int64_t last = n % 10;
  const bool teen = n >= 10 && n <= 19;
  return DataWord(emu, hud_data::kPlaceSuffixKeys, !teen && last >= 1 && last <= 3 ? uint32_t(last - 1) : 3);
}

// ---- Slot operations beyond the common ones ----
inline void Text(Emu& emu, uint32_t slot, uint32_t text, uint32_t flags, uint32_t font) {
  emu.Call(addr::kSpriteSlotSetText, {slot, text, flags, font});
}
inline void Pos(Emu& emu, uint32_t slot, uint32_t place) { emu.Call(addr::kSpriteSlotSetPos, {slot, place}); }
inline void FlagByte(Emu& emu, uint32_t slot, uint32_t byte) { emu.Call(addr::kSpriteSlotSetFlagByte, {slot, byte}); }
inline int32_t PairFirst(Emu& emu, uint32_t slot) { return int32_t(emu.Call(addr::kSpriteSlotGetPairFirst, {slot})); }
inline bool Finished(Emu& emu, uint32_t slot) { return (emu.Call(addr::kSpriteSlotIsFinished, {slot}) & 0xFF) != 0; }

// ---- Queries ----
inline uint32_t Mode(Emu& emu) { return emu.Call(eh::kGetMode); }
inline bool ModeTwo(Emu& emu) { return emu.Is(eh::kModeIsTwo); }
inline bool SceneOne(Emu& emu) { return emu.Is(screens::addr::kScreenManagerSceneIsOne); }

// ---- Emulated writes from a value (the bus and work-RAM writers take a variable) ----
inline void BusWrite8(Emu& emu, uint32_t a, uint32_t v) { bridges::BusWrite(emu.ctx(), emu.base(), a, v, 1); }
inline void WorkRamWrite(Emu& emu, uint32_t a, uint32_t v, uint32_t width) {
  bridges::WriteThrough(emu.ctx(), emu.base(), bridges::WorkRamWriter(width), a, v, width);
}

// A text formatted into a fixed buffer on the guest stack (FormatString truncates as snprintf).
class BufferText {
 public:
  BufferText(Emu& emu, uint32_t size, uint32_t format, uint32_t n)
      : frame_(emu.ctx(), emu.base(), size), address_(frame_.Local()) {
    emu.Call(core::addr::kFormatString, {address_, size, format, n});
  }
  BufferText(Emu& emu, uint32_t size, uint32_t format, uint32_t a, uint32_t b, uint32_t c)
      : frame_(emu.ctx(), emu.base(), size), address_(frame_.Local()) {
    emu.Call(core::addr::kFormatString, {address_, size, format, a, b, c});
  }
  // Taken once: a frame's Local() follows r1, which a later frame moves.
  uint32_t address() const { return address_; }

 private:
  rex::GuestStackFrame frame_;
  uint32_t address_;
};

// FormatTimeText of a time into a guest string on the stack, released when this goes.
class TimeText {
 public:
  TimeText(Emu& emu, uint32_t time)
      : emu_(emu), frame_(emu.ctx(), emu.base(), guest::GuestString::kSize), address_(frame_.Local()) {
    emu.Call(addr::kFormatTimeText, {address_, time});
  }
  ~TimeText() { String().Release(); }
  TimeText(const TimeText&) = delete;
  TimeText& operator=(const TimeText&) = delete;
  uint32_t data() { return String().data(); }
  uint32_t size() { return String().size(); }

 private:
  guest::GuestString String() { return guest::GuestString(emu_.ctx(), emu_.base(), address_); }
  Emu& emu_;
  rex::GuestStackFrame frame_;
  uint32_t address_;
};

// Shows a slot with a time text copied into it; the text is released right after.
inline void TimeInSlot(Emu& emu, uint32_t slot, uint32_t time, uint32_t flags, uint32_t font) {
  TimeText text(emu, time);
  Text(emu, slot, text.data(), flags, font);
}

}  // namespace game::resources::display_hooks

// The argument an entry function hands its handler when it passes the hook entry number on.
#define HUD_ENTRY_NUMBER uint32_t(ctx.r3)
