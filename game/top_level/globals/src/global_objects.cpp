// The initialisers of the game's global objects that the top level builds, and the exit thunks
// they register: every one stands at its own guest address and runs the body of its row's kind
// over the row's object.
#include <algorithm>
#include <array>
#include <utility>

#include "game/assets/addresses.h"
#include "game/resources/addresses.h"
#include "game/top_level/addresses.h"
#include "global_rows.h"
#include "guest/containers.h"
#include "guest/imports.h"
#include "guest/startup.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "rex/logging.h"

namespace game::top_level::globals {
namespace {

constexpr size_t kRowCount = std::size(tl::kGlobalRows);

// The action of each entry of addr::kGlobalRows, by its index there.
const std::array<const RowAction*, kRowCount>& ActionsByIndex() {
  // Built on the first initialiser or thunk call, not during registration. The pointers lead into
  // the static vector behind RowActions(), which stays alive and unchanged, so they remain valid.
  static const std::array<const RowAction*, kRowCount> actions = [] {
    std::array<const RowAction*, kRowCount> out{};
    const auto& rows = RowActions();
    for (size_t i = 0; i < kRowCount; ++i) {
      auto it = std::find_if(rows.begin(), rows.end(), [i](const RowAction& r) { return r.row == tl::kGlobalRows[i].row; });
      if (it == rows.end()) {
        // The entry stays null. RunInitialiser and RunExitThunk both return on null, so such a row
        // also registers no exit thunk. The message appears once, since the table is built once.
        rex::LogError("core", "global object row {} has no action; its initialiser does nothing", tl::kGlobalRows[i].row);
      } else {
        out[i] = &*it;
      }
    }
    return out;
  }();
  return actions;
}

// Runs the steps strictly in list order, and later steps may overwrite what earlier ones stored.
// Each offset counts from the object passed in, which for an array is the current element.
void RunSteps(PPCContext& ctx, uint8_t* base, uint32_t object, const std::vector<Step>& steps) {
  for (const Step& s : steps) {
    const uint32_t at = object + s.offset;
    switch (s.op) {
      case Op::kCall:
        // The callee gets the address of the part at the step's offset, so one step can construct
        // or destroy a sub-object.
        rex::CallGuest(ctx, base, s.value, {at});
        break;
      case Op::kCallNoArgs:
        rex::CallGuest(ctx, base, s.value);
        break;
      case Op::kStore32:
        rex::Store32(base, at, s.value);
        break;
      case Op::kStore8:
        rex::Store8(base, at, uint8_t(s.value));
        break;
      case Op::kZeroFloat:
        // Copies the word from the image's float constant, so the field gets that constant's exact
        // bits.
        rex::Store32(base, at, rex::Load32(base, assets::addr::kFloatZero));
        break;
      case Op::kZeroBytes:
        // Goes byte by byte, so the range needs no alignment; row 52 starts at offset 13.
        for (uint32_t i = 0; i < s.value; ++i) rex::Store8(base, at + i, 0);
        break;
      case Op::kCopyIndirect: {
        // The image's pointer may be unset; the word then starts as 0 rather than as what address 0 holds.
        const uint32_t source = rex::Load32(base, s.value);
        rex::Store32(base, at, source != 0 ? rex::Load32(base, source) : 0);
        break;
      }
      case Op::kMapConstruct:
        // The value is the node size. The matching kMapRelease must carry the same one.
        guest::GuestMap(ctx, base, at, s.value).Construct();
        break;
      case Op::kMapRelease:
        guest::GuestMap(ctx, base, at, s.value).Release();
        break;
      case Op::kVectorRelease:
        // The same 1 is passed whatever the vector holds. Elements that need destroying have their
        // own step before this one, as in rows 3 and 117.
        guest::GuestVector(ctx, base, at, 1).Release();
        break;
      case Op::kStringRelease:
        guest::GuestString(ctx, base, at).Release();
        break;
      case Op::kDequeConstruct:
        guest::GuestDeque(ctx, base, at, s.value).Construct();
        break;
      case Op::kDequeRelease:
        guest::GuestDeque(ctx, base, at, s.value).Release();
        break;
      case Op::kDestroyElements: {
        const uint32_t first = rex::Load32(base, at), last = rex::Load32(base, at + 4);
        // A vector that never allocated has a null first pointer. If the end lay below the start,
        // the unsigned subtraction below would wrap to a huge count.
        if (first == 0 || last < first) break;
        // The value is the element size and must not be 0. With 108-byte elements from 0x1000 to
        // 0x10D8, 216 / 108 gives two, at 0x1000 and 0x106C.
        const uint32_t count = (last - first) / s.value;
        for (uint32_t i = 0; i < count; ++i) rex::CallVirtual(ctx, base, first + i * s.value, 0, {0});
        break;
      }
      case Op::kFreeWord:
        // Null is skipped, and the word keeps its old pointer after the free; a row that needs it
        // cleared adds a store, as row 58 does.
        if (const uint32_t block = rex::Load32(base, at)) rex::CallGuest(ctx, base, tl::kOperatorDelete, {block});
        break;
      case Op::kCallOnRange:
        // Passes the start and end pointers held in two neighbouring words, and makes no call when
        // the start is null.
        if (const uint32_t first = rex::Load32(base, at)) rex::CallGuest(ctx, base, s.value, {first, rex::Load32(base, at + 4)});
        break;
      case Op::kHeapRoundTrip: {
        // Works on the heaps alone and ignores the object's address: a zero-size block is
        // allocated and freed, null is freed, then a physical block is allocated and freed.
        if (const uint32_t block = uint32_t(rex::CallGuest(ctx, base, guest::kMalloc, {0}))) {
          rex::CallGuest(ctx, base, guest::kFree, {block});
        }
        rex::CallGuest(ctx, base, guest::kFree, {0});
        if (const uint32_t block = uint32_t(rex::CallGuest(ctx, base, tl::kPhysicalAlloc, {1, 0}))) {
          rex::CallGuest(ctx, base, tl::kPhysicalFree, {block});
        }
        break;
      }
    }
  }
}

// ---- The bodies, one per kind of row ----

void ConstructElements(PPCContext& ctx, uint8_t* base, const tl::GlobalRowAddresses& a, const RowAction& r) {
  // Elements are built from the first up. Row 11, with count 2 and stride 128, runs its list at
  // the object and at object + 128.
  for (uint32_t i = 0; i < r.count; ++i) RunSteps(ctx, base, a.object + i * r.stride, r.construct);
}

void DestroyElements(PPCContext& ctx, uint8_t* base, const tl::GlobalRowAddresses& a, const RowAction& r) {
  // Undoes the construction order, last element first. The test comes before the decrement, so the
  // unsigned index runs 1, 0 for a count of 2 and the loop is skipped for 0.
  for (uint32_t i = r.count; i-- > 0;) RunSteps(ctx, base, a.object + i * r.stride, r.exit);
}

// The index is the position in kGlobalRows, not the row number; the two are matched in
// ActionsByIndex.
void RunInitialiser(PPCContext& ctx, uint8_t* base, size_t index) {
  const tl::GlobalRowAddresses& a = tl::kGlobalRows[index];
  const RowAction* r = ActionsByIndex()[index];
  if (r == nullptr) return;
  switch (r->kind) {
    case RowKind::kRegistryHolder:
      // Holder rows carry no steps: the kind alone selects the call, with the holder's address as
      // argument.
      rex::CallGuest(ctx, base, tl::kRegistryManagerAddRef, {a.object});
      break;
    case RowKind::kResourceHolder:
      rex::CallGuest(ctx, base, resources::addr::kResourceManagerGuardInit, {a.object});
      break;
    case RowKind::kOwnReference:
    case RowKind::kConstructDestruct:
    case RowKind::kConstructOnly:
    case RowKind::kArray:
      ConstructElements(ctx, base, a, *r);
      break;
    // The image already holds the finished object, so only the thunk registration below remains to
    // be done.
    case RowKind::kExitOnly:
      break;
  }
  // Registered after the construction, so the thunk never stands for an object whose steps have
  // not run. A thunk address of 0 means the row has nothing to register.
  if (a.thunk != 0) rex::CallGuest(ctx, base, guest::kRegisterAtExit, {a.thunk});
}

void RunExitThunk(PPCContext& ctx, uint8_t* base, size_t index) {
  const tl::GlobalRowAddresses& a = tl::kGlobalRows[index];
  const RowAction* r = ActionsByIndex()[index];
  if (r == nullptr) return;
  switch (r->kind) {
    case RowKind::kRegistryHolder:
      rex::CallGuest(ctx, base, tl::kRegistryManagerReleaseThunk, {a.object});
      break;
    case RowKind::kResourceHolder:
      rex::CallGuest(ctx, base, resources::addr::kResourceManagerGuardRelease, {a.object});
      break;
    default:
      // Covers every kind that has a step list; an empty exit list does nothing.
      DestroyElements(ctx, base, a, *r);
      break;
  }
}

// A registered function receives only the context and the memory base, so the row's index is
// compiled into it. Each row thus gets a distinct function for its own guest address.
template <size_t I>
void GlobalInitialiser(PPCContext& ctx, uint8_t* base) {
  RunInitialiser(ctx, base, I);
}
template <size_t I>
void GlobalExitThunk(PPCContext& ctx, uint8_t* base) {
  RunExitThunk(ctx, base, I);
}

// Expands to one registration per row for the initialisers, then one per row with a non-zero
// thunk. Registering at address 0 is avoided by the void() branch.
template <size_t... I>
bool RegisterRows(std::index_sequence<I...>) {
  using rex::runtime::FunctionKind;
  (rex::runtime::RegisterFunction({tl::kGlobalRows[I].initialiser, &GlobalInitialiser<I>, "GlobalInitialiser",
                                   FunctionKind::kTranslated}),
   ...);
  ((tl::kGlobalRows[I].thunk != 0
        ? rex::runtime::RegisterFunction(
              {tl::kGlobalRows[I].thunk, &GlobalExitThunk<I>, "GlobalExitThunk", FunctionKind::kTranslated})
        : void()),
   ...);
  return true;
}

// Exists for its side effect: registration happens while the host program's static objects are
// initialised. Only function pointers are stored then; no row's steps run yet.
[[maybe_unused]] const bool registered = RegisterRows(std::make_index_sequence<kRowCount>{});

}  // namespace
}  // namespace game::top_level::globals
