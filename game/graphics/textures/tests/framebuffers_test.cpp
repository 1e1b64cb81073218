// Framebuffer objects: names, attachments, surfaces, tile rectangles, predicated tiling and the resolves
// that finish a framebuffer.

#include <array>
#include <string>
#include <vector>

#include "../src/textures_internal.h"
#include "game/graphics/addresses.h"
#include "game/graphics/framebuffer_layout.h"
#include "game/graphics/testing/device_fixture.h"
#include "game/graphics/texture_layout.h"
#include "game/top_level/heap_addresses.h"
#include "guest/d3d9.h"
#include "guest/imports.h"

namespace game::graphics::testing {
namespace {

// Drives the framebuffer calls by guest address on the fixture's device and checks their effect in
// three places: the records in guest memory, the device's own words and the trace of spied device
// calls. Tests usually create names and textures, start watching, bind, and then compare the
// trace. Taking the trace also empties it, so each comparison covers only the calls since the last
// one. Binding name 0 is the step that finishes a framebuffer and sets off its resolves.
constexpr uint32_t kManager = addr::kGlFramebufferManager;
constexpr uint32_t kGlFramebuffer = 0x8D40, kColor0 = 0x8CE0, kDepth = 0x8D00, kTex2D = 0x9000;

class FramebuffersTest : public DeviceTest {
 protected:
  // The layer must be running before a test body makes its calls; a failed start stops the set-up
  // through the assertion.
  void SetUp() override {
    DeviceTest::SetUp();
    ASSERT_TRUE(StartUp());
    UseFakeHeap(top_level::addr::kOperatorNew, top_level::addr::kOperatorDelete);
    names = Alloc(64);
  }
  // The two numbers after a label are the first argument to print and how many: {2, 1} on
  // SetTarget shows only the surface, {1, 2} on BeginTiling shows two arguments. Call this after
  // any preparation whose calls should stay out of the trace.
  void Watch() {
    Spy({{guest::kD3DDevice_GetRenderTarget, "GetTarget"},
         {guest::kD3DDevice_GetDepthStencilSurface, "GetDepth"},
         {guest::kD3DBootBind, "SetTarget", 2, 1},
         {guest::kD3DDevice_SetDepthStencilSurface, "SetDepth", 1, 1},
         {guest::kD3DDevice_BeginTiling, "BeginTiling", 1, 2},
         {guest::kD3DDevice_EndTiling, "EndTiling"},
         {guest::kD3DDevice_SetPredication, "Predication", 1, 1},
         {guest::kD3DDevice_Resolve, "Resolve", 1, 1},
         {guest::kD3DResource_Release, "Release", 0, 1}});
  }
  uint32_t Word(uint32_t address) { return rex::Load32(base(), address); }
  // Names count from 1 and records from 0, so name 1 is record 0. Name 0 has no record and must
  // not be passed here.
  uint32_t Record(uint32_t name) { return kManager + framebuffer_manager::Record(name - 1); }
  // The results are copied out because the next call writes over the same `names` buffer.
  std::vector<uint32_t> Gen(uint32_t n) {
    Call(addr::kGlGenFramebuffers, {n, names});
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < n; ++i) out.push_back(Word(names + 4 * i));
    return out;
  }
  void Bind(uint32_t name) { Call(addr::kGlBindFramebuffer, {kGlFramebuffer, name}); }
  // A texture name with device storage of the size and no pixels.
  uint32_t Texture(uint32_t size) {
    // The texture stays bound on return. The image call has nine arguments, one more than the
    // registers carry, hence the variant that also uses the stack; the final 0 is the null pixel
    // pointer.
    const uint32_t out = Alloc(4);
    Call(addr::kGlGenTextures, {1, out});
    Call(addr::kGlBindTexture, {kTex2D, Word(out)});
    rex::CallGuestWithStack(ctx, base(), addr::kGlTexImage2D, {kTex2D, 0, 0x8058, size, size, 0, 0x1908, 0x1401, 0});
    return Word(out);
  }
  // Leaves an empty trace behind, so calling it and dropping the result discards calls a test does
  // not care about.
  std::vector<std::string> Take() { return std::exchange(trace, {}); }

