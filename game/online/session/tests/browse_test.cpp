// The browser mode's update as a table: backing out, invitations (nothing found, joined once the
// lookup has settled), searches in flight, the local network (pump failure, the player's pick as the
// only way, no refresh), the refresh button (ignored while the lookup is busy), a pick outside the
// list, and the automatic choice (everything unreachable on host and client, an empty list, a busy
// lookup, the pick on a scripted random stream).
#include <functional>

#include "game/input/addresses.h"
#include "game/services/addresses.h"
#include "game/text_draw/addresses.h"
#include "session_fixture.h"

namespace game::online::testing {
namespace {

using Modes = std::vector<std::pair<std::string, uint32_t>>;

// Runs one update of the browser mode per table row on a freshly built lobby and compares what it
// returned, which events it raised, which modes it switched or pushed, and what it wrote into the
// lobby. SetUp replaces the transport, input, sound and random-stream calls with fakes, so a row
// steers the update through their return values, the answers_ table and the lobby's own fields. A
// row's setup must run after the shared fakes are reset and before the recorded events and modes
// are cleared, because the fakes outlive the row.
class BrowseTest : public SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    RecordModes();
    pump_ = &FakeAt(addr::kTransportPump).Returns(0);
    clear_ = &FakeAt(addr::kTransportClearResults);
    // 1 differs from every other result in the table (0 or the pump's failure code), so a row
    // expecting 1 shows that the search step's answer was passed through.
    step_ = &FakeAt(addr::kLobbySearchStep).Returns(1);
    join_request_ = &FakeAt(services::addr::kJoinRequestPendingFor).Returns(0);
    // All bits set means that no player is pressing; 0 and 1 in the rows below are player numbers,
    // so 0 is a press too.
    pressing_ = &FakeAt(input::addr::kInputPlayerPressing).Returns(0xFFFFFFFFu);
    sound_ = &FakeAt(input::addr::kUiSoundConfirm);
    FakeAt(addr::kSessionListApplyProbe).Returns(0);
    FakeAt(text_draw::addr::kRandomStreamNext).Does([this](PPCContext& c, uint8_t*) {
      c.r3 = stream_.empty() ? 0 : stream_.front();
      // Each draw uses up one scripted value. An exhausted script keeps answering 0, and the check
      // keeps erase away from an empty vector.
      if (!stream_.empty()) stream_.erase(stream_.begin());
    });
  }
  // The lookup's result block: `pending` outstanding, one complete record per median.
  void Lookup(uint32_t L, uint32_t pending, std::vector<uint16_t> medians, bool running = true) {
    // An 8-byte header (record count, then outstanding count) and room for five 24-byte records,
    // so a row may pass at most five medians.
    const uint32_t block = Alloc(8 + 24 * 5, 8);
    rex::Store32(base(), block, uint32_t(medians.size()));
    rex::Store32(base(), block + 4, pending);
    for (uint32_t k = 0; k < medians.size(); ++k) {
      rex::Store8(base(), block + 8 + 24 * k, 1);
      // The median is a halfword 14 bytes into its record: for record 1 that is 8 + 24 + 14 = 46
      // bytes into the block. The rows use 0xFFFF for an unreachable host.
      rex::Store16(base(), block + 8 + 24 * k + 14, medians[k]);
    }
    SetW(L, lobby::kQosResult, block);
    SetW(L, lobby::kQosRunning, running ? 1 : 0);
  }

  rex::testing::Fake *pump_ = nullptr, *clear_ = nullptr, *step_ = nullptr, *join_request_ = nullptr,
                     *pressing_ = nullptr, *sound_ = nullptr;
  std::vector<uint32_t> stream_;
};

