// The online ranking task: one global registry object that runs the ranking menu as its child and,
// when a row with attached data was picked, downloads that player's saved state into a 1 MB heap-7
// buffer through the online-service task, loads it and hands the game on to screen 18. Also the
// construction and destruction of the task and its menu with the game's globals.
#include "game/bridges/addresses.h"
#include "game/shell/shell_layout.h"
#include "game/hud/addresses.h"
#include "game/input/addresses.h"
#include "game/screens/addresses.h"
#include "game/text_draw/addresses.h"
#include "game/top_level/addresses.h"
#include "guest/startup.h"
#include "online_ranking_internal.h"
#include "rex/function_table.h"

namespace game::hud {
namespace {

using namespace options;

// Drives the ranking from start to end as a state machine in one global object that holds its menu
// as a member. The update registers the menu, waits until it is no longer alive, and reads the
// pick and board left in its memory: no pick ends the task, a pick starts a download. That leads
// to kLoaded, which requests the next screen, or to kFailed, which shows a notice and waits for
// its answer. An update result of 1 ends the task, and OnlineRankingTaskEnd then frees the
// download buffer.
constexpr uint32_t kTask = addr::kOnlineRankingTask, kMenu = kTask + online_ranking::kMenu;
constexpr int32_t kNoticeKind = 47, kNoticeParam = 16, kScreenAfterLoad = 18;
constexpr int32_t kHintDownloading = 4, kHintNone = 0, kTextFailedOnline = 714, kTextFailedOffline = 668;
constexpr uint8_t kDownloadedBit = 0x80;

void SetState(uint8_t* base, uint32_t task, int32_t state) { SetS32(base, task + online_ranking::kState, state); }

// ---- Construction and destruction ----

// A registry object under `vtable` whose transition (at `transition`) gets an empty element map.
void MemberWithTransition(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t vtable, uint32_t transition) {
  rex::CallGuest(ctx, base, tl::kRegistryObjectConstruct, {object});
  // Stored after the base construction, so that the object's own vtable is the one that stays.
  rex::Store32(base, object, vtable);
  ConstructTransition(ctx, base, transition);
}
// Undoes MemberWithTransition in reverse: the transition first, then the registry object around
// it.
void MemberDestruct(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t transition) {
  DestroyTransition(ctx, base, transition);
  rex::CallGuest(ctx, base, tl::kRegistryObjectDestruct, {object});
}

void OnlineRankingMenuConstruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3);
  MenuBase(ctx, base, menu, addr::kOnlineRankingMenuVtable);
  for (uint32_t t : {online_ranking::kTitle, online_ranking::kPanel, online_ranking::kNotice}) ConstructTransition(ctx, base, menu + t);
  rex::CallGuest(ctx, base, sh::kSpriteTrioInit, {menu + online_ranking::kBoardArrows});
  rex::CallGuest(ctx, base, sh::kSpriteTrioInit, {menu + online_ranking::kViewArrows});
  rex::CallGuest(ctx, base, sh::kSpriteTrioPointsInit, {menu + online_ranking::kListArrows});
  MemberWithTransition(ctx, base, menu + online_ranking::kMenuDialog, sh::kResultTaskVtable,
                       menu + online_ranking::kMenuDialog + shell::result_task::kTransition);
  ctx.r3 = menu;
}

// Takes the members down in the reverse of their construction order, the base menu last. The
// arrows have no step here; the menu's close and end release them.
void OnlineRankingMenuDestruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3);
  MemberDestruct(ctx, base, menu + online_ranking::kMenuDialog, menu + online_ranking::kMenuDialog + shell::result_task::kTransition);
  for (uint32_t t : {online_ranking::kNotice, online_ranking::kPanel, online_ranking::kTitle}) DestroyTransition(ctx, base, menu + t);
  rex::CallGuest(ctx, base, addr::kUiMenuDestruct, {menu});
  ctx.r3 = menu;
}

