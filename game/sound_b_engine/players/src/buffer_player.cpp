// The player of library B's engine: one sound on one voice, driven through a control block and a
// parameter block the user writes. Start builds two heaps, an input stream for the user's buffers,
// the voice unit and, when asked, the membership of a link group; release gives all of it back.
#include <array>
#include <tuple>
#include <utility>

#include "game/audio_b_base/addresses.h"
#include "game/sound_b_engine/addresses.h"
#include "game/sound_b_engine/player_layouts.h"
#include "players_internal.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::sound_b_engine {
namespace {

// The control, parameter and unit pointers are read again on each use instead of being kept by the
// helpers, so a caller sees a block swapped in by the base init or a unit released a few steps
// earlier.
uint32_t Control(const uint8_t* base, uint32_t player) { return rex::Load32(base, player + player2::kControl); }
uint32_t Params(const uint8_t* base, uint32_t player) { return rex::Load32(base, player + player2::kParams); }
uint32_t Unit(const uint8_t* base, uint32_t player) { return rex::Load32(base, player + player2::kUnit); }
// Reads through the unit record, so the player must hold a unit. Callers first test Unit, or in
// the update test heap 2, which implies one.
uint32_t Voice(const uint8_t* base, uint32_t player) { return rex::Load32(base, Unit(base, player) + voice_unit::kVoice); }
// The state is kept in the control block, where the user can read it, and not in the player
// record.
void SetState(uint8_t* base, uint32_t player, uint32_t state) { rex::Store32(base, Control(base, player) + player_control::kState, state); }
// The pause byte is a set of independent reasons to be silent: paused by command and held by the
// start group. The voice may run only when no bit is left, so each side sets and clears just its
// own bit.
uint8_t Pause(const uint8_t* base, uint32_t player) { return rex::Load8(base, player + player2::kPause); }
void SetPause(uint8_t* base, uint32_t player, uint8_t v) { rex::Store8(base, player + player2::kPause, v); }

// Ring positions 0, both counts 1, state 0, pause byte 0.
void ResetProgress(uint8_t* base, uint32_t player) {
  // Only positions, counts, state and pause byte restart; the slot addresses and sizes stay as
  // they are.
  rex::Store32(base, player + player2::kSubmitPosition, 0);
  rex::Store32(base, player + player2::kCompletedPosition, 0);
  const uint32_t s = Control(base, player);
  rex::Store32(base, s + player_control::kSubmitCount, 1);
  rex::Store32(base, s + player_control::kCompletedCount, 1);
  // A caller that wants another state, such as stopped, must store it after this reset, otherwise
  // it is overwritten here.
  rex::Store32(base, s + player_control::kState, player_control::kReset);
  SetPause(base, player, 0);
}

// The player base: allocator, control block, parameter block and the two creation words.
void SndBPlayerBaseConstruct(PPCContext& ctx, uint8_t* base) {
  // The arguments arrive in r3 to r8. The class word set here is the base's; a derived constructor
  // has to store its own after this call.
  const uint32_t player = uint32_t(ctx.r3);
  rex::Store32(base, player + player2::kClass, addr::kSndBPlayerBaseClass);
  rex::Store32(base, player + player2::kAllocator, uint32_t(ctx.r4));
  rex::Store32(base, player + player2::kControl, uint32_t(ctx.r5));
  rex::Store32(base, player + player2::kParams, uint32_t(ctx.r6));
  rex::Store32(base, player + player2::kCreationWord1, uint32_t(ctx.r7));
  rex::Store32(base, player + player2::kCreationWord2, uint32_t(ctx.r8));
  // Clearing the own-records word means the blocks are taken as the caller's: the base init then
  // allocates nothing and the base finish frees nothing, unless the word is set to 1 before the
  // init.
  for (uint32_t w : {player2::kBaseWord8, player2::kBaseWord12, player2::kOwnRecords, player2::kBaseWord36, player2::kBaseWord40}) rex::Store32(base, player + w, 0);
}

// (player) -> 1, or 0 after a report when the player's own records cannot be had.
void SndBPlayerBaseInit(PPCContext& ctx, uint8_t* base) {
  const uint32_t player = uint32_t(ctx.r3);
  // Blocks supplied at construction need no work here, so this path succeeds with the pointers
  // untouched.
  if (rex::Load32(base, player + player2::kOwnRecords) != 1) {
    ctx.r3 = 1;
    return;
  }
  const uint32_t allocator = rex::Load32(base, player + player2::kAllocator);
  // The alignment comes from a virtual operation, so a derived player can choose another one for
  // its records.
  const uint32_t alignment = uint32_t(rex::CallVirtual(ctx, base, player, player2::kSlotAlignment));
  // Control block first, then parameter block. Each pointer is stored as soon as its block is
  // cleared, so when the second allocation fails the finish operation can still find and free the
  // first.
  for (auto [field, size] : {std::pair{player2::kControl, player_control::kSize}, {player2::kParams, player_params::kSize}}) {
    const uint32_t block = uint32_t(rex::CallGuest(ctx, base, ba::kSndBAllocSlot0, {allocator, size, addr::kPlayerRecordsTag, alignment}));
    if (block == 0) {
      rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, addr::kMsgPlayerRecordsNoMemory, kNoMemory});
      rex::CallVirtual(ctx, base, player, player2::kSlotFinish);
      ctx.r3 = 0;
      return;
    }
    // Cleared word by word, so the block starts with no commands, no filled slots and no
    // parameters set.
    for (uint32_t i = 0; i < size; i += 4) rex::Store32(base, block + i, 0);
    rex::Store32(base, player + field, block);
  }
  ctx.r3 = 1;
}

