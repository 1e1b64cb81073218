/*
 * Builds the guest memory a frame test needs and turns what the code under test submits back into
 * host structs. Mesh lays out a MeshData and returns its guest address; the fake behind the
 * polygon-submit slot appends to submitted_ in call order, and Word, Float and Uses read the rest.
 * SetUp has to create the buffer first, because the level table is written into it and the submit
 * fake finds the vertices through it.
 */
#pragma once
// The emulated 3-D frame's fixture: the shared buffer, a scene object whose slots record what they
// receive (each submitted polygon with its four vertices as they stood during the call), its counted
// handle as the model set shares it, and converted meshes laid from plain records.

#include <array>
#include <string>
#include <vector>

#include "game/models/addresses.h"
#include "game/shared_store/frame_layout.h"
#include "shared_store_fixture.h"

namespace game::shared_store::testing {

// Equality is exact per component; -0 equals 0 and NaN equals nothing.
struct Vec3f {
  float x, y, z;
  bool operator==(const Vec3f&) const = default;
};

// Members stand in the order of the nine 4-byte words of a buffer vertex, offsets 0 to 32, because
// VertexAt fills them by position.
struct Vertex {
  Vec3f p;
  uint32_t colour;
  float depth;
  float u, v, zero, palette;
};

// Host copy of the 12-byte submitted record, four halfwords and the texture word, plus the key,
// which arrives separately in r5.
struct Submitted {
  uint16_t flags0, flags1, flags2, first;
  uint32_t texture;
  uint16_t key;
  std::array<Vertex, 4> vertices;
};

// One polygon record of a converted mesh.
struct Poly {
  uint16_t flags0 = 0x8000, flags1 = 0, flags2 = 0;
  std::array<uint16_t, 4> corners{0, 1, 2, 3};
  uint16_t normal = 0, coord = 0;
  std::array<uint16_t, 4> word{};
  uint32_t cache = 0;
};

struct MeshData {
  uint32_t id = 0;
  std::vector<Poly> polys;
  std::vector<Vec3f> positions, faces;
  std::vector<std::array<float, 2>> uvs;
};

// Scene slots and the handle's functions stand at our window's spare end.
constexpr uint32_t kSceneFakes = addr::kWindow + 0x1F00;
constexpr uint32_t kBlockDispose = addr::kWindow + 0x1F80, kBlockDestroy = addr::kWindow + 0x1F84;

class FrameTest : public SharedStoreTest {
 protected:
  void SetUp() override {
    SharedStoreTest::SetUp();
    CreateBuffer();
    scene_ = Alloc(440);
    const uint32_t vtable = Alloc(64);
    rex::Store32(base(), scene_, vtable);
    for (uint32_t slot = 0; slot < 16; ++slot) {
      rex::Store32(base(), vtable + 4 * slot, kSceneFakes + 4 * slot);
      scene_slots_[slot] = &FakeAt(kSceneFakes + 4 * slot);
    }
    scene_slots_[scene_slot::kPolygonSubmit]->Does([this](PPCContext& c, uint8_t* b) {
      const uint32_t r = uint32_t(c.r4);
      Submitted s{rex::Load16(b, r), rex::Load16(b, r + 2), rex::Load16(b, r + 4), rex::Load16(b, r + 6),
                  rex::Load32(b, r + 8), uint16_t(c.r5), {}};
      // The storage pointer is read at each call, so the vertices are found even if the store's
      // data has moved since SetUp; first = 8 copies vertices 8 to 11.
      const uint32_t data = rex::Load32(b, buffer_ + buffer::kVertexStore);
      for (uint32_t k = 0; k < 4; ++k) s.vertices[k] = VertexAt(data + dl_vertex::kSize * (s.first + k));
      submitted_.push_back(s);
    });
    FakeAt(kBlockDispose);
    FakeAt(kBlockDestroy);
    block_ = Alloc(ref_block::kSize);
    LayWords(block_, {1, 1, scene_, kBlockDestroy, kBlockDispose});
    // Sharing writes the scene and block addresses through r3 and adds one use to the block's
    // first word, so Uses goes from 1 to 2 until something gives the use back.
    FakeAt(models::addr::kModelSetShareHandle).Does([this](PPCContext& c, uint8_t* b) {
      rex::Store32(b, uint32_t(c.r3), scene_);
      rex::Store32(b, uint32_t(c.r3) + 4, block_);
      rex::Store32(b, block_, rex::Load32(b, block_) + 1);
    });
    LevelTable();
  }

