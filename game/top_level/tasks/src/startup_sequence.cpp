// The start-up sequence: an outer registry object that, once running, starts an inner one (three
// commands over the shell's input link, then the analog centre handed to the machine), waits, counts
// down and marks the sequence done, and draws two fixed lines. Nothing in the game registers the
// outer object; the record is reset at game initialisation.

#include "game/graphics/addresses.h"
#include "game/graphics/text_layout.h"
#include "game/input/addresses.h"
#include "game/machine/addresses.h"
#include "game/services/addresses.h"
#include "game/shell/addresses.h"
#include "game/top_level/addresses.h"
#include "game/top_level/tasks_layout.h"
#include "guest/containers.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "rex/logging.h"

namespace game::top_level {
namespace {

using rex::Load32;
using rex::Store32;

// The sequence's state sits in this one record at a fixed address, not in the task object, so it
// outlives the task and there can be only one sequence at a time.
constexpr uint32_t kRecord = addr::kStartupSequenceRecord;
// Counted in update calls, not in time.
constexpr int32_t kRequestFrames = 600;
constexpr int32_t kCountdownFrames = 120;

// Reads the word as signed. The counters here run below zero and are tested with < 0, which an
// unsigned read would never satisfy.
int32_t Get(uint8_t* base, uint32_t at) { return int32_t(Load32(base, at)); }
void Set(uint8_t* base, uint32_t at, int32_t v) { Store32(base, at, uint32_t(v)); }

// The word behind a pointer of the image; an unset pointer gives 0.
uint32_t Behind(uint8_t* base, uint32_t pointer_at) {
  const uint32_t pointer = Load32(base, pointer_at);
  return pointer != 0 ? Load32(base, pointer) : 0;
}

// Clears the record a word at a time, which leaves the stage at 0, the first step of
// StartupSequenceUpdate, and the list pointer at 0, which the list release takes as nothing to
// free.
void StartupSequenceReset(PPCContext&, uint8_t* base) {
  for (uint32_t offset = 0; offset < startup_record::kSize; offset += 4) Store32(base, kRecord + offset, 0);
}

void StartupRequestStart(PPCContext& ctx, uint8_t* base) {
  const uint32_t task = uint32_t(ctx.r3);
  rex::CallGuest(ctx, base, sh::kInputLinkStart);
  // Stage 0 has no case of its own in the update; it falls to the default branch, which sends the
  // opening commands on the first call.
  Set(base, task + startup_task::kRequestStage, 0);
  Set(base, task + startup_task::kRequestCountdown, kRequestFrames);
  Set(base, task + startup_task::kRequestId, -1);
  ctx.r3 = 1;
}

// Runs one step of the exchange per call, so a stage set here acts on the next call. The countdown
// runs in each stage, which bounds the whole exchange even when the link gives no answer.
void StartupRequestUpdate(PPCContext& ctx, uint8_t* base) {
  const uint32_t task = uint32_t(ctx.r3);
  const uint32_t id_at = task + startup_task::kRequestId, stage_at = task + startup_task::kRequestStage;
  switch (Get(base, stage_at)) {
    case 1:
      if (rex::CallGuestU32(ctx, base, sh::kInputLinkPending, {Load32(base, id_at)}) == 0) Set(base, stage_at, 2);
      break;
    case 2: {
      const int32_t id = int32_t(rex::CallGuestU32(ctx, base, sh::kInputLinkSend, {131}));
      Set(base, id_at, id);
      // An id of -1 means that the command was not taken; the stage stays at 2 and the send is
      // tried again on the next call.
      if (id != -1) Set(base, stage_at, 3);
      break;
    }
    case 3: {
      const uint32_t id = Load32(base, id_at);
      if (rex::CallGuestU32(ctx, base, sh::kInputLinkPending, {id}) != 0) break;
      const uint32_t result = rex::CallGuestU32(ctx, base, sh::kInputLinkReply, {id});
      // Replies from 125 to 131 are accepted; another value goes back to stage 2 and sends the
      // command again. The compare is unsigned, so a negative reply is a very large number and
      // fails it.
      if (result >= 125 && result <= 131) {
        const uint32_t state = rex::CallGuestU32(ctx, base, input::addr::kInputStateGet, {0});
        const int32_t value = int32_t(rex::CallGuestU32(ctx, base, input::addr::kInputAnalogValue, {state, 0}));
        // The analog value is signed and the division rounds toward zero: -300 gives -1, where a
        // shift by 8 would give -2.
        rex::CallGuest(ctx, base, machine::addr::kInputCentreSet, {uint32_t(value / 256)});
        Set(base, stage_at, 4);
      } else {
        Set(base, stage_at, 2);
      }
      break;
    }
    // The exchange is finished, but the task idles here until the countdown runs out.
    case 4: break;
    default:
      // The id of this first command is dropped; stage 1 waits only for the second one.
      rex::CallGuest(ctx, base, sh::kInputLinkSend, {10});
      Set(base, id_at, int32_t(rex::CallGuestU32(ctx, base, sh::kInputLinkSend, {16})));
      Set(base, stage_at, 1);
      break;
  }
  // Starting from 600, the first call leaves 599 and the 601st leaves -1, which is when the result
  // turns to 1.
  const int32_t left = Get(base, task + startup_task::kRequestCountdown) - 1;
  Set(base, task + startup_task::kRequestCountdown, left);
  ctx.r3 = left < 0 ? 1 : 0;
}

void StartupRequestEnd(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, sh::kInputLinkEnd);
  ctx.r3 = 1;
}

void StartupSequenceStart(PPCContext& ctx, uint8_t* base) {
  const uint32_t task = uint32_t(ctx.r3);
  const uint32_t font = task + startup_task::kFontRef, record = task + startup_task::kTextRecord;
  rex::CallGuest(ctx, base, graphics::addr::kFontRefBind, {font, 1});
  // The record points at the font inside the same task, so the two live and end together.
  Store32(base, record + graphics::text_record::kFontRef, font);
  Store32(base, record + graphics::text_record::kTextColour, Behind(base, addr::kTextColourPointer));
  // Starting leaves the sequence marked done at stage 8, where the update only counts frames and
  // sets the mark again. Stages 0 to 7 run when the record's stage is back at 0, as
  // StartupSequenceReset leaves it.
  Set(base, kRecord + startup_record::kSequenceDone, 1);
  Set(base, kRecord + startup_record::kStage, 8);
  ctx.r3 = 1;
}

// Advances at most one stage per call, by the path 0, 3, 5, 6, 7, 8. The frame count goes up in
// each stage, also after the sequence is done.
void StartupSequenceUpdate(PPCContext& ctx, uint8_t* base) {
  const uint32_t task = uint32_t(ctx.r3), inner = task + startup_task::kInner;
  Set(base, kRecord + startup_record::kFrameCount, Get(base, kRecord + startup_record::kFrameCount) + 1);
  const uint32_t stage_at = kRecord + startup_record::kStage;
  switch (Get(base, stage_at)) {
    case 0:
      // The inner object is part of the outer one's storage and is put in the registry on its own;
      // from here the registry runs it and stage 5 watches whether it is still alive.
      rex::CallGuest(ctx, base, addr::kRegistryAddChild, {inner, addr::kStartupRequestName});
      rex::CallGuest(ctx, base, services::addr::kSettingsCallOption, {rex::CallGuestU32(ctx, base, machine::addr::kMachineSettings)});
      Set(base, stage_at, 3);
      break;
    case 1:
    // Stages 1, 2 and 4 do no work and only pass on to the next working stage.
    case 2: Set(base, stage_at, 3); break;
    case 3:
      rex::Store8(base, kRecord + startup_record::kStageFlag, 1);
      Set(base, stage_at, 5);
      break;
    case 4: Set(base, stage_at, 5); break;
    case 5: {
      const uint32_t wait_at = kRecord + startup_record::kWaitCounter;
      // A non-zero hold stops the wait counter but not the check below. With the counter at 2 and
      // no hold, three calls leave 1, 0 and -1, and the third moves on.
      if (Get(base, kRecord + startup_record::kWaitHold) == 0) Set(base, wait_at, Get(base, wait_at) - 1);
      // Only the low byte of the answer is tested. If the inner object has ended, the wait is cut
      // short, hold or not, and the counter is set to -1 so that it reads as run out.
      if ((rex::CallGuestU32(ctx, base, addr::kRegistryIsAlive, {inner}) & 0xFF) != 0) {
        if (Get(base, wait_at) < 0) Set(base, stage_at, 6);
      } else {
        Set(base, wait_at, -1);
        Set(base, stage_at, 6);
      }
      break;
    }
    case 6:
      Set(base, kRecord + startup_record::kStageCountdown, kCountdownFrames);
      Set(base, stage_at, 7);
      break;
    case 7: {
      const int32_t before = Get(base, kRecord + startup_record::kStageCountdown);
      Set(base, kRecord + startup_record::kStageCountdown, before - 1);
      // Tests the value from before the decrement, so the count passes through zero: from 120 it
      // takes 122 calls to reach stage 8, and the counter is left at -2.
      if (before < 0) Set(base, stage_at, 8);
      break;
    }
    case 8: Set(base, kRecord + startup_record::kSequenceDone, 1); break;
    default: break;
  }
  ctx.r3 = 0;
}

// A listed object's node would dangle once its storage is gone, so a listed object is not deleted.
void StartupSequenceDelete(PPCContext& ctx, uint8_t* base) {
  const uint32_t task = uint32_t(ctx.r3), flags = uint32_t(ctx.r4);
  // Both objects are checked because the inner one lies inside the outer one's storage: freeing
  // the task would free a listed inner object with it. The refusal comes before either destructor
  // runs, so the task stays whole.
  if (rex::CallGuestU32(ctx, base, addr::kRegistryContains, {task}) != 0 ||
      rex::CallGuestU32(ctx, base, addr::kRegistryContains, {task + startup_task::kInner}) != 0) {
    rex::LogWarn("core", "start-up sequence {:08X} is still registered; it is not deleted", task);
    ctx.r3 = task;
    return;
  }
  // The inner object is destructed before the outer one that contains it. The storage is freed
  // only if bit 0 of the flags is set, so a caller that owns the memory passes 0 and keeps it.
  rex::CallGuest(ctx, base, addr::kRegistryObjectDestruct, {task + startup_task::kInner});
  rex::CallGuest(ctx, base, addr::kRegistryObjectDestruct, {task});
  if ((flags & 1) != 0) rex::CallGuest(ctx, base, addr::kOperatorDelete, {task});
  ctx.r3 = task;
}

// Builds its own font and text record on the stack for each draw and leaves the ones inside the
// task untouched.
void StartupSequenceDraw(PPCContext& ctx, uint8_t* base) {
  const uint32_t task = uint32_t(ctx.r3);
  rex::GuestStackFrame frame(ctx, base, graphics::font_ref::kSize + graphics::text_record::kSize + 2 * guest::GuestString::kFieldSize);
  const uint32_t font = frame.Local(), record = font + graphics::font_ref::kSize, line = record + graphics::text_record::kSize;
  rex::CallGuest(ctx, base, graphics::addr::kFontRefInit, {font});
  rex::CallGuest(ctx, base, graphics::addr::kFontRefBind, {font, 1});
  rex::CallGuest(ctx, base, graphics::addr::kTextDrawRecordInit, {record});
  Store32(base, record + graphics::text_record::kFontRef, font);
  ctx.f1 = rex::LoadF32(base, addr::kTextCellWidth);
  ctx.f2 = rex::LoadF32(base, addr::kStartupCellHeight);
  rex::CallGuest(ctx, base, graphics::addr::kTextRecordSetCell, {record, 13});
  Store32(base, record + graphics::text_record::kTextColour, Behind(base, addr::kTextColourPointer));
  // Each text comes with its length in bytes, so the copy takes exactly 29 or 39 bytes and needs
  // no terminator in the image. Editing a text means changing its length here.
  const std::pair<uint32_t, uint32_t> lines[] = {{addr::kStartupLineA, 29}, {addr::kStartupLineB, 39}};
  for (const auto& [text, length] : lines) {
    // Both passes use the same stack storage for the string, so it must be constructed and
    // released inside the loop.
    guest::GuestString copy(ctx, base, line);
    copy.Construct();
    copy.Assign(std::string_view(reinterpret_cast<const char*>(rex::HostPtr(base, text)), length));
    rex::CallGuest(ctx, base, graphics::addr::kTextPrintfFlags, {record, 1, copy.data()});
    copy.Release();
  }
  ctx.r3 = task;
}

void StartupSequenceListRelease(PPCContext& ctx, uint8_t* base) {
  const uint32_t list = Load32(base, kRecord + startup_record::kRecordList);
  if (list != 0) {
    // Goes from the inside out: the string in each element, then the vector's own storage, then
    // the header that the record points to. Another order would read memory already freed.
    guest::GuestVector(ctx, base, list, startup_record::kListRecordSize).Release([&](uint32_t element) {
      guest::GuestString(ctx, base, element + startup_record::kListRecordString).Release();
    });
    rex::CallGuest(ctx, base, addr::kOperatorDelete, {list});
    // Clearing the pointer makes a second call find nothing to free; the result is 1 in both
    // cases.
    Store32(base, kRecord + startup_record::kRecordList, 0);
  }
  ctx.r3 = 1;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kStartupSequenceReset, StartupSequenceReset)
REX_GUEST_FUNCTION(addr::kStartupRequestStart, StartupRequestStart)
REX_GUEST_FUNCTION(addr::kStartupRequestUpdate, StartupRequestUpdate)
REX_GUEST_FUNCTION(addr::kStartupRequestEnd, StartupRequestEnd)
REX_GUEST_FUNCTION(addr::kStartupSequenceStart, StartupSequenceStart)
REX_GUEST_FUNCTION(addr::kStartupSequenceUpdate, StartupSequenceUpdate)
REX_GUEST_FUNCTION(addr::kStartupSequenceDelete, StartupSequenceDelete)
REX_GUEST_FUNCTION(addr::kStartupSequenceDraw, StartupSequenceDraw)
REX_GUEST_FUNCTION(addr::kStartupSequenceListRelease, StartupSequenceListRelease)

}  // namespace game::top_level