void SndBPlayerBaseFinish(PPCContext& ctx, uint8_t* base) {
  const uint32_t player = uint32_t(ctx.r3);
  // Blocks that came from the user are left alone, pointers included; only blocks the init
  // allocated go back to the allocator.
  if (rex::Load32(base, player + player2::kOwnRecords) != 1) return;
  const uint32_t allocator = rex::Load32(base, player + player2::kAllocator);
  for (uint32_t field : {player2::kParams, player2::kControl}) {
    if (const uint32_t block = rex::Load32(base, player + field); block != 0) rex::CallGuest(ctx, base, ba::kSndBAllocatorFree, {allocator, block});
    // Zeroing the field makes a second finish find nothing to free. It also means nothing may use
    // Control or Params afterwards, which is why the release of resources has to come before the
    // finish.
    rex::Store32(base, player + field, 0);
  }
}

void SndBPlayerBaseDestruct(PPCContext& ctx, uint8_t* base) { rex::Store32(base, uint32_t(ctx.r3) + player2::kClass, addr::kSndBPlayerBaseClass); }

// SndBPlayerCreate (r3 creation record) -> r3 player or 0.
void SndBPlayerCreate(PPCContext& ctx, uint8_t* base) {
  const uint32_t record = uint32_t(ctx.r3);
  // The player's memory comes from the heap named in the creation record, the same heap the
  // constructor hands to the base as the allocator.
  const uint32_t player = uint32_t(rex::CallGuest(ctx, base, ba::kSndBNewMode1, {player2::kSize, rex::Load32(base, record + player2::kRecHeap), addr::kPlayerTag, 4}));
  if (player == 0) {
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, addr::kMsgPlayerNoMemory, kNoMemory});
    ctx.r3 = 0;
    return;
  }
  rex::CallGuest(ctx, base, addr::kSndBPlayerConstruct, {player, record});
  // Init is called through the class table, which the constructor has just filled in. If it fails,
  // the delete operation with flag 1 destructs the player and frees its memory, so the caller gets
  // 0 and owns nothing.
  if (rex::CallVirtual(ctx, base, player, player2::kSlotInit) == 0) {
    rex::CallVirtual(ctx, base, player, player2::kSlotDelete, {1});
    ctx.r3 = 0;
    return;
  }
  ctx.r3 = player;
}

// SndBPlayerConstruct (r3 player, r4 creation record).
void SndBPlayerConstruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t player = uint32_t(ctx.r3), record = uint32_t(ctx.r4);
  // The creation record points to four words: at 0 the control block, at 4 the parameter block,
  // and at 8 and 12 the work areas for heap 1 and heap 2.
  const uint32_t words = rex::Load32(base, record + player2::kRecPlayer);
  rex::CallGuest(ctx, base, addr::kSndBPlayerBaseConstruct,
                 {player, rex::Load32(base, record + player2::kRecHeap), rex::Load32(base, words), rex::Load32(base, words + 4), rex::Load32(base, words + 8), rex::Load32(base, words + 12)});
  // Has to follow the base constructor, which stores the base's class; in the other order the
  // virtual calls would go to the base's operations.
  rex::Store32(base, player + player2::kClass, addr::kSndBPlayerClass);
  // Zero means "not held" for the unit, the input, both heaps and the start group. The release
  // tests these fields before it gives anything back, so they must be clear before the first start
  // can fail.
  for (uint32_t w : {player2::kUnit, player2::kInput, player2::kHeap1, player2::kHeap2, player2::kSubmitPosition, player2::kCompletedPosition, player2::kStateCopy,
                     player2::kStartGroup, player2::kWaitingGroups + link_list::kFirst, player2::kWaitingGroups + link_list::kLast, player2::kWaitingGroups + link_list::kCount}) {
    rex::Store32(base, player + w, 0);
  }
  rex::Store32(base, player + player2::kPool, rex::Load32(base, record + player2::kRecPool));
  rex::Store32(base, player + player2::kIndex, rex::Load32(base, record + player2::kRecIndex));
  rex::Store32(base, player + player2::kPoolAllocator, rex::Load32(base, record + player2::kRecPoolAllocator));
  SetPause(base, player, 0);
  ctx.r3 = player;
}

// SndBPlayerInit (r3 player) -> r3 1 or 0.
void SndBPlayerInit(PPCContext& ctx, uint8_t* base) {
  const uint32_t player = uint32_t(ctx.r3);
  if (rex::CallGuest(ctx, base, addr::kSndBPlayerBaseInit, {player}) == 0) {
    ctx.r3 = 0;
    return;
  }
  // Writes to the control block, so it comes after the base init, which may have just allocated
  // that block.
  ResetProgress(base, player);
  ctx.r3 = 1;
}