// The menu, dialog, hint and loading transition all lie inside the task's own memory, so they are
// constructed in place and live as long as the task does. The destructor runs the same list
// backwards.
void OnlineRankingTaskConstruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t task = uint32_t(ctx.r3);
  rex::CallGuest(ctx, base, tl::kRegistryObjectConstruct, {task});
  rex::Store32(base, task, addr::kOnlineRankingTaskVtable);
  rex::CallGuest(ctx, base, addr::kOnlineRankingMenuConstruct, {task + online_ranking::kMenu});
  MemberWithTransition(ctx, base, task + online_ranking::kDialog, sh::kResultTaskVtable, task + online_ranking::kDialog + shell::result_task::kTransition);
  MemberWithTransition(ctx, base, task + online_ranking::kHint, sh::kUiLayerVtableB, task + online_ranking::kHint + shell::ui_layer::kTransition);
  ConstructTransition(ctx, base, task + online_ranking::kLoading);
  ctx.r3 = task;
}

void OnlineRankingTaskDestruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t task = uint32_t(ctx.r3);
  DestroyTransition(ctx, base, task + online_ranking::kLoading);
  MemberDestruct(ctx, base, task + online_ranking::kHint, task + online_ranking::kHint + shell::ui_layer::kTransition);
  MemberDestruct(ctx, base, task + online_ranking::kDialog, task + online_ranking::kDialog + shell::result_task::kTransition);
  rex::CallGuest(ctx, base, addr::kOnlineRankingMenuDestruct, {task + online_ranking::kMenu});
  rex::CallGuest(ctx, base, tl::kRegistryObjectDestruct, {task});
  ctx.r3 = task;
}

// Bit 0 of the flags decides whether the memory is freed as well: 1 destroys and deletes, 0 only
// destroys. After a delete the returned address no longer refers to a live object.
void DeletingDestruct(PPCContext& ctx, uint8_t* base, uint32_t destruct) {
  const uint32_t object = uint32_t(ctx.r3), flags = uint32_t(ctx.r4);
  rex::CallGuest(ctx, base, destruct, {object});
  if (flags & 1) rex::CallGuest(ctx, base, tl::kOperatorDelete, {object});
  ctx.r3 = object;
}
void OnlineRankingTaskDeletingDestruct(PPCContext& ctx, uint8_t* base) {
  DeletingDestruct(ctx, base, addr::kOnlineRankingTaskDestruct);
}
void OnlineRankingMenuDeletingDestruct(PPCContext& ctx, uint8_t* base) {
  DeletingDestruct(ctx, base, addr::kOnlineRankingMenuDestruct);
}

// The exit handler is registered after the construction, so it cannot run on a task that was not
// yet built.
void OnlineRankingInitialiser(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kOnlineRankingTaskConstruct, {kTask});
  rex::CallGuest(ctx, base, guest::kRegisterAtExit, {addr::kOnlineRankingExit});
}
void OnlineRankingExit(PPCContext& ctx, uint8_t* base) { rex::CallGuest(ctx, base, addr::kOnlineRankingTaskDestruct, {kTask}); }

// ---- Starting ----

// (player-enable mode, entry mode, reset byte) -> the task, or 0 when the registry refused it.
void GlobalTask1598Start(PPCContext& ctx, uint8_t* base) {
  const int32_t players = int32_t(ctx.r3), entry = int32_t(ctx.r4);
  // Only the low byte counts as the flag: 0x100 means no reset.
  const bool reset = (ctx.r5 & 0xFF) != 0;
  // Entry mode and player mode are written before the task is registered, because its update and
  // the menu read them from there.
  SetS32(base, addr::kOnlineRankingEntryMode, entry);
  SetS32(base, kTask + online_ranking::kPlayerMode, players);
  // Without a reset the board, view, row and page of the last visit stay in the menu.
  if (reset) {
    for (uint32_t f : {shell::ui_menu::kCursorA, shell::ui_menu::kCursorB, online_ranking::kBoard, online_ranking::kFirst}) SetS32(base, kMenu + f, 0);
  }
  // With a reset the menu reads its list as soon as it starts; without one it waits for the
  // request button. In entry mode 2 the menu's start clears this flag again, so it waits either
  // way.
  rex::Store8(base, kMenu + online_ranking::kListActive, reset ? 1 : 0);
  ctx.r3 = rex::CallGuestU8(ctx, base, tl::kRegistryAddChild, {kTask, addr::kOnlineRankingTaskName}) != 0 ? kTask : 0;
}

void GlobalTask1598Alive(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = rex::CallGuestU8(ctx, base, tl::kRegistryIsAlive, {kTask}) != 0 ? 1 : 0;
}

// ---- The registry's operations ----

