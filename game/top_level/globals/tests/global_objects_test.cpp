// The game's global objects through the run time's real walks: the top level's initialisers and
// thunks, with every neighbour constructor a recording fake and the rows other owners build stood in
// by recording initialisers of their own. The properties are checked over the whole table rather
// than against a copy of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "../src/global_rows.h"
#include "game/assets/addresses.h"
#include "game/bridges/addresses.h"
#include "game/core/addresses.h"
#include "game/input/addresses.h"
#include "game/machine/addresses.h"
#include "game/resources/addresses.h"
#include "game/scenes/addresses.h"
#include "game/screens/addresses.h"
#include "game/shell/addresses.h"
#include "game/top_level/addresses.h"
#include "guest/imports.h"
#include "guest/startup.h"
#include "rex/dispatcher.h"
#include "rex/testing/guest_test.h"

namespace game::top_level::globals {
namespace {

using rex::testing::GuestTest;

// Rows count from 1, so the loops run from 1 to kRows inclusive. Row 152 is also the last entry of
// kGlobalRows, which lets the tests tell that a walk reached the end.
constexpr uint32_t kRows = 152;
// Each row has 16 bytes here: its initialiser at +0 and its thunk at +8. Row 14 gets 0x824800E0
// and 0x824800E8, and row 152 ends the area at 0x82480988. Further fake functions need addresses
// above that, as the tests' 0x82481000 and 0x82481100 are.
constexpr uint32_t kStandInBase = 0x82480000;  // recording initialisers and thunks of the other owners' rows

// One entry of a single timeline shared by start-up and exit. Its position in events_ is its time,
// so order checks compare positions. A kCall entry has row 0, because the fake that notes it
// doesn't know which row called.
struct Event {
  enum Kind { kInit, kExit, kCall } kind;
  uint32_t row;      // kInit, kExit: the row
  uint32_t fn = 0;   // kCall: the neighbour called
  uint32_t r3 = 0;
  // Note() fills these in and overwrites whatever the caller passed. A wrapped row is noted before
  // its body runs, so the counts exclude that row's own acquire or release.
  int32_t registry = 0, resource = 0;  // the managers' reference counts when it happened
};

class GlobalObjectsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    heap_ = &UseFakeHeap(tl::kOperatorNew, tl::kOperatorDelete);
    // The exit list is the run time's own; the fake only watches what is registered.
    FakeAt(guest::kRegisterAtExit).Does([](PPCContext& c, uint8_t*) { c.r3 = uint32_t(guest::RegisterAtExit(uint32_t(c.r3))); });
    // The managers: a count each, as their acquire and release keep it.
    FakeAt(tl::kRegistryManagerAddRef).Does([this](PPCContext&, uint8_t*) { ++registry_; });
    // Both acquiring entries raise the same count and both releasing entries lower it, so a row
    // may take its reference through one pair and another row through the other without upsetting
    // the balance.
    FakeAt(tl::kRegistryManagerAcquire).Does([this](PPCContext&, uint8_t*) { ++registry_; });
    FakeAt(tl::kRegistryManagerReleaseThunk).Does([this](PPCContext&, uint8_t*) { Release(registry_, "registry"); });
    FakeAt(tl::kRegistryManagerRelease).Does([this](PPCContext&, uint8_t*) { Release(registry_, "registry"); });
    FakeAt(resources::addr::kResourceManagerGuardInit).Does([this](PPCContext&, uint8_t*) { ++resource_; });
    FakeAt(resources::addr::kResourceManagerAcquire).Does([this](PPCContext&, uint8_t*) { ++resource_; });
    FakeAt(resources::addr::kResourceManagerGuardRelease).Does([this](PPCContext&, uint8_t*) { Release(resource_, "resource"); });
    // Every other neighbour a row calls records the call.
    std::set<uint32_t> managers = {tl::kRegistryManagerAddRef,       tl::kRegistryManagerAcquire,
                                   tl::kRegistryManagerReleaseThunk, tl::kRegistryManagerRelease,
                                   resources::addr::kResourceManagerGuardInit, resources::addr::kResourceManagerAcquire,
                                   resources::addr::kResourceManagerGuardRelease};
    // Going through the steps themselves means a neighbour newly named by a row is faked without a
    // change here. A neighbour used by several rows is simply given the same fake again.
    for (const RowAction& r : RowActions()) {
      for (const auto* steps : {&r.construct, &r.exit}) {
        for (const Step& s : *steps) {
          // Only these three operations hold a function address in value; for the others it is a
          // word to store, a size or a data address. The managers are left out because a recording
          // fake would replace the one that keeps their count.
          if ((s.op == Op::kCall || s.op == Op::kCallNoArgs || s.op == Op::kCallOnRange) && !managers.count(s.value)) {
            Record(s.value);
          }
        }
      }
    }
    // These four are named by hand because no call step's value leads to them: a kHeapRoundTrip
    // step carries no function address.
    for (uint32_t fn : {guest::kMalloc, guest::kFree, tl::kPhysicalAlloc, tl::kPhysicalFree}) Record(fn);
    // The top level's rows: their own functions, wrapped so that each run is seen.
    for (const auto& row : tl::kGlobalRows) {
      mine_.insert(row.row);
      Wrap(row.initialiser, Event::kInit, row.row);
      // A thunk of 0 means the row registers nothing at exit, so there is no function to wrap.
      if (row.thunk != 0) Wrap(row.thunk, Event::kExit, row.row);
    }
    // The other rows: recording initialisers that register recording thunks.
    for (uint32_t row = 1; row <= kRows; ++row) {
      if (mine_.count(row)) continue;
      const uint32_t init = kStandInBase + 16 * row, thunk = init + 8;
      LayWords(Slot(row), {init});
      FakeAt(init).Does([this, row, thunk](PPCContext& c, uint8_t* b) {
        Note({Event::kInit, row});
        rex::CallGuest(c, b, guest::kRegisterAtExit, {thunk});
      });
      FakeAt(thunk).Does([this, row](PPCContext&, uint8_t*) { Note({Event::kExit, row}); });
    }
  }