// SndBPlayerCreateUnit (r3 player) -> r3 voice unit or 0.
void SndBPlayerCreateUnit(PPCContext& ctx, uint8_t* base) {
  const uint32_t player = uint32_t(ctx.r3);
  const uint32_t params = Params(base, player);
  // The configuration record sits in a guest stack frame that ends with this function, so it
  // serves the create call only.
  rex::GuestStackFrame frame(ctx, base, voice_unit::kCfgSize);
  const uint32_t cfg = frame.Local();
  // Both heaps and the input must exist by now, since their current values are copied. The status
  // word is the exception: it gets the address of the player's busy word, not its value, and the
  // update later reads that word to learn that the voice has ended.
  const std::array<std::pair<uint32_t, uint32_t>, 11> words = {{
      {voice_unit::kCfgOwner, rex::Load32(base, rex::Load32(base, player + player2::kPool) + player_pool::kUnitContext)},
      {voice_unit::kCfgAllocator, rex::Load32(base, player + player2::kHeap1)},
      {voice_unit::kCfgWorkAllocator, rex::Load32(base, player + player2::kHeap2)},
      {voice_unit::kCfgInput, rex::Load32(base, player + player2::kInput)},
      {voice_unit::kCfgChannels, rex::Load8(base, params + player_params::kChannels)},
      {voice_unit::kCfgSourceRate, rex::Load32(base, params + player_params::kSourceRate)},
      {voice_unit::kCfgSendValue, rex::Load32(base, player + player2::kIndex)},
      {voice_unit::kCfgStatusWord, player + player2::kBusy},
      {voice_unit::kCfgCodecKind, rex::Load32(base, params + player_params::kCodecKind)},
      {voice_unit::kCfgExtra, rex::Load32(base, params + player_params::kUnitWord)},
      {voice_unit::kCfgExtra + 4, rex::Load32(base, params + player_params::kLayout)},
  }};
  for (auto [at, value] : words) rex::Store32(base, cfg + at, value);
  ctx.r3 = rex::CallGuest(ctx, base, addr::kSndBVoiceUnitCreate, {cfg});
}

// SndBPlayerSyncPause (r3 player): the voice paused exactly while the pause byte is not 0.
void SndBPlayerSyncPause(PPCContext& ctx, uint8_t* base) {
  const uint32_t player = uint32_t(ctx.r3);
  if (Unit(base, player) == 0) return;
  const uint32_t voice = Voice(base, player);
  const uint32_t wanted = Pause(base, player) != 0 ? 1 : 0;
  // The voice is asked first, so the set call is made only on a real change and this can run on
  // each update. With both pause bits set, a resume clears one, the byte is still not 0 and the
  // voice stays paused.
  if (uint32_t(rex::CallGuest(ctx, base, addr::kSndBVoiceIsPaused, {voice})) != wanted) {
    rex::CallGuest(ctx, base, addr::kSndBVoiceSetPaused, {voice, wanted});
  }
}

// SndBPlayerApplyParams (r3 player): pause bits from the commands, then every parameter to the voice.
void SndBPlayerApplyParams(PPCContext& ctx, uint8_t* base) {
  const uint32_t player = uint32_t(ctx.r3);
  if (Unit(base, player) == 0) return;
  // The commands are read here as well as in the update because a restart releases the old sound
  // first, which zeroes the pause byte. Without this second look, a pause given together with a
  // start would be lost. Pause wins when both bits are set.
  const uint32_t commands = rex::Load32(base, Control(base, player) + player_control::kCommands);
  if (commands & player_control::kCmdPause) {
    SetPause(base, player, Pause(base, player) | player2::kPausedByCommand);
  } else if (commands & player_control::kCmdResume) {
    SetPause(base, player, Pause(base, player) & ~player2::kPausedByCommand);
  }
  rex::CallGuest(ctx, base, addr::kSndBPlayerSyncPause, {player});
  const uint32_t voice = Voice(base, player), params = Params(base, player);
  // Parameters are stored as 32-bit floats but travel in the floating-point registers as doubles,
  // so each is widened on loading.
  auto f = [&](uint32_t at) { return double(rex::LoadF32(base, params + at)); };
  ctx.f1 = f(player_params::kPitch);
  rex::CallGuest(ctx, base, addr::kSndBVoiceSetPitch, {voice});
  ctx.f1 = f(player_params::kStartDelay);
  rex::CallGuest(ctx, base, addr::kSndBVoiceSetStartDelay, {voice});
  // The envelope is six floats in a row, passed in f1 to f6 in the same order.
  double* regs[] = {&ctx.f1, &ctx.f2, &ctx.f3, &ctx.f4, &ctx.f5, &ctx.f6};
  for (uint32_t i = 0; i < 6; ++i) *regs[i] = f(player_params::kEnvelope + 4 * i);
  rex::CallGuest(ctx, base, addr::kSndBVoiceSetEnvelope, {voice});
  // The layout row names the input channel that feeds each output by default; that channel's entry
  // gets the output's extra level. A channel count outside the layout table gets no default feeds.
  std::array<uint8_t, 8> row;
  // 0xFF matches no input channel from 0 to 7, so an output whose entry keeps this value gets no
  // extra level.
  row.fill(0xFF);
  const uint32_t channels = rex::Load8(base, params + player_params::kChannels);
  if (channels >= 1 && channels <= addr::kLayoutCount) {
    rex::GuestStackFrame frame(ctx, base, 8);
    const uint32_t at = frame.Local();
    // Fills one byte per output with the number of the input channel that feeds it.
    rex::CallGuest(ctx, base, addr::kSndBOutputLayoutRow, {channels, at, rex::Load32(base, params + player_params::kLayout)});
    for (uint32_t o = 0; o < 8; ++o) row[o] = rex::Load8(base, at + o);
  }
  for (uint32_t k = 0; k < 8; ++k) {
    for (uint32_t o = 0; o < 8; ++o) {
      // The matrix is stored by input channel, eight outputs to a row: input 1 to output 2 is
      // entry 8 * 1 + 2 = 10, at byte 40. If row[2] is 1, that send also gets extra level 2, so
      // 0.5 in the matrix and 0.25 extra give 0.75.
      float value = rex::LoadF32(base, params + player_params::kSendMatrix + 4 * (8 * k + o));
      if (row[o] == k) value = value + rex::LoadF32(base, params + player_params::kExtraLevels + 4 * o);
      // Loaded anew for each of the 64 sends, because f1 is an argument register that a call may
      // overwrite.
      ctx.f1 = value;
      rex::CallGuest(ctx, base, addr::kSndBVoiceSetSend, {voice, k, o});
    }
  }
  ctx.f1 = f(player_params::kFilterLow);
  ctx.f2 = f(player_params::kFilterHigh);
  rex::CallGuest(ctx, base, addr::kSndBVoiceSetFilter, {voice});
  ctx.f1 = f(player_params::kVolume);
  rex::CallGuest(ctx, base, addr::kSndBVoiceSetVolume, {voice});
  ctx.f1 = f(player_params::kExtraSend0);
  rex::CallGuest(ctx, base, addr::kSndBVoiceSetExtraSend, {voice, 0});
  ctx.f1 = f(player_params::kExtraSend1);
  rex::CallGuest(ctx, base, addr::kSndBVoiceSetExtraSend, {voice, 1});
}

