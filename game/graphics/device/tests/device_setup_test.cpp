// Device creation and the layer's start-up on the platform's stand-in device, through the hooks.

#include <array>
#include <cmath>

#include "game/graphics/testing/device_fixture.h"
#include "game/assets/addresses.h"
#include "game/graphics/render_state_layout.h"
#include "game/graphics/texture_layout.h"
#include "game/services/addresses.h"
#include "game/shell/addresses.h"

namespace game::graphics::testing {
namespace {

using SetupTest = DeviceTest;

// Pins the order of start-up as one list. Only the routines named in the spy table are traced, so
// a new call to some other routine goes unnoticed until it is added there.
TEST_F(SetupTest, StartUpRunsItsCallsInOrderAndPresentsOneFrame) {
  // The spies go in before StartUp, unlike in tests that look at later calls. The numbers give the
  // first recorded argument, counted from 0, and how many: CreateDevice with 1, 1 records its
  // second argument, which tells the main device (1) from the second one (2).
  Spy({{guest::kXGetVideoMode, "VideoMode"},
       {guest::kD3DDeviceInitialization, "CreateDevice", 1, 1},
       {guest::kD3DDevice_SetRenderState_PresentInterval, "PresentInterval", 1, 1},
       {guest::kD3DDeviceRenderStateB, "StateB", 1, 1},
       {guest::kD3DDevice_SetRenderState_HalfPixelOffset, "HalfPixelOffset", 1, 1},
       {guest::kShaderCompilerGateFlag, "GateFlag", 0, 1},
       {addr::kBlockPoolInit, "BlockPoolInit"},
       {addr::kGlInitialize, "GlInitialize"},
       {guest::kD3DDevice_CreateSurface, "CreateSurface", 0, 3},
       {guest::kD3DDevice_CreateTexture, "CreateTexture", 0, 8},
       {guest::kD3DBootBind, "SetRenderTarget", 1, 1},
       {guest::kD3DDevice_SetDepthStencilSurface, "SetDepthStencil", 1, 1},
       {addr::kGlScissor, "GlScissor", 0, 4},
       {guest::kD3DResourceAllocA, "CreateVB", 0, 3},
       {guest::kD3DResourceClearA, "LockVB", 1, 3},
       {guest::kD3DResourceUnlockA, "UnlockVB"},
       {guest::kCreateVertexDeclaration, "CreateDecl"},
       {guest::kD3DResourceAllocB, "CreateIB", 0, 4},
       {guest::kD3DResourceClearB, "LockIB", 1, 3},
       {guest::kD3DResourceUnlockB, "UnlockIB"},
       {addr::kGlMatrixStacksInit, "MatrixStacksInit"},
       {addr::kGlRenderStateDefaults, "RenderStateDefaults"},
       {assets::addr::kEmptyDebugMessage, "Empty"},
       {addr::kGlArrayStateDefaults, "ArrayStateDefaults"},
       {addr::kGlSmallVertexBufferInit, "SmallVertexBufferInit"},
       {addr::kGlBootShadersInit, "BootShadersInit"},
       {addr::kGlScratchBlockInit, "ScratchBlockInit"},
       {guest::kD3DPlatformAllocate, "PlatformAllocate", 0, 2},
       {addr::kGlDeviceTableInit, "DeviceTableInit"},
       {guest::kD3DDeviceBackbuffer, "VblankCallback", 1, 1},
       {guest::kD3DDeviceSceneSetup, "Clear", 1, 4},
       {guest::kD3DDevice_ClearF, "ClearF", 1, 1},
       {guest::kD3DDevice_Resolve, "Resolve", 1, 1},
       {guest::kD3DDevice_ResolveEx, "ResolveEx", 1, 1},
       {addr::kDeviceStateBitsSet, "BitsSet"},
       {addr::kDeviceStateBitsClear, "BitsClear"},
       {guest::kD3DDevice_SetShaderGPRAllocation, "GPR", 1, 3},
       {guest::kD3DDevice_Swap, "Swap"}});
  ASSERT_TRUE(StartUp());
  // Collapsed() folds a run of equal entries into one with a count: "CreateDecl x18" is the two
  // rows of nine declarations, and the "x2" after CreateTexture the two front textures. The swap
  // sits between setting the state bits with GPR(0,0,0) and restoring them with GPR(0,48,80) and
  // BitsClear, so the device is back in the layer's hands when start-up returns.
  const std::vector<std::string> expected = {
      "VideoMode", "CreateDevice(1)", "CreateDevice(2)", "PresentInterval(1)", "StateB(0)", "HalfPixelOffset(1)",
      "GateFlag(1)", "BlockPoolInit", "GlInitialize", "CreateSurface(1920,1080,0x18280186)",
      "CreateTexture(1920,1080,1,1,0,0x28280106,0,3) x2", "SetRenderTarget(0)", "SetDepthStencil(0)",
      "GlScissor(0,0,4095,4095)",
      "CreateVB(0x80000,0,0)", "LockVB(0,0,4096)", "UnlockVB", "CreateVB(0x80000,0,0)", "LockVB(0,0,4096)", "UnlockVB",
      "CreateVB(0x80000,0,0)", "LockVB(0,0,4096)", "UnlockVB", "CreateDecl x18",
      "CreateIB(0x28000,0,1,0)", "LockIB(0,0,4096)", "UnlockIB", "CreateIB(0x28000,0,1,0)", "LockIB(0,0,4096)",
      "UnlockIB", "CreateIB(0x28000,0,1,0)", "LockIB(0,0,4096)", "UnlockIB",
      "MatrixStacksInit", "RenderStateDefaults", "Empty", "ArrayStateDefaults", "SmallVertexBufferInit",
      "CreateVB(192,0,0)", "LockVB(0,0,4096)", "UnlockVB", "BootShadersInit", "ScratchBlockInit", "PlatformAllocate(0x40000,0)", "DeviceTableInit", "BitsClear",
      fmt::format("VblankCallback(0x{:X})", addr::kGlFrameTimingCallback), "Clear(0,0,1,0)", "ClearF(1)",
      "Resolve(0)", "ResolveEx(0)", "BitsSet", "GPR(0,0,0)", "Swap", "GPR(0,48,80)", "BitsClear"};
  EXPECT_EQ(Collapsed(), expected);

  EXPECT_EQ(BlockWord(device_block::kFrontIndex), 0u);
  EXPECT_EQ(BlockWord(device_block::kRingIndex), 0u);
  EXPECT_EQ(BlockByte(device_block::kPresentSync), 1);
  EXPECT_EQ(DeviceWord(guest::kD3DSwapsSubmittedOffset), 1u);
  EXPECT_EQ(DeviceWord(guest::kD3DDeviceVblankCallbackOffset), addr::kGlFrameTimingCallback);
  EXPECT_NE(BlockWord(device_block::kSecondDevice), 0u);
  // The second device must be an object of its own, not another pointer to the main one.
  EXPECT_NE(BlockWord(device_block::kSecondDevice), Device());
  // The device table: 32 groups of 15 objects of kind 9, counts 1, 1, 2, ..., 14.
  for (uint32_t g = 0; g < device_table::kGroups; g += 31) {
    // The outer step of 31 visits just groups 0 and 31, the first and the last. The largest index
    // is 31 * 15 + 14 = 479, the last of 480 cells, so a table that stops short is caught.
    for (uint32_t j = 0; j < device_table::kPerGroup; ++j) {
      const uint32_t object = rex::Load32(base(), addr::kGlDeviceTable + 4 * (g * device_table::kPerGroup + j));
      ASSERT_NE(object, 0u);
      // These objects keep their kind in the width field and their count in the height field.
      EXPECT_EQ(rex::Load32(base(), object + guest::kD3DResourceWidthOffset), 9u);
      EXPECT_EQ(rex::Load32(base(), object + guest::kD3DResourceHeightOffset), j == 0 ? 1u : j);
    }
  }
  EXPECT_NE(rex::Load32(base(), addr::kGlReleaseQueue + release_queue::kStartupBlock), 0u);
}

TEST_F(SetupTest, PresentationParametersAreThe124BytesOfTheTable) {
  ASSERT_TRUE(StartUp());
  // Zeroed, so the words not laid below are required to be 0 in the table as well.
  std::array<uint8_t, 124> expected{};
  // The comparison is byte by byte against guest memory, which is big-endian, hence the byte order
  // of the store.
  auto word = [&](uint32_t offset, uint32_t value) { rex::StoreBE32(&expected[offset], value); };
  word(0, 1920);
  word(4, 1080);
  // This word and the one at 64 are the same values that start-up passes to CreateSurface and
  // CreateTexture.
  word(8, 0x18280186);
  word(24, 1);
  word(40, 0x2DA00196);
  word(48, 60);
  word(56, 1);
  word(60, 1);
  word(64, 0x28280106);
  std::array<uint8_t, 124> laid{};
  rex::CopyFromGuest(base(), addr::kGlDeviceBlock + device_block::kPresentParams, laid.data(), laid.size());
  EXPECT_EQ(laid, expected);
  EXPECT_EQ(DeviceWord(guest::kD3DDeviceBackBufferWidthOffset), 1920u) << "the device was made from them";
}

// The smaller 1280x720 back buffer is chosen when the mode is interlaced and has few lines: 480
// and 576 interlaced get it, while 480 progressive and 720 interlaced do not. The cases place the
// limit above 576 and at or below 720 lines.
TEST_F(SetupTest, VideoModesChooseTheBackBuffer) {
  struct Case {
    uint32_t height, interlaced, width_out, height_out;
  } cases[] = {{480, 1, 1280, 720}, {576, 1, 1280, 720}, {480, 0, 1920, 1080},
               {720, 1, 1920, 1080}, {1080, 1, 1920, 1080}, {1080, 0, 1920, 1080}};
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} lines, interlaced {}", c.height, c.interlaced));
    // Stands in for the platform's query and fills in the two fields that differ between cases. It
    // is laid again for each case, before the StartUp that reads it.
    FakeAt(guest::kXGetVideoMode).Does([&](PPCContext& ctx, uint8_t* b) {
      rex::Store32(b, uint32_t(ctx.r3) + guest::kVideoModeHeight, c.height);
      rex::Store32(b, uint32_t(ctx.r3) + guest::kVideoModeInterlaced, c.interlaced);
    });
    ASSERT_TRUE(StartUp());
    EXPECT_EQ(BlockWord(device_block::kPresentParams + guest::kPresentParamsWidth), c.width_out);
    EXPECT_EQ(BlockWord(device_block::kPresentParams + guest::kPresentParamsHeight), c.height_out);
    // The chosen size must reach the objects made from the parameters, not just the table: the
    // width is checked on the surface and the height on the second front texture.
    const uint32_t surface = BlockWord(device_block::kBackBufferSurface);
    EXPECT_EQ(rex::Load32(base(), surface + guest::kD3DResourceWidthOffset), c.width_out);
    EXPECT_EQ(rex::Load32(base(), BlockWord(device_block::kFrontTextures + 4) + guest::kD3DResourceHeightOffset), c.height_out);
  }
}