  // Slots are 4-byte words and rows start at 1: row 1 is the first word, row 152 the word 604
  // bytes after it.
  static uint32_t Slot(uint32_t row) { return guest::kObjectInitialisersFirst + 4 * (row - 1); }

  void Note(Event e) {
    e.registry = registry_;
    e.resource = resource_;
    events_.push_back(e);
  }
  // A surplus release is reported but still counted, so the count goes to -1 and the walk carries
  // on; the final checks for 0 then fail as well.
  void Release(int32_t& count, const char* which) {
    EXPECT_GT(count, 0) << "the " << which << " manager released more often than acquired";
    --count;
  }
  // The fake notes the first argument before setting r3 to 0, as both use the same register. The
  // caller therefore sees 0, or a null pointer, as the result; a test that needs another result
  // installs its own fake.
  void Record(uint32_t fn) {
    FakeAt(fn).Does([this, fn](PPCContext& c, uint8_t*) {
      Note({Event::kCall, 0, fn, uint32_t(c.r3)});
      c.r3 = 0;
    });
  }
  void Wrap(uint32_t address, Event::Kind kind, uint32_t row) {
    // The real body has to be looked up before FakeAt takes over the address; afterwards the
    // lookup would no longer lead to it.
    const rex::runtime::GuestFunction body = dispatcher().Lookup(address);
    // A failed assertion returns from Wrap only. SetUp goes on and the remaining rows are still
    // wrapped, so one run names each address without a function.
    ASSERT_NE(body, nullptr) << std::hex << address;
    FakeAt(address).Does([this, body, kind, row](PPCContext& c, uint8_t* b) {
      // Noted first, so that the calls the body makes follow their row in the timeline and the
      // counts are those the row found.
      Note({kind, row});
      body(c, b);
    });
  }

