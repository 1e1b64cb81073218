#pragma once
// Calls between guest functions go through the dispatcher by guest address, so a hook or a test's
// fake stands in for every caller.

#include <array>
#include <atomic>
#include <cassert>
#include <memory>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace rex::system {
class ThreadState;
}

namespace rex::runtime {

// Raised when guest code calls an address that has no function: the program never jumps blindly.
class UnknownGuestFunction : public std::runtime_error {
 public:
  explicit UnknownGuestFunction(uint32_t address);
  uint32_t address() const { return address_; }

 private:
  uint32_t address_;
};

class FunctionDispatcher {
 public:
  explicit FunctionDispatcher(memory::Memory* memory, uint32_t code_base = memory::kCodeBase,
                              uint32_t code_size = memory::kCodeSize);

  memory::Memory* memory() const { return memory_; }
  uint8_t* base() const { return memory_ ? memory_->virtual_membase() : nullptr; }

  // Enters the records, resolving several at one address by kind (hook > translated > stand-in).
  // Two records of the same kind at one address are a build fault: logged, the first one kept,
  // and the result is false.
  bool Install(std::span<const FunctionRecord> records);
  bool InstallRegistered() { return Install(RegisteredFunctions()); }

  // Replaces the entry at an address and returns the one it replaced (null when none).
  GuestFunction SetFunction(uint32_t address, GuestFunction function);
  GuestFunction Lookup(uint32_t address) const {
    // Only word-aligned addresses name a table entry; the rest are looked up by value.
    // The code range's entries are found from the address itself (the table's start is biased by the
    // range's base). The table always covers the image's usual code range, so that range is tested
    // against constants: for the constant address of a call the test and the offset fold away,
    // leaving two loads before the call. The window is tested against constants next, so that its
    // entries cost one compare more than the image's and no load of the table's bounds. A dispatcher
    // made for another range also covers that one; where it overlaps the window, the window holds the
    // entries (SetFunction tests in the same order).
    // Entries are atomic words, read with acquire loads (plain loads on x86-64): another thread may
    // put a hook in at any time, and the caller then runs either function, never a torn word, with
    // whatever the installer set up before it.
    if ((address & 3) == 0) [[likely]] {
      if (address - memory::kCodeBase < memory::kCodeSize) [[likely]] return TableEntry(address);
      if (const uint32_t woff = address - kWindowBase; woff < kWindowSize) {
        return window_[woff >> 16].load(std::memory_order_acquire)[(woff & 0xFFFF) >> 2].load(std::memory_order_acquire);
      }
      if (address - table_base_ < table_size_) return TableEntry(address);
    }
    return LookupElsewhere(address);
  }
  const char* NameOf(uint32_t address) const;

  // Changes with every change of an entry or a replaced function, and no two dispatchers share one:
  // a caller that checked some entries may keep its finding while the stamp stays.
  uint64_t stamp() const { return stamp_.load(std::memory_order_acquire); }

  // The function a higher-ranked entry took the place of at an address (the translated body or
  // stand-in under a hook, the stand-in under a translated function), or null. A wrapping hook runs
  // its body through this; the table itself still leads every caller to the hook.
  GuestFunction LookupReplaced(uint32_t address) const {
    const ReplacedMap& replaced = *replaced_.load(std::memory_order_acquire);
    auto it = replaced.find(address);
    return it == replaced.end() ? nullptr : it->second.first;
  }
  // Sets the replaced function at an address (tests put a fake body under a hook) and returns the
  // one it replaced.
  GuestFunction SetReplaced(uint32_t address, GuestFunction function);
  // Runs the function that the entry at the address replaced; throws UnknownGuestFunction when
  // there is none.
  void CallReplaced(PPCContext& ctx, uint32_t address) {
    GuestFunction f = LookupReplaced(address);
    if (!f) [[unlikely]] ThrowUnknown(address);
    f(ctx, base());
  }

