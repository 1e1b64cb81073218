// The offscreen draw target over a logging GL-style layer: one instance, the call sequences of setup,
// begin, end and present with the attribute stack balanced, the quad's texture coordinates, the
// release of its one render target, and the two start-up leftovers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/assets/addresses.h"
#include "game/bridges/addresses.h"
#include "game/bridges/pause_layout.h"
#include "game/core/addresses.h"
#include "game/graphics/addresses.h"
#include "game/graphics/texture_cache_layout.h"
#include "game/text_draw/addresses.h"
#include "game/text_draw/draw_layout.h"
#include "game/top_level/heap_addresses.h"
#include "guest/startup.h"
#include "rex/testing/guest_test.h"

namespace game::bridges {
namespace {

using Calls = std::vector<std::string>;

constexpr uint32_t kTarget = addr::kDrawTarget;
// Setup, release and the bind calls are all given this address rather than the target's own, so
// the log must tell the two apart.
constexpr uint32_t kElement = kTarget + draw_target::kElements;

// Fixture that puts a fake behind the routines the draw target calls. Each fake appends one line
// of text to calls_, so a test can compare a whole call sequence, order included, with a list of
// strings. The fakes for create, the array pointers and the draw also keep or supply data, because
// the code under test reads textures back and lays its arrays in guest memory.
class DrawTargetTest : public rex::testing::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // args is how many integer registers, counted from r3, are printed. It may be smaller than the
    // routine's real argument count, but must not exceed the four registers the logging body
    // collects.
    struct Logged {
      const char* name;
      uint32_t address;
      int args;
    };
    // Stack addresses are kept out of the log by a lower count: TexParameterv prints 2 of its 3
    // arguments, leaving off the border colour's address, and StrCopyBounded prints none. Ortho2D
    // shows 0 because its arguments travel in f1 to f4.
    const Logged logged[] = {
        {"Construct", td::kRenderTargetConstruct, 1},     {"Release", td::kRenderTargetRelease, 1},
        {"DestroyStatic", td::kRenderTargetDestroyStatic, 0}, {"Bind", td::kRenderTargetBind, 2},
        {"Unbind", td::kRenderTargetUnbind, 1},           {"ShadersOff", td::kShaderProgramsDisable, 0},
        {"AtExit", guest::kRegisterAtExit, 1},             {"Push", gfx::kGlPushAttrib, 1},
        {"Pop", gfx::kGlPopAttrib, 0},                      {"Viewport", gfx::kGlViewport, 4},
        {"MatrixMode", gfx::kGlMatrixMode, 1},              {"LoadIdentity", gfx::kGlLoadIdentity, 0},
        {"Ortho2D", gfx::kGlOrtho2D, 0},                    {"Enable", gfx::kGlEnable, 1},
        {"Disable", gfx::kGlDisable, 1},                    {"DepthMask", gfx::kGlDepthMask, 1},
        {"ActiveTexture", gfx::kGlActiveTexture, 1},        {"ClientActiveTexture", gfx::kGlClientActiveTexture, 1},
        {"BindTexture", gfx::kGlBindTexture, 2},            {"TexParameteri", gfx::kGlTexParameteri, 3},
        {"TexParameterv", gfx::kGlTexParameterv, 2},        {"EnableClientState", gfx::kGlEnableClientState, 1},
        {"DisableClientState", gfx::kGlDisableClientState, 1}, {"VertexPointer", gfx::kGlVertexPointer, 3},
        {"ColorPointer", gfx::kGlColorPointer, 3},          {"TexCoordPointer", gfx::kGlTexCoordPointer, 3},
        {"ApplyShaderState", gfx::kGlApplyShaderState, 0},  {"Empty", assets::addr::kEmptyDebugMessage, 1},
        {"StrCopyBounded", core::addr::kStrCopyBounded, 0}, {"Delete", top_level::addr::kOperatorDelete, 1},
    };
    for (const Logged& l : logged) {
      // The name and count are captured by value because the fake runs long after SetUp has
      // returned and the logged table is gone.
      FakeAt(l.address).Does([this, name = std::string(l.name), args = l.args](PPCContext& c, uint8_t*) {
        std::string line = name;
        const uint64_t regs[4] = {c.r3, c.r4, c.r5, c.r6};
        for (int i = 0; i < args; ++i) line += (i ? "," : "(") + Arg(uint32_t(regs[i]));
        if (args > 0) line += ")";
        calls_.push_back(line);
        // Push is matched by its prefix since its line carries the mask, as in "Push(0x800)"; Pop
        // has no arguments and is compared whole.
        if (line.rfind("Push", 0) == 0) ++depth_;
        if (line == "Pop") --depth_;
      });
    }
    // The render target holds texture-cache entries; the target reads their GL names 5 and 6.
    FakeAt(td::kRenderTargetCreate).Does([this](PPCContext& c, uint8_t* b) {
      // Six arguments are more than the table's logging body can print. The sizes are written in
      // decimal here, so 640 reads as 640 and not as 0x280.
      calls_.push_back("Create(" + Arg(uint32_t(c.r3)) + "," + std::to_string(c.r4) + "," + std::to_string(c.r5) + "," +
                       std::to_string(c.r6) + "," + Hex(uint32_t(c.r7)) + "," + Hex(uint32_t(c.r8)) + ")");
      // A zero entry is what TextureName turns into texture name 0, so the failing case needs no
      // other data.
      uint32_t entries[2] = {0, 0};
      if (textures_made_) {
        for (uint32_t k = 0; k < 2; ++k) {
          entries[k] = Alloc(graphics::texture_cache_entry::kSize);
          rex::Store32(b, entries[k] + graphics::texture_cache_entry::kName, 5 + k);
        }
      }
      // Both words are written on failure too. Otherwise a second setup of the same target would
      // still find the entries left by an earlier successful one.
      rex::Store32(b, uint32_t(c.r3) + text_draw::render_target::kColorTexture, entries[0]);
      rex::Store32(b, uint32_t(c.r3) + text_draw::render_target::kDepthTexture, entries[1]);
      // Setup does not read this result; it tells success from failure by the two texture words
      // alone.
      c.r3 = textures_made_ ? 0 : uint32_t(-1);
    });
    // The draw reads the client arrays the quad laid.
    FakeAt(gfx::kGlDrawArrays).Does([this](PPCContext& c, uint8_t* b) {
      calls_.push_back("DrawArrays(" + std::to_string(c.r3) + "," + std::to_string(c.r4) + "," + std::to_string(c.r5) + ")");
      // The arrays live in the quad's guest stack frame, which ends when the quad routine returns,
      // so the vertices have to be copied out during the draw call.
      const uint32_t coords = uint32_t(tex_coord_pointer_);
      for (uint32_t i = 0; i < 4; ++i) {
        // Strides follow the layout the quad writes: 12 bytes for x, y, z (z is not kept), 8 for
        // u, v, and 4 for a colour.
        quad_[i][0] = rex::LoadF32(b, positions_ + 12 * i);
        quad_[i][1] = rex::LoadF32(b, positions_ + 12 * i + 4);
        quad_[i][2] = rex::LoadF32(b, coords + 8 * i);
        quad_[i][3] = rex::LoadF32(b, coords + 8 * i + 4);
        colours_[i] = rex::Load32(b, colour_pointer_ + 4 * i);
      }
    });
    // The table already logs this address with the same text. This body also keeps r6, the array's
    // address, which the draw fake needs; the colour and texture coordinate pointers below work
    // the same way.
    FakeAt(gfx::kGlVertexPointer).Does([this](PPCContext& c, uint8_t*) {
      calls_.push_back("VertexPointer(" + std::to_string(c.r3) + "," + Hex(uint32_t(c.r4)) + "," + std::to_string(c.r5) + ")");
      positions_ = uint32_t(c.r6);
    });
    FakeAt(gfx::kGlColorPointer).Does([this](PPCContext& c, uint8_t*) {
      calls_.push_back("ColorPointer(" + std::to_string(c.r3) + "," + Hex(uint32_t(c.r4)) + "," + std::to_string(c.r5) + ")");
      colour_pointer_ = uint32_t(c.r6);
    });
    FakeAt(gfx::kGlTexCoordPointer).Does([this](PPCContext& c, uint8_t*) {
      calls_.push_back("TexCoordPointer(" + std::to_string(c.r3) + "," + Hex(uint32_t(c.r4)) + "," + std::to_string(c.r5) + ")");
      tex_coord_pointer_ = uint32_t(c.r6);
    });
  }
  static std::string Hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", v);
    return text;
  }
  // Names replace the two addresses so that expected strings stay readable. Other values turn to
  // hex from 0x100 up: 255 prints as "255", 360 as "0x168".
  static std::string Arg(uint32_t v) {
    if (v == kTarget) return "target";
    if (v == kElement) return "element";
    return v >= 0x100 ? Hex(v) : std::to_string(v);
  }
  // Signed, so that sizes and the last-element index can be compared with negative values.
  int32_t Word(uint32_t offset) { return int32_t(rex::Load32(base(), kTarget + offset)); }
  void SetWord(uint32_t offset, int32_t v) { rex::Store32(base(), kTarget + offset, uint32_t(v)); }
  // Hands over the log and leaves it empty, so each check sees only the calls made since the
  // previous Take.
  Calls Take() { return std::exchange(calls_, {}); }

  Calls calls_;
  // Set to false to make the create fake leave both texture words at 0.
  bool textures_made_ = true;
  // Pushes minus pops so far; 0 means every pushed attribute group was popped again.
  int depth_ = 0;
  uint32_t positions_ = 0, colour_pointer_ = 0, tex_coord_pointer_ = 0;
  // One row per vertex: x, y, u, v, as they stood at the latest draw.
  float quad_[4][4] = {};
  uint32_t colours_[4] = {};
};

