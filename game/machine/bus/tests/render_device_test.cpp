// The render device: the command list in the shared memory, the texture memory's texel levels and
// halves, the lookup table, the parameter and attribute areas, the reset and the frame hand-over.
#include <string>

#include "game/models/addresses.h"
#include "game/shared_store/addresses.h"
#include "game/text_draw/addresses.h"
#include "machine_test_support.h"

namespace game::machine::testing {
namespace {

constexpr uint32_t R = addr::kRenderDeviceState;
constexpr uint32_t kShared = addr::kMachineSharedMemory;

class RenderDeviceTest : public MachineTest {
 protected:
  void ListWrite(uint32_t address, uint32_t value) {
    LayWords(scratch_ + 0x100, {value});
    Call(addr::kRenderListWrite, {address, scratch_ + 0x100});
  }
  uint32_t Word(uint32_t offset) { return rex::Load32(base(), R + offset); }
  uint8_t Byte(uint32_t offset) { return rex::Load8(base(), R + offset); }
  void Clear(uint32_t offset) { rex::Store8(base(), R + offset, 0); }
};

TEST_F(RenderDeviceTest, ListWordsGoIntoTheSharedMemoryUntilItIsFull) {
  ListWrite(0x801008, 0x12345679);
  EXPECT_EQ(Word(render::kListStart), 0x45678u);
  EXPECT_EQ(Word(render::kListWritePointer), 0x45678u);
  ListWrite(0x803008, 0xFFFFFFFF);
  EXPECT_EQ(Word(render::kListEnd), 0x7FFFCu);
  ListWrite(0x802008, 0x100);
  EXPECT_EQ(Word(render::kListWritePointer), 0x45678u);
  // A pointer past the shared memory takes nothing.
  ListWrite(0x804000, 0xAAAAAAAA);
  EXPECT_EQ(Word(render::kListWritePointer), 0x45678u);

  // Register writes: address bits 12-14 and 4-11 in bits 20-22 and 23-30, and the value's bit 31
  // and low 20 bits when its bit 31 is set; data words as they are unless list data is disabled.
  ListWrite(0x801008, 0x100);
  const struct {
    uint32_t address, value, word;
  } cases[] = {
      {0x800010, 0x80012345, 0x80812345}, {0x800010, 0x00012345, 0x00800000}, {0x807FF0, 0xFFFFFFFF, 0xFFFFFFFF},
      {0x803000, 0x7FFFFFFF, 0x00300000}, {0x80F00C, 0x12345678, 0x12345678},  {0x87FFFC, 0x00000001, 0x00000001},
  };
  uint32_t pointer = 0x100;
  for (const auto& c : cases) {
    ListWrite(c.address, c.value);
    EXPECT_EQ(rex::Load32(base(), kShared + pointer), c.word) << std::hex << c.address;
    pointer += 4;
  }
  EXPECT_EQ(Word(render::kListWritePointer), pointer);
  rex::Store32(base(), addr::kRenderRegisterWords, 0x80000000);
  ListWrite(0x804000, 0x5555);
  ListWrite(0x800020, 0x5555);  // register writes do not look at the disable bit
  EXPECT_EQ(rex::Load32(base(), kShared + pointer), 0x01000000u);
  EXPECT_EQ(Word(render::kListWritePointer), pointer + 4);

  // The last word of the shared memory is stored; the next is dropped and the pointer stays.
  rex::Store32(base(), addr::kRenderRegisterWords, 0);
  ListWrite(0x801008, 0x1FFFC);
  ListWrite(0x804000, 0xABCDEF01);
  ListWrite(0x804000, 0x22222222);
  EXPECT_EQ(rex::Load32(base(), kShared + 0x1FFFC), 0xABCDEF01u);
  EXPECT_EQ(Word(render::kListWritePointer), 0x20000u);
  EXPECT_EQ(Word(render::kListStart), 0x1FFFCu);

  for (const auto& [address, expected] : {std::pair{0x801008u, 0x1FFFCu}, {0x802008u, 0x20000u}, {0x803008u, 0x7FFFCu}}) {
    Call(addr::kRenderListRead, {scratch_, address});
    EXPECT_EQ(rex::Load32(base(), scratch_), expected);
  }
  LayWords(scratch_, {0x5A5A5A5A});
  Call(addr::kRenderListRead, {scratch_, 0x804000});
  EXPECT_EQ(rex::Load32(base(), scratch_), 0x5A5A5A5Au);
}

// Texel halfword 0x12AB at row r, column x: column x takes 0xA1, column x + 1 takes 0xB2, in the
// half (page XOR level) AND 1.
TEST_F(RenderDeviceTest, TexelsGoToTheHalfTheirLevelChooses) {
  const struct {
    uint32_t page, row, x, level;
  } cases[] = {
      {0, 0, 0, 0},     {0, 767, 1020, 0}, {1, 767, 2, 0},    {0, 768, 0, 1},     {0, 896, 512, 2},
      {1, 896, 512, 2}, {0, 1023, 1016, 8}, {0, 1023, 1020, 9}, {1, 1023, 1022, 9}, {0, 1020, 1020, 7},
  };
  const uint32_t memory = R + render::kTextureMemory;
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.page << " " << c.row << " " << c.x);
    Fill(memory, 0, 0x200000);
    Clear(render::kTextureDirty);
    const uint32_t address = (c.page ? 0x12600000 : 0x12200000) + 2 * (1024 * c.row + c.x);
    BusWrite(address, {0x12, 0xAB});
    const uint32_t at = memory + ((c.page ^ c.level) & 1) * 0x100000 + 1024 * c.x + c.row;
    EXPECT_EQ(rex::Load8(base(), at), 0xA1);
    EXPECT_EQ(rex::Load8(base(), at + 1024), 0xB2);
    EXPECT_EQ(Byte(render::kTextureDirty), 1);
    rex::Store8(base(), at, 0);
    rex::Store8(base(), at + 1024, 0);
    EXPECT_EQ(Read(memory, 0x200000), Bytes(0x200000, 0));
  }
}

