/*
 * Lays a polygon list, texture words and coordinates in guest memory, converts one model into a
 * mesh of limited capacity and checks the arrays that come out. A test first allocates the mesh,
 * then points the model at its data through LoadFixture or LayModel, and only then converts,
 * because the conversion reads both. Tests with fixture files pin exact positions, flags and
 * coordinates. The later ones build records by hand or at random to cover full arrays, lists that
 * cannot be found or do not end, and index limits. The coordinate and array erase routines are
 * also called on their own.
 */
#include <fstream>
#include <random>

#include "game/machine/addresses.h"
#include "game/resources/addresses.h"
#include "../src/model_convert_internal.h"
#include "shared_store_fixture.h"

namespace game::shared_store::testing {
namespace {

using namespace converted_mesh;

// Bytes of a fixed pattern on each side of an array; a changed one means a write outside the
// array.
constexpr uint32_t kGuard = 16;
constexpr uint8_t kGuardByte = 0xAB;
constexpr uint32_t kListWordIndex = 0x100;        // the polygon list's place in the word table
constexpr uint32_t kWordsHalfword = 0x100;        // texture words in the halfword table
constexpr uint32_t kCoordsHalfword = 0x800;       // texture coordinates in the halfword table

// Host copy of one 32-byte polygon record. The corners start at byte 6, the normal and coordinate
// indices are at 14 and 16, the 64-bit texture word is at 18, and the last field is at 28.
struct Polygon {
  uint16_t flags0, flags1, flags2;
  std::array<uint16_t, 4> corners;
  uint16_t normal, coord;
  uint64_t word;
  uint32_t cache;
};

class ModelConvertTest : public SharedStoreTest {
 protected:
  void SetUp() override {
    SharedStoreTest::SetUp();
    CreateBuffer();
    ResetModelNoticesForTest();
    model_ = Alloc(16);
  }

  // A mesh whose four arrays hold `capacity` elements each, with guard bytes on both sides.
  uint32_t Mesh(uint32_t capacity) {
    mesh_ = Alloc(kSize);
    const uint32_t sizes[4] = {kPolygonSize, kPositionSize, kNormalSize, kTexCoordSize};
    for (uint32_t i = 0; i < 4; ++i) {
      const uint32_t bytes = capacity * sizes[i];
      const uint32_t block = Alloc(bytes + 2 * kGuard);
      // The element space gets the pattern too, so an element that was never written reads as 0xAB
      // bytes rather than as plausible zeros.
      rex::FillGuest(base(), block, kGuardByte, bytes + 2 * kGuard);
      arrays_[i] = {block, bytes};
      // Each array header is count, capacity and data address. The count starts as 0xDEAD, so a
      // conversion that forgot to reset it would show up even where 0 elements are expected. The
      // data address skips the leading guard.
      LayWords(mesh_ + kPolygons + 12 * i, {0xDEAD, capacity, block + kGuard});
    }
    return mesh_;
  }

  bool GuardsIntact() const {
    // The trailing guard begins right after the last element the capacity allows, so even one byte
    // too many is seen. At capacity 0 the two guards touch.
    for (const auto& [block, bytes] : arrays_) {
      for (uint32_t i = 0; i < kGuard; ++i) {
        if (rex::Load8(base(), block + i) != kGuardByte || rex::Load8(base(), block + kGuard + bytes + i) != kGuardByte) {
          return false;
        }
      }
    }
    return true;
  }

