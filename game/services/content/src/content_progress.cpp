// The save-content task's progress display (the full-size transition or, for automatic saves, the
// small indicator), its drawing, and the task object's life: construction, destruction and the
// object initialiser that builds it before the game starts.

#include "content_internal.h"
#include "game/graphics/addresses.h"
#include "game/graphics/text_layout.h"
#include "game/resources/addresses.h"
#include "game/shell/addresses.h"
#include "game/text_draw/addresses.h"
#include "game/top_level/registry_layout.h"
#include "guest/containers.h"
#include "guest/startup.h"
#include "rex/function_table.h"

namespace game::services::content {
namespace {

constexpr uint32_t kIndicatorMinimumMs = 3000, kProgressMinimumMs = 3500;
constexpr uint32_t kTextSaving = 206, kTextLoading = 205;
constexpr uint32_t kElementTopLeft = 1107, kElementBottomRight = 1108;
constexpr uint32_t kTextAlignment = 13, kPrintFlags = 2048, kFont = 1, kFontVariant = 2, kTextSetting = 28;
// The drawing's constants are game data this port leaves at zero: text size, the two scales of the
// font reference, the centring factor and the alpha scale.
constexpr float kTextSize = 0.0f, kScaleX = 0.0f, kScaleY = 0.0f, kCentring = 0.0f, kAlphaScale = 0.0f;

// The local records the drawing builds: a text-draw record (its first setting word, default 6, is
// +28) that uses a font reference (its last two floats, +44 and +48, take the two scales), three-float
// points and a measured size.
constexpr uint32_t kRecordSize = graphics::text_record::kSize, kRecordSetting = graphics::text_record::kLayer;
constexpr uint32_t kFontSize = graphics::font_ref::kSize, kFontScaleX = graphics::font_ref::kExtraX, kFontScaleY = graphics::font_ref::kExtraY;
constexpr uint32_t kPointSize = 12, kBoxSize = 16, kMeasureSize = 8;
// The UiTransition inside the task: its ordered map at +32 and its two floats.
constexpr uint32_t kTransitionMap = 32, kTransitionFloatA = 52, kTransitionFloatB = 56;
constexpr uint32_t kMapNodeSize = 116;  // the anchor cache: part id, then a 96-byte anchor record

uint32_t Task(PPCContext& ctx) { return uint32_t(ctx.r3); }

// (task): starts the indicator (automatic saves) or the progress transition, and the show clock.
void ContentTaskShowProgress(PPCContext& ctx, uint8_t* base) {
  const uint32_t task = Task(ctx);
  const uint32_t progress = task + content_task::kProgress;
  if (Field(base, task, content_task::kProgressStyle) == 0 && Flag(base, task, content_task::kAutomatic) != 0) {
    rex::CallGuest(ctx, base, shell::addr::kUiIndicatorSpawn, {task + content_task::kIndicator});
    SetField(base, task, content_task::kMinimumShowTime, kIndicatorMinimumMs);
  } else {
    rex::CallGuest(ctx, base, shell::addr::kUiTransitionShow, {progress, 0});
    rex::CallGuest(ctx, base, shell::addr::kUiTransitionSetParameter, {progress, Field(base, task, content_task::kProgressParameter)});
    rex::CallGuest(ctx, base, shell::addr::kUiTransitionSetOptionByte, {progress, 0});
    SetField(base, task, content_task::kMinimumShowTime, kProgressMinimumMs);
  }
  SetField(base, task, content_task::kProgressShownAt, rex::CallGuestU32(ctx, base, guest::kReadTickCount));
  SetField(base, task, content_task::kFinishReachedAt, 0);
}

// (task): stops both.
void ContentTaskHideProgress(PPCContext& ctx, uint8_t* base) {
  const uint32_t task = Task(ctx);
  rex::CallGuest(ctx, base, shell::addr::kUiTransitionHide, {task + content_task::kProgress});
  for (uint32_t field : {content_task::kProgressShownAt, content_task::kFinishReachedAt, content_task::kMinimumShowTime}) SetField(base, task, field, 0);
  rex::CallGuest(ctx, base, shell::addr::kIdHandleRelease, {task + content_task::kIndicator});
}

// (task): the progress text, while the progress transition holds.
void ContentTaskDraw(PPCContext& ctx, uint8_t* base) {
  const uint32_t task = Task(ctx);
  const uint32_t progress = task + content_task::kProgress;
  if (rex::CallGuestU8(ctx, base, shell::addr::kUiTransitionIsShown, {progress}) == 0) return;
  const uint32_t text = rex::CallGuestU32(ctx, base, text_draw::addr::kTextGet,
                                          {Field(base, task, content_task::kProgressStyle) == 0 ? kTextSaving : kTextLoading});
  rex::GuestStackFrame frame(ctx, base, kRecordSize + kFontSize + 2 * kPointSize + kBoxSize + kMeasureSize);
  const uint32_t record = frame.Local(), font = record + kRecordSize, a = font + kFontSize, b = a + kPointSize;
  const uint32_t box = b + kPointSize, measured = box + kBoxSize;
  rex::CallGuest(ctx, base, graphics::addr::kFontRefInit, {font});
  rex::CallGuest(ctx, base, graphics::addr::kTextDrawRecordInit, {record});
  rex::Store32(base, record + graphics::text_record::kFontRef, font);
  rex::FillGuest(base, a, 0, 2 * kPointSize);
  rex::CallGuest(ctx, base, shell::addr::kUiTransitionRefresh, {progress, a, kElementTopLeft, 1});
  rex::CallGuest(ctx, base, shell::addr::kUiTransitionRefresh, {progress, b, kElementBottomRight, 0});
  const float x = rex::LoadF32(base, a), y = rex::LoadF32(base, a + 4), opacity = rex::LoadF32(base, a + 8);
  const float width = rex::LoadF32(base, b) - x, height = rex::LoadF32(base, b + 4) - y;
  rex::CallGuest(ctx, base, graphics::addr::kFontRefBind, {font, kFont});
  rex::CallGuest(ctx, base, graphics::addr::kFontRefSelectVariant, {font, kFontVariant});
  ctx.f1 = kTextSize;
  rex::CallGuest(ctx, base, graphics::addr::kFontRefSetSizeLocalized, {font});
  rex::Store32(base, record + kRecordSetting, kTextSetting);
  rex::StoreF32(base, font + kFontScaleX, kScaleX);
  rex::StoreF32(base, font + kFontScaleY, kScaleY);
  rex::FillGuest(base, measured, 0, kMeasureSize);
  ctx.f1 = -1.0;  // no wrapping
  const uint32_t length = text ? uint32_t(rex::LoadString(base, text).size()) : 0;
  rex::CallGuest(ctx, base, graphics::addr::kTextMeasure, {measured, record, text, length});
  const float text_height = rex::LoadF32(base, measured + 4);
  rex::StoreF32(base, box, x);
  rex::StoreF32(base, box + 4, y + kCentring * (height - text_height));
  rex::StoreF32(base, box + 8, width);
  rex::StoreF32(base, box + 12, height);
  rex::CallGuest(ctx, base, graphics::addr::kTextRecordSetPosition, {record, box, kTextAlignment});
  // Colour: white, the transition's opacity as alpha.
  const float alpha = opacity * kAlphaScale;
  const uint32_t alpha_byte = alpha >= 1.0f && alpha < 4294967296.0f ? uint32_t(alpha) & 0xFF : 0;
  rex::Store32(base, record + graphics::text_record::kTextColour, 0xFFFFFF00u | alpha_byte);
  rex::CallGuest(ctx, base, graphics::addr::kTextPrintfFlags, {record, kPrintFlags, addr::kOneStringFormat, text});
}

// The task's transition: an empty ordered map and its two floats at 0.
void TransitionConstruct(PPCContext& ctx, uint8_t* base, uint32_t transition) {
  guest::GuestMap(ctx, base, transition + kTransitionMap, kMapNodeSize).Construct();
  rex::StoreF32(base, transition + kTransitionFloatA, 0.0f);
  rex::StoreF32(base, transition + kTransitionFloatB, 0.0f);
}

// (task) -> task.
void ContentTaskConstruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t task = Task(ctx);
  rex::CallGuest(ctx, base, top_level::addr::kRegistryObjectConstruct, {task});
  rex::Store32(base, task, addr::kContentTaskVtable);
  rex::FillGuest(base, task + top_level::registry_object::kSize, 0, content_task::kSize - top_level::registry_object::kSize);
  rex::CallGuest(ctx, base, resources::addr::kResourceHandleInit, {task + content_task::kThumbnailHandle});
  rex::CallGuest(ctx, base, resources::addr::kArchiveInit, {task + content_task::kThumbnailArchive});
  TransitionConstruct(ctx, base, task + content_task::kProgress);
  SetField(base, task, content_task::kMode, 2);
  SetField(base, task, content_task::kState, 32);
  SetField(base, task, content_task::kProgressStyle, 2);
  SetField(base, task, content_task::kProgressParameter, 27);
  ctx.r3 = task;
}

// (task).
void ContentTaskDestruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t task = Task(ctx);
  guest::GuestMap(ctx, base, task + content_task::kProgress + kTransitionMap, kMapNodeSize).Release();
  rex::CallGuest(ctx, base, resources::addr::kArchiveClose, {task + content_task::kThumbnailArchive});
  rex::CallGuest(ctx, base, resources::addr::kResourceRelease, {task + content_task::kThumbnailHandle});
  rex::CallGuest(ctx, base, top_level::addr::kRegistryObjectDestruct, {task});
}

