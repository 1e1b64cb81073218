// The platform's system UI and the system requests of the awards and profiles: the message box (an
// overlay dialog on the runtime's window), the disc-error screen, the system exports 773 and 779
// (missing here), the achievements and gamer-picture writes (logged and answered as written) and the
// profile-settings read (from the users' state: none in a run).
//
// A request on a request block answers 997 and finishes by writing its status, its extended error
// and, where the caller waits on one, setting the block's event. A message box finishes from the
// thread that draws the overlay, under the system UI's lock; the system reports its UI shown (9/1)
// when a box appears and gone (9/0) when it closed.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "guest/d3d9.h"
#include "guest/imports.h"
#include "guest/kernel.h"
#include "guest/system_ui.h"
#include "rex/atomic_word.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "rex/guest_range.h"
#include "rex/kernel.h"
#include "rex/logging.h"
#include "rex/ui/message_box_dialog.h"
#include "rex/xam_state.h"
#include "system_ui_internal.h"
#include "utf16_internal.h"

namespace guest {
namespace {

using rex::ui::MessageBoxDialog;

constexpr uint32_t kSuccess = 0;
constexpr uint32_t kPending = 997;
constexpr uint32_t kInvalidParameter = 87;
constexpr uint32_t kBusy = 170;
constexpr uint32_t kInsufficientBuffer = 122;
constexpr uint32_t kNotImplemented = 120;
constexpr uint32_t kNoSuchUser = 1317;
constexpr uint32_t kCancelled = 1223;
constexpr uint32_t kSystemUiNotification = 9;

// The request block: status, event handle, extended error.
constexpr uint32_t kBlockStatus = 0, kBlockEvent = 12, kBlockExtendedError = 24, kBlockSize = 28;

// Texts the system shows: bounded, since they come from the guest.
constexpr uint32_t kMaxTextUnits = 1024;
constexpr uint32_t kMaxAchievements = 256;
constexpr uint32_t kMaxSettings = 32;

// The profile-settings results: {count, pointer to the records}, then the 40-byte records.
constexpr uint32_t kSettingsHeader = 8;
constexpr uint32_t kSettingSize = 40;
constexpr uint32_t kSettingSource = 0, kSettingUser = 8, kSettingId = 16, kSettingType = 24, kSettingValue = 32;
constexpr uint32_t kSourceProfile = 1;

// The disc-error screen's texts (the system's own wording).
constexpr const char* kDiscErrorTitle = "Disc error";
constexpr const char* kDiscErrorText = "The disc could not be read. The game will end.";
constexpr const char* kDiscErrorButton = "OK";

struct SystemUi {
  explicit SystemUi(rex::system::KernelState*) {}
  // The platform's system-UI lock: the box on screen, and every finish of its request block.
  std::mutex mutex;
  rex::ui::ImGuiDrawer* drawer = nullptr;
  // The message box on screen: its request block (0: none), result word and dialog.
  uint32_t box_block = 0;
  uint32_t box_result = 0;
  MessageBoxDialog* box_dialog = nullptr;
};

SystemUi& Ui() { return rex::system::kernel_state()->Extension<SystemUi>(); }

uint32_t Arg(const PPCContext& ctx, int n) { return uint32_t(ctx.gpr(3 + unsigned(n))); }

void Broadcast(uint32_t id, uint32_t param) {
  if (rex::system::KernelState* kernel = rex::system::kernel_state()) kernel->BroadcastNotification(id, param);
}

// Writes the outcome of a request: its extended error, then its status, which the guest polls from
// another thread, and sets its event.
void FinishRequest(uint8_t* base, uint32_t block, uint32_t status, uint32_t extended_error) {
  rex::Store32(base, block + kBlockExtendedError, extended_error);
  rex::AtomicWord32(base, block + kBlockStatus).Store(status, std::memory_order_release);
  if (const uint32_t event = rex::Load32(base, block + kBlockEvent)) SetEventObject(event);
}

// An accepted request: 997 with the block pending, then finished as the platform's answers say. A
// call without a block answers at once.
uint32_t AcceptRequest(uint8_t* base, uint32_t block) {
  const rex::system::XamAnswers answers = rex::system::xam_state().Answers();
  if (answers.request_start_status != kPending) return answers.request_start_status;
  if (block == 0) return answers.request_result;
  rex::Store32(base, block + kBlockExtendedError, 0);
  rex::Store32(base, block + kBlockStatus, kPending);
  if (answers.requests_finish_at_once) {
    FinishRequest(base, block, answers.request_result, answers.request_result);
  } else {
    rex::system::xam_state().AddPendingRequest(block);
  }
  return kPending;
}

bool BlockUsable(uint8_t* base, uint32_t block) {
  return block == 0 || (block % 4 == 0 && rex::GuestRangeWritablePointer(base, block, kBlockSize) != nullptr);
}

// A 16-bit guest text as UTF-8: up to the terminator, kMaxTextUnits units, or the end of readable
// memory. No text at all reads as empty.
std::string WideText(const uint8_t* base, uint32_t address) {
  std::u16string units;
  for (uint32_t i = 0; address != 0 && i < kMaxTextUnits; ++i) {
    if (!rex::GuestRangeAccessible(address + 2 * i, 2)) break;
    const uint16_t unit = rex::Load16(base, address + 2 * i);
    if (unit == 0) break;
    units.push_back(char16_t(unit));
  }
  return Utf8FromUtf16(units);
}

// Finishes the box on screen with a button or as cancelled (under the lock); false when the block is
// no longer the box's (it finished already).
bool FinishBoxLocked(SystemUi& ui, uint8_t* base, uint32_t block, int32_t button) {
  if (ui.box_block == 0 || ui.box_block != block) return false;
  if (button == MessageBoxDialog::kCancelled) {
    FinishRequest(base, block, kCancelled, kCancelled);
  } else {
    rex::Store32(base, ui.box_result, uint32_t(button));
    FinishRequest(base, block, kSuccess, kSuccess);
  }
  ui.box_block = 0;
  ui.box_result = 0;
  ui.box_dialog = nullptr;
  return true;
}

// (user 0-3 or 255, title, text, button count, button texts, focus, flags, result, [parameter
// doubleword 8] request block) -> 997 when the box is up, else an error.
void XamShowMessageBoxUI(PPCContext& ctx, uint8_t* base) {
  const uint32_t user = Arg(ctx, 0), count = Arg(ctx, 3), buttons = Arg(ctx, 4), focus = Arg(ctx, 5);
  const uint32_t result = Arg(ctx, 7);
  const uint32_t block = rex::GuestArgument(ctx, base, 8);
  if (count == 0 || count > MessageBoxDialog::kMaxButtons || focus >= count ||
      !rex::GuestRangePointer(base, buttons, 4 * count) || !rex::GuestRangeWritablePointer(base, result, 4) ||
      block == 0 || !BlockUsable(base, block)) {
    ctx.r3 = kInvalidParameter;
    return;
  }
  MessageBoxDialog::Content content{WideText(base, Arg(ctx, 1)), WideText(base, Arg(ctx, 2)), {}, focus};
  for (uint32_t i = 0; i < count; ++i) content.buttons.push_back(WideText(base, rex::Load32(base, buttons + 4 * i)));

  SystemUi& ui = Ui();
  rex::system::XamBoxScript script;
  const bool scripted = rex::system::xam_state().TakeBox(&script);
  if (scripted && script.start_status != kPending) {
    ctx.r3 = script.start_status;
    return;
  }
  std::unique_lock lock(ui.mutex);
  if (ui.box_block != 0) {
    ctx.r3 = kBusy;  // one box at a time
    return;
  }
  ui.box_block = block;
  ui.box_result = result;
  rex::Store32(base, block + kBlockExtendedError, 0);
  rex::Store32(base, block + kBlockStatus, kPending);
  ctx.r3 = kPending;
  lock.unlock();
  Broadcast(kSystemUiNotification, 1);

  bool closed = true;
  int32_t answer = int32_t(focus);
  if (scripted) {
    answer = script.cancelled ? MessageBoxDialog::kCancelled : script.button < 0 ? int32_t(focus) : script.button;
    closed = script.reports_closed;
  } else {
    lock.lock();
    if (ui.box_block != block) return;  // cancelled meanwhile
    if (ui.drawer) {
      // From here the dialog finishes the block and reports the UI gone.
      ui.box_dialog = MessageBoxDialog::Show(ui.drawer, std::move(content), [base, block](int32_t button) {
        SystemUi& ui = Ui();
        bool finished;
        {
          std::lock_guard guard(ui.mutex);
          finished = FinishBoxLocked(ui, base, block, button);
        }
        if (finished) Broadcast(kSystemUiNotification, 0);
      });
      return;
    }
    lock.unlock();
    rex::LogInfo("core", "message box for user {}: \"{}\" \"{}\"; no window shows it, so it answers its focus button \"{}\"",
                 user, content.title, content.text, content.buttons[focus]);
  }
  lock.lock();
  FinishBoxLocked(ui, base, block, answer);
  lock.unlock();
  if (closed) Broadcast(kSystemUiNotification, 0);
}

// (user or 255): the system's disc-error screen, one button; returns once it was closed.
void XamShowDirtyDiscErrorUI(PPCContext& ctx, uint8_t*) {
  const uint32_t user = Arg(ctx, 0);
  rex::LogError("core", "disc error for user {}: {}", user, kDiscErrorText);
  SystemUi& ui = Ui();
  Broadcast(kSystemUiNotification, 1);
  std::mutex done_mutex;
  std::condition_variable done_cv;
  bool done = false;
  {
    std::lock_guard lock(ui.mutex);
    if (ui.drawer) {
      MessageBoxDialog::Show(ui.drawer, {kDiscErrorTitle, kDiscErrorText, {kDiscErrorButton}, 0},
                             [&](int32_t) {
                               std::lock_guard guard(done_mutex);
                               done = true;
                               done_cv.notify_all();
                             });
    } else {
      done = true;
    }
  }
  std::unique_lock wait(done_mutex);
  done_cv.wait(wait, [&] { return done; });
  Broadcast(kSystemUiNotification, 0);
  ctx.r3 = kSuccess;
}

// The system module's exports 773 (user) and 779 (user, 1): not found on this platform.
template <uint32_t Ordinal>
void MissingSystemExport(PPCContext& ctx, uint8_t*) {
  static std::atomic<bool> told{false};
  if (!told.exchange(true)) {
    rex::LogInfo("core", "the system module's export {} does not exist here; it answers {}", Ordinal, kNotImplemented);
  }
  ctx.r3 = kNotImplemented;
}

// (count, AwardEntry list {user, id}, request block) -> 997: logged and reported written.
void WriteAchievements(PPCContext& ctx, uint8_t* base) {
  const uint32_t count = Arg(ctx, 0), list = Arg(ctx, 1), block = Arg(ctx, 2);
  if (count == 0 || count > kMaxAchievements || !rex::GuestRangePointer(base, list, 8 * count) ||
      !BlockUsable(base, block)) {
    ctx.r3 = kInvalidParameter;
    return;
  }
  std::string ids;
  for (uint32_t i = 0; i < count; ++i) {
    ids += fmt::format("{}user {} id {}", i ? ", " : "", rex::Load32(base, list + 8 * i), rex::Load32(base, list + 8 * i + 4));
  }
  rex::LogInfo("core", "achievements written: {}", ids);
  ctx.r3 = AcceptRequest(base, block);
}

// (user, 0, large picture id, small picture id, 1, request block) -> 997: logged and reported written.
void XamWriteGamerTile(PPCContext& ctx, uint8_t* base) {
  const uint32_t block = Arg(ctx, 5);
  if (!BlockUsable(base, block)) {
    ctx.r3 = kInvalidParameter;
    return;
  }
  rex::LogInfo("core", "gamer picture written for user {}: ids {:08X} {:08X}", Arg(ctx, 0), Arg(ctx, 2), Arg(ctx, 3));
  ctx.r3 = AcceptRequest(base, block);
}

// (title, user, count, ids, size in/out, results or 0, request block or 0) -> status. Without results,
// or with too small a size, the size needed is written and the answer is 122. The results are a count
// and a pointer to one 40-byte record per asked setting the user's profile holds, in the order asked.
void XamUserReadProfileSettings(PPCContext& ctx, uint8_t* base) {
  const uint32_t user = Arg(ctx, 1), count = Arg(ctx, 2), ids = Arg(ctx, 3), size = Arg(ctx, 4);
  const uint32_t results = Arg(ctx, 5), block = Arg(ctx, 6);
  if (user >= rex::system::XamState::kUserCount || count == 0 || count > kMaxSettings ||
      !rex::GuestRangePointer(base, ids, 4 * count) || !rex::GuestRangeWritablePointer(base, size, 4) ||
      !BlockUsable(base, block)) {
    ctx.r3 = kInvalidParameter;
    return;
  }
  const rex::system::XamUser profile = rex::system::xam_state().User(user);
  if (profile.signin_state == 0) {
    ctx.r3 = kNoSuchUser;
    return;
  }
  const uint32_t needed = kSettingsHeader + kSettingSize * count;
  if (results == 0 || rex::Load32(base, size) < needed) {
    rex::Store32(base, size, needed);
    ctx.r3 = kInsufficientBuffer;
    return;
  }
  if (!rex::GuestRangeWritablePointer(base, results, needed)) {
    ctx.r3 = kInvalidParameter;
    return;
  }
  rex::FillGuest(base, results, 0, needed);
  uint32_t found = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t id = rex::Load32(base, ids + 4 * i);
    for (const rex::system::XamProfileSetting& s : profile.settings) {
      if (s.id != id) continue;
      const uint32_t record = results + kSettingsHeader + kSettingSize * found++;
      rex::Store32(base, record + kSettingSource, kSourceProfile);
      rex::Store64(base, record + kSettingUser, profile.xuid);
      rex::Store32(base, record + kSettingId, id);
      rex::Store8(base, record + kSettingType, s.type);
      rex::Store32(base, record + kSettingValue, uint32_t(s.value));
      break;
    }
  }
  rex::Store32(base, results, found);
  rex::Store32(base, results + 4, results + kSettingsHeader);
  ctx.r3 = AcceptRequest(base, block);
}

}  // namespace

