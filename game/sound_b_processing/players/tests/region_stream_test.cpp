// Region streams over a scripted region table, stream header and stream interface.
#include <deque>
#include <string>
#include <vector>

#include "game/audio_b_base/addresses.h"
#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_processing/layouts.h"
#include "game/sound_b_engine/addresses.h"
#include "game/sound_b_processing/testing/sndb_kit.h"
#include "rex/guest_access.h"

namespace game::sound_b_processing {
namespace {

// One row of the scripted region table. The faked reader adds the offset to the address the table
// was opened from, so the code under test receives a guest address and has to work back to an
// offset itself.
struct Row {
  uint32_t offset, size;  // within the data
  uint8_t loop;
};

// The region stream code runs against a faked table reader, header parser and stream interface.
// Tests choose the rows, the loop points, the number of free entries and whether the stream has
// ended, then look at the regions stored in the stream block and at the pieces handed over.
class RegionStreamTest : public testing::SndBTest {
 protected:
  void SetUp() override {
    SndBTest::SetUp();
    UseBaseServices();
    // The block is larger than the 0x1000 bytes declared as data below, so a row can point past
    // the data and still lie in allocated memory.
    data_ = Alloc(0x10000);
    stream_ = Alloc(region_stream::kMemorySize);
    iface_ = Alloc(16);
    table_ = Alloc(64);
    event_ = Alloc(4);
    Set(stream_ + region_stream::kInterface, iface_);
    Set(stream_ + region_stream::kAllocator, allocator());
    Set(stream_ + region_stream::kData, data_);
    Set(stream_ + region_stream::kDataSize, 0x1000);
    // The in-memory variant opens its table whole, the stream's reader from the front only.
    for (uint32_t open : {ba::kSndBUtfOpen, ba::kSndBUtfOpenFront}) {
      // Notes which opener was used and with what start (r5) and size (r6). A zero in r3 says
      // there is no table, and only a successful open raises the count that the close lowers; a
      // balanced run ends at 0.
      FakeAt(open).Does([this, open](PPCContext& c, uint8_t*) {
        opened_with_ = open;
        opened_from_ = uint32_t(c.r5);
        opened_size_ = uint32_t(c.r6);
        c.r3 = has_table_ ? table_ : 0;
        if (has_table_) ++open_tables_;
      });
    }
    FakeAt(ba::kSndBUtfClose).Does([this](PPCContext&, uint8_t*) { --open_tables_; });
    // r4 is the row, r5 the column and r6 the result record. Column 0 yields an address at +8 and
    // a size at +12; another column yields the loop byte at +8. A row number past the table makes
    // at() throw rather than return made-up data.
    FakeAt(ba::kSndBUtfGetValue).Does([this](PPCContext& c, uint8_t*) {
      const Row& r = rows_.at(uint32_t(c.r4));
      const uint32_t out = uint32_t(c.r6);
      if (uint32_t(c.r5) == 0) {
        Set(out + 8, opened_from_ + r.offset);
        Set(out + 12, r.size);
      } else {
        rex::Store8(base(), out + 8, r.loop);
      }
    });
    // Fills in the three header fields the split depends on: the loop mark at +60, the loop start
    // at +68 and the loop end at +76. They are written even when the parse is reported as failed.
    FakeAt(ba::kSndBParseStreamHeader).Does([this](PPCContext& c, uint8_t*) {
      const uint32_t info = uint32_t(c.r5);
      rex::Store16(base(), info + 60, header_loop_ ? 1 : 0);
      Set(info + 68, loop_start_);
      Set(info + 76, loop_end_);
      c.r3 = header_ok_ ? 1 : 0;
    });
    FakeAt(ba::kSndBIfaceCall2).Does([this](PPCContext& c, uint8_t*) {
      ++drains_;
      Set(uint32_t(c.r6), 0);
    });
    FakeAt(ba::kSndBListCountLocked).Does([this](PPCContext& c, uint8_t*) { c.r3 = free_entries_; });
    // r5 points at an address and size pair. The address is stored relative to the data, so
    // expectations can be written as plain offsets.
    FakeAt(ba::kSndBIfaceCall4).Does([this](PPCContext& c, uint8_t*) {
      handed_.push_back({Word(uint32_t(c.r5)) - data_, Word(uint32_t(c.r5) + 4)});
    });
    // A zero answer means the stream has played out, which is what lets a draining stream finish.
    FakeAt(ba::kSndBIfaceCall5On).Does([this](PPCContext& c, uint8_t*) { c.r3 = stream_ended_ ? 0 : 1; });
  }
  uint32_t Word(uint32_t a) const { return rex::Load32(base(), a); }
  void Set(uint32_t a, uint32_t v) { rex::Store32(base(), a, v); }
  // Lays the column count at +44 and the row count at +48 of the table header. Until a test calls
  // this, the openers report no table and the code falls back on the stream header.
  void Table(std::vector<Row> rows, uint16_t columns = 2) {
    rows_ = std::move(rows);
    has_table_ = true;
    rex::Store16(base(), table_ + 44, columns);
    Set(table_ + 48, uint32_t(rows_.size()));
  }
  // Regions are stored from +12 on as offset and size pairs of 8 bytes, so region 2 has its offset
  // at +28 and its size at +32.
  std::vector<std::pair<uint32_t, uint32_t>> Regions() {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (uint32_t i = 0; i < Word(stream_ + region_stream::kCount); ++i) out.push_back({Word(stream_ + 12 + 8 * i), Word(stream_ + 16 + 8 * i)});
    return out;
  }
  void SetLoop(uint8_t flag, uint16_t index) {
    rex::Store8(base(), stream_ + region_stream::kLoopFlag, flag);
    rex::Store16(base(), stream_ + region_stream::kLoopIndex, index);
  }
  uint8_t LoopFlag() { return rex::Load8(base(), stream_ + region_stream::kLoopFlag); }
  uint16_t LoopIndex() { return rex::Load16(base(), stream_ + region_stream::kLoopIndex); }
  // Sets both words by hand: an update idles the stream if the run word is 0, whatever state it
  // was in.
  void Start() {
    Set(stream_ + region_stream::kRun, 1);
    Set(stream_ + region_stream::kState, region_stream::kRunning);
  }
  void Update() { Call(addr::kSndBRegionStreamUpdate, {stream_, event_}); }

