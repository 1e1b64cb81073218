// The sound-data object: creation and release, the bank loader and its table creators, loads in
// place, by copy and from a file (read in the file layer's worker, finished by polling on the
// caller's thread), the unloads, the file binding and the source-use count.
#include <cstring>

#include "common.h"
#include "game/audio_b_base/layouts.h"
#include "game/sound_b_processing/addresses.h"

namespace game::audio_b_modules::data {
namespace {

namespace u = audio_b_base::utf;
namespace de = dir_entry;
namespace er = element_record;

// Allocation tags, 32 bytes apart.
constexpr uint32_t Tag(uint32_t n) { return ma::kDataTags + 32 * n; }
constexpr uint32_t kTagObject = Tag(0), kTagOwnBlock = Tag(1), kTagElements = Tag(8);
// A file of 2^31 bytes or more is refused.
constexpr int64_t kMaxFileSize = int64_t(1) << 31;
// The source's operation that yields the binder.
constexpr uint32_t kSourceSlotBinder = 1;
// The file reader's operations in the bank's order.
constexpr uint32_t kReaderRelease = 0, kReaderSize = 1, kReaderRead = 2, kReaderStatus = 4;

uint32_t Field(const uint8_t* base, uint32_t object, uint32_t field) { return L(base, object + field); }
uint32_t Allocator(const uint8_t* base, uint32_t object) { return Field(base, object, obj::kAllocator); }
void SetState(uint8_t* base, uint32_t object, uint32_t state) { S(base, object + obj::kState, state); }

// Runs a table operation of the object with a status word of its own.
void CallWithLocalStatus(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t slot) {
  rex::GuestStackFrame frame(ctx, base, 4);
  const uint32_t status = frame.Local();
  S(base, status, 0);
  rex::CallVirtual(ctx, base, object, slot, {status});
}

void ReleaseCompanion(PPCContext& ctx, uint8_t* base, uint32_t object) {
  if (const uint32_t c = Field(base, object, obj::kCompanion); c != 0) {
    S(base, object + obj::kCompanion, 0);
    rex::CallVirtual(ctx, base, c, kReaderRelease, {});
  }
}

// ---- creation, set data, release, counts ----

void SndBCreateDataObject(PPCContext& ctx, uint8_t* base) {
  const uint32_t allocator = W(ctx.r3), status = W(ctx.r4);
  SetStatus(base, status, 0);
  if (L(base, ma::kSndBCompanionFactory) == 0) {
    rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, tx::kMsgNoFactory});
    SetStatus(base, status, -1);
    ctx.r3 = 0;
    return;
  }
  const uint32_t object = W(rex::CallGuest(ctx, base, ba::kSndBNewMode1, {obj::kObjectSize, allocator, kTagObject, 4}));
  if (object == 0) {
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, tx::kMsgObjectNoMemory, Code(-3)});
    SetStatus(base, status, -3);
    ctx.r3 = 0;
    return;
  }
  S(base, object + obj::kClass, ma::kSndBDataObjectClass);
  S(base, object + obj::kAllocator, allocator);
  for (uint32_t f = obj::kTag; f <= obj::kBinder; f += 4) S(base, object + f, 0);
  rex::Store8(base, object + obj::kPath, 0);
  for (uint32_t f : {obj::kCompanion, obj::kState, obj::kSourceUses, obj::kUnitUses}) S(base, object + f, 0);
  ctx.r3 = object;
}

void SndBCreateDataObject2(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = rex::CallGuest(ctx, base, ma::kSndBCreateDataObject, {ctx.r3, ctx.r4});
}

void SetDataThrough(PPCContext& ctx, uint8_t* base, uint32_t slot) {
  const uint32_t object = W(ctx.r3);
  S(base, object + obj::kTag, W(ctx.r4));
  ctx.r3 = rex::CallVirtual(ctx, base, object, slot, {ctx.r5, ctx.r6, ctx.r7});
}
void SndBDataObjectSetData(PPCContext& ctx, uint8_t* base) { SetDataThrough(ctx, base, op::kLoadInPlace); }
void SndBDataObjectSetDataCopy(PPCContext& ctx, uint8_t* base) { SetDataThrough(ctx, base, op::kLoadCopy); }

