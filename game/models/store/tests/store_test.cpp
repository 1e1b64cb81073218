// The model store and the buffer routines: acquire and use counts, the resizes' new elements, the
// store's clearing against the heap, and the GL-style call sequences of the fill routines.
#include "models_fixture.h"

namespace game::models::testing {
namespace {

using StoreTest = ModelsTest;

TEST_F(StoreTest, AcquireFilesOneEntryPerKeyAndCountsEveryUse) {
  const uint32_t entry = Acquire(0x21000004);
  ASSERT_NE(entry, 0u);
  EXPECT_EQ(Word(entry + model_entry::kUseCount), 1u);
  EXPECT_EQ(Word(entry + model_entry::kKey), 0x21000004u);
  EXPECT_EQ(GroupCount(entry), 0u);
  EXPECT_EQ(Count(entry + model_entry::kMaterials, material::kSize), 0u);

  // Growing the groups between the two acquires shows that the second one returns the entry
  // untouched rather than setting it up again.
  Call(addr::kMeshGroupVecResize, {entry + model_entry::kGroups, 2});
  EXPECT_EQ(Acquire(0x21000004), entry);
  EXPECT_EQ(Word(entry + model_entry::kUseCount), 2u);
  EXPECT_EQ(GroupCount(entry), 2u);  // left as it was

  // Keys are ordered as unsigned numbers: a key with the top bit set is another entry.
  const uint32_t high = Acquire(0x80000000);
  EXPECT_NE(high, entry);
  EXPECT_EQ(guest::GuestMap(ctx, base(), store, kModelStoreNodeSize).size(), 2u);
}

TEST_F(StoreTest, ResizesGiveZeroRecordsAndDefaultMaterials) {
  const uint32_t entry = Acquire(0x21000000);
  Call(addr::kMaterialVecResize, {entry + model_entry::kMaterials, 3});
  const uint32_t materials = Word(entry + model_entry::kMaterials);
  for (uint32_t m = 0; m < 3; ++m) {
    const uint32_t at = materials + m * material::kSize;
    for (uint32_t k = 0; k < 4; ++k) {
      // A new material takes its diffuse from float colour 5 and the other three colours from
      // float colour 1.
      EXPECT_EQ(F(at + material::kDiffuse + 4 * k), kFloats[4][k]);
      EXPECT_EQ(F(at + material::kAmbient + 4 * k), kFloats[0][k]);
      EXPECT_EQ(F(at + material::kSpecular + 4 * k), kFloats[0][k]);
      EXPECT_EQ(F(at + material::kEmission + 4 * k), kFloats[0][k]);
    }
    EXPECT_EQ(F(at + material::kShininess), 0.0f);
  }

  Call(addr::kMeshGroupVecResize, {entry + model_entry::kGroups, 1});
  Call(addr::kMeshBufferVecResize, {Group(entry, 0), 2});
  for (uint32_t k = 0; k < 2 * mesh_buffer::kSize; k += 4) EXPECT_EQ(Word(BufferOf(entry) + k), 0u) << k;

  // Shrinking the groups frees the dropped group's record storage.
  const size_t live = heap->live_blocks().size();
  Call(addr::kMeshGroupVecResize, {entry + model_entry::kGroups, 0});
  // Just one block goes, the dropped group's records; the group vector's own storage stays
  // although the vector is now empty.
  EXPECT_EQ(heap->live_blocks().size(), live - 1);

}

TEST_F(StoreTest, ClearingFreesEveryEntryButNoGlBuffer) {
  const size_t live = heap->live_blocks().size();
  // The three models cover an indexed entry, one without indices, and one with materials and six
  // groups.
  Call(addr::kModelBuildSolidSphere, {store, kModelKeyBase + 0, 32});
  Call(addr::kModelBuildCircle, {store, kModelKeyBase + 8, 32});
  Call(addr::kModelBuildFromTables, {store, kModelKeyBase + 4});
  // Without this, the equality after the clear would also hold if nothing had been built.
  ASSERT_GT(heap->live_blocks().size(), live);
  const size_t gl_calls = trace.size();

  Call(addr::kModelStoreClear, {store});
  EXPECT_EQ(heap->live_blocks().size(), live);
  EXPECT_EQ(trace.size(), gl_calls);  // no GL call: the names stay allocated in the layer
  guest::GuestMap map(ctx, base(), store, kModelStoreNodeSize);
  EXPECT_EQ(map.size(), 0u);
  EXPECT_EQ(map.Begin(), map.End());
}

TEST_F(StoreTest, FillRoutinesSizeThenUploadTheVertexBuffer) {
  const uint32_t record = Alloc(mesh_buffer::kSize), vertices = Alloc(64), indices = Alloc(8);
  rex::Store32(base(), record + mesh_buffer::kFaceWord, 0x405);
  rex::Store32(base(), record + mesh_buffer::kMaterial, 0x1234);
  Call(addr::kMeshBufferFillPosNormalIndexed, {record, 2, vertices, 5, 3, indices});
  // The vertex buffer is first given its size of 2 * 24 = 48 bytes without data and then filled by
  // a second call of the same size. The index buffer is sent in one call, 3 * 2 = 6 bytes. Every
  // bind is followed by a bind to 0 on the same target.
  EXPECT_EQ(trace, (std::vector<std::string>{"gen", "bind 0x8892 1", "data 0x8892 48 none", "bind 0x8892 0",
                                             "bind 0x8892 1", "data 0x8892 48 bytes", "bind 0x8892 0", "gen",
                                             "bind 0x8893 2", "data 0x8893 6 bytes", "bind 0x8893 0"}));
  for (const BufferData& u : uploads) EXPECT_EQ(u.usage, 0x88E4u);
  // Of the four 2s, three are the vertex counts and one is the name of the index buffer, which is
  // generated after the vertex buffer's 1. The face word and material set beforehand come through
  // unchanged.
  const std::vector<uint32_t> want = {1, 3, 24, 2, 2, 2, 0x1403, 2, 3, 5, 0x405, 0x1234, 0};
  for (uint32_t k = 0; k < 13; ++k) EXPECT_EQ(Word(record + 4 * k), want[k]) << "word " << k;

  // The colour routines leave the index fields alone; zero vertices still make a buffer name.
  struct Case {
    uint32_t routine, format, stride;
  };
  // The strides are 12 bytes of position and 4 of colour, or 28 with 12 bytes of normal as well.
  for (const Case& c : {Case{addr::kMeshBufferFillPosColor, 0x101, 16}, Case{addr::kMeshBufferFillPosNormalColor, 0x103, 28}}) {
    const uint32_t r = Alloc(mesh_buffer::kSize);
    rex::Store32(base(), r + mesh_buffer::kIndexBuffer, 77);
    Call(c.routine, {r, 0, vertices, 1});
    EXPECT_NE(Word(r + mesh_buffer::kVertexBuffer), 0u);
    EXPECT_EQ(Word(r + mesh_buffer::kVertexFormat), c.format);
    EXPECT_EQ(Word(r + mesh_buffer::kStride), c.stride);
    EXPECT_EQ(Word(r + mesh_buffer::kDrawCount), 0u);
    EXPECT_EQ(Word(r + mesh_buffer::kIndexBuffer), 77u);
    EXPECT_EQ(Word(r + mesh_buffer::kIndexType), 0u);
  }
}

TEST_F(StoreTest, IndexUploadRecordsTypeBySizeAndNothingWithoutData) {
  struct Case {
    uint32_t count, size;
    bool data;
    uint32_t name, type, stored, bytes;
  };
  // The bytes sent are count * size. Of the sizes tried only 2 gives 0x1403; 4 and 1 both give
  // 0x1405. The call without data still records the type but takes no name, so the next case gets
  // name 1.
  const Case cases[] = {{5, 2, false, 0, 0x1403, 0, 0}, {5, 2, true, 1, 0x1403, 5, 10},
                        {5, 4, true, 2, 0x1405, 5, 20}, {3, 1, true, 3, 0x1405, 3, 3}};
  const uint32_t data = Alloc(32);
  for (const Case& c : cases) {
    const uint32_t record = Alloc(mesh_buffer::kSize);
    // Filling the record with 0xEE first means that a 0 read back was written by the call, not
    // left from the allocation.
    rex::FillGuest(base(), record, 0xEE, mesh_buffer::kSize);
    uploads.clear();
    Call(addr::kMeshBufferUploadIndices, {record, c.count, c.data ? data : 0, c.size});
    EXPECT_EQ(Word(record + mesh_buffer::kIndexBuffer), c.name);
    EXPECT_EQ(Word(record + mesh_buffer::kIndexType), c.type);
    EXPECT_EQ(Word(record + mesh_buffer::kIndexCount), c.stored);
    ASSERT_EQ(uploads.size(), c.data ? 1u : 0u);
    if (c.data) { EXPECT_EQ(uploads[0].size, c.bytes); }
  }
}

}  // namespace
}  // namespace game::models::testing
