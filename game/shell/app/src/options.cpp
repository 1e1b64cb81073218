// The options block: two 1352-byte records, their defaults and accessors, the per-frame update, the
// volume conversion, the control blocks and the award bits.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "game/emu_hooks/addresses.h"
#include "game/hud/addresses.h"
#include "game/input/addresses.h"
#include "game/resources/addresses.h"
#include "game/services/addresses.h"
#include "game/sound/addresses.h"
#include "guest/imports.h"
#include "guest/numeric.h"
#include "options_internal.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "rex/logging.h"

namespace game::shell {

namespace internal {

// Keeps the options in two guest-memory records and passes them on to the pad, sound and award
// services. OptionsInit resets both records, leaves them bound to no pad and applies the volume;
// OptionsFrameUpdate then binds record 0 to the active user each time it runs. Setters copy whole
// fields into record 0, and the one for the volume levels also clamps and applies them. Control
// blocks are edited in a stack copy, applied to the pad and written back to the record that owns
// them. Awards are accepted only for a pad whose record is bound and marked as loaded.
int32_t MaxMusicLevel(const uint8_t* base) { return std::max(0, int32_t(rex::Load32(base, hud::addr::kOptionsMenuMaxima))); }
// The effects maximum is the word after the music maximum. A negative word counts as 0, because
// std::clamp needs an upper bound that is not below the lower one.
int32_t MaxEffectsLevel(const uint8_t* base) {
  return std::max(0, int32_t(rex::Load32(base, hud::addr::kOptionsMenuMaxima + 4)));
}

// Repairs the stored levels in place. With a maximum of 10, a stored 12 becomes 10 and a stored -1
// becomes 0.
void ClampLevels(uint8_t* base, uint32_t record) {
  const int32_t music = int32_t(rex::Load32(base, record + options_record::kMusicLevel));
  const int32_t effects = int32_t(rex::Load32(base, record + options_record::kEffectsLevel));
  rex::Store32(base, record + options_record::kMusicLevel, uint32_t(std::clamp(music, 0, MaxMusicLevel(base))));
  rex::Store32(base, record + options_record::kEffectsLevel, uint32_t(std::clamp(effects, 0, MaxEffectsLevel(base))));
}

// Tests the levels against the bounds ClampLevels uses, but changes nothing. The preset is
// compared unsigned, so a negative value fails as a very large one.
bool RecordInRange(const uint8_t* base, uint32_t record) {
  const int32_t music = int32_t(rex::Load32(base, record + options_record::kMusicLevel));
  const int32_t effects = int32_t(rex::Load32(base, record + options_record::kEffectsLevel));
  const uint32_t preset = rex::Load32(base, record + options_record::kPreset);
  return music >= 0 && music <= MaxMusicLevel(base) && effects >= 0 && effects <= MaxEffectsLevel(base) &&
         preset < options_record::kPresetCount;
}

// Replays bits 0-11 of the first award word as pending awards for the pad. These are the awards
// AwardAchievement records in the mask.
void RegrantAwards(PPCContext& ctx, uint8_t* base, uint32_t record, uint32_t pad) {
  const uint32_t mask = rex::Load32(base, record + options_record::kAwardMask);
  for (uint32_t n = 0; n < 12; ++n) {
    if (mask & (1u << n)) rex::CallGuest(ctx, base, services::addr::kSetPendingAwardBit, {pad, n});
  }
}

// Controls and volume are applied whether or not the load succeeded, so pad and sound follow
// whatever record 0 now holds. A failure also turns saving off and leaves the loaded flag as it
// was. After a success the flag takes the given value, and awards are replayed only when it is
// non-zero.
void Record0Loaded(PPCContext& ctx, uint8_t* base, bool success, uint8_t loaded) {
  rex::CallGuest(
      ctx, base, input::addr::kPadApplyControlConfig,
      {0, rex::Load32(base, kRecord0 + options_record::kPreset), kRecord0 + options_record::kBindings, kRecord0 + options_record::kControlSettings});
  rex::CallGuest(ctx, base, addr::kApplyVolumeOptions);
  if (!success) {
    rex::Store32(base, kRecord0 + options_record::kSaveEnabled, 0);
    return;
  }
  rex::Store8(base, Field(profile_options::kLoaded0), loaded);
  if (loaded != 0) RegrantAwards(ctx, base, kRecord0, rex::Load32(base, Field(profile_options::kPadId0)));
}

}  // namespace internal

namespace {

using namespace internal;
using rex::CallGuest;
using rex::Load32;
using rex::Store32;

// The volume constants of the game data: scale S, audibility threshold T, factors K1 and K2.
struct VolumeConstants {
  float scale, threshold, k1, k2;
};
// The braces fill the members in declaration order, so the floats at +0, +4, +8 and +12 become
// scale, threshold, k1 and k2. Reordering the struct would silently swap them.
VolumeConstants Volume(const uint8_t* base) {
  return {rex::LoadF32(base, addr::kVolumeConstants), rex::LoadF32(base, addr::kVolumeConstants + 4),
          rex::LoadF32(base, addr::kVolumeConstants + 8), rex::LoadF32(base, addr::kVolumeConstants + 12)};
}

void OptionsRecord0(PPCContext& ctx, uint8_t*) { ctx.r3 = kRecord0; }

// (record): the defaults, in offset order.
void OptionsRecordReset(PPCContext& ctx, uint8_t* base) {
  static constexpr uint32_t kSettings[options_record::kSettingsWordCount] = {2, 2, 0, 0, 0, 2, 1, 1, 0, 1};
  const uint32_t r = uint32_t(ctx.r3);
  rex::FillGuest(base, r + options_record::kAwardMask, 0, 28);  // awards, the three words, the counter
  rex::Store8(base, r + options_record::kProgress, 1);
  for (uint32_t i = 0; i < options_record::kSettingsWordCount; ++i) Store32(base, r + options_record::kSettingsWords + 4 * i, kSettings[i]);
  // Stored without a look at the menu maxima. If a maximum were 3, ApplyVolumeOptions would use 3
  // while the record went on holding 5.
  Store32(base, r + options_record::kEffectsLevel, 5);
  Store32(base, r + options_record::kMusicLevel, 5);
  Store32(base, r + options_record::kSaveEnabled, 1);
  Store32(base, r + options_record::kPreset, 0);
  rex::Store8(base, r + options_record::kControlSettings, 1);
  rex::Store8(base, r + options_record::kControlSettings + 1, 0);
  CallGuest(ctx, base, input::addr::kOptionsControlDefaults, {r + options_record::kControlSettings});
  // Reads back the preset stored above, so that the bindings match the preset number in the
  // record.
  CallGuest(ctx, base, input::addr::kControlPresetLoad, {r + options_record::kBindings, Load32(base, r + options_record::kPreset)});
  CallGuest(ctx, base, hud::addr::kRecordsCopyDefaults, {r + options_record::kRecordsTable});
  CallGuest(ctx, base, emu_hooks::addr::kParamTripleClear, {r + options_record::kExtraBytes});
  rex::FillGuest(base, r + options_record::kBestValues, 0, 12);
  CallGuest(ctx, base, emu_hooks::addr::kParamTripleDefault, {r + options_record::kLateBytes});
}

void OptionsInit(PPCContext& ctx, uint8_t* base) {
  // Both records are reset before ApplyVolumeOptions runs below, since it reads record 0's levels
  // and the mute flag.
  CallGuest(ctx, base, addr::kOptionsRecordReset, {kRecord0});
  CallGuest(ctx, base, addr::kOptionsRecordReset, {kRecord1});
  // -1 means bound to no pad; RecordForPad finds neither record until an id is set.
  Store32(base, Field(profile_options::kPadId0), uint32_t(-1));
  Store32(base, Field(profile_options::kPadId1), uint32_t(-1));
  rex::Store8(base, Field(profile_options::kLoaded0), 1);
  rex::Store8(base, Field(profile_options::kLoaded1), 0);
  Store32(base, Field(profile_options::kExtension0), 0);
  Store32(base, Field(profile_options::kExtension1), 0);
  rex::Store8(base, Field(profile_options::kMusicMuted), 0);
  CallGuest(ctx, base, addr::kApplyVolumeOptions);
  // The image archive lies in a section of the running module when the build carries one.
  rex::GuestStackFrame frame(ctx, base, 8);
  // The section call fills two stack words, which are passed to the archive as its data. Without a
  // module or a section the open is skipped, and initialisation still returns 1.
  const uint32_t module = uint32_t(CallGuest(ctx, base, guest::kXGetModuleHandle, {0}));
  if (module != 0 && CallGuest(ctx, base, guest::kXGetModuleSection,
                               {module, addr::kImageSectionName, frame.Local(0), frame.Local(4)}) != 0) {
    CallGuest(ctx, base, resources::addr::kArchiveOpen,
              {addr::kImageArchive, Load32(base, frame.Local(0)), Load32(base, frame.Local(4))});
  }
  ctx.r3 = 1;
}

void OptionsFrameUpdate(PPCContext& ctx, uint8_t* base) {
  // Record 0 follows the active user, so an award for that pad finds this record. A negative index
  // leaves the record unbound.
  Store32(base, Field(profile_options::kPadId0), uint32_t(CallGuest(ctx, base, services::addr::kActiveUserIndex)));
  CallGuest(ctx, base, services::addr::kAwardFlush);
  const uint8_t muted = uint8_t(CallGuest(ctx, base, services::addr::kSystemMusicPlaying));
  // The volume is applied again only when the mute state changes, not on every frame.
  if (muted != rex::Load8(base, Field(profile_options::kMusicMuted))) {
    rex::Store8(base, Field(profile_options::kMusicMuted), muted);
    CallGuest(ctx, base, addr::kApplyVolumeOptions);
  }
}

// Record 0's levels to the sound layer, in single precision. A level outside its range counts as the
// nearest bound, so no logarithm of a negative number reaches the music stream.
void ApplyVolumeOptions(PPCContext& ctx, uint8_t* base) {
  const VolumeConstants k = Volume(base);
  const int32_t music = std::clamp(int32_t(Load32(base, kRecord0 + options_record::kMusicLevel)), 0, MaxMusicLevel(base));
  const int32_t effects =
      std::clamp(int32_t(Load32(base, kRecord0 + options_record::kEffectsLevel)), 0, MaxEffectsLevel(base));
  float x = float(music) * k.scale;
  // Muting touches only the music; the stored level stays, so the old volume returns when the flag
  // clears.
  if (rex::Load8(base, Field(profile_options::kMusicMuted)) != 0) x = 0.0f;
  int32_t v;
  // With a threshold of 0 or more, a silent x = 0 takes the floor branch and never reaches log10,
  // which would give minus infinity.
  if (std::fabs(x) > k.threshold) {
    const float l = float(std::log10(double(x)));
    // The product is formed in two float steps, K2 * log first and then K1; another order could
    // round differently before the truncation. For x = 1 the logarithm is 0 and so is v; for x =
    // 0.1 it is -1 and v is about -K1 * K2.
    const float inner = k.k2 * l;
    v = guest::TruncateToInt32(double(k.k1 * inner));
  } else {
    v = int32_t(CallGuest(ctx, base, sound::addr::kSoundVolumeFloor));
  }
  // Effects stay linear: level times scale, with no logarithm and no mute. The value travels in
  // f1, so no other guest call may come between this line and the one that uses it.
  ctx.f1 = double(float(effects) * k.scale);
  CallGuest(ctx, base, sound::addr::kSoundApplyLevel);
  CallGuest(ctx, base, sound::addr::kSoundStreamApplyIfReady, {0, uint32_t(v)});
}

// ---- accessors on record 0 ----
void OptionsSettingsWords(PPCContext& ctx, uint8_t*) { ctx.r3 = kRecord0 + options_record::kSettingsWords; }
// The argument is the guest address of a full set of words, not a value; all of them are copied.
void OptionsSetSettingsWords(PPCContext& ctx, uint8_t* base) {
  rex::CopyToGuest(base, kRecord0 + options_record::kSettingsWords, rex::HostPtr(base, uint32_t(ctx.r3)), 4 * options_record::kSettingsWordCount);
}
// Hands out the address of the live levels. Writing through it skips the clamp and the volume
// update that OptionsSetVolumeLevels performs.
void OptionsVolumeLevels(PPCContext& ctx, uint8_t*) { ctx.r3 = kRecord0 + options_record::kEffectsLevel; }
void OptionsSetVolumeLevels(PPCContext& ctx, uint8_t* base) {
  // Eight bytes cover two words, starting with the effects level. They are clamped before the
  // volume is applied, so the stored levels agree with the ones heard.
  rex::CopyToGuest(base, kRecord0 + options_record::kEffectsLevel, rex::HostPtr(base, uint32_t(ctx.r3)), 8);
  ClampLevels(base, kRecord0);
  CallGuest(ctx, base, addr::kApplyVolumeOptions);
}
void OptionsAutoSaveWord(PPCContext& ctx, uint8_t*) { ctx.r3 = kRecord0 + options_record::kSaveEnabled; }
// Takes the address of the new word and reads the value from there.
void OptionsSetAutoSaveWord(PPCContext& ctx, uint8_t* base) {
  Store32(base, kRecord0 + options_record::kSaveEnabled, Load32(base, uint32_t(ctx.r3)));
}
void OptionsRecordsTable(PPCContext& ctx, uint8_t*) { ctx.r3 = kRecord0 + options_record::kRecordsTable; }
// The source must hold a whole table, because the size copied is fixed.
void OptionsSetRecordsTable(PPCContext& ctx, uint8_t* base) {
  rex::CopyToGuest(base, kRecord0 + options_record::kRecordsTable, rex::HostPtr(base, uint32_t(ctx.r3)), options_record::kRecordsTableSize);
}
void OptionsExtraBytes(PPCContext& ctx, uint8_t*) { ctx.r3 = kRecord0 + options_record::kExtraBytes; }
// Exactly three bytes are replaced.
void OptionsSetExtraBytes(PPCContext& ctx, uint8_t* base) {
  rex::CopyToGuest(base, kRecord0 + options_record::kExtraBytes, rex::HostPtr(base, uint32_t(ctx.r3)), 3);
}
void OptionsBestValues(PPCContext& ctx, uint8_t*) { ctx.r3 = kRecord0 + options_record::kBestValues; }
// Copies twelve bytes, the same span OptionsRecordReset zeroes.
void OptionsSetBestValues(PPCContext& ctx, uint8_t* base) {
  rex::CopyToGuest(base, kRecord0 + options_record::kBestValues, rex::HostPtr(base, uint32_t(ctx.r3)), 12);
}

// (pad) -> the first record bound to it, or 0; a negative pad has none.
uint32_t RecordForPad(const uint8_t* base, int32_t pad) {
  // Without this test a pad of -1 would match an unbound record, whose id is -1 as well. If both
  // records carry the same pad, record 0 wins.
  if (pad < 0) return 0;
  if (int32_t(Load32(base, Field(profile_options::kPadId0))) == pad) return kRecord0;
  if (int32_t(Load32(base, Field(profile_options::kPadId1))) == pad) return kRecord1;
  return 0;
}
void OptionsRecordForPad(PPCContext& ctx, uint8_t* base) { ctx.r3 = RecordForPad(base, int32_t(ctx.r3)); }

// ---- control blocks ----
bool Record1Bound(const uint8_t* base) { return int32_t(Load32(base, Field(profile_options::kPadId1))) >= 0; }

// Player 0, and player 1 while record 1 is bound, get the address of the live block in their
// record. The others share one scratch block that is refilled on each call, so its contents last
// only until the next such request.
uint32_t ControlBlockForPlayer(PPCContext& ctx, uint8_t* base, uint32_t player) {
  if (player == 0) return kRecord0 + options_record::kControlBlock;
  if (player == 1 && Record1Bound(base)) return kRecord1 + options_record::kControlBlock;
  const uint32_t s = addr::kScratchControlBlock;
  CallGuest(ctx, base, input::addr::kInputCopyPlayerState,
            {player, s + options_record::kBlockPreset, s + options_record::kBlockBindings, s + options_record::kBlockSettings});
  return s;
}
void OptionsControlBlockForPlayer(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = ControlBlockForPlayer(ctx, base, uint32_t(ctx.r3));
}

// (player, block) -> 1 when anything changed
void OptionsApplyControlBlock(PPCContext& ctx, uint8_t* base) {
  const uint32_t player = uint32_t(ctx.r3), block = uint32_t(ctx.r4);
  rex::GuestStackFrame frame(ctx, base, options_record::kControlBlockSize);
  const uint32_t local = frame.Local();
  // Changes are made to a stack copy, so the record keeps its old block until the new one has been
  // applied to the pad. If the caller passes the record's own live block, copy and block hold the
  // same preset and bindings, and no difference is found in them.
  rex::CopyToGuest(base, local, rex::HostPtr(base, ControlBlockForPlayer(ctx, base, player)), options_record::kControlBlockSize);
  bool changed = false;
  // For players above 1, or without a block, nothing is edited; the current configuration is still
  // applied to the pad below.
  if (player <= 1 && block != 0) {
    const uint32_t preset = Load32(base, block + options_record::kBlockPreset);
    if (preset != Load32(base, local + options_record::kBlockPreset)) {
      Store32(base, local + options_record::kBlockPreset, preset);
      // A new preset replaces all bindings of the copy. The loop below then compares against
      // these, not against the player's former bindings.
      CallGuest(ctx, base, input::addr::kControlPresetLoad, {local + options_record::kBlockBindings, preset});
      changed = true;
    }
    // The block's own bindings win over those the preset just loaded.
    for (uint32_t i = 0; i < options_record::kBindingCount; ++i) {
      const uint16_t b = rex::Load16(base, block + options_record::kBlockBindings + 2 * i);
      if (b != rex::Load16(base, local + options_record::kBlockBindings + 2 * i)) {
        rex::Store16(base, local + options_record::kBlockBindings + 2 * i, b);
        changed = true;
      }
    }
    // Only the low byte of the result carries the yes or no.
    if ((CallGuest(ctx, base, input::addr::kControlBlockDiffers,
                   {local + options_record::kBlockSettings, block + options_record::kBlockSettings}) & 0xFF) != 0) {
      rex::CopyToGuest(base, local + options_record::kBlockSettings, rex::HostPtr(base, block + options_record::kBlockSettings),
                       options_record::kBlockSettingsSize);
      changed = true;
    }
  }
  CallGuest(ctx, base, input::addr::kPadApplyControlConfig,
            {player, Load32(base, local + options_record::kBlockPreset), local + options_record::kBlockBindings, local + options_record::kBlockSettings});
  // A player without a record has no home: the configuration reaches the pad but is stored
  // nowhere. That includes player 1 while record 1 is unbound.
  uint32_t home = 0;
  if (player == 0) home = kRecord0;
  if (player == 1 && Record1Bound(base)) home = kRecord1;
  if (home != 0) rex::CopyToGuest(base, home + options_record::kControlBlock, rex::HostPtr(base, local), options_record::kControlBlockSize);
  ctx.r3 = changed;
}

// (player): record 0's controls to that player, the defaults to the other of players 0 and 1.
void OptionsApplyControls(PPCContext& ctx, uint8_t* base) {
  const uint32_t player = uint32_t(ctx.r3);
  rex::GuestStackFrame frame(ctx, base, options_record::kControlBlockSize);
  const uint32_t defaults = frame.Local();
  // Zeroing the block also sets its preset word to 0, which matches the preset 0 loaded into its
  // bindings below.
  rex::FillGuest(base, defaults, 0, options_record::kControlBlockSize);
  CallGuest(ctx, base, input::addr::kOptionsControlDefaults, {defaults + options_record::kBlockSettings});
  CallGuest(ctx, base, input::addr::kControlPresetLoad, {defaults + options_record::kBlockBindings, 0});
  for (uint32_t p = 0; p < 2; ++p) {
    // For player 1, pad 0 gets the defaults and pad 1 gets record 0's block. A player number above
    // 1 matches neither, so both get the defaults.
    const uint32_t b = p == player ? kRecord0 + options_record::kControlBlock : defaults;
    CallGuest(ctx, base, input::addr::kPadApplyControlConfig,
              {p, Load32(base, b + options_record::kBlockPreset), b + options_record::kBlockBindings, b + options_record::kBlockSettings});
  }
}

// (award n, pad) -> 1 when newly granted. Awards outside 0-95 have no bit and are refused.
void AwardAchievement(PPCContext& ctx, uint8_t* base) {
  const int32_t n = int32_t(ctx.r3);
  int32_t pad = int32_t(ctx.r4);
  ctx.r3 = 0;
  if (n < 0 || n >= int32_t(32 * options_record::kAwardWords)) {
    rex::LogWarn("core", "AwardAchievement: award {} is outside 0-95; refused", n);
    return;
  }
  // A pad of -1 stands for the active user. If that index is itself negative, the range test below
  // ends the call.
  if (pad == -1) pad = int32_t(CallGuest(ctx, base, services::addr::kActiveUserIndex));
  if (pad < 0 || pad > 3) return;
  const uint32_t record = RecordForPad(base, pad);
  if (record == 0) return;
  const uint32_t loaded = record == kRecord0 ? Field(profile_options::kLoaded0) : Field(profile_options::kLoaded1);
  // A record not marked as loaded takes no awards.
  if (rex::Load8(base, loaded) == 0) return;
  // Each word holds 32 awards: award 37 is bit 5 of the second word, award 5 is 0x20 in the first.
  const uint32_t word = record + options_record::kAwardMask + 4 * uint32_t(n / 32);
  const uint32_t bit = 1u << (n % 32);
  if (Load32(base, word) & bit) return;
  // Only awards 0-11 are written to the record, the range RegrantAwards replays. From 12 on, the
  // award goes to the service alone.
  if (n < 12) Store32(base, word, Load32(base, word) | bit);
  CallGuest(ctx, base, services::addr::kSetPendingAwardBit, {uint32_t(pad), uint32_t(n)});
  ctx.r3 = 1;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kOptionsRecord0, OptionsRecord0)
REX_GUEST_FUNCTION(addr::kOptionsRecordReset, OptionsRecordReset)
REX_GUEST_FUNCTION(addr::kOptionsInit, OptionsInit)
REX_GUEST_FUNCTION(addr::kOptionsFrameUpdate, OptionsFrameUpdate)
REX_GUEST_FUNCTION(addr::kApplyVolumeOptions, ApplyVolumeOptions)
REX_GUEST_FUNCTION(addr::kOptionsSettingsWords, OptionsSettingsWords)
REX_GUEST_FUNCTION(addr::kOptionsSetSettingsWords, OptionsSetSettingsWords)
REX_GUEST_FUNCTION(addr::kOptionsVolumeLevels, OptionsVolumeLevels)
REX_GUEST_FUNCTION(addr::kOptionsSetVolumeLevels, OptionsSetVolumeLevels)
REX_GUEST_FUNCTION(addr::kOptionsAutoSaveWord, OptionsAutoSaveWord)
REX_GUEST_FUNCTION(addr::kOptionsSetAutoSaveWord, OptionsSetAutoSaveWord)
REX_GUEST_FUNCTION(addr::kOptionsRecordsTable, OptionsRecordsTable)
REX_GUEST_FUNCTION(addr::kOptionsSetRecordsTable, OptionsSetRecordsTable)
REX_GUEST_FUNCTION(addr::kOptionsExtraBytes, OptionsExtraBytes)
REX_GUEST_FUNCTION(addr::kOptionsSetExtraBytes, OptionsSetExtraBytes)
REX_GUEST_FUNCTION(addr::kOptionsBestValues, OptionsBestValues)
REX_GUEST_FUNCTION(addr::kOptionsSetBestValues, OptionsSetBestValues)
REX_GUEST_FUNCTION(addr::kOptionsRecordForPad, OptionsRecordForPad)
REX_GUEST_FUNCTION(addr::kOptionsControlBlockForPlayer, OptionsControlBlockForPlayer)
REX_GUEST_FUNCTION(addr::kOptionsApplyControlBlock, OptionsApplyControlBlock)
REX_GUEST_FUNCTION(addr::kOptionsApplyControls, OptionsApplyControls)
REX_GUEST_FUNCTION(addr::kAwardAchievement, AwardAchievement)

}  // namespace game::shell
