// The sound-data object's creation, loads and unloads: the load failing at each section, element
// row and allocation; the load-state table of in-place, copy and file loads; the file binding.
#include <gtest/gtest.h>

#include "bank_fixture.h"

namespace game::audio_b_modules::data {
namespace {

class LoadTest : public BankTest {
 protected:
  void SetUp() override {
    BankTest::SetUp();
    bank_ = RunBankOracle("main");
    if (bank_.bytes.empty()) GTEST_SKIP() << "no python3 with numpy";
    data_ = Lay(bank_.bytes);
    size_ = uint32_t(bank_.bytes.size());
  }
  uint32_t LoadInPlace(uint32_t object) { return V(object, data_object_op::kLoadInPlace, {data_, size_, status_}); }
  uint32_t LoadCopy(uint32_t object) { return V(object, data_object_op::kLoadCopy, {data_, size_, status_}); }
  uint32_t LoadFile(uint32_t object) { return V(object, data_object_op::kLoadFile, {0xB1, Text("bank.dat"), status_}); }
  uint32_t Poll(uint32_t object) { return V(object, data_object_op::kPoll, {status_}); }
  uint32_t State(uint32_t object) const { return Field(object, data_object::kState); }
  // The bank's bytes arrive in the reader's block.
  void Serve() { rex::CopyToGuest(base(), read_destination_, bank_.bytes.data(), bank_.bytes.size()); }

