#pragma once
// The PM4 command-stream format of the guest GPU: packet headers, endian modes of address words,
// compare functions and register blocks. Pure functions, shared by the plug-in and its tools.

#include <cstdint>
#include <optional>

namespace ferrogpu::pm4 {

constexpr uint32_t PacketType(uint32_t header) { return header >> 30; }
// Words of payload that follow a type-0 or type-3 header.
constexpr uint32_t PacketCount(uint32_t header) { return ((header >> 16) & 0x3FFF) + 1; }
constexpr uint32_t Type3Opcode(uint32_t header) { return (header >> 8) & 0x7F; }
constexpr bool Type3Predicated(uint32_t header) { return (header & 1) != 0; }

constexpr uint32_t Type0(uint32_t first_register, uint32_t count, bool one_register = false) {
  return ((count - 1) & 0x3FFF) << 16 | (one_register ? 0x8000u : 0u) | (first_register & 0x7FFF);
}
constexpr uint32_t Type1(uint32_t first_register, uint32_t second_register) {
  return 0x40000000u | (second_register & 0x7FF) << 11 | (first_register & 0x7FF);
}
constexpr uint32_t kType2 = 0x80000000u;
constexpr uint32_t Type3(uint32_t opcode, uint32_t count, bool predicated = false) {
  return 0xC0000000u | ((count - 1) & 0x3FFF) << 16 | (opcode & 0x7F) << 8 | (predicated ? 1u : 0u);
}

// The two low bits of an address word choose how a 32-bit value is laid out in memory:
// 0 as is, 1 bytes swapped within each 16-bit half, 2 all four bytes reversed, 3 halves swapped.
// Each transform is its own inverse.
constexpr uint32_t ApplyEndianMode(uint32_t value, uint32_t mode) {
  switch (mode & 3) {
    case 1: return ((value & 0x00FF00FFu) << 8) | ((value >> 8) & 0x00FF00FFu);
    case 2: return __builtin_bswap32(value);
    case 3: return (value << 16) | (value >> 16);
    default: return value;
  }
}

// Compare function of wait and conditional-write packets, on unsigned values.
constexpr bool Compare(uint32_t function, uint32_t value, uint32_t reference) {
  switch (function & 7) {
    case 1: return value < reference;
    case 2: return value <= reference;
    case 3: return value == reference;
    case 4: return value != reference;
    case 5: return value >= reference;
    case 6: return value > reference;
    case 7: return true;
    default: return false;
  }
}

// First registers of the register blocks, by type.
inline constexpr uint32_t kRegisterBlockBases[] = {0x4000, 0x4800, 0x4900, 0x4908, 0x2000};

// First register of the register block named by a block word (type in bits 16-23, index in 0-10).
constexpr std::optional<uint32_t> RegisterBlockStart(uint32_t block_word) {
  const uint32_t type = (block_word >> 16) & 0xFF;
  if (type >= 5) return std::nullopt;
  return kRegisterBlockBases[type] + (block_word & 0x7FF);
}

// Type-3 opcodes the command processor acts on.
enum Opcode : uint32_t {
  kRegRmw = 0x21,
  kQueryEvent = 0x23,
  kLoadRegisterBlock = 0x2D,
  kLoadRegisterBlockFromMemory = 0x2F,
  kIndirectBuffer = 0x37,
  kWaitRegMem = 0x3C,
  kMemWrite = 0x3D,
  kRegToMem = 0x3E,
  kIndirectBufferAlt = 0x3F,
  kCondWrite = 0x45,
  kEventWrite = 0x46,
  kClearMemoryWord = 0x4F,
  kSetBinMask = 0x50,
  kSetBinSelect = 0x51,
  kInterrupt = 0x54,
  kSetConstant = 0x55,
  kSetConstantAlt = 0x56,
  kEventWriteShadow = 0x58,
  kEventWriteExtent = 0x5A,
  kEventWriteZpd = 0x5B,
  kSetBinMaskLo = 0x60,
  kSetBinMaskHi = 0x61,
  kSetBinSelectLo = 0x62,
  kSetBinSelectHi = 0x63,
  kSwapMarker = 0x64,
};

}  // namespace ferrogpu::pm4
