// The waveform sound: bound to one waveform of the sound data at its set-up, it starts, updates and
// moves the voices of its key through the owner unit's voice set.
#include "game/audio_b_modules/data/layouts.h"
#include "guest/numeric.h"
#include "rex/function_table.h"
#include "sound_internal.h"

namespace game::sound_b_engine {
namespace {

constexpr uint32_t kMaxChannels = 8;
constexpr uint32_t kKindCount = 7;
// The data format code of each data kind.
constexpr uint32_t kFormatOfKind[kKindCount] = {0, 0, 1, 3, 4, 2, 5};

// SndBWaveSoundInitialise (r3 sound, r4 creation) -> 1 bound, 0 after a notice and Finish.
void SndBWaveSoundInitialise(PPCContext& ctx, uint8_t* base) {
  const uint32_t sound = rex::Low32(ctx.r3), creation = rex::Low32(ctx.r4);
  const auto fail = [&] {
    rex::CallVirtual(ctx, base, sound, sound::kSlotFinish, {});
    ctx.r3 = 0;
  };
  if (rex::CallGuestU32(ctx, base, addr::kSndBSoundBaseInit, {sound, creation}) == 0) return fail();
  const uint32_t def = rex::Load32(base, creation + sound_creation::kDefinition), b = BaseBlock(sound);
  rex::Store32(base, sound + sound::kBindWord, 0);
  rex::Store32(base, b + param_roles::kPair0, rex::Load32(base, def + sound_definition::kDefaultValue));
  rex::StoreF32(base, b + param_roles::kPair0 + param_roles::kScale, 1.0f);
  rex::GuestStackFrame frame(ctx, base, audio_b_modules::data::block_record::kSize);
  const uint32_t record = frame.Local();
  const uint32_t name = rex::Load32(base, def + sound_definition::kDataName);
  if (rex::CallGuestU32(ctx, base, bm::kSndBDataObjectGetBlock, {rex::Load32(base, creation + sound_creation::kContext), name, record}) == 0) {
    rex::CallGuest(ctx, base, ba::kSndBNotify1, {0, addr::kMsgWaveDataNotFound, name});
    return fail();
  }
  // The waveform is a block row of the sound data: its data address and size, kind, length in
  // samples, channel count (a byte), source byte and data id.
  const uint32_t kind = rex::Load32(base, record + audio_b_modules::data::block_record::kCode1), length = rex::Load32(base, record + audio_b_modules::data::block_record::kValue1);
  const uint32_t channels = rex::Load8(base, record + audio_b_modules::data::block_record::kCode2);
  if (kind != 4 && length == 0) {
    rex::CallGuest(ctx, base, ba::kSndBNotify1, {0, addr::kMsgWaveZeroLength, uint32_t(length)});
    return fail();
  }
  if (channels == 0 || channels > kMaxChannels) {
    rex::CallGuest(ctx, base, ba::kSndBNotify1, {0, addr::kMsgWaveChannels, channels});
    return fail();
  }
  if (rex::Load8(base, record + audio_b_modules::data::block_record::kCode3) == 1) {
    rex::Store32(base, b + param_roles::kSourceKind, 1);
    rex::Store32(base, b + param_roles::kDataReference, rex::Load32(base, def + sound_definition::kNameReference));
  } else {
    rex::Store32(base, b + param_roles::kSourceKind, 0);
    rex::Store64(base, b + param_roles::kRegionWord, 0);
    rex::Store32(base, b + param_roles::kDataReference, rex::Load32(base, record + audio_b_modules::data::block_record::kData));
    rex::Store32(base, b + param_roles::kDataWord2, rex::Load32(base, record + audio_b_modules::data::block_record::kDataSize));
  }
  rex::Store8(base, b + param_roles::kChannelCount, uint8_t(channels));
  rex::StoreF32(base, b + param_roles::kLength, float(length));
  if (kind >= kKindCount) {
    rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, addr::kMsgWaveKind});
    return fail();
  }
  rex::Store32(base, b + param_roles::kFormatCode, kFormatOfKind[kind]);
  rex::Store32(base, sound + wave_sound::kDataId, rex::Load32(base, record + audio_b_modules::data::block_record::kValue2));
  ctx.r3 = 1;
}