  // Runs the function at the address; throws UnknownGuestFunction when there is none.
  void Call(PPCContext& ctx, uint32_t address) { Call(ctx, address, base()); }
  // The same, for a caller that already holds the guest memory base (every guest function does).
  void Call(PPCContext& ctx, uint32_t address, uint8_t* base) {
    GuestFunction f = Lookup(address);
    if (!f) [[unlikely]] ThrowUnknown(address);
    f(ctx, base);
  }

  // Runs a guest function to its return on the calling thread with the thread state's context
  // and stack, arguments in r3 onwards. Returns r3.
  uint32_t ExecuteInterrupt(system::ThreadState* thread_state, uint32_t address,
                            const uint64_t* args, size_t arg_count);

 private:
  using Entry = std::atomic<GuestFunction>;
  static_assert(sizeof(Entry) == sizeof(GuestFunction) && Entry::is_always_lock_free);
  using OtherMap = std::unordered_map<uint32_t, GuestFunction>;
  using ReplacedMap = std::unordered_map<uint32_t, std::pair<GuestFunction, FunctionKind>>;

  [[noreturn]] static void ThrowUnknown(uint32_t address);
  GuestFunction TableEntry(uint32_t address) const {
    return reinterpret_cast<const Entry*>(code_entries_ + uintptr_t(address >> 2) * sizeof(Entry))
        ->load(std::memory_order_acquire);
  }
  // A change in progress under mutex_: the changed copies of the maps, published when it is done.
  struct Pending {
    std::unique_ptr<OtherMap> other;
    std::unique_ptr<ReplacedMap> replaced;
  };
  OtherMap& ChangingOther(Pending& pending) const;
  ReplacedMap& ChangingReplaced(Pending& pending) const;
  const ReplacedMap& Replaced(const Pending& pending) const {
    return pending.replaced ? *pending.replaced : *replaced_.load(std::memory_order_relaxed);
  }
  GuestFunction SetFunctionLocked(Pending& pending, uint32_t address, GuestFunction function);
  GuestFunction LookupLocked(const Pending& pending, uint32_t address) const;
  // Publishes the changed maps; the versions before them stay until the dispatcher goes, since a
  // reader on another thread may still be looking into one.
  void Publish(Pending& pending);
  // Addresses outside the code range and the window, out of line so that callers keep their registers.
  GuestFunction LookupElsewhere(uint32_t address) const;

  // The window of entry points that no image address fixes (the platform's stand-ins and each
  // subsystem's 64 KiB block) is looked up as directly as the code range: one table per 64 KiB block,
  // made when the first function of that block is entered. Until then the block's entries are those
  // of one shared table of no functions, so that a look-up never tests for a missing table.
  static constexpr uint32_t kWindowBase = 0x8F000000u;
  static constexpr uint32_t kWindowSize = 0x01000000u;
  static constexpr uint32_t kWindowBlocks = kWindowSize / 0x10000;
  static constexpr uint32_t kWindowBlockEntries = 0x10000 / 4;

  memory::Memory* memory_;
  // The table's range: the code range the dispatcher was made for together with the usual one.
  uint32_t table_base_;
  uint32_t table_size_;
  std::unique_ptr<Entry[]> code_table_;
  uintptr_t code_entries_;  // the address of code_table_'s entry for guest address 0 (never itself read)
  // Each block's entries, read by Lookup; a block made by SetFunction is published here whole.
  std::array<std::atomic<const Entry*>, kWindowBlocks> window_;
  std::array<std::unique_ptr<Entry[]>, kWindowBlocks> window_blocks_;  // the blocks made so far
  // Every change of an entry, a name or a replaced function is made under this lock; look-ups take
  // none. The maps that calls read (addresses outside the tables, replaced functions) are replaced
  // whole by a changed copy, so a reader sees one version or the next; they change at start-up and
  // in tests, a few times each.
  mutable std::mutex mutex_;
  std::atomic<const OtherMap*> other_;
  std::atomic<const ReplacedMap*> replaced_;
  std::vector<std::unique_ptr<const OtherMap>> other_versions_;
  std::vector<std::unique_ptr<const ReplacedMap>> replaced_versions_;
  std::unordered_map<uint32_t, std::pair<const char*, FunctionKind>> names_;  // under mutex_
  std::atomic<uint64_t> stamp_;
};

// The process's dispatcher (one function table per process); tests install their own. Read inline on
// every guest call, so it is a plain exported variable rather than a call into the runtime library.
extern std::atomic<FunctionDispatcher*> g_current_dispatcher;
inline FunctionDispatcher* CurrentDispatcher() { return g_current_dispatcher.load(std::memory_order_acquire); }
void SetCurrentDispatcher(FunctionDispatcher* dispatcher);

}  // namespace rex::runtime

