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
namespace tl = top_level::addr;
namespace sv = services::addr;
namespace br = bridges::addr;
namespace um = shell::ui_menu;
namespace ul = shell::ui_layer;
namespace rt = shell::result_task;
namespace orl = online_ranking;

constexpr uint32_t kTask = addr::kOnlineRankingTask, kMenu = kTask + orl::kMenu;
constexpr int32_t kNoticeKind = 47, kNoticeParam = 16, kScreenAfterLoad = 18;
constexpr int32_t kHintDownloading = 4, kHintNone = 0, kTextFailedOnline = 714, kTextFailedOffline = 668;
constexpr uint8_t kDownloadedBit = 0x80;

void SetState(uint8_t* base, uint32_t task, int32_t state) { SetS32(base, task + orl::kState, state); }

// ---- Construction and destruction ----

// A registry object under `vtable` whose transition (at `transition`) gets an empty element map.
void MemberWithTransition(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t vtable, uint32_t transition) {
  rex::CallGuest(ctx, base, tl::kRegistryObjectConstruct, {object});
  rex::Store32(base, object, vtable);
  ConstructTransition(ctx, base, transition);
}
void MemberDestruct(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t transition) {
  DestroyTransition(ctx, base, transition);
  rex::CallGuest(ctx, base, tl::kRegistryObjectDestruct, {object});
}

void OnlineRankingMenuConstruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3);
  MenuBase(ctx, base, menu, addr::kOnlineRankingMenuVtable);
  for (uint32_t t : {orl::kTitle, orl::kPanel, orl::kNotice}) ConstructTransition(ctx, base, menu + t);
  rex::CallGuest(ctx, base, sh::kSpriteTrioInit, {menu + orl::kBoardArrows});
  rex::CallGuest(ctx, base, sh::kSpriteTrioInit, {menu + orl::kViewArrows});
  rex::CallGuest(ctx, base, sh::kSpriteTrioPointsInit, {menu + orl::kListArrows});
  MemberWithTransition(ctx, base, menu + orl::kMenuDialog, sh::kResultTaskVtable,
                       menu + orl::kMenuDialog + rt::kTransition);
  ctx.r3 = menu;
}

void OnlineRankingMenuDestruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3);
  MemberDestruct(ctx, base, menu + orl::kMenuDialog, menu + orl::kMenuDialog + rt::kTransition);
  for (uint32_t t : {orl::kNotice, orl::kPanel, orl::kTitle}) DestroyTransition(ctx, base, menu + t);
  rex::CallGuest(ctx, base, addr::kUiMenuDestruct, {menu});
  ctx.r3 = menu;
}

void OnlineRankingTaskConstruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t task = uint32_t(ctx.r3);
  rex::CallGuest(ctx, base, tl::kRegistryObjectConstruct, {task});
  rex::Store32(base, task, addr::kOnlineRankingTaskVtable);
  rex::CallGuest(ctx, base, addr::kOnlineRankingMenuConstruct, {task + orl::kMenu});
  MemberWithTransition(ctx, base, task + orl::kDialog, sh::kResultTaskVtable, task + orl::kDialog + rt::kTransition);
  MemberWithTransition(ctx, base, task + orl::kHint, sh::kUiLayerVtableB, task + orl::kHint + ul::kTransition);
  ConstructTransition(ctx, base, task + orl::kLoading);
  ctx.r3 = task;
}

void OnlineRankingTaskDestruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t task = uint32_t(ctx.r3);
  DestroyTransition(ctx, base, task + orl::kLoading);
  MemberDestruct(ctx, base, task + orl::kHint, task + orl::kHint + ul::kTransition);
  MemberDestruct(ctx, base, task + orl::kDialog, task + orl::kDialog + rt::kTransition);
  rex::CallGuest(ctx, base, addr::kOnlineRankingMenuDestruct, {task + orl::kMenu});
  rex::CallGuest(ctx, base, tl::kRegistryObjectDestruct, {task});
  ctx.r3 = task;
}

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

void OnlineRankingInitialiser(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kOnlineRankingTaskConstruct, {kTask});
  rex::CallGuest(ctx, base, guest::kRegisterAtExit, {addr::kOnlineRankingExit});
}
void OnlineRankingExit(PPCContext& ctx, uint8_t* base) { rex::CallGuest(ctx, base, addr::kOnlineRankingTaskDestruct, {kTask}); }

// ---- Starting ----

