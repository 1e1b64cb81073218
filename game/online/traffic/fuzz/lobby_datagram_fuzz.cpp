// One received lobby datagram of any bytes and size, handed to the per-datagram handler from a
// remote member's address on port 1000. The datagram ends at a no-access page, so any read past
// its bytes faults; an accepted data block must lie inside it.
#include <cstdint>
#include <cstring>

#include "game/online/addresses.h"
#include "game/online/lobby_layout.h"
#include "game/shell/addresses.h"
#include "game/top_level/heap_addresses.h"
#include "rex/dispatcher.h"
#include "rex/fuzzing/harness.h"
#include "rex/guest_access.h"

namespace {

constexpr uint32_t kPeerWord = 0x0A000002;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1024) return 0;  // the drain never hands over more
  rex::fuzzing::Harness& h = rex::fuzzing::Harness::Get();
  uint8_t* base = h.base();
  PPCContext ctx = h.Context();
  static const uint32_t L = [&] {
    h.UseGuardedAllocator(game::top_level::addr::kOperatorNew, game::top_level::addr::kOperatorDelete, 1u << 20);
    // The game's broadcast registry is not part of this target: a broadcast the lobby sends reaches
    // no listener.
    h.dispatcher().SetFunction(game::shell::addr::kBroadcastSend, &rex::fuzzing::DoesNothing);
    const uint32_t l = uint32_t(h.memory().SystemHeapAlloc(game::online::lobby::kSize));
    std::memset(rex::HostPtr(base, l), 0, game::online::lobby::kSize);
    h.Call(ctx, game::on::kOnlineSessionConstruct, {l});
    rex::Store32(base, l + game::online::lobby::kVtable, game::on::kOnlineLobbyVtable);
    const uint32_t record = uint32_t(h.memory().SystemHeapAlloc(game::online::member::kSize));
    for (uint32_t word : {0x0A000001u, kPeerWord}) {
      std::memset(rex::HostPtr(base, record), 0, game::online::member::kSize);
      rex::Store32(base, record + game::online::member::kAddressWord, word);
      h.Call(ctx, game::on::kMemberListPushBack, {l + game::online::lobby::kPool, record});
    }
    return l;
  }();
  const uint32_t d = h.guarded().Place({data, size});
  const uint32_t taken = uint32_t(h.Call(ctx, game::on::kLobbyDatagramHandle, {L, d, size, kPeerWord, 1000}));
  if (taken != 0) {
    const uint32_t block = size >= 2 ? rex::LoadBE16(data) : 0xFFFF;
    if (size < 2 || (block != 0 && (block < 2 || block > size - 2))) __builtin_trap();
  }
  h.guarded().Free(d);
  h.EndInput();
  return 0;
}