TEST_F(SetupTest, DeclarationTableHoldsTwoRowsOfNine) {
  ASSERT_TRUE(StartUp());
  for (uint32_t row = 0; row < 2; ++row) {
    for (uint32_t column = 0; column < device_block::kDeclarationColumns; ++column) {
      SCOPED_TRACE(fmt::format("row {} column {}", row, column));
      // Rows follow one another in the table, nine pointers each, so row 1 column 2 is entry 11.
      const uint32_t decl = BlockWord(device_block::kDeclarations + 4 * (row * device_block::kDeclarationColumns + column));
      ASSERT_NE(decl, 0u);
      // The height field of a declaration holds its element count, without the end marker: four
      // fixed elements plus one for each step of the column.
      ASSERT_EQ(rex::Load32(base(), decl + guest::kD3DResourceHeightOffset), 4 + column) << "elements";
      const uint32_t e = rex::Load32(base(), decl + guest::kD3DResourceDataOffset);
      // {stream, type, usage, usage index} of each element, then the end marker.
      std::vector<std::array<uint32_t, 4>> expected = {{0, 0x2A23B9, 0, 0}, {2, 0x2A23B9, 3, 0},
                                                       {3, row == 0 ? 0x1A23A6u : 0x1A2086u, 10, 0},
                                                       {6, 0x2A23B9, 6, 0}};
      // Column 2 adds streams 8 and 9 with usage indices 0 and 1, giving six elements before the
      // end marker. The row changes nothing but the type of the element on stream 3.
      for (uint32_t k = 0; k < column; ++k) expected.push_back({8 + k, 0x2C23A5, 5, k});
      expected.push_back({0xFF, 0xFFFFFFFF, 0, 0});
      for (uint32_t i = 0; i < expected.size(); ++i) {
        const uint32_t at = e + i * guest::kVertexElementSize;
        // The fields have different widths, so each is loaded at its own size before being widened
        // for the comparison.
        const std::array<uint32_t, 4> got = {rex::Load16(base(), at + guest::kVertexElementStream),
                                             rex::Load32(base(), at + guest::kVertexElementType),
                                             rex::Load8(base(), at + guest::kVertexElementUsage),
                                             rex::Load8(base(), at + guest::kVertexElementUsageIndex)};
        EXPECT_EQ(got, expected[i]) << "element " << i;
        // Offsets are 0 throughout because no two elements share a stream. The end marker goes
        // through the same two checks.
        EXPECT_EQ(rex::Load16(base(), at + guest::kVertexElementOffset), 0u);
        EXPECT_EQ(rex::Load8(base(), at + guest::kVertexElementMethod), 0u);
      }
    }
  }
}

