// The requests through which the rest of the game uses the save-content task: saves and loads of a
// player's options record and of the emulated machine's snapshot slots, the device choice, whether
// the task is idle, and the last job's result.

#include "content_internal.h"
#include "game/core/addresses.h"
#include "game/resources/addresses.h"
#include "rex/function_table.h"

namespace game::services::content {
namespace {

constexpr uint32_t kTask = addr::kContentTask;
constexpr uint32_t kHeaderSize = data_blob::kHeaderSize;
constexpr uint32_t kLastSlot = 2;  // slots above 1 are slot 2
constexpr uint32_t kSlotPrefixCharacters = 11, kSlotMiddleCharacters = 16;
constexpr uint32_t kSlotNameBuffer = 256;
constexpr uint32_t kResultNameBuffer = 513, kResultNameLimit = 512;

void SetFileSize(uint8_t* base, uint64_t size) { rex::Store64(base, kTask + content_task::kFileSize, size); }

void SetPayload(uint8_t* base, uint32_t user, uint32_t payload, uint32_t length) {
  SetField(base, kTask, content_task::kUser, user);
  SetField(base, kTask, content_task::kPayload, payload);
  SetField(base, kTask, content_task::kPayloadLength, length);
  SetField(base, kTask, content_task::kVersion, content_task::kVersionWord);
}
void ClearRoutines(uint8_t* base) {
  for (uint32_t field : {content_task::kCompletion, content_task::kAcceptData, content_task::kSecondaryCompletion}) SetField(base, kTask, field, 0);
}

// Fills the request's common fields, starts loading the thumbnail archive and registers the task.
void Begin(PPCContext& ctx, uint8_t* base, int32_t mode, uint8_t automatic, uint8_t offer_create, uint32_t thumbnail,
           uint32_t name) {
  SetFlag(base, kTask, content_task::kAutomatic, automatic);
  SetFlag(base, kTask, content_task::kOfferCreate, offer_create);
  SetFlag(base, kTask, content_task::kRememberDevice, 1);
  SetField(base, kTask, content_task::kMode, uint32_t(mode));
  ClearRoutines(base);
  rex::CallGuest(ctx, base, resources::addr::kResourceLoadStartSimple, {kTask + content_task::kThumbnailHandle, thumbnail, kContentHeap});
  rex::CallGuest(ctx, base, top_level::addr::kRegistryAddUnder, {kTask, 0, name});
}

// (automatic, thumbnail file, registry name) and (automatic, offer create, thumbnail file, registry
// name): a save or a load of the request already filled in.
void ContentTaskBeginSave(PPCContext& ctx, uint8_t* base) {
  Begin(ctx, base, 0, uint8_t(ctx.r3), 1, uint32_t(ctx.r4), uint32_t(ctx.r5));
}
void ContentTaskBeginLoad(PPCContext& ctx, uint8_t* base) {
  Begin(ctx, base, 1, uint8_t(ctx.r3), uint8_t(ctx.r4), uint32_t(ctx.r5), uint32_t(ctx.r6));
}

void SetOptionsNames(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, core::addr::kStrCopyBounded,
                 {kTask + content_task::kFilePath, addr::kOptionsFilePath, content_task::kFilePathSize});
  rex::CallGuest(ctx, base, core::addr::kStrCopyBounded,
                 {kTask + content_task::kFileName, addr::kOptionsFileName, content_task::kFileNameSize});
  rex::CallGuest(ctx, base, core::addr::kUtf8ToWide,
                 {kTask + content_task::kDisplayName, addr::kOptionsDisplayText, content_task::kDisplayNameUnits});
}

// (user, payload, length, automatic).
void ContentTaskSaveOptions(PPCContext& ctx, uint8_t* base) {
  const uint32_t user = uint32_t(ctx.r3), payload = uint32_t(ctx.r4), length = uint32_t(ctx.r5);
  const uint8_t automatic = uint8_t(ctx.r6);
  SetFileSize(base, uint64_t(length) + kHeaderSize);
  SetOptionsNames(ctx, base);
  SetPayload(base, user, payload, length);
  rex::CallGuest(ctx, base, addr::kContentTaskBeginSave, {automatic, addr::kOptionsThumbnailFile, addr::kContentTaskSaveName});
}

// (user, destination, capacity, completion, offer create, automatic).
void ContentTaskLoadOptions(PPCContext& ctx, uint8_t* base) {
  const uint32_t user = uint32_t(ctx.r3), destination = uint32_t(ctx.r4), capacity = uint32_t(ctx.r5);
  const uint32_t completion = uint32_t(ctx.r6);
  const uint8_t offer_create = uint8_t(ctx.r7), automatic = uint8_t(ctx.r8);
  SetFileSize(base, uint64_t(capacity) + kHeaderSize);
  SetOptionsNames(ctx, base);
  SetPayload(base, user, destination, capacity);
  rex::CallGuest(ctx, base, addr::kContentTaskBeginLoad,
                 {automatic, offer_create, addr::kOptionsThumbnailFile, addr::kContentTaskLoadName});
  SetField(base, kTask, content_task::kCompletion, completion);
  SetField(base, kTask, content_task::kAcceptData, addr::kContentAcceptLoadedData);
}

// (user, payload, length, slot): an automatic save of a snapshot slot.
void ContentTaskSaveSlot(PPCContext& ctx, uint8_t* base) {
  const uint32_t user = uint32_t(ctx.r3), payload = uint32_t(ctx.r4), length = uint32_t(ctx.r5);
  const uint32_t slot = std::min(uint32_t(ctx.r6), kLastSlot);
  {
    rex::GuestStackFrame frame(ctx, base, kSlotNameBuffer);
    const uint32_t name = frame.Local();
    const uint32_t suffix = slot == 0 ? addr::kSlotSuffix0 : slot == 1 ? addr::kSlotSuffix1 : addr::kSlotSuffixOther;
    rex::Store8(base, name, 0);
    rex::CallGuest(ctx, base, guest::kStrncatBounded, {name, kSlotNameBuffer, addr::kSlotNamePrefix, kSlotPrefixCharacters});
    rex::CallGuest(ctx, base, guest::kStrncatBounded, {name, kSlotNameBuffer, addr::kSlotNameMiddle, kSlotMiddleCharacters});
    rex::CallGuest(ctx, base, guest::kStrncatBounded, {name, kSlotNameBuffer, suffix, kSlotNameBuffer});
    rex::CallGuest(ctx, base, core::addr::kUtf8ToWide, {kTask + content_task::kDisplayName, name, content_task::kDisplayNameUnits});
  }
  SetFileSize(base, uint64_t(length) + kHeaderSize);
  rex::CallGuest(ctx, base, core::addr::kStrCopyBounded,
                 {kTask + content_task::kFilePath, addr::kSlotFilePath, content_task::kFilePathSize});
  SetPayload(base, user, payload, length);
  rex::CallGuest(ctx, base, core::addr::kFormatString,
                 {kTask + content_task::kFileName, content_task::kFileNameSize, addr::kSlotFileNameFormat, addr::kSlotBaseName, slot});
  rex::CallGuest(ctx, base, addr::kContentTaskBeginSave, {1, addr::kSlotThumbnailFile, addr::kContentTaskSaveName});
  SetFlag(base, kTask, content_task::kRememberDevice, 0);
}

// (user, destination, capacity, slot): an automatic load of a snapshot slot. The slot is limited as
// the save limits it, so a load finds what the save wrote.
void ContentTaskLoadSlot(PPCContext& ctx, uint8_t* base) {
  const uint32_t user = uint32_t(ctx.r3), destination = uint32_t(ctx.r4), capacity = uint32_t(ctx.r5);
  const uint32_t slot = std::min(uint32_t(ctx.r6), kLastSlot);
  SetFileSize(base, 0);
  rex::CallGuest(ctx, base, core::addr::kStrCopyBounded,
                 {kTask + content_task::kFilePath, addr::kSlotFilePath, content_task::kFilePathSize});
  SetPayload(base, user, destination, capacity);
  rex::CallGuest(ctx, base, core::addr::kFormatString,
                 {kTask + content_task::kFileName, content_task::kFileNameSize, addr::kSlotFileNameFormat, addr::kSlotBaseName, slot});
  rex::CallGuest(ctx, base, core::addr::kUtf8ToWide,
                 {kTask + content_task::kDisplayName, addr::kSlotNamePrefix, content_task::kDisplayNameUnits});
  rex::CallGuest(ctx, base, addr::kContentTaskBeginLoad, {1, 0, addr::kSlotThumbnailFile, addr::kContentTaskLoadName});
  SetFlag(base, kTask, content_task::kRememberDevice, 0);
  SetField(base, kTask, content_task::kAcceptData, addr::kContentAcceptLoadedData);
}

// (user, payload length): lets the user choose the device for a file of that payload.
void ContentTaskChooseDevice(PPCContext& ctx, uint8_t* base) {
  const uint32_t user = uint32_t(ctx.r3), length = uint32_t(ctx.r4);
  SetFileSize(base, uint64_t(length) + kHeaderSize);
  SetField(base, kTask, content_task::kUser, user);
  SetFlag(base, kTask, content_task::kAutomatic, 0);
  SetFlag(base, kTask, content_task::kOfferCreate, 0);
  SetFlag(base, kTask, content_task::kRememberDevice, 1);
  SetField(base, kTask, content_task::kMode, 2);
  ClearRoutines(base);
  rex::CallGuest(ctx, base, top_level::addr::kRegistryAddUnder, {kTask, 0, addr::kContentTaskChooseName});
}

// () -> bool: no job is alive.
void ContentTaskIdle(PPCContext& ctx, uint8_t* base) {
  ReturnBool(ctx, rex::CallGuestU8(ctx, base, top_level::addr::kRegistryIsAlive, {kTask}) == 0);
}

// (size out or 0, name buffer or 0, capacity) -> bool: the last job read or wrote its data. The name
// is the content's display name in UTF-8; a slot content's name loses the prefix every slot shares.
void ContentTaskResult(PPCContext& ctx, uint8_t* base) {
  const uint32_t size_out = uint32_t(ctx.r3), name_out = uint32_t(ctx.r4), capacity = uint32_t(ctx.r5);
  if (Flag(base, kTask, content_task::kContentDone) == 0) {
    ReturnBool(ctx, false);
    return;
  }
  if (size_out != 0) rex::Store32(base, size_out, Field(base, kTask, content_task::kPayloadLength));
  if (name_out != 0 && capacity != 0) {
    const uint32_t name = rex::CallGuestU32(ctx, base, top_level::addr::kOperatorNew, {kResultNameBuffer});
    rex::Store8(base, name, 0);
    rex::CallGuest(ctx, base, core::addr::kWideToUtf8, {name, kTask + content_task::kDisplayName, kResultNameLimit});
    rex::Store8(base, name + kResultNameLimit, 0);
    uint32_t text = name;
    const uint32_t base_length = rex::CallGuestU32(ctx, base, guest::kStrlen, {addr::kSlotBaseName});
    if (base_length != 0 && rex::CallGuestU32(ctx, base, guest::kStrncmp, {kTask + content_task::kFileName, addr::kSlotBaseName, base_length}) == 0) {
      text += std::min(kSlotPrefixCharacters, rex::CallGuestU32(ctx, base, guest::kStrlen, {name}));
    }
    if (rex::CallGuestU32(ctx, base, guest::kStrlen, {text}) < capacity) {
      rex::CallGuest(ctx, base, core::addr::kStrCopyBounded, {name_out, text, capacity});
    }
    rex::CallGuest(ctx, base, top_level::addr::kOperatorDelete, {name});
  }
  ReturnBool(ctx, true);
}

// (routine): kept as the secondary completion; no step calls it.
void ContentTaskSetSecondaryCallback(PPCContext& ctx, uint8_t* base) {
  SetField(base, kTask, content_task::kSecondaryCompletion, uint32_t(ctx.r3));
}

}  // namespace

REX_GUEST_FUNCTION(addr::kContentTaskBeginSave, ContentTaskBeginSave)
REX_GUEST_FUNCTION(addr::kContentTaskBeginLoad, ContentTaskBeginLoad)
REX_GUEST_FUNCTION(addr::kContentTaskSaveOptions, ContentTaskSaveOptions)
REX_GUEST_FUNCTION(addr::kContentTaskLoadOptions, ContentTaskLoadOptions)
REX_GUEST_FUNCTION(addr::kContentTaskSaveSlot, ContentTaskSaveSlot)
REX_GUEST_FUNCTION(addr::kContentTaskLoadSlot, ContentTaskLoadSlot)
REX_GUEST_FUNCTION(addr::kContentTaskChooseDevice, ContentTaskChooseDevice)
REX_GUEST_FUNCTION(addr::kContentTaskIdle, ContentTaskIdle)
REX_GUEST_FUNCTION(addr::kContentTaskResult, ContentTaskResult)
REX_GUEST_FUNCTION(addr::kContentTaskSetSecondaryCallback, ContentTaskSetSecondaryCallback)

}  // namespace game::services::content
