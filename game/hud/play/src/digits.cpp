// Numbers and times as strings of the game's localised digit texts (digit d is text 182 + d): a time
// in 1/64 s as minutes, seconds and hundredths through the image's two time formats, a number's
// decimal digits, and a number padded to a width with a blank for each leading zero.
#include <algorithm>
#include <string_view>

#include "game/core/addresses.h"
#include "game/hud/addresses.h"
#include "game/text_draw/addresses.h"
#include "guest/containers.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"

namespace game::hud {
namespace {

// Splits a value into decimal digits, fetches the text of each one and joins them into a guest
// string. The functions take the string's address in r3 and the value in r4, build the result at
// that address and return it in r3, so a caller that reuses the place has to release it first. The
// two number functions append digit by digit, while the time goes through one format call with all
// its digits.
constexpr int32_t kDigitTexts = 182;
// Size of the digit buffers: NumberDigitString keeps the low eight digits, so 123456789 gives
// 23456789.
constexpr uint32_t kMaxDigits = 8;
// Placeholder and blank are taken by length, not up to a terminator.
constexpr uint32_t kPlaceholderLength = 16, kBlankLength = 2;

std::string_view Chars(uint8_t* base, uint32_t text) {
  // A zero address becomes an empty view, so such a digit adds nothing.
  if (text == 0) return {};
  const char* p = reinterpret_cast<const char*>(rex::HostPtr(base, text));
  return std::string_view(p);
}

void AppendDigit(PPCContext& ctx, uint8_t* base, guest::GuestString& out, uint32_t d) {
  const uint32_t text = rex::CallGuestU32(ctx, base, text_draw::addr::kTextGet, {uint32_t(kDigitTexts) + d});
  out.Append(Chars(base, text));
}

// A time of 1000 minutes or more (or one whose hundredths would wrap in 32 bits) would need a
// minute-hundreds digit past 9: it shows as the largest time the texts can spell, 999:59:99.
void TimeDigitString(PPCContext& ctx, uint8_t* base) {
  const uint32_t out = uint32_t(ctx.r3), value = uint32_t(ctx.r4);
  // The largest unsigned and the largest signed value stand for no time and show the placeholder.
  if (value == 0xFFFFFFFFu || value == 0x7FFFFFFFu) {
    guest::GuestString s(ctx, base, out);
    s.Construct();
    s.Assign(std::string_view(reinterpret_cast<const char*>(rex::HostPtr(base, addr::kTimePlaceholder)), kPlaceholderLength));
    ctx.r3 = out;
    return;
  }
  // Done in 64 bits, since value * 100 no longer fits in 32 from 42949673 on. 4000 gives 6250
  // hundredths: 1 minute, 2 seconds, 50.
  const uint64_t c = uint64_t(value) * 100 / 64;
  uint32_t minutes = 999, seconds = 59, hundredths = 99;
  if (c < 6000000) {
    minutes = uint32_t(c / 6000);
    seconds = uint16_t(c / 100 - minutes * 60);
    hundredths = uint32_t(c % 100);
  }
  const uint32_t h1 = rex::CallGuestU32(ctx, base, text_draw::addr::kTextGet,
                                        {uint32_t(kDigitTexts) + uint32_t(hundredths % 10)}),
                 h10 = rex::CallGuestU32(ctx, base, text_draw::addr::kTextGet,
                                         {uint32_t(kDigitTexts) + uint32_t(hundredths / 10)});
  const uint32_t s1 = rex::CallGuestU32(ctx, base, text_draw::addr::kTextGet,
                                        {uint32_t(kDigitTexts) + uint32_t(seconds % 10)}),
                 s10 = rex::CallGuestU32(ctx, base, text_draw::addr::kTextGet,
                                         {uint32_t(kDigitTexts) + uint32_t(seconds / 10)});
  // The hundreds of minutes are taken off here and added by the long format only: 123 minutes
  // gives 2 and 3 here and 1 there.
  const uint32_t m1 = rex::CallGuestU32(ctx, base, text_draw::addr::kTextGet,
                                        {uint32_t(kDigitTexts) + uint32_t((minutes % 100) % 10)}),
                 m10 = rex::CallGuestU32(ctx, base, text_draw::addr::kTextGet,
                                         {uint32_t(kDigitTexts) + uint32_t((minutes % 100) / 10)});
  // 600000 hundredths are 100 minutes. A capped time is above that as well, so 999 takes the long
  // format.
  if (c < 600000) {
    rex::CallGuest(ctx, base, core::addr::kStringFormat, {out, addr::kTimeFormatShort, m10, m1, s10, s1, h10, h1});
  } else {
    const uint32_t m100 =
        rex::CallGuestU32(ctx, base, text_draw::addr::kTextGet, {uint32_t(kDigitTexts) + uint32_t(minutes / 100)});
    // Nine arguments are one more than the eight argument registers hold, so this call passes the
    // last on the stack.
    rex::CallGuestWithStack(ctx, base, core::addr::kStringFormat,
                            {out, addr::kTimeFormatLong, m100, m10, m1, s10, s1, h10, h1});
  }
  ctx.r3 = out;
}

void NumberDigitString(PPCContext& ctx, uint8_t* base) {
  const uint32_t out = uint32_t(ctx.r3);
  uint32_t n = uint32_t(ctx.r4), digits[kMaxDigits], count = 0;
  // The loop body runs before the test, so 0 still yields one digit. Digits come out lowest first
  // and are appended from the end.
  do {
    digits[count++] = n % 10;
    n /= 10;
  } while (n != 0 && count < kMaxDigits);
  guest::GuestString s(ctx, base, out);
  s.Construct();
  while (count > 0) AppendDigit(ctx, base, s, digits[--count]);
  ctx.r3 = out;
}

void NumberDigitStringPadded(PPCContext& ctx, uint8_t* base) {
  const uint32_t out = uint32_t(ctx.r3);
  uint32_t n = uint32_t(ctx.r4), digits[kMaxDigits];
  const uint32_t k = std::min(uint32_t(ctx.r5), kMaxDigits);
  // Digits beyond the width are dropped: 123 at width 2 gives 23.
  for (uint32_t i = 0; i < k; ++i) {
    digits[i] = n % 10;
    n /= 10;
  }
  guest::GuestString s(ctx, base, out);
  s.Construct();
  // Width 0 gives a single 0 whatever the number is.
  if (k == 0) {
    AppendDigit(ctx, base, s, 0);
  } else {
    const std::string_view blank(reinterpret_cast<const char*>(rex::HostPtr(base, addr::kDigitBlank)), kBlankLength);
    bool leading = true;
    for (uint32_t i = k; i-- > 0;) {
      // The last digit is never blanked, so 0 at width 2 is a blank and a 0. Once a digit is
      // printed, later zeros stay: 105 at width 4 is a blank, then 1, 0, 5.
      leading = leading && digits[i] == 0 && i > 0;
      if (leading) {
        s.Append(blank);
      } else {
        AppendDigit(ctx, base, s, digits[i]);
      }
    }
  }
  ctx.r3 = out;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kTimeDigitString, TimeDigitString)
REX_GUEST_FUNCTION(addr::kNumberDigitString, NumberDigitString)
REX_GUEST_FUNCTION(addr::kNumberDigitStringPadded, NumberDigitStringPadded)

}  // namespace game::hud
