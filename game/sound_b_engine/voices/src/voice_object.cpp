// The voice: one sound stream of library B. It owns a decoder that fills one output stream buffer per
// channel and a chain of five processing nodes the mixer pulls through its send: source, envelope,
// filter, resampler, start delay and pause. This file holds its construction, destruction, teardown,
// the factory with its set-up, and the work sizes its creator reserves.
#include "game/audio_b_base/addresses.h"
#include "game/audio_b_base/decoder_layouts.h"
#include "game/sound_b_processing/addresses.h"
#include "rex/function_table.h"
#include "engine_internal.h"

namespace game::sound_b_engine {
namespace {

namespace ba = ::game::audio_b_base::addr;
namespace pa = ::game::sound_b_processing::addr;
namespace db = ::game::audio_b_base::decoder_base;
namespace vo = voice;
namespace vc = voice_config;
namespace sn = source_node;
namespace cf = channel_filter;
namespace fn = filter_node;
namespace dn = delay_node;
namespace pn = pause_node;

uint32_t V(const uint8_t* base, uint32_t voice, uint32_t off) { return rex::Load32(base, voice + off); }
void SetV(uint8_t* base, uint32_t voice, uint32_t off, uint32_t v) { rex::Store32(base, voice + off, v); }
uint32_t SendTableOf(const uint8_t* base, uint32_t voice) {
  return rex::Load32(base, V(base, voice, vo::kOwner) + mixer_unit::kSendTable);
}

// The root fields of a gate node embedded in the voice; its own fields stay 0.
void ConstructGate(uint8_t* base, uint32_t node, uint32_t size, uint32_t node_class, uint32_t name, uint32_t allocator) {
  rex::FillGuest(base, node, 0, size);
  rex::Store32(base, node + node::kClass, node_class);
  rex::Store32(base, node + node::kName, name);
  rex::Store32(base, node + node::kAllocator, allocator);
}
// Ends an embedded node in place: its class table back, then the root destructor body.
void EndNode(PPCContext& ctx, uint8_t* base, uint32_t node, uint32_t node_class) {
  rex::Store32(base, node + node::kClass, node_class);
  rex::CallGuest(ctx, base, pa::kSndBBaseDestruct, {node});
}

// SndBVoiceConstruct (r3 voice, r4 config).
void SndBVoiceConstruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t voice = rex::Low32(ctx.r3), config = rex::Low32(ctx.r4);
  const uint32_t allocator = rex::Load32(base, config + vc::kAllocator);
  rex::FillGuest(base, voice, 0, vo::kSize);
  SetV(base, voice, vo::kClass, addr::kSndBVoiceClass);
  SetV(base, voice, vo::kChannelCount, rex::Load32(base, config + vc::kChannels));
  SetV(base, voice, vo::kSourceRate, rex::Load32(base, config + vc::kSourceRate));
  rex::StoreF32(base, voice + vo::kEnvelopeLevel, Cell(base, addr::kVoiceDefaultEnvelopeLevel));
  SetV(base, voice, vo::kOwner, rex::Load32(base, config + vc::kOwner));
  SetV(base, voice, vo::kContext, rex::Load32(base, config + vc::kContext));
  SetV(base, voice, vo::kInput, rex::Load32(base, config + vc::kInput));
  rex::CallGuest(ctx, base, addr::kSndBEnvelopeNodeConstruct, {voice + vo::kEnvelope, allocator, addr::kEnvelopeNodeName});
  rex::CallGuest(ctx, base, addr::kSndBFilterNodeConstruct, {voice + vo::kFilter, allocator, addr::kFilterNodeName});
  rex::CallGuest(ctx, base, addr::kSndBResamplerNodeConstruct, {voice + vo::kResampler, allocator, addr::kResamplerNodeName});
  ConstructGate(base, voice + vo::kDelay, dn::kSize, addr::kSndBDelayNodeClass, addr::kDelayNodeName, allocator);
  ConstructGate(base, voice + vo::kPause, pn::kSize, addr::kSndBPauseNodeClass, addr::kPauseNodeName, allocator);
  const float rate = rex::LoadF32(base, config + vc::kSourceRate);
  const float output_rate = rex::LoadF32(base, rex::Load32(base, config + vc::kOwner) + mixer_unit::kOutputRate);
  rex::StoreF32(base, voice + vo::kRateRatio, rate / output_rate);
  rex::StoreF32(base, voice + vo::kPitchRatio, 1.0f);
  SetV(base, voice, vo::kSendIndex, 0xFFFFFFFFu);
  SetV(base, voice, vo::kStatusWord, rex::Load32(base, config + vc::kStatusWord));
}

// SndBVoiceDestruct (r3 voice): the embedded nodes end in reverse order of construction.
void SndBVoiceDestruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t voice = rex::Low32(ctx.r3);
  SetV(base, voice, vo::kClass, addr::kSndBVoiceClass);
  EndNode(ctx, base, voice + vo::kPause, addr::kSndBPauseNodeClass);
  EndNode(ctx, base, voice + vo::kDelay, addr::kSndBDelayNodeClass);
  EndNode(ctx, base, voice + vo::kResampler, addr::kSndBResamplerNodeClass);
  for (uint32_t i = 0; i < fn::kFilterCount; ++i) {
    rex::Store32(base, voice + vo::kFilter + fn::kFilters + cf::kSize * i + cf::kClass, pa::kSndBFilterClass);
  }
  EndNode(ctx, base, voice + vo::kFilter, addr::kSndBFilterNodeClass);
  EndNode(ctx, base, voice + vo::kEnvelope, addr::kSndBEnvelopeNodeClass);
}

