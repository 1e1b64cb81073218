/*
 * Lays guest objects whose method tables point at numbered fake addresses, so calls made by the
 * manager and its units land in host lambdas. SetUp prepares the allocator, counters and clock
 * first and then lays the fakes, since the fakes allocate guest blocks and the managers a test
 * makes need them in place. Creation fakes return guest addresses, and those addresses key the
 * host-side maps that later calls look up. Tests drive the code through V for table slots and G
 * for fixed addresses, then compare guest words with the maps and the recorded call lists. Failure
 * flags and hooks set by a test are read when a fake runs.
 */
#pragma once
// The units' test fixture: the kit's allocator and base services, and recording fakes of everything
// the manager and its units reach outside their own code — the system object and its renderer, the
// playback service, the clocks and entries, the slot bank, controls, sources with their descriptions
// and the data objects' lookups. Each fake keeps a host-side model the tests read.
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/audio_b_base/addresses.h"
#include "game/audio_b_files/addresses.h"
#include "game/audio_b_modules/addresses.h"
#include "game/audio_b_modules/object_slots.h"
#include "game/audio_b_modules/unit_layout.h"
#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_processing/testing/bank_writer.h"
#include "game/sound_b_processing/testing/sndb_kit.h"

namespace game::audio_b_modules::units {

constexpr uint32_t kFakes = 0x8FFD7000;
// Fakes sit one word apart, so Fn(10) is 0x8FFD7028. The groups take 0 to 3, 10 to 18, 20 to 31,
// 40 to 44 and 50 to 58. A new fake needs an unused number, because two with the same number would
// share one address.
constexpr uint32_t Fn(uint32_t n) { return kFakes + 4 * n; }
constexpr uint32_t kUnitUses = 336;  // the data object's unit-use count

// Keyed by the bank's guest address in banks_. The creation fake adds it and the destroy fake
// erases it, so a missing key means the bank is gone.
struct BankModel {
  uint32_t count = 0, array = 0;
  std::map<uint32_t, std::pair<uint32_t, uint32_t>> slots;  // slot -> (element, data object)
  uint32_t parameters = 0;                                  // the last block handed over
  // A detach is recorded even when the slot held nothing, so repeated detaches show up here.
  std::vector<uint32_t> detached;                           // slots in the order they were detached
};
// Stays in controls_ after the control is freed, with destroyed set. A new control at the same
// guest address starts from a fresh model.
struct ControlModel {
  // The odd starting values here and for source_flag, last_mark and flag differ from 0 and 1, so a
  // setter called with 0 can be told from one not called.
  int32_t bank_index = -99;
  uint32_t source_flag = 99, definition = 0, integer = 0, marks = 0, last_mark = 99;
  float value = 0, pair_a = 0, pair_b = 0;
  uint32_t first_test = 0, second_test = 0, flag = 5;
  bool destroyed = false;
};
// Kept after the source is destroyed so a test can still read the flag. The shared word is not set
// by the fakes: a test writes it to choose what the shared test answers.
struct SourceModel {
  uint32_t owner = 0, desc = 0, shared = 0, holds = 0, bound_unit = 0;
  bool destroyed = false;
};
// One row of a fake data object. Its place in the vector is the index that the lookup by index
// matches.
struct Entry {
  std::string name;
  uint32_t id;
  std::string text;
};

class UnitsTest : public sound_b_processing::testing::SndBTest {
 protected:
  // A derived fixture must set real_system_ and real_data_ before calling this, because they are
  // read once here to decide which fakes are laid.
  void SetUp() override {
    SndBTest::SetUp();
    UseBaseServices();
    rex::StoreF32(base(), bm::kLogRangeDefaultHigh, 24000.0f);
    // Starting the serials from 0 makes them predictable: the manager's own unit draws 1 and the
    // first unit a test creates draws 2.
    S(bm::kUnitSerialCounter, 0);
    S(bm::kRequestSerialCounter, 0);
    S(bm::kStartSerialCounter, 0);
    // All three words of the update list are cleared so a test starts with nothing linked.
    S(bm::kSndBUpdateList, 0);
    S(bm::kSndBUpdateList + 4, 0);
    S(bm::kSndBUpdateList + 8, 0);
    // Passes the request on to the allocator object's own slot, so the kit's failure injection and
    // live-block count cover these allocations. What that slot leaves in r3 is the answer.
    FakeAt(ba::kSndBAllocSlot0).Does([](PPCContext& c, uint8_t* b) {
      rex::CallVirtual(c, b, uint32_t(c.r3), ba::kAllocatorSlotAllocate, {c.r4, c.r5, c.r6});
    });
    // A null pointer is dropped here and does not reach the allocator's release slot.
    FakeAt(ba::kSndBAllocatorFree).Does([](PPCContext& c, uint8_t* b) {
      if (uint32_t(c.r4) != 0) rex::CallVirtual(c, b, uint32_t(c.r3), ba::kAllocatorSlotRelease, {c.r4});
    });
    // The fake clock: every sleep advances it.
    FakeAt(ba::kSndBSleep).Does([this](PPCContext& c, uint8_t*) { slept_ms_ += uint32_t(c.r3); });
    // Only counts the polls. A wait loop is checked by comparing this count with slept_ms_.
    FakeAt(audio_b_files::addr::kSndBFsExecute).Does([this](PPCContext&, uint8_t*) { ++fs_polls_; });
    if (!real_system_) LaySystem();
    LayPlayback();
    LayBank();
    LayControls();
    LaySources();
    if (!real_data_) LayData();
  }

