// The save-content task's registry steps: the start step that prepares a job, the per-frame update
// with its state machine (device choice, enumeration, the questions, the read or the write, the error
// report and the finish), and the end step that tells the requester and remembers the device.

#include <string>

#include "content_internal.h"
#include "game/core/addresses.h"
#include "game/input/addresses.h"
#include "game/resources/addresses.h"
#include "game/shell/addresses.h"
#include "game/text_draw/addresses.h"
#include "rex/function_table.h"

namespace game::services::content {
namespace {

// Carries one job at a time through the shared task object: ContentTaskStart resets the job's
// fields and picks the first state, each ContentTaskUpdate lets Step advance from the stored
// state, and ContentTaskEnd runs the requester's routine and stores the device for the user.
// Waiting never blocks; a state that isn't ready returns unchanged and is tried again on the next
// update. Failures pass through Fail or Classify into an error code and kReportError, so they end
// in kFinish like successes do. The content-done flag is what tells the two apart for the
// requester.
enum Mode : int32_t { kModeSave = 0, kModeLoad = 1, kModeChooseDevice = 2 };
// A save normally runs 7, 8, 9, 21 to 24, 32, 33, and a load 7, 8, 10, 17 to 20, 32, 33; the
// question states branch off in between. The values matter beyond being distinct: the constructor
// stores 32 directly, and ContentTaskUpdate treats anything from kFinished upward as finished, so
// a new working state must stay below 33.
enum State : int32_t {
  kChooseDevice = 2, kDeviceChosen = 3, kNoDevice = 4, kNoDeviceAnswer = 5, kConfirmation = 6,
  kEnumerate = 7, kEnumeration = 8, kSaveExists = 9, kLoadExists = 10, kOverwrite = 13, kOverwriteAnswer = 14,
  kCreate = 15, kCreateAnswer = 16, kBeginRead = 17, kReadDisplay = 18, kOpenRead = 19, kRead = 20,
  kBeginWrite = 21, kWriteDisplay = 22, kOpenWrite = 23, kWrite = 24, kReportError = 30, kAfterReport = 31,
  kFinish = 32, kFinished = 33,
};

// Texts of the questions and messages.
constexpr uint32_t kTextYes = 658, kTextNo = 659, kTextOk = 660;
constexpr uint32_t kTextDeviceChosen = 639;
constexpr uint32_t kTextNoDeviceOfferCreate = 625, kTextNoDeviceLoad = 626, kTextNoDeviceChoose = 627;
constexpr uint32_t kTextOverwriteRemembered = 628, kTextOverwrite = 726, kTextCreate = 630;
constexpr uint32_t kTextNotReady = 618, kTextDeviceGone = 637, kTextNoRememberedDevice = 638, kTextNoSpace = 642;
constexpr uint32_t kBoxFlagsQuestion = 2, kBoxFlagsError = 1, kBoxFlagsInfo = 0;
constexpr uint32_t kStorageChanged = 4;  // the notification poll's result for changed storage devices
constexpr uint32_t kBothPlayers = 2;
constexpr uint32_t kAutomaticShortMs = 1000;
constexpr uint32_t kNumberTextSize = 16;

uint32_t Task(PPCContext& ctx) { return uint32_t(ctx.r3); }
int32_t Mode(const uint8_t* base, uint32_t task) { return int32_t(Field(base, task, content_task::kMode)); }
int32_t StateOf(const uint8_t* base, uint32_t task) { return int32_t(Field(base, task, content_task::kState)); }
// Only records the state. The new state's code runs on a later update, except where kChooseDevice
// calls DeviceChosen at once.
void Go(uint8_t* base, uint32_t task, int32_t state) { SetField(base, task, content_task::kState, uint32_t(state)); }
void Fail(uint8_t* base, uint32_t task, ErrorCode code) {
  SetField(base, task, content_task::kErrorCode, uint32_t(code));
  Go(base, task, kReportError);
}
uint32_t User(const uint8_t* base, uint32_t task) { return Field(base, task, content_task::kUser); }
// Guards the per-user tables in the system services record, which are indexed by user 0 to 3.
bool ValidUser(uint32_t user) { return user < 4; }

// The box's answer counts as button 0 only when it closed without error on button 0.
bool AnsweredFirst(const uint8_t* base) {
  // Read this only after the box has left the registry. In a yes/no box, button 0 is yes, so a box
  // that ended with an error counts as no.
  const uint32_t box = addr::kSystemMessageBox;
  return rex::Load32(base, box + message_box::kRequest + request_block::kExtendedError) == 0 &&
         rex::Load32(base, box + message_box::kResult) == 0;
}

// Starts a message box for the task's user (no title): false when another box still runs.
bool StartBox(PPCContext& ctx, uint8_t* base, uint32_t task, uint32_t text, std::initializer_list<uint32_t> buttons,
              uint32_t focus, uint32_t flags) {
  // Room for one 4-byte text address per button; a caller must not pass more than kMaxButtons ids.
  rex::GuestStackFrame frame(ctx, base, 4 * message_box::kMaxButtons);
  const uint32_t texts = frame.Local();
  uint32_t n = 0;
  // The order of the ids fixes the button numbers: the first becomes button 0, the one
  // AnsweredFirst looks for.
  for (uint32_t id : buttons)
    rex::Store32(base, texts + 4 * n++, rex::CallGuestU32(ctx, base, text_draw::addr::kTextGet, {id}));
  return rex::CallGuestU8(ctx, base, addr::kMessageBoxStart,
                          {addr::kSystemMessageBox, User(base, task), 0, text, texts, n, focus, flags}) != 0;
}
// The focus is a button index: 0 starts on yes, 1 starts on no. False means that no box was
// started, and callers then keep their state so that the question is asked again on the next
// update.
bool AskYesNo(PPCContext& ctx, uint8_t* base, uint32_t task, uint32_t text_id, uint32_t focus) {
  const uint32_t text = rex::CallGuestU32(ctx, base, text_draw::addr::kTextGet, {text_id});
  return StartBox(ctx, base, task, text, {kTextYes, kTextNo}, focus, kBoxFlagsQuestion);
}

// The found array is allocated even when enumeration matched nothing, so the count decides, not
// the pointer. The result 0 stands for no existing content.
uint32_t FirstFound(const uint8_t* base, uint32_t task) {
  return Field(base, task, content_task::kFoundCount) != 0 ? Field(base, task, content_task::kFound) : 0;
}

// Also refreshes the task's device data as a side effect. The system call returns 0 on success,
// and device 0 is rejected without calling it.
bool DeviceReadable(PPCContext& ctx, uint8_t* base, uint32_t task) {
  const uint32_t device = Field(base, task, content_task::kDevice);
  return device != 0 && rex::CallGuestU32(ctx, base, guest::kXamContentGetDeviceData, {device, task + content_task::kDeviceData}) == 0;
}

// A failure of the read or write: damaged content, a device that went, or whatever else.
void Classify(PPCContext& ctx, uint8_t* base, uint32_t task, uint32_t code) {
  // The order sets the priority. A damage code wins outright, then an unreadable device replaces
  // whatever error was recorded, and only then does a more specific code set earlier by the read
  // or write survive. kErrorOther fills in when nothing was recorded.
  if (code == kContentDamagedA || code == kContentDamagedB) {
    SetField(base, task, content_task::kErrorCode, uint32_t(kErrorDamaged));
  } else if (!DeviceReadable(ctx, base, task)) {
    SetField(base, task, content_task::kErrorCode, uint32_t(kErrorNoDevice));
  } else if (Field(base, task, content_task::kErrorCode) == kErrorNone) {
    SetField(base, task, content_task::kErrorCode, uint32_t(kErrorOther));
  }
  Go(base, task, kReportError);
}

// Picks the text by error, by mode and by whether the job remembers its device. For example, a
// damaged save gives 647 for an options save, which remembers the device, and 649 for a slot save,
// whose request clears that flag. Codes without a case of their own share the default texts.
uint32_t ErrorText(const uint8_t* base, uint32_t task, int32_t code) {
  const bool remember = Flag(base, task, content_task::kRememberDevice) != 0;
  const bool save = Mode(base, task) == kModeSave;
  switch (code) {
    case kErrorUserNotReady: return kTextNotReady;
    case kErrorNoDevice: return kTextDeviceGone;
    case kErrorNoRememberedDevice: return kTextNoRememberedDevice;
    case kErrorNothingToLoad: return remember ? 631 : 633;
    case kErrorDamaged: return save ? (remember ? 647 : 649) : (remember ? 651 : 653);
    case kErrorNoSpace: return kTextNoSpace;
    default: return save ? (remember ? 648 : 650) : (remember ? 652 : 654);
  }
}

// The no-space message: the missing kilobytes put in the place of the text's one-string placeholder.
// The text is game data, so it is never used as a format itself.
bool StartNoSpaceBox(PPCContext& ctx, uint8_t* base, uint32_t task) {
  const uint32_t text = rex::CallGuestU32(ctx, base, text_draw::addr::kTextGet, {kTextNoSpace});
  const uint32_t placeholder = text ? rex::CallGuestU32(ctx, base, guest::kStrstr, {text, addr::kOneStringFormat}) : 0;
  // Without a placeholder, or without a text at all, the box is started with the text as it stands
  // and the number is left out.
  if (placeholder == 0) return StartBox(ctx, base, task, text, {kTextOk}, 0, kBoxFlagsError);
  rex::GuestStackFrame frame(ctx, base, kNumberTextSize);
  const uint32_t number = frame.Local();
  rex::CallGuest(ctx, base, core::addr::kFormatString,
                 {number, kNumberTextSize, addr::kNumberFormat, Field(base, task, content_task::kKilobytesMissing)});
  const uint32_t length = rex::CallGuestU32(ctx, base, guest::kStrlen, {text});
  const uint32_t marker = rex::CallGuestU32(ctx, base, guest::kStrlen, {addr::kOneStringFormat});
  // The number's buffer is 16 bytes with its terminator, so 32 bytes beyond the text's length hold
  // the number and the final terminator, even before counting the placeholder that drops out.
  const uint32_t message = rex::CallGuestU32(ctx, base, top_level::addr::kOperatorNew, {length + 32});
  // Splits the text around the first placeholder. If it sits at offset 10, ten bytes are copied,
  // the number is appended there, and the rest follows from offset 10 plus the marker's length.
  const uint32_t before = placeholder - text;
  rex::CallGuest(ctx, base, guest::kMemcpy, {message, text, before});
  // The memory copy leaves no terminator, and the appends below need one to find the end of the
  // string.
  rex::Store8(base, message + before, 0);
  rex::CallGuest(ctx, base, guest::kStrcatBounded, {message, length + 32, number});
  rex::CallGuest(ctx, base, guest::kStrcatBounded, {message, length + 32, placeholder + marker});
  const bool started = StartBox(ctx, base, task, message, {kTextOk}, 0, kBoxFlagsError);
  // The buffer is released whether or not the box started, so neither outcome leaks it.
  rex::CallGuest(ctx, base, top_level::addr::kOperatorDelete, {message});
  return started;
}

// ---- the start step ----

// (task) -> bool: false while the thumbnail file still loads.
void ContentTaskStart(PPCContext& ctx, uint8_t* base) {
  const uint32_t task = Task(ctx);
  // Set before the busy check, so the task already counts as running while the thumbnail loads.
  // The start step is entered again after each false result, and up to that check it does nothing
  // that can't be repeated.
  SetFlag(base, task, content_task::kRunning, 1);
  const uint32_t handle = task + content_task::kThumbnailHandle;
  if (rex::CallGuestU8(ctx, base, resources::addr::kResourceIsBusy, {handle}) != 0) {
    ReturnBool(ctx, false);
    return;
  }
  const uint32_t data = rex::CallGuestU32(ctx, base, resources::addr::kResourceGetData, {handle});
  // A thumbnail that yields no data doesn't stop the job; the archive simply isn't opened.
  if (data != 0) {
    rex::CallGuest(ctx, base, resources::addr::kArchiveOpen,
                   {task + content_task::kThumbnailArchive, data, rex::CallGuestU32(ctx, base, resources::addr::kResourceGetSize, {handle})});
  }
  rex::CallGuest(ctx, base, shell::addr::kUiTransitionInit, {task + content_task::kProgress});
  // Clears what the previous job left, since the same task object serves every request. The device
  // must be zeroed before the remembered one is looked up below, because a manual load relies on
  // finding 0 here to reach the selector.
  for (uint32_t field : {content_task::kProgressShownAt, content_task::kFinishReachedAt, content_task::kMinimumShowTime, content_task::kFoundCount,
                         content_task::kKilobytesMissing, content_task::kDevice}) {
    SetField(base, task, field, 0);
  }
  for (uint32_t flag : {content_task::kContentDone, content_task::kIsCreator, content_task::kSelectorPending, content_task::kDeviceHoldsContent}) {
    SetFlag(base, task, flag, 0);
  }
  const int32_t mode = Mode(base, task);
  // The style starts equal to the mode, so 0 means saving. It is kept apart from the mode because
  // a load that creates new content switches only the style to 0.
  SetField(base, task, content_task::kProgressStyle, uint32_t(mode));
  const uint64_t file_size = rex::Load64(base, task + content_task::kFileSize);
  // A file size of 0 means that the request gave none, as slot loads do, and then no space is
  // asked for.
  rex::Store64(base, task + content_task::kBytesNeeded, file_size != 0 ? ContentSizeEstimate(file_size) : 0);

  const uint32_t user = User(base, task);
  const bool remember = Flag(base, task, content_task::kRememberDevice) != 0;
  if (ValidUser(user)) {
    // Devices take four bytes per user and the holds-content flags one byte: for user 2 the
    // offsets are 8 and 2.
    const uint32_t remembered = addr::kSystemServices + services_record::kRememberedDevice + 4 * user;
    const uint32_t holds = addr::kSystemServices + services_record::kDeviceHoldsContent + user;
    // Choosing a device forgets the old one at once, so a choice that ends without a device leaves
    // the user with none.
    if (mode == kModeChooseDevice) {
      rex::Store32(base, remembered, 0);
      rex::Store8(base, holds, 0);
    } else if (mode == kModeSave || (mode == kModeLoad && Flag(base, task, content_task::kAutomatic) != 0)) {
      SetField(base, task, content_task::kDevice, rex::Load32(base, remembered));
      // A job that doesn't remember its device takes the flag as 1 instead of the stored value.
      // Together with the automatic flag this lets a slot save replace existing content without
      // the overwrite question.
      SetFlag(base, task, content_task::kDeviceHoldsContent, remember ? rex::Load8(base, holds) : 1);
    }
  }
  // Frees an array still held from before, and must come before the field is given its new
  // allocation. ContentTaskEnd zeroes the field after its own delete, so the same array isn't
  // freed twice.
  rex::CallGuest(ctx, base, top_level::addr::kOperatorDelete, {Field(base, task, content_task::kFound)});
  for (uint32_t field : {content_task::kContentEvent, content_task::kFile, content_task::kIoBuffer, content_task::kReadPath, content_task::kReopenData, content_task::kWriteData}) {
    SetField(base, task, field, 0);
  }
  SetField(base, task, content_task::kFound, rex::CallGuestU32(ctx, base, top_level::addr::kOperatorNew, {content_task::kMaxFound * content_data::kSize}));
  // Must precede the checks below, since Fail records its code in this field.
  SetField(base, task, content_task::kErrorCode, kErrorNone);

  // Chooses the first state. The user is checked first, then a known device is probed and leads to
  // enumeration, and without one only a device choice or a remembering load opens the selector.
  // The step returns true even after Fail, because the update steps have to run to show the error.
  if (rex::CallGuestU8(ctx, base, addr::kIsUserReady, {User(base, task)}) == 0) {
    Fail(base, task, kErrorUserNotReady);
  } else if (const uint32_t device = Field(base, task, content_task::kDevice); device != 0) {
    if (rex::CallGuestU32(ctx, base, guest::kXamContentGetDeviceData, {device, task + content_task::kDeviceData}) != 0) {
      SetField(base, task, content_task::kDevice, 0);
      Fail(base, task, kErrorNoDevice);
    } else {
      Go(base, task, kEnumerate);
    }
  } else if (mode == kModeChooseDevice || (mode == kModeLoad && remember)) {
    Go(base, task, kChooseDevice);
  } else {
    // Saves never open the selector: without a remembered device there is nowhere to save.
    Fail(base, task, kErrorNoRememberedDevice);
  }
  ReturnBool(ctx, true);
}

// ---- the state machine ----

void DeviceChosen(PPCContext& ctx, uint8_t* base, uint32_t task) {
  // Waits until the selector was started and its request is no longer pending; the device field is
  // judged only after that.
  if (Flag(base, task, content_task::kSelectorPending) == 0 ||
      rex::Load32(base, task + content_task::kRequest + request_block::kStatus) == request_block::kPending) {
    return;
  }
  SetFlag(base, task, content_task::kSelectorPending, 0);
  // A request that ended with the device still 0 means nothing was chosen, which leads to a
  // question and not to an error.
  if (Field(base, task, content_task::kDevice) == 0) {
    Go(base, task, kNoDevice);
  } else if (Mode(base, task) == kModeChooseDevice) {
    // For this mode the choice itself is the whole job, so it counts as done here. kFinish is set
    // first and replaced only if the confirmation box starts; a box that can't start costs the
    // message, not the result.
    SetFlag(base, task, content_task::kContentDone, 1);
    Go(base, task, kFinish);
    if (StartBox(ctx, base, task, rex::CallGuestU32(ctx, base, text_draw::addr::kTextGet, {kTextDeviceChosen}),
                 {kTextOk}, 0, kBoxFlagsInfo)) {
      Go(base, task, kConfirmation);
    }
  } else {
    Go(base, task, kEnumerate);
  }
}

// Holds the job open until a saving display has been visible long enough; loads and device choices
// finish at once. The unsigned tick difference stays right when the counter wraps.
void Finish(PPCContext& ctx, uint8_t* base, uint32_t task) {
  if (Field(base, task, content_task::kProgressStyle) == 0) {
    const uint32_t now = rex::CallGuestU32(ctx, base, guest::kReadTickCount);
    const uint32_t shown_at = Field(base, task, content_task::kProgressShownAt);
    // Runs once, on the first arrival. Say an automatic save's indicator appeared at tick 10000
    // with a 3000 ms minimum: finishing at 10400 shortens the minimum to 1000, so it hides at
    // 11000, while finishing at 12000 keeps 3000 and hides at 13000.
    if (Field(base, task, content_task::kFinishReachedAt) == 0) {
      SetField(base, task, content_task::kFinishReachedAt, now);
      if (Flag(base, task, content_task::kAutomatic) != 0 && now - shown_at < kAutomaticShortMs) {
        SetField(base, task, content_task::kMinimumShowTime, kAutomaticShortMs);
      }
    }
    // If nothing was ever shown the minimum is 0, so a declined overwrite passes straight through.
    if (now - shown_at < Field(base, task, content_task::kMinimumShowTime)) return;
  }
  rex::CallGuest(ctx, base, addr::kContentTaskHideProgress, {task});
  Go(base, task, kFinished);
}

// Handles one state per call. Each state either returns unchanged to wait or sets the next state;
// mode and automatic are read once and no state changes them.
void Step(PPCContext& ctx, uint8_t* base, uint32_t task) {
  const int32_t mode = Mode(base, task);
  const bool automatic = Flag(base, task, content_task::kAutomatic) != 0;
  switch (StateOf(base, task)) {
    case kChooseDevice:
      if (rex::CallGuestU8(ctx, base, addr::kIsUserReady, {User(base, task)}) == 0)
        return Fail(base, task, kErrorUserNotReady);
      // The flag is raised only after the selector really started. If the start fails the state
      // stays here and the next update tries again.
      SetFlag(base, task, content_task::kSelectorPending, 0);
      if (rex::CallGuestU8(ctx, base, addr::kContentDeviceSelectStart, {task}) != 0) {
        SetFlag(base, task, content_task::kSelectorPending, 1);
        Go(base, task, kDeviceChosen);
        DeviceChosen(ctx, base, task);
      }
      return;
    case kDeviceChosen: return DeviceChosen(ctx, base, task);
    case kNoDevice: {
      const uint32_t text = mode == kModeLoad
                                ? (Flag(base, task, content_task::kOfferCreate) ? kTextNoDeviceOfferCreate : kTextNoDeviceLoad)
                                : kTextNoDeviceChoose;
      if (AskYesNo(ctx, base, task, text, 1)) Go(base, task, kNoDeviceAnswer);
      return;
    }
    case kNoDeviceAnswer:
      if (rex::CallGuestU8(ctx, base, top_level::addr::kRegistryContains, {addr::kSystemMessageBox}) != 0) return;
      // Yes means going on without a device and ends the job; no returns to the selector.
      return Go(base, task, AnsweredFirst(base) ? kFinish : kChooseDevice);
    case kConfirmation:
      if (rex::CallGuestU8(ctx, base, top_level::addr::kRegistryContains, {addr::kSystemMessageBox}) == 0)
        Go(base, task, kFinish);
      return;
    case kEnumerate:
      if (rex::CallGuestU8(ctx, base, addr::kIsUserReady, {User(base, task)}) == 0)
        return Fail(base, task, kErrorUserNotReady);
      // A failed start is reported as a missing device, whatever its actual cause.
      if (rex::CallGuestU8(ctx, base, addr::kContentEnumerateStart, {task, content_data::kTypeSavedGame}) == 0)
        return Fail(base, task, kErrorNoDevice);
      return Go(base, task, kEnumeration);
    case kEnumeration:
      if (rex::CallGuestU8(ctx, base, addr::kContentEnumerateStep, {task, task + content_task::kFileName}) == 0) return;
      // The device may have been zeroed by ContentTaskUpdate while the enumeration ran over
      // several updates, so it is checked again before the result is used.
      if (Field(base, task, content_task::kDevice) == 0) return Fail(base, task, kErrorNoDevice);
      return Go(base, task, mode == kModeSave ? kSaveExists : kLoadExists);
    case kSaveExists:
      // Skips the question when nothing would be overwritten, or when an automatic save goes to a
      // device already known to hold this user's content. After a fresh device choice the stored
      // flag is 0, so the first automatic options save that finds content asks; once it succeeds
      // the flag becomes 1 and later ones are silent.
      if (Field(base, task, content_task::kFoundCount) == 0 || (automatic && Flag(base, task, content_task::kDeviceHoldsContent))) {
        return Go(base, task, kBeginWrite);
      }
      return Go(base, task, kOverwrite);
    case kLoadExists:
      if (Field(base, task, content_task::kFoundCount) > 0) return Go(base, task, kBeginRead);
      if (Flag(base, task, content_task::kOfferCreate)) return Go(base, task, kCreate);
      return Fail(base, task, kErrorNothingToLoad);
    case kOverwrite:
      // Focus starts on no, so overwriting takes a deliberate move; the create question below
      // starts on yes.
      if (AskYesNo(ctx, base, task, Flag(base, task, content_task::kRememberDevice) ? kTextOverwriteRemembered : kTextOverwrite, 1)) {
        Go(base, task, kOverwriteAnswer);
      }
      return;
    case kOverwriteAnswer:
      if (rex::CallGuestU8(ctx, base, top_level::addr::kRegistryContains, {addr::kSystemMessageBox}) != 0) return;
      return Go(base, task, AnsweredFirst(base) ? kBeginWrite : kFinish);
    case kCreate:
      if (AskYesNo(ctx, base, task, kTextCreate, 0)) Go(base, task, kCreateAnswer);
      return;
    case kCreateAnswer:
      if (rex::CallGuestU8(ctx, base, top_level::addr::kRegistryContains, {addr::kSystemMessageBox}) != 0) return;
      // Refusing to create leads to the no-device question, from which the user can still pick
      // another device.
      if (!AnsweredFirst(base)) return Go(base, task, kNoDevice);
      // From here the load behaves as a save on screen: the display, its text and the minimum time
      // in Finish follow the style. The mode remains load, and kAfterReport restores the style
      // from it.
      SetField(base, task, content_task::kProgressStyle, 0);
      return Go(base, task, kBeginWrite);
    case kBeginRead:
    case kBeginWrite: {
      if (Field(base, task, content_task::kDevice) == 0) return Fail(base, task, kErrorNoDevice);
      rex::CallGuest(ctx, base, addr::kContentTaskShowProgress, {task});
      // Reading and writing share this case, and the stored state still tells which one brought
      // the job here.
      return Go(base, task, StateOf(base, task) == kBeginRead ? kReadDisplay : kWriteDisplay);
    }
    case kReadDisplay:
    case kWriteDisplay:
      // A manual job starts its file work only once the transition is fully shown. Automatic jobs
      // don't wait here, as an automatic save shows the indicator and its transition never
      // appears.
      if (!automatic && rex::CallGuestU8(ctx, base, shell::addr::kUiTransitionIsShown, {task + content_task::kProgress}) == 0) return;
      return Go(base, task, StateOf(base, task) == kReadDisplay ? kOpenRead : kOpenWrite);
    case kOpenRead: {
      if (rex::CallGuestU8(ctx, base, addr::kIsUserReady, {User(base, task)}) == 0)
        return Fail(base, task, kErrorUserNotReady);
      const uint32_t status =
          rex::CallGuest(ctx, base, addr::kContentOpenForRead, {task, FirstFound(base, task), task + content_task::kFilePath});
      if (status == kStarted) return Go(base, task, kRead);
      return Classify(ctx, base, task, status);
    }
    case kRead: {
      const uint32_t status = rex::CallGuestU32(ctx, base, addr::kContentReadStep, {task});
      if (status == kRunning) return;
      if (status != kDone) return Classify(ctx, base, task, status);
      SetFlag(base, task, content_task::kContentDone, 1);
      SetFlag(base, task, content_task::kDeviceHoldsContent, 1);
      // Read content may belong to someone else, so the creator is queried; a write settles the
      // same flag from the found count.
      SetFlag(base, task, content_task::kIsCreator, rex::CallGuestU8(ctx, base, addr::kContentIsCreator, {task, FirstFound(base, task)}) != 0);
      return Go(base, task, kFinish);
    }
    case kOpenWrite: {
      if (rex::CallGuestU8(ctx, base, addr::kIsUserReady, {User(base, task)}) == 0)
        return Fail(base, task, kErrorUserNotReady);
      const uint32_t status = rex::CallGuestU32(ctx, base, addr::kContentCreateForSave, {task, FirstFound(base, task)});
      if (status == kDone || status == kStarted) return Go(base, task, kWrite);
      // A recorded lack of space goes straight to the report. Classify could replace it with a
      // damage or device error, and the message about missing kilobytes would be lost.
      if (Field(base, task, content_task::kErrorCode) == kErrorNoSpace) return Go(base, task, kReportError);
      return Classify(ctx, base, task, status);
    }
    case kWrite: {
      const uint32_t status = rex::CallGuestU32(ctx, base, addr::kContentWriteStep, {task});
      if (status == kRunning) return;
      if (status == kDone) {
        SetFlag(base, task, content_task::kContentDone, 1);
        SetFlag(base, task, content_task::kDeviceHoldsContent, 1);
        // With nothing found beforehand the content is new, so this user created it. After an
        // overwrite the flag keeps the 0 set by the start step.
        if (Field(base, task, content_task::kFoundCount) == 0) SetFlag(base, task, content_task::kIsCreator, 1);
        return Go(base, task, kFinish);
      }
      if (Field(base, task, content_task::kErrorCode) == kErrorNoSpace) return Go(base, task, kReportError);
      return Classify(ctx, base, task, status);
    }
    case kReportError: {
      // Only one system message box exists, so the report waits until an earlier one has left the
      // registry.
      if (rex::CallGuestU8(ctx, base, top_level::addr::kRegistryContains, {addr::kSystemMessageBox}) != 0) return;
      const int32_t code = int32_t(Field(base, task, content_task::kErrorCode));
      if (code == kErrorNone) return Go(base, task, kFinish);
      const bool started = code == kErrorNoSpace ? StartNoSpaceBox(ctx, base, task)
                                                 : StartBox(ctx, base, task,
                                                            rex::CallGuestU32(ctx, base, text_draw::addr::kTextGet,
                                                                              {uint32_t(ErrorText(base, task, code))}),
                                                            {kTextOk}, 0, kBoxFlagsError);
      // If the box can't start the job finishes without a message, so it can't hang in this state.
      return Go(base, task, started ? kAfterReport : kFinish);
    }
    case kAfterReport:
      if (rex::CallGuestU8(ctx, base, top_level::addr::kRegistryContains, {addr::kSystemMessageBox}) != 0) return;
      // Hiding also zeroes the show times, so Finish has no minimum left to wait for after an
      // error.
      rex::CallGuest(ctx, base, addr::kContentTaskHideProgress, {task});
      SetField(base, task, content_task::kErrorCode, kErrorNone);
      SetField(base, task, content_task::kProgressStyle, uint32_t(mode));
      return Go(base, task, kFinish);
    case kFinish: return Finish(ctx, base, task);
    default:
      // A state no step knows ends the job as it stands.
      return Go(base, task, kFinish);
  }
}

// The player (0 or 1) whose pad is the task's user, or both players.
uint32_t PlayersOf(PPCContext& ctx, uint8_t* base, uint32_t task) {
  // If both players have the same pad, player 0 is returned.
  for (uint32_t player = 0; player < 2; ++player) {
    if (rex::CallGuestU32(ctx, base, input::addr::kInputPlayerPad, {player}) == User(base, task)) return player;
  }
  return kBothPlayers;
}

// (task) -> bool: the job is finished.
void ContentTaskUpdate(PPCContext& ctx, uint8_t* base) {
  const uint32_t task = Task(ctx);
  const uint32_t progress = task + content_task::kProgress;
  rex::CallGuest(ctx, base, shell::addr::kUiTransitionUpdate, {progress});
  const uint32_t device = Field(base, task, content_task::kDevice);
  // Only a storage change triggers the query, and a pending selector is left alone. A device that
  // no longer answers is zeroed rather than failed here; the states that need it then report
  // kErrorNoDevice.
  if (rex::Load32(base, addr::kLastPollResult) == kStorageChanged && Flag(base, task, content_task::kSelectorPending) == 0 &&
      device != 0 && rex::CallGuestU32(ctx, base, guest::kXamContentGetDeviceState, {device, 0}) != 0) {
    SetField(base, task, content_task::kDevice, 0);
  }
  // While the transition is neither fully shown nor idle, it is moving, and the state machine
  // stands still until it settles.
  if (rex::CallGuestU8(ctx, base, shell::addr::kUiTransitionIsShown, {progress}) == 0 &&
      rex::CallGuestU8(ctx, base, shell::addr::kUiTransitionIsIdle, {progress}) == 0) {
    ReturnBool(ctx, false);
    return;
  }
  // Limits input to the job's player during the step, and the matching call below gives it back to
  // both. No return may be added between the two.
  rex::CallGuest(ctx, base, input::addr::kInputEnablePlayers, {PlayersOf(ctx, base, task)});
  // Sampled before the step, so the update that reaches kFinished still returns false and the next
  // one returns true.
  const bool finished = StateOf(base, task) >= kFinished;
  if (!finished) Step(ctx, base, task);
  rex::CallGuest(ctx, base, input::addr::kInputEnablePlayers, {kBothPlayers});
  ReturnBool(ctx, finished);
}

// (task) -> 1: frees the job's records, tells the requester and remembers the device.
void ContentTaskEnd(PPCContext& ctx, uint8_t* base) {
  const uint32_t task = Task(ctx);
  rex::CallGuest(ctx, base, top_level::addr::kOperatorDelete, {Field(base, task, content_task::kFound)});
  SetField(base, task, content_task::kFound, 0);
  rex::CallGuest(ctx, base, resources::addr::kArchiveClear, {task + content_task::kThumbnailArchive});
  rex::CallGuest(ctx, base, resources::addr::kResourceReleaseEx, {task + content_task::kThumbnailHandle, 1});
  // Called while the running flag is still set and before the device tables below are updated, so
  // the routine still sees the previous remembered device. It also runs for failed jobs, with a
  // done flag of 0.
  if (const uint32_t completion = Field(base, task, content_task::kCompletion)) {
    rex::CallGuest(ctx, base, completion, {Flag(base, task, content_task::kContentDone), Flag(base, task, content_task::kIsCreator)});
  }
  const uint32_t user = User(base, task);
  if (ValidUser(user)) {
    const uint32_t remembered = addr::kSystemServices + services_record::kRememberedDevice + 4 * user;
    const uint32_t holds = addr::kSystemServices + services_record::kDeviceHoldsContent + user;
    // Stores whatever device the job ended with. If it was lost on the way this writes 0, and the
    // user's next save finds no remembered device. Slot jobs clear the remember flag and leave
    // both tables untouched.
    if (Mode(base, task) == kModeChooseDevice) {
      rex::Store32(base, remembered, Field(base, task, content_task::kDevice));
      rex::Store8(base, holds, 0);
    } else if (Flag(base, task, content_task::kRememberDevice) != 0) {
      rex::Store32(base, remembered, Field(base, task, content_task::kDevice));
      rex::Store8(base, holds, Flag(base, task, content_task::kDeviceHoldsContent));
    }
  }
  // Clears the display whatever state the job ended in, including the indicator's handle. The
  // running flag drops last, after all of the job's resources are released.
  rex::CallGuest(ctx, base, shell::addr::kUiTransitionReset, {task + content_task::kProgress});
  for (uint32_t field : {content_task::kProgressShownAt, content_task::kFinishReachedAt, content_task::kMinimumShowTime}) SetField(base, task, field, 0);
  rex::CallGuest(ctx, base, shell::addr::kIdHandleRelease, {task + content_task::kIndicator});
  SetFlag(base, task, content_task::kRunning, 0);
  ReturnBool(ctx, true);
}

}  // namespace

REX_GUEST_FUNCTION(addr::kContentTaskStart, ContentTaskStart)
REX_GUEST_FUNCTION(addr::kContentTaskUpdate, ContentTaskUpdate)
REX_GUEST_FUNCTION(addr::kContentTaskEnd, ContentTaskEnd)

}  // namespace game::services::content