TEST_F(SetupTest, RingsStartEmptyOverTheirBuffers) {
  ASSERT_TRUE(StartUp());
  struct Rings {
    // The first two members are offsets into the device block; bytes is the size of one ring's
    // buffer, not of all the rings of the kind.
    uint32_t rings, capacity_field, bytes, kind;
  } kinds[] = {{device_block::kVertexRings, device_block::kVertexRingCapacity, 0x80000, guest::kD3DKindVertexBuffer},
               {device_block::kIndexRings, device_block::kIndexRingCapacity, 0x28000, guest::kD3DKindIndexBuffer}};
  for (const Rings& k : kinds) {
    // One capacity word serves all rings of a kind and must equal their buffers' size, since
    // transient allocations are refused against it.
    EXPECT_EQ(BlockWord(k.capacity_field), k.bytes);
    for (uint32_t i = 0; i < device_block::kRingCount; ++i) {
      // An offset within the block, so the ring's fields are read with BlockWord; the buffer found
      // there is a guest address and is read with Load32.
      const uint32_t r = k.rings + i * transient_ring::kSize;
      const uint32_t buffer = BlockWord(r + transient_ring::kBuffer);
      EXPECT_EQ(rex::Load32(base(), buffer + guest::kD3DResourceKindOffset), k.kind);
      EXPECT_EQ(rex::Load32(base(), buffer + guest::kD3DResourceWidthOffset), k.bytes);
      // The ring works directly on the buffer's data, with current equal to base and nothing used.
      // Allocation depends on these agreeing.
      EXPECT_EQ(BlockWord(r + transient_ring::kBase), rex::Load32(base(), buffer + guest::kD3DResourceDataOffset));
      EXPECT_EQ(BlockWord(r + transient_ring::kCurrent), BlockWord(r + transient_ring::kBase));
      EXPECT_EQ(BlockWord(r + transient_ring::kUsed), 0u);
    }
  }
}

