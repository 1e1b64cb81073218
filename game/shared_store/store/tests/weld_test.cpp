/*
 * Runs the weld's guest entry points over meshes laid in guest memory, then checks which positions
 * survive and how the polygon corners are renumbered. Lay writes a mesh and snapshots it, Weld
 * makes the five calls in their required order, and Polys and Positions read the result back from
 * the same mesh. The weld works in place, so a mesh has to be laid again before each run. The last
 * test needs no guest memory: it compares PositionLess on big-endian bytes with a float comparison
 * on the host.
 */
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <map>
#include <random>
#include <vector>

#include "../src/loader_internal.h"
#include "game/shared_store/addresses.h"
#include "game/shared_store/shared_buffer_layout.h"
#include "game/top_level/heap_addresses.h"
#include "rex/testing/guest_test.h"

namespace game::shared_store::testing {
namespace {

using namespace converted_mesh;
using Position = std::array<uint32_t, 3>;  // raw f32 bit patterns

// One polygon as the tests state it. Only corners 0 to 2 of a triangle refer to vertices; its
// corner 3 is still stored, and the cases pin down what becomes of it.
struct Poly {
  bool triangle;
  std::array<uint16_t, 4> corners;
};

// Keeps the bits rather than the floats, so an EXPECT_EQ on positions tells 0.0 from -0.0 and
// shows whose bits survived a merge.
Position P(float x, float y, float z) { return {std::bit_cast<uint32_t>(x), std::bit_cast<uint32_t>(y), std::bit_cast<uint32_t>(z)}; }

// Two positions are one when no component of either is below the other's.
bool Same(const Position& a, const Position& b) {
  // Compared as floats, so the words 0x00000000 and 0x80000000 match here although the arrays
  // differ under ==.
  for (int i = 0; i < 3; ++i) {
    if (std::bit_cast<float>(a[i]) != std::bit_cast<float>(b[i])) return false;
  }
  return true;
}

class WeldTest : public rex::testing::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Every vector and map node on pages of its own: a write past one faults.
    heap_ = &UseFakeHeap(top_level::addr::kOperatorNew, top_level::addr::kOperatorDelete, 8u << 20,
                         rex::testing::FakeHeapMode::kGuardPages);
  }

  // Lays the mesh; normals and coordinates hold marker words that the weld must leave alone.
  void Lay(const std::vector<Poly>& polys, const std::vector<Position>& positions) {
    // The mesh and its arrays come from Alloc, not from the fake operator new, so they do not
    // appear among the live blocks that Weld checks.
    mesh_ = Alloc(kSize);
    const uint32_t poly_data = Alloc(uint32_t(polys.size()) * kPolygonSize + 16);
    const uint32_t pos_data = Alloc(uint32_t(positions.size()) * kPositionSize + 16);
    rex::Store32(base(), mesh_ + kId, 77);
    rex::Store32(base(), mesh_ + kExtra, 0x55);
    // Each array header starts with its count and also holds the data address. The middle word is
    // deliberately unequal to the count, so a weld that overwrote it with the count would show up
    // in the header comparison.
    LayWords(mesh_ + kPolygons, {uint32_t(polys.size()), uint32_t(polys.size()) + 3, poly_data});
    LayWords(mesh_ + kPositions, {uint32_t(positions.size()), uint32_t(positions.size()) + 5, pos_data});
    LayWords(mesh_ + kNormals, {4, 9, 0x1234});
    LayWords(mesh_ + kTexCoords, {6, 10, 0x5678});
    for (size_t p = 0; p < polys.size(); ++p) {
      const uint32_t a = poly_data + uint32_t(p) * kPolygonSize;
      // Fills the whole record with a pattern that follows the byte offset before the flags and
      // corners go in, so a stray write elsewhere in the record can be noticed.
      for (uint32_t b = 0; b < kPolygonSize; ++b) rex::Store8(base(), a + b, uint8_t(0x40 + b));
      // Bit 0x8000 marks a triangle. The lower bits, 0x0123, are the same for both kinds and must
      // come through the weld unchanged.
      rex::Store16(base(), a + polygon_record::kFlags1, polys[p].triangle ? 0x8123 : 0x0123);
      for (int c = 0; c < 4; ++c) rex::Store16(base(), a + polygon_record::kCorners + 2 * c, polys[p].corners[c]);
    }
    for (size_t v = 0; v < positions.size(); ++v) {
      for (int k = 0; k < 3; ++k) rex::Store32(base(), pos_data + uint32_t(v) * 12 + 4 * k, positions[v][k]);
    }
    // Taken last, once every field is in place. Position data is not captured, because compaction
    // is expected to move it.
    mesh_before_ = Bytes(mesh_, kSize);
    polys_before_ = Bytes(poly_data, uint32_t(polys.size()) * kPolygonSize);
  }

