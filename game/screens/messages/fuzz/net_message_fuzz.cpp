// A peer's bytes as the lobby hands them to the message factory: the input ends at a no-access page
// and every message object ends at one too (the guarded allocator), so a read past the bytes or a
// write past an object stops the run. The message stream is a stand-in that keeps its rules (a
// sticky status, a bound check that cannot wrap); type 5 gets a class of its own shape. Whatever
// the bytes, the result is 0 or -1, a result of 0 comes with an object, and every object made is
// destroyed through its table, which frees it.
#include <cstdint>
#include <cstring>
#include <span>

#include "game/online/addresses.h"
#include "game/screens/addresses.h"
#include "game/screens/net_message_layout.h"
#include "game/top_level/addresses.h"
#include "rex/dispatcher.h"
#include "rex/fuzzing/harness.h"
#include "rex/guest_access.h"

namespace {

constexpr uint32_t kFailed = 0xFFFFFFFF;
constexpr uint32_t kTypeFiveTransfer = game::scr::kWindow + 0x7F00;  // stands in for online play's class

void StreamReadWrite(PPCContext& c, uint8_t* b) {
  const uint32_t s = uint32_t(c.r3), field = uint32_t(c.r4), count = uint32_t(c.r5);
  const bool peek = (c.r6 & 0xFF) != 0;
  if (rex::Load32(b, s + game::screens::net_message::stream::kStatus) == 0) {
    const uint32_t buffer = rex::Load32(b, s + game::screens::net_message::stream::kBuffer), pos = rex::Load32(b, s + game::screens::net_message::stream::kPosition);
    if (buffer != 0) {
      const uint32_t cap = rex::Load32(b, s + game::screens::net_message::stream::kCapacity);
      if (pos > cap || count > cap - pos) {
        rex::Store32(b, s + game::screens::net_message::stream::kStatus, kFailed);
      } else if (rex::Load8(b, s + game::screens::net_message::stream::kWriting)) {
        std::memmove(rex::HostPtr(b, buffer + pos), rex::HostPtr(b, field), count);
      } else {
        std::memmove(rex::HostPtr(b, field), rex::HostPtr(b, buffer + pos), count);
      }
    }
    if (!peek) rex::Store32(b, s + game::screens::net_message::stream::kPosition, pos + count);
  }
  c.r3 = rex::Load32(b, s + game::screens::net_message::stream::kStatus);
}

void SerializeHeader(PPCContext& c, uint8_t* b) {
  const uint32_t message = uint32_t(c.r3), s = uint32_t(c.r4);
  for (auto [at, n] : {std::pair{game::screens::net_message::kType, 1u}, {game::screens::net_message::kHeaderByte, 1u}, {game::screens::net_message::kHeaderWord, 4u}}) {
    rex::CallGuest(c, b, game::on::kNetStreamReadWrite, {s, message + at, n, 0});
  }
  c.r3 = rex::Load32(b, s + game::screens::net_message::stream::kStatus);
}

void StepPass(PPCContext& c, uint8_t* b) { c.r3 = rex::Load32(b, uint32_t(c.r4) + game::screens::net_message::stream::kStatus); }

void TypeFiveTransfer(PPCContext& c, uint8_t* b) {
  const uint32_t message = uint32_t(c.r3), s = uint32_t(c.r4);
  rex::CallGuest(c, b, game::on::kNetMessageSerializeHeader, {message, s});
  for (auto [at, n] : {std::pair{12u, 36u}, {48u, 1u}, {56u, 8u}, {64u, 16u}}) {
    rex::CallGuest(c, b, game::on::kNetStreamReadWrite, {s, message + at, n, 0});
  }
  c.r3 = rex::Load32(b, s + game::screens::net_message::stream::kStatus);
}

void SetUp(rex::fuzzing::Harness& h) {
  h.UseGuardedAllocator(game::top_level::addr::kOperatorNew, game::top_level::addr::kOperatorDelete, 1u << 20);
  h.dispatcher().SetFunction(game::on::kNetStreamReadWrite, &StreamReadWrite);
  h.dispatcher().SetFunction(game::on::kNetMessageSerializeHeader, &SerializeHeader);
  h.dispatcher().SetFunction(game::on::kNetMessageStepPass, &StepPass);
  h.dispatcher().SetFunction(kTypeFiveTransfer, &TypeFiveTransfer);
  const uint32_t table[game::screens::net_message::kSlotCount] = {game::scr::kNetMessageDestroy, kTypeFiveTransfer, game::on::kNetMessageStepPass,
                                          game::on::kNetMessageStepPass, game::on::kNetMessageStepPass};
  for (uint32_t i = 0; i < game::screens::net_message::kSlotCount; ++i) rex::Store32(h.base(), game::on::kMemberStateMessageVtable + 4 * i, table[i]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rex::fuzzing::Harness& h = rex::fuzzing::Harness::Get();
  static const bool ready = (SetUp(h), true);
  (void)ready;
  if (size > 4096) return 0;
  PPCContext ctx = h.Context();
  const uint32_t bytes = h.guarded().Place(std::span(data, size));
  const uint32_t out = h.guarded().Allocate(4);
  rex::Store32(h.base(), out, 0x5A5A5A5A);
  const uint32_t result = uint32_t(h.Call(ctx, game::scr::kNetMessageCreate, {bytes, uint32_t(size), out}));
  FUZZ_CHECK(result == 0 || result == kFailed);
  const uint32_t message = rex::Load32(h.base(), out);
  if (result == 0) FUZZ_CHECK(message != 0 && message != 0x5A5A5A5A);
  if (size == 0 || data[0] >= game::screens::net_message::kTypeCount) FUZZ_CHECK(message == 0x5A5A5A5A);
  if (message != 0 && message != 0x5A5A5A5A) {
    FUZZ_CHECK(rex::Load8(h.base(), message + game::screens::net_message::kType) == data[0]);
    rex::CallVirtual(ctx, h.base(), message, game::screens::net_message::kSlotDestroy, {1});
  }
  h.EndInput();
  return 0;
}
