// The log of the first draws: each vertex shader's vertex snapshot and its limits, a combination's
// slot-0 positions and attributes, the run's first-draw fetch constants and constants, and the textures
// a combination binds.

#include "kv_plume/testing/draw_fixture.h"
#include "kv_plume/testing/texture_fixture.h"

namespace kv_plume::testing {
namespace {

constexpr uint64_t kVsFiveInputs = 0x0f1a63ff9e54ebc8ull;  // POSITION0, COLOR0, DEPTH0, TEXCOORD0, TEXCOORD1 at 3..7

class DiagnosticsTest : public DrawTest {
 protected:
  uint32_t V(uint32_t physical) { return physical | 0xA0000000u; }
  // The log lines that begin with one of the prefixes, in order.
  std::vector<std::string> Lines(std::initializer_list<const char*> prefixes) {
    std::vector<std::string> lines;
    for (const auto& t : LogTexts()) {
      for (const char* p : prefixes) {
        if (t.rfind(p, 0) == 0) {
          lines.push_back(t);
          break;
        }
      }
    }
    return lines;
  }
  void LayFloats(uint32_t at, std::initializer_list<float> values) {
    for (float v : values) rex::StoreF32(base(), at, v), at += 4;
  }
};

TEST_F(DiagnosticsTest, VertexSnapshotShowsEachAttributeOfTheFirstVertexTwicePerShader) {
  PrepareShaders();
  // A second vertex shader with five attributes, each reaching its data in another way.
  const uint32_t object = Alloc(256);
  OnShaderCreated(kVsFiveInputs, true);
  code_ = ContainerCode(8);
  RegisterShaderObject(object, kVsFiveInputs, code_.data(), uint32_t(code_.size()));
  Fetch depth = MakeFetch(0x1005, 95, 37, 2, 0);
  depth.w0 |= 1u << 25;  // fetch constant 96: beyond the vertex streams
  const uint32_t patched = PatchedCode({MakeFetch(0x1003, 95, kPositionFormat, 4, 0), MakeFetch(0x1004, 94, 6, 1, 0),
                                        depth, MakeFetch(0x1006, 93, 37, 2, 0), MakeFetch(0x1007, 92, 37, 2, 0)},
                                       8);
  OnVfetchPatch(object, patched, 0x50000000, 0, ReadGuest, base());
  OnSetVertexShader(object);

  const uint32_t positions = AllocPhysical(64), colours = AllocPhysical(64), depths = AllocPhysical(64);
  LayFloats(positions + 16, {1.5f, -2.25f, 0.125f});
  LayWords(colours + 4, {0x11223344});
  LayFloats(depths + 8, {0.75f, -1.0f});
  SetFetchConstant(95, (positions & 0x1FFFFFFFu) | 3);
  SetFetchConstant(94, (colours & 0x1FFFFFFFu) | 3);
  SetFetchConstant(96, (depths & 0x1FFFFFFFu) | 3);
  SetFetchConstant(93, 3);               // base address 0
  SetFetchConstant(92, 0x1F000000 | 3);  // no physical memory there
  OnSetStreamSource(0, positions, 0, 16);
  OnSetStreamSource(1, colours, 0, 0);  // stride 0: the element's own stride counts

  ClearLog();
  Draw(4, 1, 3);
  const uint32_t fa = device + 1152;
  const std::vector<std::string> expected = {
      "plume: vertex snapshot 1 for vs_0f1a63ff9e54ebc8 (start 1, 3 verts)",
      fmt::format("   POSITION0 s0 @{:08X} stride 16 -> 1.5000 -2.2500 0.1250 0.0000", V(positions) + 16),
      fmt::format("   COLOR0 s1 @{:08X} stride 4 -> guest 11 22 33 44 = shader RGBA 44 33 22 11", V(colours) + 4),
      fmt::format("   DEPTH0 s4294967295 @{:08X} stride 8 -> 0.7500 -1.0000 0.0000 0.0000", V(depths) + 8),
      fmt::format("   TEXCOORD0 fetch const 93 @{:08X} reads 00000003 00000000 -- BaseAddress is 0, so "
                  "device+1152+fc*8 is not where this title keeps them",
                  fa + 93 * 8),
      fmt::format("   TEXCOORD1 s3 physical BaseAddress 1F000000 (+16 bytes) is not readable through any physical "
                  "alias -- fetch constant @{:08X}",
                  fa + 92 * 8),
  };
  EXPECT_EQ(Lines({"plume: vertex snapshot", "   "}), expected);

  // The second snapshot, of a device whose fetch constants are not in guest memory; then no more.
  ClearLog();
  const uint32_t unmapped = 0x10000000;
  OnDrawVertices(unmapped, 4, 0, 3, base());
  SnapshotDrawVertices(base());
  EXPECT_TRUE(Logged("plume: vertex snapshot 2 for vs_0f1a63ff9e54ebc8 (start 0, 3 verts)"));
  EXPECT_TRUE(Logged(fmt::format("   POSITION0 fetch const 95 @{:08X} is not readable guest memory -- device+1152+fc*8 "
                                 "is not where this title keeps them",
                                 unmapped + 1152 + 95 * 8)));
  EXPECT_EQ(CountLogged("   "), 5u);
  Draw(4, 1, 3);
  EXPECT_EQ(CountLogged("plume: vertex snapshot"), 1u);

  // Above the expansion ceiling: warned once, no snapshot, and the turn is kept for a later draw.
  ClearLog();
  OnSetVertexShader(vertexObject);
  OnDrawVertices(0, 4, 0, 5000, base());
  SnapshotDrawVertices(base());
  OnDrawVertices(0, 4, 0, 5000, base());
  SnapshotDrawVertices(base());
  OnDrawVertices(0, 4, 0, 100, base());
  SnapshotDrawVertices(base());
  const std::vector<std::string> latched = {
      "plume: vs_e73ecaec5e171ff2 draw of 5000 vertices exceeds the 4096-vertex expansion ceiling",
      "plume: vertex snapshot 1 for vs_e73ecaec5e171ff2 (start 0, 100 verts)",
      "   (no device pointer latched -- snapshot cannot resolve anything)",
  };
  EXPECT_EQ(Lines({"plume: vs_", "plume: vertex snapshot", "   "}), latched);
}

TEST_F(DiagnosticsTest, FirstDrawsLogSlotZeroFetchConstantsConstantsAndTextures) {
  AppWindow();
  PrepareShaders();
  std::vector<Vertex> vertices;
  for (uint32_t i = 0; i < 20; ++i) vertices.push_back({0.5f * float(i), 1.0f, 0.25f, 0x44, 0x33, 0x22, 0x11});
  LayVertices(vertices);
  Draw(4, 0, 3);
  Swap();

  // Without constants the draw is skipped, but only after its slot-0 turn.
  ClearLog();
  Draw(4, 0, 3);
  // The colour's bytes, reversed into host order, read as a float.
  const float colour = std::bit_cast<float>(0x11223344u);
  const std::vector<std::string> draw0 = {
      "plume: draw 0 slot0 stride 16 positions: (0.000,1.000,0.250) (0.500,1.000,0.250) (1.000,1.000,0.250) ",
      fmt::format("plume: draw 0 ps vs_e73ecaec5e171ff2 attr usage 0.0 fmt 57 off 0 raw floats: "
                  "(0.0000,1.0000,0.2500,{0:.4f}) (0.5000,1.0000,0.2500,{0:.4f}) (1.0000,1.0000,0.2500,{0:.4f}) ",
                  colour),
      fmt::format("plume: draw 0 ps vs_e73ecaec5e171ff2 attr usage 10.0 fmt 6 off 12 raw floats: "
                  "({0:.4f},0.5000,1.0000,0.2500) ({0:.4f},1.0000,1.0000,0.2500) ({0:.4f},0.0000,0.0000,0.0000) ",
                  colour),
  };
  EXPECT_EQ(Lines({"plume: draw "}), draw0);
  EXPECT_EQ(CountLogged("plume: captured vertex"), 0u) << "the first-draw logs wait for a recorded draw";

  // Sampler 0 holds a 4 x 4 texture, c72-c75 hold values: the first recorded draw shows them.
  SetIdentity();
  const uint32_t at = Alloc(64);
  OnGpuBeginShaderConstantF4(false, 72, 4, at, base());
  for (uint32_t i = 0; i < 16; ++i) rex::StoreF32(base(), at + 4 * i, float(i) + 0.5f);
  const uint32_t texture = AllocPhysical(32 * 4 * 4) & 0x1FFFFFFFu;
  FetchFields fields;
  fields.base = texture, fields.width = 4, fields.height = 4, fields.pitch = 1;
  LayFetch(device + 1152, fields);
  ClearLog();
  Draw(4, 0, 20);
  EXPECT_EQ(CountLogged("plume: draw 1 slot0 stride 16 positions: "), 1u);
  const auto groups = [&](const std::string& prefix) {
    for (const auto& t : LogTexts()) {
      if (t.rfind(prefix, 0) == 0) return std::count(t.begin(), t.end(), '(');
    }
    return std::ptrdiff_t(-1);
  };
  EXPECT_EQ(groups("plume: draw 1 slot0"), 8) << "positions of at most 8 vertices";
  EXPECT_EQ(groups("plume: draw 1 ps vs_e73ecaec5e171ff2 attr usage 0.0"), 6) << "attributes of at most 6";
  EXPECT_TRUE(Logged(fmt::format("plume: sampler 0 -> texture 4x4 format 6 linear base {:08X} pitch 32 swizzle xyzw",
                                 texture)));
  for (uint32_t sampler = 1; sampler < 8; ++sampler) {
    EXPECT_EQ(CountLogged(fmt::format("plume: sampler {} -> ", sampler)), 0u) << "no valid fetch constant";
  }
  EXPECT_TRUE(Logged("plume: captured vertex c72 = 0.5000 1.5000 2.5000 3.5000"));
  EXPECT_TRUE(Logged("plume: captured vertex c75 = 12.5000 13.5000 14.5000 15.5000"));
  EXPECT_TRUE(Logged("plume: combo 0 (vs_e73ecaec5e171ff2) textures s0=1 s1=0 s2=0 s3=0 -- UNRESOLVED sampler mask FE, "
                     "those read heap slot 0, the control checker"));

  // The third draw is the last with slot-0 logs; the first-draw logs and the texture message are done.
  ClearLog();
  Draw(4, 0, 3);
  Draw(4, 0, 3);
  EXPECT_EQ(CountLogged("plume: draw 2 slot0"), 1u);
  EXPECT_EQ(CountLogged("plume: draw 3"), 0u);
  EXPECT_EQ(CountLogged("plume: captured vertex"), 0u);
  EXPECT_EQ(CountLogged("plume: combo 0"), 0u);
  EXPECT_EQ(state().frame.drawsRecorded, 3u);
}

}  // namespace
}  // namespace kv_plume::testing
