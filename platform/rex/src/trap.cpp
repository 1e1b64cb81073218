#include "rex/trap.h"

#include <string_view>

#include "rex/guest_range.h"
#include "rex/logging.h"

namespace rex {

void ppc_trap(PPCContext& ctx, uint8_t* base, uint32_t kind) {
  switch (kind) {
    case 0:
    case 22:
      LogWarn("cpu", "tw/td trap hit (type {})", kind);
      return;
    case 20:
    case 26: {
      const uint32_t address = uint32_t(ctx.r3);
      uint32_t length = uint32_t(ctx.r4) < kServiceTrapTextLimit ? uint32_t(ctx.r4) : kServiceTrapTextLimit;
      // Shorten until the text lies in mapped, readable guest memory (one halving step at a time
      // keeps this cheap for a text that runs into an unmapped page).
      const uint8_t* text = nullptr;
      while (length > 0 && (text = GuestRangePointer(base, address, length)) == nullptr) length /= 2;
      LogInfo("cpu", "(service trap) {}",
              std::string_view(reinterpret_cast<const char*>(text), text ? length : 0));
      return;
    }
    case 25:
      return;
    default:
      LogWarn("cpu", "Unknown trap type {}", kind);
      return;
  }
}

}  // namespace rex
