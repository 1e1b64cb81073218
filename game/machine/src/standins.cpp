// The settings' statistics routines that the clocks reach before the machine's subsystem is built.
#include "game/machine/addresses.h"
#include "guest/standin.h"

namespace game::machine {
namespace {

// The record's place is fixed, so the stand-in answers it; nothing is counted into it.
void StatsRecordGet(PPCContext& ctx, uint8_t*) {
  static std::atomic<bool> noted{false};
  guest::NoteStandIn(noted, "StatsRecordGet", addr::kStatsRecordGet);
  ctx.r3 = addr::kStatsRecord;
}
REX_GUEST_STANDIN(addr::kStatsRecordGet, StatsRecordGet)

GUEST_NEIGHBOUR_STANDIN(addr::kStatsBlockAdd, StatsBlockAdd)

}  // namespace
}  // namespace game::machine