void SndBDataObjectRelease(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = W(ctx.r3), status = W(ctx.r4);
  SetStatus(base, status, 0);
  const uint32_t slot = Field(base, object, obj::kOwnCopy) == 0 ? op::kUnloadInPlace : op::kUnloadCopy;
  rex::CallVirtual(ctx, base, object, slot, {status});
  ReleaseCompanion(ctx, base, object);
  rex::CallVirtual(ctx, base, object, op::kDelete, {1});
}

void SndBDataObjectEntryCount(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = W(ctx.r3);
  SetStatus(base, W(ctx.r4), 0);
  const uint32_t entries = Field(base, object, obj::kEntries);
  ctx.r3 = entries != 0 ? L(base, entries + tw::kRows) : 0;
}

void SndBDataObjectElementCount(PPCContext& ctx, uint8_t* base) {
  SetStatus(base, W(ctx.r4), 0);
  ctx.r3 = Field(base, W(ctx.r3), obj::kElementCount);
}

// ---- table creators ----

uint32_t CreateTable(PPCContext& ctx, uint8_t* base, uint32_t tag, uint32_t message, bool index) {
  const uint32_t allocator = W(ctx.r3), data = W(ctx.r4), size = W(ctx.r5);
  const uint32_t w = W(rex::CallGuest(ctx, base, ba::kSndBNew, {tw::kSize, allocator, 2, tag, 4}));
  if (w == 0) {
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, message, Code(-3)});
    return 0;
  }
  S(base, w + tw::kClass, ma::kSndBTableWrapperClass);
  S(base, w + tw::kHandle, 0);
  S(base, w + tw::kRows, 0);
  if (W(rex::CallVirtual(ctx, base, w, tw::kSlotOpen, {allocator, data, size})) == 0) {
    rex::CallVirtual(ctx, base, w, tw::kSlotDelete, {1});
    return 0;
  }
  // A failed index leaves the table open: release closes it with the wrapper.
  if (index && W(rex::CallGuest(ctx, base, ba::kSndBUtfBuildSortedIndex, {L(base, w + tw::kHandle), 0, 0})) == 0) {
    rex::CallVirtual(ctx, base, w, tw::kSlotRelease, {});
    return 0;
  }
  return w;
}
void SndBCreateDirectoryTable(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = CreateTable(ctx, base, Tag(2), tx::kMsgDirectoryNoMemory, false);
}
void SndBCreateEntryTable(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = CreateTable(ctx, base, Tag(3), tx::kMsgEntriesNoMemory, true);
}
void SndBCreateParamTable(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = CreateTable(ctx, base, Tag(4), tx::kMsgParamsNoMemory, true);
}
void SndBCreateBlockTable(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = CreateTable(ctx, base, Tag(5), tx::kMsgBlocksNoMemory, true);
}
void SndBCreateElementTable(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = CreateTable(ctx, base, Tag(6), tx::kMsgElementTableNoMemory, false);
}
void SndBCreateNamedValueTable(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = CreateTable(ctx, base, Tag(7), tx::kMsgNamedValuesNoMemory, false);
}

// ---- loader ----