  // Lays a fixture of make_model_fixtures.py into the tables and points the model at it.
  void LoadFixture(const std::string& name, uint32_t words_skip = 0) {
    std::ifstream in(std::string(SHARED_STORE_FIXTURE_DIR) + "/model_convert/" + name + ".bin", std::ios::binary);
    ASSERT_TRUE(in) << name;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    uint32_t at = 0;
    const uint32_t targets[3] = {buffer_ + buffer::kWordTable + 4 * kListWordIndex,
                                 buffer_ + buffer::kHalfwordTable + 2 * kWordsHalfword,
                                 buffer_ + buffer::kHalfwordTable + 2 * kCoordsHalfword};
    for (const uint32_t target : targets) {
      // A fixture holds three sections, each a big-endian byte length followed by that many bytes:
      // the polygon list, the texture words and the coordinates, in the order of the targets.
      const uint32_t n = rex::LoadBE32(bytes.data() + at);
      rex::CopyToGuest(base(), target, bytes.data() + at + 4, n);
      at += 4 + n;
    }
    // The first key points four words past the start of the list, so word 0x100 is given as 0x104.
    // The other two keys count halfwords from 0x800000, which is why a skip in bytes is halved.
    LayModel(kListWordIndex + 4, 0x800000 + kWordsHalfword + words_skip / 2, 0x800000 + kCoordsHalfword, 0x5EED);
  }

  void LayModel(uint32_t key0, uint32_t key1, uint32_t key2, uint32_t extra) { LayWords(model_, {key0, key1, key2, extra}); }

  // The default id matches none of the mesh id rules, and it is the 0xffffffff that appears in the
  // expected log lines.
  void Convert(uint32_t id = 0xFFFFFFFF) { Call(addr::kModelConvert, {mesh_, model_, id}); }

  uint32_t Count(uint32_t array) const { return rex::Load32(base(), mesh_ + array); }
  uint32_t Data(uint32_t array) const { return rex::Load32(base(), mesh_ + array + 8); }
  std::array<float, 3> Position(uint32_t i) const {
    const uint32_t a = Data(kPositions) + 12 * i;
    return {rex::LoadF32(base(), a), rex::LoadF32(base(), a + 4), rex::LoadF32(base(), a + 8)};
  }
  std::pair<float, float> Uv(uint32_t i) const {
    const uint32_t a = Data(kTexCoords) + 8 * i;
    return {rex::LoadF32(base(), a), rex::LoadF32(base(), a + 4)};
  }
  Polygon PolygonAt(uint32_t i) const {
    const uint32_t a = Data(kPolygons) + 32 * i;
    Polygon p{rex::Load16(base(), a), rex::Load16(base(), a + 2), rex::Load16(base(), a + 4), {}, rex::Load16(base(), a + 14),
              rex::Load16(base(), a + 16), rex::Load64(base(), a + 18), rex::Load32(base(), a + 28)};
    for (uint32_t k = 0; k < 4; ++k) p.corners[k] = rex::Load16(base(), a + 6 + 2 * k);
    return p;
  }

