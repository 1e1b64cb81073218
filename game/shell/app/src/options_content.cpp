// The options records as the user's save content: loads, saves, their completions, the extension
// record and the reset when a new user takes over. A load reads into a scratch record; only a
// successful read whose levels and preset are in range replaces the live record.
#include <cstdint>
#include <cstring>

#include "game/input/addresses.h"
#include "game/services/addresses.h"
#include "options_internal.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "rex/guest_range.h"
#include "rex/logging.h"

namespace game::shell {
namespace {

using namespace internal;
using rex::CallGuest;
using rex::Load32;
using rex::Store32;

// A pad of 0 or more is used as it is, and a negative one is replaced by the active user's index.
// That index is read as signed and can itself be negative, which OptionsResetForActiveUser takes
// to mean there is no active user.
int32_t PadOrActiveUser(PPCContext& ctx, uint8_t* base, int32_t pad) {
  return pad < 0 ? int32_t(CallGuest(ctx, base, services::addr::kActiveUserIndex)) : pad;
}

// (only if enabled, pad)
void OptionsSave(PPCContext& ctx, uint8_t* base) {
  // Arguments are taken from the registers before the first guest call, which may reuse them. Only
  // the low byte counts here, so 0x100 reads as 0.
  const uint8_t only_if_enabled = uint8_t(ctx.r3);
  const int32_t pad = PadOrActiveUser(ctx, base, int32_t(ctx.r4));
  if (rex::CallGuestU8(ctx, base, services::addr::kIsUserReadyOrActive, {uint32_t(pad)}) == 0) return;
  uint32_t record = 0;
  // The pad picks the record, and record 0 wins if both fields hold the same pad. A pad that
  // matches neither leaves record at 0, and nothing is written.
  if (int32_t(Load32(base, Field(profile_options::kPadId0))) == pad) record = kRecord0;
  else if (int32_t(Load32(base, Field(profile_options::kPadId1))) == pad) record = kRecord1;
  if (record == 0) return;
  CallGuest(ctx, base, services::addr::kContentWriteRecord, {uint32_t(pad), record, options_record::kSize, only_if_enabled});
}

// Unlike OptionsSave, this neither asks whether the user is ready nor matches the pad to a record;
// it passes on only the pad and the record size.
void OptionsSaveRaw(PPCContext& ctx, uint8_t* base) {
  const int32_t pad = PadOrActiveUser(ctx, base, int32_t(ctx.r3));
  CallGuest(ctx, base, services::addr::kContentStartSized, {uint32_t(pad), options_record::kSize});
}

void OptionsContentTaskIdle(PPCContext& ctx, uint8_t* base) {
  CallGuest(ctx, base, services::addr::kContentTaskIdle);
}

// (word1, word2, pad)
void OptionsLoad(PPCContext& ctx, uint8_t* base) {
  // All three arguments must be read before PadOrActiveUser can make its guest call.
  const uint32_t word1 = uint32_t(ctx.r3), word2 = uint32_t(ctx.r4);
  const int32_t pad = PadOrActiveUser(ctx, base, int32_t(ctx.r5));
  if (rex::CallGuestU8(ctx, base, services::addr::kIsUserReadyOrActive, {uint32_t(pad)}) == 0) return;
  const uint32_t scratch = addr::kScratchOptionsRecord;
  if (int32_t(Load32(base, Field(profile_options::kPadId0))) == pad) {
    // The scratch record starts as a copy of the live one, so bytes the read does not write keep
    // their current values when TakeLoadedRecord copies the whole record back.
    rex::CopyToGuest(base, scratch, rex::HostPtr(base, kRecord0), options_record::kSize);
    CallGuest(ctx, base, services::addr::kContentReadRecord,
              {uint32_t(pad), scratch, options_record::kSize, addr::kOptionsLoadedRecord0, word1, word2});
    CallGuest(ctx, base, services::addr::kContentSetRecordCallback, {addr::kOptionsLoadedCallback0});
  } else if (int32_t(Load32(base, Field(profile_options::kPadId1))) == pad) {
    // Record 1 is reset before its load, so a failed read leaves it with the reset values and not
    // those of the pad's earlier load. The reset has to come before the copy to scratch, which
    // would otherwise carry the old values along. Record 0 gets no such reset and keeps its
    // options.
    CallGuest(ctx, base, addr::kOptionsRecordReset, {kRecord1});
    Store32(base, Field(profile_options::kExtension1), 0);
    rex::CopyToGuest(base, scratch, rex::HostPtr(base, kRecord1), options_record::kSize);
    // Here word1 is replaced by 0; only record 0's read passes it on.
    CallGuest(ctx, base, services::addr::kContentReadRecord,
              {uint32_t(pad), scratch, options_record::kSize, addr::kOptionsLoadedRecord1, 0, word2});
    CallGuest(ctx, base, services::addr::kContentSetRecordCallback, {addr::kOptionsLoadedCallback1});
  }
}

// Takes the scratch record into the live one when the read succeeded and its fields are in range;
// false (logged) when the live record stays as it was.
bool TakeLoadedRecord(uint8_t* base, bool success, uint32_t record, int which) {
  const uint32_t scratch = addr::kScratchOptionsRecord;
  if (!success) {
    rex::LogWarn("core", "options record {}: the stored record could not be read; the current options stay",
                 which);
    return false;
  }
  // The check runs on the scratch copy, before anything is written to the live record, so an
  // out-of-range level or preset never reaches the live one by this path.
  if (!RecordInRange(base, scratch)) {
    rex::LogWarn("core",
                 "options record {}: the stored record is damaged (levels {} and {}, preset {}); the current "
                 "options stay",
                 which, int32_t(Load32(base, scratch + options_record::kEffectsLevel)),
                 int32_t(Load32(base, scratch + options_record::kMusicLevel)), int32_t(Load32(base, scratch + options_record::kPreset)));
    return false;
  }
  rex::CopyToGuest(base, record, rex::HostPtr(base, scratch), options_record::kSize);
  return true;
}

// (success, loaded): the content job's completion for record 0.
void OptionsLoadedRecord0(PPCContext& ctx, uint8_t* base) {
  const bool success = (ctx.r3 & 0xFF) != 0;
  const uint8_t loaded = uint8_t(ctx.r4);
  // Record0Loaded runs after a failed or rejected read too, with false as its success argument,
  // whereas record 1's completion returns early.
  Record0Loaded(ctx, base, TakeLoadedRecord(base, success, kRecord0, 0), loaded);
}

// Record 1's completion. A rejected read only turns off the record's save flag; an accepted one
// applies the controls, stores the loaded byte and grants the awards again.
void OptionsLoadedRecord1(PPCContext& ctx, uint8_t* base) {
  const bool success = (ctx.r3 & 0xFF) != 0;
  const uint8_t loaded = uint8_t(ctx.r4);
  if (!TakeLoadedRecord(base, success, kRecord1, 1)) {
    Store32(base, kRecord1 + options_record::kSaveEnabled, 0);
    return;
  }
  // The call is given addresses inside the live record, so it must follow TakeLoadedRecord's copy.
  rex::CallGuest(ctx, base, input::addr::kPadApplyControlConfig,
                 {1, rex::Load32(base, kRecord1 + options_record::kPreset), kRecord1 + options_record::kBindings,
                  kRecord1 + options_record::kControlSettings});
  rex::Store8(base, Field(profile_options::kLoaded1), loaded);
  // The pad is read from the block at completion time, so the awards go to whichever pad owns
  // record 1 now.
  RegrantAwards(ctx, base, kRecord1, Load32(base, Field(profile_options::kPadId1)));
}

// Accepts only a 96-byte record that starts with the options extension key: bit 0 of the extension
// word, then up to ten (a, b) pairs to the pending settings, ending at the first a of 0.
void LoadedCallbackMatch(PPCContext& ctx, uint8_t* base, uint32_t extension_word, uint32_t buffer, uint32_t size) {
  // Size, null and accessibility are tested first because the comparison below reads guest memory
  // directly through a host pointer.
  if (size != options_extension::kSize || buffer == 0 || !rex::GuestRangeAccessible(buffer, options_extension::kSize)) return;
  if (std::memcmp(rex::HostPtr(base, buffer), rex::HostPtr(base, addr::kOptionsExtensionKey), options_extension::kKeyLength) != 0) {
    return;
  }
  // The OR sets bit 0 and keeps the word's other bits. It happens before the pairs are read, so a
  // matching record with no pairs still sets it.
  Store32(base, extension_word, Load32(base, extension_word) | 1);
  for (uint32_t i = 0; i < options_extension::kPairCount; ++i) {
    // Each pair takes 8 bytes: for i = 3, a lies at kPairs + 24 and b at kPairs + 28.
    const uint32_t a = Load32(base, buffer + options_extension::kPairs + 8 * i);
    const uint32_t b = Load32(base, buffer + options_extension::kPairs + 8 * i + 4);
    if (a == 0) break;
    // The pair is passed in reverse, b first and then a.
    CallGuest(ctx, base, services::addr::kAwardTableAdd, {b, a});
  }
}
void OptionsLoadedCallback0(PPCContext& ctx, uint8_t* base) {
  LoadedCallbackMatch(ctx, base, Field(profile_options::kExtension0), uint32_t(ctx.r3), uint32_t(ctx.r4));
  // The answer is 1 whether or not the record matched.
  ctx.r3 = 1;
}
void OptionsLoadedCallback1(PPCContext& ctx, uint8_t* base) {
  LoadedCallbackMatch(ctx, base, Field(profile_options::kExtension1), uint32_t(ctx.r3), uint32_t(ctx.r4));
  ctx.r3 = 1;
}

// With no active user nothing is touched. Otherwise record 0 is reset, filled from the profile and
// run through its load completion, and then record 1 is detached from its pad and reset.
void OptionsResetForActiveUser(PPCContext& ctx, uint8_t* base) {
  if (int32_t(CallGuest(ctx, base, services::addr::kActiveUserIndex)) < 0) return;
  CallGuest(ctx, base, addr::kOptionsRecordReset, {kRecord0});
  const int32_t first = int32_t(CallGuest(ctx, base, services::addr::kProfileSettingValueA));
  // 1 gives 1, 2 gives 3 and anything else gives 2; both words get the same value. They are stored
  // after the reset so that they replace what it wrote.
  const uint32_t words = first == 1 ? 1 : first == 2 ? 3 : 2;
  Store32(base, kRecord0 + 32, words);
  Store32(base, kRecord0 + 36, words);
  const int32_t second = int32_t(CallGuest(ctx, base, services::addr::kProfileSettingValueB));
  // 1 gives 0, 2 gives 1 and anything else gives 2, so a setting of 0 stores 2.
  Store32(base, kRecord0 + 52, second == 1 ? 0 : second == 2 ? 1 : 2);
  const int32_t region = int32_t(CallGuest(ctx, base, services::addr::kGameRegionClass));
  // Classes 0, 1 and any other store 0, 2 and 1 in that order.
  Store32(base, kRecord0 + 64, region == 0 ? 0 : region == 1 ? 2 : 1);
  Store32(base, Field(profile_options::kExtension0), 0);
  // LoadedCallbackMatch fills this table from the extension record, so it is emptied together with
  // the extension word.
  CallGuest(ctx, base, services::addr::kAwardTableClear);
  // Nothing was read here, but the new values go through the same completion as a successful load,
  // with loaded set to 1.
  Record0Loaded(ctx, base, true, 1);
  // With -1 in the field, no pad of 0 or more matches record 1, so OptionsSave and OptionsLoad
  // pass it by until another pad is stored.
  Store32(base, Field(profile_options::kPadId1), uint32_t(-1));
  CallGuest(ctx, base, addr::kOptionsRecordReset, {kRecord1});
  Store32(base, Field(profile_options::kExtension1), 0);
  rex::Store8(base, Field(profile_options::kLoaded1), 0);
  CallGuest(ctx, base, addr::kOptionsApplyControls, {0});
}

}  // namespace

// Each registration ties a guest address to its host function. OptionsLoad hands out the
// completions and callbacks by these addresses, so they must be registered for a finished read to
// reach the code above.
REX_GUEST_FUNCTION(addr::kOptionsSave, OptionsSave)
REX_GUEST_FUNCTION(addr::kOptionsSaveRaw, OptionsSaveRaw)
REX_GUEST_FUNCTION(addr::kOptionsContentTaskIdle, OptionsContentTaskIdle)
REX_GUEST_FUNCTION(addr::kOptionsLoad, OptionsLoad)
REX_GUEST_FUNCTION(addr::kOptionsLoadedRecord0, OptionsLoadedRecord0)
REX_GUEST_FUNCTION(addr::kOptionsLoadedRecord1, OptionsLoadedRecord1)
REX_GUEST_FUNCTION(addr::kOptionsLoadedCallback0, OptionsLoadedCallback0)
REX_GUEST_FUNCTION(addr::kOptionsLoadedCallback1, OptionsLoadedCallback1)
REX_GUEST_FUNCTION(addr::kOptionsResetForActiveUser, OptionsResetForActiveUser)

}  // namespace game::shell