void SetSystemUiDrawer(rex::ui::ImGuiDrawer* drawer) {
  if (!rex::system::kernel_state()) return;
  SystemUi& ui = Ui();
  std::lock_guard lock(ui.mutex);
  ui.drawer = drawer;
}

bool CancelSystemUiRequest(uint8_t* base, uint32_t block) {
  SystemUi& ui = Ui();
  bool cancelled;
  {
    std::lock_guard lock(ui.mutex);
    MessageBoxDialog* dialog = ui.box_block == block ? ui.box_dialog : nullptr;
    cancelled = FinishBoxLocked(ui, base, block, MessageBoxDialog::kCancelled);
    // The dialog answers at its next drawing; its answer then finds the block finished.
    if (dialog) dialog->Cancel();
  }
  if (cancelled) Broadcast(kSystemUiNotification, 0);
  return cancelled;
}

REX_GUEST_STANDIN(kUiShowMessageBoxEx, XamShowMessageBoxUI)
REX_GUEST_STANDIN(kXamShowDirtyDiscErrorUI, XamShowDirtyDiscErrorUI)
REX_GUEST_STANDIN(kSystemExport773, MissingSystemExport<773>)
REX_GUEST_STANDIN(kSystemExport779, MissingSystemExport<779>)
REX_GUEST_STANDIN(kWriteAchievements, WriteAchievements)
REX_GUEST_STANDIN(kXamWriteGamerTile, XamWriteGamerTile)
REX_GUEST_STANDIN(kXamUserReadProfileSettings, XamUserReadProfileSettings)

}  // namespace guest
