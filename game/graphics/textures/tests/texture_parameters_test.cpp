// Texture parameters (wrap modes, filters, anisotropy, mip range, LOD bias, border colour) and the
// texture environment.

#include <bit>
#include <string>
#include <vector>

#include "game/graphics/addresses.h"
#include "game/graphics/device_layout.h"
#include "game/graphics/texture_layout.h"
#include "game/top_level/heap_addresses.h"
#include "guest/d3d9.h"
#include "guest/imports.h"
#include "sampler_fixture.h"

namespace game::graphics::testing {
namespace {

// Drives the layer's guest GL entry points for texture parameters and checks two results of each
// call: the words left in the bound texture's record and the ordered list of device calls
// collected in `trace`. The fixture creates and binds one name first and installs the spies
// afterwards, so a test starts with an empty trace. Taking the trace also clears it, so an
// expectation covers just the calls since the last take, and a test discards set-up calls by
// taking them unread.
constexpr uint32_t kManager = addr::kGlTextureManager;
constexpr uint32_t kTex2D = 0x9000;
constexpr uint32_t kWrapS = 0x2802, kMagFilter = 0x2800, kMinFilter = 0x2801, kAnisotropy = 0x84FE,
                   kBorderColor = 0x1004, kLodBias = 0x8501, kBaseLevel = 0x813C, kMaxLevel = 0x813D;
constexpr uint32_t kNearest = 0x2600, kLinear = 0x2601;

class TextureParametersTest : public SamplerTest {
 protected:
  void SetUp() override {
    SamplerTest::SetUp();
    ASSERT_TRUE(StartUp());
    UseFakeHeap(top_level::addr::kOperatorNew, top_level::addr::kOperatorDelete);
    // `scratch` is assigned inside the argument list, so the guest call writes the new name to the
    // same address the next line reads.
    Call(addr::kGlGenTextures, {1, scratch = Alloc(16)});
    name = rex::Load32(base(), scratch);
    Call(addr::kGlBindTexture, {kTex2D, name});
    // Names start at 1 and records at 0: name 1 has record 0. `record` stays on this texture even
    // when a test binds another name.
    record = kManager + texture_manager::Record(name - 1);
    SpyOnSamplers();
    Spy({{addr::kGlResumeForCall, "Resume"},
         {addr::kGlCoordReplaceImpl, "CoordReplace", 1, 2}});
  }
  uint32_t Field(uint32_t field) { return rex::Load32(base(), record + field); }
  void Parami(uint32_t pname, uint32_t value) { Call(addr::kGlTexParameteri, {kTex2D, pname, value}); }
  // The float travels in f1, outside the integer argument list, so it has to be set before the
  // call.
  void Paramf(uint32_t pname, float value) {
    ctx.f1 = value;
    Call(addr::kGlTexParameterf, {kTex2D, pname});
  }
  std::vector<std::string> Take() { return std::exchange(trace, {}); }

