/*
 * Holds one record per shader hash in a list that the public functions use under a single mutex.
 * SnapshotCode has to come first because it creates the record; RememberObject then adds the
 * object address to it. Check searches the object's leading words for a pointer to bytes that
 * equal the copy, keeps that address, and compares the live words with the copy. With the switch
 * off, all three return before they reach the list.
 */
#include "kv_shader_patchtest/kv_shader_patchtest.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "kv_guest_mem/kv_guest_mem.h"
#include "rex/guest_access.h"
#include "rex/env.h"
#include "rex/logging.h"

namespace kv_shader_patchtest {
namespace {

// The search covers the object's first 128 bytes, offsets 0 to 124.
constexpr uint32_t kSearchWords = 32;
// Only this much has to match for a location to count, so a change further on does not hide the
// microcode from the search.
constexpr uint32_t kCompareBytes = 32;

struct Snapshot {
  uint64_t hash;
  uint8_t kind;
  uint32_t container;
  // 0 until RememberObject has supplied an address.
  uint32_t object = 0;
  // Raw guest bytes, hence big-endian words.
  std::vector<uint8_t> code;
  // Meaningful only once found is true.
  uint32_t located = 0;
  bool found = false;
  bool listed = false;
};

struct State {
  rex::env::OnceSwitch patch_switch;
  std::mutex mutex;
  std::vector<Snapshot> snapshots;
  uint32_t checks = 0;
};
// Never deleted, so a call made during program exit still finds a live mutex and list.
State& S() {
  static State* s = new State();
  return *s;
}

bool PatchSwitch() {
  return S().patch_switch.On([] { return rex::env::Present("KV_PATCHTEST"); });
}

const char* KindText(uint8_t kind) { return kind != 0 ? "VS" : "PS"; }

// Candidate microcode pointers lie in the physical windows or in the image (and a little past it).
constexpr uint32_t kCandidateImageFirst = 0x82000000u;
constexpr uint32_t kCandidateImageLast = 0x834FFFFFu;
bool Candidate(uint32_t address) {
  // For example, 0xA0001010 passes, while 0x90000000 lies between the two ranges and is refused.
  return (address >= 0xA0000000u && address <= 0xCFFFFFFFu) ||
         (address >= kCandidateImageFirst && address <= kCandidateImageLast);
}

// The accessor vouches for 4 bytes only: every longer read is confirmed over its whole length.
const uint8_t* Readable(GuestWordAccessor accessor, uint8_t* base, uint32_t address, uint32_t length) {
  if (accessor(address, base) == nullptr) return nullptr;
  return length <= 4 ? accessor(address, base) : kv_guest_mem::GuestPointer(base, address, length);
}

void Locate(Snapshot& r, GuestWordAccessor accessor, uint8_t* base) {
  const uint32_t length = std::min<uint32_t>(uint32_t(r.code.size()), kCompareBytes);
  for (uint32_t i = 0; i < kSearchWords; ++i) {
    const uint32_t word_address = r.object + 4 * i;
    // Tested word by word, because the object may end close to unreadable memory.
    if (!kv_guest_mem::GuestRangeAccessible(word_address, 4)) continue;
    const uint32_t candidate = rex::Load32(base, word_address);
    if (!Candidate(candidate)) continue;
    const uint8_t* at = Readable(accessor, base, candidate, std::max(length, 1u));
    if (at == nullptr || std::memcmp(at, r.code.data(), length) != 0) continue;
    r.located = candidate;
    r.found = true;
    rex::LogWarn("core", "   {} {:016X}: microcode located at {:08X} (object+{})", KindText(r.kind), r.hash, candidate,
                 4 * i);
    return;
  }
}

}  // namespace

void SnapshotCode(uint64_t hash, uint8_t kind, uint32_t container, uint32_t virtual_size, uint32_t physical_size,
                  const uint8_t* host) {
  if (physical_size == 0 || host == nullptr || !PatchSwitch()) return;
  State& s = S();
  std::lock_guard lock(s.mutex);
  for (const Snapshot& r : s.snapshots) {
    // The first copy stays: it is the state that later checks compare with.
    if (r.hash == hash) return;
  }
  // The sizes come from the guest: copy only microcode that lies wholly in readable guest memory.
  const uint64_t end = uint64_t(container) + virtual_size + physical_size;
  // The sum is made in 64 bits: 0xFFFFFF00 + 0x100 + 0x100 gives 0x100000100 and is refused,
  // before the 32-bit sum beside it could wrap to 0.
  if (end > 0x100000000ull || !kv_guest_mem::GuestRangeAccessible(container + virtual_size, physical_size)) {
    rex::LogWarn("core", "patchtest: {} {:016X} microcode at {:08X}+{} ({} bytes) is not readable guest memory",
                 KindText(kind), hash, container, virtual_size, physical_size);
    return;
  }
  Snapshot r;
  r.hash = hash;
  r.kind = kind;
  r.container = container;
  r.code.assign(host + virtual_size, host + virtual_size + physical_size);
  s.snapshots.push_back(std::move(r));
}

void RememberObject(uint64_t hash, uint32_t object) {
  if (!PatchSwitch()) return;
  State& s = S();
  std::lock_guard lock(s.mutex);
  for (Snapshot& r : s.snapshots) {
    if (r.hash != hash) continue;
    // A later call replaces the address, but that matters only until the microcode is found, since
    // the search then stops.
    r.object = object;
    rex::LogWarn("core", "patchtest: {} {:016X} container@{:08X} object@{:08X} code {} bytes", KindText(r.kind), r.hash,
                 r.container, r.object, r.code.size());
    return;
  }
}

void Check(const char* tag, GuestWordAccessor accessor, uint8_t* base) {
  if (!PatchSwitch()) return;
  State& s = S();
  std::lock_guard lock(s.mutex);
  ++s.checks;
  rex::LogWarn("core", "===== patchtest ({}) check #{} over {} snapshots =====", tag, s.checks, s.snapshots.size());
  for (Snapshot& r : s.snapshots) {
    const char* kind = KindText(r.kind);
    // A record that could not be located is tried again at each check.
    if (!r.found) {
      if (r.object == 0 || accessor(r.object, base) == nullptr) {
        rex::LogWarn("core", "   {} {:016X}: no shader object address", kind, r.hash);
        continue;
      }
      Locate(r, accessor, base);
      if (!r.found) {
        rex::LogWarn("core", "   {} {:016X}: microcode NOT found via object@{:08X} -- no leading pointer matches the captured code",
                     kind, r.hash, r.object);
        continue;
      }
    }
    // Bytes that do not fill a word are left out: a 3-byte copy gives 0 words and is reported as
    // unchanged.
    const uint32_t words = uint32_t(r.code.size() / 4);
    const uint8_t* now = Readable(accessor, base, r.located, std::max(words * 4, 4u));
    if (now == nullptr) continue;
    std::vector<uint32_t> changed;
    for (uint32_t i = 0; i < words; ++i) {
      if (rex::LoadBE32(r.code.data() + 4 * i) != rex::LoadBE32(now + 4 * i)) changed.push_back(i);
    }
    if (changed.empty()) {
      rex::LogWarn("core", "   {} {:016X} @{:08X}: UNCHANGED ({} dwords) -- NOT patched", kind, r.hash, r.located, words);
      continue;
    }
    rex::LogWarn("core", "   {} {:016X} @{:08X}: {} of {} dwords CHANGED -- PATCHED", kind, r.hash, r.located,
                 changed.size(), words);
    // The summary above is logged at each check, the word list only at the first one that sees a
    // change.
    if (r.listed) continue;
    r.listed = true;
    for (uint32_t i : changed) {
      rex::LogWarn("core", "      dword {:<4} {:08X} -> {:08X}   [insn {:<3} word {}]", i, rex::LoadBE32(r.code.data() + 4 * i),
                   rex::LoadBE32(now + 4 * i), i / 3, i % 3);
    }
  }
  rex::LogWarn("core", "===== end patchtest =====");
}

}  // namespace kv_shader_patchtest

namespace kv_shader_patchtest::testing {
void ResetPatchTest() {
  State& s = S();
  std::lock_guard lock(s.mutex);
  s.patch_switch.Reset();
  s.snapshots.clear();
  s.checks = 0;
}
}  // namespace kv_shader_patchtest::testing
