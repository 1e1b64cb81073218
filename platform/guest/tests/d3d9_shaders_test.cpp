// The platform's shader compiler stand-in and utility library, shader objects, and the draw path's
// stream sources and vertex-fetch patching.

#include <fmt/format.h>

#include <array>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "guest/d3d9.h"
#include "guest/imports.h"
#include "guest/shader_compiler.h"
#include "rex/guest_access.h"
#include "rex/testing/guest_test.h"

namespace guest {
namespace {

namespace sc = shader_container;
namespace ct = constant_table;

// Runs the shader functions as guest calls and checks the words and bytes they leave in guest
// memory. The fixture registers a ShaderDescription under a source text, has the matching
// container built from it and copies that into the guest. The tests follow the container through
// compiling, reading back its inputs and constants, creating shader objects and, in the derived
// fixture, drawing. Registration has to come before the container is built or compiled, since an
// unregistered text yields a container without inputs.
class ShadersTest : public rex::testing::GuestTest {
 protected:
  uint32_t Word(uint32_t address) { return rex::Load32(base(), address); }
  // The extra byte leaves room for the terminator.
  uint32_t Text(std::string_view text) {
    const uint32_t at = Alloc(uint32_t(text.size()) + 1);
    LayString(at, text);
    return at;
  }
  // CompileShaderText on the text; the code object (0 on failure) and the error-message object.
  std::pair<uint32_t, uint32_t> Compile(std::string_view text, uint32_t length) {
    const uint32_t source = Text(text), code = Alloc(4), errors = Alloc(4);
    // The code output starts as a non-zero word, so the 0 expected after a failure has to have
    // been written by the compiler.
    LayWords(code, {0xDEAD});
    // Eight arguments travel in registers r3 to r10. The last two, the error output and a 0, are
    // arguments 8 and 9, so they need a stack frame of ten doublewords to be written into.
    rex::GuestStackFrame frame(ctx, base(), 10 * 8);
    LayWords(uint32_t(ctx.r1) + rex::GuestArgumentOffset(8), {errors});
    LayWords(uint32_t(ctx.r1) + rex::GuestArgumentOffset(9), {0});
    Call(kCompileShaderText, {source, length, 0, 0, Text("main"), kVertexShaderProfileText, 0, code});
    // Kept in a member because the Virtual calls that follow a compile replace what Result()
    // returns.
    result = uint32_t(Result());
    return {Word(code), Word(errors)};
  }
  uint32_t Virtual(uint32_t object, uint32_t slot, std::initializer_list<uint64_t> args = {}) {
    return uint32_t(rex::CallVirtual(ctx, base(), object, slot, args));
  }
  // Registers the description first, then builds the container and copies it to the guest, so the
  // returned address holds a container with the inputs and constants of d.
  uint32_t Container(const std::string& text, const ShaderDescription& d) {
    RegisterShaderDescription(text, d);
    const std::vector<uint8_t> bytes = ShaderContainerFor(text);
    const uint32_t at = Alloc(uint32_t(bytes.size()));
    rex::CopyToGuest(base(), at, bytes.data(), bytes.size());
    return at;
  }
  uint32_t CreateDevice() {
    const uint32_t params = Alloc(kPresentParamsSize), out = Alloc(4);
    LayWords(params, {1280, 720});
    Call(kD3DDeviceInitialization, {0, 1, 0, 4, params, out});
    return Word(out);
  }
  // A declaration of the elements {stream, offset, type, usage, usage index}.
  uint32_t Declaration(std::initializer_list<std::array<uint32_t, 5>> elements) {
    // One element more than the list, for the end marker.
    const uint32_t list = Alloc(uint32_t(elements.size() + 1) * kVertexElementSize);
    uint32_t at = list;
    for (const auto& e : elements) {
      // Three words an element: {3, 4, 0x1A2086, 10, 0} becomes 0x00030004, 0x001A2086,
      // 0x000A0000, with the stream above the offset and the usage above its index.
      LayWords(at, {e[0] << 16 | e[1], e[2], e[3] << 16 | e[4] << 8});
      at += kVertexElementSize;
    }
    LayWords(at, {0x00FF0000, kVertexElementEndType, 0});
    Call(kCreateVertexDeclaration, {list});
    return uint32_t(Result());
  }
  uint32_t result = 0;
};

// Inputs are pairs of usage and usage index, here position 0 and colour 0. Constants are name,
// register set, first register and register count, so Transform takes four registers of set 2 from
// register 0.
ShaderDescription PositionColour() {
  ShaderDescription d;
  d.inputs = {{0, 0}, {10, 0}};
  d.constants = {{"Transform", 2, 0, 4}, {"Sampler0", 3, 0, 1}, {"Tint", 2, 70, 1}};
  return d;
}

TEST_F(ShadersTest, ContainersFollowTheTextAndItsDescription) {
  RegisterShaderDescription("pc", PositionColour());
  // Building twice from one text must give equal bytes, because later tests rebuild the container
  // to get the bytes they compare with.
  const std::vector<uint8_t> a = ShaderContainerFor("pc"), again = ShaderContainerFor("pc"),
                             other = ShaderContainerFor("another text"), unknown = ShaderContainerFor("zz");
  EXPECT_EQ(a, again);
  EXPECT_NE(a, other);
  EXPECT_GE(unknown.size(), 64u) << "large enough for the shader dump to hash";
  EXPECT_EQ(rex::LoadBE32(&unknown[sc::kInputCountOffset]), 0u);
  EXPECT_EQ(rex::LoadBE32(&a[sc::kMagicOffset]), sc::kMagic);
  const uint32_t header = rex::LoadBE32(&a[sc::kHeaderBytesOffset]), microcode = rex::LoadBE32(&a[sc::kMicrocodeBytesOffset]);
  // The microcode follows the header directly and ends the container, which is why the fetches
  // below are found from the header size.
  EXPECT_EQ(a.size(), size_t(header) + microcode);
  ASSERT_EQ(rex::LoadBE32(&a[sc::kInputCountOffset]), 2u);
  // Input k's fetch is instruction 3 + k, a placeholder on fetch constant 95 with no format or stride.
  for (uint32_t k = 0; k < 2; ++k) {
    EXPECT_EQ(rex::LoadBE16(&a[sc::kInputsOffset + 4 * k + sc::kInputInstruction]), 3 + k);
    // An instruction is 12 bytes, so input 0's fetch starts 36 bytes into the microcode and input
    // 1's starts at 48.
    const uint8_t* fetch = &a[header + (3 + k) * 12];
    const uint32_t w0 = rex::LoadBE32(fetch), w1 = rex::LoadBE32(fetch + 4), w2 = rex::LoadBE32(fetch + 8);
    // The low 20 bits carry the base plus the instruction's own number, which tells the
    // placeholders apart.
    EXPECT_EQ(w0 & 0xFFFFF, sc::kFetchIdentityBase + 3 + k);
    // The fetch constant is split into a group of three and a place within it: 95 is 31 * 3 + 2,
    // with 31 in bits 20 to 24 and 2 in bits 25 and 26.
    EXPECT_EQ(((w0 >> 20) & 0x1F) * 3 + ((w0 >> 25) & 3), 95u);
    EXPECT_EQ((w1 >> 16) & 0x3F, 0u);
    EXPECT_EQ(w1 & 0xFFF, sc::kFetchSwizzle);
    EXPECT_EQ(w2, 0u);
  }
}

TEST_F(ShadersTest, CompilingGivesACodeObjectOrAnErrorMessage) {
  RegisterShaderDescription("pc", PositionColour());
  auto [code, errors] = Compile("pc and more", 2);  // the length counts, not the terminator
  EXPECT_EQ(result, kShaderOk);
  ASSERT_NE(code, 0u);
  EXPECT_EQ(errors, 0u);
  const std::vector<uint8_t> expected = ShaderContainerFor("pc");
  // ASSERT rather than EXPECT, since the comparison below reads that many bytes from the code
  // object.
  ASSERT_EQ(Virtual(code, shader_buffer::kSlotSize), expected.size());
  EXPECT_EQ(std::memcmp(rex::HostPtr(base(), Virtual(code, shader_buffer::kSlotPointer)), expected.data(), expected.size()), 0);
  // The reference handed out by the compile is the last one, so the count falls to 0.
  EXPECT_EQ(Virtual(code, shader_buffer::kSlotRelease), 0u);

  ShaderDescription broken;
  broken.fails = true;
  broken.error = "error X3000: syntax error";
  RegisterShaderDescription("broken", broken);
  struct Case {
    std::string text;
    uint32_t length;
    // The first failure reports the description's own error; the second has length 0 and gets a
    // fixed message.
    std::string message;
  } failures[] = {{"broken", 6, "error X3000: syntax error"}, {"", 0, "error: no source text"}};
  for (const Case& c : failures) {
    std::tie(code, errors) = Compile(c.text, c.length);
    EXPECT_EQ(result, kShaderFail);
    EXPECT_EQ(code, 0u) << "the code output is cleared";
    ASSERT_NE(errors, 0u);
    EXPECT_EQ(rex::LoadString(base(), Virtual(errors, shader_buffer::kSlotPointer)), c.message);
  }
  EXPECT_EQ(std::string(rex::LoadString(base(), kVertexShaderProfileText)), "vs_3_0");
  Call(kShaderProfilePixel, {0});
  EXPECT_EQ(rex::LoadString(base(), uint32_t(Result())), "ps_3_0");
}

TEST_F(ShadersTest, TheUtilityLibraryReadsInputsAndConstantsBack) {
  const uint32_t function = Container("pc", PositionColour());
  const uint32_t count = Alloc(4), pairs = Alloc(64);
  // With a null pair buffer the call just reports how many inputs there are.
  Call(kReadShaderInputSemantics, {function, 0, count});
  EXPECT_EQ(Word(count), 2u);
  // The count goes both ways: room in pairs on entry, pairs written on return. Room for 1 gives 1
  // although there are 2, and room for 8 gives 2.
  LayWords(count, {1});
  Call(kReadShaderInputSemantics, {function, pairs, count});
  EXPECT_EQ(Word(count), 1u) << "no more pairs than room for";
  LayWords(count, {8});
  Call(kReadShaderInputSemantics, {function, pairs, count});
  EXPECT_EQ(Word(count), 2u);
  EXPECT_EQ(std::vector<uint32_t>({Word(pairs), Word(pairs + 4), Word(pairs + 8), Word(pairs + 12)}),
            (std::vector<uint32_t>{0, 0, 10, 0}));

  Call(kCreateShaderConstantTable, {function});
  const uint32_t table = uint32_t(Result());
  ASSERT_NE(table, 0u);
  const uint32_t desc = Alloc(ct::kDescSize), constant = Alloc(ct::kConstantDescSize);
  EXPECT_EQ(Virtual(table, ct::kSlotGetDesc, {desc}), kShaderOk);
  EXPECT_EQ(Word(desc + ct::kDescConstants), 3u);
  std::vector<std::string> seen;
  for (uint32_t i = 0; i < 3; ++i) {
    // Handle 0 stands for the top level of the table, where the constants are numbered in the
    // order of the description.
    const uint32_t handle = Virtual(table, ct::kSlotGetConstant, {0, i});
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(Virtual(table, ct::kSlotGetConstantDesc, {handle, constant, count}), kShaderOk);
    seen.push_back(fmt::format("{} {} {} {}", rex::LoadString(base(), Word(constant + ct::kConstantDescName)),
                               Word(constant + ct::kConstantDescRegisterSet), Word(constant + ct::kConstantDescRegisterIndex),
                               Word(constant + ct::kConstantDescRegisterCount)));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"Transform 2 0 4", "Sampler0 3 0 1", "Tint 2 70 1"}));
  // Three constants make 2 the last valid index.
  EXPECT_EQ(Virtual(table, ct::kSlotGetConstant, {0, 3}), 0u);
  EXPECT_EQ(Virtual(table, ct::kSlotGetConstant, {Virtual(table, ct::kSlotGetConstant, {0, 0}), 0}), 0u)
      << "no members below a constant";
  // A lookup by name gives the same handle as the lookup by index, and the whole name has to
  // match: a prefix finds nothing.
  EXPECT_EQ(Virtual(table, ct::kSlotGetConstantByName, {0, Text("Tint")}), Virtual(table, ct::kSlotGetConstant, {0, 2}));
  EXPECT_EQ(Virtual(table, ct::kSlotGetConstantByName, {0, Text("Tin")}), 0u);
  // An address inside the table is not accepted as a constant's handle.
  EXPECT_EQ(Virtual(table, ct::kSlotGetConstantDesc, {table + 4, constant, 0}), kShaderInvalidCall);