TEST_F(DrawTargetTest, OneInstanceConstructedOnFirstUse) {
  // The guard's bit 0 decides whether construction happens, so the test clears it to make the next
  // call the first use.
  rex::Store32(base(), addr::kDrawTargetGuard, 0);
  Call(addr::kDrawTargetInstance);
  EXPECT_EQ(Result(), kTarget);
  EXPECT_EQ(Take(), (Calls{"Construct(element)", "AtExit(" + Hex(addr::kDrawTargetExitThunk) + ")"}));
  Call(addr::kDrawTargetInstance);
  EXPECT_EQ(Result(), kTarget);
  EXPECT_TRUE(Take().empty()) << "a second call constructs nothing";
  EXPECT_EQ(rex::Load32(base(), addr::kDrawTargetGuard) & 1, 1u);

  Call(addr::kDrawTargetExitThunk);
  // The target's own release comes first, while its render target still exists; the static
  // destructor follows.
  EXPECT_EQ(Take(), (Calls{"Release(element)", "DestroyStatic"}));
  EXPECT_EQ(addr::kDrawTargetRenderTarget, kElement) << "the static render target is the target's member";
}

TEST_F(DrawTargetTest, SetupStoresTheSizesAndMakesTheTextures) {
  // The first pair becomes the viewport used by present, the second the size that is drawn and
  // allocated.
  Call(addr::kDrawTargetSetup, {kTarget, 1280, 720, 640, 360});
  // Parameters act on the bound texture, so each one is bound before its border and wrap modes are
  // set: colour (5) first, then depth (6). The last bind leaves no texture bound.
  EXPECT_EQ(Take(), (Calls{"Create(element,640,360,0,0x8058,0x81A6)", "BindTexture(0x9000,5)",
                           "TexParameterv(0x9000,0x1004)", "TexParameteri(0x9000,0x2802,0x812F)",
                           "TexParameteri(0x9000,0x2803,0x812F)", "BindTexture(0x9000,6)", "TexParameterv(0x9000,0x1004)",
                           "TexParameteri(0x9000,0x2802,0x812F)", "TexParameteri(0x9000,0x2803,0x812F)",
                           "BindTexture(0x9000,0)"}));
  EXPECT_EQ(Word(draw_target::kLastElement), 0);
  EXPECT_EQ(Word(draw_target::kFirstWidth), 1280);
  EXPECT_EQ(Word(draw_target::kSecondHeight), 360);
  EXPECT_EQ(Word(draw_target::kTextureWidth), 640);
  EXPECT_EQ(Word(draw_target::kTextureHeight), 360);
  // The colour texture's name, since that is the one present shows.
  EXPECT_EQ(Word(draw_target::kTexture), 5);
  EXPECT_EQ(Word(draw_target::kViewportWidth), 1280);
  EXPECT_EQ(Word(draw_target::kViewportHeight), 720);

  // The drawing size: the second size when it is one, else the first, at least one pixel.
  struct Case {
    int32_t w1, h1, w2, h2, w, h;
  };
  // The second pair counts only as a whole: with 0 x 360 the width fails the test, so the result
  // is 1280 x 720 and not 1280 x 360. In the last case neither pair is usable, and 0 and -1 are
  // each raised to 1.
  const Case cases[] = {{1280, 720, 640, 360, 640, 360}, {1280, 720, 0, 360, 1280, 720}, {1280, 720, -4, -4, 1280, 720},
                        {0, -1, 0, 0, 1, 1}};
  for (const Case& c : cases) {
    Call(addr::kDrawTargetSetup, {kTarget, uint32_t(c.w1), uint32_t(c.h1), uint32_t(c.w2), uint32_t(c.h2)});
    EXPECT_EQ(Word(draw_target::kDrawWidth), c.w);
    EXPECT_EQ(Word(draw_target::kDrawHeight), c.h);
    EXPECT_EQ(Word(draw_target::kTextureWidth), c.w);
  }

  // A create that made no textures leaves texture 0 to show and sets no parameters on it.
  textures_made_ = false;
  // Drops the calls logged by the loop's setups, so the next comparison holds the failed setup
  // alone.
  Take();
  Call(addr::kDrawTargetSetup, {kTarget, 1280, 720, 640, 360});
  EXPECT_EQ(Take(), (Calls{"Create(element,640,360,0,0x8058,0x81A6)", "BindTexture(0x9000,0)"}));
  EXPECT_EQ(Word(draw_target::kTexture), 0);
}

