// Player set-up and teardown: the region queue, the source of the pumped kinds and the voice from the
// voice manager; the two source makers and region stream creators, and the deleting destructors of
// both families.
#include "game/audio_b_base/addresses.h"
#include "game/audio_b_modules/addresses.h"
#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_processing/layouts.h"
#include "game/sound_b_engine/addresses.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::sound_b_processing {
namespace {

// Carries a sound player from its parameters to a working voice and back, with every object held
// in guest memory and reached by address. The instance function builds a temporary description and
// hands it to a creator; the file player's constructor copies such a description into the player,
// and the set-up then makes the queue, the source and the voice in that order. The player's own
// words record what has been made, so one teardown serves both a normal end and a half-finished
// set-up. Sources are made through the player's class, which lets memory and file players share
// the same set-up.
uint32_t L(uint8_t* base, uint32_t a) { return rex::Load32(base, a); }
void S(uint8_t* base, uint32_t a, uint32_t value) { rex::Store32(base, a, value); }

// Kinds 0, 1, 2 and 5 get a source, and their voice is tied to the player's queue. For 3, 4 or
// anything above 5 the set-up still makes a queue and a voice, but no source.
bool PumpedKind(uint32_t kind) { return kind == 0 || kind == 1 || kind == 2 || kind == 5; }
uint32_t CoreAllocator(uint8_t* base, uint32_t p) { return L(base, L(base, p + player::kOwner) + engine_core::kAllocator); }

constexpr uint32_t kQueueEntries = 6;
// Counts the terminating zero, so the longest joined path is 255 characters.
constexpr uint32_t kPathBuffer = 256;

// SndBFilePlayerConstruct(block, description) -> block.
void SndBFilePlayerConstruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t p = rex::Low32(ctx.r3), d = rex::Low32(ctx.r4);
  // The base class word goes in first and is replaced by the file player's further down, as in a
  // chain of constructors; only the second one remains when the block is returned.
  S(base, p, addr::kSndBPlayerBaseClass);
  rex::FillGuest(base, p + 4, 0, 12);
  S(base, p + player::kOwner, L(base, d + player_desc::kCore));
  S(base, p + player::kClientKey, L(base, d + player_desc::kClientKey));
  S(base, p + player::kChannels, L(base, d + player_desc::kChannels));
  // Copied as a raw 32-bit word. The set-up later loads the same bits as a float, so no integer
  // conversion may be put in here; the rate below is handled the same way.
  S(base, p + player::kValue28, L(base, d + player_desc::kValue12));
  rex::FillGuest(base, p + player::kState, 0, 24);
  S(base, p + player::kSourceKind, L(base, d + player_desc::kSourceKind));
  S(base, p + player::kKind, L(base, d + player_desc::kKind));
  S(base, p, addr::kSndBFilePlayerClass);
  // A file player uses the data words for other things: kData holds the binder and kDataSize the
  // address of the directory text, not a size. The file source maker reads them back in that
  // sense.
  S(base, p + player::kData, L(base, d + player_desc::kBinder));
  S(base, p + player::kDataSize, L(base, d + player_desc::kDirectory));
  S(base, p + player::kFileName, L(base, d + player_desc::kFileName));
  S(base, p + player::kRate, L(base, d + player_desc::kRate));
  ctx.r3 = p;
}

// SndBPlayerAcquireVoice(player, description, channels, kind) -> voice or 0: a free voice of the
// requested pool, else a take-over there. The pool number comes from sound data: one the manager does
// not have is replaced by the manager's own choice, with a notice.
void SndBPlayerAcquireVoice(PPCContext& ctx, uint8_t* base) {
  const uint32_t p = rex::Low32(ctx.r3), d = rex::Low32(ctx.r4), channels = rex::Low32(ctx.r5), kind = rex::Low32(ctx.r6);
  const uint32_t manager = L(base, L(base, p + player::kOwner) + engine_core::kVoiceManager);
  const uint32_t request = L(base, d + player_desc::kPool);
  // Only the low byte names the pool, while the whole word tells whether one was asked for. A
  // request of 0x101 means pool 1, 0x100 means pool 0, and 0 leaves the choice to the manager
  // without a notice.
  uint32_t pool = request & 0xFF;
  if (request == 0 || pool >= L(base, manager + voice_manager::kPoolCount)) {
    if (request != 0) rex::CallGuest(ctx, base, ba::kSndBNotify1, {0, addr::kMsgPlayerPoolRange, pool});
    pool = rex::CallGuestU32(ctx, base, addr::kSndBVoiceManagerChoosePool, {manager}) & 0xFF;
  }
  // Whichever call is made here leaves its result in r3, and that is this function's own return
  // value. The take-over also receives the description and the client key, which a free voice does
  // not need.
  if (rex::CallGuestU32(ctx, base, addr::kSndBVoiceManagerFreeCount, {manager, pool}) != 0) {
    rex::CallGuest(ctx, base, addr::kSndBVoiceManagerAcquire, {manager, pool, channels, kind});
  } else {
    rex::CallGuest(ctx, base, addr::kSndBVoiceManagerSteal, {manager, pool, d, channels, kind, L(base, p + player::kClientKey)});
  }
}

