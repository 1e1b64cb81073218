// The game load task: from the first screen to a running emulated machine. One state step per frame:
// music, the title display object, the catalogue groups, asset sets, fonts, text table, sound bank
// and model set, the machine's set-up, the machine task, the loader job; it ends when the title has
// finished. GameAssetsInit and GameAssetsShutdown load the catalogue before it and release what it
// requested after it.

#include <cstring>

#include "game/assets/addresses.h"
#include "game/assets/id_object_layout.h"
#include "game/bridges/addresses.h"
#include "game/graphics/addresses.h"
#include "game/graphics/text_layout.h"
#include "game/input/addresses.h"
#include "game/machine/addresses.h"
#include "game/models/addresses.h"
#include "game/services/addresses.h"
#include "game/shared_store/addresses.h"
#include "game/sound/addresses.h"
#include "game/text_draw/addresses.h"
#include "game/top_level/addresses.h"
#include "game/top_level/tasks_layout.h"
#include "guest/containers.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::top_level {
namespace {

using rex::Load32;
using rex::LoadF32;
using rex::Store32;
using rex::StoreF32;

constexpr uint32_t kTitleKey = 0x00130043;
constexpr uint32_t kTitleGroup = 19, kTitleSet = 21;
// Keys of the two layout points that span the load text's box; the draw step looks them up among
// the points it collects.
constexpr uint32_t kBoxCorner = 1554, kBoxFar = 1555;
constexpr uint32_t kLoadText = 568;
constexpr uint32_t kEndRecord = 1551;
// Groups and sets pair up by index, each set being its group plus 2: 1 with 3, 17 with 19. The
// title's 19 and 21 follow the same pattern. A pair added here also needs its release in
// GameAssetsShutdown, which lists the pairs by hand.
constexpr uint32_t kGroups[6] = {1, 0, 17, 2, 9, 8};
constexpr uint32_t kSets[6] = {3, 2, 19, 4, 11, 10};

// The title object's current value; the wrapper answers no pointer for an object that is gone.
bool TitleValue(PPCContext& ctx, uint8_t* base, uint32_t id, float& value) {
  const uint32_t at = rex::CallGuestU32(ctx, base, as::kIdObjectVcall24, {id});
  if (at == 0) return false;
  value = LoadF32(base, at);
  return true;
}

// The region class picks element, start marker and cue level: class 0 gives 1213, 1217 and a level
// of its own, class 1 gives 1199 and 1223, and any other class 1199 and 1225 with the common
// level. The element is kept in the task because the draw step builds a matching descriptor from
// it, and storing the cue level arms the test in the update step.
void CreateTitle(PPCContext& ctx, uint8_t* base, uint32_t task) {
  int32_t element = 1199, start = 1225;
  uint32_t level = addr::kTitleCueLevel;
  switch (int32_t(rex::CallGuestU32(ctx, base, services::addr::kGameRegionClass))) {
    case 0: element = 1213, start = 1217, level = addr::kTitleCueLevelClass0; break;
    case 1: start = 1223; break;
    default: break;
  }
  Store32(base, task + load_task::kTitleElement, uint32_t(element));
  StoreF32(base, task + load_task::kCueLevel, LoadF32(base, level));
  rex::GuestStackFrame frame(ctx, base, assets::id_desc::kSize);
  const uint32_t desc = frame.Local();
  rex::CallGuest(ctx, base, as::kIdObjectDescInit, {desc});
  Store32(base, desc + assets::id_desc::kKey, kTitleKey);
  Store32(base, desc + assets::id_desc::kElementKey, uint32_t(element));
  Store32(base, desc + assets::id_desc::kStartMarker, uint32_t(start));
  Store32(base, desc + assets::id_desc::kEndMarker, kEndRecord);
  Store32(base, desc + assets::id_desc::kFlags, 0x20000);
  Store32(base, desc + assets::id_desc::kSpace, 13);
  Store32(base, task + load_task::kTitleObject, rex::CallGuestU32(ctx, base, as::kIdObjectCreate, {desc}));
  guest::GuestMap(ctx, base, desc + assets::id_desc::kKeyMap, assets::kKeyMapNodeSize).Release();
}

// Puts every field the other steps read into a known state before the title exists: no object, no
// element and the level that keeps the cue off. The suspend mode entered here is left again in
// GameLoadTaskEnd, so the two must stay paired.
void GameLoadTaskStart(PPCContext& ctx, uint8_t* base) {
  const uint32_t task = uint32_t(ctx.r3);
  Store32(base, task + load_task::kTicks, 0);
  Store32(base, task + load_task::kTitleObject, 0);
  Store32(base, task + load_task::kTitleElement, uint32_t(-1));
  StoreF32(base, task + load_task::kCueLevel, LoadF32(base, addr::kNoCueLevel));
  rex::CallGuest(ctx, base, graphics::addr::kGlEnterSuspendMode);
  Store32(base, task + load_task::kState, 0);
  ctx.r3 = 1;
}

// Runs the current state's code; answers the next state, and whether it runs in the same call.
// Returns true from state 22 once the title has finished.
bool Step(PPCContext& ctx, uint8_t* base, uint32_t task) {
  // The state is stored before the loop goes round, and a wait that breaks out early leaves next
  // equal to state, so the same state runs again next frame. In the first call state 0 starts the
  // music and loops, state 1 posts the title's requests, and the call returns with 2 stored.
  for (;;) {
    const int32_t state = int32_t(Load32(base, task + load_task::kState));
    int32_t next = state;
    bool again = false;
    switch (state) {
      case 0:
        rex::CallGuest(ctx, base, sound::addr::kSoundStreamPlay, {0, addr::kTitleStreamName, 1});
        next = 1, again = true;
        break;
      case 1:
        rex::CallGuest(ctx, base, td::kDisplayParamsUpdate);
        rex::CallGuest(ctx, base, td::kAssetSetRequest, {kTitleSet});
        rex::CallGuest(ctx, base, as::kAssetCatalogRequest, {kTitleGroup});
        next = 2;
        break;
      case 2:
        // A poll answers true while its load is still busy. The catalogue group is not polled
        // until the set is through, and the title is created once both are.
        if (rex::CallGuestBool(ctx, base, td::kAssetSetPoll, {kTitleSet}) ||
            rex::CallGuestBool(ctx, base, as::kAssetCatalogPoll, {kTitleGroup})) {
          break;
        }
        CreateTitle(ctx, base, task);
        next = 3, again = true;
        break;
      case 3: next = 4, again = true; break;
      case 4:
        rex::CallGuest(ctx, base, td::kDisplayParamsUpdate);
        rex::CallGuest(ctx, base, graphics::addr::kFontSetLoadStart);
        rex::CallGuest(ctx, base, td::kAssetSetRequest, {0});
        rex::CallGuest(ctx, base, td::kAssetSetRequest, {1});
        rex::CallGuest(ctx, base, td::kTextTableLoadStart);
        next = 5;
        break;
      case 5:
        // Everything the load text needs is awaited here, which is why the draw step holds back
        // below state 6.
        if (rex::CallGuestBool(ctx, base, graphics::addr::kFontSetPoll) ||
            rex::CallGuestBool(ctx, base, td::kAssetSetPoll, {0}) ||
            rex::CallGuestBool(ctx, base, td::kAssetSetPoll, {1}) ||
            rex::CallGuestBool(ctx, base, td::kTextTablePoll)) {
          break;
        }
        next = 6, again = true;
        break;
      case 6: next = 7; break;
      case 7:
        for (uint32_t g : kGroups) rex::CallGuest(ctx, base, as::kAssetCatalogRequest, {g});
        next = 8;
        break;
      case 8: {
        bool busy = false;
        // The call stands left of the || so that each group is polled every frame, even after one
        // has answered busy. Swapping the operands would skip the groups behind the first busy
        // one. State 11 does the same for the sets.
        for (uint32_t g : kGroups) busy = rex::CallGuestBool(ctx, base, as::kAssetCatalogPoll, {g}) || busy;
        if (!busy) next = 9;
        break;
      }
      case 9: next = 10; break;
      case 10:
        for (uint32_t s : kSets) rex::CallGuest(ctx, base, td::kAssetSetRequest, {s});
        next = 11;
        break;
      case 11: {
        bool busy = false;
        for (uint32_t s : kSets) busy = rex::CallGuestBool(ctx, base, td::kAssetSetPoll, {s}) || busy;
        if (!busy) next = 13, again = true;  // 12 is passed over
        break;
      }
      case 12: next = 13, again = true; break;
      case 13:
        rex::CallGuest(ctx, base, sound::addr::kSoundDataLoad, {addr::kSoundBankName});
        rex::CallGuest(ctx, base, models::addr::kSceneResourceMarkDone);
        next = 14;
        break;
      case 14:
        // The two answers have opposite senses: true from the sound poll means still busy, while 0
        // from the model wait means not ready. The model set is not asked about until the sound
        // bank is through.
        if (rex::CallGuestBool(ctx, base, sound::addr::kSoundDataPoll, {addr::kSoundBankName})) break;
        if (rex::CallGuestU32(ctx, base, models::addr::kSceneResourceWait) == 0) break;
        next = 15;
        break;
      case 15: next = 16; break;
      case 16:
        rex::CallGuest(ctx, base, machine::addr::kMachineControlClear);
        rex::CallGuest(ctx, base, machine::addr::kMachineSetupMemory);
        next = 17;
        break;
      case 17:
        // Startup is called again each frame until it answers other than 0. The state moves on in
        // the same step as the registration, so the machine task is registered once per load.
        if (rex::CallGuestU32(ctx, base, machine::addr::kMachineStartup) == 0) break;
        rex::CallGuest(ctx, base, addr::kMachineTaskRegister);
        next = 18;
        break;
      case 18:
        // Just the low byte of the answer counts. Once the machine's program has signalled, the
        // machine task is asked to suspend before the loader job begins; nothing in this task
        // resumes it.
        if ((rex::CallGuestU32(ctx, base, machine::addr::kMachineProgramSignal) & 0xFF) == 0) break;
        rex::CallGuest(ctx, base, addr::kMachineTaskSetSuspended, {1});
        next = 19;
        break;
      case 19:
        rex::CallGuest(ctx, base, shared_store::addr::kLoaderJobReset);
        next = 20;
        break;
      case 20:
        // One loader step per frame, for as long as the step answers that there is more to do.
        if (rex::CallGuestBool(ctx, base, shared_store::addr::kLoaderStep)) break;
        next = 21;
        break;
      case 21:
        rex::CallGuest(ctx, base, bridges::addr::kStateBuffersAlloc);
        next = 22, again = true;
        break;
      case 22:
        // Returns without storing a state, so 22 stays in place and the title is asked again each
        // frame until it has finished. The load may be done well before that; the title's length
        // then decides when the task ends.
        return (rex::CallGuestU32(ctx, base, as::kIdObjectVcall13, {Load32(base, task + load_task::kTitleObject)}) & 0xFF) != 0;
      default: break;  // 23 and more: nothing
    }
    Store32(base, task + load_task::kState, uint32_t(next));
    if (!again) return false;
  }
}

// The step runs before the cue test, and the title's id and level are read after it, since state 2
// may have created the title in this very call. The task's answer is 1 once the step reports the
// title finished.
void GameLoadTaskUpdate(PPCContext& ctx, uint8_t* base) {
  const uint32_t task = uint32_t(ctx.r3);
  Store32(base, task + load_task::kTicks, Load32(base, task + load_task::kTicks) + 1);
  const bool finished = Step(ctx, base, task);
  // The held-button cue, tested once after the title passes its level.
  const float level = LoadF32(base, task + load_task::kCueLevel);
  const uint32_t title = Load32(base, task + load_task::kTitleObject);
  float value = 0.0f;
  // A level of 0 or below switches the test off, and the value must be strictly above the level.
  // The title is asked for its value last, when an object is known to be there.
  if (level > 0.0f && title != 0 && TitleValue(ctx, base, title, value) && value > level) {
    // The answer is signed: 0 is a valid hit and a negative number means none. On a hit the title
    // stream is played again with 0 as its last argument, where state 0 passed 1.
    if (int32_t(rex::CallGuestU32(ctx, base, input::addr::kInputPlayerHolding, {6})) >= 0) {
      rex::CallGuest(ctx, base, sound::addr::kSoundStreamPlay, {0, addr::kTitleStreamName, 0});
    }
    // Stands outside the button test, so the cue is spent whether or not the button was held;
    // pressing it later has no effect.
    StoreF32(base, task + load_task::kCueLevel, LoadF32(base, addr::kNoCueLevel));
  }
  ctx.r3 = finished ? 1 : 0;
}

// Gives back what belongs to the title alone: its object, group 19 and set 21. The other groups,
// sets, fonts and texts stay loaded for use after this task and are released in
// GameAssetsShutdown.
void GameLoadTaskEnd(PPCContext& ctx, uint8_t* base) {
  const uint32_t task = uint32_t(ctx.r3);
  if (const uint32_t title = Load32(base, task + load_task::kTitleObject)) {
    rex::CallGuest(ctx, base, as::kIdObjectQueueDestroy, {title});
    Store32(base, task + load_task::kTitleObject, 0);
  }
  rex::CallGuest(ctx, base, as::kAssetCatalogRelease, {kTitleGroup});
  rex::CallGuest(ctx, base, td::kAssetSetRelease, {kTitleSet});
  rex::CallGuest(ctx, base, graphics::addr::kGlLeaveSuspendMode);
  ctx.r3 = 1;
}

// The load text in the title's text box, once the title shows.
void GameLoadTaskDraw(PPCContext& ctx, uint8_t* base) {
  const uint32_t task = uint32_t(ctx.r3);
  const uint32_t title = Load32(base, task + load_task::kTitleObject);
  float value = 0.0f;
  // State 6 is the first with fonts and text table loaded. Step passes from 5 through 6 to 7 in
  // one call, so a draw sees 5 and then 7. The value fetched here is used again below.
  if (int32_t(Load32(base, task + load_task::kState)) < 6 || title == 0 || !TitleValue(ctx, base, title, value)) {
    ctx.r3 = task;
    return;
  }
  // One frame is cut into six blocks laid end to end: the point map (12 bytes), the descriptor,
  // the text record, the font reference, the box (four floats, 16 bytes) and the measured size
  // (two floats, 8 bytes). A block that changes size must change both in this sum and in the
  // offsets below.
  rex::GuestStackFrame frame(ctx, base, 12 + assets::id_desc::kSize + graphics::text_record::kSize + graphics::font_ref::kSize + 16 + 8);
  const uint32_t map = frame.Local(), desc = map + 12, record = desc + assets::id_desc::kSize, font = record + graphics::text_record::kSize;
  const uint32_t box = font + graphics::font_ref::kSize, size = box + 16;
  guest::GuestMap points(ctx, base, map, assets::kLayoutPointNodeSize);
  points.Construct();
  rex::CallGuest(ctx, base, as::kIdObjectDescInit, {desc});
  Store32(base, desc + assets::id_desc::kKey, kTitleKey);
  Store32(base, desc + assets::id_desc::kElementKey, Load32(base, task + load_task::kTitleElement));
  Store32(base, desc + assets::id_desc::kSpace, 13);
  // Starting from the title's current value makes the collected points match the moment the title
  // has reached, so the text box follows it.
  StoreF32(base, desc + assets::id_desc::kStartOverride, value);
  rex::CallGuest(ctx, base, as::kIdObjectApplyDesc, {desc, map});
  const uint32_t far = points.Find(kBoxFar), corner = points.Find(kBoxCorner);
  // Find answers End() for a key that is missing. Without both points there is no box and no text
  // is drawn, but the releases below still run.
  if (far != points.End() && corner != points.End()) {
    // The box is spanned by the two entries' points; a collected entry's width and height are 0.0.
    const float x0 = LoadF32(base, points.Payload(corner) + assets::layout_point::kPoint);
    const float y0 = LoadF32(base, points.Payload(corner) + assets::layout_point::kPoint + 4);
    // For a corner at (100, 40) and a far point at (500, 90), the box is 400 wide and 50 high.
    const float width = LoadF32(base, points.Payload(far) + assets::layout_point::kPoint) - x0;
    const float height = LoadF32(base, points.Payload(far) + assets::layout_point::kPoint + 4) - y0;
    rex::CallGuest(ctx, base, graphics::addr::kTextDrawRecordInit, {record});
    rex::CallGuest(ctx, base, graphics::addr::kFontRefInit, {font});
    rex::CallGuest(ctx, base, graphics::addr::kFontRefBind, {font, 1});
    rex::CallGuest(ctx, base, graphics::addr::kFontRefSelectVariant, {font, 2});
    // Float arguments travel in f1 and f2, not in the call's list, so they are set directly before
    // the call that takes them. The width for the measuring call is likewise set after the text
    // has been fetched.
    ctx.f1 = ctx.f2 = LoadF32(base, addr::kLoadTextSize);
    rex::CallGuest(ctx, base, graphics::addr::kFontRefSetSize, {font});
    Store32(base, record + graphics::text_record::kFontRef, font);
    if (const uint32_t text = rex::CallGuestU32(ctx, base, td::kTextGet, {kLoadText})) {
      // The search for the terminator stops after 0x10000 bytes, which bounds the length passed
      // on.
      const uint32_t length = uint32_t(strnlen(reinterpret_cast<const char*>(rex::HostPtr(base, text)), 0x10000));
      ctx.f1 = width;
      rex::CallGuest(ctx, base, graphics::addr::kTextMeasure, {size, record, text, length});
      const float k = LoadF32(base, addr::kVerticalPlacement);
      // Shares out the free width by the factor k. With x0 100, a box of 400, a text of 300 and k
      // 0.5 the text starts at 100 + 0.5 * 100 = 150. A text wider than the box makes the
      // difference negative and starts left of the corner. The factor acts on x alone; y stays at
      // the corner.
      StoreF32(base, box, x0 + k * (width - LoadF32(base, size)));
      StoreF32(base, box + 4, y0);
      StoreF32(base, box + 8, width);
      StoreF32(base, box + 12, height);
      rex::CallGuest(ctx, base, graphics::addr::kTextRecordSetPosition, {record, box, 13});
      // The text is passed as an argument and not as the format, so a percent sign in it is not
      // read as a directive.
      rex::CallGuest(ctx, base, graphics::addr::kTextPrintfFlags, {record, 0x800, addr::kOneTextFormat, text});
    }
  }
  // Both maps live in this frame, so their nodes are released before it goes; every path after
  // Construct comes through here.
  guest::GuestMap(ctx, base, desc + assets::id_desc::kKeyMap, assets::kKeyMapNodeSize).Release();
  points.Release();
  ctx.r3 = task;
}

// Begin, stop and alive go through the registry and name the one static task, so callers pass
// nothing. Begin adds it as a child; the fields are set later by the start step.
void GameLoadTaskBegin(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = rex::CallGuestU32(ctx, base, addr::kRegistryAddChild, {addr::kGameLoadTask, addr::kGameLoadTaskName});
}
void GameLoadTaskStop(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = rex::CallGuestU32(ctx, base, addr::kRegistryRequestEnd, {addr::kGameLoadTask});
}
void GameLoadTaskAlive(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = rex::CallGuestU32(ctx, base, addr::kRegistryIsAlive, {addr::kGameLoadTask});
}

// The ready byte is set last, after both calls have returned; GameAssetsShutdown does nothing
// while it is 0.
void GameAssetsInit(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, td::kAssetSetInit);
  rex::CallGuest(ctx, base, as::kAssetCatalogLoad);
  rex::Store8(base, addr::kGameAssetsReady, 1);
}

