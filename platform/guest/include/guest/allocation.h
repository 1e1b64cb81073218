#pragma once
// Allocation of the guest standard library: every container, string and node comes from the game's
// OperatorNew and goes back through OperatorDelete, called through the dispatcher at the addresses
// the game names with NameAllocatorOperators. Until the game's own functions stand there, the default
// operators below (over a small heap of their own), which the game puts there as stand-ins, serve them.

#include <cstddef>
#include <cstdint>

#include "rex/ppc_context.h"

namespace guest {

// Where the game's OperatorNew and OperatorDelete stand; named once, at static initialisation, by
// the module that owns those addresses. Where none names them (a test or tool that links no owner),
// the default operators serve GuestNew and GuestDelete directly.
void NameAllocatorOperators(uint32_t new_address, uint32_t delete_address);

// The default operators over the default heap: OperatorNew(size) -> block (throws
// GuestAllocationFailure when the heap has none), OperatorNewNoThrow(size) -> block or 0,
// OperatorDelete(block) (0 does nothing).
void OperatorNew(PPCContext& ctx, uint8_t* base);
void OperatorNewNoThrow(PPCContext& ctx, uint8_t* base);
void OperatorDelete(PPCContext& ctx, uint8_t* base);

// OperatorNew(size): never returns 0 (it throws GuestAllocationFailure instead).
uint32_t GuestNew(PPCContext& ctx, uint8_t* base, uint32_t size);
// OperatorDelete(block); 0 is allowed.
void GuestDelete(PPCContext& ctx, uint8_t* base, uint32_t block);

// The default heap behind the stand-ins: 16-byte aligned blocks from 1 MiB arenas of the
// 64 KiB-page heap. Allocate returns 0 when memory runs out or the size is absurd; Free ignores
// (and logs) a block it did not hand out.
uint32_t DefaultHeapAllocate(uint32_t size);
void DefaultHeapFree(uint32_t block);
// Whether OperatorDelete is served by the default heap now, so that GuestDelete runs no guest code
// (until guest code runs on this thread, or another thread changes the dispatcher's entries).
bool DefaultHeapServesDelete();
// Frees the blocks (none 0) in turn, as that many DefaultHeapFree calls would: for a caller that found
// DefaultHeapServesDelete and has run no guest code since, the same as deleting each with GuestDelete.
void DefaultHeapFreeEach(const uint32_t* blocks, size_t count);
// Blocks handed out and not yet freed (tests check containers for leaks with it).
uint32_t DefaultHeapLiveBlocks();

}  // namespace guest
