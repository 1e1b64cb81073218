/*
 * Runs guest routines against a prepared guest memory and lets tests look at the result from two
 * sides. SetUp must lay the constants and install the recorder before a test calls a builder,
 * since builders read the one and call the other. In the recorder a generated name is bound to a
 * target, and a data call files its bytes under the name bound there. Word, F and the vector
 * helpers read records in guest memory; a name found in such a record then leads FloatAt, WordAt
 * and Indices to the uploaded bytes.
 */
#pragma once
// The store's and builders' tests: OperatorNew on a fake heap, the GL-style buffer calls as a
// recorder that keeps the bytes uploaded into each buffer name, and the game constants laid with
// values that show their use (2π and π, colours whose byte order shows).

#include <bit>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "game/graphics/addresses.h"
#include "game/models/addresses.h"
#include "game/models/model_layout.h"
#include "game/top_level/heap_addresses.h"
#include "guest/containers.h"
#include "rex/guest_access.h"
#include "rex/testing/guest_test.h"

namespace game::models::testing {

class ModelsTest : public rex::testing::GuestTest {
 protected:
  // Colour constants in storage order; a vertex gets each with its bytes reversed.
  static constexpr uint32_t kPacked[6] = {0x01020304, 0x11223344, 0x55667788, 0x99AABBCC, 0xDDEEFF00, 0x13579BDF};
  static constexpr float kFloats[5][4] = {
      {0.1f, 0.2f, 0.3f, 0.4f}, {1.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f},
      {0.5f, 0.6f, 0.7f, 0.8f}};

  struct BufferData {
    uint32_t target, name, size, usage;
    bool with_data;
  };

  void SetUp() override {
    GuestTest::SetUp();
    heap = &UseFakeHeap(top_level::addr::kOperatorNew, top_level::addr::kOperatorDelete, 16u << 20);
    // Six packed colours take the first 24 bytes, and the five float colours take 16 bytes each
    // from 0x40 to 0x90. The routines reach them through pointer cells, which are set to point
    // here.
    constants_ = Alloc(0x200);
    for (uint32_t n = 1; n <= 6; ++n) {
      rex::Store32(base(), constants_ + 4 * (n - 1), kPacked[n - 1]);
      rex::Store32(base(), addr::PackedColorPointer(n), constants_ + 4 * (n - 1));
    }
    for (uint32_t n = 1; n <= 5; ++n) {
      const uint32_t cell = constants_ + 0x40 + 16 * (n - 1);
      for (uint32_t k = 0; k < 4; ++k) rex::StoreF32(base(), cell + 4 * k, kFloats[n - 1][k]);
      rex::Store32(base(), addr::FloatColorPointer(n), cell);
    }
    rex::StoreF32(base(), addr::kFullTurnAngle, float(2.0 * M_PI));
    rex::StoreF32(base(), addr::kHalfTurnAngle, float(M_PI));
    SetWinding(0);
    RecordGl();
    store = Alloc(16);
    guest::GuestMap(ctx, base(), store, kModelStoreNodeSize).Construct();
  }

  void SetWinding(uint32_t mode) { rex::Store32(base(), addr::kWindingMode, mode); }

  // The recorder: names from 1 up, the binding of each target, and the bytes each name received.
  void RecordGl() {
    FakeAt(graphics::addr::kGlGenBuffers).Does([this](PPCContext& c, uint8_t* b) {
      // Counting begins at 1 because 0 stands for no buffer, both in the records and when
      // unbinding.
      for (uint32_t k = 0; k < uint32_t(c.r3); ++k) rex::Store32(b, uint32_t(c.r4) + 4 * k, next_name_++);
      trace.push_back("gen");
    });
    FakeAt(graphics::addr::kGlBindBuffer).Does([this](PPCContext& c, uint8_t*) {
      bound_[uint32_t(c.r3)] = uint32_t(c.r4);
      trace.push_back("bind " + Hex(uint32_t(c.r3)) + " " + std::to_string(uint32_t(c.r4)));
    });
    FakeAt(graphics::addr::kGlBufferData).Does([this](PPCContext& c, uint8_t* b) {
      const uint32_t target = uint32_t(c.r3), size = uint32_t(c.r4), data = uint32_t(c.r5);
      const uint32_t name = bound_[target];
      uploads.push_back({target, name, size, uint32_t(c.r6), data != 0});
      std::vector<uint8_t>& bytes = contents[name];
      // A call replaces all that the name held. One without data leaves zeros of the given size,
      // so a missing second upload would show as zeros.
      bytes.assign(size, 0);
      if (data) rex::CopyFromGuest(b, data, bytes.data(), size);
      trace.push_back("data " + Hex(target) + " " + std::to_string(size) + (data ? " bytes" : " none"));
    });
  }
  static std::string Hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", v);
    return text;
  }

  // Looking an entry up this way also adds a use to it, and files a new entry if the key is
  // absent.
  uint32_t Acquire(uint32_t key) {
    Call(addr::kModelStoreAcquire, {store, key});
    return uint32_t(Result());
  }
  uint32_t Word(uint32_t at) { return rex::Load32(base(), at); }
  float F(uint32_t at) { return rex::LoadF32(base(), at); }
  // The vector at `v`: element count for the element size.
  uint32_t Count(uint32_t v, uint32_t size) { return (Word(v + 4) - Word(v)) / size; }
  uint32_t GroupCount(uint32_t entry) { return Count(entry + model_entry::kGroups, kMeshGroupSize); }
  uint32_t Group(uint32_t entry, uint32_t g) { return Word(entry + model_entry::kGroups) + g * kMeshGroupSize; }
  // A group starts with the begin pointer of its buffer vector, so this is the address of its
  // first record.
  uint32_t BufferOf(uint32_t entry, uint32_t g = 0) { return Word(Group(entry, g)); }

  // Big-endian words of an uploaded buffer.
  float FloatAt(uint32_t name, uint32_t offset) {
    const std::vector<uint8_t>& b = contents.at(name);
    return std::bit_cast<float>(uint32_t(b[offset]) << 24 | uint32_t(b[offset + 1]) << 16 |
                                uint32_t(b[offset + 2]) << 8 | b[offset + 3]);
  }
  uint32_t WordAt(uint32_t name, uint32_t offset) { return std::bit_cast<uint32_t>(FloatAt(name, offset)); }
  // Reads two-byte indices, high byte first, so 01 02 is 258; a record without an index buffer
  // gives an empty list.
  std::vector<uint32_t> Indices(uint32_t buffer) {
    std::vector<uint32_t> out;
    const uint32_t name = Word(buffer + mesh_buffer::kIndexBuffer);
    if (name == 0) return out;
    const std::vector<uint8_t>& b = contents.at(name);
    for (size_t k = 0; k + 1 < b.size(); k += 2) out.push_back(uint32_t(b[k]) << 8 | b[k + 1]);
    return out;
  }

  rex::testing::FakeHeap* heap = nullptr;
  uint32_t store = 0;
  std::vector<std::string> trace;
  std::vector<BufferData> uploads;
  std::map<uint32_t, std::vector<uint8_t>> contents;

 private:
  uint32_t constants_ = 0, next_name_ = 1;
  std::map<uint32_t, uint32_t> bound_;
};

}  // namespace game::models::testing
