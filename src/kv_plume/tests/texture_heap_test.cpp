// The texture heap on lavapipe: uploads sampled back from the GPU, DXT blocks decoded by the GPU against
// Pillow, sampler states, the cache and its re-upload reasons, eviction, mirror slots, InvalidateGpuCache
// and texture dumps.

#include <filesystem>
#include <random>

#include "kv_plume/testing/heap_fixture.h"

namespace kv_plume::testing {
namespace {

using TextureHeapTest = HeapTest;

// For x below 16 and y below 8 no product overflows its byte, so every texel differs from its
// neighbours. Zeros appear only as red in column 0 and green in row 0, a fact the byte count in
// the next test's log line depends on. Wider textures wrap: x = 16 gives red 0 again.
Rgba Pattern(uint32_t x, uint32_t y) { return {uint8_t(x * 16), uint8_t(y * 32), uint8_t(255 - x * 8), 255}; }

TEST_F(TextureHeapTest, TiledTextureIsUploadedOnceAndSampledBackTexelForTexel) {
  BringUp();
  // A 16 x 8 tiled 8:8:8:8 texture (pitch 32 texels).
  const uint32_t p = Physical(0x10000);
  // The texels are written one by one through the reference tiling function, independently of the
  // code under test. Its last argument is the base-2 logarithm of the element size: 2 for the 4
  // bytes of a texel.
  for (uint32_t y = 0; y < 8; ++y) {
    for (uint32_t x = 0; x < 16; ++x) {
      const Rgba c = Pattern(x, y);
      std::memcpy(PhysicalHost(p) + ReferenceTiledOffset(x, y, 32, 2), &c, 4);
    }
  }
  // The pitch field counts units of 32 texels, so 1 agrees with the 32 passed to the tiling
  // function above. If the two disagreed, rows would be read from the wrong offsets.
  Bind(0, {.base = p, .width = 16, .height = 8, .format = 6, .pitch = 1, .tiled = true, .mag = 0, .min = 0});
  TextureFetch f;
  ClearLog();
  const int32_t slot = Ensure(0, &f);
  EXPECT_EQ(slot, 1);
  EXPECT_EQ(f.base, p);
  // The 488 follows from Pattern: of 16 * 8 * 4 = 512 bytes, red is zero in the 8 texels of column
  // 0 and green in the 16 texels of row 0, so 512 - 8 - 16 = 488. Changing Pattern or the size
  // changes this number.
  EXPECT_EQ(LogTexts(), (std::vector<std::string>{fmt::format(
                            "plume: uploaded texture 16x8 guest format 6 as plume format 20 tiled base {:08X} via "
                            "A0000000 swizzle xyzw (688) endian 0 sign 0000 numfmt 0 -- 488 of 512 bytes non-zero -> "
                            "heap slot 1",
                            p)}));
  EXPECT_EQ(Ensure(0), 1);
  EXPECT_EQ(Uploads(), 1) << "a current texture is not uploaded again";

  const uint32_t sampler = Sampler({.mag = 0, .min = 0});
  // The output has the texture's own size, so each pixel centre falls on a texel centre, and point
  // filtering returns that texel unblended. That is why the comparison below can be exact.
  const std::vector<Rgba> shown = Sample(slot, sampler, 16, 8);
  for (uint32_t y = 0; y < 8; ++y) {
    for (uint32_t x = 0; x < 16; ++x) ASSERT_EQ(shown[y * 16 + x], Pattern(x, y)) << x << "," << y;
  }
}

// Random DXT blocks, tiled and byte-swapped in guest memory the way the console keeps them; the GPU's
// decoding of the uploaded texture must match Pillow's decoding of the same blocks.
TEST_F(TextureHeapTest, DxtTexturesDecodeOnTheGpuLikePillowDecodesTheBlocks) {
  BringUp();
  Sample(0, 0, 1, 1);
  if (std::system("/usr/bin/python3 -c 'import PIL.DdsImagePlugin' 2>/dev/null") != 0) GTEST_SKIP() << "no Pillow";
  // The fixed seed gives every run the same blocks, so a mismatch can be reproduced.
  std::mt19937 random(1234);
  struct Case {
    uint32_t format;
    const char* fourcc;
    uint32_t blockBytes;
  } cases[] = {{18, "DXT1", 8}, {19, "DXT3", 16}, {20, "DXT5", 16}};
  // All tiling here is counted in 4 x 4 blocks, not texels: 32 x 16 texels are 8 x 4 blocks, or
  // 256 bytes at 8 bytes a block and 512 at 16.
  const uint32_t W = 32, H = 16, bw = W / 4, bh = H / 4, P = 8;  // pitch of 32 texels = 8 blocks
  for (const Case& c : cases) {
    std::vector<uint8_t> blocks(size_t(bw) * bh * c.blockBytes);
    for (auto& b : blocks) b = uint8_t(random());
    const uint32_t p = Physical(0x10000);
    for (uint32_t y = 0; y < bh; ++y) {
      for (uint32_t x = 0; x < bw; ++x) {
        // The block takes the place of the texel: x, y and the pitch are in blocks, and the
        // element size is 2^3 = 8 or 2^4 = 16 bytes.
        uint8_t* dst = PhysicalHost(p) + ReferenceTiledOffset(x, y, P, c.blockBytes == 8 ? 3 : 4);
        const uint8_t* src = &blocks[(size_t(y) * bw + x) * c.blockBytes];
        // Swapping each byte pair must go together with endianness 1 in the Bind below, which asks
        // for the pairs to be swapped back at upload. The array itself stays unswapped, because
        // Pillow reads it as it is.
        for (uint32_t i = 0; i < c.blockBytes; i += 2) dst[i] = src[i + 1], dst[i + 1] = src[i];  // 8-in-16
      }
    }
    // The process id and the format in the file name keep parallel runs and the three cases from
    // overwriting each other's file.
    const std::vector<uint8_t> expected =
        PillowDecodeDds(::testing::TempDir() + "blocks_" + std::to_string(getpid()) + "_" + c.fourcc + ".dds", c.fourcc, W, H, blocks);
    // Fatal on purpose: the loop below indexes expected by the pixels shown, so a short result
    // from Pillow would be read past its end.
    ASSERT_EQ(expected.size(), size_t(W) * H * 4) << c.fourcc;

    Bind(0, {.base = p, .width = W, .height = H, .format = c.format, .pitch = 1, .tiled = true, .endianness = 1});
    const int32_t slot = Ensure(0);
    ASSERT_GT(slot, 0) << c.fourcc;
    const std::vector<Rgba> shown = Sample(slot, Sampler({.mag = 0, .min = 0}), W, H);
    int worst = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
      const uint8_t got[4] = {shown[i].r, shown[i].g, shown[i].b, shown[i].a};
      for (int k = 0; k < 4; ++k) worst = std::max(worst, std::abs(int(got[k]) - int(expected[i * 4 + k])));
    }
    // Interpolated DXT colours may round differently by a step; anything more is a wrong block.
    EXPECT_LE(worst, 2) << c.fourcc;
  }
}

// Each guest address mode against its definition, sampled across u = -1..3 of a two-texel-wide texture.
TEST_F(TextureHeapTest, SamplersAddressAndFilterAsTheGuestAsked) {
  BringUp();
  const Rgba A{200, 0, 0, 255}, B{0, 200, 0, 255}, kBorder{0, 0, 0, 255};
  Bind(0, {.base = LinearTexture(2, 2, [&](uint32_t x, uint32_t) { return x ? B : A; }), .width = 2, .height = 2,
           .pitch = 1});
  const int32_t slot = Ensure(0);
  ASSERT_GT(slot, 0);
  enum Mode { kWrap, kMirror, kClamp, kMirrorOnce, kBorderMode };
  // Indexed by the guest's three-bit clamp code. Codes 4 and 5 are expected to behave like 2 and
  // 3, and 6 and 7 both give the border colour.
  const Mode modes[8] = {kWrap, kMirror, kClamp, kMirrorOnce, kClamp, kMirrorOnce, kBorderMode, kBorderMode};
  for (uint32_t code = 0; code < 8; ++code) {
    const uint32_t sampler = Sampler({.mag = 0, .min = 0, .clampX = code, .clampY = code});
    // Sixteen pixels cover four units of u from -1, so each texel column is two pixels wide. v
    // stays at 0.25, the centre of the upper row, which keeps clampY from affecting the result.
    const std::vector<Rgba> shown = Sample(slot, sampler, 16, 1, -1.0f, 0.25f, 4.0f, 0.0f);
    for (int i = 0; i < 16; ++i) {
      // Pixel 0 has its centre at u = -0.875, which times 2 is -1.75 and floors to column -2;
      // pixel 15 ends at column 5. The floor matters because a plain cast would round negative
      // values towards zero.
      int j = int(std::floor((-1.0 + (i + 0.5) / 4.0) * 2.0));  // texel column at the pixel's centre
      bool border = false;
      switch (modes[code]) {
        // The remainder of a negative number is negative in C++, so 2 is added before the second
        // remainder: column -1 becomes 1.
        case kWrap: j = ((j % 2) + 2) % 2; break;
        // The reflected pattern repeats every four columns: columns 0 to 3 read texels 0, 1, 1, 0.
        // Column -1 becomes 3 and so reads texel 0.
        case kMirror: j = ((j % 4) + 4) % 4, j = j < 2 ? j : 3 - j; break;
        case kClamp: j = std::clamp(j, 0, 1); break;
        // One reflection about zero, then clamping: column -1 reads texel 0, -2 reads texel 1, and
        // 2 and above stay at texel 1.
        case kMirrorOnce: j = std::clamp(j < 0 ? -1 - j : j, 0, 1); break;
        case kBorderMode: border = j < 0 || j > 1; break;
      }
      EXPECT_EQ(shown[i], border ? kBorder : j ? B : A) << "clamp code " << code << " pixel " << i;
    }
  }

  // Magnification and minification filters each follow their own field.
  const uint8_t reds[4] = {0, 100, 200, 40};
  Bind(1, {.base = LinearTexture(4, 1, [&](uint32_t x, uint32_t) { return Rgba{reds[x], 0, 0, 255}; }), .width = 4,
           .height = 1, .pitch = 1});
  const int32_t wide = Ensure(1);
  // Each row sets the filter that should not apply to the opposite value, so mixing up the two
  // fields fails. Linear at eight pixels: pixel 1 lies at texel position 0.75, a quarter of the
  // way from centre 0.5 to centre 1.5, giving 25. Linear at two pixels: pixel 0 lies at 1.0,
  // midway between 0 and 100, giving 50.
  struct Filter {
    uint32_t mag, min, width;
    std::vector<uint8_t> red;
  } filters[] = {
      {0, 1, 8, {0, 0, 100, 100, 200, 200, 40, 40}},      // magnified, point
      {1, 0, 8, {0, 25, 75, 125, 175, 160, 80, 40}},      // magnified, linear
      {1, 0, 2, {100, 40}},                               // minified, point
      {0, 1, 2, {50, 120}},                               // minified, linear
  };
  for (const Filter& f : filters) {
    // Clamp code 2 holds the edge texels, so the outermost linear pixels stay 0 and 40 instead of
    // blending with the opposite edge.
    const std::vector<Rgba> shown = Sample(wide, Sampler({.mag = f.mag, .min = f.min, .clampX = 2}), f.width, 1);
    for (uint32_t i = 0; i < f.width; ++i) {
      EXPECT_NEAR(shown[i].r, f.red[i], 1) << "mag " << f.mag << " min " << f.min << " pixel " << i;
    }
  }
}

TEST_F(TextureHeapTest, SamplerStatesAreCachedByFilterAndClampOnly) {
  BringUp();
  ClearLog();
  // The first state gets slot 1 because slot 0 is the default sampler.
  EXPECT_EQ(Sampler({.mag = 0, .min = 1, .clampX = 2}), 1u);
  EXPECT_EQ(LogTexts(), std::vector<std::string>{"plume: sampler state mag POINT min linear clampU 2 clampV 0 -> heap slot 1"});
  // Mip filter, anisotropy and the rest play no part; filter codes 1-3 are all linear.
  EXPECT_EQ(Sampler({.base = 0x5000, .width = 99, .format = 20, .mag = 0, .min = 3, .clampX = 2}), 1u);
  EXPECT_EQ(Sampler({.mag = 1, .min = 1}), 2u);
  // Every distinct state gets the next slot up to the limit (63, or what the device grants); then the
  // default sampler, and nothing is cached.
  const uint32_t limit = SamplerLimit();
  EXPECT_LE(limit, 63u);
  uint32_t next = 3;
  for (uint32_t cx = 0; cx < 8 && next <= limit; ++cx) {
    // clampY starts at 1 because both states filed above have clampY 0; every combination here is
    // therefore new, whatever the filters default to.
    for (uint32_t cy = 1; cy < 8 && next <= limit; ++cy) EXPECT_EQ(Sampler({.clampX = cx, .clampY = cy}), next++);
  }
  EXPECT_EQ(Sampler({.mag = 0, .min = 0, .clampX = 7, .clampY = 7}), 0u) << "one state more than the limit";
  EXPECT_EQ(Sampler({.mag = 0, .min = 0, .clampX = 7, .clampY = 7}), 0u);
  EXPECT_EQ(Sampler({.mag = 1, .min = 1}), 2u);
  // 8 does not fit the three-bit field, so this checks the fallback for a code outside 0 to 7.
  EXPECT_EQ(TranslateClampMode(8), plume::RenderTextureAddressMode::WRAP);
}

TEST_F(TextureHeapTest, StaleTexturesAreReuploadedIntoTheirSlot) {
  BringUp();
  const uint32_t p = LinearTexture(4, 4, Pattern);
  Bind(0, {.base = p, .width = 4, .height = 4, .pitch = 1, .mag = 0, .min = 0});
  const int32_t slot = Ensure(0);
  ASSERT_EQ(slot, 1);
  // Kept only to compare identity. The comparison after the size change stays meaningful because
  // the replaced object is still held in the retired list, so its address cannot have been reused.
  plume::RenderTexture* object = state().textures.heapTextures[slot].get();
  const uint32_t point = Sampler({.mag = 0, .min = 0});

  // Guest writes seen by the probe: once per frame at most.
  EXPECT_EQ(Ensure(0), slot) << "probed: unchanged";
  // This byte is the red of texel (0, 0), which Pattern leaves at 0, and it lies inside the
  // probe's first window, so the next probe must notice it.
  PhysicalHost(p)[0] = 77;
  EXPECT_EQ(Ensure(0), slot);
  EXPECT_EQ(Uploads(), 1) << "probed already in this frame";
  // Moving to another frame is what permits a second probe; the write above was missed only
  // because this frame's probe had already run.
  state().frame.number = 1;
  ClearLog();
  EXPECT_EQ(Ensure(0), slot);
  EXPECT_EQ(Uploads(), 2);
  EXPECT_EQ(LogTexts(), (std::vector<std::string>{fmt::format(
                            "plume: texture {:08X} 4x4 contents changed -- re-uploading (this one 1 times, 1 "
                            "re-uploads overall)",
                            p)}));
  EXPECT_EQ(state().textures.heapTextures[slot].get(), object) << "same size and format: same texture object";
  EXPECT_EQ(Sample(slot, point, 4, 4)[0], (Rgba{77, 0, 255, 255}));

  // A resolve into the texture, then InvalidateGpuCache: each one re-upload, logged once per reason.
  state().textures.resolveStamps[p] = 2;
  // The first call uploads again and the second must not: an upload has to bring the entry up to
  // date with the stamp, or every bind would repeat it.
  EXPECT_EQ(Ensure(0), slot);
  EXPECT_EQ(Ensure(0), slot);
  OnGpuCacheInvalidate(p | 0xA0000000u, 16);
  EXPECT_EQ(Ensure(0), slot);
  OnGpuCacheInvalidate(p | 0xA0000000u, 16);
  EXPECT_EQ(Ensure(0), slot);
  // Two uploads so far, one for the resolve and one for each of the two invalidations make five.
  EXPECT_EQ(Uploads(), 5);
  EXPECT_EQ(CountLogged(fmt::format("plume: texture {:08X} 4x4 resolved into", p)), 1u);
  // The count covers re-uploads for every reason: contents changed was the first, the resolve the
  // second, the first invalidation the third. The second invalidation is the fourth but repeats a
  // reason already logged.
  EXPECT_EQ(CountLogged(fmt::format("plume: texture {:08X} 4x4 InvalidateGpuCache -- re-uploading (this one 3 times",
                                    p)), 1u);

  // Without an announcement or a probe a change goes unnoticed.
  state().sw.texProbe = false;
  // The frame moves on so that the once-per-frame limit cannot be what hides the write; only the
  // disabled probe is.
  state().frame.number = 5;
  PhysicalHost(p)[0] = 99;
  EXPECT_EQ(Ensure(0), slot);
  EXPECT_EQ(Uploads(), 5);

  // A new size keeps the slot but makes a new texture object; the old one waits for the frame's fence.
  Bind(0, {.base = p, .width = 2, .height = 2, .pitch = 1});
  // The later stamp makes the entry stale again, which the probe cannot do while it is off.
  state().textures.resolveStamps[p] = 6;
  // (a new size is a new fetch constant, but the key is base, format and swizzle: the same entry)
  EXPECT_EQ(Ensure(0), slot);
  EXPECT_NE(state().textures.heapTextures[slot].get(), object);
  EXPECT_EQ(state().frame.lists.retiredTextures.size(), 1u);
  EXPECT_EQ(state().textures.heapTextures[slot]->getDesc().width, 2u);
}

TEST_F(TextureHeapTest, FormatsSwizzlesAndUnboundSamplers) {
  BringUp();
  const uint32_t p = LinearTexture(4, 4, Pattern);
  Bind(0, {.base = p, .width = 4, .height = 4, .pitch = 1});
  // A swizzle packs four selectors of three bits, lowest first. This one reads z, y, x, w, while
  // the plain xyzw is 0 | 1 << 3 | 2 << 6 | 3 << 9 = 0x688.
  Bind(1, {.base = p, .width = 4, .height = 4, .pitch = 1, .swizzle = 2 | 1 << 3 | 0 << 6 | 3 << 9});
  Bind(2, {.base = p, .width = 8, .height = 8, .format = 10, .pitch = 1});
  Bind(3, {.base = p, .width = 8, .height = 8, .format = 33, .pitch = 1});
  Bind(4, {.base = p, .width = 8, .height = 8, .pitch = 1, .type = 3});
  EXPECT_EQ(Ensure(0), 1);
  ClearLog();
  EXPECT_EQ(Ensure(1), 2) << "another swizzle is another entry";
  EXPECT_EQ(LogTexts()[0], fmt::format("plume: texture {:08X} bound with swizzle zyxw after xyzw -- uploading a "
                                       "second copy rather than aliasing",
                                       p));
  EXPECT_EQ(Ensure(2), 3) << "another format is another entry";
  ClearLog();
  // Asked for twice to show that an unsupported format fails each time but is logged once.
  EXPECT_EQ(Ensure(3), -1);
  EXPECT_EQ(Ensure(3), -1);
  EXPECT_EQ(LogTexts(), std::vector<std::string>{"plume: texture format 33 (8x8, linear) not handled yet -- not uploaded"});
  EXPECT_EQ(Ensure(4), -1) << "not a texture fetch constant";
  EXPECT_EQ(Ensure(5), -1) << "nothing there";
  TextureFetch f;
  EXPECT_EQ(Ensure(1, &f), 2);
  EXPECT_EQ(f.swizzle, 2u | 1 << 3 | 3 << 9);
  // The swizzled copy reads blue where red was.
  EXPECT_EQ(Sample(2, Sampler({.mag = 0, .min = 0}), 4, 4)[1], (Rgba{247, 0, 16, 255}));
  // With the control checker in every slot, guest textures are not uploaded.
  state().textures.textureControl = true;
  Bind(6, {.base = p, .width = 2, .height = 2, .pitch = 1});
  // 0 is the checker's own slot and a valid result, unlike the -1 returned for a texture that
  // cannot be provided.
  EXPECT_EQ(Ensure(6), 0);
}

TEST_F(TextureHeapTest, SmallCapEvictsTheLeastRecentlyBound) {
  // Set ahead of BringUp, so the heap has its eight slots from the first texture on: the checker
  // in slot 0 and seven for guest textures.
  setenv("KV_PLUME_TEXCAP", "8", 1);
  BringUp();
  std::vector<uint32_t> bases;
  for (uint32_t i = 0; i < 8; ++i) {
    // A distinct red per texture, 10 to 80, tells later which one a slot holds.
    bases.push_back(LinearTexture(2, 2, [i](uint32_t, uint32_t) { return Rgba{uint8_t(10 * (i + 1)), 0, 0, 255}; }));
  }
  auto bindTexture = [&](uint32_t i) {
    Bind(0, {.base = bases[i], .width = 2, .height = 2, .pitch = 1});
    return Ensure(0);
  };
  // Frame 1 (frame number 0): seven textures fill the heap beside the checker.
  for (uint32_t i = 0; i < 7; ++i) EXPECT_EQ(bindTexture(i), int32_t(i + 1));
  ClearLog();
  EXPECT_EQ(bindTexture(7), -1);
  EXPECT_EQ(bindTexture(7), -1);
  EXPECT_EQ(LogTexts(), std::vector<std::string>{"plume: texture heap FULL (8 slots, all bound within two frames) -- "
                                                 "new textures will draw wrong until pressure eases"});
  EXPECT_EQ(state().textures.heapTextures.size(), 8u);

  // Textures 1-6 bound again while frame 3 is recorded; texture 0 was last bound in frame 1.
  state().frame.number = 2;
  // Rebinding refreshes the last use of textures 1 to 6, leaving texture 0 as the only candidate
  // for eviction.
  for (uint32_t i = 1; i < 7; ++i) bindTexture(i);
  EXPECT_EQ(bindTexture(7), -1) << "frame 3 - frame 1 = 2: still too recent";
  // Recording is now in frame 4, and 4 - 1 = 3 exceeds the two-frame limit for texture 0, while
  // the others were bound one frame ago.
  state().frame.number = 3;
  ClearLog();
  EXPECT_EQ(bindTexture(7), 1) << "texture 0's slot";
  // The six entries are counted after texture 0 leaves and before texture 7 is filed.
  EXPECT_EQ(LogTexts()[0], "plume: texture heap at capacity (8) -- evicted 1 least-recently-bound (1 evictions total, 6 "
                           "entries remain)");
  // Red 80 is 10 * (7 + 1), texture 7. All its texels are alike, so the default sampler's
  // filtering cannot affect the value.
  EXPECT_EQ(Sample(1, 0, 2, 2)[0], (Rgba{80, 0, 0, 255}));
  EXPECT_EQ(state().frame.lists.retiredTextures.size(), 1u);

  // An evicted slot shows the checker until it is used again.
  state().frame.number = 10;
  {
    // EvictTextures is called directly here, so the test takes the renderer lock itself, in a
    // scope that ends before Sample.
    std::lock_guard lock(RendererMutex());
    EXPECT_EQ(EvictTextures(2), 2u);
  }
  const uint32_t freed = state().textures.freeSlots.back();
  const Rgba checker = Sample(int32_t(freed), 0, 2, 2)[0];
  EXPECT_EQ(checker, (Rgba{255, 0, 255, 255}));
}

TEST_F(TextureHeapTest, ResolveDestinationsAreSampledFromTheMirror) {
  BringUp();
  // Close a frame the way a resolve does: the frame target, cleared to one colour, is copied into the
  // mirror.
  {
    std::lock_guard lock(RendererMutex());
    ASSERT_TRUE(BeginFrame());
    state().frame.list->clearColor(0, plume::RenderColor{1.0f, 0.5f, 0.0f, 1.0f});
    // This flag makes EndFrame copy the target into the mirror. It is reset afterwards so that
    // later frames close normally.
    state().frame.resolveClosing = true;
    EndFrame(false);
    state().frame.resolveClosing = false;
    EXPECT_EQ(state().textures.mirrorRefreshes, 1u);
  }
  const uint32_t p = LinearTexture(64, 64, Pattern);
  // Marks the texture as filled by the resolve of refresh 1. Its guest memory holds Pattern rather
  // than the orange frame, so the colours sampled below reveal which source was used.
  state().textures.mirrorGenerations[p] = 1;
  Bind(0, {.base = p, .width = 64, .height = 64, .pitch = 2, .swizzle = 2 | 1 << 3 | 0 << 6 | 3 << 9});
  // Selectors 4 and 5 are the constants zero and one, here for red and alpha.
  Bind(1, {.base = p, .width = 64, .height = 64, .pitch = 2, .swizzle = 4 | 1 << 3 | 2 << 6 | 5 << 9});
  ClearLog();
  const int32_t mirror = Ensure(0);
  EXPECT_EQ(mirror, 1);
  EXPECT_EQ(Ensure(0), 1);
  EXPECT_EQ(LogTexts(), (std::vector<std::string>{fmt::format(
                            "plume: resolve destination {:08X} 64x64 swizzle zyxw -> mirror heap slot 1 (1280x720 "
                            "frame target, sampled instead of re-uploaded)",
                            p)}));
  EXPECT_EQ(Uploads(), 0);
  // Any permutation shows the frame as it is; constant selectors stay constant.
  EXPECT_NEAR(Sample(mirror, 0, 4, 4)[5].g, 128, 1);
  EXPECT_EQ(Sample(mirror, 0, 4, 4)[5].r, 255);
  const std::vector<Rgba> constants = Sample(Ensure(1), 0, 4, 4);
  EXPECT_EQ(constants[0].r, 0);
  EXPECT_EQ(constants[0].a, 255);
  // Two binds of unit 0 and one of unit 1.
  EXPECT_EQ(state().timing.mirrorBinds, 3u);
  EXPECT_EQ(state().timing.mirrorBindsLate, 0u);

  // The mirror is now one refresh ahead of this texture's resolve (2 - 1): it is still used, but
  // the bind counts as late. At 3 the lead is two, and the mirror is given up.
  state().textures.mirrorRefreshes = 2;
  EXPECT_EQ(Ensure(0), 1);
  EXPECT_EQ(state().timing.mirrorBindsLate, 1u);
  state().textures.mirrorRefreshes = 3;
  // Slots 1 and 2 belong to the two mirror views, so the uploaded copy gets the next one.
  EXPECT_EQ(Ensure(0), 3) << "two refreshes without a resolve: uploaded from guest memory";
  EXPECT_EQ(Uploads(), 1);
}

TEST_F(TextureHeapTest, MirrorComponentMappingPutsTheFrameBackInOrder) {
  using S = plume::RenderSwizzle;
  auto sw = [](uint32_t x, uint32_t y, uint32_t z, uint32_t w) { return x | y << 3 | z << 6 | w << 9; };
  // Permutations of the four channels map to the identity. With 0, 0, 0, 3 a channel repeats, so
  // the selectors are followed, and selector 0 reads blue. Selectors 4 and 5 give constants, while
  // 6 and 7 leave a component as it is.
  struct Case {
    uint32_t swizzle;
    S r, g, b, a;
  } cases[] = {
      {sw(0, 1, 2, 3), S::R, S::G, S::B, S::A}, {sw(2, 1, 0, 3), S::R, S::G, S::B, S::A},
      {sw(3, 2, 1, 0), S::R, S::G, S::B, S::A}, {sw(4, 5, 6, 7), S::ZERO, S::ONE, S::B, S::A},
      {sw(0, 0, 0, 3), S::B, S::B, S::B, S::A}, {sw(6, 6, 6, 6), S::R, S::G, S::B, S::A},
  };
  for (const Case& c : cases) {
    const plume::RenderComponentMapping m = MirrorComponentMapping(c.swizzle);
    EXPECT_EQ((std::vector<S>{m.r, m.g, m.b, m.a}), (std::vector<S>{c.r, c.g, c.b, c.a})) << SwizzleText(c.swizzle);
  }
}

TEST_F(TextureHeapTest, InvalidateGpuCacheRecordsRangesAndDirtiesOverlappingTextures) {
  BringUp();
  const uint32_t p = LinearTexture(32, 4, Pattern);  // 512 bytes
  Bind(0, {.base = p, .width = 32, .height = 4, .pitch = 1});
  ASSERT_EQ(Ensure(0), 1);
  ClearLog();
  // The texture covers bytes 0 to 511 from p, so a range starting at 512 must not touch it;
  // neither may the empty range on the next line, although it starts at p itself.
  OnGpuCacheInvalidate((p + 512) | 0xA0000000u, 64);  // just past it
  OnGpuCacheInvalidate(p | 0xC0000000u, 0);
  EXPECT_FALSE(state().textures.cache.begin()->second.dirty);
  // Overlaps the last 12 bytes. The address uses another window than the calls above, so the match
  // has to be made on the physical address.
  OnGpuCacheInvalidate((p + 500) | 0xC0000000u, 64);
  EXPECT_TRUE(state().textures.cache.begin()->second.dirty);
  OnGpuCacheInvalidate((p + 500) | 0xC0000000u, 64);
  const uint32_t a = (p + 500) | 0xC0000000u;
  EXPECT_EQ(LogTexts(), (std::vector<std::string>{
                            fmt::format("plume: INVALIDATE GPU CACHE {:08X}+0x40 (new range #1, call #1, frame 0)",
                                        (p + 512) | 0xA0000000u),
                            fmt::format("plume: INVALIDATE GPU CACHE {:08X}+0x0 (new range #2, call #2, frame 0)",
                                        p | 0xC0000000u),
                            fmt::format("plume: INVALIDATE GPU CACHE {:08X}+0x40 (new range #3, call #3, frame 0)", a),
                            fmt::format("plume: INVALIDATE GPU CACHE {:08X}+0x40 dirties cached texture {:08X}+0x200 "
                                        "(32x4) -- exactly the change the sampled probe can miss",
                                        a, p)}));
  const TextureHeapState& t = state().textures;
  ASSERT_EQ(t.invalidations.size(), 3u);
  // The repeated call raises the call count of its range without adding a range. It dirties
  // nothing, since the texture was already dirty.
  EXPECT_EQ(t.invalidations[2].calls, 2u);
  EXPECT_EQ(t.invalidations[2].dirtied, 1u);
  EXPECT_EQ(t.invalidationCalls, 4u);

  // Only the first eight ranges are logged; past 96 ranges calls count as overflow and still dirty.
  ClearLog();
  // Three ranges are held already, so 93 of these fill the table to 96 and 7 overflow. Likewise 8
  // - 3 = 5 of them are still logged.
  for (uint32_t i = 0; i < 100; ++i) OnGpuCacheInvalidate(0x90000000u + i * 16, 16);
  EXPECT_EQ(CountLogged("plume: INVALIDATE GPU CACHE"), 5u);
  EXPECT_EQ(t.invalidations.size(), 96u);
  EXPECT_EQ(t.invalidationOverflow, 7u);
  // Binding uploads the texture again and clears its dirty mark; otherwise the check after the
  // next call would pass on the old mark.
  EXPECT_EQ(Ensure(0), 1);
  OnGpuCacheInvalidate(p, 4);
  EXPECT_TRUE(t.cache.begin()->second.dirty);
  EXPECT_EQ(t.invalidationOverflow, 8u);
}

TEST_F(TextureHeapTest, TextureDumpsWriteUploadedTexels) {
  // The process id gives each run its own directory, which the count of files at the end relies
  // on.
  const auto dir = std::filesystem::path(::testing::TempDir()) / ("texdump_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  setenv("KV_PLUME_TEXDUMP", dir.c_str(), 1);
  BringUp();
  const uint32_t p = LinearTexture(4, 2, Pattern);
  Bind(0, {.base = p, .width = 4, .height = 2, .pitch = 1, .swizzle = 0x688});
  Bind(1, {.base = p, .width = 4, .height = 4, .format = 18, .pitch = 1});
  EXPECT_EQ(Ensure(0), 1);
  EXPECT_EQ(Ensure(1), 2);
  const auto file = dir / fmt::format("tex_{:08X}_4x2_f6_s688.raw", p);
  ASSERT_TRUE(std::filesystem::exists(file));
  std::ifstream in(file, std::ios::binary);
  std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_EQ(bytes.size(), 32u);
  // Bytes 20 to 23 are texel 5, that is (1, 1) in rows of four: (1 * 4 + 1) * 4 = 20. Pattern(1,
  // 1) is 16, 32, 247, 255.
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 20, bytes.begin() + 24), (std::vector<uint8_t>{16, 32, 247, 255}));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1)
      << "DXT textures are not dumped";
  std::filesystem::remove_all(dir);
}

