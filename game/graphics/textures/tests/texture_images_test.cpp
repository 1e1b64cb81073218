// Texture images: format words, storage, uploads (expanded, converted, copied, tiled) and images that
// alias a buffer.

#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "../src/textures_internal.h"
#include "game/graphics/addresses.h"
#include "game/graphics/draw_layout.h"
#include "game/graphics/testing/device_fixture.h"
#include "game/graphics/texture_layout.h"
#include "game/top_level/heap_addresses.h"
#include "guest/d3d9.h"
#include "guest/imports.h"
#include "kv_plume/textures.h"
#include "rex/testing/oracle.h"

namespace game::graphics::testing {
namespace {

// Calls the guest's GL texture entry points and compares what they leave behind: fields of the
// texture record, bytes in mapped storage, and a trace of the device and heap calls they made. An
// upload acts on the texture bound to its target, so a test first generates and binds a name, then
// uploads, then reads the record of that name. Heap and copy routines are replaced by host
// versions, and the trace is shared by the whole fixture, so tests empty it just before the calls
// they want to judge. One test leaves the fixture aside and checks the float conversion directly,
// and the last sends tiled uploads through the renderer's own decoder.
constexpr uint32_t kManager = addr::kGlTextureManager;
constexpr uint32_t kTex2D = 0x9000, kTexRow = 0x9001, kTexSingle = 0x9004, kCubeFace2 = 0x9007;
constexpr uint32_t kGlRgba = 0x1908, kGlRgb = 0x1907, kGlLuminanceAlpha = 0x190A, kGlUnsignedByte = 0x1401,
                   kGlFloat = 0x1406;
constexpr uint32_t kGlRgba8 = 0x8058, kGlRgb8 = 0x8051, kGlDxt1 = 0x83F1, kGlDxt5 = 0x83F3, kGlRgba16f = 0x881A,
                   kGlLuminanceAlpha16f = 0x881F;
constexpr uint32_t kGlTextureMaxLevel = 0x813D;

class TextureImagesTest : public DeviceTest {
 protected:
  // Start-up runs before the fakes and spies go in, so its own calls are not in the trace.
  // HeapAlloc is both faked and spied: the fake supplies the memory and the spy logs the request.
  void SetUp() override {
    DeviceTest::SetUp();
    ASSERT_TRUE(StartUp());
    UseFakeHeap(top_level::addr::kOperatorNew, top_level::addr::kOperatorDelete);
    // The size arrives in r4 and the address goes back in r3. The flag is read at call time
    // through the captured fixture, so a test can make allocation fail halfway through.
    FakeAt(top_level::addr::kHeapAlloc).Does([this](PPCContext& c, uint8_t*) {
      c.r3 = heap_fails ? 0 : AllocPhysical(uint32_t(c.r4));
    });
    FakeAt(top_level::addr::kHeapFree);
    // Destination, source and length arrive in r3, r4 and r5.
    FakeAt(top_level::addr::kMemCopy).Does([](PPCContext& c, uint8_t* b) {
      std::memmove(rex::HostPtr(b, uint32_t(c.r3)), rex::HostPtr(b, uint32_t(c.r4)), uint32_t(c.r5));
    });
    // The two numbers after each label are the first argument to log and how many. Lock, LockFace
    // and Unlock start at argument 1, which leaves the texture's address out of the trace, so
    // expected strings can be written as constants.
    Spy({{guest::kD3DDevice_CreateTexture, "Create", 0, 8},
         {guest::kLayoutSetTextureHeaderEx, "HeaderEx", 0, 5},
         {top_level::addr::kHeapAlloc, "HeapAlloc", 0, 2},
         {guest::kTraceHook98, "Lock", 1, 1},
         {guest::kTraceHook99, "LockFace", 1, 2},
         {guest::kTraceHook91, "Unlock", 1, 1}});
    names = Alloc(16);
  }
  uint32_t Word(uint32_t address) { return rex::Load32(base(), address); }
  // Names count from 1 and records from 0: name 1 is record 0. Name 0 has no record and must not
  // be passed here.
  uint32_t Record(uint32_t name) { return kManager + texture_manager::Record(name - 1); }
  uint32_t Field(uint32_t name, uint32_t field) { return Word(Record(name) + field); }
  // A fresh name bound to the target.
  uint32_t NewTexture(uint32_t target) {
    // The name is written to the shared scratch words and read back at once, because the next
    // request overwrites it.
    Call(addr::kGlGenTextures, {1, names});
    const uint32_t name = Word(names);
    Call(addr::kGlBindTexture, {target, name});
    return name;
  }
  void Image(uint32_t target, uint32_t level, uint32_t internal, uint32_t w, uint32_t h, uint32_t format, uint32_t type,
             uint32_t pixels) {
    // This call has nine arguments and the guest's convention passes eight in registers, so the
    // last one, the pixel address, has to go on the stack.
    rex::CallGuestWithStack(ctx, base(), addr::kGlTexImage2D, {target, level, internal, w, h, 0, format, type, pixels});
  }
  void Compressed(uint32_t target, uint32_t level, uint32_t internal, uint32_t w, uint32_t h, uint32_t data) {
    // The argument before the data is the image size, passed as 0. The DXT5 test below still gets
    // all 64 of its bytes copied, so the amount comes from the dimensions and the format.
    Call(addr::kGlCompressedTexImage2D, {target, level, internal, w, h, 0, 0, data});
  }
  uint32_t Bytes(const std::vector<uint8_t>& bytes) {
    const uint32_t at = Alloc(uint32_t(bytes.size()));
    rex::CopyToGuest(base(), at, bytes.data(), bytes.size());
    return at;
  }
  std::vector<uint8_t> Read(uint32_t address, uint32_t n) {
    const uint8_t* p = rex::HostPtr(base(), address);
    return {p, p + n};
  }
  // Returns the trace and leaves it empty, so the next check sees just the calls made since.
  // Count, in contrast, leaves the trace as it is.
  std::vector<std::string> Take() { return std::exchange(trace, {}); }
  size_t Count(const std::string& prefix) {
    size_t n = 0;
    // Searching backwards from position 0 can match at the start alone, which makes this a prefix
    // test. Prefixes include the bracket so that "Lock(" does not count "LockFace(" too.
    for (const auto& t : trace) n += t.rfind(prefix, 0) == 0;
    return n;
  }