  Vertex VertexAt(uint32_t v) const {
    const uint8_t* b = base();
    return {{rex::LoadF32(b, v), rex::LoadF32(b, v + 4), rex::LoadF32(b, v + 8)},
            rex::Load32(b, v + 12), rex::LoadF32(b, v + 16), rex::LoadF32(b, v + 20), rex::LoadF32(b, v + 24),
            rex::LoadF32(b, v + 28), rex::LoadF32(b, v + 32)};
  }

  // The level table of the buffer's colour block: channel c of a 5-bit value x at level l is
  // 0x40 c + 2 x + (l & 1), so every lookup tells its channel, value and level parity apart.
  void LevelTable() {
    // Channels lie 0x800 = 32 * 64 bytes apart, so the three tables are contiguous. Channel 1,
    // value 5, level 3 gives 0x40 + 10 + 1 = 0x4B at offset 0x943; the largest entry, 0xBF, still
    // fits a byte.
    for (uint32_t c = 0; c < 3; ++c)
      for (uint32_t x = 0; x < 32; ++x)
        for (uint32_t l = 0; l < 64; ++l)
          rex::Store8(base(), buffer_ + buffer::kLevelTable + 0x800 * c + 64 * x + l, uint8_t(0x40 * c + 2 * x + (l & 1)));
  }

  uint32_t Mesh(const MeshData& m) {
    using namespace converted_mesh;
    const uint32_t mesh = Alloc(kSize);
    rex::Store32(base(), mesh + kId, m.id);
    // Capacity equals count, so a laid array has no spare room. An empty one still gets 16 bytes
    // and with them a data address.
    const auto array = [&](uint32_t field, uint32_t count, uint32_t size) {
      const uint32_t data = Alloc(std::max<uint32_t>(count * size, 16));
      LayWords(mesh + field, {count, count, data});
      return data;
    };
    const uint32_t polys = array(kPolygons, uint32_t(m.polys.size()), kPolygonSize);
    for (size_t i = 0; i < m.polys.size(); ++i) {
      const Poly& p = m.polys[i];
      const uint32_t r = polys + kPolygonSize * uint32_t(i);
      rex::Store16(base(), r, p.flags0);
      rex::Store16(base(), r + 2, p.flags1);
      rex::Store16(base(), r + 4, p.flags2);
      for (uint32_t k = 0; k < 4; ++k) rex::Store16(base(), r + 6 + 2 * k, p.corners[k]);
      rex::Store16(base(), r + 14, p.normal);
      rex::Store16(base(), r + 16, p.coord);
      for (uint32_t k = 0; k < 4; ++k) rex::Store16(base(), r + 18 + 2 * k, p.word[k]);
      // The cache word sits at 28 to stay aligned; bytes 26 and 27 of the record are not written
      // here.
      rex::Store32(base(), r + 28, p.cache);
    }
    const auto vecs = [&](uint32_t field, const std::vector<Vec3f>& v) {
      const uint32_t data = array(field, uint32_t(v.size()), 12);
      for (size_t i = 0; i < v.size(); ++i) {
        rex::StoreF32(base(), data + 12 * uint32_t(i), v[i].x);
        rex::StoreF32(base(), data + 12 * uint32_t(i) + 4, v[i].y);
        rex::StoreF32(base(), data + 12 * uint32_t(i) + 8, v[i].z);
      }
    };
    vecs(kPositions, m.positions);
    vecs(kNormals, m.faces);
    const uint32_t uvs = array(kTexCoords, uint32_t(m.uvs.size()), 8);
    for (size_t i = 0; i < m.uvs.size(); ++i) {
      rex::StoreF32(base(), uvs + 8 * uint32_t(i), m.uvs[i][0]);
      rex::StoreF32(base(), uvs + 8 * uint32_t(i) + 4, m.uvs[i][1]);
    }
    return mesh;
  }

  uint32_t Word(uint32_t offset) const { return rex::Load32(base(), buffer_ + offset); }
  void SetWord(uint32_t offset, uint32_t v) { rex::Store32(base(), buffer_ + offset, v); }
  float Float(uint32_t offset) const { return rex::LoadF32(base(), buffer_ + offset); }
  void SetFloat(uint32_t offset, float v) { rex::StoreF32(base(), buffer_ + offset, v); }
  // Signed, so one release too many from 0 shows as -1 rather than a huge count.
  int32_t Uses() const { return int32_t(rex::Load32(base(), block_)); }

  uint32_t scene_ = 0, block_ = 0;
  std::array<rex::testing::Fake*, 16> scene_slots_{};
  std::vector<Submitted> submitted_;
};

}  // namespace game::shared_store::testing
