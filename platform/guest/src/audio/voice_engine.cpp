// The platform's voice chat engine: its creation, local and remote talkers, the capture device's
// samples handed out as μ-law frames, and received voice played on the platform audio engine.
#include "guest/voice_engine.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "guest/audio_engine.h"
#include "guest/imports.h"
#include "guest/voice_codec.h"
#include "rex/audio/audio_system.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "rex/guest_range.h"
#include "rex/kernel.h"
#include "rex/logging.h"

namespace guest::voice_engine {
namespace {

namespace ae = guest::audio_engine;
using rex::Load32;
using rex::Store32;

constexpr uint32_t kNotImplemented = 0x80004001u;
constexpr uint32_t kBlockBytes = kMaxSubmitBytes * 2;  // one submission decoded to 16-bit samples
constexpr uint32_t kFrame = uint32_t(voice::kFrameBytes);

// A remote talker and the input voice that plays it.
struct Talker {
  uint64_t id = 0;
  uint32_t voice = 0;      // the audio engine's input voice; made at the first submission that plays
  uint32_t blocks = 0;     // kPlaybackBlocks decoded blocks in guest memory, used in turn
  uint32_t submitted = 0;  // blocks ever queued
  std::array<uint32_t, kPlaybackBlocks> samples{};  // samples in each block
  bool started = false;
};

struct Engine {
  uint32_t address = 0;
  uint32_t audio_engine = 0;
  uint32_t max_remote = 0, max_local = 0;
  uint32_t locals = 0;  // bit u: local user u registered
  std::vector<Talker> remotes;
  std::unique_ptr<rex::audio::CaptureStream> capture;  // held while a local talker is registered
};

struct VoiceServices {
  explicit VoiceServices(rex::system::KernelState*) {}
  std::mutex mutex;  // every engine's state; held for a whole operation
  std::unordered_map<uint32_t, std::unique_ptr<Engine>> engines;  // by guest object
};

VoiceServices& Services() {
  rex::system::KernelState* kernel = rex::system::kernel_state();
  if (!kernel) throw std::runtime_error("the voice chat engine used without a kernel state");
  return kernel->Extension<VoiceServices>();
}

uint32_t Arg(const PPCContext& ctx, int n) { return uint32_t(ctx.gpr(3 + unsigned(n))); }

bool Writable(uint32_t address, uint32_t size) {
  return rex::GuestRangeAccessible(address, size, rex::memory::kProtectRead | rex::memory::kProtectWrite);
}

void NoteOnce(std::atomic<bool>& noted, const char* what) {
  if (!noted.exchange(true)) rex::LogWarn("core", "voice chat engine: {}", what);
}

// Runs `op` on the engine at r3 under the services' lock; the result goes to r3.
template <typename Op>
void WithEngine(PPCContext& ctx, Op op) {
  VoiceServices& s = Services();
  std::lock_guard lock(s.mutex);
  auto it = s.engines.find(Arg(ctx, 0));
  ctx.r3 = it == s.engines.end() ? kFail : op(*it->second);
}

Talker* FindTalker(Engine& e, uint64_t id) {
  auto it = std::find_if(e.remotes.begin(), e.remotes.end(), [id](const Talker& t) { return t.id == id; });
  return it == e.remotes.end() ? nullptr : &*it;
}

// A mode list of one plain-voice mode, the only one this engine knows.
bool ModesValid(const uint8_t* base, uint32_t modes, uint32_t count) {
  return count == 1 && rex::GuestRangeAccessible(modes, 4) && Load32(base, modes) == kModePlainVoice;
}

// The local user who owns the capture device: the lowest registered.
uint32_t CaptureUser(const Engine& e) { return uint32_t(std::countr_zero(e.locals)); }

// ---- playback ----

// The talker's input voice on the audio engine: 8 kHz mono 16-bit, heard on the first two outputs.
bool MakePlayback(PPCContext& ctx, uint8_t* base, Engine& e, Talker& t) {
  static std::atomic<bool> no_output{false};
  const uint32_t output = rex::GuestRangeAccessible(e.audio_engine, ae::kEngineObjectSize)
                              ? Load32(base, e.audio_engine + ae::kEngineOutputVoice)
                              : 0;
  if (output == 0) {
    NoteOnce(no_output, "the audio engine has no output voice; received voice is not played");
    return false;
  }
  rex::GuestStackFrame frame(ctx, base, 64 + 4 * ae::kMaxChannels);
  const uint32_t format = frame.Local(), out = format + 24, details = format + 32, matrix = format + 64;
  if (uint32_t(rex::CallVirtual(ctx, base, output, ae::kVoiceGetDetails, {details})) != ae::kOk) return false;
  const uint32_t channels = std::clamp<uint32_t>(Load32(base, details + 4), 1, ae::kMaxChannels);
  rex::FillGuest(base, format, 0, 24);
  rex::Store16(base, format + ae::kFormatTag, ae::kTagPcm);
  rex::Store16(base, format + ae::kFormatChannels, 1);
  Store32(base, format + ae::kFormatRate, voice::kSampleRate);
  Store32(base, format + 8, voice::kSampleRate * 2);
  rex::Store16(base, format + ae::kFormatBlockAlign, 2);
  rex::Store16(base, format + ae::kFormatBits, 16);
  ctx.f1 = 1.0;  // the most frequency ratio
  if (uint32_t(rex::CallVirtual(ctx, base, e.audio_engine, ae::kEngineCreateSourceVoice, {out, format, 0, 0, 0, 0, 0})) !=
      ae::kOk) {
    return false;
  }
  const uint32_t v = Load32(base, out);
  for (uint32_t d = 0; d < channels; ++d) rex::StoreF32(base, matrix + 4 * d, d < 2 ? 1.0f : 0.0f);
  rex::CallVirtual(ctx, base, v, ae::kVoiceSetOutputMatrix, {0, 1, channels, matrix, 0});
  const uint32_t blocks = rex::CallGuestU32(ctx, base, kMalloc, {uint32_t(kPlaybackBlocks * kBlockBytes)});
  if (blocks == 0) {
    rex::CallVirtual(ctx, base, v, ae::kVoiceDestroy, {});
    return false;
  }
  t.voice = v;
  t.blocks = blocks;
  return true;
}

// The voice leaves the mix before its blocks are given back.
void DropPlayback(PPCContext& ctx, uint8_t* base, Talker& t) {
  if (t.voice) rex::CallVirtual(ctx, base, t.voice, ae::kVoiceDestroy, {});
  rex::CallGuest(ctx, base, kFree, {uint32_t(t.blocks)});
  t.voice = t.blocks = 0;
}

uint32_t QueuedBlocks(PPCContext& ctx, uint8_t* base, uint32_t v) {
  rex::GuestStackFrame frame(ctx, base, ae::kStateSize);
  const uint32_t state = frame.Local();
  if (uint32_t(rex::CallVirtual(ctx, base, v, ae::kVoiceGetState, {state, 0})) != ae::kOk) return kPlaybackBlocks;
  return std::min(Load32(base, state + 4), kPlaybackBlocks);
}

// Decodes `n` bytes at `data` into the talker's next block and queues it. The voice starts once
// kStartSamples are queued and stops when it has run dry, to fill up again.
uint32_t Play(PPCContext& ctx, uint8_t* base, Engine& e, Talker& t, uint32_t data, uint32_t n) {
  static std::atomic<bool> behind{false};
  if (e.audio_engine == 0) return kOk;  // created without an audio engine: nothing is played
  if (t.voice == 0 && !MakePlayback(ctx, base, e, t)) return kFail;
  const uint32_t queued = QueuedBlocks(ctx, base, t.voice);
  if (queued >= kPlaybackBlocks) {
    NoteOnce(behind, "a talker's playback is full; received voice is dropped");
    return kOk;
  }
  if (t.started && queued == 0) {
    rex::CallVirtual(ctx, base, t.voice, ae::kVoiceStop, {0, 0});
    t.started = false;
  }
  const uint32_t slot = t.submitted % kPlaybackBlocks, block = t.blocks + slot * kBlockBytes;
  for (uint32_t i = 0; i < n; ++i) rex::Store16(base, block + 2 * i, uint16_t(voice::MuLawDecode(rex::Load8(base, data + i))));
  rex::GuestStackFrame frame(ctx, base, ae::kBufferRecordSize);
  const uint32_t record = frame.Local();
  rex::FillGuest(base, record, 0, ae::kBufferRecordSize);
  Store32(base, record + ae::kBufferBytes, 2 * n);
  Store32(base, record + ae::kBufferData, block);
  if (uint32_t(rex::CallVirtual(ctx, base, t.voice, ae::kVoiceSubmitBuffer, {record, 0})) != ae::kOk) return kFail;
  t.samples[slot] = n;
  ++t.submitted;
  uint32_t pending = 0;
  for (uint32_t k = 1; k <= queued + 1; ++k) pending += t.samples[(t.submitted - k) % kPlaybackBlocks];
  if (!t.started && pending >= kStartSamples) {
    rex::CallVirtual(ctx, base, t.voice, ae::kVoiceStart, {0, 0});
    t.started = true;
  }
  return kOk;
}

// ---- operations ----

// r3 = parameter block (13 words), r4 = 0, r5 = engine out -> status.
void VoiceEngineCreate(PPCContext& ctx, uint8_t* base) {
  const uint32_t block = Arg(ctx, 0), out = Arg(ctx, 2);
  if (!Writable(out, 4)) {
    ctx.r3 = kInvalidArg;
    return;
  }
  Store32(base, out, 0);
  if (!rex::GuestRangeAccessible(block, 4 * kBlockWords) || !ModesValid(base, Load32(base, block + 8), Load32(base, block + 12)) ||
      !ModesValid(base, Load32(base, block + 16), Load32(base, block + 20))) {
    ctx.r3 = kInvalidArg;
    return;
  }
  const uint32_t object = rex::CallGuestU32(ctx, base, kMalloc, {kObjectSize});
  if (object == 0) {
    ctx.r3 = kOutOfMemory;
    return;
  }
  rex::FillGuest(base, object, 0, kObjectSize);
  Store32(base, object, kVoiceEngineVtable);
  auto e = std::make_unique<Engine>();
  e->address = object;
  e->max_remote = std::min(Load32(base, block + 4 * kBlockMaxRemote), kMaxRemoteTalkers);
  e->max_local = std::min(Load32(base, block + 4 * kBlockMaxLocal), kMaxLocalTalkers);
  e->audio_engine = Load32(base, block + 4 * kBlockAudioEngine);
  {
    VoiceServices& s = Services();
    std::lock_guard lock(s.mutex);
    s.engines[object] = std::move(e);
  }
  Store32(base, out, object);
  ctx.r3 = kOk;
}

// Unregisters every talker, closes the capture device (its thread joined) and frees the object.
void EngineRelease(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = Arg(ctx, 0);
  std::unique_ptr<Engine> e;
  {
    VoiceServices& s = Services();
    std::lock_guard lock(s.mutex);
    auto it = s.engines.find(object);
    if (it == s.engines.end()) {
      ctx.r3 = kFail;
      return;
    }
    e = std::move(it->second);
    s.engines.erase(it);
  }
  for (Talker& t : e->remotes) DropPlayback(ctx, base, t);
  e->capture.reset();
  rex::CallGuest(ctx, base, kFree, {object});
  ctx.r3 = kOk;
}

void EngineLocalModes(PPCContext& ctx, uint8_t* base) {
  const uint32_t u = Arg(ctx, 1), modes = Arg(ctx, 2), count = Arg(ctx, 3);
  WithEngine(ctx, [&](Engine& e) { return u < e.max_local && ModesValid(base, modes, count) ? kOk : kInvalidArg; });
}

void EngineRemoteModes(PPCContext& ctx, uint8_t* base) {
  const uint64_t id = ctx.r4;
  const uint32_t modes = Arg(ctx, 2), count = Arg(ctx, 3);
  WithEngine(ctx, [&](Engine& e) { return FindTalker(e, id) && ModesValid(base, modes, count) ? kOk : kInvalidArg; });
}

void EngineRegisterLocal(PPCContext& ctx, uint8_t*) {
  const uint32_t u = Arg(ctx, 1);
  WithEngine(ctx, [&](Engine& e) {
    if (u >= e.max_local) return kInvalidArg;
    e.locals |= 1u << u;
    if (!e.capture) {
      rex::system::KernelState* kernel = rex::system::kernel_state();
      rex::system::IAudioSystem* audio = kernel->audio_system();
      if (audio) e.capture = audio->OpenCapture(voice::kSampleRate);
    }
    return kOk;
  });
}

void EngineUnregisterLocal(PPCContext& ctx, uint8_t*) {
  const uint32_t u = Arg(ctx, 1);
  WithEngine(ctx, [&](Engine& e) {
    if (u >= kMaxLocalTalkers || (e.locals >> u & 1) == 0) return kInvalidArg;
    e.locals &= ~(1u << u);
    if (e.locals == 0) e.capture.reset();
    return kOk;
  });
}

void EngineRegisterRemote(PPCContext& ctx, uint8_t*) {
  const uint64_t id = ctx.r4;
  WithEngine(ctx, [&](Engine& e) {
    if (FindTalker(e, id)) return kOk;
    if (e.remotes.size() >= e.max_remote) return kFail;
    e.remotes.push_back(Talker{.id = id});
    return kOk;
  });
}

void EngineUnregisterRemote(PPCContext& ctx, uint8_t* base) {
  const uint64_t id = ctx.r4;
  WithEngine(ctx, [&](Engine& e) {
    Talker* t = FindTalker(e, id);
    if (!t) return kInvalidArg;
    DropPlayback(ctx, base, *t);
    e.remotes.erase(e.remotes.begin() + (t - e.remotes.data()));
    return kOk;
  });
}

// r4 = count in/out (in: capacity, out: ids written), r5 = ids out.
void EngineListRemote(PPCContext& ctx, uint8_t* base) {
  const uint32_t count = Arg(ctx, 1), ids = Arg(ctx, 2);
  WithEngine(ctx, [&](Engine& e) {
    if (!Writable(count, 4)) return kInvalidArg;
    const uint32_t n = std::min<uint32_t>(Load32(base, count), uint32_t(e.remotes.size()));
    if (n != 0 && !Writable(ids, 8 * n)) return kInvalidArg;
    for (uint32_t i = 0; i < n; ++i) rex::Store64(base, ids + 8 * i, e.remotes[i].id);
    Store32(base, count, n);
    return kOk;
  });
}

void EngineCapturedMask(PPCContext& ctx, uint8_t*) {
  WithEngine(ctx, [&](Engine& e) {
    return e.capture && e.locals != 0 && e.capture->Available() >= kFrame ? 1u << CaptureUser(e) : 0u;
  });
}

// r4 = user, r5 = destination, r6 = size in/out (in: room): whole frames that fit, as μ-law.
void EngineReadCaptured(PPCContext& ctx, uint8_t* base) {
  const uint32_t u = Arg(ctx, 1), d = Arg(ctx, 2), size = Arg(ctx, 3);
  WithEngine(ctx, [&](Engine& e) {
    if (!Writable(size, 4)) return kInvalidArg;
    const uint32_t room = Load32(base, size);
    Store32(base, size, 0);
    if (!e.capture || e.locals == 0 || u != CaptureUser(e)) return kOk;
    const uint32_t bytes = uint32_t(std::min<size_t>(room / kFrame, e.capture->Available() / kFrame)) * kFrame;
    if (bytes == 0) return kOk;
    uint8_t* out = rex::GuestRangeWritablePointer(base, d, bytes);
    if (!out) return kInvalidArg;
    std::vector<int16_t> samples(bytes);
    const size_t got = e.capture->Read(samples.data(), bytes);
    voice::MuLawEncode(std::span<const int16_t>(samples.data(), got), std::span<uint8_t>(out, got));
    Store32(base, size, uint32_t(got));
    return kOk;
  });
}

void EngineHeardBy(PPCContext& ctx, uint8_t*) {
  const uint64_t id = ctx.r4;
  const uint32_t u = Arg(ctx, 2);
  WithEngine(ctx, [&](Engine& e) {
    // One output plays every talker: whoever is registered is heard by every local user.
    return FindTalker(e, id) && u < kMaxLocalTalkers ? kOk : kInvalidArg;
  });
}

// r4 = player id, r5 = data, r6 = length (u32 in).
void EngineSubmit(PPCContext& ctx, uint8_t* base) {
  const uint64_t id = ctx.r4;
  const uint32_t data = Arg(ctx, 2), length = Arg(ctx, 3);
  WithEngine(ctx, [&](Engine& e) {
    Talker* t = FindTalker(e, id);
    if (!t || !rex::GuestRangeAccessible(length, 4)) return kInvalidArg;
    const uint32_t n = Load32(base, length);
    if (n == 0) return kOk;
    if (n > kMaxSubmitBytes || !rex::GuestRangeAccessible(data, n)) return kInvalidArg;
    return Play(ctx, base, e, *t, data, n);
  });
}

void EngineUnsupported(PPCContext& ctx, uint8_t*) {
  static std::atomic<bool> noted{false};
  NoteOnce(noted, "an operation in this slot is not provided on this platform");
  ctx.r3 = kNotImplemented;
}

}  // namespace
}  // namespace guest::voice_engine

