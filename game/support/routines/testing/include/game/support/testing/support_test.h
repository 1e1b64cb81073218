#pragma once
// The fixture the support routines' tests share: short-lived guest records from one arena and guest
// strings laid from host text.

#include <string>
#include <string_view>

#include "guest/containers.h"
#include "rex/testing/guest_test.h"

namespace game::support::testing {

class SupportTest : public rex::testing::GuestTest {
 protected:
  // Zeroed guest bytes from one arena, reused round after round (a page per record would run the
  // heap out over thousands of cases); what a case lays lasts while it runs.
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
    const uint32_t a = Mem(guest::GuestString::kFieldSize);
    guest::GuestString s(ctx, base(), a);
    s.Construct();
    s.Assign(text);
    return a;
  }
  std::string Get(uint32_t string) { return guest::GuestString(ctx, base(), string).Get(); }

 private:
  static constexpr uint32_t kArena = 4 << 20;
  uint32_t arena_ = 0, next_ = 0;
};

}  // namespace game::support::testing
