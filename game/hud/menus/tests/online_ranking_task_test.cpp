// The online ranking task and its objects: construction and destruction on the shared fake heap,
// the image's tables, the starter, and the task frame by frame with the online-service task, the
// state load and the dialog as fakes: an accepted state, a rejected, failed or oversized one, a
// cancel, the second player's B, a buffer that cannot be had, and the buffer's release at the end.
#include "game/graphics/addresses.h"
#include "game/shell/shell_layout.h"
#include "guest/startup.h"
#include "online_ranking_test.h"

namespace game::hud {
namespace {

using namespace ranking_testing;

// The address the fake allocator hands back as the download buffer. It appears in the logs as
// 40f00000, so the download, load and free entries can all be checked against the same block.
constexpr uint32_t kBlock = 0x40F00000;
constexpr uint64_t kPlayer = 0x1122334455667788ull;

class RankingObjectsTest : public RankingTest {};

TEST_F(RankingObjectsTest, ConstructionThenDestructionFreesEveryHeadNode) {
  // The fake heap is shared and may already hold blocks, so the counts below are taken relative to
  // this one.
  const size_t before = live_blocks().size();
  std::vector<uint32_t> exits;
  // Registration is captured instead of carried out. The test can then check which exit routine
  // was registered and run that routine itself further down.
  FakeAt(guest::kRegisterAtExit).Does([&](PPCContext& c, uint8_t*) { exits.push_back(uint32_t(c.r3)); });
  Call(addr::kOnlineRankingInitialiser);
  EXPECT_EQ(exits, std::vector<uint32_t>{addr::kOnlineRankingExit});
  // The menu's two layer caches, its three transitions and its dialog; the task's dialog, hint layer
  // and loading notice.
  EXPECT_EQ(live_blocks().size(), before + 9);
  EXPECT_EQ(rex::Load32(base(), kTask), addr::kOnlineRankingTaskVtable);
  EXPECT_EQ(rex::Load32(base(), kMenu), addr::kOnlineRankingMenuVtable);
  EXPECT_EQ(rex::Load32(base(), kMenu + online_ranking::kMenuDialog), sh::kResultTaskVtable);
  EXPECT_EQ(rex::Load32(base(), kTask + online_ranking::kDialog), sh::kResultTaskVtable);
  EXPECT_EQ(rex::Load32(base(), kTask + online_ranking::kHint), sh::kUiLayerVtableB);
  EXPECT_EQ(rex::Load8(base(), kMenu + online_ranking::kListArrows + 12), 1);
  EXPECT_EQ(rex::Load8(base(), kMenu + online_ranking::kListArrows + 13), 1);
  Call(addr::kOnlineRankingExit);
  EXPECT_EQ(live_blocks().size(), before);
  // The deleting destructor without bit 0 leaves the (static) object in place.
  Call(addr::kOnlineRankingTaskConstruct, {kTask});
  Call(addr::kOnlineRankingTaskDeletingDestruct, {kTask, 0});
  EXPECT_EQ(uint32_t(Result()), kTask);
  EXPECT_EQ(live_blocks().size(), before);
}

TEST_F(RankingObjectsTest, ImageTablesAndInitialiserSlot) {
  // The slot number counts from one, so slot n is read at the table's first address plus 4 * (n -
  // 1).
  EXPECT_EQ(rex::Load32(base(), guest::kObjectInitialisersFirst + 4 * (addr::kOnlineRankingInitialiserSlot - 1)),
            addr::kOnlineRankingInitialiser);
  const uint32_t task[] = {addr::kOnlineRankingTaskDeletingDestruct, addr::kOnlineRankingTaskStart,
                           addr::kOnlineRankingTaskUpdate, addr::kOnlineRankingTaskEnd, addr::kOnlineRankingTaskDraw};
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(rex::Load32(base(), addr::kOnlineRankingTaskVtable + 4 * i), task[i]);
  const uint32_t menu[] = {addr::kOnlineRankingMenuDeletingDestruct, addr::kOnlineRankingMenuStart,
                           addr::kOnlineRankingMenuUpdate, addr::kOnlineRankingMenuEnd, addr::kOnlineRankingMenuDraw};
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(rex::Load32(base(), addr::kOnlineRankingMenuVtable + 4 * i), menu[i]);
  EXPECT_EQ(rex::Load32(base(), addr::kOnlineRankingMenuVtable + 4 * 6), addr::kOnlineRankingMenuOnVerticalMove);
  EXPECT_EQ(rex::Load32(base(), addr::kOnlineRankingMenuVtable + 4 * 9), addr::kOnlineRankingMenuOnConfirm);
  // Entry 10 holds the shared menu open routine, while entries 6 and 9 point to the ranking menu's
  // own handlers.
  EXPECT_EQ(rex::Load32(base(), addr::kOnlineRankingMenuVtable + 4 * 10), sh::kUiMenuOpen);
}

TEST_F(RankingObjectsTest, StarterResetsTheMenuOnlyWhenAskedAndReportsARefusal) {
  // A non-zero filler makes both outcomes visible: 5 survives a start without reset, and 0 shows
  // that the reset ran.
  for (uint32_t f : {shell::ui_menu::kCursorA, shell::ui_menu::kCursorB, online_ranking::kBoard, online_ranking::kFirst}) SetWord(kMenu, f, 5);
  bool accept = true;
  // The flag is captured by reference, so clearing it later makes the same fake refuse the second
  // start.
  Answer(tl::kRegistryAddChild, [&](PPCContext& c) { c.r3 = accept; });
  // The three arguments are the player mode, the entry mode and the reset flag. The first is
  // stored in the task, the second in a global word, and a zero third leaves the cursors, board
  // and first row as they were.
  Call(addr::kGlobalTask1598Start, {1, 2, 0});
  EXPECT_EQ(uint32_t(Result()), kTask);
  EXPECT_EQ(Word(addr::kOnlineRankingEntryMode, 0), 2);
  EXPECT_EQ(Word(kTask, online_ranking::kPlayerMode), 1);
  EXPECT_EQ(Word(kMenu, online_ranking::kBoard), 5);
  EXPECT_EQ(rex::Load8(base(), kMenu + online_ranking::kListActive), 0);
  accept = false;
  // A refused start returns 0 instead of the task, yet the menu has been reset all the same: the
  // reset does not depend on the registry accepting the task.
  Call(addr::kGlobalTask1598Start, {0, 0, 1});
  EXPECT_EQ(Result(), 0u);
  for (uint32_t f : {shell::ui_menu::kCursorA, shell::ui_menu::kCursorB, online_ranking::kBoard, online_ranking::kFirst}) EXPECT_EQ(Word(kMenu, f), 0);
  EXPECT_EQ(rex::Load8(base(), kMenu + online_ranking::kListActive), 1);
}

class RankingTaskTest : public RankingTest {
 protected:
  // Installs the fakes, then starts the task, so each test begins with a started task and an empty
  // log. The fakes read their answers from the members below when they are called, so a test
  // steers the next frame by changing a member first.
  void SetUp() override {
    RankingTest::SetUp();
    record_ = br::kStateRecordC17C;
    Answer(tl::kRegistryContains, [this](PPCContext& c) { c.r3 = contains_.count(uint32_t(c.r3)) ? 1 : 0; });
    // The top byte is 05, with its high bit clear, so the mark set on an accepted state shows up
    // as 85.
    rex::Store64(base(), record_, 0x0512345678ABCDEFull);
    Note("contexts", sv::kUpdateUserContexts, [](PPCContext& c) { return std::to_string(int32_t(c.r3)); });
    // r3 carries both the first argument and the result, so the log text has to be built before
    // the result is written. The other fakes that log r3 and then answer keep the same order.
    Note("add", tl::kRegistryAddChild, [](PPCContext& c) {
      const std::string s = Where(uint32_t(c.r3)) + "," + Hex(uint32_t(c.r4));
      c.r3 = 1;
      return s;
    });
    Answer(tl::kRegistryIsAlive, [this](PPCContext& c) { c.r3 = menu_alive_; });
    Note("recordReset", br::kStateRecordC17CReset);
    Note("alloc", tl::kHeapAlloc, [this](PPCContext& c) {
      const std::string s = std::to_string(uint32_t(c.r3)) + "," + Hex(uint32_t(c.r4));
      c.r3 = alloc_ok_ ? kBlock : 0;
      return s;
    });
    Note("free", tl::kHeapFree, [](PPCContext& c) { return std::to_string(uint32_t(c.r3)) + "," + Hex(uint32_t(c.r4)); });
    // r3 points to the 64-bit player id, so the id itself is logged and not its address. The
    // buffer, its size and the request kind follow.
    Note("download", sv::kStartAttachmentDownload, [this](PPCContext& c) {
      const std::string s = Hex(rex::Load64(base(), uint32_t(c.r3))) + "," + Hex(uint32_t(c.r4)) + "," +
                            Hex(uint32_t(c.r5)) + "," + Hex(uint32_t(c.r6));
      c.r3 = starts_;
      return s;
    });
    Note("show", sh::kUiTransitionShow, [](PPCContext& c) { return Where(uint32_t(c.r3)) + "," + std::to_string(uint32_t(c.r4)); });
    Note("param", sh::kUiTransitionSetDrawOrder, [](PPCContext& c) { return std::to_string(uint32_t(c.r4)); });
    Note("hide", sh::kUiTransitionHide, [](PPCContext& c) { return Where(uint32_t(c.r3)); });
    FakeAt(sh::kUiTransitionUpdate);
    Answer(in::kInputPlayerPressedB, [this](PPCContext& c) { c.r3 = uint32_t(pressed_b_); });
    Note("cancel", sv::kOnlineServiceTaskCancel);
    // Success and size go out through pointers, and either pointer may be null. The return value
    // says whether the download is over.
    Answer(sv::kOnlineServiceTaskPoll, [this](PPCContext& c) {
      if (uint32_t(c.r3)) rex::Store8(base(), uint32_t(c.r3), success_);
      if (uint32_t(c.r4)) rex::Store32(base(), uint32_t(c.r4), size_);
      c.r3 = over_;
    });
    Note("blob", br::kStateBlobLoad, [this](PPCContext& c) {
      const std::string s = Hex(uint32_t(c.r3)) + "," + Hex(uint32_t(c.r4)) + "," + std::to_string(uint32_t(c.r5));
      c.r3 = parses_;
      return s;
    });
    Answer(br::kStateRecordC17CAddress, [this](PPCContext& c) { c.r3 = record_; });
    Note("recordSet", br::kStateRecordC17CSet, [this](PPCContext& c) { return Hex(rex::Load64(base(), uint32_t(c.r3))); });
    Note("dialogInit", sh::kResultTaskInit, [](PPCContext& c) { return Where(uint32_t(c.r3)); });
    Answer(sv::kActiveUserOnlineReady, [this](PPCContext& c) { c.r3 = online_; });
    Answer(sh::kResultTaskGetResult, [this](PPCContext& c) { c.r3 = uint32_t(answer_); });
    Note("overlay1", tl::kOverlayPostKind1);
    Note("screen", screens::addr::kScreenManagerRequestScreen, Arg);
    Note("layerEnd", sh::kUiLayerEnd, [](PPCContext& c) { return Where(uint32_t(c.r3)); });
    Note("reset", sh::kUiTransitionReset, [](PPCContext& c) { return Where(uint32_t(c.r3)); });
    FakeAt(sh::kUiLayerReset);
    FakeAt(sh::kUiTransitionInit);
    // The player mode must be in place before the menu is added, because the task passes it on to
    // the menu and later to the dialog.
    SetWord(kTask, online_ranking::kPlayerMode, 1);
    Call(addr::kOnlineRankingTaskStart, {kTask});
    EXPECT_EQ(Result(), 1u);
    Take();
  }
  // Runs one update. The result is 0 while the task wants to go on and 1 once it has finished.
  uint32_t Frame() {
    Call(addr::kOnlineRankingTaskUpdate, {kTask});
    return uint32_t(Result());
  }
  // The menu closes with `player` picked on `board`.
  void MenuClosesWith(uint64_t player, int32_t board) {
    SetWord(addr::kOnlineRankingEntryMode, 0, 0);
    EXPECT_EQ(Frame(), 0u);
    EXPECT_EQ(Take(), (Log{"contexts(-1)", "add(+80,82047458)"}));
    EXPECT_EQ(Word(kMenu, online_ranking::kMenuPlayerMode), 1);
    menu_alive_ = 1;
    EXPECT_EQ(Frame(), 0u);
    rex::Store64(base(), kMenu + online_ranking::kPickedPlayer, player);
    SetWord(kMenu, online_ranking::kBoard, board);
    menu_alive_ = 0;
  }
  int32_t State() { return Word(kTask, online_ranking::kState); }
  // What the first frame after a pick logs before any request: the hint layer is added, the old
  // record is reset and the buffer is allocated. Sizes are logged in hex, so 100000 is 1,048,576
  // bytes.
  const Log kStart = {"add(+1212,82047478)", "recordReset", "alloc(7,100000)"};

