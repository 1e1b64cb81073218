#pragma once
// A lobby for the session routines' tests: built by the session half's constructor over a fake heap,
// its event table pointing at one recording fake per slot (answers scripted per slot), the mode
// stack's two operations recorded, and session entries laid into either session list.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "game/online/addresses.h"
#include "game/online/lobby_layout.h"
#include "game/top_level/heap_addresses.h"
#include "game/top_level/registry_addresses.h"
#include "guest/containers.h"
#include "rex/guest_access.h"
#include "rex/testing/guest_test.h"

namespace game::online::testing {

constexpr uint32_t kFail = 0x80004005u;
constexpr uint32_t kEventHandlers = 0x8F19F100;  // test-only addresses: one recording fake per event slot

class SessionFixture : public rex::testing::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    heap_ = &UseFakeHeap(top_level::addr::kOperatorNew, top_level::addr::kOperatorDelete, 4u << 20);
    table_ = Alloc(4 * 40);
    for (uint32_t i = 0; i < 40; ++i) {
      rex::Store32(base(), table_ + 4 * i, kEventHandlers + 4 * i);
      FakeAt(kEventHandlers + 4 * i).Does([this, i](PPCContext& c, uint8_t*) {
        events_.push_back(i);
        c.r3 = answers_.count(i) ? answers_[i] : 0;
      });
    }
  }
  // A lobby on the fake heap, or at `at` (the one lobby's address, for the screens' entry points).
  uint32_t NewLobby(uint32_t at = 0) {
    const uint32_t L = at != 0 ? at : Alloc(lobby::kSize, 16);
    Call(addr::kOnlineSessionConstruct, {L});
    rex::Store32(base(), L + lobby::kVtable, table_);
    rex::Store32(base(), L + lobby::kSessionHandle, 0xFFFFFFFFu);
    rex::Store32(base(), L + lobby::kRequestHandleB, 0xFFFFFFFFu);
    rex::Store32(base(), L + lobby::kSelectedEntry, 0xFFFFFFFFu);
    rex::Store32(base(), L + lobby::kQosResult, L + lobby::kQosResultArea);
    return L;
  }
  // Records the mode stack's operations instead of running them: ("push", m) and ("switch", m).
  void RecordModes() {
    FakeAt(addr::kSessionModePush).Does([this](PPCContext& c, uint8_t*) { modes_.push_back({"push", uint32_t(c.r4)}); });
    FakeAt(addr::kSessionModeSwitch).Does([this](PPCContext& c, uint8_t*) { modes_.push_back({"switch", uint32_t(c.r4)}); });
  }
  uint32_t Run(uint32_t fn, std::initializer_list<uint64_t> args) {
    Call(fn, args);
    return uint32_t(Result());
  }
  uint32_t W(uint32_t L, uint32_t off) const { return rex::Load32(base(), L + off); }
  uint8_t B(uint32_t L, uint32_t off) const { return rex::Load8(base(), L + off); }
  void SetW(uint32_t L, uint32_t off, uint32_t v) { rex::Store32(base(), L + off, v); }
  void SetB(uint32_t L, uint32_t off, uint8_t v) { rex::Store8(base(), L + off, v); }

  // Appends a session entry to a list (the online one by default): its information bytes are
  // `tag` + i, its slot counts and figures as given.
  uint32_t Entry(uint32_t L, uint8_t tag, uint16_t figure1 = 0x11, uint16_t figure2 = 0x22, uint32_t list_offset = lobby::kOnlineSessions) {
    guest::GuestVector list(ctx, base(), L + list_offset, session_entry::kSize);
    const uint32_t e = list.PushBack();
    for (uint32_t i = 0; i < session_entry::kInfoSize; ++i) rex::Store8(base(), e + session_entry::kInfo + i, uint8_t(tag + i));
    rex::Store32(base(), e + session_entry::kPublicSlots, 5);
    rex::Store32(base(), e + session_entry::kPrivateSlots, 2);
    rex::Store16(base(), e + session_entry::kFigure1, figure1);
    rex::Store16(base(), e + session_entry::kFigure2, figure2);
    rex::Store8(base(), e + session_entry::kMeasured, 1);
    return e;
  }
  uint32_t ListSize(uint32_t L, uint32_t list_offset = lobby::kOnlineSessions) {
    return guest::GuestVector(ctx, base(), L + list_offset, session_entry::kSize).size();
  }
  // A member appended to the lobby's list (key, local-user word).
  uint32_t Member(uint32_t L, uint32_t key, uint32_t local = 0xFFFFFFFFu) {
    const uint32_t m = Alloc(member::kSize, 16);
    rex::Store32(base(), m + member::kKey, key);
    rex::Store32(base(), m + member::kLocalUser, local);
    rex::Store8(base(), m + member::kPlayerCount, 1);
    Call(addr::kMemberListPushBack, {L + lobby::kPool, m});
    const uint32_t sentinel = L + lobby::kListSentinel;
    return rex::Load32(base(), sentinel + member_node::kPrev) + member_node::kMember;
  }
  uint32_t FirstMember(uint32_t L) const {
    return rex::Load32(base(), L + lobby::kListSentinel + member_node::kNext) + member_node::kMember;
  }

  rex::testing::FakeHeap* heap_ = nullptr;
  uint32_t table_ = 0;
  std::vector<uint32_t> events_;
  std::map<uint32_t, uint64_t> answers_;
  std::vector<std::pair<std::string, uint32_t>> modes_;
};

}  // namespace game::online::testing
