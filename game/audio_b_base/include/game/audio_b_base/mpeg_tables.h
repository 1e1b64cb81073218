/*
 * Fills the guest-memory tables that Layer II decoding looks up, computing most of them from
 * formulas and short lists of level counts. LayMpegTables drives the work and writes to fixed
 * guest addresses. For each run of subbands it calls LayRun, which asks ClassOf for the code width
 * and turns a level count into a ready multiplier and offset. Nothing is kept between calls, so
 * laying the tables again writes the same values, but it has to happen before anything reads them.
 */
#pragma once
// The Layer II decoder's constant tables as the program lays them into its data: rates, joint-stereo
// bounds, scale factors, the five allocation tables with their requantisation constants folded in, the
// matrixing table from its cosine formula and the synthesis window.

#include <cmath>
#include <cstdint>

#include "game/audio_b_base/addresses.h"
#include "game/audio_b_base/mpeg_layouts.h"
#include "game/audio_b_base/mpeg_window.h"
#include "rex/guest_access.h"

namespace game::audio_b_base::mpeg {

// The quantisation classes of the standard by number of levels: code width of one sample (or of a
// grouped triplet) and whether three values share one code.
struct QuantClass {
  int32_t levels;
  // Width of the whole triplet's code when grouped is set, otherwise of a single sample's code.
  int32_t bits;
  bool grouped;
};
inline QuantClass ClassOf(int32_t levels) {
  switch (levels) {
    // Three values of 3, 5 or 9 levels have 27, 125 or 729 combinations, which fit in 5, 7 or 10
    // bits; coded singly they would take 6, 9 or 12.
    case 3: return {3, 5, true};
    case 5: return {5, 7, true};
    case 9: return {9, 10, true};
    default: {
      // Smallest width that leaves at least one pattern over: 7 levels give 3 bits, with codes 0
      // to 6 used and the all-ones code 7 free.
      int32_t b = 0;
      while ((1 << b) < levels + 1) ++b;
      return {levels, b, false};
    }
  }
}

// Levels by allocation value for one run of subbands; 0 ends a row early.
struct AllocationRun {
  uint32_t first, last, nbal;
  int32_t levels[15];
};
// Element a - 1 belongs to allocation value a, since value 0 means no samples. The digit in each
// name is the nbal its runs are laid with, and a list needs 2^nbal - 1 non-zero levels to fill its
// row.
constexpr int32_t kL4a[15] = {3, 7, 15, 31, 63, 127, 255, 511, 1023, 2047, 4095, 8191, 16383, 32767, 65535};
constexpr int32_t kL4b[15] = {3, 5, 7, 9, 15, 31, 63, 127, 255, 511, 1023, 2047, 4095, 8191, 65535};
constexpr int32_t kL3a[15] = {3, 5, 7, 9, 15, 31, 65535};
constexpr int32_t kL2a[15] = {3, 5, 65535};
constexpr int32_t kL4c[15] = {3, 5, 9, 15, 31, 63, 127, 255, 511, 1023, 2047, 4095, 8191, 16383, 32767};
constexpr int32_t kL3c[15] = {3, 5, 9, 15, 31, 63, 127};
constexpr int32_t kL4l[15] = {3, 5, 7, 9, 15, 31, 63, 127, 255, 511, 1023, 2047, 4095, 8191, 16383};
constexpr int32_t kL2l[15] = {3, 5, 9};
// One past the last subband laid in each table, in the order A, B, C, D, low rate; change it
// together with the LayRun calls below.
constexpr uint32_t kTableLimits[qclass::kTables] = {27, 30, 8, 12, 30};

// Lays the same row for each subband from first to last, both inclusive.
inline void LayRun(uint8_t* base, uint32_t table, uint32_t first, uint32_t last, uint32_t nbal, const int32_t* levels) {
  for (uint32_t sb = first; sb <= last; ++sb) {
    const uint32_t row = table + sb * qclass::kSubbandStride;
    // Entry 0 carries no quantiser, so its bits word holds the width of the subband's allocation
    // field instead.
    rex::Store32(base, row + qclass::kBits, nbal);
    for (uint32_t a = 1; a < (1u << nbal) && a < qclass::kPerSubband; ++a) {
      if (levels[a - 1] == 0) break;
      const QuantClass q = ClassOf(levels[a - 1]);
      // The standard's constants: C = 2^b / levels and D = 1 - (levels - 1) / 2^b with b the bits of
      // one value; folded so that a sample is multiplier * code + offset.
      int32_t b = 0;
      while ((1 << b) < q.levels) ++b;
      // For 3 levels b is 2, c is 4/3 and d is 0.5, so the multiplier is 2/3 and the offset -2/3:
      // codes 0, 1, 2 become -2/3, 0, 2/3.
      const double c = std::ldexp(1.0, b) / q.levels, d = 1.0 - double(q.levels - 1) / std::ldexp(1.0, b);
      const uint32_t e = row + a * qclass::kSize;
      rex::Store32(base, e + qclass::kLevels, uint32_t(q.levels));
      rex::Store32(base, e + qclass::kBits, uint32_t(q.bits));
      // Number of codes to read for three samples: one shared code, or one for each sample.
      rex::Store32(base, e + qclass::kCodesPerTriplet, q.grouped ? 1 : 3);
      rex::StoreF32(base, e + qclass::kMultiplier, float(c / std::ldexp(1.0, b - 1)));
      rex::StoreF32(base, e + qclass::kOffset, float(c * (d - 1.0)));
    }
  }
}

inline void LayMpegTables(uint8_t* base) {
  // Indexed by 4 * ID bit + sampling frequency index, the half rates first; 0 marks the reserved
  // index 3.
  const uint32_t rates[8] = {22050, 24000, 16000, 0, 44100, 48000, 32000, 0};
  for (uint32_t i = 0; i < 8; ++i) rex::Store32(base, ba::decoders::kRateTable + 4 * i, rates[i]);
  // All five rows are alike: mode extension 0 to 3 gives bound 4, 8, 12 or 16.
  for (uint32_t layer = 0; layer < 5; ++layer)
    for (uint32_t x = 0; x < 4; ++x) rex::Store32(base, ba::decoders::kJointBoundTable + 4 * (layer * 4 + x), 4 * (x + 1));
  // Every three steps halve the factor: index 0 is 2.0, 3 is 1.0, 6 is 0.5. Index 63 is set to
  // zero rather than following the formula.
  for (uint32_t i = 0; i < 64; ++i)
    rex::StoreF32(base, ba::decoders::kScaleFactorTable + 4 * i, i == 63 ? 0.0f : float(2.0 * std::exp2(-double(i) / 3.0)));
  for (uint32_t slot = 0; slot < 16; ++slot)
    for (uint32_t s = 0; s < 16; ++s) {
      // Start of each 32-value segment that the window is applied to, as a value index in the
      // ring. Slot 0 gives 0, 96, 128, 224 and so on; slot 15 with s = 15 gives 1952, which wraps
      // to 928. Results are multiples of 32, so a segment never crosses the ring's end.
      const uint32_t at = (slot * 64 + (s / 2) * 128 + (s % 2) * 96) % synth::kRingValues;
      rex::Store16(base, ba::decoders::kSegmentTable + 2 * (slot * 16 + s), uint16_t(at));
    }
  for (uint32_t t = 0; t < qclass::kTables; ++t) rex::Store32(base, ba::decoders::kClassTableLimits + 4 * t, kTableLimits[t]);
  const uint32_t a = ba::decoders::kClassTables, b = a + ba::decoders::kClassTableStride, c = b + ba::decoders::kClassTableStride,
                 dd = c + ba::decoders::kClassTableStride, l = dd + ba::decoders::kClassTableStride;
  // Tables A and B agree up to subband 22 and differ only in how far the 2-bit run reaches.
  for (uint32_t t : {a, b}) {
    LayRun(base, t, 0, 2, 4, kL4a);
    LayRun(base, t, 3, 10, 4, kL4b);
    LayRun(base, t, 11, 22, 3, kL3a);
  }
  LayRun(base, a, 23, 26, 2, kL2a);
  LayRun(base, b, 23, 29, 2, kL2a);
  LayRun(base, c, 0, 1, 4, kL4c);
  LayRun(base, c, 2, 7, 3, kL3c);
  LayRun(base, dd, 0, 1, 4, kL4c);
  LayRun(base, dd, 2, 11, 3, kL3c);
  LayRun(base, l, 0, 3, 4, kL4l);
  LayRun(base, l, 4, 10, 3, kL3c);
  LayRun(base, l, 11, 29, 2, kL2l);
  // The matrix from its formula, stored unaligned as the build expects.
  for (uint32_t i = 0; i < synth::kMatrixRows; ++i)
    for (uint32_t k = 0; k < synth::kMatrixColumns; ++k)
      rex::StoreF32(base, ba::decoders::kMatrixStorage + 4 * (i * 32 + k),
                    float(std::cos(double(16 + i) * double(2 * k + 1) * M_PI / 64.0)));
  for (uint32_t i = 0; i < synth::kWindowValues; ++i)
    rex::StoreF32(base, ba::decoders::kWindowStorage + 4 * i, float(kSynthesisWindow[i]));
  // Each pair is a table address followed by its count of elements, not bytes; for the classes the
  // count is of whole tables.
  rex::Store32(base, ba::decoders::kClassTablePair, ba::decoders::kClassTables);
  rex::Store32(base, ba::decoders::kClassTablePair + 4, qclass::kTables);
  rex::Store32(base, ba::decoders::kScaleFactorTablePair, ba::decoders::kScaleFactorTable);
  rex::Store32(base, ba::decoders::kScaleFactorTablePair + 4, 64);
  rex::Store32(base, ba::decoders::kMatrixSourcePair, ba::decoders::kMatrixStorage);
  rex::Store32(base, ba::decoders::kMatrixSourcePair + 4, synth::kMatrixRows * synth::kMatrixColumns);
  rex::Store32(base, ba::decoders::kWindowSourcePair, ba::decoders::kWindowStorage);
  rex::Store32(base, ba::decoders::kWindowSourcePair + 4, synth::kWindowValues);
  rex::StoreF32(base, ba::decoders::kOutputScale, 1.0f);
  rex::StoreF32(base, ba::decoders::kOutputFactor, 1.0f);
  rex::StoreString(base, ba::decoders::kIdentification, "SndBMpegDecoder");
  // The slot order must match decoder_base: destroy, process, delete, four bytes apart.
  rex::Store32(base, ba::decoders::kSndBMpegDecoderClass + 0, ba::decoders::kSndBMpegDecoderDestroy);
  rex::Store32(base, ba::decoders::kSndBMpegDecoderClass + 4, ba::decoders::kSndBMpegDecoderProcess);
  rex::Store32(base, ba::decoders::kSndBMpegDecoderClass + 8, ba::decoders::kSndBMpegDecoderDelete);
  rex::StoreString(base, ba::decoders::kMsgDecoderNoMemory, "SndBMpegDecoder: not enough memory for the decoder");
  rex::StoreString(base, ba::decoders::kMsgDecoderNoAdapter, "SndBMpegDecoder: the stream adapters could not be made");
  rex::StoreString(base, ba::decoders::kMsgDecoderNoFront, "SndBMpegDecoder: the decoder's front object could not be made");
  rex::StoreString(base, ba::decoders::kMsgDecoderBadStream, "SndBMpegDecoder: not a version 6 stream of this format");
  rex::StoreString(base, ba::decoders::kMsgDecoderBadHeader, "SndBMpegDecoder: bad channel count, sample rate or length");
  rex::StoreString(base, ba::decoders::kMsgDecoderNotMono, "SndBMpegDecoder: only single-channel streams are played");
}

}  // namespace game::audio_b_base::mpeg
