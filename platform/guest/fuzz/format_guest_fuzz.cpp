// The run time's C formatting (debug print, fprintf) over formats and arguments the input chooses:
// the count it reports is the length of the text it returns, or -1 with the text up to the
// conversion it refused, and the same call again gives the same text.

#include <string>

#include "guest/variadic.h"
#include "rex/fuzzing/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rex::fuzzing::Harness& h = rex::fuzzing::Harness::Get();
  FuzzedDataProvider input(data, size);
  std::string format = input.ConsumeRandomLengthString(1024);
  format.push_back('\0');  // the terminator is the last byte before the guard
  const uint32_t fmt = h.guarded().Place(format);
  const rex::fuzzing::FormatArguments args(h, input, format.size() + 8);

  guest::VariadicArgs first = guest::VariadicArgs::FromList(h.base(), args.list());
  int written = -2;
  const std::string text = guest::FormatGuest(h.base(), fmt, first, &written);
  FUZZ_CHECK(written == -1 || (written >= 0 && size_t(written) == text.size()));

  args.Restore();
  guest::VariadicArgs again = guest::VariadicArgs::FromList(h.base(), args.list());
  int written_again = -2;
  FUZZ_CHECK(guest::FormatGuest(h.base(), fmt, again, &written_again) == text);
  FUZZ_CHECK(written_again == written);
  h.EndInput();
  return 0;
}
