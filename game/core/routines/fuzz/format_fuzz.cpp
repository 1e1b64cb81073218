// The game's formatter over formats and arguments the input chooses, through the dispatcher as the
// game calls it: FormatStringV into a bounded buffer and into one of exactly the reported length,
// and StringFormatV into a guest string. The reported length is the length of the text written,
// a bounded buffer holds a prefix of that text and its terminator, nothing is written past a
// buffer, and a text no guest string can hold ends in the guest's allocation failure.

#include <algorithm>
#include <cstring>
#include <string>

#include "game/core/addresses.h"
#include "game/top_level/heap_addresses.h"
#include "guest/containers.h"
#include "guest/exceptions.h"
#include "rex/fuzzing/harness.h"
#include "rex/guest_access.h"

namespace {

using rex::fuzzing::FormatArguments;
using rex::fuzzing::Harness;

// Guest blocks above this are refused, as a heap without room would refuse them.
constexpr uint32_t kLargestBlock = 16u << 20;
// Texts up to this length are formatted a second time into a buffer of exactly their size.
constexpr int32_t kCompared = 1 << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Harness& h = Harness::Get();
  static const bool allocator =
      (h.UseGuardedAllocator(game::tl::kOperatorNew, game::tl::kOperatorDelete, kLargestBlock), true);
  (void)allocator;
  uint8_t* base = h.base();
  FuzzedDataProvider input(data, size);
  const uint32_t bounded = input.ConsumeIntegralInRange<uint32_t>(0, 300);
  std::string format = input.ConsumeRandomLengthString(1024);
  const bool stores_counts = format.find('n') != std::string::npos;
  format.push_back('\0');  // the terminator is the last byte before the guard
  const uint32_t fmt = h.guarded().Place(format);
  const FormatArguments args(h, input, format.size() + 8);
  PPCContext ctx = h.Context();

  const uint32_t small = h.guarded().Allocate(bounded);
  const int32_t n = int32_t(h.Call(ctx, game::cr::kFormatStringV, {small, bounded, fmt, args.list()}));
  FUZZ_CHECK(n >= -1);
  const uint32_t kept = n < 0 ? 0 : std::min<uint32_t>(uint32_t(n), bounded ? bounded - 1 : 0);
  if (n >= 0 && bounded > 0) FUZZ_CHECK(rex::Load8(base, small + kept) == 0);

  uint32_t whole = 0;
  if (n >= 0 && n < kCompared) {
    args.Restore();
    whole = h.guarded().Allocate(uint32_t(n) + 1);
    FUZZ_CHECK(int32_t(h.Call(ctx, game::cr::kFormatStringV, {whole, uint32_t(n) + 1, fmt, args.list()})) == n);
    FUZZ_CHECK(rex::Load8(base, whole + uint32_t(n)) == 0);
    FUZZ_CHECK(std::memcmp(rex::HostPtr(base, small), rex::HostPtr(base, whole), kept) == 0);
  }

  args.Restore();
  const uint32_t out = h.guarded().Allocate(guest::GuestString::kSize);
  try {
    h.Call(ctx, game::cr::kStringFormatV, {out, fmt, args.list()});
    guest::GuestString text(ctx, base, out);
    // A count stored through %n may change a text between the two passes; the string then stays
    // empty.
    FUZZ_CHECK(text.size() == uint32_t(std::max(n, 0)) || (stores_counts && text.size() == 0));
    if (whole != 0 && !stores_counts) {
      FUZZ_CHECK(std::memcmp(rex::HostPtr(base, text.data()), rex::HostPtr(base, whole), uint32_t(n)) == 0);
    }
    text.Release();
  } catch (const guest::GuestThrow& e) {
    FUZZ_CHECK(e.vtable() == guest::kGuestAllocationFailureVtable);
    FUZZ_CHECK(uint64_t(n) + 17 > kLargestBlock);  // the capacity is rounded up to 16 bytes
  }
  h.EndInput();
  return 0;
}
