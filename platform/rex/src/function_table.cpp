/*
 * Maps guest addresses to host functions and lets the mapping change while other threads look
 * functions up. An address is served by one of three stores: a flat array for the code range,
 * blocks of 64 KiB allocated on demand for a window, and a map for the rest. Writers take mutex_,
 * change array and window entries in place, collect map changes in a Pending and make them visible
 * with Publish. Superseded maps are kept, so a reader without the lock never holds a freed one,
 * and each change ends with a new stamp.
 */
#include "rex/function_table.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "rex/dispatcher.h"
#include "rex/logging.h"

namespace rex::runtime {
namespace {

// Created on first use and never freed, so registration from static initialisers works in whatever
// order they run.
std::vector<FunctionRecord>& Records() {
  static auto* r = new std::vector<FunctionRecord>();
  return *r;
}
// Ordered by name, which fixes the order of laying whatever the order of registration; where two
// layers write the same byte, the later name wins.
std::multimap<std::string, ImageDataLayer>& Layers() {
  static auto* l = new std::multimap<std::string, ImageDataLayer>();
  return *l;
}
}  // namespace

std::atomic<FunctionDispatcher*> g_current_dispatcher{nullptr};

namespace {
// Stamps are unique across the process's dispatchers, so a stamp names one dispatcher's contents.
uint64_t NextStamp() {
  // Relaxed order is enough, since only uniqueness matters here; Restamp's release store does the
  // publishing.
  static std::atomic<uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}
// Restamps a dispatcher once a change is complete, so a reader that sees the new stamp sees the change.
struct Restamp {
  std::atomic<uint64_t>& stamp;
  ~Restamp() { stamp.store(NextStamp(), std::memory_order_release); }
};
}  // namespace

void RegisterFunction(const FunctionRecord& record) { Records().push_back(record); }
const std::vector<FunctionRecord>& RegisteredFunctions() { return Records(); }

void RegisterImageDataLayer(const char* name, ImageDataLayer layer) { Layers().emplace(name, layer); }
void LayRegisteredImageData(uint8_t* base) {
  for (auto& [name, layer] : Layers()) layer(base);
}

UnknownGuestFunction::UnknownGuestFunction(uint32_t address)
    : std::runtime_error(fmt::format("guest call to {:08X}, where no function is registered", address)),
      address_(address) {}

namespace {

// The smallest range holding both the given code range and the usual one (table base, size).
std::pair<uint32_t, uint32_t> TableRange(uint32_t code_base, uint32_t code_size) {
  // Computed in 64 bits, because a range that ends at the top of the address space has an end of
  // 2^32. The size is then capped at the largest multiple of four that 32 bits hold.
  const uint64_t base = std::min<uint64_t>(code_base & ~3u, memory::kCodeBase);
  const uint64_t end = std::max<uint64_t>(uint64_t(code_base & ~3u) + code_size, uint64_t(memory::kCodeBase) + memory::kCodeSize);
  return {uint32_t(base), uint32_t(std::min<uint64_t>(end - base, 0xFFFFFFFCu))};
}

// The entries of every window block that has no function yet: never written.
constinit const std::atomic<GuestFunction> kNoWindowFunctions[0x10000 / 4] = {};

}  // namespace

FunctionDispatcher::FunctionDispatcher(memory::Memory* memory, uint32_t code_base, uint32_t code_size)
    : memory_(memory),
      table_base_(TableRange(code_base, code_size).first),
      table_size_(TableRange(code_base, code_size).second),
      code_table_(std::make_unique<Entry[]>(table_size_ / 4 + 1)),
      code_entries_(reinterpret_cast<uintptr_t>(code_table_.get()) - uintptr_t(table_base_ >> 2) * sizeof(Entry)),
      stamp_(NextStamp()) {
  // Blocks without functions share one empty array, so a window_ pointer is never null.
  for (auto& block : window_) block.store(kNoWindowFunctions, std::memory_order_relaxed);
  other_versions_.push_back(std::make_unique<const OtherMap>());
  other_.store(other_versions_.back().get(), std::memory_order_release);
  replaced_versions_.push_back(std::make_unique<const ReplacedMap>());
  replaced_.store(replaced_versions_.back().get(), std::memory_order_release);
}

// Copies the published map on the first change and returns the same copy for later ones, so a
// whole Install costs at most one copy of each map.
FunctionDispatcher::OtherMap& FunctionDispatcher::ChangingOther(Pending& pending) const {
  if (!pending.other) pending.other = std::make_unique<OtherMap>(*other_.load(std::memory_order_relaxed));
  return *pending.other;
}

FunctionDispatcher::ReplacedMap& FunctionDispatcher::ChangingReplaced(Pending& pending) const {
  if (!pending.replaced) pending.replaced = std::make_unique<ReplacedMap>(*replaced_.load(std::memory_order_relaxed));
  return *pending.replaced;
}

void FunctionDispatcher::Publish(Pending& pending) {
  if (pending.other) {
    // The vector owns every version, as a reader may still be searching the one that other_
    // pointed to before.
    other_versions_.push_back(std::move(pending.other));
    other_.store(other_versions_.back().get(), std::memory_order_release);
  }
  if (pending.replaced) {
    replaced_versions_.push_back(std::move(pending.replaced));
    replaced_.store(replaced_versions_.back().get(), std::memory_order_release);
  }
}

GuestFunction FunctionDispatcher::LookupLocked(const Pending& pending, uint32_t address) const {
  if (!pending.other) return Lookup(address);
  // Unsigned subtraction: an address below the base wraps to a large offset, so one comparison
  // checks both ends of the range.
  const uint32_t off = address - table_base_;
  const uint32_t woff = address - kWindowBase;
  // Array and window entries are already changed in place, so only the map can have unpublished
  // changes.
  if ((woff < kWindowSize || off < table_size_) && (address & 3) == 0) return Lookup(address);
  auto it = pending.other->find(address);
  return it == pending.other->end() ? nullptr : it->second;
}

// The highest kind stands at an address and the best of the lower ones is kept as replaced. With
// kinds ranked 2, 3, 1 arriving in that order, 3 displaces 2, and 1 then leaves 2 as the replaced
// one. A second, different function of the same kind is refused and makes the result false, but
// the remaining records are still installed.
bool FunctionDispatcher::Install(std::span<const FunctionRecord> records) {
  std::lock_guard lock(mutex_);
  // Declared after the lock, so it is destroyed first: the new stamp is stored after Publish and
  // still under the mutex.
  const Restamp restamp{stamp_};
  Pending pending;
  bool ok = true;
  for (const FunctionRecord& r : records) {
    auto it = names_.find(r.address);
    if (it != names_.end()) {
      const FunctionKind existing = it->second.second;
      if (existing == r.kind) {
        if (LookupLocked(pending, r.address) != r.function) {
          LogError("core", "two functions registered at {:08X}: {} and {}; keeping {}", r.address,
                   it->second.first, r.name, it->second.first);
          ok = false;
        }
        continue;
      }
      // The best-ranked of the entries below the standing one is the function it replaced.
      const FunctionKind lower = existing > r.kind ? r.kind : existing;
      // The standing function has to be read here, before SetFunctionLocked overwrites its entry.
      GuestFunction lower_fn = existing > r.kind ? r.function : LookupLocked(pending, r.address);
      const ReplacedMap& replaced = Replaced(pending);
      auto rep = replaced.find(r.address);
      if (rep == replaced.end() || rep->second.second < lower) {
        ChangingReplaced(pending)[r.address] = {lower_fn, lower};
      }
      if (existing > r.kind) continue;  // a hook or the translated body already stands here
    }
    SetFunctionLocked(pending, r.address, r.function);
    names_[r.address] = {r.name, r.kind};
  }
  Publish(pending);
  return ok;
}

// Changes the function alone; the name and kind that Install recorded for the address stay.
GuestFunction FunctionDispatcher::SetFunction(uint32_t address, GuestFunction function) {
  std::lock_guard lock(mutex_);
  const Restamp restamp{stamp_};
  Pending pending;
  const GuestFunction previous = SetFunctionLocked(pending, address, function);
  Publish(pending);
  return previous;
}

GuestFunction FunctionDispatcher::SetFunctionLocked(Pending& pending, uint32_t address, GuestFunction function) {
  const uint32_t off = address - table_base_;
  const uint32_t woff = address - kWindowBase;
  if (woff < kWindowSize && (woff & 3) == 0) {
    // Offset 0x12344 falls in block 1, at entry 0x2344 >> 2 = 0x8D1.
    std::unique_ptr<Entry[]>& block = window_blocks_[woff >> 16];
    if (!block) {
      if (!function) return nullptr;
      block = std::make_unique<Entry[]>(kWindowBlockEntries);  // zeroed: no function
      // The entry is filled before the release store below, so a reader that acquires the new
      // block finds the function in it.
      block[(woff & 0xFFFF) >> 2].store(function, std::memory_order_relaxed);
      window_[woff >> 16].store(block.get(), std::memory_order_release);
      return nullptr;
    }
    return block[(woff & 0xFFFF) >> 2].exchange(function, std::memory_order_acq_rel);
  }
  if (off < table_size_ && (off & 3) == 0) return code_table_[off >> 2].exchange(function, std::memory_order_acq_rel);
  // Reached by addresses outside both ranges and by those not aligned to four.
  const OtherMap& current = pending.other ? *pending.other : *other_.load(std::memory_order_relaxed);
  auto it = current.find(address);
  const GuestFunction previous = it == current.end() ? nullptr : it->second;
  if (function) {
    ChangingOther(pending)[address] = function;
  } else if (it != current.end()) {
    // No function is stored as a missing key, never as a null value.
    ChangingOther(pending).erase(address);
  }
  return previous;
}

GuestFunction FunctionDispatcher::SetReplaced(uint32_t address, GuestFunction function) {
  std::lock_guard lock(mutex_);
  const Restamp restamp{stamp_};
  Pending pending;
  const ReplacedMap& current = Replaced(pending);
  auto it = current.find(address);
  const GuestFunction previous = it == current.end() ? nullptr : it->second.first;
  const FunctionKind kind = it == current.end() ? FunctionKind::kStandIn : it->second.second;
  if (function) {
    ChangingReplaced(pending)[address] = {function, kind};
  } else if (it != current.end()) {
    ChangingReplaced(pending).erase(address);
  }
  Publish(pending);
  return previous;
}

GuestFunction FunctionDispatcher::LookupElsewhere(uint32_t address) const {
  // Pairs with the release store in Publish, so the map is seen complete without taking the mutex.
  const OtherMap& other = *other_.load(std::memory_order_acquire);
  auto it = other.find(address);
  return it == other.end() ? nullptr : it->second;
}

// Needs the lock because names_ is changed in place. The returned text is used after the lock is
// gone, so registered names must outlive it.
const char* FunctionDispatcher::NameOf(uint32_t address) const {
  std::lock_guard lock(mutex_);
  auto it = names_.find(address);
  return it == names_.end() ? nullptr : it->second.first;
}

void FunctionDispatcher::ThrowUnknown(uint32_t address) {
  LogError("cpu", "guest call to {:08X}, where no function is registered", address);
  throw UnknownGuestFunction(address);
}

void SetCurrentDispatcher(FunctionDispatcher* dispatcher) {
  g_current_dispatcher.store(dispatcher, std::memory_order_release);
}

}  // namespace rex::runtime