  uint32_t model_ = 0, mesh_ = 0;
  std::array<std::pair<uint32_t, uint32_t>, 4> arrays_{};
};

using Vec = std::array<float, 3>;

// A first record of kind 0 ends the list at once, yet its two vertices are still stored. No
// polygon, normal or coordinate comes with them.
TEST_F(ModelConvertTest, FirstRecordOfKindZeroGivesItsTwoVertices) {
  Mesh(8);
  LoadFixture("first_kind0");
  Convert(0x1234);
  EXPECT_EQ(rex::Load32(base(), mesh_ + kId), 0x1234u);
  EXPECT_EQ(rex::Load32(base(), mesh_ + kExtra), 0x5EEDu);
  EXPECT_EQ(Count(kPositions), 2u);
  EXPECT_EQ(Position(0), (Vec{1, 2, 3}));
  EXPECT_EQ(Position(1), (Vec{4, 5, 6}));
  EXPECT_EQ(Count(kPolygons) + Count(kNormals) + Count(kTexCoords), 0u);
}

// The first record is used twice: its two vertices open the position array, then it is processed
// like any other record and adds them again. That is why positions 2 and 3 equal 0 and 1.
TEST_F(ModelConvertTest, FirstRecordIsProcessedToo) {
  Mesh(8);
  LoadFixture("quad_link0");
  Convert();
  ASSERT_EQ(Count(kPositions), 4u);
  EXPECT_EQ(Position(0), (Vec{1, 1, 1}));
  EXPECT_EQ(Position(1), (Vec{2, 2, 2}));
  EXPECT_EQ(Position(2), (Vec{1, 1, 1}));
  EXPECT_EQ(Position(3), (Vec{2, 2, 2}));
  EXPECT_EQ(Count(kPolygons), 0u);
}

TEST_F(ModelConvertTest, KindTwoRepeatsVertexAAndMarksATriangle) {
  Mesh(8);
  LoadFixture("kind2_link2");
  Convert();
  ASSERT_EQ(Count(kPositions), 4u);
  EXPECT_EQ(Position(2), (Vec{7, 8, 9}));
  EXPECT_EQ(Position(3), (Vec{7, 8, 9}));
  ASSERT_EQ(Count(kPolygons), 1u);
  const Polygon p = PolygonAt(0);
  EXPECT_EQ(p.corners, (std::array<uint16_t, 4>{0, 1, 2, 3}));
  // Untextured: h3 >> 6 in bits 0-9, h0 bit 13 in bit 12, triangle bit 15; the word stays as read.
  EXPECT_EQ(p.flags1, 0x3FF | 0x1000 | 0x8000);
  EXPECT_EQ(p.flags0, 0x5A);
  EXPECT_EQ(p.coord, 0);
  // Read as four halfwords this is h0 0x2000, h1 0x005A, h2 0 and h3 0xFFFF. The flags follow from
  // it: 0xFFFF >> 6 is 0x3FF, bit 13 of h0 becomes 0x1000, and h1 gives the 0x5A in flags0.
  EXPECT_EQ(p.word, 0x2000005A0000FFFFull);
  EXPECT_EQ(p.cache, 0u);
  ASSERT_EQ(Count(kNormals), 1u);
  EXPECT_EQ(rex::LoadF32(base(), Data(kNormals)), 0.5f);
  EXPECT_EQ(rex::LoadF32(base(), Data(kNormals) + 8), 0.125f);
  EXPECT_EQ(Count(kTexCoords), 0u);
}

TEST_F(ModelConvertTest, TexturedPolygonsAppendFourCoordinatesInPairOrder) {
  Mesh(16);
  LoadFixture("textured_tri_quad");
  Convert();
  ASSERT_EQ(Count(kPolygons), 2u);
  EXPECT_EQ(PolygonAt(0).coord, 0);
  // The index names the polygon's first coordinate. The triangle also stores four, so the quad
  // starts at 4.
  EXPECT_EQ(PolygonAt(1).coord, 4);
  ASSERT_EQ(Count(kTexCoords), 8u);
  const float s = 0.125f / 16;  // K x ScaleTable[1]
  // The first two pairs of a polygon are stored swapped, 20 before 10 and 50 before 40. The
  // triangle repeats its third pair to fill four places. The scale is 1/128, so 20 becomes
  // 0.15625.
  const std::vector<std::pair<uint16_t, uint16_t>> expected = {{20, 21}, {10, 11}, {30, 31}, {30, 31},
                                                               {50, 51}, {40, 41}, {60, 61}, {70, 71}};
  for (uint32_t i = 0; i < 8; ++i) {
    EXPECT_EQ(Uv(i), std::make_pair(float(expected[i].first * double(s)), float(expected[i].second * double(s)))) << i;
  }
}

TEST_F(ModelConvertTest, LinkModeZeroAdvancesTheCoordinatesOnlyAfterTheFirstPolygon) {
  Mesh(16);
  LoadFixture("link0_cursor");
  Convert();
  ASSERT_EQ(Count(kPolygons), 2u);
  const float s = 0.125f / 16;
  // The first polygon reads pair 0 on; the link-0 quad after it skips 16 bytes: the second reads
  // from pair 3 + 4 = 7 on (its pair 1 first).
  EXPECT_EQ(Uv(0).first, float(8 * 1 * double(s)));
  EXPECT_EQ(Uv(4).first, float(8 * 8 * double(s)));
}

TEST_F(ModelConvertTest, TextureWordCursorStepsAreSigned) {
  Mesh(16);
  // Skipping 8 bytes, one texture word, leaves a word in front of the start that a negative step
  // can reach.
  LoadFixture("texture_steps", 8);
  Convert();
  ASSERT_EQ(Count(kPolygons), 3u);
  // The low byte of flags0 comes from the texture word, so it tells which word each polygon used.
  EXPECT_EQ(PolygonAt(0).flags0 & 0xFF, 0x10);
  EXPECT_EQ(PolygonAt(1).flags0 & 0xFF, 0x1F);
  EXPECT_EQ(PolygonAt(2).flags0 & 0xFF, 0xEE);
}

TEST_F(ModelConvertTest, MeshIdRulesFirstMatchOnly) {
  struct Case {
    uint32_t id;
    uint16_t h2;
    uint16_t flags0, flags2;
  };
  // Header bits 10-11, 17, 18-22 and h1 give flags0 0xFF77 before the rules.
  const Case cases[] = {
      {800, 0x1812, 0xBF77, 0},      {5, 0x1812, 0xFF77, 0x2000},   {0xA76, 0x0A28, 0xFF77, 0x4000},
      {0xB75, 0x0E10, 0xFF77, 0x4000}, {0xA80, 0x0F54, 0xFF77, 0x8000}, {0xA75, 0x0F54, 0xFF77, 0},
      {0xB76, 0x0F54, 0xFF77, 0},    {0xFFFFFFFF, 0x0F54, 0xFF77, 0}, {0xA80, 0x0F55, 0xFF77, 0},
  };
  // Id 800 and id 5 share h2 0x1812, but 800 only loses bit 14 of flags0 and does not also get
  // 0x2000 in flags2: the first matching rule ends the search. The last four cases each miss a
  // rule by their id or by one in h2, and must leave the flags alone.
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.id << " " << c.h2);
    Mesh(8);
    LoadFixture("flag_bits");
    // The fixture is loaded again for each case and then only h2, the third halfword of the
    // texture word, is replaced.
    rex::Store16(base(), buffer_ + buffer::kHalfwordTable + 2 * kWordsHalfword + 4, c.h2);
    Convert(c.id);
    ASSERT_EQ(Count(kPolygons), 1u);
    const Polygon p = PolygonAt(0);
    EXPECT_EQ(p.flags0, c.flags0);
    EXPECT_EQ(p.flags2, c.flags2);
    // h3 0x1234 >> 6, h0 bit 13, adjusted h0 bits 14-15 (01), triangle.
    EXPECT_EQ(p.flags1, 0x48 | 0x1000 | 0x2000 | 0x8000);
    EXPECT_EQ(p.word, uint64_t(0x7009) << 48 | uint64_t(0x77) << 32 | uint64_t(c.h2) << 16 | 0x34);
  }
}

