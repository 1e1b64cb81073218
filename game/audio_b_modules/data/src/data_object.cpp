// The sound-data object: creation and release, the bank loader and its table creators, loads in
// place, by copy and from a file (read in the file layer's worker, finished by polling on the
// caller's thread), the unloads, the file binding and the source-use count.
#include <cstring>

#include "common.h"
#include "game/audio_b_base/layouts.h"
#include "game/sound_b_processing/addresses.h"

namespace game::audio_b_modules::data {
namespace {

// Allocation tags, 32 bytes apart.
constexpr uint32_t Tag(uint32_t n) { return bm::kDataTags + 32 * n; }
// The numbers follow the order in which the image data lays the tag texts, so kTagElements points
// 256 bytes past the first. The table creators use Tag(2) to Tag(7) directly.
constexpr uint32_t kTagObject = Tag(0), kTagOwnBlock = Tag(1), kTagElements = Tag(8);
// A file of 2^31 bytes or more is refused.
constexpr int64_t kMaxFileSize = int64_t(1) << 31;
// The source's operation that yields the binder.
constexpr uint32_t kSourceSlotBinder = 1;
// The file reader's operations in the bank's order.
constexpr uint32_t kReaderRelease = 0, kReaderSize = 1, kReaderRead = 2, kReaderStatus = 4;

// Goes to guest memory on each call and caches nothing, so a field read after a guest call shows
// what that call stored.
uint32_t Field(const uint8_t* base, uint32_t object, uint32_t field) { return L(base, object + field); }
uint32_t Allocator(const uint8_t* base, uint32_t object) { return Field(base, object, data_object::kAllocator); }
void SetState(uint8_t* base, uint32_t object, uint32_t state) { S(base, object + data_object::kState, state); }

// Runs a table operation of the object with a status word of its own.
void CallWithLocalStatus(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t slot) {
  // The word has to lie in guest memory because the callee takes its address. The unloads reset
  // the status they are given to 0, so the failure paths use this scratch word: with the caller's
  // own, the -1 already reported would be wiped.
  rex::GuestStackFrame frame(ctx, base, 4);
  const uint32_t status = frame.Local();
  S(base, status, 0);
  rex::CallVirtual(ctx, base, object, slot, {status});
}

// Does nothing without a companion, so paths that cannot tell whether one is held may call it
// freely.
void ReleaseCompanion(PPCContext& ctx, uint8_t* base, uint32_t object) {
  if (const uint32_t c = Field(base, object, data_object::kCompanion); c != 0) {
    // The field is cleared before the call, so code reached from the reader's release does not
    // find a companion that is going away.
    S(base, object + data_object::kCompanion, 0);
    rex::CallVirtual(ctx, base, c, kReaderRelease, {});
  }
}

// ---- creation, set data, release, counts ----

void SndBCreateDataObject(PPCContext& ctx, uint8_t* base) {
  // The arguments are copied out first because the guest calls below run on the same register
  // context.
  const uint32_t allocator = W(ctx.r3), status = W(ctx.r4);
  SetStatus(base, status, 0);
  // Checked at creation although the factory is used by file loads alone, so without it an object
  // meant for banks in memory is refused too.
  if (L(base, bm::kSndBCompanionFactory) == 0) {
    rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, bm::data_text::kMsgNoFactory});
    SetStatus(base, status, -1);
    ctx.r3 = 0;
    return;
  }
  const uint32_t object = W(rex::CallGuest(ctx, base, ba::kSndBNewMode1, {data_object::kObjectSize, allocator, kTagObject, 4}));
  if (object == 0) {
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, bm::data_text::kMsgObjectNoMemory, Code(-3)});
    SetStatus(base, status, -3);
    ctx.r3 = 0;
    return;
  }
  S(base, object + data_object::kClass, bm::kSndBDataObjectClass);
  S(base, object + data_object::kAllocator, allocator);
  // Clears the 15 words from offset 8 to 64. The path after them gets just its first byte set,
  // which makes it an empty string, and the four words behind the path follow. With class and
  // allocator stored above, the tail of the path buffer is what stays unset.
  for (uint32_t f = data_object::kTag; f <= data_object::kBinder; f += 4) S(base, object + f, 0);
  rex::Store8(base, object + data_object::kPath, 0);
  for (uint32_t f : {data_object::kCompanion, data_object::kState, data_object::kSourceUses, data_object::kUnitUses}) S(base, object + f, 0);
  ctx.r3 = object;
}

// Goes through the guest address, so it runs whatever function is registered there.
void SndBCreateDataObject2(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = rex::CallGuest(ctx, base, bm::kSndBCreateDataObject, {ctx.r3, ctx.r4});
}

// Takes one argument more than the loads it leads to: r4 is kept as the object's tag, and r5 to r7
// move down to become data, size and status. The tag is stored before the load runs, so it remains
// even when the load is refused.
void SetDataThrough(PPCContext& ctx, uint8_t* base, uint32_t slot) {
  const uint32_t object = W(ctx.r3);
  S(base, object + data_object::kTag, W(ctx.r4));
  ctx.r3 = rex::CallVirtual(ctx, base, object, slot, {ctx.r5, ctx.r6, ctx.r7});
}
void SndBDataObjectSetData(PPCContext& ctx, uint8_t* base) { SetDataThrough(ctx, base, data_object_op::kLoadInPlace); }
void SndBDataObjectSetDataCopy(PPCContext& ctx, uint8_t* base) { SetDataThrough(ctx, base, data_object_op::kLoadCopy); }