void UnloadTables(PPCContext& ctx, uint8_t* base, uint32_t object) {
  if (int32_t(Field(base, object, obj::kUnitUses)) > 0) {
    rex::CallGuest(ctx, base, ba::kSndBNotify0, {1, tx::kMsgUnitsHold});
    rex::CallGuest(ctx, base, ma::kSndBUnitsReleaseSlotItem, {object});
  }
  if (const uint32_t array = Field(base, object, obj::kElements); array != 0) {
    for (uint32_t i = 0; i < Field(base, object, obj::kElementCount); ++i) {
      const uint32_t e = L(base, array + 4 * i);
      if (e == 0) continue;
      rex::CallVirtual(ctx, base, e, element::kSlotRelease, {});
      S(base, array + 4 * i, 0);
    }
    rex::CallGuest(ctx, base, ba::kSndBAllocatorFree, {Allocator(base, object), array});
    S(base, object + obj::kElements, 0);
  }
  S(base, object + obj::kElementCount, 0);
  for (uint32_t f : {obj::kElementTable, obj::kNamedValues, obj::kBlocks, obj::kParams, obj::kEntries, obj::kDirectory}) {
    if (const uint32_t w = Field(base, object, f); w != 0) {
      rex::CallVirtual(ctx, base, w, tw::kSlotRelease, {});
      S(base, object + f, 0);
    }
  }
}
void SndBDataObjectUnloadTables(PPCContext& ctx, uint8_t* base) { UnloadTables(ctx, base, W(ctx.r3)); }

struct Section {
  uint32_t field, creator, failed;
};
// In the loader's order; the section names stand in the same order, 32 bytes apart.
constexpr Section kSections[] = {
    {obj::kEntries, ma::kSndBCreateEntryTable, tx::kMsgEntriesFailed},
    {obj::kParams, ma::kSndBCreateParamTable, tx::kMsgParamsFailed},
    {obj::kBlocks, ma::kSndBCreateBlockTable, tx::kMsgBlocksFailed},
    {obj::kNamedValues, ma::kSndBCreateNamedValueTable, tx::kMsgNamedValuesFailed},
    {obj::kElementTable, ma::kSndBCreateElementTable, tx::kMsgElementTableFailed},
};

// Fails the load: its notice, then everything made so far goes.
uint32_t LoadFailed(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t message) {
  if (message != 0) rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, message});
  UnloadTables(ctx, base, object);
  return 0;
}

uint32_t Load(PPCContext& ctx, uint8_t* base, uint32_t object) {
  if (Field(base, object, obj::kDirectory) != 0) {
    rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, tx::kMsgAlreadyLoaded});
    return 0;
  }
  const uint32_t allocator = Allocator(base, object), data = Field(base, object, obj::kData),
                 size = Field(base, object, obj::kSize);
  const uint32_t directory = W(rex::CallGuest(ctx, base, ma::kSndBCreateDirectoryTable, {allocator, data, size}));
  S(base, object + obj::kDirectory, directory);
  if (directory == 0) {
    rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, tx::kMsgNoDirectory});
    return 0;
  }
  {
    rex::GuestStackFrame frame(ctx, base, de::kSize);
    const uint32_t row = frame.Local();
    for (uint32_t i = 0; i < 5; ++i) {
      const Section& s = kSections[i];
      rex::FillGuest(base, row, 0, de::kSize);
      if (W(rex::CallGuest(ctx, base, ma::kSndBFindDirEntry, {directory, ma::kSectionNames + 32 * i, row})) != 1) continue;
      const uint32_t at = L(base, row + de::kData), length = L(base, row + de::kDataSize);
      if (at < data || uint64_t(at) + length > uint64_t(data) + size) return LoadFailed(ctx, base, object, tx::kMsgSectionOutside);
      const uint32_t table = W(rex::CallGuest(ctx, base, s.creator, {allocator, at, length}));
      if (table == 0) return LoadFailed(ctx, base, object, s.failed);
      S(base, object + s.field, table);
    }
  }
  const uint32_t elements = Field(base, object, obj::kElementTable);
  if (elements == 0) return 1;
  const uint32_t count = L(base, elements + tw::kRows);
  if (count == 0) return 1;
  if (count > 0x3FFFFFFFu) return LoadFailed(ctx, base, object, tx::kMsgElementsNoMemory);
  const uint32_t array = W(rex::CallGuest(ctx, base, ba::kSndBAllocByMode, {allocator, 4 * count, kTagElements, 4, 2}));
  if (array == 0) {
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, tx::kMsgElementsNoMemory, Code(-3)});
    return LoadFailed(ctx, base, object, 0);
  }
  for (uint32_t i = 0; i < count; ++i) S(base, array + 4 * i, 0);
  S(base, object + obj::kElements, array);
  S(base, object + obj::kElementCount, count);
  rex::GuestStackFrame frame(ctx, base, er::kSize);
  const uint32_t record = frame.Local();
  for (uint32_t i = 0; i < count; ++i) {
    rex::FillGuest(base, record, 0, er::kSize);
    rex::CallGuest(ctx, base, ma::kSndBReadElementRecord, {elements, i, record});
    if (L(base, record + er::kCode) != 0) return LoadFailed(ctx, base, object, tx::kMsgElementCode);
    const uint32_t e = W(rex::CallGuest(ctx, base, ma::kSndBCreateElement, {allocator, record}));
    if (e == 0) return LoadFailed(ctx, base, object, tx::kMsgElementCreate);
    S(base, array + 4 * i, e);
  }
  return 1;
}
void SndBDataObjectLoad(PPCContext& ctx, uint8_t* base) { ctx.r3 = Load(ctx, base, W(ctx.r3)); }

