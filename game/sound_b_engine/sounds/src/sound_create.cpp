// Construction and creation of sound objects: the base constructor with the library-wide key, the
// group's constructor, the two creators, the kind dispatch the first part calls, and the derived
// classes' deleting destructors.
#include "rex/function_table.h"
#include "sound_internal.h"

namespace game::sound_b_engine {
namespace {

// SndBSoundConstruct (r3 sound, r4 creation) -> sound.
void SndBSoundConstruct(PPCContext& ctx, uint8_t* base) {
  // Both addresses are read out before the first guest call, because calls share this context and
  // its registers.
  const uint32_t sound = rex::Low32(ctx.r3), creation = rex::Low32(ctx.r4);
  // Base class word for now; Create and SndBSoundGroupConstruct overwrite it with the derived
  // table once this constructor has returned.
  rex::Store32(base, sound + sound::kClass, addr::kSndBSoundClass);
  rex::Store32(base, sound + sound::kGroupLink, 0);
  rex::Store32(base, sound + sound::kGroupLink + 4, 0);
  rex::Store32(base, sound + sound::kAllocator, rex::Load32(base, creation + sound_creation::kAllocator));
  // Two loads deep: the creation record points to the definition, and the word is copied from
  // there.
  rex::Store32(base, sound + sound::kDefinitionWord, rex::Load32(base, rex::Load32(base, creation + sound_creation::kDefinition) + sound_definition::kWord));
  rex::Store32(base, sound + sound::kStartState, 0);
  // The working block is cleared and then given defaults, in that order, while the base block
  // further down is only cleared.
  rex::CallGuest(ctx, base, bm::kSndBParamBlockClear, {Working(sound)});
  rex::CallGuest(ctx, base, bm::kSndBParamBlockDefaults, {Working(sound)});
  rex::CallGuest(ctx, base, bm::kSndBParamBlockClear, {BaseBlock(sound)});
  rex::Store32(base, sound + sound::kInner, 0);
  // Keys run 1, 2, ..., 0xFFFFFFFE, 0, 1, ...: the value 0xFFFFFFFF is never taken.
  uint32_t key = rex::Load32(base, addr::kSndBSoundKeyCounter) + 1;
  // The wrapped value is also what gets stored, so the counter equals the key last handed out:
  // 0xFFFFFFFE gives key 0, and the next sound gets 1.
  if (key == 0xFFFFFFFF) key = 0;
  rex::Store32(base, addr::kSndBSoundKeyCounter, key);
  rex::Store32(base, sound + sound::kKey, key);
  for (uint32_t i = 0; i < 3; ++i) rex::Store32(base, sound + sound::kBindings + 4 * i, 0);
  ctx.r3 = sound;
}

// SndBSoundGroupConstruct (r3 group, r4 creation) -> group.
void SndBSoundGroupConstruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t group = rex::Low32(ctx.r3);
  // The base part must come first, since it writes the base class word that the next line
  // replaces. r4 still holds the creation record here.
  rex::CallGuest(ctx, base, addr::kSndBSoundConstruct, {group, ctx.r4});
  rex::Store32(base, group + sound::kClass, addr::kSndBSoundGroupClass);
  rex::Store16(base, group + sound_group::kChildCount, 0);
  rex::Store16(base, group + sound_group::kShuffleRemaining, 0);
  // Both list heads start zeroed, so walks over children or instances end at once on a new group.
  for (uint32_t i = 0; i < 3; ++i) {
    rex::Store32(base, group + sound_group::kChildren + 4 * i, 0);
    rex::Store32(base, group + sound_group::kInstances + 4 * i, 0);
  }
  // All ones is -1 when read as signed, which the selection queries take as no child started yet.
  rex::Store32(base, group + sound_group::kCurrent, 0xFFFFFFFF);
  rex::Store32(base, group + sound_group::kLastStarted, 0xFFFFFFFF);
  rex::Store32(base, group + sound_group::kLargestValue, 0);
  // The pair 0 and 1 is also what SndBSoundGroupSelectedPair answers for a group without children.
  rex::Store32(base, group + sound_group::kRatioFirst, 0);
  rex::Store32(base, group + sound_group::kRatioSecond, 1);
  ctx.r3 = group;
}

// Allocates, constructs and initialises one derived object; 0 after a report or a failed set-up.
uint32_t Create(PPCContext& ctx, uint8_t* base, uint32_t creation, uint32_t size, uint32_t tag, uint32_t message,
                uint32_t construct, uint32_t table, bool wave) {
  const uint32_t object =
      rex::CallGuest(ctx, base, ba::kSndBNew, {size, rex::Load32(base, creation + sound_creation::kAllocator), 2, tag, 4});
  if (object == 0) {
    // The code is widened through a signed type, so the 64-bit argument is 0xFFFFFFFFFFFFFFFD
    // rather than 0x00000000FFFFFFFD.
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, message, uint64_t(int64_t(-3))});
    return 0;
  }
  rex::CallGuest(ctx, base, construct, {object, creation});
  if (wave) rex::Store32(base, object + wave_sound::kDataId, 0);
  // This has to precede the virtual call below: a wave sound is built by the base constructor
  // alone and would otherwise dispatch through the base table. For a group it repeats the value
  // its constructor stored.
  rex::Store32(base, object + sound::kClass, table);
  if (rex::Low32(rex::CallVirtual(ctx, base, object, sound::kSlotInitialise, {creation})) == 0) {
    // Flag 1 asks the deleting destructor to free the memory too, so the object must not be used
    // after this.
    rex::CallVirtual(ctx, base, object, sound::kSlotDelete, {1});
    return 0;
  }
  return object;
}

