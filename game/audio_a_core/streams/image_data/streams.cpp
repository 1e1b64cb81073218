// Data of audio library A's streams: the three stream drivers' operation tables (name,
// setEventCallback and peek in slots 0, 1 and 2; slots 4, 10 and 11 empty), the two ranges of the
// stream-source pool (records 0-63 below size class 256, 64-79 from it), and the texts of the
// drivers, sources and data handles. The slots, the ranges and the wording are this port's.

#include <cstdint>
#include <iterator>
#include <string>

#include "game/audio_a_core/addresses.h"
#include "game/audio_a_core/stream_records.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

namespace a = game::audio_a_core::addr;
namespace drv = game::audio_a_core::driver;
namespace sr = game::audio_a_core::source_ranges;
using game::audio_a_core::DriverOp;
using game::audio_a_core::StreamReport;

struct Slot {
  uint32_t slot, function;
};

constexpr Slot kRingDriver[] = {
    {drv::kName, a::kSndARingName},        {drv::kSetEventCallback, a::kSndARingSetEventCallback},
    {drv::kPeek, a::kSndARingPeek},        {drv::kClose, a::kSndARingClose},
    {drv::kReset, a::kSndARingReset},      {drv::kTake, a::kSndARingTake},
    {drv::kGiveBack, a::kSndARingGiveBack}, {drv::kCommit, a::kSndARingCommit},
    {drv::kQuery, a::kSndARingQuery},
};
constexpr Slot kMemReaderDriver[] = {
    {drv::kName, a::kSndAMemReaderName},         {drv::kSetEventCallback, a::kSndAMemReaderSetEventCallback},
    {drv::kPeek, a::kSndAMemReaderPeek},         {drv::kClose, a::kSndAMemReaderClose},
    {drv::kReset, a::kSndAMemReaderReset},       {drv::kTake, a::kSndAMemReaderTake},
    {drv::kGiveBack, a::kSndAMemReaderGiveBack}, {drv::kCommit, a::kSndAMemReaderCommit},
    {drv::kQuery, a::kSndAMemReaderQuery},
};
constexpr Slot kBlockQueueDriver[] = {
    {drv::kName, a::kSndABlockQueueName},         {drv::kSetEventCallback, a::kSndABlockQueueSetEventCallback},
    {drv::kPeek, a::kSndABlockQueuePeek},         {drv::kClose, a::kSndABlockQueueClose},
    {drv::kReset, a::kSndABlockQueueReset},       {drv::kTake, a::kSndABlockQueueTake},
    {drv::kGiveBack, a::kSndABlockQueueGiveBack}, {drv::kCommit, a::kSndABlockQueueCommit},
    {drv::kQuery, a::kSndABlockQueueQuery},
};

struct Text {
  uint32_t address;
  const char* text;
};

constexpr Text kTexts[] = {
    {a::kTextRingName, "ring buffer"},
    {a::kTextMemReaderName, "memory reader"},
    {a::kTextBlockQueueName, "block queue"},
    {a::kTextNullHandle, ": null handle"},
    {a::kTextNotOpen, ": handle not open"},
    {a::kTextZeroSize, ": ring of size zero"},
    {a::kTextRingEventSide, "ring buffer: refused side or region"},
    {a::kTextRingEventMinus2, "ring buffer: event -2"},
    {a::kTextRingEventMinus1, "ring buffer: event -1"},
    {a::kTextRingEventOther, "ring buffer: event"},
    {a::kTextMemReaderEvent, "memory reader: refused side or region"},
    {a::kTextBlockQueueEvent, "block queue: refused side or no free descriptor"},
};

constexpr const char* kOperations[] = {"close", "reset", "take", "give back", "commit", "query", "name",
                                       "set event callback", "peek", "get buffer", "get size", "get overhang"};
static_assert(std::size(kOperations) == size_t(DriverOp::kCount));

struct Report {
  StreamReport id;
  const char* text;
};
constexpr Report kReports[] = {
    {StreamReport::kSourceOpenFailed, "stream source: file could not be opened"},
    {StreamReport::kSourceStatusFailed, "stream source: file failed while opening"},
    {StreamReport::kOpenNameNull, "data handle open: null name"},
    {StreamReport::kNoFreeHandle, "data handle open: all 16 handles are in use"},
    {StreamReport::kNoFreeSource, "data handle open: no free stream source"},
    {StreamReport::kHandleNull, "data handle: null handle"},
    {StreamReport::kBufferMisaligned, "data handle read: buffer not a multiple of 4"},
    {StreamReport::kSectorsNegative, "data handle read: negative sector count"},
    {StreamReport::kSectorsTooMany, "data handle read: 1048576 sectors or more"},
    {StreamReport::kBufferNull, "data handle read: null buffer"},
    {StreamReport::kRingStillAttached, "data handle read: a ring is still attached"},
};
static_assert(std::size(kReports) == size_t(StreamReport::kCount));

void LayTable(uint8_t* base, uint32_t table, const Slot* slots, size_t n) {
  rex::FillGuest(base, table, 0, drv::kBytes);
  for (size_t i = 0; i < n; ++i) rex::Store32(base, drv::Slot(table, slots[i].slot), slots[i].function);
}

void LayOperationTexts(uint8_t* base, uint32_t prefixes, const char* kind) {
  for (size_t i = 0; i < std::size(kOperations); ++i) {
    rex::StoreString(base, prefixes + uint32_t(i) * game::audio_a_core::kDriverTextStride,
                     std::string(kind) + " " + kOperations[i]);
  }
}

void LayAudioAStreamsData(uint8_t* base) {
  LayTable(base, a::kRingDriver, kRingDriver, std::size(kRingDriver));
  LayTable(base, a::kMemReaderDriver, kMemReaderDriver, std::size(kMemReaderDriver));
  LayTable(base, a::kBlockQueueDriver, kBlockQueueDriver, std::size(kBlockQueueDriver));
  rex::Store32(base, a::kSourceRanges + sr::kSmallFirst, 0);
  rex::Store32(base, a::kSourceRanges + sr::kSmallCount, 64);
  rex::Store32(base, a::kSourceRanges + sr::kLargeFirst, 64);
  rex::Store32(base, a::kSourceRanges + sr::kLargeCount, 16);
  for (const Text& t : kTexts) rex::StoreString(base, t.address, t.text);
  LayOperationTexts(base, a::kTextRingPrefixes, "ring buffer");
  LayOperationTexts(base, a::kTextMemReaderPrefixes, "memory reader");
  LayOperationTexts(base, a::kTextBlockQueuePrefixes, "block queue");
  for (const Report& r : kReports) rex::StoreString(base, game::audio_a_core::StreamReportText(r.id), r.text);
}

}  // namespace

REX_IMAGE_DATA("audio_a_streams", LayAudioAStreamsData)
