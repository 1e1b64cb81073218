// The broadcast registry against a host model of its pool and lists, over seeded random runs in
// which some callbacks unsubscribe or subscribe while a delivery runs; and its refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "shell_test.h"

namespace game::shell {
namespace {

constexpr int kCallbacks = 8;

// The registry as the host sees it: entries by pool index, a free list, each channel's list.
struct Model {
  struct Entry {
    uint32_t callback = 0, user = 0;
  };
  std::vector<Entry> entries = std::vector<Entry>(128);
  std::deque<int> free_list;
  std::vector<std::deque<int>> channels = std::vector<std::deque<int>>(12);
  Model() {
    for (int i = 0; i < 128; ++i) free_list.push_back(i);
  }
  int Find(uint32_t channel, uint32_t callback, uint32_t user) const {
    for (int e : channels[channel]) {
      if (entries[e].callback == callback && entries[e].user == user) return e;
    }
    return -1;
  }
  bool Subscribe(uint32_t channel, uint32_t callback, uint32_t user, bool append) {
    if (Find(channel, callback, user) >= 0 || free_list.empty()) return false;
    const int e = free_list.front();
    free_list.pop_front();
    entries[e] = {callback, user};
    if (append) channels[channel].push_back(e);
    else channels[channel].push_front(e);
    return true;
  }
  bool Unsubscribe(uint32_t channel, uint32_t callback, uint32_t user) {
    const int e = Find(channel, callback, user);
    if (e < 0) return false;
    channels[channel].erase(std::find(channels[channel].begin(), channels[channel].end(), e));
    entries[e] = {};
    free_list.push_front(e);
    return true;
  }
};

class BroadcastTest : public testing::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    for (int i = 0; i < kCallbacks; ++i) {
      callbacks_[i] = Callback([this, i](PPCContext& c, uint8_t* b) { Delivered(c, b, i); });
    }
    Call(addr::kBroadcastInit);
  }

  // Callbacks 0-5 only record; 6 unsubscribes itself and (0, user 0); 7 subscribes (1, user 2) at
  // the channel's front. The argument of every send is its channel.
  void Delivered(PPCContext& c, uint8_t* b, int i) {
    const uint32_t user = uint32_t(c.r3), channel = uint32_t(c.r4);
    calls_.push_back(std::to_string(i) + "/" + std::to_string(user));
    if (i == 6) {
      rex::CallGuest(c, b, addr::kBroadcastUnsubscribe, {channel, callbacks_[6], user});
      rex::CallGuest(c, b, addr::kBroadcastUnsubscribe, {channel, callbacks_[0], 0});
    } else if (i == 7) {
      rex::CallGuest(c, b, addr::kBroadcastSubscribe, {channel, callbacks_[1], 2, 0});
    }
  }

  uint32_t Subscribe(uint32_t channel, int callback, uint32_t user, bool append = false) {
    Call(addr::kBroadcastSubscribe, {channel, callbacks_[callback], user, append});
    return uint32_t(Result());
  }
  uint32_t Unsubscribe(uint32_t channel, int callback, uint32_t user) {
    Call(addr::kBroadcastUnsubscribe, {channel, callbacks_[callback], user});
    return uint32_t(Result());
  }
  std::vector<std::string> Send(uint32_t channel) {
    calls_.clear();
    Call(addr::kBroadcastSend, {channel, channel});
    return calls_;
  }
  // What the model says a send calls: the snapshot, oldest first, skipping entries emptied meanwhile;
  // the model takes the callbacks' own changes as it goes.
  std::vector<std::string> ModelSend(Model& m, uint32_t channel) {
    std::vector<int> snapshot(m.channels[channel].begin(), m.channels[channel].end());
    std::vector<std::string> expected;
    for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
      const Model::Entry e = m.entries[*it];
      if (e.callback == 0) continue;
      const int i = int(std::find(callbacks_, callbacks_ + kCallbacks, e.callback) - callbacks_);
      expected.push_back(std::to_string(i) + "/" + std::to_string(e.user));
      if (i == 6) {
        m.Unsubscribe(channel, callbacks_[6], e.user);
        m.Unsubscribe(channel, callbacks_[0], 0);
      } else if (i == 7) {
        m.Subscribe(channel, callbacks_[1], 2, false);
      }
    }
    return expected;
  }

  uint32_t callbacks_[kCallbacks] = {};
  std::vector<std::string> calls_;
};

