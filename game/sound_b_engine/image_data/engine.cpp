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

void LaySoundBSecondPartData(uint8_t* base) {
  // Slot 0 renders, slot 1 is the deleting destructor.
  const std::pair<uint32_t, std::pair<uint32_t, uint32_t>> classes[] = {
      {game::be::kSndBSendTableClass, {game::be::kSndBSendTableRender, game::be::kSndBSendTableDelete}},
      {game::be::kSndBSourceNodeClass, {game::be::kSndBSourceNodeRender, game::be::kSndBSourceNodeDelete}},
      {game::be::kSndBEnvelopeNodeClass, {game::be::kSndBEnvelopeNodeRender, game::be::kSndBEnvelopeNodeDelete}},
      {game::be::kSndBFilterNodeClass, {game::be::kSndBFilterNodeRender, game::be::kSndBFilterNodeDelete}},
      {game::be::kSndBResamplerNodeClass, {game::be::kSndBResamplerNodeRender, game::be::kSndBResamplerNodeDelete}},
      {game::be::kSndBDelayNodeClass, {game::be::kSndBDelayNodeRender, game::be::kSndBDelayNodeDelete}},
      {game::be::kSndBPauseNodeClass, {game::be::kSndBPauseNodeRender, game::be::kSndBPauseNodeDelete}},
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
      {game::be::kMixSkipLow, -1.0e-5f},          {game::be::kMixSkipHigh, 1.0e-5f},
      {game::be::kSendRequestParam, 48000.0f},    {game::be::kFilterCornerLowest, 20.0f},
      {game::be::kFilterCornerHighest, 20000.0f}, {game::be::kEnvelopeDefaultLevel, 1.0f},
      {game::be::kEnvelopeDefaultSustain, 1.0f},  {game::be::kEnvelopeFullLevel, 1.0f},
      {game::be::kEnvelopeSilentLevel, 0.0f},     {game::be::kEnvelopeQuickFadeFactor, -1.0f / 128.0f},
      {game::be::kStepMin, 1.0f / 1024.0f},       {game::be::kStepMax, 64.0f},
      {game::be::kDelayTimeScale, 1000.0f},
  };
  for (const auto& [cell, value] : cells) rex::StoreF32(base, cell, value);

  // Output layouts by channel count c (1..8): variant 0 feeds bus channel o from input o while o < c;
  // variant 1 spreads the inputs over all eight bus channels (input o mod c). 0xFF names no input.
  for (uint32_t c = 1; c <= game::be::kLayoutCount; ++c) {
    for (uint32_t variant = 0; variant < 2; ++variant) {
      const uint32_t row = game::be::kOutputLayoutTable + 8 * ((c - 1) * 2 + variant);
      for (uint32_t o = 0; o < 8; ++o) rex::Store8(base, row + o, uint8_t(variant == 0 ? (o < c ? o : 0xFF) : o % c));
    }
  }

  const std::pair<uint32_t, const char*> texts[] = {
      {game::be::kSourceNodeName, "SndBSourceNode"},
      {game::be::kEnvelopeNodeName, "SndBEnvelopeNode"},
      {game::be::kFilterNodeName, "SndBFilterNode"},
      {game::be::kResamplerNodeName, "SndBResamplerNode"},
      {game::be::kDelayNodeName, "SndBDelayNode"},
      {game::be::kPauseNodeName, "SndBPauseNode"},
      {game::be::kSndBMemberListTag, "SndBMemberList"},
      {game::be::kSndBSendTableArrayTag, "SndBSendTable arrays"},
      {game::be::kMsgStepTooSmall, "SndBResamplerNode: step at or below the minimum; clamped"},
      {game::be::kMsgStepTooLarge, "SndBResamplerNode: step above the maximum; clamped"},
      {game::be::kMsgLayoutRange, "SndBOutputLayoutRow: no such layout row; none is taken"},
      {game::be::kMsgSendTableArrayNoMemory, "SndBSendTable: no memory for the send arrays"},
  };
  for (const auto& [at, text] : texts) rex::StoreString(base, at, text);
}

}  // namespace

REX_IMAGE_DATA("sound_b_second_part", LaySoundBSecondPartData)
