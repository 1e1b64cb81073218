// The game's scanner over inputs and formats the input chooses, through the dispatcher as the game
// calls it. The consumed length stays within the input, the count within the conversions, and the
// 0-terminated front end reads exactly what the ranged one reads up to the terminator. Every stored
// field fits in a block as long as the input plus 8 bytes (a text or a 64-bit number).

#include <algorithm>
#include <cstring>
#include <string>

#include "game/core/addresses.h"
#include "rex/fuzzing/harness.h"
#include "rex/guest_access.h"

namespace {

using rex::fuzzing::Harness;

struct Scan {
  int32_t count;
  uint32_t consumed;
  uint32_t out;
};

// An argument list of `slots` pointers, all to one fresh block of `room` bytes.
uint32_t Outputs(Harness& h, size_t slots, uint32_t room, uint32_t* out) {
  *out = h.guarded().Allocate(room);
  const uint32_t list = h.guarded().Allocate(uint32_t(8 * slots));
  if (*out == 0 || list == 0) rex::fuzzing::Fail(__FILE__, __LINE__, "guest memory for the outputs");
  for (size_t i = 0; i < slots; ++i) rex::Store64(h.base(), list + 8 * uint32_t(i), *out);
  return list;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Harness& h = Harness::Get();
  uint8_t* base = h.base();
  FuzzedDataProvider input(data, size);
  std::string format = input.ConsumeRandomLengthString(512);
  const size_t conversions = std::count(format.begin(), format.end(), '%');
  format.push_back('\0');
  const std::string text = input.ConsumeRemainingBytesAsString();
  const uint32_t fmt = h.guarded().Place(format);
  const uint32_t room = uint32_t(text.size()) + 8;
  PPCContext ctx = h.Context();

  // The ranged form: the input is not terminated; its end is the guard page.
  const uint32_t ranged = h.guarded().Place(text);
  const uint32_t length = h.guarded().Allocate(4);
  rex::Store32(base, length, uint32_t(text.size()));
  Scan a{};
  const uint32_t list_a = Outputs(h, format.size(), room, &a.out);
  a.count = int32_t(h.Call(ctx, game::cr::kScanStringV, {ranged, length, fmt, list_a}));
  a.consumed = rex::Load32(base, length);
  FUZZ_CHECK(a.consumed <= text.size());
  FUZZ_CHECK(a.count >= -1 && size_t(std::max(a.count, 0)) <= conversions);
  FUZZ_CHECK(a.count != -1 || a.consumed == text.size());

  // The 0-terminated form reads the same as the ranged form over the text before the first zero.
  const std::string terminated = text.substr(0, text.find('\0'));
  const uint32_t zeroed = h.guarded().Place(terminated + '\0');
  rex::Store32(base, length, uint32_t(terminated.size()));
  Scan b{}, c{};
  const uint32_t list_b = Outputs(h, format.size(), room, &b.out);
  b.count = int32_t(h.Call(ctx, game::cr::kScanStringV, {zeroed, length, fmt, list_b}));
  b.consumed = rex::Load32(base, length);
  // ScanString takes its pointers as variadic arguments: slots 2-7 in r5-r10, the rest in the
  // caller's parameter area.
  c.out = h.guarded().Allocate(room);
  const uint32_t slots = uint32_t(format.size()) + 2;
  PPCContext variadic = h.Context(0x10 + 8 * slots);
  variadic.r3 = zeroed;
  variadic.r4 = fmt;
  for (uint32_t k = 2; k < slots; ++k) {
    if (k < 8) variadic.gpr(3 + k) = c.out;
    else rex::Store64(base, uint32_t(variadic.r1) + 0x10 + 8 * k, c.out);
  }
  c.count = int32_t(h.Call(variadic, game::cr::kScanString, {}));
  FUZZ_CHECK(c.count == b.count);
  FUZZ_CHECK(std::memcmp(rex::HostPtr(base, b.out), rex::HostPtr(base, c.out), room) == 0);
  if (terminated.size() == text.size()) {
    FUZZ_CHECK(b.count == a.count && b.consumed == a.consumed);
  }
  h.EndInput();
  return 0;
}
