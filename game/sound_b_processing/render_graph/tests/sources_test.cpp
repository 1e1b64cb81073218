/*
 * Covers the objects that feed sound into the graph: a mix node with sixteen buffers, a source
 * group, a source port with its holder, and the builders that choose between group and port. The
 * real code runs against fakes for the parts it calls, and those fakes record their arguments or
 * the order of their calls. The first fixture lets groups and ports be built for real. The second
 * derives from it and replaces their creators with recorders, so its tests see just the records
 * the builders pass on. Failure tests make one chosen allocation or child fail, then check the
 * notices and that no block stays behind.
 */
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "game/audio_b_base/addresses.h"
#include "game/audio_b_modules/addresses.h"
#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_processing/layouts.h"
#include "game/sound_b_engine/addresses.h"
#include "game/sound_b_processing/testing/sndb_kit.h"

namespace game::sound_b_processing {
namespace {

// Fakes of this file: the group's derived class (child release), the child's and the output node's
// render and deleting destructor, and the stream object's slots.
constexpr uint32_t kFakes = 0x8FFD4000;
constexpr uint32_t kReleaseChild = kFakes + 0x00;
constexpr uint32_t kChildProcess = kFakes + 0x04;
constexpr uint32_t kObjectDelete = kFakes + 0x08;
constexpr uint32_t kStreamRelease = kFakes + 0x0C;
constexpr uint32_t kStreamEnter = kFakes + 0x10;
constexpr uint32_t kStreamLeave = kFakes + 0x14;
constexpr uint32_t kOutputProcess = kFakes + 0x18;
// Byte sizes of the objects that the fakes make. The kit's delete is given the size along with the
// address, so both sides must use the same number.
constexpr uint32_t kChildSize = 372, kStreamSize = 52, kOutputSize = 48;

// Builds groups and ports with fake children, stream objects and output nodes. BuildersTest reuses
// its voice manager and allocator.
class SourcesTest : public testing::SndBTest {
 protected:
  void SetUp() override {
    SndBTest::SetUp();
    UseBaseServices();
    LaySingle(addr::kChannelSetSingle, 0.5f);
    // Deleting destructors of the objects the fakes make: the size sits in the object's word +28.
    FakeAt(kObjectDelete).Does([](PPCContext& ctx, uint8_t* base) {
      const uint32_t o = uint32_t(ctx.r3);
      // Bit 0 of r4 asks for the memory to be freed as well. Without it the object stays
      // allocated.
      if (ctx.r4 & 1) rex::CallGuest(ctx, base, ba::kSndBDelete, {o, rex::Load32(base, o + 28)});
      ctx.r3 = o;
    });
    // Group classes: the base table's slots as the image data lays them plus the derived class's
    // child release.
    group_class_ = NewClass({{1, addr::kSndBSourceGroupDelete},
                             {2, addr::kSndBSourceGroupDestroy},
                             {3, addr::kSndBSourceGroupMakeChild},
                             {4, kReleaseChild}});
    // The objects carry these fixed class addresses, as the tests check, so the slots have to be
    // laid at those places before a virtual call can work.
    LayClass(addr::kSndBMixNode16Class, {{0, bm::kSndBMixNodeProcess}, {1, addr::kSndBMixNode16Delete}, {2, addr::kSndBMixNode16Release}});
    LayClass(addr::kSndBSourcePortClass, {{0, addr::kSndBSourcePortProcess}, {1, addr::kSndBSourcePortDelete}, {2, addr::kSndBSourcePortDestroy}});
    LayClass(addr::kSndBSourceHolderClass, {{0, addr::kSndBSourceHolderDestroy}, {1, addr::kSndBSourceHolderDelete}});
    // The child to release comes in r4. It is deleted through its own slot 1, with the flag that
    // also frees its memory.
    release_child_ = &FakeAt(kReleaseChild).Does([](PPCContext& ctx, uint8_t* base) {
      rex::CallVirtual(ctx, base, uint32_t(ctx.r4), 1, {1});
    });
    child_class_ = NewClass({{0, kChildProcess}, {1, kObjectDelete}});
    child_create_ = &FakeAt(be::kSndBGroupChildCreate).Does([this](PPCContext& ctx, uint8_t* base) {
      const uint32_t record = uint32_t(ctx.r5);
      records_.emplace_back();
      // The record is copied during the call, because the fake's call log keeps just its address
      // and the caller may reuse the space for the next child.
      for (uint32_t w = 0; w < source_group::kChildRecordSize; w += 4) records_.back().push_back(rex::Load32(base, record + w));
      // Calls are counted from 1, so a fail_child_ of 3 lets two children through and returns 0
      // for the third, while 0 never matches.
      ctx.r3 = ++children_ == fail_child_ ? 0 : Object(kChildSize, child_class_);
    });
    // The creator of the second part: allocate, construct, derive, build, delete on failure.
    FakeAt(be::kSndBSourceGroupCreate).Does([this](PPCContext& ctx, uint8_t* base) {
      const uint32_t allocator = uint32_t(ctx.r3), name = uint32_t(ctx.r4), config = uint32_t(ctx.r5);
      const uint32_t g = uint32_t(rex::CallGuest(ctx, base, ba::kSndBNewMode1, {source_group::kSize, allocator, 0, 8}));
      // Without memory there is nothing to construct or unwind, so the creator leaves here.
      if (g == 0) return void(ctx.r3 = 0);
      rex::CallGuest(ctx, base, addr::kSndBSourceGroupConstruct, {g, allocator, name, config});
      // The derived class must be in place before the build, because the delete after a failed
      // build goes through the group's slots and needs the child release in slot 4.
      rex::Store32(base, g, group_class_);
      if (rex::CallGuest(ctx, base, addr::kSndBSourceGroupBuild, {g, config}) == 0) {
        // A half-built group is deleted through its class, so the destructor has to cope with
        // whatever the build had finished.
        rex::CallVirtual(ctx, base, g, source_group::kSlotDelete, {1});
        return void(ctx.r3 = 0);
      }
      ctx.r3 = g;
    });
    // The holder's stream object and output node.
    stream_class_ = NewClass({{2, kStreamRelease}, {9, kStreamEnter}, {10, kStreamLeave}});
    FakeAt(kStreamRelease).Does([](PPCContext& ctx, uint8_t* base) { rex::CallGuest(ctx, base, ba::kSndBDelete, {uint32_t(ctx.r3), kStreamSize}); });
    // Each fake logs its own calls, which says nothing about order between fakes. These marks go
    // into one shared list instead.
    auto mark = [this](const char* what) { return [this, what](PPCContext&, uint8_t*) { order_.push_back(what); }; };
    FakeAt(kStreamEnter).Does(mark("enter"));
    FakeAt(kStreamLeave).Does(mark("leave"));
    step_ = &FakeAt(be::kSndBHolderStreamStep).Does(mark("step"));
    output_process_ = &FakeAt(kOutputProcess).Does(mark("render"));
    // The stream object is a real block of the kit's allocator, so it takes part in the allocation
    // counts and the leak checks.
    stream_create_ = &FakeAt(be::kSndBHolderStreamCreate).Does([this](PPCContext& ctx, uint8_t*) { ctx.r3 = Object(kStreamSize, stream_class_); });
    output_class_ = NewClass({{0, kOutputProcess}, {1, kObjectDelete}});
    output_create_ = &FakeAt(be::kSndBOutputNodeCreate).Does([this](PPCContext& ctx, uint8_t*) { ctx.r3 = Object(kOutputSize, output_class_); });
    // Releasing the output node deletes it through slot 1 and frees its block.
    FakeAt(be::kSndBOutputNodeRelease).Does([](PPCContext& ctx, uint8_t* base) { rex::CallVirtual(ctx, base, uint32_t(ctx.r3), 1, {1}); });
    // The voice manager X: entry 0 with its word +12 (c) and its lock at +72 (e).
    entry_ = Alloc(80);
    // The words differ from one another, so the port test can tell which field of the entry
    // reached which argument.
    LayWords(entry_ + 12, {0xC0C0});
    LayWords(entry_ + 72, {0xE0E0});
    const uint32_t table = Alloc(4);
    // The manager points to a table, and the table's word 0 points to the entry. The port has to
    // follow both steps to reach it.
    LayWords(table, {entry_});
    manager_ = Alloc(32);
    LayWords(manager_ + source_port::kEntryTable, {table});
  }
  // A zero-filled tree object from the kit's allocator (allocator at +24) with its size in word +28
  // for the fake destructor.
  uint32_t Object(uint32_t size, uint32_t cls) {
    // The allocation runs on a copy of the registers, so a fake that calls Object() keeps its own
    // arguments.
    PPCContext c = ctx;
    const uint32_t o = uint32_t(rex::CallGuest(c, base(), ba::kSndBNewMode1, {size, allocator(), 0, 8}));
    // Passing the failure on lets FailNthAllocation hit the fake children, stream objects and
    // output nodes as well.
    if (o == 0) return 0;
    rex::Store32(base(), o, cls);
    rex::Store32(base(), o + tree_object::kAllocator, allocator());
    rex::Store32(base(), o + 28, size);
    return o;
  }
  uint32_t GroupConfig(uint32_t count, uint32_t word12) {
    const uint32_t config = Alloc(source_group::kConfigSize);
    // The spare word keeps the array from being empty when count is 0.
    const uint32_t words = Alloc(4 * count + 4);
    // Child i gets the word 0x100 + i, so child 2 must show 0x102 as the first word of its record.
    for (uint32_t i = 0; i < count; ++i) rex::Store32(base(), words + 4 * i, 0x100 + i);
    LayWords(config, {0xA0, 0xA4, 0, word12, count, words, 0});
    // The float goes in after the words, so LayWords cannot overwrite it.
    rex::StoreF32(base(), config + source_group::kConfigValue, 2.5f);
    return config;
  }
  uint32_t PortConfig() {
    const uint32_t config = Alloc(source_port::kConfigSize);
    // 0xAAAA and 0xBBBB are markers that the port test finds again in the stream object's
    // arguments.
    LayWords(config, {0xAAAA, 0xBBBB, manager_, 0});
    rex::StoreF32(base(), config + source_port::kConfigValue, 0.75f);
    return config;
  }