TEST_F(ModelConvertTest, PolygonUvComputeNudgesEdgeCoordinates) {
  const uint32_t out = Alloc(32), coords = Alloc(16), word = Alloc(8);
  // U: 16 texels (mask 0x7F), keep clear; V: keep set. h0 bit 12 clear: h2 loses bits 13-15 and
  // h0 bits 10-11.
  LayWords(word, {uint32_t(0x4C00 | 0x40 | 1 << 3 | 2) << 16 | 0x1111, 0xFFFF0000u | 0xFFFF});
  rex::Store16(base(), word + 4, 0xFFFF);
  // With mask 0x7F both values are multiples of 0x80 and so lie on a texture edge, one at the low
  // end of the polygon and one at the high end.
  const uint16_t u[4] = {0x80, 0x100, 0x100, 0x80};
  for (uint32_t i = 0; i < 4; ++i) {
    rex::Store16(base(), coords + 4 * i, u[i]);
    rex::Store16(base(), coords + 4 * i + 2, uint16_t(3 * i));
  }
  Call(addr::kPolygonUvCompute, {out, coords, word, 4});
  // The returned word is the adjusted one: h0 0x4C4A becomes 0x400A, h2 0xFFFF becomes 0x1FFF and
  // h3 0xFFFF becomes 0x3F, while h1 passes unchanged.
  EXPECT_EQ(Result(), uint64_t(0x4000 | 1 << 3 | 2) << 48 | uint64_t(0x1111) << 32 | uint64_t(0x1FFF) << 16 | 0x3F);
  const float su = 0.125f / 16, sv = 0.125f / 32;
  // Edge values move 4 units inwards: 0x80 up to 0x84 and 0x100 down to 0xFC, or 1.03125 and
  // 1.96875 after scaling. V stays as it was, even the 0 that also lies on an edge.
  const uint16_t nudged[4] = {0x84, 0xFC, 0xFC, 0x84};
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(rex::LoadF32(base(), out + 8 * i), float(nudged[i] * double(su))) << i;
    EXPECT_EQ(rex::LoadF32(base(), out + 8 * i + 4), float(3 * i * double(sv))) << i;
  }
}

