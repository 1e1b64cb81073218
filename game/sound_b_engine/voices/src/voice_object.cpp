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

// Builds, wires up and takes apart a voice that lives in guest memory and is reached through field
// offsets. SndBVoiceCreate allocates the block, SndBVoiceConstruct zeroes it and copies the
// configuration, and SetUp then adds streams, decoder, source node, links and finally the mixer's
// send slot. The decoder writes the output streams that the source node reads, and the pause node
// at the chain's far end is what the send exposes. Teardown has to run before the voice is
// deleted, because the destructor ends only the embedded nodes and leaves links, source node and
// decoder alone. Zero handles, and 0xFFFFFFFF for the send index, mean "not built", which lets
// Teardown run after a set-up that stopped at any step.
uint32_t V(const uint8_t* base, uint32_t voice, uint32_t off) { return rex::Load32(base, voice + off); }
void SetV(uint8_t* base, uint32_t voice, uint32_t off, uint32_t v) { rex::Store32(base, voice + off, v); }
// The table is looked up through the owner on each call, so the owner stored by the constructor
// must still be valid when Teardown removes the send.
uint32_t SendTableOf(const uint8_t* base, uint32_t voice) {
  return rex::Load32(base, V(base, voice, voice::kOwner) + mixer_unit::kSendTable);
}

// The root fields of a gate node embedded in the voice; its own fields stay 0.
void ConstructGate(uint8_t* base, uint32_t node, uint32_t size, uint32_t node_class, uint32_t name, uint32_t allocator) {
  // The fill comes first because it covers the whole node and would wipe the root fields stored
  // below.
  rex::FillGuest(base, node, 0, size);
  rex::Store32(base, node + node::kClass, node_class);
  rex::Store32(base, node + node::kName, name);
  rex::Store32(base, node + node::kAllocator, allocator);
}
// Ends an embedded node in place: its class table back, then the root destructor body.
void EndNode(PPCContext& ctx, uint8_t* base, uint32_t node, uint32_t node_class) {
  rex::Store32(base, node + node::kClass, node_class);
  rex::CallGuest(ctx, base, bp::kSndBBaseDestruct, {node});
}

// SndBVoiceConstruct (r3 voice, r4 config).
void SndBVoiceConstruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t voice = rex::Low32(ctx.r3), config = rex::Low32(ctx.r4);
  const uint32_t allocator = rex::Load32(base, config + voice_config::kAllocator);
  // Zero is the "nothing there" value Teardown tests for in the source, decoder and link fields,
  // so this fill is what makes a voice that was never set up fit for Teardown. All field stores
  // have to come after it.
  rex::FillGuest(base, voice, 0, voice::kSize);
  SetV(base, voice, voice::kClass, addr::kSndBVoiceClass);
  SetV(base, voice, voice::kChannelCount, rex::Load32(base, config + voice_config::kChannels));
  // The rate is copied as a raw 32-bit word; it holds a float, as the load further down shows, and
  // no conversion takes place here.
  SetV(base, voice, voice::kSourceRate, rex::Load32(base, config + voice_config::kSourceRate));
  rex::StoreF32(base, voice + voice::kEnvelopeLevel, Cell(base, addr::kVoiceDefaultEnvelopeLevel));
  SetV(base, voice, voice::kOwner, rex::Load32(base, config + voice_config::kOwner));
  SetV(base, voice, voice::kContext, rex::Load32(base, config + voice_config::kContext));
  SetV(base, voice, voice::kInput, rex::Load32(base, config + voice_config::kInput));
  rex::CallGuest(ctx, base, addr::kSndBEnvelopeNodeConstruct, {voice + voice::kEnvelope, allocator, addr::kEnvelopeNodeName});
  rex::CallGuest(ctx, base, addr::kSndBFilterNodeConstruct, {voice + voice::kFilter, allocator, addr::kFilterNodeName});
  rex::CallGuest(ctx, base, addr::kSndBResamplerNodeConstruct, {voice + voice::kResampler, allocator, addr::kResamplerNodeName});
  // Delay and pause have no constructor call of their own: a zeroed block with class, name and
  // allocator is their complete starting state.
  ConstructGate(base, voice + voice::kDelay, delay_node::kSize, addr::kSndBDelayNodeClass, addr::kDelayNodeName, allocator);
  ConstructGate(base, voice + voice::kPause, pause_node::kSize, addr::kSndBPauseNodeClass, addr::kPauseNodeName, allocator);
  const float rate = rex::LoadF32(base, config + voice_config::kSourceRate);
  const float output_rate = rex::LoadF32(base, rex::Load32(base, config + voice_config::kOwner) + mixer_unit::kOutputRate);
  // Source samples consumed per output sample: a 24000 Hz source under a 48000 Hz mixer gives 0.5,
  // and equal rates give 1.0. SetUp multiplies this by the pitch ratio to get the resampler step.
  rex::StoreF32(base, voice + voice::kRateRatio, rate / output_rate);
  rex::StoreF32(base, voice + voice::kPitchRatio, 1.0f);
  // The zero left by the fill could be a real table index, so "no slot" needs its own value.
  // Without this store, tearing down a voice that never reached the mixer would remove slot 0.
  SetV(base, voice, voice::kSendIndex, 0xFFFFFFFFu);
  SetV(base, voice, voice::kStatusWord, rex::Load32(base, config + voice_config::kStatusWord));
}