// SndBPlayerSetup(player, description) -> 1, or 0 with what was made released by the teardown.
void SndBPlayerSetup(PPCContext& ctx, uint8_t* base) {
  const uint32_t p = rex::Low32(ctx.r3), d = rex::Low32(ctx.r4);
  // Teardown works from the words stored in the player, so each result below is stored before it
  // is tested. A failed step thus leaves 0 in its word, and the teardown passes over it.
  auto fail = [&] {
    rex::CallVirtual(ctx, base, p, player::kSlotTeardown);
    ctx.r3 = 0;
  };
  rex::GuestStackFrame frame(ctx, base, 8);
  const uint32_t record = frame.Local();
  S(base, record, 0);  // no lock
  S(base, record + 4, 2);  // allocation mode
  // The record is two words on the guest stack, lock first and allocation mode second, and its
  // frame lasts until the set-up returns.
  const uint32_t queue = rex::CallGuestU32(ctx, base, ba::kSndBRegionQueueCreate, {CoreAllocator(base, p), 1, kQueueEntries, record});
  S(base, p + player::kQueue, queue);
  if (queue == 0) return fail();
  const uint32_t kind = L(base, p + player::kSourceKind);
  if (PumpedKind(kind)) {
    // The class decides which source maker runs. Both makers read the player's queue word, so the
    // queue has to be stored before this call.
    const uint32_t source = rex::Low32(rex::CallVirtual(ctx, base, p, player::kSlotMakeSource));
    S(base, p + player::kStream, source);
    if (source == 0) return fail();
  }
  const uint32_t voice = rex::CallGuestU32(ctx, base, addr::kSndBPlayerAcquireVoice, {p, d, L(base, p + player::kChannels), kind});
  S(base, p + player::kVoice, voice);
  if (voice == 0) return fail();
  // The float argument of the next call travels in f1, outside the integer list, so nothing that
  // changes f1 may come between the two lines.
  ctx.f1 = rex::LoadF32(base, p + player::kValue28);
  rex::CallGuest(ctx, base, addr::kSndBVoiceSetParam04, {voice, L(base, p + player::kChannels) & 0xFF});
  S(base, voice + voice::kOwner, p);
  rex::CallGuest(ctx, base, addr::kSndBVoiceSetWord18C, {voice, kind});
  rex::CallGuest(ctx, base, addr::kSndBVoiceSetWord4C, {voice, L(base, p + player::kClientKey)});
  // The voice gets the request word as the description has it, not the pool that was finally
  // picked: a request of 0 stays 0 here even though the manager chose a pool.
  rex::CallGuest(ctx, base, addr::kSndBVoiceSetWord198, {voice, L(base, d + player_desc::kPool)});
  if (PumpedKind(kind)) {
    // A voice that still holds a stream word from before has its queue reset first, and only then
    // is the word replaced by this player's queue.
    if (L(base, voice + voice::kStream) != 0) rex::CallGuest(ctx, base, addr::kSndBVoiceQueueReset, {voice});
    S(base, voice + voice::kStream, queue);
  }
  rex::CallGuest(ctx, base, addr::kSndBVoiceSetByte01, {voice, 0});
  ctx.r3 = 1;
}