// SndBVoiceDelete (r3 voice, r4 flags) -> voice.
void SndBVoiceDelete(PPCContext& ctx, uint8_t* base) {
  const uint32_t voice = rex::Low32(ctx.r3);
  const uint64_t flags = ctx.r4;
  rex::CallGuest(ctx, base, addr::kSndBVoiceDestruct, {voice});
  if ((flags & 1) != 0) rex::CallGuest(ctx, base, ba::kSndBDelete, {voice, vo::kSize});
  ctx.r3 = voice;
}

// SndBVoiceTeardown (r3 voice): gives back what the set-up built; every piece may be missing. The
// send slot is cleared once and forgotten, and the decoder is destroyed (it may hold more than its
// memory); the output streams go with the work area they live in.
void SndBVoiceTeardown(PPCContext& ctx, uint8_t* base) {
  const uint32_t voice = rex::Low32(ctx.r3);
  if (const uint32_t index = V(base, voice, vo::kSendIndex); index != 0xFFFFFFFFu) {
    rex::CallGuest(ctx, base, addr::kSndBSendTableRemove, {SendTableOf(base, voice), index});
    SetV(base, voice, vo::kSendIndex, 0xFFFFFFFFu);
  }
  const struct {
    uint32_t link, parent, child;
  } links[] = {{vo::kDelayLink, vo::kDelay, vo::kPause},
               {vo::kResamplerLink, vo::kResampler, vo::kDelay},
               {vo::kFilterLink, vo::kFilter, vo::kResampler},
               {vo::kEnvelopeLink, vo::kEnvelope, vo::kFilter}};
  for (const auto& l : links) {
    if (const uint32_t link = V(base, voice, l.link); link != 0) {
      rex::CallGuest(ctx, base, pa::kSndBTreeDetach, {voice + l.parent, voice + l.child, link});
      SetV(base, voice, l.link, 0);
    }
  }
  if (const uint32_t source = V(base, voice, vo::kSource); source != 0) {
    if (const uint32_t link = V(base, voice, vo::kSourceLink); link != 0) {
      rex::CallGuest(ctx, base, pa::kSndBTreeDetach, {source, voice + vo::kEnvelope, link});
      SetV(base, voice, vo::kSourceLink, 0);
    }
    rex::CallVirtual(ctx, base, source, node::kSlotDelete, {1});
    SetV(base, voice, vo::kSource, 0);
  }
  if (const uint32_t decoder = V(base, voice, vo::kDecoder); decoder != 0) {
    rex::CallVirtual(ctx, base, decoder, db::kSlotDestroy, {});
    SetV(base, voice, vo::kDecoder, 0);
  }
  for (uint32_t i = 0; i < vo::kMaxChannels; ++i) SetV(base, voice, vo::kOutput + 4 * i, 0);
}