// SndBVoiceDestruct (r3 voice): the embedded nodes end in reverse order of construction.
void SndBVoiceDestruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t voice = rex::Low32(ctx.r3);
  SetV(base, voice, voice::kClass, addr::kSndBVoiceClass);
  EndNode(ctx, base, voice + voice::kPause, addr::kSndBPauseNodeClass);
  EndNode(ctx, base, voice + voice::kDelay, addr::kSndBDelayNodeClass);
  EndNode(ctx, base, voice + voice::kResampler, addr::kSndBResamplerNodeClass);
  // The filter node holds an array of filter records with class words of their own. Each record is
  // set back to its base class before the node around it ends; no further call is made for them.
  for (uint32_t i = 0; i < filter_node::kFilterCount; ++i) {
    rex::Store32(base, voice + voice::kFilter + filter_node::kFilters + channel_filter::kSize * i + channel_filter::kClass, bp::kSndBFilterClass);
  }
  EndNode(ctx, base, voice + voice::kFilter, addr::kSndBFilterNodeClass);
  EndNode(ctx, base, voice + voice::kEnvelope, addr::kSndBEnvelopeNodeClass);
}

// SndBVoiceDelete (r3 voice, r4 flags) -> voice.
void SndBVoiceDelete(PPCContext& ctx, uint8_t* base) {
  // Voice and flags are read out before the destructor call, since guest calls share the register
  // context and may overwrite r3 and r4.
  const uint32_t voice = rex::Low32(ctx.r3);
  const uint64_t flags = ctx.r4;
  rex::CallGuest(ctx, base, addr::kSndBVoiceDestruct, {voice});
  // Bit 0 of the flags decides whether the memory is freed as well. With 0 the voice is destructed
  // in place and its block stays allocated.
  if ((flags & 1) != 0) rex::CallGuest(ctx, base, ba::kSndBDelete, {voice, voice::kSize});
  ctx.r3 = voice;
}

// SndBVoiceTeardown (r3 voice): gives back what the set-up built; every piece may be missing. The
// send slot is cleared once and forgotten, and the decoder is destroyed (it may hold more than its
// memory); the output streams go with the work area they live in.
void SndBVoiceTeardown(PPCContext& ctx, uint8_t* base) {
  const uint32_t voice = rex::Low32(ctx.r3);
  // Leaving the mixer comes first, so the send table no longer refers to the pause node by the
  // time the chain behind it is pulled apart.
  if (const uint32_t index = V(base, voice, voice::kSendIndex); index != 0xFFFFFFFFu) {
    rex::CallGuest(ctx, base, addr::kSndBSendTableRemove, {SendTableOf(base, voice), index});
    SetV(base, voice, voice::kSendIndex, 0xFFFFFFFFu);
  }
  // Links are listed from the far end back towards the source, the reverse of the order SetUp
  // makes them in. The source link is handled separately below because the source node is a
  // separate allocation and not a fixed offset in the voice.
  const struct {
    uint32_t link, parent, child;
  } links[] = {{voice::kDelayLink, voice::kDelay, voice::kPause},
               {voice::kResamplerLink, voice::kResampler, voice::kDelay},
               {voice::kFilterLink, voice::kFilter, voice::kResampler},
               {voice::kEnvelopeLink, voice::kEnvelope, voice::kFilter}};
  for (const auto& l : links) {
    // A link field is 0 when SetUp stopped before making that link. Clearing it after the detach
    // keeps a second Teardown from detaching it again.
    if (const uint32_t link = V(base, voice, l.link); link != 0) {
      rex::CallGuest(ctx, base, bp::kSndBTreeDetach, {voice + l.parent, voice + l.child, link});
      SetV(base, voice, l.link, 0);
    }
  }
  if (const uint32_t source = V(base, voice, voice::kSource); source != 0) {
    // The envelope node must be detached while the source node still exists; the delete below
    // frees the memory the link's parent side lives in.
    if (const uint32_t link = V(base, voice, voice::kSourceLink); link != 0) {
      rex::CallGuest(ctx, base, bp::kSndBTreeDetach, {source, voice + voice::kEnvelope, link});
      SetV(base, voice, voice::kSourceLink, 0);
    }
    // Flag 1 asks the delete slot to free the node too, matching its separate allocation in SetUp.
    rex::CallVirtual(ctx, base, source, node::kSlotDelete, {1});
    SetV(base, voice, voice::kSource, 0);
  }
  if (const uint32_t decoder = V(base, voice, voice::kDecoder); decoder != 0) {
    rex::CallVirtual(ctx, base, decoder, audio_b_base::decoder_base::kSlotDestroy, {});
    SetV(base, voice, voice::kDecoder, 0);
  }
  // The stream handles are only forgotten here, with no release call. All slots are cleared,
  // whatever the channel count.
  for (uint32_t i = 0; i < voice::kMaxChannels; ++i) SetV(base, voice, voice::kOutput + 4 * i, 0);
}

