// The platform's Direct3D 9 device: creation, resources over physical memory, the clear and resolve
// handed on to ClearF and ResolveEx, presentation counters and the vertical-blank interrupt, and the
// render-state setters.

#include <array>
#include <bit>
#include <vector>

#include <fmt/format.h>

#include "guest/d3d9.h"
#include "guest/imports.h"
#include "rex/guest_access.h"
#include "rex/guest_range.h"
#include "rex/xboxkrnl_video.h"
#include "rex/testing/guest_test.h"

namespace guest {
namespace {

// Calls the device functions as the guest would and checks their results, the fields of the device
// and resource headers, and the registers passed on to other functions. Most tests begin with
// CreateDevice, since the device block holds the render state, swap counters and viewport they
// read back. Where a call is handed on, a fake stands at the target and copies what it was given
// into the fixture's members for the test to compare. Resource tests work without a device, on
// headers that carry the kind, reference count and data address.
class D3D9Test : public rex::testing::GuestTest {
 protected:
  // A device of the kind (1 with presentation parameters for 1920 x 1080, 2 without); 0 on failure.
  uint32_t CreateDevice(uint32_t type = 1) {
    const uint32_t params = Alloc(kPresentParamsSize), out = Alloc(4);
    LayWords(params, {1920, 1080});
    // Type 1 comes with a 4 and the presentation parameters, type 2 with 0 for both.
    Call(kD3DDeviceInitialization, {0, type, 0, type == 1 ? 4u : 0u, type == 1 ? params : 0, out});
    // The output word is read after a success alone, so a refused creation shows as 0.
    return Result() == 0 ? rex::Load32(base(), out) : 0;
  }
  uint32_t Word(uint32_t address) { return rex::Load32(base(), address); }
  uint32_t Field(uint32_t resource, uint32_t offset) { return Word(resource + offset); }

