/*
 * Stands in for the neighbours of the sound-data object, so a test can drive loads, polls and
 * unloads through the object's own operation table and then read back what happened. SetUp
 * installs the fakes and points the companion factory at one of them, and each fake either records
 * its call or answers from a member the test sets beforehand. A file load therefore runs in steps:
 * the test sets size and codes, starts the load, copies bytes to the recorded destination, changes
 * the reader's status and polls. Elements and readers come from the kit's allocator, so leak
 * checks cover them too.
 */
#pragma once
// The sound-data object's test fixture: the base services and the table reader for real over the
// kit's allocator, recording fakes of the neighbours (elements, the units' walks, the global item
// detach, a file reader whose bytes arrive when the test says so), and the python bank writer.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "game/audio_b_base/testing/audio_b_test.h"
#include "game/audio_b_modules/addresses.h"
#include "game/audio_b_modules/data/layouts.h"
#include "game/audio_b_modules/object_slots.h"
#include "game/sound_b_processing/testing/bank_writer.h"

namespace game::audio_b_modules::data {

// Fake functions sit four bytes apart from here. The load tests also place one at kFakes + 0x40,
// so a new entry must stay clear of that.
constexpr uint32_t kFakes = 0x8FFD7000;
constexpr uint32_t kElementRelease = kFakes + 0x00;
constexpr uint32_t kFactory = kFakes + 0x04;
constexpr uint32_t kReaderRelease = kFakes + 0x08;
constexpr uint32_t kReaderSize = kFakes + 0x0C;
constexpr uint32_t kReaderRead = kFakes + 0x10;
constexpr uint32_t kReaderStatus = kFakes + 0x14;
constexpr uint32_t kElementSize = 28;
constexpr uint32_t kNotFound32 = 0xFFFFFFFFu;

using sound_b_processing::testing::OracleBank;
using sound_b_processing::testing::Unhex;
// Tests take empty bytes to mean that the writer could not run, and skip.
inline OracleBank RunBankOracle(const std::string& which) { return sound_b_processing::testing::RunBankWriter(BANK_ORACLE, which); }

class BankTest : public audio_b_base::AudioBTest {
 protected:
  void SetUp() override {
    AudioBTest::SetUp();
    status_ = Alloc(4);
    scratch_ = Alloc(4096);
    FakeAt(bm::kSndBCreateElement).Does([this](PPCContext& c, uint8_t* b) {
      const uint32_t record = uint32_t(c.r4);
      // Attempts count from 1, so a fail_element_ of 0 never matches. With 4, three elements are
      // made and the fourth answers null. A test that loads again must reset the counter first.
      if (++element_attempts_ == fail_element_) {
        c.r3 = 0;
        return;
      }
      const uint32_t e = uint32_t(rex::CallGuest(c, b, audio_b_base::addr::kSndBNew, {kElementSize, c.r3, 2, 0, 4}));
      // The allocation itself can fail when a test fails the nth one; null is then passed on and
      // not counted as made.
      if (e != 0) {
        rex::Store32(b, e, element_class_);
        rex::Store32(b, e + 4, uint32_t(c.r3));
        rex::Store32(b, e + 8, rex::Load32(b, record));
        rex::Store32(b, e + 12, rex::Load32(b, record + 4));
        rex::Store32(b, e + 16, rex::Load32(b, record + 20));
      }
      elements_made_ += e != 0;
      c.r3 = e;
    });
    FakeAt(kElementRelease).Does([this](PPCContext& c, uint8_t* b) {
      ++elements_released_;
      // The size given back must equal the one allocated, or the allocator would not balance.
      rex::CallGuest(c, b, audio_b_base::addr::kSndBDelete, {c.r3, kElementSize});
    });
    element_class_ = NewClass({{0, kElementRelease}});
    FakeAt(bm::kSndBElementRange).Does([](PPCContext& c, uint8_t* b) {
      rex::StoreF32(b, uint32_t(c.r4), 1.5f);
      rex::StoreF32(b, uint32_t(c.r5), 0.5f);
    });
    FakeAt(bm::kSndBDetachMatching).Does([this](PPCContext& c, uint8_t*) { detached_.push_back(uint32_t(c.r3)); });
    FakeAt(bm::kSndBUnitsReleaseDataSources).Does([this](PPCContext&, uint8_t*) { ++sources_walks_; });
    FakeAt(bm::kSndBUnitsReleaseSlotItem).Does([this](PPCContext&, uint8_t*) { ++slot_walks_; });
    // The file reader: its size and read answers are the test's; its bytes arrive on Serve().
    reader_class_ = NewClass({{0, kReaderRelease}, {1, kReaderSize}, {2, kReaderRead}, {4, kReaderStatus}});
    FakeAt(kFactory).Does([this](PPCContext& c, uint8_t* b) {
      ++readers_made_;
      if (fail_factory_) {
        c.r3 = 0;
        return;
      }
      // The factory's argument points to a word that holds the allocator.
      const uint32_t allocator = rex::Load32(b, uint32_t(c.r3));
      const uint32_t r = uint32_t(rex::CallGuest(c, b, audio_b_base::addr::kSndBNew, {16, allocator, 2, 0, 8}));
      rex::Store32(b, r, reader_class_);
      c.r3 = r;
    });
    FakeAt(kReaderRelease).Does([this](PPCContext& c, uint8_t* b) {
      ++readers_released_;
      rex::CallGuest(c, b, audio_b_base::addr::kSndBDelete, {c.r3, 16});
    });
    FakeAt(kReaderSize).Does([this](PPCContext& c, uint8_t* b) {
      rex::Store64(b, uint32_t(c.r6), uint64_t(file_size_));
      // Widening through int64_t keeps the sign: -7 fills the register as 0xFFFFFFFFFFFFFFF9.
      c.r3 = uint64_t(int64_t(size_code_));
    });
    FakeAt(kReaderRead).Does([this](PPCContext& c, uint8_t*) {
      // Nothing is copied here; only the destination and the count are kept. A 13-byte file shows
      // up as a count of 16.
      read_destination_ = uint32_t(c.r6);
      read_count_ = uint32_t(c.r7);
      c.r3 = uint64_t(int64_t(read_code_));
    });
    FakeAt(kReaderStatus).Does([this](PPCContext& c, uint8_t*) { c.r3 = reader_status_; });
    // With this word zero, creation fails with status -1, so it has to be set before Create().
    rex::Store32(base(), bm::kSndBCompanionFactory, kFactory);
    // Notices with their first word (the key of a lookup).
    FakeAt(kCallback).Does([this](PPCContext& c, uint8_t* b) {
      // The text is copied at the time of the call, while the address is kept so tests can compare
      // it with a message constant.
      notes_.push_back({uint32_t(c.r3), rex::LoadString(b, uint32_t(c.r3), 512), uint32_t(c.r4)});
    });
  }

