#pragma once
// Guest addresses of the console's kernel exports, of the image's Win32-style wrappers over them and
// of the run-time routines that game code reaches without a documented address of its own.
//
// The game image reaches these through import thunks whose addresses come from the image's import
// table. Until images load, the function table holds each service at the fixed address below (past
// the end of the image, so no translated function can stand there), and game code calls it there
// through the dispatcher. Arguments and results follow the console's calling convention.

#include <cstdint>

namespace rex::imports {

inline constexpr uint32_t kImportBase = 0x83500000u;

// MmAllocatePhysicalMemoryEx(flags, size, protect, lowest, highest, alignment) -> address or 0.
inline constexpr uint32_t kMmAllocatePhysicalMemoryEx = kImportBase + 0x000;
// MmFreePhysicalMemory(type, address).
inline constexpr uint32_t kMmFreePhysicalMemory = kImportBase + 0x010;
// MmQueryAddressProtect(address) -> protection word (4: plain read/write, cached).
inline constexpr uint32_t kMmQueryAddressProtect = kImportBase + 0x020;

// Mutex creation over NtCreateMutant: (attributes, initially owned, name) -> handle, 0 on failure.
inline constexpr uint32_t kCreateMutant = kImportBase + 0x100;
// Wait over NtWaitForSingleObjectEx: (handle, timeout in ms) -> 0 acquired, 128 abandoned,
// 258 timed out, 0xFFFFFFFF failed.
inline constexpr uint32_t kWaitForSingleObject = kImportBase + 0x110;
// Release over NtReleaseMutant: (handle) -> nonzero on success, 0 on failure.
inline constexpr uint32_t kReleaseMutant = kImportBase + 0x120;

// The run time's byte copy: (destination, source, count) -> destination.
inline constexpr uint32_t kGuestMemCopy = kImportBase + 0x200;
// The platform's copy for cacheable memory, same arguments and result.
inline constexpr uint32_t kCacheableMemCopy = kImportBase + 0x210;
// The run time's C++ exception throw: (exception object, throw information record); never returns.
inline constexpr uint32_t kGuestThrow = kImportBase + 0x220;

}  // namespace rex::imports
