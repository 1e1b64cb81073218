// The mode-four sequence: set up from the table the first mode parameter byte picks, and stepped on
// the music stream's position.

#include <atomic>

#include "game/emu_hooks/addresses.h"
#include "game/input/addresses.h"
#include "game/online/addresses.h"
#include "players_internal.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "rex/guest_range.h"
#include "rex/logging.h"
#include "rex/memory.h"

namespace game::input {
namespace {

using rex::Load32;
using rex::Load8;
using rex::Store32;
using rex::Store8;

constexpr uint32_t kModeFour = 4;

// The parameter bytes while the mode is 4, else 0.
uint32_t ModeFourParamBlock(PPCContext& ctx, uint8_t* base) {
  // The parameter address is requested only once the mode is confirmed, and 0 tells the caller to
  // leave the sequence untouched.
  if (uint32_t(rex::CallGuest(ctx, base, emu_hooks::addr::kGetMode)) != kModeFour) return 0;
  return uint32_t(rex::CallGuest(ctx, base, emu_hooks::addr::kModeFourParams));
}

// True when [address, address + length) lies in the game image's mapped memory.
bool InImage(uint32_t address, uint64_t length) {
  // The sum is 64-bit so that a range near the top of the address space cannot wrap. For example,
  // 0xFFFFFFF0 plus 0x20 gives 0x100000010, which fails the upper bound, rather than 0x10.
  const uint64_t end = uint64_t(address) + length;
  return address >= rex::memory::kImageBase && end <= uint64_t(rex::memory::kImageBase) + rex::memory::kImageSize &&
         (length == 0 || rex::GuestRangeAccessible(address, uint32_t(length)));
}

// Every pointer the sequence will follow, checked once: the entry array and each sub-step array.
bool SequenceInImage(const uint8_t* base, uint32_t count, uint32_t entries) {
  // The entry array has to pass first, because the loop below reads its fields from guest memory.
  if (!InImage(entries, uint64_t(sequence_entry::kSize) * count)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t e = entries + sequence_entry::kSize * i;
    // Only type 0 entries have their sub-steps read by ModeFourSequenceStep, so the pointer field
    // of other types is not judged.
    if (Load32(base, e + sequence_entry::kType) != 0) continue;
    const uint32_t subs = Load32(base, e + sequence_entry::kSubCount);
    if (subs != 0 && !InImage(Load32(base, e + sequence_entry::kSubSteps), uint64_t(sequence_entry::kSubStepSize) * subs)) return false;
  }
  return true;
}

// ModeFourApplyParams ()
void ModeFourApplyParams(PPCContext& ctx, uint8_t* base) {
  const uint32_t params = ModeFourParamBlock(ctx, base);
  if (params == 0) return;
  const uint32_t s = addr::kModeFourSequence;
  const uint32_t n = Load8(base, params + mode_four_params::kSequence);
  const uint32_t row = addr::kSequenceTable + sequence_table::kEntrySize * n;
  uint32_t count = Load32(base, row + sequence_table::kCount);
  uint32_t entries = Load32(base, row + sequence_table::kEntries);
  // The parameter byte can come from a loaded state blob; a row whose pointers leave the image is
  // not followed, and the sequence stays idle.
  if (!SequenceInImage(base, count, entries)) {
    // The exchange returns the earlier value, so one call logs and later ones stay silent, even
    // with a different row.
    static std::atomic<bool> told{false};
    if (!told.exchange(true)) {
      rex::LogWarn("core", "ModeFourApplyParams: sequence {} lies outside the image, left idle", n);
    }
    // With a count of 0, index 0 is already at the end and each step returns before it touches an
    // entry.
    count = 0;
    entries = 0;
  }
  Store32(base, s + mode_four_sequence::kCount, count);
  Store32(base, s + mode_four_sequence::kEntries, entries);
  // No time is taken here. The first step that finds the stream position at 0 sets the phase
  // clocks.
  Store8(base, s + mode_four_sequence::kStartPending, 1);
  Store32(base, s + mode_four_sequence::kIndex, 0);
  Store32(base, s + mode_four_sequence::kSubIndex, 0);
  // Phase 1 is the wait before an entry and phase 0 its active time, so the first entry also
  // begins with its wait.
  Store8(base, s + mode_four_sequence::kPhase, 1);
  const uint8_t mode = Load8(base, params + mode_four_params::kPlayMode);
  // Values above the stopped mode are folded into it because the step tests for that one value by
  // equality.
  Store8(base, s + mode_four_sequence::kPlayMode, mode >= mode_four_sequence::kPlayModeStopped ? mode_four_sequence::kPlayModeStopped : mode);
}

// ModeFourSequenceStep (sequence)
void ModeFourSequenceStep(PPCContext& ctx, uint8_t* base) {
  const uint32_t s = uint32_t(ctx.r3);
  if (Load8(base, s + mode_four_sequence::kStartPending) != 0) {
    // The start stays pending until the stream reads 0, so the sequence lines up with the
    // beginning of the music and not with the moment the parameters were applied.
    if (rex::CallGuestU32(ctx, base, online::addr::kMusicStreamInfoWord) != 0) return;
    Store8(base, s + mode_four_sequence::kStartPending, 0);
    const uint32_t now = rex::CallGuestU32(ctx, base, online::addr::kMusicStreamInfoWord);
    Store32(base, s + mode_four_sequence::kPhaseStart, now);
    Store32(base, s + mode_four_sequence::kSubStart, now);
  }
  const uint32_t index = Load32(base, s + mode_four_sequence::kIndex);
  if (index >= Load32(base, s + mode_four_sequence::kCount) || Load8(base, s + mode_four_sequence::kPlayMode) == mode_four_sequence::kPlayModeStopped) return;
  const uint32_t e = Load32(base, s + mode_four_sequence::kEntries) + sequence_entry::kSize * index;
  // The sequence address comes from the caller, so the entry is checked again before any field is
  // read.
  if (!InImage(e, sequence_entry::kSize)) return;
  const uint32_t type = Load32(base, e + sequence_entry::kType);
  // The index is not advanced here, so an entry of such a type holds the sequence where it is.
  if (type >= 3) return;

  if (Load8(base, s + mode_four_sequence::kPhase) == 0) {
    // Time is the unsigned distance from the phase start. With a start of 500 and an active length
    // of 200, position 699 is still inside and 700 ends the phase. A position below the start
    // wraps to a large distance and ends it too.
    if (rex::CallGuestU32(ctx, base, online::addr::kMusicStreamInfoWord) - Load32(base, s + mode_four_sequence::kPhaseStart) <
        rex::Load16(base, e + sequence_entry::kActive)) {
      const uint32_t sub = Load32(base, s + mode_four_sequence::kSubIndex);
      if (type == 0 && sub < Load32(base, e + sequence_entry::kSubCount)) {
        // The first byte of a sub-step is its duration in stream units. Once the index reaches the
        // sub-step count, the entry simply runs out its active time.
        const uint32_t step = Load32(base, e + sequence_entry::kSubSteps) + sequence_entry::kSubStepSize * sub;
        if (InImage(step, sequence_entry::kSubStepSize) &&
            rex::CallGuestU32(ctx, base, online::addr::kMusicStreamInfoWord) - Load32(base, s + mode_four_sequence::kSubStart) >=
                Load8(base, step)) {
          // At most one sub-step passes per call, and the next is timed from the current position,
          // so a late call shifts those after it.
          Store32(base, s + mode_four_sequence::kSubStart, rex::CallGuestU32(ctx, base, online::addr::kMusicStreamInfoWord));
          Store32(base, s + mode_four_sequence::kSubIndex, sub + 1);
        }
      }
    } else {
      // The entry is finished: the next one starts in its wait phase. The sub-step clock is left
      // alone, since the end of that wait sets it.
      Store8(base, s + mode_four_sequence::kPhase, 1);
      Store32(base, s + mode_four_sequence::kPhaseStart, rex::CallGuestU32(ctx, base, online::addr::kMusicStreamInfoWord));
      Store32(base, s + mode_four_sequence::kSubIndex, 0);
      Store32(base, s + mode_four_sequence::kIndex, index + 1);
    }
  } else if (rex::CallGuestU32(ctx, base, online::addr::kMusicStreamInfoWord) - Load32(base, s + mode_four_sequence::kPhaseStart) >=
             rex::Load16(base, e + sequence_entry::kWait)) {
    Store8(base, s + mode_four_sequence::kPhase, 0);
    // One reading feeds both clocks, so the active time and the first sub-step start at the same
    // position.
    const uint32_t now = rex::CallGuestU32(ctx, base, online::addr::kMusicStreamInfoWord);
    Store32(base, s + mode_four_sequence::kPhaseStart, now);
    Store32(base, s + mode_four_sequence::kSubStart, now);
  }
}

}  // namespace

REX_GUEST_FUNCTION(addr::kModeFourApplyParams, ModeFourApplyParams)
REX_GUEST_FUNCTION(addr::kModeFourSequenceStep, ModeFourSequenceStep)

}  // namespace game::input
