// The metadata file of a saved content, read back from the user data folder: whatever it holds, the
// parser either refuses it or gives a name that fits the content-data record, and what it accepts
// is written back to the same bytes.

#include <string_view>

#include "guest/content.h"
#include "rex/fuzzing/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::optional<guest::content::Metadata> metadata = guest::content::ParseMetadata(bytes);
  if (metadata) {
    FUZZ_CHECK(metadata->display_name.size() < guest::content::content_data::kDisplayNameUnits);
    FUZZ_CHECK(guest::content::FormatMetadata(*metadata) == bytes);
  }
  return 0;
}