namespace rex {

namespace detail {
// Sets the argument registers from `first` on. One scalar store per register: a copying loop would
// be vectorised into wide loads of the freshly written argument array, which stall the store
// forwarding on every call.
[[gnu::always_inline]] inline void SetArgumentRegisters(PPCContext& ctx, unsigned first,
                                                        std::initializer_list<uint64_t> args) {
  const uint64_t* a = args.begin();
  switch (args.size()) {
    case 8: ctx.gpr(first + 7) = a[7]; [[fallthrough]];
    case 7: ctx.gpr(first + 6) = a[6]; [[fallthrough]];
    case 6: ctx.gpr(first + 5) = a[5]; [[fallthrough]];
    case 5: ctx.gpr(first + 4) = a[4]; [[fallthrough]];
    case 4: ctx.gpr(first + 3) = a[3]; [[fallthrough]];
    case 3: ctx.gpr(first + 2) = a[2]; [[fallthrough]];
    case 2: ctx.gpr(first + 1) = a[1]; [[fallthrough]];
    case 1: ctx.gpr(first) = a[0]; [[fallthrough]];
    default: break;
  }
}
}  // namespace detail

// Calls a guest function by address through the process's dispatcher, with r3 onwards set from the
// arguments (none: the registers stay as the caller set them); returns r3 (f1 stays in the context).
// Arguments past the eight argument registers travel on the stack, which this call does not lay out.
[[gnu::always_inline]] inline uint64_t CallGuest(PPCContext& ctx, uint8_t* base, uint32_t address,
                          std::initializer_list<uint64_t> args = {}) {
  assert(args.size() <= 8 && "arguments past r10 go on the guest stack");
  detail::SetArgumentRegisters(ctx, 3, args);
  runtime::CurrentDispatcher()->Call(ctx, address, base);
  return ctx.r3;
}

// The same call, its answer taken as the type the callee returns. A 32-bit answer is the low word of
// r3; the upper half is whatever the callee's last operations left there and is never part of it.
// These are the one form for a typed answer: a module writes no wrapper of its own around CallGuest.
//   CallGuestU32   the word, unsigned (addresses, counts, handles)
//   CallGuestS32   the word, signed (results that may be negative)
//   CallGuestU8    the low byte (a byte answer; a callee's bool is tested as `CallGuestU8(...) != 0`
//                  where the caller looks at the byte only)
//   CallGuestBool  true when the low word is not zero
[[gnu::always_inline]] inline uint32_t CallGuestU32(PPCContext& ctx, uint8_t* base, uint32_t address,
                                                    std::initializer_list<uint64_t> args = {}) {
  return uint32_t(CallGuest(ctx, base, address, args));
}
[[gnu::always_inline]] inline int32_t CallGuestS32(PPCContext& ctx, uint8_t* base, uint32_t address,
                                                   std::initializer_list<uint64_t> args = {}) {
  return int32_t(uint32_t(CallGuest(ctx, base, address, args)));
}
[[gnu::always_inline]] inline uint8_t CallGuestU8(PPCContext& ctx, uint8_t* base, uint32_t address,
                                                  std::initializer_list<uint64_t> args = {}) {
  return uint8_t(CallGuest(ctx, base, address, args));
}
[[gnu::always_inline]] inline bool CallGuestBool(PPCContext& ctx, uint8_t* base, uint32_t address,
                                                 std::initializer_list<uint64_t> args = {}) {
  return uint32_t(CallGuest(ctx, base, address, args)) != 0;
}

// Runs the function that the hook standing at the address replaced (its translated body or
// stand-in), never the hook itself. A wrapping hook passes its own registered address.
inline void CallReplaced(PPCContext& ctx, uint8_t* /*base*/, uint32_t address) {
  runtime::CurrentDispatcher()->CallReplaced(ctx, address);
}

// Virtual call: the object's vtable word at +0, the slot's function at vtable + 4 * slot. r3 is the
// object, r4 onwards are set from the arguments (none: the caller's registers stay); returns r3.
inline uint64_t CallVirtual(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t slot,
                            std::initializer_list<uint64_t> args = {}) {
  assert(args.size() <= 7 && "arguments past r10 go on the guest stack");
  const uint32_t vtable = Load32(base, object);
  const uint32_t fn = Load32(base, vtable + 4 * slot);
  ctx.r3 = object;
  detail::SetArgumentRegisters(ctx, 4, args);
  runtime::CurrentDispatcher()->Call(ctx, fn, base);
  return ctx.r3;
}

// A function that its own module calls directly, without the dispatcher's look-up and indirect call,
// for as long as its address still leads to it.
struct OwnFunction {
  uint32_t address;
  runtime::GuestFunction function;
};

namespace detail {
// The stamps under which a list was last found standing and last found not standing (0, which no
// dispatcher's stamp is, until it is first looked at). The current dispatcher's stamp equal to one of
// them gives that answer for exactly the entries in force, since every change of an entry moves the
// stamp to a value no dispatcher had before; equal to neither sends the caller to look again. The words
// are shared by every thread: a thread that looks writes the stamp it looked under beside its answer,
// so a word is never wrong, at worst older. Hidden, so that a module reaches its words without a table
// load; a shared library keeps its own pair, which answers as well.
template <const auto& kFunctions>
struct [[gnu::visibility("hidden")]] OwnFunctionsFindings {
  static constinit inline std::atomic<uint64_t> stand_at{0};
  static constinit inline std::atomic<uint64_t> moved_at{0};
};
// Looks at every entry again and files the answer; out of line, off the common path.
[[gnu::noinline]] inline bool FindOwnFunctions(const runtime::FunctionDispatcher& dispatcher, const OwnFunction* first,
                                               size_t count, std::atomic<uint64_t>& stand_at,
                                               std::atomic<uint64_t>& moved_at) {
  // The stamp is read first: an entry changed during the look-ups moves it again.
  const uint64_t stamp = dispatcher.stamp();
  bool stand = true;
  for (size_t i = 0; i < count && stand; ++i) stand = dispatcher.Lookup(first[i].address) == first[i].function;
  (stand ? stand_at : moved_at).store(stamp, std::memory_order_relaxed);
  return stand;
}
}  // namespace detail

// True while every address of the list leads to its own function in the current dispatcher, so that
// the module may run those bodies directly with the same registers. A hook or a test's fake at any of
// them moves the dispatcher's stamp, and the next call asks the dispatcher again, on every thread.
// Cheap enough to ask before every direct call: while they stand, the dispatcher's stamp is compared
// with one word.
template <const auto& kFunctions>
[[gnu::always_inline]] inline bool OwnFunctionsStand() {
  using Findings = detail::OwnFunctionsFindings<kFunctions>;
  const runtime::FunctionDispatcher& dispatcher = *runtime::CurrentDispatcher();
  const uint64_t stamp = dispatcher.stamp();
  if (stamp == Findings::stand_at.load(std::memory_order_relaxed)) [[likely]] return true;
  if (stamp == Findings::moved_at.load(std::memory_order_relaxed)) return false;
  return detail::FindOwnFunctions(dispatcher, std::data(kFunctions), std::size(kFunctions), Findings::stand_at,
                                  Findings::moved_at);
}

// True when the list was last found standing under the current stamp, without looking again: for a
// path too short to afford the call a look would take, which leaves the rest to a path that asks
// OwnFunctionsStand.
template <const auto& kFunctions>
[[gnu::always_inline]] inline bool OwnFunctionsStood() {
  return runtime::CurrentDispatcher()->stamp() ==
         detail::OwnFunctionsFindings<kFunctions>::stand_at.load(std::memory_order_relaxed);
}

// A frame on the guest stack for records a function keeps there: moves r1 down by the rounded size
// and restores it on destruction. Its lowest bytes are the frame's link area (the back chain at +0) and
// the argument area a callee homes its eight register arguments into (+16 to +80, as a variadic
// callee does); the records lie above both, so no call made from the frame overwrites them.
class GuestStackFrame {
 public:
  static constexpr uint32_t kLinkArea = 16;
  static constexpr uint32_t kArgumentArea = 64;