// Steps 1 and 2 of the release: off every waiting group and the start group.
void LeaveGroups(PPCContext& ctx, uint8_t* base, uint32_t player) {
  const uint32_t list = player + player2::kWaitingGroups;
  // Takes the first node each time instead of walking the list, as the unlink ends that node's
  // use. The group is read from the node before the unlink for the same reason.
  while (const uint32_t node = rex::Load32(base, list + link_list::kFirst)) {
    rex::CallGuest(ctx, base, addr::kSndBLinkGroupRemove, {rex::Load32(base, node + link_list::kValue), player});
    LinkListUnlink(ctx, base, list, node);
  }
  if (const uint32_t group = rex::Load32(base, player + player2::kStartGroup); group != 0) {
    rex::CallGuest(ctx, base, addr::kSndBLinkGroupRemove, {group, player});
    // Cleared so that a second pass, such as the one the finish makes after a release, does not
    // leave the same group twice.
    rex::Store32(base, player + player2::kStartGroup, 0);
  }
}

// SndBPlayerReleaseResources (r3 player).
void SndBPlayerReleaseResources(PPCContext& ctx, uint8_t* base) {
  const uint32_t player = uint32_t(ctx.r3);
  // The order runs against that of the start: groups, unit, input, heap 1. The unit was built on
  // the input and both heaps, and the input was created in heap 1, so each must go before what it
  // rests on. Each field is tested and then zeroed, which lets this run on a half-built player or
  // twice in a row.
  LeaveGroups(ctx, base, player);
  if (const uint32_t unit = Unit(base, player); unit != 0) {
    rex::CallVirtual(ctx, base, unit, voice_unit::kSlotDestroy);
    rex::Store32(base, player + player2::kUnit, 0);
  }
  if (const uint32_t input = rex::Load32(base, player + player2::kInput); input != 0) {
    rex::CallGuest(ctx, base, ba::kSndBObjectDestroy, {input});
    rex::Store32(base, player + player2::kInput, 0);
  }
  if (const uint32_t heap = rex::Load32(base, player + player2::kHeap1); heap != 0) {
    rex::CallGuest(ctx, base, ba::kSndBHeapReleaseAll, {heap});
    rex::Store32(base, player + player2::kHeap1, 0);
  }
  // Heap 2 lives in the work area the player's own operation gave; nothing of it is released.
  rex::Store32(base, player + player2::kHeap2, 0);
  // Leaves the state at reset and drops all pause bits, including one set by a pause command
  // earlier in the same update.
  ResetProgress(base, player);
}

