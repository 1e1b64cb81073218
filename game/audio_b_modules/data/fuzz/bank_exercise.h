#pragma once
// Runs the sound-data object over any bytes: create, load in place, lookups, unload, (load by copy,
// lookups, unload,) release. Shared by the bank tests and the fuzz harness; `call(address, {args})`
// calls a guest function and answers r3, `scratch` is 16 KiB of guest memory.
//
// The lookups are queries of 32 kinds over the first rows of the bank's tables: 18 over entry rows,
// 10 over parameter sets (three of them over a set's children) and 4 over elements. A query names
// its kind, a row and a child; the row is taken modulo the rows a full exercise visits (every row
// up to the table's count, one past the end included, at most 24), the child the same way (up to
// the set's child count, at most 4). A query first makes the calls whose answers it takes (the
// entry's name or id, the set's child count and child name, the element's name), as the full
// exercise does. `ExerciseBank` with no queries runs every kind over every row and child.
#include <cstdint>
#include <initializer_list>
#include <span>

#include "game/audio_b_modules/addresses.h"
#include "game/audio_b_modules/data/layouts.h"
#include "game/audio_b_modules/object_slots.h"
#include "rex/guest_access.h"

namespace game::audio_b_modules::data::testing {

struct BankQuery {
  uint8_t kind = 0, row = 0, child = 0;
};

constexpr uint32_t kEntryKinds = 18, kParamKinds = 10, kElementKinds = 4;
constexpr uint32_t kQueryKinds = kEntryKinds + kParamKinds + kElementKinds;
constexpr uint32_t kExerciseRows = 24, kExerciseChildren = 4;

template <typename Call>
class BankLookups {
 public:
  BankLookups(uint8_t* base, uint32_t object, uint32_t scratch, Call& call)
      : base_(base), object_(object), status_(scratch), out_(scratch + 16), record_(scratch + 64),
        array_(scratch + 1024), call_(call) {}

  // Rows a full exercise visits in a table of `count` rows: 0..count, at most kExerciseRows.
  static uint32_t Visited(uint32_t count, uint32_t most) { return count < most ? count + 1 : most; }

  void Run(BankQuery q) {
    const uint32_t kind = q.kind % kQueryKinds;
    if (kind < kEntryKinds) return Entry(kind, q.row % Visited(Rows(data_object::kEntries), kExerciseRows));
    if (kind < kEntryKinds + kParamKinds) {
      return Param(kind - kEntryKinds, q.row % Visited(Rows(data_object::kParams), kExerciseRows), q.child);
    }
    const uint32_t elements = rex::Load32(base_, object_ + data_object::kElementCount);
    Element(kind - kEntryKinds - kParamKinds, q.row % Visited(elements, kExerciseRows));
  }

  void RunAll() {
    for (uint32_t r = 0; r < Visited(Rows(data_object::kEntries), kExerciseRows); ++r) {
      for (uint32_t k = 0; k < kEntryKinds; ++k) Entry(k, r);
    }
    for (uint32_t r = 0; r < Visited(Rows(data_object::kParams), kExerciseRows); ++r) {
      for (uint32_t k = 0; k < kParamKinds; ++k) {
        if (!PerChild(k)) {
          Param(k, r, 0);
          continue;
        }
        const uint32_t n = Visited(ChildCount(r), kExerciseChildren);
        for (uint32_t i = 0; i < n; ++i) Param(k, r, uint8_t(i));
      }
    }
    const uint32_t elements = rex::Load32(base_, object_ + data_object::kElementCount);
    for (uint32_t i = 0; i < Visited(elements, kExerciseRows); ++i) {
      for (uint32_t k = 0; k < kElementKinds; ++k) Element(k, i);
    }
  }

  void Counts() {
    call_(Slot(data_object_op::kEntryCount), {object_, status_});
    call_(Slot(data_object_op::kElementCount), {object_, status_});
  }

 private:
  static constexpr uint32_t kCapacity = 8;
  uint32_t Slot(uint32_t s) const { return rex::Load32(base_, rex::Load32(base_, object_) + 4 * s); }
  uint32_t Rows(uint32_t field) const {
    const uint32_t w = rex::Load32(base_, object_ + field);
    return w != 0 ? rex::Load32(base_, w + 8) : 0;
  }
  uint32_t C(uint32_t address, std::initializer_list<uint64_t> args) { return uint32_t(call_(address, args)); }

