#pragma once
// Typed big-endian access to guest memory. Every module reads and writes guest data through these;
// none casts a guest address to a host structure.

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace rex {

// The 0xE0000000 window is mapped 4 KiB further on in host memory.
constexpr uint32_t kHighWindowBase = 0xE0000000u;
constexpr uint64_t kHighWindowHostOffset = 0x1000u;

// Where a guest address lies from the base. The window is the addresses whose top three bits are all
// set, so its offset is computed without a comparison, and the sum is taken on integers: both are on
// the path of every guest access, and in sanitizer and fuzzing builds a comparison or a pointer sum
// there costs a check or a trace call each time for a sum that cannot overflow.
static_assert(kHighWindowBase == 7u << 29 && kHighWindowHostOffset == 1u << 12);
inline uintptr_t HostOffset(uint32_t addr) { return uintptr_t(addr) + (uintptr_t(((addr >> 29) + 1) >> 3) << 12); }
inline uint8_t* HostPtr(uint8_t* base, uint32_t addr) {
  return reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(base) + HostOffset(addr));
}
inline const uint8_t* HostPtr(const uint8_t* base, uint32_t addr) {
  return reinterpret_cast<const uint8_t*>(reinterpret_cast<uintptr_t>(base) + HostOffset(addr));
}

inline uint16_t ByteSwap16(uint16_t v) { return __builtin_bswap16(v); }
inline uint32_t ByteSwap32(uint32_t v) { return __builtin_bswap32(v); }
inline uint64_t ByteSwap64(uint64_t v) { return __builtin_bswap64(v); }

// The accessors below take no null checks in sanitizer builds. A guest address's host pointer is the
// reservation's base plus an offset, never null, and the copies' own checks (a null argument to
// memcpy, a null dereference) cost a comparison on every guest access, which a fuzzing build
// also traces, for a case that cannot occur. Reads and writes outside mapped memory still fault.
#define REX_GUEST_ACCESS __attribute__((no_sanitize("null", "nonnull-attribute"))) inline

// Loads from and stores to a host pointer holding big-endian data.
REX_GUEST_ACCESS uint16_t LoadBE16(const void* p) { uint16_t v; std::memcpy(&v, p, 2); return ByteSwap16(v); }
REX_GUEST_ACCESS uint32_t LoadBE32(const void* p) { uint32_t v; std::memcpy(&v, p, 4); return ByteSwap32(v); }
REX_GUEST_ACCESS uint64_t LoadBE64(const void* p) { uint64_t v; std::memcpy(&v, p, 8); return ByteSwap64(v); }
REX_GUEST_ACCESS void StoreBE16(void* p, uint16_t v) { v = ByteSwap16(v); std::memcpy(p, &v, 2); }
REX_GUEST_ACCESS void StoreBE32(void* p, uint32_t v) { v = ByteSwap32(v); std::memcpy(p, &v, 4); }
REX_GUEST_ACCESS void StoreBE64(void* p, uint64_t v) { v = ByteSwap64(v); std::memcpy(p, &v, 8); }

// Guest-address accessors.
REX_GUEST_ACCESS uint8_t Load8(const uint8_t* base, uint32_t a) { return *HostPtr(base, a); }
inline uint16_t Load16(const uint8_t* base, uint32_t a) { return LoadBE16(HostPtr(base, a)); }
inline uint32_t Load32(const uint8_t* base, uint32_t a) { return LoadBE32(HostPtr(base, a)); }
inline uint64_t Load64(const uint8_t* base, uint32_t a) { return LoadBE64(HostPtr(base, a)); }
inline float LoadF32(const uint8_t* base, uint32_t a) { return std::bit_cast<float>(Load32(base, a)); }
inline double LoadF64(const uint8_t* base, uint32_t a) { return std::bit_cast<double>(Load64(base, a)); }
// A signed word.
inline int32_t LoadS32(const uint8_t* base, uint32_t a) { return int32_t(Load32(base, a)); }

REX_GUEST_ACCESS void Store8(uint8_t* base, uint32_t a, uint8_t v) { *HostPtr(base, a) = v; }
inline void Store16(uint8_t* base, uint32_t a, uint16_t v) { StoreBE16(HostPtr(base, a), v); }
inline void Store32(uint8_t* base, uint32_t a, uint32_t v) { StoreBE32(HostPtr(base, a), v); }
inline void Store64(uint8_t* base, uint32_t a, uint64_t v) { StoreBE64(HostPtr(base, a), v); }
inline void StoreF32(uint8_t* base, uint32_t a, float v) { Store32(base, a, std::bit_cast<uint32_t>(v)); }
inline void StoreF64(uint8_t* base, uint32_t a, double v) { Store64(base, a, std::bit_cast<uint64_t>(v)); }

// Byte blocks (no swapping). Ranges must not cross from below into the 0xE0000000 window.
// An empty range touches nothing (its host pointer, e.g. an empty vector's data, may be null).
REX_GUEST_ACCESS void CopyToGuest(uint8_t* base, uint32_t a, const void* src, size_t n) {
  if (n != 0) std::memcpy(HostPtr(base, a), src, n);
}
REX_GUEST_ACCESS void CopyFromGuest(const uint8_t* base, uint32_t a, void* dst, size_t n) {
  if (n != 0) std::memcpy(dst, HostPtr(base, a), n);
}
REX_GUEST_ACCESS void FillGuest(uint8_t* base, uint32_t a, uint8_t value, size_t n) {
  if (n != 0) std::memset(HostPtr(base, a), value, n);
}

#undef REX_GUEST_ACCESS

// Zeroes n bytes as FillGuest(base, a, 0, n) does. The whole 4 KiB host pages of a large range of
// the guest's private memory (not the physical memory the windows share) that is all writable are
// dropped instead of written: they read zero from their next touch, and a page nothing has touched
// costs nothing, so a large block that is zeroed and then mostly left alone stays unallocated.
void ClearGuest(uint8_t* base, uint32_t a, size_t n);

// C strings: the read stops at the terminator or after max_len bytes, whichever comes first.
inline std::string LoadString(const uint8_t* base, uint32_t a, size_t max_len = 4096) {
  const char* p = reinterpret_cast<const char*>(HostPtr(base, a));
  return std::string(p, strnlen(p, max_len));
}
// Writes the text and its terminator.
inline void StoreString(uint8_t* base, uint32_t a, std::string_view s) {
  CopyToGuest(base, a, s.data(), s.size());
  Store8(base, a + uint32_t(s.size()), 0);
}
// Wide strings: big-endian UTF-16 code units, terminated by a zero unit.
inline std::u16string LoadWString(const uint8_t* base, uint32_t a, size_t max_units = 4096) {
  std::u16string out;
  for (size_t i = 0; i < max_units; ++i) {
    uint16_t c = Load16(base, a + uint32_t(2 * i));
    if (c == 0) break;
    out.push_back(char16_t(c));
  }
  return out;
}
inline void StoreWString(uint8_t* base, uint32_t a, std::u16string_view s) {
  for (size_t i = 0; i < s.size(); ++i) Store16(base, a + uint32_t(2 * i), uint16_t(s[i]));
  Store16(base, a + uint32_t(2 * s.size()), 0);
}

}  // namespace rex
