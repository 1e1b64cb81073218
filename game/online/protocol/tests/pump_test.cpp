// The message pump over a scripted library queue: each kind goes to its handler (or none), events
// come back unless a handler took them, an empty queue costs one call, a failure returns at once,
// and one frame takes at most 64 events.
#include <deque>

#include "protocol_test.h"

namespace game::online::testing {
namespace {

class PumpTest : public ProtocolTest {
 protected:
  void SetUp() override {
    ProtocolTest::SetUp();
    L_ = NewLobby();
    Set32(L_, lobby::kMessagingHandle, 0x4D490001);
    next_ = &FakeAt(guest::kMsgLibNextEvent).Does([this](PPCContext& c, uint8_t* b) {
      EXPECT_EQ(uint32_t(c.r3), 0x4D490001u);
      if (failure_) {
        c.r3 = kFail;
        return;
      }
      if (queue_.empty()) {
        c.r3 = 1;
        return;
      }
      rex::Store32(b, uint32_t(c.r5), queue_.front());
      queue_.pop_front();
      c.r3 = 0;
    });
    release_ = &FakeAt(guest::kMsgLibReleaseEvent);
    peer_ = &FakeAt(addr::kLobbyOnPeerMessage);
    status_ = &FakeAt(addr::kLobbyOnConnectionStatus);
    join_ = &FakeAt(addr::kLobbyOnJoinRequest);
    for (rex::testing::Fake* f : {peer_, status_, join_})
      f->Does([this](PPCContext& c, uint8_t* b) { seen_ = rex::Load32(b, uint32_t(c.r4)); });
  }
  uint32_t Pump() {
    Call(addr::kLobbyMessagePump, {L_});
    return uint32_t(Result());
  }

  std::deque<uint32_t> queue_;
  bool failure_ = false;
  rex::testing::Fake *next_ = nullptr, *release_ = nullptr, *peer_ = nullptr, *status_ = nullptr, *join_ = nullptr;
  uint32_t L_ = 0, seen_ = 0;
};

TEST_F(PumpTest, EachKindGoesToItsHandlerAndEveryEventComesBack) {
  struct Case {
    uint32_t kind;
    size_t peer, status, join;
  };
  for (const Case& c : {Case{1, 1, 0, 0}, Case{7, 0, 1, 0}, Case{8, 0, 0, 1}, Case{9, 0, 0, 0}, Case{2, 0, 0, 0}}) {
    const size_t p = peer_->count(), s = status_->count(), j = join_->count(), r = release_->count();
    const uint32_t e = Event(c.kind, 0x4D430001, 0, {});
    queue_ = {e};
    EXPECT_EQ(Pump(), 1u) << c.kind;
    EXPECT_EQ(peer_->count() - p, c.peer) << c.kind;
    EXPECT_EQ(status_->count() - s, c.status) << c.kind;
    EXPECT_EQ(join_->count() - j, c.join) << c.kind;
    ASSERT_EQ(release_->count() - r, 1u) << c.kind;
    EXPECT_EQ(uint32_t(release_->calls().back().r3), e);
    if (c.peer + c.status + c.join != 0) {
      const auto& call = (c.peer ? peer_ : c.status ? status_ : join_)->calls().back();
      EXPECT_EQ(uint32_t(call.r3), L_);
      EXPECT_EQ(seen_, e);  // the handler gets the slot's address
    }
  }
}

TEST_F(PumpTest, AHandlerThatTakesTheEventClearsTheSlotAndNothingComesBack) {
  status_->Does([](PPCContext& c, uint8_t* b) { rex::Store32(b, uint32_t(c.r4), 0); });
  queue_ = {Event(7, 1, 0, {})};
  EXPECT_EQ(Pump(), 1u);
  EXPECT_EQ(release_->count(), 0u);
}

TEST_F(PumpTest, EmptyQueueFailureAndTheFrameBound) {
  EXPECT_EQ(Pump(), 1u);
  EXPECT_EQ(next_->count(), 1u);
  failure_ = true;
  EXPECT_EQ(Pump(), kFail);
  EXPECT_EQ(next_->count(), 2u);
  failure_ = false;
  // 70 waiting: 64 this frame (the last result 0: more may wait), the rest next frame.
  const uint32_t e = Event(9, 1, 0, {});
  queue_.assign(70, e);
  EXPECT_EQ(Pump(), 0u);
  EXPECT_EQ(release_->count(), 64u);
  EXPECT_EQ(queue_.size(), 6u);
  EXPECT_EQ(Pump(), 1u);
  EXPECT_EQ(release_->count(), 70u);
}

}  // namespace
}  // namespace game::online::testing
