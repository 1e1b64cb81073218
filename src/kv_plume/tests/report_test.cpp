// The renderer report: its exact lines for a renderer that never came up, and for one with
// combinations, a state census, resolve flags, invalidated ranges and declarations to show.

#include "kv_plume/testing/draw_fixture.h"

namespace kv_plume::testing {
namespace {

// The lines of the last report in the log, header to end line.
std::vector<std::string> LastReport(const std::vector<std::string>& texts) {
  size_t first = texts.size();
  for (size_t i = 0; i < texts.size(); ++i) {
    if (texts[i].rfind("===== plume renderer (", 0) == 0) first = i;
  }
  std::vector<std::string> report;
  for (size_t i = first; i < texts.size(); ++i) {
    report.push_back(texts[i]);
    if (texts[i] == "===== end plume renderer =====") break;
  }
  return report;
}

TEST_F(RendererTest, ReportOfARendererThatNeverCameUp) {
  Dump("shutdown");
  const std::vector<std::string> expected = {
      "===== plume renderer (shutdown) =====",
      "   device NOT initialised",
      "   shaders created 0 / 9 known    unresolved=0 failed=0",
      "   draws=0 unresolved=0 decl changes=0 combos=0 incremental-patches=0 vfetch-patches-seen=0 "
      "dropped-for-want-of-a-pipeline=0 dropped-for-want-of-index-buffers=0",
      "   --- pipeline combinations (one plume pipeline each) ---",
      "   --- resolve Flags (0 calls, 0 distinct, 0 clears folded into the frame target) ---",
      "   --- InvalidateGpuCache (0 calls, 0 distinct ranges, 0 cache entries dirtied; cached textures span "
      "00000000..00000000) ---",
      "   --- vertex declarations bound (0 distinct) ---",
      "===== end plume renderer =====",
  };
  EXPECT_EQ(LastReport(LogTexts()), expected);

  // A disabled renderer says nothing.
  ClearLog();
  Disable();
  Dump("shutdown");
  EXPECT_TRUE(LogTexts().empty());
}

TEST_F(DrawTest, ReportShowsCombinationsCensusResolvesInvalidationsAndDeclarations) {
  setenv("KV_PLUME_STATECENSUS", "1", 1);
  ASSERT_TRUE(Init());
  OnShaderCreated(kVsPositionColor, true);
  code_ = ContainerCode(5);
  RegisterShaderObject(vertexObject, kVsPositionColor, code_.data(), uint32_t(code_.size()));

  // An unregistered vertex shader, no pixel shader, nothing bound to any stream.
  OnSetVertexShader(0x7777);
  Draw(13, 0, 4);
  // The known vertex shader over two streams, with depth, alpha test and culling in the device words;
  // the declaration changes between its two draws.
  OnSetVertexShader(vertexObject);
  OnSetVertexDeclaration(0x1234);
  OnSetStreamSource(0, 0x4000, 0, 16);
  OnSetStreamSource(2, 0x5000, 0, 12);
  LayWords(device + 10548, {0x46});
  LayWords(device + 10556, {0x0B});
  LayWords(device + 10568, {0x06});
  Draw(4, 0, 3);
  OnSetVertexDeclaration(0x5678);
  Draw(4, 0, 6);
  OnSetVertexDeclaration(0x1234);
  for (uint32_t decl = 0x9000; decl <= 0x9006; ++decl) OnSetVertexDeclaration(decl);

  // Two resolves clearing through the caller's stack, one of the depth buffer without a clear.
  const uint32_t stack = Alloc(256);
  OnResolveFlags(0x301, stack, 1.0f, base());
  OnResolveFlags(0x301, stack, 1.0f, base());
  OnResolveFlags(0x4, stack, 1.0f, base());
  // Ten ranges, range i invalidated i + 1 times: the eight busiest are listed.
  for (uint32_t i = 0; i < 10; ++i) {
    for (uint32_t n = 0; n <= i; ++n) OnGpuCacheInvalidate(0x10000000 + i * 0x10000, 0x1000 * (i + 1));
  }

  ClearLog();
  Dump("periodic");
  const std::vector<std::string> expected = {
      "===== plume renderer (periodic) =====",
      "   backend=Vulkan shaderFormat=2",
      "   shaders created 1 / 9 known    unresolved=0 failed=0",
      "   NOTE: 8 of 9 not yet created -- expected only if the game has not reached the code that creates them",
      "   draws=3 unresolved=1 decl changes=10 combos=2 incremental-patches=0 vfetch-patches-seen=0 "
      "dropped-for-want-of-a-pipeline=3 dropped-for-want-of-index-buffers=0",
      "   WARNING: 1 draws used a shader object we never saw created",
      "   --- render-state census: 2 distinct (depth, colour, cull) triples ---",
      "   [ 0] DEPTH 00000000 z=0 zw=0 zfunc=0 | COLOR 00000000 atest=0 afunc=0 | CULL 00000000 f=0 b=0 face=0 | 1 draws",
      "   [ 1] DEPTH 00000046 z=1 zw=1 zfunc=4 | COLOR 0000000B atest=1 afunc=3 | CULL 00000006 f=0 b=1 face=1 | 2 draws",
      "   --- pipeline combinations (one plume pipeline each) ---",
      "   [ 0]      QUADLIST vs=(UNKNOWN)            ps=(none)               draws=1         verts 4..4 decl=00000000 "
      "blend=00010001/F z=0 zw=0 zfunc=0 streams: (none bound)",
      "   [ 1]  TRIANGLELIST vs=vs_e73ecaec5e171ff2  ps=(none)               draws=2         verts 3..6 "
      "decl=00001234(VARIES!) blend=00010001/F z=1 zw=1 zfunc=4 streams: s0/16 s2/12 ",
      "   --- resolve Flags (3 calls, 2 distinct, 2 clears folded into the frame target) ---",
      "   0x0301  x2        source RT1  CLEARRENDERTARGET  CLEARDEPTHSTENCIL",
      "   0x0004  x1        source DEPTHSTENCIL",
      "   --- InvalidateGpuCache (55 calls, 10 distinct ranges, 0 cache entries dirtied; cached textures span "
      "00000000..00000000) ---",
      "   10090000+0xa000    x10       dirtied 0",
      "   10080000+0x9000    x9        dirtied 0",
      "   10070000+0x8000    x8        dirtied 0",
      "   10060000+0x7000    x7        dirtied 0",
      "   10050000+0x6000    x6        dirtied 0",
      "   10040000+0x5000    x5        dirtied 0",
      "   10030000+0x4000    x4        dirtied 0",
      "   10020000+0x3000    x3        dirtied 0",
      "   (+2 quieter ranges)",
      "   --- vertex declarations bound (8 distinct) ---",
      "   decl 00001234  binds=2",
      "   decl 00005678  binds=1",
      "   decl 00009000  binds=1",
      "   decl 00009001  binds=1",
      "   decl 00009002  binds=1",
      "   decl 00009003  binds=1",
      "   decl 00009004  binds=1",
      "   decl 00009005  binds=1",
      "   (+1 more distinct declarations)",
      "===== end plume renderer =====",
  };
  EXPECT_EQ(LogTexts(), expected);
}

}  // namespace
}  // namespace kv_plume::testing