TEST_F(RenderDeviceTest, TextureAndTableWritesByWidth) {
  const uint32_t memory = R + render::kTextureMemory;
  // Bit 1 set: a 2-byte write does nothing and marks nothing.
  BusWrite(0x12200002, {0x12, 0xAB});
  EXPECT_EQ(Byte(render::kTextureDirty), 0);
  EXPECT_EQ(rex::Load8(base(), memory + 1024), 0);
  // A 4-byte write passes its low halfword; a 16-byte write the low halfword of each word, at
  // halfword indices n, n + 2, n + 4, n + 6 (columns 8, 10, 12, 14 of row 0).
  BusWrite(0x12200004, {0xFF, 0xFF, 0x12, 0xAB});
  EXPECT_EQ(rex::Load8(base(), memory + 2 * 1024), 0xA1);
  BusWrite(0x12200010, {0, 0, 0x10, 0x20, 0, 0, 0x30, 0x40, 0, 0, 0x50, 0x60, 0, 0, 0x70, 0x80});
  for (uint32_t k = 0; k < 4; ++k) {
    EXPECT_EQ(rex::Load8(base(), memory + (8 + 2 * k) * 1024), uint8_t(0x20 * (k + 1) | (0x10 * (2 * k + 1)) >> 4));
  }
  // Addresses between and after the pages are ignored.
  Clear(render::kTextureDirty);
  for (uint32_t a : {0x10000000u, 0x12400000u, 0x125FFFFCu, 0x12C00000u, 0x1FFFFFF0u}) {
    BusWrite(a, {1, 2, 3, 4});
    BusWrite(a, Bytes(16, 9));
  }
  EXPECT_EQ(Byte(render::kTextureDirty), 0);
  EXPECT_EQ(Byte(render::kTableDirty), 0);

  // The lookup table: byte (A - base) >> 2 takes the written value's low byte.
  BusWrite(0x12800000 + 4 * 300, {0x12, 0x34});
  BusWrite(0x12800000 + 4 * 0x7FFF, {0x12, 0x34, 0x56, 0x78});
  EXPECT_EQ(Byte(render::kLookupTable + 300), 0x34);
  EXPECT_EQ(Byte(render::kLookupTable + 0x7FFF), 0x78);
  EXPECT_EQ(Byte(render::kTableDirty), 1);
  const Bytes after_table = Read(R + render::kLookupTable + 0x8000, 16);
  Clear(render::kTableDirty);
  BusWrite(0x12800000 + 4 * 0x8000, {0x12, 0x34, 0x56, 0x78});
  BusWrite(0x12800000, Bytes(16, 0x77));
  EXPECT_EQ(Byte(render::kTableDirty), 0);
  EXPECT_EQ(Byte(render::kLookupTable), 0);
  EXPECT_EQ(Read(R + render::kLookupTable + 0x8000, 16), after_table);
}

