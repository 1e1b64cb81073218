// The frame target, its presentation through the swap chain, the letterbox blit and the frame dump.

#include <filesystem>

#include "kv_plume/testing/renderer_fixture.h"

namespace kv_plume::testing {
namespace {

using FrameTest = RendererTest;

// An empty first frame reports 0 of 1280 x 720 = 921600 pixels touched. The text ends where a
// windowed run goes on with ", presented", so the headless and the window test can share it.
const std::string kFrameOne =
    "plume: FRAME 1 -- 0 draws recorded (0 skipped, 0 dropped for want of a pipeline so far), 0 buffers; 0 of 921600 "
    "pixels touched, 0 with colour, first 00000000";

TEST_F(FrameTest, HeadlessFramesAreClearedReadBackAndDumped) {
  // The settings are placed in the environment ahead of Init, in this test and in the others that
  // use them.
  setenv("KV_PLUME_WINDOW", "0", 1);
  setenv("KV_PLUME_DUMP", "2", 1);
  // The dump goes to a relative path, plume_frame.bmp, so the test works in a directory of its
  // own; the process id in the name keeps test processes running side by side from overwriting
  // each other's file.
  const auto dir = std::filesystem::temp_directory_path() / ("kv_plume_dump_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::filesystem::current_path(dir);
  ASSERT_TRUE(Init());

  EmptyFrame();
  EXPECT_TRUE(Logged("plume: KV_PLUME_WINDOW=0 -- composing headless, no window"));
  EXPECT_TRUE(Logged("plume: control checker in 1 heap slot(s) (slot 0)"));
  EXPECT_TRUE(Logged("plume: present blit ready -- the frame is DRAWN into the backbuffer, so the window may be any size"));
  EXPECT_TRUE(Logged("plume: frame target ready -- 1280x720 format 24 + depth, readback, headless"));
  EXPECT_TRUE(Logged(kFrameOne)) << "the frame-begin clear colour counts as untouched";
  EXPECT_TRUE(Logged("plume:   vertex constants -- 0 of 256 registers non-zero; ALL ZERO"));
  EXPECT_FALSE(std::filesystem::exists("plume_frame.bmp")) << "only frame 2 is dumped";

  // A guest clear with the frame target persisting: applied at the next frame begin.
  {
    std::lock_guard lock(RendererMutex());
    // Opaque red, depth 1, stencil 0. It is set between two frames, so frame 2 has to pick it up
    // when it begins.
    state().target.pendingClear = {0xF, {1.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0};
    // One component in each of ten registers is enough for the register to count as non-zero. The
    // report counts all ten but prints values for c0 to c5, which is where the expected line below
    // stops.
    for (int i = 0; i < 10; ++i) state().draw.vertexConstants[i][1] = float(i + 1);
  }
  EmptyFrame();
  EXPECT_TRUE(Logged("plume: wrote frame 2 to plume_frame.bmp"));
  EXPECT_TRUE(Logged(
      "plume: FRAME 2 -- 0 draws recorded (0 skipped, 0 dropped for want of a pipeline so far), 0 buffers; 921600 of "
      "921600 pixels touched, 921600 with colour, first 00FF0000"));
  EXPECT_TRUE(Logged("plume:   vertex constants -- 10 of 256 registers non-zero; c0=(0.000,1.000,0.000,0.000) "
                     "c1=(0.000,2.000,0.000,0.000) c2=(0.000,3.000,0.000,0.000) c3=(0.000,4.000,0.000,0.000) "
                     "c4=(0.000,5.000,0.000,0.000) c5=(0.000,6.000,0.000,0.000) "));
  // Pixel lists its bytes as blue, green, red, alpha, so the red clear reads {0, 0, 255, 255} here
  // although the log prints it as 00FF0000.
  const Image bmp = ReadTopDownBmp32("plume_frame.bmp");
  ASSERT_EQ(bmp.width, 1280u);
  ASSERT_EQ(bmp.height, 720u);
  // 1280 x 720 pixels of 4 bytes make 3686400, and the two BMP headers add 14 + 40 = 54.
  EXPECT_EQ(std::filesystem::file_size("plume_frame.bmp"), 3686454u);
  for (uint32_t y = 0; y < 720; y += 7) {
    for (uint32_t x = 0; x < 1280; x += 13) ASSERT_EQ(bmp.at(x, y), (Pixel{0, 0, 255, 255})) << x << "," << y;
  }

  // Pillow reads the same file the same way, when it is installed.
  if (std::system("/usr/bin/python3 -c 'import PIL' 2>/dev/null") == 0) {
    // Pillow hands out red first, hence (255, 0, 0, 255) for the same pixels. It visits the whole
    // image, where the loop above takes samples.
    const std::string check =
        "/usr/bin/python3 -c \"from PIL import Image; im = Image.open('plume_frame.bmp').convert('RGBA'); "
        "assert im.size == (1280, 720); assert set(im.getdata()) == {(255, 0, 0, 255)}\"";
    EXPECT_EQ(std::system(check.c_str()), 0);
  }

  // Frames 3-8 are read back and reported; frame 9 is not.
  for (int i = 0; i < 7; ++i) EmptyFrame();
  // Seven more empty frames bring the count to 9, so both sides of the reporting limit are
  // covered, and the single dump shows that frame 2 was not written again.
  EXPECT_EQ(CountLogged("plume: FRAME 8 "), 1u);
  EXPECT_EQ(CountLogged("plume: FRAME 9 "), 0u);
  EXPECT_EQ(CountLogged("plume: wrote frame"), 1u);
  // The process leaves the directory before it is deleted; otherwise later tests would run with a
  // working directory that no longer exists.
  std::filesystem::current_path(std::filesystem::temp_directory_path());
  std::filesystem::remove_all(dir);
}

// A guest clear that waits for the renderer's first frame is applied on it, over the renderer's own.
TEST_F(FrameTest, TheFirstFrameTakesAWaitingGuestClear) {
  setenv("KV_PLUME_WINDOW", "0", 1);
  ASSERT_TRUE(Init());
  {
    std::lock_guard lock(RendererMutex());
    state().target.pendingClear = {0xF, {0.0f, 1.0f, 0.0f, 1.0f}, 1.0f, 0};
  }
  EmptyFrame();
  // Green covers the whole target and counts as touched, unlike the renderer's own clear in
  // kFrameOne, which leaves the count at 0.
  EXPECT_TRUE(Logged(
      "plume: FRAME 1 -- 0 draws recorded (0 skipped, 0 dropped for want of a pipeline so far), 0 buffers; 921600 of "
      "921600 pixels touched, 921600 with colour, first 0000FF00"));
}

TEST_F(FrameTest, WithoutPersistEveryFrameBeginsWithTheClear) {
  setenv("KV_PLUME_WINDOW", "0", 1);
  setenv("KV_PLUME_PERSIST", "0", 1);
  ASSERT_TRUE(Init());
  EmptyFrame();
  {
    std::lock_guard lock(RendererMutex());
    // The same step as in the headless test, but with persistence off: frame 2 must show 0 touched
    // pixels where that test gets 921600, so this white clear must leave no trace in it.
    state().target.pendingClear = {0xF, {1.0f, 1.0f, 1.0f, 1.0f}, 1.0f, 0};
  }
  EmptyFrame();
  EXPECT_EQ(CountLogged("plume: FRAME 2 -- 0 draws recorded (0 skipped, 0 dropped for want of a pipeline so far), 0 "
                        "buffers; 0 of 921600 pixels touched"),
            1u);
}

TEST_F(FrameTest, OwnWindowPresentsTheFrameTarget) {
  // No AppWindow call comes before Init, so the renderer has to open a window itself; appWindow
  // stays false below.
  ASSERT_TRUE(Init());
  EmptyFrame();
  EXPECT_TRUE(Logged("plume: swapchain ready (first frame) -- 1280x720 for a 1280x720 frame, 2 buffers, vsync off"));
  EXPECT_TRUE(Logged("plume: frame target ready -- 1280x720 format 24 + depth, readback, presenting to a window"));
  EXPECT_TRUE(Logged(kFrameOne + ", presented"));
  const Image shown = Presented();
  ASSERT_EQ(shown.width, 1280u);
  ASSERT_EQ(shown.height, 720u);
  for (uint32_t y = 0; y < 720; y += 9) {
    for (uint32_t x = 0; x < 1280; x += 11) ASSERT_EQ(shown.at(x, y), kClearColor) << x << "," << y;
  }
  {
    std::lock_guard lock(RendererMutex());
    EXPECT_FALSE(state().window.appWindow);
    EXPECT_EQ(state().timing.presents, 1u);
  }
  // A Swap without an open frame shows the frame target again.
  OnSwap();
  std::lock_guard lock(RendererMutex());
  // EmptyFrame made the first present and the bare OnSwap the second. Both count as guest swaps,
  // but just the second is a present from a closed frame.
  EXPECT_EQ(state().timing.presentsFromClosedFrame, 1u);
  EXPECT_EQ(state().swap.chain->getPresentCount(), 2u);
  EXPECT_EQ(state().timing.guestSwaps, 2u);
}

// The frame keeps its 16:9 shape in any window: scaled to fit, centred, black bars around it.
TEST_F(FrameTest, LetterboxBlitPlacesTheFrameInWindowsOfAnySize) {
  // The application's window has to exist before Init, because the message about presenting into
  // it is expected before any frame has run.
  SDL_Window* window = AppWindow(1280, 1024);
  ASSERT_TRUE(Init());
  EXPECT_TRUE(Logged(fmt::format("plume: presenting into the application's window ({}), not a second one", (void*)window)));
  EmptyFrame();
  // Window size, then the expected place of the frame. The scale is the smaller of w / 1280 and h
  // / 720 and the rest is split evenly: 2560x1080 gives min(2, 1.5) = 1.5, so the frame is
  // 1920x1080 with (2560 - 1920) / 2 = 320 columns on each side.
  struct Case {
    int w, h;
    uint32_t x, y, vw, vh;
  } cases[] = {{1280, 1024, 0, 152, 1280, 720}, {1920, 1080, 0, 0, 1920, 1080}, {2560, 1080, 320, 0, 1920, 1080},
               {640, 720, 0, 180, 640, 360}, {1280, 720, 0, 0, 1280, 720}};
  for (const Case& c : cases) {
    SDL_SetWindowSize(window, c.w, c.h);
    // No frame is open here, so this swap shows the existing frame target again and has to fit the
    // swap chain to the new window size first.
    OnSwap();
    const Image shown = Presented();
    ASSERT_EQ(shown.width, uint32_t(c.w)) << c.w << "x" << c.h;
    ASSERT_EQ(shown.height, uint32_t(c.h));
    const Letterbox box = FitFrame(float(c.w), float(c.h));
    EXPECT_EQ(box.x, float(c.x));
    EXPECT_EQ(box.y, float(c.y));
    EXPECT_EQ(box.width, float(c.vw));
    EXPECT_EQ(box.height, float(c.vh));
    // Inside the placed frame, its edge rows and columns; outside, the bars.
    for (uint32_t x : {c.x, c.x + c.vw / 2, c.x + c.vw - 1}) {
      // Nine points: corners, edge middles and centre. The last column is x + vw - 1, so a frame
      // placed or scaled one pixel short shows up here.
      for (uint32_t y : {c.y, c.y + c.vh / 2, c.y + c.vh - 1}) EXPECT_EQ(shown.at(x, y), kClearColor) << x << "," << y;
    }
    // Bars exist above and below when the offset is positive. The probes are the rows directly
    // outside the frame: for 640x720 these are 179 and 180 + 360 = 540.
    if (c.y > 0) {
      EXPECT_EQ(shown.at(c.w / 2, c.y - 1), kBlack);
      EXPECT_EQ(shown.at(c.w / 2, c.y + c.vh), kBlack);
      EXPECT_EQ(shown.at(0, 0), kBlack);
    }
    if (c.x > 0) {
      EXPECT_EQ(shown.at(c.x - 1, c.h / 2), kBlack);
      EXPECT_EQ(shown.at(c.x + c.vw, c.h / 2), kBlack);
    }
    // The first case keeps the size the window was opened with, so no resize message is required
    // for it.
    EXPECT_TRUE(Logged(fmt::format("plume: swapchain resized to {}x{} (frame is 1280x720)", c.w, c.h)) ||
                (c.w == 1280 && c.h == 1024));
  }
}

TEST_F(FrameTest, FrameTargetOrientationSurvivesTheBlit) {
  // The top rows of the frame target must arrive at the top of the window (the SPIR-V viewport flip).
  AppWindow(1280, 1024);
  ASSERT_TRUE(Init());
  {
    std::lock_guard lock(RendererMutex());
    ASSERT_TRUE(BeginFrame());
    const plume::RenderRect topRows{0, 0, 1280, 100};
    // The clear goes straight into the open frame's command list, after the clear that BeginFrame
    // records, and paints rows 0 to 99 green.
    state().frame.list->clearColor(0, plume::RenderColor{0.0f, 1.0f, 0.0f, 1.0f}, &topRows);
  }
  OnSwap();
  const Image shown = Presented();
  // In a 1280x1024 window the frame starts at row 152, so the green band must fill rows 152 to
  // 251. Drawn upside down, it would land on rows 772 to 871 instead.
  EXPECT_EQ(shown.at(640, 152), (Pixel{0, 255, 0, 255}));
  EXPECT_EQ(shown.at(640, 152 + 99), (Pixel{0, 255, 0, 255}));
  EXPECT_EQ(shown.at(640, 152 + 101), kClearColor);
  EXPECT_EQ(shown.at(640, 152 + 719), kClearColor);
}

// A window of the frame's size shows the frame target pixel for pixel, its corners and edges too, both
// from the frame the swap ends and again from a swap without a frame.
TEST_F(FrameTest, AWindowOfTheFrameSizeShowsEveryPixelOfTheFrame) {
  AppWindow(1280, 720);
  ASSERT_TRUE(Init());
  // Four single pixels of different colours sit in the corners, so a flip, a mirroring or a shift
  // by one pixel changes at least one of them. Right and bottom are exclusive: {1279, 0, 1280, 1}
  // is one pixel.
  const struct Mark {
    plume::RenderRect rect;
    Pixel colour;
  } marks[] = {{{0, 0, 1, 1}, {0, 0, 255, 255}},         {{1279, 0, 1280, 1}, {0, 255, 0, 255}},
               {{0, 719, 1, 720}, {255, 0, 0, 255}},     {{1279, 719, 1280, 720}, {255, 255, 255, 255}},
               {{1, 1, 640, 360}, {40, 80, 120, 255}}};
  {
    std::lock_guard lock(RendererMutex());
    ASSERT_TRUE(BeginFrame());
    for (const Mark& m : marks) {
      const Pixel& c = m.colour;
      // Dividing by 255 gives values that an 8-bit channel stores as the same number again, so the
      // marks can be compared exactly.
      state().frame.list->clearColor(0, plume::RenderColor{c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f}, &m.rect);
    }
  }
  OnSwap();
  Image frame;
  {
    std::lock_guard lock(RendererMutex());
    // The swap has ended the frame, so the readback buffer holds its pixels. They are copied out
    // before unmap, after which the pointer may no longer be used.
    const auto* pixels = static_cast<const uint8_t*>(state().target.readback->map());
    ASSERT_TRUE(pixels);
    frame.width = 1280, frame.height = 720;
    frame.bytes.assign(pixels, pixels + kFrameBytes);
    state().target.readback->unmap();
  }
  for (const Mark& m : marks) EXPECT_EQ(frame.at(uint32_t(m.rect.left), uint32_t(m.rect.top)), m.colour);
  // The large block ends before column 640 and row 360, so this is the first pixel diagonally
  // outside it.
  EXPECT_EQ(frame.at(640, 360), kClearColor);
  // The first pass checks the present that ended the frame, the second a present without one. Each
  // pass swaps at its end, which makes the two closed-frame presents counted below.
  for (int present = 0; present < 2; ++present) {
    const Image shown = Presented();
    ASSERT_EQ(shown.width, 1280u);
    ASSERT_EQ(shown.height, 720u);
    EXPECT_TRUE(shown.bytes == frame.bytes) << "present " << present;
    OnSwap();
  }
  std::lock_guard lock(RendererMutex());
  EXPECT_EQ(state().timing.presentsFromClosedFrame, 2u);
}

TEST_F(FrameTest, SwapRetriesReportEveryThreeHundredth) {
  setenv("KV_PLUME_WINDOW", "0", 1);
  ASSERT_TRUE(Init());
  for (int i = 0; i < 300; ++i) RetrySwapchain();
  // No frame has run yet, so the report gives the missing offscreen state as the reason; after
  // EmptyFrame the reason becomes the window, which the headless setting withholds.
  EXPECT_TRUE(Logged("plume: swapchain retry #300 still waiting -- offscreen state 0 not ready"));
  EmptyFrame();
  ClearLog();
  for (int i = 0; i < 600; ++i) RetrySwapchain();
  // Comparing the whole log shows that the other 598 calls say nothing. The numbers go on from
  // 300, so neither the frame nor ClearLog restarts the count.
  EXPECT_EQ(LogTexts(), (std::vector<std::string>{
                            "plume: swapchain retry #600 -- window NOT FOUND, create still failing",
                            "plume: swapchain retry #900 -- window NOT FOUND, create still failing"}));
}

TEST_F(FrameTest, MeshDumpScheduleAndFirstDrawTrace) {
  setenv("KV_PLUME_WINDOW", "0", 1);
  setenv("KV_PLUME_MESHDUMP", "/nonexistent", 1);
  setenv("KV_PLUME_MESHEVERY", "10", 1);
  setenv("KV_PLUME_MESHFRAMES", "2", 1);
  ASSERT_TRUE(Init());
  std::lock_guard lock(RendererMutex());
  State& s = state();
  // With a step of 10, frames 9 and 19 are due while 8 and 10 are not. Frame 29 would be next, but
  // two dumps are already made and KV_PLUME_MESHFRAMES allows 2.
  struct Case {
    uint32_t frameNumber, dumped;
    bool due;
  } cases[] = {{8, 0, false}, {9, 0, true}, {19, 1, true}, {29, 2, false}, {10, 0, false}};
  for (const Case& c : cases) {
    // The counters are set by hand, so the schedule is checked without drawing or writing a mesh.
    s.frame.number = c.frameNumber;
    s.diag.meshFramesDumped = c.dumped;
    EXPECT_EQ(MeshDumpDue(), c.due) << c.frameNumber;
  }
  Step("first draw");
  EXPECT_TRUE(Logged("plume: offscreen step -- first draw"));
  // Step logs while this flag is set; once it is cleared, the same call leaves the log empty.
  s.diag.firstDrawTrace = false;
  ClearLog();
  Step("later");
  EXPECT_TRUE(LogTexts().empty());
}

}  // namespace
}  // namespace kv_plume::testing
