#pragma once
// Guest addresses of the game sound layer (subsystem 16). No image address fixes these functions
// or data: they take the subsystem's window of the table (0x8F100000) and of the data
// (0x7D000000). The audio output group holds 0x8F100000-0x8F1000FF and 0x7D000000-0x7D000FFF.

#include <cstdint>

namespace game::sound::addr {

constexpr uint32_t kWindow = 0x8F100000;

// The game's sound layer, reached by the emulated machine's restart.
constexpr uint32_t kSoundStopAllExceptCategory0 = kWindow + 0x200;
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
constexpr uint32_t kStatusRecordFlag = 8;                   // offset of the status record's flag byte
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
constexpr uint32_t kSoundLayerInit = kWindow + 0x208;
constexpr uint32_t kSoundLayerShutdown = kWindow + 0x20C;
constexpr uint32_t kSoundApplyLevel = kWindow + 0x210;          // (f1 effects level)
constexpr uint32_t kSoundVolumeFloor = kWindow + 0x214;         // -> -960
constexpr uint32_t kSoundStreamApplyIfReady = kWindow + 0x218;  // (stream index, volume)


// ---- the sound layer: sound block, requests, sound data, levels, music stream, parameter map ----
// The static records, their constructors and the start-up initialisers and exit routines that build
// and destroy them stand at the game image's addresses.
constexpr uint32_t kSoundBlock = 0x82E1CBF0;     // SoundBlock (8508 bytes)
constexpr uint32_t kSoundStream = 0x825076A8;    // SoundStream (the work area, then the fields)
constexpr uint32_t kSoundParamMap = 0x82B3A9DC;  // the ordered map (12 bytes)
constexpr uint32_t kSoundBlockConstruct = 0x821DDA80;   // (block) -> block
constexpr uint32_t kSoundBlockDestruct = 0x821DDBC8;    // (block)
constexpr uint32_t kSoundParamMapConstruct = 0x82199DB0;  // (map) -> map
constexpr uint32_t kSoundParamMapErase = 0x8219A738;      // (out iterator, map, first, last) -> out
constexpr uint32_t kSoundParamMapInitialiser = 0x824FB7D8;
constexpr uint32_t kSoundParamMapExit = 0x824FDE78;
constexpr uint32_t kSoundBlockInitialiser = 0x824FBEF8;
constexpr uint32_t kSoundBlockExit = 0x824FE280;
constexpr uint32_t kSoundStreamInitialiser = 0x824FBF68;
constexpr uint32_t kSoundStreamExit = 0x824FE2A0;
constexpr uint32_t kSoundParamMapInitialiserSlot = 66;
constexpr uint32_t kSoundBlockInitialiserSlot = 112;
constexpr uint32_t kSoundStreamInitialiserSlot = 114;

// No image address fixes the layer's functions: 0x8F100300-0x8F1004FF.
// Requests and entries.
constexpr uint32_t kSoundRequestByName = kWindow + 0x300;     // (category, name) -> serial or 0
constexpr uint32_t kSoundLookupByName = kWindow + 0x304;      // (category, name) -> handle or 0
constexpr uint32_t kSoundIsPlaying = kWindow + 0x308;         // (category, name) -> 1/0
constexpr uint32_t kSoundStopCategory = kWindow + 0x30C;      // (category)
constexpr uint32_t kSoundEntryStart = kWindow + 0x310;        // (entry, request slot) -> 1
constexpr uint32_t kSoundEntryReclaim = kWindow + 0x314;      // (entry) -> 1/0
constexpr uint32_t kSoundEntryReset = kWindow + 0x318;        // (entry)
constexpr uint32_t kSoundStreamQueryInfo = kWindow + 0x31C;   // (SoundStreamInfo, stream index) -> 1/0
// Set-up and sound-data builds.
constexpr uint32_t kSoundEntryConstruct = kWindow + 0x320;    // (entry)
constexpr uint32_t kSoundEntryDestruct = kWindow + 0x324;     // (entry)
constexpr uint32_t kSoundEntryCreateUnit = kWindow + 0x328;   // (entry) -> 1/0
constexpr uint32_t kSoundEntryFindName = kWindow + 0x32C;     // (entry, name) -> 0-7 or -1
constexpr uint32_t kSoundEntryFind = kWindow + 0x330;         // (category, name) -> entry or 0
constexpr uint32_t kSoundDataFind = kWindow + 0x334;          // (name) -> slot or 0
constexpr uint32_t kSoundDataFindFree = kWindow + 0x338;      // -> slot or 0
constexpr uint32_t kSoundDataBuild = kWindow + 0x33C;         // (slot) -> 0 ready, 1 loading
constexpr uint32_t kSoundDataPoll = kWindow + 0x340;          // (name) -> 0/1
// Sound-data slots and shutdown.
constexpr uint32_t kSoundDataLoad = kWindow + 0x344;          // (name) -> 1 started
constexpr uint32_t kSoundDataUnload = kWindow + 0x348;        // (name) -> 1/0
constexpr uint32_t kSoundDataRelease = kWindow + 0x34C;       // (slot) -> 1
constexpr uint32_t kSoundEntryDestroy = kWindow + 0x350;      // (entry) -> 1/0
// The per-frame step.
constexpr uint32_t kSoundLayerUpdate = kWindow + 0x354;
// Levels and category pause (float levels in f1).
constexpr uint32_t kSoundEntrySetLevel = kWindow + 0x358;     // (entry, f1 level) -> 1/0
constexpr uint32_t kSoundSetLevel = kWindow + 0x35C;          // (handle, f1 level) -> 1/0
constexpr uint32_t kSoundCategorySetPaused = kWindow + 0x360; // (category, flag byte)
constexpr uint32_t kSoundEntryIsActive = kWindow + 0x364;     // (entry) -> 1/0
constexpr uint32_t kSoundRequestIsFree = kWindow + 0x368;     // (request slot) -> 1/0
// Entry parameter slots (values in f1).
constexpr uint32_t kSoundBindParam = kWindow + 0x36C;         // (handle, name) -> 1/0
constexpr uint32_t kSoundSetParam = kWindow + 0x370;          // (handle, name, f1 value) -> 1/0
constexpr uint32_t kSoundForgetParam = kWindow + 0x374;       // (handle, name) -> 1/0
constexpr uint32_t kSoundEntryBindParam = kWindow + 0x378;    // (entry, name) -> 1/0
constexpr uint32_t kSoundEntrySetParam = kWindow + 0x37C;     // (entry, name, f1 value) -> 1/0
constexpr uint32_t kSoundEntryForgetParam = kWindow + 0x380;  // (entry, name) -> 1/0
// The music stream (stream index 0 only).
constexpr uint32_t kSoundStreamPlay = kWindow + 0x384;        // (index, name, hold byte) -> 1/0
constexpr uint32_t kSoundStreamIsActive = kWindow + 0x388;    // (index) -> 1/0
constexpr uint32_t kSoundStreamSetPaused = kWindow + 0x38C;   // (index, paused byte)
constexpr uint32_t kSoundStreamInstance = kWindow + 0x390;    // (index) -> stream or 0
constexpr uint32_t kSoundStreamSetLevel = kWindow + 0x394;    // (stream, level)
constexpr uint32_t kSoundStreamLengthTicks = kWindow + 0x398;    // (stream) -> sixtieths
constexpr uint32_t kSoundStreamPositionTicks = kWindow + 0x39C;  // (stream) -> sixtieths
constexpr uint32_t kSoundStreamNameText = kWindow + 0x3A0;    // (stream) -> characters
constexpr uint32_t kSoundStreamUpdate = kWindow + 0x3A4;      // (stream)
constexpr uint32_t kSoundStreamUpdateAll = kWindow + 0x3A8;
constexpr uint32_t kSoundStreamRequestPlay = kWindow + 0x3AC; // (stream, name, hold) -> 1
constexpr uint32_t kSoundStreamRequestStop = kWindow + 0x3B0; // (stream) -> 1
constexpr uint32_t kSoundStreamApplyPause = kWindow + 0x3B4;  // (stream, paused)
constexpr uint32_t kSoundStreamHalt = kWindow + 0x3B8;        // (stream) -> 1/0
constexpr uint32_t kSoundStreamStart = kWindow + 0x3BC;       // (stream) -> 1
// The sound-parameter map (values in f1).
constexpr uint32_t kSoundParamGetFirst = kWindow + 0x3C0;     // (sound id) -> f1
constexpr uint32_t kSoundParamSetFirst = kWindow + 0x3C4;     // (sound id, f1 value)
constexpr uint32_t kSoundParamSetSecond = kWindow + 0x3C8;    // (sound id, f1 level)
constexpr uint32_t kSoundParamResetSecond = kWindow + 0x3CC;  // (sound id)
constexpr uint32_t kSoundParamApplyAll = kWindow + 0x3D0;
constexpr uint32_t kSoundParamStartAll = kWindow + 0x3D4;
constexpr uint32_t kSoundParamResetAll = kWindow + 0x3D8;

// ---- the sound layer's data (0x7D001000 on); no image address fixes it ----
constexpr uint32_t kSoundErrorWord = kData + 0x1000;         // library B's error word of the sound layer
constexpr uint32_t kSoundManagerTag = kData + 0x1010;        // text: the library B manager's tag (32 bytes)
constexpr uint32_t kSoundPathSeparator = kData + 0x1030;     // text: one character between root and name
constexpr uint32_t kSoundStreamRateFactor = kData + 0x1034;  // float handed to the player's timing
constexpr uint32_t kSoundParamNameTable = kData + 0x1040;    // five name pointers, by sound id
constexpr uint32_t kSoundParamName = kData + 0x1060;         // text: the parameter the map sets (32 bytes)
constexpr uint32_t kSoundParamNames = kData + 0x1080;        // the five names' texts, 0x20 apart

}  // namespace game::sound::addr

namespace game {
// The book's short name, the one alias of it (CONTRIBUTING.md lists them all).
namespace snd = sound::addr;
}  // namespace game
