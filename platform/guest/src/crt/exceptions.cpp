/*
 * Turns guest C++ throws into a host exception of type GuestThrow. Throws arrive in two ways: a
 * guest call hands over an object it has already built, or host code calls one of the helpers,
 * which build a small object on the guest stack first. Both meet in ThrowGuestObject, which reads
 * the object's vtable and message words and throws. Nothing here catches the result.
 */
#include "guest/exceptions.h"

#include <fmt/format.h>

#include "guest/imports.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace guest {
namespace {

// The name serves only the error text. An unlisted vtable, 0 included, still gives a usable one: 0
// becomes "guest exception with vtable 00000000".
std::string TypeNameOf(uint32_t vtable) {
  switch (vtable) {
    case kGuestAllocationFailureVtable: return "GuestAllocationFailure";
    case kGuestLengthErrorVtable: return "GuestLengthError";
    case kGuestOutOfRangeVtable: return "GuestOutOfRange";
    case kGuestExceptionVtable: return "GuestException";
    default: return fmt::format("guest exception with vtable {:08X}", vtable);
  }
}

// The object is two guest words, the vtable at offset 0 and the message address at offset 4, the
// same layout ThrowGuestObject and GuestExceptionWhat read. GuestThrow keeps those values and not
// the object's address, so a handler doesn't depend on this stack frame.
[[noreturn]] void ThrowBuilt(PPCContext& ctx, uint8_t* base, uint32_t vtable, uint32_t message, uint32_t throw_info) {
  rex::GuestStackFrame frame(ctx, base, 8);
  const uint32_t object = frame.Local();
  rex::Store32(base, object, vtable);
  rex::Store32(base, object + 4, message);
  ThrowGuestObject(base, object, throw_info);
}

// r3 = exception object, r4 = throw information.
void GuestCxxThrowException(PPCContext& ctx, uint8_t* base) {
  ThrowGuestObject(base, uint32_t(ctx.r3), uint32_t(ctx.r4));
}
// Slot 0: (object, flags) -> object; the objects own nothing, so only the delete flag would matter,
// and exception objects never live on a heap here.
void GuestExceptionDestructor(PPCContext&, uint8_t*) {}
// Slot 1: the message pointer, or the root class's default text when it is 0.
void GuestExceptionWhat(PPCContext& ctx, uint8_t* base) {
  const uint32_t message = rex::Load32(base, uint32_t(ctx.r3) + 4);
  ctx.r3 = message ? message : kOutOfRangeMessage + 0x18;
}

}  // namespace

// The base class is initialised before any member, so the what() text is formatted while type_name
// and message still hold their values; the moves come after.
GuestThrow::GuestThrow(uint32_t vtable, uint32_t message_address, uint32_t throw_info, std::string type_name,
                       std::string message)
    : std::runtime_error(fmt::format("uncaught {}: {}", type_name, message)),
      vtable_(vtable),
      message_address_(message_address),
      throw_info_(throw_info),
      type_name_(std::move(type_name)),
      message_(std::move(message)) {}

void ThrowGuestObject(uint8_t* base, uint32_t object, uint32_t throw_info) {
  // A null object is never dereferenced: both words count as 0, and the text below becomes
  // "unknown exception".
  const uint32_t vtable = object ? rex::Load32(base, object) : 0;
  const uint32_t message = object ? rex::Load32(base, object + 4) : 0;
  throw GuestThrow(vtable, message, throw_info, TypeNameOf(vtable),
                   message ? rex::LoadString(base, message, 1024) : std::string("unknown exception"));
}

void ThrowAllocationFailure(PPCContext& ctx, uint8_t* base) {
  ThrowBuilt(ctx, base, kGuestAllocationFailureVtable, kAllocationFailureMessage, kAllocationFailureThrowInfo);
}
void ThrowLengthError(PPCContext& ctx, uint8_t* base) {
  ThrowBuilt(ctx, base, kGuestLengthErrorVtable, kLengthErrorMessage, kLengthErrorThrowInfo);
}
void ThrowOutOfRange(PPCContext& ctx, uint8_t* base, uint32_t message) {
  // A message of 0 selects the default text, so callers without a text of their own can pass 0.
  ThrowBuilt(ctx, base, kGuestOutOfRangeVtable, message ? message : kOutOfRangeMessage, kOutOfRangeThrowInfo);
}

}  // namespace guest

REX_GUEST_STANDIN(guest::kCxxThrowException, guest::GuestCxxThrowException)
REX_GUEST_STANDIN(guest::kExceptionDestructor, guest::GuestExceptionDestructor)
REX_GUEST_STANDIN(guest::kExceptionWhat, guest::GuestExceptionWhat)
