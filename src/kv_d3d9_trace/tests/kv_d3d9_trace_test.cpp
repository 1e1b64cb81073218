/*
 * Feeds the D3D9 call tracer made-up register contexts and frame ticks, then checks its counters
 * and the exact text it logs. Tests trace calls by numeric id, advance frames with OnFrame, and
 * read the captured log either as it stands or after an explicit Dump. The tracer's state outlives
 * a single test, so the fixture resets it together with the environment switch and the log sink.
 * Expected totals and line positions follow from the calls a test makes, so adding a call shifts
 * the numbers further down.
 */
#include "kv_d3d9_trace/kv_d3d9_trace.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "rex/testing/guest_test.h"

namespace {

using kv_d3d9_trace::Dump;
using kv_d3d9_trace::OnFrame;
using kv_d3d9_trace::TraceD3D9Call;
namespace tt = kv_d3d9_trace::testing;

// A test starts with zero counters, an empty capture and the switch unset, which selects the
// one-line dump form. TearDown must take the sink out again, or later tests would also write into
// this capture.
class TraceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tt::ResetTrace();
    unsetenv("KV_TRACE_D3D9");
    rex::AddLogSink(log_);
  }
  void TearDown() override {
    rex::RemoveLogSink(log_);
    unsetenv("KV_TRACE_D3D9");
  }
  // atoi skips the space, accepts the plus sign and yields 7, and a non-zero value selects the
  // full report. Call this before a test's first traced call or dump, because the switch is read
  // only once.
  void SwitchOn() { setenv("KV_TRACE_D3D9", " +7", 1); }
  static PPCContext Regs(uint32_t r3, uint32_t r4 = 0, uint32_t r5 = 0, uint32_t r6 = 0, uint32_t r7 = 0,
                         uint32_t lr = 0) {
    PPCContext c{};
    c.r3 = r3;
    c.r4 = r4;
    c.r5 = r5;
    c.r6 = r6;
    c.r7 = r7;
    c.lr = lr;
    return c;
  }
  void Calls(uint32_t id, int n, const PPCContext& c = PPCContext{}) {
    for (int i = 0; i < n; ++i) TraceD3D9Call(id, c);
  }
  std::vector<std::string> Lines() { return log_->Texts(); }
  // Clears the capture first, so indexes into the result count from this dump's own first line.
  std::vector<std::string> DumpLines(const char* reason) {
    log_->Clear();
    Dump(reason);
    return log_->Texts();
  }
  bool Has(const std::vector<std::string>& lines, const std::string& text) {
    return std::find(lines.begin(), lines.end(), text) != lines.end();
  }
  std::shared_ptr<rex::testing::LogCapture> log_ = std::make_shared<rex::testing::LogCapture>();
};

// The 125 entry points have ids 0 to 124, so 125 is the first id out of range and must leave the
// total at 3 + 2 = 5. Id 39 is a draw and also feeds DrawCount; id 7 is not.
TEST_F(TraceTest, CountsCallsAndDrawsAndIgnoresUnknownIds) {
  Calls(39, 3);
  Calls(7, 2);
  TraceD3D9Call(125, PPCContext{});
  EXPECT_EQ(tt::CallCount(39), 3u);
  EXPECT_EQ(tt::CallCount(7), 2u);
  EXPECT_EQ(tt::DrawCount(), 3u);
  EXPECT_EQ(tt::TotalCalls(), 5u);
}

TEST_F(TraceTest, SwitchOffWritesOneLinePerDump) {
  auto lines = DumpLines("shutdown");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0],
            "D3D9 TRACE POSITIVE CONTROL FAILED (shutdown, dump #1, frames=0): no control entry point fired -- the "
            "hook layer is NOT intercepting");
  EXPECT_EQ(log_->Lines()[0].level, spdlog::level::err);
  // Two ids with 1 + 2 calls give the "2 of 125" and "3 calls" below. A control point is among
  // them, otherwise the second dump would report the failure again.
  Calls(100, 1);
  Calls(4, 2);
  OnFrame();
  lines = DumpLines("shutdown");
  EXPECT_EQ(lines, std::vector<std::string>{"D3D9 trace (shutdown) dump #2: frames=1 2 of 125 entry points fired, 3 "
                                            "calls (set KV_TRACE_D3D9=1 for the full census)"});
}

