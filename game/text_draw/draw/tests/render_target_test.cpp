// Render targets: texture keys from the serial, framebuffers per mip level, failures and release.
#include "draw_test.h"
#include "game/bridges/addresses.h"

namespace game::text_draw::testing {
namespace {

// The fixture replaces the texture cache, the heap and the framebuffer calls with fakes, so a
// target can be checked from three sides: the calls in the log, its fields in memory and the heap
// blocks it still holds. SetUp constructs the target and drops what that logged, so each test
// starts from a constructed target that has no textures yet.
class RenderTargetTest : public DrawTest {
 protected:
  void SetUp() override {
    DrawTest::SetUp();
    FakeAt(gfx::kTexCacheAcquire).Does([this](PPCContext& c, uint8_t*) {
      // The key is recorded before the refusal is decided, so refused requests are in the list
      // too. The first texture is named 0x41, because its own key is already counted.
      keys_.push_back(uint32_t(c.r3));
      // A countdown: 1 refuses the next request, 2 lets one through and refuses the one after. At
      // 0 nothing is refused.
      if (refuse_texture_ > 0 && --refuse_texture_ == 0) {
        c.r3 = 0;
        return;
      }
      c.r3 = Texture(0x40 + uint32_t(keys_.size()), uint32_t(c.r5), uint32_t(c.r6), 0x9000);
    });
    FakeAt(top_level::addr::kHeapAlloc).Does([this](PPCContext& c, uint8_t*) {
      c.r3 = refuse_heap_ ? 0 : Alloc(uint32_t(c.r4));
      if (c.r3) heap_blocks_.insert(uint32_t(c.r3));
    });
    FakeAt(top_level::addr::kHeapFree).Does([this](PPCContext& c, uint8_t*) {
      EXPECT_EQ(uint32_t(c.r3), render_target::kHeap);
      // erase returns how many entries it removed, so a block freed twice or never handed out
      // gives 0 and fails here.
      EXPECT_EQ(heap_blocks_.erase(uint32_t(c.r4)), 1u);
    });
    FakeAt(gfx::kGlGenFramebuffers).Does([this](PPCContext& c, uint8_t* b) {
      log_.push_back(fmt::format("GlGenFramebuffers({:X})", uint32_t(c.r3)));
      // Numbering restarts at 0x100 on every call, so a name shows its mip level: 0x102 is level 2
      // of the newest set.
      for (uint32_t i = 0; i < uint32_t(c.r3); ++i) rex::Store32(b, uint32_t(c.r4) + 4 * i, 0x100 + i);
    });
    FakeAt(gfx::kGlCheckFramebufferStatus).Returns(0x8CD5);
    target_ = Alloc(render_target::kSize);
    Call(addr::kRenderTargetConstruct, {target_});
    TakeLog();
  }
  // The argument last is an index and not a count: 2 makes three framebuffers, for levels 0 to 2.
  // A format of 0 leaves that texture out. The result is cut to 32 bits before the sign is
  // applied, so 0xFFFFFFFF reads as -1.
  int32_t Create(int32_t last, uint32_t colour, uint32_t depth) {
    Call(addr::kRenderTargetCreate, {target_, 320, 240, uint32_t(last), colour, depth});
    return int32_t(uint32_t(Result()));
  }
  uint32_t Field(uint32_t f) { return rex::Load32(base(), target_ + f); }

  uint32_t target_ = 0;
  int refuse_texture_ = 0;
  bool refuse_heap_ = false;
  std::vector<uint32_t> keys_;
  std::set<uint32_t> heap_blocks_;
};

TEST_F(RenderTargetTest, CreateAttachesEveryLevelAndDepthOnlyToTheFirst) {
  EXPECT_EQ(Create(2, 0x8814, 0x81A6), 0);
  // Colour is requested before depth, and each request takes the next serial on top of 0x22000000.
  EXPECT_EQ(keys_, (std::vector<uint32_t>{0x22000000, 0x22000001}));
  EXPECT_EQ(rex::Load32(base(), addr::kRenderTargetTextureSerial), 2u);
  EXPECT_EQ(TakeLog(),
            (std::vector<std::string>{
                "GlBindTexture(9000,41)", "GlTexParameteri(9000,2800,2600)", "GlTexParameteri(9000,2801,2600)",
                "GlBindTexture(9000,0)", "GlGenFramebuffers(3)",
                "GlBindFramebuffer(8D40,100)", "GlFramebufferTexture2D(8D40,8CE0,9000,41,0)",
                "GlFramebufferTexture2D(8D40,8D00,9000,42,0)", "GlBindFramebuffer(8D40,0)",
                "GlBindFramebuffer(8D40,101)", "GlFramebufferTexture2D(8D40,8CE0,9000,41,1)", "GlBindFramebuffer(8D40,0)",
                "GlBindFramebuffer(8D40,102)", "GlFramebufferTexture2D(8D40,8CE0,9000,41,2)",
                "GlBindFramebuffer(8D40,0)"}));
  // Another format keeps the cache's filtering; without colour every level gets texture 0, level 0.
  EXPECT_EQ(Create(1, 0, 0x1908), 0);
  const auto log = TakeLog();
  EXPECT_EQ(std::count(log.begin(), log.end(), "GlFramebufferTexture2D(8D40,8CE0,9000,0,0)"), 2);
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.find("2800") != l.npos; }), 0);
  EXPECT_EQ(keys_.back(), 0x22000002u);  // the serial keeps counting
}