void OnlineRankingTaskStart(PPCContext& ctx, uint8_t* base) {
  const uint32_t task = uint32_t(ctx.r3);
  rex::CallGuest(ctx, base, sh::kResultTaskInit, {task + online_ranking::kDialog});
  rex::CallGuest(ctx, base, sh::kUiLayerReset, {task + online_ranking::kHint});
  rex::CallGuest(ctx, base, sh::kUiTransitionInit, {task + online_ranking::kLoading});
  // No buffer is held at this point: StartDownload allocates one when it is needed, and the end
  // frees it and zeroes the field.
  rex::Store32(base, task + online_ranking::kBuffer, 0);
  rex::Store8(base, task + online_ranking::kCancelled, 0);
  SetState(base, task, online_ranking::kStartMenu);
  ctx.r3 = 1;
}

// The menu has closed with a pick: start the download, or fail (a board without data, no buffer,
// a request that cannot start).
void StartDownload(PPCContext& ctx, uint8_t* base, uint32_t task) {
  const uint32_t menu = task + online_ranking::kMenu, hint = task + online_ranking::kHint;
  // Clears just the animated bit and keeps the layer's other flags; done before the hint is
  // registered.
  rex::Store8(base, hint + shell::ui_layer::kFlags, rex::Load8(base, hint + shell::ui_layer::kFlags) & uint8_t(~shell::ui_layer::kAnimated));
  rex::CallGuest(ctx, base, tl::kRegistryAddChild, {hint, addr::kOnlineRankingHintName});
  rex::CallGuest(ctx, base, br::kStateRecordC17CReset);
  // Allocates only when no buffer is held, so an earlier one is reused instead of being lost.
  if (rex::Load32(base, task + online_ranking::kBuffer) == 0) {
    rex::Store32(base, task + online_ranking::kBuffer,
                 rex::CallGuestU32(ctx, base, tl::kHeapAlloc, {online_ranking::kBufferHeap, online_ranking::kBufferSize, addr::kOnlineRankingHintName, 0}));
  }
  const uint32_t buffer = rex::Load32(base, task + online_ranking::kBuffer);
  const int32_t board = rex::LoadS32(base, menu + online_ranking::kBoard);
  // The order of the tests matters: the buffer and the board's range are checked before
  // kBoardKinds is indexed and the request is made. On failure a buffer already allocated stays
  // with the task for its end to free.
  if (buffer == 0 || board < 0 || board >= online_ranking::kTimeBoards ||
      rex::CallGuestU8(ctx, base, sv::kStartAttachmentDownload,
                       {menu + online_ranking::kPickedPlayer, buffer, online_ranking::kBufferSize, online_ranking::kBoardKinds[board]}) == 0) {
    SetState(base, task, online_ranking::kFailed);
    return;
  }
  // Text and loading notice are set only after the request has started, so a failure above goes
  // straight to the failure dialog.
  rex::Store32(base, hint + shell::ui_layer::kText,
               rex::CallGuestU32(ctx, base, text_draw::addr::kTextGet, {kHintDownloading}));
  rex::CallGuest(ctx, base, sh::kUiTransitionSetDrawOrder, {task + online_ranking::kLoading, uint32_t(kNoticeParam)});
  rex::CallGuest(ctx, base, sh::kUiTransitionShow, {task + online_ranking::kLoading, uint32_t(kNoticeKind)});
  SetState(base, task, online_ranking::kDownloading);
}

