// A received payload read as a member state message (type 5): the bytes end at a no-access page,
// so no transfer may read past the payload. A payload of at least 67 bytes reads cleanly with the
// position at 67; a shorter one fails with -1, and the message keeps the bytes of every field that
// did not fit.

#include <cstdint>
#include <cstring>
#include <vector>

#include "game/online/addresses.h"
#include "game/online/lobby_layout.h"
#include "game/top_level/addresses.h"
#include "rex/fuzzing/harness.h"
#include "rex/guest_access.h"

namespace {

constexpr uint8_t kFill = 0xEE;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rex::fuzzing::Harness& h = rex::fuzzing::Harness::Get();
  PPCContext ctx = h.Context();
  uint8_t* base = h.base();
  const std::vector<uint8_t> bytes(data, data + size);
  const uint32_t payload = h.guarded().Place(bytes);
  const uint32_t message = h.guarded().Allocate(game::online::member_state_message::kSize);
  const uint32_t stream = h.guarded().Allocate(game::online::net_stream::kSize);
  rex::FillGuest(base, message, kFill, game::online::member_state_message::kSize);
  rex::Store32(base, message, game::on::kMemberStateMessageVtable);
  rex::Store32(base, stream + game::online::net_stream::kBuffer, payload);
  rex::Store32(base, stream + game::online::net_stream::kCapacity, uint32_t(size));
  rex::Store32(base, stream + game::online::net_stream::kPosition, 0);
  rex::Store8(base, stream + game::online::net_stream::kWriting, 0);
  rex::Store32(base, stream + game::online::net_stream::kStatus, 0);
  const int32_t status = int32_t(h.Call(ctx, game::top_level::addr::kHandlerQueryChain, {stream, message}));
  const uint32_t position = rex::Load32(base, stream + game::online::net_stream::kPosition);
  if (size >= game::online::member_state_message::kWireSize) {
    if (status != 0 || position != game::online::member_state_message::kWireSize) __builtin_trap();
    if (std::memcmp(rex::HostPtr(base, message + game::online::member_state_message::kStateBlock), data + 51, 16) != 0) __builtin_trap();
  } else {
    if (status != -1 || position > game::online::member_state_message::kWireSize || position <= size) __builtin_trap();
    if (rex::Load8(base, message + game::online::member_state_message::kStateBlock + 15) != kFill) __builtin_trap();
  }
  h.EndInput();
  return 0;
}