  // A function of another compiler: no table, no inputs.
  const uint32_t foreign = Alloc(128);
  // The two sizes of 64 add up to the 128 bytes allocated, so it is the first word that sets this
  // function apart.
  LayWords(foreign, {0x102A1100, 64, 64});
  Call(kCreateShaderConstantTable, {foreign});
  EXPECT_EQ(Result(), 0u);
  Call(kReadShaderInputSemantics, {foreign, 0, count});
  EXPECT_EQ(Word(count), 0u);
}

TEST_F(ShadersTest, ShaderObjectsHoldTheirOwnCopyAndGiveTheFunctionBack) {
  const uint32_t code = Container("pc", PositionColour());
  const uint32_t size = uint32_t(ShaderContainerFor("pc").size());
  Call(kD3DDevice_CreateVertexShader, {code});
  const uint32_t a = uint32_t(Result());
  Call(kD3DDevice_CreateVertexShader, {code});
  const uint32_t b = uint32_t(Result());
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  EXPECT_NE(a, b);
  // The microcode must not be shared: a draw patches it in place, so two shaders from one code
  // would overwrite each other's fetches.
  EXPECT_NE(Word(a + kD3DShaderMicrocodeOffset), Word(b + kD3DShaderMicrocodeOffset));
  rex::FillGuest(base(), code, 0, size);  // the caller's code may go away after the creation
  const uint32_t count = Alloc(4), buffer = Alloc(size);
  // A null buffer asks for the size, which the caller then passes back as the room it has.
  Call(kD3DVertexShaderGetFunction, {a, 0, count});
  EXPECT_EQ(Word(count), size);
  // One byte short is enough for a refusal; nothing is cut to fit.
  LayWords(count, {size - 1});
  Call(kD3DVertexShaderGetFunction, {a, buffer, count});
  EXPECT_LT(int32_t(Result()), 0) << "a buffer too small";
  LayWords(count, {size});
  Call(kD3DVertexShaderGetFunction, {a, buffer, count});
  EXPECT_EQ(Result(), 0u);
  // Compared with a freshly built container, because the one at code has been zeroed by now.
  EXPECT_EQ(std::memcmp(rex::HostPtr(base(), buffer), ShaderContainerFor("pc").data(), size), 0);
  Call(kD3DPixelShaderGetFunction, {a, 0, count});
  EXPECT_LT(int32_t(Result()), 0) << "not a pixel shader";
  Call(kD3DDevice_CreatePixelShader, {Alloc(16)});
  EXPECT_EQ(Result(), 0u) << "a container with implausible sizes";

  const uint32_t strides = Alloc(4);
  // The stride is passed by address, and the bound shader keeps the value 28 itself. No
  // declaration is laid out at 0x40001000, so this checks that Bind stores the address.
  LayWords(strides, {28});
  Call(kD3DVertexShader_Bind, {a, 0, 0x40001000, strides, 0});
  EXPECT_EQ(Word(a + kD3DShaderBoundDeclarationOffset), 0x40001000u);
  EXPECT_EQ(Word(a + kD3DShaderBoundStrideOffset), 28u);
}