  std::vector<uint32_t> Rows(Event::Kind kind) const {
    std::vector<uint32_t> out;
    for (const Event& e : events_) {
      if (e.kind == kind) out.push_back(e.row);
    }
    return out;
  }
  // Gives the first arguments of the calls to fn, oldest first and with repeats kept, over
  // start-up and exit together. Callers that want one row's calls filter by address.
  std::vector<uint32_t> CallsTo(uint32_t fn) const {
    std::vector<uint32_t> out;
    for (const Event& e : events_) {
      if (e.kind == Event::kCall && e.fn == fn) out.push_back(e.r3);
    }
    return out;
  }
  // The row must be in kGlobalRows, because the search result is dereferenced without a check for
  // the end. Where a row may belong to another owner, test mine_ first.
  static const tl::GlobalRowAddresses& Row(uint32_t row) {
    return *std::find_if(std::begin(tl::kGlobalRows), std::end(tl::kGlobalRows),
                         [row](const tl::GlobalRowAddresses& r) { return r.row == row; });
  }

  rex::testing::FakeHeap* heap_ = nullptr;
  std::set<uint32_t> mine_;
  std::vector<Event> events_;
  int32_t registry_ = 0, resource_ = 0;
};

TEST_F(GlobalObjectsTest, EveryRowRunsOnceInTableOrderAndExitRunsTheRegisteredThunksNewestFirst) {
  ASSERT_EQ(guest::RunInitialisers(ctx, base()), 0u);
  std::vector<uint32_t> expected(kRows);
  for (uint32_t i = 0; i < kRows; ++i) expected[i] = i + 1;
  EXPECT_EQ(Rows(Event::kInit), expected);

  const size_t before_exit = events_.size();
  guest::RunExitSequence(ctx, base(), false);
  // Exactly the rows with a thunk (every stand-in registers one), from row 152 down.
  std::vector<uint32_t> exits;
  for (uint32_t row = kRows; row >= 1; --row) {
    // The order of the two conditions matters: Row() may be called only once mine_ has shown that
    // the row is in the table.
    if (!mine_.count(row) || Row(row).thunk != 0) exits.push_back(row);
  }
  std::vector<uint32_t> seen;
  for (size_t i = before_exit; i < events_.size(); ++i) {
    if (events_[i].kind == Event::kExit) seen.push_back(events_[i].row);
  }
  EXPECT_EQ(seen, exits);
  // The list from before_exit on and the list over the whole timeline must both equal the expected
  // one. Together they show that no thunk ran during start-up.
  EXPECT_EQ(Rows(Event::kExit), exits);
  EXPECT_EQ(heap_->live_blocks().size(), 0u) << "every map head and queue block is freed at exit";
}

TEST_F(GlobalObjectsTest, SlotsHoldingZeroOrAllOnesAreSkippedAndTheWalkGoesOn) {
  // Two slots of other owners' rows emptied: 0 and the table's other "nothing" marker.
  const uint32_t zero_row = 40, ones_row = 54;
  ASSERT_FALSE(mine_.count(zero_row) || mine_.count(ones_row));
  LayWords(Slot(zero_row), {0});
  LayWords(Slot(ones_row), {0xFFFFFFFFu});
  ASSERT_EQ(guest::RunInitialisers(ctx, base()), 0u);
  const std::vector<uint32_t> inits = Rows(Event::kInit);
  EXPECT_EQ(inits.size(), kRows - 2);
  EXPECT_EQ(std::count(inits.begin(), inits.end(), zero_row), 0);
  EXPECT_EQ(std::count(inits.begin(), inits.end(), ones_row), 0);
  EXPECT_EQ(inits.back(), kRows);
  EXPECT_TRUE(std::is_sorted(inits.begin(), inits.end()));
}