TEST_F(TraceTest, FrameTicksDumpAtFrame60AndEvery600) {
  std::vector<int> dumped;
  for (int f = 1; f <= 1800; ++f) {
    // Clearing before each tick ties any output to the frame that wrote it. Frame 120 must stay
    // silent: 60 is a single early dump, not a period.
    log_->Clear();
    OnFrame();
    if (!Lines().empty()) dumped.push_back(f);
  }
  EXPECT_EQ(dumped, (std::vector<int>{60, 600, 1200, 1800}));
}

TEST_F(TraceTest, BaselineFromFrame121AndSceneChangesAgainstIt) {
  // Draws at frames 100 to 120 set no baseline.
  for (int f = 1; f <= 120; ++f) {
    if (f >= 100) Calls(39, 5);
    OnFrame();
  }
  for (int f = 121; f < 200; ++f) OnFrame();  // frames without draws neither set nor test it
  log_->Clear();
  Calls(39, 100);
  OnFrame();  // frame 200
  EXPECT_EQ(Lines(), std::vector<std::string>{"D3D9 TRACE: draws/frame baseline = 100 at frame 200"});
  // Against a baseline of 100, 300 is exactly three times it and 33 is 100 / 3 rounded down, so
  // neither is a change; 0 is a frame without draws and is not tested. 32 falls below the lower
  // limit and becomes the baseline. The upper limit is then 3 * 32 = 96, which still passes, while
  // 97 is a change.
  struct Step {
    uint32_t draws;
    bool change;
  };
  // Each scene change makes the new rate the baseline.
  const Step steps[] = {{300, false}, {33, false}, {0, false}, {32, true}, {96, false}, {97, true}};
  uint32_t baseline = 100;
  int frame = 200;
  int dumps = 1;  // the frame tick of frame 60
  for (const Step& s : steps) {
    log_->Clear();
    Calls(39, int(s.draws));
    OnFrame();
    ++frame;
    const auto lines = Lines();
    const std::string change = fmt::format(
        "D3D9 TRACE: *** SCENE CHANGE *** draws/frame {} -> {} at frame {} (baseline was {})", baseline, s.draws,
        frame, baseline);
    EXPECT_EQ(!lines.empty() && lines[0] == change, s.change) << s.draws;
    if (s.change) {
      ++dumps;
      ASSERT_EQ(lines.size(), 2u);
      EXPECT_EQ(lines[1], fmt::format("D3D9 trace (scene change) dump #{}: frames={} 1 of 125 entry points fired, "
                                      "{} calls (set KV_TRACE_D3D9=1 for the full census)",
                                      dumps, frame, tt::TotalCalls()));
      baseline = s.draws;
    }
  }
}

// Call 500001 writes the dump, not call 500000, and the total already includes it. Id 30 has to be
// a control point, or the line would be the control failure instead.
TEST_F(TraceTest, PeriodicDumpAfterEvery500000thCall) {
  Calls(30, 500000);
  EXPECT_TRUE(Lines().empty());
  Calls(30, 1);
  ASSERT_EQ(Lines().size(), 1u);
  EXPECT_EQ(Lines()[0], "D3D9 trace (periodic) dump #1: frames=0 1 of 125 entry points fired, 500001 calls (set "
                        "KV_TRACE_D3D9=1 for the full census)");
}