// Adds a device and one vertex shader with known inputs, and records the calls to the fetch patch
// function. Tests read the live microcode to see what a draw did to it.
class DrawPathTest : public ShadersTest {
 protected:
  void SetUp() override {
    // The base fixture comes first, since creating the device already allocates and calls in the
    // guest.
    ShadersTest::SetUp();
    device = CreateDevice();
    ASSERT_NE(device, 0u);
    Call(kD3DDevice_CreateVertexShader, {Container("pc", PositionColour())});
    shader = uint32_t(Result());
    microcode = Word(shader + kD3DShaderMicrocodeOffset);
    // No behaviour is given to this fake; the tests use its call count and arguments to see when a
    // draw decided to patch.
    patches = &FakeAt(kD3DVertexFetchPatch);
  }
  // The three words of the shader's live fetch instruction of input k.
  std::array<uint32_t, 3> Fetch(uint32_t k) {
    const uint32_t at = microcode + (3 + k) * 12;
    return {Word(at), Word(at + 4), Word(at + 8)};
  }
  // Builds the expected words of a patched fetch. Patched(4, 92, 6, 8, 4) puts 92 as group 30,
  // place 2 in the first word, format 6 in the second and 0x102 in the third: stride and offset
  // count in words, so 8 / 4 is 2 and 4 / 4 is 1, shifted by 8.
  static std::array<uint32_t, 3> Patched(uint32_t instruction, uint32_t fetch_constant, uint32_t format,
                                         uint32_t stride, uint32_t offset) {
    return {(sc::kFetchIdentityBase + instruction) | (fetch_constant / 3) << 20 | (fetch_constant % 3) << 25,
            format << 16 | sc::kFetchSwizzle, stride / 4 | (offset / 4) << 8};
  }
  uint32_t device = 0, shader = 0, microcode = 0;
  rex::testing::Fake* patches = nullptr;
};