// ---- lists the emulated program got wrong ----

void LayRecord(uint8_t* base, uint32_t at, uint32_t header, float x) {
  rex::Store32(base, at, header);
  // A record is a header word and nine floats, 40 bytes. The floats count up from x, so a position
  // shows where it was read: for x = 5 the first vertex is (8, 9, 10), the fourth to sixth floats.
  for (uint32_t k = 0; k < 9; ++k) rex::StoreF32(base, at + 4 + 4 * k, x + float(k));
}

TEST_F(ModelConvertTest, FullArrayEndsTheModelAtItsFirstFailedAppend) {
  Mesh(5);
  const uint32_t list = buffer_ + buffer::kWordTable + 4 * kListWordIndex;
  // The low two bits of the header are the kind and bit 8 sets the link mode, so every record here
  // is kind 1, link 1 and adds two vertices and a quad.
  for (uint32_t i = 0; i < 6; ++i) LayRecord(base(), list + 40 * i, 1 | 1 << 8, float(i));
  LayRecord(base(), list + 240, 0, 0);
  LayModel(kListWordIndex + 4, 0x800000, 0x800000, 0);
  Convert();
  // Two positions each for the start and every record: the third record's second vertex does not
  // fit, and nothing after it is converted.
  EXPECT_EQ(Count(kPositions), 5u);
  // The start and the first record fill four places and give the one polygon. One more vertex
  // takes the fifth place, the next is refused, and no polygon is stored for the incomplete set.
  ASSERT_EQ(Count(kPolygons), 1u);
  for (const uint16_t c : PolygonAt(0).corners) EXPECT_LT(c, Count(kPositions));
  EXPECT_TRUE(GuardsIntact());
  EXPECT_TRUE(Logged("shared store: model 0xffffffff does not fit its mesh; it is converted short"));
}

