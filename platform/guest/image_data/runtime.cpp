// Data of the guest run time in the image: the exception classes' tables and texts, the text of
// the debug print of main's result.

#include "guest/exceptions.h"
#include "guest/imports.h"
#include "guest/startup.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

void LayGuestRuntimeData(uint8_t* base) {
  using namespace guest;
  for (uint32_t vtable : {kGuestExceptionVtable, kGuestAllocationFailureVtable, kGuestLengthErrorVtable,
                          kGuestOutOfRangeVtable}) {
    rex::Store32(base, vtable, kExceptionDestructor);
    rex::Store32(base, vtable + 4, kExceptionWhat);
  }
  rex::StoreString(base, kAllocationFailureMessage, "bad allocation");
  rex::StoreString(base, kLengthErrorMessage, "string or vector too long");
  rex::StoreString(base, kOutOfRangeMessage, "invalid position");
  rex::StoreString(base, kOutOfRangeMessage + 0x18, "unknown exception");
  rex::StoreString(base, kMainResultFormat, "title main returned %d\n");
}

}  // namespace

REX_IMAGE_DATA("guest_runtime", LayGuestRuntimeData)
