/*
 * Tests how a mesh becomes draw records, by laying it in guest memory, calling the emit routine
 * and reading submitted_ and the buffer. The depth key and the light level are also called
 * directly, the key against a second formulation in plain arithmetic. The vertex count and the
 * last depth live in the buffer and carry over from one Emit to the next, so tests that loop over
 * cases set them again before each call.
 */
#include <bit>
#include <cmath>
#include <random>

#include "frame_fixture.h"

namespace game::shared_store::testing {
namespace {

class EmissionTest : public FrameTest {
 protected:
  // The default limit, the largest 32-bit value, leaves the number of polygons uncut.
  void Emit(uint32_t mesh, uint32_t command = 0, uint32_t limit = 0xFFFFFFFF) {
    Call(addr::kModelInstanceEmit, {mesh, scene_, command, limit, buffer_ + buffer::kColourBlock});
  }
  // Writes the first four words of a lighting record; the fifth keeps what it held.
  void Lighting(uint32_t index, float diffuse, float ambient, float specular, uint32_t power) {
    const uint32_t r = buffer_ + buffer::kLightingTable + lighting_record::kSize * index;
    rex::StoreF32(base(), r, diffuse);
    rex::StoreF32(base(), r + 4, ambient);
    rex::StoreF32(base(), r + 8, specular);
    rex::Store32(base(), r + 12, power);
  }
  uint16_t KeyOf(float depth, uint32_t bias, int32_t offset) {
    // The depth travels in a float register, so it has to be set before Call, which lays out the
    // integer arguments. The offset is sign-extended to 64 bits so that a negative one fills its
    // register properly.
    ctx.f1 = depth;
    Call(addr::kDepthSortKey, {bias, uint64_t(int64_t(offset))});
    return uint16_t(Result());
  }
  // A unit square in x and y with a depth for each corner, so a test sets culling through the face
  // normal and sorting through z.
  static MeshData Quad(std::array<float, 4> z, Vec3f face, uint16_t flags0) {
    MeshData m;
    m.positions = {{0, 0, z[0]}, {1, 0, z[1]}, {0, 1, z[2]}, {1, 1, z[3]}};
    m.faces = {face};
    Poly p;
    p.flags0 = flags0;
    m.polys = {p};
    return m;
  }
};

TEST_F(EmissionTest, CullsDropsAndGivesEachPolygonItsDepth) {
  struct Case {
    const char* name;
    uint16_t flags0;
    std::array<float, 4> z;
    float face_z;
    bool drawn, facing;
    float depth;
  };
  // Bit 15 of flags0 makes a polygon two-sided and bits 13 and 14 hold the depth mode: 0xA000 is
  // mode 1, 0xC000 mode 2, 0xE000 mode 3. Facing depends on the normal together with the position:
  // normal -1 with z = 1 faces away, but normal -1 with z = -1 is a front face again, as in the
  // last case.
  const Case cases[] = {
      {"front face, one-sided, depth mode 0 keeps the last depth", 0x0000, {1, 2, 3, 4}, 1, true, false, 7},
      {"back face, one-sided: dropped", 0x0000, {1, 2, 3, 4}, -1, false, false, 0},
      {"back face, two-sided: drawn facing", 0x8000, {1, 2, 3, 4}, -1, true, true, 7},
      {"mode 1: the smallest z", 0xA000, {3, 1, 4, 2}, 1, true, false, 1},
      {"mode 2: the largest z", 0xC000, {3, 1, 4, 2}, 1, true, false, 4},
      {"mode 3: the largest z", 0xE000, {3, 5, 4, 2}, 1, true, false, 5},
      {"every corner behind: dropped", 0xA000, {-1, -2, -3, -4}, -1, false, true, 0},
      {"one corner at zero: drawn", 0xA000, {-1, -2, 0, -4}, -1, true, false, -4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    submitted_.clear();
    // The 7 shows up as the depth in mode 0 and must survive a dropped polygon unchanged.
    SetFloat(buffer::kLastDepth, 7.0f);
    SetWord(buffer::kVertexStoreUsed, 0);
    Emit(Mesh(Quad(c.z, {0, 0, c.face_z}, c.flags0)));
    ASSERT_EQ(submitted_.size(), c.drawn ? 1u : 0u);
    EXPECT_EQ(Float(buffer::kLastDepth), c.drawn ? c.depth : 7.0f);
    EXPECT_EQ(Word(buffer::kVertexStoreUsed), c.drawn ? 4u : 0u);
    if (!c.drawn) continue;
    EXPECT_EQ((submitted_[0].flags2 >> 9) & 1, c.facing ? 1 : 0);
    for (const Vertex& v : submitted_[0].vertices) EXPECT_EQ(v.depth, c.depth);
  }
}

TEST_F(EmissionTest, LastDepthCarriesAcrossModelsInDepthMode0) {
  // Mode 2 leaves the largest z, 9, as the last depth. The second quad is in mode 0 and takes that
  // 9, although its own corners all lie at 1.
  const uint32_t near = Mesh(Quad({2, 9, 3, 4}, {0, 0, 1}, 0xC000));
  const uint32_t far = Mesh(Quad({1, 1, 1, 1}, {0, 0, 1}, 0x0000));
  Emit(near);
  Emit(far);
  ASSERT_EQ(submitted_.size(), 2u);
  EXPECT_EQ(submitted_[1].vertices[0].depth, 9.0f) << "the second model's first polygon takes the first's depth";
  EXPECT_EQ(submitted_[1].first, 4) << "vertices follow each other across models";
}

TEST_F(EmissionTest, VerticesGoP0P1P3P2AndATriangleRepeatsItsThirdCorner) {
  MeshData m = Quad({1, 2, 3, 4}, {0, 0, 1}, 0x8000);
  Poly triangle = m.polys[0];
  triangle.flags1 = 0x8000;
  // Index 99 is far outside the four positions, so reading it would get the polygon skipped and
  // the count of two would fail.
  triangle.corners = {0, 1, 2, 99};  // corner 3 is not read for a triangle
  m.polys.push_back(triangle);
  Emit(Mesh(m));
  ASSERT_EQ(submitted_.size(), 2u);
  const auto corners = [](const Submitted& s) {
    std::vector<Vec3f> p;
    for (const Vertex& v : s.vertices) p.push_back(v.p);
    return p;
  };
  // The last two corners change places on the way out, so the four vertices run around the quad's
  // outline.
  EXPECT_EQ(corners(submitted_[0]), (std::vector<Vec3f>{m.positions[0], m.positions[1], m.positions[3], m.positions[2]}));
  EXPECT_EQ(corners(submitted_[1]), (std::vector<Vec3f>{m.positions[0], m.positions[1], m.positions[2], m.positions[2]}));
}

TEST_F(EmissionTest, ColourLevelAndFlagsOfTheDrawRecord) {
  // Record 3 is the one picked by 3 << 8 in the polygon's flags0 below. With no diffuse or
  // specular, the level is the ambient value alone, and level6 is 100 / 4 = 25.
  Lighting(3, 0, 100, 0, 0);  // level trunc(100 + 0.5) = 100: level6 25
  rex::Store16(base(), buffer_ + buffer::kColourBlock, 0xFFFF);  // colour 0's entry, never used
  // The fields, from the top, are 3, 2 and 1. Entries 5 and 6 differ in bit 15 alone, which
  // isolates the halving.
  rex::Store16(base(), buffer_ + buffer::kColourBlock + 2 * 5, 0x8000 | 3 << 10 | 2 << 5 | 1);
  rex::Store16(base(), buffer_ + buffer::kColourBlock + 2 * 6, 3 << 10 | 2 << 5 | 1);
  struct Case {
    const char* name;
    uint16_t flags1;
    uint32_t colour;
  };
  // Channel values from the fixture's level table at an odd level: 0x40 c + 2 x + 1.
  const Case cases[] = {
      {"colour index 0 converts colour 0, halved", 0, 0xFF400000u | 0x20u << 8 | 0x00},
      {"bit 15 set keeps the channels", 5, 0xFF000000u | 0x87u << 16 | 0x45u << 8 | 0x03},
      {"bit 15 clear halves them", 6, 0xFF000000u | 0x43u << 16 | 0x22u << 8 | 0x01},
      {"flags1 bit 14 makes alpha 127", 5 | 0x4000, 0x7F000000u | 0x87u << 16 | 0x45u << 8 | 0x03},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    submitted_.clear();
    SetWord(buffer::kVertexStoreUsed, 0);
    MeshData m = Quad({1, 1, 1, 1}, {0, 0, 1}, 0x8000 | 3 << 8 | 0x42);
    m.polys[0].flags1 = c.flags1;
    // With every bit set on input, the check below shows which bits emission replaces, the low
    // ten, and which it leaves, the top six.
    m.polys[0].flags2 = 0xFFFF;
    Emit(Mesh(m), 0x40000000u | 0x08000000u);  // sort bits 2, flag 8 set
    ASSERT_EQ(submitted_.size(), 1u);
    for (const Vertex& v : submitted_[0].vertices) EXPECT_EQ(v.colour, c.colour);
    EXPECT_EQ(submitted_[0].flags0, 0x8000 | 3 << 8 | 0x42);
    EXPECT_EQ(submitted_[0].flags1, c.flags1);
    // Adds up to 0xFD66: the kept 0xFC00, 0x100 from bit 27 of the command, 25 << 2 = 0x64, and 2
    // from bits 29 and 30.
    EXPECT_EQ(submitted_[0].flags2, 0xFC00 | 1 << 8 | 25 << 2 | 2) << "bit 9 cleared: not facing";
    EXPECT_EQ(submitted_[0].texture, 0u);
    // An exponent field of 0 against a bias of 0 gives (0 - 0 + 1) x 0x1000, with no fraction to
    // add. The quad's own z of 1 plays no part.
    EXPECT_EQ(submitted_[0].key, 0x1000) << "flags2 bit 14 set: depth 0 against bias 0";
  }
}

TEST_F(EmissionTest, AFullVertexStoreDropsTheWholeModelReservingSixVerticesAPolygon) {
  MeshData m = Quad({1, 1, 1, 1}, {0, 0, 1}, 0x8000);
  m.polys.push_back(m.polys[0]);
  const uint32_t mesh = Mesh(m);
  const uint32_t capacity = buffer::kVertexStoreCount;
  // Two polygons reserve 2 x 6 = 12 vertices. With 11 places left the whole model is refused; with
  // 12 it fits but uses just 2 x 4 = 8, which leaves the count at capacity - 4.
  SetWord(buffer::kVertexStoreUsed, capacity - 11);
  Emit(mesh);
  EXPECT_TRUE(submitted_.empty());
  EXPECT_EQ(Word(buffer::kVertexStoreUsed), capacity - 11);
  SetWord(buffer::kVertexStoreUsed, capacity - 12);
  Emit(mesh);
  EXPECT_EQ(submitted_.size(), 2u);
  EXPECT_EQ(Word(buffer::kVertexStoreUsed), capacity - 4);
  // Nothing to draw: a limit of 0, or no polygons.
  SetFloat(buffer::kLastDepth, 3.0f);
  Emit(mesh, 0, 0);
  Emit(Mesh(MeshData{}));
  // Still the two from before, so neither of these calls submitted anything or touched the shared
  // depth and count.
  EXPECT_EQ(submitted_.size(), 2u);
  EXPECT_EQ(Float(buffer::kLastDepth), 3.0f);
  EXPECT_EQ(Word(buffer::kVertexStoreUsed), capacity - 4);
}

TEST_F(EmissionTest, APolygonWhoseIndicesLeaveItsArraysIsSkipped) {
  MeshData m = Quad({1, 1, 1, 1}, {0, 0, 1}, 0x8000);
  m.uvs = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  Poly corner = m.polys[0], face = m.polys[0], coord = m.polys[0], good = m.polys[0];
  // Each index is one too high: corner 4 of four positions, normal 1 of a single face, and four
  // coordinates from 1, which would need entry 4 of a list ending at 3.
  corner.corners[3] = 4;
  face.normal = 1;
  coord.flags1 = 0x2000;
  coord.coord = 1;
  good.flags0 |= 0x2000;
  m.polys = {corner, face, coord, good};
  // Bit 13 of flags1 marks a textured polygon, so the lookup is replaced here to keep the entry
  // store out of this test.
  FakeAt(addr::kEntryStoreLookup);
  Emit(Mesh(m));
  ASSERT_EQ(submitted_.size(), 1u);
  EXPECT_EQ(submitted_[0].first, 0) << "skipped polygons take no vertices";
}

TEST_F(EmissionTest, TexturedPolygonsCarryCoordinatesAndTheTextureOfTheCurrentSet) {
  // The lookup answers a slot holding 0x100 + the set's index, or nothing for set 2.
  const uint32_t slot = Alloc(16);
  std::vector<uint32_t> lookups;
  FakeAt(addr::kEntryStoreLookup).Does([&](PPCContext& c, uint8_t* b) {
    // The set is worked out from its address in r3, as its distance from the first set over the
    // size of one.
    const uint32_t set = (uint32_t(c.r3) - (buffer_ + buffer::kEntrySets)) / entry_set::kSize;
    lookups.push_back(set);
    // One slot serves all the lookups and is rewritten each time, so its address says nothing
    // about the set; the id stored in it does.
    rex::Store32(b, slot, 0x100 + set);
    c.r3 = set == 2 ? 0 : slot;
  });
  MeshData m = Quad({1, 2, 3, 4}, {0, 0, 1}, 0x8000 | 0x17);
  // The first pair is a decoy. The polygon's coord is 1, so its four pairs start at the second
  // entry, and a 9 in the output would mean that the start was ignored.
  m.uvs = {{9, 9}, {0.1f, 0.2f}, {0.3f, 0.4f}, {0.5f, 0.6f}, {0.7f, 0.8f}};
  m.polys[0].flags1 = 0x2000 | 0x1000 | 7;
  m.polys[0].coord = 1;
  const uint32_t mesh = Mesh(m);
  // Makes the given set current, empties the vertex store and the record list, and draws the same
  // mesh again, so that nothing but the set and what was cached differs between calls.
  const auto draw_under = [&](uint32_t set) {
    SetWord(buffer::kCurrentSet, Set(set));
    SetWord(buffer::kVertexStoreUsed, 0);
    submitted_.clear();
    Emit(mesh);
    EXPECT_EQ(submitted_.size(), 1u);
    return submitted_.at(0).texture;
  };
  EXPECT_EQ(draw_under(0), 0x100u);
  EXPECT_EQ(draw_under(0), 0x100u);
  EXPECT_EQ(lookups, (std::vector<uint32_t>{0})) << "found once, then cached";
  EXPECT_EQ(draw_under(1), 0x101u) << "an id cached under set 0 is not used under set 1";
  EXPECT_EQ(draw_under(2), 0u);
  EXPECT_EQ(draw_under(2), 0u);
  EXPECT_EQ(lookups, (std::vector<uint32_t>{0, 1, 2, 2})) << "a failed lookup is tried again";
  EXPECT_EQ(draw_under(0), 0x100u);

  const Submitted& s = submitted_.at(0);
  // The pairs are reordered like the corners, with the last two exchanged, so each stays with its
  // own position.
  const std::array<std::array<float, 2>, 4> expected_uv = {m.uvs[1], m.uvs[2], m.uvs[4], m.uvs[3]};
  for (uint32_t k = 0; k < 4; ++k) {
    EXPECT_EQ(s.vertices[k].u, expected_uv[k][0]) << k;
    EXPECT_EQ(s.vertices[k].v, expected_uv[k][1]) << k;
    EXPECT_EQ(s.vertices[k].zero, 0.0f);
    // Index 7 is placed at the middle of its cell in a row of 1024, not on the edge between two
    // cells.
    EXPECT_EQ(s.vertices[k].palette, (7.0f + 0.5f) * (1.0f / 1024.0f));
  }
}

TEST_F(EmissionTest, TransformsMatchADoubleReferenceRoundedPerStep) {
  std::mt19937 rng(18108);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f), coordinate(-10.0f, 10.0f);
  float m[12];
  for (float& e : m) e = unit(rng);
  // The rotated part of z is at most 3 x 10 x 1 = 30 in size, so z stays at 70 or more and no
  // polygon is dropped for lying behind.
  m[11] = 100.0f;  // every point in front
  for (uint32_t k = 0; k < 12; ++k) SetFloat(buffer::kCurrentMatrix + 4 * k, m[k]);
  MeshData mesh;
  for (uint32_t i = 0; i < 400; ++i) mesh.positions.push_back({coordinate(rng), coordinate(rng), coordinate(rng)});
  mesh.faces = {{0, 0, 1}};
  // Polygon i owns positions 4i to 4i + 3, which lets the check below find a vertex's source from
  // i and k alone.
  for (uint16_t i = 0; i < 100; ++i) {
    Poly p;
    p.corners = {uint16_t(4 * i), uint16_t(4 * i + 1), uint16_t(4 * i + 2), uint16_t(4 * i + 3)};
    mesh.polys.push_back(p);
  }
  Emit(Mesh(mesh));
  ASSERT_EQ(submitted_.size(), 100u);
  const auto reference = [&](const Vec3f& p) {
    float out[3];
    for (uint32_t r = 0; r < 3; ++r) {
      const float* row = m + 4 * r;
      // The comparison is exact, so the order matters: the y product first, then x, then z, then
      // the translation, with a rounding to float after each step. Another order could differ in
      // the last bit.
      float t = float(double(row[1]) * p.y);
      t = float(std::fma(double(row[0]), double(p.x), double(t)));
      t = float(std::fma(double(row[2]), double(p.z), double(t)));
      out[r] = float(double(t) + double(row[3]));
    }
    return Vec3f{out[0], out[1], out[2]};
  };
  static constexpr uint32_t kOrder[4] = {0, 1, 3, 2};
  for (uint32_t i = 0; i < 100; ++i) {
    for (uint32_t k = 0; k < 4; ++k) {
      EXPECT_EQ(submitted_[i].vertices[k].p, reference(mesh.positions[4 * i + kOrder[k]])) << i << " " << k;
    }
  }
}

// An arithmetic formulation of the key: the depth as 2^E x (1 + f), E against the bias.
uint16_t ReferenceKey(float depth, int32_t bias, int32_t offset) {
  int exponent;
  const double fraction = std::frexp(std::fabs(double(depth)), &exponent);  // in [0.5, 1)
  // frexp puts the fraction in [0.5, 1), one exponent higher than the 1 + f form, hence the - 1.
  // For 1.0 it returns 0.5 and 1, so e is 127, the float's own exponent field.
  const int32_t e = exponent - 1 + 127;
  // The top 12 bits of the fraction: 1.5 gives (0.75 x 2 - 1) x 4096 = 0x800, and with bias 127
  // the key is 0x1000 + 0x800 = 0x1800.
  const int32_t m = int32_t(std::floor((fraction * 2.0 - 1.0) * 4096.0));
  int32_t key;
  if (e >= bias) {
    // Each doubling of the depth adds 0x1000 until the steps run out: 65536 against bias 127 has e
    // = 143, and 143 - 127 + 1 = 17 is over 15, so the key is 0xFFFF.
    key = e - bias + 1 <= 15 ? (e - bias + 1) * 4096 + m : 0xFFFF;
  } else {
    const int32_t s = bias - e;
    // Below the bias the key shrinks by half with each exponent: 0.5 against 127 has s = 1 and
    // gives 1 << 11 = 0x800. At s = 12 a 1 is left, and beyond that 0.
    key = s <= 11 ? ((1 << (12 - s)) & 0xFFE) + (m >> s) : s == 12 ? 1 : 0;
  }
  if (!std::signbit(depth)) {
    // A sum out of range on either side becomes 0xFFFF, the negative side too: -0x2000 + 0x1000 is
    // below 0 and gives 0xFFFF, not 0.
    const int32_t sum = offset + key;
    return sum > 0xFFFF || sum < 0 ? 0xFFFF : uint16_t(sum);
  }
  // Negative depths count down from the offset and stop at 0: 0x3000 - 0x1000 = 0x2000, while an
  // offset of 0x1000 leaves 0.
  return key < offset ? uint16_t(offset - key) : 0;
}

TEST_F(EmissionTest, DepthSortKeys) {
  struct Case {
    float depth;
    uint32_t bias;
    int32_t offset;
    uint16_t key;
  };
  const Case cases[] = {
      {1.0f, 127, 0, 0x1000},      {0.5f, 127, 0, 0x0800},     {65536.0f, 127, 0, 0xFFFF},
      {1.0f, 127, 0x100, 0x1100},  {1.0f, 127, -0x2000, 0xFFFF}, {1.5f, 127, 0, 0x1800},
      {std::ldexp(1.0f, -12), 127, 0, 1}, {std::ldexp(1.0f, -13), 127, 0, 0},
      {-1.0f, 127, 0x3000, 0x2000}, {-1.0f, 127, 0x1000, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(KeyOf(c.depth, c.bias, c.offset), c.key) << c.depth << " " << c.bias;

  std::mt19937 rng(2024);
  std::uniform_int_distribution<uint32_t> bits, bias(100, 150);
  std::uniform_int_distribution<int32_t> offset(-0x8000, 0x7FFF);
  for (int i = 0; i < 5000; ++i) {
    // Normal finite floats near the keyed range.
    const uint32_t exponent = 100 + bits(rng) % 50;
    // Keeps a random sign and fraction and sets the exponent field to 100 to 149. With biases from
    // 100 to 150, depths fall on both sides of the bias.
    const float depth = std::bit_cast<float>((bits(rng) & 0x807FFFFFu) | exponent << 23);
    const uint32_t b = bias(rng);
    // Half of the rounds use offset 0, which leaves a positive depth's key unshifted; the others
    // also try the range checks.
    const int32_t o = i % 2 ? offset(rng) : 0;
    ASSERT_EQ(KeyOf(depth, b, o), ReferenceKey(depth, int32_t(b), o)) << depth << " " << b << " " << o;
  }
}

TEST_F(EmissionTest, PolygonLightLevels) {
  const uint32_t record = Alloc(20), normal = Alloc(12), light = Alloc(12);
  LayWords(normal, {std::bit_cast<uint32_t>(0.0f), std::bit_cast<uint32_t>(0.0f), std::bit_cast<uint32_t>(1.0f)});
  LayWords(light, {std::bit_cast<uint32_t>(0.0f), std::bit_cast<uint32_t>(0.0f), std::bit_cast<uint32_t>(0.5f)});
  struct Case {
    const char* name;
    float diffuse, ambient, specular;
    uint32_t power, mesh_id, index;
    uint8_t specular_on;
    float view_dot;
    uint32_t level;
  };
  // d = 0.5; s = 2 x 0.5 x 1 - 0.5 = 0.5; level = ambient + diffuse |d| + specular s^p, + 0.5, truncated.
  const Case cases[] = {
      {"power 1", 20, 10, 160, 1, 0, 0, 1, 1, 100},
      {"power 3 squares", 20, 10, 160, 3, 0, 0, 1, 1, 60},
      {"power 5 takes the fourth power", 20, 10, 160, 5, 0, 0, 1, 1, 30},
      {"power 9 takes the eighth", 20, 10, 160, 9, 0, 0, 1, 1, 21},
      {"power code 0: no specular", 20, 10, 160, 0, 0, 0, 1, 1, 20},
      {"specular off", 20, 10, 160, 1, 0, 0, 0, 1, 20},
      {"record 4: no diffuse", 20, 10, 160, 0, 0, 4, 1, 1, 10},
      {"normal and view disagree: no diffuse", 20, 10, 0, 0, 0, 0, 1, -1, 10},
      {"record 7 of a flagged mesh: k7 x s", 20, 10, 160, 9, 0x80000000u, 7, 1, 1, 100},
      {"capped at kmax", 20, 300, 0, 0, 0, 0, 1, 1, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LayWords(record, {std::bit_cast<uint32_t>(c.diffuse), std::bit_cast<uint32_t>(c.ambient),
                      std::bit_cast<uint32_t>(c.specular), c.power, 0});
    // The view product is passed in the float register, set before Call as in KeyOf. Its sign
    // against that of the light product decides whether diffuse light counts.
    ctx.f1 = c.view_dot;
    Call(addr::kPolygonLightLevel, {record, normal, light, c.mesh_id, c.index, c.specular_on});
    EXPECT_EQ(Result(), c.level);
  }
}

}  // namespace
}  // namespace game::shared_store::testing
