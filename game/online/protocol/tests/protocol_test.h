#pragma once
// The room protocol's fixture: lobbies in guest memory (built by the session half's constructor
// over a fake heap), members laid as 168-byte records, messages built as objects of their classes
// and encoded through the message stream, and messaging-library events laid as the library lays
// them. The platform session's add and remove, the broadcast channels, the user context and the
// voice submission are recorded by fakes.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "game/graphics/addresses.h"
#include "game/online/addresses.h"
#include "game/online/lobby_layout.h"
#include "game/screens/addresses.h"
#include "game/screens/net_message_layout.h"
#include "game/shell/addresses.h"
#include "game/top_level/addresses.h"
#include "guest/imports.h"
#include "guest/allocation.h"
#include "guest/containers.h"
#include "guest/msglib.h"
#include "rex/guest_access.h"
#include "rex/testing/guest_test.h"

namespace game::online::testing {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kFail = 0x80004005u;
constexpr uint32_t kRoom = 0x7FFFFFFE, kPlay = 0x7FFFFFFD;
constexpr uint32_t kVersion = 20110826;

// A broadcast as the listeners saw it during the call.
struct Broadcast {
  uint32_t lobby;  // the lobby being pumped when it was posted
  uint32_t channel;
  Bytes argument;  // the first bytes the argument points at (8: a notice, 4: a value, 1: a slot)
  Bytes data;      // channels 7 and 8: the first (at most 8) data bytes the notice points at
};

class ProtocolTest : public rex::testing::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    if (reuse_heap_) {
      // Long runs free and reuse their blocks: the platform's default heap serves them.
      FakeAt(top_level::addr::kOperatorNew).Does([](PPCContext& c, uint8_t*) { c.r3 = guest::DefaultHeapAllocate(uint32_t(c.r3)); });
      FakeAt(top_level::addr::kOperatorDelete).Does([](PPCContext& c, uint8_t*) { guest::DefaultHeapFree(uint32_t(c.r3)); });
    } else {
      heap_ = &UseFakeHeap(top_level::addr::kOperatorNew, top_level::addr::kOperatorDelete, 16u << 20);
    }
    FakeAt(graphics::addr::kVoiceChatRecordInit);
    add_remote_ = &FakeAt(addr::kLobbySessionAddRemote);
    remove_remote_ = &FakeAt(addr::kLobbySessionRemoveRemote);
    user_context_ = &FakeAt(guest::kUserContextSet);
    voice_ = &FakeAt(addr::kVoiceDataSubmit);
    // Address blocks translate to their first word (the consoles' own translation needs the
    // network contexts they came from).
    FakeAt(guest::kNetXNetXnAddrToInAddr).Does([](PPCContext& c, uint8_t* b) {
      rex::Store32(b, uint32_t(c.r5), rex::Load32(b, uint32_t(c.r3)));
      c.r3 = 0;
    });
    FakeAt(shell::addr::kBroadcastSend).Does([this](PPCContext& c, uint8_t* b) {
      const uint32_t channel = uint32_t(c.r3), at = uint32_t(c.r4);
      const uint32_t n = channel == 10 ? 1 : channel == 5 ? 4 : 8;
      Bytes arg(n);
      for (uint32_t i = 0; i < n; ++i) arg[i] = rex::Load8(b, at + i);
      Bytes data;
      if (channel == 7 || channel == 8) data = Read(rex::Load32(b, at + 4), std::min<uint32_t>(rex::Load16(b, at + 2), 8));
      broadcasts_.push_back({current_lobby_, channel, arg, data});
    });
    events_ = &FakeAt(addr::kLobbyEventStandIn).Returns(1234);
    // The lobby's view operations in the event table are counted apart; the notice mode's dialog
    // is not the protocol's concern.
    for (uint32_t op : {addr::kLobbyCloseAll, addr::kLobbyPanelsIdle, addr::kLobbyRoomStartUpdate,
                        addr::kLobbyStatusShow, addr::kLobbyStatusHide, addr::kLobbyBrowserShow,
                        addr::kLobbyBrowserHide, addr::kLobbyRoomPanelsHide, addr::kLobbyRoomSound,
                        addr::kLobbyVoiceTableSet, addr::kLobbySessionBrowserUpdate, addr::kLobbyBackLeaves,
                        addr::kLobbyRoomUpdate, addr::kLobbyRoomWaitUpdate, addr::kLobbyConfirmUpdate,
                        addr::kLobbyRowsUpdate}) {
      FakeAt(op).Does([this](PPCContext& c, uint8_t*) {
        ++view_events_;
        c.r3 = 0;
      });
    }
    FakeAt(addr::kLobbyNoticeEnter).Returns(0);
    // Mode 5's join step is the tests' own: they open the connection to the host by hand. Leaving
    // (mode 7) is only entered here, never run.
    FakeAt(addr::kLobbyJoinHost).Returns(0);
    FakeAt(addr::kLobbyAbandonSession).Returns(0);
    record_ = Alloc(member::kSize, 16);
    scratch_ = Alloc(0x4000, 16);
  }

  uint32_t NewLobby() {
    const uint32_t L = Alloc(lobby::kSize, 16);
    Call(addr::kOnlineSessionConstruct, {L});
    rex::Store32(base(), L + lobby::kSessionHandle, 0xFFFFFFFFu);
    rex::Store32(base(), L + lobby::kVtable, addr::kOnlineLobbyVtable);  // the lobby's event table
    return L;
  }
  static uint32_t U32(const uint8_t* b, uint32_t at) { return rex::Load32(b, at); }
  uint32_t Get32(uint32_t L, uint32_t offset) const { return rex::Load32(base(), L + offset); }
  uint8_t Get8(uint32_t L, uint32_t offset) const { return rex::Load8(base(), L + offset); }
  void Set32(uint32_t L, uint32_t offset, uint32_t v) { rex::Store32(base(), L + offset, v); }
  void Set8(uint32_t L, uint32_t offset, uint8_t v) { rex::Store8(base(), L + offset, v); }

  // A member record: its address block (first word `word`, the rest derived), key and counts.
  struct MemberSpec {
    uint32_t word = 0;
    uint32_t key = 0;
    uint8_t players = 1;
    uint32_t connection = 0;
    uint32_t private_slot = 0;
    uint32_t link = 0;
    uint64_t progress0 = 0;
  };
  // Appends a member to the lobby's list; returns its entry.
  uint32_t Push(uint32_t L, const MemberSpec& s) {
    rex::FillGuest(base(), record_, 0, member::kSize);
    rex::Store32(base(), record_ + member::kAddressBlock, s.word);
    rex::Store32(base(), record_ + member::kAddressBlock + 4, 0x7F000001);
    rex::Store32(base(), record_ + member::kKey, s.key);
    rex::Store8(base(), record_ + member::kPlayerCount, s.players);
    rex::Store32(base(), record_ + member::kPeerConnection, s.connection);
    rex::Store32(base(), record_ + member::kPrivateSlot, s.private_slot);
    rex::Store32(base(), record_ + member::kLinkWord, s.link);
    rex::Store64(base(), record_ + member::kProgress, s.progress0);
    rex::Store32(base(), record_ + member::kProgress + 16, kVersion);
    Call(addr::kMemberListPushBack, {L + lobby::kPool, record_});
    return Members(L).back();
  }
  std::vector<uint32_t> Members(uint32_t L) {
    std::vector<uint32_t> out;
    const uint32_t sentinel = L + lobby::kListSentinel;
    for (uint32_t n = rex::Load32(base(), sentinel); n != sentinel && out.size() < 9; n = rex::Load32(base(), n))
      out.push_back(n + member_node::kMember);
    return out;
  }
  std::vector<uint32_t> Words(uint32_t L) {
    std::vector<uint32_t> out;
    for (uint32_t m : Members(L)) out.push_back(rex::Load32(base(), m + member::kAddressBlock));
    return out;
  }
  void Keys(uint32_t L, const std::vector<uint32_t>& keys) {
    Set32(L, lobby::kExpectedMembers, uint32_t(keys.size()));
    for (uint32_t i = 0; i < keys.size(); ++i) Set32(L, lobby::kMemberKeys + 4 * i, keys[i]);
  }
  uint32_t Mode(uint32_t L) {
    guest::GuestDeque modes(ctx, base(), L + lobby::kModeStack, 4);
    return modes.size() == 0 ? 0xFFFFFFFFu : rex::Load32(base(), modes.At(modes.size() - 1));
  }
  std::u16string ErrorText(uint32_t L) { return rex::LoadWString(base(), L + lobby::kErrorText, lobby::kErrorTextChars); }

  // A message object of a type's class at `at` (zeroed), with its forward marker.
  uint32_t Message(uint8_t type, uint8_t forward, uint32_t at) {
    const uint32_t size = screens::net_message::list::kSize;
    rex::FillGuest(base(), at, 0, size);
    Call(screens::addr::kNetMessageBaseInit, {at});
    rex::Store32(base(), at + screens::net_message::kVtable,
                 type == member_state_message::kType ? addr::kMemberStateMessageVtable : screens::addr::NetMessageVtable(type));
    rex::Store8(base(), at + screens::net_message::kType, type);
    rex::Store8(base(), at + screens::net_message::kHeaderByte, forward);
    return at;
  }
  // The message's wire bytes, measured and written through the message stream.
  Bytes Encode(uint32_t message) {
    const uint32_t size_at = scratch_ + 0x3F00, stream = scratch_ + 0x3F10, buffer = scratch_ + 0x2000;
    Call(addr::kNetMessageMeasure, {message, size_at});
    EXPECT_EQ(uint32_t(Result()), 0u);
    const uint32_t n = rex::Load32(base(), size_at);
    EXPECT_LE(n, 0x1F00u);
    rex::Store32(base(), stream + net_stream::kBuffer, buffer);
    rex::Store32(base(), stream + net_stream::kCapacity, n);
    rex::Store32(base(), stream + net_stream::kPosition, 0);
    rex::Store32(base(), stream + net_stream::kWriting, 0);
    rex::Store8(base(), stream + net_stream::kWriting, 1);
    rex::Store32(base(), stream + net_stream::kStatus, 0);
    Call(top_level::addr::kHandlerQueryChain, {stream, message});
    EXPECT_EQ(uint32_t(Result()), 0u);
    return Read(buffer, n);
  }
  Bytes Read(uint32_t at, uint32_t n) const {
    Bytes out(n);
    for (uint32_t i = 0; i < n; ++i) out[i] = rex::Load8(base(), at + i);
    return out;
  }
  uint32_t Lay(const Bytes& bytes) {
    const uint32_t at = Alloc(uint32_t(bytes.size()) + 16, 16);
    for (size_t i = 0; i < bytes.size(); ++i) rex::Store8(base(), at + uint32_t(i), bytes[i]);
    return at;
  }
  // An event record as the library lays it (kinds 1 and 7 use the aligned fields, 8 the unaligned).
  uint32_t Event(uint32_t kind, uint32_t connection, uint32_t context, const Bytes& payload, uint32_t status = 0,
                 int32_t result = 0) {
    const uint32_t e = Alloc(guest::msglib::event::kHeaderSize + uint32_t(payload.size()) + 16, 16);
    rex::FillGuest(base(), e, 0, guest::msglib::event::kHeaderSize);
    rex::Store32(base(), e + guest::msglib::event::kKind, kind);
    rex::Store32(base(), e + guest::msglib::event::kConnection, connection);
    const uint32_t p = e + guest::msglib::event::kHeaderSize;
    for (size_t i = 0; i < payload.size(); ++i) rex::Store8(base(), p + uint32_t(i), payload[i]);
    if (kind == guest::msglib::kKindRequest) {
      rex::Store32(base(), e + guest::msglib::event::kRequestPayload, p);
      rex::Store32(base(), e + guest::msglib::event::kRequestLength, uint32_t(payload.size()));
    } else {
      rex::Store32(base(), e + guest::msglib::event::kContext, context);
      rex::Store32(base(), e + guest::msglib::event::kStatus, status);
      rex::Store32(base(), e + guest::msglib::event::kResult, uint32_t(result));
      rex::Store32(base(), e + guest::msglib::event::kPayload, payload.empty() ? 0 : p);
      rex::Store32(base(), e + guest::msglib::event::kLength, uint32_t(payload.size()));
    }
    return e;
  }
  // Runs a handler on an event in a slot; returns its result.
  uint32_t Handle(uint32_t handler, uint32_t L, uint32_t e) {
    const uint32_t slot = scratch_ + 0x3FF0;
    rex::Store32(base(), slot, e);
    Call(handler, {L, slot});
    return uint32_t(Result());
  }

  // The member table message (type 0) with entries from member records, in order.
  uint32_t Table(const std::vector<uint32_t>& members, uint32_t at) {
    Message(0, 0, at);
    for (uint32_t i = 0; i < members.size(); ++i) Call(addr::kMemberToPlayerEntry, {0, at + screens::net_message::list::kEntries, members[i], i});
    rex::Store8(base(), at + screens::net_message::list::kCount, uint8_t(members.size()));
    return at;
  }

  rex::testing::FakeHeap* heap_ = nullptr;
  rex::testing::Fake *add_remote_ = nullptr, *remove_remote_ = nullptr, *user_context_ = nullptr, *voice_ = nullptr, *events_ = nullptr;
  size_t view_events_ = 0;  // calls of the lobby's view operations through the event table
  std::vector<Broadcast> broadcasts_;
  uint32_t current_lobby_ = 0;
  bool reuse_heap_ = false;
  uint32_t record_ = 0, scratch_ = 0;
};

}  // namespace game::online::testing