// ---- loads and unloads ----

// The bank's length from its own header. The table is opened over the bytes the caller has: its data
// pool, the sections, is part of the bank and is copied with it, so all of it must lie in them.
void SndBDataObjectMeasure(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = W(ctx.r3), data = W(ctx.r4), size = W(ctx.r5);
  const uint32_t table = W(rex::CallGuest(ctx, base, ba::kSndBUtfOpen1, {Allocator(base, object), data, size}));
  if (table == 0) {
    rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, tx::kMsgMeasureFailed});
    ctx.r3 = 0;
    return;
  }
  const uint32_t length = W(rex::CallGuest(ctx, base, ba::kSndBUtfTotalSize, {table}));
  rex::CallGuest(ctx, base, ba::kSndBUtfClose, {table});
  ctx.r3 = length;
}

// Refuses with -1 and one notice.
void Refuse(PPCContext& ctx, uint8_t* base, uint32_t status, uint32_t message) {
  SetStatus(base, status, -1);
  rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, message});
  ctx.r3 = 0;
}

void SndBDataObjectLoadInPlace(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = W(ctx.r3), data = W(ctx.r4), size = W(ctx.r5), status = W(ctx.r6);
  SetStatus(base, status, 0);
  if (Field(base, object, obj::kOwnCopy) != 0) return Refuse(ctx, base, status, tx::kMsgInPlaceOverCopy);
  if (Field(base, object, obj::kData) != 0) return Refuse(ctx, base, status, tx::kMsgInPlaceOverData);
  S(base, object + obj::kData, data);
  S(base, object + obj::kSize, size);
  if (Load(ctx, base, object) == 1) {
    ctx.r3 = 1;
    return;
  }
  Refuse(ctx, base, status, tx::kMsgInPlaceFailed);
  CallWithLocalStatus(ctx, base, object, op::kUnloadInPlace);
  ctx.r3 = 0;
}