// SndBVoiceDestroy (r3 voice).
void SndBVoiceDestroy(PPCContext& ctx, uint8_t* base) {
  const uint32_t voice = rex::Low32(ctx.r3);
  rex::CallGuest(ctx, base, addr::kSndBVoiceTeardown, {voice});
  rex::CallVirtual(ctx, base, voice, vo::kSlotDelete, {1});
}

// SndBVoiceWorkSize () -> the bytes a voice's own objects take from its allocator.
void SndBVoiceWorkSize(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = uint32_t((rex::CallGuestU32(ctx, base, ba::kSndBLockWorkSizeExtra, {4}) + vo::kWorkSizeUnit) * 8);
}

bool Supported(uint32_t kind) {
  return kind == db::kKindAdpcm || kind == db::kKindMpeg || kind == db::kKindPcm || kind == db::kKindBlock;
}

// SndBVoiceStreamWorkSize (r3 channels, r4 kind) -> the bytes the streams and decoder take from the
// work allocator, 0 for a kind without a decoder.
void SndBVoiceStreamWorkSize(PPCContext& ctx, uint8_t* base) {
  const uint32_t channels = rex::Low32(ctx.r3), kind = rex::Low32(ctx.r4);
  if (!Supported(kind)) {
    rex::CallGuest(ctx, base, ba::kSndBNotify1, {0, addr::kMsgVoiceCodecKind, kind});
    ctx.r3 = 0;
    return;
  }
  const uint32_t one = rex::CallGuestU32(ctx, base, ba::kSndBStreamBufferWorkSize,
                                         {vo::kOutputCapacity, vo::kOutputExtra, vo::kOutputAlignment});
  uint32_t size = channels * one;
  switch (kind) {
    case db::kKindAdpcm: size += rex::CallGuestU32(ctx, base, ba::kSndBLockWorkSizeExtra, {4}) + adpcm_decoder::kSize; break;
    case db::kKindMpeg: size += rex::CallGuestU32(ctx, base, addr::kSndBMpegDecoderWorkSize); break;
    case db::kKindPcm: size += rex::CallGuestU32(ctx, base, ba::kSndBLockWorkSizeExtra, {4}) + pcm_decoder::kSize; break;
    default: size += rex::CallGuestU32(ctx, base, addr::kSndBBlockDecoderWorkSize, {channels}); break;
  }
  ctx.r3 = size;
}

// The decoder of a codec kind from the work allocator, or 0 after a notice for a kind without one.
uint32_t CreateDecoder(PPCContext& ctx, uint8_t* base, uint32_t kind, uint32_t work, uint32_t channels) {
  switch (kind) {
    case db::kKindAdpcm: return rex::CallGuestU32(ctx, base, addr::kSndBAdpcmDecoderCreate, {work});
    case db::kKindMpeg: return rex::CallGuestU32(ctx, base, addr::kSndBMpegDecoderCreate, {work});
    case db::kKindPcm: return rex::CallGuestU32(ctx, base, addr::kSndBPcmDecoderCreate, {work});
    case db::kKindBlock: return rex::CallGuestU32(ctx, base, addr::kSndBBlockDecoderCreate, {work, channels});
    default: rex::CallGuest(ctx, base, ba::kSndBNotify1, {0, addr::kMsgVoiceCodecKind, kind}); return 0;
  }
}

