// The run's small state records: the state record that travels in the state blob, the run
// settings captured at run start, the recording and playback flags, the save-wanted byte, and the
// comparisons of the run counter with the record table kept in the options.

#include <cstring>

#include "bridges_internal.h"
#include "game/bridges/addresses.h"
#include "game/bridges/recording_layout.h"
#include "game/emu_hooks/addresses.h"
#include "game/shell/addresses.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "rex/guest_range.h"

namespace game::bridges {
namespace {

using rex::Load32;
using rex::Load8;
using rex::Store16;
using rex::Store32;
using rex::Store8;

// Each guest function here takes its argument in r3, works on records at fixed guest addresses and
// leaves any result in r3. The run counter is compared with stored record words in two ways: one
// outcome becomes the save-wanted byte, the other a pair handed to the mode code. The run settings
// record is shared: the pair reads its setting 0 to pick the table entry, and playback turns the
// whole record into the mode's aux record, so it has to be captured before either runs.
constexpr uint32_t kRunCounter = emu::kCounter;

uint32_t Flag(uint32_t field) { return addr::kStateFlags + field; }

// The stored record word of entry 2 x course + setting of the options' record table.
uint32_t StoredRecord(PPCContext& ctx, uint8_t* base, uint32_t course, uint32_t setting) {
  // The table's address is asked for on each call, and an unusable one is caught by the range
  // check below.
  const uint32_t table = uint32_t(rex::CallGuest(ctx, base, shell::addr::kOptionsRecordsTable));
  const uint32_t offset = record_table::kEntries + record_table::kEntrySize * (2 * course + setting);
  // Courses 0 to 2 with setting 0 or 1 select entries 0 to 5, so course 2 with setting 1 reads
  // entry 5. A higher course or an unreadable table gives 0, which callers treat like any stored
  // word.
  if (course > 2 || !rex::GuestRangeAccessible(table, record_table::kSize)) return 0;
  return Load32(base, table + offset);
}

void StateRecordC17CAddress(PPCContext& ctx, uint8_t*) { ctx.r3 = addr::kStateRecordC17C; }

void StateRecordC17CSet(PPCContext& ctx, uint8_t* base) {
  const uint32_t source = uint32_t(ctx.r3);
  // An unreadable source leaves the record as it was, and the caller gets no sign of it.
  if (!rex::GuestRangeAccessible(source, state_record::kHeadSize)) return;
  // The source may overlap the record, since guest code can obtain the record's own address, hence
  // memmove.
  std::memmove(base + addr::kStateRecordC17C, base + source, state_record::kHeadSize);
}

void StateRecordC17CReset(PPCContext& ctx, uint8_t* base) {
  const uint32_t record = addr::kStateRecordC17C;
  // The flags byte and the value word are masked, not zeroed: the bits in the two kept masks
  // survive a reset.
  Store8(base, record + state_record::kFlags, Load8(base, record + state_record::kFlags) & state_record::kFlagsKept);
  Store32(base, record + state_record::kValue, Load32(base, record + state_record::kValue) & state_record::kValueKept);
  Store8(base, record + state_record::kTailByte, 0);
  Store8(base, record + state_record::kTailFlag1, 0);
  Store8(base, record + state_record::kTailFlag2, 0);
  Store32(base, record + state_record::kTailWord1, 0);
  Store32(base, record + state_record::kTailWord2, 0);
  // The recording is emptied by its count alone; the samples themselves are not erased here.
  Store32(base, addr::kRecording + recording::kSampleCount, 0);
  Store8(base, addr::kRecording + recording::kOverflow, 0);
  // The callee receives the address of the entity count, not its value.
  rex::CallGuest(ctx, base, addr::kRecordingEnsureBuffers, {addr::kRecording + recording::kEntityCount});
}

void StateBlobSaveWanted(PPCContext& ctx, uint8_t* base) {
  // In any mode other than 1 the answer is 0, whatever the byte holds.
  const bool mode_one = int32_t(rex::CallGuest(ctx, base, emu_hooks::addr::kGetMode)) == 1;
  ctx.r3 = mode_one ? Load8(base, addr::kStateBlobSaveWantedByte) : 0;
}

void RunUnderStoredRecord(PPCContext& ctx, uint8_t* base) {
  const uint32_t course = rex::CallGuestU32(ctx, base, addr::kEmuReadMode501460);
  const uint32_t a = StoredRecord(ctx, base, course, 0);
  const uint32_t b = StoredRecord(ctx, base, course, 1);
  // The counter must beat the lower of the course's two records, and a tie does not count. With
  // 5000 and 4200 stored, 4199 gives 1 and 4200 gives 0. If either word is 0, nothing unsigned
  // lies below it and the answer is 0.
  const uint32_t low = b < a ? b : a;
  const uint32_t counter = AccessorRead(ctx, base, kRunCounter, 4);
  ctx.r3 = counter < low ? 1 : 0;
}

void StateBlobSaveWantedUpdate(PPCContext& ctx, uint8_t* base) {
  // The comparison is reached through its guest address, and its 0 or 1 stays in the byte until
  // the next update.
  Store8(base, addr::kStateBlobSaveWantedByte, uint8_t(rex::CallGuest(ctx, base, addr::kRunUnderStoredRecord)));
}

void ModeAuxPairFromRecordTable(PPCContext& ctx, uint8_t* base) {
  const uint32_t course = rex::CallGuestU32(ctx, base, addr::kEmuReadMode501460);
  // The setting comes from the captured run settings, not from emulated RAM as the course and
  // counter do.
  const uint32_t setting = Load8(base, addr::kRunSettings + run_settings::kSetting0) != 0 ? 1 : 0;
  const uint32_t stored = StoredRecord(ctx, base, course, setting);
  const uint32_t counter = AccessorRead(ctx, base, kRunCounter, 4);
  rex::GuestStackFrame frame(ctx, base, mode_aux_pair::kSize);
  const uint32_t pair = frame.Local();
  Store32(base, pair + mode_aux_pair::kStored, stored);
  // The second word is the smaller of the two: stored 5000 with counter 4200 gives 4200, with
  // counter 6000 it gives 5000.
  Store32(base, pair + mode_aux_pair::kBest, stored > counter ? counter : stored);
  rex::CallGuest(ctx, base, emu_hooks::addr::kModeSetAuxPair, {pair});
}

void RunSettingsCapture(PPCContext& ctx, uint8_t* base) {
  const uint32_t record = uint32_t(ctx.r3);
  const uint32_t course = AccessorRead(ctx, base, emu::kCourseByte, 1);
  const uint32_t setting0 = AccessorRead(ctx, base, emu::kRunSetting0, 1);
  // This setting is read as 16 bits and tested whole, so 0x0100 counts as set; cutting it to a
  // byte first would lose it.
  const uint32_t setting1 = AccessorRead(ctx, base, emu::kSingleEntity, 2);
  Store8(base, record + run_settings::kCourse, uint8_t(course));
  Store8(base, record + run_settings::kSetting0, setting0 != 0);
  Store8(base, record + run_settings::kSetting1, setting1 != 0);
}

void AuxRecordFromSettings(PPCContext& ctx, uint8_t* base) {
  const uint32_t settings = uint32_t(ctx.r3);
  const uint8_t course = Load8(base, settings + run_settings::kCourse);
  rex::GuestStackFrame frame(ctx, base, mode_aux_record::kSize);
  const uint32_t aux = frame.Local();
  // Guest stack memory may hold old data, so the record is cleared to give the bytes between its
  // fields a known value.
  std::memset(base + aux, 0, mode_aux_record::kSize);
  Store8(base, aux + mode_aux_record::kCourse, course);
  Store8(base, aux + mode_aux_record::kSetting0, Load8(base, settings + run_settings::kSetting0) != 0);
  // Setting 1 fills a 32-bit word here though it is a byte in the settings, and the course goes in
  // twice, as a byte and as a word.
  Store32(base, aux + mode_aux_record::kSetting1, Load8(base, settings + run_settings::kSetting1) != 0);
  Store32(base, aux + mode_aux_record::kCourseWord, course);
  Store16(base, aux + mode_aux_record::kZero, 0);
  rex::CallGuest(ctx, base, emu_hooks::addr::kModeSetAuxRecord, {aux});
}

void ModeAuxRecordFromState(PPCContext& ctx, uint8_t* base) {
  // Active without recording is the one combination for which StateFlagsFirstOnly returns 1.
  Store8(base, Flag(state_flags::kActive), 1);
  Store8(base, Flag(state_flags::kRecording), 0);
  rex::CallGuest(ctx, base, addr::kAuxRecordFromSettings, {addr::kRunSettings});
}

void StateFlagsFirstOnly(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = Load8(base, Flag(state_flags::kActive)) != 0 && Load8(base, Flag(state_flags::kRecording)) == 0 ? 1 : 0;
}

void StateFlagsSetRecording(PPCContext&, uint8_t* base) {
  Store8(base, Flag(state_flags::kActive), 1);
  Store8(base, Flag(state_flags::kRecording), 1);
}

void StateFlagsClear(PPCContext&, uint8_t* base) {
  Store8(base, Flag(state_flags::kActive), 0);
  // The second flag is written just when it is set; both flags end at 0 either way.
  if (Load8(base, Flag(state_flags::kRecording)) != 0) Store8(base, Flag(state_flags::kRecording), 0);
}

}  // namespace

// Each line ties a host function to its guest address, which is how the CallGuest calls above
// reach functions of this same file.
REX_GUEST_FUNCTION(addr::kStateRecordC17CAddress, StateRecordC17CAddress)
REX_GUEST_FUNCTION(addr::kStateRecordC17CSet, StateRecordC17CSet)
REX_GUEST_FUNCTION(addr::kStateRecordC17CReset, StateRecordC17CReset)
REX_GUEST_FUNCTION(addr::kStateBlobSaveWanted, StateBlobSaveWanted)
REX_GUEST_FUNCTION(addr::kStateBlobSaveWantedUpdate, StateBlobSaveWantedUpdate)
REX_GUEST_FUNCTION(addr::kRunUnderStoredRecord, RunUnderStoredRecord)
REX_GUEST_FUNCTION(addr::kModeAuxPairFromRecordTable, ModeAuxPairFromRecordTable)
REX_GUEST_FUNCTION(addr::kRunSettingsCapture, RunSettingsCapture)
REX_GUEST_FUNCTION(addr::kAuxRecordFromSettings, AuxRecordFromSettings)
REX_GUEST_FUNCTION(addr::kModeAuxRecordFromState, ModeAuxRecordFromState)
REX_GUEST_FUNCTION(addr::kStateFlagsFirstOnly, StateFlagsFirstOnly)
REX_GUEST_FUNCTION(addr::kStateFlagsSetRecording, StateFlagsSetRecording)
REX_GUEST_FUNCTION(addr::kStateFlagsClear, StateFlagsClear)

}  // namespace game::bridges
