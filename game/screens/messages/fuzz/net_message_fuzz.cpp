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

namespace addr = game::screens::addr;
namespace nm = game::screens::net_message;
namespace st = game::screens::net_message::stream;
namespace online = game::online::addr;

constexpr uint32_t kFailed = 0xFFFFFFFF;
constexpr uint32_t kTypeFiveTransfer = addr::kWindow + 0x7F00;  // stands in for online play's class

void StreamReadWrite(PPCContext& c, uint8_t* b) {
  const uint32_t s = uint32_t(c.r3), field = uint32_t(c.r4), count = uint32_t(c.r5);
  const bool peek = (c.r6 & 0xFF) != 0;
  if (rex::Load32(b, s + st::kStatus) == 0) {
    const uint32_t buffer = rex::Load32(b, s + st::kBuffer), pos = rex::Load32(b, s + st::kPosition);
    if (buffer != 0) {
      const uint32_t cap = rex::Load32(b, s + st::kCapacity);
      if (pos > cap || count > cap - pos) {
        rex::Store32(b, s + st::kStatus, kFailed);
      } else if (rex::Load8(b, s + st::kWriting)) {
        std::memmove(rex::HostPtr(b, buffer + pos), rex::HostPtr(b, field), count);
      } else {
        std::memmove(rex::HostPtr(b, field), rex::HostPtr(b, buffer + pos), count);
      }
    }
    if (!peek) rex::Store32(b, s + st::kPosition, pos + count);
  }
  c.r3 = rex::Load32(b, s + st::kStatus);
}

void SerializeHeader(PPCContext& c, uint8_t* b) {
  const uint32_t message = uint32_t(c.r3), s = uint32_t(c.r4);
  for (auto [at, n] : {std::pair{nm::kType, 1u}, {nm::kHeaderByte, 1u}, {nm::kHeaderWord, 4u}}) {
    rex::CallGuest(c, b, online::kNetStreamReadWrite, {s, message + at, n, 0});
  }
  c.r3 = rex::Load32(b, s + st::kStatus);
}

void StepPass(PPCContext& c, uint8_t* b) { c.r3 = rex::Load32(b, uint32_t(c.r4) + st::kStatus); }

void TypeFiveTransfer(PPCContext& c, uint8_t* b) {
  const uint32_t message = uint32_t(c.r3), s = uint32_t(c.r4);
  rex::CallGuest(c, b, online::kNetMessageSerializeHeader, {message, s});
  for (auto [at, n] : {std::pair{12u, 36u}, {48u, 1u}, {56u, 8u}, {64u, 16u}}) {
    rex::CallGuest(c, b, online::kNetStreamReadWrite, {s, message + at, n, 0});
  }
  c.r3 = rex::Load32(b, s + st::kStatus);
}

void SetUp(rex::fuzzing::Harness& h) {
  h.UseGuardedAllocator(game::top_level::addr::kOperatorNew, game::top_level::addr::kOperatorDelete, 1u << 20);
  h.dispatcher().SetFunction(online::kNetStreamReadWrite, &StreamReadWrite);
  h.dispatcher().SetFunction(online::kNetMessageSerializeHeader, &SerializeHeader);
  h.dispatcher().SetFunction(online::kNetMessageStepPass, &StepPass);
  h.dispatcher().SetFunction(kTypeFiveTransfer, &TypeFiveTransfer);
  const uint32_t table[nm::kSlotCount] = {addr::kNetMessageDestroy, kTypeFiveTransfer, online::kNetMessageStepPass,
                                          online::kNetMessageStepPass, online::kNetMessageStepPass};
  for (uint32_t i = 0; i < nm::kSlotCount; ++i) rex::Store32(h.base(), online::kMemberStateMessageVtable + 4 * i, table[i]);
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
  const uint32_t result = uint32_t(h.Call(ctx, addr::kNetMessageCreate, {bytes, uint32_t(size), out}));
  FUZZ_CHECK(result == 0 || result == kFailed);
  const uint32_t message = rex::Load32(h.base(), out);
  if (result == 0) FUZZ_CHECK(message != 0 && message != 0x5A5A5A5A);
  if (size == 0 || data[0] >= nm::kTypeCount) FUZZ_CHECK(message == 0x5A5A5A5A);
  if (message != 0 && message != 0x5A5A5A5A) {
    FUZZ_CHECK(rex::Load8(h.base(), message + nm::kType) == data[0]);
    rex::CallVirtual(ctx, h.base(), message, nm::kSlotDestroy, {1});
  }
  h.EndInput();
  return 0;
}