TEST_F(ModelConvertTest, UnresolvedPolygonListIsAnEmptyModel) {
  FakeAt(resources::addr::kEmuBlock8MBAddress).Returns(0);
  // The list starts four words before the key, so 0 wraps around below zero and 0x1000004 lands on
  // 0x1000000, the first address past the word memory.
  for (const uint32_t key0 : {0u, 0x8004u, 0x500000u, 0x1000004u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(key0);
    Mesh(8);
    LayModel(key0, 0x800000, 0x800000, 9);
    Convert(3);
    // Id and extra word are written even when there is no list, and the counts are set to 0
    // instead of keeping their 0xDEAD.
    EXPECT_EQ(rex::Load32(base(), mesh_ + kId), 3u);
    EXPECT_EQ(rex::Load32(base(), mesh_ + kExtra), 9u);
    EXPECT_EQ(Count(kPositions) + Count(kPolygons) + Count(kNormals) + Count(kTexCoords), 0u);
  }
}

TEST_F(ModelConvertTest, ListWithoutTerminatorStopsAtTheEndOfTheWordTable) {
  Mesh(4000);
  const uint32_t table = buffer_ + buffer::kWordTable;
  // Records to the table's last whole record, none of kind 0; the words after the table (the
  // lighting table) would read as more records.
  const uint32_t first = buffer::kWordTableWords - 10 * 10;
  for (uint32_t i = 0; i < 10; ++i) LayRecord(base(), table + 4 * first + 40 * i, 1 | 1 << 8, 1);
  // This header would pass for an eleventh record, so a walk that ran on would give 11 polygons
  // instead of 10.
  rex::Store32(base(), buffer_ + buffer::kLightingTable, 1 | 1 << 8);
  LayModel(first + 4, 0x800000, 0x800000, 0);
  Convert();
  EXPECT_EQ(Count(kPolygons), 10u);
  // Two positions for the start and two for each of the ten records.
  EXPECT_EQ(Count(kPositions), 22u);
}

TEST_F(ModelConvertTest, WordMemoryListsAreFourBytesAnAddress) {
  const uint32_t block = Alloc(0x100000);
  // The fake adds the offset it is asked for to the block. Address 0x800100 therefore has to
  // arrive as byte offset 0x400, where the record lies.
  FakeAt(machine::addr::kEmuBlock16MB).Does([block](PPCContext& c, uint8_t*) { c.r3 = block + uint32_t(c.r3); });
  Mesh(8);
  LayRecord(base(), block + 4 * 0x100, 0, 5);
  LayModel(0x800100 + 4, 0x800000, 0x800000, 0);
  Convert();
  ASSERT_EQ(Count(kPositions), 2u);
  EXPECT_EQ(Position(0), (Vec{8, 9, 10}));
}

TEST_F(ModelConvertTest, MoreThan65535PositionsAreRefused) {
  const uint32_t block = Alloc(0x1000000);
  FakeAt(machine::addr::kEmuBlock16MB).Does([block](PPCContext& c, uint8_t*) { c.r3 = block + uint32_t(c.r3); });
  // Room for 70,000 elements rules out a full array as the cause: the 65,538 positions would fit,
  // but 16-bit corner indices cannot name them all.
  Mesh(70000);
  const uint32_t records = 32768;  // 2 + 2 x 32768 positions
  for (uint32_t i = 0; i < records; ++i) LayRecord(base(), block + 40 * i, 1 | 1 << 8, 1);
  LayModel(0x800000 + 4, 0x800000, 0x800000, 0);
  Convert();
  // Unlike a model that runs out of room, this one is not converted short: all four arrays end up
  // empty.
  EXPECT_EQ(Count(kPositions) + Count(kPolygons) + Count(kNormals) + Count(kTexCoords), 0u);
  EXPECT_TRUE(GuardsIntact());
  EXPECT_TRUE(Logged("shared store: model 0xffffffff needs more than 65,535 entries in one array; it is left empty"));
}

// Random lists in word memory, random texture words and coordinates, random capacities: every
// stored index names a written entry, nothing is written beside the arrays and the walk ends in
// the block.
TEST_F(ModelConvertTest, SeededRandomListsKeepEveryIndexInsideItsArray) {
  // The lists lie in the last 64 KiB of the 16 MB word memory, so a walk without a terminator meets
  // the block's end.
  constexpr uint32_t kTail = 0x10000, kWordMemory = 0x1000000;
  const uint32_t block = Alloc(kWordMemory);
  const uint32_t tail = block + kWordMemory - kTail;
  FakeAt(machine::addr::kEmuBlock16MB).Does([block](PPCContext& c, uint8_t*) { c.r3 = block + uint32_t(c.r3); });
  // The fixed seed repeats the same 200 rounds each time, so the round number in a failure is
  // enough to find it again.
  std::mt19937 rng(42);
  for (uint32_t round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    for (uint32_t i = 0; i < kTail; i += 4) {
      uint32_t w = rng();
      if (i % 40 == 0 && rng() % 64 == 0) w &= ~3u;  // an occasional terminator
      rex::Store32(base(), tail + i, w);
    }
    for (uint32_t i = 0; i < 2 * buffer::kHalfwordTableHalfwords; i += 4) rex::Store32(base(), buffer_ + buffer::kHalfwordTable + i, rng());
    // Capacities run from 0 to 399, so arrays that take nothing and arrays that fill up midway
    // both occur.
    Mesh(rng() % 400);
    // Addresses count words of four bytes, so the 16 MB end at 0xBFFFFF and the start falls
    // between 0xBFC000 and there. It need not lie on a record boundary, and near the end not even
    // one whole record may follow.
    const uint32_t start = 0x800000 + (kWordMemory - kTail) / 4 + rng() % (kTail / 4);
    LayModel(start + 4, 0x800000 + rng() % 0x10000, 0x800000 + rng() % 0x10000, 0);
    Convert(rng());
    const uint32_t positions = Count(kPositions), normals = Count(kNormals), coords = Count(kTexCoords);
    for (uint32_t i = 0; i < Count(kPolygons); ++i) {
      const Polygon p = PolygonAt(i);
      for (const uint16_t c : p.corners) ASSERT_LT(c, positions);
      ASSERT_LT(p.normal, normals);
      // Bit 14 of h0 marks a textured polygon. Only then is the coordinate index in use, and all
      // four coordinates from it on must exist; an untextured polygon keeps index 0 even if the
      // array is empty.
      if ((p.word >> 48) & 0x4000) { ASSERT_LE(p.coord + 4u, coords); }
    }
    ASSERT_TRUE(GuardsIntact());
  }
}

TEST_F(ModelConvertTest, MeshArrayEraseMovesTheTailDown) {
  struct Case {
    uint32_t first, last;  // element indices
    uint32_t count;
    std::vector<uint32_t> front;  // first word of each element afterwards
  };
  const Case cases[] = {
      {1, 3, 3, {0, 3, 4}},          // the middle
      {3, 5, 3, {0, 1, 2}},          // last at the end: only the count
      {2, 2, 5, {0, 1, 2, 3, 4}},    // empty range
      {0, 5, 0, {}},
  };
  for (const Case& c : cases) {
    const uint32_t data = Alloc(5 * 12), array = Alloc(12);
    // All three words of an element hold its index, so the first word is enough to recognise it
    // after the move.
    for (uint32_t i = 0; i < 15; ++i) rex::Store32(base(), data + 4 * i, i / 3);
    LayWords(array, {5, 5, data});
    // The range is given as two element addresses, the last one exclusive. Erasing 1 to 3 moves
    // elements 3 and 4 down to places 1 and 2 and leaves a count of 3.
    Call(addr::kMeshArrayErase, {array, data + 12 * c.first, data + 12 * c.last});
    ASSERT_EQ(rex::Load32(base(), array), c.count);
    for (uint32_t i = 0; i < c.front.size(); ++i) EXPECT_EQ(rex::Load32(base(), data + 12 * i), c.front[i]) << i;
  }
}

}  // namespace
}  // namespace game::shared_store::testing

namespace game::shared_store::testing {
// The tests above put their fake at the machine's name for this routine. If the store's name meant
// another address, the fake would not stand in for what the store calls, so a mismatch stops the
// build.
static_assert(addr::kMachineEmuBlock16MB == machine::addr::kEmuBlock16MB);
}  // namespace game::shared_store::testing
