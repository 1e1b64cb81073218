/*
 * Builds insert points through guest calls and checks both how their links lie and what they
 * render. Rendering is pulled backwards: the output node calls the owner of the link it received,
 * which leads through the bypass to the input node or through an inserted effect, and then to the
 * source. The fake source yields 0x5050 and the fake effect adds one, so the result alone tells
 * which path ran. List checks on the input and output nodes then show that one link at a time
 * connects them to that path.
 */
#include <cstdint>
#include <vector>

#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_processing/layouts.h"
#include "game/sound_b_processing/testing/sndb_kit.h"

namespace game::sound_b_processing {
namespace {

// Fakes of this file: a source's process, an effect's process and its two link accessors.
constexpr uint32_t kFakes = 0x8FFD1000;
// The same addresses serve twice: FakeAt registers a handler under them, and NewClass puts them
// into class slots so that virtual calls reach it.
constexpr uint32_t kSourceProcess = kFakes + 0x00;
constexpr uint32_t kEffectProcess = kFakes + 0x04;
constexpr uint32_t kEffectInputLink = kFakes + 0x08;
constexpr uint32_t kEffectOutputLink = kFakes + 0x0C;

// Holds a fake source and the class of fake effects. Tests create points themselves, because
// several need to see a creation fail.
class InsertPointTest : public testing::SndBTest {
 protected:
  void SetUp() override {
    SndBTest::SetUp();
    UseBaseServices();
    name_ = Alloc(16);
    set_ = Alloc(96);
    // The source marks its calls with 0x5050 as the result.
    source_fake_ = &FakeAt(kSourceProcess).Returns(0x5050);
    source_ = TreeObject(NewClass({{0, kSourceProcess}}));
    // The effect renders from the owner of its input link, as a real effect does.
    FakeAt(kEffectProcess).Does([](PPCContext& ctx, uint8_t* base) {
      // The effect's address is taken from r3 first, since the nested virtual call reuses that
      // register.
      const uint32_t effect = uint32_t(ctx.r3);
      const uint32_t in = rex::Load32(base, effect + 28);
      rex::CallVirtual(ctx, base, rex::Load32(base, in + tree_link::kOwnerTop), 0);
      // The source has left 0x5050 in r3, so a path through one effect ends with 0x5051.
      ctx.r3 += 1;
    });
    // Slots 1 and 2 hand out the links that Effect() stores at +28 and +32, which is how the
    // insert point can find them without knowing the effect's layout.
    FakeAt(kEffectInputLink).Does([](PPCContext& ctx, uint8_t* base) { ctx.r3 = rex::Load32(base, uint32_t(ctx.r3) + 28); });
    FakeAt(kEffectOutputLink).Does([](PPCContext& ctx, uint8_t* base) { ctx.r3 = rex::Load32(base, uint32_t(ctx.r3) + 32); });
    effect_class_ = NewClass({{0, kEffectProcess}, {1, kEffectInputLink}, {2, kEffectOutputLink}});
  }
  uint32_t TreeObject(uint32_t cls) {
    const uint32_t o = Alloc(64);
    // List heads and chain words must start at zero, because zero marks the end of a list.
    for (uint32_t i = 0; i < 64; i += 4) rex::Store32(base(), o + i, 0);
    rex::Store32(base(), o + tree_object::kClass, cls);
    rex::Store32(base(), o + tree_object::kAllocator, allocator());
    return o;
  }
  // An effect with its own input link (+28) and output link (+32, naming the effect as its owner).
  uint32_t Effect() {
    const uint32_t e = TreeObject(effect_class_);
    const uint32_t in = Alloc(16), out = Alloc(16);
    // The input link starts without an owner. Insertion makes the point's input node its owner,
    // and the fake effect renders from there.
    for (uint32_t i = 0; i < 12; i += 4) rex::Store32(base(), in + i, 0), rex::Store32(base(), out + i, 0);
    rex::Store32(base(), out + tree_link::kOwnerTop, e);
    rex::Store32(base(), e + 28, in);
    rex::Store32(base(), e + 32, out);
    return e;
  }
  uint32_t Create() {
    // Returns 0 when the build fails and asserts nothing, so the allocation test can use it too.
    Call(addr::kSndBInsertPointCreate, {allocator(), name_});
    return uint32_t(Result());
  }
  // Builds a point with the source attached to its input.
  uint32_t PointWithSource() {
    const uint32_t point = Create();
    Call(addr::kSndBTreeAttach, {source_, point});
    return point;
  }
  uint64_t Render(uint32_t point) {
    // Starts at the output node, the end that a listener downstream would pull from, and returns
    // what the path left in r3.
    Call(addr::kSndBPassNodeProcess, {rex::Load32(base(), point + insert_point::kOutput), set_});
    return Result();
  }
  uint32_t Word(uint32_t a) { return rex::Load32(base(), a); }
  std::vector<uint32_t> List(uint32_t object, uint32_t head, uint32_t next) {
    std::vector<uint32_t> out;
    // The limit of eight makes a list that loops back on itself end in a failed comparison instead
    // of a hang.
    for (uint32_t l = Word(object + head); l != 0 && out.size() < 8; l = Word(l + next)) out.push_back(l);
    return out;
  }
  // A link sits in two lists at once: the owned list of the node it renders from and the received
  // list of the node that pulls through it. Looking at both ends catches a link that was moved at
  // one end and left at the other.
  std::vector<uint32_t> InputOwned(uint32_t point) { return List(Word(point + insert_point::kInput), tree_object::kOwnedHead, tree_link::kNextOwned); }
  std::vector<uint32_t> OutputReceived(uint32_t point) {
    return List(Word(point + insert_point::kOutput), tree_object::kReceivedHead, tree_link::kNextReceived);
  }