// The steps of the set-up; false when one fails.
bool SetUp(PPCContext& ctx, uint8_t* base, uint32_t voice, uint32_t config) {
  const uint32_t allocator = rex::Load32(base, config + vc::kAllocator);
  const uint32_t work = rex::Load32(base, config + vc::kWorkAllocator);
  const uint32_t channels = V(base, voice, vo::kChannelCount);
  // A voice has at most eight channels: one output stream and one filter record each.
  if (channels > vo::kMaxChannels) {
    rex::CallGuest(ctx, base, ba::kSndBNotify1, {0, addr::kMsgVoiceChannels, channels});
    return false;
  }
  for (uint32_t i = 0; i < channels; ++i) {
    const uint32_t stream = rex::CallGuestU32(ctx, base, ba::kSndBStreamBufferCreate,
                                              {work, vo::kOutputCapacity, vo::kOutputExtra, vo::kOutputAlignment});
    if (stream == 0) return false;
    SetV(base, voice, vo::kOutput + 4 * i, stream);
  }
  const uint32_t decoder = CreateDecoder(ctx, base, rex::Load32(base, config + vc::kCodecKind), work, channels);
  SetV(base, voice, vo::kDecoder, decoder);
  if (decoder == 0) return false;
  rex::Store32(base, decoder + db::kLengthCallback, addr::kSndBVoiceOnSegmentLength);
  rex::Store32(base, decoder + db::kCallbackContext, voice);
  rex::Store32(base, decoder + db::kInput, V(base, voice, vo::kInput));
  for (uint32_t i = 0; i < db::kMaxOutputs; ++i) rex::Store32(base, decoder + db::kOutputs + 4 * i, V(base, voice, vo::kOutput + 4 * i));

  const uint32_t source = rex::CallGuestU32(ctx, base, ba::kSndBNewMode1, {sn::kSize, allocator, addr::kVoiceSourceNodeTag, vo::kSourceNodeAlignment});
  if (source == 0) {
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, addr::kMsgVoiceSourceNodeNoMemory, kNoMemory});
    return false;
  }
  rex::FillGuest(base, source, 0, sn::kSize);
  rex::Store32(base, source + node::kClass, addr::kSndBSourceNodeClass);
  rex::Store32(base, source + node::kName, addr::kSourceNodeName);
  rex::Store32(base, source + node::kAllocator, allocator);
  rex::Store32(base, source + sn::kRate, V(base, voice, vo::kSourceRate));
  rex::Store32(base, source + sn::kChannelCount, channels);
  for (uint32_t i = 0; i < channels; ++i) rex::Store32(base, source + sn::kStreams + 4 * i, V(base, voice, vo::kOutput + 4 * i));
  rex::Store32(base, source + sn::kFillHook, addr::kSndBVoiceFillHook);
  rex::Store32(base, source + sn::kAfterFillHook, addr::kSndBVoiceAfterFill);
  rex::Store32(base, source + sn::kHookContext, voice);
  SetV(base, voice, vo::kSource, source);

  // The envelope node gets the voice's current envelope settings.
  ctx.f1 = rex::LoadF32(base, voice + vo::kEnvelopeTime + 0);
  ctx.f2 = rex::LoadF32(base, voice + vo::kEnvelopeTime + 4);
  ctx.f3 = rex::LoadF32(base, voice + vo::kEnvelopeTime + 8);
  ctx.f4 = rex::LoadF32(base, voice + vo::kEnvelopeTime + 12);
  ctx.f5 = rex::LoadF32(base, voice + vo::kEnvelopeTime + 16);
  ctx.f6 = rex::LoadF32(base, voice + vo::kEnvelopeLevel);
  rex::CallGuest(ctx, base, addr::kSndBVoiceSetEnvelope, {voice});
  // The setter limits the step and reports one out of range.
  ctx.f1 = rex::LoadF32(base, voice + vo::kRateRatio) * rex::LoadF32(base, voice + vo::kPitchRatio);
  rex::CallGuest(ctx, base, addr::kSndBResamplerNodeSetStep, {voice + vo::kResampler});

  const struct {
    uint32_t link, parent, child;
  } links[] = {{vo::kSourceLink, 0, vo::kEnvelope},
               {vo::kEnvelopeLink, vo::kEnvelope, vo::kFilter},
               {vo::kFilterLink, vo::kFilter, vo::kResampler},
               {vo::kResamplerLink, vo::kResampler, vo::kDelay},
               {vo::kDelayLink, vo::kDelay, vo::kPause}};
  for (const auto& l : links) {
    const uint32_t parent = l.parent == 0 ? source : voice + l.parent;
    const uint32_t link = rex::CallGuestU32(ctx, base, pa::kSndBTreeAttach, {parent, voice + l.child});
    SetV(base, voice, l.link, link);
    if (link == 0) return false;
  }

  rex::Store32(base, voice + vo::kSend + send::kSource, voice + vo::kPause);
  const uint32_t index = rex::CallGuestU32(ctx, base, addr::kSndBSendTableAdd,
                                           {SendTableOf(base, voice), voice + vo::kSend, rex::Load32(base, config + vc::kSendValue)});
  SetV(base, voice, vo::kSendIndex, index);
  return index != 0xFFFFFFFFu;
}