TEST_F(DrawTargetTest, FrameSequenceKeepsTheAttributeStackBalanced) {
  Call(addr::kDrawTargetSetup, {kTarget, 1280, 720, 640, 360});
  Take();
  Call(addr::kDrawTargetBegin, {kTarget});
  // The viewport is saved before it is changed to the drawing size, 0x280 x 0x168, which is 640 x
  // 360.
  EXPECT_EQ(Take(), (Calls{"Push(0x800)", "Bind(element,0)", "Viewport(0,0,0x280,0x168)"}));
  Call(addr::kDrawTargetEnd, {kTarget});
  EXPECT_EQ(Take(), (Calls{"Pop", "Unbind(element)"}));
  Call(addr::kDrawTargetPresent, {kTarget});
  // Here the viewport is 0x500 x 0x2D0, the first size of 1280 x 720, so the 640 x 360 texture is
  // stretched over it. State changes sit between Push and Pop, and the client arrays, switched on
  // one by one, are switched off again in reverse order.
  EXPECT_EQ(Take(), (Calls{"ShadersOff", "Push(0x47900)", "MatrixMode(0x1701)", "LoadIdentity", "Ortho2D",
                           "MatrixMode(0x1700)", "LoadIdentity", "Disable(0xB71)", "Disable(0xBC0)", "Disable(0xBE2)",
                           "DepthMask(0)", "Disable(0xB44)", "Viewport(0,0,0x500,0x2D0)", "Empty(1)",
                           "ActiveTexture(0x84C0)", "Enable(0x9000)", "BindTexture(0x9000,5)",
                           "TexParameteri(0x9000,0x2800,0x2600)", "TexParameteri(0x9000,0x2801,0x2600)",
                           "EnableClientState(0x8074)", "VertexPointer(3,0x1406,12)", "EnableClientState(0x8076)",
                           "ColorPointer(4,0x1401,4)", "ClientActiveTexture(0x84C0)", "EnableClientState(0x8078)",
                           "TexCoordPointer(2,0x1406,8)", "ApplyShaderState", "DrawArrays(7,0,4)",
                           "DisableClientState(0x8078)", "DisableClientState(0x8076)", "DisableClientState(0x8074)",
                           "BindTexture(0x9000,0)", "Disable(0x9000)", "ShadersOff", "Pop"}));
  EXPECT_EQ(depth_, 0);
}

