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

namespace ma = game::audio_b_modules::addr;
namespace tx = game::audio_b_modules::addr::data_text;
namespace op = game::audio_b_modules::data_object_op;
namespace pa = game::sound_b_processing::addr;

void Lay(uint8_t* base, uint32_t table, std::initializer_list<std::pair<uint32_t, uint32_t>> slots) {
  for (const auto& [slot, fn] : slots) rex::Store32(base, table + 4 * slot, fn);
}

void LayAudioBData(uint8_t* base) {
  Lay(base, ma::kSndBDataObjectClass,
      {{op::kDestroy, ma::kSndBDataObjectRelease},
       {op::kEntryCount, ma::kSndBDataObjectEntryCount},
       {op::kElementCount, ma::kSndBDataObjectElementCount},
       {op::kSetDataCopy, ma::kSndBDataObjectSetDataCopy},
       {op::kSetData, ma::kSndBDataObjectSetData},
       {op::kLoadInPlace, ma::kSndBDataObjectLoadInPlace},
       {op::kUnloadCopy, ma::kSndBDataObjectUnloadCopy},
       {op::kPoll, ma::kSndBDataObjectPoll},
       {op::kLoadCopy, ma::kSndBDataObjectLoadCopy},
       {op::kUnloadInPlace, ma::kSndBDataObjectUnloadInPlace},
       {op::kLoadFile, ma::kSndBDataObjectLoadFile},
       {op::kLoadFileFromSource, ma::kSndBDataObjectLoadFileFromSource},
       {op::kLoadFile2, ma::kSndBDataObjectLoadFile2},
       {op::kFindEntry, ma::kSndBDataObjectFindEntry},
       {op::kFindEntryById, ma::kSndBDataObjectFindEntryById},
       {op::kFindElement, ma::kSndBDataObjectFindElement},
       {op::kEntryText, ma::kSndBDataObjectEntryText},
       {op::kFindEntryParamSet, ma::kSndBDataObjectFindEntryParamSet},
       {op::kFindParamSet, ma::kSndBDataObjectFindParamSet},
       {op::kParamIsGroup, ma::kSndBDataObjectParamIsGroup},
       {op::kParamGroupMode, ma::kSndBDataObjectParamGroupMode},
       {op::kParamChildCount, ma::kSndBDataObjectParamChildCount},
       {op::kParamChildName, ma::kSndBDataObjectParamChildName},
       {op::kParamLevel5, ma::kSndBDataObjectParamLevel5},
       {op::kParamLevel6, ma::kSndBDataObjectParamLevel6},
       {op::kParamBlockInfo, ma::kSndBDataObjectParamBlockInfo},
       {op::kParamLeafCount, ma::kSndBDataObjectParamLeafCount},
       {op::kParamLeafCountByName, ma::kSndBDataObjectParamLeafCountByName},
       {op::kSetName, ma::kSndBDataObjectSetName},
       {op::kSetSource, ma::kSndBDataObjectSetSource},
       {op::kSetBinder, ma::kSndBDataObjectSetBinder},
       {op::kGetSource, ma::kSndBDataObjectGetSource},
       {op::kGetBinder, ma::kSndBDataObjectGetBinder},
       {op::kRecordFlagById, ma::kSndBDataObjectRecordFlagById},
       {op::kRecordCollectNamesAt, ma::kSndBDataObjectRecordCollectNamesAt},
       {op::kRecordNameAt, ma::kSndBDataObjectRecordNameAt},
       {op::kRecordIdAt, ma::kSndBDataObjectRecordIdAt},
       {op::kRecordIdByName, ma::kSndBDataObjectRecordIdByName},
       {op::kRecordNameById, ma::kSndBDataObjectRecordNameById},
       {op::kRecordText2ByName, ma::kSndBDataObjectRecordText2ByName},
       {op::kRecordText2ById, ma::kSndBDataObjectRecordText2ById},
       {op::kRecordFlagByName, ma::kSndBDataObjectRecordFlagByName},
       {op::kDelete, ma::kSndBDataObjectDelete},
       {op::kParamCollectNames, ma::kSndBDataObjectParamCollectNames},
       {op::kAddSourceUse, ma::kSndBDataObjectAddSourceUse},
       {op::kDropSourceUse, ma::kSndBDataObjectDropSourceUse},
       {op::kElementLabelAt, ma::kSndBDataObjectElementLabelAt},
       {op::kElementNameAt, ma::kSndBDataObjectElementNameAt},
       {op::kElementRangeAt, ma::kSndBDataObjectElementRangeAt}});
  Lay(base, ma::kSndBDataRootClass, {{0, ma::kSndBDeleteBaseObject}});
  Lay(base, ma::kSndBTableWrapperClass,
      {{0, ma::kSndBTableWrapperRelease}, {1, ma::kSndBTableWrapperDelete}, {2, ma::kSndBTableWrapperOpen},
       {3, ma::kSndBTableWrapperClose}});
  // The file layer's adapter with release first: release, size query, read, stop, status, delete.
  Lay(base, ma::kSndBDataCompanionClass,
      {{0, pa::kSndBFileAdapterRelease}, {1, pa::kSndBFileAdapterGetSize}, {2, pa::kSndBFileAdapterRead},
       {3, pa::kSndBFileAdapterStop}, {4, pa::kSndBFileAdapterStatus}, {5, pa::kSndBFileAdapterDelete}});
  rex::Store32(base, ma::kSndBCompanionFactory, ma::kSndBDataCompanionCreate);

  // Values of ours: parameters in thousandths, levels in hundredths, the band's log scale over the
  // audible range 20 Hz - 20 kHz, positions limited to [0, 1].
  rex::StoreF32(base, ma::kParamScaleK1, 0.001f);
  rex::StoreF32(base, ma::kLevelScaleK2, 0.01f);
  rex::StoreF32(base, ma::kLogLo, 20.0f);
  rex::StoreF32(base, ma::kLogHi, 20000.0f);
  rex::StoreF32(base, ma::kLogLimitLow, 0.0f);
  rex::StoreF32(base, ma::kLogLimitHigh, 1.0f);
  const char* const sections[] = {"entries", "params", "blocks", "values", "elements"};
  for (uint32_t i = 0; i < 5; ++i) rex::StoreString(base, ma::kSectionNames + 32 * i, sections[i]);
  rex::StoreString(base, ma::kDefaultPath, "sound/bank.dat");
  const char* const tags[] = {"SndB data object", "SndB bank copy", "SndB directory", "SndB entries",
                              "SndB params", "SndB blocks", "SndB elements", "SndB values", "SndB element list"};
  for (uint32_t i = 0; i < 9; ++i) rex::StoreString(base, ma::kDataTags + 32 * i, tags[i]);
  rex::StoreString(base, tx::kMsgNoFactory, "SndBDataObject: the companion factory is not set");
  rex::StoreString(base, tx::kMsgObjectNoMemory, "SndBDataObject: no memory for the object");
  rex::StoreString(base, tx::kMsgTableNoMemory, "SndBTableWrapper: the table does not open");
  rex::StoreString(base, tx::kMsgDirectoryNoMemory, "SndBDataObject: no memory for the directory table");
  rex::StoreString(base, tx::kMsgEntriesNoMemory, "SndBDataObject: no memory for the entry table");
  rex::StoreString(base, tx::kMsgParamsNoMemory, "SndBDataObject: no memory for the parameter table");
  rex::StoreString(base, tx::kMsgBlocksNoMemory, "SndBDataObject: no memory for the block table");
  rex::StoreString(base, tx::kMsgElementTableNoMemory, "SndBDataObject: no memory for the element table");
  rex::StoreString(base, tx::kMsgNamedValuesNoMemory, "SndBDataObject: no memory for the named-value table");
  rex::StoreString(base, tx::kMsgAlreadyLoaded, "SndBDataObjectLoad: a bank is loaded already");
  rex::StoreString(base, tx::kMsgNoDirectory, "SndBDataObjectLoad: the directory does not open");
  rex::StoreString(base, tx::kMsgEntriesFailed, "SndBDataObjectLoad: the entry table does not open");
  rex::StoreString(base, tx::kMsgParamsFailed, "SndBDataObjectLoad: the parameter table does not open");
  rex::StoreString(base, tx::kMsgBlocksFailed, "SndBDataObjectLoad: the block table does not open");
  rex::StoreString(base, tx::kMsgNamedValuesFailed, "SndBDataObjectLoad: the named-value table does not open");
  rex::StoreString(base, tx::kMsgElementTableFailed, "SndBDataObjectLoad: the element table does not open");
  rex::StoreString(base, tx::kMsgElementsNoMemory, "SndBDataObjectLoad: no memory for the elements");
  rex::StoreString(base, tx::kMsgElementCode, "SndBDataObjectLoad: an element row has a non-zero code");
  rex::StoreString(base, tx::kMsgElementCreate, "SndBDataObjectLoad: an element cannot be made");
  rex::StoreString(base, tx::kMsgUnitsHold, "SndBDataObject: units still hold the bank; they let go");
  rex::StoreString(base, tx::kMsgSourcesHold, "SndBDataObject: sources of the bank are still in use; they let go");
  rex::StoreString(base, tx::kMsgInPlaceOverCopy, "SndBDataObjectLoadInPlace: the object holds a copy");
  rex::StoreString(base, tx::kMsgInPlaceOverData, "SndBDataObjectLoadInPlace: a bank is attached already");
  rex::StoreString(base, tx::kMsgInPlaceFailed, "SndBDataObjectLoadInPlace: the bank does not load");
  rex::StoreString(base, tx::kMsgCopyWhileLoading, "SndBDataObjectLoadCopy: a file load is running");
  rex::StoreString(base, tx::kMsgCopyOverInPlace, "SndBDataObjectLoadCopy: a bank is attached in place");
  rex::StoreString(base, tx::kMsgCopyNoMeasure, "SndBDataObjectLoadCopy: the bank does not measure");
  rex::StoreString(base, tx::kMsgCopyNoMemory, "SndBDataObjectLoadCopy: no memory for the copy");
  rex::StoreString(base, tx::kMsgCopyFailed, "SndBDataObjectLoadCopy: the bank does not load");
  rex::StoreString(base, tx::kMsgNoCompanion, "SndBDataObjectLoadFile: no file reader");
  rex::StoreString(base, tx::kMsgFileWhileLoading, "SndBDataObjectLoadFile: a file load is running");
  rex::StoreString(base, tx::kMsgFileOverInPlace, "SndBDataObjectLoadFile: a bank is attached in place");
  rex::StoreString(base, tx::kMsgFileTooLarge, "SndBDataObjectLoadFile: the file is 2 GiB or larger");
  rex::StoreString(base, tx::kMsgFileNoMemory, "SndBDataObjectLoadFile: no memory for the file");
  rex::StoreString(base, tx::kMsgReadNotStarted, "SndBDataObjectLoadFile: the read does not start");
  rex::StoreString(base, tx::kMsgPollBadStatus, "SndBDataObjectPoll: the reader answers an unknown status");
  rex::StoreString(base, tx::kMsgPollLoadFailed, "SndBDataObjectPoll: the bank does not load");
  rex::StoreString(base, tx::kMsgPollIdle, "SndBDataObjectPoll: the reader is idle");
  rex::StoreString(base, tx::kMsgNullSource, "SndBDataObjectLoadFileFromSource: no source");
  rex::StoreString(base, tx::kMsgUnloadNoCopy, "SndBDataObjectUnloadCopy: the object holds no copy");
  rex::StoreString(base, tx::kMsgUnloadHasCopy, "SndBDataObjectUnloadInPlace: the object holds a copy");
  rex::StoreString(base, tx::kMsgMeasureFailed, "SndBDataObjectMeasure: the table does not open");
  rex::StoreString(base, tx::kMsgPathTooLong, "SndBDataObjectSetName: the path is longer than 255 bytes");
  rex::StoreString(base, tx::kMsgFindEntryNull, "SndBDataObjectFindEntry: no name");
  rex::StoreString(base, tx::kMsgFindEntryNoTable, "SndBDataObjectFindEntry: no entry table for %s");
  rex::StoreString(base, tx::kMsgFindEntryMissing, "SndBDataObjectFindEntry: no entry %s");
  rex::StoreString(base, tx::kMsgFindIdNoTable, "SndBDataObjectFindEntryById: no entry table for %u");
  rex::StoreString(base, tx::kMsgFindIdMissing, "SndBDataObjectFindEntryById: no entry %u");
  rex::StoreString(base, tx::kMsgFindElementNull, "SndBDataObjectFindElement: no name");
  rex::StoreString(base, tx::kMsgFindElementMissing, "SndBDataObjectFindElement: no element %s");
  rex::StoreString(base, tx::kMsgRecordByNameNoTable, "SndBDataObjectGetRecordByName: no entry table for %s");
  rex::StoreString(base, tx::kMsgRecordByIdNoTable, "SndBDataObjectGetRecordById: no entry table for %u");
  rex::StoreString(base, tx::kMsgRecordByIndexNoTable, "SndBDataObjectGetRecordByIndex: no entry table for row %u");
  rex::StoreString(base, tx::kMsgRecordByIndexMissing, "SndBDataObjectGetRecordByIndex: no row %u");
  rex::StoreString(base, tx::kMsgBlockNoTable, "SndBDataObjectGetBlock: no block table for %s");
  rex::StoreString(base, tx::kMsgNamedValueNoTable, "SndBDataObjectNamedValue: no named-value table for %s");
  rex::StoreString(base, tx::kMsgParamNoTable, "SndBDataObject: no parameter table for row %u");
  rex::StoreString(base, tx::kMsgBlockMissing, "SndBDataObjectParamBlockInfo: no block %s");
  rex::StoreString(base, tx::kMsgChildLineMissing, "SndBDataObjectParamChildName: row %u has no child %u");
  rex::StoreString(base, tx::kMsgLookupNoTable, "SndBUtfLookupField: no parameter table for %s");
  rex::StoreString(base, tx::kMsgElementIndex, "SndBDataObject: no element %u");
  rex::StoreString(base, tx::kMsgTooDeep, "SndBDataObject: groups nest deeper than 32 (or form a cycle)");
  rex::StoreString(base, tx::kMsgNamesFull, "SndBDataObjectParamCollectNames: the name array is full");
  rex::StoreString(base, tx::kMsgSectionOutside, "SndBDataObjectLoad: a section lies outside the bank");
  rex::StoreString(base, tx::kMsgCopyTooLong, "SndBDataObjectLoadCopy: the bank is longer than its size");
}

}  // namespace

REX_IMAGE_DATA("audio_b_data", LayAudioBData)