  // Runs the five steps; returns the unique count.
  uint32_t Weld() {
    // The order matters: uses are counted before indices are assigned, since an unused vertex must
    // not be chosen as a survivor, and compaction needs the assigned indices. The unique count is
    // read before the builder is destroyed.
    const uint32_t builder = Alloc(weld_builder::kSize);
    Call(addr::kMeshWeldBuilderCreate, {builder, rex::Load32(base(), mesh_ + kPositions)});
    Call(addr::kMeshWeldCountUses, {builder, mesh_ + kPolygons, mesh_ + kPositions});
    Call(addr::kMeshWeldAssignIndices, {builder});
    Call(addr::kMeshWeldCompact, {builder, mesh_ + kPolygons, mesh_ + kPositions});
    const uint32_t unique = rex::Load32(base(), builder + weld_builder::kUniqueCount);
    Call(addr::kMeshWeldBuilderDestroy, {builder});
    EXPECT_TRUE(heap_->live_blocks().empty()) << "the builder gives back everything";
    return unique;
  }

  std::vector<Poly> Polys() const {
    std::vector<Poly> out;
    const uint32_t data = rex::Load32(base(), mesh_ + kPolygons + mesh_array::kData);
    // The count is read from the mesh header, so a weld that altered the number of polygons would
    // be seen by the caller's size check.
    for (uint32_t p = 0; p < rex::Load32(base(), mesh_ + kPolygons); ++p) {
      const uint32_t a = data + p * kPolygonSize;
      Poly poly{(rex::Load16(base(), a + polygon_record::kFlags1) & 0x8000) != 0, {}};
      for (int c = 0; c < 4; ++c) poly.corners[c] = rex::Load16(base(), a + polygon_record::kCorners + 2 * c);
      out.push_back(poly);
    }
    return out;
  }
  std::vector<Position> Positions() const {
    std::vector<Position> out;
    const uint32_t data = rex::Load32(base(), mesh_ + kPositions + mesh_array::kData);
    // Uses the count the weld left behind, so only the survivors are returned, in their stored
    // order and with their exact bits.
    for (uint32_t v = 0; v < rex::Load32(base(), mesh_ + kPositions); ++v) {
      out.push_back({rex::Load32(base(), data + 12 * v), rex::Load32(base(), data + 12 * v + 4),
                     rex::Load32(base(), data + 12 * v + 8)});
    }
    return out;
  }
  std::vector<uint8_t> Bytes(uint32_t a, uint32_t n) const {
    std::vector<uint8_t> out(n);
    rex::CopyFromGuest(base(), a, out.data(), n);
    return out;
  }

  // Everything of the mesh but the position count and the corners is as it was.
  void ExpectOnlyPositionsAndCornersChanged() {
    std::vector<uint8_t> now = Bytes(mesh_, kSize), before = mesh_before_;
    // Blanks the four count bytes in both copies. The rest of the positions header, its data
    // address included, is still compared, so the array has to stay in its block.
    for (uint32_t i = 0; i < 4; ++i) now[kPositions + i] = before[kPositions + i] = 0;
    EXPECT_EQ(now, before);
    const uint32_t data = rex::Load32(base(), mesh_ + kPolygons + mesh_array::kData);
    std::vector<uint8_t> polys = Bytes(data, uint32_t(polys_before_.size()));
    // Puts the old corners, four 16-bit values or 8 bytes, back into the new copy. What is left to
    // compare is the flags and the filler pattern.
    for (size_t p = 0; p < polys.size(); p += kPolygonSize) {
      for (uint32_t b = polygon_record::kCorners; b < polygon_record::kCorners + 8; ++b) polys[p + b] = polys_before_[p + b];
    }
    EXPECT_EQ(polys, polys_before_);
  }

  rex::testing::FakeHeap* heap_ = nullptr;
  uint32_t mesh_ = 0;
  std::vector<uint8_t> mesh_before_, polys_before_;
};

// A mesh before and after the weld. The expected positions are compared in order and bit for bit.
struct WeldCase {
  const char* name;
  std::vector<Poly> polys;
  std::vector<Position> positions;
  uint32_t unique;
  std::vector<Poly> polys_after;
  std::vector<Position> positions_after;
};

