// The overlay drawer: Dear ImGui output from the runtime's ImGui drawer, drawn over a presented frame.

#include <imgui.h>

#include "kv_plume/testing/renderer_fixture.h"

namespace kv_plume::testing {
namespace {

using OverlayTest = RendererTest;

// Paints two rectangles with ImGui's draw lists: an opaque red one and a half-transparent blue one,
// plus a line (dropped by the drawer) and a rectangle clipped away entirely.
class Rectangles : public rex::ui::ImGuiDialog {
 public:
  using rex::ui::ImGuiDialog::ImGuiDialog;
  // IM_COL32 takes red, green, blue, alpha. The clip rectangle has equal corners and so no area,
  // while the green rectangle under it covers (600, 600); the test probes that pixel to see that
  // the draw was dropped. The push and the pop must stay paired, or the clip would also apply to
  // later shapes in the list.
  void OnDraw(ImGuiIO&) override {
    ImDrawList* d = ImGui::GetForegroundDrawList();
    d->AddRectFilled(ImVec2(100, 100), ImVec2(200, 150), IM_COL32(255, 0, 0, 255));
    d->AddRectFilled(ImVec2(300, 100), ImVec2(400, 150), IM_COL32(0, 0, 255, 128));
    d->PushClipRect(ImVec2(600, 600), ImVec2(600, 600));
    d->AddRectFilled(ImVec2(500, 500), ImVec2(700, 700), IM_COL32(0, 255, 0, 255));
    d->PopClipRect();
  }
};

TEST_F(OverlayTest, ImGuiOutputIsDrawnOverTheFrame) {
  constexpr const char* kDetached = "plume: SDK overlay detached -- settings/console will draw through the native renderer";
  AppWindow(1280, 720);
  rex::ui::ImGuiDrawer imgui(nullptr, 64);
  // The shell detaches at its teardown whether or not anything was attached or drawn: before the
  // renderer runs, that is no news.
  SetImGuiDrawer(nullptr);
  // Attaching and detaching before Init must stay silent too, as must the detach right after Init,
  // when nothing is attached. The message is due when an attached drawer is removed from a running
  // renderer.
  SetImGuiDrawer(&imgui);
  SetImGuiDrawer(nullptr);
  EXPECT_EQ(CountLogged(kDetached), 0u);
  ASSERT_TRUE(Init());
  SetImGuiDrawer(nullptr);
  EXPECT_EQ(CountLogged(kDetached), 0u);
  std::unique_ptr<rex::ui::ImmediateDrawer> drawer = CreateImmediateDrawer();
  EXPECT_TRUE(Logged("plume: detached-mode ImmediateDrawer created for the SDK overlay"));
  // The ImGui drawer needs its immediate drawer before it is attached, because the next frame
  // already draws through it.
  imgui.SetImmediateDrawer(drawer.get());
  Rectangles dialog(&imgui);
  SetImGuiDrawer(&imgui);
  EXPECT_TRUE(Logged("plume: SDK overlay attached -- settings/console will draw through the native renderer"));
  int callbacks = 0;
  // The counter shows how often a frame runs the callback: once for each of the two frames with a
  // drawer attached, and not at all after the detach.
  SetFrameUiCallback([&] { ++callbacks; });

  EmptyFrame();
  EXPECT_TRUE(Logged("plume: overlay pass ready -- the SDK's ImGui (settings/console) draws through the native renderer"));
  EXPECT_EQ(CountLogged("plume: overlay texture "), 1u) << "the font atlas, whose white texel fills shapes";
  EXPECT_EQ(callbacks, 1);
  const Image shown = Presented();
  ASSERT_EQ(shown.width, 1280u);
  // Red in Pixel's blue-first order. The rectangle from (100, 100) to (200, 150) covers columns
  // 100 to 199 and rows 100 to 149, so both extreme pixels are red, and column 200 and row 150
  // still show the clear colour.
  EXPECT_EQ(shown.at(150, 125), (Pixel{0, 0, 255, 255}));
  EXPECT_EQ(shown.at(100, 100), (Pixel{0, 0, 255, 255}));
  EXPECT_EQ(shown.at(199, 149), (Pixel{0, 0, 255, 255}));
  EXPECT_EQ(shown.at(200, 125), kClearColor);
  EXPECT_EQ(shown.at(150, 150), kClearColor);
  // Blending: colour = source x alpha + destination x (1 - alpha), alpha 128/255 over (16, 16, 24).
  const double a = 128.0 / 255.0;
  const Pixel blended = shown.at(350, 125);
  // Blue comes to 255 x 0.502 + 24 x 0.498, about 140, and green and red to 16 x 0.498, about 8.
  // The tolerance of 1 leaves room for rounding to 8 bits.
  EXPECT_NEAR(blended.b, 255 * a + 24 * (1 - a), 1.0);
  EXPECT_NEAR(blended.g, 16 * (1 - a), 1.0);
  EXPECT_NEAR(blended.r, 16 * (1 - a), 1.0);
  EXPECT_EQ(shown.at(600, 600), kClearColor) << "a draw whose scissor is empty is dropped";
  {
    std::lock_guard lock(RendererMutex());
    EXPECT_EQ(state().frame.number, 1u);
  }
  // The overlay is drawn into the window, not into the frame target; its vertex and index buffers are
  // released once the frame has passed.
  EXPECT_TRUE(Logged("plume: FRAME 1 -- 0 draws recorded (0 skipped, 0 dropped for want of a pipeline so far), 2 "
                     "buffers; 0 of 921600 pixels touched, 0 with colour, first 00000000, presented"));

  EmptyFrame();
  EXPECT_EQ(CountLogged("plume: overlay texture "), 1u) << "textures are made once";
  EXPECT_EQ(callbacks, 2);
  // Again 2 buffers and not 4: the pair made for frame 1 is gone before frame 2 makes its own.
  EXPECT_EQ(CountLogged("plume: FRAME 2 -- 0 draws recorded (0 skipped, 0 dropped for want of a pipeline so far), 2 "
                        "buffers; 0 of 921600 pixels touched"),
            1u);

  SetImGuiDrawer(nullptr);
  EXPECT_EQ(CountLogged(kDetached), 1u);
  EmptyFrame();
  // This pixel was red in the frames before; with the drawer detached the window shows the bare
  // frame again.
  EXPECT_EQ(Presented().at(150, 125), kClearColor);
  EXPECT_EQ(callbacks, 2) << "no per-frame callback without an attached drawer";
  // The runtime keeps its textures past the renderer's teardown.
  SetImGuiDrawer(&imgui);
  // The renderer goes down with the drawer still attached. The detach that follows must cope with
  // that and adds no second message.
  Shutdown();
  SetImGuiDrawer(nullptr);  // the shell's teardown after the renderer's
  EXPECT_EQ(CountLogged(kDetached), 1u);
}

TEST_F(OverlayTest, UntexturedDrawsUseOneWhiteTexture) {
  AppWindow(320, 180);
  ASSERT_TRUE(Init());
  auto drawer = CreateImmediateDrawer();
  // An ordinary frame comes first, so that the swap chain, its framebuffers and the frame target
  // exist for the pass recorded by hand below.
  EmptyFrame();
  // Two untextured triangles, fed as the runtime's ImGui drawer feeds a batch.
  const rex::ui::ImmediateVertex quad[] = {{10, 10, 0, 0, 0xFF00FF00}, {60, 10, 0, 0, 0xFF00FF00},
                                           {10, 60, 0, 0, 0xFF00FF00}, {60, 60, 0, 0, 0xFF00FF00}};
  // The two triangles share the diagonal from (60, 10) to (10, 60) and together fill a 50 x 50
  // square.
  const uint16_t indices[] = {0, 1, 2, 2, 1, 3};
  {
    std::lock_guard lock(RendererMutex());
    State& s = state();
    ASSERT_TRUE(BuildImGuiPass());
    ASSERT_TRUE(BeginFrame());
    s.frame.list->barriers(plume::RenderBarrierStage::ALL, {s.target.color.get(), plume::RenderTextureLayout::COPY_SOURCE});
    uint32_t index = 0;
    // The index says which swap chain image may be drawn to; the texture, the framebuffer and the
    // present below must all use this same one.
    ASSERT_TRUE(s.swap.chain->acquireTexture(s.swap.acquireSemaphore.get(), &index));
    // The drawer records into this list. It is set just around the drawing and cleared afterwards,
    // as a null list makes Draw record nothing.
    s.overlay.list = s.frame.list.get();
    s.overlay.width = 320;
    s.overlay.height = 180;
    plume::RenderTexture* target = s.swap.chain->getTexture(index);
    // The image must be in the colour-write layout before it is cleared and drawn to, and in the
    // present layout before it is handed to the swap chain.
    s.frame.list->barriers(plume::RenderBarrierStage::GRAPHICS, {target, plume::RenderTextureLayout::COLOR_WRITE});
    s.frame.list->setFramebuffer(s.swap.framebuffers[index].get());
    s.frame.list->clearColor(0, plume::RenderColor{0, 0, 0, 1});
    rex::ui::AppUIDrawContext context(nullptr, 320, 180);
    drawer->Begin(context, 320, 180);
    drawer->BeginDrawBatch({quad, 4, indices, 6});
    rex::ui::ImmediateDraw draw;
    draw.count = 3;
    drawer->Draw(draw);
    // The second draw starts at index 3 and so takes 2, 1, 3 from the same batch. Neither draw
    // names a texture.
    draw.index_offset = 3;
    drawer->Draw(draw);
    drawer->EndDrawBatch();
    drawer->End();
    s.overlay.list = nullptr;
    s.frame.list->barriers(plume::RenderBarrierStage::GRAPHICS, {target, plume::RenderTextureLayout::PRESENT});
    s.frame.list->end();
    plume::RenderCommandSemaphore* wait = s.swap.acquireSemaphore.get();
    plume::RenderCommandSemaphore* signal = s.swap.presentSemaphore.get();
    const plume::RenderCommandList* list = s.frame.list.get();
    // The work waits until the image is acquired and signals the semaphore that present waits for.
    // The fence lets the test wait for the GPU before it goes on.
    s.gpu.queue->executeCommandLists(&list, 1, &wait, 1, &signal, 1, s.frame.fence.get());
    s.gpu.queue->waitForCommandFence(s.frame.fence.get());
    s.swap.chain->present(index, &signal, 1);
    // The test has ended and submitted the list itself, without OnSwap, so it must also mark the
    // frame as closed.
    s.frame.open = false;
  }
  // Two untextured draws, yet a single 1x1 texture: the second draw uses the one made for the
  // first.
  EXPECT_EQ(CountLogged("plume: overlay texture 1x1 (nearest)"), 1u);
  const Image shown = Presented();
  EXPECT_EQ(shown.at(10, 10), (Pixel{0, 255, 0, 255}));
  EXPECT_EQ(shown.at(59, 59), (Pixel{0, 255, 0, 255}));
  EXPECT_EQ(shown.at(60, 60), kBlack);
  Shutdown();
}

TEST_F(OverlayTest, DrawerRecordsNothingOutsideTheBlitAndSkipsLines) {
  setenv("KV_PLUME_WINDOW", "0", 1);
  ASSERT_TRUE(Init());
  auto drawer = CreateImmediateDrawer();
  const uint8_t pixel[4] = {1, 2, 3, 4};
  EXPECT_EQ(drawer->CreateTexture(1, 1, rex::ui::ImmediateTextureFilter::kLinear, false, pixel), nullptr)
      << "no upload list before the frame target exists";
  EmptyFrame();
  std::lock_guard lock(RendererMutex());
  // Now a frame target exists, so it is the null pixel pointer that makes this call return no
  // texture.
  EXPECT_EQ(drawer->CreateTexture(4, 4, rex::ui::ImmediateTextureFilter::kLinear, false, nullptr), nullptr);
  // The vector is a temporary that lives until the end of this statement, so its pixels are valid
  // just for the call.
  auto texture = drawer->CreateTexture(100, 10, rex::ui::ImmediateTextureFilter::kLinear, false,
                                       std::vector<uint8_t>(100 * 10 * 4, 7).data());
  ASSERT_TRUE(texture);
  EXPECT_EQ(texture->width(), 100u);
  EXPECT_TRUE(Logged("plume: overlay texture 100x10 (linear)"));
  ASSERT_TRUE(BuildImGuiPass());
  ClearLog();
  ASSERT_TRUE(BuildImGuiPass());
  EXPECT_TRUE(LogTexts().empty()) << "built once";

  rex::ui::ImmediateDraw line;
  line.primitive_type = rex::ui::ImmediatePrimitiveType::kLines;
  rex::ui::AppUIDrawContext context(nullptr, 1280, 720);
  drawer->Begin(context, 1280, 720);
  drawer->Draw(line);
  EXPECT_TRUE(LogTexts().empty()) << "outside the blit nothing is recorded, not even the warning";

  state().overlay.list = state().frame.list.get();
  state().frame.list->begin();
  // The list is set and open now, so the line reaches the drawer's check. Two draws must give one
  // message, which keeps repeated lines from filling the log.
  drawer->Draw(line);
  drawer->Draw(line);
  state().frame.list->end();
  state().overlay.list = nullptr;
  EXPECT_EQ(LogTexts(), std::vector<std::string>{"plume: overlay line draw skipped (no line pipeline)"});
}

TEST(OverlayMathTest, PushConstantsAndRowPitch) {
  // Scale and translate map pixels to clip space: x = 0 gives -1 and x = 1280 gives 1280 x
  // 0.0015625 - 1 = 1. For SPIR-V y runs the same way, from -1 at the top to 1 at row 720; for
  // DXIL it is negated, from 1 down to -1.
  const ImGuiTransform spirv = OverlayTransform(1280, 720, 2);
  EXPECT_FLOAT_EQ(spirv.scale[0], 0.0015625f);
  EXPECT_FLOAT_EQ(spirv.scale[1], 2.0f / 720.0f);
  EXPECT_FLOAT_EQ(spirv.translate[0], -1.0f);
  EXPECT_FLOAT_EQ(spirv.translate[1], -1.0f);
  const ImGuiTransform dxil = OverlayTransform(1280, 720, 1);
  EXPECT_FLOAT_EQ(dxil.scale[1], -2.0f / 720.0f);
  EXPECT_FLOAT_EQ(dxil.translate[1], 1.0f);
  // A row is 4 bytes a pixel, rounded up to a multiple of 256: width 100 needs 400 and gets 512,
  // so ten rows take 5120. Width 64 fits 256 exactly, and 65 needs 260 and moves on to 512.
  EXPECT_EQ(OverlayRowPitch(1), 256u);
  EXPECT_EQ(OverlayRowPitch(100) * 10, 5120u);
  EXPECT_EQ(OverlayRowPitch(64), 256u);
  EXPECT_EQ(OverlayRowPitch(65), 512u);
}

}  // namespace
}  // namespace kv_plume::testing