  uint32_t name_ = 0, set_ = 0, source_ = 0, effect_class_ = 0;
  rex::testing::Fake* source_fake_ = nullptr;
};

TEST_F(InsertPointTest, AFreshPointRendersItsInputThroughTheBypass) {
  const uint32_t point = PointWithSource();
  ASSERT_NE(point, 0u);
  const uint32_t input = Word(point + insert_point::kInput), output = Word(point + insert_point::kOutput);
  EXPECT_EQ(Word(point + tree_object::kClass), addr::kSndBInsertPointClass);
  // The two chains redirect attachments made to the point: one that names it as receiver goes to
  // the input node, one that names it as owner goes to the output node.
  EXPECT_EQ(Word(point + tree_object::kReceiverChain), input);
  EXPECT_EQ(Word(point + tree_object::kOwnerChain), output);
  EXPECT_EQ(Word(input + tree_object::kClass), addr::kSndBPassNodeClass);
  EXPECT_EQ(Word(input + 4), addr::kInsertPointInputName);
  EXPECT_EQ(Word(output + 4), addr::kInsertPointOutputName);
  // The source's link landed on the input node, not on the point.
  EXPECT_EQ(Word(point + tree_object::kReceivedHead), 0u);
  ASSERT_NE(Word(input + tree_object::kReceivedHead), 0u);
  // The bypass is a single link, owned by the input node and received by the output node.
  EXPECT_EQ(InputOwned(point), std::vector<uint32_t>{Word(point + insert_point::kBypass)});
  EXPECT_EQ(OutputReceived(point), std::vector<uint32_t>{Word(point + insert_point::kBypass)});

  EXPECT_EQ(Render(point), 0x5050u);
  const auto& calls = source_fake_->calls();
  ASSERT_EQ(calls.size(), 1u);
  // The source gets itself in r3 and the caller's set unchanged in r4, so the nodes in between
  // pass the set along.
  EXPECT_EQ(uint32_t(calls[0].r3), source_);
  EXPECT_EQ(uint32_t(calls[0].r4), set_);
}

TEST_F(InsertPointTest, APassNodeWithoutAnInputRendersNothing) {
  Call(addr::kSndBPassNodeCreate, {allocator(), name_});
  const uint32_t node = uint32_t(Result());
  ASSERT_NE(node, 0u);
  ctx.r5 = 0x77;
  Call(addr::kSndBPassNodeProcess, {node, set_});
  // The first argument and the result share r3, so getting the node's own address back means that
  // no callee wrote a result.
  EXPECT_EQ(Result(), node);  // r3 untouched: nothing was called
  EXPECT_EQ(source_fake_->count(), 0u);
}

// The same effect goes in twice, which works only if removal leaves its links fit to be linked
// again.
TEST_F(InsertPointTest, InsertRemoveInsertKeepsOneLinkPerNodeAndRendersThePath) {
  const uint32_t point = PointWithSource();
  const uint32_t effect = Effect();
  const uint32_t in = Word(effect + 28), out = Word(effect + 32);

  Call(addr::kSndBInsertPointInsert, {point, effect});
  EXPECT_EQ(Result(), 1u);
  EXPECT_EQ(Word(point + insert_point::kEffect), effect);
  // Comparing with a list of exactly one link also proves that the bypass has left the input node
  // while the effect is in place.
  EXPECT_EQ(InputOwned(point), std::vector<uint32_t>{in});
  EXPECT_EQ(OutputReceived(point), std::vector<uint32_t>{out});
  EXPECT_EQ(Word(in + tree_link::kOwnerTop), Word(point + insert_point::kInput));
  EXPECT_EQ(Render(point), 0x5051u);  // through the effect

  Call(addr::kSndBInsertPointRemove, {point, effect});
  EXPECT_EQ(Word(point + insert_point::kEffect), 0u);
  EXPECT_EQ(InputOwned(point), std::vector<uint32_t>{Word(point + insert_point::kBypass)});
  EXPECT_EQ(OutputReceived(point), std::vector<uint32_t>{Word(point + insert_point::kBypass)});
  EXPECT_EQ(Render(point), 0x5050u);  // bypassed again

  Call(addr::kSndBInsertPointInsert, {point, effect});
  EXPECT_EQ(InputOwned(point), std::vector<uint32_t>{in});
  EXPECT_EQ(OutputReceived(point), std::vector<uint32_t>{out});
  EXPECT_EQ(Render(point), 0x5051u);
  EXPECT_TRUE(notices().empty());
}

TEST_F(InsertPointTest, RefusedInsertsAndRemovesChangeNothing) {
  const uint32_t point = PointWithSource();
  const uint32_t effect = Effect(), other = Effect();

  Call(addr::kSndBInsertPointInsert, {point, 0});
  EXPECT_EQ(Result(), 0u);
  Call(addr::kSndBInsertPointRemove, {point, 0});
  Call(addr::kSndBInsertPointRemove, {point, effect});  // not inserted: silent
  ASSERT_EQ(NoticeMessages(), (std::vector<uint32_t>{addr::kMsgInsertNullEffect, addr::kMsgRemoveNullEffect}));
  // The first word logged with either null notice is -2, read as signed.
  EXPECT_EQ(int32_t(notices()[0].words.at(0)), -2);
  EXPECT_EQ(int32_t(notices()[1].words.at(0)), -2);

  ClearNotices();
  Call(addr::kSndBInsertPointInsert, {point, effect});
  Call(addr::kSndBInsertPointInsert, {point, other});
  EXPECT_EQ(Result(), 0u);
  EXPECT_EQ(NoticeMessages(), std::vector<uint32_t>{addr::kMsgInsertOccupied});
  // Removing an effect other than the inserted one must leave the inserted one linked and
  // rendering.
  Call(addr::kSndBInsertPointRemove, {point, other});
  EXPECT_EQ(Word(point + insert_point::kEffect), effect);
  EXPECT_EQ(InputOwned(point), std::vector<uint32_t>{Word(effect + 28)});
  EXPECT_EQ(Render(point), 0x5051u);
}

// Each member's allocation failing unwinds what was made; destroy frees everything.
TEST_F(InsertPointTest, FailedBuildsUnwindAndDestroyFreesAll) {
  // Blocks are compared with this starting count, so whatever the fixture holds already does not
  // matter.
  const uint32_t before = uint32_t(live_blocks().size());
  for (uint32_t n = 1; n <= 4; ++n) {
    ClearNotices();
    FailNthAllocation(n);
    EXPECT_EQ(Create(), 0u) << n;
    EXPECT_EQ(live_blocks().size(), before) << n;
    // Round 1 fails the point itself and rounds 2 and 3 its two pass nodes. Round 4 gives 0, which
    // skips the message check and tests just the result and the unwinding.
    const uint32_t want = n == 1 ? addr::kMsgInsertPointNoMemory : n <= 3 ? addr::kMsgPassNodeNoMemory : 0;
    if (want != 0) { EXPECT_EQ(NoticeMessages(), std::vector<uint32_t>{want}) << n; }
  }
  const uint32_t point = Create();
  ASSERT_NE(point, 0u);
  Call(addr::kSndBInsertPointDestroy, {point});
  EXPECT_EQ(live_blocks().size(), before);
  Call(addr::kSndBInsertPointDestroy, {0});  // ignored
}

}  // namespace
}  // namespace game::sound_b_processing
