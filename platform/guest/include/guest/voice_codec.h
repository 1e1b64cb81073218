#pragma once
// The voice chat engine's coding: 8 kHz mono 16-bit samples as μ-law bytes (G.711), in whole
// frames of 20 ms.

#include <cstddef>
#include <cstdint>
#include <span>

namespace guest::voice {

constexpr uint32_t kSampleRate = 8000;
constexpr size_t kFrameSamples = kSampleRate / 50;  // 20 ms
constexpr size_t kFrameBytes = kFrameSamples;       // one byte a sample

uint8_t MuLawEncode(int16_t sample);
int16_t MuLawDecode(uint8_t code);
// Codes min(in, out) samples; returns that count.
size_t MuLawEncode(std::span<const int16_t> in, std::span<uint8_t> out);
size_t MuLawDecode(std::span<const uint8_t> in, std::span<int16_t> out);

}  // namespace guest::voice