void SndBDataObjectRelease(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = W(ctx.r3), status = W(ctx.r4);
  SetStatus(base, status, 0);
  // Each unload refuses an object of the other kind, hence the choice here. An object without a
  // bank takes the in-place way, which accepts it and clears fields that are already 0.
  const uint32_t slot = Field(base, object, data_object::kOwnCopy) == 0 ? data_object_op::kUnloadInPlace : data_object_op::kUnloadCopy;
  rex::CallVirtual(ctx, base, object, slot, {status});
  ReleaseCompanion(ctx, base, object);
  // The 1 asks the delete to free the memory as well, so the object must not be touched after this
  // call.
  rex::CallVirtual(ctx, base, object, data_object_op::kDelete, {1});
}

void SndBDataObjectEntryCount(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = W(ctx.r3);
  SetStatus(base, W(ctx.r4), 0);
  // Without a bank, or with a bank that has no entry section, there is no wrapper and the answer
  // is 0. The status word does not tell the two apart.
  const uint32_t entries = Field(base, object, data_object::kEntries);
  ctx.r3 = entries != 0 ? L(base, entries + table_wrapper::kRows) : 0;
}

void SndBDataObjectElementCount(PPCContext& ctx, uint8_t* base) {
  SetStatus(base, W(ctx.r4), 0);
  // This is the object's own count, not the element table's row count. The loader sets it once the
  // pointer array stands, and the unload puts it back to 0.
  ctx.r3 = Field(base, W(ctx.r3), data_object::kElementCount);
}

// ---- table creators ----

uint32_t CreateTable(PPCContext& ctx, uint8_t* base, uint32_t tag, uint32_t message, bool index) {
  // The registers still hold what the creator was called with, which is why the creators pass just
  // the tag, the message and the index flag. Read them before the first guest call.
  const uint32_t allocator = W(ctx.r3), data = W(ctx.r4), size = W(ctx.r5);
  const uint32_t w = W(rex::CallGuest(ctx, base, ba::kSndBNew, {table_wrapper::kSize, allocator, 2, tag, 4}));
  if (w == 0) {
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, message, Code(-3)});
    return 0;
  }
  // The class must be in place before the open, which is found through it. Handle and row count
  // start at 0 so that a wrapper whose open fails does not carry leftover heap contents.
  S(base, w + table_wrapper::kClass, bm::kSndBTableWrapperClass);
  S(base, w + table_wrapper::kHandle, 0);
  S(base, w + table_wrapper::kRows, 0);
  if (W(rex::CallVirtual(ctx, base, w, table_wrapper::kSlotOpen, {allocator, data, size})) == 0) {
    // With no table open, deleting the wrapper is enough here, unlike after a failed index below.
    rex::CallVirtual(ctx, base, w, table_wrapper::kSlotDelete, {1});
    return 0;
  }
  // A failed index leaves the table open: release closes it with the wrapper.
  if (index && W(rex::CallGuest(ctx, base, ba::kSndBUtfBuildSortedIndex, {L(base, w + table_wrapper::kHandle), 0, 0})) == 0) {
    rex::CallVirtual(ctx, base, w, table_wrapper::kSlotRelease, {});
    return 0;
  }
  return w;
}
void SndBCreateDirectoryTable(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = CreateTable(ctx, base, Tag(2), bm::data_text::kMsgDirectoryNoMemory, false);
}
// The index is built for the entry, parameter and block tables; the directory, element and
// named-value tables go without it. A failed index counts as a failed table.
void SndBCreateEntryTable(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = CreateTable(ctx, base, Tag(3), bm::data_text::kMsgEntriesNoMemory, true);
}
void SndBCreateParamTable(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = CreateTable(ctx, base, Tag(4), bm::data_text::kMsgParamsNoMemory, true);
}
void SndBCreateBlockTable(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = CreateTable(ctx, base, Tag(5), bm::data_text::kMsgBlocksNoMemory, true);
}
void SndBCreateElementTable(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = CreateTable(ctx, base, Tag(6), bm::data_text::kMsgElementTableNoMemory, false);
}
void SndBCreateNamedValueTable(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = CreateTable(ctx, base, Tag(7), bm::data_text::kMsgNamedValuesNoMemory, false);
}

// ---- loader ----

