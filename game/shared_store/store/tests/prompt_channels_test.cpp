/*
 * Runs the prompt and the channel set as registered objects through registry updates and draw
 * passes, with drawing, text and channel operations replaced by fakes. The fakes check the
 * arguments of a draw when it happens, while the tests count calls to decide what was shown in a
 * frame. An object is added, started by a first frame, driven by posts or further frames, and
 * finally asked to end. That order matters, because a prompt that has just been registered is
 * hidden until a mode is posted.
 */
#include "game/assets/addresses.h"
#include "game/assets/id_object_layout.h"
#include "game/graphics/addresses.h"
#include "game/graphics/text_layout.h"
#include "game/shared_store/frame_layout.h"
#include "game/text_draw/addresses.h"
#include "game/top_level/addresses.h"
#include "game/top_level/registry_layout.h"
#include "guest/startup.h"
#include "shared_store_fixture.h"

namespace game::shared_store::testing {
namespace {

// The draw fake below reads the descriptor through image_desc, so these offsets have to agree with
// the layout of the 3D descriptor.
static_assert(image_desc::kKey == assets::id_desc_3d::kKey);
static_assert(image_desc::kDrawFlags == assets::id_desc_3d::kDrawFlags);
static_assert(image_desc::kPosition == assets::id_desc_3d::kFloats);
static_assert(image_desc::kSpace == assets::id_desc_3d::kSpace);
static_assert(image_desc::kSize == assets::id_desc_3d::kSize);

// The prompt and the channel set on the real registry, built by their initialisers.
class RegistryObjectsTest : public SharedStoreTest {
 protected:
  // The fakes are installed before the initialisers run, so that calls made during initialisation
  // are recorded too.
  void SetUp() override {
    SharedStoreTest::SetUp();
    at_exit_ = &FakeAt(guest::kRegisterAtExit);
    FakeAt(tl::kFrameClockStepCount).Returns(1);
    // Writing the kind into the reference's first word lets the text check recognise it later: the
    // word must then be 2.
    FakeAt(gfx::kFontRefInitKind).Does([this](PPCContext& c, uint8_t* b) {
      font_ref_ = uint32_t(c.r3);
      rex::Store32(b, font_ref_, uint32_t(c.r4));
    });
    // The layer starts at 6 but the text check expects 27, so the prompt has to set its own layer
    // after this call. The space stays at 13.
    FakeAt(gfx::kTextDrawRecordInit).Does([](PPCContext& c, uint8_t* b) {
      const uint32_t r = uint32_t(c.r3);
      rex::FillGuest(b, r, 0, graphics::text_record::kSize);
      rex::Store32(b, r + graphics::text_record::kLayer, 6);
      rex::Store32(b, r + graphics::text_record::kSpace, 13);
    });
    // Space 12 to 13: a shift that shows the conversion was made, in the right direction.
    FakeAt(gfx::kCoordSpaceMapPoint).Does([](PPCContext& c, uint8_t* b) {
      EXPECT_EQ(uint32_t(c.r4), 13u);
      EXPECT_EQ(uint32_t(c.r6), 12u);
      rex::StoreF32(b, uint32_t(c.r3), rex::LoadF32(b, uint32_t(c.r5)) + 1000.0f);
      rex::StoreF32(b, uint32_t(c.r3) + 4, rex::LoadF32(b, uint32_t(c.r5) + 4) + 2000.0f);
    });
    // Expects the pen where the mapping fake puts it: 1320 and 2400 come from the point 320, 400
    // with 1000 and 2000 added. Pen and line start must both carry the converted values.
    texts_ = &FakeAt(gfx::kTextPrintfFlags).Does([this](PPCContext& c, uint8_t* b) {
      const uint32_t r = uint32_t(c.r3);
      EXPECT_EQ(rex::LoadString(b, uint32_t(c.r5)), "%s");
      EXPECT_EQ(rex::LoadString(b, uint32_t(c.r6)), "PRESS START");
      EXPECT_EQ(uint32_t(c.r4), 8u);
      EXPECT_EQ(rex::Load32(b, r + graphics::text_record::kLayer), 27u);
      EXPECT_EQ(rex::Load32(b, r + graphics::text_record::kSpace), 13u);
      // The record holds the reference itself (the text output reads its fields), bound to font 2.
      EXPECT_EQ(rex::Load32(b, r + graphics::text_record::kFontRef), font_ref_);
      EXPECT_EQ(rex::Load32(b, font_ref_), 2u);
      EXPECT_EQ(rex::LoadF32(b, r + graphics::text_record::kPenX), 1320.0f);
      EXPECT_EQ(rex::LoadF32(b, r + graphics::text_record::kPenY), 2400.0f);
      EXPECT_EQ(rex::LoadF32(b, r + graphics::text_record::kLineStartX), 1320.0f);
      EXPECT_EQ(rex::LoadF32(b, r + graphics::text_record::kLineStartY), 2400.0f);
    });
    // Unlike the text, the image keeps its position without the added 1000 and 2000, and names
    // space 13 in its descriptor.
    images_ = &FakeAt(text_draw::addr::kDrawQueueAddDesc).Does([](PPCContext& c, uint8_t* b) {
      const uint32_t d = uint32_t(c.r3);
      EXPECT_EQ(rex::Load32(b, d + image_desc::kKey), 0x4000Cu);
      EXPECT_EQ(rex::Load32(b, d + image_desc::kDrawFlags), 0x400000u);
      EXPECT_EQ(rex::LoadF32(b, d + image_desc::kPosition), 260.0f);
      EXPECT_EQ(rex::LoadF32(b, d + image_desc::kPosition + 4), 400.0f);
      EXPECT_EQ(rex::Load32(b, d + image_desc::kSpace), 13u);
      EXPECT_EQ(uint32_t(c.r4), 27u);
      EXPECT_EQ(uint32_t(c.r5), 0u);
      EXPECT_EQ(uint32_t(c.r6), 0u);
    });
    operations_ = &FakeAt(addr::kStubChannelOperation);
    Call(tl::kRegistryManagerAcquire);
    for (const uint32_t initialiser : {addr::kPromptInitialiser, addr::kChannelSetInitialiser, addr::kLightSetInitialiser}) {
      // The slot constants count from 1, so 1 is taken off before scaling by the 4-byte table
      // entry: slot 3 would lie 8 bytes after the first.
      const uint32_t slot = rex::Load32(base(), guest::kObjectInitialisersFirst + 4 * (initialiser == addr::kPromptInitialiser
                                                                                              ? addr::kPromptInitialiserSlot - 1
                                                                                          : initialiser == addr::kChannelSetInitialiser
                                                                                              ? addr::kChannelSetInitialiserSlot - 1
                                                                                              : addr::kLightSetInitialiserSlot - 1));
      EXPECT_EQ(slot, initialiser) << "the image's initialiser table names it";
      Call(initialiser);
    }
  }
  // One whole frame: the update comes first, so both draw passes see the state it leaves.
  void Frame() {
    Call(tl::kRegistryUpdateAll);
    Call(tl::kRegistryDrawPassA);
    Call(tl::kRegistryDrawPassB);
  }
  bool Registered(uint32_t object) {
    Call(tl::kRegistryContains, {object});
    return Result() != 0;
  }
  // Read as signed, because the countdown goes down to -1.
  int32_t Countdown() { return int32_t(rex::Load32(base(), addr::kPromptBlinkState)); }
  uint32_t Prompt() { return rex::Load32(base(), addr::kPromptPointer); }