// SndBPlayerStart (r3 player): state 2 with everything built, or state 1 with nothing held.
void SndBPlayerStart(PPCContext& ctx, uint8_t* base) {
  const uint32_t player = uint32_t(ctx.r3);
  const uint32_t params = Params(base, player);
  // One exit for each failed step. The release copes with whatever has been built so far, and the
  // stopped state is stored after it because the release itself sets the reset state.
  auto fail = [&] {
    rex::CallGuest(ctx, base, addr::kSndBPlayerReleaseResources, {player});
    SetState(base, player, player_control::kStopped);
  };
  // A channel count the voice and the layout table cannot serve is refused before anything is built.
  if (const uint32_t channels = rex::Load8(base, params + player_params::kChannels); channels == 0 || channels > addr::kLayoutCount) {
    rex::CallGuest(ctx, base, ba::kSndBNotify1, {0, addr::kMsgPlayerChannels, channels});
    return fail();
  }
  // Heap 1 is made before heap 2, each from a work area and size given by the player's virtual
  // operations. The field is stored before the test, so if heap 2 fails, heap 1 is already on
  // record and gets released.
  for (auto [field, area_slot, size_slot] : {std::tuple{player2::kHeap1, player2::kSlotHeapArea1, player2::kSlotHeapSize1},
                                             std::tuple{player2::kHeap2, player2::kSlotHeapArea2, player2::kSlotHeapSize2}}) {
    const uint32_t area = uint32_t(rex::CallVirtual(ctx, base, player, area_slot));
    const uint32_t size = uint32_t(rex::CallVirtual(ctx, base, player, size_slot));
    const uint32_t heap = uint32_t(rex::CallGuest(ctx, base, ba::kSndBHeapCreate, {area, size}));
    rex::Store32(base, player + field, heap);
    if (heap == 0) return fail();
  }
  const uint32_t input = uint32_t(rex::CallGuest(ctx, base, ba::kSndBInputStreamCreate, {rex::Load32(base, player + player2::kHeap1), player2::kInputMerge, player2::kInputEntries}));
  rex::Store32(base, player + player2::kInput, input);
  if (input == 0) return fail();
  // Key 0 means the sound starts alone. Any other key must name a group the pool can find,
  // otherwise the start fails.
  if (const uint32_t key = rex::Load32(base, params + player_params::kGroupKey); key != 0) {
    const uint32_t group = uint32_t(rex::CallGuest(ctx, base, addr::kSndBPlayerPoolFindGroup, {rex::Load32(base, player + player2::kPool), key}));
    if (group == 0) return fail();
    // Recorded before the join, so the release also removes the player from the group when the
    // join fails.
    rex::Store32(base, player + player2::kStartGroup, group);
    if (rex::CallGuest(ctx, base, addr::kSndBLinkGroupJoin, {group, player}) == 0) return fail();
    // The hold bit must be set before the parameters are applied below: that step syncs the pause
    // to the voice, so a grouped voice is already paused when it is started. The update clears the
    // bit once the group is complete.
    SetPause(base, player, Pause(base, player) | player2::kHeldByGroup);
  }
  const uint32_t unit = uint32_t(rex::CallVirtual(ctx, base, player, player2::kSlotCreateUnit));
  // Stored before the parameters are applied, since that step looks the unit up in the player and
  // does nothing without one.
  rex::Store32(base, player + player2::kUnit, unit);
  if (unit == 0) return fail();
  rex::CallGuest(ctx, base, addr::kSndBPlayerApplyParams, {player});
  // Started only after pitch, sends, filter and volume are in place, so the voice does not begin
  // with other settings.
  rex::CallGuest(ctx, base, addr::kSndBVoiceStart, {Voice(base, player)});
  SetState(base, player, player_control::kStarted);
}

// SndBPlayerFinish (r3 player): off every group, then the base's finish.
void SndBPlayerFinish(PPCContext& ctx, uint8_t* base) {
  const uint32_t player = uint32_t(ctx.r3);
  // Needed for a finish without a prior release; after a release both the list and the start group
  // are empty and this does nothing.
  LeaveGroups(ctx, base, player);
  rex::CallGuest(ctx, base, addr::kSndBPlayerBaseFinish, {player});
}

// SndBPlayerDelete (r3 player, r4 flags) -> r3 player.
void SndBPlayerDelete(PPCContext& ctx, uint8_t* base) {
  const uint32_t player = uint32_t(ctx.r3);
  // Both arguments are copied before the first call, because calls pass their own arguments in r3
  // and r4.
  const uint32_t flags = uint32_t(ctx.r4);
  rex::Store32(base, player + player2::kClass, addr::kSndBPlayerClass);
  rex::CallGuest(ctx, base, addr::kSndBPlayerBaseDestruct, {player});
  // Bit 0 of the flags asks for the memory back too; without it the player is only destructed and
  // the caller keeps the storage.
  if (flags & 1) rex::CallGuest(ctx, base, ba::kSndBDelete, {player, player2::kSize});
  ctx.r3 = player;
}

// The player's Destroy (its first operation): everything it holds, its groups, the base's records,
// then the object.
void SndBPlayerDestroy(PPCContext& ctx, uint8_t* base) {
  const uint32_t player = uint32_t(ctx.r3);
  // The release has to come first: it resets the progress in the control block, which the finish
  // may free.
  rex::CallGuest(ctx, base, addr::kSndBPlayerReleaseResources, {player});
  rex::CallVirtual(ctx, base, player, player2::kSlotFinish);
  rex::CallVirtual(ctx, base, player, player2::kSlotDelete, {1});
}

// The heaps' work areas are the player record's two creation words; their sizes the library's two
// heap-size formulas (heap 2 for the parameter block's channel count and codec kind).
void SndBPlayerHeapArea1(PPCContext& ctx, uint8_t* base) { ctx.r3 = rex::Load32(base, uint32_t(ctx.r3) + player2::kCreationWord1); }
void SndBPlayerHeapArea2(PPCContext& ctx, uint8_t* base) { ctx.r3 = rex::Load32(base, uint32_t(ctx.r3) + player2::kCreationWord2); }
void SndBPlayerHeapSize1(PPCContext& ctx, uint8_t* base) { ctx.r3 = uint32_t(rex::CallGuest(ctx, base, addr::kSndBPlayerUnitHeapSize, {})); }
// The size follows the parameter block as it stands at the start, so the second work area must be
// large enough for the channel count and codec kind set at that moment.
void SndBPlayerHeapSize2(PPCContext& ctx, uint8_t* base) {
  const uint32_t params = Params(base, uint32_t(ctx.r3));
  ctx.r3 = uint32_t(rex::CallGuest(ctx, base, addr::kSndBPlayerDataHeapSize, {rex::Load8(base, params + player_params::kChannels), rex::Load32(base, params + player_params::kCodecKind)}));
}
void SndBPlayerRecordAlignment(PPCContext& ctx, uint8_t*) { ctx.r3 = player2::kRecordAlignment; }