// Corner 3 of a triangle depends on whether the mesh shrinks: with nothing dropped it keeps even
// an out-of-range 9, otherwise it copies the new corner 2. In the third case vertex 2 is unused,
// so vertices 0, 1, 3, 4, 5 become 0, 1, 2, 3, 4; the quadrilateral 0, 1, 3, 4 turns into 0, 1, 2,
// 3 and the triangle 5, 0, 1 into 4, 0, 1.
TEST_F(WeldTest, MergesSamePositionsDropsUnusedAndRenumbersCorners) {
  const Position a = P(1, 2, 3), b = P(4, 5, 6), c = P(7, 8, 9), d = P(0, 1, 2), e = P(-1, 0, 0), f = P(5, 5, 5);
  const std::vector<WeldCase> cases = {
      {"all used and distinct: nothing changes, a triangle's corner 3 keeps its value",
       {{true, {0, 1, 2, 9}}, {false, {1, 2, 3, 0}}}, {a, b, c, d}, 4,
       {{true, {0, 1, 2, 9}}, {false, {1, 2, 3, 0}}}, {a, b, c, d}},
      {"vertices 2 and 5 at one position: 2 survives and 5's corners name it",
       {{false, {0, 1, 2, 3}}, {false, {4, 5, 1, 0}}}, {a, b, c, d, e, c}, 5,
       {{false, {0, 1, 2, 3}}, {false, {4, 2, 1, 0}}}, {a, b, c, d, e}},
      {"vertex 2 unused, 5 used at its position: 5 survives",
       {{false, {0, 1, 3, 4}}, {true, {5, 0, 1, 1}}}, {a, b, c, d, e, c}, 5,
       {{false, {0, 1, 2, 3}}, {true, {4, 0, 1, 1}}}, {a, b, d, e, c}},
      {"an unused vertex among used distinct ones is dropped and the gap closes",
       {{false, {0, 2, 3, 4}}}, {a, b, c, d, e}, 4, {{false, {0, 1, 2, 3}}}, {a, c, d, e}},
      {"a triangle in a compacted mesh takes its remapped corner 2 as corner 3",
       {{true, {3, 4, 5, 0}}, {false, {3, 4, 5, 3}}}, {f, f, f, a, b, c}, 3,
       {{true, {0, 1, 2, 2}}, {false, {0, 1, 2, 0}}}, {a, b, c}},
      {"0.0 and -0.0 are one position; the survivor keeps its own bits",
       {{true, {0, 1, 2, 2}}, {true, {3, 1, 2, 2}}}, {P(-0.0f, 1, 2), b, c, P(0.0f, 1, 2)}, 3,
       {{true, {0, 1, 2, 2}}, {true, {0, 1, 2, 2}}}, {P(-0.0f, 1, 2), b, c}},
      {"a quadrilateral whose corners merge keeps four corners",
       {{false, {0, 1, 2, 3}}, {true, {4, 5, 6, 0}}}, {a, a, a, a, b, c, d}, 4,
       {{false, {0, 0, 0, 0}}, {true, {1, 2, 3, 3}}}, {a, b, c, d}},
  };
  for (const WeldCase& t : cases) {
    SCOPED_TRACE(t.name);
    Lay(t.polys, t.positions);
    EXPECT_EQ(Weld(), t.unique);
    const std::vector<Poly> polys = Polys();
    ASSERT_EQ(polys.size(), t.polys_after.size());
    // Compares corners only; the triangle bit is covered by the flags check in
    // ExpectOnlyPositionsAndCornersChanged.
    for (size_t p = 0; p < polys.size(); ++p) EXPECT_EQ(polys[p].corners, t.polys_after[p].corners) << "polygon " << p;
    EXPECT_EQ(Positions(), t.positions_after);
    ExpectOnlyPositionsAndCornersChanged();
  }
}

TEST_F(WeldTest, CornersPastTheVerticesOfAShortMeshAreNeitherCountedNorChanged) {
  // A model converted short names vertices 5 and 900 that its array never received.
  const Position a = P(1, 2, 3), b = P(4, 5, 6);
  // Vertex 2 merges into 0 and vertex 3 into 1, so the triangle 2, 3, 1 becomes 0, 1, 1. The
  // quadrilateral keeps 5 and 900 even though the mesh is compacted.
  Lay({{false, {0, 1, 5, 900}}, {true, {2, 3, 1, 1}}}, {a, b, a, b});
  EXPECT_EQ(Weld(), 2u);
  const std::vector<Poly> polys = Polys();
  EXPECT_EQ(polys[0].corners, (std::array<uint16_t, 4>{0, 1, 5, 900}));
  EXPECT_EQ(polys[1].corners, (std::array<uint16_t, 4>{0, 1, 1, 1}));
  EXPECT_EQ(Positions(), (std::vector<Position>{a, b}));
}

