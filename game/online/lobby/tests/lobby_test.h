#pragma once
// The lobby's fixture: a lobby object in guest memory built by the session half's constructor over a
// fake heap (the mode stack's blocks come from it), with members laid as 168-byte records and
// appended through the member list.

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "game/graphics/addresses.h"
#include "game/online/addresses.h"
#include "game/online/lobby_layout.h"
#include "game/top_level/addresses.h"
#include "rex/guest_access.h"
#include "rex/testing/guest_test.h"

namespace game::online::testing {

struct MemberSpec {
  uint32_t key = 0;
  uint32_t attribute = 0;
  uint16_t figure1 = 0, figure2 = 0;
  uint8_t players = 1;
  uint32_t connection = 0;
  std::u16string name = u"";
};

class LobbyTest : public rex::testing::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    heap_ = &UseFakeHeap(top_level::addr::kOperatorNew, top_level::addr::kOperatorDelete);
    FakeAt(graphics::addr::kVoiceChatRecordInit);
    lobby_ = Alloc(lobby::kSize, 16);
    Call(addr::kOnlineSessionConstruct, {lobby_});
    record_ = Alloc(member::kSize, 16);
  }

  uint32_t L() const { return lobby_; }
  uint32_t U32(uint32_t offset) const { return rex::Load32(base(), lobby_ + offset); }
  uint8_t U8(uint32_t offset) const { return rex::Load8(base(), lobby_ + offset); }
  void Set32(uint32_t offset, uint32_t v) { rex::Store32(base(), lobby_ + offset, v); }
  void Set8(uint32_t offset, uint8_t v) { rex::Store8(base(), lobby_ + offset, v); }

  // Appends a member with the given fields (the list may drop it when full).
  void Push(const MemberSpec& s) {
    rex::FillGuest(base(), record_, 0, member::kSize);
    rex::Store32(base(), record_ + member::kKey, s.key);
    rex::Store32(base(), record_ + member::kAttribute, s.attribute);
    rex::Store16(base(), record_ + member::kFigure1, s.figure1);
    rex::Store16(base(), record_ + member::kFigure2, s.figure2);
    rex::Store8(base(), record_ + member::kPlayerCount, s.players);
    rex::Store32(base(), record_ + member::kPeerConnection, s.connection);
    rex::StoreWString(base(), record_ + member::kName, s.name);
    Call(addr::kMemberListPushBack, {Pool(), record_});
  }
  // The member keys in use: expected members = keys.size().
  void Keys(const std::vector<uint32_t>& keys) {
    Set32(lobby::kExpectedMembers, uint32_t(keys.size()));
    for (uint32_t i = 0; i < keys.size(); ++i) Set32(lobby::kMemberKeys + 4 * i, keys[i]);
  }
  // The member entries in list order, checking the links both ways.
  std::vector<uint32_t> Members() {
    std::vector<uint32_t> out;
    const uint32_t sentinel = lobby_ + lobby::kListSentinel;
    uint32_t prev = sentinel;
    for (uint32_t n = rex::Load32(base(), sentinel); n != sentinel; n = rex::Load32(base(), n)) {
      EXPECT_EQ(rex::Load32(base(), n + member_node::kPrev), prev);
      out.push_back(n + member_node::kMember);
      prev = n;
      if (out.size() > 9) break;
    }
    EXPECT_EQ(rex::Load32(base(), sentinel + member_node::kPrev), prev);
    return out;
  }
  std::vector<uint32_t> MemberKeys() {
    std::vector<uint32_t> keys;
    for (uint32_t m : Members()) keys.push_back(rex::Load32(base(), m + member::kKey));
    return keys;
  }
  uint32_t Member(size_t i) { return Members().at(i); }
  uint32_t Node(uint32_t i) const { return lobby_ + lobby::kNodes + member_node::kSize * i; }
  uint32_t Pool() const { return lobby_ + lobby::kPool; }

  rex::testing::FakeHeap* heap_ = nullptr;
  uint32_t lobby_ = 0, record_ = 0;
};

}  // namespace game::online::testing
