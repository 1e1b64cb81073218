#pragma once
// The guest's C++ exceptions. A throw builds the exception object (vtable, message pointer) and
// hands it to the run time's throw, which unwinds the host stack with a GuestThrow carrying the
// object. The game catches none of them: an uncaught GuestThrow ends the title loudly with the
// exception's message (see guest/startup.h) or, on another guest thread, ends that thread with it.

#include <cstdint>
#include <stdexcept>
#include <string>

#include "rex/ppc_context.h"

namespace guest {

// Image data: the root exception class and the allocation failure.
constexpr uint32_t kGuestExceptionVtable = 0x82000824u;
constexpr uint32_t kGuestAllocationFailureVtable = 0x82000848u;
constexpr uint32_t kAllocationFailureMessage = 0x82072DD8u;
constexpr uint32_t kAllocationFailureThrowInfo = 0x821019A0u;
// The standard library's length and out-of-range errors, with their tables and texts in the
// platform's data page at the top of the image range.
constexpr uint32_t kPlatformDataPage = 0x8345F000u;
constexpr uint32_t kGuestLengthErrorVtable = 0x8345F000u;
constexpr uint32_t kGuestOutOfRangeVtable = 0x8345F010u;
constexpr uint32_t kLengthErrorThrowInfo = 0x8345F020u;
constexpr uint32_t kOutOfRangeThrowInfo = 0x8345F030u;
constexpr uint32_t kLengthErrorMessage = 0x8345F040u;
constexpr uint32_t kOutOfRangeMessage = 0x8345F060u;

class GuestThrow : public std::runtime_error {
 public:
  GuestThrow(uint32_t vtable, uint32_t message_address, uint32_t throw_info, std::string type_name,
             std::string message);
  uint32_t vtable() const { return vtable_; }
  uint32_t message_address() const { return message_address_; }
  uint32_t throw_info() const { return throw_info_; }
  const std::string& type_name() const { return type_name_; }
  const std::string& message() const { return message_; }

 private:
  uint32_t vtable_, message_address_, throw_info_;
  std::string type_name_, message_;
};

// The run time's throw: the object's vtable at +0 and message pointer at +4 are read now (the
// object lives in the thrower's frame, which the unwinding ends).
[[noreturn]] void ThrowGuestObject(uint8_t* base, uint32_t object, uint32_t throw_info);
// Builds the object on the guest stack and throws it.
[[noreturn]] void ThrowAllocationFailure(PPCContext& ctx, uint8_t* base);
[[noreturn]] void ThrowLengthError(PPCContext& ctx, uint8_t* base);
// message: guest address of the text (0: the library's own text).
[[noreturn]] void ThrowOutOfRange(PPCContext& ctx, uint8_t* base, uint32_t message = 0);

}  // namespace guest
