#include "rex/function_table.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "rex/dispatcher.h"
#include "rex/logging.h"

namespace rex::runtime {
namespace {

std::vector<FunctionRecord>& Records() {
  static auto* r = new std::vector<FunctionRecord>();
  return *r;
}
std::multimap<std::string, ImageDataLayer>& Layers() {
  static auto* l = new std::multimap<std::string, ImageDataLayer>();
  return *l;
}
}  // namespace

std::atomic<FunctionDispatcher*> g_current_dispatcher{nullptr};

namespace {
// Stamps are unique across the process's dispatchers, so a stamp names one dispatcher's contents.
uint64_t NextStamp() {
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
  const uint64_t base = std::min<uint64_t>(code_base & ~3u, memory::kCodeBase);
  const uint64_t end = std::max<uint64_t>(uint64_t(code_base & ~3u) + code_size, uint64_t(memory::kCodeBase) + memory::kCodeSize);
  return {uint32_t(base), uint32_t(std::min<uint64_t>(end - base, 0xFFFFFFFCu))};
}

// The entries of every window block that has no function yet: never written.
const GuestFunction kNoWindowFunctions[0x10000 / 4] = {};

}  // namespace

FunctionDispatcher::FunctionDispatcher(memory::Memory* memory, uint32_t code_base, uint32_t code_size)
    : memory_(memory),
      table_base_(TableRange(code_base, code_size).first),
      table_size_(TableRange(code_base, code_size).second),
      code_table_(table_size_ / 4 + 1),
      code_entries_(reinterpret_cast<uintptr_t>(code_table_.data()) - uintptr_t(table_base_ >> 2) * sizeof(GuestFunction)),
      stamp_(NextStamp()) {
  window_.fill(kNoWindowFunctions);
}

bool FunctionDispatcher::Install(std::span<const FunctionRecord> records) {
  const Restamp restamp{stamp_};
  bool ok = true;
  for (const FunctionRecord& r : records) {
    auto it = names_.find(r.address);
    if (it != names_.end()) {
      const FunctionKind existing = it->second.second;
      if (existing == r.kind) {
        if (Lookup(r.address) != r.function) {
          LogError("core", "two functions registered at {:08X}: {} and {}; keeping {}", r.address,
                   it->second.first, r.name, it->second.first);
          ok = false;
        }
        continue;
      }
      // The best-ranked of the entries below the standing one is the function it replaced.
      const FunctionKind lower = existing > r.kind ? r.kind : existing;
      GuestFunction lower_fn = existing > r.kind ? r.function : Lookup(r.address);
      auto rep = replaced_.find(r.address);
      if (rep == replaced_.end() || rep->second.second < lower) {
        replaced_[r.address] = {lower_fn, lower};
      }
      if (existing > r.kind) continue;  // a hook or the translated body already stands here
    }
    SetFunction(r.address, r.function);
    names_[r.address] = {r.name, r.kind};
  }
  return ok;
}

GuestFunction FunctionDispatcher::SetFunction(uint32_t address, GuestFunction function) {
  const Restamp restamp{stamp_};
  const uint32_t off = address - table_base_;
  const uint32_t woff = address - kWindowBase;
  GuestFunction previous;
  if (woff < kWindowSize && (woff & 3) == 0) {
    std::unique_ptr<GuestFunction[]>& block = window_blocks_[woff >> 16];
    if (!block) {
      if (!function) return nullptr;
      block = std::make_unique<GuestFunction[]>(kWindowBlockEntries);  // zeroed: no function
      window_[woff >> 16] = block.get();
    }
    previous = block[(woff & 0xFFFF) >> 2];
    block[(woff & 0xFFFF) >> 2] = function;
  } else if (off < table_size_ && (off & 3) == 0) {
    previous = code_table_[off >> 2];
    code_table_[off >> 2] = function;
  } else {
    auto it = other_.find(address);
    previous = it == other_.end() ? nullptr : it->second;
    if (function) {
      other_[address] = function;
    } else if (it != other_.end()) {
      other_.erase(it);
    }
  }
  return previous;
}

GuestFunction FunctionDispatcher::SetReplaced(uint32_t address, GuestFunction function) {
  const Restamp restamp{stamp_};
  auto it = replaced_.find(address);
  GuestFunction previous = it == replaced_.end() ? nullptr : it->second.first;
  if (function) {
    replaced_[address] = {function, it == replaced_.end() ? FunctionKind::kStandIn : it->second.second};
  } else if (it != replaced_.end()) {
    replaced_.erase(it);
  }
  return previous;
}

GuestFunction FunctionDispatcher::LookupElsewhere(uint32_t address) const {
  auto it = other_.find(address);
  return it == other_.end() ? nullptr : it->second;
}

const char* FunctionDispatcher::NameOf(uint32_t address) const {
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
