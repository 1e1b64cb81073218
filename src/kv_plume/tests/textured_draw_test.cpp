// Guest draws that sample guest textures: one pipeline, the texture and sampler state of each draw
// chosen by the fetch constant the game wrote before it, every band checked in the presented frame.

#include <bit>

#include "kv_plume/testing/draw_fixture.h"

namespace kv_plume::testing {
namespace {

constexpr uint32_t kTexStride = 24;  // x, y, z, colour, u, v

constexpr Pixel kRed{0, 0, 255, 255}, kGreen{0, 255, 0, 255}, kBlue{255, 0, 0, 255}, kWhite{255, 255, 255, 255};

class TexturedDrawTest : public DrawTest {
 protected:
  void PrepareTexturedShaders() {
    RegisterShaders(kVsTex1, kPsTexture, 6);
    UseLayout({MakeFetch(0x1003, 95, kPositionFormat, 6, 0), MakeFetch(0x1004, 95, kColorFormat, 6, 3),
               MakeFetch(0x1005, 95, 37, 6, 4)},
              6);
  }

  // A band x0..x1 over the whole height as a quad, u running 0..2 across it, v 0..1 down it.
  void LayBands(const std::vector<std::pair<float, float>>& bands) {
    const uint32_t at = AllocPhysical(uint32_t(bands.size()) * 4 * kTexStride + 64);
    uint32_t a = at;
    for (const auto& [x0, x1] : bands) {
      const float corners[4][4] = {{x0, -1, 0, 0}, {x1, -1, 2, 0}, {x1, 1, 2, 1}, {x0, 1, 0, 1}};
      for (const auto& c : corners) {
        auto bits = [](float v) { return std::bit_cast<uint32_t>(v); };
        LayWords(a, {bits(c[0]), bits(c[1]), bits(0.5f), 0xFFFFFFFF, bits(c[2]), bits(c[3])});
        a += kTexStride;
      }
    }
    SetFetchConstant(95, (at & 0x1FFFFFFFu) | 3);
    OnSetStreamSource(0, at, 0, kTexStride);
  }

  // A 2 x 2 8:8:8:8 texture whose columns are the two colours (guest bytes R, G, B, A).
  uint32_t TwoColumnTexture(Pixel left, Pixel right) {
    const uint32_t p = AllocPhysical(32 * 2 * 4) & 0x1FFFFFFFu;
    for (uint32_t y = 0; y < 2; ++y) {
      for (uint32_t x = 0; x < 2; ++x) {
        const Pixel c = x == 0 ? left : right;
        LayWords((p | 0xA0000000u) + (y * 32 + x) * 4, {uint32_t(c.r) << 24 | c.g << 16 | c.b << 8 | c.a});
      }
    }
    return p;
  }

  // One quad-list draw per band, each through sampler 0 with its texture, filter (0 point, 1 linear)
  // and clamp mode; drawn in a frame that files the combination, then in the frame that is presented.
  struct Band {
    uint32_t texture, filter, clamp;
  };
  void DrawBandsTwice(const std::vector<Band>& bands) {
    auto drawAll = [&] {
      for (uint32_t i = 0; i < bands.size(); ++i) {
        BindSampler0(bands[i].texture, bands[i].filter, bands[i].clamp);
        Draw(13, 4 * i, 4);
      }
    };
    drawAll();
    Swap();
    drawAll();
    OnSwap();
  }

