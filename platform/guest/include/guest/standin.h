#pragma once
// Stand-ins for routines of the game whose subsystem is not built yet. Each one logs its first call
// and returns without touching a register, so a run goes on; the owner's translated routine takes
// its place in the table once it exists (a translated function outranks a stand-in).

#include <atomic>
#include <cstdint>

#include "rex/function_table.h"

namespace guest {

// Logs, on the first call only (per stand-in and kernel state), that the routine at `address` stood in.
void NoteStandIn(std::atomic<bool>& noted, const char* name, uint32_t address);

}  // namespace guest

#define GUEST_NEIGHBOUR_STANDIN(address, Name)   \
  void Name(PPCContext&, uint8_t*) {             \
    static std::atomic<bool> noted{false};       \
    ::guest::NoteStandIn(noted, #Name, address); \
  }                                              \
  REX_GUEST_STANDIN(address, Name)

// As GUEST_NEIGHBOUR_STANDIN, for a routine whose callers read its result: answers `result` in r3.
#define GUEST_NEIGHBOUR_STANDIN_RESULT(address, Name, result) \
  void Name(PPCContext& ctx, uint8_t*) {                       \
    static std::atomic<bool> noted{false};                     \
    ::guest::NoteStandIn(noted, #Name, address);               \
    ctx.r3 = (result);                                         \
  }                                                            \
  REX_GUEST_STANDIN(address, Name)
