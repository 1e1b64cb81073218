// The state blob: one recorded run as a flat little-endian concatenation of a header, the state
// record, the mode, the run settings, one of the two logs and the whole recording. One transfer
// routine writes it into a write-mode state stream or reads it from a read-mode one.
//
// A blob to load comes from save content or the online service, so it is first checked whole over
// its bytes alone; only one that would transfer completely within the recording's capacities is
// read into the live records, and a refused blob leaves every record as it was.

#include <span>

#include "bridges_internal.h"
#include "game/bridges/addresses.h"
#include "game/bridges/recording_layout.h"
#include "game/emu_hooks/addresses.h"
#include "game/emu_hooks/state_stream_layout.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "rex/guest_range.h"
#include "rex/logging.h"
#include "state_blob_check.h"

namespace game::bridges {
namespace {

using rex::Load32;
using rex::Load8;
using rex::Store32;
using rex::Store8;

// One step of a transfer: the guest address of the stream routine that moves the value, and the
// value's place in its record. The tables below run in stream order, so reordering or retyping a
// row changes the blob format and the byte counts CheckStateBlob works with.
struct Item {
  uint32_t transfer, offset;
};
constexpr uint32_t U8 = eh::kStateStreamU8, U16 = eh::kStateStreamU16, U32 = eh::kStateStreamU32,
                   F32 = eh::kStateStreamF32, Bool = eh::kStateStreamBool;

constexpr Item kHeaderItems[] = {{U16, state_blob_header::kMagic},      {U16, state_blob_header::kVersion},     {U32, state_blob_header::kTailSize},
                                 {U32, state_blob_header::kSampleSize}, {U32, state_blob_header::kEntitySize}, {U8, state_blob_header::kSpare}};
// Offset 3 has no row, so the tail takes 11 bytes in the stream although its last field ends at
// offset 12 in memory.
constexpr Item kTailItems[] = {{U8, 0}, {Bool, 1}, {Bool, 2}, {U32, 4}, {U32, 8}};
// The course code has to stay last: CheckStateBlob picks it up as the final one of the three
// settings bytes.
constexpr Item kSettingsItems[] = {{Bool, run_settings::kSetting0}, {Bool, run_settings::kSetting1},
                                   {U8, run_settings::kCourse}};
constexpr Item kPairItems[] = {{U8, pair_log::kFlag}, {U8, pair_log::kByte}};
constexpr Item kWordItems[] = {{U8, word_log::kByte}, {U16, word_log::kHalf}};
// The widths add up to 30 stream bytes per sample, and those of kEntityItems to 18 per entity
// entry; the checker holds both sums as constants, so a changed row must be counted there too.
constexpr Item kSampleItems[] = {{F32, 0},  {U16, 4},  {U16, 6},  {U16, 8},  {U16, 10}, {U16, 12}, {U16, 14},
                                 {U8, 16},  {U8, 17},  {U8, 18},  {U8, 19},  {U16, 20}, {U16, 22}, {U8, 24},
                                 {U8, 25},  {U16, 26}, {U16, 28}};
constexpr Item kEntityItems[] = {{F32, 0}, {F32, 4}, {U16, 8}, {U16, 10}, {U16, 12}, {U16, 14}, {U16, 16}};

// The direction is a byte inside the stream, so a routine asks for it only where saving and
// loading differ; plain items make the same call either way.
bool Writing(const uint8_t* base, uint32_t stream) {
  return Load8(base, stream + emu_hooks::state_stream::kWriting) != 0;
}

// Items moved before a failure stay moved, so a read that breaks off leaves the record partly
// overwritten. Load depends on the check made beforehand to keep that from happening.
bool TransferItems(PPCContext& ctx, uint8_t* base, uint32_t stream, uint32_t record, std::span<const Item> items) {
  for (const Item& i : items) {
    if (rex::CallGuest(ctx, base, i.transfer, {stream, record + i.offset}) == 0) return false;
  }
  return true;
}

// (record, stream) -> 1 when every item went through.
template <const auto& kItems>
void ItemsTransfer(PPCContext& ctx, uint8_t* base) {
  // The guest passes the record first and the stream second, the reverse of the order
  // TransferItems takes them in.
  ctx.r3 = TransferItems(ctx, base, uint32_t(ctx.r4), uint32_t(ctx.r3), kItems);
}

// Entries of a log, in order, stopping at the first failure.
template <const auto& kItems, uint32_t kCount, uint32_t kEntrySize>
void LogTransfer(PPCContext& ctx, uint8_t* base) {
  const uint32_t entries = uint32_t(ctx.r3), stream = uint32_t(ctx.r4);
  bool ok = true;
  // The count is fixed, so the whole log goes through however much of it is in use, and its stream
  // size stays constant: 562 pairs of 2 bytes make 1124.
  for (uint32_t i = 0; ok && i < kCount; ++i) ok = TransferItems(ctx, base, stream, entries + kEntrySize * i, kItems);
  ctx.r3 = ok;
}

void StateBlobHeaderTransfer(PPCContext& ctx, uint8_t* base) { ItemsTransfer<kHeaderItems>(ctx, base); }
void StateRecordC17CTailTransfer(PPCContext& ctx, uint8_t* base) { ItemsTransfer<kTailItems>(ctx, base); }
void RunSettingsTransfer(PPCContext& ctx, uint8_t* base) { ItemsTransfer<kSettingsItems>(ctx, base); }
void SampleEntryTransfer(PPCContext& ctx, uint8_t* base) { ItemsTransfer<kSampleItems>(ctx, base); }
void EntityEntryTransfer(PPCContext& ctx, uint8_t* base) { ItemsTransfer<kEntityItems>(ctx, base); }
void PairLogTransfer(PPCContext& ctx, uint8_t* base) {
  LogTransfer<kPairItems, pair_log::kCount, pair_log::kEntrySize>(ctx, base);
}
void WordLogTransfer(PPCContext& ctx, uint8_t* base) {
  LogTransfer<kWordItems, word_log::kCount, word_log::kEntrySize>(ctx, base);
}

// The packed flags word: bits 7, 6 and 5 of the flags byte as bits 0-2, bits 3-31 of the value word.
void StateRecordC17CFlagsTransfer(PPCContext& ctx, uint8_t* base) {
  const uint32_t record = uint32_t(ctx.r3), stream = uint32_t(ctx.r4);
  rex::GuestStackFrame frame(ctx, base, 4);
  // The stream routines take guest addresses, so the packed word needs a slot on the guest stack
  // rather than a C++ local.
  const uint32_t packed = frame.Local();
  const uint8_t flags = Load8(base, record + state_record::kFlags);
  const uint32_t value = Load32(base, record + state_record::kValue);
  if (Writing(base, stream)) {
    // Flags 0xA0, with bits 7 and 5 set, pack to 1 | 4 = 5. The value bits under kValueKept are
    // masked out to make room and are not saved.
    Store32(base, packed, ((flags >> 7) & 1) | ((flags >> 5) & 2) | ((flags >> 3) & 4) | (value & ~state_record::kValueKept));
    ctx.r3 = rex::CallGuest(ctx, base, U32, {stream, packed}) != 0;
    return;
  }
  Store32(base, packed, 0);
  // The record is changed only once the word has arrived, so a failed read leaves flags and value
  // as they were.
  if (rex::CallGuest(ctx, base, U32, {stream, packed}) == 0) {
    ctx.r3 = 0;
    return;
  }
  const uint32_t p = Load32(base, packed);
  // The inverse shifts: low bits of 5 give 0x80 | 0x20 = 0xA0. Bits under kFlagsKept and
  // kValueKept are taken from the live record, because the blob does not carry them.
  Store8(base, record + state_record::kFlags,
         uint8_t((flags & state_record::kFlagsKept) | ((p & 1) << 7) | ((p & 2) << 5) | ((p & 4) << 3)));
  Store32(base, record + state_record::kValue, (value & state_record::kValueKept) | (p & ~state_record::kValueKept));
  ctx.r3 = 1;
}

void StateRecordC17CTransfer(PPCContext& ctx, uint8_t* base) {
  const uint32_t record = uint32_t(ctx.r3), stream = uint32_t(ctx.r4);
  // The flags word precedes the tail in the stream, and the && keeps the tail from being
  // transferred once the flags have failed.
  ctx.r3 = rex::CallGuest(ctx, base, addr::kStateRecordC17CFlagsTransfer, {record, stream}) != 0 &&
           rex::CallGuest(ctx, base, addr::kStateRecordC17CTailTransfer, {record + state_record::kTail, stream}) != 0;
}

// (recording at its entity count, stream). Entries past the arrays' capacities are never addressed:
// a transfer that would reach them fails.
void RecordingTransfer(PPCContext& ctx, uint8_t* base) {
  const uint32_t recording = uint32_t(ctx.r3), stream = uint32_t(ctx.r4);
  // The argument is the address of the entity count, not of the recording's start, so field
  // offsets are rebased by kEntityCount. Passing the plain recording address would shift every
  // access.
  auto field = [&](uint32_t f) { return recording - recording::kEntityCount + f; };
  // A recording with its overflow byte set yields 0 before its counts reach the stream. On a read
  // the byte is not consulted.
  if (Writing(base, stream) && Load8(base, field(recording::kOverflow)) != 0) {
    ctx.r3 = 0;
    return;
  }
  // Both counts must be in the recording before the loops run, since the loops take their bounds
  // from there; on a read these are the counts just loaded.
  bool ok = rex::CallGuest(ctx, base, U32, {stream, field(recording::kEntityCount)}) != 0 &&
            rex::CallGuest(ctx, base, U32, {stream, field(recording::kSampleCount)}) != 0;
  for (uint32_t i = 0; ok && i < Load32(base, field(recording::kSampleCount)); ++i) {
    const uint32_t samples = Load32(base, field(recording::kSamples));
    // The capacity test stands before the call, so a count that is too large ends the loop as a
    // failure instead of being clipped.
    ok = i < recording::kSampleCapacity && samples != 0 &&
         rex::CallGuest(ctx, base, addr::kSampleEntryTransfer, {samples + sample_entry::kSize * i, stream}) != 0;
  }
  // Entity entries form one flat run of entity count times sample count: 2 entities over 3 samples
  // make 6. If either count is 0 the loop is empty, which counts as success.
  auto entries = [&] { return uint32_t(Load32(base, field(recording::kEntityCount)) * Load32(base, field(recording::kSampleCount))); };
  for (uint32_t i = 0; ok && i < entries(); ++i) {
    const uint32_t array = Load32(base, field(recording::kEntities));
    ok = i < recording::kEntityCapacity && array != 0 &&
         rex::CallGuest(ctx, base, addr::kEntityEntryTransfer, {array + entity_entry::kSize * i, stream}) != 0;
  }
  ctx.r3 = ok;
}

// Runs the sections in fixed order, each only if those before it succeeded, and leaves 1 or 0 in
// r3. After a 0, the sections already done remain in the stream or in the live records.
void StateBlobTransfer(PPCContext& ctx, uint8_t* base) {
  const uint32_t stream = uint32_t(ctx.r3);
  rex::GuestStackFrame frame(ctx, base, 24);
  const uint32_t header = frame.Local(), trailer = frame.Local(20);
  const bool writing = Writing(base, stream);
  // The 24 bytes cover the header and the trailer at 20, so the spare header byte and the trailer
  // go out as 0 on a write.
  rex::FillGuest(base, header, 0, 24);
  if (writing) {
    rex::Store16(base, header + state_blob_header::kMagic, state_blob_header::kMagicValue);
    rex::Store16(base, header + state_blob_header::kVersion, state_blob_header::kVersionValue);
    Store32(base, header + state_blob_header::kTailSize, state_record::kTailSize);
    Store32(base, header + state_blob_header::kSampleSize, sample_entry::kSize);
    Store32(base, header + state_blob_header::kEntitySize, entity_entry::kSize);
  }
  auto call = [&](uint32_t f, std::initializer_list<uint64_t> args) { return rex::CallGuest(ctx, base, f, args) != 0; };
  bool ok = call(addr::kStateBlobHeaderTransfer, {header, stream});
  // On a write this compares the values just stored; on a read it stops a foreign header before
  // any live record is touched.
  ok = ok && rex::Load16(base, header + state_blob_header::kMagic) == state_blob_header::kMagicValue &&
       rex::Load16(base, header + state_blob_header::kVersion) == state_blob_header::kVersionValue &&
       Load32(base, header + state_blob_header::kTailSize) == state_record::kTailSize &&
       Load32(base, header + state_blob_header::kSampleSize) == sample_entry::kSize &&
       Load32(base, header + state_blob_header::kEntitySize) == entity_entry::kSize;
  ok = ok && call(addr::kStateRecordC17CTransfer, {addr::kStateRecordC17C, stream});
  ok = ok && call(eh::kModeBlockSerialize, {stream});
  ok = ok && call(addr::kRunSettingsTransfer, {addr::kRunSettings, stream});
  if (ok) {
    // The settings must have gone through first: on a read the course byte has just come from the
    // blob, and it decides which log follows. Code 0 selects the pair log, other codes the word
    // log, so a load replaces only one of them.
    const bool pairs = Load8(base, addr::kRunSettings + run_settings::kCourse) == 0;
    ok = pairs ? call(addr::kPairLogTransfer, {addr::kPairLog + pair_log::kEntries, stream})
               : call(addr::kWordLogTransfer, {addr::kWordLog + word_log::kEntries, stream});
  }
  ok = ok && call(addr::kRecordingTransfer, {addr::kRecording + recording::kEntityCount, stream});
  // One closing byte, which the checker counts as well; on a read it is consumed but its value is
  // not used.
  ok = ok && call(Bool, {stream, trailer});
  ctx.r3 = ok;
}

// The stream must already be open for writing. Nothing here opens or resets it, and a read-mode
// stream would load instead.
void StateBlobSave(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = rex::CallGuest(ctx, base, addr::kStateBlobTransfer, {uint32_t(ctx.r3)});
}

uint32_t Refuse(const char* reason, size_t offset) {
  rex::LogWarn("core", "state blob: refused ({} at offset {})", reason, offset);
  return 0;
}

uint32_t Load(PPCContext& ctx, uint8_t* base, uint32_t size, uint32_t data) {
  // This has to come first, because CheckStateBlob reads the bytes straight through the host
  // pointer.
  const uint8_t* bytes = rex::GuestRangePointer(base, data, size);
  if (bytes == nullptr) return Refuse("blob outside guest memory", 0);
  const StateBlobCheck check = CheckStateBlob({bytes, size});
  if (!check.ok) return Refuse(check.reason, check.offset);
  // RecordingTransfer would notice a null array only after the state record, mode, settings and
  // log had been overwritten. The test applies even to a blob without samples.
  if (Load32(base, addr::kRecording + recording::kSamples) == 0 || Load32(base, addr::kRecording + recording::kEntities) == 0) {
    return Refuse("recording arrays missing", 0);
  }
  rex::GuestStackFrame frame(ctx, base, emu_hooks::state_stream::kSize);
  const uint32_t stream = frame.Local();
  rex::FillGuest(base, stream, 0, emu_hooks::state_stream::kSize);
  rex::CallGuest(ctx, base, eh::kStateStreamOpenRead, {stream, size, data});
  const uint32_t result = uint32_t(rex::CallGuest(ctx, base, addr::kStateBlobTransfer, {stream}));
  // The mode save runs only after a complete transfer, while the stream is reset on either result,
  // before its stack frame goes away.
  if (result == 1) rex::CallGuest(ctx, base, eh::kModeSaveCurrent);
  rex::CallGuest(ctx, base, eh::kStateStreamReset, {stream});
  return result;
}

void StateBlobLoad(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = Load(ctx, base, uint32_t(ctx.r3), uint32_t(ctx.r4));
}

}  // namespace

// The routines above reach one another through CallGuest by these addresses, so each address must
// stay paired with the function whose argument order its callers use.
REX_GUEST_FUNCTION(addr::kStateBlobTransfer, StateBlobTransfer)
REX_GUEST_FUNCTION(addr::kStateBlobSave, StateBlobSave)
REX_GUEST_FUNCTION(addr::kStateBlobLoad, StateBlobLoad)
REX_GUEST_FUNCTION(addr::kStateBlobHeaderTransfer, StateBlobHeaderTransfer)
REX_GUEST_FUNCTION(addr::kStateRecordC17CTransfer, StateRecordC17CTransfer)
REX_GUEST_FUNCTION(addr::kStateRecordC17CFlagsTransfer, StateRecordC17CFlagsTransfer)
REX_GUEST_FUNCTION(addr::kStateRecordC17CTailTransfer, StateRecordC17CTailTransfer)
REX_GUEST_FUNCTION(addr::kRunSettingsTransfer, RunSettingsTransfer)
REX_GUEST_FUNCTION(addr::kPairLogTransfer, PairLogTransfer)
REX_GUEST_FUNCTION(addr::kWordLogTransfer, WordLogTransfer)
REX_GUEST_FUNCTION(addr::kRecordingTransfer, RecordingTransfer)
REX_GUEST_FUNCTION(addr::kSampleEntryTransfer, SampleEntryTransfer)
REX_GUEST_FUNCTION(addr::kEntityEntryTransfer, EntityEntryTransfer)

}  // namespace game::bridges
