#pragma once
// Guest addresses of the game sound layer (subsystem 16). No image address fixes these functions
// or data: they take the subsystem's window of the table (0x8F100000) and of the data
// (0x7D000000). The audio output group holds 0x8F100000-0x8F1000FF and 0x7D000000-0x7D000FFF.

#include <cstdint>

namespace game::sound::addr {

constexpr uint32_t kWindow = 0x8F100000;

// The game's sound layer, reached by the emulated machine's restart.
constexpr uint32_t kSoundEntriesStop = kWindow + 0x200;
constexpr uint32_t kSoundStreamStop = kWindow + 0x204;  // (stream index) -> 1 when it was enabled

// ---- audio output: the engine ----
constexpr uint32_t kAudioEngineAcquire = kWindow + 0x00;        // -> 1, or 0 when a creation failed
constexpr uint32_t kAudioEngineRelease = kWindow + 0x04;
constexpr uint32_t kAudioEngineReleaseIfHeld = kWindow + 0x08;
constexpr uint32_t kAudioEnginePointer = kWindow + 0x0C;        // -> engine or 0
constexpr uint32_t kAudioOutputVoicePointer = kWindow + 0x10;   // -> output voice or 0
constexpr uint32_t kStatusRecordForIndex = kWindow + 0x14;      // (index, ignored) -> the status record
// ---- audio output: the worker (operations in slot order, then its thread) ----
constexpr uint32_t kAudioWorkerCreate = kWindow + 0x18;             // -> worker or 0
constexpr uint32_t kAudioWorkerRelease = kWindow + 0x1C;            // (worker)
constexpr uint32_t kAudioWorkerSetRenderCallback = kWindow + 0x20;  // (worker, callback, user word)
constexpr uint32_t kAudioWorkerStart = kWindow + 0x24;              // (worker)
constexpr uint32_t kAudioWorkerStop = kWindow + 0x28;               // (worker)
constexpr uint32_t kAudioWorkerSetFrequencyRatio = kWindow + 0x2C;  // (worker, n)
constexpr uint32_t kAudioWorkerRenderBlock = kWindow + 0x30;        // (worker)
constexpr uint32_t kAudioWorkerDestroy = kWindow + 0x34;            // (worker, flags: bit 0 frees) -> worker
constexpr uint32_t kAudioWorkerBaseDestroy = kWindow + 0x38;        // (worker, flags): does nothing
constexpr uint32_t kAudioWorkerBaseEmptySlot = kWindow + 0x3C;      // the base's operations 0-5, which it lacks
constexpr uint32_t kAudioWorkerThread = kWindow + 0x40;             // (worker) -> 0
// ---- sound output start-up and shutdown ----
constexpr uint32_t kSoundOutputStartup = kWindow + 0x44;
constexpr uint32_t kSoundOutputOpen = kWindow + 0x48;      // -> 1
constexpr uint32_t kSoundOutputShutdown = kWindow + 0x4C;
constexpr uint32_t kSoundAllocatorGet = kWindow + 0x50;    // -> library B's allocator record or 0
constexpr uint32_t kSoundMixerGet = kWindow + 0x54;        // -> library B's mixer or 0
constexpr uint32_t kSoundLibBAlloc = kWindow + 0x58;       // (allocator, size, tag, alignment) -> block or 0
constexpr uint32_t kSoundLibBAllocAlt = kWindow + 0x5C;    // (allocator, size, tag, alignment) -> block or 0
constexpr uint32_t kSoundLibBFree = kWindow + 0x60;        // (allocator, block) -> 0
constexpr uint32_t kSoundLibAAlloc = kWindow + 0x64;       // (user word, size) -> block or 0
constexpr uint32_t kSoundLibAFree = kWindow + 0x68;        // (user word, block)
constexpr uint32_t kSoundLibBAllocatorEmptySlot = kWindow + 0x6C;  // the allocator table's slot 2

// ---- data: globals (zero at start) ----
constexpr uint32_t kData = 0x7D000000;
constexpr uint32_t kStatusRecord = kData + 0x00;            // two words and a flag byte, never written
constexpr uint32_t kEngineUseCount = kData + 0x0C;          // signed; atomic increment and decrement only
constexpr uint32_t kEngine = kData + 0x10;
constexpr uint32_t kOutputVoice = kData + 0x14;
constexpr uint32_t kOutputVoiceDetails = kData + 0x18;      // three words; word 1 the channel count
constexpr uint32_t kSoundLibBAllocator = kData + 0x30;      // the record handed to library B (24 bytes)
constexpr uint32_t kWorker = kData + 0x48;
constexpr uint32_t kCurrentAllocator = kData + 0x4C;
constexpr uint32_t kMixer = kData + 0x50;
constexpr uint32_t kFsWorkArea = kData + 0x54;
constexpr uint32_t kLibAOutputStarted = kData + 0x58;       // 1 while library A's output runs on the engine
constexpr uint32_t kSoundResultWord = kData + 0x5C;         // library B's result word of the sound layer

// ---- data: read-only ----
constexpr uint32_t kAudioWorkerVtable = kData + 0x100;      // 7 slots
constexpr uint32_t kAudioWorkerBaseVtable = kData + 0x120;  // 7 slots
constexpr uint32_t kAudioChannelOrder = kData + 0x140;      // six channel-buffer indexes
constexpr uint32_t kAudioSubFormatId = kData + 0x160;       // 16 bytes: 32-bit float samples
constexpr uint32_t kAudioMaxFrequencyRatio = kData + 0x170;     // float
constexpr uint32_t kAudioFrequencyRatioFactor = kData + 0x174;  // float
constexpr uint32_t kAudioLevelMatrix = kData + 0x180;       // 12 floats: 6 sources x 2 destinations
constexpr uint32_t kSoundLibBAllocatorTable = kData + 0x1C0;  // 4 slots
constexpr uint32_t kSoundMixerParameter = kData + 0x1D0;    // float handed to SndBCreateSystem
constexpr uint32_t kSoundFsWorkTag = kData + 0x1E0;         // heap label of library B's file-system area
constexpr uint32_t kSoundLibATag = kData + 0x200;           // heap label of library A's blocks

// ---- the sound layer's requests (0x8F100100 on) ----
constexpr uint32_t kSoundRequestByNameKind1 = kWindow + 0x100;  // (name text): a sound of category 1

// ---- The sound layer's start, shutdown and levels, which the options block drives ----
constexpr uint32_t kSoundLayerStart = kWindow + 0x208;
constexpr uint32_t kSoundLayerShutdown = kWindow + 0x20C;
constexpr uint32_t kSoundApplyLevel = kWindow + 0x210;          // (f1 effects level)
constexpr uint32_t kSoundVolumeFloor = kWindow + 0x214;         // -> -960
constexpr uint32_t kSoundStreamApplyIfReady = kWindow + 0x218;  // (stream index, volume)

}  // namespace game::sound::addr