// SndBWaveSoundCreate (r3 creation) -> sound or 0.
void SndBWaveSoundCreate(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = Create(ctx, base, rex::Low32(ctx.r3), wave_sound::kSize, addr::kWaveSoundTag, addr::kMsgWaveSoundNoMemory,
                  addr::kSndBSoundConstruct, addr::kSndBWaveSoundClass, true);
}

// SndBSoundGroupCreate (r3 creation) -> group or 0.
void SndBSoundGroupCreate(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = Create(ctx, base, rex::Low32(ctx.r3), sound_group::kSize, addr::kSoundGroupTag, addr::kMsgSoundGroupNoMemory,
                  addr::kSndBSoundGroupConstruct, addr::kSndBSoundGroupClass, false);
}

// SndBSoundCreate (r3 creation) -> sound or 0: kind 0 a waveform sound, 1 a group.
void SndBSoundCreate(PPCContext& ctx, uint8_t* base) {
  const uint32_t creation = rex::Low32(ctx.r3);
  // The kind is read from the definition, not from the creation record itself.
  switch (rex::Load32(base, rex::Load32(base, creation + sound_creation::kDefinition) + sound_definition::kKind)) {
    case 0: ctx.r3 = rex::CallGuest(ctx, base, addr::kSndBWaveSoundCreate, {creation}); return;
    case 1: ctx.r3 = rex::CallGuest(ctx, base, addr::kSndBSoundGroupCreate, {creation}); return;
    default:
      // An unknown kind allocates nothing and answers 0, the same result as a failed creation.
      rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, addr::kMsgSoundBadKind});
      ctx.r3 = 0;
  }
}

// Shared body of both deleting destructors, which differ only in the size given back. It releases
// no children, bindings or inner controller; for a group, SndBSoundGroupFinish does that.
void DeleteAs(PPCContext& ctx, uint8_t* base, uint32_t size) {
  const uint32_t object = rex::Low32(ctx.r3);
  rex::Store32(base, object + sound::kClass, addr::kSndBSoundClass);
  // Only bit 0 counts: flags 1 or 3 free the block, 0 or 2 leave the memory alone. The address is
  // returned either way, but after a free it is just a number.
  if ((ctx.r4 & 1) != 0) rex::CallGuest(ctx, base, ba::kSndBDelete, {object, size});
  ctx.r3 = object;
}
// SndBWaveSoundDelete, SndBSoundGroupDelete (r3 object, r4 flags) -> object.
void SndBWaveSoundDelete(PPCContext& ctx, uint8_t* base) { DeleteAs(ctx, base, wave_sound::kSize); }
// The size has to match the one SndBSoundGroupCreate allocates with.
void SndBSoundGroupDelete(PPCContext& ctx, uint8_t* base) { DeleteAs(ctx, base, sound_group::kSize); }

}  // namespace

// Ties the guest addresses to these functions, which is how the calls by address above reach them.
REX_GUEST_FUNCTION(addr::kSndBSoundConstruct, SndBSoundConstruct)
REX_GUEST_FUNCTION(addr::kSndBSoundGroupConstruct, SndBSoundGroupConstruct)
REX_GUEST_FUNCTION(addr::kSndBWaveSoundCreate, SndBWaveSoundCreate)
REX_GUEST_FUNCTION(addr::kSndBSoundGroupCreate, SndBSoundGroupCreate)
REX_GUEST_FUNCTION(addr::kSndBSoundCreate, SndBSoundCreate)
REX_GUEST_FUNCTION(addr::kSndBWaveSoundDelete, SndBWaveSoundDelete)
REX_GUEST_FUNCTION(addr::kSndBSoundGroupDelete, SndBSoundGroupDelete)

}  // namespace game::sound_b_engine
