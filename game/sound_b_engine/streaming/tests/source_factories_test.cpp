// The two source factories: construction from the configuration record, set-up failure and memory
// failure, the held word and the owner's source list.
#include "game/audio_b_base/addresses.h"
#include "streaming_test.h"

namespace game::sound_b_engine {
namespace {

// Stands in the delete slot of both class tables, so a factory that gives up on a source ends in
// the counting fake set up below.
constexpr uint32_t kDeleteHook = kTestWindow + 0x200;

// Fixture that runs the real factories against fakes of what they call: set-up, the held-word
// setter, the list append and the file player's constructor. The two ok flags choose which step
// fails, and the fakes record how far creation got.
class SourceFactoryTest : public StreamingTest {
 protected:
  void SetUp() override {
    StreamingTest::SetUp();
    owner_ = Alloc(256);
    rex::Store32(base(), owner_ + source::kOwnerAllocator, allocator());
    // A marker, not a real list: the append is faked, so the value just has to arrive there as its
    // first argument.
    rex::Store32(base(), owner_ + source::kOwnerList, 0xD1D1D1D0);
    record_ = Alloc(48);
    rex::Store32(base(), record_, owner_);
    // Each word carries its own index, so a word found in the source tells which record word it
    // came from. Words 4 and 6, at offsets 16 and 24, get different markers that would stand out
    // if they were copied.
    for (uint32_t w = 1; w < 12; ++w) rex::Store32(base(), record_ + 4 * w, 0xA0000000 + w);
    rex::Store32(base(), record_ + 16, 0xBAD00004);
    rex::Store32(base(), record_ + 24, 0xBAD00006);
    setup_ = &FakeAt(bp::kSndBPlayerSetup).Does([this](PPCContext& c, uint8_t* b) {
      EXPECT_EQ(uint32_t(c.r4), record_);
      // The set-up gives the source its voice (the attached object).
      if (setup_ok_) rex::Store32(b, uint32_t(c.r3) + source::kAttached, 0x7A7A0000);
      c.r3 = setup_ok_ ? 1 : 0;
    });
    held_ = &FakeAt(bp::kSndBVoiceSetWord190);
    append_ = &FakeAt(bp::kSndBListAppendInner);
    // Releases the object with size_, so a test that reaches this for kind one must first set
    // size_ to that kind's size.
    FakeAt(kDeleteHook).Does([this](PPCContext& c, uint8_t* b) {
      EXPECT_EQ(uint32_t(c.r4), 1u);
      ++deletes_;
      rex::CallGuest(c, b, ::game::audio_b_base::addr::kSndBDelete, {c.r3, size_});
      c.r3 = 0;
    });
    LayClass(bp::kSndBMemoryPlayerClass, {{source::kSlotDelete, kDeleteHook}});
    LayClass(bp::kSndBFilePlayerClass, {{source::kSlotDelete, kDeleteHook}});
    // Leaving r3 alone returns the object itself, which means success; zero means the constructor
    // failed.
    FakeAt(bp::kSndBFilePlayerConstruct).Does([this](PPCContext& c, uint8_t* b) {
      EXPECT_EQ(uint32_t(c.r4), record_);
      rex::Store32(b, uint32_t(c.r3), bp::kSndBFilePlayerClass);
      if (!construct_ok_) c.r3 = 0;
    });
  }

