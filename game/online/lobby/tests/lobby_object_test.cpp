// The lobby object: construction and destruction over the fake heap, and the registry operations
// that start, run and end online play, with the session half's steps and the view's helpers faked.
#include "game/assets/addresses.h"
#include "game/assets/id_object_layout.h"
#include "game/hud/addresses.h"
#include "game/services/addresses.h"
#include "game/shell/addresses.h"
#include "game/shell/front_layout.h"
#include "game/top_level/registry_layout.h"
#include "guest/containers.h"
#include "guest/startup.h"
#include "lobby_test.h"

namespace game::online::testing {
namespace {

// Checks the whole lobby object against a fake heap: building and destroying it, then starting,
// updating and ending it through its registry part. The fixture replaces the session steps and the
// view helpers with fakes whose answers come from fixture fields, so a test steers the lobby by
// setting init_result_, busy_ or join_pending_ before a call. Constructor order and session
// updates are recorded in log_, and memory leaks show as a change in the number of live heap
// blocks. Tests that need the real transition or icon code remove the fakes concerned first.
constexpr uint32_t kFail = 0x80004005u;

// Replaces the lobby of the base fixture, which has only the session half built, with one made by
// the full constructor. Registry operations must be given part_, the address of the registry part
// inside the object, and not L().
class LobbyObjectTest : public LobbyTest {
 protected:
  void SetUp() override {
    LobbyTest::SetUp();
    FakeAt(graphics::addr::kVoiceChatEngineRelease);
    FakeAt(top_level::addr::kRegistryObjectConstruct).Does([this](PPCContext& c, uint8_t*) {
      // Logs the offset inside the lobby, so the expected text does not depend on where the object
      // was allocated. L() is read when the fake runs, so it already refers to the new object.
      log_.push_back("registry construct " + std::to_string(uint32_t(c.r3) - L()));
    });
    FakeAt(top_level::addr::kRegistryObjectDestruct).Does([this](PPCContext& c, uint8_t*) {
      log_.push_back("registry destruct " + std::to_string(uint32_t(c.r3) - L()));
    });
    for (uint32_t a : {shell::addr::kUiTransitionInit, shell::addr::kUiTransitionUpdate, shell::addr::kIdHandleCreatePresetA,
                       assets::addr::kIdObjectDescInit, assets::addr::kIdObjectApplyDesc, hud::addr::kLobbyViewReset,
                       top_level::addr::kRegistryRequestEnd, addr::kLobbySessionTeardown}) {
      FakeAt(a);
    }
    // The field is read at call time, so a test can change the outcome between two starts.
    FakeAt(addr::kLobbySessionInit).Does([this](PPCContext& c, uint8_t*) { c.r3 = init_result_; });
    FakeAt(addr::kLobbySessionUpdate).Does([this](PPCContext&, uint8_t*) { log_.push_back("session update"); });
    FakeAt(addr::kOnlineRequestsBusy).Does([this](PPCContext& c, uint8_t*) { c.r3 = busy_; });
    FakeAt(services::addr::kJoinRequestPendingFor).Does([this](PPCContext& c, uint8_t*) { c.r3 = join_pending_; });
    FakeAt(shell::addr::kIdHandleSetFlag).Does([this](PPCContext& c, uint8_t*) { wait_flags_.push_back(uint32_t(c.r4)); });
    lobby_ = Alloc(lobby::kSize, 16);  // a fresh object: the whole lobby's constructor builds it
    // Counted after the allocation and before the constructor, so it is the figure the heap must
    // return to once the lobby is destroyed.
    live_before_ = heap_->live_blocks().size();
    Call(addr::kOnlineLobbyConstruct, {L()});
    part_ = L() + lobby::kRegistryPart;
  }
  uint32_t Transition(uint32_t i) const { return L() + lobby::Transition(i); }

