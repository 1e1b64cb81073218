// Buffer objects: names, bindings, storage of three kinds, mapping, and the small vertex buffer.

#include <fmt/format.h>

#include "draw_fixture.h"

namespace game::graphics::testing {
namespace {

// The GL buffer targets used below. The target of the filling call decides which field of the
// record gets the storage: kArray the vertex buffer, kElement the index buffer, kUnpack a block of
// heap 2.
constexpr uint32_t kArray = 0x8892, kElement = 0x8893, kPack = 0x88EB, kUnpack = 0x88EC;

// Drives the buffer entry points through guest calls and then reads the results out of the buffer
// manager's records in guest memory. The tests therefore depend on the record layout as well as on
// what the calls return.
class BuffersTest : public DrawLayerTest {
 protected:
  // The base sets up the fake heaps before StartUp runs the layer on them. If StartUp fails, the
  // ASSERT leaves SetUp at once and the test body is not run, so no test sees `names` at 0.
  void SetUp() override {
    DrawLayerTest::SetUp();
    ASSERT_TRUE(StartUp());
    // Room for four 32-bit names, which is the most Gen may be asked for.
    names = Alloc(16);
  }
  // Reads the names back from guest memory, as the call has no other output. The array is reused,
  // so a call that wrote nothing would return the names of the call before; a refused request
  // shows as zeros only because the layer writes them.
  std::vector<uint32_t> Gen(uint32_t n) {
    Call(addr::kGlGenBuffers, {n, names});
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < n; ++i) out.push_back(Word(names + 4 * i));
    return out;
  }
  uint32_t Hint() { return Word(addr::kGlBufferManager + buffer_manager::kSearchHint); }
  // Names count from 1 and records from 0, so name 2 reads record 1. Name 0 has no record and must
  // not be passed.
  uint32_t Field(uint32_t name, uint32_t field) { return Word(BufferRecord(name) + field); }
  // The bytes of a device buffer's data.
  uint8_t* Data(uint32_t buffer) { return At(Word(buffer + guest::kD3DResourceDataOffset)); }
  // `size` bytes 0, 1, 2, ... (mod 251) plus `salt` in guest memory.
  uint32_t Bytes(uint32_t size, uint8_t salt) {
    // Each call takes a new block, so a second call with the same arguments gives an independent
    // copy to compare a buffer with.
    const uint32_t at = Alloc(size);
    for (uint32_t i = 0; i < size; ++i) rex::Store8(base(), at + i, uint8_t(i % 251 + salt));
    return at;
  }
  uint32_t names = 0;
};

TEST_F(BuffersTest, NamesComeFromTheHintOnAndTheSearchNeverWraps) {
  EXPECT_EQ(Gen(3), (std::vector<uint32_t>{1, 2, 3}));
  // The hint is a record index, not a name: names 1 to 3 took records 0 to 2, and the search goes
  // on at record 3.
  EXPECT_EQ(Hint(), 3u);
  EXPECT_EQ(Field(2, buffer_record::kFlags), buffer_record::kAllocated);
  EXPECT_EQ(Gen(1), (std::vector<uint32_t>{4}));

  // Records 0 to 4997 taken, the hint back at 0: the last two names, and the hint stays 0.
  for (uint32_t i = 4; i < 4998; ++i) LayWords(addr::kGlBufferManager + buffer_manager::Record(i), {buffer_record::kAllocated});
  LayWords(addr::kGlBufferManager + buffer_manager::kSearchHint, {0});
  // Of the 5000 records only 4998 and 4999 are still free, which gives names 4999 and 5000.
  EXPECT_EQ(Gen(2), (std::vector<uint32_t>{4999, 5000}));
  EXPECT_EQ(Hint(), 0u);
  // With every record taken the request yields name 0.
  EXPECT_EQ(Gen(1), (std::vector<uint32_t>{0}));
  // From a hint near the end a request the rest cannot meet takes nothing, though records below are free.
  LayWords(addr::kGlBufferManager + buffer_manager::Record(10), {0});
  LayWords(addr::kGlBufferManager + buffer_manager::Record(4998), {0});
  // From 4990 on only record 4998 is free, one short of the two asked for. Record 10 is free too
  // but lies below the hint.
  LayWords(addr::kGlBufferManager + buffer_manager::kSearchHint, {4990});
  // The sevens prove that the zeros read next were written by the failing call and are not left
  // over.
  LayWords(names, {7, 7, 7});
  EXPECT_EQ(Gen(2), (std::vector<uint32_t>{0, 0}));
  EXPECT_EQ(Field(4999, buffer_record::kFlags), 0u) << "released again";
  EXPECT_EQ(Hint(), 0u);
  EXPECT_EQ(Gen(1), (std::vector<uint32_t>{11})) << "the next search starts at record 0";
  // Nothing for n <= 0 or no names.
  LayWords(names, {7});
  Call(addr::kGlGenBuffers, {0, names});
  // The count is signed: 0xFFFFFFFF is -1 and is turned away like 0.
  Call(addr::kGlGenBuffers, {0xFFFFFFFF, names});
  Call(addr::kGlGenBuffers, {1, 0});
  EXPECT_EQ(Word(names), 7u);
}

// The steps build on each other. Name 5001 is past the last record, so the unpack binding keeps 12
// from the step before; 5000 is the highest name accepted. Name 0 unbinds, and a target outside
// the four constants reads back as 0.
TEST_F(BuffersTest, BindingAndTheBoundName) {
  const uint32_t m = addr::kGlBufferManager;
  struct Step {
    uint32_t target, name, expected_name;
  } steps[] = {{kUnpack, 12, 12}, {kUnpack, 5001, 12}, {kPack, 5000, 5000}, {kArray, 1, 1},
               {kElement, 9, 9},  {kUnpack, 0, 0},     {0x8894, 3, 0}};
  for (const Step& s : steps) {
    Call(addr::kGlBindBuffer, {s.target, s.name});
    Call(addr::kGlBoundBufferName, {m, s.target});
    EXPECT_EQ(Result(), s.expected_name) << fmt::format("{:#x} {}", s.target, s.name);
  }
  Call(addr::kGlBoundBufferRecord, {m, kPack});
  EXPECT_EQ(Result(), BufferRecord(5000)) << "bound although never generated";
}

TEST_F(BuffersTest, StorageIsKeptWhileLargeEnoughAndReplacedWhenNot) {
  const uint32_t name = Gen(1)[0];
  Call(addr::kGlBindBuffer, {kArray, name});
  // The two numbers are the first argument to trace and how many: "CreateVB" shows arguments 0 to
  // 2, "Invalidate" only argument 2, the size.
  Spy({{guest::kD3DResourceAllocA, "CreateVB", 0, 3},
       {guest::kD3DResource_Release, "Release"},
       {guest::kD3DDevice_InvalidateGpuCache, "Invalidate", 2, 1}});
  Call(addr::kGlBufferData, {kArray, 256, Bytes(256, 1), 0x88E4});
  const uint32_t first = Field(name, buffer_record::kVertexBuffer);
  EXPECT_EQ(std::memcmp(Data(first), At(Bytes(256, 1)), 256), 0);
  // 128 bytes fit the 256 already there, so the buffer and its recorded storage size both stay.
  Call(addr::kGlBufferData, {kArray, 128, Bytes(128, 9), 0});
  EXPECT_EQ(Field(name, buffer_record::kVertexBuffer), first);
  EXPECT_EQ(Field(name, buffer_record::kStorageSize), 256u);
  EXPECT_EQ(std::memcmp(Data(first), At(Bytes(128, 9)), 128), 0);
  // Byte 128 still has the first fill's value 129; the second pattern would have put 137 there.
  EXPECT_EQ(Data(first)[128], uint8_t(128 + 1)) << "only 128 bytes at offset 0";
  // Larger than the storage and without data: the buffer is replaced, and as nothing is copied the
  // trace ends without a third "Invalidate".
  Call(addr::kGlBufferData, {kArray, 512, 0, 0});
  EXPECT_NE(Field(name, buffer_record::kVertexBuffer), 0u);
  EXPECT_EQ(Field(name, buffer_record::kStorageSize), 512u);
  EXPECT_EQ(Field(name, buffer_record::kFlags), buffer_record::kAllocated | buffer_record::kStorage);
  // The order matters: the old buffer is released before its successor is created.
  EXPECT_EQ(trace, (std::vector<std::string>{"CreateVB(256,8,0)", "Invalidate(256)", "Invalidate(128)", "Release",
                                             "CreateVB(512,8,0)"}));
}

TEST_F(BuffersTest, IndexAndPixelStorage) {
  const std::vector<uint32_t> n = Gen(2);
  // Installs the heap fake again to get a reference whose calls can be counted and read.
  auto& heap_alloc = FakeAt(top_level::addr::kHeapAlloc).Does([this](PPCContext& c, uint8_t*) { c.r3 = Alloc(uint32_t(c.r4)); });
  Call(addr::kGlBindBuffer, {kElement, n[0]});
  Call(addr::kGlBufferData, {kElement, 64, Bytes(64, 3), 0});
  const uint32_t ib = Field(n[0], buffer_record::kIndexBuffer);
  ASSERT_NE(ib, 0u);
  EXPECT_EQ(Word(ib + guest::kD3DResourceKindOffset), guest::kD3DKindIndexBuffer);
  EXPECT_EQ(Word(ib + guest::kD3DResourceFormatOffset), 1u);
  EXPECT_EQ(std::memcmp(Data(ib), At(Bytes(64, 3)), 64), 0);

  Call(addr::kGlBindBuffer, {kUnpack, n[1]});
  Call(addr::kGlBufferData, {kUnpack, 48, Bytes(48, 5), 0});
  // One call after two fills: the index buffer did not come from this heap entry, only the pixel
  // storage did.
  ASSERT_EQ(heap_alloc.count(), 1u);
  EXPECT_EQ(heap_alloc.calls()[0].r3, 2u);
  EXPECT_EQ(heap_alloc.calls()[0].r4, 48u);
  EXPECT_EQ(rex::LoadString(base(), uint32_t(heap_alloc.calls()[0].r5)), "GlPixelBuffer");
  EXPECT_EQ(heap_alloc.calls()[0].r6, 0u);
  const uint32_t block = Field(n[1], buffer_record::kHeapBlock);
  EXPECT_EQ(std::memcmp(At(block), At(Bytes(48, 5)), 48), 0);
  // Pixel storage is plain memory, so mapping returns the block's own address.
  Call(addr::kGlMapBuffer, {kUnpack, 0x88B9});
  EXPECT_EQ(Result(), block);
  // Pixel storage that grows: the old block goes back to heap 2.
  auto& heap_free = FakeAt(top_level::addr::kHeapFree);
  Call(addr::kGlUnmapBuffer, {kUnpack});
  Call(addr::kGlBufferData, {kUnpack, 96, 0, 0});
  ASSERT_EQ(heap_free.count(), 1u);
  EXPECT_EQ(heap_free.Args()[0], std::make_pair(2u, block));
}

// A second map returns 0 and a second unmap returns 0; after a proper unmap the buffer can be
// mapped again at the same address.
TEST_F(BuffersTest, MapAndUnmapToggleOnce) {
  const uint32_t name = Gen(1)[0];
  Call(addr::kGlBindBuffer, {kArray, name});
  Call(addr::kGlBufferData, {kArray, 32, 0, 0});
  const uint32_t vb = Field(name, buffer_record::kVertexBuffer);
  struct Step {
    uint32_t entry, expected;
  } steps[] = {{addr::kGlMapBuffer, Word(vb + guest::kD3DResourceDataOffset)}, {addr::kGlMapBuffer, 0},
               {addr::kGlUnmapBuffer, 1}, {addr::kGlUnmapBuffer, 0}, {addr::kGlMapBuffer, Word(vb + guest::kD3DResourceDataOffset)}};
  for (const Step& s : steps) {
    Call(s.entry, {kArray, 0});
    EXPECT_EQ(Result(), s.expected);
  }
  EXPECT_EQ(Field(name, buffer_record::kFlags) & buffer_record::kMapped, buffer_record::kMapped);
  // Two maps succeeded and one unmap did, which leaves 2 - 1 = 1. A refused map that still took a
  // lock would show up here.
  EXPECT_EQ(Word(vb + guest::kD3DResourceLockCountOffset), 1u) << "one lock left open by the last map";
  Call(addr::kGlBindBuffer, {kArray, 0});
  Call(addr::kGlMapBuffer, {kArray, 0});
  EXPECT_EQ(Result(), 0u) << "nothing bound";
}

TEST_F(BuffersTest, StorageOfAnotherKindIsNeverLockedOrWritten) {
  // Filled through GL_ARRAY_BUFFER, then reached through GL_ELEMENT_ARRAY_BUFFER: no index buffer.
  const uint32_t name = Gen(1)[0];
  Call(addr::kGlBindBuffer, {kArray, name});
  Call(addr::kGlBufferData, {kArray, 64, 0, 0});
  // Both targets now name the same record, which holds a vertex buffer and no index buffer.
  Call(addr::kGlBindBuffer, {kElement, name});
  // Installed after the fill, so the trace holds only locks taken by the mismatched or
  // out-of-range calls.
  Spy({{guest::kD3DResourceClearB, "LockIB", 0, 1}, {guest::kD3DResourceClearA, "LockVB", 0, 1}});
  Call(addr::kGlMapBuffer, {kElement, 0});
  EXPECT_EQ(Result(), 0u);
  Call(addr::kGlBufferData, {kElement, 32, Bytes(32, 1), 0});  // the 64-byte storage stays; nothing to write into
  Call(addr::kGlBufferSubDataImpl, {addr::kGlBufferManager, kElement, 0, 32, Bytes(32, 1)});
  // Here the kind matches and only the range is wrong: 48 + 32 = 80 bytes against 64.
  Call(addr::kGlBufferSubDataImpl, {addr::kGlBufferManager, kArray, 48, 32, Bytes(32, 1)});  // past the storage
  EXPECT_TRUE(trace.empty());
  // The refused map must not leave the mapped flag behind, since the array target shares this
  // record.
  EXPECT_EQ(Field(name, buffer_record::kFlags) & buffer_record::kMapped, 0u);
}

// StartUp has already made this buffer. Its 192 bytes are 12 vertices of four floats, and all four
// floats of a vertex hold its index: floats 0 to 3 are 0, floats 44 to 47 are 11.
TEST_F(BuffersTest, TheSmallVertexBufferHoldsTwelveConstantVertices) {
  const uint32_t vb = Word(addr::kGlVertexArrayState + vertex_array_state::kSmallVertexBuffer);
  ASSERT_NE(vb, 0u);
  EXPECT_EQ(Word(vb + guest::kD3DResourceWidthOffset), 192u);
  EXPECT_EQ(Word(vb + guest::kD3DResourceUsageOffset), 0u);
  const uint32_t data = Word(vb + guest::kD3DResourceDataOffset);
  for (uint32_t i = 0; i < 48; ++i) EXPECT_EQ(rex::LoadF32(base(), data + 4 * i), float(i / 4)) << i;
  EXPECT_EQ(Word(vb + guest::kD3DResourceLockCountOffset), 0u) << "unlocked";
}

}  // namespace
}  // namespace game::graphics::testing
