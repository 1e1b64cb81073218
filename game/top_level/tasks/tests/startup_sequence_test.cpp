// The start-up sequence: the outer object's stages, the inner object's requests over a scripted
// input link, the record list's release and the deleting destructor.

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "game/graphics/addresses.h"
#include "game/input/addresses.h"
#include "game/machine/addresses.h"
#include "game/services/addresses.h"
#include "game/shell/addresses.h"
#include "game/top_level/tasks_layout.h"
#include "game/top_level/testing/registry_fixture.h"
#include "guest/containers.h"

namespace game::top_level {
namespace {

using Strings = std::vector<std::string>;

// Eight digits and the terminator fit in the 12 bytes. The upper-case, zero-padded form has to
// match the address in the log message that the delete test expects.
std::string HexWord(uint32_t v) {
  char text[12];
  std::snprintf(text, sizeof text, "%08X", v);
  return text;
}

// Drives the outer and inner objects by calling their update functions directly. The input link is
// scripted through pending_, reply_, analog_ and next_id_, while notes_ keeps the options, sends
// and centre values in call order. Stage and wait state of the outer object live in a separate
// record, read with Rec; the inner object's state lies inside the object itself, read with Inner.
class StartupTest : public testing::RegistryTest {
 protected:
  static constexpr uint32_t kOuter = addr::kStartupSequenceTask;
  static constexpr uint32_t kInner = kOuter + startup_task::kInner;
  static constexpr uint32_t kRecord = addr::kStartupSequenceRecord;

  void SetUp() override {
    RegistryTest::SetUp();
    Construct(kOuter);
    FakeAt(machine::addr::kMachineSettings).Returns(machine::addr::kSettingsBlock);
    FakeAt(services::addr::kSettingsCallOption).Does([this](PPCContext& c, uint8_t*) {
      notes_.push_back("option " + std::to_string(uint32_t(c.r3)));
    });
    FakeAt(shell::addr::kInputLinkStart);
    // Each send gets the next id, from 5 upwards. Setting next_id_ to -1 makes every send fail
    // with -1, and the counter then stays there.
    FakeAt(shell::addr::kInputLinkSend).Does([this](PPCContext& c, uint8_t*) {
      notes_.push_back("send " + std::to_string(uint32_t(c.r3)));
      c.r3 = next_id_ == -1 ? uint32_t(-1) : uint32_t(next_id_++);
    });
    // pending_ is the number of polls that still answer busy: with 1, the first poll reports busy
    // and the next one idle.
    FakeAt(shell::addr::kInputLinkPending).Does([this](PPCContext& c, uint8_t*) { c.r3 = pending_ > 0 ? (pending_--, 1) : 0; });
    FakeAt(shell::addr::kInputLinkReply).Does([this](PPCContext& c, uint8_t*) { c.r3 = reply_; });
    FakeAt(input::addr::kInputStateGet).Returns(0x40000000);
    FakeAt(input::addr::kInputAnalogValue).Does([this](PPCContext& c, uint8_t*) { c.r3 = uint32_t(analog_); });
    FakeAt(machine::addr::kInputCentreSet).Does([this](PPCContext& c, uint8_t*) {
      notes_.push_back("centre " + std::to_string(int32_t(uint32_t(c.r3))));
    });
  }
  // The inner object is embedded in the outer one, so both need constructing. The vtables are
  // written last, so nothing the constructors store can replace them.
  void Construct(uint32_t outer) {
    Call(addr::kRegistryObjectConstruct, {outer});
    Call(addr::kRegistryObjectConstruct, {outer + startup_task::kInner});
    rex::Store32(base(), outer, addr::kStartupSequenceVtable);
    rex::Store32(base(), outer + startup_task::kInner, addr::kStartupRequestVtable);
  }
  int32_t Rec(uint32_t offset) { return int32_t(rex::Load32(base(), kRecord + offset)); }
  int32_t Inner(uint32_t offset) { return int32_t(rex::Load32(base(), kInner + offset)); }
  uint32_t UpdateInner() {
    Call(addr::kStartupRequestUpdate, {kInner});
    return uint32_t(Result());
  }