void GameAssetsShutdown(PPCContext& ctx, uint8_t* base) {
  if (rex::Load8(base, addr::kGameAssetsReady) == 0) return;
  rex::CallGuest(ctx, base, sound::addr::kSoundDataUnload, {addr::kSoundBankName});
  // Releases a group together with its set. The six calls below cover the pairs of kGroups and
  // kSets; the title's pair is missing on purpose, since GameLoadTaskEnd releases it.
  const auto release = [&](uint32_t group, uint32_t set) {
    rex::CallGuest(ctx, base, as::kAssetCatalogRelease, {group});
    rex::CallGuest(ctx, base, td::kAssetSetRelease, {set});
  };
  release(1, 3);
  release(0, 2);
  release(17, 19);
  release(2, 4);
  release(9, 11);
  rex::CallGuest(ctx, base, td::kTextTableFree);
  release(8, 10);
  // Sets 1 and 0 were requested in state 4 without a catalogue group, so they are released singly.
  rex::CallGuest(ctx, base, td::kAssetSetRelease, {1});
  rex::CallGuest(ctx, base, td::kAssetSetRelease, {0});
  rex::CallGuest(ctx, base, td::kDrawQueueClearAll);
  // The catalogue and the set system go after the releases that use them, in the reverse of the
  // order GameAssetsInit brought them up.
  rex::CallGuest(ctx, base, as::kAssetCatalogUnload);
  rex::CallGuest(ctx, base, graphics::addr::kFontSetRelease);
  rex::CallGuest(ctx, base, td::kAssetSetShutdown);
}

}  // namespace

// The class table puts GameLoadTaskDraw in its last slot and the empty routine in the one before,
// so this task draws in the second pass alone.
REX_GUEST_FUNCTION(addr::kGameAssetsInit, GameAssetsInit)
REX_GUEST_FUNCTION(addr::kGameAssetsShutdown, GameAssetsShutdown)
REX_GUEST_FUNCTION(addr::kGameLoadTaskBegin, GameLoadTaskBegin)
REX_GUEST_FUNCTION(addr::kGameLoadTaskStop, GameLoadTaskStop)
REX_GUEST_FUNCTION(addr::kGameLoadTaskAlive, GameLoadTaskAlive)
REX_GUEST_FUNCTION(addr::kGameLoadTaskStart, GameLoadTaskStart)
REX_GUEST_FUNCTION(addr::kGameLoadTaskUpdate, GameLoadTaskUpdate)
REX_GUEST_FUNCTION(addr::kGameLoadTaskEnd, GameLoadTaskEnd)
REX_GUEST_FUNCTION(addr::kGameLoadTaskDraw, GameLoadTaskDraw)

}  // namespace game::top_level
