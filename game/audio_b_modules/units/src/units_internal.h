#pragma once
// Shared helpers of the manager and its units: status words, notices, list walks, serials and the
// bounded waits.
#include <cstdint>

#include "game/audio_b_base/addresses.h"
#include "game/audio_b_files/addresses.h"
#include "game/audio_b_modules/addresses.h"
#include "game/audio_b_modules/object_slots.h"
#include "game/audio_b_modules/unit_layout.h"
#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_processing/layouts.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::audio_b_modules::units {

constexpr int32_t kRefused = -1;
constexpr int32_t kNullObject = -2;
constexpr int32_t kNoMemory = -3;
// The renderer's port table (the renderer is the output path's record).
constexpr uint32_t kRendererPortTable = 172;
// The sample clock getter in the system object's core table (the core sits at +8).
constexpr uint32_t kSystemCore = 8;
constexpr uint32_t kCoreSlotSampleClock = 19;
constexpr uint32_t kSystemSlotRenderer = 12;
// Waits for a unit's sound to drain give up after this many passes of about 1 ms each.
constexpr uint32_t kWaitPasses = 2000;
constexpr uint32_t kUnitSlots = 8;  // the bank every unit is made with
constexpr uint32_t kMaxSlot = 8;    // slot numbers the unit's operations accept

inline uint32_t L(const uint8_t* base, uint32_t a) { return rex::Load32(base, a); }
inline void S(uint8_t* base, uint32_t a, uint32_t v) { rex::Store32(base, a, v); }

// Status words may be absent: a null address receives nothing.
inline void SetStatus(uint8_t* base, uint32_t status, int32_t v) {
  if (status != 0) S(base, status, uint32_t(v));
}
inline int32_t StatusOf(const uint8_t* base, uint32_t status) { return status != 0 ? int32_t(L(base, status)) : 0; }

// Lists are walked newest first.
inline uint32_t Newest(const uint8_t* base, uint32_t list) { return L(base, list + sound_b_processing::list::kFirst); }
inline uint32_t Older(const uint8_t* base, uint32_t node) { return L(base, node + sound_b_processing::list::kNodeNext); }
inline uint32_t UnitOfLink(uint32_t node) { return node - unit_layout::kManagerLink; }
inline uint32_t ManagerOfLink(uint32_t node) { return node - manager_layout::kUpdateLink; }
inline uint32_t ControlOfLink(uint32_t node) { return node - control_op::kLink; }

// A serial: the counter plus 1, 0xFFFFFFFF skipped (it means "no serial" to the playback service).
inline uint32_t DrawSerial(uint8_t* base, uint32_t counter) {
  uint32_t v = L(base, counter) + 1;
  if (v == 0xFFFFFFFFu) v = 0;
  S(base, counter, v);
  return v;
}

inline uint32_t ManagerOf(const uint8_t* base, uint32_t unit) { return L(base, unit + unit_layout::kManager); }
inline uint32_t AllocatorOf(const uint8_t* base, uint32_t unit) { return L(base, ManagerOf(base, unit) + manager_layout::kAllocator); }
inline uint32_t SourceOf(const uint8_t* base, uint32_t unit) { return L(base, unit + unit_layout::kSource); }
inline uint32_t BankOf(const uint8_t* base, uint32_t unit) { return L(base, unit + unit_layout::kBank); }
inline uint32_t Pending(uint32_t unit) { return unit + unit_layout::kPending; }
inline uint32_t Applied(uint32_t unit) { return unit + unit_layout::kApplied; }
inline int32_t StateOf(const uint8_t* base, uint32_t unit) { return int32_t(L(base, unit + unit_layout::kState)); }

// A playing unit: a source, the playing word set and a state other than 0.
inline bool PlayingUnit(const uint8_t* base, uint32_t u) {
  return SourceOf(base, u) != 0 && L(base, u + unit_layout::kPlaying) != 0 && StateOf(base, u) != 0;
}

// Texts compare byte for byte up to and including the terminating zero; the compare is bounded, so
// a text without an end compares unequal. Two null texts are equal, a null and a text are not.
inline bool SameText(const uint8_t* base, uint32_t a, uint32_t b) {
  if (a == 0 || b == 0) return a == b;
  for (uint32_t i = 0; i < 0x10000; ++i) {
    const uint8_t x = rex::Load8(base, a + i), y = rex::Load8(base, b + i);
    if (x != y) return false;
    if (x == 0) return true;
  }
  return false;
}

// The source's description (its description operation).
inline uint32_t DescriptionOf(PPCContext& ctx, uint8_t* base, uint32_t source) {
  return rex::Low32(rex::CallVirtual(ctx, base, source, source_op::kDescription));
}

// A unit stopped by force after a wait that never drained: the playback service retires its
// requests and the unit settles at 0 with nothing counted.
void ForceSettle(PPCContext& ctx, uint8_t* base, uint32_t unit);
// The state rule over the four instance counters.
void RecomputeState(uint8_t* base, uint32_t unit);
// The one notice of a wait that was cut short.
inline void NoteWaitBound(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, bm::units_text::kMsgWaitBound});
}

// The control sweep of the given mode (0 to 3; others do nothing).
void SweepControls(PPCContext& ctx, uint8_t* base, uint32_t unit, uint32_t mode);
// Calls every control's mark operation with the value.
void MarkControls(PPCContext& ctx, uint8_t* base, uint32_t unit, uint32_t value);
// The sound-data object's count of the unit slots that hold one of its elements.
constexpr uint32_t kDataObjectUnitUses = 336;
// SndBRecordRef: name, id, text (the parameter-set name), second text, flags byte.
constexpr uint32_t kRecordRefText = 8;
constexpr uint32_t kRecordRefSize = 20;

// Walks the controls newest first; `fn(control)` may take the control off the list.
template <typename F>
void ForEachControl(const uint8_t* base, uint32_t unit, F fn) {
  for (uint32_t node = Newest(base, unit + unit_layout::kControls); node != 0;) {
    const uint32_t next = Older(base, node);
    fn(ControlOfLink(node));
    node = next;
  }
}
// Takes a control off the unit's list and destroys it.
inline void DropControl(PPCContext& ctx, uint8_t* base, uint32_t unit, uint32_t control) {
  rex::CallGuest(ctx, base, addr::kSndBListRemove, {unit + unit_layout::kControls, control + control_op::kLink});
  rex::CallVirtual(ctx, base, control, control_op::kDestroy);
}

}  // namespace game::audio_b_modules::units
