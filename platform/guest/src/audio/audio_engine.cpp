// The platform audio engine's objects and operations: the engine, its output voice (the render
// client of the kernel) and its input voices, with the changes that wait for their operation set.
#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include "audio_engine_internal.h"
#include "guest/imports.h"
#include "guest/standin.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "rex/guest_range.h"
#include "rex/kernel.h"
#include "rex/logging.h"

namespace guest::audio_engine {
namespace {

using rex::Load16;
using rex::Load32;
using rex::Store32;

// Shared by the engines of one kernel state. `mutex` guards the engine map and the default channel
// count; the round counter has a lock of its own, so waiting for a round does not hold up lookups.
// Where `mutex` and an engine's mutex are both held, `mutex` is taken first.
struct EngineServices {
  explicit EngineServices(rex::system::KernelState*) {}
  std::mutex mutex;
  std::unordered_map<uint32_t, std::shared_ptr<Engine>> engines;  // by guest object
  uint32_t default_output_channels = kDefaultOutputChannels;
  // Render rounds finished by every engine; tests wait on the count to move (WaitForRenderRound).
  std::mutex rounds_mutex;
  std::condition_variable rounds_cv;
  uint64_t rounds = 0;
};

EngineServices& Services() {
  rex::system::KernelState* kernel = rex::system::kernel_state();
  if (!kernel) throw std::runtime_error("the audio engine used without a kernel state");
  return kernel->Extension<EngineServices>();
}

// Returns a share of the engine rather than a bare pointer, so the host state outlives a release
// that happens while an operation is still using it. An address that is not in the map gives null.
std::shared_ptr<Engine> FindEngine(uint32_t engine) {
  EngineServices& s = Services();
  std::lock_guard lock(s.mutex);
  auto it = s.engines.find(engine);
  return it == s.engines.end() ? nullptr : it->second;
}

// The engine a voice object belongs to (its word at +4).
std::shared_ptr<Engine> EngineOfVoice(const uint8_t* base, uint32_t voice) {
  // The address comes from the guest, so its range is checked before the load. The engine word is
  // then looked up in the map rather than followed, so a stale or wrong word finds no engine.
  if (!rex::GuestRangeAccessible(voice, kVoiceObjectSize)) return nullptr;
  return FindEngine(Load32(base, voice + kVoiceEngine));
}

// The caller holds the engine's mutex, and the pointer is good only as long as it does: destroying
// the voice takes it off this list under the same lock.
Voice* FindInputLocked(Engine& engine, uint32_t voice) {
  for (auto& v : engine.inputs) {
    if (v->address == voice) return v.get();
  }
  return nullptr;
}

// ---- changes and their operation sets ----

void ApplyLocked(Engine& engine, const VoiceChange& change) {
  using Kind = VoiceChange::Kind;
  // The output voice has no entry among the inputs. Volume is the one change it takes; the others
  // are dropped here.
  if (change.voice == engine.output_voice) {
    if (change.kind == Kind::kVolume) engine.output_volume = change.value;
    return;
  }
  Voice* v = FindInputLocked(engine, change.voice);
  // A change for a voice that is not in the engine is dropped silently.
  if (!v) return;
  switch (change.kind) {
    case Kind::kVolume: v->volume = change.value; break;
    case Kind::kMatrix: v->matrix = change.levels; break;
    case Kind::kStart: v->started = true; break;
    // Stopping only clears the flag. Queue and position stay, so a later start goes on from where
    // the voice stopped.
    case Kind::kStop: v->started = false; break;
    case Kind::kRatio: v->ratio = change.value; break;
  }
}

// Applies a change at once, or keeps it for its operation set's commit.
uint32_t MakeChangeLocked(Engine& engine, VoiceChange change) {
  if (change.operation_set == kCommitNow) {
    ApplyLocked(engine, change);
  } else {
    // The values were checked by the operation that made the change; the commit applies them
    // without looking again.
    engine.deferred.push_back(std::move(change));
  }
  return kOk;
}

// The changes still held for a voice that goes away go with it.
void ForgetChangesLocked(Engine& engine, uint32_t voice) {
  // Changes name their voice by guest address. Once the voice's memory is freed, a new voice may
  // get the same address, and a change left behind would then act on it.
  std::erase_if(engine.deferred, [voice](const VoiceChange& c) { return c.voice == voice; });
}

// r3 = the engine, r4 = the operation set (kCommitAll: every set): its changes apply in the order made.
void EngineCommitChanges(PPCContext& ctx, uint8_t*) {
  const uint32_t set = uint32_t(ctx.r4);
  std::shared_ptr<Engine> engine = FindEngine(uint32_t(ctx.r3));
  if (!engine) {
    ctx.r3 = kInvalidCall;
    return;
  }
  // The mix runs under this lock too, so a rendered frame hears the whole set of changes or none
  // of it.
  std::lock_guard lock(engine->mutex);
  std::vector<VoiceChange> kept;
  for (VoiceChange& change : engine->deferred) {
    if (set == kCommitAll || change.operation_set == set) {
      ApplyLocked(*engine, change);
    } else {
      // Changes of other sets keep their order among themselves for their own commit.
      kept.push_back(std::move(change));
    }
  }
  engine->deferred.swap(kept);
  ctx.r3 = kOk;
}

bool Writable(uint32_t address, uint32_t size) {
  return rex::GuestRangeAccessible(address, size, rex::memory::kProtectRead | rex::memory::kProtectWrite);
}

// The second argument register holds a float argument's place; the value travels in f1.
float FloatArgument(const PPCContext& ctx) { return float(ctx.f1); }

// `pcm16` false means 32-bit float samples; ReadFormat accepts no third kind.
struct SourceFormat {
  uint32_t channels = 0, rate = 0;
  bool pcm16 = false;
};

// Reads a format record: 16-bit PCM or 32-bit float, plain or extensible, 1-6 channels.
bool ReadFormat(const uint8_t* base, uint32_t format, SourceFormat* out) {
  // The range covers the plain record up to and including its extra-size field. The extensible
  // part is checked separately, once the tag asks for it.
  if (!rex::GuestRangeAccessible(format, kFormatExtraSize + 2)) return false;
  uint16_t tag = Load16(base, format + kFormatTag);
  const uint32_t channels = Load16(base, format + kFormatChannels);
  const uint32_t rate = Load32(base, format + kFormatRate);
  const uint32_t block_align = Load16(base, format + kFormatBlockAlign);
  const uint32_t bits = Load16(base, format + kFormatBits);
  if (tag == kTagExtensible) {
    if (Load16(base, format + kFormatExtraSize) < kExtensibleExtraSize ||
        !rex::GuestRangeAccessible(format, kFormatSubFormat + 16)) {
      return false;
    }
    std::array<uint8_t, 16> id;
    rex::CopyFromGuest(base, format + kFormatSubFormat, id.data(), id.size());
    // An extensible record is reduced to the plain tag its sub-format stands for. An unknown
    // sub-format becomes 0, which fails both checks below.
    tag = id == kSubFormatPcm ? kTagPcm : id == kSubFormatFloat ? kTagFloat : 0;
  }
  const bool pcm16 = tag == kTagPcm && bits == 16;
  const bool float32 = tag == kTagFloat && bits == 32;
  if (!pcm16 && !float32) return false;
  if (channels < 1 || channels > kMaxChannels || rate < kMinSourceRate || rate > kMaxSourceRate) return false;
  // The block size must agree with the other fields: 16-bit stereo needs 2 * 16 / 8 = 4 bytes.
  // Channels and bits are already limited here, so the product stays small.
  if (block_align != channels * bits / 8) return false;
  *out = {channels, rate, pcm16};
  return true;
}

void NoteUnsupported(const char* what) {
  // One flag serves every caller, so only the first unsupported feature met in the whole run is
  // logged, whichever it is.
  static std::atomic<bool> noted{false};
  if (!noted.exchange(true)) rex::LogWarn("core", "audio engine: {} is not provided on this platform", what);
}

// ---- engine ----

void EngineCreate(PPCContext& ctx, uint8_t* base) {
  // Arguments are copied out of the registers first, because the guest calls below pass their own
  // arguments and results through the same context.
  const uint32_t out = uint32_t(ctx.r3);
  if (!Writable(out, 4)) {
    ctx.r3 = kInvalidArg;
    return;
  }
  const uint32_t object = rex::CallGuestU32(ctx, base, kMalloc, {kEngineObjectSize});
  if (!object) {
    ctx.r3 = kOutOfMemory;
    return;
  }
  // Zeroed words stand for no output voice, no driver and no frame block.
  rex::FillGuest(base, object, 0, kEngineObjectSize);
  Store32(base, object, kAudioEngineVtable);
  auto engine = std::make_shared<Engine>();
  engine->address = object;
  {
    EngineServices& s = Services();
    std::lock_guard lock(s.mutex);
    // The engine enters the map before its address is handed out, so the first operation on it can
    // find it.
    s.engines[object] = std::move(engine);
  }
  Store32(base, out, object);
  ctx.r3 = kOk;
}

// Takes the output voice away: its render client first (which waits for a mix in progress), then
// its state and its memory.
void DestroyOutputVoice(PPCContext& ctx, uint8_t* base, Engine& engine) {
  // Must be called without the engine's mutex. The render callback takes that mutex, and
  // unregistering waits for a callback in progress, so holding it here could block both for good.
  const uint32_t driver = Load32(base, engine.address + kEngineDriver);
  if (driver) rex::CallGuest(ctx, base, kXAudioUnregisterRenderDriverClient, {driver});
  uint32_t voice = 0;
  {
    std::lock_guard lock(engine.mutex);
    // With the word at 0 a render call returns early and input voices can no longer set a matrix.
    voice = std::exchange(engine.output_voice, 0);
    engine.output_channels = 0;
    ForgetChangesLocked(engine, voice);
  }
  // Read before the fill, which clears three words from the output voice's word on. Both blocks
  // are freed last, when no mix can be writing to the frame.
  const uint32_t frame = Load32(base, engine.address + kEngineFrameBlock);
  rex::FillGuest(base, engine.address + kEngineOutputVoice, 0, 12);
  rex::CallGuest(ctx, base, kFree, {frame});
  rex::CallGuest(ctx, base, kFree, {voice});
}

// One release ends the engine; no references are counted. The output voice goes first so that
// mixing has stopped before the input voices are freed. The result is 0 for an unknown object as
// well.
void EngineRelease(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = uint32_t(ctx.r3);
  std::shared_ptr<Engine> engine = FindEngine(object);
  if (!engine) {
    ctx.r3 = 0;
    return;
  }
  bool has_output = false;
  {
    std::lock_guard lock(engine->mutex);
    has_output = engine->output_voice != 0;
  }
  if (has_output) DestroyOutputVoice(ctx, base, *engine);
  std::vector<std::unique_ptr<Voice>> inputs;
  {
    std::lock_guard lock(engine->mutex);
    // The list is emptied under the lock and its guest memory freed outside it, so no guest code
    // runs while the mutex is held.
    inputs.swap(engine->inputs);
  }
  for (auto& v : inputs) rex::CallGuest(ctx, base, kFree, {uint32_t(v->address)});
  {
    EngineServices& s = Services();
    std::lock_guard lock(s.mutex);
    // Erased before the object's memory is freed. The other way round, a new engine could be given
    // the same address and lose its entry here. The local share keeps the host state alive until
    // the return.
    s.engines.erase(object);
  }
  rex::CallGuest(ctx, base, kFree, {object});
  ctx.r3 = 0;
}

// r3 = the engine, r4 = voice out, r5 = the format, f1 = the highest frequency ratio, r8 =
// callback, r9 = send list, r10 = effects; r6 and r7 are not read. The voice starts out with an
// empty queue and is heard only after a start.
void EngineCreateSourceVoice(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = uint32_t(ctx.r3), out = uint32_t(ctx.r4), format = uint32_t(ctx.r5);
  const float max_ratio = FloatArgument(ctx);
  const uint32_t callback = uint32_t(ctx.r8), sends = uint32_t(ctx.r9), effects = uint32_t(ctx.r10);
  std::shared_ptr<Engine> engine = FindEngine(object);
  if (!engine) {
    ctx.r3 = kInvalidCall;
    return;
  }
  SourceFormat f;
  // The lower bound is written as a negated comparison so that a NaN ratio is refused too. The
  // accepted value becomes the upper limit for VoiceSetFrequencyRatio.
  if (!Writable(out, 4) || !ReadFormat(base, format, &f) || !(max_ratio >= kMinFrequencyRatio) ||
      max_ratio > kMaxFrequencyRatio) {
    ctx.r3 = kInvalidArg;
    return;
  }
  if (callback || effects) {
    NoteUnsupported("a voice callback or an effect chain");
    ctx.r3 = kNotImplemented;
    return;
  }
  // Every input voice feeds the output voice; a send list may only say so.
  if (sends) {
    if (!rex::GuestRangeAccessible(sends, 8)) {
      ctx.r3 = kInvalidArg;
      return;
    }
    const uint32_t count = Load32(base, sends), list = Load32(base, sends + 4);
    std::lock_guard lock(engine->mutex);
    // A count of 0 passes. A count of 1 needs an output voice that already exists and is named by
    // the entry's second word; 2 or more are refused. Without a send list, an input voice may be
    // made before the output voice.
    if (count > 1 || (count == 1 && (!rex::GuestRangeAccessible(list, 8) || engine->output_voice == 0 ||
                                     Load32(base, list + 4) != engine->output_voice))) {
      ctx.r3 = kInvalidArg;
      return;
    }
  }
  const uint32_t voice = rex::CallGuestU32(ctx, base, kMalloc, {kVoiceObjectSize});
  if (!voice) {
    ctx.r3 = kOutOfMemory;
    return;
  }
  Store32(base, voice, kAudioInputVoiceVtable);
  // This word is how the voice operations get from the bare voice address back to the engine.
  Store32(base, voice + kVoiceEngine, object);
  auto v = std::make_unique<Voice>();
  v->address = voice;
  v->channels = f.channels;
  v->rate = f.rate;
  v->pcm16 = f.pcm16;
  // Bytes of one sample for every channel: 4 for 16-bit stereo, 24 for six float channels. It is
  // never 0, so VoiceSubmitBuffer can divide by it.
  v->frame_bytes = f.channels * (f.pcm16 ? 2 : 4);
  v->max_ratio = max_ratio;
  {
    std::lock_guard lock(engine->mutex);
    // The voice is filled in completely before it joins the list, since the render callback may
    // mix from the list as soon as the lock is free.
    engine->inputs.push_back(std::move(v));
  }
  Store32(base, out, voice);
  ctx.r3 = kOk;
}

// r3 = the engine, r4 = voice out, r5 = channels, r6 = rate, r8 = device, r9 = effects. An engine
// has at most one output voice; asking for a second is an invalid call until the first is
// destroyed.
void EngineCreateMasteringVoice(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = uint32_t(ctx.r3), out = uint32_t(ctx.r4), channels = uint32_t(ctx.r5);
  const uint32_t rate = uint32_t(ctx.r6), device = uint32_t(ctx.r8), effects = uint32_t(ctx.r9);
  std::shared_ptr<Engine> engine = FindEngine(object);
  bool has_output = false;
  if (engine) {
    std::lock_guard lock(engine->mutex);
    has_output = engine->output_voice != 0;
  }
  if (!engine || has_output) {
    ctx.r3 = kInvalidCall;
    return;
  }
  // 0 channels picks the default count, and rate 0 the fixed output rate. Any other rate and any
  // device but 0 are refused.
  if (!Writable(out, 4) || channels > kMaxChannels || (rate != 0 && rate != kOutputRate) || device != 0) {
    ctx.r3 = kInvalidArg;
    return;
  }
  if (effects) {
    NoteUnsupported("an effect chain");
    ctx.r3 = kNotImplemented;
    return;
  }
  const uint32_t voice = rex::CallGuestU32(ctx, base, kMalloc, {kVoiceObjectSize});
  // The frame block has room for the most channels whatever the voice uses, because
  // EngineRenderFrame fills all of them. It is not requested when the voice allocation failed, so
  // a frame of 0 covers both failures.
  const uint32_t frame =
      voice ? rex::CallGuestU32(ctx, base, kMalloc, {uint32_t(kMaxChannels * kFrameSamples * 4)}) : 0;
  if (!frame) {
    rex::CallGuest(ctx, base, kFree, {voice});
    ctx.r3 = kOutOfMemory;
    return;
  }
  Store32(base, voice, kAudioOutputVoiceVtable);
  Store32(base, voice + kVoiceEngine, object);
  rex::FillGuest(base, frame, 0, kMaxChannels * kFrameSamples * 4);
  Store32(base, object + kEngineOutputVoice, voice);
  Store32(base, object + kEngineDriver, 0);
  Store32(base, object + kEngineFrameBlock, frame);
  {
    // The services lock is needed for the default channel count and comes before the engine's, the
    // order to keep wherever both are held.
    EngineServices& s = Services();
    std::lock_guard services_lock(s.mutex);
    std::lock_guard lock(engine->mutex);
    // Set before the driver is started: the render callback can run as soon as the client is
    // registered, and it skips the frame while this is 0.
    engine->output_voice = voice;
    engine->output_channels = channels ? channels : s.default_output_channels;
    engine->output_volume = 1.0f;
  }
  // Registers EngineRenderFrame with this engine as its argument. The driver word goes straight
  // into the engine object, where the callback reads it to submit its frame.
  const uint32_t status = uint32_t(rex::CallGuest(ctx, base, kAudioInitDriver,
                                                  {kAudioEngineRenderFrame, object, object + kEngineDriver}));
  if (status != 0) {
    // No client was registered, so the word is cleared to keep DestroyOutputVoice from
    // unregistering one. The status sits in a local because the guest calls made there change r3.
    Store32(base, object + kEngineDriver, 0);
    DestroyOutputVoice(ctx, base, *engine);
    ctx.r3 = status;
    return;
  }
  Store32(base, out, voice);
  ctx.r3 = kOk;
}

void EngineUnsupported(PPCContext& ctx, uint8_t*) {
  NoteUnsupported("an operation in this slot");
  ctx.r3 = kNotImplemented;
}

// ---- voices ----

// Runs `op` on the voice's state under its engine's lock; kInvalidCall when the object is no voice.
template <typename Op>
uint32_t WithVoice(const uint8_t* base, uint32_t voice, Op op) {
  // `op` receives null for the output voice, and each operation decides whether that is allowed.
  // It runs with the engine's mutex held, so it must not call guest code or anything that takes
  // that lock again.
  std::shared_ptr<Engine> engine = EngineOfVoice(base, voice);
  if (!engine) return kInvalidCall;
  std::lock_guard lock(engine->mutex);
  if (voice == engine->output_voice) return op(*engine, nullptr);
  Voice* v = FindInputLocked(*engine, voice);
  return v ? op(*engine, v) : kInvalidCall;
}

void VoiceGetDetails(PPCContext& ctx, uint8_t* base) {
  const uint32_t out = uint32_t(ctx.r4);
  uint32_t channels = 0, rate = 0;
  // The values are copied under the lock and written to guest memory after it. The output voice
  // reports its own channel count and the fixed output rate.
  const uint32_t status = WithVoice(base, uint32_t(ctx.r3), [&](Engine& e, Voice* v) {
    channels = v ? v->channels : e.output_channels;
    rate = v ? v->rate : kOutputRate;
    return kOk;
  });
  if (status == kOk && Writable(out, kDetailsSize)) {
    Store32(base, out, 0);
    Store32(base, out + 4, channels);
    Store32(base, out + 8, rate);
  }
  ctx.r3 = status;
}

// r3 = the voice, f1 = the volume (r4 keeps its place), r5 = the operation set.
void VoiceSetVolume(PPCContext& ctx, uint8_t* base) {
  const uint32_t voice = uint32_t(ctx.r3), set = uint32_t(ctx.r5);
  const float volume = FloatArgument(ctx);
  // NaN and infinities are refused here, before they could reach the mix. The output voice is a
  // valid target too, so the lambda ignores its voice pointer.
  if (!std::isfinite(volume)) {
    ctx.r3 = kInvalidArg;
    return;
  }
  ctx.r3 = WithVoice(base, voice, [&](Engine& e, Voice*) {
    return MakeChangeLocked(e, {set, voice, VoiceChange::Kind::kVolume, volume, {}});
  });
}

// r3 = the voice, r4 = the destination, r5 = source channels, r6 = destination channels, r7 = the
// levels, r8 = the operation set.
void VoiceSetOutputMatrix(PPCContext& ctx, uint8_t* base) {
  const uint32_t voice = uint32_t(ctx.r3), destination = uint32_t(ctx.r4), sources = uint32_t(ctx.r5);
  const uint32_t destinations = uint32_t(ctx.r6), matrix = uint32_t(ctx.r7), set = uint32_t(ctx.r8);
  // Taken in 64 bits so that large counts from the guest cannot wrap. Two source and six
  // destination channels give 12 levels, or 48 bytes.
  const uint64_t count = uint64_t(sources) * destinations;
  std::vector<float> levels;
  // Bad counts or an unreadable matrix just leave `levels` empty. The error is decided inside the
  // lambda, so an unknown voice is reported as an invalid call before its arguments are judged.
  if (sources >= 1 && sources <= kMaxChannels && destinations >= 1 && destinations <= kMaxChannels &&
      rex::GuestRangeAccessible(matrix, uint32_t(count * 4))) {
    for (uint32_t i = 0; i < count; ++i) levels.push_back(rex::LoadF32(base, matrix + 4 * i));
  }
  const bool finite = std::all_of(levels.begin(), levels.end(), [](float x) { return std::isfinite(x); });
  ctx.r3 = WithVoice(base, voice, [&](Engine& e, Voice* v) {
    if (!v) return kInvalidCall;  // the output voice sends nowhere
    // The finite test holds for an empty list, hence the separate check. Destination 0 means the
    // output voice, which has to exist, and the matrix must match both channel counts exactly.
    if (levels.empty() || !finite || (destination != 0 && destination != e.output_voice) ||
        e.output_voice == 0 || sources != v->channels || destinations != e.output_channels) {
      return kInvalidArg;
    }
    return MakeChangeLocked(e, {set, voice, VoiceChange::Kind::kMatrix, 0.0f, std::move(levels)});
  });
}

void VoiceDestroy(PPCContext& ctx, uint8_t* base) {
  const uint32_t voice = uint32_t(ctx.r3);
  std::shared_ptr<Engine> engine = EngineOfVoice(base, voice);
  if (!engine) {
    ctx.r3 = kInvalidCall;
    return;
  }
  bool output = false;
  std::unique_ptr<Voice> removed;
  {
    std::lock_guard lock(engine->mutex);
    // Only noted here and acted on after the lock is gone, because DestroyOutputVoice takes the
    // mutex itself.
    output = voice == engine->output_voice;
    auto it = std::find_if(engine->inputs.begin(), engine->inputs.end(), [&](auto& v) { return v->address == voice; });
    if (it != engine->inputs.end()) {
      // Off the list under the lock, so no later mix reads the voice. Its guest memory is freed
      // afterwards, outside the lock.
      removed = std::move(*it);
      engine->inputs.erase(it);
      ForgetChangesLocked(*engine, voice);
    }
  }
  if (output) {
    DestroyOutputVoice(ctx, base, *engine);
  } else if (removed) {
    rex::CallGuest(ctx, base, kFree, {voice});
  }
  ctx.r3 = output || removed ? kOk : kInvalidCall;
}

// r3 = the voice, r4 = flags, r5 = the operation set.
void StartOrStop(PPCContext& ctx, uint8_t* base, VoiceChange::Kind kind) {
  const uint32_t voice = uint32_t(ctx.r3), set = uint32_t(ctx.r5);
  ctx.r3 = WithVoice(base, voice, [&](Engine& e, Voice* v) {
    // The output voice cannot be started or stopped; it renders from its creation until it is
    // destroyed. The flags in r4 are not read.
    if (!v) return kInvalidCall;
    return MakeChangeLocked(e, {set, voice, kind, 0.0f, {}});
  });
}
void VoiceStart(PPCContext& ctx, uint8_t* base) { StartOrStop(ctx, base, VoiceChange::Kind::kStart); }
void VoiceStop(PPCContext& ctx, uint8_t* base) { StartOrStop(ctx, base, VoiceChange::Kind::kStop); }

void VoiceSubmitBuffer(PPCContext& ctx, uint8_t* base) {
  const uint32_t record = uint32_t(ctx.r4), second = uint32_t(ctx.r5);
  // r3 = the voice, r4 = the buffer record; the second record in r5 must be 0.
  if (second != 0 || !rex::GuestRangeAccessible(record, kBufferRecordSize)) {
    ctx.r3 = kInvalidArg;
    return;
  }
  const uint32_t bytes = Load32(base, record + kBufferBytes), data = Load32(base, record + kBufferData);
  const uint32_t context = Load32(base, record + kBufferContext);
  const bool end_of_stream = (Load32(base, record + kBufferFlags) & kBufferEndOfStream) != 0;
  ctx.r3 = WithVoice(base, uint32_t(ctx.r3), [&](Engine&, Voice* v) {
    if (!v) return kInvalidCall;
    // A trailing part of a frame is cut off: 10 bytes of 16-bit stereo make 2 frames and the last
    // 2 bytes are ignored. Less than one frame is refused.
    const uint32_t frames = bytes / v->frame_bytes;
    if (frames == 0 || !rex::GuestRangeAccessible(data, frames * v->frame_bytes)) return kInvalidArg;
    if (v->queue.size() >= kMaxQueuedBuffers) return kInvalidCall;
    // The entry holds the guest address, not the samples, so the guest must leave the data in
    // place while it is queued.
    v->queue.push_back({data, frames, context, end_of_stream});
    return kOk;
  });
}

void VoiceFlushBuffers(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = WithVoice(base, uint32_t(ctx.r3), [](Engine&, Voice* v) {
    if (!v) return kInvalidCall;
    // The total is stored before position and queue are reset, since PlayedFrames works from the
    // voice as it stands. The started flag is untouched, so a running voice goes on with the next
    // buffer submitted.
    v->played = PlayedFrames(*v);
    v->position = 0.0;
    v->queue.clear();
    return kOk;
  });
}

void VoiceGetState(PPCContext& ctx, uint8_t* base) {
  const uint32_t out = uint32_t(ctx.r4);
  uint32_t context = 0, queued = 0;
  uint64_t played = 0;
  const uint32_t status = WithVoice(base, uint32_t(ctx.r3), [&](Engine&, Voice* v) {
    if (!v) return kInvalidCall;
    // The context is that of the buffer at the front of the queue, or 0 when nothing is queued.
    context = v->queue.empty() ? 0 : v->queue.front().context;
    queued = uint32_t(v->queue.size());
    played = PlayedFrames(*v);
    return kOk;
  });
  if (status == kOk && Writable(out, kStateSize)) {
    Store32(base, out, context);
    Store32(base, out + 4, queued);
    // The played count is 64 bits wide and fills the second doubleword of the record, after the
    // context and the queue length.
    rex::Store64(base, out + 8, played);
  }
  ctx.r3 = status;
}

// r3 = the voice, f1 = the ratio (r4 keeps its place), r5 = the operation set.
void VoiceSetFrequencyRatio(PPCContext& ctx, uint8_t* base) {
  const uint32_t voice = uint32_t(ctx.r3), set = uint32_t(ctx.r5);
  const float ratio = FloatArgument(ctx);
  // Zero, negative and non-finite ratios are errors, while a positive one outside the range is
  // clamped below.
  if (!std::isfinite(ratio) || !(ratio > 0.0f)) {
    ctx.r3 = kInvalidArg;
    return;
  }
  ctx.r3 = WithVoice(base, voice, [&](Engine& e, Voice* v) {
    if (!v) return kInvalidCall;
    // Clamped when the call is made, not at the commit: with a limit of 2, a ratio of 3 is kept as
    // 2. Creation made sure the limit is not below the minimum, as std::clamp requires.
    return MakeChangeLocked(e, {set, voice, VoiceChange::Kind::kRatio, std::clamp(ratio, kMinFrequencyRatio, v->max_ratio), {}});
  });
}

// ---- the render client ----

// r3 = the engine: one frame of the mix, submitted to the output.
void EngineRenderFrame(PPCContext& ctx, uint8_t* base) {
  std::shared_ptr<Engine> engine = FindEngine(uint32_t(ctx.r3));
  if (!engine) return;
  float mix[kMaxChannels * kFrameSamples];
  uint32_t channels = 0;
  {
    // The lock covers the mix and the channel count only. Submitting runs guest code, so it
    // happens after the release.
    std::lock_guard lock(engine->mutex);
    if (engine->output_voice == 0) return;
    MixFrameLocked(base, *engine, mix);
    channels = engine->output_channels;
  }
  // These words can be read without the lock because DestroyOutputVoice unregisters the client,
  // and so waits for this call, before it clears them.
  const uint32_t frame = Load32(base, engine->address + kEngineFrameBlock);
  const uint32_t driver = Load32(base, engine->address + kEngineDriver);
  uint8_t* out = rex::HostPtr(base, frame);
  for (uint32_t i = 0; i < kMaxChannels * kFrameSamples; ++i) {
    // The frame holds one channel after another, kFrameSamples each, as big-endian floats. Index i
    // belongs to channel i / kFrameSamples, so a stereo voice fills the first two stretches and
    // the rest are written as silence.
    rex::StoreBE32(out + 4 * i, i / kFrameSamples < channels ? std::bit_cast<uint32_t>(mix[i]) : 0u);
  }
  rex::CallGuest(ctx, base, kAudioSubmitRenderFrame, {driver, frame});
  EngineServices& s = Services();
  {
    std::lock_guard lock(s.rounds_mutex);
    // Counted after the submission, so a waiter that sees the count move knows that a frame has
    // been handed over.
    ++s.rounds;
  }
  s.rounds_cv.notify_all();
}

}  // namespace

void SetDefaultOutputChannels(uint32_t channels) {
  EngineServices& s = Services();
  std::lock_guard lock(s.mutex);
  // 0 becomes 1, and anything above the maximum becomes the maximum. Only output voices created
  // later with 0 channels use it; existing ones keep their count.
  s.default_output_channels = std::clamp<uint32_t>(channels, 1, kMaxChannels);
}

bool WaitForRenderRound() {
  EngineServices& s = Services();
  std::unique_lock lock(s.rounds_mutex);
  // The target is fixed under the same lock that guards the count, so a round that finishes before
  // the wait begins is not missed. A round already under way at the call may be the one that
  // counts. The result is false when none finishes within ten seconds.
  const uint64_t done = s.rounds + 1;
  return s.rounds_cv.wait_for(lock, std::chrono::seconds(10), [&] { return s.rounds >= done; });
}

}  // namespace guest::audio_engine