TEST_F(TraceTest, FullReport) {
  SwitchOn();
  Calls(53, 2, Regs(1, 2, 3, 4, 5, 0x82001000u));
  // Different registers on the third call show that the table keeps the arguments of an id's first
  // call: the row for id 53 must contain no 9.
  Calls(53, 1, Regs(9, 9, 9, 9, 9, 9));
  Calls(37, 1, Regs(0xA, 0xB, 0xC, 0xD, 0xE, 0xF));
  Calls(39, 1, Regs(0x11, 0x12, 0x13, 0x14, 0x15, 0x16));
  const auto lines = DumpLines("shutdown");
  std::vector<std::string> expected = {
      "===== D3D9 CALL TRACE (shutdown) dump #1 frames=0 =====",
      "D3D9 TRACE: frame count is 0 -- the game has not presented a frame.",
      "Nothing below can be read as 'this entry point is unused'; the render",
      "path simply has not run yet. Re-run for longer or check boot progress.",
      "positive control OK: 1 calls across 3 control points",
      "3 of 125 hooked entry points fired; 5 total intercepted calls",
      "      CALLS  PER-FRAME  GUEST          D3D9 SYMBOL                                     INSN  FIRST ARGS",
      "          3       0.0  sub_82223DA0   D3DDevice_SetVertexDeclaration                     5  r3=00000001 "
      "r4=00000002 r5=00000003 r6=00000004 lr=82001000",
  };
  // The two single-call ids follow in either order; then the never-fired list in id order.
  ASSERT_GE(lines.size(), expected.size() + 2 + 1 + 122 + 1 + 3 + 1);
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << i;
  const std::string resource_release =
      "          1       0.0  sub_82221700   D3DResource_Release                               32  r3=0000000A "
      "r4=0000000B r5=0000000C r6=0000000D lr=0000000F";
  EXPECT_TRUE(lines[8] == resource_release || lines[9] == resource_release);
  EXPECT_EQ(lines[10], "-- reachable but never fired (122) --");
  EXPECT_EQ(lines[11], "   sub_8213DB98   NOT-D3D9:CoproPopPolarPair                     (3 static game callers)");
  EXPECT_EQ(lines[12], "   sub_82161FE0   (unidentified)                                 (5 static game callers)");
  // Index 10 holds the never-fired heading and the 125 - 3 = 122 entries fill 11 to 132, so the
  // next section starts at 133. No entry has enough calls for a distribution, so two headings
  // follow each other directly.
  size_t i = 133;
  EXPECT_EQ(lines[i++], "-- argument distributions (r4..r7), entries with >1000 calls --");
  EXPECT_EQ(lines[i++], "-- per-draw call sequences (1 blocks captured) --");
  // The draw does not count itself: 2 + 1 calls of id 53 and one of id 37 make 4. Equal calls in a
  // row fold into one line with a multiplier.
  EXPECT_EQ(lines[i++], "  [draw #1 @ frame 0] 4 calls before this draw");
  EXPECT_EQ(lines[i++], "      3x sub_82223DA0   D3DDevice_SetVertexDeclaration");
  EXPECT_EQ(lines[i++], "         sub_82221700   D3DResource_Release");
  EXPECT_EQ(lines[i++], "===== end D3D9 CALL TRACE =====");
  EXPECT_EQ(lines.size(), i);
  // The control failure is reported with the full report when none of the three fired.
  tt::ResetTrace();
  // Id 7 is no control point, so calls are recorded and the failure is still declared. It starts
  // at index 4, after the heading and the three lines about frame count 0.
  Calls(7, 1);
  const auto failed = DumpLines("frame tick");
  EXPECT_EQ(std::vector<std::string>(failed.begin() + 4, failed.begin() + 10),
            (std::vector<std::string>{
                "D3D9 TRACE POSITIVE CONTROL FAILED: no control entry point fired.",
                "   control sub_8221F490 D3DDevice_SetStreamSource -- 0 calls",
                "   control sub_82221918 D3DDevice_DrawVertices -- 0 calls",
                "   control sub_8222B070 D3DDevice_SetTexture -- 0 calls",
                "The hook layer is NOT intercepting. The table below is INVALID --",
                "it is NOT evidence that these entry points are unused."}));
  EXPECT_EQ(failed[failed.size() - 2], "-- per-draw call sequences: 0/12 blocks captured so far --");
}