  // Sampler 0 of the next draw: the texture, its filters (0 point, 1 linear; the minification filter
  // defaults to the magnification one) and its clamp mode.
  void BindSampler0(uint32_t texture, uint32_t filter, uint32_t clamp, int min_filter = -1, uint32_t size = 2) {
    FetchFields f;
    f.base = texture, f.width = size, f.height = size, f.pitch = 1;
    f.swizzle = 0x688;
    f.mag = filter;
    f.min = min_filter < 0 ? filter : uint32_t(min_filter);
    f.clampX = f.clampY = clamp;
    LayFetch(device + 1152, f);
  }
};

// In the two tests below every texture has a sampler state of its own, in the same order, so texture
// and sampler heap slots coincide (1, 2, ...); the test after them makes them differ.
TEST_F(TexturedDrawTest, EachDrawSamplesTheTextureItsFetchConstantNames) {
  AppWindow();
  PrepareTexturedShaders();
  SetIdentity();
  LayBands({{-1.0f, 0.0f}, {0.0f, 1.0f}});
  const uint32_t redGreen = TwoColumnTexture(kRed, kGreen), whiteBlue = TwoColumnTexture(kWhite, kBlue);
  auto drawAll = [&] {
    BindSampler0(redGreen, 0, 0);
    Draw(13, 0, 4);
    BindSampler0(whiteBlue, 0, 0, /*min_filter=*/1);  // minification never applies here: only the slot differs
    Draw(13, 4, 4);
  };
  drawAll();
  Swap();
  drawAll();
  OnSwap();
  ASSERT_EQ(state().frame.drawsRecorded, 2u);
  const Image frame = Presented();
  ASSERT_EQ(frame.width, 1280u);
  // Each band is 640 pixels wide with u = 0..2 across it; the point-sampled texture repeats twice.
  const Pixel expected[2][4] = {{kRed, kGreen, kRed, kGreen}, {kWhite, kBlue, kWhite, kBlue}};
  for (uint32_t band = 0; band < 2; ++band) {
    for (uint32_t q = 0; q < 4; ++q) {
      const uint32_t x = 640 * band + 80 + 160 * q;
      EXPECT_EQ(frame.at(x, 360), expected[band][q]) << "band " << band << " quarter " << q;
    }
  }
}

// Four sampler states, each on its own copy of a texture (see above: heap and sampler slots 1-4 coincide).
TEST_F(TexturedDrawTest, EachDrawSamplesItsOwnTextureWithItsOwnSamplerState) {
  AppWindow();
  PrepareTexturedShaders();
  SetIdentity();
  LayBands({{-1.0f, -0.5f}, {-0.5f, 0.0f}, {0.0f, 0.5f}, {0.5f, 1.0f}});
  const uint32_t redGreen = TwoColumnTexture(kRed, kGreen), redGreenToo = TwoColumnTexture(kRed, kGreen);
  const uint32_t whiteBlue = TwoColumnTexture(kWhite, kBlue), redGreenThird = TwoColumnTexture(kRed, kGreen);
  DrawBandsTwice({{redGreen, 0, 0},        // point, wrap
                  {redGreenToo, 0, 1},     // point, mirror
                  {whiteBlue, 0, 2},       // point, clamp
                  {redGreenThird, 1, 2}});  // linear, clamp
  ASSERT_EQ(state().frame.drawsRecorded, 4u);
  const Image frame = Presented();
  ASSERT_EQ(frame.width, 1280u);

  // Each band is 320 pixels wide with u = 0..2 across it: the quarters sit at u 0.25, 0.75, 1.25, 1.75.
  const Pixel expected[3][4] = {{kRed, kGreen, kRed, kGreen},      // wrap repeats the texture
                                {kRed, kGreen, kGreen, kRed},      // mirror reflects it
                                {kWhite, kBlue, kBlue, kBlue}};    // clamp holds the last texel
  for (uint32_t band = 0; band < 3; ++band) {
    for (uint32_t q = 0; q < 4; ++q) {
      for (uint32_t y : {100u, 620u}) {
        const uint32_t x = 320 * band + 40 + 80 * q;
        EXPECT_EQ(frame.at(x, y), expected[band][q]) << "band " << band << " quarter " << q << " y " << y;
      }
    }
  }
  // Linear filtering blends the two texels half way between their centres (u = 0.5, 80 pixels into
  // the band), and clamps beyond u = 1.
  const Pixel middle = frame.at(960 + 80, 360);
  EXPECT_NEAR(middle.r, 128, 16);
  EXPECT_NEAR(middle.g, 128, 16);
  EXPECT_EQ(middle.b, 0);
  EXPECT_EQ(frame.at(960 + 200, 360), kGreen);
  EXPECT_EQ(frame.at(960 + 280, 360), kGreen);
}

// Heap and sampler slots that differ, as they do in a game: the second texture shares the first one's
// sampler state, the third has its own, and the fourth band samples the first texture again through a
// third state. (Mesa's lavapipe samples with the sampler at the texture's index when a shader indexes a
// heap of each by slots read at run time; each unit's texture and sampler now share the unit's index.)
TEST_F(TexturedDrawTest, TextureAndSamplerSlotsThatDifferEachSampleTheirOwnState) {
  AppWindow();
  PrepareTexturedShaders();
  SetIdentity();
  LayBands({{-1.0f, -0.5f}, {-0.5f, 0.0f}, {0.0f, 0.5f}, {0.5f, 1.0f}});
  const uint32_t redGreen = TwoColumnTexture(kRed, kGreen), whiteBlue = TwoColumnTexture(kWhite, kBlue);
  const uint32_t blueRed = TwoColumnTexture(kBlue, kRed);
  DrawBandsTwice({{redGreen, 0, 0},   // heap slot 1, sampler slot 1: point, wrap
                  {whiteBlue, 0, 0},  // heap slot 2, sampler slot 1
                  {blueRed, 0, 2},    // heap slot 3, sampler slot 2: point, clamp
                  {redGreen, 1, 2}});  // heap slot 1, sampler slot 3: linear, clamp
  ASSERT_EQ(state().frame.drawsRecorded, 4u);
  EXPECT_EQ(state().textures.cache.size(), 3u);
  EXPECT_EQ(state().textures.samplers.size(), 3u);
  const Image frame = Presented();
  ASSERT_EQ(frame.width, 1280u);
  // Quarters of each band at u 0.25, 0.75, 1.25, 1.75.
  const Pixel expected[3][4] = {{kRed, kGreen, kRed, kGreen},     // wrap repeats
                                {kWhite, kBlue, kWhite, kBlue},   // wrap, with the first texture's sampler
                                {kBlue, kRed, kRed, kRed}};       // clamp holds the last texel
  for (uint32_t band = 0; band < 3; ++band) {
    for (uint32_t q = 0; q < 4; ++q) {
      const uint32_t x = 320 * band + 40 + 80 * q;
      EXPECT_EQ(frame.at(x, 360), expected[band][q]) << "band " << band << " quarter " << q;
    }
  }
  // Linear: near red at the first texel's centre, half way between the texels at u = 0.5, and green from
  // the second texel's centre on, clamped.
  const Pixel first = frame.at(960 + 40, 360), middle = frame.at(960 + 80, 360);
  EXPECT_NEAR(first.r, 255, 8);
  EXPECT_NEAR(first.g, 0, 8);
  EXPECT_NEAR(middle.r, 128, 16);
  EXPECT_NEAR(middle.g, 128, 16);
  for (const uint32_t x : {960u + 120, 960u + 200, 960u + 280}) EXPECT_EQ(frame.at(x, 360), kGreen) << x;
}

// A draw binds the slots a fetch constant gave earlier in the frame without looking them up again, but
// not once the texture went stale: a texture the guest invalidates mid-frame is uploaded again at its
// next bind, and a texture whose size changed comes back in a new texture object that the next frame's
// draws sample.
TEST_F(TexturedDrawTest, ATextureThatGoesStaleIsBoundAfreshAtItsNextDraw) {
  AppWindow();
  PrepareTexturedShaders();
  SetIdentity();
  LayBands({{-1.0f, 1.0f}});
  const uint32_t texture = AllocPhysical(32 * 4 * 4) & 0x1FFFFFFFu;
  auto fill = [&](uint32_t size, Pixel left, Pixel right) {
    for (uint32_t y = 0; y < size; ++y) {
      for (uint32_t x = 0; x < size; ++x) {
        const Pixel c = x < size / 2 ? left : right;
        LayWords((texture | 0xA0000000u) + (y * 32 + x) * 4, {uint32_t(c.r) << 24 | c.g << 16 | c.b << 8 | c.a});
      }
    }
  };
  fill(2, kRed, kGreen);
  BindSampler0(texture, 0, 0);
  Draw(13, 0, 4);
  Swap();
  const auto uploads = [&] { return state().textures.uploads; };
  Draw(13, 0, 4);
  const uint32_t first = uploads();
  Draw(13, 0, 4);
  EXPECT_EQ(uploads(), first) << "the second bind of the frame reuses the slots";
  fill(2, kWhite, kBlue);
  OnGpuCacheInvalidate(texture | 0xA0000000u, 32);
  Draw(13, 0, 4);
  EXPECT_EQ(uploads(), first + 1) << "invalidated mid-frame: uploaded again at the next bind";
  Draw(13, 0, 4);
  EXPECT_EQ(uploads(), first + 1);
  OnSwap();
  Image frame = Presented();
  ASSERT_EQ(frame.width, 1280u);
  EXPECT_EQ(frame.at(160, 360), kWhite);
  EXPECT_EQ(frame.at(480, 360), kBlue);

  // Four texels a side now: the heap slot stays, its texture object is new.
  fill(4, kBlue, kRed);
  BindSampler0(texture, 0, 0, -1, 4);
  OnGpuCacheInvalidate(texture | 0xA0000000u, 32 * 4 * 4);
  Draw(13, 0, 4);
  OnSwap();
  frame = Presented();
  EXPECT_EQ(frame.at(160, 360), kBlue);
  EXPECT_EQ(frame.at(480, 360), kRed);
  EXPECT_EQ(state().textures.cache.size(), 1u);
}

// The frame as a guest ends it when it draws into a texture first: a picture drawn, resolved into a
// texture of the frame's size, and that texture drawn back over the whole screen. A draw that puts
// every texel back on its own pixel over a target that still holds what was resolved is left out; one
// over the whole target that puts each texel on its own pixel or on its row's mirror image is a copy;
// one that differs in any of those conditions is drawn.
class RedrawTest : public TexturedDrawTest {
 protected:
  enum Outcome { kDrawn, kLeftOut, kCopied };
  struct Redraw {
    const char* name;
    bool modulate = true;        // ps_texture_modulate (else ps_texture)
    uint32_t colour = 0xFFFFFFFF;
    bool flip = false;           // v runs bottom to top
    float shift = 0.0f;          // texels the coordinates move right
    float scale = 1.0f;          // of the transform
    float z = 0.5f;
    uint32_t filter = 0;         // 0 point, 1 linear
    uint32_t swizzle = 0x688;
    uint32_t blend = 0x00010001;
    uint32_t depth = 0;
    uint32_t mask = 0xF;
    uint32_t primitive = 13, count = 4;
    bool clearBetween = false, drawBetween = false, ownTexture = false;
    Outcome outcome = kDrawn;
  };