// SndBPlayerTeardown(player): stops the player, then releases source, voice and queue. A voice that
// no longer renders never comes to rest: after a bounded number of updates it is forced to, with a
// notice, so the teardown cannot spin.
void SndBPlayerTeardown(PPCContext& ctx, uint8_t* base) {
  const uint32_t p = rex::Low32(ctx.r3);
  // An idle player skips the stop and goes straight to the releases below, each of which is passed
  // over when its word is 0. Since the words are cleared afterwards, a second teardown finds
  // nothing left to release.
  if (L(base, p + player::kState) != player::kIdle) {
    rex::CallGuest(ctx, base, addr::kSndBPlayerStopFeed, {p});
    for (uint32_t n = 0; L(base, p + player::kState) != player::kIdle; ++n) {
      // Reached after kTeardownUpdates updates without coming to rest. The voice queue's head is
      // cleared before one last update, and the state is then written as idle whatever that update
      // did, so the loop makes at most kTeardownUpdates + 1 updates.
      if (n == player::kTeardownUpdates) {
        rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, addr::kMsgPlayerTeardownForced});
        if (const uint32_t voice = L(base, p + player::kVoice); voice != 0) S(base, L(base, voice + voice::kQueue) + voice_queue::kHead, 0);
        rex::CallGuest(ctx, base, addr::kSndBPlayerUpdate, {p});
        S(base, p + player::kState, player::kIdle);
        break;
      }
      rex::CallGuest(ctx, base, addr::kSndBPlayerUpdate, {p});
    }
  }
  // The source goes before the queue because the stream keeps the queue's address in its interface
  // word.
  if (const uint32_t source = L(base, p + player::kStream); source != 0) {
    rex::CallVirtual(ctx, base, source, region_stream::kSlotRelease);
    S(base, p + player::kStream, 0);
  }
  if (const uint32_t voice = L(base, p + player::kVoice); voice != 0) {
    const uint32_t manager = L(base, L(base, p + player::kOwner) + engine_core::kVoiceManager);
    rex::CallGuest(ctx, base, addr::kSndBVoiceManagerRelease, {manager, voice});
    S(base, p + player::kVoice, 0);
  }
  // The queue is last: by now neither the stream nor the voice, which may both refer to it,
  // belongs to the player any more.
  if (const uint32_t queue = L(base, p + player::kQueue); queue != 0) {
    rex::CallGuest(ctx, base, ba::kSndBIfaceCall0Tagged, {queue});
    S(base, p + player::kQueue, 0);
  }
}

// Fills the words both region stream variants share after allocation.
void InitStream(uint8_t* base, uint32_t stream, uint32_t allocator, uint32_t queue, uint32_t klass) {
  // The class word set here is what virtual calls on the stream go through, so this must run
  // before the file variant can release a stream whose loader failed.
  S(base, stream + region_stream::kInterface, queue);
  S(base, stream + region_stream::kState, 0);
  S(base, stream, klass);
  S(base, stream + region_stream::kRun, 0);
  rex::Store8(base, stream + region_stream::kByte48, 0);
  rex::Store8(base, stream + region_stream::kNext, 0);
  S(base, stream + region_stream::kPreparation, 0);
  S(base, stream + region_stream::kSingleLoop, 0);
  S(base, stream + region_stream::kAllocator, allocator);
}

// Returns 0 after reporting when there is no memory, so callers only have to test the block. The
// code -3 is widened through int64_t to reach the 64-bit register as 0xFFFFFFFFFFFFFFFD, with its
// sign kept.
uint32_t NewStream(PPCContext& ctx, uint8_t* base, uint32_t allocator, uint32_t size, uint32_t tag, uint32_t message) {
  const uint32_t block = rex::CallGuestU32(ctx, base, ba::kSndBNew, {size, allocator, 2, tag, 4});
  if (block == 0) rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, message, uint64_t(int64_t(-3))});
  return block;
}

// Leaves the data address and size unset; the memory player's source maker writes them once it has
// the stream.
void SndBMemoryRegionStreamCreate(PPCContext& ctx, uint8_t* base) {
  const uint32_t allocator = rex::Low32(ctx.r3), queue = rex::Low32(ctx.r4);
  const uint32_t block = NewStream(ctx, base, allocator, region_stream::kMemorySize, addr::kSndBMemoryRegionStreamTag,
                                   addr::kMsgMemoryRegionStreamNoMemory);
  if (block != 0) InitStream(base, block, allocator, queue, addr::kSndBMemoryRegionStreamClass);
  ctx.r3 = block;
}

