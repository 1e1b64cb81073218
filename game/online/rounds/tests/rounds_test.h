#pragma once
// A bare lobby for the rounds' tests: zeroed memory over a fake heap, its event table pointing at one
// recording fake per slot, and the pads and system services scripted.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "game/input/addresses.h"
#include "game/online/addresses.h"
#include "game/online/lobby_layout.h"
#include "game/services/addresses.h"
#include "game/shell/addresses.h"
#include "game/top_level/heap_addresses.h"
#include "game/top_level/registry_addresses.h"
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
  // The six transitions as fakes: each idle or not, shown or not; every show, hide, parameter and
  // flag call is written to `ui_` as "show T0 44", "hide T1", "param T0 10", "flag T3 1".
  void FakeTransitions() {
    auto index = [this](uint64_t t) { return (uint32_t(t) - L - lobby::kTransitions) / lobby::kTransitionSize; };
    auto name = [index](uint64_t t) { return "T" + std::to_string(index(t)); };
    FakeAt(shell::addr::kUiTransitionIsIdle).Does([this, index](PPCContext& c, uint8_t*) { c.r3 = idle_[index(c.r3)]; });
    FakeAt(shell::addr::kUiTransitionIsShown).Does([this, index](PPCContext& c, uint8_t*) { c.r3 = shown_[index(c.r3)]; });
    FakeAt(shell::addr::kUiTransitionShow).Does([this, name](PPCContext& c, uint8_t*) {
      ui_.push_back("show " + name(c.r3) + " " + std::to_string(uint32_t(c.r4)));
    });
    FakeAt(shell::addr::kUiTransitionHide).Does([this, name](PPCContext& c, uint8_t*) { ui_.push_back("hide " + name(c.r3)); });
    FakeAt(shell::addr::kUiTransitionSetDrawOrder).Does([this, name](PPCContext& c, uint8_t*) {
      ui_.push_back("param " + name(c.r3) + " " + std::to_string(uint32_t(c.r4)));
    });
    FakeAt(shell::addr::kUiTransitionSetVisible).Does([this, name](PPCContext& c, uint8_t*) {
      ui_.push_back("flag " + name(c.r3) + " " + std::to_string(uint32_t(c.r4) & 0xFF));
    });
    for (bool& b : idle_) b = true;
    for (bool& b : shown_) b = false;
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
  bool idle_[lobby::kTransitionCount] = {}, shown_[lobby::kTransitionCount] = {};
  std::vector<std::string> ui_;
};

}  // namespace game::online::testing