void UnloadTables(PPCContext& ctx, uint8_t* base, uint32_t object) {
  // The comparison is signed, so a count that has dropped to 0xFFFFFFFF reads as -1 and means no
  // holders. Units let go first, while the elements and tables they may use still exist.
  if (int32_t(Field(base, object, data_object::kUnitUses)) > 0) {
    rex::CallGuest(ctx, base, ba::kSndBNotify0, {1, bm::data_text::kMsgUnitsHold});
    rex::CallGuest(ctx, base, bm::kSndBUnitsReleaseSlotItem, {object});
  }
  if (const uint32_t array = Field(base, object, data_object::kElements); array != 0) {
    for (uint32_t i = 0; i < Field(base, object, data_object::kElementCount); ++i) {
      const uint32_t e = L(base, array + 4 * i);
      // Empty places come from a load that stopped midway. If the fourth of five elements failed,
      // places 0 to 2 are released and 3 and 4 are passed over.
      if (e == 0) continue;
      rex::CallVirtual(ctx, base, e, element::kSlotRelease, {});
      S(base, array + 4 * i, 0);
    }
    // The elements own nothing of the array itself; it goes back to the allocator it came from,
    // and clearing the field makes a second unload harmless.
    rex::CallGuest(ctx, base, ba::kSndBAllocatorFree, {Allocator(base, object), array});
    S(base, object + data_object::kElements, 0);
  }
  S(base, object + data_object::kElementCount, 0);
  // The elements are gone by now and the directory goes last. Clearing its field is what lets a
  // later load run, since the loader takes a non-zero directory as a bank already loaded.
  for (uint32_t f : {data_object::kElementTable, data_object::kNamedValues, data_object::kBlocks, data_object::kParams, data_object::kEntries, data_object::kDirectory}) {
    if (const uint32_t w = Field(base, object, f); w != 0) {
      rex::CallVirtual(ctx, base, w, table_wrapper::kSlotRelease, {});
      S(base, object + f, 0);
    }
  }
}
void SndBDataObjectUnloadTables(PPCContext& ctx, uint8_t* base) { UnloadTables(ctx, base, W(ctx.r3)); }

// One row of the loader's plan: the offset in the data object that receives the table, the guest
// address of its creator, and the message for a creator that returns 0.
struct Section {
  uint32_t field, creator, failed;
};
// In the loader's order; the section names stand in the same order, 32 bytes apart.
constexpr Section kSections[] = {
    {data_object::kEntries, bm::kSndBCreateEntryTable, bm::data_text::kMsgEntriesFailed},
    {data_object::kParams, bm::kSndBCreateParamTable, bm::data_text::kMsgParamsFailed},
    {data_object::kBlocks, bm::kSndBCreateBlockTable, bm::data_text::kMsgBlocksFailed},
    {data_object::kNamedValues, bm::kSndBCreateNamedValueTable, bm::data_text::kMsgNamedValuesFailed},
    {data_object::kElementTable, bm::kSndBCreateElementTable, bm::data_text::kMsgElementTableFailed},
};

// Fails the load: its notice, then everything made so far goes.
uint32_t LoadFailed(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t message) {
  // A message of 0 means the cause has been reported already, as after a failed allocation.
  if (message != 0) rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, message});
  // Removes tables and elements but leaves the data address, size and copy fields, so the caller
  // still has to run the matching unload.
  UnloadTables(ctx, base, object);
  return 0;
}

// Expects the data address and size to be stored in the object. It opens the directory over the
// whole bank, then a table for each section the directory names, then makes one element per row of
// the element table. It answers 1 or 0 and leaves the load state to its callers.
uint32_t Load(PPCContext& ctx, uint8_t* base, uint32_t object) {
  if (Field(base, object, data_object::kDirectory) != 0) {
    rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, bm::data_text::kMsgAlreadyLoaded});
    return 0;
  }
  const uint32_t allocator = Allocator(base, object), data = Field(base, object, data_object::kData),
                 size = Field(base, object, data_object::kSize);
  const uint32_t directory = W(rex::CallGuest(ctx, base, bm::kSndBCreateDirectoryTable, {allocator, data, size}));
  // Stored before the test; on failure this writes 0 over 0, so there is nothing to undo and the
  // plain return is enough.
  S(base, object + data_object::kDirectory, directory);
  if (directory == 0) {
    rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, bm::data_text::kMsgNoDirectory});
    return 0;
  }
  {
    // The block ends this stack frame before the one for the element records is taken.
    rex::GuestStackFrame frame(ctx, base, dir_entry::kSize);
    const uint32_t row = frame.Local();
    for (uint32_t i = 0; i < 5; ++i) {
      const Section& s = kSections[i];
      // Cleared on each round so that the address and size of the previous section cannot be taken
      // for this one's.
      rex::FillGuest(base, row, 0, dir_entry::kSize);
      // A missing section is no error: its field stays 0, and the entry count, for one, then
      // answers 0.
      if (W(rex::CallGuest(ctx, base, bm::kSndBFindDirEntry, {directory, bm::kSectionNames + 32 * i, row})) != 1) continue;
      const uint32_t at = L(base, row + dir_entry::kData), length = L(base, row + dir_entry::kDataSize);
      // The directory row gives a guest address, not an offset. With a bank at 0x1000 of size
      // 0x200, a section at 0x1100 may be 0x100 long but not 0x101. The sum is taken in 64 bits: a
      // length of 0xFFFFFFFF would wrap to 0x10FF in 32 bits and pass.
      if (at < data || uint64_t(at) + length > uint64_t(data) + size) return LoadFailed(ctx, base, object, bm::data_text::kMsgSectionOutside);
      const uint32_t table = W(rex::CallGuest(ctx, base, s.creator, {allocator, at, length}));
      if (table == 0) return LoadFailed(ctx, base, object, s.failed);
      // Stored as soon as it is made, so a failure at a later section releases this table too.
      S(base, object + s.field, table);
    }
  }
  const uint32_t elements = Field(base, object, data_object::kElementTable);
  // A bank without elements is complete at this point, and the array stays null with a count of 0.
  if (elements == 0) return 1;
  const uint32_t count = L(base, elements + table_wrapper::kRows);
  if (count == 0) return 1;
  // The array takes four bytes a row: 0x3FFFFFFF rows need 0xFFFFFFFC bytes, while 0x40000000
  // would wrap to a size of 0.
  if (count > 0x3FFFFFFFu) return LoadFailed(ctx, base, object, bm::data_text::kMsgElementsNoMemory);
  const uint32_t array = W(rex::CallGuest(ctx, base, ba::kSndBAllocByMode, {allocator, 4 * count, kTagElements, 4, 2}));
  if (array == 0) {
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, bm::data_text::kMsgElementsNoMemory, Code(-3)});
    return LoadFailed(ctx, base, object, 0);
  }
  // The unload walks the full count, so the places must read as empty before the array is hung
  // into the object below. That in turn happens before the first element is made, so a failure
  // midway frees what exists.
  for (uint32_t i = 0; i < count; ++i) S(base, array + 4 * i, 0);
  S(base, object + data_object::kElements, array);
  S(base, object + data_object::kElementCount, count);
  rex::GuestStackFrame frame(ctx, base, element_record::kSize);
  const uint32_t record = frame.Local();
  for (uint32_t i = 0; i < count; ++i) {
    // Fields the reader may leave alone must not keep the previous row's values.
    rex::FillGuest(base, record, 0, element_record::kSize);
    rex::CallGuest(ctx, base, bm::kSndBReadElementRecord, {elements, i, record});
    if (L(base, record + element_record::kCode) != 0) return LoadFailed(ctx, base, object, bm::data_text::kMsgElementCode);
    const uint32_t e = W(rex::CallGuest(ctx, base, bm::kSndBCreateElement, {allocator, record}));
    if (e == 0) return LoadFailed(ctx, base, object, bm::data_text::kMsgElementCreate);
    // From here the object holds the element, and UnloadTables is what releases it.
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
    rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, bm::data_text::kMsgMeasureFailed});
    ctx.r3 = 0;
    return;
  }
  // Taken before the close, which ends the table's use, and kept in a local because the close runs
  // on the same registers.
  const uint32_t length = W(rex::CallGuest(ctx, base, ba::kSndBUtfTotalSize, {table}));
  rex::CallGuest(ctx, base, ba::kSndBUtfClose, {table});
  ctx.r3 = length;
}

