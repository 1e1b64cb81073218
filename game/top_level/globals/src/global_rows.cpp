// The rows of the global-object inventory that the top level builds (the other rows' initialisers
// belong to their objects' owners). Objects, initialisers and thunks are in addr::kGlobalRows;
// here each row says what is done to its object.
#include "global_rows.h"

#include <algorithm>

#include "game/assets/addresses.h"
#include "game/bridges/addresses.h"
#include "game/core/addresses.h"
#include "game/graphics/addresses.h"
#include "game/hud/addresses.h"
#include "game/input/addresses.h"
#include "game/machine/addresses.h"
#include "game/resources/addresses.h"
#include "game/scenes/addresses.h"
#include "game/screens/addresses.h"
#include "game/services/addresses.h"
#include "game/services/services_layout.h"
#include "game/shell/addresses.h"
#include "game/support/addresses.h"
#include "game/text_draw/addresses.h"
#include "game/top_level/addresses.h"

namespace game::top_level::globals {
namespace {

// The offset is added to the object's address and the sum is the callee's only argument, so an
// offset of 0 passes the object itself.
Step Call(uint32_t fn, uint32_t offset = 0) { return {Op::kCall, offset, fn}; }
// For routines that work on a shared object of their own; the row's object address isn't passed.
Step CallNoArgs(uint32_t fn) { return {Op::kCallNoArgs, 0, fn}; }
Step Word(uint32_t offset, uint32_t value) { return {Op::kStore32, offset, value}; }
Step Byte(uint32_t offset, uint32_t value) { return {Op::kStore8, offset, value}; }
// The table pointer is the first word of an object. A sub-object's table needs Word with the
// sub-object's offset instead, as in row 139.
Step Vtable(uint32_t vtable) { return Word(0, vtable); }
Step ZeroFloat(uint32_t offset) { return {Op::kZeroFloat, offset}; }
Step ZeroBytes(uint32_t offset, uint32_t count) { return {Op::kZeroBytes, offset, count}; }
// The argument is the address of a pointer, so two loads stand behind it: first the pointer, then
// the word it leads to. A null pointer stores 0.
Step CopyIndirect(uint32_t pointer) { return {Op::kCopyIndirect, 0, pointer}; }
// The second argument is the size of a map node, not of its payload, and must match in
// MapConstruct and MapRelease.
Step MapConstruct(uint32_t offset, uint32_t node) { return {Op::kMapConstruct, offset, node}; }
Step MapRelease(uint32_t offset, uint32_t node) { return {Op::kMapRelease, offset, node}; }
Step VectorRelease(uint32_t offset = 0) { return {Op::kVectorRelease, offset}; }
Step StringRelease(uint32_t offset) { return {Op::kStringRelease, offset}; }
Step Construct() { return Call(tl::kRegistryObjectConstruct); }
Step Destruct(uint32_t offset = 0) { return Call(tl::kRegistryObjectDestruct, offset); }

// Registry objects built inline: the base constructor, then the class's virtual table.
std::vector<Step> RegistryInline(uint32_t vtable, std::vector<Step> fields = {}) {
  // The class's table goes in after the base constructor has run, so it is the one that remains in
  // the object. The extra fields follow, and may rely on the base part being built.
  std::vector<Step> steps{Construct(), Vtable(vtable)};
  steps.insert(steps.end(), fields.begin(), fields.end());
  return steps;
}

constexpr uint32_t kIdMapNode = 24;         // the id map's nodes (u32 payload)
// Both node sizes are the payload plus 20 bytes: 4 + 20 = 24 for the id map and 96 + 20 = 116
// here.
constexpr uint32_t kDescriptorMapNode = 116;  // maps of 96-byte payloads
constexpr uint32_t kAssetPackageSize = 108;

// The members of a RowAction are given in the order row number, kind, construct steps, exit steps,
// element count and stride. Rows may be listed in any order, since the result is sorted at the
// end.
std::vector<RowAction> Build() {
  using K = RowKind;
  const std::pair<uint32_t, RowKind> holders[] = {
      {1, K::kResourceHolder},   {4, K::kRegistryHolder},   {10, K::kResourceHolder},  {30, K::kRegistryHolder},
      {31, K::kRegistryHolder},  {33, K::kRegistryHolder},  {35, K::kRegistryHolder},  {37, K::kRegistryHolder},
      {39, K::kRegistryHolder},  {41, K::kRegistryHolder},  {43, K::kRegistryHolder},  {48, K::kResourceHolder},
      {49, K::kRegistryHolder},  {51, K::kRegistryHolder},  {53, K::kRegistryHolder},  {57, K::kRegistryHolder},
      {59, K::kResourceHolder},  {61, K::kRegistryHolder},  {63, K::kRegistryHolder},  {67, K::kResourceHolder},
      {68, K::kRegistryHolder},  {71, K::kRegistryHolder},  {73, K::kRegistryHolder},  {75, K::kRegistryHolder},
      {76, K::kResourceHolder},  {79, K::kRegistryHolder},  {83, K::kRegistryHolder},  {84, K::kResourceHolder},
      {87, K::kRegistryHolder},  {109, K::kResourceHolder}, {110, K::kRegistryHolder}, {111, K::kResourceHolder},
      {113, K::kResourceHolder}, {115, K::kResourceHolder}, {120, K::kResourceHolder}, {125, K::kResourceHolder},
      {126, K::kRegistryHolder}, {137, K::kResourceHolder}, {138, K::kRegistryHolder}, {141, K::kRegistryHolder},
      {144, K::kResourceHolder}, {145, K::kRegistryHolder}, {147, K::kRegistryHolder}, {149, K::kRegistryHolder},
      {151, K::kRegistryHolder},
  };
  std::vector<RowAction> rows;
  // Both step lists stay empty because RunInitialiser and RunExitThunk handle the two holder kinds
  // by kind alone.
  for (auto [row, kind] : holders) rows.push_back({row, kind, {}, {}});
  const auto add = [&rows](RowAction r) { rows.push_back(std::move(r)); };

  // Subsystem 5: the asset catalogue and the identifier objects.
  add({2, K::kConstructDestruct,
       {Call(resources::addr::kResourceHandleInit), Word(92, 0), Word(96, 0), Word(100, 0), Word(112, 0),
        Word(116, 0), Word(120, 0)},
       {Call(assets::addr::kAssetCatalogDestruct)}});
  // The elements go first: the destroy step finds them through the first and last pointers, which
  // releasing the vector would make useless.
  add({3, K::kExitOnly, {}, {{Op::kDestroyElements, 0, kAssetPackageSize}, VectorRelease()}});
  // Construct and release share one node size constant, so the two can't drift apart.
  add({5, K::kConstructDestruct, {MapConstruct(0, kIdMapNode)}, {MapRelease(0, kIdMapNode)}});
  add({6, K::kExitOnly, {}, {VectorRelease()}});
  add({7, K::kConstructDestruct, RegistryInline(assets::addr::kIdObjectSystemVtable), {Destruct()}});

  // Subsystem 8: the GL-style layer, its shared words.
  add({8, K::kConstructOnly, {Call(graphics::addr::kGlStaticInit)}});
  // The start value isn't fixed here; it is read through the image's pointer when the initialiser
  // runs. Row 16 does the same with its own pointer.
  add({9, K::kConstructOnly, {CopyIndirect(tl::kSharedWordDefaultPointer)}});
  add({16, K::kConstructOnly, {CopyIndirect(tl::kTextColourPointer)}});

  // Subsystem 15: controller input's action blocks and the object-id holder.
  add({11, K::kArray, {Call(input::addr::kPlayerActionBlockInit)}, {}, 2, 128});
  // Rows 12 and 13 are single blocks built by the same routine as the two-element array of row 11.
  add({12, K::kConstructOnly, {Call(input::addr::kPlayerActionBlockInit)}});
  add({13, K::kConstructOnly, {Call(input::addr::kPlayerActionBlockInit)}});
  add({27, K::kConstructDestruct, {Call(shell::addr::kIdHandleClear)}, {Call(assets::addr::kEmptyDebugMessage)}});

  // Subsystem 9: the machine-settings option objects, complete in the image.
  for (uint32_t row = 17; row <= 23; ++row) add({row, K::kExitOnly, {}, {Vtable(machine::addr::kOptionBaseTable)}});

  // Subsystem 22: the menu object of GlobalTask138CStart.
  add({34, K::kConstructDestruct,
       {Call(shell::addr::kUiMenuConstruct), Vtable(tl::kGlobalTask138CVtable), MapConstruct(460, kDescriptorMapNode),
        ZeroFloat(480), ZeroFloat(484)},
       {MapRelease(460, kDescriptorMapNode), Call(hud::addr::kUiMenuDestruct)}});

  // Subsystem 7: the four count-trigger objects and the default backup image.
  for (uint32_t row = 44; row <= 47; ++row) {
    // Nothing to construct, and nothing to free at exit: the thunk only puts the base class's
    // table back in the object, as the end of a destructor would.
    add({row, K::kExitOnly, {}, {Vtable(shell::addr::kEmuCountTriggerBaseVtable)}});
  }
  {
    // Clears bytes 13 to 123 (124 - 13 = 111 of them) and then the word at 124. Bytes 0 to 12 are
    // left as the image has them.
    std::vector<Step> image{ZeroBytes(13, 124 - 13), Word(124, 0)};
    // Pairs of offset and value for the bytes that don't start as 0. All the offsets, 17 to 57,
    // lie inside the cleared range.
    const std::pair<uint32_t, uint32_t> bytes[] = {{17, 1}, {18, 1}, {19, 1}, {21, 1}, {22, 1}, {26, 3},
                                                   {27, 1}, {32, 1}, {48, 2}, {49, 2}, {50, 20}, {51, 28},
                                                   {53, 1}, {55, 1}, {56, 4}, {57, 1}};
    // Appended after the clearing steps; placed before them, these values would be wiped out.
    for (auto [offset, value] : bytes) image.push_back(Byte(offset, value));
    add({52, K::kConstructOnly, image});
  }

  // Subsystem 17: the resource manager's own reference, a handle, the event dispatcher, the images.
  add({55, K::kOwnReference, {CallNoArgs(resources::addr::kResourceManagerAcquire)},
       {CallNoArgs(resources::addr::kResourceManagerGuardRelease)}});
  // The clearing covers bytes 12 to 83, which include the word at 24, so the 6 must be stored
  // after it. Byte 84 lies just past that range and is cleared separately.
  add({56, K::kConstructDestruct, {ZeroBytes(12, 84 - 12), Word(24, 6), Byte(84, 0)},
       {Call(resources::addr::kResourceRelease)}});
  // The block at offset 8 is freed before its word is zeroed; the other way round, kFreeWord would
  // find null and free nothing. The listener part at offset 4 ends with its base class's table.
  add({58, K::kExitOnly, {},
       {Vtable(tl::kEmuEventDispatcherVtable), {Op::kFreeWord, 8}, Word(8, 0),
        Word(4, scenes::addr::kEmuEventListenerBaseVtable), Word(12, 0), Word(16, 0)}});
  // Seven handles, 88 bytes apart, the last at offset 6 * 88 = 528. The exit releases that one
  // first.
  add({60, K::kArray, {Call(resources::addr::kResourceHandleInit)}, {Call(resources::addr::kResourceRelease)}, 7, 88});

  // Subsystem 4: the game context and the heaps' one-byte object.
  add({69, K::kConstructDestruct, {Call(tl::kGameContextInit)}, {StringRelease(44)}});
  add({70, K::kConstructOnly, {Call(tl::kHeapPrimeConstruct)}});

  // Subsystem 21: objects complete in the image whose thunks store the listener base class.
  for (uint32_t row : {72u, 74u, 80u}) add({row, K::kExitOnly, {}, {Vtable(scenes::addr::kEmuEventListenerBaseVtable)}});

  // Subsystem 14: the bridges' records.
  add({89, K::kConstructDestruct, {ZeroBytes(0, 0x280)}, {}});
  // Eight records, the last at offset 7 * 14908 = 104356. The count and stride must agree with the
  // layout of the records, as nothing here checks them. The exit list is empty.
  add({90, K::kArray, {Call(bridges::addr::kBridgeSlotRecordInit)}, {}, 8, 14908});
  // As with the other exit-only rows that hold a single Vtable step, the object is left with a
  // base table and keeps its other words.
  add({91, K::kExitOnly, {}, {Vtable(bridges::addr::kStartupClassVtable)}});
  add({107, K::kExitOnly, {}, {Call(bridges::addr::kRewindRingRelease)}});

  // Subsystems 19 and 6: one-byte objects whose constructors run start-up routines.
  const std::pair<uint32_t, uint32_t> setups[] = {
      {93, support::addr::kStaticSetup9FE7},  {94, support::addr::kStaticSetup9FE8},
      {96, support::addr::kStaticSetupC130},  {97, core::addr::kStaticSetupC131},
      {98, core::addr::kStrToIntSelfCheck},   {99, core::addr::kWStrToIntSelfCheck},
      {100, core::addr::kStrToRealSelfCheck}, {101, core::addr::kWStrToRealSelfCheck},
      {102, core::addr::kStringStreamSelfCheck}, {103, core::addr::kCalendarSelfCheck},
      {104, core::addr::kFormatSelfCheck},    {105, core::addr::kSelfCheckScanTiming},
      {106, core::addr::kSelfCheckTextConversion}};
  // Each routine is called with the address of its row's object. There are no exit steps, so
  // nothing done by these routines is undone here.
  for (auto [row, routine] : setups) add({row, K::kConstructOnly, {Call(routine)}});
  // The step does not use the object at all; the row exists for the allocator calls it makes.
  add({95, K::kConstructOnly, {{Op::kHeapRoundTrip}}});

  // Subsystem 20: text, draw queue and data components.
  add({108, K::kExitOnly, {}, {VectorRelease()}});
  add({116, K::kExitOnly, {}, {Call(text_draw::addr::kAssetSetTableDestroy)}});
  // The entries are destroyed while the two pointers still describe them, and only then is the
  // storage released. An empty vector with a null start skips the first step.
  add({117, K::kExitOnly, {}, {{Op::kCallOnRange, 0, text_draw::addr::kAssetSetEntriesDestroy}, VectorRelease()}});
  // 96 vectors, 16 bytes apart, each made empty by zeroing its first three words; the fourth word
  // isn't written. The exit releases them from offset 95 * 16 = 1520 down to 0.
  add({118, K::kArray, {Word(0, 0), Word(4, 0), Word(8, 0)}, {VectorRelease()}, 96, 16});
  // Sets the four floats from offset 4 to 16; the word at offset 0 keeps the image's value.
  add({119, K::kConstructOnly, {ZeroFloat(4), ZeroFloat(8), ZeroFloat(12), ZeroFloat(16)}});
  add({121, K::kConstructDestruct, {Call(resources::addr::kResourceHandleInit)}, {Call(resources::addr::kResourceRelease)}});

  // Subsystem 9: the device timer and two flags.
  add({123, K::kConstructOnly, {Call(core::addr::kPerfTimerStart)}});
  // Sets two neighbouring bytes to 1. With no exit steps, a thunk for this row would change
  // nothing.
  add({124, K::kConstructDestruct, {Byte(0, 1), Byte(1, 1)}, {}});

  // Subsystem 24: the join-request queue and a registry object.
  add({127, K::kConstructDestruct, {{Op::kDequeConstruct, 0, services::join_request::kSize}},
       {{Op::kDequeRelease, 0, services::join_request::kSize}}});
  // The constructor is a routine of its own rather than inline steps, but the exit is still the
  // plain registry destructor.
  add({129, K::kConstructDestruct, {Call(services::addr::kGlobalTaskCDC4Construct)}, {Destruct()}});

  // Subsystem 4: the frame clock's timers, the start-up sequence, the registry's own reference and
  // the top level's registry objects.
  add({136, K::kArray, {Call(core::addr::kPerfTimerStart)}, {}, 5, 16});
  {
    // The task sits inside a larger record, and this is its distance from the record's start. The
    // subtraction is unsigned, so the task's address must not be below the record's.
    constexpr uint32_t kOuter = tl::kStartupSequenceTask - tl::kStartupSequenceRecord;
    // The inner object begins 76 bytes into the outer one, the same offset at which rows 146 and
    // 152 begin their own words.
    constexpr uint32_t kInner = kOuter + 76, kFontRef = 0xD4, kTextRecord = 0x108;
    // Two nested registry objects: each gets its base constructor and then its table, the outer
    // one first. The exit destroys them in the opposite order, inner before outer. The offsets
    // count from the start of the record, not from the task.
    add({139, K::kConstructDestruct,
         {Call(tl::kRegistryObjectConstruct, kOuter), Word(kOuter, tl::kStartupSequenceVtable),
          Call(tl::kRegistryObjectConstruct, kInner), Word(kInner, tl::kStartupRequestVtable),
          Call(graphics::addr::kFontRefInit, kFontRef), Call(graphics::addr::kTextDrawRecordInit, kTextRecord)},
         {Destruct(kInner), Destruct(kOuter)}});
  }
  // Takes and drops a reference without passing an address, unlike the kRegistryHolder rows, which
  // hand over their holder object.
  add({140, K::kOwnReference, {CallNoArgs(tl::kRegistryManagerAcquire)}, {CallNoArgs(tl::kRegistryManagerRelease)}});
  add({142, K::kConstructDestruct, RegistryInline(tl::kGlobalTask30E0Vtable), {Destruct()}});
  add({143, K::kConstructDestruct, RegistryInline(tl::kGlobalTask3088Vtable), {Destruct()}});
  // The four words and the float are the task's own fields, from offset 76 up, stored once the
  // base constructor has returned.
  add({146, K::kConstructDestruct,
       RegistryInline(tl::kGameLoadTaskVtable, {Word(76, 0), Word(80, 0), Word(84, 0), Word(88, 0), ZeroFloat(92)}),
       {Destruct()}});
  add({148, K::kConstructDestruct, RegistryInline(tl::kMachineTaskVtable), {Destruct()}});
  // Two tables are stored in turn, the base class's and then this task's, and the second one
  // stays. The map at 152 belongs to the object, so the exit releases it before the registry
  // destructor runs.
  add({150, K::kConstructDestruct,
       {Construct(), Vtable(shell::addr::kResultTaskVtable), MapConstruct(152, kDescriptorMapNode), Word(180, 0),
        Vtable(tl::kGlobalTask322CVtable), ZeroFloat(172), ZeroFloat(176), Call(shell::addr::kIdHandleClear, 184)},
       {MapRelease(152, kDescriptorMapNode), Destruct()}});
  // Written out in full because the word at 76 is stored between the constructor and the table. It
  // starts as 2, while the fields after it start as 0.
  add({152, K::kConstructDestruct,
       {Construct(), Word(76, 2), Vtable(tl::kOverlayVtable), Word(80, 0), Word(84, 0), Word(88, 0), Word(92, 0),
        Byte(96, 0), Word(100, 0)},
       {Destruct()}});

  // The blocks above follow the subsystems, not the numbers: row 27 is added before 17, and the
  // holders come before all the rest. std::sort doesn't keep equal elements in order, so a row
  // number should occur only once.
  std::sort(rows.begin(), rows.end(), [](const RowAction& a, const RowAction& b) { return a.row < b.row; });
  return rows;
}

}  // namespace

// Built on the first call and kept until the program ends. ActionsByIndex stores pointers to the
// elements, so the vector must never be resized or reordered after Build returns.
const std::vector<RowAction>& RowActions() {
  static const std::vector<RowAction> rows = Build();
  return rows;
}

}  // namespace game::top_level::globals
