// Image data of audio library B's voice and mixing engine: the class tables of the send table and of
// the voice's chain nodes, the constants the library leaves to its own data (skip band, request rate,
// filter corner range, envelope levels, step range, delay time scale), the output layout table, node
// names, tags and notices.
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "game/sound_b_engine/addresses.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

namespace addr = game::sound_b_engine::addr;

void LaySoundBSecondPartData(uint8_t* base) {
  // Slot 0 renders, slot 1 is the deleting destructor.
  const std::pair<uint32_t, std::pair<uint32_t, uint32_t>> classes[] = {
      {addr::kSndBSendTableClass, {addr::kSndBSendTableRender, addr::kSndBSendTableDelete}},
      {addr::kSndBSourceNodeClass, {addr::kSndBSourceNodeRender, addr::kSndBSourceNodeDelete}},
      {addr::kSndBEnvelopeNodeClass, {addr::kSndBEnvelopeNodeRender, addr::kSndBEnvelopeNodeDelete}},
      {addr::kSndBFilterNodeClass, {addr::kSndBFilterNodeRender, addr::kSndBFilterNodeDelete}},
      {addr::kSndBResamplerNodeClass, {addr::kSndBResamplerNodeRender, addr::kSndBResamplerNodeDelete}},
      {addr::kSndBDelayNodeClass, {addr::kSndBDelayNodeRender, addr::kSndBDelayNodeDelete}},
      {addr::kSndBPauseNodeClass, {addr::kSndBPauseNodeRender, addr::kSndBPauseNodeDelete}},
  };
  for (const auto& [table, slots] : classes) {
    rex::Store32(base, table, slots.first);
    rex::Store32(base, table + 4, slots.second);
  }

  // Gains within 1e-5 (-100 dB) of silence are not mixed; requests announce the mixer's 48 kHz; filter
  // settings map onto 20 Hz .. 20 kHz; the envelope runs from silence (0.0) to full level (1.0), starts
  // and sustains at full level, and its quick fade brings any level to silence in 128 frames; steps lie
  // in 1/1024 .. 64 source frames per output frame; start delays are given in milliseconds.
  const std::pair<uint32_t, float> cells[] = {
      {addr::kMixSkipLow, -1.0e-5f},          {addr::kMixSkipHigh, 1.0e-5f},
      {addr::kSendRequestParam, 48000.0f},    {addr::kFilterCornerLowest, 20.0f},
      {addr::kFilterCornerHighest, 20000.0f}, {addr::kEnvelopeDefaultLevel, 1.0f},
      {addr::kEnvelopeDefaultSustain, 1.0f},  {addr::kEnvelopeFullLevel, 1.0f},
      {addr::kEnvelopeSilentLevel, 0.0f},     {addr::kEnvelopeQuickFadeFactor, -1.0f / 128.0f},
      {addr::kStepMin, 1.0f / 1024.0f},       {addr::kStepMax, 64.0f},
      {addr::kDelayTimeScale, 1000.0f},
  };
  for (const auto& [cell, value] : cells) rex::StoreF32(base, cell, value);

  // Output layouts by channel count c (1..8): variant 0 feeds bus channel o from input o while o < c;
  // variant 1 spreads the inputs over all eight bus channels (input o mod c). 0xFF names no input.
  for (uint32_t c = 1; c <= addr::kLayoutCount; ++c) {
    for (uint32_t variant = 0; variant < 2; ++variant) {
      const uint32_t row = addr::kOutputLayoutTable + 8 * ((c - 1) * 2 + variant);
      for (uint32_t o = 0; o < 8; ++o) rex::Store8(base, row + o, uint8_t(variant == 0 ? (o < c ? o : 0xFF) : o % c));
    }
  }

  const std::pair<uint32_t, const char*> texts[] = {
      {addr::kSourceNodeName, "SndBSourceNode"},
      {addr::kEnvelopeNodeName, "SndBEnvelopeNode"},
      {addr::kFilterNodeName, "SndBFilterNode"},
      {addr::kResamplerNodeName, "SndBResamplerNode"},
      {addr::kDelayNodeName, "SndBDelayNode"},
      {addr::kPauseNodeName, "SndBPauseNode"},
      {addr::kSndBMemberListTag, "SndBMemberList"},
      {addr::kSndBSendTableArrayTag, "SndBSendTable arrays"},
      {addr::kMsgStepTooSmall, "SndBResamplerNode: step at or below the minimum; clamped"},
      {addr::kMsgStepTooLarge, "SndBResamplerNode: step above the maximum; clamped"},
      {addr::kMsgLayoutRange, "SndBOutputLayoutRow: no such layout row; none is taken"},
      {addr::kMsgSendTableArrayNoMemory, "SndBSendTable: no memory for the send arrays"},
  };
  for (const auto& [at, text] : texts) rex::StoreString(base, at, text);
}

}  // namespace

REX_IMAGE_DATA("sound_b_second_part", LaySoundBSecondPartData)
