// The platform's notification listeners: each area reaches only the listeners that asked for it, one
// notification per read in arrival order, broadcasts from other threads, and a full listener.
#include <thread>

#include "rex/testing/guest_test.h"
#include "rex/xam_state.h"

namespace rex {
namespace {

using XamStateTest = testing::GuestTest;

TEST_F(XamStateTest, NotificationsReachTheListenersOfTheirArea) {
  system::XamState& xam = system::xam_state();
  // The argument is a mask with one bit for each area: 0x01 asks for area 0, and 0xA2 has bits 1,
  // 5 and 7 set.
  const uint32_t system_listener = xam.CreateListener(0x01);
  const uint32_t online_listener = xam.CreateListener(0xA2);
  EXPECT_NE(system_listener, online_listener);
  for (uint32_t handle : {system_listener, online_listener}) EXPECT_TRUE(handle != 0 && handle != 0xFFFFFFFFu);

  // The results below fit an area equal to id >> 25: 9 and 14 give 0, 0x02000001 gives 1,
  // 0x0A000003 gives 5 and 0x0E040002 gives 7. 0x04000001 gives 2, which neither mask holds, so
  // nobody receives it.
  const uint32_t ids[] = {9, 0x02000001, 14, 0x0A000003, 0x0E040002, 0x04000001};
  for (uint32_t i = 0; i < std::size(ids); ++i) kernel().BroadcastNotification(ids[i], i);

  // An id of 0 takes whatever is oldest. Reading removes the entry, so the listener is empty
  // afterwards.
  auto drain = [&](uint32_t handle) {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    uint32_t id = 0, param = 0;
    while (xam.NextNotification(handle, 0, &id, &param)) out.emplace_back(id, param);
    return out;
  };
  EXPECT_EQ(drain(system_listener), (std::vector<std::pair<uint32_t, uint32_t>>{{9, 0}, {14, 2}}));
  EXPECT_EQ(drain(online_listener),
            (std::vector<std::pair<uint32_t, uint32_t>>{{0x02000001, 1}, {0x0A000003, 3}, {0x0E040002, 4}}));
  uint32_t id = 0, param = 0;
  EXPECT_FALSE(xam.NextNotification(0x12345678, 0, &id, &param)) << "no such listener";

  // Asking for one id takes the oldest of that id and leaves the others queued.
  kernel().BroadcastNotification(9, 1);
  kernel().BroadcastNotification(10, 0);
  kernel().BroadcastNotification(9, 0);
  // The wanted id sits between two 9s, whose parameters 1 and 0 show that their order survives.
  ASSERT_TRUE(xam.NextNotification(system_listener, 10, &id, &param));
  EXPECT_EQ(id, 10u);
  EXPECT_EQ(drain(system_listener), (std::vector<std::pair<uint32_t, uint32_t>>{{9, 1}, {9, 0}}));
}

TEST_F(XamStateTest, BroadcastsFromOtherThreadsAreAllQueuedUntilTheListenerIsFull) {
  system::XamState& xam = system::xam_state();
  const uint32_t listener = xam.CreateListener(0x01);
  std::vector<std::thread> senders;
  for (uint32_t t = 0; t < 4; ++t) {
    senders.emplace_back([&, t] {
      // The parameter carries sender and position: 206 is sender 2, index 6.
      for (uint32_t i = 0; i < 50; ++i) kernel().BroadcastNotification(9, t * 100 + i);
    });
  }
  // Joined before reading, so that an empty queue means the end and the count of 4 x 50 is exact.
  for (auto& s : senders) s.join();
  uint32_t id = 0, param = 0, count = 0;
  // Holds the last index seen plus one for each sender; 0 means none yet.
  std::vector<uint32_t> last(4, 0);
  while (xam.NextNotification(listener, 0, &id, &param)) {
    ++count;
    EXPECT_GE(param % 100 + 1, last[param / 100]) << "one sender's notifications keep their order";
    last[param / 100] = param % 100 + 1;
  }
  EXPECT_EQ(count, 200u);

  // The queue was just drained, so exactly five broadcasts find it full. They are dropped with a
  // single warning between them.
  for (uint32_t i = 0; i < system::XamState::kListenerCapacity + 5; ++i) kernel().BroadcastNotification(9, i);
  count = 0;
  while (xam.NextNotification(listener, 0, &id, &param)) ++count;
  EXPECT_EQ(count, system::XamState::kListenerCapacity);
  size_t warnings = 0;
  for (const auto& line : LogLines()) warnings += line.level == spdlog::level::warn;
  EXPECT_EQ(warnings, 1u);
}

}  // namespace
}  // namespace rex