TEST_F(SetupTest, BlockPoolDescribesOneUnitOfKindZero) {
  ASSERT_TRUE(StartUp());
  const uint32_t desc = rex::Load32(base(), addr::kGlBlockPool + block_pool::kDescriptor);
  // live_blocks() maps an address to its size. This has to be an ASSERT, because at() below throws
  // for an address that is not there.
  ASSERT_TRUE(heap->live_blocks().count(desc)) << "from the layer's allocator";
  EXPECT_EQ(heap->live_blocks().at(desc), block_pool::kDescSize);
  std::array<uint32_t, 10> words{};
  for (uint32_t i = 0; i < words.size(); ++i) words[i] = rex::Load32(base(), desc + 4 * i);
  EXPECT_EQ(words, (std::array<uint32_t, 10>{0, 0, 0, 0, 0, 0, 1, 0xFFFFFFFF, 0, 3}));
}

TEST_F(SetupTest, FailedCreationStopsAndLeavesALayerWhoseCallsDoNothing) {
  // Taken before the fake replaces the routine, so that the fake can pass on the creations that
  // are meant to succeed.
  const rex::runtime::GuestFunction create = dispatcher().LookupReplaced(guest::kD3DDeviceInitialization);
  // Static because the fake captures by value: a local would be frozen at 0, while a static is not
  // captured and follows the loop. The 0 matches neither device.
  static int failing = 0;
  FakeBodyAt(guest::kD3DDeviceInitialization).Does([=](PPCContext& c, uint8_t* b) {
    if (int(c.r4) == failing) {
      c.r3 = guest::kD3DErrInvalidCall;
    } else {
      create(c, b);
    }
  });
  Spy({{addr::kGlInitialize, "GlInitialize"}, {guest::kD3DDeviceSceneSetup, "Clear"}, {guest::kD3DDevice_Swap, "Swap"}});
  // The first pass fails at once; the second lets the main device be made and fails on the other.
  // In both, start-up must stop before GlInitialize, which otherwise follows the creations, so the
  // trace stays empty.
  for (failing = 1; failing <= 2; ++failing) {
    SCOPED_TRACE(failing == 1 ? "main device" : "second device");
    EXPECT_FALSE(StartUp());
    EXPECT_TRUE(trace.empty());
  }
  // The layer without a device: clears, presents, switches and suspend mode do nothing on a device.
  rex::FillGuest(base(), addr::kGlDeviceBlock + device_block::kActiveDevice, 0, 8);
  // The second pass did make a main device, so the active-device word is zeroed by hand above to
  // give a layer that has none. Clearing the log leaves only the messages of the calls below to be
  // counted.
  ClearLog();
  // 0x4500 is GL's colour, depth and stencil bits together, so no part of a clear gets through.
  Call(addr::kGlClear, {0x4500});
  Call(addr::kGlSwapBuffers);
  Call(addr::kGlEnable, {0x0B71});
  Call(addr::kGlEnterSuspendMode);
  Call(addr::kPresentFrame);
  EXPECT_TRUE(trace.empty());
  // Suspend mode must not even be recorded as on, as there would be no device to hand back on
  // leaving it.
  EXPECT_EQ(BlockByte(device_block::kSuspendFlag), 0);
  size_t lines = 0;
  // Compares whole lines, so a change to the message's wording has to be made here too. Five calls
  // run without a device, yet the message may appear once.
  for (const std::string& line : LogTexts()) {
    lines += line == "GL-style layer: called without a device (its set-up failed or never ran); the call does "
                     "nothing on the device";
  }
  EXPECT_EQ(lines, 1u) << "logged once";
}