  uint32_t names = 0;
  // Makes the faked HeapAlloc return 0 from the moment it is set.
  bool heap_fails = false;
};

TEST_F(TextureImagesTest, EachInternalFormatRecordsItsFormatWordTexelSizeAndKind) {
  struct Case {
    // The word is a high part shifted by 18 over a low part: 0x688 << 18 | 0x10F is 0x1A20010F.
    // Both formats matter: RGBA8 has the low part 0x106 throughout, but its high part is 0xA0A for
    // pixel format 0x80E0 and 0x688 for RGBA in the tests below.
    uint32_t internal, format, word, texel, flags;
  } cases[] = {
      {0x1902, 0x1902, 0x2DA00196, 4, texture_record::kDepthFormat},
      {0x81A5, 0x1902, 0x1A220158, 2, texture_record::kDepthFormat},
      {0x803C, 0x1906, 0x124u << 18 | 0x102, 1, 0},
      {0x8045, kGlLuminanceAlpha, 0x200u << 18 | 0x10A, 2, 0},
      {0x8057, 0x80E1, 0x60Au << 18 | 0x103, 2, 0},
      {0x8056, kGlRgba, 0x688u << 18 | 0x10F, 2, 0},
      {kGlRgb8, kGlRgb, 0xA88u << 18 | 0x106, 4, 0},
      {kGlRgba8, 0x80E0, 0xA0Au << 18 | 0x106, 4, 0},
      {0x8059, 0x8049, 0x106, 4, 0},
      {0x8814, kGlRgba, 0x688u << 18 | 0x2ABA6, 16, 0},
      {0x8818, 0x1909, 0xA00u << 18 | 0x2ABA4, 4, 0},
      {kGlRgba16f, kGlRgba, 0x1A22AB5D, 8, 0},
      {kGlLuminanceAlpha16f, kGlLuminanceAlpha, 0x200u << 18 | 0x2AA9C, 4, 0},
  };
  for (const Case& c : cases) {
    // A fresh name for each row, so a field left over from the previous format cannot satisfy the
    // check.
    const uint32_t name = NewTexture(kTex2D);
    Image(kTex2D, 0, c.internal, 64, 64, c.format, kGlUnsignedByte, 0);
    EXPECT_EQ(Field(name, texture_record::kFormatWord), c.word) << std::hex << c.internal;
    EXPECT_EQ(Field(name, texture_record::kTexelSize), c.texel) << std::hex << c.internal;
    // Both kind bits are kept by the mask, so a plain colour format must show neither and a depth
    // format must not be marked compressed.
    EXPECT_EQ(Field(name, texture_record::kFlags) & (texture_record::kDepthFormat | texture_record::kCompressed), c.flags) << std::hex << c.internal;
    EXPECT_EQ(Field(name, texture_record::kLevelWidths), 64u);
  }
  // The compressed entry point passes format 0 (the RGBA selection).
  struct Block {
    // For these formats the texel size counts bytes per 4 x 4 block: 8 for the two DXT1 kinds and
    // 16 for the others.
    uint32_t internal, word, texel;
  } blocks[] = {{0x83F0, 0x2A200112, 8}, {kGlDxt1, 0x1A200112, 8}, {0x83F2, 0x1A200113, 16}, {kGlDxt5, 0x1A200114, 16}};
  for (const Block& b : blocks) {
    const uint32_t name = NewTexture(kTex2D);
    Compressed(kTex2D, 0, b.internal, 64, 64, 0);
    EXPECT_EQ(Field(name, texture_record::kFormatWord), b.word) << std::hex << b.internal;
    EXPECT_EQ(Field(name, texture_record::kTexelSize), b.texel);
    EXPECT_EQ(Field(name, texture_record::kFlags) & texture_record::kCompressed, texture_record::kCompressed);
  }
  // Unlisted internal formats and pixel formats leave the record alone; so does level 13.
  const uint32_t name = NewTexture(kTex2D);
  // The three calls share one name, whose record starts at zero. If any of them were accepted, the
  // format word or the texture would no longer be 0 below.
  Image(kTex2D, 0, kGlRgba, 64, 64, kGlRgba, kGlUnsignedByte, 0);
  Image(kTex2D, 0, kGlRgba8, 64, 64, 0x1234, kGlUnsignedByte, 0);
  Image(kTex2D, 13, kGlRgba8, 64, 64, kGlRgba, kGlUnsignedByte, 0);
  EXPECT_EQ(Field(name, texture_record::kFormatWord), 0u);
  EXPECT_EQ(Field(name, texture_record::kMainTexture), 0u);
}

TEST_F(TextureImagesTest, StorageKindFollowsTargetPixelsAndMipChain) {
  // Small images with pixels are untiled; without pixels they are tiled.
  uint32_t name = NewTexture(kTex2D);
  const uint32_t pixels = Alloc(16 * 16 * 4);
  Image(kTex2D, 0, kGlRgba8, 16, 16, kGlRgba, kGlUnsignedByte, pixels);
  // Bit 0x100 of the word marks tiling: 0x1A200006 here and 0x1A200106 for the same image without
  // pixels.
  EXPECT_EQ(Field(name, texture_record::kFormatWord), 0x1A200006u);
  name = NewTexture(kTex2D);
  Image(kTex2D, 0, kGlRgba8, 16, 16, kGlRgba, kGlUnsignedByte, 0);
  EXPECT_EQ(Field(name, texture_record::kFormatWord), 0x1A200106u);
  // One-row textures: never tiled, height 1.
  Take();
  name = NewTexture(kTexRow);
  // The height of 7 is ignored, and the absence of pixels does not bring tiling as it does for a
  // 2D image. The last Create argument differs by kind: 20 for a row, 18 for a cube, 3 for a plain
  // 2D texture.
  Image(kTexRow, 0, kGlRgba8, 300, 7, kGlRgba, kGlUnsignedByte, 0);
  EXPECT_EQ(Take(), (std::vector<std::string>{"Create(300,1,1,1,0,0x1A200006,0,20)"}));
  // A cube face creates all six faces with the edge of the width.
  name = NewTexture(kCubeFace2);
  Image(kCubeFace2, 0, kGlRgba8, 64, 64, kGlRgba, kGlUnsignedByte, 0);
  EXPECT_EQ(Take(), (std::vector<std::string>{"Create(64,64,6,1,0,0x1A200106,0,18)"}));
  // Its pixels go to the face's own level.
  Image(kCubeFace2, 0, kGlRgba8, 64, 64, kGlRgba, kGlUnsignedByte, Alloc(64 * 64 * 4));
  EXPECT_EQ(Take(), (std::vector<std::string>{"LockFace(2,0)", "Unlock(0)"}));
  EXPECT_NE(Field(name, texture_record::MappedData(2, 0)), 0u);
  EXPECT_EQ(Field(name, texture_record::MappedData(0, 0)), 0u);

  // Mip limit 3 without pixels: a 64 x 64 chain ends at 8 x 8, so the layer sets the header up itself
  // over heap 2; a 256 x 256 one goes to the device.
  name = NewTexture(kTex2D);
  // Limit 3 means levels 0 to 3, four in all: 64, 32, 16, 8 here, against 256, 128, 64, 32 for the
  // larger texture below.
  Call(addr::kGlTexParameteri, {kTex2D, kGlTextureMaxLevel, 3});
  Take();
  Image(kTex2D, 0, kGlRgba8, 64, 64, kGlRgba, kGlUnsignedByte, 0);
  const std::vector<std::string> built = Take();
  ASSERT_EQ(built.size(), 2u);
  // The order is part of the check: the header is laid out first and the memory is requested after
  // it.
  EXPECT_EQ(built[0], "HeaderEx(64,64,4,0,0x1A200106)");
  // Only the heap number is compared, so the test does not depend on how many bytes the layout
  // needs.
  EXPECT_EQ(built[1].rfind("HeapAlloc(2,", 0), 0u);
  const uint32_t header = Field(name, texture_record::kMainTexture);
  ASSERT_NE(header, 0u);
  // Owned memory and buffer memory are told apart by these two flags. The first must be set and
  // the second clear, since the memory came from the heap.
  EXPECT_EQ(Field(name, texture_record::kFlags) & (texture_record::kOwnsImageMemory | texture_record::kBufferAliased), texture_record::kOwnsImageMemory);
  EXPECT_EQ(Word(header) & 0x00100000, 0x00100000u);
  EXPECT_EQ(Word(header + guest::kD3DResourceDataOffset), Field(name, texture_record::kImageMemory));

  name = NewTexture(kTex2D);
  Call(addr::kGlTexParameteri, {kTex2D, kGlTextureMaxLevel, 3});
  Take();
  Image(kTex2D, 0, kGlRgba8, 256, 256, kGlRgba, kGlUnsignedByte, 0);
  EXPECT_EQ(Take(), (std::vector<std::string>{"Create(256,256,1,4,0,0x1A200106,0,3)"}));

  // No heap memory: the header goes back and the record keeps no texture.
  heap_fails = true;
  name = NewTexture(kTex2D);
  Call(addr::kGlTexParameteri, {kTex2D, kGlTextureMaxLevel, 3});
  Image(kTex2D, 0, kGlRgba8, 64, 64, kGlRgba, kGlUnsignedByte, 0);
  EXPECT_EQ(Field(name, texture_record::kMainTexture), 0u);
  EXPECT_EQ(Field(name, texture_record::kFlags) & texture_record::kOwnsImageMemory, 0u);
}

TEST_F(TextureImagesTest, UntiledUploadsExpandConvertAndCopyRowsOnePitchApart) {
  // RGB8: a fourth byte 0xFF per pixel.
  uint32_t name = NewTexture(kTex2D);
  // The source rows are packed with no padding: two pixels take six bytes, so the second row
  // starts at byte 6, the value 1.
  Image(kTex2D, 0, kGlRgb8, 2, 2, kGlRgb, kGlUnsignedByte, Bytes({10, 20, 30, 40, 50, 60, 1, 2, 3, 4, 5, 6}));
  // The pitch is read from the record because rows in storage may lie further apart than their
  // pixels need.
  uint32_t data = Field(name, texture_record::MappedData(0, 0)), pitch = Field(name, texture_record::MappedPitch(0, 0));
  // Stops the test before it reads guest memory through a null address.
  ASSERT_NE(data, 0u);
  EXPECT_EQ(Read(data, 8), (std::vector<uint8_t>{10, 20, 30, 0xFF, 40, 50, 60, 0xFF}));
  EXPECT_EQ(Read(data + pitch, 8), (std::vector<uint8_t>{1, 2, 3, 0xFF, 4, 5, 6, 0xFF}));
  EXPECT_NE(Field(name, texture_record::kFlags) & texture_record::kHasImage, 0u);

  // RGB8 given as BGRA: four bytes per pixel, the fourth made opaque.
  name = NewTexture(kTex2D);
  // The 7s stand in the fourth byte so that a plain copy would show. The first three bytes keep
  // their source order.
  Image(kTex2D, 0, kGlRgb8, 2, 2, 0x80E1, kGlUnsignedByte, Bytes({10, 20, 30, 7, 40, 50, 60, 7, 1, 2, 3, 7, 4, 5, 6, 7}));
  data = Field(name, texture_record::MappedData(0, 0)), pitch = Field(name, texture_record::MappedPitch(0, 0));
  ASSERT_NE(data, 0u);
  EXPECT_EQ(Read(data, 8), (std::vector<uint8_t>{10, 20, 30, 0xFF, 40, 50, 60, 0xFF}));
  EXPECT_EQ(Read(data + pitch, 8), (std::vector<uint8_t>{1, 2, 3, 0xFF, 4, 5, 6, 0xFF}));

  // Luminance-alpha floats become pairs of 16-bit floats.
  name = NewTexture(kTex2D);
  const uint32_t floats = Alloc(16);
  // Stored as guest words, so the conversion reads the floats in the guest's big-endian order.
  LayWords(floats, {std::bit_cast<uint32_t>(1.0f), std::bit_cast<uint32_t>(-2.0f), std::bit_cast<uint32_t>(0.5f),
                    std::bit_cast<uint32_t>(70000.0f)});
  Image(kTex2D, 0, kGlLuminanceAlpha16f, 2, 1, kGlLuminanceAlpha, kGlFloat, floats);
  data = Field(name, texture_record::MappedData(0, 0));
  // The halves are big-endian too: 1.0 is 3C00, -2.0 is C000 and 0.5 is 3800. 70000 lies beyond
  // the half range and becomes 7BFF, which is 65504.
  EXPECT_EQ(Read(data, 8), (std::vector<uint8_t>{0x3C, 0x00, 0xC0, 0x00, 0x38, 0x00, 0x7B, 0xFF}));

  // DXT5 6 x 6 is 2 x 2 whole blocks: the partial ones at the edges are copied too.
  name = NewTexture(kTex2D);
  std::vector<uint8_t> blocks(64);
  // Values 1 to 64 are all different and none is zero, so a block that is missing or in the wrong
  // place shows up.
  for (uint32_t i = 0; i < 64; ++i) blocks[i] = uint8_t(i + 1);
  Compressed(kTex2D, 0, kGlDxt5, 6, 6, Bytes(blocks));
  data = Field(name, texture_record::MappedData(0, 0)), pitch = Field(name, texture_record::MappedPitch(0, 0));
  EXPECT_EQ(Read(data, 32), std::vector<uint8_t>(blocks.begin(), blocks.begin() + 32));
  // For compressed data one pitch spans a row of blocks, not a row of pixels: two blocks of 16
  // bytes make the 32 compared here.
  EXPECT_EQ(Read(data + pitch, 32), std::vector<uint8_t>(blocks.begin() + 32, blocks.end()));
}

TEST_F(TextureImagesTest, EachLevelIsLockedOnceAndStorageIsMadeAnewOnlyWhenItCannotHoldTheImage) {
  const uint32_t name = NewTexture(kTex2D);
  const uint32_t pixels = Alloc(16 * 16 * 4);
  Take();
  Image(kTex2D, 0, kGlRgba8, 16, 16, kGlRgba, kGlUnsignedByte, pixels);
  // The repeat finds storage of the right size and format that is already mapped, so each count
  // below stays at one.
  Image(kTex2D, 0, kGlRgba8, 16, 16, kGlRgba, kGlUnsignedByte, pixels);
  EXPECT_EQ(Count("Create("), 1u);
  EXPECT_EQ(Count("Lock("), 1u);
  EXPECT_EQ(Count("Unlock("), 1u);
  const uint32_t first = Field(name, texture_record::kMainTexture);

  // The same storage takes a level it has not got (limit 0: one level): nothing is written.
  Image(kTex2D, 1, kGlRgba8, 8, 8, kGlRgba, kGlUnsignedByte, pixels);
  EXPECT_EQ(Field(name, texture_record::kMainTexture), first);
  EXPECT_EQ(Field(name, texture_record::MappedData(0, 1)), 0u);

  // A larger level 0, or another format: new storage, mapped afresh.
  Take();
  const uint32_t larger = Alloc(32 * 32 * 4);
  // 24 x 24 does not fit in 16 x 16 storage. The new texture has its own memory, so the old
  // mapping cannot be used and a second lock is needed.
  Image(kTex2D, 0, kGlRgba8, 24, 24, kGlRgba, kGlUnsignedByte, larger);
  EXPECT_EQ(Count("Create(24,24,"), 1u);
  EXPECT_EQ(Count("Lock("), 1u);
  Take();
  Image(kTex2D, 0, 0x8045, 24, 24, kGlLuminanceAlpha, kGlUnsignedByte, larger);
  // The size is unchanged and the format alone forces the new storage. 0x800000A is 0x200 << 18 |
  // 0x10A from the format table, less the tiling bit 0x100.
  EXPECT_EQ(Count("Create(24,24,1,1,0,0x800000A,"), 1u);
}

TEST_F(TextureImagesTest, AnImageFromTheBufferBoundLastAliasesItsMemory) {
  constexpr uint32_t kGlPixelUnpackBuffer = 0x88EC;
  Call(addr::kGlGenBuffers, {1, names});
  const uint32_t buffer = Word(names);
  Call(addr::kGlBindBuffer, {kGlPixelUnpackBuffer, buffer});
  Call(addr::kGlBufferData, {kGlPixelUnpackBuffer, 65536, 0, 0x88E0});
  // The buffer's memory address, from which the expected data addresses below are computed.
  const uint32_t block = Word(addr::kGlBufferManager + buffer_manager::Record(buffer - 1) + buffer_record::kHeapBlock);
  ASSERT_NE(block, 0u);

  const uint32_t name = NewTexture(kTexSingle);
  // The 5 is planted so that the 0 expected after the upload must have been written by the upload
  // itself.
  LayWords(Record(name) + texture_record::kMipLevelLimit, {5});
  Take();
  // With a buffer bound, the last argument is an offset into it, not an address. 256 plus the 1024
  // bytes of the image stays well inside the 65536.
  Image(kTexSingle, 0, kGlRgba8, 16, 16, kGlRgba, kGlUnsignedByte, 256);
  const uint32_t header = Field(name, texture_record::kMainTexture);
  ASSERT_NE(header, 0u);
  EXPECT_EQ(Word(header + guest::kD3DResourceDataOffset), block + 256);
  EXPECT_EQ(Field(name, texture_record::kFlags) & texture_record::kBufferAliased, texture_record::kBufferAliased);
  EXPECT_EQ(Field(name, texture_record::kMipLevelLimit), 0u);
  EXPECT_EQ(Count("Create("), 0u);
  // Neither storage nor a lock: the pixels are used where they lie in the buffer and nothing is
  // copied.
  EXPECT_EQ(Count("Lock("), 0u);

  // Another offset points the same header elsewhere.
  Image(kTexSingle, 0, kGlRgba8, 16, 16, kGlRgba, kGlUnsignedByte, 512);
  EXPECT_EQ(Field(name, texture_record::kMainTexture), header);
  EXPECT_EQ(Word(header + guest::kD3DResourceDataOffset), block + 512);
}

TEST(TextureFloatConversion, ExactValuesMatchPythonsHalfFloatsAndTheRestTruncates) {
  // Includes the edges of the half format: 65504 is its largest finite value, 6.1e-05 its smallest
  // normal one and 5.96e-08 its smallest subnormal. The order must match the Python argument list
  // below, since results are paired by index.
  const float exact[] = {1.0f, -2.0f, 0.5f, 65504.0f, 0.0f, -0.0f, 6.103515625e-05f, 5.9604644775390625e-08f};
  const std::vector<uint8_t> oracle = rex::testing::PythonStructPack(
      ">8e", "1.0, -2.0, 0.5, 65504.0, 0.0, -0.0, 6.103515625e-05, 5.9604644775390625e-08");
  if (oracle.empty()) GTEST_SKIP() << "python3 cannot run";
  for (size_t i = 0; i < std::size(exact); ++i) {
    // Python packs big-endian, so the even byte is the high one: 0x3C and 0x00 give 0x3C00 for
    // 1.0.
    EXPECT_EQ(textures::FloatToHalf(std::bit_cast<uint32_t>(exact[i])), uint16_t(oracle[2 * i] << 8 | oracle[2 * i + 1]))
        << exact[i];
  }
  // These inputs are not exactly representable or are special. 0.00006 divided by 2^-24 is 1006.6,
  // which truncates to 1006, or 0x3EE. Finite overflow stops at the largest finite value, while
  // infinities remain infinite and keep their sign.
  struct Case {
    float in;
    uint16_t out;
  } cases[] = {
      {0.00006f, 0x03EE},        // a subnormal, truncated
      {1e-10f, 0x0000},          // below the smallest subnormal
      {1.0009765f, 0x3C00},      // just under 1 + 2^-10: truncated, not rounded
      {70000.0f, 0x7BFF},        // beyond the range: the largest finite value
      {-1e30f, 0xFBFF},
      {INFINITY, 0x7C00},
      {-INFINITY, 0xFC00},
      {NAN, 0x7FFF},
  };
  for (const Case& c : cases) EXPECT_EQ(textures::FloatToHalf(std::bit_cast<uint32_t>(c.in)), c.out) << c.in;
}

// The renderer reads a tiled upload back through the sampler's fetch constant to the same texels.
TEST_F(TextureImagesTest, TiledLevelsReadBackThroughTheRendererByteForByte) {
  struct Case {
    uint32_t internal, format, width, height, bytes_per_element, block;
    bool compressed;
  } cases[] = {{kGlRgba8, kGlRgba, 70, 40, 4, 1, false}, {kGlDxt1, 0, 64, 48, 8, 4, true}};
  for (const Case& c : cases) {
    const uint32_t name = NewTexture(kTex2D);
    // Counted in elements: the DXT1 case has 64 / 4 = 16 by 48 / 4 = 12 blocks, so 16 * 12 * 8 =
    // 1536 bytes.
    const uint32_t across = c.width / c.block, down = c.height / c.block;
    std::vector<uint8_t> pixels(size_t(across) * down * c.bytes_per_element);
    // i * 13 alone repeats every 256 bytes. Adding i / 256 shifts each run by one, so byte 0 is 0
    // and byte 256 is 1, and tiles that swapped places would not compare equal.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 13 + i / 256);
    if (c.compressed) {
      Compressed(kTex2D, 0, c.internal, c.width, c.height, Bytes(pixels));
    } else {
      Image(kTex2D, 0, c.internal, c.width, c.height, c.format, kGlUnsignedByte, Bytes(pixels));
    }
    // Images with pixels can be untiled, as 16 x 16 is above. Without this check the test could
    // pass without touching the tiled path.
    ASSERT_NE(Field(name, texture_record::kFormatWord) & 0x100, 0u) << "tiled";
    Call(addr::kGlBindTexture, {kTex2D, name});  // a later bind puts the texture on unit 0
    kv_plume::TextureFetch f;
    // Decodes the fetch constant from the device itself, so the bind must have written it there
    // first.
    kv_plume::DecodeFetchAt(f, Device() + guest::kD3DTextureFetchOffset, base());
    ASSERT_TRUE(f.valid);
    EXPECT_EQ(f.width, c.width);
    EXPECT_EQ(f.tiled, 1);
    kv_plume::DecodedTexture d;
    ASSERT_TRUE(kv_plume::DecodeTexture(f, base(), d));
    // The decoder returns rows without padding, and compressed data still as blocks, so its output
    // has exactly the size of the source.
    ASSERT_EQ(d.pixels.size(), pixels.size());
    EXPECT_EQ(d.pixels, pixels) << std::hex << c.internal;
  }
}

}  // namespace
}  // namespace game::graphics::testing