  void S(uint32_t a, uint32_t v) { rex::Store32(base(), a, v); }
  uint32_t L(uint32_t a) { return rex::Load32(base(), a); }
  int32_t I(uint32_t a) { return int32_t(L(a)); }
  float F(uint32_t a) { return rex::LoadF32(base(), a); }
  // Makes a new guest copy with room for the terminator at every call. Equal texts therefore have
  // different addresses, and the fakes compare them through Str and not by pointer.
  uint32_t Text(const std::string& s) {
    const uint32_t a = Alloc(uint32_t(s.size()) + 1, 4);
    LayString(a, s);
    return a;
  }
  // A null address reads as an empty string, so the two cannot be told apart by this result.
  std::string Str(uint32_t a) { return a == 0 ? "" : std::string(reinterpret_cast<const char*>(base() + a)); }
  // One block serves all calls and is refilled with a marker each time. If the callee writes no
  // status, St() returns the marker instead of an old result that looks valid. Read St() before
  // asking for the next Status().
  uint32_t Status() {
    if (status_ == 0) status_ = Alloc(16);
    S(status_, 0x55555555u);
    return status_;
  }
  int32_t St() { return I(status_); }

  // Calls slot `slot` of the object's table with the object in r3; answers r3.
  uint32_t V(uint32_t object, uint32_t slot, std::initializer_list<uint64_t> args = {}) {
    // The object goes first because it is the r3 argument, so callers pass only what follows it.
    std::vector<uint64_t> all{object};
    all.insert(all.end(), args.begin(), args.end());
    // Word 0 of the object is its table and entries are 4 bytes wide: slot 3 is read from byte 12
    // of the table.
    const uint32_t fn = L(L(object) + 4 * slot);
    // Call takes a braced list, whose length is fixed when compiled, so the vector has to be
    // spelled out for each size.
    switch (all.size()) {
      case 1: Call(fn, {all[0]}); break;
      case 2: Call(fn, {all[0], all[1]}); break;
      case 3: Call(fn, {all[0], all[1], all[2]}); break;
      case 4: Call(fn, {all[0], all[1], all[2], all[3]}); break;
      case 5: Call(fn, {all[0], all[1], all[2], all[3], all[4]}); break;
      // Six values including the object is the limit. Further arguments would be dropped without a
      // message.
      default: Call(fn, {all[0], all[1], all[2], all[3], all[4], all[5]}); break;
    }
    return uint32_t(ctx.r3);
  }
  // For functions at a fixed address. No object is added here, so a method's object must be the
  // first argument.
  uint32_t G(uint32_t address, std::initializer_list<uint64_t> args = {}) {
    Call(address, args);
    return uint32_t(ctx.r3);
  }

  // ---- manager and units ----
  uint32_t NewManager(uint32_t capacity = 16) {
    // Uses system_ and name_, which LaySystem fills. A fixture with real_system_ set has to fill
    // them itself before calling this.
    return G(bm::kSndBCreateManager2, {allocator(), system_, name_, capacity, Status()});
  }
  // Answers 0 when creation fails, with the reason in St(): a failed allocation gives -3.
  uint32_t NewUnit(uint32_t m) { return G(bm::kSndBCreateUnit2, {m, Status()}); }
  // An instance of the unit moves between kinds (the playback service's report).
  void Move(uint32_t unit, int32_t from, int32_t to) { Call(bm::kSndBUnitMoveCategory, {unit, uint32_t(from), uint32_t(to)}); }
  // Signed, because the tests also use the state -1.
  int32_t State(uint32_t unit) { return I(unit + unit_layout::kState); }

