#pragma once
// What the table tests share: guest strings, views, scanners and string streams laid from host
// values, read back as host values.

#include <string>
#include <string_view>

#include "game/support/addresses.h"
#include "game/support/tables_layout.h"
#include "guest/containers.h"
#include "guest/streams.h"
#include "rex/testing/guest_test.h"

namespace game::support::tables::fixtures {

class TablesTest : public rex::testing::GuestTest {
 protected:
  // Short-lived records come from one arena, reused round after round.
  uint32_t Mem(uint32_t n) {
    if (arena_ == 0) arena_ = Alloc(kArena);
    n = (n + 15) & ~15u;
    if (next_ + n > kArena) next_ = 0;
    const uint32_t a = arena_ + next_;
    next_ += n;
    rex::FillGuest(base(), a, 0, n);
    return a;
  }
  uint32_t String(std::string_view text) {
    const uint32_t a = Mem(28);
    guest::GuestString s(ctx, base(), a);
    s.Construct();
    s.Assign(text);
    return a;
  }
  std::string Get(uint32_t string) { return guest::GuestString(ctx, base(), string).Get(); }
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

  static constexpr uint32_t kArena = 4 << 20;
  uint32_t arena_ = 0, next_ = 0;
};

}  // namespace game::support::tables::fixtures