TEST_F(DrawTargetTest, QuadCoversTheViewportUprightOrTurnedOver) {
  Call(addr::kDrawTargetSetup, {kTarget, 1280, 720, 640, 360});
  for (uint32_t flag : {0u, 1u}) {
    SCOPED_TRACE(flag);
    Call(addr::kDrawTargetQuad, {kTarget, 5, flag});
    for (uint32_t i = 0; i < 4; ++i) {
      const float x = quad_[i][0], y = quad_[i][1];
      EXPECT_TRUE((x == 0.0f || x == 1.0f) && (y == 0.0f || y == 1.0f)) << "corner " << i;
      EXPECT_EQ(quad_[i][2], x) << "u follows x";
      // With the flag set, the corner at y = 0 takes v = 1 and the one at y = 1 takes v = 0; u is
      // the same either way.
      EXPECT_EQ(quad_[i][3], flag ? 1.0f - y : y) << "v follows y upright";
      EXPECT_EQ(colours_[i], 0xFFFFFFFFu);
    }
  }
  // A drawing size below the texture's shows only the drawn part.
  SetWord(draw_target::kTextureWidth, 1280);
  Call(addr::kDrawTargetQuad, {kTarget, 5, 0});
  float widest = 0.0f;
  for (auto& v : quad_) widest = std::max(widest, v[2]);
  // The drawing width is still 640 from the setup, so u at the right-hand corners is 640 / 1280 =
  // 0.5.
  EXPECT_EQ(widest, 0.5f);
}