TEST_F(BroadcastTest, FollowsTheHostModelOverRandomRuns) {
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    Call(addr::kBroadcastInit);
    Model model;
    std::mt19937 rng(seed);
    for (int step = 0; step < 600; ++step) {
      const uint32_t channel = rng() % 12, user = rng() % 3;
      const int callback = int(rng() % kCallbacks);
      switch (rng() % 5) {
        case 0:
        case 1: {
          const bool append = rng() % 4 == 0;
          ASSERT_EQ(Subscribe(channel, callback, user, append), uint32_t(model.Subscribe(channel, callbacks_[callback], user, append)))
              << "seed " << seed << " step " << step;
          break;
        }
        case 2:
          ASSERT_EQ(Unsubscribe(channel, callback, user), uint32_t(model.Unsubscribe(channel, callbacks_[callback], user)))
              << "seed " << seed << " step " << step;
          break;
        default: {
          const std::vector<std::string> expected = ModelSend(model, channel);
          ASSERT_EQ(Send(channel), expected) << "seed " << seed << " step " << step;
        }
      }
    }
  }
}

TEST_F(BroadcastTest, DeliversOldestFirstAndSkipsListenersRemovedMidDelivery) {
  Subscribe(3, 0, 0);  // A
  Subscribe(3, 6, 1);  // B: removes itself and A when called
  Subscribe(3, 2, 0);  // C
  Subscribe(3, 7, 0);  // D: adds (1, 2), which this delivery does not reach
  EXPECT_EQ(Send(3), (std::vector<std::string>{"0/0", "6/1", "2/0", "7/0"}));
  EXPECT_EQ(Send(3), (std::vector<std::string>{"2/0", "7/0", "1/2"}));
}

TEST_F(BroadcastTest, RefusesDuplicatesAFullPoolAndAnUninitialisedRegistry) {
  EXPECT_EQ(Subscribe(0, 1, 5), 1u);
  EXPECT_EQ(Subscribe(0, 1, 5), 0u);
  EXPECT_EQ(Subscribe(0, 1, 6), 1u);
  for (uint32_t n = 2; n < 128; ++n) ASSERT_EQ(Subscribe(n % 12, 2, 1000 + n), 1u) << n;
  EXPECT_EQ(Subscribe(4, 3, 0), 0u);  // the 129th
  EXPECT_EQ(Unsubscribe(0, 1, 6), 1u);
  EXPECT_EQ(Subscribe(4, 3, 0), 1u);  // its entry is free again

  Call(addr::kBroadcastShutdown);
  EXPECT_EQ(Result(), 1u);
  Call(addr::kBroadcastShutdown);
  EXPECT_EQ(Result(), 0u);
  EXPECT_TRUE(Send(0).empty());
  EXPECT_EQ(Subscribe(1, 1, 1), 0u);
  EXPECT_EQ(Unsubscribe(0, 1, 5), 0u);
}

TEST_F(BroadcastTest, ChannelsOutsideTheTableAreRefusedAndLogged) {
  EXPECT_EQ(Subscribe(12, 1, 0), 0u);
  EXPECT_EQ(Unsubscribe(uint32_t(-1), 1, 0), 0u);
  EXPECT_TRUE(Send(40).empty());
  EXPECT_TRUE(Logged("BroadcastSubscribe: channel 12 is outside 0-11; refused"));
  EXPECT_TRUE(Logged("BroadcastSend: channel 40 is outside 0-11; refused"));
}

}  // namespace
}  // namespace game::shell