  void SetUp() override {
    TexturedDrawTest::SetUp();
    AppWindow();
    PrepareTexturedShaders();
    OnShaderCreated(kPsTextureModulate, false);
    modulateObject_ = Alloc(256);
    RegisterShaderObject(modulateObject_, kPsTextureModulate, nullptr, 0);
    // 2 x 2 texels of four colours: red, green on the top row, blue, white below.
    quadrants_ = AllocPhysical(32 * 2 * 4) & 0x1FFFFFFFu;
    const Pixel texels[2][2] = {{kRed, kGreen}, {kBlue, kWhite}};
    for (uint32_t y = 0; y < 2; ++y) {
      for (uint32_t x = 0; x < 2; ++x) {
        const Pixel c = texels[y][x];
        LayWords((quadrants_ | 0xA0000000u) + (y * 32 + x) * 4, {uint32_t(c.r) << 24 | c.g << 16 | c.b << 8 | c.a});
      }
    }
    picture_ = ScreenQuad({.name = "picture"});
    resolved_ = AllocPhysical(kFrameBytes) & 0x1FFFFFFFu;
    destination_ = Alloc(64);
    LayFetch(destination_ + 28, {.base = resolved_, .width = kFrameWidth, .height = kFrameHeight, .pitch = 40});
    colour_ = Alloc(16);
    LayWords(colour_, {std::bit_cast<uint32_t>(0.0f), std::bit_cast<uint32_t>(0.0f), std::bit_cast<uint32_t>(1.0f),
                       std::bit_cast<uint32_t>(1.0f)});
  }

