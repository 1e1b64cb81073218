#pragma once
// The game context (argument vector, command-line settings, phase times) and the command line.

#include <cstdint>

#include "rex/ppc_context.h"

namespace game {

namespace game_context {
constexpr uint32_t kContext = 0x82B3AA08;  // GameContext, 192 bytes
constexpr uint32_t kSize = 192;
constexpr uint32_t kArgc = 0x00;
constexpr uint32_t kArgv = 0x04;
constexpr uint32_t kSwitchA = 0x08;
constexpr uint32_t kValueA = 0x10;
constexpr uint32_t kValueB = 0x14;
constexpr uint32_t kSwitchB = 0x18;
constexpr uint32_t kSwitchC = 0x19;
constexpr uint32_t kSizeIndexA = 0x1C;
constexpr uint32_t kSizeIndexB = 0x20;
constexpr uint32_t kSwitchD = 0x24;
constexpr uint32_t kTextOptionGiven = 0x28;
constexpr uint32_t kTextOptionExtra = 0x29;
constexpr uint32_t kSwitchE = 0x2A;
constexpr uint32_t kTextOption = 0x2C;  // GuestString (28-byte field)
constexpr uint32_t kTextOptionWord = 0x48;
constexpr uint32_t kPhaseTimes = 0x50;  // 7 x {lastUs, peakUs}
constexpr uint32_t kPhaseTimeCount = 7;

constexpr uint32_t kOptionPrefix = 0x82063F20;  // its first character starts every option
// Usage lines, in print order; the first takes the program name.
constexpr uint32_t kUsageFormats[20] = {
    0x82072140, 0x82072128, 0x82072104, 0x820720E4, 0x820720CC, 0x820720B0, 0x8207207C,
    0x82072060, 0x82072034, 0x82072010, 0x82071FF0, 0x82071FD0, 0x82071FB0, 0x82071F90,
    0x82071F70, 0x82071F50, 0x82071F2C, 0x82071F08, 0x82071EDC, 0x82071EB8};
}  // namespace game_context

constexpr uint32_t kGameContextInit = 0x8219B380;
constexpr uint32_t kStringVectorAppendCStrings = 0x8219B440;
constexpr uint32_t kGameParseCommandLine = 0x8219B4F0;

void GameContextInit(PPCContext& ctx, uint8_t* base);
void StringVectorAppendCStrings(PPCContext& ctx, uint8_t* base);
void GameParseCommandLine(PPCContext& ctx, uint8_t* base);

}  // namespace game