// Refuses with -1 and one notice.
void Refuse(PPCContext& ctx, uint8_t* base, uint32_t status, uint32_t message) {
  SetStatus(base, status, -1);
  rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, message});
  // Set last, as the notice call above may leave another value in r3. Methods that clean up after
  // a refusal set it once more for the same reason.
  ctx.r3 = 0;
}

// The object uses the caller's bytes without copying them, so they must stay in place and
// unchanged until the unload. The copy field stays 0, which marks the memory as not the object's
// to free.
void SndBDataObjectLoadInPlace(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = W(ctx.r3), data = W(ctx.r4), size = W(ctx.r5), status = W(ctx.r6);
  SetStatus(base, status, 0);
  if (Field(base, object, data_object::kOwnCopy) != 0) return Refuse(ctx, base, status, bm::data_text::kMsgInPlaceOverCopy);
  if (Field(base, object, data_object::kData) != 0) return Refuse(ctx, base, status, bm::data_text::kMsgInPlaceOverData);
  // The loader reads its range from these two fields, so they have to be set first.
  S(base, object + data_object::kData, data);
  S(base, object + data_object::kSize, size);
  if (Load(ctx, base, object) == 1) {
    ctx.r3 = 1;
    return;
  }
  // The caller's status gets its -1 here; the unload that follows works on its own status word and
  // clears data and size, so the object can be loaded again.
  Refuse(ctx, base, status, bm::data_text::kMsgInPlaceFailed);
  CallWithLocalStatus(ctx, base, object, data_object_op::kUnloadInPlace);
  ctx.r3 = 0;
}

