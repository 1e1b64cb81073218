// Vertex layouts from the guest's patched fetch instructions, through the three readers, and the byte
// maps that put guest vertex elements into host order.

#include "kv_plume/testing/draw_fixture.h"

namespace kv_plume::testing {
namespace {

// Both swizzles start out equal, which means there is nothing to compensate; tests that need a
// difference set them afterwards.
VertexLayoutElement Element(uint32_t format, bool normalised = true, bool isSigned = false) {
  VertexLayoutElement e;
  e.format = format;
  e.normalised = normalised;
  e.isSigned = isSigned;
  e.patchedSwizzle = e.compiledSwizzle = 0x688;  // xyzw
  return e;
}

TEST(VertexFormatTest, GuestFormatsMapToHostFormats) {
  // Only the 8_8_8_8 rows vary the two flags, and each of the four combinations picks a different
  // host format. A guest format with no host equivalent gives UNKNOWN and still has a printable
  // name, so logging it needs no special case.
  struct Case {
    uint32_t format;
    bool normalised, isSigned;
    plume::RenderFormat host;
    const char* name;
  } cases[] = {
      {6, true, false, plume::RenderFormat::R8G8B8A8_UNORM, "8_8_8_8"},
      {6, false, false, plume::RenderFormat::R8G8B8A8_UINT, "8_8_8_8"},
      {6, true, true, plume::RenderFormat::R8G8B8A8_SNORM, "8_8_8_8"},
      {6, false, true, plume::RenderFormat::R8G8B8A8_SINT, "8_8_8_8"},
      {36, true, false, plume::RenderFormat::R32_FLOAT, "32_FLOAT"},
      {37, true, false, plume::RenderFormat::R32G32_FLOAT, "32_32_FLOAT"},
      {38, true, false, plume::RenderFormat::R32G32B32A32_FLOAT, "32_32_32_32_FLOAT"},
      {57, true, false, plume::RenderFormat::R32G32B32_FLOAT, "32_32_32_FLOAT"},
      {26, true, false, plume::RenderFormat::UNKNOWN, "UNHANDLED"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlumeVertexFormat(Element(c.format, c.normalised, c.isSigned)), c.host) << c.format;
    EXPECT_STREQ(LookupGuestVertexFormat(c.format).name, c.name);
  }
}

TEST(VertexFormatTest, UploadByteOrderSwapsWordsAndUndoesSwizzles) {
  // Entry i of a map names the guest byte that goes to host byte i. Guest words are big-endian, so
  // the plain map reverses each group of four, and a swizzle difference then moves whole
  // components: bytes for format 6, 32-bit words for the float formats.
  struct Case {
    uint32_t format, patched, compiled;
    std::vector<uint8_t> map;
  } cases[] = {
      {36, 0x688, 0x688, {3, 2, 1, 0}},
      {6, 0x688, 0x688, {3, 2, 1, 0}},
      {37, 0x688, 0x688, {3, 2, 1, 0, 7, 6, 5, 4}},
      // Patched yx against compiled xy: the two floats trade places.
      {37, 1 | 0 << 3 | 7 << 6 | 7 << 9, 0 | 1 << 3 | 7 << 6 | 7 << 9, {7, 6, 5, 4, 3, 2, 1, 0}},
      {57, 0x688, 0x688, {3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8}},
      {26, 0x688, 0x688, {}},
  };
  for (const Case& c : cases) {
    VertexLayoutElement e = Element(c.format);
    e.patchedSwizzle = c.patched;
    e.compiledSwizzle = c.compiled;
    // Sixteen bytes hold the largest element, four 32-bit floats.
    uint8_t map[16] = {};
    // The return value is the element's size in bytes, with 0 for a format that has no map. It is
    // asserted first because the next check uses the same size to read the array.
    ASSERT_EQ(UploadByteOrder(e, map), c.map.size()) << c.format;
    EXPECT_EQ(std::vector<uint8_t>(map, map + c.map.size()), c.map) << c.format;
  }
  EXPECT_EQ(SwizzleLetters(1 | 0 << 3 | 7 << 6 | 7 << 9), "yx__");
  EXPECT_EQ(SwizzleLetters(0x688), "xyzw");
  // The selectors are read from the low bits up, three at a time, and a constant or unused one
  // prints as a symbol instead of a channel letter.
  EXPECT_EQ(SwizzleLetters(4 | 5 << 3 | 6 << 6 | 3 << 9), "01?w");
}

using VertexLayoutTest = DrawTest;

TEST_F(VertexLayoutTest, VfetchPatchDecodesTheLayoutAndFollowsChanges) {
  ASSERT_TRUE(Init());
  OnShaderCreated(kVsPositionColor, true);
  code_ = ContainerCode(5);
  RegisterShaderObject(vertexObject, kVsPositionColor, code_.data(), uint32_t(code_.size()));
  const uint32_t swapped = 1 | 0 << 3 | 2 << 6 | 3 << 9;
  // Stride and offset go into the instruction in dwords, so the stride of 5 is expected back as 20
  // bytes and the stride of 1 as 4. Only the colour element gets the swapped swizzle, so only its
  // upload needs compensation.
  uint32_t patched = PatchedCode({MakeFetch(0x1003, 95, 57, 5, 0), MakeFetch(0x1004, 94, 6, 1, 0, swapped)});
  OnVfetchPatch(vertexObject, patched, 0, 2, ReadGuest, base());
  const ShaderEntry& e = state().shaders.entries.at(kVsPositionColor);
  ASSERT_TRUE(e.layoutKnown);
  // The size is asserted before the elements are indexed, so a short layout ends the test instead
  // of reading past its end.
  ASSERT_EQ(e.layout.size(), 2u);
  EXPECT_EQ(e.layout[0].stride, 20u);
  EXPECT_EQ(e.layout[0].fetchConstant, 95u);
  EXPECT_EQ(e.layout[1].fetchConstant, 94u);
  EXPECT_EQ(e.layout[1].offset, 0u);
  // The colour map follows from its swizzle: reversing the word puts x, y, z, w at guest bytes 3,
  // 2, 1, 0, and the patched yxzw exchanges the first two, giving 2 3 1 0. Doing this on the CPU
  // lets the shader keep its compiled xyzw.
  for (const char* line :
       {"plume: vertex layout 1 for vs_e73ecaec5e171ff2 via the VFETCH PATCHER sub_82231BF8 (ucode " , "   POSITION0  insn 3   format 57  (32_32_32_FLOAT)  stride 20   offset 0    fetch-const 95 -> plume 6 , "
        "swizzle patched xyzw vs compiled xyzw",
        "      upload byte order 3 2 1 0 ...",
        "   COLOR0  insn 4   format 6   (8_8_8_8)  stride 4    offset 0    fetch-const 94 -> plume 20 , swizzle patched "
        "yxzw vs compiled xyzw  <-- DIFFERS, compensated CPU-side",
        "      upload byte order 2 3 1 0"}) {
    EXPECT_EQ(CountLogged(line), 1u) << line;
  }
  // The same layout again changes nothing and says nothing.
  OnVfetchPatch(vertexObject, patched, 0, 2, ReadGuest, base());
  // The counter stays at 1 because it counts changes of the layout, not calls; the first layout
  // counts as a change.
  EXPECT_EQ(state().shaders.entries.at(kVsPositionColor).vfetchLayoutChanges, 1u);
  EXPECT_EQ(CountLogged("plume: vertex layout "), 1u);

  // A patch that differs only in the fetch constant bits is this shader; bits 0-19 are its identity.
  patched = PatchedCode({MakeFetch(0x1003, 80, 57, 5, 0), MakeFetch(0x1004, 94, 6, 1, 0)});
  OnVfetchPatch(vertexObject, patched, 0, 2, ReadGuest, base());
  // The patch is accepted as the same shader and its new fetch constant replaces the old one. The
  // value 80 also serves the refusal check further down.
  EXPECT_EQ(state().shaders.entries.at(kVsPositionColor).layout[0].fetchConstant, 80u);
  // 0x2003 differs from 0x1003 within the low 20 bits, so this patch belongs to another shader
  // although its format and stride fit.
  patched = PatchedCode({MakeFetch(0x2003, 95, 57, 5, 0), MakeFetch(0x1004, 94, 6, 1, 0)});
  OnVfetchPatch(vertexObject, patched, 0x1234, 7, ReadGuest, base());
  // The +36 in the message is the position of instruction 3: three instructions before it, each of
  // three 4-byte words.
  EXPECT_TRUE(Logged(fmt::format("plume: vs_e73ecaec5e171ff2 vfetch patch at {:08X}+36 is NOT this shader -- insn 3 "
                                 "reads {:08X}, the container says {:08X} (variant 7, decl 00001234)",
                                 patched, MakeFetch(0x2003, 95, 57, 5, 0).w0, MakeFetch(0x1003, 95, 0, 0, 0).w0)));
  // The refused patch carried fetch constant 95, so finding 80 shows that nothing of it was taken
  // over.
  EXPECT_EQ(state().shaders.entries.at(kVsPositionColor).layout[0].fetchConstant, 80u) << "layout kept";
  // Unreadable destination: the read warning was already given, so nothing more is said.
  OnVfetchPatch(vertexObject, 0x7F000000, 0, 0, ReadGuest, base());
  EXPECT_EQ(CountLogged("plume: vs_e73ecaec5e171ff2 vfetch patch"), 1u);
  // Every call counts here, including the repeated, the refused and the unreadable one.
  EXPECT_EQ(state().draw.vfetchPatches, 5u);
}

TEST_F(VertexLayoutTest, IncrementalPatchFindsTheAnchorInItsWindow) {
  ASSERT_TRUE(Init());
  OnShaderCreated(kVsPositionColor, true);
  code_ = ContainerCode(5);
  // The object isn't registered yet, so the message can't name a shader. Registering it afterwards
  // must not bring the first-call message back, since that is tracked by object address.
  OnIncrementalPatch(vertexObject, 0x5000, 0x6000, ReadGuest, base());
  EXPECT_TRUE(Logged(fmt::format("plume: IncrementalShaderPatchAndLoad first call for (unknown object) (shader={:08X} "
                                 "decl=00005000 ucode=00006000)",
                                 vertexObject)));
  RegisterShaderObject(vertexObject, kVsPositionColor, code_.data(), uint32_t(code_.size()));
  OnIncrementalPatch(vertexObject, 0x5000, 0x6000, ReadGuest, base());
  EXPECT_EQ(CountLogged("plume: IncrementalShaderPatchAndLoad first call"), 1u) << "once per object";

  // A 2 KiB window whose anchor (w0 of instruction 3) appears first at word 2, too early to be the
  // shader's (a start of -7), and then at word 10: the shader starts at word 1.
  const uint32_t window = Alloc(2048);
  // The colour offset is 3 dwords, or 12 bytes, right after the three floats of the position; both
  // elements share a stride of 16 bytes.
  const Fetch position = MakeFetch(0x1003, 95, 57, 4, 0), colour = MakeFetch(0x1004, 95, 6, 4, 3);
  // Instruction 3 starts at word 9 of a shader, so a match at word n puts the start at n - 9: word
  // 2 gives -7 and word 10 gives 1. The search has to go on after an impossible start instead of
  // giving up at the first match.
  LayWords(window + 8, {position.w0});
  LayWords(window + 40, {position.w0, position.w1, position.w2, colour.w0, colour.w1, colour.w2});
  OnIncrementalPatch(vertexObject, 0x5000, window, ReadGuest, base());
  const ShaderEntry& e = state().shaders.entries.at(kVsPositionColor);
  ASSERT_TRUE(e.layoutKnown);
  // The colour instruction lies at word 13, which is start 1 plus 4 * 3 words. Its offset comes
  // out right only if the start was worked out correctly.
  EXPECT_EQ(e.layout[1].offset, 12u);
  EXPECT_TRUE(Logged(fmt::format("plume: vertex layout for vs_e73ecaec5e171ff2 via INCREMENTAL patch (ucode @{:08X}+1 "
                                 "dwords, decl=00005000)",
                                 window)));
  EXPECT_TRUE(Logged("   COLOR0  insn 4   format 6   (8_8_8_8)  stride 16   offset 12   -> plume 20"));
}

TEST_F(VertexLayoutTest, IncrementalPatchWarnsOnceWhenTheLayoutCannotBeRead) {
  ASSERT_TRUE(Init());
  OnShaderCreated(kVsPositionColor, true);
  code_ = ContainerCode(5);
  RegisterShaderObject(vertexObject, kVsPositionColor, code_.data(), uint32_t(code_.size()));
  const uint32_t window = Alloc(2048);
  // The window still holds the source code: the anchor is found, the instructions are placeholders.
  rex::CopyToGuest(base(), window, code_.data(), code_.size());
  // The copied code matches at its own beginning, so the start is +0, but the fetch words still
  // hold the container's values. Finding the anchor alone is therefore not proof of a patched
  // shader.
  OnIncrementalPatch(vertexObject, 0, window, ReadGuest, base());
  EXPECT_TRUE(Logged(fmt::format("plume: vs_e73ecaec5e171ff2 incremental ucode@{:08X}+0 STILL PLACEHOLDER at insn 3 "
                                 "(w1={:08X} w2=00000000) -- r8 is likely the SOURCE ucode, with the patched copy going "
                                 "into the PM4 stream",
                                 window, MakeFetch(0, 95, 0, 0, 0).w1)));
  // With the window zeroed there is no anchor to find, which is a different failure from the
  // placeholder above and has its own message.
  rex::FillGuest(base(), window, 0, 2048);
  OnIncrementalPatch(vertexObject, 0, window, ReadGuest, base());
  OnIncrementalPatch(vertexObject, 0, 0x7F000000, ReadGuest, base());
  EXPECT_EQ(CountLogged("plume: vs_e73ecaec5e171ff2 incremental patch -- anchor"), 1u);
  // The shorter prefix would also match a warning with another ending, so a count of 1 shows that
  // the unreadable address added none. The placeholder message continues with "ucode" instead of
  // "patch" and is not counted.
  EXPECT_EQ(CountLogged("plume: vs_e73ecaec5e171ff2 incremental patch"), 1u) << "one read warning per entry";
  EXPECT_FALSE(state().shaders.entries.at(kVsPositionColor).layoutKnown);
}

TEST_F(VertexLayoutTest, DeriveFindsTheLiveMicrocodeThroughTheObject) {
  ASSERT_TRUE(Init());
  // With no vertex shader known, the call must return without even its summary line, or a periodic
  // caller would fill the log.
  DeriveVertexLayouts("periodic", ReadGuest, base());
  EXPECT_EQ(CountLogged("plume: vertex layouts"), 0u) << "no vertex entries";
  OnShaderCreated(kVsPositionColor, true);
  code_ = ContainerCode(5);
  RegisterShaderObject(vertexObject, kVsPositionColor, code_.data(), uint32_t(code_.size()));
  // The live copy of the microcode in physical memory, its first bytes still as created, patched later.
  const uint32_t live = AllocPhysical(64);
  rex::CopyToGuest(base(), live, code_.data(), code_.size());
  // Of the three words only the last, at object+8, points to the microcode. The other two are
  // decoys that the search must pass over.
  LayWords(vertexObject, {0x83500000, 0xD0000000, live});
  DeriveVertexLayouts("periodic", ReadGuest, base());
  EXPECT_TRUE(Logged(fmt::format("plume: vs_e73ecaec5e171ff2 NOT PATCHED -- diagnostic (object@{:08X} code@{:08X})",
                                 vertexObject, live)));
  EXPECT_TRUE(Logged(fmt::format("   object+8   -> {:08X}   *** MICROCODE COPY ***", live)));
  EXPECT_EQ(CountLogged("   object+"), 1u) << "0x83500000 and 0xD0000000 are not candidates";
  EXPECT_TRUE(Logged("plume: vertex layouts (periodic) -- derived 0 / pending 1 (pending = shader not bound yet, so not "
                     "patched yet)"));
  const Fetch position = MakeFetch(0x1003, 95, 57, 4, 0), colour = MakeFetch(0x1004, 95, 6, 4, 3);
  // The patched instructions start at byte 36, instruction 3. The 36 bytes before them stay as
  // created, so the copy can still be recognised after patching.
  LayWords(live + 36, {position.w0, position.w1, position.w2, colour.w0, colour.w1, colour.w2});
  // The shader was left pending by the first call and is tried again here, this time with usable
  // fetch words. The text passed in only labels the summary line.
  DeriveVertexLayouts("new combination", ReadGuest, base());
  EXPECT_TRUE(Logged(fmt::format("plume: vertex layout for vs_e73ecaec5e171ff2 (microcode @{:08X})", live)));
  EXPECT_TRUE(Logged("   POSITION0  insn 3   format 57  (32_32_32_FLOAT)  stride 16   offset 0    -> plume 6 , endian "
                     "swap 4"));
  EXPECT_TRUE(Logged("plume: vertex layouts (new combination) -- derived 1 / pending 0 (pending = shader not bound yet, "
                     "so not patched yet)"));
  // The diagnostic belongs to the first, unpatched attempt; the successful second one must not
  // repeat it.
  EXPECT_EQ(CountLogged("plume: vs_e73ecaec5e171ff2 NOT PATCHED"), 1u);
}

}  // namespace
}  // namespace kv_plume::testing
