#pragma once
// Record layouts of the sound layer's audio output (big-endian guest records).

#include <cstdint>

namespace game::sound {

// AudioWorker: operation table, run state, render callback, its user word, input voice, six
// channel buffers of 256 floats, three output blocks of 1024 frames of six floats, next block index,
// critical section, lock-ready flag, thread handle, stop request.
namespace worker {
constexpr uint32_t kVtable = 0;
constexpr uint32_t kRunState = 4;
constexpr uint32_t kCallback = 8;
constexpr uint32_t kUserWord = 12;
constexpr uint32_t kVoice = 16;
constexpr uint32_t kChannels = 20;
constexpr uint32_t kChannelCount = 6;
constexpr uint32_t kChannelFrames = 256;
constexpr uint32_t kChannelBytes = kChannelFrames * 4;
constexpr uint32_t kBlocks = kChannels + kChannelCount * kChannelBytes;  // 6164
constexpr uint32_t kBlockCount = 3;
constexpr uint32_t kBlockFrames = 1024;
constexpr uint32_t kFrameBytes = kChannelCount * 4;  // 24
constexpr uint32_t kBlockBytes = kBlockFrames * kFrameBytes;
constexpr uint32_t kNextBlock = kBlocks + kBlockCount * kBlockBytes;  // 79892
constexpr uint32_t kLock = kNextBlock + 4;
constexpr uint32_t kLockSize = 28;
constexpr uint32_t kLockReady = kLock + kLockSize;
constexpr uint32_t kThread = kLockReady + 4;
constexpr uint32_t kStopRequest = kThread + 4;
constexpr uint32_t kSize = kStopRequest + 4;  // 79936

// Operation slots.
constexpr uint32_t kOpRelease = 0;
constexpr uint32_t kOpSetRenderCallback = 1;
constexpr uint32_t kOpStart = 2;
constexpr uint32_t kOpStop = 3;
constexpr uint32_t kOpSetFrequencyRatio = 4;
constexpr uint32_t kOpRenderBlock = 5;
constexpr uint32_t kOpDestroy = 6;
constexpr uint32_t kSlots = 7;

constexpr uint32_t kThreadPriority = 2;
constexpr uint32_t kThreadProcessor = 5;
constexpr uint32_t kPollMs = 4;
}  // namespace worker

// AudioOutputFormat (40 bytes): the extensible wave format of the worker's input voice.
namespace output_format {
constexpr uint32_t kSize = 40;
constexpr uint16_t kTag = 0xFFFE;
constexpr uint16_t kChannels = 6;
constexpr uint32_t kRate = 48000;
constexpr uint32_t kBytesPerSecond = 1152000;
constexpr uint16_t kBlockAlign = 24;
constexpr uint16_t kBits = 32;
constexpr uint16_t kExtraSize = 22;
constexpr uint32_t kChannelMask = 0x3F;
constexpr uint32_t kOffValidBits = 18, kOffChannelMask = 20, kOffSubFormat = 24;
}  // namespace output_format

// AudioBufferRecord (36 bytes): flags, byte count, data, six words of 0.
constexpr uint32_t kAudioBufferRecordSize = 36;

// SoundLibBAllocator: operation table, five zero words. Library B's operation slots.
namespace lib_b_allocator {
constexpr uint32_t kSize = 24;
constexpr uint32_t kOpAlloc = 0;
constexpr uint32_t kOpAllocAlt = 1;
constexpr uint32_t kOpFree = 3;
constexpr uint32_t kSlots = 4;
}  // namespace lib_b_allocator

// Library B's mixer: its first operation destroys it, its fourth renders.
constexpr uint32_t kMixerOpDestroy = 0;
constexpr uint32_t kMixerOpRender = 3;

// The engine's output voice at 48000 Hz, with the platform's default channel count.
constexpr uint32_t kOutputRate = 48000;
// The engine creation's processor selection word.
constexpr uint32_t kEngineProcessorWord = 0x30;
// Heap indexes of the sound layer's blocks (6 and 7 name one heap).
constexpr uint32_t kHeapSound = 6;
constexpr uint32_t kHeapSoundAlt = 7;
// Library B's file-system configuration (nine words) and the mixer's count.
constexpr uint32_t kFsConfig[9] = {0, 16, 16, 2, 16, 0, 16, 16, 256};
constexpr uint32_t kMixerCount = 128;

}  // namespace game::sound