// SndBPlayerAddWaitingGroup (r3 player, r4 group) -> r3 1 or 0.
void SndBPlayerAddWaitingGroup(PPCContext& ctx, uint8_t* base) {
  const uint32_t player = uint32_t(ctx.r3);
  rex::GuestStackFrame frame(ctx, base, 8);
  const uint32_t cell = frame.Local();
  // The append takes the address of the value, so the group is first put in a stack cell. The
  // node's memory comes from the pool's allocator, not from the player's heaps, which do not exist
  // before a start.
  rex::Store32(base, cell, uint32_t(ctx.r4));
  ctx.r3 = rex::CallGuest(ctx, base, addr::kSndBLinkListAppend, {player + player2::kWaitingGroups, cell, rex::Load32(base, player + player2::kPoolAllocator), 2});
}

// SndBPlayerRemoveWaitingGroup (r3 player, r4 group): the first node holding the group.
void SndBPlayerRemoveWaitingGroup(PPCContext& ctx, uint8_t* base) {
  const uint32_t player = uint32_t(ctx.r3), group = uint32_t(ctx.r4);
  const uint32_t list = player + player2::kWaitingGroups;
  for (uint32_t node = rex::Load32(base, list + link_list::kFirst); node != 0; node = rex::Load32(base, node + link_list::kNext)) {
    if (rex::Load32(base, node + link_list::kValue) != group) continue;
    rex::CallGuest(ctx, base, addr::kSndBLinkGroupRemove, {group, player});
    rex::GuestStackFrame frame(ctx, base, 8);
    rex::CallGuest(ctx, base, addr::kSndBLinkListErase, {frame.Local(), list, node});
    // Leaves at once, since the loop step would read the next link from the node just erased.
    // Later nodes with the same group stay.
    return;
  }
}

// SndBPlayerSubmitBuffers (r3 player): the user's submit slots into the input stream, in ring order.
void SndBPlayerSubmitBuffers(PPCContext& ctx, uint8_t* base) {
  const uint32_t player = uint32_t(ctx.r3);
  const uint32_t s = Control(base, player), input = rex::Load32(base, player + player2::kInput);
  rex::GuestStackFrame frame(ctx, base, 8);
  const uint32_t region = frame.Local();
  for (uint32_t pass = 0; pass < player_control::kSlots; ++pass) {
    // The position stays on the last slot entered, not on the next free one. After a reset it is 0
    // with slot 0 empty: if the user fills slot 1, the first pass only moves to 1 and the second
    // pass delivers it.
    const uint32_t i = rex::Load32(base, player + player2::kSubmitPosition) % player_control::kSlots;
    if (const uint32_t size = rex::Load32(base, s + player_control::kSubmitSize + 4 * i); size != 0) {
      // Without enough room in the input stream the slot is left filled and the position
      // unchanged, so the next update tries the same buffer again and the order is kept.
      if (uint32_t(rex::CallGuest(ctx, base, ba::kSndBListCountLocked, {input})) < player2::kSubmitMinFree) return;
      rex::Store32(base, region, rex::Load32(base, s + player_control::kSubmitAddress + 4 * i));
      rex::Store32(base, region + 4, size);
      rex::CallGuest(ctx, base, ba::kSndBStreamDeliver, {input, 1, region});
      // Address and size are cleared only after the delivery; the zeroes tell the user that the
      // slot can be filled again.
      rex::Store32(base, s + player_control::kSubmitAddress + 4 * i, 0);
      rex::Store32(base, s + player_control::kSubmitSize + 4 * i, 0);
    }
    const uint32_t next = (i + 1) % player_control::kSlots;
    // An empty next slot ends the walk without moving on, so the position waits here until the
    // user fills that slot.
    if (rex::Load32(base, s + player_control::kSubmitAddress + 4 * next) == 0) return;
    rex::Store32(base, player + player2::kSubmitPosition, next);
    rex::Store32(base, s + player_control::kSubmitCount, rex::Load32(base, s + player_control::kSubmitCount) - 1);
  }
}