  uint32_t owner_ = 0, record_ = 0, deletes_ = 0;
  uint64_t size_ = source::kKind0Size;
  bool setup_ok_ = true, construct_ok_ = true;
  rex::testing::Fake *setup_ = nullptr, *held_ = nullptr, *append_ = nullptr;
};

TEST_F(SourceFactoryTest, KindZeroTakesItsWordsFromTheRecordAndJoinsTheOwnersList) {
  const uint32_t s = uint32_t(CallR(addr::kSndBCreateSourceKind0, {record_}));
  ASSERT_NE(s, 0u);
  std::vector<uint32_t> words;
  for (uint32_t i = 0; i < source::kKind0Size / 4; ++i) words.push_back(Word(s + 4 * i));
  const uint32_t r = 0xA0000000;
  // Record words 1 to 3 land in words 5 to 7, and 5, 7, 8 and 9 fill the last four. Word 11 is the
  // voice stored by the faked set-up, and the zeros show that the rest was cleared.
  EXPECT_EQ(words, (std::vector<uint32_t>{bp::kSndBMemoryPlayerClass, 0, 0, 0, owner_, r + 1, r + 2, r + 3, 0, 0, 0, 0x7A7A0000,
                                          0, 0, r + 5, r + 7, r + 8, r + 9}));
  EXPECT_EQ(held_->Args(), (std::vector<std::pair<uint32_t, uint32_t>>{{0x7A7A0000, 0}}));
  EXPECT_EQ(append_->Args(), (std::vector<std::pair<uint32_t, uint32_t>>{{0xD1D1D1D0, s}}));
  EXPECT_EQ(Word(s + source::kKind0Size), allocator());  // the allocator kept behind the object
}

TEST_F(SourceFactoryTest, AFailedSetUpOrAllocationLeavesTheListAlone) {
  setup_ok_ = false;
  for (uint32_t create : {addr::kSndBCreateSourceKind0, addr::kSndBCreateSourceKind1}) {
    size_ = create == addr::kSndBCreateSourceKind0 ? source::kKind0Size : source::kKind1Size;
    EXPECT_EQ(CallR(create, {record_}), 0u);
  }
  // One delete for each kind: the factory itself must dispose of a source whose set-up failed.
  EXPECT_EQ(deletes_, 2u);
  EXPECT_EQ(append_->count(), 0u);
  EXPECT_EQ(held_->count(), 0u);
  EXPECT_TRUE(notices().empty());  // the set-up reports its own errors
  ExpectNoLeaks();

  setup_ok_ = true;
  const std::pair<uint32_t, uint32_t> kinds[] = {{addr::kSndBCreateSourceKind0, addr::kMsgSourceKind0NoMemory},
                                                 {addr::kSndBCreateSourceKind1, addr::kMsgSourceKind1NoMemory}};
  for (const auto& [create, message] : kinds) {
    ClearNotices();
    // The source's own memory is the first allocation, so failing it ends creation before anything
    // exists to delete.
    FailNthAllocation(1);
    EXPECT_EQ(CallR(create, {record_}), 0u);
    ASSERT_EQ(notices().size(), 1u);
    EXPECT_EQ(notices()[0].message, message);
    EXPECT_EQ(int32_t(notices()[0].words[0]), -3);
  }
  construct_ok_ = false;
  // Set-up has already run in the first part, so the count is compared with this value, not with
  // zero. It must not rise, because a failed constructor ends creation before set-up.
  const size_t setups = setup_->count();
  EXPECT_EQ(CallR(addr::kSndBCreateSourceKind1, {record_}), 0u);
  EXPECT_EQ(setup_->count(), setups);
  EXPECT_EQ(append_->count(), 0u);
  ExpectNoLeaks();
}

TEST_F(SourceFactoryTest, KindOneIsBuiltByItsConstructorAndClearsTheHeldWordToo) {
  const uint32_t s = uint32_t(CallR(addr::kSndBCreateSourceKind1, {record_}));
  ASSERT_NE(s, 0u);
  EXPECT_EQ(Word(s), bp::kSndBFilePlayerClass);
  EXPECT_EQ(Word(s + source::kKind1Size), allocator());
  EXPECT_EQ(held_->Args(), (std::vector<std::pair<uint32_t, uint32_t>>{{0x7A7A0000, 0}}));
  EXPECT_EQ(append_->Args(), (std::vector<std::pair<uint32_t, uint32_t>>{{0xD1D1D1D0, s}}));
}

}  // namespace
}  // namespace game::sound_b_engine