TEST_F(TextureHeapTest, ContentProbeSamplesThirtyTwoWindows) {
  BringUp();
  const uint32_t p = Physical(0x10000);
  TextureFetch f;
  f.base = p;
  // The probe is called directly, so the test holds the renderer lock for all the calls.
  std::lock_guard lock(RendererMutex());
  const uint64_t empty = ProbeTextureContents(f, 0xA0000000u, 4096, base());
  // 0 is the answer when nothing can be probed, as the last two checks show, so real contents must
  // hash to something else.
  EXPECT_NE(empty, 0u);
  // With 32 windows of 16 bytes, the starts are (4096 - 16) / 31, about 131.6 bytes, apart: window
  // 1 starts at 131 and the last covers 4080 to 4095.
  PhysicalHost(p)[4095] = 1;  // the last window ends at the last byte
  const uint64_t last = ProbeTextureContents(f, 0xA0000000u, 4096, base());
  EXPECT_NE(last, empty);
  // A write between windows leaves the hash as it was. This is the limit of the probe, and the
  // reason resolves and invalidations have to mark textures stale by themselves.
  PhysicalHost(p)[100] = 1;  // between window 0 (0-15) and window 1 (131-146)
  EXPECT_EQ(ProbeTextureContents(f, 0xA0000000u, 4096, base()), last);
  PhysicalHost(p)[131] = 1;
  EXPECT_NE(ProbeTextureContents(f, 0xA0000000u, 4096, base()), last);
  EXPECT_EQ(ProbeTextureContents(f, 0xA0000000u, 0, base()), 0u);
  EXPECT_EQ(ProbeTextureContents(f, 0x80000000u, 4096, base()), 0u) << "not mapped through that window";
}

}  // namespace
}  // namespace kv_plume::testing