  rex::testing::Fake *at_exit_ = nullptr, *texts_ = nullptr, *images_ = nullptr, *operations_ = nullptr;
  uint32_t font_ref_ = 0;
};

TEST_F(RegistryObjectsTest, ThePromptBlinksTwentyFramesInThirtyOne) {
  EXPECT_EQ(Prompt(), addr::kPrompt);
  // The prompt's initialiser is the first that SetUp runs, so entry 0 belongs to it.
  EXPECT_EQ(at_exit_->Args()[0].first, addr::kPromptExit);
  Call(tl::kRegistryAddChild, {Prompt(), addr::kPromptName});
  Frame();  // the start step
  ASSERT_TRUE(Registered(Prompt()));
  Call(addr::kPendingValuePost, {Prompt(), 1});
  // Entry f of both lists describes the same frame. Entry 0 is the start frame, which comes before
  // any drawing is counted and is therefore entered as not shown.
  std::vector<int32_t> countdowns = {Countdown()};  // after the start frame
  std::vector<bool> shown = {false};
  // 70 frames cover two full cycles of 31 with room for the lead-in, so each entry of one cycle
  // can be compared with its counterpart in the next.
  for (int f = 0; f < 70; ++f) {
    const size_t drawn = texts_->count();
    Frame();
    countdowns.push_back(Countdown());
    // A frame counts as shown when the text fake was called at least once during it.
    shown.push_back(texts_->count() > drawn);
  }
  // The first update after the start changes only the phase.
  size_t k = 0;
  while (k < countdowns.size() && countdowns[k] == 30) ++k;
  // The leading 30s belong to the start and not to the repeating cycle, so k skips them. There is
  // one for the start frame and at most one more.
  ASSERT_GE(k, 1u);
  ASSERT_LE(k, 2u);
  for (size_t f = k; f + 31 < countdowns.size(); ++f) EXPECT_EQ(countdowns[f], countdowns[f + 31]) << f;
  int shown_in_cycle = 0;
  // Going down by one, the cycle has 29 to 10 as its 20 shown frames and 9 to -1 as its 11 hidden
  // ones, 31 together.
  for (size_t f = k; f < k + 31; ++f) {
    EXPECT_EQ(shown[f], countdowns[f] >= 10) << f;
    shown_in_cycle += shown[f] ? 1 : 0;
  }
  EXPECT_EQ(shown_in_cycle, 20);
  EXPECT_TRUE(shown[1]) << "visible from the first frame after the start";
  EXPECT_EQ(*std::min_element(countdowns.begin(), countdowns.end()), -1);
  EXPECT_EQ(images_->count(), 0u) << "mode 1 has no image";
}

TEST_F(RegistryObjectsTest, ModesAndTheEnableFlag) {
  Call(tl::kRegistryAddChild, {Prompt(), addr::kPromptName});
  Frame();
  struct Case {
    const char* name;
    int mode;  // -1: no post
    int flag;  // -1: none set after the post
    bool image, message;
  };
  // The rows share one prompt and must stay in this order: the last one posts nothing and shows
  // its image and message only because mode 3 is left from the row before. A post alone is enough
  // to show modes 1 and 3, so a row's flag is set after its post.
  const Case cases[] = {
      {"mode 0", 0, -1, false, false},       {"mode 1", 1, -1, false, true}, {"mode 2", 2, -1, false, false},
      {"mode 3", 3, -1, true, true},         {"mode 7", 7, -1, false, false},
      {"mode 3 hidden by the flag", 3, 0, false, false}, {"and shown again without a post", -1, 1, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.mode >= 0) Call(addr::kPendingValuePost, {Prompt(), uint32_t(c.mode)});
    if (c.flag >= 0) Call(addr::kPendingFlagSet, {Prompt(), uint32_t(c.flag)});
    // Only the draw passes follow, with no update between, so the countdown is still 20 when they
    // read it.
    rex::Store32(base(), addr::kPromptBlinkState, 20);  // a visible moment of the blink
    const size_t texts = texts_->count(), images = images_->count();
    Call(tl::kRegistryDrawPassA);
    Call(tl::kRegistryDrawPassB);
    EXPECT_EQ(images_->count() - images, c.image ? 1u : 0u);
    EXPECT_EQ(texts_->count() - texts, c.message ? 1u : 0u);
  }
  // Mode 3 draws its image while the message is hidden too.
  Call(addr::kPendingValuePost, {Prompt(), 3});
  // 5 is below the limit of 10, so the message is in the hidden part of its blink.
  rex::Store32(base(), addr::kPromptBlinkState, 5);
  const size_t texts = texts_->count(), images = images_->count();
  Call(tl::kRegistryDrawPassA);
  EXPECT_EQ(images_->count() - images, 1u);
  EXPECT_EQ(texts_->count() - texts, 0u);
  // A new registration starts hidden.
  Call(tl::kRegistryRequestEnd, {Prompt()});
  // The end is only requested, and the object leaves during a later frame. The limit of three
  // keeps a prompt that never leaves from looping for ever; the assertion after the loop then
  // fails.
  for (int f = 0; f < 3 && Registered(Prompt()); ++f) Frame();
  ASSERT_FALSE(Registered(Prompt()));
  Call(tl::kRegistryAddChild, {Prompt(), addr::kPromptName});
  Frame();
  EXPECT_EQ(rex::Load8(base(), Prompt() + prompt::kEnable), 0);
  EXPECT_EQ(rex::Load32(base(), Prompt() + prompt::kPostedMode), 0u);
}

TEST_F(RegistryObjectsTest, TheChannelSetRegistersRunsEmptyAndEnds) {
  Call(addr::kStubChannelSetRegister);
  Frame();
  ASSERT_TRUE(Registered(addr::kChannelSet));
  EXPECT_EQ(rex::Load32(base(), addr::kChannelSet + top_level::registry_object::kPriority), 4u);
  // 14 is seven visits for the start and seven for the update.
  EXPECT_GE(operations_->count(), 14u) << "its start and update visit the seven channels";
  const auto visited = operations_->calls();
  // The first seven calls must go through the records in order, 20 bytes apart: channel 2 is at
  // kChannels + 40.
  for (uint32_t k = 0; k < 7; ++k) EXPECT_EQ(visited[k].r3, addr::kChannelSet + channel_set::kChannels + 20 * k);
  for (int f = 0; f < 5; ++f) Frame();
  EXPECT_TRUE(Registered(addr::kChannelSet)) << "it never ends by itself";
  Call(addr::kStubChannelSetRequestEnd);
  for (int f = 0; f < 3 && Registered(addr::kChannelSet); ++f) Frame();
  EXPECT_FALSE(Registered(addr::kChannelSet));
  for (uint32_t k = 0; k < channel_set::kChannelCount * channel_set::kChannelSize; ++k) {
    ASSERT_EQ(rex::Load8(base(), addr::kChannelSet + channel_set::kChannels + k), 0) << "no channel record is written";
  }
}

TEST_F(RegistryObjectsTest, ChannelCallsCheckTheirRangeAndAnswerFixedResults) {
  struct Case {
    int32_t channel;
    uint32_t test;
  };
  // 0 and 6 are the ends of the valid range and 7 is the first number past it. The negative and
  // the very large number would get through a check of only one end.
  for (const Case c : {Case{0, 1}, Case{6, 1}, Case{7, 0}, Case{-1, 0}, Case{0x7FFFFFFF, 0}}) {
    SCOPED_TRACE(c.channel);
    // Widened with its sign, as a 32-bit signed argument is held in a 64-bit register: -1 becomes
    // all one bits.
    Call(addr::kStubChannelTest, {uint64_t(int64_t(c.channel)), 5});
    EXPECT_EQ(Result(), c.test);
    Call(addr::kStubChannelQuery, {uint64_t(int64_t(c.channel)), 5});
    EXPECT_EQ(Result(), 0u) << "even a valid channel answers 0";
    const size_t before = operations_->count();
    Call(addr::kStubChannelCall, {uint64_t(int64_t(c.channel)), 1, 2, 3});
    // The expected test answer doubles as the expected number of operations: one for a valid
    // channel, none otherwise.
    ASSERT_EQ(operations_->count() - before, c.test);
    if (c.test) {
      EXPECT_EQ(operations_->calls().back().r3, addr::kChannelSet + channel_set::kChannels + 20 * uint32_t(c.channel));
      // The channel is in r3 and 1, 2, 3 follow in r4 to r6, so a 3 in r6 shows that the last
      // argument is passed on in its place.
      EXPECT_EQ(operations_->calls().back().r6, 3u);
    }
  }
  const size_t before = operations_->count();
  Call(addr::kStubChannelCallAll);
  EXPECT_EQ(operations_->count() - before, 7u);
}

}  // namespace
}  // namespace game::shared_store::testing