// The download under way; returns 1 when the task ends. A cancelled download ends silently, whatever
// its result; a size past the buffer is a failed download.
uint32_t DownloadStep(PPCContext& ctx, uint8_t* base, uint32_t task) {
  // The cancel is sent once and the polling goes on after it, because the service may still be at
  // work on the buffer until the poll reports the end.
  if (rex::Load8(base, task + online_ranking::kCancelled) == 0 && rex::CallGuestS32(ctx, base, input::addr::kInputPlayerPressedB) == 0) {
    rex::CallGuest(ctx, base, sv::kOnlineServiceTaskCancel);
    rex::Store8(base, task + online_ranking::kCancelled, 1);
  }
  // The poll writes its results through guest addresses, so they need room on the guest stack:
  // success at 0, size at 4 and an 8-byte record at 8, 16 bytes together.
  rex::GuestStackFrame frame(ctx, base, 16);
  const uint32_t success = frame.Local(), size = frame.Local(4), record = frame.Local(8);
  // Zeroed before each poll, so results the poll does not write read as a failure with size 0.
  rex::Store32(base, success, 0);
  rex::Store32(base, size, 0);
  if (rex::CallGuestU8(ctx, base, sv::kOnlineServiceTaskPoll, {success, size}) == 0) return 0;
  rex::Store32(base, task + online_ranking::kHint + shell::ui_layer::kText, kHintNone);
  rex::CallGuest(ctx, base, sh::kUiTransitionHide, {task + online_ranking::kLoading});
  // Tested after the notice is hidden and before the results are used, so a cancelled download
  // clears its display but loads nothing.
  if (rex::Load8(base, task + online_ranking::kCancelled) != 0) return 1;
  const uint32_t length = rex::Load32(base, size), buffer = rex::Load32(base, task + online_ranking::kBuffer);
  // Evaluated left to right: the blob is loaded only when the download succeeded, a buffer exists
  // and the size fits in it. A load that fails counts as a failed download too.
  if (rex::Load8(base, success) != 0 && buffer != 0 && length <= online_ranking::kBufferSize &&
      rex::CallGuestU8(ctx, base, br::kStateBlobLoad, {length, buffer, 0}) != 0) {
    const uint32_t at = rex::CallGuestU32(ctx, base, br::kStateRecordC17CAddress);
    // The record is copied, marked and handed back whole. The mark is the top bit of its first
    // byte, so 0x05 becomes 0x85 and the other seven bytes stay as they were.
    rex::Store64(base, record, rex::Load64(base, at));
    rex::Store8(base, record, rex::Load8(base, record) | kDownloadedBit);
    rex::CallGuest(ctx, base, br::kStateRecordC17CSet, {record});
    SetState(base, task, online_ranking::kLoaded);
  } else {
    SetState(base, task, online_ranking::kFailed);
  }
  // The new state is acted on in the next update, so the task goes on for now.
  return 0;
}

// Initialises the dialog afresh and registers it, then picks the text by whether the user is
// online at this moment, not when the download began. The update ends the task once the dialog has
// a result.
void ShowFailure(PPCContext& ctx, uint8_t* base, uint32_t task) {
  const uint32_t dialog = task + online_ranking::kDialog;
  rex::CallGuest(ctx, base, sh::kResultTaskInit, {dialog});
  rex::CallGuest(ctx, base, tl::kRegistryAddChild, {dialog, addr::kOnlineRankingNoticeName});
  SetS32(base, task + online_ranking::kDialogPlayer, rex::LoadS32(base, task + online_ranking::kPlayerMode));
  const bool online = (rex::CallGuestU32(ctx, base, sv::kActiveUserOnlineReady) & 0xFF) != 0;
  rex::Store32(base, task + online_ranking::kDialogText,
               rex::CallGuestU32(ctx, base, text_draw::addr::kTextGet,
                                 {uint32_t(online ? kTextFailedOnline : kTextFailedOffline)}));
  rex::Store32(base, task + online_ranking::kHint + shell::ui_layer::kText,
               rex::CallGuestU32(ctx, base, text_draw::addr::kTextGet, {kHintNone}));
  SetState(base, task, online_ranking::kAwaitNotice);
}