TEST_F(BrowseTest, OneFrameOfTheBrowser) {
  struct Case {
    const char* name;
    std::function<void(uint32_t L)> setup;
    uint32_t result;
    std::vector<uint32_t> events;  // every event operation called, in order (18 and 19 are questions)
    Modes modes;
    uint32_t notice;
    int chosen;  // the entry whose information the lobby took, -1 none
  };
  // The returned setup runs later, inside the loop, so it must hold its own copy of n; a reference
  // would dangle once this call returns.
  auto online = [&](uint32_t n) {
    return [this, n](uint32_t L) {
      // Entries are tagged 0x10, 0x20, 0x30 and so on, which lets the checks at the end tell from
      // the copied bytes which entry was taken.
      for (uint32_t i = 0; i < n; ++i) Entry(L, uint8_t(0x10 * (i + 1)));
    };
  };
  auto local = [&](uint32_t n) {
    return [this, n](uint32_t L) {
      SetB(L, lobby::kOwnTransport, 1);
      for (uint32_t i = 0; i < n; ++i) Entry(L, uint8_t(0x10 * (i + 1)), 0x11, 0x22, lobby::kLocalSessions);
    };
  };
  // Copies the medians as well, since the setup outlives the parameters. The lookup may have fewer
  // records than the list has entries, as in the rows with three entries and two medians.
  auto quick = [&](uint32_t n, uint32_t host, std::vector<uint16_t> medians, uint32_t pending = 0) {
    return [=, this](uint32_t L) {
      online(n)(L);
      SetB(L, lobby::kQuickMatch, 1);
      SetW(L, lobby::kHostFlag, host);
      Lookup(L, pending, medians);
    };
  };
  // Event 19 asks whether to back out and 18 asks for the player's pick. Event 8 ends every row
  // that changes mode, except the refresh, which switches to mode 4.
  const Case cases[] = {
      {"back out", [&](uint32_t L) { online(2)(L); answers_[19] = 1; }, 0, {19, 6, 8}, {{"switch", 9}}, 0, -1},
      {"a join request leaves too", [&](uint32_t L) { online(2)(L); join_request_->Returns(1); }, 0, {19, 6, 8}, {{"switch", 9}}, 0, -1},
      {"an invitation joins entry 0 once nothing is pending",
       [&](uint32_t L) {
         online(1)(L);
         SetW(L, lobby::kInvitationFlag, 1);
         SetW(L, lobby::kHostFlag, 1);
         answers_[19] = 1;  // not asked: an invitation does not back out here
       },
       0, {8}, {{"push", 2}}, 0, 0},
      {"an invitation waits for the lookup",
       [&](uint32_t L) {
         online(1)(L);
         SetW(L, lobby::kInvitationFlag, 1);
         Lookup(L, 1, {});
       },
       0, {}, {}, 0, -1},
      {"an invitation that found nothing leaves with notice 7, even on a client",
       [&](uint32_t L) { SetW(L, lobby::kInvitationFlag, 1); }, 0, {6, 8}, {{"switch", 9}}, 7, -1},
      {"a search in flight answers the search step", [&](uint32_t L) { SetW(L, lobby::kSearchFlag, 1); }, 1, {19}, {}, 0, -1},
      {"local pump fails", [&](uint32_t L) { local(2)(L); pump_->Returns(0xFFFFFFFDu); }, 0xFFFFFFFDu, {19, 6}, {}, 0, -1},
      {"local with an invitation: nothing to choose",
       [&](uint32_t L) {
         local(2)(L);
         SetW(L, lobby::kInvitationFlag, 1);
       },
       0, {}, {}, 0, -1},
      {"local pick", [&](uint32_t L) { local(2)(L); answers_[18] = 1; }, 0, {19, 18, 8}, {{"push", 2}}, 0, 1},
      {"local refresh does nothing", [&](uint32_t L) { local(2)(L); answers_[18] = uint32_t(-1); pressing_->Returns(0); }, 0,
       {19, 18}, {}, 0, -1},
      {"online refresh", [&](uint32_t L) { online(2)(L); answers_[18] = uint32_t(-1); pressing_->Returns(1); }, 0,
       {19, 6, 6, 18}, {{"switch", 4}}, 0, -1},
      {"refresh ignored while the lookup is busy",
       [&](uint32_t L) {
         online(2)(L);
         answers_[18] = uint32_t(-1);
         pressing_->Returns(1);
         // With one lookup outstanding, event 6 comes once instead of twice and the press causes
         // neither a mode switch nor a sound.
         Lookup(L, 1, {});
       },
       0, {19, 6, 18}, {}, 0, -1},
      {"a pick past the list is no pick", [&](uint32_t L) { online(2)(L); answers_[18] = 2; }, 0, {19, 6, 6, 18}, {}, 0, -1},
      {"online pick", [&](uint32_t L) { online(2)(L); answers_[18] = 0; }, 0, {19, 6, 6, 18, 8}, {{"push", 2}}, 0, 0},
      {"quick match, all unreachable, host", quick(2, 1, {0xFFFF, 0xFFFF}), 0, {19, 6, 6, 8}, {{"switch", 9}}, 7, -1},
      {"quick match, all unreachable, client hosts", quick(2, 0, {0xFFFF, 0xFFFF}), 0, {19, 6, 8}, {{"switch", 2}}, 0, -1},
      {"quick match, empty list, client",
       [&](uint32_t L) {
         // No lookup block is set up here: with an empty list the client goes straight to mode 2
         // by a switch, where a chosen entry would push it.
         SetB(L, lobby::kQuickMatch, 1);
         SetW(L, lobby::kHostFlag, 0);
       }, 0, {19, 8}, {{"switch", 2}}, 0, -1},
      {"quick match waits for a busy lookup", quick(2, 0, {30}, 1), 0, {19}, {}, 0, -1},
      {"quick match draws among the reachable: 7 % 2", [&](uint32_t L) { quick(3, 0, {30, 0xFFFF})(L); stream_ = {7}; }, 0,
       {19, 6, 8}, {{"push", 2}}, 0, 1},
      {"quick match draws among the reachable: 4 % 2", [&](uint32_t L) { quick(3, 0, {30, 0xFFFF})(L); stream_ = {4}; }, 0,
       {19, 6, 8}, {{"push", 2}}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Answers and fake return values carry over from the previous row, so they go back to neutral
    // before this row's setup changes them.
    answers_.clear();
    pump_->Returns(0);
    join_request_->Returns(0);
    pressing_->Returns(0xFFFFFFFFu);
    // The call counters keep adding up over the whole table, so each row compares differences.
    const size_t sounds = sound_->count(), clears = clear_->count();
    const uint32_t L = NewLobby();
    Member(L, 1, 0xFFFFFFFFu);
    // Starting as host makes the later check for a cleared host flag meaningful; client rows
    // override it in their setup.
    SetW(L, lobby::kHostFlag, 1);
    c.setup(L);
    const bool own = B(L, lobby::kOwnTransport) != 0;
    // Cleared after the setup, so that only what the update itself does is compared.
    events_.clear();
    modes_.clear();
    EXPECT_EQ(Run(addr::kLobbyBrowseUpdate, {L}), c.result);
    EXPECT_EQ(events_, c.events);
    EXPECT_EQ(modes_, c.modes);
    EXPECT_EQ(W(L, lobby::kNoticeCode), c.notice);
    const bool refreshed = c.modes == Modes{{"switch", 4}};
    EXPECT_EQ(sound_->count() - sounds, refreshed ? 1u : 0u);
    if (c.chosen < 0) {
      // Tags start at 0x10, so a zero first byte means that no entry was copied.
      EXPECT_EQ(B(L, lobby::kSessionInfo), 0);
      continue;
    }
    // The chosen entry's information, slots and figures; the lobby no longer hosts.
    const uint8_t tag = uint8_t(0x10 * (c.chosen + 1));
    for (uint32_t i = 0; i < 60; ++i) EXPECT_EQ(B(L, lobby::kSessionInfo + i), uint8_t(tag + i)) << i;
    EXPECT_EQ(W(L, lobby::kPublicSlots), 5u);
    EXPECT_EQ(W(L, lobby::kPrivateSlots), 2u);
    EXPECT_EQ(rex::Load16(base(), FirstMember(L) + member::kFigure2), 0x22);
    EXPECT_EQ(W(L, lobby::kHostFlag), 0u);
    EXPECT_EQ(W(L, lobby::kSelectedEntry), 0xFFFFFFFFu);
    // Taking an entry clears the transport's results once on the local network and not at all
    // online.
    EXPECT_EQ(clear_->count() - clears, own ? 1u : 0u);
  }
}

}  // namespace
}  // namespace game::online::testing