void SndBDataObjectLoadCopy(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = W(ctx.r3), data = W(ctx.r4), size = W(ctx.r5), status = W(ctx.r6);
  SetStatus(base, status, 0);
  // During a file load the copy field holds the buffer being read into, so this test must come
  // before the unload on the next line.
  if (Field(base, object, data_object::kState) == data_object::kLoading) return Refuse(ctx, base, status, bm::data_text::kMsgCopyWhileLoading);
  // The old bank goes before the new one is looked at: if the new one is refused further down, the
  // object ends up empty and not with its former bank.
  if (Field(base, object, data_object::kOwnCopy) != 0) CallWithLocalStatus(ctx, base, object, data_object_op::kUnloadCopy);
  // A copy has been unloaded by now, which clears the data field, so a non-zero address here can
  // only be a bank attached in place.
  if (Field(base, object, data_object::kData) != 0) return Refuse(ctx, base, status, bm::data_text::kMsgCopyOverInPlace);
  // The table's own length decides what is copied; it must lie inside the bytes the caller gave.
  if (size < audio_b_base::utf::kPrefixSize || uint64_t(rex::Load32(base, data + 4)) + audio_b_base::utf::kPrefixSize > size) {
    // The length test stands first in the condition, so the word at data + 4 is read only when the
    // prefix is there. The sum is 64-bit, so a huge length word cannot wrap to a small one.
    return Refuse(ctx, base, status, bm::data_text::kMsgCopyTooLong);
  }
  const uint32_t length = W(rex::CallGuest(ctx, base, bm::kSndBDataObjectMeasure, {object, data, size}));
  if (length == 0) return Refuse(ctx, base, status, bm::data_text::kMsgCopyNoMeasure);
  const uint32_t own = W(rex::CallGuest(ctx, base, ba::kSndBAllocSlot0, {Allocator(base, object), length, kTagOwnBlock, 8}));
  if (own == 0) {
    // A failed allocation answers -3 instead of the -1 that Refuse stores. The object is still
    // empty here and needs no unload.
    SetStatus(base, status, -3);
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, bm::data_text::kMsgCopyNoMemory, Code(-3)});
    ctx.r3 = 0;
    return;
  }
  // The table's own length counts, not the caller's size, so bytes behind the table are neither
  // copied nor searched.
  S(base, object + data_object::kSize, length);
  if (length != 0) std::memmove(rex::HostPtr(base, own), rex::HostPtr(base, data), length);
  S(base, object + data_object::kData, own);
  // The same address goes to two fields with different roles: the data field is what the loader
  // reads, the copy field says the object must free it. It has to be set before the load, because
  // the unload after a failure refuses an object without it.
  S(base, object + data_object::kOwnCopy, own);
  if (Load(ctx, base, object) == 1) {
    // Set on success alone; on failure the unload below brings the state back to 0.
    SetState(base, object, data_object::kLoaded);
    ctx.r3 = 1;
    return;
  }
  Refuse(ctx, base, status, bm::data_text::kMsgCopyFailed);
  CallWithLocalStatus(ctx, base, object, data_object_op::kUnloadCopy);
  ctx.r3 = 0;
}

// A running load is refused before anything changes; a companion still held from an earlier load
// is released before the new one is made; a read that does not start ends in state 3.
void LoadFile(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t binder, uint32_t path, uint32_t status) {
  SetStatus(base, status, 0);
  if (Field(base, object, data_object::kState) == data_object::kLoading) return Refuse(ctx, base, status, bm::data_text::kMsgFileWhileLoading);
  if (Field(base, object, data_object::kOwnCopy) != 0) CallWithLocalStatus(ctx, base, object, data_object_op::kUnloadCopy);
  if (Field(base, object, data_object::kData) != 0) return Refuse(ctx, base, status, bm::data_text::kMsgFileOverInPlace);
  ReleaseCompanion(ctx, base, object);
  rex::GuestStackFrame frame(ctx, base, 16);
  // Two things share the 16 bytes: the factory's record with the allocator and a 2 in its first
  // two words, and a 64-bit file size at offset 8.
  const uint32_t record = frame.Local(), size_word = frame.Local(8);
  S(base, record, Allocator(base, object));
  S(base, record + 4, 2);
  const uint32_t companion = W(rex::CallGuest(ctx, base, L(base, bm::kSndBCompanionFactory), {record, L(base, bm::kSndBCompanionWord)}));
  S(base, object + data_object::kCompanion, companion);
  if (companion == 0) {
    Refuse(ctx, base, status, bm::data_text::kMsgNoCompanion);
    SetState(base, object, data_object::kFailed);
    return;
  }
  // Starting from 0 means that a reader which stores no size is caught by the check below as an
  // empty file.
  rex::Store64(base, size_word, 0);
  const int32_t code = int32_t(W(rex::CallVirtual(ctx, base, companion, kReaderSize, {binder, path, size_word})));
  SetStatus(base, status, code);
  const int64_t size = int64_t(rex::Load64(base, size_word));
  // Sizes from 1 to 2147483647 pass. The test runs on the 64-bit value, before the narrowing to 32
  // bits further down.
  if (code != 0 || size <= 0 || size >= kMaxFileSize) {
    if (code == 0 && size >= kMaxFileSize) rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, bm::data_text::kMsgFileTooLarge});
    // Replaces the reader's own code stored above, so a caller sees -1 for each cause of this
    // failure.
    SetStatus(base, status, -1);
    // The companion stays attached; the next poll sees the failed state and releases it, as would
    // a new file load.
    SetState(base, object, data_object::kFailed);
    ctx.r3 = 0;
    return;
  }
  // Rounds up to a multiple of 8: 13 becomes 16 and 16 stays 16. The largest accepted size gives
  // 2147483648, which still fits the unsigned word. The object's size field keeps the unrounded
  // length, so the padding is not taken as part of the bank.
  const uint32_t padded = (uint32_t(size) + 7) & ~7u;
  S(base, object + data_object::kSize, uint32_t(size));
  const uint32_t own = W(rex::CallGuest(ctx, base, ba::kSndBAllocSlot0, {Allocator(base, object), padded, kTagOwnBlock, 8}));
  if (own == 0) {
    // The size was stored ahead of the allocation and has to go back, as no data belongs to it.
    S(base, object + data_object::kSize, 0);
    SetStatus(base, status, -3);
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, bm::data_text::kMsgFileNoMemory, Code(-3)});
    ctx.r3 = 0;
    return;
  }
  S(base, object + data_object::kData, own);
  // The object holds the buffer before the read starts, so the failure path below can free it
  // through the ordinary unload.
  S(base, object + data_object::kOwnCopy, own);
  const int32_t read = int32_t(W(rex::CallVirtual(ctx, base, companion, kReaderRead, {binder, path, own, padded})));
  SetStatus(base, status, read);
  if (read == 0) {
    // The answer 1 means that the read has started, not that the bank is usable. The tables are
    // built when a later poll finds the read finished.
    SetState(base, object, data_object::kLoading);
    ctx.r3 = 1;
    return;
  }
  rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, bm::data_text::kMsgReadNotStarted});
  // The unload resets the state to 0, so the failed state must be set after it.
  CallWithLocalStatus(ctx, base, object, data_object_op::kUnloadCopy);
  SetState(base, object, data_object::kFailed);
  ctx.r3 = 0;
}
void SndBDataObjectLoadFile(PPCContext& ctx, uint8_t* base) {
  LoadFile(ctx, base, W(ctx.r3), W(ctx.r4), W(ctx.r5), W(ctx.r6));
}
void SndBDataObjectLoadFile2(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = rex::CallGuest(ctx, base, bm::kSndBDataObjectLoadFile, {ctx.r3, ctx.r4, ctx.r5, ctx.r6});
}
void SndBDataObjectLoadFileFromSource(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = W(ctx.r3), source = W(ctx.r4), path = W(ctx.r5), status = W(ctx.r6);
  SetStatus(base, status, 0);
  if (source == 0) {
    SetStatus(base, status, -2);
    rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, bm::data_text::kMsgNullSource});
    ctx.r3 = 0;
    return;
  }
  // The binder comes from the source passed in, not from the one bound to the object, and neither
  // of the object's binding fields changes.
  const uint32_t binder = W(rex::CallVirtual(ctx, base, source, kSourceSlotBinder, {bm::kSndBFileDeviceRecord}));
  LoadFile(ctx, base, object, binder, path, status);
}