void OnlineRankingTaskUpdate(PPCContext& ctx, uint8_t* base) {
  const uint32_t task = uint32_t(ctx.r3), menu = task + online_ranking::kMenu;
  rex::CallGuest(ctx, base, sh::kUiTransitionUpdate, {task + online_ranking::kLoading});
  uint32_t r = 0;
  switch (rex::LoadS32(base, task + online_ranking::kState)) {
    case online_ranking::kStartMenu:
      if (ranking::EntryMode(base) == 0) rex::CallGuest(ctx, base, sv::kUpdateUserContexts, {uint32_t(-1)});
      // Passed on before the menu is registered, as the menu's update uses it to enable players
      // from its first frame.
      SetS32(base, menu + online_ranking::kMenuPlayerMode, rex::LoadS32(base, task + online_ranking::kPlayerMode));
      rex::CallGuest(ctx, base, tl::kRegistryAddChild, {menu, addr::kOnlineRankingMenuName});
      SetState(base, task, online_ranking::kMenuRunning);
      break;
    case online_ranking::kAwaitDialog:
    case online_ranking::kAwaitNotice:
      // A negative result means the dialog is still open; whichever answer comes, the task ends.
      r = rex::CallGuestS32(ctx, base, sh::kResultTaskGetResult, {task + online_ranking::kDialog}) < 0 ? 0 : 1;
      break;
    case online_ranking::kMenuRunning:
      if (rex::CallGuestU8(ctx, base, tl::kRegistryIsAlive, {menu}) != 0) break;
      // The menu has left the registry, but its memory is part of the task, so the pick can still
      // be read. Zero means it was left without one.
      if (rex::Load64(base, menu + online_ranking::kPickedPlayer) == 0) {
        r = 1;
        break;
      }
      StartDownload(ctx, base, task);
      break;
    case online_ranking::kDownloading:
      r = DownloadStep(ctx, base, task);
      break;
    case online_ranking::kFailed:
      ShowFailure(ctx, base, task);
      break;
    case online_ranking::kLoaded:
      // The saved state is in place by now, so the next screen is requested and the task ends in
      // the same step.
      rex::CallGuest(ctx, base, tl::kOverlayPostKind1);
      rex::CallGuest(ctx, base, screens::addr::kScreenManagerRequestScreen, {uint32_t(kScreenAfterLoad)});
      r = 1;
      break;
    default:
      // A state not listed here ends the task rather than leaving it registered for good.
      r = 1;
  }
  ctx.r3 = r;
}

// The buffer is released only once no download can still write it: while the online-service task
// is listed with a buffer held, the end waits.
void OnlineRankingTaskEnd(PPCContext& ctx, uint8_t* base) {
  const uint32_t task = uint32_t(ctx.r3);
  const uint32_t buffer = rex::Load32(base, task + online_ranking::kBuffer);
  // Answering 0 leaves everything as it is, so the end can be tried again later. Without a buffer
  // there is nothing to protect, and a visit that downloaded nothing ends without this wait.
  if (buffer != 0 && rex::CallGuestU8(ctx, base, tl::kRegistryContains, {sv::kOnlineServiceTask}) != 0) {
    ctx.r3 = 0;
    return;
  }
  rex::CallGuest(ctx, base, sh::kUiTransitionReset, {task + online_ranking::kLoading});
  rex::CallGuest(ctx, base, sh::kUiLayerEnd, {task + online_ranking::kHint});
  if (buffer != 0) {
    rex::CallGuest(ctx, base, tl::kHeapFree, {online_ranking::kBufferHeap, buffer});
    // Zeroed after the free, so a second end does not free the same buffer again.
    rex::Store32(base, task + online_ranking::kBuffer, 0);
  }
  ctx.r3 = 1;
}

}  // namespace

// Binds construction, destruction, start and registry operations to their guest addresses; the
// menu and the task above reach one another through these addresses.
REX_GUEST_FUNCTION(addr::kOnlineRankingMenuConstruct, OnlineRankingMenuConstruct)
REX_GUEST_FUNCTION(addr::kOnlineRankingMenuDestruct, OnlineRankingMenuDestruct)
REX_GUEST_FUNCTION(addr::kOnlineRankingMenuDeletingDestruct, OnlineRankingMenuDeletingDestruct)
REX_GUEST_FUNCTION(addr::kOnlineRankingTaskConstruct, OnlineRankingTaskConstruct)
REX_GUEST_FUNCTION(addr::kOnlineRankingTaskDestruct, OnlineRankingTaskDestruct)
REX_GUEST_FUNCTION(addr::kOnlineRankingTaskDeletingDestruct, OnlineRankingTaskDeletingDestruct)
REX_GUEST_FUNCTION(addr::kOnlineRankingInitialiser, OnlineRankingInitialiser)
REX_GUEST_FUNCTION(addr::kOnlineRankingExit, OnlineRankingExit)
REX_GUEST_FUNCTION(addr::kGlobalTask1598Start, GlobalTask1598Start)
REX_GUEST_FUNCTION(addr::kGlobalTask1598Alive, GlobalTask1598Alive)
REX_GUEST_FUNCTION(addr::kOnlineRankingTaskStart, OnlineRankingTaskStart)
REX_GUEST_FUNCTION(addr::kOnlineRankingTaskUpdate, OnlineRankingTaskUpdate)
REX_GUEST_FUNCTION(addr::kOnlineRankingTaskEnd, OnlineRankingTaskEnd)

}  // namespace game::hud
