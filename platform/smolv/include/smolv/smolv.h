#pragma once
// A small codec for compressed SPIR-V ("smol-v") modules. Layout, all little-endian:
//   u32 magic 0x534D4F4C, u32 format version (1), u32 decoded size in bytes, u32 FNV-1a-32 of the
//   decoded bytes; then the five words of the SPIR-V header unchanged, then every further word as an
//   unsigned LEB128 varint (1-5 bytes). Most SPIR-V words are small ids, opcodes and literals, so a
//   module shrinks to about a third.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace smolv {

constexpr uint32_t kMagic = 0x534D4F4Cu;
constexpr uint32_t kVersion = 1;
constexpr size_t kHeaderSize = 16;
constexpr uint32_t kMaxDecodedSize = 64u << 20;  // larger claims are treated as unreadable headers

// Size of the decoded module, or 0 when the header is unreadable (short, wrong magic or version, or an
// implausible size).
size_t GetDecodedBufferSize(const void* data, size_t size);

// Decodes into `out`, which must hold exactly GetDecodedBufferSize bytes. False on any inconsistency:
// truncated or overlong input, a malformed varint, a checksum mismatch or a result that is not SPIR-V.
// No flags are defined; pass 0.
bool Decode(const void* data, size_t size, void* out, size_t outSize, uint32_t flags = 0);

// Encodes a SPIR-V module (a whole number of words beginning with the SPIR-V magic). False when the
// input is not one.
bool Encode(const void* spirv, size_t size, std::vector<uint8_t>& out);

}  // namespace smolv