// (player-enable mode, entry mode, reset byte) -> the task, or 0 when the registry refused it.
void GlobalTask1598Start(PPCContext& ctx, uint8_t* base) {
  const int32_t players = int32_t(ctx.r3), entry = int32_t(ctx.r4);
  const bool reset = (ctx.r5 & 0xFF) != 0;
  SetS32(base, addr::kOnlineRankingEntryMode, entry);
  SetS32(base, kTask + orl::kPlayerMode, players);
  if (reset) {
    for (uint32_t f : {um::kCursorA, um::kCursorB, orl::kBoard, orl::kFirst}) SetS32(base, kMenu + f, 0);
  }
  rex::Store8(base, kMenu + orl::kListActive, reset ? 1 : 0);
  ctx.r3 = rex::CallGuestU8(ctx, base, tl::kRegistryAddChild, {kTask, addr::kOnlineRankingTaskName}) != 0 ? kTask : 0;
}

void GlobalTask1598Alive(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = rex::CallGuestU8(ctx, base, tl::kRegistryIsAlive, {kTask}) != 0 ? 1 : 0;
}

// ---- The registry's operations ----

void OnlineRankingTaskStart(PPCContext& ctx, uint8_t* base) {
  const uint32_t task = uint32_t(ctx.r3);
  rex::CallGuest(ctx, base, sh::kResultTaskInit, {task + orl::kDialog});
  rex::CallGuest(ctx, base, sh::kUiLayerReset, {task + orl::kHint});
  rex::CallGuest(ctx, base, sh::kUiTransitionInit, {task + orl::kLoading});
  rex::Store32(base, task + orl::kBuffer, 0);
  rex::Store8(base, task + orl::kCancelled, 0);
  SetState(base, task, orl::kStartMenu);
  ctx.r3 = 1;
}

// The menu has closed with a pick: start the download, or fail (a board without data, no buffer,
// a request that cannot start).
void StartDownload(PPCContext& ctx, uint8_t* base, uint32_t task) {
  const uint32_t menu = task + orl::kMenu, hint = task + orl::kHint;
  rex::Store8(base, hint + ul::kFlags, rex::Load8(base, hint + ul::kFlags) & uint8_t(~ul::kAnimated));
  rex::CallGuest(ctx, base, tl::kRegistryAddChild, {hint, addr::kOnlineRankingHintName});
  rex::CallGuest(ctx, base, br::kStateRecordC17CReset);
  if (rex::Load32(base, task + orl::kBuffer) == 0) {
    rex::Store32(base, task + orl::kBuffer,
                 rex::CallGuestU32(ctx, base, tl::kHeapAlloc, {orl::kBufferHeap, orl::kBufferSize, addr::kOnlineRankingHintName, 0}));
  }
  const uint32_t buffer = rex::Load32(base, task + orl::kBuffer);
  const int32_t board = rex::LoadS32(base, menu + orl::kBoard);
  if (buffer == 0 || board < 0 || board >= orl::kTimeBoards ||
      rex::CallGuestU8(ctx, base, sv::kStartAttachmentDownload,
                       {menu + orl::kPickedPlayer, buffer, orl::kBufferSize, orl::kBoardKinds[board]}) == 0) {
    SetState(base, task, orl::kFailed);
    return;
  }
  rex::Store32(base, hint + ul::kText,
               rex::CallGuestU32(ctx, base, text_draw::addr::kTextGet, {kHintDownloading}));
  rex::CallGuest(ctx, base, sh::kUiTransitionSetDrawOrder, {task + orl::kLoading, uint32_t(kNoticeParam)});
  rex::CallGuest(ctx, base, sh::kUiTransitionShow, {task + orl::kLoading, uint32_t(kNoticeKind)});
  SetState(base, task, orl::kDownloading);
}

// The download under way; returns 1 when the task ends. A cancelled download ends silently, whatever
// its result; a size past the buffer is a failed download.
uint32_t DownloadStep(PPCContext& ctx, uint8_t* base, uint32_t task) {
  if (rex::Load8(base, task + orl::kCancelled) == 0 && rex::CallGuestS32(ctx, base, input::addr::kInputPlayerPressedB) == 0) {
    rex::CallGuest(ctx, base, sv::kOnlineServiceTaskCancel);
    rex::Store8(base, task + orl::kCancelled, 1);
  }
  rex::GuestStackFrame frame(ctx, base, 16);
  const uint32_t success = frame.Local(), size = frame.Local(4), record = frame.Local(8);
  rex::Store32(base, success, 0);
  rex::Store32(base, size, 0);
  if (rex::CallGuestU8(ctx, base, sv::kOnlineServiceTaskPoll, {success, size}) == 0) return 0;
  rex::Store32(base, task + orl::kHint + ul::kText, kHintNone);
  rex::CallGuest(ctx, base, sh::kUiTransitionHide, {task + orl::kLoading});
  if (rex::Load8(base, task + orl::kCancelled) != 0) return 1;
  const uint32_t length = rex::Load32(base, size), buffer = rex::Load32(base, task + orl::kBuffer);
  if (rex::Load8(base, success) != 0 && buffer != 0 && length <= orl::kBufferSize &&
      rex::CallGuestU8(ctx, base, br::kStateBlobLoad, {length, buffer, 0}) != 0) {
    const uint32_t at = rex::CallGuestU32(ctx, base, br::kStateRecordC17CAddress);
    rex::Store64(base, record, rex::Load64(base, at));
    rex::Store8(base, record, rex::Load8(base, record) | kDownloadedBit);
    rex::CallGuest(ctx, base, br::kStateRecordC17CSet, {record});
    SetState(base, task, orl::kLoaded);
  } else {
    SetState(base, task, orl::kFailed);
  }
  return 0;
}

