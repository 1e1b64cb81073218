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

using game::audio_a_core::DriverOp;
using game::audio_a_core::StreamReport;

// Writes the constant guest data that the stream code looks up at run time. Host arrays pair a
// slot, address or report number with its value, and LayAudioAStreamsData walks them and stores
// each value in guest memory at base. Driver tables are cleared and then filled slot by slot.
// Operation texts are composed from a kind and an operation name and laid at a fixed stride, so
// that code holding a DriverOp can compute the address of its text.
struct Slot {
  uint32_t slot, function;
};

// Each entry carries its own slot number, so the order of entries has no effect. A slot that is
// not listed stays 0, because LayTable clears the table first.
constexpr Slot kRingDriver[] = {
    {game::audio_a_core::driver::kName, game::ac::kSndARingName},        {game::audio_a_core::driver::kSetEventCallback, game::ac::kSndARingSetEventCallback},
    {game::audio_a_core::driver::kPeek, game::ac::kSndARingPeek},        {game::audio_a_core::driver::kClose, game::ac::kSndARingClose},
    {game::audio_a_core::driver::kReset, game::ac::kSndARingReset},      {game::audio_a_core::driver::kTake, game::ac::kSndARingTake},
    {game::audio_a_core::driver::kGiveBack, game::ac::kSndARingGiveBack}, {game::audio_a_core::driver::kCommit, game::ac::kSndARingCommit},
    {game::audio_a_core::driver::kQuery, game::ac::kSndARingQuery},
};
// Uses the same nine slot numbers as the ring table, so an operation sits at the same offset for
// either kind: kTake is slot 6, at byte 24.
constexpr Slot kMemReaderDriver[] = {
    {game::audio_a_core::driver::kName, game::ac::kSndAMemReaderName},         {game::audio_a_core::driver::kSetEventCallback, game::ac::kSndAMemReaderSetEventCallback},
    {game::audio_a_core::driver::kPeek, game::ac::kSndAMemReaderPeek},         {game::audio_a_core::driver::kClose, game::ac::kSndAMemReaderClose},
    {game::audio_a_core::driver::kReset, game::ac::kSndAMemReaderReset},       {game::audio_a_core::driver::kTake, game::ac::kSndAMemReaderTake},
    {game::audio_a_core::driver::kGiveBack, game::ac::kSndAMemReaderGiveBack}, {game::audio_a_core::driver::kCommit, game::ac::kSndAMemReaderCommit},
    {game::audio_a_core::driver::kQuery, game::ac::kSndAMemReaderQuery},
};
// These are the entries that block_queues.cpp registers with a SubsysHold of their own. Its Locked
// variants and its default event are not reachable through this table.
constexpr Slot kBlockQueueDriver[] = {
    {game::audio_a_core::driver::kName, game::ac::kSndABlockQueueName},         {game::audio_a_core::driver::kSetEventCallback, game::ac::kSndABlockQueueSetEventCallback},
    {game::audio_a_core::driver::kPeek, game::ac::kSndABlockQueuePeek},         {game::audio_a_core::driver::kClose, game::ac::kSndABlockQueueClose},
    {game::audio_a_core::driver::kReset, game::ac::kSndABlockQueueReset},       {game::audio_a_core::driver::kTake, game::ac::kSndABlockQueueTake},
    {game::audio_a_core::driver::kGiveBack, game::ac::kSndABlockQueueGiveBack}, {game::audio_a_core::driver::kCommit, game::ac::kSndABlockQueueCommit},
    {game::audio_a_core::driver::kQuery, game::ac::kSndABlockQueueQuery},
};

struct Text {
  uint32_t address;
  const char* text;
};

// The texts that begin with a colon are worded to follow an operation text, as in "block queue
// take" and ": null handle".
constexpr Text kTexts[] = {
    {game::ac::kTextRingName, "ring buffer"},
    {game::ac::kTextMemReaderName, "memory reader"},
    {game::ac::kTextBlockQueueName, "block queue"},
    {game::ac::kTextNullHandle, ": null handle"},
    {game::ac::kTextNotOpen, ": handle not open"},
    {game::ac::kTextZeroSize, ": ring of size zero"},
    {game::ac::kTextRingEventSide, "ring buffer: refused side or region"},
    {game::ac::kTextRingEventMinus2, "ring buffer: event -2"},
    {game::ac::kTextRingEventMinus1, "ring buffer: event -1"},
    {game::ac::kTextRingEventOther, "ring buffer: event"},
    {game::ac::kTextMemReaderEvent, "memory reader: refused side or region"},
    {game::ac::kTextBlockQueueEvent, "block queue: refused side or no free descriptor"},
};

