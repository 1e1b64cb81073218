// The path node checks: whether a slot entry has gone past the node ahead of it (or, going
// backwards, the node behind it), moving its current-node offset round its circular path, and the
// current node's section copied into the entry.
#include "game/emu_native/addresses.h"
#include "native_internal.h"
#include "rex/function_table.h"

namespace game::emu_native {
namespace {

constexpr uint32_t kEntryRegister = 29;
constexpr uint32_t kNodeRegister = 16;
constexpr uint32_t kDirectionCommand = 15;

// A node is passed once the direction to it has turned a quarter or more away from the node's own
// direction (a full turn is 0x10000).
bool Passed(uint32_t direction, uint32_t node_direction) {
  return ((direction - 4 * SignExtend16(node_direction) + 0x4000) & 0x8000) != 0;
}

void CopySection(Emu& emu, uint32_t entry, uint32_t node) {
  emu.Write32(entry + slot_entry::kSection, emu.Read16(node + path_node::kSection));
}

void NodeAdvanceCheck(PPCContext& ctx, uint8_t* base) {
  const uint32_t flag = uint32_t(ctx.r3);
  Emu emu(ctx, base);
  const uint32_t entry = emu.Reg(kEntryRegister);
  const uint32_t current = emu.Read32(entry + slot_entry::kPathNodes) + emu.Read16(entry + slot_entry::kPathOffset);
  emu.SetReg(kNodeRegister, current);
  emu.Command(kDirectionCommand);
  emu.Param(emu.Read32(current + path_node::kZ));
  emu.Param(emu.Read32(entry + slot_entry::kX));
  emu.Param(emu.Read32(entry + slot_entry::kZ));
  emu.Param(emu.Read32(current + path_node::kX));
  const uint32_t direction = emu.Result();
  emu.EndCommand();
  if (Passed(direction, emu.Read16(current + path_node::kDirection))) {
    const uint32_t offset = emu.Read16(entry + slot_entry::kPathOffset) + path_node::kSize;
    emu.Write16(entry + slot_entry::kPathOffset, offset);
    // The path wraps to its first node after the last (a count of 0 never wraps).
    const uint32_t length = path_node::kSize * emu.Read16(entry + slot_entry::kPathNodeCount);
    if (offset >= length) emu.Write16(entry + slot_entry::kPathOffset, offset - length);
  }
  CopySection(emu, entry, current);
  emu.Finish(flag);
}

void NodeRetreatCheck(PPCContext& ctx, uint8_t* base) {
  const uint32_t flag = uint32_t(ctx.r3);
  Emu emu(ctx, base);
  const uint32_t entry = emu.Reg(kEntryRegister);
  const uint32_t nodes = emu.Read32(entry + slot_entry::kPathNodes);
  const int32_t offset = int32_t(SignExtend16(emu.Read16(entry + slot_entry::kPathOffset)));
  const uint32_t current = nodes + uint32_t(offset);
  // Before the first node the routine takes the record just past the last one, not the last node:
  // the emulated program relies on that record.
  const uint32_t previous_offset =
      offset >= int32_t(path_node::kSize) ? uint32_t(offset) - path_node::kSize : path_node::kSize * emu.Read16(entry + slot_entry::kPathNodeCount);
  const uint32_t previous = nodes + previous_offset;
  emu.Command(kDirectionCommand);
  emu.Param(emu.Read32(entry + slot_entry::kZ));
  emu.Param(emu.Read32(previous + path_node::kX));
  emu.Param(emu.Read32(previous + path_node::kZ));
  emu.Param(emu.Read32(entry + slot_entry::kX));
  const uint32_t direction = emu.Result();
  emu.EndCommand();
  if (Passed(direction, emu.Read16(previous + path_node::kDirection))) emu.Write16(entry + slot_entry::kPathOffset, previous_offset);
  CopySection(emu, entry, current);
  emu.Finish(flag);
}

}  // namespace

REX_GUEST_FUNCTION(addr::kNodeAdvanceCheck, NodeAdvanceCheck)
REX_GUEST_FUNCTION(addr::kNodeRetreatCheck, NodeRetreatCheck)

}  // namespace game::emu_native
