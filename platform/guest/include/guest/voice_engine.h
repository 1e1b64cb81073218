#pragma once
// The platform's voice chat engine: one guest object (its operation table, laid by the image data,
// reached by slot with rex::CallVirtual) whose state is kept on the host side.
//
// Capture: while a local talker is registered the engine holds the default capture device of the
// application's audio system (none present, or a silent system: nothing is captured); it belongs to
// the lowest registered local user. Captured samples are handed out as 8 kHz mono μ-law
// (guest/voice_codec.h) in whole 20 ms frames.
// Playback: each registered remote talker's submitted data is decoded and queued on an input voice of
// the platform audio engine named at creation (guest/audio_engine.h), heard on the front left and
// right. A talker's voice starts once 60 ms are queued and stops again when it runs dry, so
// network jitter shows as a late start rather than as gaps.
//
// Guest calling convention: r3 the object, further arguments in r4 onwards; results are 0 or an
// error code.

#include <cstdint>

namespace guest::voice_engine {

// Operation slots.
constexpr uint32_t kSlotRelease = 1;
constexpr uint32_t kSlotLocalModes = 3;       // user index, mode array, count -> result
constexpr uint32_t kSlotRemoteModes = 5;      // player id (u64), mode array, count -> result
constexpr uint32_t kSlotRegisterLocal = 8;    // user index -> result
constexpr uint32_t kSlotUnregisterLocal = 9;  // user index -> result
constexpr uint32_t kSlotRegisterRemote = 10;  // player id (u64), 0, 0, 0 -> result
constexpr uint32_t kSlotUnregisterRemote = 11;  // player id (u64) -> result
constexpr uint32_t kSlotListRemote = 12;      // count in/out (in: capacity), ids out (u64 each) -> result
constexpr uint32_t kSlotCapturedMask = 18;    // -> bit u set when local user u has a whole frame captured
constexpr uint32_t kSlotReadCaptured = 19;    // user index, destination, size in/out (in: room), further word -> result
constexpr uint32_t kSlotHeardBy = 21;         // player id (u64), user index, 0 -> result
constexpr uint32_t kSlotSubmit = 22;          // player id (u64), data, length in (u32) -> result
constexpr uint32_t kSlots = 23;

// The creation block: 13 words. Word 0 the most remote talkers, word 1 the most local talkers,
// words 2 and 3 the local talkers' mode array and its count, words 4 and 5 the remote talkers',
// word 12 the platform audio engine that plays (0: nothing is played).
constexpr uint32_t kBlockWords = 13;
constexpr uint32_t kBlockMaxRemote = 0, kBlockMaxLocal = 1, kBlockAudioEngine = 12;
constexpr uint32_t kMaxRemoteTalkers = 16;
constexpr uint32_t kMaxLocalTalkers = 4;
// The processing mode this engine knows: plain voice.
constexpr uint32_t kModePlainVoice = 1;

// Guest object: the operation table only.
constexpr uint32_t kObjectSize = 8;

// The most bytes one submission may carry (a capture buffer of the lobby's voice object).
constexpr uint32_t kMaxSubmitBytes = 420;
// Playback: decoded blocks a talker may have queued, and the samples queued before its voice starts.
constexpr uint32_t kPlaybackBlocks = 16;
constexpr uint32_t kStartSamples = 480;

// Results.
constexpr uint32_t kOk = 0;
constexpr uint32_t kFail = 0x80004005u;
constexpr uint32_t kInvalidArg = 0x80070057u;
constexpr uint32_t kOutOfMemory = 0x8007000Eu;

}  // namespace guest::voice_engine