  uint32_t scratch = 0, name = 0, record = 0;
};

TEST_F(TextureParametersTest, WrapModesMapToAddressModesAndUnmappedOnesChangeNothing) {
  // Several GL modes share one address mode (0x2900 and 0x812F both give 2), so the GL value
  // cannot be recovered from the mode; the record holds both.
  struct Case {
    uint32_t gl, mode;
  } cases[] = {{0x2901, 0}, {0x2900, 2}, {0x812F, 2}, {0x812D, 6}, {0x8370, 1}, {0x8742, 3}, {0x8743, 1}, {0x8912, 7}};
  for (const Case& c : cases) {
    Call(addr::kGlWrapToD3D, {c.gl});
    EXPECT_EQ(uint32_t(Result()), c.mode) << std::hex << c.gl;
  }
  Parami(kWrapS, 0x2900);
  EXPECT_EQ(Field(texture_record::kAddressU), 2u);
  EXPECT_EQ(Field(texture_record::kGlWrapS), 0x2900u);
  EXPECT_EQ(Take(), (std::vector<std::string>{"State(0,1,2)"}));
  // 0x812E has no mapping. The trace below holds one entry, from the 0x2803 call, which shows that
  // the rejected call reached neither the record nor the device.
  Parami(kWrapS, 0x812E);
  Parami(0x2803, 0x8743);
  EXPECT_EQ(Field(texture_record::kAddressU), 2u);
  EXPECT_EQ(Field(texture_record::kGlWrapS), 0x2900u);
  EXPECT_EQ(Field(texture_record::kAddressV), 1u);
  EXPECT_EQ(Take(), (std::vector<std::string>{"State(0,2,1)"}));
}

TEST_F(TextureParametersTest, FiltersTakeThePlainMappingWithoutAnisotropy) {
  // Mip value 2 goes with the two filters that use no mipmaps. Magnification accepts the mipmap
  // filters too and takes their minification half: 0x2701 gives 1.
  struct Case {
    uint32_t gl, min, mip, mag;
  } cases[] = {{0x2600, 0, 2, 0}, {0x2601, 1, 2, 1}, {0x2700, 0, 0, 0},
               {0x2701, 1, 0, 1}, {0x2702, 0, 1, 0}, {0x2703, 1, 1, 1}};
  for (const Case& c : cases) {
    Parami(kMinFilter, c.gl);
    Parami(kMagFilter, c.gl);
    EXPECT_EQ(Field(texture_record::kMinFilter), c.min) << std::hex << c.gl;
    EXPECT_EQ(Field(texture_record::kMipFilter), c.mip) << std::hex << c.gl;
    EXPECT_EQ(Field(texture_record::kMagFilter), c.mag) << std::hex << c.gl;
  }
  Take();
  Parami(kMinFilter, 0x2701);
  EXPECT_EQ(Take(), (std::vector<std::string>{"Min(0,1)", "State(0,7,0)"}));
  // 0x2704 is one past the last mapped filter.
  Parami(kMinFilter, 0x2704);
  EXPECT_EQ(Field(texture_record::kGlMinFilter), 0x2701u) << "not even the GL copy";
  EXPECT_TRUE(Take().empty());
}

TEST_F(TextureParametersTest, AnisotropyTruncatesCapsAndRestoresTheStoredFilters) {
  Parami(kMinFilter, 0x2701);
  Parami(kMagFilter, kNearest);
  Take();
  Paramf(kAnisotropy, 4.7f);
  EXPECT_EQ(Field(texture_record::kMaxAnisotropy), 4u);
  // This 4 is the anisotropic filter code, not the degree set above; the 1.5 case below has degree
  // 1 and still reads 4 here.
  EXPECT_EQ(Field(texture_record::kMinFilter), 4u);
  EXPECT_EQ(Field(texture_record::kMagFilter), 4u);
  EXPECT_EQ(Take(), (std::vector<std::string>{"Min(0,4)", "Mag(0,4)", "State(0,7,0)", "State(0,10,4)"}));
  // Any filter now stays anisotropic, the mip filter as it was.
  Parami(kMinFilter, 0x2703);
  EXPECT_EQ(Field(texture_record::kMinFilter), 4u);
  EXPECT_EQ(Field(texture_record::kMipFilter), 0u);
  Paramf(kAnisotropy, 40.0f);
  EXPECT_EQ(Field(texture_record::kMaxAnisotropy), 16u);
  Take();
  // Exactly 1.0 goes back to the stored GL filters. The minification filter is 0x2703, set while
  // anisotropy was on, so min and mip both become 1; magnification returns to nearest, 0.
  Paramf(kAnisotropy, 1.0f);
  EXPECT_EQ(Field(texture_record::kMaxAnisotropy), 1u);
  EXPECT_EQ(Field(texture_record::kMinFilter), 1u);
  EXPECT_EQ(Field(texture_record::kMipFilter), 1u);
  EXPECT_EQ(Field(texture_record::kMagFilter), 0u);
  EXPECT_EQ(Take(), (std::vector<std::string>{"Min(0,1)", "State(0,7,1)", "Mag(0,0)"}));
  // 1.5 truncates to 1 but still switches both filters to anisotropic; the next filter call maps plainly.
  Paramf(kAnisotropy, 1.5f);
  EXPECT_EQ(Field(texture_record::kMaxAnisotropy), 1u);
  EXPECT_EQ(Field(texture_record::kMinFilter), 4u);
  Parami(kMinFilter, kNearest);
  EXPECT_EQ(Field(texture_record::kMinFilter), 0u);
}

TEST_F(TextureParametersTest, BorderColourIsAllOrNothingAndMipRangeAndBiasGoStraightToTheDevice) {
  const uint32_t colour = Alloc(16);
  rex::StoreF32(base(), colour, 0.0f);
  Call(addr::kGlTexParameterv, {kTex2D, kBorderColor, colour});
  EXPECT_EQ(Field(texture_record::kBorderColor), 0u);
  // Any component that is not zero on the 8-bit scale turns the whole device colour to 0xFFFFFFFF,
  // while the GL copy keeps the exact 0.5.
  rex::StoreF32(base(), colour + 8, 0.5f);  // blue: 127 on the 8-bit scale
  Call(addr::kGlTexParameterv, {kTex2D, kBorderColor, colour});
  EXPECT_EQ(Field(texture_record::kBorderColor), 0xFFFFFFFFu);
  EXPECT_EQ(rex::LoadF32(base(), record + texture_record::kGlBorderColor + 8), 0.5f);
  Parami(kBaseLevel, 2);
  Parami(kMaxLevel, 5);
  Paramf(kLodBias, -1.5f);
  EXPECT_EQ(Field(texture_record::kFirstMipLevel), 2u);
  EXPECT_EQ(Field(texture_record::kMipLevelLimit), 5u);
  // The bias is kept and passed on as raw float bits: -1.5 is 0xBFC00000, as in the trace below.
  EXPECT_EQ(Field(texture_record::kLodBias), std::bit_cast<uint32_t>(-1.5f));
  EXPECT_EQ(Take(), (std::vector<std::string>{"State(0,4,0)", "State(0,4,0xFFFFFFFF)", "Largest(0,2)", "Smallest(0,5)",
                                              "Bias(0,0xBFC00000)"}));
  // An empty slot takes nothing.
  Call(addr::kGlBindTexture, {kTex2D, 0});
  Take();
  Parami(kMaxLevel, 9);
  EXPECT_EQ(Field(texture_record::kMipLevelLimit), 5u);
  EXPECT_TRUE(Take().empty());
}

TEST_F(TextureParametersTest, AHalfFloatTextureSamplesItsExactAlternateForPurePointSampling) {
  constexpr uint32_t kGlRgba16f = 0x881A, kGlRgba = 0x1908, kGlFloat = 0x1406;
  // The call has nine arguments, one more than the integer argument registers hold, so it needs
  // the helper that also fills the stack.
  rex::CallGuestWithStack(ctx, base(), addr::kGlTexImage2D, {kTex2D, 0, kGlRgba16f, 64, 64, 0, kGlRgba, kGlFloat, 0});
  const uint32_t main = Field(texture_record::kMainTexture), alternate = Field(texture_record::kAltTexture);
  ASSERT_NE(alternate, 0u);
  // The two texture headers point at the same texel data, so switching between them copies
  // nothing.
  EXPECT_EQ(rex::Load32(base(), alternate + guest::kD3DResourceDataOffset),
            rex::Load32(base(), main + guest::kD3DResourceDataOffset));
  Call(addr::kGlBindTexture, {kTex2D, name});
  Take();
  Parami(kMinFilter, kNearest);
  EXPECT_EQ(Field(texture_record::kFlags) & texture_record::kSampleAlternate, 0u) << "magnification still linear";
  Take();
  Parami(kMagFilter, kNearest);
  EXPECT_NE(Field(texture_record::kFlags) & texture_record::kSampleAlternate, 0u);
  EXPECT_EQ(Take()[1], fmt::format("SetTexture(0,0x{:X})", alternate));
  // One linear filter is enough to bring the main texture back; the alternate needs both filters
  // at nearest.
  Parami(kMagFilter, kLinear);
  EXPECT_EQ(Field(texture_record::kFlags) & texture_record::kSampleAlternate, 0u);
  EXPECT_EQ(Take()[1], fmt::format("SetTexture(0,0x{:X})", main));
}

TEST_F(TextureParametersTest, EnvironmentTakesOnlyLodBiasAndCoordReplaceAndBracketsTheBias) {
  Call(addr::kGlTexEnvi, {0x2300, 0x2200, 0x2100});
  EXPECT_TRUE(Take().empty());
  // The value 0x101 arrives as 1, so it is not handed on whole.
  Call(addr::kGlTexEnvi, {0x8861, 0x8862, 0x101});
  EXPECT_EQ(Take(), (std::vector<std::string>{"CoordReplace(0,1)"}));
  // In suspend mode the bias resumes the device for its call.
  Call(addr::kGlEnterSuspendMode);
  // Without a saved device the layer would not be suspended, and the Resume check below would
  // prove nothing.
  ASSERT_NE(BlockWord(device_block::kSavedDevice), 0u);
  Take();
  ctx.f1 = 0.25f;
  Call(addr::kGlTexEnvf, {0x8500, kLodBias});
  const std::vector<std::string> calls = Take();
  // Guards the two index reads; further calls may follow them.
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[0], "Resume");
  EXPECT_EQ(calls[1], "Bias(0,0x3E800000)");
  // The environment's bias goes to the device for the unit, so the bound texture's own value stays
  // 0.
  EXPECT_EQ(Field(texture_record::kLodBias), 0u) << "the record keeps its own bias";
  Call(addr::kGlLeaveSuspendMode);
}

}  // namespace
}  // namespace game::graphics::testing