  std::vector<std::string> log_;
  std::vector<uint32_t> wait_flags_;
  size_t live_before_ = 0;
  uint32_t init_result_ = 0, busy_ = 0, join_pending_ = 0, part_ = 0;
};

TEST_F(LobbyObjectTest, ConstructionAndDestructionFreeEveryBlock) {
  EXPECT_EQ(U32(lobby::kVtable), addr::kOnlineLobbyVtable);
  EXPECT_EQ(U32(lobby::kRegistryPart), addr::kLobbyRegistryVtable);
  EXPECT_EQ(U32(lobby::kDialogA), addr::kLobbyDialogVtable);
  EXPECT_EQ(U32(lobby::kPool), addr::kLobbyNodePoolVtable);
  // In an empty list the head points back at the sentinel, not at zero.
  EXPECT_EQ(U32(lobby::kListHead), L() + lobby::kListSentinel);
  EXPECT_EQ(log_, (std::vector<std::string>{"registry construct 5416", "registry construct 5492",
                                            "registry construct 5672"}));
  // Even an empty map owns a header node, so the head must be set while the size is still 0. These
  // nodes are among the blocks the destructor has to free.
  for (uint32_t i = 0; i < lobby::kTransitionCount; ++i) {
    guest::GuestMap map(ctx, base(), Transition(i) + shell::ui_transition::kAnchors, assets::kLayoutPointNodeSize);
    EXPECT_NE(map.head(), 0u) << i;
    EXPECT_EQ(map.size(), 0u);
  }
  EXPECT_FALSE(heap_->live_blocks().empty());
  log_.clear();
  Call(addr::kOnlineLobbyDestruct, {L()});
  // The parts are destroyed in the reverse of the order in which they were built.
  EXPECT_EQ(log_, (std::vector<std::string>{"registry destruct 5672", "registry destruct 5492",
                                            "registry destruct 5416"}));
  EXPECT_EQ(heap_->live_blocks().size(), live_before_) << "maps, mode stack and lists all released";
  // Destruction runs the base part last, and that step puts the session's vtable back in place of
  // the lobby's.
  EXPECT_EQ(U32(lobby::kVtable), addr::kOnlineSessionVtable);
}

TEST_F(LobbyObjectTest, TheStaticLobbyIsBuiltByItsInitialiserAndTornDownAtExit) {
  auto& at_exit = FakeAt(guest::kRegisterAtExit);
  // Slots are numbered from 1 and hold 4-byte pointers, so slot n lies at the first address plus 4
  // * (n - 1).
  EXPECT_EQ(rex::Load32(base(), guest::kObjectInitialisersFirst + 4 * (addr::kOnlineLobbyInitialiserSlot - 1)),
            addr::kOnlineLobbyInitialiser);
  const size_t live = heap_->live_blocks().size();
  Call(addr::kOnlineLobbyInitialiser);
  EXPECT_EQ(rex::Load32(base(), addr::kOnlineLobby), addr::kOnlineLobbyVtable);
  EXPECT_EQ(rex::Load32(base(), addr::kOnlineLobbyRegistryPart), addr::kLobbyRegistryVtable);
  EXPECT_EQ(at_exit.Args().at(0).first, addr::kOnlineLobbyExit);
  // Exit registration is faked and merely records its argument, so the test calls the exit
  // function itself.
  Call(addr::kOnlineLobbyExit);
  EXPECT_EQ(heap_->live_blocks().size(), live);
}

TEST_F(LobbyObjectTest, DeletingDestructorsFreeTheLobbyOnlyWithBit0) {
  // This block comes from the guest's operator new, so the fake heap can tell whether the deleting
  // destructor really freed it.
  const uint32_t block = uint32_t(rex::CallGuest(ctx, base(), top_level::addr::kOperatorNew, {lobby::kSize}));
  Call(addr::kOnlineLobbyConstruct, {block});
  // The thunk receives the address of the registry part and has to step back to the start of the
  // object; the result and the freed address must both be block, not block plus kRegistryPart.
  Call(addr::kOnlineLobbyDeleteThunk, {block + lobby::kRegistryPart, 1});
  EXPECT_EQ(Result(), block);
  EXPECT_EQ(heap_->live_blocks().count(block), 0u);
  const size_t live = heap_->live_blocks().size();
  // With bit 0 clear the members are still destroyed, so the number of live blocks falls, but the
  // object's own memory is kept.
  Call(addr::kOnlineLobbyDelete, {L(), 0});
  EXPECT_EQ(Result(), L());
  EXPECT_LT(heap_->live_blocks().size(), live) << "destroyed without freeing the static lobby";
}

TEST_F(LobbyObjectTest, StartUpdateAndEndThroughAFailedOpen) {
  init_result_ = kFail;
  // Nonzero values are planted so that the zero sum below proves the start cleared all three
  // fields, even though opening the session failed.
  Set32(lobby::kViewRequest, 9);
  Set32(lobby::kTalkIndicators + 4, 9);
  Set32(lobby::kRowCount, 3);
  Call(addr::kLobbyStart, {part_});
  // The start reports 1 although the session failed to open; the failure shows in kClosing
  // instead.
  EXPECT_EQ(Result(), 1u);
  EXPECT_EQ(U8(lobby::kClosing), 1);
  EXPECT_EQ(U32(lobby::kViewRequest) + U32(lobby::kTalkIndicators + 4) + U32(lobby::kRowCount), 0u);
}

TEST_F(LobbyObjectTest, RegistryOperations) {
  auto& request_end = FakeAt(top_level::addr::kRegistryRequestEnd);
  auto& view_reset = FakeAt(hud::addr::kLobbyViewReset);
  auto& teardown = FakeAt(addr::kLobbySessionTeardown);
  auto& transition_init = FakeAt(shell::addr::kUiTransitionInit);
  init_result_ = kFail;
  Call(addr::kLobbyStart, {part_});
  EXPECT_EQ(Result(), 1u);
  EXPECT_EQ(request_end.Args().at(0).first, part_);
  EXPECT_EQ(transition_init.count(), 6u);

  // The failed start has left the lobby closing. While a request is busy the update returns 0 and
  // does not reach the session step; once busy_ is 0 it returns 1.
  busy_ = 1;
  log_.clear();
  Call(addr::kLobbyUpdate, {part_});
  EXPECT_EQ(Result(), 0u) << "closing with a pending request waits";
  EXPECT_TRUE(log_.empty()) << "and does nothing else";
  busy_ = 0;
  Call(addr::kLobbyUpdate, {part_});
  EXPECT_EQ(Result(), 1u);

  busy_ = 1;
  // The end waits in the same way: it returns 0 and must not tear the session down while a request
  // is busy.
  Call(addr::kLobbyEnd, {part_});
  EXPECT_EQ(Result(), 0u);
  EXPECT_EQ(teardown.count(), 0u);
  busy_ = 0;
  Call(addr::kLobbyEnd, {part_});
  EXPECT_EQ(Result(), 1u);
  EXPECT_EQ(teardown.count(), 1u);
  EXPECT_EQ(view_reset.count(), 2u);

  init_result_ = 0;
  // The faked session start does not reset kClosing as LobbySessionInit does, so the flag left by
  // the failed start is cleared by hand.
  Set8(lobby::kClosing, 0);
  Call(addr::kLobbyStart, {part_});
  EXPECT_EQ(U8(lobby::kClosing), 0);
  // The single request is the one made by the failed start at the top of the test.
  EXPECT_EQ(request_end.count(), 1u) << "a good start requests no end";
}

TEST_F(LobbyObjectTest, JoinPromptAndWaitIcon) {
  auto& update = FakeAt(shell::addr::kUiTransitionUpdate);
  guest::GuestDeque modes(ctx, base(), L() + lobby::kModeStack, 4);
  uint8_t zero[4] = {0, 0, 0, 0};
  // The faked session start enters no mode, so one entry, mode 0, is pushed as four zero bytes.
  modes.PushBack(zero);
  struct Prompt {
    uint32_t pending;
    int32_t state;
    uint8_t enable;
  };
  // With a join pending, the prompt is enabled from state 10 to state 18: the rows test both ends
  // and the neighbours 9 and 19. The last row shows that the state alone is not enough.
  for (const Prompt& p : {Prompt{1, 9, 0}, Prompt{1, 10, 1}, Prompt{1, 18, 1}, Prompt{1, 19, 0}, Prompt{0, 12, 0}}) {
    join_pending_ = p.pending;
    Set32(lobby::kStateWord, uint32_t(p.state));
    Call(addr::kLobbyUpdate, {part_});
    EXPECT_EQ(Result(), 0u);
    EXPECT_EQ(U8(lobby::kJoinPromptEnable), p.enable) << p.pending << " " << p.state;
  }
  // Five updates, each stepping six transitions, make 30 calls.
  EXPECT_EQ(update.count(), 5u * 6u);

  // One case: a word written at an offset in the lobby, the state given to transition kT1, and the
  // flag expected for the wait icon.
  struct Wait {
    const char* name;
    uint32_t offset;
    uint32_t value;
    int32_t t1_state;
    uint32_t wait;
  };
  const Wait waits[] = {
      {"nothing pending", lobby::kTimer, 0, 0, 0},
      {"request A runs", lobby::kRequestA, 997, 0, 1},
      {"state 20", lobby::kStateWord, 20, 0, 1},
      {"status panel busy", lobby::kRequestA, 997, 2, 0},
      {"score write pending", lobby::kScorePending, 0x01000000, 0, 1},
  };
  for (const Wait& w : waits) {
    // The words are cleared for each row; otherwise the 997 from the second row would still raise
    // the icon in later ones. The last row's 0x01000000 puts 1 in the byte at kScorePending, since
    // guest memory is big-endian.
    Set32(lobby::kRequestA, 0);
    Set32(lobby::kStateWord, 0);
    Set32(lobby::kScorePending, 0);
    Set32(w.offset, w.value);
    Set32(lobby::Transition(lobby::kT1) + shell::ui_transition::kState, uint32_t(w.t1_state));
    wait_flags_.clear();
    Call(addr::kLobbyUpdate, {part_});
    // Comparing the whole vector also checks that each update sets the flag exactly once.
    EXPECT_EQ(wait_flags_, (std::vector<uint32_t>{w.wait})) << w.name;
  }
  Set32(lobby::kNoticeCode, 4);
  Call(addr::kLobbyUpdate, {part_});
  EXPECT_EQ(U32(lobby::kViewRequest), 2u);
}

TEST_F(LobbyObjectTest, StartReadsTheAnchorsFromTheLayout) {
  // Stands in for reading the layout: it checks which element is asked for, then adds just point
  // 1106 to the caller's map, so other anchors find no entry.
  FakeAt(assets::addr::kIdObjectApplyDesc).Does([](PPCContext& c, uint8_t* b) {
    EXPECT_EQ(rex::Load32(b, uint32_t(c.r3) + assets::id_desc::kKey), 0x110041u);
    EXPECT_EQ(rex::Load32(b, uint32_t(c.r3) + assets::id_desc::kElementKey), 1118u);
    guest::GuestMap map(c, b, uint32_t(c.r4), assets::kLayoutPointNodeSize);
    const uint32_t node = map.InsertUnique(1106).first;
    rex::StoreF32(b, map.Payload(node) + assets::layout_point::kPoint, 12.5f);
    rex::StoreF32(b, map.Payload(node) + assets::layout_point::kPoint + 4, -3.0f);
  });
  // Planted beforehand, so that the start overwriting a missing anchor with zero would be noticed.
  rex::StoreF32(base(), L() + lobby::kAnchorB, 7.0f);
  const size_t live = heap_->live_blocks().size();
  Call(addr::kLobbyStart, {part_});
  EXPECT_EQ(rex::LoadF32(base(), L() + lobby::kAnchorA), 12.5f);
  EXPECT_EQ(rex::LoadF32(base(), L() + lobby::kAnchorA + 4), -3.0f);
  EXPECT_EQ(rex::LoadF32(base(), L() + lobby::kAnchorA + 8), 0.0f);
  EXPECT_EQ(rex::LoadF32(base(), L() + lobby::kAnchorB), 7.0f) << "an absent element leaves its anchor";
  EXPECT_EQ(heap_->live_blocks().size(), live) << "the temporary map is freed";
}

TEST_F(LobbyObjectTest, TheStartMakesAHiddenWaitIconAndTheRoomGivesItsPanelsTheirLayersAndVisibility) {
  for (uint32_t at : {shell::addr::kUiTransitionSetDrawOrder, shell::addr::kUiTransitionSetVisible,
                      shell::addr::kIdHandleCreatePresetA}) {
    // These three run for real here, because the test reads the layer, the visibility and the icon
    // handle that they produce.
    Unfake(at);
  }
  FakeAt(shell::addr::kUiTransitionShow);
  FakeAt(assets::addr::kIdObjectQueueDestroy);
  auto& hide = FakeAt(assets::addr::kIdObjectVcall16);
  FakeAt(assets::addr::kIdObjectDescInit).Does([](PPCContext& c, uint8_t* b) {
    rex::FillGuest(b, uint32_t(c.r3), 0, assets::id_desc::kSize);
  });
  uint32_t element = 0;
  FakeAt(assets::addr::kIdObjectCreate).Does([&](PPCContext& c, uint8_t* b) {
    element = rex::Load32(b, uint32_t(c.r3) + assets::id_desc::kElementKey);
    c.r3 = 77;
  });
  init_result_ = kFail;
  Call(addr::kLobbyStart, {part_});
  EXPECT_EQ(U32(lobby::kWaitIcon), 77u);
  EXPECT_EQ(element, 1423u);
  ASSERT_GE(hide.count(), 1u);
  // The first object hidden is the new icon: handle 77 with argument 1.
  EXPECT_EQ(hide.Args().front(), std::make_pair(77u, 1u));

  // The room is shown as host, the only role this test covers.
  Set32(lobby::kHostFlag, 1);
  Call(addr::kLobbyRoomShow, {L()});
  EXPECT_EQ(rex::Load32(base(), Transition(0) + shell::ui_transition::kDrawLayer), 10u);
  EXPECT_EQ(rex::Load32(base(), Transition(5) + shell::ui_transition::kDrawLayer), 10u);
  EXPECT_EQ(rex::Load32(base(), Transition(3) + shell::ui_transition::kDrawLayer), 14u);
  EXPECT_EQ(rex::Load8(base(), Transition(5) + shell::ui_transition::kVisible), 1);
  EXPECT_EQ(rex::Load8(base(), Transition(3) + shell::ui_transition::kVisible), 0);
}

TEST_F(LobbyObjectTest, RoomShowRecreatesHiddenTalkIndicators) {
  auto& show = FakeAt(shell::addr::kUiTransitionShow);
  auto& destroy = FakeAt(assets::addr::kIdObjectQueueDestroy);
  auto& hide = FakeAt(assets::addr::kIdObjectVcall16);
  // Each created object gets the next number, so the handles reveal the order of creation.
  uint32_t next_id = 100;
  FakeAt(assets::addr::kIdObjectCreate).Does([&](PPCContext& c, uint8_t* b) {
    EXPECT_EQ(rex::Load32(b, uint32_t(c.r3) + assets::id_desc::kElementKey), 1588u);
    EXPECT_EQ(rex::Load32(b, uint32_t(c.r3) + assets::id_desc::kFlags), 0x10000u);
    c.r3 = next_id++;
  });
  FakeAt(shell::addr::kUiTransitionSetDrawOrder);
  FakeAt(shell::addr::kUiTransitionSetVisible);
  // Offset 8 is the third indicator. Its old handle, 55, must be destroyed before the slot is
  // refilled.
  Set32(lobby::kTalkIndicators + 8, 55);
  Set32(lobby::kHostFlag, 1);
  Call(addr::kLobbyRoomShow, {L()});
  // Transitions are compared in call order, 0, 5, 3, together with their second argument.
  EXPECT_EQ(show.Args(), (std::vector<std::pair<uint32_t, uint32_t>>{
                             {Transition(0), 44}, {Transition(5), 9}, {Transition(3), 45}}));
  EXPECT_EQ(destroy.Args().at(0).first, 55u);
  // Eight new handles, 100 to 107, fill the slots in order; the last hide call below therefore
  // names 107.
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(U32(lobby::kTalkIndicators + 4 * i), 100 + i);
  ASSERT_EQ(hide.count(), 8u);
  EXPECT_EQ(hide.Args()[7], std::make_pair(107u, 1u));
}

}  // namespace
}  // namespace game::online::testing