void ShowFailure(PPCContext& ctx, uint8_t* base, uint32_t task) {
  const uint32_t dialog = task + orl::kDialog;
  rex::CallGuest(ctx, base, sh::kResultTaskInit, {dialog});
  rex::CallGuest(ctx, base, tl::kRegistryAddChild, {dialog, addr::kOnlineRankingNoticeName});
  SetS32(base, task + orl::kDialogPlayer, rex::LoadS32(base, task + orl::kPlayerMode));
  const bool online = (rex::CallGuestU32(ctx, base, sv::kActiveUserOnlineReady) & 0xFF) != 0;
  rex::Store32(base, task + orl::kDialogText,
               rex::CallGuestU32(ctx, base, text_draw::addr::kTextGet,
                                 {uint32_t(online ? kTextFailedOnline : kTextFailedOffline)}));
  rex::Store32(base, task + orl::kHint + ul::kText,
               rex::CallGuestU32(ctx, base, text_draw::addr::kTextGet, {kHintNone}));
  SetState(base, task, orl::kAwaitNotice);
}

void OnlineRankingTaskUpdate(PPCContext& ctx, uint8_t* base) {
  const uint32_t task = uint32_t(ctx.r3), menu = task + orl::kMenu;
  rex::CallGuest(ctx, base, sh::kUiTransitionUpdate, {task + orl::kLoading});
  uint32_t r = 0;
  switch (rex::LoadS32(base, task + orl::kState)) {
    case orl::kStartMenu:
      if (ranking::EntryMode(base) == 0) rex::CallGuest(ctx, base, sv::kUpdateUserContexts, {uint32_t(-1)});
      SetS32(base, menu + orl::kMenuPlayerMode, rex::LoadS32(base, task + orl::kPlayerMode));
      rex::CallGuest(ctx, base, tl::kRegistryAddChild, {menu, addr::kOnlineRankingMenuName});
      SetState(base, task, orl::kMenuRunning);
      break;
    case orl::kAwaitDialog:
    case orl::kAwaitNotice:
      r = rex::CallGuestS32(ctx, base, sh::kResultTaskGetResult, {task + orl::kDialog}) < 0 ? 0 : 1;
      break;
    case orl::kMenuRunning:
      if (rex::CallGuestU8(ctx, base, tl::kRegistryIsAlive, {menu}) != 0) break;
      if (rex::Load64(base, menu + orl::kPickedPlayer) == 0) {
        r = 1;
        break;
      }
      StartDownload(ctx, base, task);
      break;
    case orl::kDownloading:
      r = DownloadStep(ctx, base, task);
      break;
    case orl::kFailed:
      ShowFailure(ctx, base, task);
      break;
    case orl::kLoaded:
      rex::CallGuest(ctx, base, tl::kOverlayPostKind1);
      rex::CallGuest(ctx, base, screens::addr::kScreenManagerRequestScreen, {uint32_t(kScreenAfterLoad)});
      r = 1;
      break;
    default:
      r = 1;
  }
  ctx.r3 = r;
}

// The buffer is released only once no download can still write it: while the online-service task
// is listed with a buffer held, the end waits.
void OnlineRankingTaskEnd(PPCContext& ctx, uint8_t* base) {
  const uint32_t task = uint32_t(ctx.r3);
  const uint32_t buffer = rex::Load32(base, task + orl::kBuffer);
  if (buffer != 0 && rex::CallGuestU8(ctx, base, tl::kRegistryContains, {sv::kOnlineServiceTask}) != 0) {
    ctx.r3 = 0;
    return;
  }
  rex::CallGuest(ctx, base, sh::kUiTransitionReset, {task + orl::kLoading});
  rex::CallGuest(ctx, base, sh::kUiLayerEnd, {task + orl::kHint});
  if (buffer != 0) {
    rex::CallGuest(ctx, base, tl::kHeapFree, {orl::kBufferHeap, buffer});
    rex::Store32(base, task + orl::kBuffer, 0);
  }
  ctx.r3 = 1;
}

}  // namespace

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