// Has to be called repeatedly after a file load has started, since it is what moves the state from
// loading to loaded or failed. In other states it asks the reader nothing. The returned state
// tells failure; the status word turns -1 just for an idle reader or a bank that does not load.
void SndBDataObjectPoll(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = W(ctx.r3), status = W(ctx.r4);
  SetStatus(base, status, 0);
  if (Field(base, object, data_object::kState) == data_object::kLoading) {
    const uint32_t companion = Field(base, object, data_object::kCompanion);
    const uint32_t v = companion != 0 ? W(rex::CallVirtual(ctx, base, companion, kReaderStatus, {})) : 0;
    // A reader status of 1 matches no branch below: the read is still going, the state stays as it
    // is and the caller gets 1 back.
    if (v > 3) {
      rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, bm::data_text::kMsgPollBadStatus});
      SetState(base, object, data_object::kFailed);
    } else if (v == 2) {
      // The read is over and the bytes lie in the object's buffer, so the reader is not needed for
      // the load.
      ReleaseCompanion(ctx, base, object);
      if (Load(ctx, base, object) == 1) {
        SetState(base, object, data_object::kLoaded);
      } else {
        SetStatus(base, status, -1);
        rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, bm::data_text::kMsgPollLoadFailed});
        // Frees the buffer and resets the state to 0, which is why the failed state comes after
        // it.
        CallWithLocalStatus(ctx, base, object, data_object_op::kUnloadCopy);
        SetState(base, object, data_object::kFailed);
      }
    } else if (v == 0) {
      SetStatus(base, status, -1);
      rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, bm::data_text::kMsgPollIdle, Code(-1)});
      SetState(base, object, data_object::kFailed);
    } else if (v == 3) {
      // The buffer stays with the object; the next load by copy or from a file, or the release,
      // unloads it.
      SetState(base, object, data_object::kFailed);
    }
  }
  // Also catches a state that was failed before this call, such as a file whose size query failed,
  // so the reader left from that attempt goes here.
  if (Field(base, object, data_object::kState) == data_object::kFailed) ReleaseCompanion(ctx, base, object);
  ctx.r3 = Field(base, object, data_object::kState);
}

// The steps both unloads share: sources and global items of the bank let go, then the tables.
void Unload(PPCContext& ctx, uint8_t* base, uint32_t object) {
  // Signed like the unit count: 0 and below mean that no source is in use.
  if (int32_t(Field(base, object, data_object::kSourceUses)) > 0) {
    rex::CallGuest(ctx, base, ba::kSndBNotify0, {1, bm::data_text::kMsgSourcesHold});
    rex::CallGuest(ctx, base, bm::kSndBUnitsReleaseDataSources, {object});
  }
  // Runs whatever the use counts say, and before the tables go, so that what is detached does not
  // outlast the bank's tables.
  rex::CallGuest(ctx, base, bm::kSndBDetachMatching, {object});
  UnloadTables(ctx, base, object);
}