TEST_F(TraceTest, ArgumentDistributions) {
  SwitchOn();
  // Twelve values per register are told apart, and i % 13 gives thirteen. As 1000 = 76 * 13 + 12,
  // values 0 to 11 occur 77 times each; 12 first arrives when the slots are taken and shows only
  // as "+more".
  for (uint32_t i = 0; i < 1000; ++i) TraceD3D9Call(51, Regs(0, i % 13, 7, i % 2, 0));
  Calls(52, 999, Regs(0, 1));
  const auto lines = DumpLines("frame tick");
  auto at = std::find(lines.begin(), lines.end(), "-- argument distributions (r4..r7), entries with >1000 calls --");
  ASSERT_NE(at, lines.end());
  EXPECT_EQ(*++at, "   sub_82223A10   D3DDevice_SetPixelShader");
  std::string r4 = "        r4 12 distinct+more  ";
  for (int v = 0; v < 12; ++v) r4 += fmt::format("{}{:X}(77)", v ? " " : "", v);  // 12 (76 calls) overflows
  EXPECT_EQ(*++at, r4);
  EXPECT_EQ(*++at, "        r5  1 distinct       7(1000)");
  EXPECT_EQ(*++at, "        r6  2 distinct       0(500) 1(500)");
  EXPECT_EQ(*++at, "        r7  1 distinct       0(1000)");
  EXPECT_EQ(*++at, "-- per-draw call sequences: 0/12 blocks captured so far --") << "999 calls are not listed";
}

TEST_F(TraceTest, SequenceBlocksAtChosenDrawsTruncatedAndPrintedOncePerNonSceneDump) {
  SwitchOn();
  Calls(7, 600);  // before draw 1: the block keeps 512
  std::vector<uint32_t> block_draws;
  // The call of id 8 falls between draws 1 and 2, so it belongs to the block of draw 2; draw 3 has
  // 0 because earlier draws are not counted as calls. Running on to 100000 shows that no block
  // follows the one at 80000. The 100601 calls stay below the periodic threshold, so the dump
  // after the loop is the first.
  for (uint32_t d = 1; d <= 100000; ++d) {
    TraceD3D9Call(39, PPCContext{});
    if (d == 1) Calls(8, 1);
  }
  auto lines = DumpLines("frame tick");
  std::vector<std::string> headers;
  for (const auto& l : lines) {
    if (l.rfind("  [draw #", 0) == 0) headers.push_back(l);
  }
  EXPECT_EQ(headers, (std::vector<std::string>{
                         "  [draw #1 @ frame 0] 512 calls before this draw (TRUNCATED)",
                         "  [draw #2 @ frame 0] 1 calls before this draw", "  [draw #3 @ frame 0] 0 calls before this draw",
                         "  [draw #4 @ frame 0] 0 calls before this draw", "  [draw #64 @ frame 0] 0 calls before this draw",
                         "  [draw #256 @ frame 0] 0 calls before this draw",
                         "  [draw #1024 @ frame 0] 0 calls before this draw",
                         "  [draw #4096 @ frame 0] 0 calls before this draw",
                         "  [draw #20000 @ frame 0] 0 calls before this draw",
                         "  [draw #40000 @ frame 0] 0 calls before this draw",
                         "  [draw #60000 @ frame 0] 0 calls before this draw",
                         "  [draw #80000 @ frame 0] 0 calls before this draw"}));
  EXPECT_TRUE(Has(lines, "      512x sub_8221D0D0   (unidentified)"));
  EXPECT_TRUE(Has(lines, "-- per-draw call sequences (12 blocks captured) --"));
  // The first dump has already printed the blocks, so these two reasons only refer back to them,
  // while a scene change or shutdown prints them in full again.
  for (const char* reason : {"frame tick", "periodic"}) {
    lines = DumpLines(reason);
    EXPECT_EQ(lines[lines.size() - 2], "-- per-draw call sequences: 12 blocks (already printed above) --");
  }
  for (const char* reason : {"scene change", "shutdown"}) {
    EXPECT_TRUE(Has(DumpLines(reason), "-- per-draw call sequences (12 blocks captured) --")) << reason;
  }
}

TEST_F(TraceTest, SwitchIsReadOnceAndTakenLikeAtoi) {
  setenv("KV_TRACE_D3D9", "0x1", 1);  // atoi reads 0
  EXPECT_EQ(DumpLines("shutdown").size(), 1u);
  SwitchOn();
  EXPECT_EQ(DumpLines("shutdown").size(), 1u) << "changing it later has no effect";
}

}  // namespace