TEST_F(GlobalObjectsTest, AnEarlyInitialiserReturningNonzeroLeavesEveryObjectUnbuilt) {
  auto& first = FakeAt(0x82481000).Returns(1);
  auto& second = FakeAt(0x82481004).Returns(0);
  // The first function returns 1, so the walk stops there: the second is not called, the object
  // table is not entered, and the 1 comes back as RunInitialisers' result.
  LayWords(guest::kEarlyInitialisersFirst, {0x82481000, 0x82481004, 0});
  EXPECT_EQ(guest::RunInitialisers(ctx, base()), 1u);
  EXPECT_EQ(first.count(), 1u);
  EXPECT_EQ(second.count(), 0u) << "the early walk stops too";
  EXPECT_TRUE(events_.empty());
  guest::RunExitSequence(ctx, base(), false);
  EXPECT_TRUE(events_.empty()) << "nothing was registered";
}

TEST_F(GlobalObjectsTest, AFunctionRegisteredDuringTheExitWalkRunsNext) {
  ASSERT_EQ(guest::RunInitialisers(ctx, base()), 0u);
  // The overlay's thunk (the newest) registers one more function as it runs.
  const uint32_t late = 0x82481100;
  const auto& overlay = Row(152);
  // This finds the wrapper that SetUp installed, not the bare thunk, so calling body still notes
  // the exit of row 152. The result is 152, then 999, then 151.
  const rex::runtime::GuestFunction body = dispatcher().Lookup(overlay.thunk);
  FakeAt(overlay.thunk).Does([&](PPCContext& c, uint8_t* b) {
    body(c, b);
    rex::CallGuest(c, b, guest::kRegisterAtExit, {late});
  });
  // 999 is no row of the table, so this entry can't be mistaken for a real thunk.
  FakeAt(late).Does([this](PPCContext&, uint8_t*) { Note({Event::kExit, 999}); });
  guest::RunExitSequence(ctx, base(), false);
  const std::vector<uint32_t> exits = Rows(Event::kExit);
  ASSERT_GE(exits.size(), 3u);
  EXPECT_EQ(exits[0], 152u);
  EXPECT_EQ(exits[1], 999u);
  EXPECT_EQ(exits[2], 151u);
}

TEST_F(GlobalObjectsTest, BothManagersLiveFromTheirFirstHoldersUntilThoseHoldersReleaseLast) {
  ASSERT_EQ(guest::RunInitialisers(ctx, base()), 0u);
  guest::RunExitSequence(ctx, base(), false);
  EXPECT_EQ(registry_, 0);
  EXPECT_EQ(resource_, 0);
  // Row 1 (the resource holder) and row 4 (the registry holder) are where each manager starts.
  bool registry_started = false;
  for (const Event& e : events_) {
    if (e.kind != Event::kInit) continue;
    if (e.row == 1) {
      EXPECT_EQ(e.resource, 0) << "row 1 creates the resource manager";
    } else {
      // Rows 2 and 3 are covered too, since row 1 has already run. For the registry the same check
      // waits until row 4 has been seen, as rows 1 to 3 come before that manager exists.
      EXPECT_GT(e.resource, 0) << "row " << e.row;
    }
    if (e.row == 4) {
      EXPECT_EQ(e.registry, 0) << "row 4 creates the registry manager";
      registry_started = true;
    } else if (registry_started) {
      EXPECT_GT(e.registry, 0) << "row " << e.row;
    }
  }
  // At exit both stay alive through every other thunk: row 4's releases the registry last, row 1's
  // the resource manager last of all.
  const std::vector<uint32_t> exits = Rows(Event::kExit);
  ASSERT_GE(exits.size(), 2u);
  EXPECT_EQ(exits.back(), 1u);
  for (const Event& e : events_) {
    if (e.kind != Event::kExit) continue;
    if (e.row != 1) {
      EXPECT_GT(e.resource, 0) << "exit of row " << e.row;
    }
    // Row 4's thunk gives up the last registry reference, and the thunks of rows 3, 2 and 1 run
    // after it, so only rows above 4 can demand a live registry.
    if (e.row > 4) {
      EXPECT_GT(e.registry, 0) << "exit of row " << e.row;
    }
  }
  EXPECT_EQ(std::find(exits.begin(), exits.end(), 4u) - exits.begin(), ptrdiff_t(exits.size()) - 4)
      << "row 4's is the fourth-last thunk";
}