// SndBPlayerCollectBuffers (r3 player): used regions into the completed slots. A region that has no
// slot to go to goes back to the front of the used side, so a later update collects it.
void SndBPlayerCollectBuffers(PPCContext& ctx, uint8_t* base) {
  const uint32_t player = uint32_t(ctx.r3);
  const uint32_t s = Control(base, player), input = rex::Load32(base, player + player2::kInput);
  rex::GuestStackFrame frame(ctx, base, 8);
  const uint32_t region = frame.Local();
  for (uint32_t pass = 0; pass < player_control::kSlots; ++pass) {
    // Cleared on each pass so that a region left from the pass before is not taken for a new one.
    rex::Store32(base, region, 0);
    rex::Store32(base, region + 4, 0);
    // Asks side 0, the used side, for as much as it can give in one piece; size 0 means nothing
    // more has been used up.
    rex::CallGuest(ctx, base, ba::kSndBStreamLock, {input, 0, 0x7FFFFFFF, region});
    const uint32_t start = rex::Load32(base, region), size = rex::Load32(base, region + 4);
    if (size == 0) return;
    const uint32_t j = rex::Load32(base, player + player2::kCompletedPosition) % player_control::kSlots;
    const uint32_t slot_size = s + player_control::kCompletedSize + 4 * j;
    // A region that starts where the current completed slot ends is joined to it. With the slot at
    // 0x1000 and size 0x800, a region at 0x1800 of size 0x400 makes it 0xC00 long and takes no new
    // slot.
    if (start == rex::Load32(base, s + player_control::kCompletedAddress + 4 * j) + rex::Load32(base, slot_size)) {
      rex::Store32(base, slot_size, rex::Load32(base, slot_size) + size);
      continue;
    }
    const uint32_t next = (j + 1) % player_control::kSlots;
    // A new slot needs a count of at most 3 and a next slot whose address the user has cleared.
    // The count is 1 after a reset and only rises here, so three slots can be filled before it
    // reaches 4 and regions are turned back, unless the user lowers it.
    if (rex::Load32(base, s + player_control::kCompletedCount) > 3 || rex::Load32(base, s + player_control::kCompletedAddress + 4 * next) != 0) {
      rex::CallGuest(ctx, base, ba::kSndBStreamReturn, {input, 0, region});
      return;
    }
    rex::Store32(base, player + player2::kCompletedPosition, next);
    rex::Store32(base, s + player_control::kCompletedAddress + 4 * next, start);
    rex::Store32(base, s + player_control::kCompletedSize + 4 * next, size);
    rex::Store32(base, s + player_control::kCompletedCount, rex::Load32(base, s + player_control::kCompletedCount) + 1);
  }
}

