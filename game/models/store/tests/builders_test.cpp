// The nine model builders: counts per detail, indices within their vertices, winding checked from
// the geometry itself, closed and covering meshes, colours byte-reversed, the static arrays filled
// once, and the model built from a table block written by python3's struct module.
#include <array>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include "game/models/testing/numpy_oracle.h"
#include "models_fixture.h"

namespace game::models::testing {
namespace {

class BuildersTest : public ModelsTest {
 protected:
  // Builds model `number` with the detail (ignored by the fixed models); returns its only buffer.
  uint32_t Build(uint32_t routine, uint32_t number, uint32_t detail = kDetailCount) {
    // The key must not be in the store yet: each acquire adds a use, so building the same number
    // twice without a clear would read 4 below instead of 2. Tests that rebuild a model therefore
    // call kModelStoreClear first.
    Call(routine, {store, kModelKeyBase + number, detail});
    const uint32_t entry = Acquire(kModelKeyBase + number);
    EXPECT_EQ(Word(entry + model_entry::kUseCount), 2u);  // the builder's acquire and this one
    EXPECT_EQ(GroupCount(entry), number == 4 ? 6u : 1u);
    return BufferOf(entry);
  }
  std::array<float, 3> Position(uint32_t buffer, uint32_t k) {
    const uint32_t name = Word(buffer + mesh_buffer::kVertexBuffer), stride = Word(buffer + mesh_buffer::kStride);
    return {FloatAt(name, k * stride), FloatAt(name, k * stride + 4), FloatAt(name, k * stride + 8)};
  }
  // The colour is the last word of a vertex, at byte 12 for stride 16 and byte 24 for stride 28.
  // The 24-byte layout has no colour, and here it would yield the z of the normal.
  uint32_t ColourWord(uint32_t buffer, uint32_t k) {
    const uint32_t stride = Word(buffer + mesh_buffer::kStride);
    return WordAt(Word(buffer + mesh_buffer::kVertexBuffer), k * stride + stride - 4);
  }
};

static double Dot(const std::array<double, 3>& a, const std::array<double, 3>& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
static std::array<double, 3> Sub(const std::array<float, 3>& a, const std::array<float, 3>& b) {
  return {double(a[0]) - b[0], double(a[1]) - b[1], double(a[2]) - b[2]};
}
static std::array<double, 3> Cross(const std::array<double, 3>& a, const std::array<double, 3>& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// Solid and wire spheres have slices = detail, at least 4, and stacks = slices / 2 rounded down,
// with one vertex at each pole: (stacks - 1) * slices + 2 vertices, so 15 * 32 + 2 = 482 for 32
// and 1 * 5 + 2 = 7 for 5. A solid one has 6 * slices * (stacks - 1) indices, 6 * 32 * 15 = 2880.
// Detail 364 makes 65886 vertices, beyond the reach of a 16-bit index, and is expected to have no
// indices.
TEST_F(BuildersTest, CountsFollowTheDetailAndIndicesStayWithinTheVertices) {
  // The half sphere makes an odd detail even and keeps both edge columns: 5 becomes 6, so 3
  // slices, 3 stacks, 2 rings of 4 points and two poles, which is 10 vertices and 6 * 3 * 2 = 36
  // indices. The wire strip has one index more than it has edges: 15 rings of 32 and 32 meridians
  // of 16 segments give 480 + 512 + 1 = 993.
  struct Case {
    const char* name;
    uint32_t routine, number, detail, vertices, indices, mode, stride;
  };
  // A tube has 2 * detail steps around with two vertices each, and its strip repeats the first
  // pair to close: 128 vertices and 130 indices for 32. A circle repeats its first point as the
  // last vertex, so 32 gives 33, while 3 is raised to 4 and gives 5.
  const Case cases[] = {
      {"solid 32", addr::kModelBuildSolidSphere, 0, 32, 482, 2880, 4, 24},
      {"solid 0", addr::kModelBuildSolidSphere, 0, 0, 6, 24, 4, 24},
      {"solid 3", addr::kModelBuildSolidSphere, 0, 3, 6, 24, 4, 24},
      {"solid 5", addr::kModelBuildSolidSphere, 0, 5, 7, 30, 4, 24},
      {"solid 362", addr::kModelBuildSolidSphere, 0, 362, 65162, 390960, 4, 24},
      {"solid 364", addr::kModelBuildSolidSphere, 0, 364, 65886, 0, 4, 24},
      {"half 32", addr::kModelBuildHalfSphere, 5, 32, 257, 1440, 4, 24},
      {"half 1", addr::kModelBuildHalfSphere, 5, 1, 5, 12, 4, 24},
      {"half 5", addr::kModelBuildHalfSphere, 5, 5, 10, 36, 4, 24},
      {"wire 32", addr::kModelBuildWireSphere, 2, 32, 482, 993, 3, 16},
      {"wire 2", addr::kModelBuildWireSphere, 2, 2, 6, 13, 3, 16},
      {"tube 32", addr::kModelBuildTube, 6, 32, 128, 130, 5, 24},
      {"tube 0", addr::kModelBuildTube, 6, 0, 16, 18, 5, 24},
      {"circle 32", addr::kModelBuildCircle, 8, 32, 33, 0, 3, 16},
      {"circle 3", addr::kModelBuildCircle, 8, 3, 5, 0, 3, 16},
      {"line pair", addr::kModelBuildLinePair, 7, 0, 4, 0, 1, 16},
      {"triangle", addr::kModelBuildTriangle, 1, 0, 3, 0, 4, 28},
      {"axis lines", addr::kModelBuildAxisLines, 3, 0, 6, 0, 1, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Call(addr::kModelStoreClear, {store});
    const size_t live = heap->live_blocks().size();
    const uint32_t buffer = Build(c.routine, c.number, c.detail);
    for (uint32_t field : {mesh_buffer::kVertexCount, mesh_buffer::kVertexCapacity, mesh_buffer::kDrawCount}) {
      EXPECT_EQ(Word(buffer + field), c.vertices);
    }
    EXPECT_EQ(Word(buffer + mesh_buffer::kStride), c.stride);
    EXPECT_EQ(Word(buffer + mesh_buffer::kPrimitiveMode), c.mode);
    EXPECT_EQ(Word(buffer + mesh_buffer::kIndexCount), c.indices);
    EXPECT_EQ(Word(buffer + mesh_buffer::kIndexBuffer) != 0, c.indices != 0);
    // The index type depends on the routine, not on the index count: solid 364 has no index
    // buffer, yet its type is still 0x1403, because the index upload records the type even when it
    // gets no data.
    const bool indexed = c.routine != addr::kModelBuildCircle && c.routine != addr::kModelBuildLinePair &&
                         c.routine != addr::kModelBuildTriangle && c.routine != addr::kModelBuildAxisLines;
    EXPECT_EQ(Word(buffer + mesh_buffer::kIndexType), indexed ? 0x1403u : 0u);
    EXPECT_EQ(Word(buffer + mesh_buffer::kFaceWord), 0u);
    EXPECT_EQ(Word(buffer + mesh_buffer::kMaterial), 0u);
    EXPECT_EQ(contents.at(Word(buffer + mesh_buffer::kVertexBuffer)).size(), c.vertices * c.stride);
    const std::vector<uint32_t> indices = Indices(buffer);
    ASSERT_EQ(indices.size(), c.indices);
    for (uint32_t i : indices) ASSERT_LT(i, c.vertices);
    // The temporaries are gone: only the entry's node and its vectors remain.
    EXPECT_EQ(heap->live_blocks().size(), live + 3);
  }
}

// The spheres are centred on the origin, so a triangle's centroid is also a direction outward, and
// the sign of its dot product with the triangle's normal tells which way the triangle faces.
TEST_F(BuildersTest, SphereTrianglesFaceOutwardByDefaultAndInwardWithWindingTwo) {
  for (uint32_t winding : {0u, 2u}) {
    SetWinding(winding);
    for (uint32_t detail : {4u, 5u, 32u}) {
      for (uint32_t routine : {addr::kModelBuildSolidSphere, addr::kModelBuildHalfSphere}) {
        SCOPED_TRACE("winding " + std::to_string(winding) + " detail " + std::to_string(detail));
        Call(addr::kModelStoreClear, {store});
        const uint32_t buffer = Build(routine, routine == addr::kModelBuildSolidSphere ? 0 : 5, detail);
        const std::vector<uint32_t> idx = Indices(buffer);
        ASSERT_EQ(idx.size() % 3, 0u);
        for (size_t t = 0; t < idx.size(); t += 3) {
          const auto a = Position(buffer, idx[t]), b = Position(buffer, idx[t + 1]), c = Position(buffer, idx[t + 2]);
          const std::array<double, 3> centre = {(a[0] + b[0] + c[0]) / 3.0, (a[1] + b[1] + c[1]) / 3.0,
                                                (a[2] + b[2] + c[2]) / 3.0};
          // Corners (0, 1, 0), (0, 0, 1), (1, 0, 0) have edges (0, -1, 1) and (1, -1, 0), cross
          // product (1, 1, 1) and centroid (1/3, 1/3, 1/3), so facing is 1, outward. Swapping the
          // last two corners gives -1. A triangle without area gives 0 and fails in both modes.
          const double facing = Dot(Cross(Sub(b, a), Sub(c, a)), centre);
          EXPECT_TRUE(winding == 2 ? facing < 0 : facing > 0) << "triangle " << t / 3;
        }
        if (routine == addr::kModelBuildHalfSphere) {
          for (uint32_t k = 0; k < Word(buffer + mesh_buffer::kVertexCount); ++k) EXPECT_GE(Position(buffer, k)[0], -1e-6f);
        }
      }
    }
  }
}

// Closure is judged from the indices alone, so neighbouring triangles must share vertices by
// number: a seam with doubled vertices would count as open even at equal positions. At detail 4
// the 8 triangles give 24 directed edges, which is 12 edges walked once each way.
TEST_F(BuildersTest, SolidSphereIsClosedWithEveryEdgeInTwoTriangles) {
  for (uint32_t detail : {4u, 5u, 32u}) {
    SCOPED_TRACE("detail " + std::to_string(detail));
    Call(addr::kModelStoreClear, {store});
    const std::vector<uint32_t> idx = Indices(Build(addr::kModelBuildSolidSphere, 0, detail));
    std::map<std::pair<uint32_t, uint32_t>, int> directed;
    for (size_t t = 0; t < idx.size(); t += 3) {
      for (int e = 0; e < 3; ++e) ++directed[{idx[t + e], idx[t + (e + 1) % 3]}];
    }
    for (const auto& [edge, n] : directed) {
      EXPECT_EQ(n, 1) << edge.first << "-" << edge.second;  // each way once: two triangles, one orientation
      EXPECT_EQ(directed.count({edge.second, edge.first}), 1u) << edge.first << "-" << edge.second << " is open";
    }
  }
}

// Walking an edge twice would still pass this test; the index count of 993 at detail 32, one more
// than the number of edges, is what rules that out.
TEST_F(BuildersTest, WireStripWalksEveryRingAndMeridianEdge) {
  for (uint32_t detail : {4u, 5u, 32u}) {
    SCOPED_TRACE("detail " + std::to_string(detail));
    Call(addr::kModelStoreClear, {store});
    const uint32_t buffer = Build(addr::kModelBuildWireSphere, 2, detail);
    const std::vector<uint32_t> strip = Indices(buffer);
    const uint32_t slices = detail, stacks = detail / 2, count = Word(buffer + mesh_buffer::kVertexCount);
    std::set<std::pair<uint32_t, uint32_t>> walked;
    for (size_t k = 0; k + 1 < strip.size(); ++k) {
      walked.insert({std::min(strip[k], strip[k + 1]), std::max(strip[k], strip[k + 1])});
    }
    // Vertex 0 is the top pole, the rings follow from the top down, and the last vertex is the
    // bottom pole. The modulo closes a ring: with 5 slices ring(0, 5) is vertex 1 again.
    auto ring = [&](uint32_t r, uint32_t s) { return 1 + r * slices + s % slices; };
    for (uint32_t r = 0; r + 1 < stacks; ++r) {
      for (uint32_t s = 0; s < slices; ++s) {
        // At the wrap the next slice has the lower number, 5 to 1 with 5 slices, while the set
        // holds 1-5, so both orders are looked up.
        EXPECT_TRUE(walked.count({ring(r, s), ring(r, s + 1)}) || walked.count({ring(r, s + 1), ring(r, s)}))
            << "ring " << r << " slice " << s;
        const uint32_t below = r + 2 < stacks ? ring(r + 1, s) : count - 1;
        EXPECT_TRUE(walked.count({std::min(ring(r, s), below), std::max(ring(r, s), below)})) << "meridian " << s;
        if (r == 0) { EXPECT_TRUE(walked.count({0, ring(0, s)})) << "top pole to slice " << s; }
      }
    }
    // Each pole has one edge per slice. A walk that uses every edge once can return to the pole it
    // left only if that number is even; with an odd number it must end at the other pole. So 4 and
    // 32 end at vertex 0, and 5 ends at the bottom.
    EXPECT_EQ(strip.back(), slices % 2 == 0 ? 0u : count - 1);
  }
}

TEST_F(BuildersTest, WindingTwoSwapsTheSecondAndThirdCorners) {
  struct Expect {
    std::vector<uint32_t> sphere_first, tube_first;
    std::array<float, 2> corner1, corner2;
    uint32_t colour1, colour2;
  };
  // Row 0 is for mode 0 and row 1 for mode 2. Position and colour of corners 1 and 2 trade places
  // together, so (1, 0) reads 0xCCBBAA99 in either mode. In the tube's strip the swap is within
  // each pair.
  const Expect by_mode[2] = {{{0, 1, 2}, {1, 0, 3, 2}, {1, 0}, {0, 1}, 0xCCBBAA99, 0x44332211},
                             {{0, 2, 1}, {0, 1, 2, 3}, {0, 1}, {1, 0}, 0x44332211, 0xCCBBAA99}};
  for (uint32_t mode : {0u, 2u}) {
    SCOPED_TRACE("winding " + std::to_string(mode));
    const Expect& e = by_mode[mode / 2];
    SetWinding(mode);
    Call(addr::kModelStoreClear, {store});
    const std::vector<uint32_t> sphere = Indices(Build(addr::kModelBuildSolidSphere, 0));
    EXPECT_EQ(std::vector<uint32_t>(sphere.begin(), sphere.begin() + 3), e.sphere_first);
    const std::vector<uint32_t> tube = Indices(Build(addr::kModelBuildTube, 6));
    EXPECT_EQ(std::vector<uint32_t>(tube.begin(), tube.begin() + 4), e.tube_first);
    const uint32_t n = uint32_t(tube.size());
    // The strip ends by repeating its first pair, so this order must agree with tube_first, or the
    // closing quad would be twisted.
    const std::vector<uint32_t> closing = mode == 2 ? std::vector<uint32_t>{0, 1} : std::vector<uint32_t>{1, 0};
    EXPECT_EQ(std::vector<uint32_t>(tube.begin() + n - 2, tube.end()), closing);
    const uint32_t triangle = Build(addr::kModelBuildTriangle, 1);
    EXPECT_EQ(Position(triangle, 0), (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(Position(triangle, 1), (std::array<float, 3>{e.corner1[0], e.corner1[1], 0}));
    EXPECT_EQ(Position(triangle, 2), (std::array<float, 3>{e.corner2[0], e.corner2[1], 0}));
    EXPECT_EQ(ColourWord(triangle, 0), 0x88776655u);
    EXPECT_EQ(ColourWord(triangle, 1), e.colour1);
    EXPECT_EQ(ColourWord(triangle, 2), e.colour2);
    const uint32_t name = Word(triangle + mesh_buffer::kVertexBuffer);
    for (uint32_t k = 0; k < 3; ++k) EXPECT_EQ(FloatAt(name, 28 * k + 20), 1.0f);  // normal (0, 0, 1)
  }
}

// Detail 4 gives 8 steps around, pi / 4 apart, and vertices 2k and 2k + 1 are the two ends of one
// line along x. With radius 1 the radial normal is (0, y, z) itself, so it must equal the position
// exactly.
TEST_F(BuildersTest, TubeRunsAlongXWithRadialNormals) {
  const uint32_t buffer = Build(addr::kModelBuildTube, 6, 4);
  const uint32_t name = Word(buffer + mesh_buffer::kVertexBuffer);
  for (uint32_t k = 0; k < 8; ++k) {
    const auto a = Position(buffer, 2 * k), b = Position(buffer, 2 * k + 1);
    EXPECT_EQ(a[0], 0.0f);
    EXPECT_EQ(b[0], 1.0f);
    EXPECT_EQ(a[1], b[1]);
    EXPECT_EQ(a[2], b[2]);
    for (uint32_t v : {2 * k, 2 * k + 1}) {
      EXPECT_EQ(FloatAt(name, 24 * v + 12), 0.0f);
      EXPECT_EQ(FloatAt(name, 24 * v + 16), a[1]);
      EXPECT_EQ(FloatAt(name, 24 * v + 20), a[2]);
    }
    const double angle = M_PI * k / 4;
    EXPECT_TRUE(WithinUlps(a[1], std::cos(angle), 4)) << k;
    EXPECT_TRUE(WithinUlps(a[2], std::sin(angle), 4)) << k;
  }
}

TEST_F(BuildersTest, PackedColoursGoInByteReversed) {
  const uint32_t wire = Build(addr::kModelBuildWireSphere, 2, 4);
  for (uint32_t k = 0; k < 6; ++k) EXPECT_EQ(ColourWord(wire, k), 0xDF9B5713u);
  const uint32_t circle = Build(addr::kModelBuildCircle, 8, 4);
  for (uint32_t k = 0; k < 5; ++k) EXPECT_EQ(ColourWord(circle, k), 0xDF9B5713u);
  EXPECT_EQ(Position(circle, 0), (std::array<float, 3>{0, 1, 0}));
  EXPECT_EQ(Position(circle, 4), Position(circle, 0));  // the strip closes on its first vertex
  const uint32_t axes = Build(addr::kModelBuildAxisLines, 3);
  // The two ends of a line share a colour: x takes packed constant 3, y constant 4 and z constant
  // 2.
  const uint32_t want[6] = {0x88776655, 0x88776655, 0xCCBBAA99, 0xCCBBAA99, 0x44332211, 0x44332211};
  for (uint32_t k = 0; k < 6; ++k) EXPECT_EQ(ColourWord(axes, k), want[k]) << k;
  EXPECT_EQ(Position(axes, 1), (std::array<float, 3>{1, 0, 0}));
  EXPECT_EQ(Position(axes, 3), (std::array<float, 3>{0, 1, 0}));
  EXPECT_EQ(Position(axes, 5), (std::array<float, 3>{0, 0, 1}));
}

TEST_F(BuildersTest, StaticArraysAreFilledOnceAndLinePairVertexZeroIsNeverWritten) {
  const uint32_t v = addr::kLinePairVertices;
  // The seed 7, 8, 9 goes into the position of vertex 0 before the first build; finding it in the
  // upload shows that the fill leaves those three floats alone. The colour word of the same vertex
  // is filled like the others.
  for (uint32_t k = 0; k < 3; ++k) rex::StoreF32(base(), v + 4 * k, 7.0f + k);
  const uint32_t pair = Build(addr::kModelBuildLinePair, 7);
  EXPECT_EQ(Position(pair, 0), (std::array<float, 3>{7, 8, 9}));
  EXPECT_EQ(Position(pair, 1), (std::array<float, 3>{0, 1, 0}));
  EXPECT_EQ(Position(pair, 2), (std::array<float, 3>{0, 0, -1}));
  EXPECT_EQ(Position(pair, 3), (std::array<float, 3>{0, 0, 1}));
  for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(ColourWord(pair, k), 0xDF9B5713u);
  // The axis lines must be built once while the old colours stand, so that their array is filled
  // before the constants change.
  Build(addr::kModelBuildAxisLines, 3);

  // New colours and a moved point change nothing on later calls: the arrays are not rebuilt.
  rex::Store32(base(), rex::Load32(base(), addr::PackedColorPointer(6)), 0xAABBCCDD);
  rex::Store32(base(), rex::Load32(base(), addr::PackedColorPointer(3)), 0xAABBCCDD);
  // This is the y of vertex 1. Seeing 5 in the next upload shows both that the array is sent
  // afresh and that its points are not reset.
  rex::StoreF32(base(), v + kColorVertexSize + 4, 5.0f);
  Call(addr::kModelStoreClear, {store});
  const uint32_t again = Build(addr::kModelBuildLinePair, 7);
  EXPECT_EQ(Position(again, 1), (std::array<float, 3>{0, 5, 0}));
  EXPECT_EQ(ColourWord(again, 2), 0xDF9B5713u);
  EXPECT_EQ(ColourWord(Build(addr::kModelBuildAxisLines, 3), 0), 0x88776655u);
  // The triangle builds from a local array every time.
  EXPECT_EQ(ColourWord(Build(addr::kModelBuildTriangle, 1), 0), 0xDDCCBBAAu);
}

TEST_F(BuildersTest, WithoutAnEntryNothingReachesTheLayerAndTemporariesAreFreed) {
  // With acquire returning 0 a builder has no entry to fill. It must generate no buffer name, and
  // must still release any working storage it has made.
  FakeAt(addr::kModelStoreAcquire).Returns(0);
  const size_t live = heap->live_blocks().size();
  const uint32_t routines[] = {addr::kModelBuildSolidSphere, addr::kModelBuildHalfSphere, addr::kModelBuildWireSphere,
                               addr::kModelBuildTube,        addr::kModelBuildCircle,     addr::kModelBuildLinePair,
                               addr::kModelBuildTriangle,    addr::kModelBuildAxisLines,  addr::kModelBuildFromTables};
  for (uint32_t routine : routines) Call(routine, {store, kModelKeyBase, 8});
  EXPECT_TRUE(trace.empty());
  EXPECT_EQ(heap->live_blocks().size(), live);
}

TEST_F(BuildersTest, TableModelUploadsTheTableSlicesWithThreeMaterials) {
  // A block of distinct values: vertex floats k + table / 16, indices counting within each group.
  const std::string py =
      "import struct, sys\n"
      "tables = [(0, 60, 'v'), (1440, 91, 'i'), (1624, 60, 'v'), (3064, 92, 'i'), (3248, 74, 'v'),\n"
      "          (5024, 109, 'i'), (5248, 57, 'i'), (5368, 38, 'v'), (6280, 38, 'v'), (7192, 38, 'v')]\n"
      "block = bytearray(8104)\n"
      "for t, (offset, n, kind) in enumerate(tables):\n"
      "    if kind == 'v':\n"
      "        struct.pack_into('>%df' % (6 * n), block, offset, *[k + t / 16 for k in range(6 * n)])\n"
      "    else:\n"
      "        struct.pack_into('>%dH' % n, block, offset, *[(k * 7 + t) % 38 for k in range(n)])\n"
      "sys.stdout.buffer.write(block)\n";
  rex::testing::OracleFiles files;
  std::ofstream(files.Path("block.py")) << py;
  ASSERT_TRUE(rex::testing::RunCommand("/usr/bin/python3 " + files.Path("block.py") + " > " + files.Path("block.bin")));
  std::ifstream in(files.Path("block.bin"), std::ios::binary);
  std::vector<uint8_t> block((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A shorter file would send the slices taken from block below past its end.
  ASSERT_EQ(block.size(), 8104u);
  rex::CopyToGuest(base(), addr::kModelTableBlock, block.data(), block.size());

  Call(addr::kModelBuildFromTables, {store, kModelKeyBase + 4});
  const uint32_t entry = Acquire(kModelKeyBase + 4);
  ASSERT_EQ(GroupCount(entry), 6u);
  ASSERT_EQ(Count(entry + model_entry::kMaterials, material::kSize), 3u);
  const uint32_t materials = Word(entry + model_entry::kMaterials);
  const uint32_t diffuse[3] = {2, 3, 1};  // FloatColor3, 4, 2 (0-based rows of kFloats)
  for (uint32_t m = 0; m < 3; ++m) {
    const uint32_t at = materials + m * material::kSize;
    for (uint32_t k = 0; k < 4; ++k) {
      EXPECT_EQ(F(at + material::kDiffuse + 4 * k), kFloats[diffuse[m]][k]);
      // These three equal what a resized material vector gives by default; diffuse is the one that
      // departs from its default, row 4.
      EXPECT_EQ(F(at + material::kAmbient + 4 * k), kFloats[0][k]);
      EXPECT_EQ(F(at + material::kSpecular + 4 * k), kFloats[0][k]);
      EXPECT_EQ(F(at + material::kEmission + 4 * k), kFloats[0][k]);
    }
    EXPECT_EQ(F(at + material::kShininess), 0.0f);
  }
  const uint32_t faces[6] = {0, 0, 0, 0x405, 0, 0x405};
  for (uint32_t g = 0; g < 6; ++g) {
    SCOPED_TRACE("group " + std::to_string(g));
    const model_tables::Group& t = model_tables::kGroups[g];
    ASSERT_EQ(Count(Group(entry, g), mesh_buffer::kSize), 1u);
    const uint32_t buffer = BufferOf(entry, g);
    EXPECT_EQ(Word(buffer + mesh_buffer::kVertexFormat), 3u);
    EXPECT_EQ(Word(buffer + mesh_buffer::kPrimitiveMode), 5u);
    EXPECT_EQ(Word(buffer + mesh_buffer::kFaceWord), faces[g]);
    // The record holds the material's address, not its number, so the material vector must have
    // its final size before the groups are linked: moving its storage would leave these addresses
    // pointing at the old block.
    EXPECT_EQ(Word(buffer + mesh_buffer::kMaterial), materials + t.material * material::kSize);
    EXPECT_EQ(Word(buffer + mesh_buffer::kIndexCount), t.index_count);
    const std::vector<uint8_t> vertices(block.begin() + t.vertex_offset, block.begin() + t.vertex_offset + 24 * t.vertex_count);
    const std::vector<uint8_t> indices(block.begin() + t.index_offset, block.begin() + t.index_offset + 2 * t.index_count);
    EXPECT_EQ(contents.at(Word(buffer + mesh_buffer::kVertexBuffer)), vertices);
    EXPECT_EQ(contents.at(Word(buffer + mesh_buffer::kIndexBuffer)), indices);
  }
}

}  // namespace
}  // namespace game::models::testing
