// What a voice with an engine source voice does while it plays: channel-ring data converted into
// stereo packets of its packet ring, queued with at most 64 outstanding, the end-of-stream marker,
// the frequency ratio from rate and pitch, and the routing matrix from the send gains. Everything
// here runs inside a voice operation, under the output lock.
#include <algorithm>
#include <cstring>

#include "game/audio_a_core/stream_records.h"
#include "output_internal.h"

namespace game::audio_a_platform::output {
namespace {

using rex::Load32;
using rex::Store32;

// Signed, so that subtracting a queue count larger than the limit gives a negative number of
// packets and not a wrapped one.
constexpr int32_t kMaxQueued = int32_t(guest::audio_engine::kMaxQueuedBuffers);

uint32_t SourceVoice(const uint8_t* base, uint32_t voice) { return Load32(base, voice + voice::kPlatformVoice); }
// Clamped to 0 to 2 because the callers index two-entry tables with it, the ring words in the
// record and the per-ring regions in SndAVoiceFillPacket.
int32_t RingChannels(const uint8_t* base, uint32_t voice) {
  return std::clamp(rex::LoadS32(base, voice + voice::kChannelCount), 0, 2);
}
uint32_t Ring(const uint8_t* base, uint32_t voice, int32_t i) { return Load32(base, voice + voice::kSourceRings + 4 * uint32_t(i)); }

void StartSource(PPCContext& ctx, uint8_t* base, uint32_t voice) {
  // The start is filed under the module's operation set, so it takes effect when that set is
  // committed and voices started in the same tick can begin together. kRunning therefore means
  // that a start was requested, not that sound is already out.
  rex::CallVirtual(ctx, base, SourceVoice(base, voice), guest::audio_engine::kVoiceStart, {0, Load32(base, addr::kOutputOperationSet)});
  Store32(base, voice + voice::kRunning, 1);
}

// Queues a buffer descriptor on the source voice; the platform's status.
int32_t QueueBuffer(PPCContext& ctx, uint8_t* base, uint32_t voice, uint32_t flags, uint32_t bytes, uint32_t data) {
  rex::GuestStackFrame frame(ctx, base, guest::audio_engine::kBufferRecordSize);
  const uint32_t record = frame.Local(0);
  // Only three fields are set below; the rest of the record has to read as zero. The sample data
  // is passed by address, which is why packets live in the voice record and not in a stack frame.
  rex::FillGuest(base, record, 0, guest::audio_engine::kBufferRecordSize);
  Store32(base, record, flags);
  Store32(base, record + guest::audio_engine::kBufferBytes, bytes);
  Store32(base, record + guest::audio_engine::kBufferData, data);
  return int32_t(rex::CallVirtual(ctx, base, SourceVoice(base, voice), guest::audio_engine::kVoiceSubmitBuffer, {record, 0}));
}

// Bytes every channel ring can deliver, at most the voice's ring size.
int32_t Available(PPCContext& ctx, uint8_t* base, uint32_t voice) {
  // Starts from the ring size and takes the minimum over the rings, because a stereo packet needs
  // the same amount from both. With a ring size of 8224 and rings holding 3000 and 2000 bytes the
  // answer is 2000. A negative answer becomes 0.
  int32_t least = rex::LoadS32(base, voice + voice::kRingSize);
  for (int32_t i = 0; i < RingChannels(base, voice); ++i) {
    least = std::min(least, int32_t(rex::CallVirtual(ctx, base, Ring(base, voice, i), audio_a_core::driver::kQuery, {1})));
  }
  return std::max(least, 0);
}

bool RateChanged(const uint8_t* base, uint32_t voice) {
  // An exact comparison is enough, since SndAVoiceApplyRate copies the very values it used into
  // the applied fields.
  return rex::LoadS32(base, voice + voice::kRate) != rex::LoadS32(base, voice + voice::kAppliedRate) ||
         F32(base, voice + voice::kPitch) != F32(base, voice + voice::kAppliedPitch);
}

// 1/15 s of 16-bit samples at the applied rate, at most half a ring: what a start waits for.
int32_t StartThreshold(const uint8_t* base, uint32_t voice) {
  // At 48000 Hz this is 48000 / 15 = 3200 samples, or 6400 bytes. With a ring of 8224 bytes the
  // half-ring limit of 4112 wins. Without that limit a small ring could never hold enough to
  // start.
  return std::min(2 * (rex::LoadS32(base, voice + voice::kAppliedRate) / 15), rex::LoadS32(base, voice + voice::kRingSize) / 2);
}

// SndAVoiceHaltPlatform (r3 = voice) -> 0: stops and empties the source voice, and keeps its played
// count as the base positions are measured from.
void SndAVoiceHaltPlatform(PPCContext& ctx, uint8_t* base) {
  const uint32_t voice = uint32_t(ctx.r3);
  const uint32_t source = SourceVoice(base, voice);
  // The source is stopped only if it was started, but the flush and the new base are done in
  // either case. This runs only on voices that have a source voice, since others never get it as
  // an operation.
  if (Load32(base, voice + voice::kRunning) == 1) {
    rex::CallVirtual(ctx, base, source, guest::audio_engine::kVoiceStop, {0, 0});
    Store32(base, voice + voice::kRunning, 0);
  }
  rex::CallVirtual(ctx, base, source, guest::audio_engine::kVoiceFlushBuffers);
  // Read after the stop and the flush, so SndAVoiceGetPosition counts from this point and reports
  // 0 until something new is played.
  rex::Store64(base, voice + voice::kPlayedBase, ReadSourceState(ctx, base, source, 0).played);
  ctx.r3 = 0;
}

// SndAVoiceAvailable (r3 = voice, r4 = out bytes)
void SndAVoiceAvailable(PPCContext& ctx, uint8_t* base) {
  const uint32_t voice = uint32_t(ctx.r3), out = uint32_t(ctx.r4);
  SetS32(base, out, Available(ctx, base, voice));
}

// SndAVoiceFillPacket (r3 = voice, r4 = slot 0-63, r5 = frames) -> 0, or -1 when queuing failed
void SndAVoiceFillPacket(PPCContext& ctx, uint8_t* base) {
  const uint32_t voice = uint32_t(ctx.r3);
  // The modulo keeps the write inside the packet ring for any slot number.
  const uint32_t slot = uint32_t(ctx.r4) % voice::kPacketSlots;
  // A slot holds one packet of at most 512 frames.
  int32_t wanted = std::min(ArgS32(ctx.r5), voice::kFramesPerPacket);
  const int32_t channels = RingChannels(base, voice);
  const uint32_t packet = voice + voice::PacketSlot(slot);
  uint8_t* out = rex::HostPtr(base, packet);
  int32_t written = 0;
  {
    // Room for four regions: one for each ring, then the two parts each region is split into after
    // the copy.
    rex::GuestStackFrame frame(ctx, base, 4 * audio_a_core::region::kBytes);
    const uint32_t regions = frame.Local(0);          // one per ring
    const uint32_t first = regions + 2 * audio_a_core::region::kBytes, rest = first + audio_a_core::region::kBytes;
    // A ring that wraps hands out its data in pieces, and the rings may wrap at different places.
    // If the left region ends after 100 frames and the right after 300, a packet of 512 is filled
    // in passes of 100, 200 and 212. The pass limit also ends the loop when the rings have nothing
    // left.
    for (int32_t pass = 0; pass < 2 * channels && wanted > 0; ++pass) {
      // The frames of this pass are what the shortest region holds, so no ring is read past the
      // data it handed out.
      int32_t taken = wanted;
      for (int32_t i = 0; i < channels; ++i) {
        const uint32_t r = regions + uint32_t(i) * audio_a_core::region::kBytes;
        // Each ring is asked for all the frames still wanted, 2 bytes per sample. It may hand out
        // less, so the shortest answer sets the pass.
        rex::CallVirtual(ctx, base, Ring(base, voice, i), audio_a_core::driver::kTake, {1, uint32_t(2 * wanted), r});
        taken = std::min(taken, std::max(rex::LoadS32(base, r + audio_a_core::region::kLength), 0) / 2);
      }
      const uint8_t* left = rex::HostPtr(base, Load32(base, regions + audio_a_core::region::kPointer));
      const uint8_t* right = channels == 2 ? rex::HostPtr(base, Load32(base, regions + audio_a_core::region::kBytes + audio_a_core::region::kPointer)) : nullptr;
      uint8_t* w = out + 4 * size_t(written);
      for (int32_t k = 0; k < taken; ++k, w += 4) {
        // The bytes are copied without conversion, so samples keep the guest's byte order. A mono
        // source fills the left half of each 4-byte frame and leaves the right half at zero.
        std::memcpy(w, left + 2 * k, 2);
        if (right) {
          std::memcpy(w + 2, right + 2 * k, 2);
        } else {
          w[2] = w[3] = 0;
        }
      }
      for (int32_t i = 0; i < channels; ++i) {
        const uint32_t r = regions + uint32_t(i) * audio_a_core::region::kBytes;
        // Each region is split at the bytes really used. If 100 frames were taken from a region of
        // 600 bytes, 200 bytes are committed as read and the other 400 go back to the ring, so the
        // longer ring loses nothing and stays in step with the shorter one.
        rex::CallGuest(ctx, base, ac::kSndARingRegion, {r, uint32_t(2 * taken), first, rest});
        const uint32_t ring = Ring(base, voice, i);
        rex::CallVirtual(ctx, base, ring, audio_a_core::driver::kCommit, {0, first});
        rex::CallVirtual(ctx, base, ring, audio_a_core::driver::kGiveBack, {1, rest});
      }
      written += taken;
      wanted -= taken;
    }
  }
  // A stereo frame is 4 bytes, so a full packet of 512 frames is queued as 2048 bytes.
  const int32_t status = QueueBuffer(ctx, base, voice, 0, uint32_t(written) * 4, packet);
  if (status < 0) {
    ReportStatus(ctx, base, OutputReport::kSubmitFailed, uint32_t(status));
    ctx.r3 = uint64_t(int64_t(-1));
    return;
  }
  ctx.r3 = 0;
}

// SndAVoiceSubmit (r3 = voice, r4 = bytes per channel) -> 0: whole packets, and the last short one
// once the producer has ended.
void SndAVoiceSubmit(PPCContext& ctx, uint8_t* base) {
  const uint32_t voice = uint32_t(ctx.r3);
  // The byte count is per channel and samples are 16-bit, so half of it is the number of frames.
  int32_t frames = ArgS32(ctx.r4) / 2;
  const int32_t packet_frames = rex::LoadS32(base, voice + voice::kPacketFrames);
  const bool end = Load32(base, voice + voice::kEndOfData) != 0;
  int32_t packets = 0;
  // A packet size of 0 would divide by zero, so it submits nothing. With 3000 bytes there are 1500
  // frames: two whole packets of 512 and 476 frames over. Those wait in the rings for a later
  // tick, unless the producer has ended, when they become a third, short packet.
  if (packet_frames != 0) {
    packets = frames / packet_frames;
    if (end && frames % packet_frames != 0) ++packets;
  }
  // Limited to the free places in the engine's queue. A result of 0 or less skips the loop.
  packets = std::min(packets, kMaxQueued - int32_t(QueuedBuffers(ctx, base, voice)));
  for (int32_t p = 0; p < packets; ++p) {
    const int32_t chunk = std::min(packet_frames, frames);
    const int64_t taken = S64(base, voice + voice::kPacketsTaken);
    // The packet limit holds back a stream that is still running; once the end is marked, the
    // remaining packets go out regardless.
    if (!end && taken >= S64(base, voice + voice::kPacketLimit)) break;
    // The slot is the packet number modulo 64, so packet 64 reuses the memory of packet 0. With at
    // most 63 buffers outstanding, packet 0 has already been played and its slot may be
    // overwritten.
    if (int32_t(QueuedBuffers(ctx, base, voice)) > kMaxQueued - 1) break;
    rex::CallGuest(ctx, base, addr::kSndAVoiceFillPacket, {voice, uint64_t(uint32_t(taken % kMaxQueued)), uint32_t(chunk)});
    // The packet count advances only after a successful queue call, so after a failure the next
    // attempt uses the same slot.
    if (int32_t(uint32_t(ctx.r3)) == -1) break;
    SetS64(base, voice + voice::kPacketsTaken, taken + 1);
    frames -= chunk;
  }
  ctx.r3 = 0;
}

// SndAVoiceQueueEnd (r3 = voice) -> 0, or -1 when queuing failed
void SndAVoiceQueueEnd(PPCContext& ctx, uint8_t* base) {
  const uint32_t voice = uint32_t(ctx.r3);
  // A full queue is not an error: kEndQueued stays 0, and the playing step tries again on its next
  // run.
  if (int32_t(QueuedBuffers(ctx, base, voice)) > kMaxQueued - 1) {
    ctx.r3 = 0;
    return;
  }
  // The marker is a buffer of its own, one stereo frame of 4 bytes, which carries the
  // end-of-stream flag behind the last packet.
  const int32_t status = QueueBuffer(ctx, base, voice, engine_flags::kEndOfStream, 4, addr::kOutputEndFrame);
  if (status < 0) {
    ReportStatus(ctx, base, OutputReport::kEndMarkerFailed, uint32_t(status));
    ctx.r3 = uint64_t(int64_t(-1));
    return;
  }
  Store32(base, voice + voice::kEndQueued, 1);
  ctx.r3 = 0;
}

// SndAVoiceApplyRate (r3 = voice) -> 0
void SndAVoiceApplyRate(PPCContext& ctx, uint8_t* base) {
  const uint32_t voice = uint32_t(ctx.r3);
  ctx.r3 = 0;
  if (!RateChanged(base, voice)) return;
  const int32_t rate = rex::LoadS32(base, voice + voice::kRate);
  const float pitch = F32(base, voice + voice::kPitch);
  // Rate and pitch reach the engine as a single factor, so doubling either has the same effect.
  // Like the start, the change is filed under the operation set.
  const float ratio = float(rate) * pitch * F32(base, addr::kOutputRatioPerHz);
  CallVirtualWithFloat(ctx, base, SourceVoice(base, voice), guest::audio_engine::kVoiceSetFrequencyRatio, ratio,
                       {0, Load32(base, addr::kOutputOperationSet)});
  SetS32(base, voice + voice::kAppliedRate, rate);
  SetF32(base, voice + voice::kAppliedPitch, pitch);
  ctx.r3 = 0;
}

// Kept without a limit because the mono fold adds both sides before limiting. Limiting each side
// first would change the sum: 1.5 and 0.1 give 1.6, not 1.1.
struct Fold {
  float left, right;
};
// The unlimited stereo fold of a source channel's six send gains.
Fold StereoFold(const uint8_t* base, uint32_t voice, uint32_t s) {
  const float k = F32(base, addr::kOutputSurroundFold);
  auto g = [&](uint32_t o) { return F32(base, voice + voice::SendGain(s, o)); };
  // Output channel 2 goes to both sides, 4 only to the left and 5 only to the right, each scaled
  // by the fold factor. Channel 3 is left out of the fold, so its send gain is heard only on a
  // six-channel output.
  return {g(0) + k * g(4) + k * g(2), g(1) + k * g(5) + k * g(2)};
}

// SndAVoiceFoldStereo (r3 = voice) -> 0
void SndAVoiceFoldStereo(PPCContext& ctx, uint8_t* base) {
  const uint32_t voice = uint32_t(ctx.r3);
  for (uint32_t s = 0; s < 2; ++s) {
    const Fold f = StereoFold(base, voice, s);
    // Limited to unity: gains of 1.0 on channel 0 and 0.5 on channel 2 with a factor of 0.7 would
    // add up to 1.35 and are stored as 1.0.
    SetF32(base, voice + voice::StereoGain(s, 0), std::min(f.left, 1.0f));
    SetF32(base, voice + voice::StereoGain(s, 1), std::min(f.right, 1.0f));
  }
  ctx.r3 = 0;
}

// SndAVoiceFoldMono (r3 = voice) -> 0
void SndAVoiceFoldMono(PPCContext& ctx, uint8_t* base) {
  const uint32_t voice = uint32_t(ctx.r3);
  const float m = F32(base, addr::kOutputMonoFold);
  for (uint32_t s = 0; s < 2; ++s) {
    const Fold f = StereoFold(base, voice, s);
    // Recomputed from the send gains and not from the stored stereo gains, which are already
    // limited.
    SetF32(base, voice + voice::kMonoGains + 4 * s, std::min(m * (f.left + f.right), 1.0f));
  }
  ctx.r3 = 0;
}

// SndAVoiceApplyMatrix (r3 = voice) -> 0: the matrix for each output voice's channel count.
void SndAVoiceApplyMatrix(PPCContext& ctx, uint8_t* base) {
  const uint32_t voice = uint32_t(ctx.r3);
  ctx.r3 = 0;
  const uint32_t source = SourceVoice(base, voice);
  // The count is capped at the size of the record's output voice table before it is used to index
  // it.
  const int32_t outputs = std::min(rex::LoadS32(base, voice + voice::kOutputVoiceCount), int32_t(voice::kMaxOutputVoices));
  if (source == 0 || outputs <= 0) return;
  for (int32_t o = 0; o < outputs; ++o) {
    const uint32_t output = Load32(base, voice + voice::kOutputVoices + 4 * uint32_t(o));
    const uint32_t dst = OutputChannels(ctx, base, output);
    // The matrix has room for two source channels by at most six output channels; an output that
    // reports none or more is passed over.
    if (dst == 0 || dst > voice::kOutputChannels) continue;
    float matrix[12] = {};
    for (uint32_t s = 0; s < 2; ++s) {
      const float mono = F32(base, voice + voice::kMonoGains + 4 * s);
      for (uint32_t d = 0; d < dst; ++d) {
        float x = 0.0f;
        if (dst == 1) {
          x = mono;
        } else if (dst == 2) {
          x = F32(base, voice + voice::StereoGain(s, d));
        } else if (dst < 6) {
          // Outputs of three to five channels get the mono fold on their first two channels and
          // silence on the rest.
          x = d < 2 ? mono : 0.0f;
        } else {
          x = F32(base, voice + voice::SendGain(s, d));
        }
        // Entries are grouped by output channel: source 1 to output 3 is entry 2 * 3 + 1 = 7.
        matrix[2 * d + s] = x;
      }
    }
    // The matrix is copied into the voice record because the engine reads it through a guest
    // address. All twelve entries are written, so none are left over from a wider output.
    for (uint32_t i = 0; i < 12; ++i) SetF32(base, voice + voice::kOutputMatrix + 4 * i, matrix[i]);
    rex::CallVirtual(ctx, base, source, guest::audio_engine::kVoiceSetOutputMatrix,
                     {output, voice::kSourceChannels, dst, voice + voice::kOutputMatrix, 0});
  }
  ctx.r3 = 0;
}

// SndAVoiceStartService (r3 = voice) -> 0: the starting state's step.
void SndAVoiceStartService(PPCContext& ctx, uint8_t* base) {
  const uint32_t voice = uint32_t(ctx.r3);
  // Runs on each tick spent in the starting state, so the queue is empty and the position base
  // fresh when data finally goes in at slot 0.
  rex::CallGuest(ctx, base, addr::kSndAVoiceHaltPlatform, {voice});
  ctx.r3 = 0;
  if (Load32(base, voice + voice::kPaused) == 1) return;
  // Comes before the threshold test, which is computed from the applied rate.
  if (RateChanged(base, voice)) rex::CallGuest(ctx, base, addr::kSndAVoiceApplyRate, {voice});
  const int32_t bytes = Available(ctx, base, voice);
  // An ended stream skips the wait; a sound shorter than the threshold would otherwise never
  // start.
  if (Load32(base, voice + voice::kEndOfData) == 0 && bytes < StartThreshold(base, voice)) {
    ctx.r3 = 0;
    return;
  }
  rex::CallGuest(ctx, base, addr::kSndAVoiceSubmit, {voice, uint32_t(bytes)});
  // An empty queue is not started. The voice still moves on to playing, whose step starts the
  // source once a buffer is queued.
  if (Load32(base, voice + voice::kRunning) == 0 && QueuedBuffers(ctx, base, voice) >= 1) StartSource(ctx, base, voice);
  SetS32(base, voice + voice::kState, voice::kPlaying);
  ctx.r3 = 0;
}

// SndAVoicePlayService (r3 = voice) -> 0: the playing state's step.
void SndAVoicePlayService(PPCContext& ctx, uint8_t* base) {
  const uint32_t voice = uint32_t(ctx.r3);
  // Measured once, before submitting, and used again for the end test below. The tick that submits
  // the last data therefore cannot also end the stream.
  const int32_t bytes = Available(ctx, base, voice);
  // Submitting goes on while the voice is paused, so the queue can fill up and is ready on resume.
  if (bytes > 0) rex::CallGuest(ctx, base, addr::kSndAVoiceSubmit, {voice, uint32_t(bytes)});
  const bool paused = Load32(base, voice + voice::kPaused) == 1;
  if (Load32(base, voice + voice::kRunning) == 0) {
    if (!paused && QueuedBuffers(ctx, base, voice) >= 1) StartSource(ctx, base, voice);
  } else if (paused) {
    // A pause stops the source without flushing it, so the queued packets remain and playback
    // continues from them. The halt, by contrast, empties the queue.
    rex::CallVirtual(ctx, base, SourceVoice(base, voice), guest::audio_engine::kVoiceStop,
                     {engine_flags::kStopPause, Load32(base, addr::kOutputOperationSet)});
    Store32(base, voice + voice::kRunning, 0);
  }
  if (RateChanged(base, voice)) rex::CallGuest(ctx, base, addr::kSndAVoiceApplyRate, {voice});
  if (Load32(base, voice + voice::kEndOfData) != 0 && bytes <= 0) {
    if (Load32(base, voice + voice::kEndQueued) == 0) rex::CallGuest(ctx, base, addr::kSndAVoiceQueueEnd, {voice});
    // The marker itself counts as a queued buffer, so the voice finishes only after the engine has
    // worked through everything, marker included. A paused source does not drain its queue and
    // stays in the playing state.
    if (QueuedBuffers(ctx, base, voice) == 0) {
      Store32(base, voice + voice::kEndOfData, 0);
      SetS32(base, voice + voice::kState, voice::kFinished);
    }
  }
  ctx.r3 = 0;
}

}  // namespace

// The first three addresses are the ones CreateVoice stores as a source voice's operations. The
// other steps are also called through their guest addresses, so they need bindings here as well.
REX_GUEST_FUNCTION(addr::kSndAVoiceStartService, SndAVoiceStartService)
REX_GUEST_FUNCTION(addr::kSndAVoicePlayService, SndAVoicePlayService)
REX_GUEST_FUNCTION(addr::kSndAVoiceHaltPlatform, SndAVoiceHaltPlatform)
REX_GUEST_FUNCTION(addr::kSndAVoiceAvailable, SndAVoiceAvailable)
REX_GUEST_FUNCTION(addr::kSndAVoiceSubmit, SndAVoiceSubmit)
REX_GUEST_FUNCTION(addr::kSndAVoiceFillPacket, SndAVoiceFillPacket)
REX_GUEST_FUNCTION(addr::kSndAVoiceQueueEnd, SndAVoiceQueueEnd)
REX_GUEST_FUNCTION(addr::kSndAVoiceApplyRate, SndAVoiceApplyRate)
REX_GUEST_FUNCTION(addr::kSndAVoiceFoldStereo, SndAVoiceFoldStereo)
REX_GUEST_FUNCTION(addr::kSndAVoiceFoldMono, SndAVoiceFoldMono)
REX_GUEST_FUNCTION(addr::kSndAVoiceApplyMatrix, SndAVoiceApplyMatrix)

}  // namespace game::audio_a_platform::output