TEST_F(GlobalObjectsTest, ExitOnlyRowsStoreTheirBaseClassAtExit) {
  struct Case {
    uint32_t row, vtable;
  };
  std::vector<Case> cases;
  for (uint32_t row = 17; row <= 23; ++row) cases.push_back({row, machine::addr::kOptionBaseTable});
  for (uint32_t row = 44; row <= 47; ++row) cases.push_back({row, shell::addr::kEmuCountTriggerBaseVtable});
  for (uint32_t row : {72u, 74u, 80u}) cases.push_back({row, scenes::addr::kEmuEventListenerBaseVtable});
  cases.push_back({91, bridges::addr::kStartupClassVtable});
  cases.push_back({58, tl::kEmuEventDispatcherVtable});
  // The marker goes in before start-up. Finding it unchanged after the initialisers and replaced
  // after the exit walk places the store at exit.
  for (const Case& c : cases) LayWords(Row(c.row).object, {0x12345678});
  // The dispatcher's listener storage is freed; its words cleared, the member's base class stored.
  const uint32_t dispatcher = Row(58).object;
  // The block must come from the faked operator new, since live_blocks() can show it freed only if
  // the fake heap handed it out.
  rex::CallGuest(ctx, base(), tl::kOperatorNew, {32});
  const uint32_t storage = uint32_t(ctx.r3);
  LayWords(dispatcher + 4, {0x11111111, storage, 0x22222222, 0x33333333});
  ASSERT_EQ(guest::RunInitialisers(ctx, base()), 0u);
  for (const Case& c : cases) EXPECT_EQ(rex::Load32(base(), Row(c.row).object), 0x12345678u) << "row " << c.row << " builds nothing";
  guest::RunExitSequence(ctx, base(), false);
  for (const Case& c : cases) EXPECT_EQ(rex::Load32(base(), Row(c.row).object), c.vtable) << "row " << c.row;
  EXPECT_EQ(rex::Load32(base(), dispatcher + 4), scenes::addr::kEmuEventListenerBaseVtable);
  for (uint32_t offset : {8u, 12u, 16u}) EXPECT_EQ(rex::Load32(base(), dispatcher + offset), 0u) << offset;
  EXPECT_EQ(heap_->live_blocks().count(storage), 0u);
}