  // ---- system object and renderer ----
  void LaySystem() {
    renderer_ = Alloc(256);
    // The collect fake compares its argument with this word, so the block only needs an address of
    // its own.
    S(renderer_ + 172, Alloc(16));  // the port table
    sample_clock_ = Alloc(16);
    system_ = Alloc(64);
    // The system object carries two tables: slot 12 of the one at byte 0 answers the renderer, and
    // slot 19 of the one at byte 8 answers the sample clock.
    S(system_, NewClass({{12, Fn(0)}}));
    S(system_ + 8, NewClass({{19, Fn(1)}}));
    FakeAt(Fn(0)).Does([this](PPCContext& c, uint8_t*) { c.r3 = renderer_; });
    FakeAt(Fn(1)).Does([this](PPCContext& c, uint8_t*) { c.r3 = sample_clock_; });
    // Any object other than the sample clock gets 0xBAD, so reading the wrong clock shows as a
    // wrong time and not as a plausible one.
    FakeAt(bp::kSndBTimeOf).Does([this](PPCContext& c, uint8_t*) { c.r3 = uint32_t(c.r3) == sample_clock_ ? time_ : 0xBAD; });
    name_ = Text("sound");
    // The lambda keeps the pointer and not a copy of the text, so callers must pass string
    // literals.
    const auto note = [this](const char* what) {
      return [this, what](PPCContext&, uint8_t*) { events_.push_back(what); };
    };
    FakeAt(bm::kSndBRendererLock).Does(note("lock"));
    FakeAt(bm::kSndBRendererLockAll).Does(note("lock all"));
    FakeAt(bm::kSndBRendererUnlockAll).Does(note("unlock all"));
    FakeAt(bm::kSndBRendererUnlock).Does(note("unlock"));
    // Records a different word when the argument is not the renderer's port table, so a test
    // comparing events_ catches a wrong table as well as a wrong order.
    FakeAt(bp::kSndBCollectFinished).Does([this](PPCContext& c, uint8_t*) {
      events_.push_back(uint32_t(c.r3) == L(renderer_ + 172) ? "collect" : "collect elsewhere");
    });
  }

  // ---- playback service, clock and entries ----
  void LayPlayback() {
    // The allocator is taken from the word at byte 4 of the argument. The 16 bytes must match the
    // size given back by the destroy fake below.
    FakeAt(bp::kSndBPlaybackCreate).Does([](PPCContext& c, uint8_t* b) {
      c.r3 = rex::CallGuest(c, b, ba::kSndBNewMode1, {16, rex::Load32(b, uint32_t(c.r3) + 4), 0, 4});
    });
    FakeAt(bp::kSndBPlaybackDestroy).Does([this](PPCContext& c, uint8_t* b) {
      events_.push_back("playback destroy");
      rex::CallGuest(c, b, ba::kSndBDelete, {c.r3, 16});
    });
    // The event is recorded before the hook runs, so anything the hook causes is listed after it.
    // Without a hook a pass changes nothing and a unit with instances does not drain.
    FakeAt(bp::kSndBPlaybackProcess).Does([this](PPCContext&, uint8_t*) {
      events_.push_back("process");
      if (on_process_) on_process_();
    });
    // Keeps r4 and r5 but not r3. Where the unit serial lands depends on the call: it is a for a
    // stop or a retire, but b for a dispatch, which takes 0 before it.
    const auto record = [this](const char* what) {
      return [this, what](PPCContext& c, uint8_t*) {
        events_.push_back(what);
        service_calls_.push_back({what, uint32_t(c.r4), uint32_t(c.r5)});
        if (on_service_) on_service_(what, uint32_t(c.r4), uint32_t(c.r5));
      };
    };
    FakeAt(bp::kSndBPlaybackStopUnit).Does(record("stop unit"));
    FakeAt(bp::kSndBDispatchByState).Does(record("dispatch"));
    FakeAt(bp::kSndBPlaybackRetireUnit).Does(record("retire"));
    FakeAt(bp::kSndBPlaybackEndItem).Does(record("end item"));
    FakeAt(bp::kSndBPlaybackApplyKey).Does([this](PPCContext& c, uint8_t*) { keyed_.push_back(uint32_t(c.r3)); });
    FakeAt(bp::kSndBPlaybackCountActive).Returns(3);
    FakeAt(bp::kSndBPlaybackSetUnitByte).Does([this](PPCContext& c, uint8_t*) {
      unit_bytes_.push_back({uint32_t(c.r4), uint32_t(c.r5), uint32_t(c.r6), uint32_t(c.r7)});
    });
    FakeAt(bp::kSndBPlaybackSetLevel).Does([this](PPCContext& c, uint8_t*) { levels_.push_back({uint32_t(c.r4), float(c.f1)}); });
    // 41 and 42 are told apart from the 0 and 1 that a unit not playing reports, so a test can see
    // whether the service was asked.
    FakeAt(bp::kSndBPlaybackStartResults).Does([](PPCContext& c, uint8_t* b) {
      rex::Store32(b, uint32_t(c.r6), 41);
      rex::Store32(b, uint32_t(c.r7), 42);
    });
    clock_class_ = NewClass({{0, Fn(2)}});
    FakeAt(Fn(2)).Does([](PPCContext& c, uint8_t* b) { rex::CallGuest(c, b, ba::kSndBDelete, {c.r3, 24}); });
    // A failed allocation is passed back as 0 without writing the table word, so the clock's
    // creation can be made to fail through the allocator.
    FakeAt(bp::kSndBManagerClockCreate).Does([this](PPCContext& c, uint8_t* b) {
      const uint32_t k = uint32_t(rex::CallGuest(c, b, ba::kSndBNewMode1, {24, c.r3, 0, 4}));
      if (k != 0) rex::Store32(b, k, clock_class_);
      c.r3 = k;
    });
    // The tick stores the full 64-bit time at byte 8 and the query below reads it back, so the
    // clock stands still between ticks.
    FakeAt(bp::kSndBClockTick).Does([](PPCContext& c, uint8_t* b) { rex::Store64(b, uint32_t(c.r3) + 8, c.r4); });
    FakeAt(bp::kSndBClockNow).Does([](PPCContext& c, uint8_t* b) { c.r3 = rex::Load64(b, uint32_t(c.r3) + 8); });
    // Timed events: the remaining count drops by the time passed since the last advance.
    FakeAt(bp::kSndBEntryElapse).Does([](PPCContext& c, uint8_t* b) {
      const uint32_t e = uint32_t(c.r3);
      // The last time must be read before the next line overwrites it.
      const uint64_t last = rex::Load64(b, e + 32);
      rex::Store64(b, e + 32, c.r4);
      // With 100 remaining, a last time of 1000 and a new time of 1030, this leaves 70. A last
      // time of 0 means not started, so the first call only records the time. The arithmetic is
      // unsigned: 20 remaining with 30 passed leaves 0xFFFFFFF6, which is -10 when read as signed.
      if (last != 0) rex::Store32(b, e + 24, rex::Load32(b, e + 24) + uint32_t(last) - uint32_t(c.r4));
      c.r3 = rex::Load32(b, e + 24);
    });
    entry_class_ = NewClass({{0, Fn(3)}});
    // Only the address is recorded. The entry's memory is not freed here.
    FakeAt(Fn(3)).Does([this](PPCContext& c, uint8_t*) { released_entries_.push_back(uint32_t(c.r3)); });
  }

