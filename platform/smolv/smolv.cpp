/*
 * Converts SPIR-V modules to and from a compact byte stream. Encode writes a header with the size
 * and checksum of the original, copies the five SPIR-V header words and packs each further word as
 * a varint. Decode has GetDecodedBufferSize check the header first, reverses the packing, and
 * accepts the result only if the input is used up exactly and the checksum agrees. No state is
 * kept between calls.
 */
#include "smolv/smolv.h"

#include <cstring>

namespace smolv {
namespace {

constexpr uint32_t kSpirvMagic = 0x07230203u;
constexpr size_t kSpirvHeaderWords = 5;

// Each byte is widened before its shift, since a byte of 0x80 or more shifted by 24 as a signed
// int would reach the sign bit. Reading by bytes also needs no alignment.
uint32_t ReadLE32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

void WriteLE32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

uint32_t Fnv1a32(const uint8_t* p, size_t n) {
  uint32_t h = 0x811C9DC5u;
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x01000193u;
  return h;
}

}  // namespace

size_t GetDecodedBufferSize(const void* data, size_t size) {
  if (!data || size < kHeaderSize) return 0;
  const auto* p = static_cast<const uint8_t*>(data);
  if (ReadLE32(p) != kMagic || ReadLE32(p + 4) != kVersion) return 0;
  const uint32_t decoded = ReadLE32(p + 8);
  // The smallest size accepted is 20 bytes, the bare SPIR-V header, so a result of 0 cannot be
  // mistaken for a real size.
  if (decoded < kSpirvHeaderWords * 4 || decoded % 4 != 0 || decoded > kMaxDecodedSize) return 0;
  return decoded;
}

// Words are written as they are decoded, so after a false result `out` may be partly filled and
// must not be used.
bool Decode(const void* data, size_t size, void* out, size_t outSize, uint32_t flags) {
  const size_t decoded = GetDecodedBufferSize(data, size);
  if (decoded == 0 || !out || outSize != decoded || flags != 0) return false;
  const auto* p = static_cast<const uint8_t*>(data);
  const uint8_t* const end = p + size;
  const uint32_t checksum = ReadLE32(p + 12);
  p += kHeaderSize;
  if (size_t(end - p) < kSpirvHeaderWords * 4) return false;
  auto* dst = static_cast<uint8_t*>(out);
  std::memcpy(dst, p, kSpirvHeaderWords * 4);
  p += kSpirvHeaderWords * 4;
  for (size_t w = kSpirvHeaderWords; w < decoded / 4; ++w) {
    uint64_t value = 0;
    for (int shift = 0;; shift += 7) {
      // Shifts 0, 7, 14, 21 and 28 allow five bytes; a sixth is refused.
      if (p == end || shift > 28) return false;
      const uint8_t b = *p++;
      // The low group comes first: 0xAC 0x02 is 44 + (2 << 7) = 300. The sum is 64 bits wide
      // because a fifth byte can set bits up to 34, which the check after the loop must see.
      value |= uint64_t(b & 0x7F) << shift;
      if (!(b & 0x80)) break;
    }
    if (value > 0xFFFFFFFFu) return false;
    const uint32_t word = uint32_t(value);
    std::memcpy(dst + w * 4, &word, 4);
  }
  if (p != end) return false;
  uint32_t magic;
  std::memcpy(&magic, dst, 4);
  return magic == kSpirvMagic && Fnv1a32(dst, decoded) == checksum;
}

bool Encode(const void* spirv, size_t size, std::vector<uint8_t>& out) {
  // Emptied before any check, so a refused input leaves no old bytes. The input must therefore not
  // point into `out`.
  out.clear();
  if (!spirv || size < kSpirvHeaderWords * 4 || size % 4 != 0 || size > kMaxDecodedSize) return false;
  const auto* p = static_cast<const uint8_t*>(spirv);
  uint32_t magic;
  std::memcpy(&magic, p, 4);
  if (magic != kSpirvMagic) return false;
  WriteLE32(out, kMagic);
  WriteLE32(out, kVersion);
  WriteLE32(out, uint32_t(size));
  WriteLE32(out, Fnv1a32(p, size));
  out.insert(out.end(), p, p + kSpirvHeaderWords * 4);
  for (size_t w = kSpirvHeaderWords; w < size / 4; ++w) {
    uint32_t v;
    std::memcpy(&v, p + w * 4, 4);
    // The test is at the end so that a zero word still yields one byte.
    do {
      const uint8_t b = uint8_t(v & 0x7F);
      v >>= 7;
      out.push_back(v ? uint8_t(b | 0x80) : b);
    } while (v);
  }
  return true;
}

}  // namespace smolv