TEST_F(WeldTest, SeededRandomMeshesKeepEveryCornerPositionInOrderWithoutDuplicatesOrUnused) {
  // Few values make duplicates common: with the two zeros equal, x and y have four distinct values
  // each and z has two, so at most 32 positions differ among up to 120 vertices.
  const float values[] = {0.0f, -0.0f, 1.0f, -2.5f, 3.25f};
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    const uint32_t n = 1 + rng() % 120, m = 1 + rng() % 60;
    std::vector<Position> positions;
    for (uint32_t v = 0; v < n; ++v) positions.push_back(P(values[rng() % 5], values[rng() % 5], values[rng() % 3]));
    std::vector<Poly> polys;
    for (uint32_t p = 0; p < m; ++p) {
      // Corners run from 0 to n / 2, which stays below n even for n = 1, so no corner here is out
      // of range.
      Poly poly{rng() % 2 == 0, {}};
      // Corners favour the lower half, so some vertices stay unused.
      for (auto& c : poly.corners) c = uint16_t(rng() % (n / 2 + 1));
      polys.push_back(poly);
    }
    Lay(polys, positions);
    Weld();
    const std::vector<Position> after = Positions();
    const std::vector<Poly> polys_after = Polys();
    // Each corner still stands at the same place.
    std::vector<bool> used(after.size(), false);
    for (uint32_t p = 0; p < m; ++p) {
      // Corner 3 of a triangle is left out, because it neither counts as a use nor has to keep its
      // old position.
      for (int c = 0; c < (polys[p].triangle ? 3 : 4); ++c) {
        const uint16_t v = polys_after[p].corners[c];
        ASSERT_LT(v, after.size());
        // Same rather than ==, since a corner may now name a survivor whose zero has the other
        // sign.
        EXPECT_TRUE(Same(after[v], positions[polys[p].corners[c]])) << "polygon " << p << " corner " << c;
        used[v] = true;
      }
    }
    // No vertex unused, none twice, and the survivors are the first used vertex of each position
    // in input order.
    EXPECT_EQ(std::count(used.begin(), used.end(), false), 0);
    // Builds the expected result independently: walk the input in order, skip unused vertices and
    // keep a position only if no equal one was kept before.
    std::vector<Position> expected;
    std::vector<bool> input_used(n, false);
    for (const Poly& poly : polys) {
      for (int c = 0; c < (poly.triangle ? 3 : 4); ++c) input_used[poly.corners[c]] = true;
    }
    for (uint32_t v = 0; v < n; ++v) {
      if (!input_used[v]) continue;
      if (std::none_of(expected.begin(), expected.end(), [&](const Position& q) { return Same(q, positions[v]); })) {
        expected.push_back(positions[v]);
      }
    }
    // Compares bits, so where 0.0 and -0.0 merge, the sign of the first used vertex has to
    // survive.
    EXPECT_EQ(after, expected);
  }
}


// The weld's position order against the host's lexicographic order of the same floats: an
// unordered (NaN) or equal coordinate defers to the next one, and -0 equals +0.
TEST(PositionOrderTest, MatchesTheHostLexicographicOrderOfTheFloats) {
  // NaN fails both comparisons and so falls through to the next coordinate, just as equal values
  // do.
  const auto host_less = [](const std::array<float, 3>& a, const std::array<float, 3>& b) {
    for (int i = 0; i < 3; ++i) {
      if (a[i] < b[i]) return true;
      if (b[i] < a[i]) return false;
    }
    return false;
  };
  // PositionLess reads guest memory order, so each word is written high byte first: 1.0f, or
  // 0x3F800000, becomes 3F 80 00 00.
  const auto guest_bytes = [](const std::array<float, 3>& p) {
    std::array<uint8_t, 12> bytes;
    for (int i = 0; i < 3; ++i) {
      const uint32_t w = std::bit_cast<uint32_t>(p[i]);
      for (int k = 0; k < 4; ++k) bytes[4 * i + k] = uint8_t(w >> (24 - 8 * k));
    }
    return bytes;
  };
  // Drawing from eight values makes ties, signed zeros and NaN frequent, so the later coordinates
  // often decide the order. The fixed seed makes a failure repeatable.
  const float values[] = {0.0f, -0.0f, 1.0f, -1.0f, 2.5f, NAN, INFINITY, -INFINITY};
  std::mt19937 rng(7);
  for (int n = 0; n < 20000; ++n) {
    std::array<float, 3> a, b;
    for (auto& v : a) v = values[rng() % 8];
    for (auto& v : b) v = values[rng() % 8];
    const auto x = guest_bytes(a), y = guest_bytes(b);
    ASSERT_EQ(PositionLess(x.data(), y.data()), host_less(a, b))
        << a[0] << ' ' << a[1] << ' ' << a[2] << " vs " << b[0] << ' ' << b[1] << ' ' << b[2];
  }
}

}  // namespace
}  // namespace game::shared_store::testing