  GuestStackFrame(PPCContext& ctx, uint8_t* base, uint32_t size)
      : ctx_(ctx), saved_r1_(ctx.r1) {
    const uint32_t bytes = (size + kLinkArea + kArgumentArea + 15) & ~15u;
    ctx.r1 = uint32_t(saved_r1_) - bytes;
    Store32(base, uint32_t(ctx.r1), uint32_t(saved_r1_));  // back chain
  }
  ~GuestStackFrame() { ctx_.r1 = saved_r1_; }
  GuestStackFrame(const GuestStackFrame&) = delete;
  GuestStackFrame& operator=(const GuestStackFrame&) = delete;
  // Guest address of the frame's records at the given offset (past the link and argument areas).
  uint32_t Local(uint32_t offset = 0) const { return uint32_t(ctx_.r1) + kLinkArea + kArgumentArea + offset; }

 private:
  PPCContext& ctx_;
  uint64_t saved_r1_;
};

// Calls with more than eight integer arguments, in the console's convention: the first eight in r3-r10,
// argument k (0-based, k >= 8) as a doubleword in the caller's argument area at r1 + 16 + 8k, so
// a 32-bit argument's value is the low word at r1 + 20 + 8k (the ninth at r1 + 0x54). The call lays a
// frame of its own below r1 for them and restores r1 afterwards; returns r3.
inline uint64_t CallGuestWithStack(PPCContext& ctx, uint8_t* base, uint32_t address,
                                   std::initializer_list<uint64_t> args) {
  const uint64_t saved_r1 = ctx.r1;
  const uint32_t count = uint32_t(args.size());
  const uint32_t bytes = (GuestStackFrame::kLinkArea + 8 * (count > 8 ? count : 8) + 15) & ~15u;
  ctx.r1 = uint32_t(saved_r1) - bytes;
  Store32(base, uint32_t(ctx.r1), uint32_t(saved_r1));  // back chain
  const uint64_t* a = args.begin();
  for (uint32_t k = 8; k < count; ++k) Store64(base, uint32_t(ctx.r1) + GuestStackFrame::kLinkArea + 8 * k, a[k]);
  detail::SetArgumentRegisters(ctx, 3, {count > 0 ? a[0] : 0, count > 1 ? a[1] : 0, count > 2 ? a[2] : 0,
                                        count > 3 ? a[3] : 0, count > 4 ? a[4] : 0, count > 5 ? a[5] : 0,
                                        count > 6 ? a[6] : 0, count > 7 ? a[7] : 0});
  runtime::CurrentDispatcher()->Call(ctx, address, base);
  ctx.r1 = saved_r1;
  return ctx.r3;
}

// Where argument k (k >= 8) lies relative to r1: the low word of its doubleword in the argument area
// (a float argument takes the whole doubleword, 4 bytes lower).
constexpr uint32_t GuestArgumentOffset(uint32_t k) { return GuestStackFrame::kLinkArea + 8 * k + 4; }

// A callee's argument k (0-based): r3-r10 for the first eight, else the low word of its doubleword in
// the caller's argument area, read relative to r1 as it stood at entry.
inline uint32_t GuestArgument(const PPCContext& ctx, const uint8_t* base, uint32_t k) {
  if (k < 8) return uint32_t(ctx.gpr(3 + k));
  return Load32(base, uint32_t(ctx.r1) + GuestArgumentOffset(k));
}

}  // namespace rex
