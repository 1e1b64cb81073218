#pragma once
// The 64-bit hash of a guest shader container: FNV-1a over its bytes as they lie in guest memory
// (header words included, big-endian), from the basis 0x14650FB0739D0383 rather than the usual one.
// It keys the renderer's precompiled shaders, so every producer of the key must use this one.

#include <cstddef>
#include <cstdint>

namespace kv_shader_dump {

inline constexpr uint64_t kContainerHashBasis = 0x14650FB0739D0383ull;
inline constexpr uint64_t kContainerHashPrime = 0x100000001B3ull;

constexpr uint64_t ContainerHash(const uint8_t* bytes, size_t size) {
  uint64_t hash = kContainerHashBasis;
  for (size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * kContainerHashPrime;
  return hash;
}

}  // namespace kv_shader_dump