  uint32_t data_ = 0, stream_ = 0, iface_ = 0, table_ = 0, event_ = 0;
  uint32_t opened_with_ = 0, opened_from_ = 0, opened_size_ = 0;
  std::vector<Row> rows_;
  bool has_table_ = false, header_ok_ = true, header_loop_ = false, stream_ended_ = false;
  int open_tables_ = 0;
  uint32_t loop_start_ = 0, loop_end_ = 0, free_entries_ = 8, drains_ = 0;
  std::vector<std::pair<uint32_t, uint32_t>> handed_;
};

// Rows past the third are dropped along with their flags, so the flag on the fifth row doesn't
// move the loop from index 1. Among the kept rows the last flag wins. With one column no flag is
// read. A single-loop request without a flag cuts the list to region 0 and loops it.
TEST_F(RegionStreamTest, TheRegionTableGivesAtMostThreeRegionsAndTheFlaggedLoop) {
  struct Case {
    const char* name;
    std::vector<Row> rows;
    uint16_t columns;
    bool single_loop;
    std::vector<std::pair<uint32_t, uint32_t>> regions;
    uint8_t loop;
    uint16_t index;
  };
  const Case cases[] = {
      {"five rows, second flagged", {{0x10, 0x100, 0}, {0x110, 0x200, 1}, {0x310, 0x40, 0}, {0x350, 4, 0}, {0x354, 4, 1}},
       2, false, {{0x10, 0x100}, {0x110, 0x200}, {0x310, 0x40}}, 1, 1},
      {"a later flag wins", {{0, 8, 1}, {8, 8, 0}, {16, 8, 1}}, 2, false, {{0, 8}, {8, 8}, {16, 8}}, 1, 2},
      {"one column: no loop", {{0, 8, 1}, {8, 8, 1}}, 1, false, {{0, 8}, {8, 8}}, 0, 0},
      {"single loop without a flag: region 0 alone", {{0, 8, 0}, {8, 8, 0}}, 1, true, {{0, 8}}, 1, 0},
      {"single loop with a flag keeps the regions", {{0, 8, 0}, {8, 8, 1}}, 2, true, {{0, 8}, {8, 8}}, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Table(c.rows, c.columns);
    // Stale values that no case expects, so the 0, 0 of the one-column case must have been written
    // by the call.
    SetLoop(7, 7);
    Set(stream_ + region_stream::kSingleLoop, c.single_loop ? 1 : 0);
    Call(addr::kSndBRegionTableFromData, {stream_, event_});
    EXPECT_EQ(Result(), 1u);
    EXPECT_EQ(Regions(), c.regions);
    EXPECT_EQ(LoopFlag(), c.loop);
    EXPECT_EQ(LoopIndex(), c.index);
    EXPECT_EQ(Word(event_), c.regions.size());
    // The table has to be closed again before the routine returns.
    EXPECT_EQ(open_tables_, 0);
  }
}

// The data is 0x1000 bytes long. The first bad row starts right at its end, the second ends at
// 0xFF0 + 0x11 = 0x1001, one byte too far. In the third, offset plus size wraps around to 0x10,
// which a check of the sum alone would accept. The good row in front isn't kept either: the count
// and the event word are both 0.
TEST_F(RegionStreamTest, RowsOutsideTheDataMakeTheTableUnusable) {
  for (const Row& bad : {Row{0x1000, 1, 0}, Row{0xFF0, 0x11, 0}, Row{0xFFFFFFF0u, 0x20, 0}}) {
    Table({{0, 8, 0}, bad});
    Call(addr::kSndBRegionTableFromData, {stream_, event_});
    EXPECT_EQ(Result(), 0u);
    EXPECT_EQ(Word(event_), 0u);
    EXPECT_EQ(Word(stream_ + region_stream::kCount), 0u);
    EXPECT_EQ(open_tables_, 0);
  }
  Table({{0xFF0, 0x10, 0}});  // ends exactly at the end of the data
  Call(addr::kSndBRegionTableFromData, {stream_, event_});
  EXPECT_EQ(Result(), 1u);
}

// A loop from 0x100 to 0x800 gives a lead-in of 0x100 bytes, a loop of 0x800 - 0x100 = 0x700 and a
// rest of 0x1000 - 0x800 = 0x800. Empty parts are kept as regions of size 0, so the loop is at
// index 1 even when it starts at 0. Without usable loop points the data is one region with no
// loop.
TEST_F(RegionStreamTest, WithoutATableTheHeaderLoopPointsSplitTheData) {
  struct Case {
    const char* name;
    bool loop;
    uint32_t start, end;
    std::vector<std::pair<uint32_t, uint32_t>> regions;
    uint8_t flag;
  };
  const Case cases[] = {
      {"loop points", true, 0x100, 0x800, {{0, 0x100}, {0x100, 0x700}, {0x800, 0x800}}, 1},
      {"loop to the very end", true, 0, 0x1000, {{0, 0}, {0, 0x1000}, {0x1000, 0}}, 1},
      {"no loop", false, 0x100, 0x800, {{0, 0x1000}}, 0},
      {"end before start", true, 0x800, 0x100, {{0, 0x1000}}, 0},
      {"end past the data", true, 0x100, 0x1001, {{0, 0x1000}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Back to unprepared, otherwise the split made for the previous case would stand.
    Set(stream_ + region_stream::kPreparation, 0);
    header_loop_ = c.loop;
    loop_start_ = c.start;
    loop_end_ = c.end;
    Start();
    free_entries_ = 0;  // nothing handed over: only the split is looked at
    Update();
    EXPECT_EQ(Word(stream_ + region_stream::kPreparation), region_stream::kPrepared);
    EXPECT_EQ(Regions(), c.regions);
    EXPECT_EQ(LoopFlag(), c.flag);
    // The flag serves as the expected index too: a split puts the loop at region 1, and without
    // one both are 0.
    EXPECT_EQ(LoopIndex(), c.flag);
  }
}

// A failed parse is no error state: the stream stays running and unprepared across both updates,
// and hands nothing over.
TEST_F(RegionStreamTest, AnUnparsableHeaderKeepsTheStreamPreparing) {
  header_ok_ = false;
  Start();
  Update();
  Update();
  EXPECT_EQ(Word(stream_ + region_stream::kPreparation), 0u);
  EXPECT_EQ(Word(stream_ + region_stream::kState), region_stream::kRunning);
  EXPECT_TRUE(handed_.empty());
}

// Each update with enough free entries hands over two regions. The first two updates give region
// 0, region 1 and then region 1 twice more, so the end region at 0x30 isn't reached while the loop
// flag is set.
TEST_F(RegionStreamTest, RegionsAreHandedOverTwicePerUpdateAndALoopNeverDrains) {
  Table({{0, 0x10, 0}, {0x10, 0x20, 1}, {0x30, 0x40, 0}});
  Start();
  // The threshold lies between 4 and 5 free entries. The interface is still drained in the update
  // that hands nothing over.
  free_entries_ = 4;  // too few free entries: no hand-over
  Update();
  EXPECT_TRUE(handed_.empty());
  EXPECT_GE(drains_, 1u);
  free_entries_ = 5;
  Update();
  Update();
  const std::vector<std::pair<uint32_t, uint32_t>> looped = {{0, 0x10}, {0x10, 0x20}, {0x10, 0x20}, {0x10, 0x20}};
  EXPECT_EQ(handed_, looped);
  EXPECT_EQ(Word(stream_ + region_stream::kState), region_stream::kRunning);
  // The owner ends the loop: the end region follows, then the stream drains and finishes.
  rex::Store8(base(), stream_ + region_stream::kLoopFlag, 0);
  Update();
  // Four earlier pieces plus two from this update. The last of them is the end region, and handing
  // it over moves the stream to draining in the same update.
  EXPECT_EQ(handed_.size(), 6u);
  EXPECT_EQ(handed_[5], std::make_pair(0x30u, 0x40u));
  EXPECT_EQ(Word(stream_ + region_stream::kState), region_stream::kDraining);
  Update();
  EXPECT_EQ(Word(stream_ + region_stream::kState), region_stream::kDraining);
  // Draining lasts as long as the interface reports data left; the update before this one changed
  // nothing.
  stream_ended_ = true;
  Update();
  EXPECT_EQ(Word(stream_ + region_stream::kState), region_stream::kFinished);
}

// The run word is looked at before the table is read or anything handed over, so a cleared one
// leads straight to idle, with the preparation word still 0 at the end of the test.
TEST_F(RegionStreamTest, ClearingTheRunWordIdlesTheStream) {
  Table({{0, 0x10, 0}});
  Start();
  Set(stream_ + region_stream::kRun, 0);
  Update();
  EXPECT_EQ(Word(stream_ + region_stream::kState), region_stream::kIdle);
  EXPECT_TRUE(handed_.empty());
  Set(stream_ + region_stream::kInterface, 0);  // without an interface nothing at all happens
  Start();
  Update();
  EXPECT_EQ(Word(stream_ + region_stream::kPreparation), 0u);
}

// The rows reach well past the 0x800 readable bytes, and past the declared data size as well, yet
// they are accepted: here the table describes a file of which only the front has been read. The
// bytes that held the table are then consumed, 0x800 of them in a single call.
TEST_F(RegionStreamTest, TheTableCanComeFromTheStreamsReadableData) {
  const uint32_t readable = data_ + 0x2000;
  auto& consumed = FakeAt(ba::kSndBIfaceRingWrite);
  // r4 points at the pair to fill: the start of the readable bytes, then their number.
  FakeAt(ba::kSndBIfaceCall2Write).Does([&](PPCContext& c, uint8_t*) {
    Set(uint32_t(c.r4), readable);
    Set(uint32_t(c.r4) + 4, 0x800);
  });
  Table({{0x800, 0x4000, 0}, {0x4800, 0x100, 1}});
  Call(addr::kSndBRegionTableFromStream, {stream_, event_});
  EXPECT_EQ(Result(), 1u);
  EXPECT_EQ(opened_with_, ba::kSndBUtfOpenFront);
  EXPECT_EQ(opened_from_, readable);
  EXPECT_EQ(opened_size_, 0x800u) << "the table reader is held to the readable bytes";
  EXPECT_EQ(Regions(), (std::vector<std::pair<uint32_t, uint32_t>>{{0x800, 0x4000}, {0x4800, 0x100}}));
  EXPECT_EQ(LoopIndex(), 1u);
  EXPECT_EQ(Word(event_), 2u);
  ASSERT_EQ(consumed.count(), 1u);
  EXPECT_EQ(uint32_t(consumed.calls()[0].r5), 0x800u);

  FakeAt(ba::kSndBIfaceCall2Write);  // nothing readable yet
  Call(addr::kSndBRegionTableFromStream, {stream_, event_});
  EXPECT_EQ(Result(), 0u);
  EXPECT_EQ(Word(event_), 0u);
}


// The file variant over a scripted loader: its state word, the requests it accepts.
class FileRegionStreamTest : public RegionStreamTest {
 protected:
  // The base set-up runs first, because the file stream shares its interface and event word and
  // the fakes set here come on top of those. The tests act on file_ instead of the base's stream_.
  void SetUp() override {
    RegionStreamTest::SetUp();
    file_ = Alloc(region_stream::kFileSize);
    loader_ = Alloc(936);
    Set(file_ + region_stream::kInterface, iface_);
    Set(file_ + region_stream::kAllocator, allocator());
    Set(file_ + region_stream::kLoader, loader_);
    // r6 and r7 are the file offset and size asked for. A request is recorded before it is
    // answered, so refused ones appear in the list too.
    FakeAt(be::kSndBForwardInner8).Does([this](PPCContext& c, uint8_t*) {
      EXPECT_EQ(uint32_t(c.r3), loader_);
      requests_.push_back({uint32_t(c.r6), uint32_t(c.r7)});
      c.r3 = accept_ ? 1 : 0;
    });
    FakeAt(be::kSndBStateWord612).Does([this](PPCContext& c, uint8_t*) { c.r3 = loader_state_; });
    resets_ = &FakeAt(be::kSndBResetState612);
    marks_ = &FakeAt(be::kSndBStreamMarkEnd);
    FakeAt(be::kSndBStopIfActive);
    FakeAt(be::kSndBStreamStep);
    FakeAt(ba::kSndBIfaceRingWrite);
    rewinds_ = &FakeAt(ba::kSndBIfaceCall1);
    // The readable bytes start at data_, and their number can be set to 0 to keep the table from
    // being read.
    FakeAt(ba::kSndBIfaceCall2Write).Does([this](PPCContext& c, uint8_t*) {
      Set(uint32_t(c.r4), data_);
      Set(uint32_t(c.r4) + 4, readable_);
    });
  }
  void Open(const std::string& path) {
    // One extra byte for the terminator.
    const uint32_t text = Alloc(uint32_t(path.size()) + 1);
    LayString(text, path);
    Call(addr::kSndBFileRegionStreamOpen, {file_, 0xB1, text});
  }
  // Hides the base's Update, which would drive the in-memory stream.
  void Update() { Call(addr::kSndBFileRegionStreamUpdate, {file_, event_}); }
  uint32_t State() { return Word(file_ + region_stream::kState); }

  uint32_t file_ = 0, loader_ = 0, loader_state_ = 1, readable_ = 2048;
  bool accept_ = true;
  std::vector<std::pair<uint32_t, uint32_t>> requests_;
  rex::testing::Fake* resets_ = nullptr;
  rex::testing::Fake* marks_ = nullptr;
  rex::testing::Fake* rewinds_ = nullptr;
};

// The opened path is stored in the stream block. A path of 255 characters fits whole; one of 256
// is refused without a request, leaves the stored path empty and gives a notice. An accepted open
// asks for 2048 bytes from offset 0, enough to begin reading the table.
TEST_F(FileRegionStreamTest, OpenAsksForTheFirstBytesOfAPathOfAtMost255Characters) {
  Open(std::string(255, 'p'));
  EXPECT_EQ(requests_, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 2048}}));
  EXPECT_EQ(resets_->count(), 1u);
  EXPECT_EQ(Word(file_ + region_stream::kBinder), 0xB1u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(rex::HostPtr(base(), file_ + region_stream::kPath))), std::string(255, 'p'));
  Open(std::string(256, 'q'));
  EXPECT_EQ(requests_.size(), 1u);
  EXPECT_EQ(rex::Load8(base(), file_ + region_stream::kPath), 0u);
  EXPECT_EQ(NoticeMessages(), std::vector<uint32_t>{addr::kMsgFileStreamPathTooLong});
}

// The loader's state word drives the stream: 2 makes it drain and 3 makes it finished. The region
// starts at 0x800, just behind the 2048 bytes fetched first. As there is no loop it is also the
// last one, so the end is marked right after its request and again in the next update, without a
// second request.
TEST_F(FileRegionStreamTest, OneRegionIsRequestedOnceAndTheStateFollowsTheLoader) {
  Table({{0x800, 0x3000, 0}}, 1);
  Set(file_ + region_stream::kRun, 1);
  Set(file_ + region_stream::kState, region_stream::kRunning);
  loader_state_ = 0;  // idle after the first bytes: table read, restart and the request in one update
  Update();
  EXPECT_EQ(Word(file_ + region_stream::kPreparation), region_stream::kPrepared);
  EXPECT_EQ(Word(event_), 1u);
  EXPECT_EQ(requests_, (std::vector<std::pair<uint32_t, uint32_t>>{{0x800, 0x3000}}));
  EXPECT_EQ(marks_->count(), 1u);
  EXPECT_EQ(rewinds_->count(), 1u);  // the restart empties the stream interface
  loader_state_ = 1;
  Update();
  EXPECT_EQ(requests_.size(), 1u);
  EXPECT_EQ(marks_->count(), 2u);
  EXPECT_EQ(State(), region_stream::kRunning);
  loader_state_ = 2;
  Update();
  EXPECT_EQ(State(), region_stream::kDraining);
  loader_state_ = 3;
  Update();
  EXPECT_EQ(State(), region_stream::kFinished);
}

// Five updates make five requests, one each: region 0 first, then the looped region at 0x900 four
// times, counting the refused one. As the loop goes on, the end is not marked and the region at
// 0xB00 is not asked for.
TEST_F(FileRegionStreamTest, ALoopingRegionIsRequestedAgainAndTheEndRegionNever) {
  Table({{0x800, 0x100, 0}, {0x900, 0x200, 1}, {0xB00, 0x300, 0}});
  Set(file_ + region_stream::kRun, 1);
  Set(file_ + region_stream::kState, region_stream::kRunning);
  loader_state_ = 0;
  Update();
  loader_state_ = 1;
  Update();
  accept_ = false;  // a refused request is asked again next time
  Update();
  accept_ = true;
  Update();
  Update();
  const std::vector<std::pair<uint32_t, uint32_t>> expected = {
      {0x800, 0x100}, {0x900, 0x200}, {0x900, 0x200}, {0x900, 0x200}, {0x900, 0x200}};
  EXPECT_EQ(requests_, expected);
  EXPECT_EQ(marks_->count(), 0u);
}

TEST_F(FileRegionStreamTest, ALoaderFailureShowsInTheSameUpdate) {
  Set(file_ + region_stream::kRun, 1);
  Set(file_ + region_stream::kState, region_stream::kRunning);
  // With nothing readable the table can't be read, so the failure must be noticed while the stream
  // is still preparing.
  readable_ = 0;
  loader_state_ = 4;
  Update();
  EXPECT_EQ(State(), region_stream::kFailed);
  // With the run word cleared the stream idles once the loader does.
  Set(file_ + region_stream::kRun, 0);
  // The loader still reports 4, so clearing the run word isn't enough yet; the stream turns idle
  // once the loader reads 0.
  Update();
  EXPECT_EQ(State(), region_stream::kFailed);
  loader_state_ = 0;
  Update();
  EXPECT_EQ(State(), region_stream::kIdle);
}

// The deleting routine is reached through the object's class table with the argument 1. It is a
// fake here, so the block outlives the first destroy and can be destroyed again without a loader:
// the loader's release stays at one call while the delete is called twice.
TEST_F(FileRegionStreamTest, DestroyReleasesTheLoaderWhenThereIsOne) {
  auto& destroy = FakeAt(sound_b_engine::addr::kSndBStreamDestroy);
  constexpr uint32_t kDelete = 0x8FFE0300;
  auto& deleted = FakeAt(kDelete);
  Set(file_, NewClass({{region_stream::kSlotDelete, kDelete}}));
  Call(addr::kSndBFileRegionStreamDestroy, {file_});
  EXPECT_EQ(destroy.Args()[0].first, loader_);
  Set(file_ + region_stream::kLoader, 0);
  Call(addr::kSndBFileRegionStreamDestroy, {file_});
  EXPECT_EQ(destroy.count(), 1u);
  ASSERT_EQ(deleted.count(), 2u);
  EXPECT_EQ(deleted.Args()[1], std::make_pair(file_, 1u));
}

TEST_F(FileRegionStreamTest, PlayerDestroyTakesThePlayerOffItsDriverFirst) {
  const uint32_t core = Alloc(184), driver = Alloc(process_driver::kSize), player = Alloc(64);
  Set(core + engine_core::kDriver, driver);
  Set(player + player::kOwner, core);
  Call(addr::kSndBListAppendInner, {driver, player});
  std::string order;
  constexpr uint32_t kShutdown = 0x8FFE0310, kRelease = 0x8FFE0314;
  // A capital S says that the word at driver + 8 was already 0 when the teardown slot was called,
  // so the player had left the list by then; a small letter would mean it was still there.
  FakeAt(kShutdown).Does([&](PPCContext&, uint8_t*) { order += rex::Load32(base(), driver + 8) == 0 ? "S" : "s"; });
  // The release slot must be called after the teardown and with 1 in r4; another argument would
  // show as a small r.
  FakeAt(kRelease).Does([&](PPCContext& c, uint8_t*) { order += c.r4 == 1 ? "R" : "r"; });
  Set(player, NewClass({{player::kSlotTeardown, kShutdown}, {player::kSlotRelease, kRelease}}));
  Call(addr::kSndBPlayerDestroy, {player});
  EXPECT_EQ(order, "SR");
}

}  // namespace
}  // namespace game::sound_b_processing