  // ---- slot bank ----
  void LayBank() {
    bank_class_ = NewClass({{slot_bank_op::kDestroy, Fn(10)}, {slot_bank_op::kAttach, Fn(11)}, {slot_bank_op::kDetach, Fn(12)}, {slot_bank_op::kSlotName, Fn(13)},
                            {slot_bank_op::kParameters, Fn(14)}, {slot_bank_op::kNameTest, Fn(15)}, {slot_bank_op::kValue, Fn(16)},
                            {slot_bank_op::kIndex, Fn(17)}, {slot_bank_op::kDefinition, Fn(18)}});
    FakeAt(bp::kSndBSlotBankCreate).Does([this](PPCContext& c, uint8_t* b) {
      // Fails before allocating anything, unlike an injected allocation failure, which can strike
      // at the bank or at its array.
      if (fail_bank_) {
        c.r3 = 0;
        return;
      }
      // The arguments are copied first because the guest calls below reuse the same registers.
      const uint32_t count = uint32_t(c.r5), alloc = uint32_t(c.r3);
      const uint32_t bank = uint32_t(rex::CallGuest(c, b, ba::kSndBNewMode1, {16, alloc, 0, 4}));
      if (bank == 0) {
        c.r3 = 0;
        return;
      }
      const uint32_t array = uint32_t(rex::CallGuest(c, b, ba::kSndBNewMode1, {4 * count, alloc, 0, 4}));
      if (array == 0) {
        // When the array fails, the bank is given back so the failed creation leaves no live block
        // behind.
        rex::CallGuest(c, b, ba::kSndBDelete, {bank, 16});
        c.r3 = 0;
        return;
      }
      rex::Store32(b, bank, bank_class_);
      rex::Store32(b, bank + 8, array);
      rex::Store32(b, bank + 12, count);
      banks_[bank] = BankModel{count, array, {}, 0, {}};
      c.r3 = bank;
    });
    FakeAt(Fn(10)).Does([this](PPCContext& c, uint8_t* b) {
      // The address is saved because the calls reuse r3. The model goes last, since it holds the
      // array address and the count that give the size to free.
      const uint32_t bank = uint32_t(c.r3);
      rex::CallGuest(c, b, ba::kSndBDelete, {banks_[bank].array, 4 * banks_[bank].count});
      rex::CallGuest(c, b, ba::kSndBDelete, {bank, 16});
      banks_.erase(bank);
    });
    FakeAt(Fn(11)).Does([this](PPCContext& c, uint8_t*) {
      BankModel& m = banks_[uint32_t(c.r3)];
      const uint32_t slot = uint32_t(c.r5);
      // Refuses a slot past the end and one already taken. With 8 slots, 0 to 7 are accepted once
      // each until detached. An unknown bank gets an empty model with count 0, so every attach to
      // it is refused.
      if (slot >= m.count || m.slots.count(slot)) {
        c.r3 = 0;
        return;
      }
      m.slots[slot] = {uint32_t(c.r4), uint32_t(c.r6)};
      c.r3 = 1;
    });
    FakeAt(Fn(12)).Does([this](PPCContext& c, uint8_t*) {
      banks_[uint32_t(c.r3)].slots.erase(uint32_t(c.r4));
      banks_[uint32_t(c.r3)].detached.push_back(uint32_t(c.r4));
    });
    FakeAt(Fn(13)).Does([this](PPCContext& c, uint8_t*) {
      BankModel& m = banks_[uint32_t(c.r3)];
      const auto it = m.slots.find(uint32_t(c.r4));
      // The label is at byte 8 of the attached element, and an empty slot answers 0.
      c.r3 = it == m.slots.end() ? 0 : L(it->second.first + 8);
    });
    FakeAt(Fn(14)).Does([this](PPCContext& c, uint8_t*) { banks_[uint32_t(c.r3)].parameters = uint32_t(c.r4); });
    FakeAt(Fn(15)).Does([this](PPCContext& c, uint8_t*) { c.r3 = BankIndex(uint32_t(c.r3), uint32_t(c.r4)) > 0 ? 1 : 0; });
    FakeAt(Fn(16)).Does([this](PPCContext& c, uint8_t*) {
      // The word at r7 is set only when the name is found and is not cleared otherwise, so the
      // caller has to zero it first. The value is returned in both cases.
      if (BankIndex(uint32_t(c.r3), uint32_t(c.r4)) > 0) S(uint32_t(c.r7), 1);
      readings_.push_back({"bank", uint32_t(c.r5)});
      c.f1 = bank_value_;
    });
    FakeAt(Fn(17)).Does([this](PPCContext& c, uint8_t*) { c.r3 = uint32_t(BankIndex(uint32_t(c.r3), uint32_t(c.r4))); });
    FakeAt(Fn(18)).Does([](PPCContext& c, uint8_t*) { c.r3 = c.r4; });  // the definition is the name
    FakeAt(bp::kSndBArrayEntryAt).Does([this](PPCContext& c, uint8_t*) {
      const uint32_t bank = uint32_t(c.r3), slot = uint32_t(c.r4);
      BankModel& m = banks_[bank];
      // A read past the end is counted and answered with 0 instead of stopping the test, so a test
      // can check how many there were.
      if (slot >= m.count) ++reads_past_bank_;
      const auto it = m.slots.find(slot);
      // Answers the data object stored with the slot, not the element.
      c.r3 = it == m.slots.end() ? 0 : it->second.second;
    });
  }
  // 1 + the slot of the first element whose label is the name, 0 when none.
  int32_t BankIndex(uint32_t bank, uint32_t name) {
    // The map runs in slot order, so with a label held twice the lowest slot wins. Slot 0 answers
    // 1, which leaves 0 free to mean none.
    for (const auto& [slot, held] : banks_[bank].slots) {
      if (Str(L(held.first + 8)) == Str(name)) return int32_t(slot) + 1;
    }
    return 0;
  }
  uint32_t BankOf(uint32_t unit) { return L(unit + unit_layout::kBank); }

