#pragma once
// What the table tests share: guest strings, views, scanners and string streams laid from host
// values, read back as host values.

#include <string>
#include <string_view>

#include "game/support/addresses.h"
#include "game/support/tables_layout.h"
#include "guest/containers.h"
#include "guest/streams.h"
#include "game/support/testing/support_test.h"

namespace game::support::tables::fixtures {

class TablesTest : public game::support::testing::SupportTest {
 protected:
  // Characters in guest memory (not terminated) and a view over them.
  uint32_t Chars(std::string_view text) {
    const uint32_t a = Mem(uint32_t(text.size()) + 1);
    rex::CopyToGuest(base(), a, text.data(), text.size());
    return a;
  }
  uint32_t View(uint32_t begin, uint32_t end) {
    const uint32_t v = Mem(kViewSize);
    rex::Store32(base(), v + kViewBegin, begin);
    rex::Store32(base(), v + kViewEnd, end);
    return v;
  }
  std::string ViewText(uint32_t v) {
    const uint32_t b = rex::Load32(base(), v + kViewBegin), e = rex::Load32(base(), v + kViewEnd);
    std::string s(e - b, '\0');
    rex::CopyFromGuest(base(), b, s.data(), s.size());
    return s;
  }
  uint32_t Stream(uint32_t mode, std::string_view text = {}) {
    const uint32_t s = Mem(guest::stream_layout::kSize);
    guest::GuestStringStream(ctx, base(), s).Construct(mode, text);
    return s;
  }
  std::string StreamText(uint32_t s) { return guest::GuestStringStream(ctx, base(), s).Str(); }
};

}  // namespace game::support::tables::fixtures
