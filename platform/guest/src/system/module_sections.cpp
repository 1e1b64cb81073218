// The running module's handle and its section lookup by name.
#include "guest/module_sections.h"

#include <map>
#include <mutex>
#include <utility>

#include "guest/imports.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "rex/guest_range.h"

namespace guest {
namespace {

constexpr uint32_t kMaxNameLength = 255;

std::mutex& SectionsMutex() {
  static std::mutex m;
  return m;
}
std::map<std::string, std::pair<uint32_t, uint32_t>>& Sections() {
  static std::map<std::string, std::pair<uint32_t, uint32_t>> sections;
  return sections;
}

// (name or 0) -> the running module's handle; a named module other than this one is not loaded.
void XGetModuleHandle(PPCContext& ctx, uint8_t*) {
  ctx.r3 = uint32_t(ctx.r3) == 0 ? kRunningModuleHandle : 0;
}

// (module, name, data out, size out) -> 1 when the running module has the section.
void XGetModuleSection(PPCContext& ctx, uint8_t* base) {
  const uint32_t module = uint32_t(ctx.r3), name = uint32_t(ctx.r4);
  const uint32_t data_out = uint32_t(ctx.r5), size_out = uint32_t(ctx.r6);
  ctx.r3 = 0;
  if (module != kRunningModuleHandle || name == 0 || !rex::GuestRangeAccessible(name, 1)) return;
  const std::string text = rex::LoadString(base, name, kMaxNameLength);
  std::pair<uint32_t, uint32_t> found;
  {
    std::lock_guard lock(SectionsMutex());
    const auto it = Sections().find(text);
    if (it == Sections().end()) return;
    found = it->second;
  }
  if (data_out != 0) rex::Store32(base, data_out, found.first);
  if (size_out != 0) rex::Store32(base, size_out, found.second);
  ctx.r3 = 1;
}

}  // namespace

void RegisterModuleSection(const std::string& name, uint32_t address, uint32_t size) {
  std::lock_guard lock(SectionsMutex());
  Sections()[name] = {address, size};
}

void ForgetModuleSections() {
  std::lock_guard lock(SectionsMutex());
  Sections().clear();
}

REX_GUEST_STANDIN(kXGetModuleHandle, XGetModuleHandle)
REX_GUEST_STANDIN(kXGetModuleSection, XGetModuleSection)

}  // namespace guest