  // The defaults describe a download that can start and is still running, with a state the loader
  // would accept. Tests change just what they need.
  uint32_t record_ = 0, menu_alive_ = 0, alloc_ok_ = 1, starts_ = 1, over_ = 0, size_ = 0, parses_ = 1;
  uint32_t online_ = 1;
  uint8_t success_ = 1;
  // -1 stands for no press and for a dialog not yet answered. It cannot be 0, since 0 is the first
  // player's index and also a valid answer.
  int32_t pressed_b_ = -1, answer_ = -1;
};

TEST_F(RankingTaskTest, NoPickEndsWhenTheMenuHasGone) {
  SetWord(addr::kOnlineRankingEntryMode, 0, 1);
  EXPECT_EQ(Frame(), 0u);
  EXPECT_EQ(Take(), (Log{"add(+80,82047458)"}));  // no context update outside full access
  menu_alive_ = 1;
  EXPECT_EQ(Frame(), 0u);
  // The same answer, not alive, has two meanings: before the menu was seen alive the task kept
  // waiting, and now it means the menu has closed. With no player picked the task ends without
  // allocating or requesting anything.
  menu_alive_ = 0;
  EXPECT_EQ(Frame(), 1u);
  EXPECT_EQ(Take(), Log{});
}

TEST_F(RankingTaskTest, AcceptedStateMarksTheRecordPostsTheOverlayAndAsksForScreen18) {
  MenuClosesWith(kPlayer, 1);
  // Two flag bits are set beforehand to show that starting the download clears 0x40 and leaves
  // 0x80 alone.
  rex::Store8(base(), kTask + online_ranking::kHint + shell::ui_layer::kFlags, 0xC0);
  EXPECT_EQ(Frame(), 0u);
  Log want = kStart;
  want.insert(want.end(), {"download(1122334455667788,40f00000,100000,221)", "param(16)", "show(+1364,47)"});
  EXPECT_EQ(Take(), want);
  EXPECT_EQ(rex::Load8(base(), kTask + online_ranking::kHint + shell::ui_layer::kFlags), 0x80);
  // Text pointers in these tests are 0x1000 plus the text id, so this is text 4.
  EXPECT_EQ(rex::Load32(base(), kTask + online_ranking::kHintText), 0x1004u);
  EXPECT_EQ(State(), online_ranking::kDownloading);
  EXPECT_EQ(Frame(), 0u);  // still downloading
  EXPECT_EQ(Take(), Log{});
  // The size equals the buffer's size exactly, the largest that is still loaded. The failure cases
  // below try one byte more.
  over_ = 1, size_ = 0x100000;
  EXPECT_EQ(Frame(), 0u);
  // The notice is hidden before the load. The record is then set with its top bit added: 05 | 80
  // gives 85 in the first byte, and the remaining bytes are unchanged.
  EXPECT_EQ(Take(), (Log{"hide(+1364)", "blob(100000,40f00000,0)", "recordSet(8512345678abcdef)"}));
  EXPECT_EQ(rex::Load32(base(), kTask + online_ranking::kHintText), 0u);
  // Loading and leaving take separate frames: the overlay and the screen request come one update
  // after the record is set.
  EXPECT_EQ(Frame(), 1u);
  EXPECT_EQ(Take(), (Log{"overlay1", "screen(18)"}));
  // The end releases the buffer once the online-service task has left the registry.
  contains_ = {sv::kOnlineServiceTask};
  Call(addr::kOnlineRankingTaskEnd, {kTask});
  EXPECT_EQ(Result(), 0u);
  EXPECT_EQ(Take(), Log{});
  contains_.clear();
  Call(addr::kOnlineRankingTaskEnd, {kTask});
  EXPECT_EQ(Result(), 1u);
  EXPECT_EQ(Take(), (Log{"reset(+1364)", "layerEnd(+1212)", "free(7,40f00000)"}));
  // The pointer is cleared along with the release, so no stale address stays in the task.
  EXPECT_EQ(rex::Load32(base(), kTask + online_ranking::kBuffer), 0u);
}

TEST_F(RankingTaskTest, FailuresShowTheNoticeAndEndOnceItIsAcknowledged) {
  struct Case {
    const char* name;
    int32_t board;
    uint32_t alloc_ok, starts, size, parses, online;
    uint8_t success;
    Log download;  // what the download frames log before the notice
    int32_t text;
  };
  // Text 668 is expected for the case where the user is offline and 714 for the others. The dialog
  // text is therefore 0x1000 + 668 = 0x129C or 0x1000 + 714 = 0x12CA.
  const Case cases[] = {
      {"rejected", 0, 1, 1, 64, 0, 1, 1, {"hide(+1364)", "blob(40,40f00000,0)"}, 714},
      {"failed offline", 0, 1, 1, 64, 1, 0, 0, {"hide(+1364)"}, 668},
      // A size past the buffer is a failed download: the load never reads past it.
      {"size 0x100001", 0, 1, 1, 0x100001, 1, 1, 1, {"hide(+1364)"}, 714},
      {"cannot start", 2, 1, 0, 0, 1, 1, 1, {}, 714},
      {"board without data", 3, 1, 1, 0, 1, 1, 1, {}, 714},
      // No buffer: no request at all.
      {"no buffer", 0, 0, 1, 0, 1, 1, 1, {}, 714},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Call(addr::kOnlineRankingTaskStart, {kTask});
    alloc_ok_ = c.alloc_ok, starts_ = c.starts, size_ = c.size, parses_ = c.parses, online_ = c.online;
    // The previous round leaves the poll finished and the dialog answered. Without this reset the
    // new download would be over at its first poll and the notice acknowledged as soon as it
    // appeared.
    success_ = c.success, over_ = 0, answer_ = -1;
    Take();
    MenuClosesWith(kPlayer, c.board);
    EXPECT_EQ(Frame(), 0u);
    Log head = Take();
    // A request needs both a buffer and a board from 0 to 2; board 3 has no download. Whether the
    // request then succeeds in starting is a separate matter, tested next.
    const bool requested = c.alloc_ok && c.board < 3;
    if (requested && c.starts) {
      EXPECT_EQ(State(), online_ranking::kDownloading);
      over_ = 1;
      EXPECT_EQ(Frame(), 0u);
      EXPECT_EQ(Take(), c.download);
    } else {
      EXPECT_EQ(Has("param(16)"), false);
    }
    // Counts the log lines that begin with "download". In the "cannot start" case the call is
    // still made once and refused, so the count is 1 although the task never enters the
    // downloading state.
    EXPECT_EQ(std::count_if(head.begin(), head.end(), [](auto& l) { return l.rfind("download", 0) == 0; }),
              requested ? 1 : 0);
    // All cases meet here: those without a running download fail in the frame that tried to start
    // it, the others in the frame that polled the result.
    EXPECT_EQ(State(), online_ranking::kFailed);
    EXPECT_EQ(Frame(), 0u);
    EXPECT_EQ(Take(), (Log{"dialogInit(+1032)", "add(+1032,82047470)"}));
    EXPECT_EQ(Word(kTask, online_ranking::kDialogPlayer), 1);
    EXPECT_EQ(rex::Load32(base(), kTask + online_ranking::kDialogText), 0x1000u + uint32_t(c.text));
    EXPECT_EQ(rex::Load32(base(), kTask + online_ranking::kHintText), 0x1000u);
    // The dialog is still unanswered at -1, so the task waits. An answer of 0 in the next frame
    // lets it finish.
    EXPECT_EQ(Frame(), 0u);
    answer_ = 0;
    EXPECT_EQ(Frame(), 1u);
    // The buffer outlives the failure until the end.
    EXPECT_EQ(rex::Load32(base(), kTask + online_ranking::kBuffer), c.alloc_ok ? kBlock : 0u);
    Call(addr::kOnlineRankingTaskEnd, {kTask});
    // The service task is not registered here, so one call completes the end. With no buffer
    // allocated there must be no free at all.
    EXPECT_EQ(Count("free(7,40f00000)"), c.alloc_ok ? 1 : 0);
    Take();
  }
}

TEST_F(RankingTaskTest, OnlyTheFirstPlayersBCancelsOnceAndACancelledDownloadEndsSilently) {
  MenuClosesWith(kPlayer, 2);
  EXPECT_EQ(Frame(), 0u);
  Take();
  pressed_b_ = 1;  // the second player
  EXPECT_EQ(Frame(), 0u);
  EXPECT_EQ(Take(), Log{});
  pressed_b_ = 0;
  // B stays pressed over two frames, but the cancel is logged once: the task remembers that it has
  // already asked.
  EXPECT_EQ(Frame(), 0u);
  EXPECT_EQ(Frame(), 0u);
  EXPECT_EQ(Take(), (Log{"cancel"}));
  // The result arrives with success after the cancel: no load, no notice.
  over_ = 1, size_ = 64;
  EXPECT_EQ(Frame(), 1u);
  EXPECT_EQ(Take(), (Log{"hide(+1364)"}));
  // The record still reads as SetUp stored it, with first byte 05 and not 85, so the cancelled
  // download left no mark.
  EXPECT_EQ(rex::Load64(base(), record_), 0x0512345678ABCDEFull);
}

TEST_F(RankingTaskTest, DrawShowsTheNoticeOnlyWhileItsTransitionHolds) {
  // With the transition reported as not shown, draw must not reach the text printer, whose call
  // would appear in the log.
  FakeAt(sh::kUiTransitionIsShown).Returns(0);
  Note("printf", graphics::addr::kTextPrintfFlags);
  Call(addr::kOnlineRankingTaskDraw, {kTask});
  EXPECT_EQ(Take(), Log{});
}

}  // namespace
}  // namespace game::hud

