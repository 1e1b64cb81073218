#include "guest/rtti.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "guest/exceptions.h"
#include "guest/imports.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace guest {
namespace {

struct ClassTable {
  std::mutex mutex;
  std::unordered_map<uint32_t, std::vector<uint32_t>> types;
  ClassTable() {
    types[kIdObjectBaseVtable] = {kIdObjectBaseType};
    types[kIdObjectVtable] = {kIdObjectType, kIdObjectBaseType};
    // The collector derives from IdObject and shares its type information.
    types[kIdObjectCollectorVtable] = {kIdObjectType, kIdObjectBaseType};
  }
};
ClassTable& Classes() {
  static ClassTable* table = new ClassTable();
  return *table;
}

// r3 object, r4 offset of the vtable pointer (0 here), r5 source type, r6 target type, r7 nonzero
// for the reference form, which raises the bad-cast error instead of answering 0.
void GuestDynamicCast(PPCContext& ctx, uint8_t* base) {
  const uint32_t result = DynamicCast(base, uint32_t(ctx.r3), uint32_t(ctx.r5), uint32_t(ctx.r6));
  if (!result && (ctx.r7 & 0xFF) && uint32_t(ctx.r3)) {
    throw GuestThrow(0, 0, 0, "GuestBadCast", "bad dynamic cast");
  }
  ctx.r3 = result;
}

}  // namespace

void RegisterGuestClass(uint32_t vtable, std::initializer_list<uint32_t> types) {
  ClassTable& t = Classes();
  std::lock_guard lock(t.mutex);
  t.types[vtable] = std::vector<uint32_t>(types);
}

uint32_t DynamicCast(const uint8_t* base, uint32_t object, uint32_t source_type, uint32_t target_type) {
  if (!object) return 0;
  const uint32_t vtable = rex::Load32(base, object);
  ClassTable& t = Classes();
  std::lock_guard lock(t.mutex);
  auto it = t.types.find(vtable);
  if (it == t.types.end()) return 0;
  const auto& types = it->second;
  const bool is_source = std::find(types.begin(), types.end(), source_type) != types.end();
  const bool is_target = std::find(types.begin(), types.end(), target_type) != types.end();
  return is_source && is_target ? object : 0;
}

}  // namespace guest

REX_GUEST_STANDIN(guest::kDynamicCast, guest::GuestDynamicCast)
