#pragma once
// Runs the sound-data object over any bytes: create, load in place, every lookup, unload, load by
// copy, every lookup, unload, release. Shared by the bank tests and the fuzz harness; `call(address,
// {args})` calls a guest function and answers r3, `scratch` is 16 KiB of guest memory. Answers
// whether the in-place load took the bank.
#include <cstdint>
#include <initializer_list>

#include "game/audio_b_modules/addresses.h"
#include "game/audio_b_modules/data/layouts.h"
#include "game/audio_b_modules/object_slots.h"
#include "rex/guest_access.h"

namespace game::audio_b_modules::data::testing {

template <typename Call>
void ExerciseLookups(uint8_t* base, uint32_t object, uint32_t scratch, Call call) {
  namespace ma = audio_b_modules::addr;
  namespace o = data_object;
  auto slot = [&](uint32_t s) { return rex::Load32(base, rex::Load32(base, object) + 4 * s); };
  namespace op = audio_b_modules::data_object_op;
  const uint32_t status = scratch, out = scratch + 16, record = scratch + 64, array = scratch + 1024;
  const uint32_t kCapacity = 8;
  auto rows_of = [&](uint32_t field) {
    const uint32_t w = rex::Load32(base, object + field);
    return w != 0 ? rex::Load32(base, w + 8) : 0;
  };
  const uint32_t entries = rows_of(o::kEntries);
  for (uint32_t r = 0; r <= entries && r < 24; ++r) {
    const uint32_t name = uint32_t(call(slot(op::kRecordNameAt), {object, r, status}));
    const uint32_t id = uint32_t(call(slot(op::kRecordIdAt), {object, r, status}));
    call(slot(op::kFindEntry), {object, name, status});
    call(slot(op::kFindEntryById), {object, id, status});
    call(slot(op::kEntryText), {object, name, status});
    call(slot(op::kFindEntryParamSet), {object, name, status});
    call(slot(op::kParamLeafCountByName), {object, name, status});
    call(slot(op::kRecordIdByName), {object, name, status});
    call(slot(op::kRecordNameById), {object, id, status});
    call(slot(op::kRecordText2ByName), {object, name, status});
    call(slot(op::kRecordText2ById), {object, id, status});
    call(slot(op::kRecordFlagByName), {object, name, status});
    call(slot(op::kRecordFlagById), {object, id, status});
    call(slot(op::kRecordCollectNamesAt), {object, r, array, kCapacity, status});
    call(ma::kSndBDataObjectGetRecordByName, {object, name, record});
    call(ma::kSndBDataObjectGetBlock, {object, name, record});
    call(ma::kSndBDataObjectNamedValue, {object, name});
    call(ma::kSndBUtfLookupField, {object, name, record});
  }
  const uint32_t params = rows_of(o::kParams);
  for (uint32_t r = 0; r <= params && r < 24; ++r) {
    call(slot(op::kParamIsGroup), {object, r, status});
    call(slot(op::kParamGroupMode), {object, r, status});
    const uint32_t n = uint32_t(call(slot(op::kParamChildCount), {object, r, status}));
    for (uint32_t i = 0; i <= n && i < 4; ++i) {
      const uint32_t child = uint32_t(call(slot(op::kParamChildName), {object, r, i, status}));
      call(slot(op::kFindParamSet), {object, child, status});
      call(slot(op::kParamCollectNames), {object, child, array, kCapacity, 0, status});
    }
    call(slot(op::kParamLevel5), {object, r, status});
    call(slot(op::kParamLevel6), {object, r, status});
    call(slot(op::kParamBlockInfo), {object, r, out, status});
    call(slot(op::kParamLeafCount), {object, r, status});
  }
  const uint32_t elements = rex::Load32(base, object + o::kElementCount);
  for (uint32_t i = 0; i <= elements && i < 24; ++i) {
    call(slot(op::kElementLabelAt), {object, i, status});
    const uint32_t name = uint32_t(call(slot(op::kElementNameAt), {object, i, status}));
    call(slot(op::kFindElement), {object, name, status});
    call(ma::kSndBDataObjectGetElement, {object, name});
  }
  call(slot(op::kEntryCount), {object, status});
  call(slot(op::kElementCount), {object, status});
}

template <typename Call>
bool ExerciseBank(uint8_t* base, uint32_t allocator, uint32_t bytes, uint32_t size, uint32_t scratch, Call call) {
  namespace ma = audio_b_modules::addr;
  namespace op = audio_b_modules::data_object_op;
  const uint32_t status = scratch;
  const uint32_t object = uint32_t(call(ma::kSndBCreateDataObject, {allocator, status}));
  if (object == 0) return false;
  auto slot = [&](uint32_t s) { return rex::Load32(base, rex::Load32(base, object) + 4 * s); };
  const bool in_place = call(slot(op::kLoadInPlace), {object, bytes, size, status}) == 1;
  ExerciseLookups(base, object, scratch, call);
  call(slot(op::kUnloadInPlace), {object, status});
  if (call(slot(op::kLoadCopy), {object, bytes, size, status}) == 1) ExerciseLookups(base, object, scratch, call);
  call(slot(op::kUnloadCopy), {object, status});
  call(slot(op::kDestroy), {object, status});
  return in_place;
}

}  // namespace game::audio_b_modules::data::testing