void SndBDataObjectLoadCopy(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = W(ctx.r3), data = W(ctx.r4), size = W(ctx.r5), status = W(ctx.r6);
  SetStatus(base, status, 0);
  if (Field(base, object, obj::kState) == obj::kLoading) return Refuse(ctx, base, status, tx::kMsgCopyWhileLoading);
  if (Field(base, object, obj::kOwnCopy) != 0) CallWithLocalStatus(ctx, base, object, op::kUnloadCopy);
  if (Field(base, object, obj::kData) != 0) return Refuse(ctx, base, status, tx::kMsgCopyOverInPlace);
  // The table's own length decides what is copied; it must lie inside the bytes the caller gave.
  if (size < u::kPrefixSize || uint64_t(rex::Load32(base, data + 4)) + u::kPrefixSize > size) {
    return Refuse(ctx, base, status, tx::kMsgCopyTooLong);
  }
  const uint32_t length = W(rex::CallGuest(ctx, base, ma::kSndBDataObjectMeasure, {object, data, size}));
  if (length == 0) return Refuse(ctx, base, status, tx::kMsgCopyNoMeasure);
  const uint32_t own = W(rex::CallGuest(ctx, base, ba::kSndBAllocSlot0, {Allocator(base, object), length, kTagOwnBlock, 8}));
  if (own == 0) {
    SetStatus(base, status, -3);
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, tx::kMsgCopyNoMemory, Code(-3)});
    ctx.r3 = 0;
    return;
  }
  S(base, object + obj::kSize, length);
  if (length != 0) std::memmove(rex::HostPtr(base, own), rex::HostPtr(base, data), length);
  S(base, object + obj::kData, own);
  S(base, object + obj::kOwnCopy, own);
  if (Load(ctx, base, object) == 1) {
    SetState(base, object, obj::kLoaded);
    ctx.r3 = 1;
    return;
  }
  Refuse(ctx, base, status, tx::kMsgCopyFailed);
  CallWithLocalStatus(ctx, base, object, op::kUnloadCopy);
  ctx.r3 = 0;
}

// A running load is refused before anything changes; a companion still held from an earlier load
// is released before the new one is made; a read that does not start ends in state 3.
void LoadFile(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t binder, uint32_t path, uint32_t status) {
  SetStatus(base, status, 0);
  if (Field(base, object, obj::kState) == obj::kLoading) return Refuse(ctx, base, status, tx::kMsgFileWhileLoading);
  if (Field(base, object, obj::kOwnCopy) != 0) CallWithLocalStatus(ctx, base, object, op::kUnloadCopy);
  if (Field(base, object, obj::kData) != 0) return Refuse(ctx, base, status, tx::kMsgFileOverInPlace);
  ReleaseCompanion(ctx, base, object);
  rex::GuestStackFrame frame(ctx, base, 16);
  const uint32_t record = frame.Local(), size_word = frame.Local(8);
  S(base, record, Allocator(base, object));
  S(base, record + 4, 2);
  const uint32_t companion = W(rex::CallGuest(ctx, base, L(base, ma::kSndBCompanionFactory), {record, L(base, ma::kSndBCompanionWord)}));
  S(base, object + obj::kCompanion, companion);
  if (companion == 0) {
    Refuse(ctx, base, status, tx::kMsgNoCompanion);
    SetState(base, object, obj::kFailed);
    return;
  }
  rex::Store64(base, size_word, 0);
  const int32_t code = int32_t(W(rex::CallVirtual(ctx, base, companion, kReaderSize, {binder, path, size_word})));
  SetStatus(base, status, code);
  const int64_t size = int64_t(rex::Load64(base, size_word));
  if (code != 0 || size <= 0 || size >= kMaxFileSize) {
    if (code == 0 && size >= kMaxFileSize) rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, tx::kMsgFileTooLarge});
    SetStatus(base, status, -1);
    SetState(base, object, obj::kFailed);
    ctx.r3 = 0;
    return;
  }
  const uint32_t padded = (uint32_t(size) + 7) & ~7u;
  S(base, object + obj::kSize, uint32_t(size));
  const uint32_t own = W(rex::CallGuest(ctx, base, ba::kSndBAllocSlot0, {Allocator(base, object), padded, kTagOwnBlock, 8}));
  if (own == 0) {
    S(base, object + obj::kSize, 0);
    SetStatus(base, status, -3);
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, tx::kMsgFileNoMemory, Code(-3)});
    ctx.r3 = 0;
    return;
  }
  S(base, object + obj::kData, own);
  S(base, object + obj::kOwnCopy, own);
  const int32_t read = int32_t(W(rex::CallVirtual(ctx, base, companion, kReaderRead, {binder, path, own, padded})));
  SetStatus(base, status, read);
  if (read == 0) {
    SetState(base, object, obj::kLoading);
    ctx.r3 = 1;
    return;
  }
  rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, tx::kMsgReadNotStarted});
  CallWithLocalStatus(ctx, base, object, op::kUnloadCopy);
  SetState(base, object, obj::kFailed);
  ctx.r3 = 0;
}
void SndBDataObjectLoadFile(PPCContext& ctx, uint8_t* base) {
  LoadFile(ctx, base, W(ctx.r3), W(ctx.r4), W(ctx.r5), W(ctx.r6));
}
void SndBDataObjectLoadFile2(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = rex::CallGuest(ctx, base, ma::kSndBDataObjectLoadFile, {ctx.r3, ctx.r4, ctx.r5, ctx.r6});
}
void SndBDataObjectLoadFileFromSource(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = W(ctx.r3), source = W(ctx.r4), path = W(ctx.r5), status = W(ctx.r6);
  SetStatus(base, status, 0);
  if (source == 0) {
    SetStatus(base, status, -2);
    rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, tx::kMsgNullSource});
    ctx.r3 = 0;
    return;
  }
  const uint32_t binder = W(rex::CallVirtual(ctx, base, source, kSourceSlotBinder, {ma::kSndBFileDeviceRecord}));
  LoadFile(ctx, base, object, binder, path, status);
}

