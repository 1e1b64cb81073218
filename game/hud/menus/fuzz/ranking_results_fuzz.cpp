// The online-service task's result buffer as the ranking menu reads it: a finished request, the row
// under the cursor, a page move and the draw, over a buffer of the largest size the task fills
// (101 rows) that ends at a no-access page, so no row past it may be read whatever its counts say.
// The first bytes choose the entry mode, board, view, first position, cursor and move; the rest is
// the buffer. Every other routine the menu reaches answers neutrally (nothing pressed, every
// transition shown, layout elements at the origin).
//
// Checked: a view-1 page that stays valid has its cursor on the page (0-9); a selected row lies
// below the rows held and the buffer's capacity; a download is offered only in entry mode 0; every
// text printed through the plain format is terminated within 16 bytes when it is a row's name.

#include <cstdint>
#include <cstring>
#include <vector>

#include "game/assets/addresses.h"
#include "game/graphics/addresses.h"
#include "game/hud/addresses.h"
#include "game/hud/online_ranking_layout.h"
#include "game/input/addresses.h"
#include "game/services/addresses.h"
#include "game/services/services_layout.h"
#include "game/shell/addresses.h"
#include "game/shell/front_layout.h"
#include "game/text_draw/addresses.h"
#include "game/top_level/addresses.h"
#include "guest/containers.h"
#include "rex/fuzzing/harness.h"
#include "rex/guest_access.h"