  // Entry kinds 0-2 take the row, 3-6 the row's id, 7-17 the row's name.
  void Entry(uint32_t kind, uint32_t r) {
    const uint32_t o = object_, s = status_;
    switch (kind) {
      case 0: C(Slot(data_object_op::kRecordNameAt), {o, r, s}); return;
      case 1: C(Slot(data_object_op::kRecordIdAt), {o, r, s}); return;
      case 2: C(Slot(data_object_op::kRecordCollectNamesAt), {o, r, array_, kCapacity, s}); return;
      default: break;
    }
    if (kind < 7) {
      const uint32_t id = C(Slot(data_object_op::kRecordIdAt), {o, r, s});
      const uint32_t by_id[] = {data_object_op::kFindEntryById, data_object_op::kRecordNameById, data_object_op::kRecordText2ById, data_object_op::kRecordFlagById};
      C(Slot(by_id[kind - 3]), {o, id, s});
      return;
    }
    const uint32_t name = C(Slot(data_object_op::kRecordNameAt), {o, r, s});
    switch (kind) {
      case 7: C(Slot(data_object_op::kFindEntry), {o, name, s}); break;
      case 8: C(Slot(data_object_op::kEntryText), {o, name, s}); break;
      case 9: C(Slot(data_object_op::kFindEntryParamSet), {o, name, s}); break;
      case 10: C(Slot(data_object_op::kParamLeafCountByName), {o, name, s}); break;
      case 11: C(Slot(data_object_op::kRecordIdByName), {o, name, s}); break;
      case 12: C(Slot(data_object_op::kRecordText2ByName), {o, name, s}); break;
      case 13: C(Slot(data_object_op::kRecordFlagByName), {o, name, s}); break;
      case 14: C(bm::kSndBDataObjectGetRecordByName, {o, name, record_}); break;
      case 15: C(bm::kSndBDataObjectGetBlock, {o, name, record_}); break;
      case 16: C(bm::kSndBDataObjectNamedValue, {o, name}); break;
      default: C(bm::kSndBUtfLookupField, {o, name, record_}); break;
    }
  }

  // Kinds 7-9 are over a set's child: its name, the set of that name, the names collected from it.
  static bool PerChild(uint32_t kind) { return kind >= 7; }
  uint32_t ChildCount(uint32_t r) {
    return C(Slot(audio_b_modules::data_object_op::kParamChildCount), {object_, r, status_});
  }

  void Param(uint32_t kind, uint32_t r, uint8_t child) {
    const uint32_t o = object_, s = status_;
    switch (kind) {
      case 0: C(Slot(data_object_op::kParamIsGroup), {o, r, s}); return;
      case 1: C(Slot(data_object_op::kParamGroupMode), {o, r, s}); return;
      case 2: ChildCount(r); return;
      case 3: C(Slot(data_object_op::kParamLevel5), {o, r, s}); return;
      case 4: C(Slot(data_object_op::kParamLevel6), {o, r, s}); return;
      case 5: C(Slot(data_object_op::kParamBlockInfo), {o, r, out_, s}); return;
      case 6: C(Slot(data_object_op::kParamLeafCount), {o, r, s}); return;
      default: break;
    }
    const uint32_t i = child % Visited(ChildCount(r), kExerciseChildren);
    const uint32_t name = C(Slot(data_object_op::kParamChildName), {o, r, i, s});
    if (kind == 8) C(Slot(data_object_op::kFindParamSet), {o, name, s});
    if (kind == 9) C(Slot(data_object_op::kParamCollectNames), {o, name, array_, kCapacity, 0, s});
  }

  void Element(uint32_t kind, uint32_t i) {
    const uint32_t o = object_, s = status_;
    if (kind == 0) return void(C(Slot(data_object_op::kElementLabelAt), {o, i, s}));
    const uint32_t name = C(Slot(data_object_op::kElementNameAt), {o, i, s});
    if (kind == 2) C(Slot(data_object_op::kFindElement), {o, name, s});
    if (kind == 3) C(audio_b_modules::addr::kSndBDataObjectGetElement, {o, name});
  }

  uint8_t* base_;
  uint32_t object_, status_, out_, record_, array_;
  Call& call_;
};

// The queries run over each load; empty: every kind over every row and child.
struct BankPlan {
  std::span<const BankQuery> queries;
  bool copy = true;         // load by copy too, after the in-place load is undone
  bool copy_lookups = true;  // and run the queries over the copy as well
};

template <typename Call>
void ExerciseLookups(uint8_t* base, uint32_t object, uint32_t scratch, Call& call, std::span<const BankQuery> queries) {
  BankLookups<Call> lookups(base, object, scratch, call);
  if (queries.empty()) {
    lookups.RunAll();
  } else {
    for (const BankQuery& q : queries) lookups.Run(q);
  }
  lookups.Counts();
}

// Answers whether the in-place load took the bank.
template <typename Call>
bool ExerciseBank(uint8_t* base, uint32_t allocator, uint32_t bytes, uint32_t size, uint32_t scratch, Call call,
                  const BankPlan& plan = {}) {
  const uint32_t status = scratch;
  const uint32_t object = uint32_t(call(bm::kSndBCreateDataObject, {allocator, status}));
  if (object == 0) return false;
  auto slot = [&](uint32_t s) { return rex::Load32(base, rex::Load32(base, object) + 4 * s); };
  const bool in_place = call(slot(data_object_op::kLoadInPlace), {object, bytes, size, status}) == 1;
  ExerciseLookups(base, object, scratch, call, plan.queries);
  call(slot(data_object_op::kUnloadInPlace), {object, status});
  if (plan.copy) {
    if (call(slot(data_object_op::kLoadCopy), {object, bytes, size, status}) == 1 && plan.copy_lookups) {
      ExerciseLookups(base, object, scratch, call, plan.queries);
    }
    call(slot(data_object_op::kUnloadCopy), {object, status});
  }
  call(slot(data_object_op::kDestroy), {object, status});
  return in_place;
}

}  // namespace game::audio_b_modules::data::testing
