/*
 * Sets up guest memory for player-input cases and gives them helpers to lay a pad, run one
 * player's update and read back the sets. Guest state is reached by address: each helper turns a
 * port or player number into the address of its record, and loads and stores go through there. The
 * usual path is SetPad, then UpdatePlayer, then Held or SetAt. Derived fixtures must run this
 * SetUp before they use any of the helpers.
 */
#pragma once
// The player layer's tests: a pad block built at start-up, the image constants and preset row the
// cases need, both players reset by the action sets' start-up, and pads laid by hand.

#include <cstdint>
#include <utility>

#include "game/input/addresses.h"
#include "game/input/pad_layout.h"
#include "game/input/player_layout.h"
#include "game/top_level/heap_addresses.h"
#include "rex/guest_access.h"
#include "rex/testing/guest_test.h"

namespace game::input::testing {

// Buttons of the pad word and the codes row 0 of the preset table binds them to.
constexpr uint32_t kA = 0x4, kB = 0x2, kX = 0x8, kY = 0x1, kLB = 0x40, kRB = 0x80, kBack = 0x100, kStart = 0x200;
constexpr uint32_t kUp = 0x1000, kRight = 0x2000, kDown = 0x4000, kLeft = 0x8000;
// Codes 2 to 6 land in the first word of Sets and 109 to 116 in the second, so this row exercises
// both halves.
constexpr std::pair<uint32_t, uint16_t> kPresetRow[12] = {
    {kA, 2},      {kB, 3},       {kX, 4},      {kY, 5},      {kBack, 6},   {kStart, 109},
    {kLB, 115},   {kRB, 116},    {kUp, 111},   {kRight, 112}, {kDown, 113}, {kLeft, 114},
};

// Role values of the image's constants.
constexpr float kK1 = 32768.0f, kK2 = 65535.0f, kUnit = 1.0f / 32768.0f;
constexpr float kPedalLow = 0.125f, kPedalHigh = 0.875f, kPedalGain = 1.25f;
// A double, unlike its neighbours, so LayConstants stores it apart from the float cells.
constexpr double kPedalExponent = 1.5;
constexpr float kStep = 0.0625f, kOutward = 0.5f, kExpBase = 2.0f, kExpSlope = 1.0f, kGain = 0.5f;
constexpr float kRate0 = 0.1f, kRate1 = 0.2f, kRate2 = 0.5f, kClampLow = -0.15f, kClampHigh = 0.15f;
constexpr float kDeadZone = 0.1f, kSaturation = 0.9f, kPedalTwoHigh = 0.75f, kStickDeadZone = 0.25f;

// A 128-bit set of action codes held as two words, comparable as a whole.
struct Sets {
  uint64_t w0 = 0, w1 = 0;
  // Codes must be below 128. Code 109 is read from w1 at bit 45 (109 - 64); code 128 would wrap to
  // bit 0 of w1.
  bool Has(uint32_t a) const { return ((a < 64 ? w0 : w1) >> (a & 63)) & 1; }
  bool operator==(const Sets&) const = default;
};

class PlayersTest : public rex::testing::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    UseFakeHeap(top_level::addr::kOperatorNew, top_level::addr::kOperatorDelete);
    LayConstants();
    // A preset entry takes 8 bytes: the button mask at +0 and the code at +4. The last two bytes
    // are left as they were.
    for (uint32_t i = 0; i < 12; ++i) {
      rex::Store32(base(), addr::kControlPresetTable + 8 * i, kPresetRow[i].first);
      rex::Store16(base(), addr::kControlPresetTable + 8 * i + 4, kPresetRow[i].second);
    }
    // The pointer cell and the tables above are filled before the first guest call of this set-up.
    rex::Store32(base(), addr::kPadBlockPointer, addr::kPadBlock);
    Call(addr::kPadBlockInit, {addr::kPadBlock});
    Call(addr::kInputSystemConstruct, {addr::kInputSystem});
    Call(addr::kInputSystemInit);
  }

  void LayConstants() {
    const std::pair<uint32_t, float> cells[] = {
        {addr::kSteeringIntScale, kK1},   {addr::kPedalIntScale, kK2},         {addr::kAnalogUnitScale, kUnit},
        {addr::kPadPedalLow, kPedalLow},  {addr::kPadPedalHigh, kPedalHigh},   {addr::kPedalGain, kPedalGain},
        {addr::kFilterStep, kStep},       {addr::kFilterOutward, kOutward},    {addr::kFilterExponentBase, kExpBase},
        {addr::kFilterExponentSlope, kExpSlope}, {addr::kFilterGain, kGain},   {addr::kFilterRateBase, kRate0},
        {addr::kFilterRateSlope, kRate1}, {addr::kFilterRateScale, kRate2},    {addr::kFilterClampLow, kClampLow},
        {addr::kFilterClampHigh, kClampHigh}, {addr::kDefaultDeadZone, kDeadZone},
        {addr::kDefaultSaturation, kSaturation}, {addr::kDefaultPedalTwoHigh, kPedalTwoHigh},
        {addr::kStickDeadZone, kStickDeadZone},
    };
    for (const auto& [cell, value] : cells) rex::StoreF32(base(), cell, value);
    rex::StoreF64(base(), addr::kPedalExponent, kPedalExponent);
  }

  static uint32_t Record(uint32_t player) { return addr::kPlayerRecords + player_record::kSize * player; }
  static uint32_t PadAt(uint32_t port) { return addr::kPadBlock + pad_record::kSize * port; }
  static uint32_t WheelAt(uint32_t port) {
    return addr::kPadBlock + pad_block::kWheels + wheel_record::kSize * port;
  }
  static uint32_t State(uint32_t player) { return addr::kInputSystem + input_state::kSize * player; }

  // Replaces the whole held word, so A and B together are kA | kB = 0x6 and 0 lets go of
  // everything. Only these three fields change, and no guest code runs until the case calls an
  // update.
  void SetPad(uint32_t port, uint32_t held, bool wheel = false, bool connected = true) {
    rex::Store8(base(), PadAt(port) + pad_record::kConnected, connected ? 1 : 0);
    rex::Store32(base(), PadAt(port) + pad_record::kWheel, wheel ? 1 : 0);
    rex::Store32(base(), PadAt(port) + pad_record::kHeld, held);
  }
  void UpdatePlayer(uint32_t player) { Call(addr::kInputUpdatePlayer, {player}); }
  Sets SetAt(uint32_t address) { return {rex::Load64(base(), address), rex::Load64(base(), address + 8)}; }
  Sets Held(uint32_t player) { return SetAt(Record(player) + player_record::kHeld); }
  // Signed view of a guest word: 0xFFFFFFFF comes back as -1.
  int32_t Word(uint32_t address) { return int32_t(rex::Load32(base(), address)); }
};

}  // namespace game::input::testing