TEST_F(DrawTargetTest, ReleaseNeverPassesTheOneRenderTarget) {
  struct Case {
    int32_t last;
    Calls calls;
    int32_t texture;
  };
  // An index of -1 returns early and leaves texture 5 in place; 0 and 3 both give exactly one
  // release and clear the texture word.
  const Case cases[] = {{-1, {}, 5}, {0, {"Release(element)"}, 0}, {3, {"Release(element)"}, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.last);
    SetWord(draw_target::kLastElement, c.last);
    // Written anew for each case, because a release in the case before has set it to 0.
    SetWord(draw_target::kTexture, 5);
    SetWord(draw_target::kFirstWidth, 1280);
    Call(addr::kDrawTargetRelease, {kTarget});
    EXPECT_EQ(Take(), c.calls);
    EXPECT_EQ(Word(draw_target::kTexture), c.texture);
    EXPECT_EQ(Word(draw_target::kFirstWidth), 1280) << "the fields after the render target are left alone";
  }
}

TEST_F(DrawTargetTest, StartupLeftovers) {
  auto& copy = FakeAt(core::addr::kStrCopyBounded);
  // A marker byte: the initialiser is passed this object's address, and the check below shows that
  // nothing is written there.
  rex::Store8(base(), addr::kStartupStringObject, 0x5A);
  Call(addr::kStartupStringTempInitialiser);
  ASSERT_EQ(copy.count(), 2u);
  for (const auto& call : copy.calls()) {
    EXPECT_EQ(uint32_t(call.r4), addr::kStartupStringText);
    EXPECT_EQ(uint32_t(call.r5), 16u);
  }
  // The copies go to stack offsets 0 and 16, each as long as the bound of 16, so they do not
  // overlap.
  EXPECT_NE(copy.calls()[0].r3, copy.calls()[1].r3) << "two buffers";
  EXPECT_EQ(rex::Load8(base(), addr::kStartupStringObject), 0x5A) << "the object is left untouched";

  const uint32_t object = Alloc(8);
  // With bit 0 of the flags clear, the destructor stores the vtable and returns the object without
  // freeing it.
  Call(addr::kStartupClassDestroy, {object, 0});
  EXPECT_EQ(Result(), object);
  EXPECT_EQ(rex::Load32(base(), object), addr::kStartupClassVtable);
  EXPECT_TRUE(Take().empty());
  // Bit 0 set adds the delete call, made with the object's own address.
  Call(addr::kStartupClassDestroy, {object, 1});
  EXPECT_EQ(Take(), (Calls{"Delete(" + Hex(object) + ")"}));
}

}  // namespace
}  // namespace game::bridges
