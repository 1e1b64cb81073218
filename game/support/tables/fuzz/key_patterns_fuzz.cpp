// Both key path matchers over patterns and keys the input chooses, against the segment-list matcher
// written apart from them; a pattern full of wildcards must not take exponential time (the run's
// time limit finds one that does).

#include <string>

#include "game/support/addresses.h"
#include "game/support/testing/segment_matcher.h"
#include "guest/containers.h"
#include "rex/fuzzing/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rex::fuzzing::Harness& h = rex::fuzzing::Harness::Get();
  uint8_t* base = h.base();
  FuzzedDataProvider input(data, size);
  const std::string pattern = input.ConsumeRandomLengthString(2048);
  const std::string key = input.ConsumeRemainingBytesAsString();
  PPCContext ctx = h.Context();
  auto string = [&](const std::string& text) {
    const uint32_t s = h.guarded().Allocate(guest::GuestString::kFieldSize);
    guest::GuestString g(ctx, base, s);
    g.Construct();
    g.Assign(text);
    return s;
  };
  const uint32_t p = string(pattern), k = string(key);
  const bool dotted = h.Call(ctx, game::support::addr::kMatchDottedPattern, {p, k}) != 0;
  FUZZ_CHECK(dotted == game::support::testing::SegmentListMatch(pattern, key, true));
  const bool slash = h.Call(ctx, game::support::addr::kMatchSlashPattern, {p, k}) != 0;
  FUZZ_CHECK(slash == game::support::testing::SegmentListMatch(pattern, key, false));
  guest::GuestString(ctx, base, p).Release();
  guest::GuestString(ctx, base, k).Release();
  h.EndInput();
  return 0;
}