  // The whole screen as one quad, u and v over the texture from its top left corner (v from its bottom
  // left with a flip).
  uint32_t ScreenQuad(const Redraw& r) {
    const uint32_t at = AllocPhysical(4 * kTexStride + 64);
    const float du = r.shift / float(kFrameWidth), top = r.flip ? 1.0f : 0.0f;
    const float corners[4][4] = {{-1, 1, du, top}, {1, 1, 1 + du, top}, {1, -1, 1 + du, 1 - top}, {-1, -1, du, 1 - top}};
    for (uint32_t i = 0; i < 4; ++i) {
      const auto& c = corners[i];
      LayWords(at + i * kTexStride, {std::bit_cast<uint32_t>(c[0]), std::bit_cast<uint32_t>(c[1]),
                                     std::bit_cast<uint32_t>(r.z), r.colour, std::bit_cast<uint32_t>(c[2]),
                                     std::bit_cast<uint32_t>(c[3])});
    }
    return at;
  }

  void DrawPicture() {
    OnSetPixelShader(pixelObject);
    SetFetchConstant(95, (picture_ & 0x1FFFFFFFu) | 3);
    BindSampler0(quadrants_, 0, 2);
    Draw(13, 0, 4);
  }

  // One frame: the picture, the resolve, the redraw, the Swap.
  void Frame(const Redraw& r, uint32_t quad) {
    SetIdentity();
    DrawPicture();
    OnResolve(destination_, base());
    if (r.clearBetween) OnClear(1, 0, colour_, 1.0f, 0, base());
    if (r.drawBetween) DrawPicture();
    const float k = r.scale;
    SetTransform({{k, 0, 0, 0}, {0, k, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}});
    LayWords(device + 10552, {r.blend});
    LayWords(device + 10548, {r.depth});
    LayWords(device + 10460, {r.mask});
    OnSetPixelShader(r.modulate ? modulateObject_ : pixelObject);
    SetFetchConstant(95, (quad & 0x1FFFFFFFu) | 3);
    LayFetch(device + 1152, {.base = r.ownTexture ? quadrants_ : resolved_, .width = r.ownTexture ? 2 : kFrameWidth,
                             .height = r.ownTexture ? 2 : kFrameHeight, .pitch = r.ownTexture ? 1u : 40u,
                             .swizzle = r.swizzle, .mag = r.filter, .min = r.filter});
    Draw(r.primitive, 0, r.count);
    Swap();
    LayWords(device + 10552, {0x00010001});
    LayWords(device + 10548, {0});
    LayWords(device + 10460, {0xF});
  }