// SndBPlayerUpdate (r3 player): the commands, the drain check, the buffers and the state.
void SndBPlayerUpdate(PPCContext& ctx, uint8_t* base) {
  const uint32_t player = uint32_t(ctx.r3);
  const uint32_t s = Control(base, player);
  const uint32_t c = rex::Load32(base, s + player_control::kCommands);
  // The stopped state goes in after the release, which would otherwise leave the reset state
  // behind.
  auto release_and_stop = [&] {
    rex::CallGuest(ctx, base, addr::kSndBPlayerReleaseResources, {player});
    SetState(base, player, player_control::kStopped);
  };
  if (c != 0) {
    // A free command on its own ends in the reset state, not the stopped one. It runs ahead of the
    // others, so a start in the same update finds no unit and builds afresh.
    if ((c & player_control::kCmdFree) && Unit(base, player) != 0) rex::CallGuest(ctx, base, addr::kSndBPlayerReleaseResources, {player});
    if (c & player_control::kCmdPause) {
      SetPause(base, player, Pause(base, player) | player2::kPausedByCommand);
    } else if (c & player_control::kCmdResume) {
      SetPause(base, player, Pause(base, player) & ~player2::kPausedByCommand);
    }
    // Start outranks release and stop when several bits are set, and a sound still held is
    // released first so that its heaps and input are not lost.
    if (c & player_control::kCmdStart) {
      if (Unit(base, player) != 0) release_and_stop();
      rex::CallGuest(ctx, base, addr::kSndBPlayerStart, {player});
    } else if (c & (player_control::kCmdRelease | player_control::kCmdStop)) {
      if (Unit(base, player) == 0) {
        SetState(base, player, player_control::kStopped);
      } else if (Pause(base, player) == 0) {
        rex::CallGuest(ctx, base, (c & player_control::kCmdRelease) ? addr::kSndBVoiceRelease : addr::kSndBVoiceStop, {Voice(base, player)});
      } else {
        release_and_stop();
      }
    }
  }
  if (Unit(base, player) != 0) {
    // The busy word is the one the unit was given at creation. Reading 0 ends the sound, even one
    // started earlier in this update, so the unit has to have set it by then.
    if (rex::Load32(base, player + player2::kBusy) == 0) release_and_stop();
    if (c & player_control::kCmdParams) rex::CallGuest(ctx, base, addr::kSndBPlayerApplyParams, {player});
    // Tested again because the line above may have released the unit. The segment count is passed
    // on at each update while it is not 0, without needing the parameters command.
    if (Unit(base, player) != 0) {
      if (const uint8_t count = rex::Load8(base, Params(base, player) + player_params::kSegmentCount); count != 0) {
        rex::CallGuest(ctx, base, addr::kSndBVoiceSetSegmentCount, {Voice(base, player), count});
      }
    }
  }
  // Heap 2 stands for a complete start: a failed start or a release zeroes it, so here the unit
  // and the input are present too and can be used without a test.
  if (rex::Load32(base, player + player2::kHeap2) != 0) {
    rex::CallGuest(ctx, base, addr::kSndBPlayerSubmitBuffers, {player});
    rex::CallGuest(ctx, base, addr::kSndBPlayerCollectBuffers, {player});
    // Summed after the submit step, so buffers taken in this update no longer count. The end of
    // input is reported only when the user has flagged the end of data and each submit slot is
    // empty; a buffer still waiting for room holds it back.
    uint32_t pending = 0;
    for (uint32_t i = 0; i < player_control::kSlots; ++i) pending += rex::Load32(base, s + player_control::kSubmitSize + 4 * i);
    if (rex::Load32(base, s + player_control::kEndOfData) == 1 && pending == 0) rex::CallGuest(ctx, base, addr::kSndBVoiceUnitSetInputEnded, {Unit(base, player)});
    const uint32_t voice = Voice(base, player);
    rex::Store32(base, s + player_control::kPlayedFrames, uint32_t(rex::CallGuest(ctx, base, addr::kSndBVoicePlayedFrames, {voice})));
    rex::Store32(base, s + player_control::kLoopPosition, uint32_t(rex::CallGuest(ctx, base, addr::kSndBVoiceLoopPosition, {voice})));
  }
  // Started becomes primed once the input stream has data on side 1, the side the submit step
  // delivers to. This test and the next run in sequence, so a sound with data and no group can go
  // from start to playing in one update.
  if (rex::Load32(base, s + player_control::kState) == player_control::kStarted && rex::Load32(base, player + player2::kHeap2) != 0 &&
      rex::CallGuest(ctx, base, ba::kSndBStreamAvailable, {rex::Load32(base, player + player2::kInput), 1}) != 0) {
    SetState(base, player, player_control::kPrimed);
  }
  if (rex::Load32(base, s + player_control::kState) == player_control::kPrimed && Unit(base, player) != 0) {
    const uint32_t group = rex::Load32(base, player + player2::kStartGroup);
    if (group == 0 || rex::CallGuest(ctx, base, addr::kSndBLinkGroupIsComplete, {group}) == 1) {
      // Only the group's hold is lifted. A sound also paused by command enters the playing state
      // but its voice stays silent until a resume.
      SetPause(base, player, Pause(base, player) & ~player2::kHeldByGroup);
      SetState(base, player, player_control::kPlaying);
    }
  }
  // Done after the hold may have been lifted, so the voice follows the pause byte in the same
  // update and not one later.
  if (Unit(base, player) != 0) rex::CallGuest(ctx, base, addr::kSndBPlayerSyncPause, {player});
  rex::Store32(base, player + player2::kStateCopy, rex::Load32(base, s + player_control::kState));
}

}  // namespace
// Binds each function to its guest address. The calls above go through these addresses, so a
// function left out of this list would not be reached by them. The create function is bound under
// the pool's name for it.
REX_GUEST_FUNCTION(addr::kSndBPlayerBaseConstruct, SndBPlayerBaseConstruct)
REX_GUEST_FUNCTION(addr::kSndBPlayerBaseInit, SndBPlayerBaseInit)
REX_GUEST_FUNCTION(addr::kSndBPlayerBaseFinish, SndBPlayerBaseFinish)
REX_GUEST_FUNCTION(addr::kSndBPlayerBaseDestruct, SndBPlayerBaseDestruct)
REX_GUEST_FUNCTION(addr::kSndBPoolPlayerCreate, SndBPlayerCreate)
REX_GUEST_FUNCTION(addr::kSndBPlayerConstruct, SndBPlayerConstruct)
REX_GUEST_FUNCTION(addr::kSndBPlayerInit, SndBPlayerInit)
REX_GUEST_FUNCTION(addr::kSndBPlayerCreateUnit, SndBPlayerCreateUnit)
REX_GUEST_FUNCTION(addr::kSndBPlayerSyncPause, SndBPlayerSyncPause)
REX_GUEST_FUNCTION(addr::kSndBPlayerApplyParams, SndBPlayerApplyParams)
REX_GUEST_FUNCTION(addr::kSndBPlayerReleaseResources, SndBPlayerReleaseResources)
REX_GUEST_FUNCTION(addr::kSndBPlayerStart, SndBPlayerStart)
REX_GUEST_FUNCTION(addr::kSndBPlayerFinish, SndBPlayerFinish)
REX_GUEST_FUNCTION(addr::kSndBPlayerDelete, SndBPlayerDelete)
REX_GUEST_FUNCTION(addr::kSndBPlayerDestroy, SndBPlayerDestroy)
REX_GUEST_FUNCTION(addr::kSndBPlayerHeapArea1, SndBPlayerHeapArea1)
REX_GUEST_FUNCTION(addr::kSndBPlayerHeapArea2, SndBPlayerHeapArea2)
REX_GUEST_FUNCTION(addr::kSndBPlayerHeapSize1, SndBPlayerHeapSize1)
REX_GUEST_FUNCTION(addr::kSndBPlayerHeapSize2, SndBPlayerHeapSize2)
REX_GUEST_FUNCTION(addr::kSndBPlayerRecordAlignment, SndBPlayerRecordAlignment)
REX_GUEST_FUNCTION(addr::kSndBPlayerAddWaitingGroup, SndBPlayerAddWaitingGroup)
REX_GUEST_FUNCTION(addr::kSndBPlayerRemoveWaitingGroup, SndBPlayerRemoveWaitingGroup)
REX_GUEST_FUNCTION(addr::kSndBPlayerSubmitBuffers, SndBPlayerSubmitBuffers)
REX_GUEST_FUNCTION(addr::kSndBPlayerCollectBuffers, SndBPlayerCollectBuffers)
REX_GUEST_FUNCTION(addr::kSndBPlayerUpdate, SndBPlayerUpdate)
}  // namespace game::sound_b_engine
