// Textures of the platform's device and its texture-layout library: the fetch constant a header
// carries, level locks, tiling one level, and samplers that take a texture and its states.

#include <cstring>
#include <vector>

#include "guest/d3d9.h"
#include "guest/imports.h"
#include "rex/dispatcher.h"
#include "rex/gpu_tiling.h"
#include "rex/guest_access.h"
#include "rex/testing/guest_test.h"

namespace guest {
namespace {

namespace ss = sampler_state;

constexpr uint32_t k8888Tiled = 0x1A200106;  // RGBA selection, tiled, GPU format 6

// Wraps the guest calls so that a test can compare raw words: those of a texture's header, those
// of a device's sampler slot, and those a lock writes.
class TexturesTest : public rex::testing::GuestTest {
 protected:
  uint32_t Word(uint32_t address) { return rex::Load32(base(), address); }
  uint32_t CreateDevice() {
    const uint32_t params = Alloc(kPresentParamsSize), out = Alloc(4);
    LayWords(params, {1280, 720});
    Call(kD3DDeviceInitialization, {0, 1, 0, 4, params, out});
    return Word(out);
  }
  // Cube textures are asked for with six faces and other types with one. The result is the guest
  // address of the header, or 0 when the request is refused.
  uint32_t Create(uint32_t width, uint32_t height, uint32_t levels, uint32_t format, uint32_t type = kD3DTexture2D) {
    Call(kD3DDevice_CreateTexture, {width, height, type == kD3DTextureCube ? 6u : 1u, levels, 0, format, 0, type});
    return uint32_t(Result());
  }
  // Word of the fetch constant inside the texture's own header. Slot reads the same word of the
  // device's copy for one sampler, so the two can be compared directly.
  uint32_t Fetch(uint32_t header, uint32_t word) { return Word(header + kD3DTextureHeaderFetchOffset + 4 * word); }
  uint32_t Slot(uint32_t device, uint32_t sampler, uint32_t word) {
    return Word(device + kD3DTextureFetchOffset + kD3DFetchConstantSize * sampler + 4 * word);
  }
  // {row pitch, address} of a level (face for cube textures).
  std::pair<uint32_t, uint32_t> Lock(uint32_t texture, uint32_t level, int face = -1) {
    const uint32_t out = Alloc(8);
    // A negative face picks the call for plain textures. The cube call takes the face before the
    // level.
    if (face < 0) {
      Call(kTraceHook98, {texture, level, out});
    } else {
      Call(kTraceHook99, {texture, uint32_t(face), level, out});
    }
    return {Word(out), Word(out + 4)};
  }
};

TEST_F(TexturesTest, ACreatedTextureCarriesTheFetchConstantOfItsPageAlignedMemory) {
  const uint32_t t = Create(70, 40, 1, k8888Tiled);
  ASSERT_NE(t, 0u);
  const uint32_t data = Word(t + kD3DResourceDataOffset);
  EXPECT_EQ(data % 4096, 0u);
  // The pitch of 70 texels is padded to a multiple of 32, which is 96, and the field at bit 22
  // holds 96 / 32 = 3.
  EXPECT_EQ(Fetch(t, 0), 2u | 3u << 22 | 1u << 31);  // texture, pitch 96 texels, tiled
  // Page alignment leaves the low 12 bits of the address zero, so the format, 6, shares the word
  // with it. The top three address bits are masked off.
  EXPECT_EQ(Fetch(t, 1), (data & 0x1FFFFFFF) | 6u);
  // Both sizes are stored less one, with the height from bit 13: 70 x 40 becomes 69 and 39.
  EXPECT_EQ(Fetch(t, 2), 69u | 39u << 13);
  // The selection comes from the upper bits of the format: 0x1A200106 >> 18 is 0x688, stored here
  // from bit 1.
  EXPECT_EQ(Fetch(t, 3), 0x688u << 1);
  // A zero width and an unknown type both give a null texture.
  EXPECT_EQ(Create(0, 4, 1, k8888Tiled), 0u);
  EXPECT_EQ(Create(4, 4, 1, k8888Tiled, 7), 0u);
}

TEST_F(TexturesTest, LevelsLieOnPageBoundariesAndFacesFollowEachOther) {
  const uint32_t t = Create(64, 64, 0, 6);  // untiled 8888, the whole chain of 7 levels
  EXPECT_EQ(Word(t + kD3DTextureLevelsOffset), 7u);
  const uint32_t data = Word(t + kD3DResourceDataOffset);
  EXPECT_EQ(Lock(t, 0), std::make_pair(256u, data));
  // Level 0 takes 64 * 64 * 4 = 16384 bytes. Level 1 has rows of 32 texels, 128 bytes each.
  EXPECT_EQ(Lock(t, 1), std::make_pair(128u, data + 16384));  // a 64 x 64 level is four pages
  // Level 1 fills 32 * 32 * 4 = 4096 bytes, so level 2 starts at 16384 + 4096. Its 16 texels per
  // row would need only 64 bytes without the padding.
  EXPECT_EQ(Lock(t, 2), std::make_pair(128u, data + 20480));  // rows padded to 32 texels
  // Each successful lock above added one to the count, and the unlock below takes one off.
  EXPECT_EQ(Word(t + kD3DTextureLockCountOffset), 3u);
  Call(kTraceHook91, {t, 0});
  EXPECT_EQ(Word(t + kD3DTextureLockCountOffset), 2u);
  // The chain of seven ends at level 6, so level 7 yields a zero pitch and a zero address.
  EXPECT_EQ(Lock(t, 7), std::make_pair(0u, 0u));

  const uint32_t cube = Create(32, 32, 1, 6, kD3DTextureCube);
  // The six faces share the data size evenly, so face n starts n * face_bytes into the data.
  const uint32_t face_bytes = Word(cube + kD3DResourceDataSizeOffset) / 6;
  EXPECT_EQ(Lock(cube, 0, 3).second, Word(cube + kD3DResourceDataOffset) + 3 * face_bytes);
  EXPECT_EQ(Lock(cube, 0, 6), std::make_pair(0u, 0u));
}

// The tiler against the layout address of every element, for each element size and sizes that are
// not whole tiles.
TEST_F(TexturesTest, TilingOneLevelPlacesEveryElementWhereTheLayoutSaysAndNothingElse) {
  // An element is one texel, or one 4 x 4 block of texels where block is 4. log2_bytes gives the
  // element's size, so 4 means 16 bytes.
  struct Case {
    uint32_t format, log2_bytes, block;
  } cases[] = {{2, 0, 1}, {10, 1, 1}, {6, 2, 1}, {18, 3, 4}, {20, 4, 4}, {32, 3, 1}};
  for (const Case& c : cases) {
    const uint32_t width0 = 150, height0 = 70, level = 1;  // level 1: 75 x 35
    const uint32_t w = 75, h = 35;
    // Partial blocks count as whole ones: with block 4, 75 x 35 texels are 19 x 9 elements.
    const uint32_t across = (w + c.block - 1) / c.block, down = (h + c.block - 1) / c.block;
    // The 75 texels are padded to 96, and the pitch counts elements: 96 for single texels, 24 for
    // 4 x 4 blocks.
    const uint32_t pitch = 96 / c.block, bytes = 1u << c.log2_bytes;
    // Eight spare bytes end each source row, so a tiler that took the rows as tightly packed would
    // read the wrong bytes from the second row on.
    const uint32_t source_pitch = across * bytes + 8;
    const uint32_t source = Alloc(source_pitch * down);
    for (uint32_t i = 0; i < source_pitch * down; ++i) rex::Store8(base(), source + i, uint8_t(i * 7 + 1));
    // Rows are padded to a multiple of 32 elements: 35 become 64, and 9 become 32.
    const uint32_t level_bytes = 96 / c.block * ((down + 31) / 32 * 32) * bytes;
    // The 64 bytes past the level are zeroed and compared too, which catches a write beyond its
    // end.
    const uint32_t destination = Alloc(level_bytes + 64);
    rex::FillGuest(base(), destination, 0, level_bytes + 64);
    rex::CallGuestWithStack(ctx, base(), kLayoutTileLevel,
                            {width0, height0, level, c.format, 0, destination, 0, source, source_pitch, 0});
    // Bytes that no element maps to stay zero here, so comparing the whole buffer also catches
    // writes into the padding.
    std::vector<uint8_t> want(level_bytes + 64, 0);
    for (uint32_t y = 0; y < down; ++y) {
      for (uint32_t x = 0; x < across; ++x) {
        std::memcpy(&want[rex::TiledOffset2D(x, y, pitch, c.log2_bytes)],
                    rex::HostPtr(base(), source + y * source_pitch + x * bytes), bytes);
      }
    }
    EXPECT_EQ(0, std::memcmp(want.data(), rex::HostPtr(base(), destination), want.size())) << "format " << c.format;
  }
}

TEST_F(TexturesTest, ASamplerTakesTheTextureWithItsStatesAndHandsItOutWithAReference) {
  const uint32_t device = CreateDevice(), t = Create(64, 64, 1, k8888Tiled);
  // These states are set while the sampler has no texture. They must be kept and merged into the
  // slot when the texture is bound.
  Call(kSetSamplerState, {device, 2, ss::kAddressU, 2});
  Call(kSetSamplerState, {device, 2, ss::kAddressV, 6});
  Call(kTraceHook25, {device, 2, 1});  // linear magnification
  Call(kD3DDevice_SetTexture, {device, 2, t, 1u << 29});
  EXPECT_EQ(Slot(device, 2, 0), Fetch(t, 0) | 2u << 10 | 6u << 13);
  EXPECT_EQ(Slot(device, 2, 1), Fetch(t, 1));
  EXPECT_EQ(Slot(device, 2, 3), Fetch(t, 3) | 1u << 19);
  // A state set later patches the slot at once; anisotropic counts as filtering.
  Call(kTraceHook24, {device, 2, 4});
  // The filter value 4 arrives as a 1 at bit 21, and the magnification bit set earlier stays.
  EXPECT_EQ(Slot(device, 2, 3), Fetch(t, 3) | 1u << 19 | 1u << 21);
  Call(kSetSamplerState, {device, 2, ss::kMaxAnisotropy, 8});
  EXPECT_EQ(Word(device + kD3DSamplerStatesOffset + 4 * (kD3DSamplerStateWords * 2 + ss::kMaxAnisotropy)), 8u);

  Call(kTraceHook101, {device, 2});
  EXPECT_EQ(Result(), t);
  // One reference is from creation and one from the call above, so binding the texture to the
  // sampler added none. The release below gives back the second.
  EXPECT_EQ(Word(t + kD3DResourceRefCountOffset), 2u);
  Call(kD3DResource_Release, {t});

  Call(kD3DDevice_SetTexture, {device, 2, 0, 1u << 29});
  EXPECT_EQ(Slot(device, 2, 0), 0u);
  Call(kTraceHook101, {device, 2});
  EXPECT_EQ(Result(), 0u);
  Call(kD3DDevice_SetTexture, {device, 16, t, 0});  // no such sampler
  EXPECT_EQ(Word(t + kD3DResourceRefCountOffset), 1u);
}

TEST_F(TexturesTest, AHeaderSetUpOverGameMemoryNamesItsSizeAndTakesTheAddressItIsGiven) {
  const uint32_t header = Alloc(kD3DTextureHeaderSize);
  const uint32_t bytes = uint32_t(rex::CallGuestWithStack(
      ctx, base(), kLayoutSetTextureHeaderEx, {64, 64, 4, 0, k8888Tiled, 0, 1, 0, 0xFFFFFFFF, 0, header, 0, 0}));
  // Level 0 (four pages), then levels 1-3 a page each.
  EXPECT_EQ(bytes, 7u * 4096);
  EXPECT_EQ(Word(header + kD3DTextureLevelsOffset), 4u);
  Call(kLayoutPointHeaderAt, {header, 0xA0123000});
  EXPECT_EQ(Word(header + kD3DResourceDataOffset), 0xA0123000u);
  // 0xA0123000 & 0x1FFFFFFF is 0x00123000. The format in the low bits must survive the change of
  // address.
  EXPECT_EQ(Fetch(header, 1), 0x00123000u | 6u);
  const uint32_t row = Alloc(kD3DTextureHeaderSize);
  rex::CallGuestWithStack(ctx, base(), kLayoutSetRowTextureHeader, {300, 1, 0, 6, 0, 0, 0xFFFFFFFF, row, 0, 0});
  EXPECT_EQ(Fetch(row, 2), 299u);
  EXPECT_EQ(Word(row + kD3DTextureTypeOffset), kD3DTextureRow);
}

TEST_F(TexturesTest, TheDefaultTargetsComeWithAReference) {
  const uint32_t device = CreateDevice();
  Call(kD3DDevice_CreateSurface, {64, 64, 6, 0, 0});
  const uint32_t surface = uint32_t(Result());
  Call(kD3DBootBind, {device, 0, surface});
  Call(kD3DDevice_GetRenderTarget, {device, 0});
  EXPECT_EQ(Result(), surface);
  // Creation and the getter account for both references; binding the surface took none. With no
  // depth surface bound, the getter below returns 0.
  EXPECT_EQ(Word(surface + kD3DResourceRefCountOffset), 2u);
  Call(kD3DDevice_GetDepthStencilSurface, {device});
  EXPECT_EQ(Result(), 0u);
}

}  // namespace
}  // namespace guest