using namespace guest;
using namespace guest::voice_engine;
REX_GUEST_STANDIN(kVoiceEngineCreate, VoiceEngineCreate)
REX_GUEST_STANDIN(kVoiceEngineUnsupported, EngineUnsupported)
REX_GUEST_STANDIN(kVoiceEngineRelease, EngineRelease)
REX_GUEST_STANDIN(kVoiceEngineLocalModes, EngineLocalModes)
REX_GUEST_STANDIN(kVoiceEngineRemoteModes, EngineRemoteModes)
REX_GUEST_STANDIN(kVoiceEngineRegisterLocal, EngineRegisterLocal)
REX_GUEST_STANDIN(kVoiceEngineUnregisterLocal, EngineUnregisterLocal)
REX_GUEST_STANDIN(kVoiceEngineRegisterRemote, EngineRegisterRemote)
REX_GUEST_STANDIN(kVoiceEngineUnregisterRemote, EngineUnregisterRemote)
REX_GUEST_STANDIN(kVoiceEngineListRemote, EngineListRemote)
REX_GUEST_STANDIN(kVoiceEngineCapturedMask, EngineCapturedMask)
REX_GUEST_STANDIN(kVoiceEngineReadCaptured, EngineReadCaptured)
REX_GUEST_STANDIN(kVoiceEngineHeardBy, EngineHeardBy)
REX_GUEST_STANDIN(kVoiceEngineSubmit, EngineSubmit)