  OracleBank bank_;
  uint32_t data_ = 0, size_ = 0;
};

TEST_F(LoadTest, CreationNeedsTheFactoryAndMemory) {
  rex::Store32(base(), bm::kSndBCompanionFactory, 0);
  const uint32_t before = allocations();
  EXPECT_EQ(Create(), 0u);
  EXPECT_EQ(SStatus(), -1);
  EXPECT_EQ(allocations(), before);
  rex::Store32(base(), bm::kSndBCompanionFactory, kFactory);
  FailNthAllocation(1);
  EXPECT_EQ(Create(), 0u);
  EXPECT_EQ(SStatus(), -3);
  const uint32_t object = Create();
  ASSERT_NE(object, 0u);
  EXPECT_EQ(V(object, data_object_op::kEntryCount, {status_}), 0u);
  EXPECT_EQ(V(object, data_object_op::kElementCount, {status_}), 0u);
  EXPECT_EQ(State(object), 0u);
  // Never loaded: the release takes the in-place unload, skips the companion and frees the object.
  V(object, data_object_op::kDestroy, {status_});
  EXPECT_EQ(Status(), 0u);
  EXPECT_EQ(detached_.size(), 1u);
  ExpectNoLeaks();
}

// Every allocation of the load fails in turn: the object ends unloaded, the allocator balanced,
// every element made is released again and the failure is reported.
TEST_F(LoadTest, TheLoadFailingAtEachAllocationLeavesNothingBehind) {
  for (const bool copy : {false, true}) {
    for (uint32_t n = 1;; ++n) {
      SCOPED_TRACE((copy ? "copy, allocation " : "in place, allocation ") + std::to_string(n));
      const uint32_t object = Create();
      ASSERT_NE(object, 0u);
      const auto live = live_blocks();
      elements_made_ = elements_released_ = 0;
      ClearNotes();
      FailNthAllocation(n);
      const uint32_t loaded = copy ? LoadCopy(object) : LoadInPlace(object);
      FailNthAllocation(1u << 30);
      if (loaded == 1) {
        EXPECT_GT(n, 8u) << "six tables, their indexes and the element array at least";
        V(object, data_object_op::kDestroy, {status_});
        break;
      }
      EXPECT_TRUE(Unloaded(object));
      EXPECT_EQ(Field(object, data_object::kData), 0u);
      EXPECT_EQ(Field(object, data_object::kOwnCopy), 0u);
      EXPECT_EQ(live_blocks(), live);
      EXPECT_EQ(elements_released_, elements_made_);
      EXPECT_NE(SStatus(), 0);
      EXPECT_GE(NoticeCount(), 1u);
      V(object, data_object_op::kDestroy, {status_});
    }
  }
  ExpectNoLeaks();
}

TEST_F(LoadTest, AnElementRowWithACodeOrAnElementNotMadeFailsTheWholeLoad) {
  const OracleBank coded = RunBankOracle("code");
  uint32_t object = Create();
  EXPECT_EQ(V(object, data_object_op::kLoadInPlace, {Lay(coded.bytes), coded.bytes.size(), status_}), 0u);
  EXPECT_EQ(SStatus(), -1);
  EXPECT_TRUE(Unloaded(object));
  EXPECT_EQ(elements_made_, 2u);
  EXPECT_EQ(elements_released_, 2u);
  V(object, data_object_op::kDestroy, {status_});
  elements_made_ = elements_released_ = element_attempts_ = 0;
  fail_element_ = 4;
  object = Create();
  EXPECT_EQ(LoadInPlace(object), 0u);
  EXPECT_TRUE(Unloaded(object));
  EXPECT_EQ(elements_released_, 3u);
  V(object, data_object_op::kDestroy, {status_});
  ExpectNoLeaks();
}

// A section whose table does not open ends the load; the sections opened before go again. Set-data
// keeps its tag even then.
TEST_F(LoadTest, EachSectionThatDoesNotOpenUnloadsTheOnesBefore) {
  const OracleBank bank = RunBankOracle("sections-31");
  const std::string tag = "@UTF";
  std::vector<size_t> tags;
  for (size_t i = 0; i + 4 <= bank.bytes.size(); ++i) {
    if (std::equal(tag.begin(), tag.end(), bank.bytes.begin() + long(i))) tags.push_back(i);
  }
  ASSERT_EQ(tags.size(), 6u);  // directory, entries, params, blocks, values, elements
  const char* const names[] = {"directory does not open", "entry table", "parameter table", "block table",
                               "named-value table", "element table"};
  for (size_t broken = 0; broken < 6; ++broken) {
    SCOPED_TRACE(names[broken]);
    std::vector<uint8_t> bytes = bank.bytes;
    bytes[tags[broken]] = 'X';
    const uint32_t object = Create();
    ClearNotes();
    EXPECT_EQ(V(object, data_object_op::kSetData, {0x7A6, Lay(bytes), bytes.size(), status_}), 0u);
    EXPECT_EQ(SStatus(), -1);
    EXPECT_EQ(Field(object, data_object::kTag), 0x7A6u);
    EXPECT_TRUE(Unloaded(object));
    EXPECT_EQ(Field(object, data_object::kData), 0u);
    bool named = false;
    for (const auto& n : notes_) named |= n.text.find(names[broken]) != std::string::npos;
    EXPECT_TRUE(named);
    V(object, data_object_op::kDestroy, {status_});
    ExpectNoLeaks();
  }
}

TEST_F(LoadTest, ASectionOutsideTheBankIsRefused) {
  const OracleBank bank = RunBankOracle("outside");
  const uint32_t object = Create();
  ClearNotes();
  EXPECT_EQ(V(object, data_object_op::kLoadInPlace, {GuardedInput(bank.bytes), bank.bytes.size(), status_}), 0u);
  EXPECT_EQ(SStatus(), -1);
  EXPECT_TRUE(Unloaded(object));
  ASSERT_FALSE(notes_.empty());
  EXPECT_EQ(notes_[0].message, bm::data_text::kMsgSectionOutside);
  V(object, data_object_op::kDestroy, {status_});
  ExpectNoLeaks();
}

TEST_F(LoadTest, InPlaceAndCopyLoadStates) {
  // In place twice: the second is refused and the first bank stays.
  uint32_t object = Create();
  EXPECT_EQ(LoadInPlace(object), 1u);
  const uint32_t directory = Field(object, data_object::kDirectory);
  EXPECT_EQ(LoadInPlace(object), 0u);
  EXPECT_EQ(SStatus(), -1);
  EXPECT_EQ(Field(object, data_object::kDirectory), directory);
  EXPECT_EQ(State(object), 0u) << "an in-place bank leaves the state alone";
  // A copy over the in-place bank is refused; the copy unload refuses the in-place bank.
  EXPECT_EQ(LoadCopy(object), 0u);
  EXPECT_EQ(SStatus(), -1);
  V(object, data_object_op::kUnloadCopy, {status_});
  EXPECT_EQ(SStatus(), -1);
  EXPECT_EQ(Field(object, data_object::kDirectory), directory);
  V(object, data_object_op::kUnloadInPlace, {status_});
  EXPECT_TRUE(Unloaded(object));
  EXPECT_EQ(Field(object, data_object::kData), 0u);
  // Copy over copy: the old copy goes first.
  EXPECT_EQ(LoadCopy(object), 1u);
  EXPECT_EQ(State(object), 2u);
  const uint32_t first = Field(object, data_object::kOwnCopy);
  EXPECT_NE(first, data_);
  EXPECT_EQ(LoadCopy(object), 1u);
  if (Field(object, data_object::kOwnCopy) != first) {
    EXPECT_EQ(live_blocks().count(first), 0u);
  }
  EXPECT_EQ(Field(object, data_object::kSize), size_);
  // The in-place loads and unloads refuse a copy.
  EXPECT_EQ(LoadInPlace(object), 0u);
  V(object, data_object_op::kUnloadInPlace, {status_});
  EXPECT_EQ(SStatus(), -1);
  EXPECT_NE(Field(object, data_object::kDirectory), 0u);
  V(object, data_object_op::kUnloadCopy, {status_});
  EXPECT_EQ(State(object), 0u);
  // A copy of a table longer than the size given is refused before anything is read past it.
  EXPECT_EQ(V(object, data_object_op::kLoadCopy, {data_, size_ - 1, status_}), 0u);
  EXPECT_EQ(SStatus(), -1);
  EXPECT_EQ(V(object, data_object_op::kLoadCopy, {data_, 7, status_}), 0u);
  V(object, data_object_op::kDestroy, {status_});
  ExpectNoLeaks();
}

class MeasureTest : public BankTest {};

TEST_F(MeasureTest, TheLengthOfATableComesOnlyFromTheBytesGiven) {
  // A table of one byte column and one row, 36 bytes: prefix, body header, descriptor, row, "t".
  const std::vector<uint8_t> table = {
      0x40, 0x55, 0x54, 0x46, 0, 0, 0, 28,                            // "@UTF", body size
      0, 0, 0, 25, 0, 0, 0, 26, 0, 0, 0, 28, 0, 0, 0, 0, 0, 1, 0, 1,  // rows, strings, data, name, columns, width
      0, 0, 0, 1,                                                     // row count
      audio_b_base::utf::kFlagPerRow | audio_b_base::utf::kU8, 0x2A, 't', 0};
  std::vector<uint8_t> claims_more = table;
  claims_more[7] += 0x40;  // a body size reaching past the bytes
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    uint32_t room;  // bytes given beyond the image's
    int32_t less;   // bytes of the image withheld from the size
    uint32_t length;
  };
  const Case cases[] = {
      {"exactly the table", table, 0, 0, 36},
      {"a larger buffer", table, 28, 0, 36},
      {"one byte short", table, 0, 1, 0},
      {"a body size past the bytes", claims_more, 0, 0, 0},
  };
  const uint32_t object = Create();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearNotes();
    // The bytes given end directly before a no-access page.
    std::vector<uint8_t> placed(c.bytes.begin(), c.bytes.end() - c.less);
    placed.resize(placed.size() + c.room, 0);
    const uint32_t size = uint32_t(placed.size());
    EXPECT_EQ(CallR(bm::kSndBDataObjectMeasure, {object, GuardedInput(placed), size}), c.length);
    if (c.length == 0) {
      ASSERT_FALSE(notes_.empty());
      EXPECT_EQ(notes_.back().message, bm::data_text::kMsgMeasureFailed);
    } else {
      EXPECT_TRUE(notes_.empty());
    }
  }
  V(object, data_object_op::kDestroy, {status_});
  ExpectNoLeaks();
}