TEST_F(GlobalObjectsTest, ArraysAreBuiltAscendingAndReleasedDescending) {
  struct Case {
    uint32_t row, construct, count, stride;
  };
  const Case built[] = {{11, input::addr::kPlayerActionBlockInit, 2, 128},
                        {60, resources::addr::kResourceHandleInit, 7, 88},
                        {90, bridges::addr::kBridgeSlotRecordInit, 8, 14908},
                        {136, core::addr::kPerfTimerStart, 5, 16}};
  // Row 118's vectors: each given storage so that its release is seen as a free.
  const uint32_t lists = Row(118).object;
  ASSERT_EQ(guest::RunInitialisers(ctx, base()), 0u);
  for (const Case& c : built) {
    std::vector<uint32_t> expected;
    for (uint32_t i = 0; i < c.count; ++i) expected.push_back(Row(c.row).object + i * c.stride);
    std::vector<uint32_t> calls = CallsTo(c.construct);
    // Other rows may call the same constructor on objects of their own, so calls outside the array
    // are dropped. An address inside the array that is not the start of an element stays in and
    // fails the comparison.
    calls.erase(std::remove_if(calls.begin(), calls.end(),
                               [&](uint32_t a) { return a < expected.front() || a > expected.back(); }),
                calls.end());
    EXPECT_EQ(calls, expected) << "row " << c.row;
  }
  std::vector<uint32_t> blocks;
  for (uint32_t k = 0; k < 96; ++k) {
    EXPECT_EQ(rex::Load32(base(), lists + 16 * k), 0u);
    rex::CallGuest(ctx, base(), tl::kOperatorNew, {8});
    blocks.push_back(uint32_t(ctx.r3));
    // Filled only after start-up, which leaves these words 0. Each of the 96 vectors is 16 bytes
    // from the next and gets its own 8-byte block, so the order of the frees gives the order of
    // the elements.
    LayWords(lists + 16 * k, {blocks.back(), blocks.back() + 8, blocks.back() + 8});
  }
  std::vector<uint32_t> freed;
  auto& del = FakeAt(tl::kOperatorDelete).Does([&](PPCContext& c, uint8_t*) { freed.push_back(uint32_t(c.r3)); });
  (void)del;
  guest::RunExitSequence(ctx, base(), false);
  std::vector<uint32_t> list_frees;
  // The exit walk frees other blocks as well, such as map heads, so only those handed to the
  // vectors are compared.
  for (uint32_t f : freed) {
    if (std::find(blocks.begin(), blocks.end(), f) != blocks.end()) list_frees.push_back(f);
  }
  EXPECT_EQ(list_frees, std::vector<uint32_t>(blocks.rbegin(), blocks.rend()));
  // Row 60's handles are released from the last to the first.
  std::vector<uint32_t> releases = CallsTo(resources::addr::kResourceRelease);
  std::vector<uint32_t> handles;
  for (uint32_t r : releases) {
    if (r >= Row(60).object && r < Row(60).object + 7 * 88) handles.push_back(r);
  }
  std::vector<uint32_t> expected;
  // Testing before decrementing lets an unsigned index count down through 0: i runs from 6 to 0,
  // so the first address expected is the object + 528 and the last the object itself.
  for (uint32_t i = 7; i-- > 0;) expected.push_back(Row(60).object + 88 * i);
  EXPECT_EQ(handles, expected);
}

TEST_F(GlobalObjectsTest, SharedWordsCopyThroughTheirImagePointersAndStartAtZeroWhileUnset) {
  // Rows 9 and 16 copy a word through a pointer of the image; an unset pointer gives 0 instead of
  // whatever address 0 holds.
  const uint32_t source = Alloc(16);
  struct Case {
    uint32_t row, pointer;
  };
  for (const Case c : {Case{9, tl::kSharedWordDefaultPointer}, Case{16, tl::kTextColourPointer}}) {
    for (const bool set : {false, true}) {
      // Adding the row gives 0x1122334D for row 9 and 0x11223354 for row 16, so a value left from
      // one case can't pass for the other's.
      LayWords(source, {0x11223344 + c.row});
      LayWords(c.pointer, {set ? source : 0});
      // All ones beforehand, so that the 0 expected with an unset pointer must have been written
      // by the initialiser.
      LayWords(Row(c.row).object, {0xFFFFFFFF});
      Call(Row(c.row).initialiser);
      EXPECT_EQ(rex::Load32(base(), Row(c.row).object), set ? 0x11223344 + c.row : 0u) << "row " << c.row << " set " << set;
    }
  }
}

