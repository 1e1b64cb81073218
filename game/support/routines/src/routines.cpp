// The small string routines other subsystems share: the file-name part of a path, the range error
// with a message of the caller's, string equality and a string's insertion into an output stream.
#include <string>

#include "game/support/addresses.h"
#include "guest/containers.h"
#include "guest/exceptions.h"
#include "guest/imports.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::support {
namespace {

using guest::GuestString;

// r3 = out string (constructed here), r4 = path string -> r3 = out: what follows the last of the
// three path separators, the whole path when it has none, empty when it ends in one.
void PathFileName(PPCContext& ctx, uint8_t* base) {
  const uint32_t out = uint32_t(ctx.r3);
  const std::string path = GuestString(ctx, base, uint32_t(ctx.r4)).Get();
  const std::string separators = rex::LoadString(base, addr::kPathSeparators, 3);
  const size_t last = path.find_last_of(separators);
  GuestString name(ctx, base, out);
  name.Construct();
  name.Assign(last == std::string::npos ? std::string_view(path) : std::string_view(path).substr(last + 1));
  ctx.r3 = out;
}

// r3 = 0-terminated message text: raises the out-of-range error with that message.
void ThrowOutOfRangeText(PPCContext& ctx, uint8_t* base) { guest::ThrowOutOfRange(ctx, base, uint32_t(ctx.r3)); }

// r3, r4 = strings -> r3 = 1 when both hold the same characters.
void StringEquals(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = GuestString(ctx, base, uint32_t(ctx.r3)).Get() == GuestString(ctx, base, uint32_t(ctx.r4)).Get();
}

// r3 = output stream, r4 = string -> r3 = stream: the string's standard insertion (width and fill
// apply; a stream that is not good writes nothing).
void OStreamWriteString(PPCContext& ctx, uint8_t* base) {
  const uint32_t stream = uint32_t(ctx.r3);
  const GuestString s(ctx, base, uint32_t(ctx.r4));
  rex::CallGuest(ctx, base, guest::kOStreamInsertChars, {stream, s.data(), s.size()});
  ctx.r3 = stream;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kPathFileName, PathFileName)
REX_GUEST_FUNCTION(addr::kThrowOutOfRangeText, ThrowOutOfRangeText)
REX_GUEST_FUNCTION(addr::kStringEquals, StringEquals)
REX_GUEST_FUNCTION(addr::kOStreamWriteString, OStreamWriteString)

}  // namespace game::support