// SndBVoiceDestroy (r3 voice).
void SndBVoiceDestroy(PPCContext& ctx, uint8_t* base) {
  const uint32_t voice = rex::Low32(ctx.r3);
  // Teardown goes before the delete because SndBVoiceDestruct neither detaches links nor releases
  // the source node and decoder.
  rex::CallGuest(ctx, base, addr::kSndBVoiceTeardown, {voice});
  rex::CallVirtual(ctx, base, voice, voice::kSlotDelete, {1});
}

// SndBVoiceWorkSize () -> the bytes a voice's own objects take from its allocator.
void SndBVoiceWorkSize(PPCContext& ctx, uint8_t* base) {
  // The per-block overhead is inside the multiplication, so it is counted eight times: an overhead
  // of 16 and a unit of 100 would give (16 + 100) * 8 = 928 bytes.
  ctx.r3 = uint32_t((rex::CallGuestU32(ctx, base, ba::kSndBLockWorkSizeExtra, {4}) + voice::kWorkSizeUnit) * 8);
}

// Has to list the same kinds as the switch in CreateDecoder. The size switch below also leans on
// it, since its default branch treats whatever passes this test as the block kind.
bool Supported(uint32_t kind) {
  return kind == audio_b_base::decoder_base::kKindAdpcm || kind == audio_b_base::decoder_base::kKindMpeg || kind == audio_b_base::decoder_base::kKindPcm || kind == audio_b_base::decoder_base::kKindBlock;
}

// SndBVoiceStreamWorkSize (r3 channels, r4 kind) -> the bytes the streams and decoder take from the
// work allocator, 0 for a kind without a decoder.
void SndBVoiceStreamWorkSize(PPCContext& ctx, uint8_t* base) {
  const uint32_t channels = rex::Low32(ctx.r3), kind = rex::Low32(ctx.r4);
  // The result for such a kind is a flat 0: the output streams are not counted either.
  if (!Supported(kind)) {
    rex::CallGuest(ctx, base, ba::kSndBNotify1, {0, addr::kMsgVoiceCodecKind, kind});
    ctx.r3 = 0;
    return;
  }
  const uint32_t one = rex::CallGuestU32(ctx, base, ba::kSndBStreamBufferWorkSize,
                                         {voice::kOutputCapacity, voice::kOutputExtra, voice::kOutputAlignment});
  // One output stream per channel, sized with the same capacity, extra and alignment that SetUp
  // passes when it creates them. Changing those values in one place only would make the reserved
  // work area disagree with what is taken from it.
  uint32_t size = channels * one;
  switch (kind) {
    // ADPCM and PCM decoders are a single object plus one block overhead, while the other two
    // kinds report their own size. Only the block decoder's size depends on the channel count,
    // just as only its creation takes one.
    case audio_b_base::decoder_base::kKindAdpcm: size += rex::CallGuestU32(ctx, base, ba::kSndBLockWorkSizeExtra, {4}) + adpcm_decoder::kSize; break;
    case audio_b_base::decoder_base::kKindMpeg: size += rex::CallGuestU32(ctx, base, addr::kSndBMpegDecoderWorkSize); break;
    case audio_b_base::decoder_base::kKindPcm: size += rex::CallGuestU32(ctx, base, ba::kSndBLockWorkSizeExtra, {4}) + pcm_decoder::kSize; break;
    default: size += rex::CallGuestU32(ctx, base, addr::kSndBBlockDecoderWorkSize, {channels}); break;
  }
  ctx.r3 = size;
}