// SndBWaveSoundStart (r3 sound, r4 block) -> 1: a voice starts when the start decision says play.
void SndBWaveSoundStart(PPCContext& ctx, uint8_t* base) {
  const uint32_t sound = rex::Low32(ctx.r3);
  if (rex::CallGuestU32(ctx, base, addr::kSndBSoundStartDecision, {sound, ctx.r4}) != 0) {
    const uint32_t w = Working(sound), unit = OwnerUnit(base, w), key = rex::Load32(base, sound + sound::kKey);
    const uint32_t id = rex::CallGuestU32(ctx, base, bm::kSndBUnitId, {uint32_t(unit)});
    rex::CallGuest(ctx, base, addr::kSndNoOp, {addr::kMsgWaveStartTrace, id, key, rex::Load32(base, sound + sound::kDefinitionWord)});
    rex::CallGuest(ctx, base, bp::kSndBInstanceSetStart,
                   {rex::CallGuestU32(ctx, base, bm::kSndBUnitGetPlayback, {uint32_t(unit)}), w, key});
  }
  ctx.r3 = 1;
}

// SndBWaveSoundStartOrUpdate (r3 sound, r4 block, r5 extra) -> 0.
void SndBWaveSoundStartOrUpdate(PPCContext& ctx, uint8_t* base) {
  const uint32_t sound = rex::Low32(ctx.r3), block = rex::Low32(ctx.r4), extra = rex::Low32(ctx.r5);
  const uint32_t c = rex::CallGuestU32(ctx, base, addr::kSndBSoundStartClass, {sound, block});
  const uint32_t w = Working(sound), key = rex::Load32(base, sound + sound::kKey);
  const uint32_t set = rex::CallGuestU32(ctx, base, bm::kSndBUnitGetPlayback, {uint32_t(OwnerUnit(base, w))});
  const auto update = [&] { rex::CallGuest(ctx, base, bp::kSndBInstanceSetReconfigure, {set, w, extra, key}); };
  if (c == 0) {
    update();
  } else if (c == 1) {
    if (rex::CallGuestU32(ctx, base, bp::kSndBInstanceSetIsLive, {set, w, key}) != 0) {
      update();
    } else if (rex::CallGuestU32(ctx, base, addr::kSndBSoundStartDecision, {sound, block}) != 0) {
      rex::CallGuest(ctx, base, bp::kSndBInstanceSetStart, {set, w, key});
    }
  } else if (c == 2) {
    update();
    rex::CallGuest(ctx, base, bp::kSndBInstanceSetHaltByParams, {set, w, key});
  }
  ctx.r3 = 0;
}

// SndBWaveSoundVoicesStateFour (r3 sound, r4 block): the caller's block as it is.
void SndBWaveSoundVoicesStateFour(PPCContext& ctx, uint8_t* base) {
  const uint32_t sound = rex::Low32(ctx.r3), block = rex::Low32(ctx.r4);
  rex::CallGuest(ctx, base, bp::kSndBInstanceSetStopByParams,
                 {rex::CallGuestU32(ctx, base, bm::kSndBUnitGetPlayback, {uint32_t(OwnerUnit(base, block))}), block,
                  rex::Load32(base, sound + sound::kKey)});
}

// SndBWaveSoundDataId (r3 sound) -> the data id.
void SndBWaveSoundDataId(PPCContext& ctx, uint8_t* base) { ctx.r3 = rex::Load32(base, rex::Low32(ctx.r3) + wave_sound::kDataId); }

// SndBWaveSoundGetInfo (r3 sound, r4 first out, r5 second out): data id, the length truncated.
void SndBWaveSoundGetInfo(PPCContext& ctx, uint8_t* base) {
  const uint32_t sound = rex::Low32(ctx.r3);
  rex::Store32(base, rex::Low32(ctx.r4), rex::Load32(base, sound + wave_sound::kDataId));
  const float length = rex::LoadF32(base, BaseBlock(sound) + param_roles::kLength);
  rex::Store32(base, rex::Low32(ctx.r5), uint32_t(uint64_t(guest::TruncateToInt64(double(length)))));
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSndBWaveSoundInitialise, SndBWaveSoundInitialise)
REX_GUEST_FUNCTION(addr::kSndBWaveSoundStart, SndBWaveSoundStart)
REX_GUEST_FUNCTION(addr::kSndBWaveSoundStartOrUpdate, SndBWaveSoundStartOrUpdate)
REX_GUEST_FUNCTION(addr::kSndBWaveSoundVoicesStateFour, SndBWaveSoundVoicesStateFour)
REX_GUEST_FUNCTION(addr::kSndBWaveSoundDataId, SndBWaveSoundDataId)
REX_GUEST_FUNCTION(addr::kSndBWaveSoundGetInfo, SndBWaveSoundGetInfo)

}  // namespace game::sound_b_engine
