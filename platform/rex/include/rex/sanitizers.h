#pragma once
// Whether this translation unit is built with AddressSanitizer or ThreadSanitizer, 1 or 0, the same
// under GCC (which defines __SANITIZE_ADDRESS__ / __SANITIZE_THREAD__) and clang (which answers
// __has_feature).

#if defined(__SANITIZE_ADDRESS__)
#define REX_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define REX_ASAN 1
#endif
#endif
#ifndef REX_ASAN
#define REX_ASAN 0
#endif

#if defined(__SANITIZE_THREAD__)
#define REX_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define REX_TSAN 1
#endif
#endif
#ifndef REX_TSAN
#define REX_TSAN 0
#endif