void SndBDataObjectUnloadCopy(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = W(ctx.r3), status = W(ctx.r4);
  SetStatus(base, status, 0);
  const uint32_t own = Field(base, object, data_object::kOwnCopy);
  if (own == 0) return Refuse(ctx, base, status, bm::data_text::kMsgUnloadNoCopy);
  Unload(ctx, base, object);
  // Comes after the shared steps because the tables were opened over these bytes and the elements
  // were made from them.
  rex::CallGuest(ctx, base, ba::kSndBAllocatorFree, {Allocator(base, object), own});
  // Resetting the state along with the addresses turns the object back into an empty one, and
  // callers that want it to read as failed set that afterwards.
  for (uint32_t f : {data_object::kData, data_object::kOwnCopy, data_object::kSize, data_object::kState}) S(base, object + f, 0);
}

void SndBDataObjectUnloadInPlace(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = W(ctx.r3), status = W(ctx.r4);
  SetStatus(base, status, 0);
  // Going on would clear the data field while the copy field still named the buffer, so a copy has
  // to take the other unload.
  if (Field(base, object, data_object::kOwnCopy) != 0) return Refuse(ctx, base, status, bm::data_text::kMsgUnloadHasCopy);
  Unload(ctx, base, object);
  // The bytes are just forgotten, not freed, since they belong to the caller.
  S(base, object + data_object::kData, 0);
  S(base, object + data_object::kSize, 0);
}

// Bit 0 of r4 decides whether the memory is freed. With it clear, the caller keeps the memory, now
// marked with the root class. The size must be that of the object: 340 bytes for the data object,
// 12 for the base.
void DeleteWithSize(PPCContext& ctx, uint8_t* base, uint32_t size) {
  const uint32_t object = W(ctx.r3);
  S(base, object, bm::kSndBDataRootClass);
  if (ctx.r4 & 1) rex::CallGuest(ctx, base, ba::kSndBDelete, {object, size});
  // The old address is returned as a plain value even when the memory has just been freed.
  ctx.r3 = object;
}
void SndBDataObjectDelete(PPCContext& ctx, uint8_t* base) { DeleteWithSize(ctx, base, data_object::kObjectSize); }
void SndBDeleteBaseObject(PPCContext& ctx, uint8_t* base) { DeleteWithSize(ctx, base, 12); }

// The default companion factory: the file layer's adapter, its operations laid in the bank's order
// (release first, size query, read, stop, status, deleting destructor).
void SndBDataCompanionCreate(PPCContext& ctx, uint8_t* base) {
  const uint32_t reader = W(rex::CallGuest(ctx, base, sound_b_processing::addr::kSndBFileAdapterCreate, {ctx.r3}));
  // The adapter is made by the file layer, and exchanging its class word puts the same functions
  // in the order of kReaderRelease, kReaderSize, kReaderRead and kReaderStatus. This must happen
  // before the loader's first call on it; a failed creation passes through as 0.
  if (reader != 0) S(base, reader, bm::kSndBDataCompanionClass);
  ctx.r3 = reader;
}

// ---- file binding and use counts ----

int32_t SetName(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t path, uint32_t status) {
  SetStatus(base, status, 0);
  if (path == 0) path = bm::kDefaultPath;
  // The scan gives up at 256 bytes, so a text without a terminator is not followed further.
  uint32_t n = 0;
  while (n < data_object::kPathSize && rex::Load8(base, path + n) != 0) ++n;
  // A length of 255 passes and 256 does not. The refusal comes before the copy, so the object
  // keeps its former path.
  if (n > data_object::kPathSize - 1) {
    SetStatus(base, status, -1);
    rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, bm::data_text::kMsgPathTooLong});
    return -1;
  }
  CopyText(base, object + data_object::kPath, path, n, data_object::kPathSize);
  // Keeps the last byte of the field zero for short paths too; for one of 255 bytes the copy has
  // put its terminator there already.
  rex::Store8(base, object + data_object::kPath + data_object::kPathSize - 1, 0);
  return 0;
}
void SndBDataObjectSetName(PPCContext& ctx, uint8_t* base) { SetName(ctx, base, W(ctx.r3), W(ctx.r4), W(ctx.r5)); }
void SndBDataObjectSetSource(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = W(ctx.r3), source = W(ctx.r4);
  // A refused path leaves source and binder as they were, so the three fields do not end up half
  // changed.
  if (SetName(ctx, base, object, W(ctx.r5), W(ctx.r6)) != 0) return;
  S(base, object + data_object::kSource, source);
  // The binder is asked for once, here, and stored, so a later change inside the source shows only
  // after another call.
  S(base, object + data_object::kBinder, W(rex::CallVirtual(ctx, base, source, kSourceSlotBinder, {bm::kSndBFileDeviceRecord})));
}
void SndBDataObjectSetBinder(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = W(ctx.r3), binder = W(ctx.r4);
  // The source field is left alone, so it may still name the source of an earlier binding.
  if (SetName(ctx, base, object, W(ctx.r5), W(ctx.r6)) == 0) S(base, object + data_object::kBinder, binder);
}
void GetWithPath(PPCContext& ctx, uint8_t* base, uint32_t field) {
  const uint32_t object = W(ctx.r3), path_out = W(ctx.r4);
  SetStatus(base, W(ctx.r5), 0);
  // Hands out the address inside the object, not a copy: it is valid as long as the object lives,
  // and the text changes with the next successful SetName.
  if (path_out != 0) S(base, path_out, object + data_object::kPath);
  ctx.r3 = Field(base, object, field);
}
void SndBDataObjectGetSource(PPCContext& ctx, uint8_t* base) { GetWithPath(ctx, base, data_object::kSource); }
void SndBDataObjectGetBinder(PPCContext& ctx, uint8_t* base) { GetWithPath(ctx, base, data_object::kBinder); }
// This count and the drop below form a pair; the unload reads the count to decide whether sources
// must be made to let go.
void SndBDataObjectAddSourceUse(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = W(ctx.r3);
  S(base, object + data_object::kSourceUses, Field(base, object, data_object::kSourceUses) + 1);
}
void SndBDataObjectDropSourceUse(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = W(ctx.r3);
  const uint32_t n = Field(base, object, data_object::kSourceUses) - 1;
  S(base, object + data_object::kSourceUses, n);
  // The new count is sign-extended to the full register, so dropping from 0 stores 0xFFFFFFFF and
  // returns -1, which the unload's signed test reads as no uses.
  ctx.r3 = uint64_t(int64_t(int32_t(n)));
}

}  // namespace

