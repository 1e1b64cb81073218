#pragma once
// Layout of a block decode request (SndABlockRequest) in guest memory: big-endian words, 32-bit guest
// pointers. The pool of 32 stands at addr::kSndABlockPool, one record every kBytes.

#include <cstdint>

namespace game::audio_a_platform::block_request {

constexpr uint32_t kInUse = 0, kPoolIndex = 4, kSpareWord = 8;
constexpr uint32_t kState = 12;   // the fourth word, which the PCM converters read
constexpr uint32_t kResult = 16;  // s32: blocks decoded by the last processing
constexpr uint32_t kKind = 20;
constexpr uint32_t kInputBlocks = 24, kBlockCount = 28, kOutput0 = 32, kOutput1 = 36;
constexpr uint32_t kHistory0 = 40, kHistory1 = 44;  // s16 newest, s16 older
constexpr uint32_t kCoefficient1 = 48, kCoefficient2 = 50;
constexpr uint32_t kScrambleState = 52, kScrambleMul = 54, kScrambleInc = 56;  // s16 each
constexpr uint32_t kBytes = 60;
constexpr uint32_t kPoolSize = 32;

// requestState
constexpr uint32_t kIdle = 0, kSubmitted = 1, kRunning = 2, kDone = 3;
// requestKind
constexpr uint32_t kMono = 1, kPairs = 2;

// Bytes of one block: a header word and 16 code bytes; samples one block gives its channel.
constexpr uint32_t kBlockBytes = 18, kBlockSamples = 32;
// The defaults every new request starts from.
constexpr int32_t kDefaultCutoff = 500, kDefaultRate = 44100;

}  // namespace game::audio_a_platform::block_request