TEST_F(SetupTest, StaticInitClearsTheFloatBlocksAndTheHandles) {
  // Fills the record with ones first, so that a word reading 0 afterwards was written by the
  // static initialisation.
  for (uint32_t a = addr::kGlRenderState; a < addr::kGlRenderState + render_state::kSize; a += 4) {
    rex::Store32(base(), a, 0xFFFFFFFF);
  }
  // One entry from within the attribute stack serves as the sample for its copies of the render
  // state.
  const uint32_t entry5 = addr::kGlAttribStack + 5 * attrib_stack::kEntrySize + attrib_stack::kEntryCopy;
  rex::FillGuest(base(), entry5, 0xFF, render_state::kCopiedBytes);
  auto& clear = FakeAt(shell::addr::kIdHandleClear);
  Call(addr::kGlStaticInit, {addr::kGlStaticData});
  // The record and the stack's copy share a layout, so the same count of cleared words is expected
  // in both; a larger count would mean that fields other than floats were wiped.
  for (uint32_t record : {uint32_t(addr::kGlRenderState), entry5}) {
    uint32_t zero_words = 0;
    for (uint32_t a = record; a < record + render_state::kCopiedBytes; a += 4) zero_words += rex::Load32(base(), a) == 0;
    EXPECT_EQ(zero_words, 276u) << "exactly the floats";
  }
  // The last float of interest in the eighth light shows that the clearing reaches the end of the
  // light array. All ones is a NaN as a float, so this cannot pass unless the word was written.
  EXPECT_EQ(rex::LoadF32(base(), addr::kGlRenderState + render_state::kLights + 7 * render_state::kLightSize + 96), 0.0f)
      << "the last light's cutoff cosine";
  EXPECT_EQ(rex::Load8(base(), addr::kGlRenderState + render_state::kLights), 0xFF) << "the enable byte is no float";
  // One handle for each texture record, then the two front textures of the device block.
  ASSERT_EQ(clear.count(), texture_manager::kRecordCount + 2);
  // Call 1 belonging to record 1 shows that the records are taken in order from 0; the last call
  // is the second front texture.
  EXPECT_EQ(uint32_t(clear.calls()[1].r3),
            addr::kGlTextureManager + texture_manager::Record(1) + texture_record::kMainTexture);
  EXPECT_EQ(uint32_t(clear.calls().back().r3), addr::kGlDeviceBlock + device_block::kFrontTextures + 4);
}

TEST_F(SetupTest, Vec3NormalizeInPlace) {
  struct Case {
    // A zero vector stays zero instead of being divided by its length. For (3, 0, 4) the length is
    // 5, which gives (0.6, 0, 0.8).
    float in[3], out[3];
  } cases[] = {{{0, 0, 0}, {0, 0, 0}}, {{3, 0, 4}, {0.6f, 0, 0.8f}}, {{0, -2, 0}, {0, -1, 0}}};
  const uint32_t v = Alloc(12);
  for (const Case& c : cases) {
    for (int i = 0; i < 3; ++i) rex::StoreF32(base(), v + 4 * i, c.in[i]);
    Call(addr::kVec3NormalizeInPlace, {v});
    // Compared without tolerance, so a change in how the routine rounds shows up here.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(rex::LoadF32(base(), v + 4 * i), c.out[i]) << c.in[0] << " " << i;
  }
}

}  // namespace
}  // namespace game::graphics::testing