TEST_F(DrawPathTest, StreamSourcesPointTheFetchConstantAtTheBuffersData) {
  Call(kD3DResourceAllocA, {256, 0, 0});
  const uint32_t vb = uint32_t(Result());
  const uint32_t data = Word(vb + kD3DResourceDataOffset);
  // Streams use the fetch constants from 95 downwards, 8 bytes each, so stream 3 has constant 92.
  auto constant = [&](uint32_t stream) { return Word(device + kD3DVertexFetchOffset + (95 - stream) * 8); };
  Call(kD3DDevice_SetStreamSource, {device, 3, vb, 32, 16, 2});
  // The top three address bits are dropped and the two lowest set: a start at 0xA0001020 would be
  // stored as 0x00001023.
  EXPECT_EQ(constant(3), ((data + 32) & 0x1FFFFFFF) | 3);
  // Strides are one word a stream, so stream 3's is 12 bytes in.
  EXPECT_EQ(Word(device + kD3DDeviceStreamStridesOffset + 12), 16u);
  Call(kD3DDevice_SetStreamSource, {device, 3, 0, 0, 0, 2});
  EXPECT_EQ(constant(3), 0u) << "no buffer";
  // The call takes the address of the resource header; the address of its data is treated like no
  // buffer.
  Call(kD3DDevice_SetStreamSource, {device, 3, data, 0, 16, 2});
  EXPECT_EQ(constant(3), 0u) << "a data address is not a buffer";
  Call(kD3DDevice_SetStreamSource, {device, 16, vb, 0, 16, 32});
  // Stream 16 would land on constant 95 - 16 = 79, which must stay untouched.
  EXPECT_EQ(Word(device + kD3DVertexFetchOffset + 79 * 8), 0u) << "stream 16 does not exist";
}