  // ---- controls ----
  void LayControls() {
    control_class_ = NewClass({{control_op::kDestroy, Fn(20)}, {control_op::kSetBankIndex, Fn(21)}, {control_op::kFirstTest, Fn(22)},
                               {control_op::kSetSourceFlag, Fn(23)}, {control_op::kSecondTest, Fn(24)}, {control_op::kMark, Fn(25)},
                               {control_op::kSetInteger, Fn(26)}, {control_op::kFlagQuery, Fn(27)}, {control_op::kSetValue, Fn(28)},
                               {control_op::kSetValuePair, Fn(29)}, {control_op::kSetDefinition, Fn(30)}, {control_op::kName, Fn(31)}});
    FakeAt(bp::kSndBControlCreate).Does([this](PPCContext& c, uint8_t* b) {
      // The initial value is read before the allocation, because the guest call may change f1.
      const float initial = float(c.f1);
      // With fail_controls_ set the allocator is not called at all, so the count of an injected
      // failure is not used up.
      const uint32_t k = fail_controls_ ? 0 : uint32_t(rex::CallGuest(c, b, ba::kSndBNewMode1, {32, c.r3, 0, 4}));
      if (k != 0) {
        rex::Store32(b, k, control_class_);
        controls_[k] = ControlModel{};
        controls_[k].value = initial;
      }
      c.r3 = k;
    });
    // The lambdas below copy this one, which holds only the fixture pointer, so they stay valid
    // after LayControls returns. The reference it gives refers into the map, so writes through it
    // last.
    const auto model = [this](PPCContext& c) -> ControlModel& { return controls_[uint32_t(c.r3)]; };
    FakeAt(Fn(20)).Does([this](PPCContext& c, uint8_t* b) {
      const uint32_t k = uint32_t(c.r3);
      // Marked before the block is freed. The model stays, so a test can check the destruction by
      // address.
      controls_[k].destroyed = true;
      rex::CallGuest(c, b, ba::kSndBDelete, {k, 32});
    });
    FakeAt(Fn(21)).Does([model](PPCContext& c, uint8_t*) { model(c).bank_index = int32_t(c.r4); });
    FakeAt(Fn(22)).Does([model](PPCContext& c, uint8_t*) { c.r3 = model(c).first_test; });
    FakeAt(Fn(23)).Does([model](PPCContext& c, uint8_t*) { model(c).source_flag = uint32_t(c.r4); });
    FakeAt(Fn(24)).Does([model](PPCContext& c, uint8_t*) { c.r3 = model(c).second_test; });
    FakeAt(Fn(25)).Does([model](PPCContext& c, uint8_t*) {
      ++model(c).marks;
      model(c).last_mark = uint32_t(c.r4);
    });
    FakeAt(Fn(26)).Does([model](PPCContext& c, uint8_t*) { model(c).integer = uint32_t(c.r4); });
    FakeAt(Fn(27)).Does([model](PPCContext& c, uint8_t*) { c.r3 = model(c).flag; });
    FakeAt(Fn(28)).Does([model](PPCContext& c, uint8_t*) { model(c).value = float(c.f1); });
    FakeAt(Fn(29)).Does([model](PPCContext& c, uint8_t*) {
      model(c).pair_a = float(c.f1);
      model(c).pair_b = float(c.f2);
    });
    FakeAt(Fn(30)).Does([model](PPCContext& c, uint8_t*) { model(c).definition = uint32_t(c.r4); });
    FakeAt(Fn(31)).Does([model](PPCContext& c, uint8_t*) { c.r3 = model(c).definition; });  // named by its definition
  }
  std::vector<uint32_t> LiveControls(uint32_t unit) {
    std::vector<uint32_t> out;
    // The list holds addresses of the link inside a control, with the next one at byte 4.
    // Subtracting kLink gives the control itself. An empty list gives an empty vector, and the
    // order is from the head.
    for (uint32_t n = L(unit + unit_layout::kControls); n != 0; n = L(n + 4)) out.push_back(n - control_op::kLink);
    return out;
  }