void SndBFileRegionStreamCreate(PPCContext& ctx, uint8_t* base) {
  const uint32_t allocator = rex::Low32(ctx.r3), queue = rex::Low32(ctx.r4);
  const uint32_t block = NewStream(ctx, base, allocator, region_stream::kFileSize, addr::kSndBFileRegionStreamTag,
                                   addr::kMsgFileRegionStreamNoMemory);
  if (block == 0) {
    ctx.r3 = 0;
    return;
  }
  InitStream(base, block, allocator, queue, addr::kSndBFileRegionStreamClass);
  const uint32_t loader = rex::CallGuestU32(ctx, base, be::kSndBStreamLoaderCreate, {allocator, queue});
  // Stored before the test, so a stream released for want of a loader holds 0 in this word and not
  // whatever the new memory contained.
  S(base, block + region_stream::kLoader, loader);
  if (loader == 0) {
    rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, addr::kMsgFileRegionStreamNoLoader});
    rex::CallVirtual(ctx, base, block, region_stream::kSlotRelease);
    ctx.r3 = 0;
    return;
  }
  rex::FillGuest(base, block + region_stream::kLoader + 4, 0, 8);
  rex::Store8(base, block + region_stream::kPath, 0);
  S(base, block + region_stream::kGate, 0);
  ctx.r3 = block;
}

// Returns the stream, or 0 when none could be made, which the set-up turns into a failure. The
// data address and size are copied as they stand, so the player's words must be filled in before
// the set-up runs.
void SndBMemoryPlayerMakeSource(PPCContext& ctx, uint8_t* base) {
  const uint32_t p = rex::Low32(ctx.r3);
  const uint32_t stream = rex::CallGuestU32(ctx, base, addr::kSndBMemoryRegionStreamCreate, {CoreAllocator(base, p), L(base, p + player::kQueue)});
  if (stream != 0) {
    S(base, stream + region_stream::kDataSize, L(base, p + player::kDataSize));
    S(base, stream + region_stream::kData, L(base, p + player::kData));
  }
  ctx.r3 = stream;
}

// Length of a guest text, counting at most `limit` characters.
uint32_t TextLength(uint8_t* base, uint32_t text, uint32_t limit) {
  // A text with no zero in its first `limit` bytes counts as `limit` long and nothing beyond is
  // read. One such text is enough to fail the path check in the file source maker.
  uint32_t n = 0;
  while (n < limit && rex::Load8(base, text + n) != 0) ++n;
  return n;
}

void SndBFilePlayerMakeSource(PPCContext& ctx, uint8_t* base) {
  const uint32_t p = rex::Low32(ctx.r3);
  const uint32_t stream = rex::CallGuestU32(ctx, base, addr::kSndBFileRegionStreamCreate, {CoreAllocator(base, p), L(base, p + player::kQueue)});
  if (stream == 0) {
    ctx.r3 = 0;
    return;
  }
  const uint32_t directory = L(base, p + player::kDataSize), name = L(base, p + player::kFileName);
  const uint32_t n = TextLength(base, directory, kPathBuffer) + TextLength(base, name, kPathBuffer);
  // The sum must leave room for the terminator: 200 + 55 = 255 characters pass, 200 + 56 = 256 are
  // refused. Checking before the copy means a path is refused with a notice instead of being cut
  // short and naming another file.
  if (n > kPathBuffer - 1) {
    rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, addr::kMsgPlayerPathTooLong});
    rex::CallVirtual(ctx, base, stream, region_stream::kSlotRelease);
    ctx.r3 = 0;
    return;
  }
  {
    // The joined path exists only inside this block, so its address must not be used after the
    // frame ends.
    rex::GuestStackFrame frame(ctx, base, kPathBuffer);
    const uint32_t path = frame.Local();
    rex::CallGuest(ctx, base, ba::kSndBStrCopyN, {path, kPathBuffer, directory});
    rex::CallGuest(ctx, base, ba::kSndBStrAppendN, {path, kPathBuffer, name});
    rex::CallGuest(ctx, base, addr::kSndBFileRegionStreamOpen, {stream, L(base, p + player::kData), path});
  }
  // The rate is passed in f1, and is loaded only now because the calls above may change that
  // register.
  ctx.f1 = rex::LoadF32(base, p + player::kRate);
  rex::CallVirtual(ctx, base, stream, region_stream::kSlotSetRate);
  ctx.r3 = stream;
}

