// The messaging library's frame reader over any byte stream cut at points the input chooses: it
// never takes a frame past the limits, every frame it returns encodes back to the bytes it was
// read from, and once it fails it stays failed.

#include <algorithm>
#include <vector>

#include "guest/msglib_frame.h"
#include "rex/fuzzing/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  guest::msglib::FrameReader reader;
  std::vector<uint8_t> fed, echoed;
  while (input.remaining_bytes() > 0) {
    const size_t piece = input.ConsumeIntegralInRange<size_t>(1, 5000);
    std::vector<uint8_t> bytes = input.ConsumeBytes<uint8_t>(piece);
    const bool failed_before = reader.failed();
    reader.Feed(bytes);
    if (!failed_before) fed.insert(fed.end(), bytes.begin(), bytes.end());
    while (auto frame = reader.Next()) {
      FUZZ_CHECK(guest::msglib::EncodeFrame(*frame, echoed));
      FUZZ_CHECK(echoed.size() <= fed.size());
    }
    FUZZ_CHECK(!failed_before || reader.failed());
  }
  FUZZ_CHECK(std::equal(echoed.begin(), echoed.end(), fed.begin()));
  return 0;
}