// The decoder of a codec kind from the work allocator, or 0 after a notice for a kind without one.
uint32_t CreateDecoder(PPCContext& ctx, uint8_t* base, uint32_t kind, uint32_t work, uint32_t channels) {
  // The caller sees 0 both for an unknown kind and for a create call that returned 0, and treats
  // the two alike.
  switch (kind) {
    case audio_b_base::decoder_base::kKindAdpcm: return rex::CallGuestU32(ctx, base, addr::kSndBAdpcmDecoderCreate, {work});
    case audio_b_base::decoder_base::kKindMpeg: return rex::CallGuestU32(ctx, base, addr::kSndBMpegDecoderCreate, {work});
    case audio_b_base::decoder_base::kKindPcm: return rex::CallGuestU32(ctx, base, addr::kSndBPcmDecoderCreate, {work});
    case audio_b_base::decoder_base::kKindBlock: return rex::CallGuestU32(ctx, base, addr::kSndBBlockDecoderCreate, {work, channels});
    default: rex::CallGuest(ctx, base, ba::kSndBNotify1, {0, addr::kMsgVoiceCodecKind, kind}); return 0;
  }
}

// The steps of the set-up; false when one fails.
bool SetUp(PPCContext& ctx, uint8_t* base, uint32_t voice, uint32_t config) {
  // Two allocators are in play: the source node comes from this one, while the output streams and
  // the decoder come from the work allocator. The two work-size functions above are split the same
  // way.
  const uint32_t allocator = rex::Load32(base, config + voice_config::kAllocator);
  const uint32_t work = rex::Load32(base, config + voice_config::kWorkAllocator);
  const uint32_t channels = V(base, voice, voice::kChannelCount);
  // A voice has at most eight channels: one output stream and one filter record each.
  if (channels > voice::kMaxChannels) {
    rex::CallGuest(ctx, base, ba::kSndBNotify1, {0, addr::kMsgVoiceChannels, channels});
    return false;
  }
  for (uint32_t i = 0; i < channels; ++i) {
    const uint32_t stream = rex::CallGuestU32(ctx, base, ba::kSndBStreamBufferCreate,
                                              {work, voice::kOutputCapacity, voice::kOutputExtra, voice::kOutputAlignment});
    if (stream == 0) return false;
    // Each handle is stored as soon as it exists. If the third of four creations fails, the first
    // two remain recorded until Teardown clears them.
    SetV(base, voice, voice::kOutput + 4 * i, stream);
  }
  const uint32_t decoder = CreateDecoder(ctx, base, rex::Load32(base, config + voice_config::kCodecKind), work, channels);
  SetV(base, voice, voice::kDecoder, decoder);
  if (decoder == 0) return false;
  rex::Store32(base, decoder + audio_b_base::decoder_base::kLengthCallback, addr::kSndBVoiceOnSegmentLength);
  rex::Store32(base, decoder + audio_b_base::decoder_base::kCallbackContext, voice);
  rex::Store32(base, decoder + audio_b_base::decoder_base::kInput, V(base, voice, voice::kInput));
  // Fields the loop above did not fill still hold the constructor's zero, so a mono voice hands
  // over one stream followed by zeros. This relies on kMaxOutputs being no larger than
  // kMaxChannels.
  for (uint32_t i = 0; i < audio_b_base::decoder_base::kMaxOutputs; ++i) rex::Store32(base, decoder + audio_b_base::decoder_base::kOutputs + 4 * i, V(base, voice, voice::kOutput + 4 * i));

  const uint32_t source = rex::CallGuestU32(ctx, base, ba::kSndBNewMode1, {source_node::kSize, allocator, addr::kVoiceSourceNodeTag, voice::kSourceNodeAlignment});
  if (source == 0) {
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, addr::kMsgVoiceSourceNodeNoMemory, kNoMemory});
    return false;
  }
  rex::FillGuest(base, source, 0, source_node::kSize);
  rex::Store32(base, source + node::kClass, addr::kSndBSourceNodeClass);
  rex::Store32(base, source + node::kName, addr::kSourceNodeName);
  rex::Store32(base, source + node::kAllocator, allocator);
  rex::Store32(base, source + source_node::kRate, V(base, voice, voice::kSourceRate));
  rex::Store32(base, source + source_node::kChannelCount, channels);
  // These are the same stream handles the decoder was given as outputs: the decoder writes them
  // and the source node reads them.
  for (uint32_t i = 0; i < channels; ++i) rex::Store32(base, source + source_node::kStreams + 4 * i, V(base, voice, voice::kOutput + 4 * i));
  rex::Store32(base, source + source_node::kFillHook, addr::kSndBVoiceFillHook);
  rex::Store32(base, source + source_node::kAfterFillHook, addr::kSndBVoiceAfterFill);
  // Both hooks receive the voice as their context, so the node must not outlive it; Teardown
  // deletes the node before the voice goes.
  rex::Store32(base, source + source_node::kHookContext, voice);
  // From here on Teardown deletes the node through its class word, so the handle is recorded only
  // once the class and the other fields are in place.
  SetV(base, voice, voice::kSource, source);

  // The envelope node gets the voice's current envelope settings.
  ctx.f1 = rex::LoadF32(base, voice + voice::kEnvelopeTime + 0);
  ctx.f2 = rex::LoadF32(base, voice + voice::kEnvelopeTime + 4);
  ctx.f3 = rex::LoadF32(base, voice + voice::kEnvelopeTime + 8);
  ctx.f4 = rex::LoadF32(base, voice + voice::kEnvelopeTime + 12);
  ctx.f5 = rex::LoadF32(base, voice + voice::kEnvelopeTime + 16);
  ctx.f6 = rex::LoadF32(base, voice + voice::kEnvelopeLevel);
  // The six floats travel in f1 to f6, so no other guest call may come between loading them and
  // this one. When reached from SndBVoiceCreate, the five times are still the zeros of the
  // constructor's fill and the level is the default it stored.
  rex::CallGuest(ctx, base, addr::kSndBVoiceSetEnvelope, {voice});
  // The setter limits the step and reports one out of range.
  ctx.f1 = rex::LoadF32(base, voice + voice::kRateRatio) * rex::LoadF32(base, voice + voice::kPitchRatio);
  rex::CallGuest(ctx, base, addr::kSndBResamplerNodeSetStep, {voice + voice::kResampler});

  // Ordered from the source to the far end. A parent of 0 stands for the source node, whose
  // address is known only at run time; the other parents are offsets inside the voice.
  const struct {
    uint32_t link, parent, child;
  } links[] = {{voice::kSourceLink, 0, voice::kEnvelope},
               {voice::kEnvelopeLink, voice::kEnvelope, voice::kFilter},
               {voice::kFilterLink, voice::kFilter, voice::kResampler},
               {voice::kResamplerLink, voice::kResampler, voice::kDelay},
               {voice::kDelayLink, voice::kDelay, voice::kPause}};
  for (const auto& l : links) {
    const uint32_t parent = l.parent == 0 ? source : voice + l.parent;
    const uint32_t link = rex::CallGuestU32(ctx, base, bp::kSndBTreeAttach, {parent, voice + l.child});
    // The result is stored before it is tested, and a failed attach stores 0. If the third link
    // fails, Teardown finds exactly the first two to undo.
    SetV(base, voice, l.link, link);
    if (link == 0) return false;
  }

  // The mixer pulls from the end of the chain, so the send points at the pause node. It is filled
  // in before the send is added, and the chain is complete by then too.
  rex::Store32(base, voice + voice::kSend + send::kSource, voice + voice::kPause);
  const uint32_t index = rex::CallGuestU32(ctx, base, addr::kSndBSendTableAdd,
                                           {SendTableOf(base, voice), voice + voice::kSend, rex::Load32(base, config + voice_config::kSendValue)});
  // A failed add returns the same 0xFFFFFFFF that marks "no slot", so it can be stored as it is
  // and Teardown will skip the removal.
  SetV(base, voice, voice::kSendIndex, index);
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
                                           {voice::kSize, rex::Load32(base, config + voice_config::kAllocator), addr::kVoiceTag, voice::kAlignment});
  if (voice == 0) {
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, addr::kMsgVoiceNoMemory, kNoMemory});
    ctx.r3 = 0;
    return;
  }
  rex::CallGuest(ctx, base, addr::kSndBVoiceConstruct, {voice, config});
  if (rex::CallGuestU32(ctx, base, addr::kSndBVoiceSetUp, {voice, config}) == 0) {
    // SndBVoiceSetUp has already torn the voice down when it returns 0. This second pass finds
    // every handle cleared, so it detaches and destroys nothing.
    rex::CallGuest(ctx, base, addr::kSndBVoiceTeardown, {voice});
    // The delete goes through the class word set by the constructor, and flag 1 returns the block
    // to its allocator.
    rex::CallVirtual(ctx, base, voice, voice::kSlotDelete, {1});
    ctx.r3 = 0;
    return;
  }
  ctx.r3 = voice;
}

}  // namespace

// Pairs each guest address with its body; calls inside this code, such as Teardown from
// SndBVoiceSetUp, use these same address constants.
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