TEST_F(RenderTargetTest, ASecondCreateReleasesTheFirstSet) {
  ASSERT_EQ(Create(0, 0x1908, 0x81A6), 0);
  // Read now, because the second Create overwrites both fields.
  const uint32_t colour = Field(render_target::kColorTexture), depth = Field(render_target::kDepthTexture);
  TakeLog();
  ASSERT_EQ(Create(0, 0x1908, 0), 0);
  const auto log = TakeLog();
  const std::vector<std::string> release(log.begin(), log.begin() + 3);
  EXPECT_EQ(release, (std::vector<std::string>{fmt::format("TexCacheRelease({:X})", depth),
                                               fmt::format("TexCacheRelease({:X})", colour),
                                               "GlDeleteFramebuffers(1)"}));
  // The block left is the second set's list of framebuffer names; the first set's list went back
  // to the heap.
  EXPECT_EQ(heap_blocks_.size(), 1u);
  Call(addr::kRenderTargetRelease, {target_});
  EXPECT_TRUE(heap_blocks_.empty());
  EXPECT_EQ(Field(render_target::kColorTexture), 0u);
  EXPECT_EQ(Field(render_target::kFramebuffers), 0u);
}

TEST_F(RenderTargetTest, FailuresLeaveNothingBindable) {
  // A negative last index is refused before any texture is requested or any call is made.
  EXPECT_EQ(Create(-1, 0x1908, 0), -1);
  EXPECT_TRUE(keys_.empty());
  EXPECT_TRUE(TakeLog().empty());
  struct Case {
    const char* what;
    int refuse_texture;
    bool refuse_heap;
  };
  for (const Case& c : {Case{"colour texture", 1, false}, Case{"depth texture", 2, false}, Case{"names", 0, true}}) {
    // A working set comes first, so the failing Create has something old to drop. It also proves
    // that the target can be used again after the previous case failed.
    ASSERT_EQ(Create(1, 0x1908, 0x81A6), 0);
    refuse_texture_ = c.refuse_texture;
    refuse_heap_ = c.refuse_heap;
    EXPECT_EQ(Create(1, 0x1908, 0x81A6), -1) << c.what;
    refuse_texture_ = 0;
    refuse_heap_ = false;
    TakeLog();
    // Index 0 was valid before the failure, so a -1 here shows that the old framebuffers are gone
    // as well.
    Call(addr::kRenderTargetBind, {target_, 0});
    EXPECT_EQ(int32_t(uint32_t(Result())), -1) << c.what;
    Call(addr::kRenderTargetOptions, {target_, 1, 2, 0, 3});
    EXPECT_TRUE(TakeLog().empty()) << c.what;
  }
  Call(addr::kRenderTargetRelease, {target_});
  EXPECT_TRUE(heap_blocks_.empty());
}

TEST_F(RenderTargetTest, BindRefusesIndicesPastTheLastFramebuffer) {
  ASSERT_EQ(Create(1, 0x1908, 0), 0);
  TakeLog();
  // With last = 1 the valid indices are 0 and 1, so 2 is the first one past the end.
  Call(addr::kRenderTargetBind, {target_, 2});
  EXPECT_EQ(int32_t(uint32_t(Result())), -1);
  Call(addr::kRenderTargetBind, {target_, uint32_t(-1)});
  EXPECT_EQ(int32_t(uint32_t(Result())), -1);
  EXPECT_TRUE(TakeLog().empty());
  Call(addr::kRenderTargetBind, {target_, 1});
  EXPECT_EQ(Result(), 0u);
  // The framebuffer index is the fourth argument: index 1 becomes name 101 in the log, and the
  // values 1, 2 and 3 follow it.
  Call(addr::kRenderTargetOptions, {target_, 1, 2, 1, 3});
  Call(addr::kRenderTargetUnbind, {target_});
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"GlBindFramebuffer(8D40,101)", "GlFramebufferOptions(101,1,2,3)",
                                                 "GlBindFramebuffer(8D40,0)"}));
}

// The exit-time destructor takes no argument: it works on the draw target's member, and gives back
// what that member holds.
TEST_F(RenderTargetTest, TheStaticDestructorReleasesTheDrawTargetsMember) {
  const uint32_t member = bridges::addr::kDrawTargetRenderTarget;
  const uint32_t saved = target_;
  // Create and Field work on target_, so pointing it at the member lets the helpers serve this
  // test too.
  target_ = member;
  Call(addr::kRenderTargetConstruct, {member});
  ASSERT_EQ(Create(0, 0x1908, 0x81A6), 0);
  // Spoils the first word, so the check below passes only if the destructor writes the vtable
  // address back.
  rex::Store32(base(), member, 0xDEAD);
  TakeLog();
  Call(addr::kRenderTargetDestroyStatic, {saved});  // a stray r3 is not what it destroys
  EXPECT_EQ(Field(0), addr::kRenderTargetVtable);
  EXPECT_EQ(Field(render_target::kColorTexture), 0u);
  EXPECT_EQ(Field(render_target::kDepthTexture), 0u);
  EXPECT_EQ(Field(render_target::kFramebuffers), 0u);
  EXPECT_TRUE(heap_blocks_.empty());
  EXPECT_EQ(int32_t(Field(render_target::kFramebufferLast)), -1);
}

}  // namespace
}  // namespace game::text_draw::testing