  // What fakes saw: vertical-blank records, a clear's colour, a resolve's stack words.
  std::vector<std::array<uint32_t, 3>> seen;
  std::array<float, 4> colour{};
  std::array<uint32_t, 3> stack{};
};

TEST_F(D3D9Test, DeviceCreationLaysADeviceOrRefuses) {
  const uint32_t device = CreateDevice();
  ASSERT_NE(device, 0u);
  EXPECT_EQ(Word(device + kD3DDeviceTypeOffset), 1u);
  EXPECT_EQ(Word(device + kD3DDeviceBackBufferWidthOffset), 1920u);
  EXPECT_EQ(Word(device + kD3DDeviceBackBufferHeightOffset), 1080u);
  EXPECT_EQ(Word(device + kD3DBlendControlOffset), 0x00010001u) << "blending off";
  // The whole block has to be writable, not just the fields checked above.
  EXPECT_TRUE(rex::GuestRangeWritablePointer(base(), device, kD3DDeviceSize));
  const uint32_t second = CreateDevice(2);
  EXPECT_NE(second, 0u);
  EXPECT_NE(second, device);

  const uint32_t out = Alloc(4), params = Alloc(kPresentParamsSize);
  struct Case {
    // In order: type 1 without its parameters, two unknown types, no output address, and an output
    // address that cannot be written.
    uint32_t type, params, out;
  } refused[] = {{1, 0, out}, {3, params, out}, {0, params, out}, {1, params, 0}, {2, 0, 0x7FFFFFF0u}};
  for (const Case& c : refused) {
    Call(kD3DDeviceInitialization, {0, c.type, 0, 0, c.params, c.out});
    // Failures are negative when the result is read as a signed 32-bit number.
    EXPECT_LT(int32_t(Result()), 0) << c.type << " " << c.params << " " << c.out;
  }
}

TEST_F(D3D9Test, BufferLocksGiveTheSameAddressAndReleaseFreesTheLast) {
  Call(kD3DResourceAllocA, {0x80000, 0, 0});
  const uint32_t vb = uint32_t(Result());
  ASSERT_NE(vb, 0u);
  EXPECT_EQ(Field(vb, kD3DResourceKindOffset), kD3DKindVertexBuffer);
  EXPECT_EQ(Field(vb, kD3DResourceRefCountOffset), 1u);
  const uint32_t data = Field(vb, kD3DResourceDataOffset);
  struct Lock {
    // Offset plus size may reach the end but not pass it: 0x7FFF0 + 0x10 is exactly 0x80000, while
    // one byte more is refused. An offset past the end fails even with size 0. 0xFFFFFFF0 + 0x20
    // wraps to 0x10 in 32 bits and must still be refused.
    uint32_t offset, size, result;  // 0: refused
  } locks[] = {{0, 0, data}, {0x100, 0x10, data + 0x100}, {0x7FFF0, 0x10, data + 0x7FFF0}, {0x7FFF0, 0x11, 0},
               {0x80001, 0, 0}, {0xFFFFFFF0u, 0x20, 0}};
  for (const Lock& l : locks) {
    Call(kD3DResourceClearA, {vb, l.offset, l.size, 0x1000});
    EXPECT_EQ(uint32_t(Result()), l.result) << std::hex << l.offset << " " << l.size;
    // Called after refused locks too, so an unlock without a lock has to be harmless.
    Call(kD3DResourceUnlockA, {vb});
  }
  rex::Store32(base(), data + 0x100, 0xCAFE);  // written after the unlock: still the buffer's
  Call(kD3DResourceClearA, {vb, 0, 0, 0x1000});
  EXPECT_EQ(Word(uint32_t(Result()) + 0x100), 0xCAFEu);
  Call(kD3DResourceClearB, {vb, 0, 0, 0x1000});
  EXPECT_EQ(Result(), 0u) << "an index-buffer lock on a vertex buffer";

  // The last release frees the buffer: a new one of the size takes its memory, zeroed.
  Call(kD3DResource_Release, {vb});
  EXPECT_EQ(Result(), 0u);
  Call(kD3DResourceAllocA, {0x80000, 0, 0});
  EXPECT_EQ(Field(uint32_t(Result()), kD3DResourceDataOffset), data);
  // The 0xCAFE written earlier sat at this address, so a reused block that was not cleared would
  // show it.
  EXPECT_EQ(Word(data + 0x100), 0u);
  // Small objects reuse their blocks too.
  Call(kD3DCreatePlatformObject, {0, 9, 3});
  const uint32_t object = uint32_t(Result());
  Call(kD3DResource_Release, {object});
  Call(kD3DCreatePlatformObject, {0, 9, 4});
  EXPECT_EQ(uint32_t(Result()), object);
  // The height field takes the last argument, so 4 rather than 3 shows that the reused block was
  // filled in anew.
  EXPECT_EQ(Field(object, kD3DResourceHeightOffset), 4u);

  // A header the game built over its own memory loses references and is never freed.
  const uint32_t own = Alloc(kD3DResourceHeaderSize);
  LayWords(own, {kD3DKindTexture, 2});
  // The count starts at 2 and stops at 0: a further release returns 0 again instead of wrapping
  // round.
  for (uint64_t left : {1u, 0u, 0u}) {
    Call(kD3DResource_Release, {own});
    EXPECT_EQ(Result(), left);
  }
  Call(kD3DResource_Release, {0});
  EXPECT_EQ(Result(), 0u);
}

TEST_F(D3D9Test, ResourcesAreSizedByFormatLevelsAndFaces) {
  // The expected sizes follow from padding. 1080 rows round up to 1088, which is 34 * 32. One DXT1
  // block fills a tile of 32 x 32 blocks of 8 bytes, yet its pitch is 8 blocks, 64 bytes. Levels 0
  // means the full chain: 16, 8, 4, 2 and 1 texels, five levels of 32 * 32 * 4 = 4096 bytes. The
  // row needs 64 * 32 = 2048 bytes and is rounded up to a page of 4096.
  struct Case {
    uint32_t width, height, depth, levels, format, type;
    uint32_t bytes, levels_out, pitch;
  } cases[] = {
      // Rows padded to 32 texels (8 blocks), levels to whole 32 x 32 tiles starting on a page.
      {1920, 1080, 1, 1, 0x28280106, kD3DTexture2D, 1920 * 1088 * 4, 1, 7680},
      {4, 4, 1, 1, 0x1A200012, kD3DTexture2D, 32 * 32 * 8, 1, 64},        // one DXT1 block
      {8, 8, 1, 2, 0x1A200014, kD3DTexture2D, 2 * 32 * 32 * 16, 2, 128},  // DXT4/5, two levels
      {16, 16, 1, 0, 0x00000006, kD3DTexture2D, 5 * 4096, 5, 128},        // the whole chain
      {4, 4, 6, 1, 0x00000006, kD3DTextureCube, 6 * 4096, 1, 128},
      {64, 1, 1, 1, 0x00000002, kD3DTextureRow, 4096, 1, 64},
      {8, 8, 1, 1, 0x0002ABA6, kD3DTexture2D, 32 * 32 * 16, 1, 512},      // four 32-bit floats
      {8, 8, 1, 1, 0x00000006, 7, 0, 0, 0},                              // no such resource type
      {0, 8, 1, 1, 0x00000006, kD3DTexture2D, 0, 0, 0},
      {65536, 65536, 1, 1, 0x0002ABA6, kD3DTexture2D, 0, 0, 0},           // more than the memory
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{}x{} format {:08X} type {}", c.width, c.height, c.format, c.type));
    Call(kD3DDevice_CreateTexture, {c.width, c.height, c.depth, c.levels, 0, c.format, 0, c.type});
    const uint32_t t = uint32_t(Result());
    // Zero bytes marks a request to refuse. 65536 x 65536 texels of 16 bytes come to 2^36 bytes,
    // which is 0 in 32 bits, so the size has to be judged before it is cut to a word.
    if (c.bytes == 0) {
      EXPECT_EQ(t, 0u);
      continue;
    }
    ASSERT_NE(t, 0u);
    EXPECT_EQ(Field(t, kD3DResourceDataSizeOffset), c.bytes);
    EXPECT_EQ(Field(t, kD3DTextureLevelsOffset), c.levels_out);
    EXPECT_EQ(Field(t, kD3DTexturePitchOffset), c.pitch);
    EXPECT_TRUE(rex::GuestRangeWritablePointer(base(), Field(t, kD3DResourceDataOffset), c.bytes));
  }
  Call(kD3DDevice_CreateSurface, {1280, 720, 0x18280186, 0, 0});
  // Surfaces are not padded to tiles as textures are: 720 rows stay 720 and do not become 736.
  EXPECT_EQ(Field(uint32_t(Result()), kD3DResourceDataSizeOffset), 1280u * 720 * 4);
  EXPECT_EQ(Field(uint32_t(Result()), kD3DResourceKindOffset), kD3DKindSurface);
}

TEST_F(D3D9Test, DeclarationsCopyTheirElementsUpToTheEndMarker) {
  const uint32_t list = Alloc(kMaxVertexElements * kVertexElementSize + 64);
  // Two elements and the end marker, three words each.
  LayWords(list, {0x00000000, 0x002A23B9, 0x00000000, 0x0003000C, 0x001A2086, 0x000A0000, 0x00FF0000, 0xFFFFFFFF, 0});
  Call(kCreateVertexDeclaration, {list});
  const uint32_t decl = uint32_t(Result());
  ASSERT_NE(decl, 0u);
  EXPECT_EQ(Field(decl, kD3DResourceHeightOffset), 2u) << "elements before the end marker";
  const uint32_t copy = Field(decl, kD3DResourceDataOffset);
  EXPECT_NE(copy, list);
  // Nine words cover the marker as well: it is copied though the height field does not count it.
  for (uint32_t i = 0; i < 9; ++i) EXPECT_EQ(Word(copy + 4 * i), Word(list + 4 * i)) << i;

  // Without an end marker among the first 65 elements, or running into memory that cannot be read:
  // no declaration.
  rex::FillGuest(base(), list, 0, kMaxVertexElements * kVertexElementSize + 64);
  Call(kCreateVertexDeclaration, {list});
  EXPECT_EQ(Result(), 0u);
  // Room for two elements without a marker, so looking at a third one leaves the input.
  std::vector<uint8_t> cut(2 * kVertexElementSize, 0);
  Call(kCreateVertexDeclaration, {GuardedInput(cut)});
  EXPECT_EQ(Result(), 0u);
  Call(kCreateVertexDeclaration, {0});
  EXPECT_EQ(Result(), 0u);
}

TEST_F(D3D9Test, SwapsAreOutstandingUntilTheVerticalBlankWhichCallsTheCallback) {
  const uint32_t device = CreateDevice(), record = Alloc(kPresentWaitRecordSize);
  // An address in the import window, where a fake can take the place of the game's callback.
  const uint32_t callback = kImportWindow + 0xFF00;
  // The record is copied during the call, since it need not outlast the callback.
  auto& vblank = FakeAt(callback).Does([this](PPCContext& c, uint8_t* b) {
    const uint32_t r = uint32_t(c.r3);
    seen.push_back({rex::Load32(b, r), rex::Load32(b, r + 4), rex::Load32(b, r + 8)});
  });
  // Despite its name, this call sets the vertical-blank callback; passing 0 later takes it away.
  Call(kD3DDeviceBackbuffer, {device, callback});
  auto outstanding = [&] {
    Call(kD3DPresentWait, {device, record});
    return std::array<uint32_t, 3>{Word(record), Word(record + 4), Word(record + 8)};
  };
  Call(kD3DDevice_Swap, {device, 0, 0});
  Call(kD3DDevice_Swap, {device, 0, 0});
  // The second word counts the swaps submitted and the third those still outstanding.
  EXPECT_EQ(outstanding(), (std::array<uint32_t, 3>{0, 2, 2}));
  Call(kD3D_InterruptCallback, {1, device});  // the command stream's interrupt: nothing here
  EXPECT_EQ(outstanding(), (std::array<uint32_t, 3>{0, 2, 2}));
  EXPECT_EQ(vblank.count(), 0u);
  // Source 0 is the vertical blank. One blank retires both waiting swaps, not one of them.
  Call(kD3D_InterruptCallback, {0, device});
  // The first word stays 0 here although a blank has passed; the blank count appears in that place
  // in the callback's record.
  EXPECT_EQ(outstanding(), (std::array<uint32_t, 3>{0, 2, 0}));
  Call(kD3DDevice_Swap, {device, 0, 0});
  Call(kD3D_InterruptCallback, {0, device});
  // Each record is blanks, swaps submitted, swaps outstanding. The 0 in the last place shows that
  // swaps are retired before the callback runs.
  EXPECT_EQ(seen, (std::vector<std::array<uint32_t, 3>>{{1, 2, 0}, {2, 3, 0}}));
  EXPECT_EQ(Word(device + kD3DVblankCountOffset), 2u);
  EXPECT_EQ(Word(device + kD3DSwapsSubmittedOffset), 3u);
  EXPECT_EQ(Word(device + kD3DSwapsRetiredOffset), 3u);
  // Equal head and tail mean an empty queue.
  EXPECT_EQ(Word(device + kD3DPresentQueueHeadOffset), Word(device + kD3DPresentQueueTailOffset));
  // No callback: the blank is still counted.
  Call(kD3DDeviceBackbuffer, {device, 0});
  Call(kD3D_InterruptCallback, {0, device});
  EXPECT_EQ(vblank.count(), 2u);
  EXPECT_EQ(Word(device + kD3DVblankCountOffset), 3u);
}

TEST_F(D3D9Test, SceneClearGoesToClearFWithTheColourAsFloats) {
  const uint32_t device = CreateDevice(), rects = Alloc(16);
  auto& clearf = FakeAt(kD3DDevice_ClearF).Does([this](PPCContext& c, uint8_t* b) {
    const uint32_t f = uint32_t(c.r6);
    colour = {rex::LoadF32(b, f), rex::LoadF32(b, f + 4), rex::LoadF32(b, f + 8), rex::LoadF32(b, f + 12)};
  });
  // The depth is a floating-point argument in f1. It still uses up an integer slot, which is why a
  // 0 stands before the stencil 9 in the call below.
  ctx.f1 = 0.75;
  Call(kD3DDeviceSceneSetup, {device, 1, rects, 0x31, 0x40FF8000, 0, 9, 0});
  ASSERT_EQ(clearf.count(), 1u);
  const rex::testing::FakeCall& call = clearf.calls()[0];
  EXPECT_EQ(uint32_t(call.r3), device);
  EXPECT_EQ(uint32_t(call.r4), 0x31u);
  EXPECT_EQ(uint32_t(call.r5), rects);
  EXPECT_EQ(call.f1, 0.75);
  EXPECT_EQ(uint32_t(call.r8), 9u) << "the stencil after the depth's slot";
  // The packed colour is alpha, red, green, blue from the top byte down, and the floats are red,
  // green, blue, alpha. 0x40FF8000 gives 255, 128, 0 and 64, each over 255.
  EXPECT_EQ(colour, (std::array<float, 4>{1.0f, 128.0f / 255.0f, 0.0f, 64.0f / 255.0f}));
  // With a count of 0 the rectangle address is dropped, even though a valid one is passed.
  Call(kD3DDeviceSceneSetup, {device, 0, rects, 1, 0, 0, 0, 0});
  EXPECT_EQ(uint32_t(clearf.calls()[1].r5), 0u) << "no rectangles";
}

TEST_F(D3D9Test, ResolveGoesToResolveExWithTheColourAndStencilWhereTheRendererReadsThem) {
  const uint32_t device = CreateDevice(), colour = Alloc(16);
  auto& ex = FakeAt(kD3DDevice_ResolveEx).Does([this](PPCContext& c, uint8_t* b) {
    const uint32_t r1 = uint32_t(c.r1);
    // Read while the fake runs, because these words lie in the frame of the function calling it
    // and do not last beyond its return.
    stack = {rex::Load32(b, r1 + 92), rex::Load32(b, r1 + 108), rex::Load32(b, r1 + rex::GuestArgumentOffset(12))};
  });
  // The caller passes the stencil and the parameters in doublewords 9 and 10.
  const uint64_t r1 = ctx.r1;
  // Makes room below the current frame for the stack arguments. Slots 0 to 7 are registers and
  // slot 8 belongs to the depth in f1, so the stencil comes at 9.
  ctx.r1 -= 128;
  rex::Store32(base(), uint32_t(ctx.r1) + rex::GuestArgumentOffset(9), 5);
  rex::Store32(base(), uint32_t(ctx.r1) + rex::GuestArgumentOffset(10), 0x40001234);
  ctx.f1 = 0.5;
  Call(kD3DDevice_Resolve, {device, 0x300, 0, 0x40005000, 0, 2, 1, colour});
  // Restored before the first ASSERT, which could otherwise leave the test with the stack pointer
  // still lowered.
  ctx.r1 = r1;
  ASSERT_EQ(ex.count(), 1u);
  const rex::testing::FakeCall& call = ex.calls()[0];
  // The last register was the colour's address on the way in and is 0 on the way out: the colour
  // moves to the stack, where it is checked next.
  EXPECT_EQ((std::array<uint64_t, 8>{call.r3, call.r4, call.r5, call.r6, call.r7, call.r8, call.r9, call.r10}),
            (std::array<uint64_t, 8>{device, 0x300, 0, 0x40005000, 0, 2, 1, 0}));
  EXPECT_EQ(call.f1, 0.5);
  EXPECT_EQ(stack, (std::array<uint32_t, 3>{colour, 5, 0x40001234}));
}

TEST_F(D3D9Test, RenderStateSettersWriteTheRegistersDrawsRead) {
  const uint32_t device = CreateDevice();
  struct Case {
    uint32_t setter;
    std::vector<uint32_t> args;  // after the device
    // Several setters share a word and must change their own bits alone. Cull mode 6 turns
    // 0xFFFFFFF9 into 0xFFFFFFFE, replacing the low three bits; depth function 3 turns 0x76 into
    // 0x36, replacing bits 4 to 6. Arguments are cut to the field: 0xFF as cull mode stores 7, and
    // the enables look at the lowest bit, so 2 means off. The blend setter works the other way
    // round: 0 stores the given factors, 1 leaves blending off.
    uint32_t offset, word_before, word_after;
  } cases[] = {
      {kD3DSetCullMode, {6}, kD3DModeControlOffset, 0xFFFFFFF9, 0xFFFFFFFE},
      {kD3DSetCullMode, {0xFF}, kD3DModeControlOffset, 0, 7},
      {kD3DSetAlphaTestEnable, {3}, kD3DColorControlOffset, 0x5, 0xD},
      {kD3DSetAlphaTestEnable, {2}, kD3DColorControlOffset, 0xD, 0x5},
      {kD3DSetDepthTestEnable, {1}, kD3DDepthControlOffset, 0x74, 0x76},
      {kD3DSetDepthWriteEnable, {2}, kD3DDepthControlOffset, 0x76, 0x72},
      {kD3DSetDepthFunc, {3}, kD3DDepthControlOffset, 0x76, 0x36},
      {kD3DSetBlendEnable, {0, 0x04050607}, kD3DBlendControlOffset, 0x00010001, 0x04050607},
      {kD3DSetBlendEnable, {1, 0x01010101}, kD3DBlendControlOffset, 0x00010001, 0x00010001},
      {kD3DSetDepthBias, {0x3F800000}, kD3DDeviceDepthBiasOffset, 0, 0x3F800000},
      {kD3DSetScissorTestEnable, {1}, kD3DDeviceScissorTestOffset, 0, 1},
      {kD3DSetAlphaFunc, {4}, kD3DColorControlOffset, 0xFFFFFFFB, 0xFFFFFFFC},
      {kD3DSetAlphaFunc, {0xF}, kD3DColorControlOffset, 0x8, 0xF},
      {kD3DSetColorWriteEnable, {0x5}, kD3DColorMaskOffset, 0xFFFFFFFF, 0xFFFFFFF5},
      {kD3DSetColorWriteEnable, {0x1A}, kD3DColorMaskOffset, 0, 0xA},
      {kD3DSetFillMode, {0x25}, kD3DDeviceFillModeOffset, 0, 0x25},
      {kD3DSetAlphaRef, {127}, kD3DDeviceAlphaRefOffset, 0, 127},
      {kD3DSetBlendFactor, {0xFF7F0001}, kD3DDeviceBlendFactorOffset, 0, 0xFF7F0001},
      {kD3DSetPointSize, {0x40000000}, kD3DDevicePointSizeOffset, 0, 0x40000000},
      {kD3DSetPointSizeMin, {0x3F800000}, kD3DDevicePointSizeMinOffset, 0, 0x3F800000},
      {kD3DSetPointSizeMax, {0x42800000}, kD3DDevicePointSizeMaxOffset, 0, 0x42800000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{:08X} {}", c.setter, c.args[0]));
    // The word is set just before the setter runs, so bits lost outside its field show in the
    // comparison.
    rex::Store32(base(), device + c.offset, c.word_before);
    if (c.args.size() == 1) Call(c.setter, {device, c.args[0]});
    if (c.args.size() == 2) Call(c.setter, {device, c.args[0], c.args[1]});
    EXPECT_EQ(Word(device + c.offset), c.word_after);
  }
  Call(kD3DSetCullMode, {0x7FFFF000u, 1});  // no device there: nothing happens
}

TEST_F(D3D9Test, ViewportAndScissorRectangleAreCopiedIntoTheDevice) {
  const uint32_t device = CreateDevice();
  const uint32_t viewport = Alloc(kD3DViewportSize), rect = Alloc(kD3DRectSize);
  LayWords(viewport, {10, 20, 640, 360, 0x3E800000, 0x3F400000});
  // The left edge is -5 as a signed number and must be stored as it is, not clamped to 0.
  LayWords(rect, {0xFFFFFFFB, 0, 100, 50});
  Call(kD3DDevice_SetViewport, {device, viewport});
  Call(kD3DDevice_SetScissorRect, {device, rect});
  LayWords(viewport, {0, 0, 0, 0, 0, 0});  // the device keeps its own copy
  // The depth range, 0.25 to 0.75, is compared as raw words, so a conversion on the way would be
  // noticed.
  const uint32_t v = device + kD3DDeviceViewportOffset, r = device + kD3DDeviceScissorRectOffset;
  EXPECT_EQ((std::array<uint32_t, 6>{Word(v), Word(v + 4), Word(v + 8), Word(v + 12), Word(v + 16), Word(v + 20)}),
            (std::array<uint32_t, 6>{10, 20, 640, 360, 0x3E800000, 0x3F400000}));
  EXPECT_EQ((std::array<uint32_t, 4>{Word(r), Word(r + 4), Word(r + 8), Word(r + 12)}),
            (std::array<uint32_t, 4>{0xFFFFFFFB, 0, 100, 50}));
  Call(kD3DDevice_SetViewport, {device, 0xFFFFFFF8u});  // an unreadable record changes nothing
  EXPECT_EQ(Word(v + 8), 640u);
}

TEST_F(D3D9Test, VideoModeComesFromTheRuntime) {
  const uint32_t mode = Alloc(kVideoModeSize);
  // The fill makes unwritten fields visible: the 0 expected for interlaced has to come from the
  // call.
  rex::FillGuest(base(), mode, 0xEE, kVideoModeSize);
  Call(kXGetVideoMode, {mode});
  rex::kernel::xboxkrnl::X_VIDEO_MODE expected{};
  rex::kernel::xboxkrnl::VdQueryVideoMode(&expected);
  // The runtime's structure holds its fields in big-endian order, so they are loaded byte-wise
  // before comparing.
  EXPECT_EQ(Word(mode + kVideoModeWidth), rex::LoadBE32(&expected.display_width));
  EXPECT_EQ(Word(mode + kVideoModeHeight), rex::LoadBE32(&expected.display_height));
  EXPECT_EQ(Word(mode + kVideoModeInterlaced), 0u);
}

}  // namespace
}  // namespace guest