// These lines bind guest addresses to the functions above. The class table in the image data holds
// the same addresses, so a new operation needs both its slot there and its line here.
REX_GUEST_FUNCTION(bm::kSndBCreateDataObject, SndBCreateDataObject)
REX_GUEST_FUNCTION(bm::kSndBCreateDataObject2, SndBCreateDataObject2)
REX_GUEST_FUNCTION(bm::kSndBDataObjectSetData, SndBDataObjectSetData)
REX_GUEST_FUNCTION(bm::kSndBDataObjectSetDataCopy, SndBDataObjectSetDataCopy)
REX_GUEST_FUNCTION(bm::kSndBDataObjectRelease, SndBDataObjectRelease)
REX_GUEST_FUNCTION(bm::kSndBDataObjectEntryCount, SndBDataObjectEntryCount)
REX_GUEST_FUNCTION(bm::kSndBDataObjectElementCount, SndBDataObjectElementCount)
REX_GUEST_FUNCTION(bm::kSndBCreateDirectoryTable, SndBCreateDirectoryTable)
REX_GUEST_FUNCTION(bm::kSndBCreateEntryTable, SndBCreateEntryTable)
REX_GUEST_FUNCTION(bm::kSndBCreateParamTable, SndBCreateParamTable)
REX_GUEST_FUNCTION(bm::kSndBCreateBlockTable, SndBCreateBlockTable)
REX_GUEST_FUNCTION(bm::kSndBCreateElementTable, SndBCreateElementTable)
REX_GUEST_FUNCTION(bm::kSndBCreateNamedValueTable, SndBCreateNamedValueTable)
REX_GUEST_FUNCTION(bm::kSndBDataObjectUnloadTables, SndBDataObjectUnloadTables)
REX_GUEST_FUNCTION(bm::kSndBDataObjectLoad, SndBDataObjectLoad)
REX_GUEST_FUNCTION(bm::kSndBDataObjectMeasure, SndBDataObjectMeasure)
REX_GUEST_FUNCTION(bm::kSndBDataObjectLoadInPlace, SndBDataObjectLoadInPlace)
REX_GUEST_FUNCTION(bm::kSndBDataObjectLoadCopy, SndBDataObjectLoadCopy)
REX_GUEST_FUNCTION(bm::kSndBDataObjectLoadFile, SndBDataObjectLoadFile)
REX_GUEST_FUNCTION(bm::kSndBDataObjectLoadFile2, SndBDataObjectLoadFile2)
REX_GUEST_FUNCTION(bm::kSndBDataObjectLoadFileFromSource, SndBDataObjectLoadFileFromSource)
REX_GUEST_FUNCTION(bm::kSndBDataObjectPoll, SndBDataObjectPoll)
REX_GUEST_FUNCTION(bm::kSndBDataObjectUnloadCopy, SndBDataObjectUnloadCopy)
REX_GUEST_FUNCTION(bm::kSndBDataObjectUnloadInPlace, SndBDataObjectUnloadInPlace)
REX_GUEST_FUNCTION(bm::kSndBDataObjectDelete, SndBDataObjectDelete)
REX_GUEST_FUNCTION(bm::kSndBDeleteBaseObject, SndBDeleteBaseObject)
REX_GUEST_FUNCTION(bm::kSndBDataCompanionCreate, SndBDataCompanionCreate)
REX_GUEST_FUNCTION(bm::kSndBDataObjectSetName, SndBDataObjectSetName)
REX_GUEST_FUNCTION(bm::kSndBDataObjectSetSource, SndBDataObjectSetSource)
REX_GUEST_FUNCTION(bm::kSndBDataObjectSetBinder, SndBDataObjectSetBinder)
REX_GUEST_FUNCTION(bm::kSndBDataObjectGetSource, SndBDataObjectGetSource)
REX_GUEST_FUNCTION(bm::kSndBDataObjectGetBinder, SndBDataObjectGetBinder)
REX_GUEST_FUNCTION(bm::kSndBDataObjectAddSourceUse, SndBDataObjectAddSourceUse)
REX_GUEST_FUNCTION(bm::kSndBDataObjectDropSourceUse, SndBDataObjectDropSourceUse)

}  // namespace game::audio_b_modules::data