  uint32_t group_class_ = 0, child_class_ = 0, stream_class_ = 0, output_class_ = 0, entry_ = 0, manager_ = 0;
  // How often the child creator has run, and the number of the call that shall fail, with 0 for
  // none. A test that builds several groups has to reset the first.
  uint32_t children_ = 0, fail_child_ = 0;
  // One copied record per child, in the order of creation.
  std::vector<std::vector<uint32_t>> records_;
  std::vector<std::string> order_;
  rex::testing::Fake *release_child_ = nullptr, *child_create_ = nullptr, *step_ = nullptr, *output_process_ = nullptr;
  rex::testing::Fake *stream_create_ = nullptr, *output_create_ = nullptr;
};

// Checks the layout of a new node and then deletes it in two ways, first keeping the memory and
// then giving it back.
TEST_F(SourcesTest, MixNodeHoldsSixteenBuffersOfItsOwnAndForgetsThemOnDelete) {
  Call(addr::kSndBMixNode16Create, {allocator(), 0x4242});
  const uint32_t node = uint32_t(Result());
  ASSERT_NE(node, 0u);
  EXPECT_EQ(node % 16, 0u);
  EXPECT_EQ(rex::Load32(base(), node), addr::kSndBMixNode16Class);
  EXPECT_EQ(rex::Load32(base(), node + 4), 0x4242u);
  EXPECT_EQ(rex::Load32(base(), node + tree_object::kAllocator), allocator());
  const uint32_t set = node + mix_node16::kSet;
  EXPECT_EQ(rex::Load32(base(), node + mix_node16::kSetAddress), set);
  EXPECT_EQ(rex::Load32(base(), set + channel_set::kBufferCount), 16u);
  EXPECT_EQ(rex::Load32(base(), set + channel_set::kChannelCount), 0u);
  EXPECT_EQ(rex::Load32(base(), set + channel_set::kSampleCount), 128u);
  EXPECT_EQ(rex::LoadF32(base(), set + channel_set::kSingle76), 0.5f);
  for (uint32_t i = 0; i < 16; ++i) {
    // The buffers lie inside the node: the first at +128, the last at 128 + 512 * 15 = 7808.
    EXPECT_EQ(rex::Load32(base(), set + 4 * i), node + 128 + 512 * i);
    EXPECT_EQ(rex::Load8(base(), set + channel_set::kPresence + i), 0);
  }
  // With flag 0 the set loses its buffer count and addresses, but the block stays live and can
  // still be read.
  Call(addr::kSndBMixNode16Delete, {node, 0});
  EXPECT_EQ(rex::Load32(base(), set + channel_set::kBufferCount), 0u);
  EXPECT_EQ(rex::Load32(base(), set + 4 * 15), 0u);
  EXPECT_EQ(live_blocks().count(node), 1u);
  // The destructor has already run on this block, so the class word is laid again before the node
  // is released a second time.
  rex::Store32(base(), node, addr::kSndBMixNode16Class);
  Call(addr::kSndBMixNode16Release, {node});  // slot 2: delete with the memory
  ExpectNoLeaks();
  FailNthAllocation(1);
  Call(addr::kSndBMixNode16Create, {allocator(), 0});
  EXPECT_EQ(Result(), 0u);
  EXPECT_EQ(NoticeMessages(), std::vector<uint32_t>{addr::kMsgMixNode16NoMemory});
}

TEST_F(SourcesTest, GroupAttachesEveryChildToItsNodeAndGivesEachItsRecord) {
  // The 500 comes back in each child's record as whole blocks of 128 samples: 500 / 128 gives 3
  // and the remaining 116 are dropped.
  const uint32_t config = GroupConfig(3, 500);
  Call(be::kSndBSourceGroupCreate, {allocator(), 0x6060, config});
  const uint32_t group = uint32_t(Result());
  ASSERT_NE(group, 0u);
  const uint32_t node = rex::Load32(base(), group + source_group::kNode);
  EXPECT_EQ(rex::Load32(base(), node), addr::kSndBMixNode16Class);
  EXPECT_EQ(rex::Load32(base(), group + tree_object::kOwnerChain), node);  // what names the group lands on the node
  EXPECT_EQ(rex::Load32(base(), group + source_group::kCount), 3u);
  const uint32_t pairs = rex::Load32(base(), group + source_group::kPairs);
  ASSERT_EQ(records_.size(), 3u);
  for (uint32_t i = 0; i < 3; ++i) {
    // A pair takes eight bytes, the link first and the child after it, so child 2 has its link at
    // +16 and its address at +20.
    const uint32_t link = rex::Load32(base(), pairs + 8 * i), child = rex::Load32(base(), pairs + 8 * i + 4);
    EXPECT_NE(child, 0u);
    // The child owns its link, so the group's node can pull sound from the child through it.
    EXPECT_EQ(rex::Load32(base(), link + tree_link::kOwnerTop), child);
    EXPECT_EQ(rex::Load32(base(), child + tree_object::kOwnedHead), link);
    const std::vector<uint32_t>& r = records_[i];
    // Words 0 and 4 differ from child to child: the child's own word from the configuration, and
    // its index. The others compared here are the same for the whole group.
    EXPECT_EQ(r[0], 0x100 + i);
    EXPECT_EQ(r[1], 0xA0u);
    EXPECT_EQ(r[2], 0xA4u);
    EXPECT_EQ(r[3], std::bit_cast<uint32_t>(2.5f));
    EXPECT_EQ(r[4], i);
    EXPECT_EQ(r[6], 3u);  // 500 / 128
  }
  EXPECT_EQ(uint32_t(child_create_->calls()[0].r3), allocator());
  EXPECT_EQ(uint32_t(child_create_->calls()[0].r4), addr::kGroupChildName);
  ctx.r3 = group;
  rex::CallVirtual(ctx, base(), group, 2);  // destroy
  // Destroying the group releases its three children through the derived class's slot, once
  // apiece.
  EXPECT_EQ(release_child_->count(), 3u);
  ExpectNoLeaks();
}

TEST_F(SourcesTest, AFailingPartOfTheGroupUnwindsEverythingBuiltBefore) {
  struct Case {
    const char* name;
    uint32_t fail_allocation;  // 0: none
    uint32_t fail_child;
    // The part that failed reports first and the group that needed it after, so the order of the
    // messages matters.
    std::vector<uint32_t> messages;
    // A child counts as soon as it exists, even before its link does. Allocation 7 is the second
    // child's link, after group, node, array, child, link and child, so two children must be
    // released.
    uint32_t children_released;
  };
  // Allocations in order: group, node, pair array, then per child: the child and its link.
  const Case cases[] = {
      {"node", 2, 0, {addr::kMsgMixNode16NoMemory, addr::kMsgGroupNodeNoMemory}, 0},
      {"pair array", 3, 0, {addr::kMsgGroupPairsNoMemory}, 0},
      {"third child", 0, 3, {addr::kMsgGroupChildNoMemory}, 2},
      {"second link", 7, 0, {bm::kMsgListCreateNoMemory, addr::kMsgGroupLinkNoMemory}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearNotices();
    // The child creator keeps counting over the cases, so fail_child_ would hit the wrong child
    // without this reset.
    children_ = 0;
    fail_child_ = c.fail_child;
    const size_t released = release_child_->count();
    if (c.fail_allocation != 0) FailNthAllocation(c.fail_allocation);
    Call(be::kSndBSourceGroupCreate, {allocator(), 0x6060, GroupConfig(3, 0)});
    EXPECT_EQ(Result(), 0u);
    EXPECT_EQ(NoticeMessages(), c.messages);
    EXPECT_EQ(release_child_->count() - released, c.children_released);
    ExpectNoLeaks();
  }
  // Both failure switches are back at none, so the refusal below comes from the count alone.
  FailNthAllocation(0);
  fail_child_ = 0;
  // A count whose pair array would overflow 32 bits is refused before any array is asked for.
  ClearNotices();
  const uint32_t huge = GroupConfig(0, 0);
  // A pair takes eight bytes, and 0x20000001 * 8 = 0x100000008 would wrap to 8 in 32 bits, room
  // for a single pair. Just the count is patched, so no array of that length is needed here.
  LayWords(huge + source_group::kConfigCount, {0x20000001});
  Call(be::kSndBSourceGroupCreate, {allocator(), 0, huge});
  EXPECT_EQ(Result(), 0u);
  EXPECT_EQ(NoticeMessages(), std::vector<uint32_t>{addr::kMsgChildCountRange});
  ExpectNoLeaks();
}

// Follows one port from creation through two renders to its destruction.
TEST_F(SourcesTest, PortOwnsItsHolderAndRendersItsOutputBetweenTheStreamBrackets) {
  Call(addr::kSndBSourcePortCreate, {allocator(), 0x7070, PortConfig()});
  const uint32_t port = uint32_t(Result());
  ASSERT_NE(port, 0u);
  EXPECT_EQ(rex::Load32(base(), port), addr::kSndBSourcePortClass);
  const uint32_t holder = rex::Load32(base(), port + source_port::kHolder);
  EXPECT_EQ(rex::Load32(base(), holder), addr::kSndBSourceHolderClass);
  EXPECT_EQ(rex::Load32(base(), holder + source_holder::kName), addr::kHolderName);
  EXPECT_EQ(rex::LoadF32(base(), holder + source_holder::kValue), 0.75f);
  const uint32_t stream = rex::Load32(base(), holder + source_holder::kStream), output = rex::Load32(base(), holder + source_holder::kOutput);
  ASSERT_EQ(stream_create_->count(), 1u);
  const auto& s = stream_create_->calls()[0];
  // The last three arguments come from the manager's entry 0: its word at +12, the address of its
  // part at +28, and its word at +72.
  EXPECT_EQ((std::vector<uint64_t>{s.r3, s.r4, s.r5, s.r6, s.r7, s.r8, s.r9}),
            (std::vector<uint64_t>{allocator(), holder, 0xAAAA, 0xBBBB, 0xC0C0, entry_ + 28, 0xE0E0}));
  const auto& o = output_create_->calls()[0];
  EXPECT_EQ((std::vector<uint64_t>{o.r3, o.r4, o.r5, o.r6}),
            (std::vector<uint64_t>{allocator(), addr::kHolderOutputName, 0xAAAA, 0}));  // capacity, user word
  const uint32_t link = rex::Load32(base(), port + source_port::kLink);
  // The port receives the link and the output node owns it, so rendering the port pulls from the
  // output node.
  EXPECT_EQ(rex::Load32(base(), port + tree_object::kReceivedHead), link);
  EXPECT_EQ(rex::Load32(base(), link + tree_link::kOwnerTop), output);

  const uint32_t out = Alloc(channel_set::kSize);
  ctx.r3 = port;
  rex::CallVirtual(ctx, base(), port, source_port::kSlotProcess, {out});
  // The stream object is entered first, then stepped, and the output is rendered before leaving
  // it, so step and render share one bracket.
  EXPECT_EQ(order_, (std::vector<std::string>{"enter", "step", "render", "leave"}));
  EXPECT_EQ(uint32_t(step_->calls()[0].r3), stream);
  EXPECT_EQ(uint32_t(output_process_->calls()[0].r3), output);
  EXPECT_EQ(uint32_t(output_process_->calls()[0].r4), out);

  // Without the link the port renders nothing but still brackets and steps the stream object.
  Call(addr::kSndBTreeDetach, {output, port, link});
  // With its link word at zero the port takes the path without an output, and its destroy no
  // longer finds a link to detach.
  rex::Store32(base(), port + source_port::kLink, 0);
  order_.clear();
  ctx.r3 = port;
  rex::CallVirtual(ctx, base(), port, source_port::kSlotProcess, {out});
  EXPECT_EQ(order_, (std::vector<std::string>{"enter", "step", "leave"}));
  ctx.r3 = port;
  rex::CallVirtual(ctx, base(), port, 2);  // destroy
  // The stream object and the output node are blocks of the kit too, so this also proves that
  // destroying the port releases its holder with everything in it.
  ExpectNoLeaks();
}

TEST_F(SourcesTest, AFailingPartOfThePortUnwindsItAndTheHolder) {
  struct Case {
    uint32_t allocation;  // port, holder, stream object, output node, link
    std::vector<uint32_t> messages;  // the stream object's and output node's creators report for themselves
  };
  // The number picks the part that fails. The fakes for the stream object and the output node
  // report nothing, so rounds 3 and 4 show the port's message alone. In round 5 the holder is
  // already complete and has to be torn down again.
  const Case cases[] = {{1, {addr::kMsgSourcePortNoMemory}},
                        {2, {addr::kMsgSourceHolderNoMemory, addr::kMsgPortHolderNoMemory}},
                        {3, {addr::kMsgPortHolderNoMemory}},
                        {4, {addr::kMsgPortHolderNoMemory}},
                        {5, {bm::kMsgListCreateNoMemory, addr::kMsgPortLinkNoMemory}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.allocation);
    ClearNotices();
    FailNthAllocation(c.allocation);
    Call(addr::kSndBSourcePortCreate, {allocator(), 0, PortConfig()});
    EXPECT_EQ(Result(), 0u);
    EXPECT_EQ(NoticeMessages(), c.messages);
    ExpectNoLeaks();
  }
}

// The engine part's builders over a configuration record: per-child words from the records or the
// engine's default, one port below two children, a group with {b, c} pairs (or {0, 5}) otherwise.
class BuildersTest : public SourcesTest {
 protected:
  // Runs the base set-up first for the allocator and the manager, then swaps the group and port
  // creators for recorders. From here on no real group or port is made.
  void SetUp() override {
    SourcesTest::SetUp();
    engine_ = Alloc(engine::kSize);
    std::memset(rex::HostPtr(base(), engine_), 0, engine::kSize);
    core_ = Alloc(184);
    // The manager is found through the core, and the builders hand it on in the port's and the
    // group's record.
    LayWords(core_ + engine::kCoreEntries, {manager_});
    config_ = Alloc(engine::kConfigSize);
    // 0xD0D0 is the engine's default word for a child without a record. 0x5151 goes to the core,
    // the port and the group alike.
    LayWords(engine_ + engine::kAllocator, {allocator(), core_, 0, 0, 0xD0D0, 0x5151});
    rex::StoreF32(base(), engine_ + engine::kConfigValue, 1.5f);
    LayWords(engine_ + engine::kConfig, {config_});
    core_create_ = &FakeAt(be::kSndBEngineCoreCreate).Does([this](PPCContext& ctx, uint8_t* base) {
      words_.clear();
      // Copied during the call, because the builder frees its array once the core is made.
      for (uint32_t i = 0; i < uint32_t(ctx.r7); ++i) words_.push_back(rex::Load32(base, uint32_t(ctx.r6) + 4 * i));
      ctx.r3 = core_;
    });
    group_create_ = &FakeAt(be::kSndBSourceGroupCreate).Does([this](PPCContext& ctx, uint8_t* base) {
      const uint32_t r = uint32_t(ctx.r5);
      group_record_.clear();
      // In the group's record, word 4 is the count, word 5 the address of the child words and word
      // 6 that of the pairs. Both arrays are read here, since they are gone when the builder
      // returns.
      for (uint32_t w = 0; w < source_group::kConfigSize; w += 4) group_record_.push_back(rex::Load32(base, r + w));
      words_.clear();
      pairs_.clear();
      for (uint32_t i = 0; i < group_record_[4]; ++i) {
        words_.push_back(rex::Load32(base, group_record_[5] + 4 * i));
        pairs_.push_back(rex::Load32(base, group_record_[6] + 8 * i));
        pairs_.push_back(rex::Load32(base, group_record_[6] + 8 * i + 4));
      }
      // Just a mark to recognise in the result. It is not the address of an object, and the port's
      // 0x7000 works the same way.
      ctx.r3 = 0x6000;
    });
    port_create_ = &FakeAt(addr::kSndBSourcePortCreate).Does([this](PPCContext& ctx, uint8_t* base) {
      port_record_.clear();
      for (uint32_t w = 0; w < source_port::kConfigSize; w += 4) port_record_.push_back(rex::Load32(base, uint32_t(ctx.r5) + w));
      ctx.r3 = 0x7000;
    });
  }
  // Writes the number of children and, if asked, a record of three words per child: 0x10 + i, 0x20
  // + i and 0x30 + i. Without records their address stays 0, which makes the builders fall back on
  // defaults.
  void Configure(uint32_t count, bool with_records) {
    uint32_t records = 0;
    if (with_records) {
      records = Alloc(engine::kChildRecordSize * count + 4);
      for (uint32_t i = 0; i < count; ++i) LayWords(records + engine::kChildRecordSize * i, {0x10 + i, 0x20 + i, 0x30 + i});
    }
    // 0x2424 follows the records' address and comes back as word 3 of the group's record.
    LayWords(config_ + engine::kConfigCount, {count, records, 0x2424});
  }
  uint32_t engine_ = 0, core_ = 0, config_ = 0;
  std::vector<uint32_t> words_, pairs_, group_record_, port_record_;
  rex::testing::Fake *core_create_ = nullptr, *group_create_ = nullptr, *port_create_ = nullptr;
};

TEST_F(BuildersTest, CoreGetsOneWordPerChild) {
  for (const bool with_records : {false, true}) {
    Configure(3, with_records);
    Call(addr::kSndBEngineCreateCore, {engine_});
    EXPECT_EQ(Result(), core_);
    // With records the core gets the first word of each. Without them the engine's default is
    // repeated once per child.
    EXPECT_EQ(words_, with_records ? (std::vector<uint32_t>{0x10, 0x11, 0x12}) : (std::vector<uint32_t>{0xD0D0, 0xD0D0, 0xD0D0}));
    const auto& c = core_create_->calls().back();
    EXPECT_EQ((std::vector<uint64_t>{c.r3, c.r4, c.r5, c.r7}), (std::vector<uint64_t>{allocator(), addr::kCoreName, 0x5151, 3}));
    // The word array is temporary and must be gone when the builder returns.
    ExpectNoLeaks();
  }
  // The first allocation is that array. If it fails, the builder reports it and returns 0.
  FailNthAllocation(1);
  Call(addr::kSndBEngineCreateCore, {engine_});
  EXPECT_EQ(Result(), 0u);
  EXPECT_EQ(NoticeMessages(), std::vector<uint32_t>{addr::kMsgCoreWordsNoMemory});
}

TEST_F(BuildersTest, SourcesAreAPortBelowTwoChildrenAndAGroupFromTwo) {
  // Records are copied as integer words, so the float is compared by its bits.
  const uint32_t value = std::bit_cast<uint32_t>(1.5f);
  struct Case {
    uint32_t count;
    bool records;
    std::vector<uint32_t> port;  // the port's record, or empty for a group
    std::vector<uint32_t> words, pairs;
  };
  // No child and one child both give a port, and a single record replaces the default by its word
  // 0x10. From two children on a group is made. Without records each child gets the pair 0, 5, and
  // with them the second and third words of its record, as in 0x20, 0x30 for child 0.
  const Case cases[] = {
      {0, false, {0xD0D0, 0x5151, manager_, value}, {}, {}},
      {1, false, {0xD0D0, 0x5151, manager_, value}, {}, {}},
      {1, true, {0x10, 0x5151, manager_, value}, {}, {}},
      {2, false, {}, {0xD0D0, 0xD0D0}, {0, 5, 0, 5}},
      {3, true, {}, {0x10, 0x11, 0x12}, {0x20, 0x30, 0x21, 0x31, 0x22, 0x32}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + (c.records ? " with records" : ""));
    Configure(c.count, c.records);
    Call(addr::kSndBEngineCreateSources, {engine_});
    if (!c.port.empty()) {
      EXPECT_EQ(Result(), 0x7000u);
      EXPECT_EQ(port_record_, c.port);
      EXPECT_EQ(uint32_t(port_create_->calls().back().r4), addr::kSndBSourcePortTag);
      // A port leaves the group recorders untouched, so the checks below would read values of an
      // earlier case.
      continue;
    }
    EXPECT_EQ(Result(), 0x6000u);
    EXPECT_EQ(words_, c.words);
    EXPECT_EQ(pairs_, c.pairs);
    // Words 5 and 6 are the addresses of the temporary arrays and differ from run to run, so their
    // contents are compared above instead.
    EXPECT_EQ((std::vector<uint32_t>(group_record_.begin(), group_record_.begin() + 5)),
              (std::vector<uint32_t>{0x5151, manager_, value, 0x2424, c.count}));
    ExpectNoLeaks();  // both arrays freed after the group is made
  }
  // Either array missing: a report, nothing kept; a count too large for the arrays: a notice.
  for (const uint32_t n : {1u, 2u}) {
    ClearNotices();
    FailNthAllocation(n);
    // Two children are the least that lead to a group and so to the two arrays. When the second
    // one fails, the first must still be freed.
    Configure(2, false);
    Call(addr::kSndBEngineCreateSources, {engine_});
    EXPECT_EQ(Result(), 0u);
    EXPECT_EQ(NoticeMessages(), std::vector<uint32_t>{addr::kMsgSourcesNoMemory});
    ExpectNoLeaks();
  }
  FailNthAllocation(0);
  ClearNotices();
  // At four bytes a word, 0x40000000 children need 2^32 bytes, which wraps to 0 in 32 bits. Both
  // builders have to refuse the count before they size an array by it.
  LayWords(config_ + engine::kConfigCount, {0x40000000});
  Call(addr::kSndBEngineCreateSources, {engine_});
  EXPECT_EQ(Result(), 0u);
  EXPECT_EQ(NoticeMessages(), std::vector<uint32_t>{addr::kMsgChildCountRange});
  Call(addr::kSndBEngineCreateCore, {engine_});
  EXPECT_EQ(Result(), 0u);
  ExpectNoLeaks();
}

}  // namespace
}  // namespace game::sound_b_processing