  // ---- sources and descriptions ----
  void LaySources() {
    source_class_ = NewClass({{source_op::kDestroy, Fn(40)}, {source_op::kDescription, Fn(41)}, {source_op::kHold, Fn(42)},
                              {source_op::kSharedTest, Fn(43)}, {source_op::kOwner, Fn(44)}});
    desc_class_ = NewClass({{source_desc_op::kStart, Fn(50)}, {source_desc_op::kUpdate, Fn(51)}, {source_desc_op::kRelease, Fn(52)}, {source_desc_op::kNameTest, Fn(53)},
                            {source_desc_op::kDefinition, Fn(54)}, {source_desc_op::kValue, Fn(55)}, {source_desc_op::kFlagQuery, Fn(56)},
                            {source_desc_op::kPosition, Fn(57)}, {source_desc_op::kProgress, Fn(58)}});
    FakeAt(bp::kSndBCreateSource).Does([this](PPCContext& c, uint8_t* b) {
      if (fail_sources_) {
        // A failure has to write its own status, since no allocator is involved to report it.
        rex::Store32(b, uint32_t(c.r7), uint32_t(-3));
        c.r3 = 0;
        return;
      }
      // The owner comes from r5 and the name text from the third word of the record at r6, the
      // same word where Fill puts an entry's text.
      c.r3 = MakeSource(uint32_t(c.r5), rex::Load32(b, uint32_t(c.r6) + 8), uint32_t(c.r3));
    });
    const auto model = [this](PPCContext& c) -> SourceModel& { return sources_[uint32_t(c.r3)]; };
    FakeAt(Fn(40)).Does([this](PPCContext& c, uint8_t* b) {
      const uint32_t s = uint32_t(c.r3);
      sources_[s].destroyed = true;
      destroyed_sources_.push_back(s);
      // The description is freed with its source. The sizes 8 and 40 must match those in
      // MakeSource.
      rex::CallGuest(c, b, ba::kSndBDelete, {sources_[s].desc, 8});
      rex::CallGuest(c, b, ba::kSndBDelete, {s, 40});
    });
    FakeAt(Fn(41)).Does([model](PPCContext& c, uint8_t*) { c.r3 = model(c).desc; });
    FakeAt(Fn(42)).Does([model](PPCContext& c, uint8_t*) { ++model(c).holds; });
    FakeAt(Fn(43)).Does([model](PPCContext& c, uint8_t*) { c.r3 = model(c).shared; });
    FakeAt(Fn(44)).Does([model](PPCContext& c, uint8_t*) { c.r3 = model(c).owner; });
    FakeAt(bp::kSndBSourceBindUnit).Does([this](PPCContext& c, uint8_t*) { sources_[uint32_t(c.r3)].bound_unit = uint32_t(c.r4); });
    // Records which description was called along with r4 and r5, so a test can check both the
    // order and the target of start, update and release.
    const auto note = [this](const char* what) {
      return [this, what](PPCContext& c, uint8_t*) { desc_calls_.push_back({what, uint32_t(c.r3), uint32_t(c.r4), uint32_t(c.r5)}); };
    };
    FakeAt(Fn(50)).Does(note("start"));
    FakeAt(Fn(51)).Does(note("update"));
    FakeAt(Fn(52)).Does(note("release"));
    FakeAt(Fn(53)).Does([this](PPCContext& c, uint8_t*) { c.r3 = desc_names_.count(Str(uint32_t(c.r4))) ? 1 : 0; });
    FakeAt(Fn(54)).Does([](PPCContext& c, uint8_t*) { c.r3 = c.r4; });
    FakeAt(Fn(55)).Does([this](PPCContext& c, uint8_t*) {
      // Follows the same rule as the bank's value: the found word is only ever set. The recorded
      // "description" and the default 3.0, against 2.0 from a bank, show which side answered.
      if (desc_names_.count(Str(uint32_t(c.r4)))) S(uint32_t(c.r7), 1);
      readings_.push_back({"description", uint32_t(c.r5)});
      c.f1 = desc_value_;
    });
    FakeAt(Fn(56)).Does([this](PPCContext& c, uint8_t*) { c.r3 = desc_flag_; });
    FakeAt(Fn(57)).Does([](PPCContext& c, uint8_t*) { c.r3 = 808; });
    // The two results go through the pointers in r4 and r5 and differ, so swapped pointers would
    // show.
    FakeAt(Fn(58)).Does([](PPCContext& c, uint8_t* b) {
      rex::Store32(b, uint32_t(c.r4), 7);
      rex::Store32(b, uint32_t(c.r5), 9);
    });
  }
  uint32_t MakeSource(uint32_t owner, uint32_t name_text, uint32_t alloc) {
    // Uses the fixture's own context, so a test can make a source directly as well as through the
    // creation fake.
    PPCContext& c = ctx;
    const uint32_t s = uint32_t(rex::CallGuest(c, base(), ba::kSndBNewMode1, {40, alloc, 0, 4}));
    const uint32_t d = uint32_t(rex::CallGuest(c, base(), ba::kSndBNewMode1, {8, alloc, 0, 4}));
    S(s, source_class_);
    // The four information words get 100 to 103, so a getter that reads the wrong one gives a
    // wrong number.
    for (uint32_t w = 0; w < 4; ++w) S(s + source_op::kInfoA + 4 * w, 100 + w);
    // Stores the given guest address and makes no copy, so the text must outlive the source.
    S(s + source_op::kNameText, name_text);
    S(d, desc_class_);
    sources_[s] = SourceModel{owner, d, 0, 0, 0, false};
    return s;
  }

