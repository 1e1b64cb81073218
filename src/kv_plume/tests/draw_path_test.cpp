// Guest draws fed through the renderer's entry points, drawn on lavapipe and checked in the presented
// frame: primitive types, big-endian vertex data through the fetch constants, constants, clears, bad
// draws, and the mesh dump.

#include <bit>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "kv_plume/testing/draw_fixture.h"

namespace kv_plume::testing {
namespace {

constexpr Pixel kRed{0, 0, 255, 255}, kGreen{0, 255, 0, 255}, kBlue{255, 0, 0, 255}, kWhite{255, 255, 255, 255};

// Concatenates the vertices of several draws into one buffer; returns the start vertex of each.
std::vector<uint32_t> Append(std::vector<Vertex>& all, std::initializer_list<std::vector<Vertex>> draws) {
  std::vector<uint32_t> starts;
  for (const auto& d : draws) {
    starts.push_back(uint32_t(all.size()));
    all.insert(all.end(), d.begin(), d.end());
  }
  return starts;
}

TEST_F(DrawTest, ListsStripsFansAndQuadsReachThePresentedFrame) {
  // The bands are each one colour over whole pixels: drawn through the shaders, not recorded as clears.
  state().sw.flatFill = false;
  AppWindow();
  PrepareShaders();
  SetIdentity();
  std::vector<Vertex> all;
  // Four vertical bands, one per primitive type, from one vertex buffer at different start vertices.
  const auto starts = Append(all, {Band(4, -1.0f, -0.5f, 255, 0, 0), Band(6, -0.5f, 0.0f, 0, 255, 0),
                                   Band(5, 0.0f, 0.5f, 0, 0, 255), Band(13, 0.5f, 1.0f, 255, 255, 255)});
  LayVertices(all);
  const uint32_t types[4] = {4, 6, 5, 13}, counts[4] = {6, 4, 4, 4};
  auto drawAll = [&] {
    for (int i = 0; i < 4; ++i) Draw(types[i], starts[i], counts[i]);
  };

  // The first frame files four combinations but has no pipelines yet: nothing is recorded.
  drawAll();
  EXPECT_EQ(state().draw.comboCount, 4u);
  EXPECT_EQ(state().frame.drawsDroppedNoPipeline, 4u);
  Swap();
  EXPECT_TRUE(Logged("plume: pipeline layout built -- 4 descriptor sets (t/space0-2, s/space3) + b0/b1/b2 space4 as a "
                     "24-byte push-constant block of buffer addresses, matching the offline shader translator's binding "
                     "model"));
  EXPECT_TRUE(Logged("plume: pipeline 0 BUILT  vs_e73ecaec5e171ff2 + ps_4efe789579c5eb31  TRIANGLELIST -> TRIANGLE_LIST  "
                     "slots=1 : POSITION0@0/s0(fc95) COLOR0@12/s0(fc95) "));
  EXPECT_TRUE(Logged("plume: pipelines (new combination) -- built 4 / waiting on layout 0 / failed 0 (of 4 observed "
                     "combinations)"));
  EXPECT_TRUE(Logged("plume: index buffers ready -- quad 6144 indices (1024 quads), fan 12282 indices, max 4096 "
                     "vertices/draw"));

  drawAll();
  OnSwap();
  EXPECT_TRUE(Logged("plume: first draw of vs_e73ecaec5e171ff2 + TRIANGLEFAN recorded -- 4 verts -> 6 indices, 1 slots "
                     "(vertex data @" + fmt::format("{:08X}", state().draw.streams[0].buffer + starts[2] * kStride) + ")"));
  EXPECT_EQ(CountLogged("plume: FRAME 1 -- 4 draws recorded (0 skipped, 4 dropped"), 1u);
  const Image frame = Presented();
  ASSERT_EQ(frame.width, 1280u);
  const Pixel expected[4] = {kRed, kGreen, kBlue, kWhite};
  for (int band = 0; band < 4; ++band) {
    for (uint32_t y : {5u, 360u, 714u}) {
      const uint32_t x = 160 + 320 * uint32_t(band);
      EXPECT_EQ(frame.at(x, y), expected[band]) << "band " << band << " at " << x << "," << y;
    }
  }
}

// Draws of one input slot in a row draw from the vertex buffer the first of them bound; a draw of two
// slots, or of another stride, binds its own. Five bands from three vertex shaders: one 24-byte stream,
// two streams (positions, colours), one 24-byte stream again, one 32-byte stream, one 24-byte stream.
TEST_F(DrawTest, DrawsOfOneStreamShareABindingThatOtherLayoutsReplace) {
  AppWindow();
  ASSERT_TRUE(Init());
  constexpr uint64_t kVsOneStream = 0xbbb789799b5582efull;  // POSITION0, COLOR0, TEXCOORD0 at 3..5
  constexpr uint64_t kVsWideStream = 0x54cfa1bb69d12c22ull;  // and TEXCOORD1 at 6
  struct Shader {
    uint64_t hash;
    uint32_t object;
  };
  // Registers a vertex shader with `count` fetch instructions from 3 on, patched to the given ones.
  auto vertexShader = [&](uint64_t hash, std::initializer_list<Fetch> fetches) {
    const uint32_t instructions = 3 + uint32_t(fetches.size());
    const std::vector<uint8_t> code = ContainerCode(instructions);
    const uint32_t object = Alloc(256), patched = Alloc(instructions * 12);
    OnShaderCreated(hash, true);
    RegisterShaderObject(object, hash, code.data(), uint32_t(code.size()));
    rex::CopyToGuest(base(), patched, code.data(), code.size());
    uint32_t i = 3;
    for (const Fetch& f : fetches) LayWords(patched + 12 * i++, {f.w0, f.w1, f.w2});
    OnVfetchPatch(object, patched, 0x50000000, 0, ReadGuest, base());
    return Shader{hash, object};
  };
  const Shader one = vertexShader(kVsOneStream, {MakeFetch(0x1003, 95, kPositionFormat, 6, 0),
                                                 MakeFetch(0x1004, 95, kColorFormat, 6, 3),
                                                 MakeFetch(0x1005, 95, 37, 6, 4)});
  const Shader two = vertexShader(kVsPositionColor, {MakeFetch(0x1003, 95, kPositionFormat, 3, 0),
                                                     MakeFetch(0x1004, 94, kColorFormat, 1, 0)});
  const Shader wide = vertexShader(kVsWideStream, {MakeFetch(0x1003, 95, kPositionFormat, 8, 0),
                                                   MakeFetch(0x1004, 95, kColorFormat, 8, 3),
                                                   MakeFetch(0x1005, 95, 37, 8, 4), MakeFetch(0x1006, 95, 37, 8, 6)});
  OnShaderCreated(kPsColor, false);
  RegisterShaderObject(pixelObject, kPsColor, nullptr, 0);
  OnSetPixelShader(pixelObject);
  SetIdentity();

  // Each band's words: per vertex its position, then its colour where the layout interleaves it, then
  // zeros for texture coordinates; two streams put the colours in a buffer of their own.
  struct BandDraw {
    Shader shader;
    uint32_t words;  // per vertex in stream 0
    Pixel colour;
    uint32_t fc95 = 0, fc94 = 0, vertices = 0, colours = 0;
  };
  std::vector<BandDraw> bands = {{one, 6, kRed}, {two, 3, kGreen}, {one, 6, kBlue}, {wide, 8, kWhite},
                                 {one, 6, Pixel{0, 255, 255, 255}}};
  for (uint32_t b = 0; b < bands.size(); ++b) {
    BandDraw& band = bands[b];
    const float x0 = -1.0f + 0.4f * float(b), x1 = x0 + 0.4f;
    const float corners[4][2] = {{x0, -1}, {x1, -1}, {x1, 1}, {x0, 1}};
    const Pixel c = band.colour;
    const uint32_t colour = uint32_t(c.a) << 24 | uint32_t(c.b) << 16 | uint32_t(c.g) << 8 | c.r;
    const uint32_t at = AllocPhysical(4 * band.words * 4 + 64), colours = AllocPhysical(4 * 4 + 64);
    for (uint32_t v = 0; v < 4; ++v) {
      std::vector<uint32_t> words(band.words, 0);
      words[0] = std::bit_cast<uint32_t>(corners[v][0]);
      words[1] = std::bit_cast<uint32_t>(corners[v][1]);
      words[2] = std::bit_cast<uint32_t>(0.5f);
      if (band.words > 3) words[3] = colour;
      for (uint32_t w = 0; w < band.words; ++w) LayWords(at + (v * band.words + w) * 4, {words[w]});
      LayWords(colours + v * 4, {colour});
    }
    band.fc95 = (at & 0x1FFFFFFFu) | 3;
    band.fc94 = (colours & 0x1FFFFFFFu) | 3;
    band.vertices = at;
    band.colours = colours;
  }
  auto drawAll = [&] {
    for (const BandDraw& band : bands) {
      OnSetVertexShader(band.shader.object);
      SetFetchConstant(95, band.fc95);
      SetFetchConstant(94, band.fc94);
      OnSetStreamSource(0, band.vertices, 0, band.words * 4);
      OnSetStreamSource(1, band.colours, 0, 4);
      Draw(13, 0, 4);
    }
  };
  drawAll();
  Swap();
  drawAll();
  OnSwap();
  ASSERT_EQ(state().frame.drawsRecorded, 5u);
  const Image frame = Presented();
  ASSERT_EQ(frame.width, 1280u);
  for (uint32_t b = 0; b < bands.size(); ++b) {
    for (uint32_t y : {5u, 360u, 714u}) {
      const uint32_t x = 128 + 256 * b;
      EXPECT_EQ(frame.at(x, y), bands[b].colour) << "band " << b << " at " << x << "," << y;
    }
  }
}

TEST_F(DrawTest, ConstantsTransformTheVertices) {
  AppWindow();
  PrepareShaders();
  // x is halved by the transform's first column (c72): a full-width list covers only the middle half
  // of the frame.
  SetTransform({{0.5f, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}});
  LayVertices(Band(4, -1.0f, 1.0f, 0, 255, 0));
  Draw(4, 0, 6);
  Swap();
  Draw(4, 0, 6);
  OnSwap();
  const Image frame = Presented();
  ASSERT_EQ(frame.width, 1280u);
  EXPECT_EQ(frame.at(200, 360), kClearColor);
  EXPECT_EQ(frame.at(340, 360), kGreen);
  EXPECT_EQ(frame.at(940, 360), kGreen);
  EXPECT_EQ(frame.at(1080, 360), kClearColor);
  EXPECT_TRUE(Logged("plume:   vertex constants -- 4 of 256 registers non-zero; c72=(0.500,0.000,0.000,0.000) "
                     "c73=(0.000,1.000,0.000,0.000) c74=(0.000,0.000,1.000,0.000) c75=(0.000,0.000,0.000,1.000) "));
}

// Bring-up, a drawn and presented frame and teardown, twice in one process: the second run starts from
// nothing (its own window, shaders, pipelines and frame count) and shows its own pixels.
TEST_F(DrawTest, BringUpDrawAndTeardownRepeatInOneProcess) {
  const Pixel colours[2] = {kRed, kBlue};
  for (int run = 0; run < 2; ++run) {
    ClearLog();
    PrepareShaders();
    SetIdentity();
    const Pixel c = colours[run];
    LayVertices(Band(4, -1.0f, 0.0f, c.r, c.g, c.b));
    Draw(4, 0, 6);
    Swap();
    Draw(4, 0, 6);
    OnSwap();
    EXPECT_TRUE(Logged("bringing up the native renderer (KV_PLUME=0 reverts to Xenos emulation)")) << run;
    EXPECT_TRUE(Logged("plume: swapchain ready (first frame) -- 1280x720 for a 1280x720 frame, 2 buffers, vsync off"))
        << run;
    EXPECT_EQ(CountLogged("plume: pipeline 0 BUILT"), 1u) << run;
    EXPECT_EQ(CountLogged("plume: FRAME 1 -- 1 draws recorded (0 skipped, 1 dropped"), 1u) << run;
    const Image shown = Presented();
    ASSERT_EQ(shown.width, 1280u) << run;
    EXPECT_EQ(shown.at(320, 360), c) << run;
    EXPECT_EQ(shown.at(960, 360), kClearColor) << run;

    Shutdown();
    EXPECT_FALSE(Init()) << "teardown ends the run";
    Reset();
  }
}

TEST_F(DrawTest, DrawsWaitForConstantsAndTooFewVerticesRecordNothing) {
  AppWindow();
  PrepareShaders();
  std::vector<Vertex> all;
  const auto starts = Append(all, {Band(13, -1.0f, 1.0f, 255, 0, 0), Band(4, -1.0f, 1.0f, 0, 255, 0)});
  LayVertices(all);
  Draw(13, starts[0], 4);
  Draw(4, starts[1], 6);
  Swap();
  // Without constants a draw would transform by garbage: skipped, said once.
  Draw(4, starts[1], 6);
  Draw(4, starts[1], 6);
  EXPECT_EQ(CountLogged("plume: no shader constants captured yet"), 1u);
  EXPECT_EQ(state().frame.drawsSkipped, 2u);
  SetIdentity();
  Draw(13, starts[0], 3);  // a quad needs four vertices
  Draw(4, starts[1], 2);   // a triangle three
  EXPECT_EQ(state().frame.drawsRecorded, 0u);
  EXPECT_EQ(state().frame.drawsSkipped, 2u) << "too few vertices count nothing";
  Draw(13, starts[0], 6);  // one quad of six vertices
  EXPECT_EQ(state().frame.drawsRecorded, 1u);
  OnSwap();
  EXPECT_EQ(Presented().at(640, 360), kRed);
}

TEST_F(DrawTest, BadDrawsAreSkippedAndSaidOnce) {
  AppWindow();
  PrepareShaders();
  SetIdentity();
  LayVertices(Band(4, -1.0f, 0.0f, 255, 0, 0));
  Draw(4, 0, 6);
  Draw(13, 0, 4);
  Draw(5, 0, 4);
  Draw(1, 0, 4);
  Swap();

  // A quad list or fan longer than the expansion buffers reach.
  Draw(13, 0, 8192);
  Draw(13, 0, 8192);
  Draw(5, 0, 5000);
  EXPECT_EQ(CountLogged("plume: QUADLIST draw of 8192 vertices skipped -- the expansion index buffers serve at most "
                        "4096"),
            1u);
  EXPECT_TRUE(Logged("plume: TRIANGLEFAN draw of 5000 vertices skipped -- the expansion index buffers serve at most 4096"));
  // Points are not drawable: said once per combination, every draw counted.
  Draw(1, 0, 4);
  Draw(1, 0, 4);
  EXPECT_EQ(CountLogged("plume: topology 1 (POINTLIST) not drawable yet -- draws skipped"), 1u);
  // Vertex ranges beyond the buffer the guest mapped, a fetch constant that leads nowhere, a start vertex
  // that runs the 32-bit range over.
  Draw(4, 0, 0x100000);
  Draw(4, 0xFFFFFFF0u, 6);
  SetFetchConstant(95, 0);
  Draw(4, 0, 6);
  EXPECT_EQ(CountLogged("plume: draws skipped -- slot 0 (fetch const 95, stride 16) has no readable vertex data"), 1u);
  EXPECT_EQ(state().frame.drawsSkipped, 8u);
  EXPECT_EQ(state().frame.drawsRecorded, 0u);
  // The good draw still comes through.
  LayVertices(Band(4, -1.0f, 0.0f, 255, 0, 0));
  Draw(4, 0, 6);
  OnSwap();
  EXPECT_EQ(Presented().at(320, 360), kRed);
  EXPECT_EQ(Presented().at(960, 360), kClearColor);
}

// The Swap's batch (layouts, pipelines, index buffers) runs for a combination filed since the last
// Swap even when a frame end before it, here a resolve's, already built the combination's pipeline:
// without the index buffers no quad would ever be drawn.
TEST_F(DrawTest, ACombinationBuiltBeforeTheSwapStillGetsTheSwapsBatch) {
  PrepareShaders();
  SetIdentity();
  LayVertices(Band(13, -1.0f, 1.0f, 0, 255, 0));
  const uint32_t colour = Alloc(16), texture = Alloc(64);
  LayWords(colour, {0, 0, 0, std::bit_cast<uint32_t>(1.0f)});
  const auto swap_as_the_hook_does = [&] {
    OnSwap();
    if (!HasNewCombination()) return;
    BuildPipelines("new combination");
    BuildIndexBuffers();
  };
  for (int frame = 0; frame < 2; ++frame) {
    Draw(13, 0, 4);
    OnClear(0x1, 0, colour, 1.0f, 0, base());
    OnResolve(texture, base());
    swap_as_the_hook_does();
  }
  EXPECT_FALSE(HasNewCombination()) << "the batch took the notice";
  Draw(13, 0, 4);
  OnSwap();
  EXPECT_EQ(Presented().at(640, 360), kGreen);
}

TEST_F(DrawTest, ClearsReachTheFrameTarget) {
  AppWindow();
  PrepareShaders();
  SetIdentity();
  std::vector<Vertex> all;
  const auto starts = Append(all, {Band(4, -1.0f, 0.0f, 255, 0, 0), Band(4, 0.0f, 1.0f, 0, 255, 0)});
  LayVertices(all);
  Draw(4, starts[0], 6);
  Swap();
  const uint32_t colour = Alloc(16);
  LayWords(colour, {std::bit_cast<uint32_t>(0.0f), std::bit_cast<uint32_t>(0.0f), std::bit_cast<uint32_t>(1.0f),
                    std::bit_cast<uint32_t>(1.0f)});
  // Inside an open frame the clear is recorded where it falls: it covers the first band, not the second.
  Draw(4, starts[0], 6);
  OnClear(0x1, 0x12345678, colour, 1.0f, 0, base());
  Draw(4, starts[1], 6);
  OnSwap();
  EXPECT_TRUE(Logged("plume: CLEAR #1 flags 0x1 target colour (0.000,0.000,1.000,1.000) z=1.000 stencil=0 "
                     "rect=12345678 (frame 0 open)"));
  Image frame = Presented();
  EXPECT_EQ(frame.at(320, 360), kBlue);
  EXPECT_EQ(frame.at(960, 360), kGreen);

  // Between frames the clear waits for the next frame begin; depth and stencil keep the colour as it was.
  LayWords(colour, {std::bit_cast<uint32_t>(1.0f), std::bit_cast<uint32_t>(1.0f), std::bit_cast<uint32_t>(1.0f),
                    std::bit_cast<uint32_t>(1.0f)});
  OnClear(0x30, 0, colour, 0.25f, 7, base());
  OnClear(0x1, 0, colour, 1.0f, 0, base());
  EXPECT_TRUE(Logged("plume: CLEAR #2 flags 0x30 z stencil colour (0.000,0.000,1.000,1.000) z=0.250 stencil=7 "
                     "rect=00000000 (frame 1 closed)"));
  EXPECT_EQ(state().target.pendingClear.flags, 0x31u);
  Draw(4, starts[1], 6);
  OnSwap();
  frame = Presented();
  EXPECT_EQ(frame.at(320, 360), kWhite);
  EXPECT_EQ(frame.at(960, 360), kGreen);
  EXPECT_EQ(state().target.pendingClear.flags, 0u);
}

// A draw of one colour over whole pixels of axis-aligned rectangles, written as it comes, is recorded
// as a clear of them; any other draw through the same shaders is drawn. Either way the frame is the one
// the shaded draw makes on the software driver, pixel for pixel.
TEST_F(DrawTest, OnlyADrawOfOneColourOverWholePixelRectanglesBecomesAClear) {
  AppWindow();
  PrepareShaders();
  SetIdentity();
  // A rectangle in pixels as the vertices each primitive type needs (corners top left, top right,
  // bottom right, bottom left).
  auto rect = [](uint32_t primitive, float x0, float y0, float x1, float y1, Pixel c = {50, 100, 200, 255}) {
    auto v = [&](float x, float y) { return Vertex{x / 640.0f - 1.0f, 1.0f - y / 360.0f, 0.5f, c.r, c.g, c.b, c.a}; };
    const Vertex tl = v(x0, y0), tr = v(x1, y0), br = v(x1, y1), bl = v(x0, y1);
    switch (primitive) {
      case 4: return std::vector<Vertex>{tl, tr, br, tl, br, bl};
      case 6: return std::vector<Vertex>{tl, tr, bl, br};
      default: return std::vector<Vertex>{tl, tr, br, bl};
    }
  };
  auto joined = [](std::vector<Vertex> a, const std::vector<Vertex>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  std::vector<Vertex> shaded = rect(13, 96, 48, 352, 200);
  shaded[2].g = 101;
  std::vector<Vertex> diamond = rect(13, 96, 48, 352, 200);
  diamond[0].x = diamond[3].x = (96.0f + 352.0f) / 1280.0f - 1.0f;
  diamond[1].y = diamond[2].y = 1.0f - (48.0f + 200.0f) / 720.0f;
  std::vector<Vertex> nearer = rect(13, 96, 48, 352, 200);
  for (Vertex& v : nearer) v.z = -0.5f;
  std::vector<Vertex> half = rect(13, 96, 48, 352, 200);
  half.pop_back();
  struct Case {
    const char* name;
    uint32_t primitive;
    std::vector<Vertex> vertices;
    int rects = -1;  // the rectangles of the clear it is recorded as; -1: drawn
    uint32_t blend = 0x00010001, depth = 0, mask = 0xF;
  };
  const Case cases[] = {
      {"a quad", 13, rect(13, 96, 48, 352, 200), 1},
      {"a list of two triangles", 4, rect(4, 0, 0, 1280, 720), 1},
      {"a strip", 6, rect(6, 640, 360, 641, 361), 1},
      {"a fan", 5, rect(5, 1, 700, 1279, 720), 1},
      {"two quads of one list", 13, joined(rect(13, 0, 0, 64, 64), rect(13, 600, 300, 700, 420)), 2},
      {"over the target's edges", 13, rect(13, -64, -32, 100, 800), 1},
      {"alpha below one, written as it is", 13, rect(13, 96, 48, 352, 200, {50, 100, 200, 128}), 1},
      {"off the target, so nothing", 13, rect(13, 1300, 0, 1400, 100), 0},
      {"a colour that varies per vertex", 13, shaded},
      {"a rotated quad", 13, diamond},
      {"half a pixel off", 13, rect(13, 96.5f, 48, 352, 200)},
      {"a third of a pixel off", 13, rect(13, 96, 48, 352, 200.33f)},
      {"one triangle, half the rectangle", 4, half},
      {"a quad of no pixel", 13, rect(13, 96, 48, 96, 200)},
      {"blended", 13, rect(13, 96, 48, 352, 200), -1, 0x07060706},
      {"alpha masked", 13, rect(13, 96, 48, 352, 200), -1, 0x00010001, 0, 0x7},
      {"depth tested and written", 13, rect(13, 96, 48, 352, 200), -1, 0x00010001, 0x26},
      {"in front of the near plane", 13, nearer},
  };
  const uint32_t black = Alloc(16);
  LayWords(black, {0, 0, 0, std::bit_cast<uint32_t>(1.0f)});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LayVertices(c.vertices);
    LayWords(device + 10552, {c.blend});
    LayWords(device + 10548, {c.depth});
    LayWords(device + 10460, {c.mask});
    // A frame over black: the guest's clear, then the draw.
    auto frame = [&](bool flatFill) {
      state().sw.flatFill = flatFill;
      OnClear(0x1, 0, black, 1.0f, 0, base());
      Draw(c.primitive, 0, uint32_t(c.vertices.size()));
      Swap();
      return Presented();
    };
    frame(true);  // files the combination; its pipeline is built at the Swap
    const Image drawn = frame(false);
    const uint64_t before = state().draw.flatFillsCleared;
    const Image filled = frame(true);
    EXPECT_EQ(state().draw.flatFillsCleared - before, c.rects >= 0 ? 1u : 0u);
    if (c.rects >= 0) EXPECT_EQ(state().draw.flatFill.rects.size(), size_t(c.rects));
    EXPECT_EQ(state().frame.drawsRecorded, 1u);
    ASSERT_EQ(filled.width, 1280u);
    ASSERT_EQ(drawn.bytes.size(), filled.bytes.size());
    uint32_t differ = 0;
    for (uint32_t y = 0; y < 720; ++y) {
      for (uint32_t x = 0; x < 1280; ++x) differ += drawn.at(x, y) == filled.at(x, y) ? 0 : 1;
    }
    EXPECT_EQ(differ, 0u) << "pixels the clear writes otherwise than the draw";
  }
  LayWords(device + 10552, {0x00010001});
  LayWords(device + 10548, {0});
  LayWords(device + 10460, {0xF});
}

// A guest depth clear reaches the next draw that tests depth, across a frame end and past draws that
// do not, and a later clear replaces it.
TEST_F(DrawTest, DepthClearsReachTheDrawsThatTestDepth) {
  AppWindow();
  PrepareShaders();
  SetIdentity();
  constexpr uint32_t kDepthControl = 10548, kTestAndWriteLessEqual = 0x36, kNoDepth = 0;
  std::vector<Vertex> all;
  const auto starts = Append(all, {Band(4, -1.0f, 0.0f, 255, 0, 0), Band(4, -1.0f, 0.0f, 0, 255, 0)});
  LayVertices(all);
  auto draw = [&](uint32_t depthControl, uint32_t start) {
    LayWords(device + kDepthControl, {depthControl});
    Draw(4, start, 6);
  };
  // Both combinations are drawn once, so the Swap builds their pipelines.
  draw(kTestAndWriteLessEqual, starts[0]);
  draw(kNoDepth, starts[1]);
  Swap();
  const struct Step {
    float clearDepth;
    Pixel shown;  // the left half after a draw without depth (green), then one with it at z 0.5 (red)
  } steps[] = {{1.0f, kRed}, {0.25f, kGreen}, {0.5f, kRed}, {0.25f, kGreen}};
  for (const Step& step : steps) {
    OnClear(0x10, 0, 0, 0.75f, 0, base());
    OnClear(0x10, 0, 0, step.clearDepth, 0, base());
    draw(kNoDepth, starts[1]);
    draw(kTestAndWriteLessEqual, starts[0]);
    OnSwap();
    EXPECT_EQ(Presented().at(320, 360), step.shown) << step.clearDepth;
  }
}

TEST_F(DrawTest, MeshDumpDescribesEveryDrawOfTheChosenFrames) {
  const auto dir = std::filesystem::temp_directory_path() / ("kv_plume_mesh_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  setenv("KV_PLUME_WINDOW", "0", 1);
  setenv("KV_PLUME_MESHDUMP", dir.c_str(), 1);
  setenv("KV_PLUME_MESHEVERY", "2", 1);
  setenv("KV_PLUME_MESHVERTS", "2", 1);
  setenv("KV_PLUME_MESHMAXN", "5", 1);
  PrepareShaders();
  SetIdentity();
  std::vector<Vertex> all;
  const auto starts = Append(all, {Band(4, -1.0f, -0.5f, 255, 0, 0), Band(13, 0.25f, 0.75f, 0, 255, 0)});
  LayVertices(all);
  Draw(4, starts[0], 6);
  Draw(13, starts[1], 4);
  Swap();
  for (int frame = 1; frame <= 3; ++frame) {
    Draw(4, starts[0], 6);
    Draw(13, starts[1], 4);
    OnSwap();
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "mesh_000001.txt"));
  EXPECT_FALSE(std::filesystem::exists(dir / "mesh_000003.txt"));
  EXPECT_TRUE(Logged("plume: wrote frame 2 to " + (dir / "mesh_000002.bmp").string()));
  std::ifstream in(dir / "mesh_000002.txt");
  std::stringstream text;
  text << in.rdbuf();
  // The six-vertex list is above the detail cap of 5: its draw line alone.
  EXPECT_EQ(text.str(),
            "frame 2\n"
            "C c0=(0.000000,0.000000,0.000000,0.000000) c72=(1.000000,0.000000,0.000000,0.000000) "
            "c73=(0.000000,1.000000,0.000000,0.000000) c74=(0.000000,0.000000,1.000000,0.000000) "
            "c75=(0.000000,0.000000,0.000000,1.000000)\n"
            "D 0 combo=0 topo=TRIANGLELIST vs=vs_e73ecaec5e171ff2 n=6 start=0 stride=16 "
            "bb=(-1.00,-1.00,0.50)-(-0.50,1.00,0.50) depth=(1000000015047466219876688855040.0000,"
            "-1000000015047466219876688855040.0000) tex0=none\n"
            "D 1 combo=1 topo=QUADLIST vs=vs_e73ecaec5e171ff2 n=4 start=6 stride=16 "
            "bb=(0.25,-1.00,0.50)-(0.75,1.00,0.50) depth=(1000000015047466219876688855040.0000,"
            "-1000000015047466219876688855040.0000) tex0=none\n"
            "  v0 0.250 -1.000 0.500 d=0.0000 uv0=0.0000,0.0000 uv1=0.0000,0.0000\n"
            "  v1 0.750 -1.000 0.500 d=0.0000 uv0=0.0000,0.0000 uv1=0.0000,0.0000\n");
  std::filesystem::remove_all(dir);
}

TEST_F(DrawTest, MeshDumpReadsAnAttributeOnlyWhenAllOfItsBytesAreThere) {
  const auto dir = std::filesystem::temp_directory_path() / ("kv_plume_mesh_ends_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  state().sw.meshDumpFolder = dir.string();
  // Two vertices of stride 16: the position at 8 and the second coordinate pair at 12 run past the end
  // of the data on the last vertex.
  KvPlumeCombination c;
  c.primitiveType = 4;
  c.attributes = {{.usage = 0, .format = 57, .offset = 8},
                  {.usage = 5, .format = 37, .offset = 0},
                  {.usage = 5, .usageIndex = 1, .format = 37, .offset = 12}};
  std::vector<uint8_t> bytes(32);
  for (uint32_t i = 0; i < 8; ++i) {
    const float v = float(i + 1);
    std::memcpy(&bytes[4 * i], &v, 4);
  }
  ShaderEntry entry;
  MeshDumpDraw(c, 3, entry, 0, 2, 16, bytes, base());
  ASSERT_NE(state().diag.meshDumpFile, nullptr);
  std::fclose(state().diag.meshDumpFile);
  state().diag.meshDumpFile = nullptr;
  std::ifstream in(dir / "mesh_000001.txt");
  std::stringstream text;
  text << in.rdbuf();
  const std::string tail =
      "D 0 combo=3 topo=TRIANGLELIST vs=? n=2 start=0 stride=16 bb=(3.00,4.00,5.00)-(3.00,4.00,5.00) "
      "depth=(1000000015047466219876688855040.0000,-1000000015047466219876688855040.0000) tex0=none\n"
      "  v0 3.000 4.000 5.000 d=0.0000 uv0=1.0000,2.0000 uv1=4.0000,5.0000\n"
      "  v1 0.000 0.000 0.000 d=0.0000 uv0=5.0000,6.0000 uv1=0.0000,0.0000\n";
  EXPECT_TRUE(text.str().ends_with(tail)) << text.str();
  std::filesystem::remove_all(dir);
}

TEST_F(DrawTest, NoDrawAfterTheRendererIsReleased) {
  AppWindow();
  PrepareShaders();
  SetIdentity();
  LayVertices(Band(4, -1.0f, 1.0f, 255, 0, 0));
  Draw(4, 0, 6);
  Swap();
  Shutdown();
  Draw(4, 0, 6);
  OnClear(0x1, 0, 0, 1.0f, 0, base());
  EXPECT_FALSE(BuildIndexBuffers());
  BuildPipelines("periodic");
  OnSwap();
  EXPECT_EQ(state().frame.drawsRecorded, 0u);
  EXPECT_FALSE(state().frame.open);
}

}  // namespace
}  // namespace kv_plume::testing