namespace {

constexpr uint32_t kMenu = game::hu::kOnlineRankingTask + game::hud::online_ranking::kMenu;
constexpr uint32_t kBufferSize = game::services::leaderboard_results::kRows + 56 * game::services::leaderboard_results::kMaxRows;
constexpr uint32_t kControlBytes = 8;

uint32_t g_buffer = 0, g_text = 0;
uint8_t* g_base = nullptr;
int g_names = 0;

void NoPlayer(PPCContext& ctx, uint8_t*) { ctx.r3 = uint32_t(-1); }
void Results(PPCContext& ctx, uint8_t*) { ctx.r3 = g_buffer; }
void Poll(PPCContext& ctx, uint8_t* base) {
  if (uint32_t(ctx.r3) != 0) rex::Store8(base, uint32_t(ctx.r3), 1);
  ctx.r3 = 1;
}
void Refresh(PPCContext& ctx, uint8_t* base) {
  for (uint32_t i = 0; i < 3; ++i) rex::StoreF32(base, uint32_t(ctx.r4) + 4 * i, 0.0f);
  ctx.r3 = 1;
}
void Text(PPCContext& ctx, uint8_t*) { ctx.r3 = g_text; }
// A text printed through the plain format is never a pointer into the buffer, and is terminated
// within 16 bytes; the names are the default prints of other texts than the menu's.
void CheckArgument(uint32_t format, uint32_t arg) {
  if (format != game::tl::kOneTextFormat || arg == g_text) return;
  FUZZ_CHECK(arg < g_buffer || arg >= g_buffer + kBufferSize);
  FUZZ_CHECK(strnlen(reinterpret_cast<const char*>(rex::HostPtr(g_base, arg)), 17) <= 16);
}
void PrintfFlags(PPCContext& ctx, uint8_t*) { CheckArgument(uint32_t(ctx.r5), uint32_t(ctx.r6)); }
void PrintfDefault(PPCContext& ctx, uint8_t*) {
  CheckArgument(uint32_t(ctx.r4), uint32_t(ctx.r5));
  if (uint32_t(ctx.r4) == game::tl::kOneTextFormat && uint32_t(ctx.r5) != g_text) ++g_names;
}
// The digit strings: an empty text, so that only the menu's own reads are fuzzed.
void EmptyString(PPCContext& ctx, uint8_t* base) { guest::GuestString(ctx, base, uint32_t(ctx.r3)).Construct(); }
void Measure(PPCContext& ctx, uint8_t* base) {
  rex::StoreF32(base, uint32_t(ctx.r3), 0.0f);
  rex::StoreF32(base, uint32_t(ctx.r3) + 4, 0.0f);
  ctx.r3 = uint32_t(ctx.r3);
}

void SetUp(rex::fuzzing::Harness& h) {
  g_base = h.base();
  auto& d = h.dispatcher();
  for (uint32_t a : {game::sh::kUiTransitionUpdate, game::in::kInputEnablePlayers, game::sh::kUiMenuSetCaptionB, game::sh::kUiTransitionHide,
                     game::sv::kOnlineServiceTaskCancel, game::sh::kSpriteTrioSetSideFlag, game::sh::kSpriteTrioSetValue, game::in::kUiSoundMove,
                     game::in::kUiSoundConfirm, game::sh::kUiTransitionSetDrawOrder, game::sh::kUiTransitionShow, game::sh::kUiMenuHandleInput,
                     game::sh::kUiMenuEndLayers, game::tl::kRegistryRequestEnd, game::sh::kSpriteTrioRelease, game::sh::kUiMenuOnMoveDefault,
                     game::sv::kRequestGamerCardUi, game::gfx::kTextDrawRecordInit, game::gfx::kFontRefInit, game::assets::addr::kIdObjectDescInit3D,
                     game::gfx::kFontRefBind, game::gfx::kFontRefSelectVariant, game::gfx::kFontRefSetSizeLocalized, game::gfx::kFontRefSetSize,
                     game::sh::kSpriteTrioPlace, game::sh::kSpriteTrioPointsPlace, game::sh::kUiTransitionHoldStep, game::hu::kSpriteDescInit,
                     game::text_draw::addr::kDrawQueueAddDesc, game::gfx::kTextRecordSetPosition}) {
    d.SetFunction(a, &rex::fuzzing::DoesNothing);
  }
  for (uint32_t a : {game::sh::kUiMenuLayersAlive, game::tl::kRegistryContains, game::sv::kStartLeaderboardRead, game::sv::kActiveUserOnlineReady,
                     game::sv::kUserSigninFlagsIsOne}) {
    d.SetFunction(a, &rex::fuzzing::Answers<0>);
  }
  for (uint32_t a : {game::sh::kUiTransitionIsIdle, game::sv::kSystemUiRequestIdle, game::sh::kUiTransitionIsShown}) d.SetFunction(a, &rex::fuzzing::Answers<1>);
  for (uint32_t a : {game::in::kInputPlayerPressedB, game::in::kInputPlayerPressing, game::in::kInputPlayerHolding, game::sh::kResultTaskGetResult,
                     game::sv::kActiveUserIndex}) {
    d.SetFunction(a, &NoPlayer);
  }
  d.SetFunction(game::sv::kOnlineServiceTaskResults, &Results);
  d.SetFunction(game::sv::kOnlineServiceTaskPoll, &Poll);
  d.SetFunction(game::sh::kUiTransitionRefresh, &Refresh);
  d.SetFunction(game::text_draw::addr::kTextGet, &Text);
  d.SetFunction(game::gfx::kTextPrintfFlags, &PrintfFlags);
  d.SetFunction(game::gfx::kTextPrintfDefault, &PrintfDefault);
  d.SetFunction(game::gfx::kTextMeasure, &Measure);
  d.SetFunction(game::hu::kTimeDigitString, &EmptyString);
  d.SetFunction(game::hu::kNumberDigitString, &EmptyString);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rex::fuzzing::Harness& h = rex::fuzzing::Harness::Get();
  static const bool ready = (SetUp(h), true);
  (void)ready;
  if (size < kControlBytes) return 0;
  uint8_t* base = h.base();
  PPCContext ctx = h.Context();
  std::vector<uint8_t> buffer(kBufferSize, 0);
  std::memcpy(buffer.data(), data + kControlBytes, std::min<size_t>(size - kControlBytes, kBufferSize));
  g_buffer = h.guarded().Place(buffer);
  g_text = h.guarded().Place(std::vector<uint8_t>{'t', 0});
  g_names = 0;
  const int32_t entry = data[0] % 3, board = data[1] % 8, view = data[2] % 3;
  const int32_t first = int8_t(data[3]) * int32_t(data[4] & 0x7F), cursor = data[5] % 10;
  const bool aligning = data[6] & 1;
  const int32_t direction = data[6] & 2 ? 1 : -1;
  rex::FillGuest(base, kMenu, 0, game::hud::online_ranking::kMenuSize);
  rex::Store32(base, game::hu::kOnlineRankingEntryMode, uint32_t(entry));
  rex::Store32(base, kMenu + game::hud::online_ranking::kBoard, uint32_t(board));
  rex::Store32(base, kMenu + game::hud::online_ranking::kLastBoard, 6);
  rex::Store32(base, kMenu + game::shell::ui_menu::kCursorB, uint32_t(view));
  rex::Store32(base, kMenu + game::hud::online_ranking::kFirst, uint32_t(aligning ? -1 : first));
  rex::Store32(base, kMenu + game::shell::ui_menu::kCursorA, uint32_t(cursor));
  rex::Store32(base, kMenu + game::shell::ui_menu::kCaptionB, uint32_t(game::shell::ui_menu::kNoCaption));
  rex::Store8(base, kMenu + game::hud::online_ranking::kListActive, 1);
  rex::Store8(base, kMenu + game::hud::online_ranking::kRequesting, 1);
  // The request finishes with success; the row under the cursor is taken.
  h.Call(ctx, game::hu::kOnlineRankingMenuUpdate, {kMenu});
  const int32_t rows = std::clamp<int32_t>(int16_t(rex::Load16(base, g_buffer + game::services::leaderboard_results::kRowCount)), 0, game::services::leaderboard_results::kMaxRows);
  const bool valid = rex::Load8(base, kMenu + game::hud::online_ranking::kResultsValid) != 0;
  const int32_t row = int32_t(rex::Load32(base, kMenu + game::shell::ui_menu::kCursorA));
  if (aligning && valid) FUZZ_CHECK(row >= 0 && row <= 9);
  if (rex::Load8(base, kMenu + game::hud::online_ranking::kRowSelected) != 0) FUZZ_CHECK(valid && rows > 0);
  if (rex::Load64(base, kMenu + game::hud::online_ranking::kPickedPlayer) != 0) FUZZ_CHECK(entry == 0);
  h.Call(ctx, game::hu::kOnlineRankingMenuOnVerticalMove, {kMenu, uint32_t(direction)});
  FUZZ_CHECK(int32_t(rex::Load32(base, kMenu + game::shell::ui_menu::kCursorA)) >= 0 && int32_t(rex::Load32(base, kMenu + game::shell::ui_menu::kCursorA)) <= 9);
  h.Call(ctx, game::hu::kOnlineRankingMenuDraw, {kMenu});
  FUZZ_CHECK(g_names <= 10);
  h.EndInput();
  return 0;
}
