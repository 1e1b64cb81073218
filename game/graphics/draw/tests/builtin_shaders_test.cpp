// The built-in programs compiled from the game's texts at start-up, and the boot shaders.

#include "draw_fixture.h"
#include "game/graphics/framebuffer_layout.h"
#include "game/graphics/render_state_layout.h"
#include "guest/imports.h"

namespace game::graphics::testing {
namespace {

// Only starts the layer. Each test calls SetUpBuiltins itself, so that spies and fakes can be in
// place before the texts are compiled.
class BuiltinShadersTest : public DrawLayerTest {
 protected:
  void SetUp() override {
    DrawLayerTest::SetUp();
    ASSERT_TRUE(StartUp());
  }
};

TEST_F(BuiltinShadersTest, SetupBuildsSixProgramsAndPutsNoShaderOnTheDevice) {
  // "Compile" traces argument 1, the text length, which is 3 for names such as "vs0".
  Spy({{guest::kCompileShaderText, "Compile", 1, 1},
       {guest::kD3DDevice_SetVertexShader, "VS"},
       {guest::kD3DDevice_SetPixelShader, "PS"}});
  SetUpBuiltins();
  EXPECT_EQ(trace, (std::vector<std::string>{"Compile(3)", "Compile(3)", "Compile(3)", "Compile(3)", "Compile(3)",
                                             "Compile(3)"}))
      << "each text with its length; no shader set";
  EXPECT_EQ(Manager(shader_manager::kProgramCount), 6u);
  for (uint32_t k = 0; k < 3; ++k) {
    // Vertex and pixel programs alternate, so variant k owns programs 2k and 2k + 1: variant 1 is
    // programs 2 and 3.
    EXPECT_EQ(Manager(shader_manager::kVertexVariants + 4 * k), 2 * k);
    EXPECT_EQ(Manager(shader_manager::kPixelVariants + 4 * k), 2 * k + 1);
    EXPECT_EQ(Program(2 * k, program_record::kKind), 0x8620u);
    // A vertex program's shader sits in the bank 1 field, a pixel program's in kShader.
    EXPECT_NE(Program(2 * k, program_record::kBank1Shader), 0u);
    EXPECT_EQ(Program(2 * k + 1, program_record::kKind), 0x8804u);
    EXPECT_NE(Program(2 * k + 1, program_record::kShader), 0u);
  }
  // The last pair built stays bound, yet the applied program is still kNoProgram: binding alone
  // does not reach the device.
  EXPECT_EQ(Manager(shader_manager::kBoundVertexProgram), 4u);
  EXPECT_EQ(Manager(shader_manager::kBoundPixelProgram), 5u);
  EXPECT_EQ(Manager(shader_manager::kAppliedVertexProgram), shader_manager::kNoProgram);
  EXPECT_EQ(Manager(shader_manager::kBank), 1u);
  const uint32_t ids = Alloc(4);
  Call(addr::kGlGenPrograms, {1, ids});
  // Program ids count from 0, so after six programs the next one is 6.
  EXPECT_EQ(Word(ids), 6u);
  // The first shader selection with nothing enabled takes programs 0 and 1.
  Call(addr::kGlApplyShaderState);
  // Programs 4 and 5 were bound, but the enables decide: with nothing enabled variant 0 is chosen.
  EXPECT_EQ(DeviceWord(guest::kD3DDeviceVertexShaderOffset), Program(0, program_record::kBank1Shader));
  EXPECT_EQ(DeviceWord(guest::kD3DDevicePixelShaderOffset), Program(1, program_record::kShader));
}

TEST_F(BuiltinShadersTest, CompilationsUseTheEntryPointAndTheDevicesProfiles) {
  std::vector<std::string> profiles, entries;
  // Must be looked up before the fake is installed, or the fake would find and call itself.
  // Passing the call on keeps the compilations working while the names are recorded.
  const auto previous = dispatcher().Lookup(guest::kCompileShaderText);
  FakeAt(guest::kCompileShaderText).Does([&, previous](PPCContext& c, uint8_t* b) {
    entries.push_back(rex::LoadString(b, uint32_t(c.r7)));
    profiles.push_back(rex::LoadString(b, uint32_t(c.r8)));
    previous(c, b);
  });
  SetUpBuiltins();
  EXPECT_EQ(entries, std::vector<std::string>(6, "main"));
  // The profiles alternate in program order, vertex before pixel for each variant.
  EXPECT_EQ(profiles, (std::vector<std::string>{"vs_3_0", "ps_3_0", "vs_3_0", "ps_3_0", "vs_3_0", "ps_3_0"}));
}

// Runs the setup twice on the same manager: first with six good texts, then with one broken and
// one absent, to show that the second run drops the earlier code and still builds the others.
TEST_F(BuiltinShadersTest, ATextThatFailsOrIsMissingLeavesItsProgramWithoutCode) {
  SetUpBuiltins();
  EXPECT_EQ(Program(3, program_record::kKind), 0x8804u);
  // Pixel text 1 now fails to compile, and vertex text 2 is missing.
  guest::ShaderDescription broken;
  broken.fails = true;
  broken.error = "error X3004: undeclared identifier 'tint'";
  guest::RegisterShaderDescription("ps1", broken);
  // Entry 4 of the source table is "vs2", the text of program 4.
  LayWords(addr::kGlShaderSources + 4 * 4, {0});
  // Cleared so that the count of messages below covers the second run alone.
  ClearLog();
  // Called directly, because SetUpBuiltins would lay all six text addresses again and undo the
  // zero in entry 4.
  Call(addr::kMainShaderSetup, {addr::kGlShaderManager});
  EXPECT_EQ(Program(3, program_record::kKind), 0u);
  EXPECT_EQ(Program(3, program_record::kShader), 0u);
  EXPECT_EQ(Program(4, program_record::kKind), 0u);
  // Program 5 comes after both bad texts and still gets its code.
  EXPECT_EQ(Program(5, program_record::kKind), 0x8804u);
  EXPECT_TRUE(Logged("GL-style layer: built-in pixel shader 1 did not compile, its program has no code: error X3004: "
                     "undeclared identifier 'tint'"));
  EXPECT_EQ(LogTexts().size(), 1u) << "a missing text is no error";
  // With nothing enabled but unit 0 the variant without code sets no pixel shader.
  rex::Store8(base(), addr::kGlRenderState + render_state::kTextureEnables, 1);
  Spy({{guest::kD3DDevice_SetPixelShader, "PS"}, {guest::kD3DDevice_SetVertexShader, "VS"}});
  Call(addr::kGlApplyShaderState);
  EXPECT_EQ(trace, (std::vector<std::string>{"VS"}));
  // Program 3 counts as applied even though no pixel shader was set for it.
  EXPECT_EQ(Manager(shader_manager::kAppliedPixelProgram), 3u);
}

TEST_F(BuiltinShadersTest, BootShadersStayEmptyUnderTheStubAndAreMadeWhenItIsLifted) {
  const uint32_t fbm = addr::kGlFramebufferManager;
  // StartUp has run by now, so these zeros are what the stub leaves.
  for (uint32_t word : {framebuffer_manager::kBootVertexShader, framebuffer_manager::kBootPixelShader, framebuffer_manager::kBootDeclaration}) EXPECT_EQ(Word(fbm + word), 0u);

  guest::RegisterShaderDescription("boot vs", PositionColour());
  // Texts and declaration must be in guest memory before the init call, which builds its three
  // objects from them.
  LayWords(addr::kGlBootShaderSources, {Text("boot vs"), Text("boot ps")});
  LayWords(addr::kGlBootDeclarationElements, {0x00000000, 0x002A23B9, 0x00000000, 0x00FF0000, 0xFFFFFFFF, 0});
  LiftBootShadersStub();
  Call(addr::kGlBootShadersInit, {fbm});
  // Each field holds the address of a device resource, and the resource's kind word tells what was
  // made.
  EXPECT_EQ(Word(Word(fbm + framebuffer_manager::kBootVertexShader) + guest::kD3DResourceKindOffset), guest::kD3DKindVertexShader);
  EXPECT_EQ(Word(Word(fbm + framebuffer_manager::kBootPixelShader) + guest::kD3DResourceKindOffset), guest::kD3DKindPixelShader);
  EXPECT_EQ(Word(Word(fbm + framebuffer_manager::kBootDeclaration) + guest::kD3DResourceKindOffset), guest::kD3DKindVertexDeclaration);

  // A boot text that fails ends the program through the run time's exit routine.
  guest::ShaderDescription broken;
  broken.fails = true;
  broken.error = "error X3000: syntax error";
  // Descriptions go by text, so this changes the outcome for "boot ps" without touching its
  // address in the source table; the vertex text still compiles.
  guest::RegisterShaderDescription("boot ps", broken);
  // The fake records the call and returns, so the test goes on where the game would have ended.
  auto& exit = FakeAt(guest::kExit);
  Call(addr::kGlBootShadersInit, {fbm});
  ASSERT_EQ(exit.count(), 1u);
  EXPECT_EQ(exit.calls()[0].r3, 1u);
  EXPECT_TRUE(Logged("GL-style layer: the boot pixel shader did not compile: error X3000: syntax error"));
}

}  // namespace
}  // namespace game::graphics::testing