void SndBRegionStreamRelease(PPCContext& ctx, uint8_t* base) {
  const uint32_t stream = rex::Low32(ctx.r3);
  // Flag 1 asks the deleting destructor to free the memory as well, so the stream's address is
  // dead afterwards. A null stream is ignored.
  if (stream != 0) rex::CallVirtual(ctx, base, stream, region_stream::kSlotDelete, {1});
}

// Answers in f1 and reads nothing from the stream itself.
void SndBRegionStreamValueZero(PPCContext& ctx, uint8_t* base) { ctx.f1 = rex::LoadF32(base, addr::kZeroF); }

// The deleting destructors: the family's base class word, then the memory when flags bit 0 is set.
void DeleteAs(PPCContext& ctx, uint8_t* base, uint32_t base_class, uint32_t size) {
  const uint32_t object = rex::Low32(ctx.r3);
  S(base, object, base_class);
  // With bit 0 clear the memory stays with the caller. The size must be the one the object was
  // allocated with, which is why each variant below has its own wrapper. r3 is set again
  // afterwards because the call may change it.
  if (ctx.r4 & 1) rex::CallGuest(ctx, base, ba::kSndBDelete, {object, size});
  ctx.r3 = object;
}
void SndBPlayerDelete(PPCContext& ctx, uint8_t* base) { DeleteAs(ctx, base, addr::kSndBPlayerBaseClass, player::kBaseSize); }
void SndBMemoryPlayerDelete(PPCContext& ctx, uint8_t* base) { DeleteAs(ctx, base, addr::kSndBPlayerBaseClass, player::kMemorySize); }
void SndBFilePlayerDelete(PPCContext& ctx, uint8_t* base) { DeleteAs(ctx, base, addr::kSndBPlayerBaseClass, player::kFileSize); }
void SndBRegionStreamDelete(PPCContext& ctx, uint8_t* base) {
  DeleteAs(ctx, base, addr::kSndBRegionStreamBaseClass, region_stream::kBaseSize);
}
void SndBMemoryRegionStreamDelete(PPCContext& ctx, uint8_t* base) {
  DeleteAs(ctx, base, addr::kSndBRegionStreamBaseClass, region_stream::kMemorySize);
}
void SndBFileRegionStreamDelete(PPCContext& ctx, uint8_t* base) {
  DeleteAs(ctx, base, addr::kSndBRegionStreamBaseClass, region_stream::kFileSize);
}

}  // namespace
// These entries tie the functions to guest addresses. The functions above also call each other
// through those addresses, as the set-up does to acquire a voice, so a missing entry would break
// internal calls too.
REX_GUEST_FUNCTION(addr::kSndBFilePlayerConstruct, SndBFilePlayerConstruct)
REX_GUEST_FUNCTION(addr::kSndBPlayerAcquireVoice, SndBPlayerAcquireVoice)
REX_GUEST_FUNCTION(addr::kSndBPlayerSetup, SndBPlayerSetup)
REX_GUEST_FUNCTION(addr::kSndBPlayerTeardown, SndBPlayerTeardown)
REX_GUEST_FUNCTION(addr::kSndBMemoryRegionStreamCreate, SndBMemoryRegionStreamCreate)
REX_GUEST_FUNCTION(addr::kSndBFileRegionStreamCreate, SndBFileRegionStreamCreate)
REX_GUEST_FUNCTION(addr::kSndBMemoryPlayerMakeSource, SndBMemoryPlayerMakeSource)
REX_GUEST_FUNCTION(addr::kSndBFilePlayerMakeSource, SndBFilePlayerMakeSource)
REX_GUEST_FUNCTION(addr::kSndBRegionStreamRelease, SndBRegionStreamRelease)
REX_GUEST_FUNCTION(addr::kSndBRegionStreamValueZero, SndBRegionStreamValueZero)
REX_GUEST_FUNCTION(addr::kSndBPlayerDelete, SndBPlayerDelete)
REX_GUEST_FUNCTION(addr::kSndBMemoryPlayerDelete, SndBMemoryPlayerDelete)
REX_GUEST_FUNCTION(addr::kSndBFilePlayerDelete, SndBFilePlayerDelete)
REX_GUEST_FUNCTION(addr::kSndBRegionStreamDelete, SndBRegionStreamDelete)
REX_GUEST_FUNCTION(addr::kSndBMemoryRegionStreamDelete, SndBMemoryRegionStreamDelete)
REX_GUEST_FUNCTION(addr::kSndBFileRegionStreamDelete, SndBFileRegionStreamDelete)
}  // namespace game::sound_b_processing