  // ---- data objects ----
  void LayData() {
    FakeAt(bm::kSndBDataObjectGetRecordByName).Does([this](PPCContext& c, uint8_t*) {
      c.r3 = Fill(uint32_t(c.r3), uint32_t(c.r5), [&](const Entry& e, uint32_t) { return e.name == Str(uint32_t(c.r4)); });
    });
    FakeAt(bm::kSndBDataObjectGetRecordById).Does([this](PPCContext& c, uint8_t*) {
      c.r3 = Fill(uint32_t(c.r3), uint32_t(c.r5), [&](const Entry& e, uint32_t) { return e.id == uint32_t(c.r4); });
    });
    FakeAt(bm::kSndBDataObjectGetRecordByIndex).Does([this](PPCContext& c, uint8_t*) {
      c.r3 = Fill(uint32_t(c.r3), uint32_t(c.r5), [&](const Entry&, uint32_t row) { return row == uint32_t(c.r4); });
    });
    // Elements are found by object and name text, so the same name can stand for different
    // elements in two objects.
    FakeAt(bm::kSndBDataObjectGetElement).Does([this](PPCContext& c, uint8_t*) {
      const auto it = elements_.find({uint32_t(c.r3), Str(uint32_t(c.r4))});
      c.r3 = it == elements_.end() ? 0 : it->second;
    });
    // A straight division stands in here, so expected values are easy to work out: 24000 gives
    // 0.5.
    FakeAt(bm::kSndBLogPosition).Does([](PPCContext& c, uint8_t*) { c.f1 = double(float(c.f1) / 48000.0f); });
  }
  template <typename P>
  uint32_t Fill(uint32_t object, uint32_t ref, P match) {
    // Noted before the search, so lookups that find nothing are recorded too and a test can see in
    // which order objects were asked.
    lookups_.push_back(object);
    const auto it = entries_.find(object);
    if (it == entries_.end()) return 0;
    for (uint32_t row = 0; row < it->second.size(); ++row) {
      const Entry& e = it->second[row];
      // The first matching row wins, so of two entries with one name the later can only be reached
      // by its id or index.
      if (!match(e, row)) continue;
      // The record is three words: name, id and text. They are written only on a match, so a
      // failed lookup leaves the caller's record as it was.
      S(ref, Text(e.name));
      S(ref + 4, e.id);
      S(ref + 8, Text(e.text));
      return 1;
    }
    return 0;
  }
  // A data object of the real data routines loaded in place with a bank the python writer made, or 0.
  uint32_t LoadBank(const sound_b_processing::testing::OracleBank& bank, uint32_t error) {
    // The object works on this block in place, so the block has to stay allocated as long as the
    // object is used.
    const uint32_t data = Alloc(uint32_t(bank.bytes.size()), 16);
    rex::CopyToGuest(base(), data, bank.bytes.data(), bank.bytes.size());
    const uint32_t object = G(bm::kSndBCreateDataObject, {allocator(), error});
    // The object is tested first so no table is read from a null address. Such an object has no
    // rows in entries_, so its lookups need real_data_ set.
    if (object == 0 || V(object, data_object_op::kLoadInPlace, {data, bank.bytes.size(), error}) != 1) return 0;
    return object;
  }
  // A data object with entries (name, id, parameter-set text) and elements (name -> label).
  uint32_t NewDataObject(std::vector<Entry> entries, std::map<std::string, std::string> elements = {}) {
    // 400 bytes take in the use count at byte 336. No table is written, so V cannot be used on
    // this object.
    const uint32_t o = Alloc(400);
    entries_[o] = std::move(entries);
    for (const auto& [name, label] : elements) {
      const uint32_t e = Alloc(32);
      // The label sits where the bank fakes read it. An element found as "wind" with the label
      // "speed" is known to the bank as "speed" once attached.
      S(e + 8, Text(label));
      elements_[{o, name}] = e;
    }
    return o;
  }

