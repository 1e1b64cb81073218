#pragma once
// The platform audio engine: one engine object with one output voice, on which input voices are
// made. All three are guest objects whose operation tables (guest/imports.h, laid by the image data)
// are reached by slot with rex::CallVirtual; their state is kept on the host side.
//
// The output voice registers the engine as a render client of the kernel (AudioInitDriver); for
// every frame the application's audio system can take, the engine mixes the queued blocks of every
// started input voice (16-bit PCM or 32-bit float, big-endian, interleaved, 1-6 channels) through
// each voice's frequency ratio (linear interpolation), volume and output matrix into 256 samples at
// 48000 Hz and submits them (AudioSubmitRenderFrame). A voice with nothing queued gives zeros. The
// queues are under the engine's lock: a flush or a destroy returns only once the mix reads no block
// of that voice any more.
//
// Guest calling convention of the operations: r3 the object, further arguments in r4 onwards; a float
// argument travels in f1 and keeps its general register's place unused.

#include <array>
#include <cstdint>

namespace guest::audio_engine {

// Engine slots.
constexpr uint32_t kEngineRelease = 2;             // -> 0; destroys the voices and the engine
constexpr uint32_t kEngineCreateSourceVoice = 8;   // voice out, format, flags, f1 maximum ratio, callback, sends, effects
constexpr uint32_t kEngineCreateMasteringVoice = 10;  // voice out, channels (0 default), rate, flags, device, effects
constexpr uint32_t kEngineCommitChanges = 13;      // operation set (0: every set) -> 0
constexpr uint32_t kEngineSlots = 16;
// Slots of both voice kinds.
constexpr uint32_t kVoiceGetDetails = 0;           // details out (flags, channels, rate)
constexpr uint32_t kVoiceSetVolume = 12;           // f1 volume, operation set
constexpr uint32_t kVoiceSetOutputMatrix = 16;     // destination (0: output voice), source channels, destination channels, matrix, operation set
constexpr uint32_t kVoiceDestroy = 18;
constexpr uint32_t kOutputVoiceSlots = 19;
// Input voice slots.
constexpr uint32_t kVoiceStart = 19;               // flags, operation set
constexpr uint32_t kVoiceStop = 20;                // flags (kStopPlayTails or 0), operation set
constexpr uint32_t kVoiceSubmitBuffer = 21;        // buffer record, second record (must be 0)
constexpr uint32_t kVoiceFlushBuffers = 22;
constexpr uint32_t kVoiceGetState = 25;            // state out, flags
constexpr uint32_t kVoiceSetFrequencyRatio = 26;   // f1 ratio, operation set
constexpr uint32_t kInputVoiceSlots = 29;

// Guest objects: the engine (vtable, output voice, render driver, frame block of 6 x 256 floats)
// and a voice (vtable, engine).
constexpr uint32_t kEngineObjectSize = 16;
constexpr uint32_t kEngineOutputVoice = 4;
constexpr uint32_t kEngineDriver = 8;
constexpr uint32_t kEngineFrameBlock = 12;
constexpr uint32_t kVoiceObjectSize = 8;
constexpr uint32_t kVoiceEngine = 4;

// Records. Voice details: flags, channel count, sample rate. Voice state: the front block's context
// word, blocks queued, frames played (64-bit). Buffer record (36 bytes): flags, byte count, data,
// play begin, play length, loop begin, loop length, loop count, context.
constexpr uint32_t kDetailsSize = 12;
constexpr uint32_t kStateSize = 16;
constexpr uint32_t kBufferRecordSize = 36;
constexpr uint32_t kBufferFlags = 0;
constexpr uint32_t kBufferBytes = 4;
constexpr uint32_t kBufferData = 8;
constexpr uint32_t kBufferContext = 32;
// Format record: tag (16), channels (16), rate (32), bytes per second (32), block align (16), bits
// (16), extra size (16); the extensible form adds valid bits (16), channel mask (32) and the 16-byte
// sub-format identifier at +24.
constexpr uint32_t kFormatTag = 0, kFormatChannels = 2, kFormatRate = 4, kFormatBlockAlign = 12, kFormatBits = 14,
                   kFormatExtraSize = 16, kFormatSubFormat = 24;
constexpr uint16_t kTagPcm = 1, kTagFloat = 3, kTagExtensible = 0xFFFE;
constexpr uint16_t kExtensibleExtraSize = 22;
// The standard sub-format identifiers, as their bytes lie in guest memory (fields big-endian).
constexpr std::array<uint8_t, 16> kSubFormatPcm = {0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x10,
                                                   0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
constexpr std::array<uint8_t, 16> kSubFormatFloat = {0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x10,
                                                     0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Flags and operation sets. A block flagged as the end of the stream ends it once it has played: the
// voice's count of frames played starts again from 0. A stop that lets effects ring on stops at once
// (no voice has effects). A change made with an operation set other than kCommitNow waits until the
// engine commits that set (kCommitAll: every set), then applies with the others of its set in the
// order they were made.
constexpr uint32_t kBufferEndOfStream = 0x40;
constexpr uint32_t kStopPlayTails = 0x20;
constexpr uint32_t kCommitNow = 0, kCommitAll = 0;

// Results.
constexpr uint32_t kOk = 0;
constexpr uint32_t kNotImplemented = 0x80004001u;
constexpr uint32_t kOutOfMemory = 0x8007000Eu;
constexpr uint32_t kInvalidArg = 0x80070057u;
constexpr uint32_t kInvalidCall = 0x88960001u;

// Limits of this engine.
constexpr uint32_t kOutputRate = 48000;
constexpr uint32_t kFrameSamples = 256;
constexpr uint32_t kMaxChannels = 6;
constexpr uint32_t kDefaultOutputChannels = 6;
constexpr uint32_t kMaxQueuedBuffers = 64;
constexpr uint32_t kMinSourceRate = 1000;
constexpr uint32_t kMaxSourceRate = 200000;
constexpr float kMinFrequencyRatio = 1.0f / 1024.0f;
constexpr float kMaxFrequencyRatio = 1024.0f;

// The channel count the output voice takes when its creator asks for the default (6; tests set 2).
// Holds for the current kernel state.
void SetDefaultOutputChannels(uint32_t channels);

// Tests whose output plays on another thread (a real-time audio system): blocks until some engine
// of the current kernel state has finished a render round (mixed and submitted a frame) after the
// call. False when no round came within ten seconds.
bool WaitForRenderRound();

}  // namespace guest::audio_engine