TEST_F(GlobalObjectsTest, TheAllocationCheckRowReturnsWhatItTakes) {
  struct Case {
    uint32_t block, physical;
  };
  for (const Case c : {Case{0x40000000, 0x40010000}, Case{0, 0}}) {
    // Without this the second pass would also count the calls of the first.
    events_.clear();
    // These fakes hold c by reference, which is valid only during this pass, so both are installed
    // anew for each case.
    FakeAt(guest::kMalloc).Does([&](PPCContext& x, uint8_t*) {
      Note({Event::kCall, 0, guest::kMalloc, uint32_t(x.r3)});
      x.r3 = c.block;
    });
    FakeAt(tl::kPhysicalAlloc).Does([&](PPCContext& x, uint8_t*) {
      Note({Event::kCall, 0, tl::kPhysicalAlloc, uint32_t(x.r3)});
      EXPECT_EQ(x.r4, 0u) << "type 0";
      x.r3 = c.physical;
    });
    Call(Row(95).initialiser);
    EXPECT_EQ(CallsTo(guest::kMalloc), std::vector<uint32_t>{0});
    // Free is called with 0 in both cases, and with the block before that only when the allocation
    // gave one. The physical free differs: it is not called at all for a null block.
    EXPECT_EQ(CallsTo(guest::kFree), c.block ? (std::vector<uint32_t>{c.block, 0}) : (std::vector<uint32_t>{0}));
    EXPECT_EQ(CallsTo(tl::kPhysicalAlloc), std::vector<uint32_t>{1});
    EXPECT_EQ(CallsTo(tl::kPhysicalFree), c.physical ? std::vector<uint32_t>{c.physical} : std::vector<uint32_t>{});
  }
  EXPECT_EQ(Row(95).thunk, 0u);
}

TEST_F(GlobalObjectsTest, RegistryObjectsBuiltInlineTakeTheirClassAndEndWithTheBaseDestructor) {
  struct Case {
    uint32_t row, object, vtable;
  };
  // Row 139 appears twice because it builds two objects, the second 76 bytes into the first. Its
  // table entry names the record at 0x833F2F20 instead, so the task's address is given directly.
  const Case cases[] = {{7, Row(7).object, assets::addr::kIdObjectSystemVtable},
                        {139, tl::kStartupSequenceTask, tl::kStartupSequenceVtable},
                        {139, tl::kStartupSequenceTask + 76, tl::kStartupRequestVtable},
                        {142, tl::kGlobalTask30E0, tl::kGlobalTask30E0Vtable},
                        {143, tl::kGlobalTask3088, tl::kGlobalTask3088Vtable},
                        {146, tl::kGameLoadTask, tl::kGameLoadTaskVtable},
                        {148, tl::kMachineTask, tl::kMachineTaskVtable},
                        {150, tl::kGlobalTask322C, tl::kGlobalTask322CVtable},
                        {152, tl::kOverlayObject, tl::kOverlayVtable}};
  ASSERT_EQ(guest::RunInitialisers(ctx, base()), 0u);
  // The recording fake leaves the object untouched, so the class word checked below can only come
  // from the row's own steps.
  const std::vector<uint32_t> constructed = CallsTo(tl::kRegistryObjectConstruct);
  for (const Case& c : cases) {
    EXPECT_EQ(std::count(constructed.begin(), constructed.end(), c.object), 1) << "row " << c.row;
    EXPECT_EQ(rex::Load32(base(), c.object), c.vtable) << "row " << c.row << ": the most derived class";
  }
  EXPECT_EQ(rex::Load32(base(), tl::kOverlayObject + 76), 2u) << "the overlay starts in state 2";
  guest::RunExitSequence(ctx, base(), false);
  const std::vector<uint32_t> destroyed = CallsTo(tl::kRegistryObjectDestruct);
  for (const Case& c : cases) {
    EXPECT_EQ(std::count(destroyed.begin(), destroyed.end(), c.object), 1) << "row " << c.row;
  }
  // Within the start-up sequence the inner object goes first.
  const auto inner = std::find(destroyed.begin(), destroyed.end(), tl::kStartupSequenceTask + 76);
  const auto outer = std::find(destroyed.begin(), destroyed.end(), tl::kStartupSequenceTask);
  // The counts above have shown that each address occurs exactly once, so neither search ends at
  // end() and comparing positions is meaningful.
  EXPECT_LT(inner, outer);
}

}  // namespace
}  // namespace game::top_level::globals
