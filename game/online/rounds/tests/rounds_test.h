#pragma once
// A bare lobby for the rounds' tests: zeroed memory over a fake heap, its event table pointing at one
// recording fake per slot, and the pads and system services scripted.

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "game/input/addresses.h"
#include "game/online/addresses.h"
#include "game/online/lobby_layout.h"
#include "game/services/addresses.h"
#include "game/top_level/addresses.h"
#include "guest/containers.h"
#include "rex/guest_access.h"
#include "rex/testing/guest_test.h"

namespace game::online::testing {

constexpr uint32_t kEventHandlers = 0x8F19F100;  // test-only addresses: one recording fake per event slot

class RoundsTest : public rex::testing::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    UseFakeHeap(top_level::addr::kOperatorNew, top_level::addr::kOperatorDelete, 4u << 20);
    table_ = Alloc(4 * 40);
    for (uint32_t i = 0; i < 40; ++i) {
      rex::Store32(base(), table_ + 4 * i, kEventHandlers + 4 * i);
      FakeAt(kEventHandlers + 4 * i).Does([this, i](PPCContext& c, uint8_t*) {
        events_.push_back(i);
        c.r3 = answers_.count(i) ? answers_[i] : 0;
      });
    }
    L = Alloc(lobby::kSize, 16);
    rex::Store32(base(), L + lobby::kVtable, table_);
    // Pads: a button mask held, A and B pressed by player 0 when asked.
    FakeAt(input::addr::kInputPlayerPressing).Does([this](PPCContext& c, uint8_t*) {
      c.r3 = (uint32_t(c.r3) & held_) != 0 ? 0 : uint64_t(int64_t(-1));
    });
    FakeAt(input::addr::kInputPlayerPressedA).Does([this](PPCContext& c, uint8_t*) { c.r3 = a_ ? 0 : uint64_t(int64_t(-1)); });
    FakeAt(input::addr::kInputPlayerPressedB).Does([this](PPCContext& c, uint8_t*) { c.r3 = b_ ? 0 : uint64_t(int64_t(-1)); });
    FakeAt(services::addr::kJoinRequestPendingFor).Does([this](PPCContext& c, uint8_t*) { c.r3 = join_ ? 1 : 0; });
  }
  int32_t Ask(uint32_t fn, std::initializer_list<uint64_t> args) {
    Call(fn, args);
    return int32_t(uint32_t(Result()));
  }
  uint32_t W(uint32_t off) const { return rex::Load32(base(), L + off); }
  uint8_t B(uint32_t off) const { return rex::Load8(base(), L + off); }
  void SetW(uint32_t off, uint32_t v) { rex::Store32(base(), L + off, v); }
  void SetB(uint32_t off, uint8_t v) { rex::Store8(base(), L + off, v); }
  // Appends a session entry (measured, figures as given) to a session list.
  uint32_t Entry(uint32_t list_offset, uint8_t measured = 1, uint16_t figure2 = 0x22) {
    guest::GuestVector list(ctx, base(), L + list_offset, session_entry::kSize);
    const uint32_t e = list.PushBack();
    rex::Store8(base(), e + session_entry::kMeasured, measured);
    rex::Store16(base(), e + session_entry::kFigure2, figure2);
    return e;
  }

  uint32_t L = 0;
  uint32_t table_ = 0;
  std::vector<uint32_t> events_;
  std::map<uint32_t, uint64_t> answers_;
  uint32_t held_ = 0;
  bool a_ = false, b_ = false, join_ = false;
};

}  // namespace game::online::testing
