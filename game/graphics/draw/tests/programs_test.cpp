// Programs and the shader state before each draw: the program table, loading code, environment
// parameters and the constants that go up, the shaders chosen and the bank.

#include <bit>

#include <fmt/format.h>

#include "draw_fixture.h"
#include "game/graphics/matrix_layout.h"
#include "game/graphics/render_state_layout.h"
#include "rex/testing/oracle.h"

namespace game::graphics::testing {
namespace {

// The GL targets GL_VERTEX_PROGRAM_ARB and GL_FRAGMENT_PROGRAM_ARB. Ids of both kinds come from
// one table, and loading code writes the target into the record as its kind.
constexpr uint32_t kVertex = 0x8620, kFragment = 0x8804;

// Each test starts with the layer up but no program table, which the first GlGenPrograms creates.
// Tests that call SetUpBuiltins find ids 0 to 5 taken by the built-in programs, so the next id
// handed out is 6.
class ProgramsTest : public DrawLayerTest {
 protected:
  // The base set-up runs first because StartUp and Alloc work on the guest memory it prepares. A
  // failed ASSERT returns from here at once and leaves ids at 0.
  void SetUp() override {
    DrawLayerTest::SetUp();
    ASSERT_TRUE(StartUp());
    // Room for 160 ids of one word each; the largest request in these tests is 139.
    ids = Alloc(4 * 160);
  }
  // The number of ids handed out, not the capacity: after a request for 139 it reads 139 while the
  // table has room for 140 records.
  uint32_t Count() { return Manager(shader_manager::kProgramCount); }
  // The vertex registers of the device's constant storage.
  float Register(uint32_t r, uint32_t c) {
    // A register is four floats, 16 bytes. Register(5, 1) reads 16 * 5 + 4 * 1 = 84 bytes past the
    // start of the block.
    return rex::LoadF32(base(), Device() + guest::kD3DConstantBlockOffset + 16 * r + 4 * c);
  }
  // Lays the values one after another in a fresh guest block and returns its address, so two calls
  // never share storage and a call can be nested in an argument list.
  uint32_t Floats(std::initializer_list<float> values) {
    const uint32_t at = Alloc(uint32_t(values.size()) * 4);
    uint32_t i = 0;
    for (float v : values) rex::StoreF32(base(), at + 4 * i++, v);
    return at;
  }
  // The name of the constant behind a handle of the platform's constant table.
  std::string ConstantName(uint32_t handle) {
    // A handle is the guest address of a description whose name field points to the text. Handle
    // 0, a constant that was not found, gives an empty string, so the comparison fails instead of
    // reading near address 0.
    return handle ? rex::LoadString(base(), Word(handle + guest::constant_table::kConstantDescName)) : "";
  }
  // The guest address of the array every GlGenPrograms call here writes to. Each call starts again
  // at its first word, so earlier ids are overwritten.
  uint32_t ids = 0;
};

// The request for 139 stays under the minimum, so the block holds 140 records. Two more ids make
// 139 + 2 = 141, and the new block has exactly 141 records, with no spare room.
TEST_F(ProgramsTest, TheTableHoldsAtLeast140RecordsAndIsRegrownToExactlyTheCount) {
  Call(addr::kGlGenPrograms, {139, ids});
  EXPECT_EQ(Count(), 139u);
  const uint32_t table = Manager(shader_manager::kProgramTable);
  EXPECT_EQ(heap->live_blocks().at(table), 140 * program_record::kBytes);
  EXPECT_EQ(Word(ids + 4 * 138), 138u);
  // Record 138 is the last one handed out, so a copy that stops one record short would lose these
  // values. The two words land in kKind and kShader, which are adjacent.
  LayWords(table + 138 * program_record::kBytes + program_record::kKind, {kVertex, 0x4000BEEF});
  Call(addr::kGlGenPrograms, {2, ids});
  EXPECT_EQ(Word(ids), 139u);
  EXPECT_EQ(Word(ids + 4), 140u);
  const uint32_t grown = Manager(shader_manager::kProgramTable);
  EXPECT_EQ(heap->live_blocks().at(grown), 141 * program_record::kBytes);
  EXPECT_EQ(heap->live_blocks().count(table), 0u) << "the old table is freed";
  EXPECT_EQ(Program(138, program_record::kKind), kVertex) << "records 0-138 kept";
  EXPECT_EQ(Program(138, program_record::kShader), 0x4000BEEFu);
  EXPECT_EQ(Program(140, program_record::kId), 140u);
  // n <= 0 or no ids: nothing (a negative n would take ids back and hand them out again).
  Call(addr::kGlGenPrograms, {0xFFFFFFFE, ids});
  Call(addr::kGlGenPrograms, {0, ids});
  Call(addr::kGlGenPrograms, {1, 0});
  EXPECT_EQ(Count(), 141u);
  // The next id is 141, directly after 140, so the three refused calls used up no ids.
  Call(addr::kGlGenPrograms, {1, ids});
  EXPECT_EQ(Word(ids), 141u);
}

// The vertex and the pixel binding are separate fields, and an unaccepted call leaves both as they
// were.
TEST_F(ProgramsTest, BindingTakesOnlyIdsHandedOut) {
  Call(addr::kGlBindProgram, {kVertex, 0});
  EXPECT_EQ(Manager(shader_manager::kBoundVertexProgram), 0u) << "no table yet: nothing";
  Call(addr::kGlGenPrograms, {3, ids});
  // The steps run on one state, so each row gives the bindings left by all steps so far. With ids
  // 0 to 2 handed out, id 3 is the first one refused; 0x8621 is refused as neither target. Id 0 is
  // an ordinary id, so binding it replaces pixel program 1.
  struct Step {
    uint32_t kind, id, vertex, pixel;
  } steps[] = {{kVertex, 2, 2, 0}, {kFragment, 1, 2, 1}, {kVertex, 3, 2, 1}, {0x8621, 0, 2, 1}, {kFragment, 0, 2, 0}};
  for (const Step& s : steps) {
    Call(addr::kGlBindProgram, {s.kind, s.id});
    EXPECT_EQ(Manager(shader_manager::kBoundVertexProgram), s.vertex);
    EXPECT_EQ(Manager(shader_manager::kBoundPixelProgram), s.pixel);
  }
}

TEST_F(ProgramsTest, DeclarationTypesAndSizes) {
  // Each row gives a usage and its index, then the element type and its size in bytes. Usage 10
  // shows that the index can matter: index 0 has a type, index 1 has none. No type is 0xFFFFFFFF,
  // whose size is 0, so it adds nothing to an offset.
  struct Usage {
    uint32_t usage, index, type, size;
  } usages[] = {{0, 0, 0x2A23B9, 12}, {3, 1, 0x2A23B9, 12}, {1, 0, 0x1A23A6, 16}, {2, 0, 0x1A23A6, 16},
                {6, 0, 0x1A23A6, 16}, {7, 2, 0x1A23A6, 16}, {4, 0, 0x2C83A4, 4},  {8, 0, 0x2C83A4, 4},
                {11, 0, 0x2C83A4, 4}, {12, 0, 0x2C83A4, 4}, {5, 3, 0x2C23A5, 8},  {13, 0, 0x2C23A5, 8},
                {10, 0, 0x1A2086, 4}, {10, 1, 0xFFFFFFFF, 0}, {9, 0, 0xFFFFFFFF, 0}, {14, 0, 0xFFFFFFFF, 0}};
  for (const Usage& u : usages) {
    Call(addr::kDeclTypeForUsage, {u.usage, u.index});
    EXPECT_EQ(Result(), u.type) << u.usage << "/" << u.index;
    Call(addr::kDeclTypeSize, {u.type});
    EXPECT_EQ(Result(), u.size) << u.usage << "/" << u.index;
  }
  // The size depends on the low six bits of the type alone. 0x2A23B9 ends in 57 and takes 12
  // bytes, 0x1A23A6 ends in 38 and takes 16. The bits of 0xABCD00 are there to show that the upper
  // part is ignored, and an unlisted value gives 0.
  const std::pair<uint32_t, uint32_t> sizes[] = {{6, 4},   {7, 4},   {16, 4},  {17, 4},  {25, 4},  {31, 4},
                                                 {33, 4},  {36, 4},  {26, 8},  {32, 8},  {34, 8},  {37, 8},
                                                 {57, 12}, {35, 16}, {38, 16}, {0, 0},   {18, 0},  {63, 0}};
  for (auto [low, size] : sizes) {
    Call(addr::kDeclTypeSize, {0xABCD00 | low});
    EXPECT_EQ(Result(), size) << "low bits " << low;
  }
}

TEST_F(ProgramsTest, LoadingVertexCodeMakesTwoShadersADeclarationOfItsInputsAndFindsItsConstants) {
  guest::ShaderDescription d;
  // Pairs of usage and usage index. The declaration must keep this order, which is neither sorted
  // by usage nor by index.
  d.inputs = {{0, 0}, {10, 0}, {5, 1}, {3, 0}};
  // "Sampler" comes first and has the lowest register, yet none of the four constant handles may
  // end up on it. "World" stands before "Tint" although its register, 70, is higher than 3.
  d.constants = {{"Sampler", 3, 0, 1}, {"World", 2, 70, 4}, {"Tint", 2, 3, 1}};
  const uint32_t code = Container("a vertex program", d);
  // The names have to be in place before the code is loaded, because the load itself looks them up
  // and stores the handles in the record. Their order here decides which is A and which is B.
  LayWords(addr::kGlBuiltinConstantNames, {Text("Tint"), Text("World")});
  Call(addr::kGlGenPrograms, {1, ids});
  // GlProgramBinary writes to the program bound to its target, so the bind has to come first.
  Call(addr::kGlBindProgram, {kVertex, 0});
  Call(addr::kGlProgramBinary, {kVertex, 0, code});

  EXPECT_EQ(Program(0, program_record::kKind), kVertex);
  // One piece of code yields two separate shader objects. GlSelectShaderBank later switches
  // between them.
  const uint32_t bank0 = Program(0, program_record::kShader), bank1 = Program(0, program_record::kBank1Shader);
  ASSERT_NE(bank0, 0u);
  ASSERT_NE(bank1, 0u);
  EXPECT_NE(bank0, bank1);
  EXPECT_EQ(Word(bank0 + guest::kD3DResourceKindOffset), guest::kD3DKindVertexShader);
  // The record keeps its own copy of the whole container, in a block of exactly that size, and
  // does not point back at the caller's code.
  const uint32_t size = uint32_t(guest::ShaderContainerFor("a vertex program").size());
  EXPECT_EQ(Program(0, program_record::kFunctionSize), size);
  EXPECT_EQ(std::memcmp(At(Program(0, program_record::kFunctionCopy)), At(code), size), 0);
  EXPECT_EQ(heap->live_blocks().at(Program(0, program_record::kFunctionCopy)), size) << "from the layer's allocator";

  // position 3 floats, colour 4 bytes, texture coordinate 2 floats, normal 3 floats, in stream 0.
  const uint32_t declaration = Program(0, program_record::kDeclaration);
  ASSERT_NE(declaration, 0u);
  const uint32_t elements = Word(declaration + guest::kD3DResourceDataOffset);
  // Columns are offset, type, usage and usage index. Each offset is the sum of the sizes before
  // it: 0, then 12, then 12 + 4 = 16, then 16 + 8 = 24. The last input takes 12 more, which gives
  // the stride of 36 checked below.
  const uint32_t expected[][4] = {{0, 0x2A23B9, 0, 0}, {12, 0x1A2086, 10, 0}, {16, 0x2C23A5, 5, 1}, {24, 0x2A23B9, 3, 0}};
  for (uint32_t i = 0; i < 4; ++i) {
    // An element is 12 bytes: the stream at 0, the offset at 2, the type at 4, the usage at 9 and
    // the usage index at 10.
    const uint32_t e = elements + 12 * i;
    EXPECT_EQ(rex::Load16(base(), e), 0u);
    EXPECT_EQ(rex::Load16(base(), e + 2), expected[i][0]) << i;
    EXPECT_EQ(Word(e + 4), expected[i][1]) << i;
    EXPECT_EQ(Byte(e + 9), expected[i][2]) << i;
    EXPECT_EQ(Byte(e + 10), expected[i][3]) << i;
  }
  // Four elements of 12 bytes end at 48, where a fifth one with stream 0xFF closes the list.
  EXPECT_EQ(rex::Load16(base(), elements + 48), 0xFFu) << "the end marker";
  EXPECT_EQ(Word(bank0 + guest::kD3DShaderBoundDeclarationOffset), declaration);
  EXPECT_EQ(Word(bank0 + guest::kD3DShaderBoundStrideOffset), 36u);
  EXPECT_EQ(Word(bank1 + guest::kD3DShaderBoundDeclarationOffset), 0u) << "bank 1 is bound to nothing";

  // The range handles are picked by register, 3 for A and 70 for B; the named ones follow the two
  // names laid above.
  EXPECT_EQ(ConstantName(Program(0, program_record::kRangeConstantA)), "Tint");
  EXPECT_EQ(ConstantName(Program(0, program_record::kRangeConstantB)), "World");
  EXPECT_EQ(ConstantName(Program(0, program_record::kNamedConstantA)), "Tint");
  EXPECT_EQ(ConstantName(Program(0, program_record::kNamedConstantB)), "World");
}

TEST_F(ProgramsTest, LoadingPixelCodeFindsItsRangeConstants) {
  guest::ShaderDescription d;
  // The constant with the higher register is listed first, so taking them in table order would
  // swap A and B.
  d.constants = {{"High", 2, 20, 1}, {"Low", 2, 15, 1}};
  const uint32_t code = Container("a pixel program", d);
  Call(addr::kGlProgramBinary, {kFragment, 0, code});
  EXPECT_EQ(Manager(shader_manager::kProgramTable), 0u) << "no table: nothing";
  Call(addr::kGlGenPrograms, {2, ids});
  // Program 1 is bound while the call below passes 0 as its second argument, and the code lands in
  // record 1: the binding decides, not that argument.
  Call(addr::kGlBindProgram, {kFragment, 1});
  Call(addr::kGlProgramBinary, {kFragment, 0, code});
  EXPECT_EQ(Program(1, program_record::kKind), kFragment);
  EXPECT_EQ(Word(Program(1, program_record::kShader) + guest::kD3DResourceKindOffset), guest::kD3DKindPixelShader);
  // A pixel program has a single shader object, so switching banks has nothing to choose for it.
  EXPECT_EQ(Program(1, program_record::kBank1Shader), 0u);
  EXPECT_EQ(ConstantName(Program(1, program_record::kRangeConstantA)), "Low");
  EXPECT_EQ(ConstantName(Program(1, program_record::kRangeConstantB)), "High");
}

TEST_F(ProgramsTest, OnlyChangedGroupsOfConstantsGoUp) {
  SetUpBuiltins();
  // This first apply sends whatever start-up left pending, so the trace below holds just what the
  // parameter calls cause.
  Call(addr::kGlApplyShaderState);
  // The two numbers select the arguments to record, here 1 to 3; argument 0, the device, is left
  // out.
  Spy({{guest::kGpuBeginShaderConstantF4, "Registers", 1, 3}});
  Call(addr::kGlProgramEnvParameter4fv, {kVertex, 5, Floats({1.5f, -2, 3, 4})});
  // One flag covers four registers, so register 5 belongs to flag 5 / 4 = 1. The 68 vertex
  // constants take flags 0 to 16, and the pixel constants follow from 17, where constant 3 falls.
  EXPECT_EQ(Byte(addr::kGlShaderManager + shader_manager::kChangeFlags + 1), 1u);
  Call(addr::kGlProgramEnvParameter4fv, {kFragment, 3, Floats({9, 9, 9, 9})});
  EXPECT_EQ(Byte(addr::kGlShaderManager + shader_manager::kChangeFlags + 17), 1u);
  EXPECT_EQ(rex::LoadF32(base(), addr::kGlShaderManager + shader_manager::kPixelConstants + 3 * 16 + 8), 9.0f);
  // Past the 68 vertex or 28 pixel constants: ignored (they would land on the pixel constants and the
  // variant tables).
  Call(addr::kGlProgramEnvParameter4fv, {kVertex, 68, Floats({7, 7, 7, 7})});
  Call(addr::kGlProgramEnvParameter4fv, {kFragment, 28, Floats({7, 7, 7, 7})});
  // Both places where an unchecked write would land are read back and must still be zero.
  EXPECT_EQ(rex::LoadF32(base(), addr::kGlShaderManager + shader_manager::kPixelConstants), 0.0f);
  EXPECT_EQ(Manager(shader_manager::kVertexVariants), 0u);
  EXPECT_TRUE(trace.empty()) << "no device call";

  Call(addr::kGlApplyShaderState);
  // The flag does not tell which of its four registers changed, so a change to register 5 sends 4
  // to 7 together.
  EXPECT_EQ(trace, (std::vector<std::string>{"Registers(0,4,4)"})) << "registers 4-7 only; pixel constants never go up";
  EXPECT_EQ(Register(5, 0), 1.5f);
  EXPECT_EQ(Register(5, 1), -2.0f);
  EXPECT_EQ(Byte(addr::kGlShaderManager + shader_manager::kChangeFlags + 1), 0u);
  trace.clear();
  Call(addr::kGlApplyShaderState);
  EXPECT_TRUE(trace.empty()) << "nothing changed since";
}

// The expected values come from numpy, independent of the layer's own matrix code. Without it the
// test is skipped, not failed.
TEST_F(ProgramsTest, TheTransformInRegisters72To75IsProjectionTimesModelviewByColumns) {
  if (!rex::testing::HasNumpy()) GTEST_SKIP() << "python3 with numpy is not on this machine";
  SetUpBuiltins();
  // Row-major matrices as GlLoadMatrixf takes them.
  const float modelview[16] = {1, 2, 0, 3, 0, 1, -1, 0.5f, 2, 0, 1, -4, 0, 0, 0, 1};
  const float projection[16] = {0.5f, 0, 0.25f, 0, 0, 2, 0, -1, 0, 0, -1.5f, 3, 0, 0, -1, 0};
  // GL_MODELVIEW, and GL_PROJECTION further down. The mode has to be set before each load because
  // it picks the stack whose top is replaced.
  Call(addr::kGlMatrixMode, {0x1700});
  Call(addr::kGlLoadMatrixf, {Floats({modelview[0], modelview[1], modelview[2], modelview[3], modelview[4], modelview[5],
                                      modelview[6], modelview[7], modelview[8], modelview[9], modelview[10],
                                      modelview[11], modelview[12], modelview[13], modelview[14], modelview[15]})});
  Call(addr::kGlMatrixMode, {0x1701});
  Call(addr::kGlLoadMatrixf, {Floats({projection[0], projection[1], projection[2], projection[3], projection[4],
                                      projection[5], projection[6], projection[7], projection[8], projection[9],
                                      projection[10], projection[11], projection[12], projection[13], projection[14],
                                      projection[15]})});
  Spy({{guest::kGpuBeginShaderConstantF4, "Registers", 1, 3}});
  Call(addr::kGlApplyShaderState);
  EXPECT_EQ(trace, (std::vector<std::string>{"Registers(0,72,4)"}));

  rex::testing::OracleFiles files;
  files.WriteFloats("mv.f32", modelview);
  files.WriteFloats("p.f32", projection);
  // The product is transposed before it is written, so the file holds whole columns one after
  // another: expected[4 * j + i] is row i of column j. These inputs are exact in binary, which is
  // why plain equality without a tolerance works.
  ASSERT_TRUE(rex::testing::RunCommand(
      "/usr/bin/python3 -c \"import numpy as np, sys; d = sys.argv[1]; "
      "m = np.fromfile(d + '/mv.f32', '<f4').reshape(4, 4).astype(np.float64); "
      "p = np.fromfile(d + '/p.f32', '<f4').reshape(4, 4).astype(np.float64); "
      "(p @ m).T.astype('<f4').tofile(d + '/registers.f32')\" " +
      files.folder().string()));
  const std::vector<float> expected = files.ReadFloats("registers.f32");
  // An ASSERT, because the loops below index all sixteen values.
  ASSERT_EQ(expected.size(), 16u);
  for (uint32_t j = 0; j < 4; ++j) {
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(Register(72 + j, i), expected[4 * j + i]) << "register " << 72 + j << " row " << i;
  }
  // The apply clears the changed flag of both stacks; a flag left set would send the transform
  // again on the next call.
  for (uint32_t stack : {matrix_state::kModelview, matrix_state::kProjection}) {
    EXPECT_EQ(Byte(addr::kGlMatrixState + stack + matrix_stack::kChanged), 0u);
  }
  trace.clear();
  Call(addr::kGlApplyShaderState);
  EXPECT_TRUE(trace.empty()) << "the transform goes up only after a change";
}

// Vertex and pixel shader are chosen independently: an enabled program wins on its own side, and
// the other side still follows the texture units.
TEST_F(ProgramsTest, ShadersFollowTheProgramEnablesAndTheLeadingTextureUnits) {
  SetUpBuiltins();
  // A program of the game's own: vertex and pixel code in ids 6 and 7.
  Call(addr::kGlGenPrograms, {2, ids});
  Call(addr::kGlBindProgram, {kVertex, 6});
  Call(addr::kGlProgramBinary, {kVertex, 0, Container("own vertex", PositionColour())});
  Call(addr::kGlBindProgram, {kFragment, 7});
  Call(addr::kGlProgramBinary, {kFragment, 0, Container("own pixel", {})});
  // Vertex programs are compared through their bank 1 object, pixel programs through their one
  // object.
  auto vs = [&](uint32_t id) { return Program(id, program_record::kBank1Shader); };  // bank 1 after start-up
  auto ps = [&](uint32_t id) { return Program(id, program_record::kShader); };
  const uint32_t enables = addr::kGlRenderState + render_state::kTextureEnables;
  // The built-in pairs are 0/1 for no unit, 2/3 for one and 4/5 for two or more. Counting stops at
  // the first unit that is off, so unit 1 alone counts as none and gives 0/1. With the vertex
  // program on and unit 0 enabled, the result is 6 from the program and 3 from the unit.
  struct Case {
    const char* what;
    uint8_t vp, fp;
    std::vector<uint32_t> units;
    uint32_t vertex_id, pixel_id;
  } cases[] = {
      {"nothing on", 0, 0, {}, 0, 1},         {"unit 0", 0, 0, {0}, 2, 3},        {"units 0, 1", 0, 0, {0, 1}, 4, 5},
      {"units 0-2", 0, 0, {0, 1, 2}, 4, 5},   {"unit 1 alone", 0, 0, {1}, 0, 1}, {"vertex program", 1, 0, {0}, 6, 3},
      {"both programs", 1, 1, {0, 1}, 6, 7},  {"pixel program", 0, 1, {}, 0, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // All units are switched off first, otherwise those of the case before would still count.
    rex::FillGuest(base(), enables, 0, render_state::kTextureUnits);
    for (uint32_t u : c.units) rex::Store8(base(), enables + u, 1);
    rex::Store8(base(), addr::kGlRenderState + render_state::kVertexProgramEnable, c.vp);
    rex::Store8(base(), addr::kGlRenderState + render_state::kFragmentProgramEnable, c.fp);
    Call(addr::kGlApplyShaderState);
    EXPECT_EQ(Manager(shader_manager::kAppliedVertexProgram), c.vertex_id);
    EXPECT_EQ(Manager(shader_manager::kAppliedPixelProgram), c.pixel_id);
    // The device holds the address of the shader object, while the manager holds the program's id.
    EXPECT_EQ(DeviceWord(guest::kD3DDeviceVertexShaderOffset), vs(c.vertex_id));
    EXPECT_EQ(DeviceWord(guest::kD3DDevicePixelShaderOffset), ps(c.pixel_id));
    trace.clear();
    Spy({{guest::kD3DDevice_SetVertexShader, "VS"}, {guest::kD3DDevice_SetPixelShader, "PS"}});
    Call(addr::kGlApplyShaderState);
    EXPECT_TRUE(trace.empty()) << "a second call sets nothing";
  }
}

// Start-up leaves bank 1 selected. Each switch clears the declaration before it sets the other
// object of the applied program.
TEST_F(ProgramsTest, TheBankChoosesBetweenTheTwoVertexShaderObjects) {
  SetUpBuiltins();
  Call(addr::kGlApplyShaderState);
  const uint32_t bank0 = Program(0, program_record::kShader), bank1 = Program(0, program_record::kBank1Shader);
  EXPECT_EQ(DeviceWord(guest::kD3DDeviceVertexShaderOffset), bank1);
  Spy({{guest::kD3DDevice_SetVertexShader, "VS", 1, 1}, {guest::kD3DDevice_SetVertexDeclaration, "Decl", 1, 1}});
  // The argument is the opposite of the bank: 1 selects the bank 0 object and 0 the bank 1 object.
  // The repeated calls find the bank already selected and add nothing to the trace.
  Call(addr::kGlSelectShaderBank, {1});
  Call(addr::kGlSelectShaderBank, {1});
  Call(addr::kGlSelectShaderBank, {0});
  Call(addr::kGlSelectShaderBank, {0});
  EXPECT_EQ(trace, (std::vector<std::string>{"Decl(0)", fmt::format("VS(0x{:X})", bank0), "Decl(0)",
                                             fmt::format("VS(0x{:X})", bank1)}));
  // The last call passed 0, and the field reads 1.
  EXPECT_EQ(Manager(shader_manager::kBank), 1u);
}

}  // namespace
}  // namespace game::graphics::testing