  // Set by a fixture before SetUp: the system object and the data objects' lookups are then the real
  // ones instead of the fakes below.
  bool real_system_ = false, real_data_ = false;
  uint32_t system_ = 0, renderer_ = 0, sample_clock_ = 0, name_ = 0, status_ = 0;
  // The sample clock's time, changed only by a test. Sleeping adds to slept_ms_ and leaves this
  // alone.
  uint64_t time_ = 1000;
  uint32_t clock_class_ = 0, entry_class_ = 0, bank_class_ = 0, control_class_ = 0, source_class_ = 0, desc_class_ = 0;
  uint32_t slept_ms_ = 0, fs_polls_ = 0, reads_past_bank_ = 0;
  // Each flag makes its creation fake answer 0 until it is turned off again, unlike an injected
  // allocation failure, which is chosen by its number.
  bool fail_bank_ = false, fail_controls_ = false, fail_sources_ = false;
  float bank_value_ = 2.0f, desc_value_ = 3.0f;
  uint32_t desc_flag_ = 0;
  std::set<std::string> desc_names_;
  // Shared by the renderer and playback fakes, so their relative order can be checked. Creating a
  // manager may already add to it, so tests clear it before the part they check.
  std::vector<std::string> events_;
  struct ServiceCall {
    std::string what;
    uint32_t a, b;
  };
  std::vector<ServiceCall> service_calls_;
  std::function<void()> on_process_;
  // Runs after the call has been recorded and gets the same name and arguments, so a test can make
  // the service change the unit in the middle of a call.
  std::function<void(const std::string&, uint32_t, uint32_t)> on_service_;
  std::vector<uint32_t> keyed_, released_entries_, lookups_;
  std::vector<std::vector<uint32_t>> unit_bytes_;
  std::vector<std::pair<uint32_t, float>> levels_;
  struct DescCall {
    std::string what;
    uint32_t desc, a, b;
  };
  std::vector<DescCall> desc_calls_;
  std::vector<std::pair<std::string, uint32_t>> readings_;
  std::map<uint32_t, BankModel> banks_;
  std::map<uint32_t, ControlModel> controls_;
  std::map<uint32_t, SourceModel> sources_;
  std::vector<uint32_t> destroyed_sources_;
  std::map<uint32_t, std::vector<Entry>> entries_;
  std::map<std::pair<uint32_t, std::string>, uint32_t> elements_;
};

}  // namespace game::audio_b_modules::units
