#pragma once
// The run time's dynamic cast, keyed on the object's vtable: each guest class with a vtable is
// registered with the type descriptors it is an instance of, most derived first.

#include <cstdint>
#include <initializer_list>

namespace guest {

// Type descriptors and vtables of the identifier-object classes.
constexpr uint32_t kIdObjectBaseType = 0x825003ACu;
constexpr uint32_t kIdObjectType = 0x825003C8u;
constexpr uint32_t kIdObjectBaseVtable = 0x82000994u;
constexpr uint32_t kIdObjectVtable = 0x820009CCu;
constexpr uint32_t kIdObjectCollectorVtable = 0x82000A8Cu;

// Registers (or replaces) the types of a vtable. Thread-safe.
void RegisterGuestClass(uint32_t vtable, std::initializer_list<uint32_t> types);
// The object when its class (by the vtable at +0) is an instance of both the source and the target
// type, else 0 (also for a null object or an unregistered vtable).
uint32_t DynamicCast(const uint8_t* base, uint32_t object, uint32_t source_type, uint32_t target_type);

}  // namespace guest