void SndBDataObjectPoll(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = W(ctx.r3), status = W(ctx.r4);
  SetStatus(base, status, 0);
  if (Field(base, object, obj::kState) == obj::kLoading) {
    const uint32_t companion = Field(base, object, obj::kCompanion);
    const uint32_t v = companion != 0 ? W(rex::CallVirtual(ctx, base, companion, kReaderStatus, {})) : 0;
    if (v > 3) {
      rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, tx::kMsgPollBadStatus});
      SetState(base, object, obj::kFailed);
    } else if (v == 2) {
      ReleaseCompanion(ctx, base, object);
      if (Load(ctx, base, object) == 1) {
        SetState(base, object, obj::kLoaded);
      } else {
        SetStatus(base, status, -1);
        rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, tx::kMsgPollLoadFailed});
        CallWithLocalStatus(ctx, base, object, op::kUnloadCopy);
        SetState(base, object, obj::kFailed);
      }
    } else if (v == 0) {
      SetStatus(base, status, -1);
      rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, tx::kMsgPollIdle, Code(-1)});
      SetState(base, object, obj::kFailed);
    } else if (v == 3) {
      SetState(base, object, obj::kFailed);
    }
  }
  if (Field(base, object, obj::kState) == obj::kFailed) ReleaseCompanion(ctx, base, object);
  ctx.r3 = Field(base, object, obj::kState);
}

// The steps both unloads share: sources and global items of the bank let go, then the tables.
void Unload(PPCContext& ctx, uint8_t* base, uint32_t object) {
  if (int32_t(Field(base, object, obj::kSourceUses)) > 0) {
    rex::CallGuest(ctx, base, ba::kSndBNotify0, {1, tx::kMsgSourcesHold});
    rex::CallGuest(ctx, base, ma::kSndBUnitsReleaseDataSources, {object});
  }
  rex::CallGuest(ctx, base, ma::kSndBDetachMatching, {object});
  UnloadTables(ctx, base, object);
}

void SndBDataObjectUnloadCopy(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = W(ctx.r3), status = W(ctx.r4);
  SetStatus(base, status, 0);
  const uint32_t own = Field(base, object, obj::kOwnCopy);
  if (own == 0) return Refuse(ctx, base, status, tx::kMsgUnloadNoCopy);
  Unload(ctx, base, object);
  rex::CallGuest(ctx, base, ba::kSndBAllocatorFree, {Allocator(base, object), own});
  for (uint32_t f : {obj::kData, obj::kOwnCopy, obj::kSize, obj::kState}) S(base, object + f, 0);
}

void SndBDataObjectUnloadInPlace(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = W(ctx.r3), status = W(ctx.r4);
  SetStatus(base, status, 0);
  if (Field(base, object, obj::kOwnCopy) != 0) return Refuse(ctx, base, status, tx::kMsgUnloadHasCopy);
  Unload(ctx, base, object);
  S(base, object + obj::kData, 0);
  S(base, object + obj::kSize, 0);
}

