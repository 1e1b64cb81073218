#pragma once

#include <cstdint>
// What the kernel's waits need of the file service.

namespace rex::system {
class XObject;
}

namespace guest::files {

// Before a thread blocks without a time limit on `event`: when a read that sets it is queued and not
// started, the calling thread does it now; when the I/O thread is reading for it, the caller watches
// a short while for that read's end before it blocks. False when the caller read nothing.
bool ServeQueuedRead(const rex::system::XObject* event);

// The calling thread's last error, which other services set too.
void SetThreadLastError(uint32_t error);
uint32_t ThreadLastError();

}  // namespace guest::files
