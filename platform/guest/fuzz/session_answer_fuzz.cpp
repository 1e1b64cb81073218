// The session service's reader of peer answers over any bytes: it stays within the limits, and an
// answer it reads encodes back to exactly the bytes it was read from.
#include <vector>

#include "guest/sessions.h"
#include "rex/fuzzing/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto answer = guest::sessions::ParseAnswer(data, size);
  if (!answer) return 0;
  FUZZ_CHECK(answer->sessions.size() <= guest::sessions::kMaxResults);
  for (const auto& s : answer->sessions)
    FUZZ_CHECK(s.properties.size() <= guest::sessions::kMaxProperties && s.contexts.size() <= guest::sessions::kMaxContexts);
  const std::vector<uint8_t> again = guest::sessions::EncodeAnswer(*answer);
  FUZZ_CHECK(again.size() == size && std::equal(again.begin(), again.end(), data));
  return 0;
}