void DeleteWithSize(PPCContext& ctx, uint8_t* base, uint32_t size) {
  const uint32_t object = W(ctx.r3);
  S(base, object, ma::kSndBDataRootClass);
  if (ctx.r4 & 1) rex::CallGuest(ctx, base, ba::kSndBDelete, {object, size});
  ctx.r3 = object;
}
void SndBDataObjectDelete(PPCContext& ctx, uint8_t* base) { DeleteWithSize(ctx, base, obj::kObjectSize); }
void SndBDeleteBaseObject(PPCContext& ctx, uint8_t* base) { DeleteWithSize(ctx, base, 12); }

// The default companion factory: the file layer's adapter, its operations laid in the bank's order
// (release first, size query, read, stop, status, deleting destructor).
void SndBDataCompanionCreate(PPCContext& ctx, uint8_t* base) {
  const uint32_t reader = W(rex::CallGuest(ctx, base, sound_b_processing::addr::kSndBFileAdapterCreate, {ctx.r3}));
  if (reader != 0) S(base, reader, ma::kSndBDataCompanionClass);
  ctx.r3 = reader;
}

// ---- file binding and use counts ----

int32_t SetName(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t path, uint32_t status) {
  SetStatus(base, status, 0);
  if (path == 0) path = ma::kDefaultPath;
  uint32_t n = 0;
  while (n < obj::kPathSize && rex::Load8(base, path + n) != 0) ++n;
  if (n > obj::kPathSize - 1) {
    SetStatus(base, status, -1);
    rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, tx::kMsgPathTooLong});
    return -1;
  }
  CopyText(base, object + obj::kPath, path, n, obj::kPathSize);
  rex::Store8(base, object + obj::kPath + obj::kPathSize - 1, 0);
  return 0;
}
void SndBDataObjectSetName(PPCContext& ctx, uint8_t* base) { SetName(ctx, base, W(ctx.r3), W(ctx.r4), W(ctx.r5)); }
void SndBDataObjectSetSource(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = W(ctx.r3), source = W(ctx.r4);
  if (SetName(ctx, base, object, W(ctx.r5), W(ctx.r6)) != 0) return;
  S(base, object + obj::kSource, source);
  S(base, object + obj::kBinder, W(rex::CallVirtual(ctx, base, source, kSourceSlotBinder, {ma::kSndBFileDeviceRecord})));
}
void SndBDataObjectSetBinder(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = W(ctx.r3), binder = W(ctx.r4);
  if (SetName(ctx, base, object, W(ctx.r5), W(ctx.r6)) == 0) S(base, object + obj::kBinder, binder);
}
void GetWithPath(PPCContext& ctx, uint8_t* base, uint32_t field) {
  const uint32_t object = W(ctx.r3), path_out = W(ctx.r4);
  SetStatus(base, W(ctx.r5), 0);
  if (path_out != 0) S(base, path_out, object + obj::kPath);
  ctx.r3 = Field(base, object, field);
}
void SndBDataObjectGetSource(PPCContext& ctx, uint8_t* base) { GetWithPath(ctx, base, obj::kSource); }
void SndBDataObjectGetBinder(PPCContext& ctx, uint8_t* base) { GetWithPath(ctx, base, obj::kBinder); }
void SndBDataObjectAddSourceUse(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = W(ctx.r3);
  S(base, object + obj::kSourceUses, Field(base, object, obj::kSourceUses) + 1);
}
void SndBDataObjectDropSourceUse(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = W(ctx.r3);
  const uint32_t n = Field(base, object, obj::kSourceUses) - 1;
  S(base, object + obj::kSourceUses, n);
  ctx.r3 = uint64_t(int64_t(int32_t(n)));
}

}  // namespace