TEST_F(RenderDeviceTest, TheParameterAndAttributeAreas) {
  // Parameters: halfwords unchanged from (A - base) AND NOT 1; a 1-byte write only marks.
  BusWrite(0x1802003, {1, 2, 3, 4});
  EXPECT_EQ(Read(R + render::kParamArea + 2, 4), (Bytes{1, 2, 3, 4}));
  EXPECT_EQ(BusRead(4, 0x1802002), (Bytes{1, 2, 3, 4}));
  EXPECT_EQ(Byte(render::kAttributeDirty), 1);
  Clear(render::kAttributeDirty);
  BusWrite(0x1802002, {9});
  EXPECT_EQ(Read(R + render::kParamArea + 2, 2), (Bytes{1, 2}));
  EXPECT_EQ(Byte(render::kAttributeDirty), 1);

  // Attributes: area by address, row (A - area) >> 9, column (A >> 1) & 63; a write stores the low
  // byte of each source halfword, a 1-byte write the byte written.
  const uint32_t area0 = R + render::kAttributeArea0, area1 = area0 + 0x800, area2 = area1 + 0x800;
  BusWrite(0x1810000, {0x11, 0x22, 0x33, 0x44});
  EXPECT_EQ(Read(area0, 2), (Bytes{0x22, 0x44}));
  Put(scratch_, {0x42, 0x99});
  Call(addr::kBusWrite8, {0x181440A, scratch_});
  BusWrite(0x181440C, {0x43});  // the buffer's next byte is still 0x99
  EXPECT_EQ(Read(area1 + 2 * 64 + 5, 2), (Bytes{0x42, 0x43}));
  BusWrite(0x181A07E, {0xAB, 0xCD, 0xEF, 0x01});
  EXPECT_EQ(Read(area2 + 16 * 64 + 63, 2), (Bytes{0xCD, 0x01}));
  // Reads: the stored byte then 0 for each byte; a 1-byte read the byte alone.
  EXPECT_EQ(BusRead(4, 0x1810000), (Bytes{0x22, 0, 0x44, 0}));
  EXPECT_EQ(BusRead(1, 0x1810002, 0x5A), Bytes{0x44});
  // Address bit 8 set: nothing stored, the areas still marked.
  Clear(render::kAttributeDirty);
  BusWrite(0x1810100, {0x11, 0x77});
  EXPECT_EQ(Read(area0, 1), Bytes{0x22});
  EXPECT_EQ(Byte(render::kAttributeDirty), 1);

  // The last four bytes of area 0 take a 16-byte write's first four; area 1 keeps its bytes.
  const Bytes area1_before = Read(area1, 8);
  BusWrite(0x1810000 + 31 * 512 + 2 * 60, {0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8});
  EXPECT_EQ(Read(area0 + 0x7FC, 4), (Bytes{1, 2, 3, 4}));
  EXPECT_EQ(Read(area1, 8), area1_before);
  EXPECT_EQ(BusRead(16, 0x1810000 + 31 * 512 + 2 * 60),
            (Bytes{1, 0, 2, 0, 3, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(RenderDeviceTest, TheResetMarksTheTableAndTheFirstHandOverPassesIt) {
  Fill(R + render::kLookupTable, 0xEE, render::kLookupTableSize);
  rex::Store8(base(), R + render::kTextureDirty, 1);
  rex::Store8(base(), addr::kRenderStatusByte, 7);
  auto& buffer = FakeAt(shared_store::addr::kSharedBufferCreate);
  Call(addr::kRenderDeviceSetup);
  EXPECT_EQ(buffer.count(), 1u);
  EXPECT_EQ(Word(render::kListEnd), 0xFFFFFFFFu);
  EXPECT_EQ(rex::Load8(base(), addr::kRenderStatusByte), 0);
  EXPECT_EQ(Byte(render::kTextureDirty), 0);
  EXPECT_EQ(Byte(render::kAttributeDirty), 0);
  EXPECT_EQ(Byte(render::kTableDirty), 1);
  EXPECT_EQ(Read(R + render::kLookupTable, 241 * 128), Bytes(241 * 128, 0xEE));
  for (uint32_t row = 241; row < 256; ++row) {
    const Bytes ramp = Read(R + render::kLookupTable + 128 * row, 128);
    for (uint32_t i = 0; i < 128; ++i) ASSERT_EQ(ramp[i], i) << row;
  }

  auto& frame = FakeAt(shared_store::addr::kDisplayListFrame);
  Call(addr::kRenderFramePublish);
  ASSERT_EQ(frame.count(), 1u);
  EXPECT_EQ(frame.calls()[0].r7, 1u);
}

TEST_F(RenderDeviceTest, TheFrameHandOverPassesTheDeviceAndTakesBackTwoWords) {
  auto& copy_in = FakeAt(shared_store::addr::kWorkerBufferCopyIn);
  Bytes record_at_submit;
  auto& frame = FakeAt(shared_store::addr::kDisplayListFrame).Does([&](PPCContext& ctx, uint8_t* b) {
    record_at_submit = Read(uint32_t(ctx.r3), 12);
    rex::Store32(b, uint32_t(ctx.r3) + 12, 0x11112222);
    rex::Store32(b, uint32_t(ctx.r3) + 16, 0x33334444);
  });
  rex::Store32(base(), R + render::kListEnd, 0x1234);
  rex::Store32(base(), addr::kRenderRegisterWords + 4, 0xFEED0C0C);
  rex::Store8(base(), R + render::kTextureDirty, 1);
  rex::Store8(base(), R + render::kAttributeDirty, 1);
  rex::Store8(base(), R + render::kTableDirty, 0);
  Call(addr::kRenderFramePublish);

  ASSERT_EQ(copy_in.count(), 1u);
  EXPECT_EQ(copy_in.calls()[0].r3, R + render::kTextureMemory);
  EXPECT_EQ(Byte(render::kTextureDirty), 0);
  ASSERT_EQ(frame.count(), 1u);
  const auto& c = frame.calls()[0];
  EXPECT_EQ(std::vector<uint64_t>({c.r3, c.r4, c.r5, c.r6, c.r7, c.r8, c.r9}),
            std::vector<uint64_t>({addr::kRenderFrameRecord, R + render::kParamArea, R + render::kLookupTable, 1, 0,
                                   kShared, 0xFEED0C0C}));
  EXPECT_EQ(record_at_submit, (Bytes{0, 0, 0x12, 0x34, 0x82, 0xE2, 0x8E, 0x40, 0xFE, 0xED, 0x0C, 0x0C}));
  EXPECT_EQ(Byte(render::kAttributeDirty), 0);
  EXPECT_EQ(rex::Load32(base(), addr::kRenderRegisterWords + 8), 0x11112222u);
  EXPECT_EQ(rex::Load32(base(), addr::kRenderRegisterWords + 12), 0x33334444u);

  // Nothing changed since: no texture copy.
  Call(addr::kDeviceMemoryPublishIfDirty);
  EXPECT_EQ(copy_in.count(), 1u);
}

TEST_F(RenderDeviceTest, TheDrawStepHoldsTheSceneObjectForTheFrame) {
  std::vector<std::string> order;
  const uint32_t object = Alloc(16), vtable = Alloc(16);
  constexpr uint32_t kSceneSlot1 = 0x8FFF0010;
  LayWords(object, {vtable});
  LayWords(vtable, {0, kSceneSlot1});
  rex::StoreF32(base(), addr::kModelSetFloatA, 1.5f);
  rex::StoreF32(base(), addr::kModelSetFloatB, -2.25f);
  uint32_t held_block = 0x40000010;
  FakeAt(models::addr::kModelSetShareHandle).Does([&](PPCContext& ctx, uint8_t* b) {
    order.push_back("share");
    rex::Store32(b, uint32_t(ctx.r3), held_block ? object : 0);
    rex::Store32(b, uint32_t(ctx.r3) + 4, held_block);
  });
  auto& scene = FakeAt(kSceneSlot1).Does([&](PPCContext&, uint8_t*) { order.push_back("scene"); });
  FakeAt(shared_store::addr::kLayerFrameUpdate).Does([&](PPCContext&, uint8_t*) { order.push_back("display"); });
  FakeAt(text_draw::addr::kModeSpritesFollow);  // the mode sprites follow the display: not this test's concern
  FakeAt(shared_store::addr::kLayerBind).Does([&](PPCContext&, uint8_t*) { order.push_back("step"); });
  FakeAt(shared_store::addr::kDisplayListFrame).Does([&](PPCContext&, uint8_t*) { order.push_back("submit"); });
  auto& release = FakeAt(shared_store::addr::kRefHandleRelease).Does([&](PPCContext&, uint8_t*) { order.push_back("release"); });

  const uint64_t stack = ctx.r1;
  Call(addr::kMachineDrawFrame);
  EXPECT_EQ(order, (std::vector<std::string>{"share", "scene", "display", "step", "submit", "release"}));
  ASSERT_EQ(scene.count(), 1u);
  EXPECT_EQ(scene.calls()[0].r3, object);
  EXPECT_EQ(scene.calls()[0].f1, 1.5);
  EXPECT_EQ(scene.calls()[0].f2, -2.25);
  EXPECT_EQ(release.Args()[0].first, 0x40000010u);
  EXPECT_EQ(ctx.r1, stack);

  // An empty handle: no scene call and nothing to release.
  held_block = 0;
  order.clear();
  Call(addr::kMachineDrawFrame);
  EXPECT_EQ(order, (std::vector<std::string>{"share", "display", "step", "submit"}));
}

}  // namespace
}  // namespace game::machine::testing
