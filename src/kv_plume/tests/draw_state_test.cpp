// The draw-state shadow and its combinations, the guest blend and depth translation, shader constants
// and the upload arena.

#include <thread>

#include "kv_plume/testing/draw_fixture.h"

namespace kv_plume::testing {
namespace {

using plume::RenderBlend;
using plume::RenderBlendOperation;
using plume::RenderComparisonFunction;

// Checks the translators for single factors and operations over their tables first, then
// TranslateBlendControl, which splits a whole register word into the same fields.
TEST(BlendDepthTest, BlendFactorsAndOperationsMeanWhatDirect3DMeans) {
  // Guest factor numbers are the Direct3D 9 D3DBLEND values minus one; 2 and 3 have no equivalent.
  const RenderBlend factors[] = {RenderBlend::ZERO,          RenderBlend::ONE,          RenderBlend::ONE,
                                 RenderBlend::ONE,           RenderBlend::SRC_COLOR,    RenderBlend::INV_SRC_COLOR,
                                 RenderBlend::SRC_ALPHA,     RenderBlend::INV_SRC_ALPHA, RenderBlend::DEST_COLOR,
                                 RenderBlend::INV_DEST_COLOR, RenderBlend::DEST_ALPHA,  RenderBlend::INV_DEST_ALPHA,
                                 RenderBlend::BLEND_FACTOR,  RenderBlend::INV_BLEND_FACTOR, RenderBlend::BLEND_FACTOR,
                                 RenderBlend::INV_BLEND_FACTOR, RenderBlend::SRC_ALPHA_SAT, RenderBlend::ONE,
                                 RenderBlend::ONE};
  for (uint32_t g = 0; g < std::size(factors); ++g) EXPECT_EQ(TranslateBlendFactor(g), factors[g]) << g;
  // The table ends at 18, but a five-bit factor field reaches 31. Numbers past the table must
  // still give a usable factor, and that is ONE.
  EXPECT_EQ(TranslateBlendFactor(31), RenderBlend::ONE);
  // Only 0 to 4 name an operation. The remaining values of the three-bit field, 5 to 7, fall back
  // to ADD.
  const RenderBlendOperation ops[] = {RenderBlendOperation::ADD, RenderBlendOperation::SUBTRACT,
                                      RenderBlendOperation::MIN, RenderBlendOperation::MAX,
                                      RenderBlendOperation::REV_SUBTRACT, RenderBlendOperation::ADD,
                                      RenderBlendOperation::ADD, RenderBlendOperation::ADD};
  for (uint32_t g = 0; g < 8; ++g) EXPECT_EQ(TranslateBlendOp(g), ops[g]) << g;

  // Each half of the word holds the source factor in bits 0-4, the operation in bits 5-7 and the
  // destination factor from bit 8; the low half is colour, the high half alpha. In 0x00010181 the
  // colour half 0x0181 gives source 1 (ONE), operation 4 (REV_SUBTRACT) and destination 1 (ONE),
  // while the alpha half 0x0001 gives ONE and ZERO.
  struct Case {
    uint32_t word;
    bool enabled;
    RenderBlend src, dst;
    RenderBlendOperation op;
    RenderBlend srcAlpha, dstAlpha;
  } cases[] = {
      // Opaque: ONE, ADD, ZERO in both halves.
      {0x00010001, false, RenderBlend::ONE, RenderBlend::ZERO, RenderBlendOperation::ADD, RenderBlend::ONE, RenderBlend::ZERO},
      // Alpha blending: SRCALPHA, ADD, INVSRCALPHA.
      {0x07060706, true, RenderBlend::SRC_ALPHA, RenderBlend::INV_SRC_ALPHA, RenderBlendOperation::ADD,
       RenderBlend::SRC_ALPHA, RenderBlend::INV_SRC_ALPHA},
      // Colour passes through, alpha is zeroed: blending is on.
      {0x00000001, true, RenderBlend::ONE, RenderBlend::ZERO, RenderBlendOperation::ADD, RenderBlend::ZERO, RenderBlend::ZERO},
      // Additive with reverse subtract in the colour half.
      {0x00010181, true, RenderBlend::ONE, RenderBlend::ONE, RenderBlendOperation::REV_SUBTRACT, RenderBlend::ONE,
       RenderBlend::ZERO},
  };
  for (const Case& c : cases) {
    plume::RenderBlendDesc d;
    // The write mask is an argument of its own, not part of the blend word, so it has to come out
    // as 0x5 whether or not blending is on.
    TranslateBlendControl(d, c.word, 0x5);
    EXPECT_EQ(d.blendEnabled, c.enabled) << std::hex << c.word;
    EXPECT_EQ(d.srcBlend, c.src) << std::hex << c.word;
    EXPECT_EQ(d.dstBlend, c.dst) << std::hex << c.word;
    EXPECT_EQ(d.blendOp, c.op) << std::hex << c.word;
    EXPECT_EQ(d.srcBlendAlpha, c.srcAlpha) << std::hex << c.word;
    EXPECT_EQ(d.dstBlendAlpha, c.dstAlpha) << std::hex << c.word;
    EXPECT_EQ(d.renderTargetWriteMask, 0x5);
  }
}

TEST(BlendDepthTest, DepthControlMeansWhatDirect3DMeans) {
  // The switch is the process's renderer state: this test sets it both ways and leaves it on.
  state().sw.depthState = true;
  // Guest compare functions follow D3DCMPFUNC minus one: NEVER, LESS, EQUAL, LESSEQUAL, GREATER,
  // NOTEQUAL, GREATEREQUAL, ALWAYS.
  for (uint32_t g = 0; g < 8; ++g) EXPECT_EQ(uint32_t(TranslateCompareFunc(g)), g + 1);
  // 9 does not fit the three-bit field and must still yield a valid function. LESS is also what 1,
  // its low three bits, translates to.
  EXPECT_EQ(TranslateCompareFunc(9), RenderComparisonFunction::LESS);
  // Bit 1 of the word is the depth test, bit 2 the depth write and bits 4-6 the compare function.
  // 0x32 therefore reads as function 3 (LESSEQUAL) with the test on and the write off. With the
  // test bit clear the function becomes ALWAYS and the write is dropped, whatever the other bits
  // say.
  struct Case {
    uint32_t word;
    RenderComparisonFunction func;
    bool write, test;
  } cases[] = {
      {0x76, RenderComparisonFunction::ALWAYS, true, true},  // writes need the test running
      {0x06, RenderComparisonFunction::NEVER, true, true},
      {0x04, RenderComparisonFunction::ALWAYS, false, false},  // write without test writes nothing
      {0x32, RenderComparisonFunction::LESS_EQUAL, false, true},
      {0x00, RenderComparisonFunction::ALWAYS, false, false},
  };
  for (const Case& c : cases) {
    plume::RenderGraphicsPipelineDesc d;
    ApplyDepthControl(d, c.word);
    EXPECT_EQ(d.depthFunction, c.func) << std::hex << c.word;
    EXPECT_EQ(d.depthWriteEnabled, c.write) << std::hex << c.word;
    EXPECT_EQ(d.depthEnabled, c.test) << std::hex << c.word;
    // DrawsUseDepth has to agree with the depthEnabled that ApplyDepthControl puts into the
    // pipeline, for the same word.
    EXPECT_EQ(DrawsUseDepth(c.word), c.test) << std::hex << c.word;
  }
  state().sw.depthState = false;
  plume::RenderGraphicsPipelineDesc off;
  // 0x76 asks for both test and write, so both flags coming out false shows that the switch
  // overrides the guest's word.
  ApplyDepthControl(off, 0x76);
  EXPECT_FALSE(off.depthEnabled);
  EXPECT_FALSE(off.depthWriteEnabled);
  EXPECT_FALSE(DrawsUseDepth(0x76));
  state().sw.depthState = true;
}

using DrawStateTest = DrawTest;

TEST_F(DrawStateTest, DeclarationsStreamsAndTheRenderThread) {
  // Binding the declaration that is already bound is no change, but the census counts it as a
  // bind: A, A, B, A makes three changes, three binds of A and one of B.
  for (uint32_t decl : {0xA, 0xA, 0xB, 0xA}) OnSetVertexDeclaration(decl);
  DrawPath& d = state().draw;
  EXPECT_EQ(d.declarationChanges, 3u);
  ASSERT_EQ(d.declCensusCount, 2u);
  EXPECT_EQ(d.declCensus[0].binds, 3u);
  EXPECT_EQ(d.declCensus[1].binds, 1u);
  // Two declarations are already in the census, which holds eight. Six of these seven fill it and
  // the last one only raises the overflow count.
  for (uint32_t decl = 1; decl <= 7; ++decl) OnSetVertexDeclaration(0x100 + decl);
  EXPECT_EQ(d.declCensusCount, 8u);
  EXPECT_EQ(d.declCensusOverflow, 1u);
  // Stream 16 is one past the last stream used here and comes first with offset 0, so the 4 read
  // back below can only be from the call for stream 15.
  OnSetStreamSource(16, 0x1000, 0, 16);
  OnSetStreamSource(15, 0x1000, 4, 16);
  EXPECT_EQ(d.streams[15].offset, 4u);

  std::thread other([] {
    OnSetVertexShader(0x1234);
    OnSetPixelShader(0x1234);
  });
  // Joining first means that the other thread's calls are over before the state and the log are
  // read.
  other.join();
  EXPECT_EQ(d.vertexShader, 0u) << "a foreign thread changes nothing";
  // The other thread made two calls, yet the warning appears once.
  EXPECT_EQ(CountLogged("plume: DRAW STATE TOUCHED FROM A SECOND THREAD ("), 1u);
}

TEST_F(DrawStateTest, DrawsAreFiledUnderCombinations) {
  // Set before Init, so that the switch is in place when the renderer comes up.
  setenv("KV_PLUME_STATECENSUS", "1", 1);
  ASSERT_TRUE(Init());
  DrawPath& d = state().draw;
  // No vertex shader bound: hash 0, not unresolved; an unregistered object: all ones, unresolved.
  Draw(4, 0, 3);
  EXPECT_EQ(d.combos[0].vsHash, 0u);
  EXPECT_EQ(d.unresolvedDraws, 0u);
  OnSetVertexShader(0x7777);
  Draw(4, 0, 3);
  EXPECT_EQ(d.combos[1].vsHash, ~0ull);
  EXPECT_EQ(d.unresolvedDraws, 1u);
  EXPECT_TRUE(Logged("plume: new combo 1 -- blend 00010001 write-mask F depth 00000000 (z 0 write 0 func 0)"));

  // Depth control keys the combination through bits 1, 2 and 4-6 only.
  LayWords(device + 10548, {0x00000076 | 0x100});
  // Bit 8 is outside the key, so 0x176 is logged as 00000076 and the draws made later with a plain
  // 0x76 join this same combination.
  Draw(4, 0, 3);
  EXPECT_TRUE(Logged("plume: new combo 2 -- blend 00010001 write-mask F depth 00000076 (z 1 write 1 func 7)"));
  LayWords(device + 10548, {0x00000076});
  OnSetVertexDeclaration(0xDEC1);
  OnSetStreamSource(0, 0x1000, 0, 16);
  OnSetStreamSource(1, 0x2000, 0, 8);
  Draw(4, 0, 10);
  OnSetStreamSource(0, 0x1000, 0, 32);
  Draw(4, 5, 2);
  // Combination 2 has three draws of 3, 10 and 2 vertices, 15 in all. The first came before any
  // declaration or stream was bound, so the two under 0xDEC1 count as mismatches. The stream pairs
  // are stream 0 at stride 16, stream 1 at 8 and stream 0 again at 32; a pair seen before is not
  // added twice.
  ASSERT_EQ(d.comboCount, 3u);
  const KvPlumeCombination& c = d.combos[2];
  EXPECT_EQ(c.draws, 3u);
  EXPECT_EQ(c.vertices, 15u);
  EXPECT_EQ(c.fewestVertices, 2u);
  EXPECT_EQ(c.mostVertices, 10u);
  EXPECT_EQ(c.declarationMismatches, 2u);
  ASSERT_EQ(c.streamPairCount, 3u);
  EXPECT_EQ(c.streamPairs[2].stride, 32u);
  // The three entries are depth words 0, 0x176 and 0x76. That this equals the number of
  // combinations is chance: combinations 0 and 1 share word 0, while combination 2 covers the
  // other two.
  EXPECT_EQ(d.stateCensusCount, 3u) << "full register values, not the depth key";

  // Alpha test and face culling are warned about once.
  LayWords(device + 10556, {0x0000000C});
  // Neither this register nor the alpha test one is part of the key: the two draws below file
  // under combination 2, and the next new one is number 3.
  LayWords(device + 10568, {0x00000006});
  Draw(4, 0, 3);
  Draw(4, 0, 3);
  EXPECT_EQ(CountLogged("plume: ALPHA TEST ENABLED by the guest (RB_COLORCONTROL 0000000C, func 4)"), 1u);
  EXPECT_EQ(CountLogged("plume: FACE CULLING ENABLED by the guest (PA_SU_SC_MODE_CNTL 00000006, front 0 back 1 face 1)"),
            1u);

  // The colour mask is the low four bits of the last byte of its big-endian word.
  LayWords(device + 10460, {0xFFFFFF13});
  Draw(4, 0, 3);
  EXPECT_TRUE(Logged("plume: new combo 3 -- blend 00010001 write-mask 3 depth 00000076 (z 1 write 1 func 7)"));

  // The table holds 128 combinations; the next draw files nowhere.
  for (uint32_t prim = 100; d.comboCount < kMaxCombos; ++prim) Draw(prim, 0, 3);
  // The loop above used primitive types from 100 upwards to make new keys. 1000 is not among them,
  // so this draw cannot match an existing entry and meets the full table.
  Draw(1000, 0, 3);
  EXPECT_EQ(d.comboOverflow, 1u);
  EXPECT_EQ(d.currentCombination, kNoCombination);
}

TEST_F(DrawStateTest, PipelineSlotsFollowTheFetchConstants) {
  PrepareShaders();
  OnSetStreamSource(0, 0x1000, 0, 24);
  // Position from fetch constant 95 (stream 0), colour from 94 (stream 1, never bound).
  const uint32_t patched = PatchedCode({MakeFetch(0x1003, 95, 57, 5, 0), MakeFetch(0x1004, 94, 6, 1, 0)});
  // The shader's strides are in words: 5 is 20 bytes for the position and 1 is 4 bytes for the
  // colour. Fetch constants count down from 95 as streams count up, so 94 is stream 1.
  OnVfetchPatch(vertexObject, patched, 0, 0, ReadGuest, base());
  SetIdentity();
  LayVertices({});  // rebinds stream 0 with stride 16
  // LayVertices has just set the stride to 16. Binding 24 again before the draw is what makes the
  // bound stride differ from the shader's 20.
  OnSetStreamSource(0, 0x1000, 0, 24);
  Draw(4, 0, 3);
  BuildPipelines("periodic");
  EXPECT_TRUE(Logged("plume: combo 0 stream 0 stride 24 (bound) vs 20 (shader) -- using the bound one"));
  EXPECT_TRUE(Logged("plume: combo 0 COLOR0 maps to fetch const 94 -> stream 1, which this combination never bound; "
                     "falling back to the shader's stride 4"));
  EXPECT_TRUE(Logged("plume: pipeline 0 BUILT  vs_e73ecaec5e171ff2 + ps_4efe789579c5eb31  TRIANGLELIST -> TRIANGLE_LIST  "
                     "slots=2 : POSITION0@0/s0(fc95) COLOR0@0/s1(fc94) "));
  const KvPlumeCombination& c = state().draw.combos[0];
  ASSERT_EQ(c.inputSlots.size(), 2u);
  EXPECT_EQ(c.inputSlots[0].stride, 24u);
  EXPECT_EQ(c.inputSlots[1].stride, 4u);

  // An unmapped vertex format makes its combination unusable for the run.
  OnVfetchPatch(vertexObject, PatchedCode({MakeFetch(0x1003, 95, 26, 5, 0), MakeFetch(0x1004, 94, 6, 1, 0)}), 0, 0,
                ReadGuest, base());
  RegisterShaderObject(pixelObject + 4, kPsColor, nullptr, 0);
  OnSetPixelShader(pixelObject + 4);
  // With a blend word of its own the draw is filed as a second combination, so the failure below
  // leaves the pipeline already built for combination 0 in place.
  LayWords(device + 10552, {0x07060706});
  Draw(4, 0, 3);
  BuildPipelines("new combination");
  EXPECT_TRUE(Logged("plume: combo 1 unusable -- POSITION0 has unmapped GPUVERTEXFORMAT 26"));
  EXPECT_TRUE(Logged("plume: pipelines (new combination) -- built 1 / waiting on layout 0 / failed 1 (of 2 observed "
                     "combinations)"));
  // The location depends on usage and usage index, and is not a base plus the index: texture
  // coordinate 2 is at 6, but coordinate 5 is at 13.
  EXPECT_EQ(InputLocation(5, 5), 13u);
  EXPECT_EQ(InputLocation(10, 1), 11u);
  EXPECT_EQ(InputLocation(0, 1), 15u);
  EXPECT_EQ(InputLocation(5, 2), 6u);
}

TEST_F(DrawStateTest, ConstantRegionsLandInTheShadows) {
  const uint32_t at = Alloc(16 * 16);
  // Sixteen registers of four floats numbered from 1, so each expected value below tells which
  // float was read.
  for (uint32_t i = 0; i < 64; ++i) rex::StoreF32(base(), at + 4 * i, float(i + 1));
  OnGpuBeginShaderConstantF4(true, 250, 10, at, base());  // cut at register 255
  EXPECT_EQ(state().draw.pixelConstants[250][0], 0.0f) << "read only when the next region begins";
  // The region itself is rejected, but its arrival still makes the pending pixel region be read.
  // That one keeps registers 250 to 255, six of its ten, so the last component is float 24.
  OnGpuBeginShaderConstantF4(false, 256, 1, at, base());  // beyond the shadow
  EXPECT_EQ(state().draw.pixelConstants[250][0], 1.0f);
  EXPECT_EQ(state().draw.pixelConstants[255][3], 24.0f);
  OnGpuBeginShaderConstantF4(false, 72, 2, at, base());
  OnGpuBeginShaderConstantF4(false, 0, 0, at, base());  // an empty region flushes nothing
  EXPECT_EQ(state().draw.pendingCount, 1u);
  EXPECT_EQ(state().draw.vertexConstants[73][1], 0.0f);
  // This call first reads the pending region at c72, where c73's second component is float 6.
  // FlushConstants then meets the unreadable region, which does not add to the flush count of 2.
  OnGpuBeginShaderConstantF4(false, 10, 1, 0x7F000000, base());  // unreadable: dropped silently
  FlushConstants(base());
  EXPECT_EQ(state().draw.pendingCount, 0u);
  EXPECT_EQ(state().draw.vertexConstants[73][1], 6.0f);
  EXPECT_EQ(state().draw.flushCounter, 2u);
  EXPECT_TRUE(Logged(fmt::format("plume: first vertex constant block -- start=72 count=2 dest={:08X}", at)));
  EXPECT_TRUE(Logged(fmt::format("plume: raw dwords at {:08X} (vertex c72, 2 regs):", at)));
  EXPECT_TRUE(Logged("   3F800000 40000000 40400000 40800000"));
  OnGpuBeginShaderConstantF4(false, 72, 2, at, base());
  FlushConstants(base());
  // The raw dump is made for the first vertex region only; flushing the same region again adds no
  // second one.
  EXPECT_EQ(CountLogged("plume: raw dwords"), 1u);
  // Every call reads the regions before it, so the pending list never overflows through the hook.
  for (uint32_t i = 0; i < 65; ++i) OnGpuBeginShaderConstantF4(false, 0, 1, at, base());
  EXPECT_EQ(state().draw.droppedConstantRegions, 0u);
  EXPECT_EQ(state().draw.pendingCount, 1u);
}

TEST_F(DrawStateTest, ArenaBumpsThroughChunksAndNeverGoesBack) {
  ASSERT_TRUE(Init());
  std::lock_guard lock(RendererMutex());
  // A request of zero bytes returns a null host pointer and must not create a chunk.
  EXPECT_EQ(ArenaTake(0, 256).host, nullptr);
  EXPECT_EQ(state().frame.lists.arenaChunks.size(), 0u);
  const UploadAlloc a = ArenaTake(100, 256), b = ArenaTake(100, 256);
  ASSERT_TRUE(a.host && b.host);
  EXPECT_EQ(a.offset, 0u);
  // 100 bytes are in use, and the next offset is rounded up to the alignment of 256.
  EXPECT_EQ(b.offset, 256u);
  EXPECT_EQ(a.buffer, b.buffer);
  const UploadAlloc big = ArenaTake(5u << 20, 256);
  ASSERT_TRUE(big.host);
  // A request too large for the current chunk gets one of its own size plus the alignment, which
  // leaves room to align the start.
  EXPECT_EQ(state().frame.lists.arenaChunks.at(1).size, (5u << 20) + 256);
  // The big chunk has at most 256 bytes left, too few for 1024, so a third chunk is opened. The
  // first, with only 356 bytes used, is not returned to.
  const UploadAlloc after = ArenaTake(1024, 16);
  ASSERT_EQ(state().frame.lists.arenaChunks.size(), 3u);
  EXPECT_EQ(after.buffer, state().frame.lists.arenaChunks[2].buffer.get()) << "no way back";
  EXPECT_TRUE(Logged("plume: upload arena grew to 2 chunks of 5120 KB"));
  // The reset rewinds the arena without freeing, so the next allocation starts at offset 0 again
  // while all three chunks remain.
  ArenaReset();
  EXPECT_EQ(ArenaTake(16, 16).offset, 0u);
  EXPECT_EQ(state().frame.lists.arenaChunks.size(), 3u) << "chunks serve the next frame";
}

}  // namespace
}  // namespace kv_plume::testing