REX_GUEST_FUNCTION(ma::kSndBCreateDataObject, SndBCreateDataObject)
REX_GUEST_FUNCTION(ma::kSndBCreateDataObject2, SndBCreateDataObject2)
REX_GUEST_FUNCTION(ma::kSndBDataObjectSetData, SndBDataObjectSetData)
REX_GUEST_FUNCTION(ma::kSndBDataObjectSetDataCopy, SndBDataObjectSetDataCopy)
REX_GUEST_FUNCTION(ma::kSndBDataObjectRelease, SndBDataObjectRelease)
REX_GUEST_FUNCTION(ma::kSndBDataObjectEntryCount, SndBDataObjectEntryCount)
REX_GUEST_FUNCTION(ma::kSndBDataObjectElementCount, SndBDataObjectElementCount)
REX_GUEST_FUNCTION(ma::kSndBCreateDirectoryTable, SndBCreateDirectoryTable)
REX_GUEST_FUNCTION(ma::kSndBCreateEntryTable, SndBCreateEntryTable)
REX_GUEST_FUNCTION(ma::kSndBCreateParamTable, SndBCreateParamTable)
REX_GUEST_FUNCTION(ma::kSndBCreateBlockTable, SndBCreateBlockTable)
REX_GUEST_FUNCTION(ma::kSndBCreateElementTable, SndBCreateElementTable)
REX_GUEST_FUNCTION(ma::kSndBCreateNamedValueTable, SndBCreateNamedValueTable)
REX_GUEST_FUNCTION(ma::kSndBDataObjectUnloadTables, SndBDataObjectUnloadTables)
REX_GUEST_FUNCTION(ma::kSndBDataObjectLoad, SndBDataObjectLoad)
REX_GUEST_FUNCTION(ma::kSndBDataObjectMeasure, SndBDataObjectMeasure)
REX_GUEST_FUNCTION(ma::kSndBDataObjectLoadInPlace, SndBDataObjectLoadInPlace)
REX_GUEST_FUNCTION(ma::kSndBDataObjectLoadCopy, SndBDataObjectLoadCopy)
REX_GUEST_FUNCTION(ma::kSndBDataObjectLoadFile, SndBDataObjectLoadFile)
REX_GUEST_FUNCTION(ma::kSndBDataObjectLoadFile2, SndBDataObjectLoadFile2)
REX_GUEST_FUNCTION(ma::kSndBDataObjectLoadFileFromSource, SndBDataObjectLoadFileFromSource)
REX_GUEST_FUNCTION(ma::kSndBDataObjectPoll, SndBDataObjectPoll)
REX_GUEST_FUNCTION(ma::kSndBDataObjectUnloadCopy, SndBDataObjectUnloadCopy)
REX_GUEST_FUNCTION(ma::kSndBDataObjectUnloadInPlace, SndBDataObjectUnloadInPlace)
REX_GUEST_FUNCTION(ma::kSndBDataObjectDelete, SndBDataObjectDelete)
REX_GUEST_FUNCTION(ma::kSndBDeleteBaseObject, SndBDeleteBaseObject)
REX_GUEST_FUNCTION(ma::kSndBDataCompanionCreate, SndBDataCompanionCreate)
REX_GUEST_FUNCTION(ma::kSndBDataObjectSetName, SndBDataObjectSetName)
REX_GUEST_FUNCTION(ma::kSndBDataObjectSetSource, SndBDataObjectSetSource)
REX_GUEST_FUNCTION(ma::kSndBDataObjectSetBinder, SndBDataObjectSetBinder)
REX_GUEST_FUNCTION(ma::kSndBDataObjectGetSource, SndBDataObjectGetSource)
REX_GUEST_FUNCTION(ma::kSndBDataObjectGetBinder, SndBDataObjectGetBinder)
REX_GUEST_FUNCTION(ma::kSndBDataObjectAddSourceUse, SndBDataObjectAddSourceUse)
REX_GUEST_FUNCTION(ma::kSndBDataObjectDropSourceUse, SndBDataObjectDropSourceUse)

}  // namespace game::audio_b_modules::data
