#pragma once
// Helpers shared by the memory module's files: argument registers, heap names, the start-up failure
// of a heap that cannot be built, and a heap record's fields and list links through one host pointer.

#include <fmt/format.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "guest/containers.h"
#include "rex/guest_access.h"
#include "rex/logging.h"
#include "rex/ppc_context.h"

namespace game::top_level::memory_detail {

using rex::Arg;

// The text a heap's name pointer refers to ("" for none).
inline std::string HeapNameText(const uint8_t* base, uint32_t name) {
  return name ? rex::LoadString(base, name, 256) : std::string();
}

// A heap the game cannot do without could not be built: the log says why, and start-up stops.
[[noreturn]] inline void FailHeapStartup(const std::string& text) {
  rex::LogError("core", "{}", text);
  throw std::runtime_error(text);
}

// A heap record's fields (a physical heap's range records and list heads, a general heap's block
// headers and control block) through one host pointer per record: records lie in a control block,
// an arena or a caller's frame, never across the start of the high window, so one window test serves
// all of a record's fields and the compiler keeps the pointer between accesses. They lie below the
// window as a rule (arenas come from physical memory there only for a heap that asks for it), so its
// offset is a test that almost never holds rather than arithmetic on every record reached.
inline const uint8_t* Fields(const uint8_t* base, uint32_t r) {
  if (r >= rex::kHighWindowBase) [[unlikely]] return rex::HostPtr(base, r);
  return base + r;
}
inline uint8_t* Fields(uint8_t* base, uint32_t r) {
  if (r >= rex::kHighWindowBase) [[unlikely]] return rex::HostPtr(base, r);
  return base + r;
}
inline uint32_t Field(const uint8_t* base, uint32_t r, uint32_t offset) {
  return rex::LoadBE32(Fields(base, r) + offset);
}
inline void SetField(uint8_t* base, uint32_t r, uint32_t offset, uint32_t v) {
  rex::StoreBE32(Fields(base, r) + offset, v);
}

// The guest list's link-before and unlink (guest/containers.h), over records' host pointers.
inline void LinkBefore(uint8_t* base, uint32_t position, uint32_t node, guest::ListLinks links) {
  const uint32_t before = Field(base, position, links.prev);
  SetField(base, node, links.next, position);
  SetField(base, node, links.prev, before);
  SetField(base, before, links.next, node);
  SetField(base, position, links.prev, node);
}
inline void Unlink(uint8_t* base, uint32_t node, guest::ListLinks links) {
  const uint32_t after = Field(base, node, links.next), before = Field(base, node, links.prev);
  SetField(base, before, links.next, after);
  SetField(base, after, links.prev, before);
}

}  // namespace game::top_level::memory_detail
