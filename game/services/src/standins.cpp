// Routines of the system services that other subsystems reach before this subsystem is built.
#include "game/services/addresses.h"
#include "guest/standin.h"

namespace game::services {
namespace {

// Until the services exist the clock reads 0, as it does while the counter's rate is unknown.
void ElapsedMicroseconds(PPCContext& ctx, uint8_t*) {
  static std::atomic<bool> noted{false};
  ::guest::NoteStandIn(noted, "ElapsedMicroseconds", addr::kElapsedMicroseconds);
  ctx.r3 = 0;
}
REX_GUEST_STANDIN(addr::kElapsedMicroseconds, ElapsedMicroseconds)

}  // namespace
}  // namespace game::services