TEST_F(LoadTest, UnloadsLetSourcesAndUnitsGoFirst) {
  const uint32_t object = Create();
  ASSERT_EQ(LoadCopy(object), 1u);
  V(object, data_object_op::kAddSourceUse, {});
  rex::Store32(base(), object + data_object::kUnitUses, 1);
  V(object, data_object_op::kUnloadCopy, {status_});
  EXPECT_EQ(sources_walks_, 1u);
  EXPECT_EQ(slot_walks_, 1u);
  EXPECT_EQ(detached_, std::vector<uint32_t>{object});
  EXPECT_EQ(int32_t(V(object, data_object_op::kDropSourceUse, {})), 0);
  EXPECT_EQ(int32_t(V(object, data_object_op::kDropSourceUse, {})), -1) << "the count has no floor";
  rex::Store32(base(), object + data_object::kUnitUses, 0);
  rex::Store32(base(), object + data_object::kSourceUses, 0);
  V(object, data_object_op::kDestroy, {status_});
  ExpectNoLeaks();
}

TEST_F(LoadTest, FileLoadStates) {
  struct Case {
    const char* what;
    int64_t size;
    int32_t size_code, read_code;
    std::vector<uint32_t> polls;  // the reader's answers, one per poll
    uint32_t start_state;
    std::vector<uint32_t> states;  // the state after each poll
    bool serve;
  };
  const int64_t n = int64_t(bank_.bytes.size());
  const Case cases[] = {
      {"size 0", 0, 0, 0, {}, 3, {}, false},
      {"size query fails", n, -7, 0, {}, 3, {}, false},
      {"2 GiB", int64_t(1) << 31, 0, 0, {}, 3, {}, false},
      {"read does not start", n, 0, -5, {}, 3, {}, false},
      {"loads", n, 0, 0, {1, 1, 2}, 1, {1, 1, 2}, true},
      {"bytes do not load", n, 0, 0, {2}, 1, {3}, false},
      {"reader idle", n, 0, 0, {0}, 1, {3}, false},
      {"reader failed", n, 0, 0, {3}, 1, {3}, false},
      {"unknown answer", n, 0, 0, {7}, 1, {3}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint32_t object = Create();
    file_size_ = c.size;
    size_code_ = c.size_code;
    read_code_ = c.read_code;
    readers_made_ = readers_released_ = 0;
    read_destination_ = 0;
    LoadFile(object);
    EXPECT_EQ(State(object), c.start_state);
    if (c.start_state == 3) {
      EXPECT_NE(SStatus(), 0);
      EXPECT_EQ(Field(object, data_object::kOwnCopy), 0u);
    }
    for (size_t i = 0; i < c.polls.size(); ++i) {
      reader_status_ = c.polls[i];
      if (c.serve && c.polls[i] == 2) Serve();
      EXPECT_EQ(Poll(object), c.states[i]);
    }
    if (c.start_state == 3 || !c.states.empty()) {
      Poll(object);
      EXPECT_EQ(readers_released_, readers_made_) << "the reader goes once the load has ended";
      EXPECT_EQ(Field(object, data_object::kCompanion), 0u);
    }
    const uint32_t final_state = c.states.empty() ? c.start_state : c.states.back();
    if (final_state == 2) {
      EXPECT_EQ(V(object, data_object_op::kFindEntry, {Text("e_leaf0"), status_}), 0u);
      V(object, data_object_op::kUnloadCopy, {status_});
    } else {
      EXPECT_TRUE(Unloaded(object));  // a failed read keeps its block until the copy unload
    }
    V(object, data_object_op::kDestroy, {status_});
  }
  ExpectNoLeaks();
}

TEST_F(LoadTest, FileBlocksArePaddedToEightAndASecondLoadWaits) {
  const uint32_t object = Create();
  file_size_ = 13;
  LoadFile(object);
  ASSERT_EQ(State(object), 1u);
  EXPECT_EQ(read_count_, 16u);
  EXPECT_GE(live_blocks().at(Field(object, data_object::kOwnCopy)), 16u);
  EXPECT_EQ(Field(object, data_object::kSize), 13u);
  const uint32_t companion = Field(object, data_object::kCompanion), own = Field(object, data_object::kOwnCopy);
  // A second file load and a copy load while the read runs are refused; nothing changes.
  EXPECT_EQ(LoadFile(object), 0u);
  EXPECT_EQ(SStatus(), -1);
  EXPECT_EQ(LoadCopy(object), 0u);
  EXPECT_EQ(Field(object, data_object::kCompanion), companion);
  EXPECT_EQ(Field(object, data_object::kOwnCopy), own);
  EXPECT_EQ(readers_made_, 1u);
  // Polls in states 0 and 2 do nothing.
  reader_status_ = 3;
  EXPECT_EQ(Poll(object), 3u);
  EXPECT_EQ(readers_released_, 1u);
  // A file load over a failed one starts again.
  file_size_ = int64_t(bank_.bytes.size());
  EXPECT_EQ(LoadFile(object), 1u);
  EXPECT_EQ(State(object), 1u);
  reader_status_ = 2;
  Serve();
  EXPECT_EQ(Poll(object), 2u);
  reader_status_ = 3;
  EXPECT_EQ(Poll(object), 2u);
  // The null factory answer: state 3, status -1.
  V(object, data_object_op::kUnloadCopy, {status_});
  fail_factory_ = true;
  EXPECT_EQ(LoadFile(object), 0u);
  EXPECT_EQ(State(object), 3u);
  EXPECT_EQ(SStatus(), -1);
  EXPECT_EQ(Poll(object), 3u);
  // A null source is refused with -2.
  EXPECT_EQ(V(object, data_object_op::kLoadFileFromSource, {0, Text("x"), status_}), 0u);
  EXPECT_EQ(SStatus(), -2);
  V(object, data_object_op::kDestroy, {status_});
  ExpectNoLeaks();
}

TEST_F(LoadTest, PathsUpTo255BytesBindTheFile) {
  const uint32_t object = Create();
  const uint32_t out = Alloc(4);
  EXPECT_EQ(V(object, data_object_op::kGetBinder, {out, status_}), 0u);
  EXPECT_EQ(Word(out), object + data_object::kPath);
  EXPECT_EQ(TextAt(object + data_object::kPath), "");
  V(object, data_object_op::kSetBinder, {0x77, Text(std::string(255, 'p')), status_});
  EXPECT_EQ(Status(), 0u);
  EXPECT_EQ(TextAt(object + data_object::kPath), std::string(255, 'p'));
  EXPECT_EQ(V(object, data_object_op::kGetBinder, {out, status_}), 0x77u);
  EXPECT_EQ(CallR(bm::kSndBDataObjectGetBinder, {object, out, status_}), 0x77u);
  V(object, data_object_op::kSetBinder, {0x88, GuardedInput(std::string(256, 'q')), status_});
  EXPECT_EQ(SStatus(), -1);
  EXPECT_EQ(V(object, data_object_op::kGetBinder, {out, status_}), 0x77u);
  const uint32_t source_class = NewClass({{1, kFakes + 0x40}});
  FakeAt(kFakes + 0x40).Returns(0x99);
  const uint32_t source = Alloc(8);
  rex::Store32(base(), source, source_class);
  V(object, data_object_op::kSetSource, {source, GuardedInput(std::string(256, 'q')), status_});
  EXPECT_EQ(V(object, data_object_op::kGetSource, {out, status_}), 0u) << "a refused path leaves the source";
  V(object, data_object_op::kSetSource, {source, 0, status_});
  EXPECT_EQ(V(object, data_object_op::kGetSource, {out, status_}), source);
  EXPECT_EQ(V(object, data_object_op::kGetBinder, {out, status_}), 0x99u);
  EXPECT_EQ(TextAt(object + data_object::kPath), "sound/bank.dat");
  V(object, data_object_op::kDestroy, {status_});
}

}  // namespace
}  // namespace game::audio_b_modules::data
