#pragma once
// The loader's test fixture: the shared buffer, a model table laid from little-endian bytes that
// python3's struct packs, and a converter stand-in whose output per table index is chosen by the
// test (elements it appends while the work mesh has room, positions all distinct unless asked).

#include <array>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "game/resources/addresses.h"
#include "game/support/testing/oracle.h"
#include "rex/testing/gate.h"
#include "shared_store_fixture.h"

namespace game::shared_store::testing {

struct Entry {
  uint32_t w0, w1, w2, w3, w4 = 0;
};

// What the converter stand-in makes of model `id`: quadrilaterals with 4 positions of their own
// each (when `shared` is set, every polygon's 4 stand at the same 4 places, so the weld keeps 4),
// and normals and coordinates.
struct Output {
  uint32_t polygons = 0, normals = 0, coords = 0;
  bool shared = false;
};

// The converter stand-in: id and extra word, then as many elements as the arrays have room for;
// it passes the gate, when one is set, after each model.
class FakeConverter {
 public:
  void Set(uint32_t id, Output out) {
    std::lock_guard lock(mutex_);
    outputs_[id] = out;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    outputs_.clear();
  }
  void set_gate(rex::testing::Gate* gate) { gate_ = gate; }

  void Convert(PPCContext& c, uint8_t* b) {
    const uint32_t mesh = uint32_t(c.r3), model = uint32_t(c.r4), id = uint32_t(c.r5);
    rex::Store32(b, mesh + converted_mesh::kId, id);
    rex::Store32(b, mesh + converted_mesh::kExtra, rex::Load32(b, model + 12));
    Output out;
    {
      std::lock_guard lock(mutex_);
      if (auto it = outputs_.find(id); it != outputs_.end()) out = it->second;
    }
    const uint32_t polys = Append(b, mesh + converted_mesh::kPolygons, out.polygons);
    const uint32_t pos = Append(b, mesh + converted_mesh::kPositions, 4 * out.polygons);
    Append(b, mesh + converted_mesh::kNormals, out.normals);
    Append(b, mesh + converted_mesh::kTexCoords, out.coords);
    const uint32_t poly_data = rex::Load32(b, mesh + converted_mesh::kPolygons + 8);
    const uint32_t pos_data = rex::Load32(b, mesh + converted_mesh::kPositions + 8);
    for (uint32_t p = 0; p < polys; ++p) {
      const uint32_t a = poly_data + 32 * p;
      rex::FillGuest(b, a, 0, 32);
      for (uint32_t k = 0; k < 4; ++k) rex::Store16(b, a + polygon_record::kCorners + 2 * k, uint16_t(4 * p + k));
    }
    for (uint32_t v = 0; v < pos; ++v) {
      rex::StoreF32(b, pos_data + 12 * v, float(id));
      rex::StoreF32(b, pos_data + 12 * v + 4, float(out.shared ? v % 4 : v));
      rex::StoreF32(b, pos_data + 12 * v + 8, 0.5f);
    }
    if (gate_) gate_->Pass();
  }

 private:
  static uint32_t Append(uint8_t* b, uint32_t array, uint32_t want) {
    const uint32_t capacity = rex::Load32(b, array + 4);
    const uint32_t n = want < capacity ? want : capacity;
    rex::Store32(b, array, n);
    return n;
  }

  std::mutex mutex_;
  std::map<uint32_t, Output> outputs_;
  rex::testing::Gate* gate_ = nullptr;
};

// Packs the entries with python3's struct as five little-endian words each.
inline std::string PackTable(const std::vector<Entry>& entries) {
  std::ostringstream lines;
  for (const Entry& e : entries) lines << e.w0 << ' ' << e.w1 << ' ' << e.w2 << ' ' << e.w3 << ' ' << e.w4 << '\n';
  const auto packed = support::testing::RunPython(
      "import struct, sys\n"
      "out = b''.join(struct.pack('<5I', *map(int, l.split())) for l in sys.stdin if l.strip())\n"
      "sys.stdout.buffer.write(out)\n",
      lines.str());
  EXPECT_TRUE(packed.ok);
  EXPECT_EQ(packed.out.size(), entries.size() * 20);
  return packed.out;
}

class LoaderTest : public SharedStoreTest {
 protected:
  void SetUp() override {
    SharedStoreTest::SetUp();
    CreateBuffer();
    table_fake_ = &FakeAt(resources::addr::kLoaderTablePointer).Does([this](PPCContext& c, uint8_t*) { c.r3 = table_; });
    count_fake_ = &FakeAt(resources::addr::kLoaderTableEntryCount).Does([this](PPCContext& c, uint8_t*) { c.r3 = count_; });
    heap_free_ = &FakeAt(top_level::addr::kHeapFree);
    convert_ = &FakeAt(addr::kModelConvert).Does([this](PPCContext& c, uint8_t* b) { converter_.Convert(c, b); });
  }

  // Lays the entries as python3's struct packs them.
  void LayTable(const std::vector<Entry>& entries) {
    const std::string packed = PackTable(entries);
    table_ = Alloc(uint32_t(packed.size()) + 16);
    rex::CopyToGuest(base(), table_, packed.data(), packed.size());
    count_ = uint32_t(entries.size());
  }

  void SetOutput(uint32_t id, Output out) { converter_.Set(id, out); }

  struct CachedRecord {
    std::array<uint32_t, 3> key;
    uint32_t extra, id, extra_word;
    std::array<uint32_t, 4> count, capacity, data;
  };
  std::vector<CachedRecord> Cache() const {
    std::vector<CachedRecord> out;
    const uint32_t first = rex::Load32(base(), buffer_ + buffer::kModelCache);
    const uint32_t last = rex::Load32(base(), buffer_ + buffer::kModelCache + 4);
    for (uint32_t r = first; r < last; r += model_record::kSize) {
      CachedRecord c{};
      for (uint32_t k = 0; k < 3; ++k) c.key[k] = rex::Load32(base(), r + 4 * k);
      c.extra = rex::Load32(base(), r + model_record::kExtra);
      const uint32_t m = r + model_record::kMesh;
      c.id = rex::Load32(base(), m);
      c.extra_word = rex::Load32(base(), m + 4);
      for (uint32_t i = 0; i < 4; ++i) {
        c.count[i] = rex::Load32(base(), m + 8 + 12 * i);
        c.capacity[i] = rex::Load32(base(), m + 12 + 12 * i);
        c.data[i] = rex::Load32(base(), m + 16 + 12 * i);
      }
      out.push_back(c);
    }
    return out;
  }

  // Whether a logged line holds the text.
  bool LoggedPart(std::string_view text) {
    for (const std::string& t : LogTexts()) {
      if (t.find(text) != std::string::npos) return true;
    }
    return false;
  }

  uint32_t Block(uint32_t i) const { return rex::Load32(base(), buffer_ + buffer::kWorkMeshBlocks + 4 * i); }
  uint32_t WorkWord(uint32_t array_index, uint32_t word) const {
    return rex::Load32(base(), buffer_ + buffer::kWorkMesh + converted_mesh::kPolygons + 12 * array_index + 4 * word);
  }

  uint32_t table_ = 0, count_ = 0;
  FakeConverter converter_;
  rex::testing::Fake* table_fake_ = nullptr;
  rex::testing::Fake* count_fake_ = nullptr;
  rex::testing::Fake* heap_free_ = nullptr;
  rex::testing::Fake* convert_ = nullptr;
};

}  // namespace game::shared_store::testing