TEST_F(DrawPathTest, ADrawPatchesTheFetchesForTheDeclarationInForceOnlyWhenSomethingChanged) {
  // The vertex format is the low six bits of the element type: 0x2A23B9 gives 57 and 0x1A2086
  // gives 6, the formats expected below.
  const uint32_t declaration = Declaration({{0, 0, 0x2A23B9, 0, 0}, {3, 4, 0x1A2086, 10, 0}});
  // Strides are recorded even without a buffer, and they are all the patching needs from a stream
  // here.
  Call(kD3DDevice_SetStreamSource, {device, 0, 0, 0, 12, 1});
  Call(kD3DDevice_SetStreamSource, {device, 3, 0, 0, 8, 2});
  Call(kD3DDevice_SetVertexShader, {device, shader});
  Call(kD3DDevice_SetVertexDeclaration, {device, declaration});
  Call(kD3DDevice_DrawVertices, {device, 4, 0, 3});
  EXPECT_EQ(Fetch(0), Patched(3, 95, 57, 12, 0));
  // The colour sits in stream 3, so its fetch moves from placeholder constant 95 to 92.
  EXPECT_EQ(Fetch(1), Patched(4, 92, 6, 8, 4));
  ASSERT_EQ(patches->count(), 1u);
  EXPECT_EQ(patches->calls()[0].r3, shader);
  EXPECT_EQ(patches->calls()[0].r4, microcode);
  EXPECT_EQ(patches->calls()[0].r5, declaration);
  Call(kD3DDevice_DrawVertices, {device, 4, 0, 3});
  EXPECT_EQ(patches->count(), 1u) << "nothing changed";
  Call(kD3DDevice_SetStreamSource, {device, 3, 0, 0, 16, 2});
  Call(kD3DDevice_DrawVertices, {device, 4, 0, 3});
  EXPECT_EQ(patches->count(), 2u) << "a stride changed";
  EXPECT_EQ(Fetch(1), Patched(4, 92, 6, 16, 4));

  // Without a declaration on the device, the one bound to the shader with its stride; an input the
  // declaration lacks keeps its placeholder.
  const uint32_t bound = Declaration({{0, 0, 0x2A23B9, 0, 0}});
  const uint32_t strides = Alloc(4);
  LayWords(strides, {20});
  // A new shader is needed because the first one's fetches are already patched, and the last check
  // looks for an untouched placeholder.
  Call(kD3DDevice_CreateVertexShader, {Container("pc", PositionColour())});
  const uint32_t fresh = uint32_t(Result());
  Call(kD3DVertexShader_Bind, {fresh, 0, bound, strides, 0});
  Call(kD3DDevice_SetVertexShader, {device, fresh});
  Call(kD3DDevice_SetVertexDeclaration, {device, 0});
  Call(kD3DDevice_DrawVertices, {device, 4, 0, 3});
  ASSERT_EQ(patches->count(), 3u);
  EXPECT_EQ(patches->calls()[2].r5, bound);
  // Fetch reads through this member, so it has to follow the shader under test.
  microcode = Word(fresh + kD3DShaderMicrocodeOffset);
  // The device still holds stride 12 for stream 0, so the 20 shows that the bound stride is used
  // along with the bound declaration.
  EXPECT_EQ(Fetch(0), Patched(3, 95, 57, 20, 0));
  EXPECT_EQ(Fetch(1), Patched(4, 95, 0, 0, 0)) << "no colour in the declaration";
}

TEST_F(DrawPathTest, ShadersOfAnotherCompilerAreNotPatched) {
  const uint32_t foreign = Alloc(128);
  LayWords(foreign, {0x102A1100, 64, 64});
  Call(kD3DDevice_CreateVertexShader, {foreign});
  const uint32_t other = uint32_t(Result());
  // The shader must still be created; just the patching is left out.
  ASSERT_NE(other, 0u);
  Call(kD3DDevice_SetVertexShader, {device, other});
  // With a declaration in force, a missing one cannot be the reason that nothing is patched.
  Call(kD3DDevice_SetVertexDeclaration, {device, Declaration({{0, 0, 0x2A23B9, 0, 0}})});
  Call(kD3DDevice_DrawVertices, {device, 4, 0, 3});
  EXPECT_EQ(patches->count(), 0u);
}

}  // namespace
}  // namespace guest