// SndBVoiceSetUp (r3 voice, r4 config) -> 1, or 0 with the voice torn down.
void SndBVoiceSetUp(PPCContext& ctx, uint8_t* base) {
  const uint32_t voice = rex::Low32(ctx.r3), config = rex::Low32(ctx.r4);
  if (!SetUp(ctx, base, voice, config)) {
    rex::CallGuest(ctx, base, addr::kSndBVoiceTeardown, {voice});
    ctx.r3 = 0;
    return;
  }
  ctx.r3 = 1;
}

// SndBVoiceCreate (r3 config) -> a set-up voice, or 0 with nothing left behind.
void SndBVoiceCreate(PPCContext& ctx, uint8_t* base) {
  const uint32_t config = rex::Low32(ctx.r3);
  const uint32_t voice = rex::CallGuestU32(ctx, base, ba::kSndBNewMode1,
                                           {vo::kSize, rex::Load32(base, config + vc::kAllocator), addr::kVoiceTag, vo::kAlignment});
  if (voice == 0) {
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, addr::kMsgVoiceNoMemory, kNoMemory});
    ctx.r3 = 0;
    return;
  }
  rex::CallGuest(ctx, base, addr::kSndBVoiceConstruct, {voice, config});
  if (rex::CallGuestU32(ctx, base, addr::kSndBVoiceSetUp, {voice, config}) == 0) {
    rex::CallGuest(ctx, base, addr::kSndBVoiceTeardown, {voice});
    rex::CallVirtual(ctx, base, voice, vo::kSlotDelete, {1});
    ctx.r3 = 0;
    return;
  }
  ctx.r3 = voice;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSndBVoiceConstruct, SndBVoiceConstruct)
REX_GUEST_FUNCTION(addr::kSndBVoiceDestruct, SndBVoiceDestruct)
REX_GUEST_FUNCTION(addr::kSndBVoiceDelete, SndBVoiceDelete)
REX_GUEST_FUNCTION(addr::kSndBVoiceTeardown, SndBVoiceTeardown)
REX_GUEST_FUNCTION(addr::kSndBVoiceDestroy, SndBVoiceDestroy)
REX_GUEST_FUNCTION(addr::kSndBVoiceWorkSize, SndBVoiceWorkSize)
REX_GUEST_FUNCTION(addr::kSndBVoiceStreamWorkSize, SndBVoiceStreamWorkSize)
REX_GUEST_FUNCTION(addr::kSndBVoiceSetUp, SndBVoiceSetUp)
REX_GUEST_FUNCTION(addr::kSndBVoiceCreate, SndBVoiceCreate)

}  // namespace game::sound_b_engine