// Indexed by DriverOp, so the order must match that enum: entry 3 is "give back" because kGiveBack
// is 3. These numbers are not the driver slots, where kGiveBack is 7.
constexpr const char* kOperations[] = {"close", "reset", "take", "give back", "commit", "query", "name",
                                       "set event callback", "peek", "get buffer", "get size", "get overhang"};
// Catches a missing or extra name, but two swapped names still pass.
static_assert(std::size(kOperations) == size_t(DriverOp::kCount));

struct Report {
  StreamReport id;
  const char* text;
};
// The id alone decides where a text lands, so the order is free. The 16 and 1048576 in the wording
// repeat data_handle::kCount and kLargestRead, and have to be changed along with them.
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
// Compares counts only. An id listed twice in place of another would pass and leave the other
// report without a text.
static_assert(std::size(kReports) == size_t(StreamReport::kCount));

void LayTable(uint8_t* base, uint32_t table, const Slot* slots, size_t n) {
  // The clearing must come before the loop, or it would wipe the functions just stored.
  rex::FillGuest(base, table, 0, game::audio_a_core::driver::kBytes);
  for (size_t i = 0; i < n; ++i) rex::Store32(base, game::audio_a_core::driver::Slot(table, slots[i].slot), slots[i].function);
}

// The address formula must stay the same as the one in Usable of block_queues.cpp: take is
// operation 2, so its text lies at prefixes + 0x80.
void LayOperationTexts(uint8_t* base, uint32_t prefixes, const char* kind) {
  for (size_t i = 0; i < std::size(kOperations); ++i) {
    // A text and its terminator must fit in the 64-byte stride, or the next one overwrites its
    // end. The longest now, "memory reader set event callback", has 32 characters.
    rex::StoreString(base, prefixes + uint32_t(i) * game::audio_a_core::kDriverTextStride,
                     std::string(kind) + " " + kOperations[i]);
  }
}

void LayAudioAStreamsData(uint8_t* base) {
  LayTable(base, game::ac::kRingDriver, kRingDriver, std::size(kRingDriver));
  LayTable(base, game::ac::kMemReaderDriver, kMemReaderDriver, std::size(kMemReaderDriver));
  LayTable(base, game::ac::kBlockQueueDriver, kBlockQueueDriver, std::size(kBlockQueueDriver));
  // The ranges must join without gap or overlap and together cover source::kCount records: 0 + 64
  // gives the second first record, and 64 + 16 gives 80.
  rex::Store32(base, game::ac::kSourceRanges + game::audio_a_core::source_ranges::kSmallFirst, 0);
  rex::Store32(base, game::ac::kSourceRanges + game::audio_a_core::source_ranges::kSmallCount, 64);
  rex::Store32(base, game::ac::kSourceRanges + game::audio_a_core::source_ranges::kLargeFirst, 64);
  rex::Store32(base, game::ac::kSourceRanges + game::audio_a_core::source_ranges::kLargeCount, 16);
  for (const Text& t : kTexts) rex::StoreString(base, t.address, t.text);
  // The kind words repeat the driver names in kTexts as separate strings, so a renamed kind has to
  // be changed in both places.
  LayOperationTexts(base, game::ac::kTextRingPrefixes, "ring buffer");
  LayOperationTexts(base, game::ac::kTextMemReaderPrefixes, "memory reader");
  LayOperationTexts(base, game::ac::kTextBlockQueuePrefixes, "block queue");
  // Reports also lie 0x40 bytes apart, which limits their length: kNoFreeHandle is 3 and goes to
  // kStreamReports + 0xC0.
  for (const Report& r : kReports) rex::StoreString(base, game::audio_a_core::StreamReportText(r.id), r.text);
}

}  // namespace

REX_IMAGE_DATA("audio_a_streams", LayAudioAStreamsData)