  uint32_t names = 0;
};

// Edges are {left, top, right, bottom}. A third of 1080 is 360, which moves up to the next
// multiple of 32, 384; two thirds are 720, which become 736. The last tile ends at the real edge,
// 1080, although that is no multiple of 32. Columns of 1920 / 3 = 640 already fit.
TEST_F(FramebuffersTest, TileRectanglesSplitRowsOrColumnsInto32PixelBands) {
  struct Case {
    uint32_t width, height, tiles, flags;
    std::vector<std::array<uint32_t, 4>> rects;
  } cases[] = {
      {1280, 720, 2, framebuffer_record::kTiled, {{0, 0, 1280, 384}, {0, 384, 1280, 720}}},
      {1920, 1080, 3, framebuffer_record::kTiled, {{0, 0, 1920, 384}, {0, 384, 1920, 736}, {0, 736, 1920, 1080}}},
      {1920, 1080, 3, framebuffer_record::kTiled | framebuffer_record::kColumnTiles, {{0, 0, 640, 1080}, {640, 0, 1280, 1080}, {1280, 0, 1920, 1080}}},
      {640, 480, 5, 0, {{0, 0, 640, 480}}},
  };
  // No name is generated: the computation needs only the fields laid here, and every case lays all
  // of them, so nothing carries over from the case before.
  const uint32_t record = Record(1);
  for (const Case& c : cases) {
    LayWords(record + framebuffer_record::kFlags, {c.flags});
    LayWords(record + framebuffer_record::kColorSlot + attachment_slot::kRenderWidth, {c.width, c.height});
    LayWords(record + framebuffer_record::kTileCount, {c.tiles});
    Call(addr::kGlComputeTileRects, {record});
    // The count is an output as well as an input: without the tiled flag the 5 asked for becomes
    // 1. It is asserted first because the loop below reads that many rectangles.
    ASSERT_EQ(Word(record + framebuffer_record::kTileCount), c.rects.size()) << c.width << "x" << c.height;
    for (uint32_t i = 0; i < c.rects.size(); ++i) {
      for (uint32_t k = 0; k < 4; ++k) {
        EXPECT_EQ(Word(record + framebuffer_record::kTiles + framebuffer_record::kTileSize * i + 4 * k), c.rects[i][k]) << c.height << " tile " << i;
      }
    }
  }
}

// For 0x1A22AB5D the low six bits are 0x1D. They become 0x20 while bit 0x40 stays, so the word
// ends in 0x60; the alternate choice is 0x3F and ends in 0x7F. Formats such as 0x16 pass through
// unchanged.
TEST(RenderTargetFormat, LowSixBitsMapAndTheRestStays) {
  struct Case {
    uint32_t in;
    bool alternate;
    uint32_t out;
  } cases[] = {{0x1A200106, false, 0x1A200106}, {0x1A200102, false, 0x1A200106}, {0x1A20010F, false, 0x1A200106},
               {0xAB00011A, false, 0xAB000115}, {0x2DA00198, false, 0x2DA0018D}, {0x1E, false, 0x24},
               {0x1C, false, 0x1F},         {0x1A22AB5D, false, 0x1A22AB60}, {0x1A22AB5D, true, 0x1A22AB7F},
               {0x26, false, 0x26},         {0x26, true, 0x20},              {0x2DA00196, false, 0x2DA00196}};
  for (const Case& c : cases) {
    EXPECT_EQ(textures::RenderTargetFormat(c.in, c.alternate), c.out) << std::hex << c.in << " " << c.alternate;
  }
}

TEST_F(FramebuffersTest, NamesAreAllOrNoneAndOnlyNamesOneToSixtyFourReachTheRecords) {
  EXPECT_EQ(Gen(1), (std::vector<uint32_t>{1}));
  // Marks record 3 as taken by hand, so the next three names have to step over it: 2, 4 and 5.
  LayWords(Record(3) + framebuffer_record::kFlags, {framebuffer_record::kAllocated});
  EXPECT_EQ(Gen(3), (std::vector<uint32_t>{2, 4, 5}));
  // Only 59 records are free: nothing is taken and every output is 0.
  LayWords(names + 4 * 59, {0xDEAD});
  // Names 1 to 5 are in use out of 64. The marker sits in the sixtieth output, so finding 0 there
  // shows that the failed call cleared the outputs to the very end.
  Call(addr::kGlGenFramebuffers, {60, names});
  EXPECT_EQ(Word(names), 0u);
  EXPECT_EQ(Word(names + 4 * 59), 0u);
  // Record 6 is the first one the failed call could have claimed; it must still be free, and the
  // next single request gets it.
  EXPECT_EQ(Word(Record(6) + framebuffer_record::kFlags), 0u);
  EXPECT_EQ(Gen(1), (std::vector<uint32_t>{6}));

  // Names past the table and name 0 change nothing.
  const uint32_t after = kManager + framebuffer_manager::kBound;
  // Name 0, the first name past the table, and the largest possible value cover both ends of the
  // range check.
  LayWords(names, {0, 65, 0xFFFFFFFF});
  Call(addr::kGlDeleteFramebuffers, {3, names});
  Bind(65);
  Call(addr::kGlFramebufferOptions, {65, 64, 64, 0x20000});
  EXPECT_EQ(Word(after), 0u);
  EXPECT_EQ(Word(Record(1) + framebuffer_record::kFlags), framebuffer_record::kAllocated);
  // With nothing bound the status is 0x8CD5, GL's value for a complete framebuffer.
  Call(addr::kGlCheckFramebufferStatus, {kGlFramebuffer});
  EXPECT_EQ(Result(), 0x8CD5u);
}

TEST_F(FramebuffersTest, AttachingRecordsTheLevelAndBindingBuildsAndSetsTheSurfaces) {
  // Level 2 of a 256 texture is 256 >> 2 = 64 on a side, which is the size the attachment slots
  // must report below.
  const uint32_t fb = Gen(1)[0], colour = Texture(256), depth = Texture(256);
  // Level 2 of each, as a caller filling the chain would name it.
  for (const uint32_t name : {colour, depth}) {
    Call(addr::kGlBindTexture, {kTex2D, name});
    rex::CallGuestWithStack(ctx, base(), addr::kGlTexImage2D, {kTex2D, 2, 0x8058, 64, 64, 0, 0x1908, 0x1401, 0});
  }
  const uint32_t colour_record = addr::kGlTextureManager + texture_manager::Record(colour - 1);
  // Binding a framebuffer without attachments sets no surface.
  Watch();
  Bind(fb);
  // The two reads fetch the current surfaces before they are replaced; the zeros are the empty
  // attachments.
  EXPECT_EQ(Take(), (std::vector<std::string>{"GetTarget", "GetDepth", "SetTarget(0)", "SetDepth(0)"}));
  // Attached while the framebuffer is already bound, so this only fills the slot. The surface is
  // still marked invalid afterwards, and it takes a fresh bind to build it.
  Call(addr::kGlFramebufferTexture2D, {kGlFramebuffer, kColor0, kTex2D, colour, 2});
  Call(addr::kGlFramebufferTexture2D, {kGlFramebuffer, kDepth, kTex2D, depth, 2});
  const uint32_t slot = Record(fb) + framebuffer_record::kColorSlot, depth_slot = Record(fb) + framebuffer_record::kDepthSlot;
  EXPECT_EQ(Word(slot + attachment_slot::kWidth), 64u);
  EXPECT_EQ(Word(slot + attachment_slot::kHeight), 64u);
  EXPECT_EQ(Word(slot + attachment_slot::kTexture), colour_record);
  EXPECT_EQ(Word(slot + attachment_slot::kSurfaceFormat), 0x1A200106u);
  EXPECT_EQ(rex::Load8(base(), slot + attachment_slot::kSurfaceValid), 0);
  // Back to 0 and in again: the surfaces are built (depth after colour in render memory) and set.
  Bind(0);
  // Drops the calls made by unbinding, so that entries 2 and 3 below are the two set calls that
  // follow the reads.
  Take();
  Bind(fb);
  const std::vector<std::string> calls = Take();
  EXPECT_EQ(calls[2], fmt::format("SetTarget(0x{:X})", slot + attachment_slot::kSurfaceHeader));
  EXPECT_EQ(calls[3], fmt::format("SetDepth(0x{:X})", depth_slot + attachment_slot::kSurfaceHeader));
  EXPECT_EQ(Word(slot + attachment_slot::kRenderWidth), 64u);
  // Both surfaces share render memory, so the depth surface must begin after the colour one and
  // not at 0.
  EXPECT_EQ(Word(depth_slot + attachment_slot::kSurfaceHeader + guest::kD3DSurfaceEdramBaseOffset), 4u);  // 64 x 64 x 4 bytes
  EXPECT_EQ(Word(slot + attachment_slot::kSurfaceHeader + guest::kD3DResourceWidthOffset), 64u);
  // Finishing resolves depth, then colour, into the attached textures.
  Bind(0);
  const std::vector<std::string> finish = Take();
  // The printed argument tells the two resolves apart: 4 for depth, 0 for colour.
  EXPECT_EQ(finish[0], "Resolve(4)");
  EXPECT_EQ(finish[1], "Resolve(0)");
}

TEST_F(FramebuffersTest, ATiledFramebufferPredicatesEachTileAndResolvesThePendingClearOnAllButTheLast) {
  const uint32_t fb = Gen(1)[0], colour = Texture(256);
  Bind(fb);
  Call(addr::kGlFramebufferTexture2D, {kGlFramebuffer, kColor0, kTex2D, colour, 0});
  Bind(0);
  // The upper half of the options word holds the tile count, so 0x30000 asks for three.
  Call(addr::kGlFramebufferOptions, {fb, 0, 0, 0x30000 | 0x100});  // three rows, no depth resolve
  EXPECT_EQ(Word(Record(fb) + framebuffer_record::kTileCount), 3u);
  Watch();
  Bind(fb);
  // Each tile owns two bits of the predication mask, tile i having 3 << 2i: 3, 12 and 48 for the
  // three tiles. The closing 0 turns predication off again.
  EXPECT_EQ(Take(), (std::vector<std::string>{"GetTarget", "GetDepth", fmt::format("SetTarget(0x{:X})", Record(fb) + framebuffer_record::kColorSlot + attachment_slot::kSurfaceHeader),
                                              "SetDepth(0)", "BeginTiling(1,3)", "Predication(3)", "Predication(12)",
                                              "Predication(48)", "Predication(0)"}));
  EXPECT_EQ(DeviceWord(guest::kD3DDeviceTileCountOffset), 3u);
  // The tile offsets of the last tile went to pixel-shader register 40.
  const uint32_t registers = Device() + guest::kD3DConstantBlockOffset + 4096 + 40 * 16;
  EXPECT_EQ(rex::LoadF32(base(), registers + 4), 192.0f);
  Bind(fb);
  EXPECT_EQ(Take().size(), 2u) << "binding it again only sets the surfaces";

  // The clear is planted directly in the manager; its 0x100 is the 256 printed by the first two
  // resolves. The last tile resolves with 0, as no tile follows it.
  LayWords(kManager + framebuffer_manager::kPendingClear, {0x100});
  Bind(0);
  const std::vector<std::string> finish = Take();
  // The slice below takes eight entries, so a shorter trace has to stop the test here. Later calls
  // are allowed and not compared.
  ASSERT_GE(finish.size(), 8u);
  EXPECT_EQ(std::vector<std::string>(finish.begin(), finish.begin() + 8),
            (std::vector<std::string>{"Predication(3)", "Resolve(256)", "Predication(12)", "Resolve(256)",
                                      "Predication(48)", "Resolve(0)", "Predication(0)", "EndTiling"}));
  // The pending clear is used up by finishing, so it cannot reach the next framebuffer.
  EXPECT_EQ(Word(kManager + framebuffer_manager::kPendingClear), 0u);
  EXPECT_EQ(DeviceWord(guest::kD3DDeviceTileCountOffset), 0u);
  EXPECT_EQ(Word(kManager + framebuffer_manager::kBound), 0u);
}

TEST_F(FramebuffersTest, DeletingTheBoundFramebufferRestoresAndReleasesTheDefaults) {
  // Gives the device a known colour surface first, so there is a real default to save and put
  // back.
  Call(guest::kD3DDevice_CreateSurface, {64, 64, 6, 0, 0});
  const uint32_t default_target = uint32_t(Result());
  Call(guest::kD3DBootBind, {Device(), 0, default_target});
  const uint32_t fb = Gen(1)[0];
  Bind(fb);
  EXPECT_EQ(Word(kManager + framebuffer_manager::kSavedColorSurface), default_target);
  // One reference dates from creation and the other is held for the saved surface. Deleting must
  // give back exactly that one, which is why the count ends at 1.
  EXPECT_EQ(Word(default_target + guest::kD3DResourceRefCountOffset), 2u);
  Watch();
  LayWords(names, {fb});
  Call(addr::kGlDeleteFramebuffers, {1, names});
  EXPECT_EQ(Word(kManager + framebuffer_manager::kBound), 0u);
  // The saved word is cleared together with the release, so the same reference cannot be dropped
  // twice.
  EXPECT_EQ(Word(kManager + framebuffer_manager::kSavedColorSurface), 0u);
  EXPECT_EQ(DeviceWord(guest::kD3DDeviceRenderTargetsOffset), default_target);
  EXPECT_EQ(Word(default_target + guest::kD3DResourceRefCountOffset), 1u);
  // Flags of 0 make the record free for a later name.
  EXPECT_EQ(Word(Record(fb) + framebuffer_record::kFlags), 0u);
}

}  // namespace
}  // namespace game::graphics::testing