// (task, flags) -> task: the static task is never freed.
void ContentTaskDeletingDestruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t task = Task(ctx), flags = uint32_t(ctx.r4);
  rex::CallGuest(ctx, base, addr::kContentTaskDestruct, {task});
  if (flags & 1) rex::CallGuest(ctx, base, top_level::addr::kOperatorDelete, {task});
  ctx.r3 = task;
}

void ContentTaskInitialiser(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kContentTaskConstruct, {addr::kContentTask});
  rex::CallGuest(ctx, base, guest::kRegisterAtExit, {addr::kContentTaskExitThunk});
}
void ContentTaskExitThunk(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kContentTaskDestruct, {addr::kContentTask});
}

}  // namespace

REX_GUEST_FUNCTION(addr::kContentTaskShowProgress, ContentTaskShowProgress)
REX_GUEST_FUNCTION(addr::kContentTaskHideProgress, ContentTaskHideProgress)
REX_GUEST_FUNCTION(addr::kContentTaskDraw, ContentTaskDraw)
REX_GUEST_FUNCTION(addr::kContentTaskConstruct, ContentTaskConstruct)
REX_GUEST_FUNCTION(addr::kContentTaskDestruct, ContentTaskDestruct)
REX_GUEST_FUNCTION(addr::kContentTaskDeletingDestruct, ContentTaskDeletingDestruct)
REX_GUEST_FUNCTION(addr::kContentTaskInitialiser, ContentTaskInitialiser)
REX_GUEST_FUNCTION(addr::kContentTaskExitThunk, ContentTaskExitThunk)

}  // namespace game::services::content
