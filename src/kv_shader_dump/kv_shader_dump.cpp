/*
 * Each created shader container is counted, checked for size and readability, hashed and announced
 * to the renderer; with the dump switch on, its bytes also go to a file. Record does all of this
 * in one pass and leaves early as soon as a step does not apply. The counters and renderer links
 * are atomics used without a lock, while the set of dumped hashes and the file work share one
 * mutex. Dump reports the totals from the same state.
 */
#include "kv_shader_dump/kv_shader_dump.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <unordered_set>

#include "kv_guest_mem/kv_guest_mem.h"
#include "rex/env.h"
#include "rex/logging.h"

namespace kv_shader_dump {
namespace {

// Both limits are inclusive, so totals of 64 and of 0x100000 bytes are accepted.
constexpr uint64_t kMinContainer = 64;
constexpr uint64_t kMaxContainer = 0x100000;
constexpr uint32_t kLoggedRejections = 8;

struct State {
  rex::env::OnceSwitch dump_switch;
  std::atomic<uint32_t> vertex_calls{0};
  std::atomic<uint32_t> pixel_calls{0};
  std::atomic<uint32_t> rejected{0};
  std::atomic<uint32_t> unreadable{0};
  std::mutex mutex;  // the dumped set, the first-dump flag, the files and their counters, Dump
  std::unordered_set<uint64_t> dumped;
  bool folder_ready = false;
  uint32_t vertex_files = 0;
  uint32_t pixel_files = 0;
  std::atomic<bool (*)()> enabled{nullptr};
  std::atomic<void (*)(uint64_t, bool)> on_shader_created{nullptr};
};
State& S() {
  // Allocated once and never freed, so it stays usable while other static objects are destroyed at
  // exit.
  static State* s = new State();
  return *s;
}

bool DumpSwitch() {
  return S().dump_switch.On([] { return rex::env::Present("KV_DUMP_SHADERS"); });
}

bool RendererEnabled() {
  // Loaded once, so the null test and the call see the same pointer.
  bool (*enabled)() = S().enabled.load();
  return enabled != nullptr && enabled();
}

}  // namespace

void SetRendererLinks(const RendererLinks& links) {
  S().enabled.store(links.enabled);
  S().on_shader_created.store(links.on_shader_created);
}

uint64_t Record(uint8_t kind, uint32_t ea, uint32_t virtual_size, uint32_t physical_size, const uint8_t* host) {
  State& s = S();
  const bool vertex = kind == kVertexShader;
  (vertex ? s.vertex_calls : s.pixel_calls).fetch_add(1);
  if (host == nullptr) return 0;
  const bool dumping = DumpSwitch();
  if (!dumping && !RendererEnabled()) return 0;
  const char* upper = vertex ? "VS" : "PS";
  // Summed in 64 bits: 0xFFFFFFFF + 0x41 would wrap to 64 in 32 bits and pass the test below.
  const uint64_t total = uint64_t(virtual_size) + physical_size;
  if (total < kMinContainer || total > kMaxContainer) {
    if (s.rejected.fetch_add(1) < kLoggedRejections) {
      rex::LogWarn("core",
                   "shader dump REJECTED {} ea={:08X} virtual={:08X} physical={:08X} -- implausible size, is r3 "
                   "really the container pointer?",
                   upper, ea, virtual_size, physical_size);
    }
    return 0;
  }
  // The sizes come from the guest: hash only a container that lies wholly in readable guest memory.
  if (!kv_guest_mem::GuestRangeAccessible(ea, uint32_t(total))) {
    // fetch_add returns the earlier value, so the first eight are logged and the rest only
    // counted.
    if (s.unreadable.fetch_add(1) < kLoggedRejections) {
      rex::LogWarn("core", "shader dump SKIPPED {} ea={:08X} total={} -- the container is not readable guest memory",
                   upper, ea, total);
    }
    return 0;
  }
  const uint64_t hash = ContainerHash(host, size_t(total));
  // Every creation is announced, repeats included, and before the mutex is taken, so the callback
  // does not run under this lock.
  if (auto announce = s.on_shader_created.load()) announce(hash, vertex);
  if (!dumping) return hash;

  std::lock_guard lock(s.mutex);
  // The hash is marked before the file is opened, so a container whose file could not be opened is
  // not tried again.
  if (!s.dumped.insert(hash).second) return hash;
  if (!s.folder_ready) {
    std::error_code ignored;
    // An existing folder is no error, and a real failure shows when the file cannot be opened.
    std::filesystem::create_directory("shaders", ignored);
    s.folder_ready = true;
    rex::LogWarn("core", "KV_DUMP_SHADERS set -- writing shader containers to ./shaders/");
  }
  char path[64];
  std::snprintf(path, sizeof(path), "shaders/%s_%016llx.bin", vertex ? "vs" : "ps",
                static_cast<unsigned long long>(hash));
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) {
    rex::LogWarn("core", "shader dump: could not open {}", path);
    return hash;
  }
  std::fwrite(host, 1, size_t(total), file);
  std::fclose(file);
  const uint32_t written = vertex ? ++s.vertex_files : ++s.pixel_files;
  rex::LogWarn("core", "shader dump {} #{} ea={:08X} virtual={} physical={} total={} -> {}", upper, written, ea,
               virtual_size, physical_size, total, path);
  return hash;
}

// The unique figures count files written, so they stay 0 while the switch is off, whatever the
// call counts say.
void Dump(const char* tag) {
  State& s = S();
  const bool dumping = DumpSwitch();
  std::lock_guard lock(s.mutex);
  rex::LogWarn("core", "===== shader inventory ({}) =====", tag);
  rex::LogWarn("core", "   CreateVertexShader calls={}  unique={}", s.vertex_calls.load(), s.vertex_files);
  rex::LogWarn("core", "   CreatePixelShader  calls={}  unique={}", s.pixel_calls.load(), s.pixel_files);
  if (!dumping) rex::LogWarn("core", "   (KV_DUMP_SHADERS not set -- counted only, nothing written)");
  if (const uint32_t rejected = s.rejected.load()) {
    rex::LogWarn("core", "   REJECTED {} blobs on implausible size", rejected);
  }
  rex::LogWarn("core", "===== end shader inventory =====");
}

}  // namespace kv_shader_dump

namespace kv_shader_dump::testing {
// The renderer links stay installed, so a caller that sets them once, as the fuzz target does,
// keeps them across resets.
void ResetShaderDump() {
  State& s = S();
  std::lock_guard lock(s.mutex);
  s.dump_switch.Reset();
  s.vertex_calls.store(0);
  s.pixel_calls.store(0);
  s.rejected.store(0);
  s.unreadable.store(0);
  s.dumped.clear();
  s.folder_ready = false;
  s.vertex_files = 0;
  s.pixel_files = 0;
}
}  // namespace kv_shader_dump::testing
