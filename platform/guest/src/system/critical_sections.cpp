// Critical sections in guest memory: the owner word, the recursion and the lock count.
#include "guest/kernel.h"

#include <thread>

#include "rex/atomic_word.h"
#include "rex/guest_access.h"

namespace guest {

namespace {
// Keeps a recursive lock in guest memory, where an owner word of 0 means free. Entry claims that
// word by compare-exchange, or finds the caller's id already there, and then raises both counters;
// leaving lowers them and clears the word at the outermost level.
constexpr uint32_t kCsLockCount = 16;
constexpr uint32_t kCsRecursion = 20;
constexpr uint32_t kCsOwner = 24;

// The owner word is read by threads that do not hold the section.
rex::AtomicWord32 OwnerWord(uint8_t* base, uint32_t cs) { return rex::AtomicWord32(base, cs + kCsOwner); }
bool TryTake(uint8_t* base, uint32_t cs, uint32_t me) {
  uint32_t expected = 0;
  return OwnerWord(base, cs).CompareExchange(expected, me, std::memory_order_acquire);
}
// Plain loads and stores suffice because the caller already owns the section.
void Entered(uint8_t* base, uint32_t cs) {
  rex::Store32(base, cs + kCsRecursion, rex::Load32(base, cs + kCsRecursion) + 1);
  rex::Store32(base, cs + kCsLockCount, rex::Load32(base, cs + kCsLockCount) + 1);
}
}  // namespace

void InitializeCriticalSection(uint8_t* base, uint32_t cs) {
  rex::FillGuest(base, cs, 0, 28);
  // Wraps to 0 on the first entry; a nested one makes it 1, and two leaves bring back 0xFFFFFFFF.
  rex::Store32(base, cs + kCsLockCount, 0xFFFFFFFFu);
}

bool TryEnterCriticalSection(uint8_t* base, uint32_t cs) {
  const uint32_t me = CurrentGuestThreadId();
  // Only the calling thread stores its own id, so a match cannot go stale.
  if (OwnerWord(base, cs).Load(std::memory_order_acquire) != me && !TryTake(base, cs, me)) {
    return false;
  }
  Entered(base, cs);
  return true;
}

void EnterCriticalSection(uint8_t* base, uint32_t cs) {
  for (unsigned spins = 0; !TryEnterCriticalSection(base, cs); ++spins) {
    // The first 65 failures retry at once.
    if (spins > 64) std::this_thread::yield();
  }
}

void LeaveCriticalSection(uint8_t* base, uint32_t cs) {
  const uint32_t me = CurrentGuestThreadId();
  if (OwnerWord(base, cs).Load(std::memory_order_acquire) != me) return;
  const uint32_t depth = rex::Load32(base, cs + kCsRecursion);
  rex::Store32(base, cs + kCsLockCount, rex::Load32(base, cs + kCsLockCount) - 1);
  rex::Store32(base, cs + kCsRecursion, depth - 1);
  if (depth <= 1) {
    rex::Store32(base, cs + kCsRecursion, 0);
    // Comes last: once this is 0, another thread may change the counters.
    OwnerWord(base, cs).Store(0, std::memory_order_release);
  }
}
}  // namespace guest