using namespace guest;
using namespace guest::audio_engine;
REX_GUEST_STANDIN(kAudioEngineCreate, EngineCreate)
REX_GUEST_STANDIN(kAudioEngineRenderFrame, EngineRenderFrame)
REX_GUEST_STANDIN(kAudioEngineUnsupported, EngineUnsupported)
REX_GUEST_STANDIN(kAudioEngineRelease, EngineRelease)
REX_GUEST_STANDIN(kAudioEngineCreateSourceVoice, EngineCreateSourceVoice)
REX_GUEST_STANDIN(kAudioEngineCreateMasteringVoice, EngineCreateMasteringVoice)
REX_GUEST_STANDIN(kAudioEngineCommitChanges, EngineCommitChanges)
REX_GUEST_STANDIN(kAudioVoiceGetDetails, VoiceGetDetails)
REX_GUEST_STANDIN(kAudioVoiceSetVolume, VoiceSetVolume)
REX_GUEST_STANDIN(kAudioVoiceSetOutputMatrix, VoiceSetOutputMatrix)
REX_GUEST_STANDIN(kAudioVoiceDestroy, VoiceDestroy)
REX_GUEST_STANDIN(kAudioVoiceStart, VoiceStart)
REX_GUEST_STANDIN(kAudioVoiceStop, VoiceStop)
REX_GUEST_STANDIN(kAudioVoiceSubmitBuffer, VoiceSubmitBuffer)
REX_GUEST_STANDIN(kAudioVoiceFlushBuffers, VoiceFlushBuffers)
REX_GUEST_STANDIN(kAudioVoiceGetState, VoiceGetState)
REX_GUEST_STANDIN(kAudioVoiceSetFrequencyRatio, VoiceSetFrequencyRatio)