  uint32_t quadrants_ = 0, picture_ = 0, resolved_ = 0, destination_ = 0, colour_ = 0;
  uint32_t modulateObject_ = 0;
};

TEST_F(RedrawTest, OnlyADrawOfTheResolvedFrameTexelForTexelIsLeftOutOrCopied) {
  const Redraw cases[] = {
      {.name = "modulated by white", .outcome = kLeftOut},
      {.name = "plain texture", .modulate = false, .outcome = kLeftOut},
      {.name = "channels swapped, as the resolve writes them", .swizzle = 0x60A, .outcome = kLeftOut},
      {.name = "upside down", .flip = true, .outcome = kCopied},
      {.name = "upside down, plain texture", .modulate = false, .flip = true, .outcome = kCopied},
      {.name = "over a clear after the resolve", .clearBetween = true, .outcome = kCopied},
      {.name = "over a draw after the resolve", .drawBetween = true, .outcome = kCopied},
      {.name = "upside down over half the screen", .flip = true, .primitive = 5, .count = 3},
      {.name = "over a clear, over half the screen", .primitive = 5, .count = 3, .clearBetween = true},
      {.name = "upside down, without alpha", .flip = true, .mask = 7},
      {.name = "upside down, in front of the near plane", .flip = true, .z = -0.5f},
      {.name = "over a clear, beyond the far plane", .z = 1.5f, .clearBetween = true},
      {.name = "a colour short of white", .colour = 0xFFFFFFFE},
      {.name = "half a texel off", .shift = 0.5f},
      {.name = "a transform that scales", .scale = 0.5f},
      {.name = "linear filtering", .filter = 1},
      {.name = "one channel read twice", .swizzle = 0x680},
      {.name = "alpha read as one", .swizzle = 0xA88},
      {.name = "blended", .blend = 0x07060706},
      {.name = "depth tested and written", .depth = 0x26},
      {.name = "a texture that is not the resolved one", .ownTexture = true},
  };
  for (const Redraw& r : cases) {
    SCOPED_TRACE(r.name);
    const uint32_t quad = ScreenQuad(r);
    Frame(r, quad);  // files the combinations; their pipelines are built at its Swap
    const uint64_t leftOut = state().draw.redrawsLeftOut, copied = state().draw.redrawsCopied;
    Frame(r, quad);
    EXPECT_EQ(state().draw.redrawsLeftOut - leftOut, r.outcome == kLeftOut ? 1u : 0u);
    EXPECT_EQ(state().draw.redrawsCopied - copied, r.outcome == kCopied ? 1u : 0u);
    // The frame after the resolve records the redraw when it is drawn (and the draw before it).
    EXPECT_EQ(state().frame.drawsRecorded, (r.outcome == kDrawn ? 1u : 0u) + (r.drawBetween ? 1u : 0u));
    if (r.outcome == kDrawn) continue;
    // What the window shows is what the draw would have made of the picture: its quadrants, upside
    // down with a flip, the rows at both edges included.
    const Image frame = Presented();
    ASSERT_EQ(frame.width, 1280u);
    const Pixel quadrants[2][2] = {{kRed, kGreen}, {kBlue, kWhite}};
    for (uint32_t qy = 0; qy < 2; ++qy) {
      for (uint32_t qx = 0; qx < 2; ++qx) {
        const Pixel want = quadrants[r.flip ? 1 - qy : qy][qx];
        for (uint32_t y : {360 * qy, 360 * qy + 180, 360 * qy + 359}) {
          for (uint32_t x : {640 * qx, 640 * qx + 639}) EXPECT_EQ(frame.at(x, y), want) << x << " " << y;
        }
      }
    }
  }
}

// A resolve hands the target's image, which holds the frame, to the mirror, and the target draws on in
// the mirror's image: the window, a draw over part of the target, a draw that samples the resolved
// texture, the guest's copy of the resolve and the next resolve each see the frame the resolve took.
TEST_F(RedrawTest, AfterAResolveTheTargetAndTheMirrorTradeImagesAndEveryReaderSeesTheFrame) {
  state().sw.scatter = true;  // the guest's copy of each resolve, written from the read-back frame
  state().sw.ring = false;
  const Pixel quadrants[2][2] = {{kRed, kGreen}, {kBlue, kWhite}};
  // The frame's quadrants at the frame's corners, and (scaled) the resolved frame's inside the centre.
  auto expectPicture = [&](const Image& frame, bool centre, const char* when) {
    SCOPED_TRACE(when);
    ASSERT_EQ(frame.width, 1280u);
    for (uint32_t qy = 0; qy < 2; ++qy) {
      for (uint32_t qx = 0; qx < 2; ++qx) {
        EXPECT_EQ(frame.at(40 + 1200 * qx, 20 + 680 * qy), quadrants[qy][qx]);
        if (centre) EXPECT_EQ(frame.at(400 + 480 * qx, 225 + 270 * qy), quadrants[qy][qx]);
      }
    }
  };
  auto guestCopy = [&](uint32_t x, uint32_t y) {
    const uint8_t* p = At((resolved_ | 0xA0000000u) + (y * kFrameWidth + x) * 4);
    return Pixel{p[2], p[1], p[0], p[3]};
  };
  const Redraw scaled{.name = "the resolved frame at half size in the centre", .scale = 0.5f};
  const uint32_t quad = ScreenQuad(scaled);
  Frame(scaled, quad);  // files the combinations; their pipelines are built at its Swap

  SetIdentity();
  DrawPicture();
  const plume::RenderTexture* drawnInto = state().target.color.get();
  OnResolve(destination_, base());
  EXPECT_EQ(state().textures.resolveMirror.get(), drawnInto) << "the mirror has the image the frame was drawn in";
  EXPECT_NE(state().target.color.get(), drawnInto);
  EXPECT_TRUE(state().target.inMirror);
  EXPECT_EQ(guestCopy(1000, 600), kWhite);
  // No frame open: the Swap presents the target, which has the frame back first.
  Swap();
  expectPicture(Presented(), false, "presented after the resolve");
  EXPECT_FALSE(state().target.inMirror);

  // The resolved texture drawn over the centre of the target: around it the target is the frame.
  SetIdentity();
  DrawPicture();
  OnResolve(destination_, base());
  EXPECT_TRUE(state().target.inMirror);
  EXPECT_EQ(state().target.color.get(), drawnInto) << "the images traded back";
  SetTransform({{0.5f, 0, 0, 0}, {0, 0.5f, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}});
  OnSetPixelShader(modulateObject_);
  SetFetchConstant(95, (quad & 0x1FFFFFFFu) | 3);
  LayFetch(device + 1152, {.base = resolved_, .width = kFrameWidth, .height = kFrameHeight, .pitch = 40});
  Draw(13, 0, 4);
  EXPECT_FALSE(state().target.inMirror);
  EXPECT_EQ(state().draw.redrawsCopied + state().draw.redrawsLeftOut, 0u);
  // The next resolve takes the frame with the picture in its centre, for the guest and the mirror.
  OnResolve(destination_, base());
  EXPECT_EQ(guestCopy(400, 225), kRed);
  EXPECT_EQ(guestCopy(880, 495), kWhite);
  EXPECT_EQ(guestCopy(1240, 700), kWhite);
  Swap();
  expectPicture(Presented(), true, "presented after the draw over the centre");

  // Drawn back upside down over the whole target, the mirror needs no copy back.
  Frame({.name = "upside down", .flip = true}, ScreenQuad({.name = "upside down", .flip = true}));
  const Image flipped = Presented();
  ASSERT_EQ(flipped.width, 1280u);
  EXPECT_EQ(flipped.at(40, 20), kBlue);
  EXPECT_EQ(flipped.at(1240, 700), kGreen);
  EXPECT_GE(state().textures.mirrorRefreshes, 4u);
}

}  // namespace
}  // namespace kv_plume::testing
