// Image data of audio library B's sound-data object: the class tables of the object, the table
// wrapper and the file reader in the bank's order, the companion factory, the bank format's section
// names, the default path, the values of ours (K1, K2, lo, hi and the position limits), tags and texts.
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "game/audio_b_modules/addresses.h"
#include "game/audio_b_modules/object_slots.h"
#include "game/sound_b_processing/addresses.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

// Writes the constant data behind the sound-data object into guest memory: function tables first,
// then the companion factory, the float constants and the texts. LayAudioBData does the whole job
// from one base pointer and is registered at the end under a name; Lay serves it by turning slot
// and function pairs into 32-bit stores. The addresses come from the included headers, so this
// code decides the contents alone. The object's own code calls through the tables by slot number,
// finds names and tags by a 32-byte stride and passes the messages by address, so order and
// spacing here must agree with that code.
void Lay(uint8_t* base, uint32_t table, std::initializer_list<std::pair<uint32_t, uint32_t>> slots) {
  // A slot is one 32-bit word, so slot 3 lands at table + 12. The pairs may stand in any order,
  // and a slot that is not listed keeps whatever the memory held before.
  for (const auto& [slot, fn] : slots) rex::Store32(base, table + 4 * slot, fn);
}

// Nothing in here reads back what it stored, so the groups of stores do not depend on one another.
void LayAudioBData(uint8_t* base) {
  // The slots are keyed by the same data_object_op constants that the object's code hands to
  // CallVirtual: release, for instance, reaches one of the two unloads and then kDelete through
  // this table. Pairing a slot with the wrong function would therefore change what the object's
  // own methods call, not just what outside callers get.
  Lay(base, game::bm::kSndBDataObjectClass,
      {{game::audio_b_modules::data_object_op::kDestroy, game::bm::kSndBDataObjectRelease},
       {game::audio_b_modules::data_object_op::kEntryCount, game::bm::kSndBDataObjectEntryCount},
       {game::audio_b_modules::data_object_op::kElementCount, game::bm::kSndBDataObjectElementCount},
       {game::audio_b_modules::data_object_op::kSetDataCopy, game::bm::kSndBDataObjectSetDataCopy},
       {game::audio_b_modules::data_object_op::kSetData, game::bm::kSndBDataObjectSetData},
       {game::audio_b_modules::data_object_op::kLoadInPlace, game::bm::kSndBDataObjectLoadInPlace},
       {game::audio_b_modules::data_object_op::kUnloadCopy, game::bm::kSndBDataObjectUnloadCopy},
       {game::audio_b_modules::data_object_op::kPoll, game::bm::kSndBDataObjectPoll},
       {game::audio_b_modules::data_object_op::kLoadCopy, game::bm::kSndBDataObjectLoadCopy},
       {game::audio_b_modules::data_object_op::kUnloadInPlace, game::bm::kSndBDataObjectUnloadInPlace},
       {game::audio_b_modules::data_object_op::kLoadFile, game::bm::kSndBDataObjectLoadFile},
       {game::audio_b_modules::data_object_op::kLoadFileFromSource, game::bm::kSndBDataObjectLoadFileFromSource},
       {game::audio_b_modules::data_object_op::kLoadFile2, game::bm::kSndBDataObjectLoadFile2},
       {game::audio_b_modules::data_object_op::kFindEntry, game::bm::kSndBDataObjectFindEntry},
       {game::audio_b_modules::data_object_op::kFindEntryById, game::bm::kSndBDataObjectFindEntryById},
       {game::audio_b_modules::data_object_op::kFindElement, game::bm::kSndBDataObjectFindElement},
       {game::audio_b_modules::data_object_op::kEntryText, game::bm::kSndBDataObjectEntryText},
       {game::audio_b_modules::data_object_op::kFindEntryParamSet, game::bm::kSndBDataObjectFindEntryParamSet},
       {game::audio_b_modules::data_object_op::kFindParamSet, game::bm::kSndBDataObjectFindParamSet},
       {game::audio_b_modules::data_object_op::kParamIsGroup, game::bm::kSndBDataObjectParamIsGroup},
       {game::audio_b_modules::data_object_op::kParamGroupMode, game::bm::kSndBDataObjectParamGroupMode},
       {game::audio_b_modules::data_object_op::kParamChildCount, game::bm::kSndBDataObjectParamChildCount},
       {game::audio_b_modules::data_object_op::kParamChildName, game::bm::kSndBDataObjectParamChildName},
       {game::audio_b_modules::data_object_op::kParamLevel5, game::bm::kSndBDataObjectParamLevel5},
       {game::audio_b_modules::data_object_op::kParamLevel6, game::bm::kSndBDataObjectParamLevel6},
       {game::audio_b_modules::data_object_op::kParamBlockInfo, game::bm::kSndBDataObjectParamBlockInfo},
       {game::audio_b_modules::data_object_op::kParamLeafCount, game::bm::kSndBDataObjectParamLeafCount},
       {game::audio_b_modules::data_object_op::kParamLeafCountByName, game::bm::kSndBDataObjectParamLeafCountByName},
       {game::audio_b_modules::data_object_op::kSetName, game::bm::kSndBDataObjectSetName},
       {game::audio_b_modules::data_object_op::kSetSource, game::bm::kSndBDataObjectSetSource},
       {game::audio_b_modules::data_object_op::kSetBinder, game::bm::kSndBDataObjectSetBinder},
       {game::audio_b_modules::data_object_op::kGetSource, game::bm::kSndBDataObjectGetSource},
       {game::audio_b_modules::data_object_op::kGetBinder, game::bm::kSndBDataObjectGetBinder},
       {game::audio_b_modules::data_object_op::kRecordFlagById, game::bm::kSndBDataObjectRecordFlagById},
       {game::audio_b_modules::data_object_op::kRecordCollectNamesAt, game::bm::kSndBDataObjectRecordCollectNamesAt},
       {game::audio_b_modules::data_object_op::kRecordNameAt, game::bm::kSndBDataObjectRecordNameAt},
       {game::audio_b_modules::data_object_op::kRecordIdAt, game::bm::kSndBDataObjectRecordIdAt},
       {game::audio_b_modules::data_object_op::kRecordIdByName, game::bm::kSndBDataObjectRecordIdByName},
       {game::audio_b_modules::data_object_op::kRecordNameById, game::bm::kSndBDataObjectRecordNameById},
       {game::audio_b_modules::data_object_op::kRecordText2ByName, game::bm::kSndBDataObjectRecordText2ByName},
       {game::audio_b_modules::data_object_op::kRecordText2ById, game::bm::kSndBDataObjectRecordText2ById},
       {game::audio_b_modules::data_object_op::kRecordFlagByName, game::bm::kSndBDataObjectRecordFlagByName},
       {game::audio_b_modules::data_object_op::kDelete, game::bm::kSndBDataObjectDelete},
       {game::audio_b_modules::data_object_op::kParamCollectNames, game::bm::kSndBDataObjectParamCollectNames},
       {game::audio_b_modules::data_object_op::kAddSourceUse, game::bm::kSndBDataObjectAddSourceUse},
       {game::audio_b_modules::data_object_op::kDropSourceUse, game::bm::kSndBDataObjectDropSourceUse},
       {game::audio_b_modules::data_object_op::kElementLabelAt, game::bm::kSndBDataObjectElementLabelAt},
       {game::audio_b_modules::data_object_op::kElementNameAt, game::bm::kSndBDataObjectElementNameAt},
       {game::audio_b_modules::data_object_op::kElementRangeAt, game::bm::kSndBDataObjectElementRangeAt}});
  // The class an object carries once its delete has run: DeleteWithSize stores this table's
  // address into the object before it frees the memory. Where the caller asks for no free, the
  // memory remains with this one-slot table as its class.
  Lay(base, game::bm::kSndBDataRootClass, {{0, game::bm::kSndBDeleteBaseObject}});
  // These bare numbers must match table_wrapper's kSlotRelease 0, kSlotDelete 1, kSlotOpen 2 and
  // kSlotClose 3. CreateTable opens through slot 2, drops a wrapper whose open failed through slot
  // 1 and one whose index failed through slot 0.
  Lay(base, game::bm::kSndBTableWrapperClass,
      {{0, game::bm::kSndBTableWrapperRelease}, {1, game::bm::kSndBTableWrapperDelete}, {2, game::bm::kSndBTableWrapperOpen},
       {3, game::bm::kSndBTableWrapperClose}});
  // The file layer's adapter with release first: release, size query, read, stop, status, delete.
  Lay(base, game::bm::kSndBDataCompanionClass,
      {{0, game::bp::kSndBFileAdapterRelease}, {1, game::bp::kSndBFileAdapterGetSize}, {2, game::bp::kSndBFileAdapterRead},
       {3, game::bp::kSndBFileAdapterStop}, {4, game::bp::kSndBFileAdapterStatus}, {5, game::bp::kSndBFileAdapterDelete}});
  // This word holds a function address that is read at run time. Creating a data object is refused
  // while it is 0, and a file load fetches it anew, so a different factory stored here takes
  // effect with the next file load.
  rex::Store32(base, game::bm::kSndBCompanionFactory, game::bm::kSndBDataCompanionCreate);

  // Values of ours: parameters in thousandths, levels in hundredths, the band's log scale over the
  // audible range 20 Hz - 20 kHz, positions limited to [0, 1].
  rex::StoreF32(base, game::bm::kParamScaleK1, 0.001f);
  // A hundredth, not a thousandth as in the line above: a stored 50 scales to 0.5 here but to 0.05
  // there, so the two factors must not be swapped.
  rex::StoreF32(base, game::bm::kLevelScaleK2, 0.01f);
  // The band's ends are a factor of 1000 apart, three decades, so the middle of a log scale
  // between them is near 632 Hz (the root of 20 * 20000) and not near 10010 Hz. The lower end has
  // to stay above zero, as zero has no logarithm.
  rex::StoreF32(base, game::bm::kLogLo, 20.0f);
  rex::StoreF32(base, game::bm::kLogHi, 20000.0f);
  // On a log scale from the lower to the upper end, position 0 is 20 Hz and position 1 is 20 kHz,
  // so a position held between these two limits cannot leave the band.
  rex::StoreF32(base, game::bm::kLogLimitLow, 0.0f);
  rex::StoreF32(base, game::bm::kLogLimitHigh, 1.0f);
  // The order is that of kSections in the loader, which pairs name i with creator i. Exchanging
  // "params" and "blocks" here, for example, would hand the block section's bytes to the parameter
  // table's creator.
  const char* const sections[] = {"entries", "params", "blocks", "values", "elements"};
  // Name i stands at kSectionNames + 32 * i, so "elements" begins at offset 128. A name has 31
  // bytes plus its terminator before it would run into the next, and the count 5 must match the
  // loader's loop as well as this array.
  for (uint32_t i = 0; i < 5; ++i) rex::StoreString(base, game::bm::kSectionNames + 32 * i, sections[i]);
  // SetName takes this path when it is called with a null one.
  rex::StoreString(base, game::bm::kDefaultPath, "sound/bank.dat");
  // The position is the tag's number: 0 the object, 1 the bank's own block, 2 to 7 the wrappers of
  // the directory, entry, parameter, block, element and named-value tables, 8 the array of element
  // pointers. Inserting a tag in the middle would mislabel the allocations after it.
  const char* const tags[] = {"SndB data object", "SndB bank copy", "SndB directory", "SndB entries",
                              "SndB params", "SndB blocks", "SndB elements", "SndB values", "SndB element list"};
  // The same 32-byte stride as in the object code's Tag(n); the longest tag, "SndB element list",
  // takes 17 bytes and its terminator.
  for (uint32_t i = 0; i < 9; ++i) rex::StoreString(base, game::bm::kDataTags + 32 * i, tags[i]);
  // Goes with status -1 and a null object from the creation call.
  rex::StoreString(base, game::bm::data_text::kMsgNoFactory, "SndBDataObject: the companion factory is not set");
  // Goes out with code -3, the value this object uses for a failed allocation; refusals carry -1.
  rex::StoreString(base, game::bm::data_text::kMsgObjectNoMemory, "SndBDataObject: no memory for the object");
  rex::StoreString(base, game::bm::data_text::kMsgTableNoMemory, "SndBTableWrapper: the table does not open");
  // These six differ by table but are reported from one place, CreateTable, which is handed the
  // text by the creator. They cover a failed allocation of the wrapper; a table that does not open
  // or index is left to the loader's texts below.
  rex::StoreString(base, game::bm::data_text::kMsgDirectoryNoMemory, "SndBDataObject: no memory for the directory table");
  rex::StoreString(base, game::bm::data_text::kMsgEntriesNoMemory, "SndBDataObject: no memory for the entry table");
  rex::StoreString(base, game::bm::data_text::kMsgParamsNoMemory, "SndBDataObject: no memory for the parameter table");
  rex::StoreString(base, game::bm::data_text::kMsgBlocksNoMemory, "SndBDataObject: no memory for the block table");
  rex::StoreString(base, game::bm::data_text::kMsgElementTableNoMemory, "SndBDataObject: no memory for the element table");
  rex::StoreString(base, game::bm::data_text::kMsgNamedValuesNoMemory, "SndBDataObject: no memory for the named-value table");
  // Sent when the object has a directory table already, and the tables in place stay untouched.
  rex::StoreString(base, game::bm::data_text::kMsgAlreadyLoaded, "SndBDataObjectLoad: a bank is loaded already");
  rex::StoreString(base, game::bm::data_text::kMsgNoDirectory, "SndBDataObjectLoad: the directory does not open");
  // This and the next four texts are chosen through kSections. The loader sends them for whatever
  // reason the creator gave no table, so a wrapper without memory yields two messages: the
  // creator's and then one of these.
  rex::StoreString(base, game::bm::data_text::kMsgEntriesFailed, "SndBDataObjectLoad: the entry table does not open");
  rex::StoreString(base, game::bm::data_text::kMsgParamsFailed, "SndBDataObjectLoad: the parameter table does not open");
  rex::StoreString(base, game::bm::data_text::kMsgBlocksFailed, "SndBDataObjectLoad: the block table does not open");
  rex::StoreString(base, game::bm::data_text::kMsgNamedValuesFailed, "SndBDataObjectLoad: the named-value table does not open");
  rex::StoreString(base, game::bm::data_text::kMsgElementTableFailed, "SndBDataObjectLoad: the element table does not open");
  // Serves two cases: a row count whose pointer array would not fit a 32-bit size, and an array
  // allocation that failed.
  rex::StoreString(base, game::bm::data_text::kMsgElementsNoMemory, "SndBDataObjectLoad: no memory for the elements");
  // One such row fails the whole bank; the row is not skipped.
  rex::StoreString(base, game::bm::data_text::kMsgElementCode, "SndBDataObjectLoad: an element row has a non-zero code");
  rex::StoreString(base, game::bm::data_text::kMsgElementCreate, "SndBDataObjectLoad: an element cannot be made");
  // This text and the next go out with a first argument of 1 where the failure notices pass 0: the
  // unload lets the holders go and carries on.
  rex::StoreString(base, game::bm::data_text::kMsgUnitsHold, "SndBDataObject: units still hold the bank; they let go");
  rex::StoreString(base, game::bm::data_text::kMsgSourcesHold, "SndBDataObject: sources of the bank are still in use; they let go");
  // Tested ahead of the text below, because a copy also sets the data address: with the order
  // turned round, an object holding a copy would be reported as attached in place.
  rex::StoreString(base, game::bm::data_text::kMsgInPlaceOverCopy, "SndBDataObjectLoadInPlace: the object holds a copy");
  rex::StoreString(base, game::bm::data_text::kMsgInPlaceOverData, "SndBDataObjectLoadInPlace: a bank is attached already");
  // Follows the loader's own, more exact notice, so a bank that fails in place is reported twice.
  rex::StoreString(base, game::bm::data_text::kMsgInPlaceFailed, "SndBDataObjectLoadInPlace: the bank does not load");
  rex::StoreString(base, game::bm::data_text::kMsgCopyWhileLoading, "SndBDataObjectLoadCopy: a file load is running");
  rex::StoreString(base, game::bm::data_text::kMsgCopyOverInPlace, "SndBDataObjectLoadCopy: a bank is attached in place");
  // Also sent when the bank opens but its length comes out as 0; a bank that does not open has
  // given the measuring notice first.
  rex::StoreString(base, game::bm::data_text::kMsgCopyNoMeasure, "SndBDataObjectLoadCopy: the bank does not measure");
  rex::StoreString(base, game::bm::data_text::kMsgCopyNoMemory, "SndBDataObjectLoadCopy: no memory for the copy");
  rex::StoreString(base, game::bm::data_text::kMsgCopyFailed, "SndBDataObjectLoadCopy: the bank does not load");
  rex::StoreString(base, game::bm::data_text::kMsgNoCompanion, "SndBDataObjectLoadFile: no file reader");
  rex::StoreString(base, game::bm::data_text::kMsgFileWhileLoading, "SndBDataObjectLoadFile: a file load is running");
  rex::StoreString(base, game::bm::data_text::kMsgFileOverInPlace, "SndBDataObjectLoadFile: a bank is attached in place");
  // 2147483647 bytes still pass and 2147483648 do not. An empty file is refused too, but without a
  // text of its own.
  rex::StoreString(base, game::bm::data_text::kMsgFileTooLarge, "SndBDataObjectLoadFile: the file is 2 GiB or larger");
  rex::StoreString(base, game::bm::data_text::kMsgFileNoMemory, "SndBDataObjectLoadFile: no memory for the file");
  rex::StoreString(base, game::bm::data_text::kMsgReadNotStarted, "SndBDataObjectLoadFile: the read does not start");
  rex::StoreString(base, game::bm::data_text::kMsgPollBadStatus, "SndBDataObjectPoll: the reader answers an unknown status");
  rex::StoreString(base, game::bm::data_text::kMsgPollLoadFailed, "SndBDataObjectPoll: the bank does not load");
  // Covers a missing reader as well, since polling treats an absent one as status 0.
  rex::StoreString(base, game::bm::data_text::kMsgPollIdle, "SndBDataObjectPoll: the reader is idle");
  // Goes with status -2, which sets a missing source apart from the -1 of the other refusals.
  rex::StoreString(base, game::bm::data_text::kMsgNullSource, "SndBDataObjectLoadFileFromSource: no source");
  // This text and the next are not met on release, which looks at the copy field first and picks
  // the matching unload.
  rex::StoreString(base, game::bm::data_text::kMsgUnloadNoCopy, "SndBDataObjectUnloadCopy: the object holds no copy");
  rex::StoreString(base, game::bm::data_text::kMsgUnloadHasCopy, "SndBDataObjectUnloadInPlace: the object holds a copy");
  rex::StoreString(base, game::bm::data_text::kMsgMeasureFailed, "SndBDataObjectMeasure: the table does not open");
  // 255 bytes and the terminator fill the 256-byte path field exactly.
  rex::StoreString(base, game::bm::data_text::kMsgPathTooLong, "SndBDataObjectSetName: the path is longer than 255 bytes");
  rex::StoreString(base, game::bm::data_text::kMsgFindEntryNull, "SndBDataObjectFindEntry: no name");
  // From here on some texts hold conversions: %s stands for a name, %u for an id, a row or an
  // index. The wording may change, but the kind and order of the conversions must fit the
  // arguments given where the text is used.
  rex::StoreString(base, game::bm::data_text::kMsgFindEntryNoTable, "SndBDataObjectFindEntry: no entry table for %s");
  rex::StoreString(base, game::bm::data_text::kMsgFindEntryMissing, "SndBDataObjectFindEntry: no entry %s");
  rex::StoreString(base, game::bm::data_text::kMsgFindIdNoTable, "SndBDataObjectFindEntryById: no entry table for %u");
  rex::StoreString(base, game::bm::data_text::kMsgFindIdMissing, "SndBDataObjectFindEntryById: no entry %u");
  rex::StoreString(base, game::bm::data_text::kMsgFindElementNull, "SndBDataObjectFindElement: no name");
  rex::StoreString(base, game::bm::data_text::kMsgFindElementMissing, "SndBDataObjectFindElement: no element %s");
  rex::StoreString(base, game::bm::data_text::kMsgRecordByNameNoTable, "SndBDataObjectGetRecordByName: no entry table for %s");
  rex::StoreString(base, game::bm::data_text::kMsgRecordByIdNoTable, "SndBDataObjectGetRecordById: no entry table for %u");
  rex::StoreString(base, game::bm::data_text::kMsgRecordByIndexNoTable, "SndBDataObjectGetRecordByIndex: no entry table for row %u");
  rex::StoreString(base, game::bm::data_text::kMsgRecordByIndexMissing, "SndBDataObjectGetRecordByIndex: no row %u");
  rex::StoreString(base, game::bm::data_text::kMsgBlockNoTable, "SndBDataObjectGetBlock: no block table for %s");
  rex::StoreString(base, game::bm::data_text::kMsgNamedValueNoTable, "SndBDataObjectNamedValue: no named-value table for %s");
  rex::StoreString(base, game::bm::data_text::kMsgParamNoTable, "SndBDataObject: no parameter table for row %u");
  rex::StoreString(base, game::bm::data_text::kMsgBlockMissing, "SndBDataObjectParamBlockInfo: no block %s");
  // The row comes first and the child second, the one text here with two conversions.
  rex::StoreString(base, game::bm::data_text::kMsgChildLineMissing, "SndBDataObjectParamChildName: row %u has no child %u");
  rex::StoreString(base, game::bm::data_text::kMsgLookupNoTable, "SndBUtfLookupField: no parameter table for %s");
  rex::StoreString(base, game::bm::data_text::kMsgElementIndex, "SndBDataObject: no element %u");
  // The 32 repeats kMaxDepth as plain text, so a change of that limit has to be made here too.
  rex::StoreString(base, game::bm::data_text::kMsgTooDeep, "SndBDataObject: groups nest deeper than 32 (or form a cycle)");
  rex::StoreString(base, game::bm::data_text::kMsgNamesFull, "SndBDataObjectParamCollectNames: the name array is full");
  // A section that ends exactly where the bank ends is still inside.
  rex::StoreString(base, game::bm::data_text::kMsgSectionOutside, "SndBDataObjectLoad: a section lies outside the bank");
  // Sent before anything is measured or allocated, also when the given size is too small for the
  // table's prefix.
  rex::StoreString(base, game::bm::data_text::kMsgCopyTooLong, "SndBDataObjectLoadCopy: the bank is longer than its size");
}

}  // namespace

// The function sits in an unnamed namespace and nothing else here calls it, so this registration
// is its one way to run.
REX_IMAGE_DATA("audio_b_data", LayAudioBData)