  struct Note {
    uint32_t message;
    std::string text;
    uint32_t word;
  };
  std::vector<Note> notes_;
  void ClearNotes() { notes_.clear(); }

  uint32_t Status() const { return Word(status_); }
  // The same word as Status(), read as signed, for comparing with codes such as -1 or -3.
  int32_t SStatus() const { return SWord(status_); }
  uint32_t Create() { return CallR(bm::kSndBCreateDataObject, {allocator(), status_}); }
  uint32_t Field(uint32_t object, uint32_t f) const { return Word(object + f); }
  // Calls operation `slot` of the object's table with (object, args...).
  uint32_t V(uint32_t object, uint32_t slot, std::vector<uint64_t> args) {
    // The object's first word is its table of four-byte entries, so slot 3 is read from table +
    // 12. At most five arguments fit after the object.
    const uint32_t fn = Word(Word(object) + 4 * slot);
    args.insert(args.begin(), object);
    switch (args.size()) {
      case 1: return CallR(fn, {args[0]});
      case 2: return CallR(fn, {args[0], args[1]});
      case 3: return CallR(fn, {args[0], args[1], args[2]});
      case 4: return CallR(fn, {args[0], args[1], args[2], args[3]});
      case 5: return CallR(fn, {args[0], args[1], args[2], args[3], args[4]});
      default: return CallR(fn, {args[0], args[1], args[2], args[3], args[4], args[5]});
    }
  }
  uint32_t Lay(const std::vector<uint8_t>& bytes) {
    // The 16 spare bytes mean a small overrun would go unnoticed here; tests that check bounds use
    // GuardedInput instead.
    const uint32_t at = Alloc(uint32_t(bytes.size()) + 16, 16);
    rex::CopyToGuest(base(), at, bytes.data(), bytes.size());
    return at;
  }
  uint32_t Text(const std::string& t) {
    const uint32_t at = Alloc(uint32_t(t.size()) + 1);
    LayString(at, t);
    return at;
  }
  // A null address gives a marker, which keeps it distinct from an empty string.
  std::string TextAt(uint32_t at) const { return at ? rex::LoadString(base(), at, 1024) : std::string("<null>"); }
  // Every table field of the object null and the element count 0.
  bool Unloaded(uint32_t object) const {
    // The data pointer, own copy and state are not looked at: a failed file read passes this check
    // while still holding its block.
    for (uint32_t f : {data_object::kDirectory, data_object::kEntries, data_object::kParams, data_object::kBlocks, data_object::kElementTable, data_object::kElementCount,
                       data_object::kElements, data_object::kNamedValues}) {
      if (Field(object, f) != 0) return false;
    }
    return true;
  }
  // A loaded object over the bank, in place.
  uint32_t LoadedInPlace(const std::vector<uint8_t>& bytes) {
    const uint32_t object = Create();
    const uint32_t data = Lay(bytes);
    // The object works on the laid bytes themselves, so that block must outlive the load.
    if (V(object, data_object_op::kLoadInPlace, {data, bytes.size(), status_}) != 1) return 0;
    return object;
  }
  size_t NoticeCount() const { return notes_.size(); }

  uint32_t status_ = 0, scratch_ = 0;
  uint32_t element_class_ = 0, reader_class_ = 0;
  uint32_t element_attempts_ = 0, elements_made_ = 0, elements_released_ = 0, fail_element_ = 0;
  uint32_t readers_made_ = 0, readers_released_ = 0;
  bool fail_factory_ = false;
  // 64 bits wide so that a test can report a file of 2 GiB, which a signed 32-bit value cannot
  // hold.
  int64_t file_size_ = 0;
  int32_t size_code_ = 0, read_code_ = 0;
  // The tests answer 1 while the read runs and 2 once the bytes are there; 0, 3 or 7 end the load
  // in state 3.
  uint32_t reader_status_ = 1, read_destination_ = 0, read_count_ = 0;
  uint32_t sources_walks_ = 0, slot_walks_ = 0;
  std::vector<uint32_t> detached_;
};

}  // namespace game::audio_b_modules::data