namespace game::hud {
namespace {

using namespace ranking_testing;

// The task and its menu through the real registry and the image's class tables: the starter
// registers the task, the task its menu; B closes the menu, the registry ends it, and the task ends
// without a pick, after which it can be started again.
class RankingRegistryTest : public RankingTest {
 protected:
  void SetUp() override {
    RankingTest::SetUp();
    // The real registry works with these names, so they need text in guest memory. The low byte of
    // the address keeps them apart: an address ending in 58 gives "rank88".
    for (uint32_t name : {addr::kOnlineRankingTaskName, addr::kOnlineRankingMenuName, addr::kOnlineRankingHintName,
                          addr::kOnlineRankingNoticeName, addr::kOnlineRankingQuestionName}) {
      LayString(name, "rank" + std::to_string(name & 0xFF));
    }
    // These calls are silenced without logging, so the log compared below holds just the menu
    // close, the requests and the context updates.
    for (uint32_t a : {sh::kUiTransitionInit, sh::kUiTransitionSetDrawOrder, sh::kUiTransitionShow, sh::kUiTransitionUpdate,
                       sh::kUiTransitionHide, sh::kUiTransitionReset, sh::kUiMenuSetLayerAAnimated,
                       sh::kUiMenuSetLayerBAnimated, sh::kUiMenuSetCaptionB, sh::kUiMenuHandleInput,
                       sh::kUiMenuOnCancelDefault, sh::kResultTaskInit, sh::kUiLayerReset,
                       sh::kUiLayerEnd, in::kInputEnablePlayers}) {
      FakeAt(a);
    }
    Note("menuClose", sh::kUiMenuClose);
    Note("request", sv::kStartLeaderboardRead, [](PPCContext& c) {
      const std::string kind = Hex(uint32_t(c.r3));
      c.r3 = 0;
      return kind;
    });
    Note("contexts", sv::kUpdateUserContexts);
    // The menu's layers live from its opening to their end.
    Answer(sh::kUiMenuOpen, [this](PPCContext&) { layers_ = 1; });
    Answer(sh::kUiMenuEndLayers, [this](PPCContext&) { layers_ = 0; });
    Answer(sh::kUiMenuLayersAlive, [this](PPCContext& c) { c.r3 = layers_; });
    // Transitions and the system UI report idle and no button is pressed, so nothing holds the
    // menu back and input comes from the test's own calls.
    FakeAt(sh::kUiTransitionIsIdle).Returns(1);
    FakeAt(sv::kSystemUiRequestIdle).Returns(1);
    FakeAt(in::kInputPlayerPressing).Returns(uint32_t(-1));
    FakeAt(in::kInputPlayerPressedB).Returns(uint32_t(-1));
    Call(addr::kOnlineRankingTaskConstruct, {kTask});
  }
  bool Alive() {
    Call(addr::kGlobalTask1598Alive);
    return Result() != 0;
  }
  uint32_t layers_ = 0;
};

TEST_F(RankingRegistryTest, StartBrowseCloseWithBAndEnd) {
  Call(addr::kGlobalTask1598Start, {0, 1, 1});
  EXPECT_EQ(uint32_t(Result()), kTask);
  EXPECT_TRUE(Alive());
  // The task and its menu come up over several registry updates, so a few are run before looking
  // for the menu.
  for (int i = 0; i < 4; ++i) Update();
  Call(tl::kRegistryIsAlive, {kMenu});
  EXPECT_NE(Result() & 0xFF, 0u);
  // Reset on entry: the first page of board 0 in the friends view was asked for.
  EXPECT_EQ(Take(), (Log{"request(20211)"}));
  // The pressed-B fake keeps answering -1, so the cancel is sent straight through the menu's
  // virtual slot. It just marks the menu as closing; the updates that follow do the actual ending.
  rex::CallVirtual(ctx, base(), kMenu, shell::ui_menu::kSlotCancel, {kMenu, 0});
  EXPECT_EQ(rex::Load8(base(), kMenu + online_ranking::kClosing), 1);
  // The bound makes a task that fails to end show up as a failed check instead of an endless loop.
  for (int i = 0; i < 6 && Alive(); ++i) Update();
  EXPECT_FALSE(Alive());
  EXPECT_EQ(Take(), (Log{"menuClose"}));
  // Started again, without reset: the list waits for button 8.
  Call(addr::kGlobalTask1598Start, {0, 1, 0});
  EXPECT_EQ(uint32_t(Result()), kTask);
  for (int i = 0; i < 4; ++i) Update();
  EXPECT_EQ(Take(), Log{});
  rex::CallVirtual(ctx, base(), kMenu, shell::ui_menu::kSlotCancel, {kMenu, 0});
  for (int i = 0; i < 6 && Alive(); ++i) Update();
  EXPECT_FALSE(Alive());
  // Ended, the objects hold only their nine element maps' head nodes (the registry keeps its own
  // bookkeeping).
  const size_t held = live_blocks().size();
  Call(addr::kOnlineRankingTaskDestruct, {kTask});
  EXPECT_EQ(live_blocks().size(), held - 9);
}

}  // namespace
}  // namespace game::hud
