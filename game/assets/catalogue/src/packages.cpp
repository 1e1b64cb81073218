// Asset packages: request, poll and release of one package file through the resource manager, the
// copy of its data into a block of its own and the relocation of that copy.
#include <cstdint>
#include <string>

#include "game/assets/addresses.h"
#include "game/assets/catalogue_records.h"
#include "game/resources/addresses.h"
#include "game/top_level/heap_addresses.h"
#include "guest/containers.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "rex/logging.h"

namespace game::assets {
namespace {

using rex::CallGuest;
using rex::CallVirtual;
using rex::Load32;
using rex::Load8;
using rex::Store32;
using rex::Store8;

// The result may be 0, since nothing here requires a package to have a descriptor; callers test it
// before they add a field offset to it.
uint32_t Descriptor(const uint8_t* base, uint32_t p) { return Load32(base, p + package::kDescriptor); }

std::string FileName(PPCContext& ctx, uint8_t* base, uint32_t p) {
  const uint32_t d = Descriptor(base, p);
  return d == 0 ? std::string("?") : guest::GuestString(ctx, base, d + descriptor::kFileName).Get();
}

// Gives the data block and the handle back; the package is unloaded.
void FreePackage(PPCContext& ctx, uint8_t* base, uint32_t p) {
  // The block is 0 until a poll has copied the file, and again after a refused relocation, so an
  // unload or release before then frees only the handle.
  const uint32_t block = Load32(base, p + package::kData);
  if (block != 0) CallGuest(ctx, base, tl::kHeapFree, {uint32_t(package::kDataHeap), block});
  // Cleared so that a second unload finds no block and cannot free this one twice.
  Store32(base, p + package::kData, 0);
  CallGuest(ctx, base, res::kResourceReleaseEx, {p + package::kHandle, 1});
  Store8(base, p + package::kLoaded, 0);
}

// (package, flags)
void AssetPackageDestruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t p = uint32_t(ctx.r3), flags = uint32_t(ctx.r4);
  // The object gets this class's own vtable back before the rest of the teardown.
  Store32(base, p + package::kVtable, addr::kAssetPackageVtable);
  CallGuest(ctx, base, res::kResourceRelease, {p + package::kHandle});
  // Only bit 0 of the flags matters: 1 or 3 frees the object's memory, 0 or 2 leaves it to the
  // caller. The address is returned in both cases.
  if ((flags & 1) != 0) CallGuest(ctx, base, tl::kOperatorDelete, {p});
  ctx.r3 = p;
}

// (package, descriptor)
void AssetPackageInit(PPCContext& ctx, uint8_t* base) {
  const uint32_t p = uint32_t(ctx.r3);
  Store32(base, p + package::kDescriptor, uint32_t(ctx.r4));
  Store32(base, p + package::kData, 0);
  Store8(base, p + package::kLoaded, 0);
  Store32(base, p + package::kRequests, 0);
}

// Drops the package whatever its request count is: with three requests open, one call frees the
// data and sets the count to 0. AssetPackageRelease is the counted way.
void AssetPackageUnload(PPCContext& ctx, uint8_t* base) {
  const uint32_t p = uint32_t(ctx.r3);
  FreePackage(ctx, base, p);
  Store32(base, p + package::kRequests, 0);
}

// Only the first request starts a load; later ones just raise the count. The load is finished by
// AssetPackagePoll, which has to be called until it returns 0.
void AssetPackageRequest(PPCContext& ctx, uint8_t* base) {
  const uint32_t p = uint32_t(ctx.r3);
  const int32_t count = int32_t(Load32(base, p + package::kRequests));
  if (count > 0) {
    Store32(base, p + package::kRequests, uint32_t(count + 1));
    return;
  }
  const uint32_t d = Descriptor(base, p);
  // A package without a descriptor or without items has nothing to load. It is still counted as
  // requested below, so its release stays balanced.
  if (d != 0 && guest::GuestVector(ctx, base, d + descriptor::kItems, item_entry::kSize).size() != 0) {
    const std::string name = rex::LoadString(base, addr::kAssetPackagePrefix) +
                             guest::GuestString(ctx, base, d + descriptor::kFileName).Get();
    // The path string lives in a guest stack frame because the resource manager takes a guest
    // address; it is released once the call has returned.
    rex::GuestStackFrame frame(ctx, base, guest::GuestString::kFieldSize);
    guest::GuestString text(ctx, base, frame.Local());
    text.Construct();
    text.Assign(name);
    CallGuest(ctx, base, res::kResourceLoadStart,
              {p + package::kHandle, text.data(), addr::kAssetMemberName, uint32_t(package::kDataHeap), 1});
    text.Release();
    Store8(base, p + package::kLoaded, 0);
  }
  Store32(base, p + package::kRequests, 1);
}

// (package) -> 1 while the load runs, 0 once it is over: loaded, or failed and left unloaded.
void AssetPackagePoll(PPCContext& ctx, uint8_t* base) {
  const uint32_t p = uint32_t(ctx.r3);
  const uint32_t h = p + package::kHandle;
  ctx.r3 = 0;
  // A finished package answers at once, so repeated polls never make a second copy.
  if (Load8(base, p + package::kLoaded) != 0) return;
  if (CallGuest(ctx, base, res::kResourceIsBusy, {h}) != 0) {
    // A failed load still reports busy, so failure is asked for inside the busy branch.
    if (CallGuest(ctx, base, res::kResourceHasFailed, {h}) == 0) {
      ctx.r3 = 1;
      return;
    }
    // The manager cannot deliver the member: waiting longer would wait for ever.
    rex::LogError("core", "assets: package {}: the resource manager could not load it", FileName(ctx, base, p));
    CallGuest(ctx, base, res::kResourceReleaseEx, {h, 1});
    ctx.r3 = 0;
    return;
  }
  // Nothing was loaded (never requested, no items, or the load was not started): nothing to copy.
  const uint32_t source = uint32_t(CallGuest(ctx, base, res::kResourceGetData, {h}));
  if (source == 0) {
    ctx.r3 = 0;
    return;
  }
  const uint32_t size = uint32_t(CallGuest(ctx, base, res::kResourceGetSize, {h}));
  const uint32_t d = Descriptor(base, p);
  const uint32_t label = d == 0 ? 0 : guest::GuestString(ctx, base, d + descriptor::kLabel).data();
  const uint32_t block = uint32_t(CallGuest(ctx, base, tl::kHeapAlloc, {uint32_t(package::kDataHeap), size, label, 0}));
  // Returning 1 keeps the caller polling, and the handle is not released, so the source is still
  // there for the next try. The noted byte limits the error to one per run of failures.
  if (block == 0) {
    // The loaded file stays in the handle; a later poll tries again.
    if (Load8(base, p + package::kAllocationFailureNoted) == 0) {
      rex::LogError("core", "assets: package {}: no block of {} bytes in heap 6; retrying", FileName(ctx, base, p), size);
      Store8(base, p + package::kAllocationFailureNoted, 1);
    }
    ctx.r3 = 1;
    return;
  }
  Store8(base, p + package::kAllocationFailureNoted, 0);
  Store32(base, p + package::kData, block);
  // The copy has to come before the handle is released, because the source belongs to the handle.
  CallGuest(ctx, base, tl::kMemCopy, {block, source, size});
  CallGuest(ctx, base, res::kResourceReleaseEx, {h, 1});
  const uint32_t name = d == 0 ? 0 : guest::GuestString(ctx, base, d + descriptor::kFileName).data();
  // The size lets the relocation check every offset against the block. It logs its own error when
  // it refuses, so none is added here.
  const bool relocated = CallGuest(ctx, base, addr::kAssetPackageRelocate, {block, size, name}) != 0;
  if (!relocated) {
    CallGuest(ctx, base, tl::kHeapFree, {uint32_t(package::kDataHeap), block});
    // Without this, FreePackage would later free the same block again.
    Store32(base, p + package::kData, 0);
    ctx.r3 = 0;
    return;
  }
  // Set only after the relocation succeeded: AssetPackageGetItem follows the block's fields as
  // pointers, and before that they are still offsets.
  Store8(base, p + package::kLoaded, 1);
  CallGuest(ctx, base, res::kResourceManagerSetFlag155, {});
  ctx.r3 = 0;
}

// Counts down and frees on the last release: 3 goes to 2, then 1, then the package is freed. A
// release at 0 does nothing.
void AssetPackageRelease(PPCContext& ctx, uint8_t* base) {
  const uint32_t p = uint32_t(ctx.r3);
  const int32_t count = int32_t(Load32(base, p + package::kRequests));
  if (count == 0) return;
  if (count >= 2) {
    Store32(base, p + package::kRequests, uint32_t(count - 1));
    return;
  }
  FreePackage(ctx, base, p);
  Store32(base, p + package::kRequests, 0);
}

void AssetPackageIsLoaded(PPCContext& ctx, uint8_t* base) { ctx.r3 = Load8(base, uint32_t(ctx.r3) + package::kLoaded); }

// (package, ordinal) -> the item record, or 0 when not loaded or the ordinal is past the items.
void AssetPackageGetItem(PPCContext& ctx, uint8_t* base) {
  const uint32_t p = uint32_t(ctx.r3), ordinal = uint32_t(ctx.r4);
  ctx.r3 = 0;
  if (CallVirtual(ctx, base, p, package::kSlotIsLoaded, {}) == 0) {
    ctx.r3 = 0;
    return;
  }
  const uint32_t data = Load32(base, p + package::kData);
  // With a count of 3, ordinals 0 to 2 pass; ordinal 2 reads the word at table + 8. Both the table
  // field and its entries are already guest addresses, so no base is added.
  const bool inside = data != 0 && ordinal < Load32(base, data + package_data::kItemCount);
  ctx.r3 = inside ? Load32(base, Load32(base, data + package_data::kItemTable) + 4 * ordinal) : 0;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kAssetPackageDestruct, AssetPackageDestruct)
REX_GUEST_FUNCTION(addr::kAssetPackageInit, AssetPackageInit)
REX_GUEST_FUNCTION(addr::kAssetPackageUnload, AssetPackageUnload)
REX_GUEST_FUNCTION(addr::kAssetPackageRequest, AssetPackageRequest)
REX_GUEST_FUNCTION(addr::kAssetPackagePoll, AssetPackagePoll)
REX_GUEST_FUNCTION(addr::kAssetPackageRelease, AssetPackageRelease)
REX_GUEST_FUNCTION(addr::kAssetPackageIsLoaded, AssetPackageIsLoaded)
REX_GUEST_FUNCTION(addr::kAssetPackageGetItem, AssetPackageGetItem)

}  // namespace game::assets
