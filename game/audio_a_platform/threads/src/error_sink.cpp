// The platform error sink's function: every report text of audio library A ends here, from any of
// its threads, and becomes one log line.
#include <algorithm>
#include <string>

#include "game/audio_a_platform/addresses.h"
#include "rex/dispatcher.h"
#include "rex/guest_range.h"
#include "rex/logging.h"

namespace game::audio_a_platform {
namespace {

constexpr uint32_t kLongestText = 255;  // the library's reports are never longer

// SndAPlatformErrorLog (r3 = user word, r4 = text)
void SndAPlatformErrorLog(PPCContext& ctx, uint8_t* base) {
  const uint32_t text = uint32_t(ctx.r4);
  uint32_t bound = kLongestText;
  if (!rex::GuestRangeAccessible(text, bound)) bound = std::min(bound, 0x1000u - (text & 0xFFFu));
  if (!rex::GuestRangeAccessible(text, bound)) return;
  std::string line = rex::LoadString(base, text, bound);
  std::replace_if(line.begin(), line.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  rex::LogWarn("core", "sound library A: {}", line);
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSndAPlatformErrorLog, SndAPlatformErrorLog)

}  // namespace game::audio_a_platform