  Strings notes_;
  int32_t next_id_ = 5, pending_ = 0, analog_ = 0;
  uint32_t reply_ = 0;
};

TEST_F(StartupTest, OuterReachesStageEightInUpdate126AndIsDoneIn127) {
  // Filling the record with ones first makes the zeros below proof that the reset writes every
  // word.
  for (uint32_t offset = 0; offset < startup_record::kSize; offset += 4) rex::Store32(base(), kRecord + offset, 0xFFFFFFFF);
  Call(addr::kStartupSequenceReset);
  for (uint32_t offset = 0; offset < startup_record::kSize; offset += 4) EXPECT_EQ(Rec(offset), 0) << offset;

  std::vector<int32_t> stages;
  // Entry n of stages belongs to update n + 1. The first four updates reach stages 3, 5, 6 and 7;
  // stage 7 then lasts through update 125, update 126 moves to 8, and update 127 sets the done
  // word while still returning 0.
  for (int update = 1; update <= 127; ++update) {
    Call(addr::kStartupSequenceUpdate, {kOuter});
    EXPECT_EQ(Result(), 0u);
    stages.push_back(Rec(startup_record::kStage));
    EXPECT_EQ(Rec(startup_record::kSequenceDone), update == 127 ? 1 : 0) << update;
  }
  EXPECT_EQ(notes_, (Strings{"option " + std::to_string(machine::addr::kSettingsBlock)}));
  Call(addr::kRegistryIsAlive, {kInner});
  EXPECT_NE(Result(), 0u) << "the inner object is registered";
  EXPECT_EQ((std::vector<int32_t>(stages.begin(), stages.begin() + 4)), (std::vector<int32_t>{3, 5, 6, 7}));
  EXPECT_EQ(stages[124], 7);
  EXPECT_EQ(stages[125], 8);
  EXPECT_EQ(rex::Load8(base(), kRecord + startup_record::kStageFlag), 1);
  EXPECT_EQ(Rec(startup_record::kFrameCount), 127);
  // Only the inner object is listed, because the outer one is updated by hand here and never
  // registered.
  EXPECT_EQ(Count(), 1u);
}

TEST_F(StartupTest, AGoneInnerObjectEndsTheWaitAndHoldStopsTheCount) {
  // Stage 5 waits for the inner object. It was never registered here, so the wait ends in this one
  // update, with the counter going from 3 straight to -1.
  rex::Store32(base(), kRecord + startup_record::kStage, 5);
  rex::Store32(base(), kRecord + startup_record::kWaitCounter, 3);
  rex::Store32(base(), kRecord + startup_record::kWaitHold, 1);
  Call(addr::kStartupSequenceUpdate, {kOuter});
  EXPECT_EQ(Rec(startup_record::kStage), 6) << "not listed: not alive";
  EXPECT_EQ(Rec(startup_record::kWaitCounter), -1);
  // Stages 1 and 2 move on to 3 and stage 4 to 5, while 9 and 12 have no step and stay as they
  // are.
  for (int32_t stage : {1, 2, 4, 9, 12}) {
    rex::Store32(base(), kRecord + startup_record::kStage, uint32_t(stage));
    Call(addr::kStartupSequenceUpdate, {kOuter});
    EXPECT_EQ(Rec(startup_record::kStage), stage == 1 || stage == 2 ? 3 : stage == 4 ? 5 : stage) << stage;
  }
}

TEST_F(StartupTest, InnerRequestStages) {
  Call(addr::kStartupRequestStart, {kInner});
  EXPECT_EQ(Inner(startup_task::kRequestCountdown), 600);
  EXPECT_EQ(Inner(startup_task::kRequestId), -1);
  UpdateInner();
  // One update sends both requests. They get ids 5 and 6, and the id of the second is the one
  // kept.
  EXPECT_EQ(notes_, (Strings{"send 10", "send 16"}));
  EXPECT_EQ(Inner(startup_task::kRequestId), 6);
  EXPECT_EQ(Inner(startup_task::kRequestStage), 1);
  pending_ = 1;
  UpdateInner();
  EXPECT_EQ(Inner(startup_task::kRequestStage), 1) << "busy";
  UpdateInner();
  EXPECT_EQ(Inner(startup_task::kRequestStage), 2);

  struct Case {
    uint32_t reply;
    int32_t analog;
    int32_t stage;
    Strings notes;
  };
  // Replies 125 and 131 are accepted, while 124 and 132 just outside them, and 0, return to stage
  // 2 for another try. An accepted reply sets the centre to the analog value divided by 256 and
  // cut towards zero: -300 gives -1, where a shift would give -2, and 65535 gives 255.
  const Case cases[] = {
      {125, -300, 4, {"send 131", "centre -1"}}, {131, 65535, 4, {"send 131", "centre 255"}},
      {124, 0, 2, {"send 131"}},                 {132, 0, 2, {"send 131"}},
      {0, 0, 2, {"send 131"}},
  };
  for (const Case& c : cases) {
    // Put back for each case, since an accepted reply leaves the object in stage 4. The three
    // updates then send, find the link busy, and read the reply.
    rex::Store32(base(), kInner + startup_task::kRequestStage, 2);
    notes_.clear();
    UpdateInner();
    EXPECT_EQ(Inner(startup_task::kRequestStage), 3);
    reply_ = c.reply;
    analog_ = c.analog;
    pending_ = 1;
    UpdateInner();
    EXPECT_EQ(Inner(startup_task::kRequestStage), 3) << "busy";
    UpdateInner();
    EXPECT_EQ(Inner(startup_task::kRequestStage), c.stage) << c.reply;
    EXPECT_EQ(notes_, c.notes) << c.reply;
  }
  // An id of -1 keeps stage 2.
  rex::Store32(base(), kInner + startup_task::kRequestStage, 2);
  next_id_ = -1;
  UpdateInner();
  EXPECT_EQ(Inner(startup_task::kRequestStage), 2);
  EXPECT_EQ(Inner(startup_task::kRequestId), -1);

  // The update reports finished in its 601st call.
  rex::Store32(base(), kInner + startup_task::kRequestStage, 4);
  rex::Store32(base(), kInner + startup_task::kRequestCountdown, 600);
  for (int call = 1; call <= 600; ++call) ASSERT_EQ(UpdateInner(), 0u) << call;
  EXPECT_EQ(UpdateInner(), 1u);
}

TEST_F(StartupTest, ListReleaseFreesRecordsStringsAndTheVector) {
  // With no list in the record the release has nothing to free and still answers 1.
  Call(addr::kStartupSequenceListRelease);
  EXPECT_EQ(Result(), 1u);
  const size_t before = live_blocks().size();
  Call(addr::kOperatorNew, {16});
  const uint32_t list = uint32_t(Result());
  guest::GuestVector records(ctx, base(), list, startup_record::kListRecordSize);
  records.Construct();
  // One string is short and the other needs a heap buffer. Together with the list header and the
  // vector's storage that makes at least three new blocks, all of which the release has to free.
  for (const char* text : {"short", "a text long enough for a heap buffer"}) {
    const uint32_t record = records.PushBack();
    guest::GuestString s(ctx, base(), record + startup_record::kListRecordString);
    s.Construct();
    s.Assign(text);
  }
  // From here the record owns the list. The release also clears this pointer, so no freed address
  // is left behind.
  rex::Store32(base(), kRecord + startup_record::kRecordList, list);
  EXPECT_GT(live_blocks().size(), before + 2);
  Call(addr::kStartupSequenceListRelease);
  EXPECT_EQ(Result(), 1u);
  EXPECT_EQ(Rec(startup_record::kRecordList), 0);
  EXPECT_EQ(live_blocks().size(), before);
}

TEST_F(StartupTest, DeleteRefusesAListedObjectAndFreesAnUnlistedOne) {
  Call(addr::kOperatorNew, {0x118});
  const uint32_t outer = uint32_t(Result());
  Construct(outer);
  rex::Store32(base(), outer, addr::kRegistryObjectVtable);  // a plain object: it ends at once
  Call(addr::kRegistryAdd, {outer, 0, addr::kRegistryDefaultName, 2});
  ClearLog();
  // The 1 asks for the storage to be freed as well. The object's address is returned even when the
  // delete is refused.
  Call(addr::kStartupSequenceDelete, {outer, 1});
  EXPECT_EQ(Result(), outer);
  EXPECT_TRUE(live_blocks().count(outer)) << "a listed object stays";
  EXPECT_TRUE(Logged("start-up sequence " + HexWord(outer) + " is still registered; it is not deleted"));
  Call(addr::kRegistryRequestEnd, {outer});
  // One frame ends the object and the next takes it off the list; only then does the same delete
  // call free the block.
  Frame();
  Frame();
  ASSERT_EQ(Count(), 0u);
  Call(addr::kStartupSequenceDelete, {outer, 1});
  EXPECT_FALSE(live_blocks().count(outer));
}

}  // namespace
}  // namespace game::top_level