namespace game::sound_b_processing {
namespace {

// SndBInstanceCreatePlayer(instance, parameters) -> player or 0: fills the description for the player
// kind the parameters name and hands it to that kind's creator.
void SndBInstanceCreatePlayer(PPCContext& ctx, uint8_t* base) {
  const uint32_t instance = rex::Low32(ctx.r3), params = rex::Low32(ctx.r4);
  const uint32_t kind = L(base, params + instance_params::kPlayerKind);
  // Only kinds 0 (memory) and 1 (file) have a creator here; others return 0 before anything is
  // built.
  if (kind > 1) {
    ctx.r3 = 0;
    return;
  }
  // The extra 8 bytes lie behind the description and serve as scratch space for the path lookup.
  // They are not covered by the clearing below.
  rex::GuestStackFrame frame(ctx, base, player_desc::kFileSize + 8);
  const uint32_t d = frame.Local();
  rex::FillGuest(base, d, 0, player_desc::kFileSize);
  const uint32_t manager = L(base, instance + engine_core::kInstanceManager);
  S(base, d + player_desc::kCore, L(base, manager + engine_core::kManagerCore));
  const uint32_t client = L(base, params + instance_params::kClient);
  S(base, d + player_desc::kClientKey, client != 0 ? L(base, client + 24) : 0);
  const uint8_t channels = rex::Load8(base, params + instance_params::kChannels);
  S(base, d + player_desc::kChannels, channels);
  const float value = rex::LoadF32(base, params + instance_params::kValue28);
  rex::StoreF32(base, d + player_desc::kValue12, value);
  // The two parts are added as unsigned words, so a negative part works by wrapping: 7 +
  // 0xFFFFFFFE gives 5.
  S(base, d + player_desc::kPriority, L(base, params + instance_params::kPriorityA) + L(base, params + instance_params::kPriorityB));
  S(base, d + player_desc::kSourceKind, L(base, params + instance_params::kSourceKind));
  S(base, d + player_desc::kPool, L(base, params + instance_params::kPool));
  S(base, d + player_desc::kKind, kind);
  if (kind == 0) {
    // The data address is 64 bits wide in the parameters, and + 4 picks its low half in big-endian
    // order. The sum wraps at 32 bits: 0xFFFFFF00 + 0x200 gives 0x100. Offsets 32 and 36 hold the
    // rate and the binder in a file description, so the two layouts must not be mixed.
    S(base, d + 32, L(base, params + instance_params::kData64 + 4) + L(base, params + instance_params::kOffset));
    S(base, d + 36, L(base, params + instance_params::kDataSize));
    // The creator's r3 is passed on untouched as this function's result, so no call may follow it.
    rex::CallGuest(ctx, base, sound_b_engine::addr::kSndBMemoryPlayerCreate, {d});
    return;
  }
  // Multiplied in single precision in this order, since another grouping may round differently.
  // With 48000, 2 channels and a factor of 2 the rate is 192000.
  const float product = value * float(channels);
  rex::StoreF32(base, d + player_desc::kRate, product * rex::LoadF32(base, addr::kPlayerRateFactor));
  const uint32_t scratch = d + player_desc::kFileSize;
  // The binder is the return value, while the directory's address is written through the second
  // argument, straight into the description. What lands in the scratch space is not read here.
  S(base, d + player_desc::kBinder, rex::CallGuestU32(ctx, base, audio_b_modules::addr::kSndBGroupPathInfo,
                                             {L(base, params + instance_params::kGroup), d + player_desc::kDirectory, scratch}));
  // For a file player the offset word holds the address of the file name text, not a distance into
  // the data.
  S(base, d + player_desc::kFileName, L(base, params + instance_params::kOffset));
  rex::CallGuest(ctx, base, sound_b_engine::addr::kSndBPlayerCreate, {d});
}

}  // namespace
REX_GUEST_FUNCTION(addr::kSndBInstanceCreatePlayer, SndBInstanceCreatePlayer)
}  // namespace game::sound_b_processing
