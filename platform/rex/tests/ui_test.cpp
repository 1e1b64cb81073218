/*
 * Tests the overlay drawer, the settings document, the key binds and the SDL window without a GPU
 * or a visible display. Drawing goes through a recording drawer that copies each batch, so the
 * geometry can be examined after the frame. Settings tests write real files in a fresh temporary
 * folder and compare them byte for byte. Window tests start SDL on its offscreen driver, put
 * events in its queue and let the context deliver them to the listeners.
 */
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "rex/ui/imgui_drawer.h"
#include "rex/ui/keybinds.h"
#include "rex/ui/settings_dialog.h"
#include "rex/ui/window.h"

namespace {

namespace fs = std::filesystem;
using namespace rex::ui;

// Records what an overlay pass hands the drawing side.
class RecordingDrawer : public ImmediateDrawer {
 public:
  // Holds copies of the vertex and index arrays, so a test can read them after Draw has returned,
  // whatever the caller then does with its buffers.
  struct Batch {
    std::vector<ImmediateVertex> vertices;
    std::vector<uint16_t> indices;
    std::vector<ImmediateDraw> draws;
  };
  // Ownership goes to the caller. The raw pointer kept here is only compared with the texture
  // named in each draw, not dereferenced.
  std::unique_ptr<ImmediateTexture> CreateTexture(uint32_t w, uint32_t h, ImmediateTextureFilter, bool,
                                                  const uint8_t* data) override {
    ++textures_made;
    EXPECT_NE(data, nullptr);
    auto t = std::make_unique<ImmediateTexture>(w, h);
    last_texture = t.get();
    return t;
  }
  // The base class must see the call too: ScissorToRenderTarget needs the coordinate space given
  // here to scale to the target.
  void Begin(UIDrawContext& c, float w, float h) override {
    ImmediateDrawer::Begin(c, w, h);
    ++begins;
    space_w = w;
    space_h = h;
  }
  void BeginDrawBatch(const ImmediateDrawBatch& b) override {
    // The third, empty brace is the draw list, which Draw fills afterwards.
    batches.push_back({{b.vertices, b.vertices + b.vertex_count}, {b.indices, b.indices + b.index_count}, {}});
  }
  // Adds to the newest batch, so BeginDrawBatch has to come first; back() on an empty vector is
  // undefined.
  void Draw(const ImmediateDraw& d) override { batches.back().draws.push_back(d); }
  void EndDrawBatch() override {}
  void End() override {
    ImmediateDrawer::End();
    ++ends;
  }
  using ImmediateDrawer::ScissorToRenderTarget;

  int textures_made = 0, begins = 0, ends = 0;
  float space_w = 0, space_h = 0;
  ImmediateTexture* last_texture = nullptr;
  std::vector<Batch> batches;
};

struct TextDialog : ImGuiDialog {
  using ImGuiDialog::ImGuiDialog;
  void OnDraw(ImGuiIO&) override {
    // Must precede ImGui::Begin, as it applies to the next window begun. The fixed position gives
    // the geometry test known coordinates.
    ImGui::SetNextWindowPos(ImVec2(20, 30));
    ImGui::Begin("Text dialog");
    ImGui::Text("hello overlay");
    ImGui::End();
    ++draws;
  }
  int draws = 0;
};

TEST(ImGuiDrawerTest, HandsItsGeometryToTheImmediateDrawer) {
  ImGuiDrawer drawer(nullptr, 64);
  RecordingDrawer rec;
  drawer.SetImmediateDrawer(&rec);
  // Constructing the dialog with the drawer is enough to have it drawn; there is no separate call
  // to add it.
  TextDialog dialog(&drawer);
  AppUIDrawContext ctx(nullptr, 1280, 720);
  drawer.Draw(ctx);
  // The second frame tells per-frame work from one-time work: begins and ends go to 2 while the
  // texture count stays at 1.
  drawer.Draw(ctx);
  EXPECT_EQ(dialog.draws, 2);
  EXPECT_EQ(rec.textures_made, 1);  // the font atlas, once
  EXPECT_EQ(rec.begins, 2);
  EXPECT_EQ(rec.ends, 2);
  EXPECT_EQ(rec.space_w, 1280.0f);
  EXPECT_EQ(rec.space_h, 720.0f);
  ASSERT_FALSE(rec.batches.empty());
  for (const auto& b : rec.batches) {
    ASSERT_FALSE(b.draws.empty());
    for (const ImmediateDraw& d : b.draws) {
      EXPECT_EQ(d.primitive_type, ImmediatePrimitiveType::kTriangles);
      EXPECT_EQ(d.texture, rec.last_texture);
      EXPECT_TRUE(d.scissor);
      // Fatal on failure, because the loop below reads indices up to this bound.
      ASSERT_LE(d.index_offset + d.count, b.indices.size());
      for (uint32_t i = d.index_offset; i < d.index_offset + d.count; ++i) {
        // Indices are relative to the draw's base vertex, so it is the sum that must stay inside
        // the batch's vertices.
        ASSERT_LT(d.base_vertex + b.indices[i], b.vertices.size());
      }
    }
  }
  // The window was placed at (20, 30): its geometry starts there (anti-aliased edges reach a pixel
  // further out).
  float min_x = 1e9f, min_y = 1e9f;
  // Batches pile up over both frames, so the last one comes from the second frame. The minimums
  // start far above any screen coordinate.
  for (const auto& v : rec.batches.back().vertices) {
    min_x = std::min(min_x, v.x);
    min_y = std::min(min_y, v.y);
  }
  EXPECT_NEAR(min_x, 20.0f, 1.5f);
  EXPECT_NEAR(min_y, 30.0f, 1.5f);

  RecordingDrawer other;
  drawer.SetImmediateDrawer(&other);  // a new drawer gets its own font texture
  drawer.Draw(ctx);
  EXPECT_EQ(other.textures_made, 1);
}

TEST(ImGuiDrawerTest, DialogsLeaveTheDrawerWhenDestroyed) {
  // The null argument and the missing immediate drawer are deliberate: dialogs can be registered
  // and removed with no drawing side attached.
  ImGuiDrawer drawer(nullptr, 64);
  {
    TextDialog dialog(&drawer);
    EXPECT_TRUE(drawer.HasDialogs());
  }
  EXPECT_FALSE(drawer.HasDialogs());
  AppUIDrawContext ctx(nullptr, 640, 480);
  drawer.Draw(ctx);  // no drawing side: computes and draws nothing
}

TEST(ImmediateDrawerTest, ScissorToRenderTarget) {
  // The rectangle l, t, r, b is in drawing space and x, y, w, h in target pixels; ok is false when
  // nothing remains to draw. With a scale of 2, the left edge 10.25 becomes 20.5 and rounds down
  // to 20, while the right edge 11.1 becomes 22.2 and rounds up to 23, giving width 3. The edges
  // 600 and 900 become 1200 and 1800; the right one is clamped to 1280, leaving 80.
  struct Case {
    bool scissor;
    float l, t, r, b;
    bool ok;
    uint32_t x, y, w, h;
  };
  // Coordinates in a 640 x 360 space drawn onto a 1280 x 720 target.
  const Case cases[] = {
      {false, 0, 0, 0, 0, true, 0, 0, 1280, 720},
      {true, 10, 20, 110, 220, true, 20, 40, 200, 400},
      {true, 10.25f, 20.75f, 11.1f, 21.2f, true, 20, 41, 3, 2},
      {true, -50, -50, 700, 400, true, 0, 0, 1280, 720},
      {true, 600, 300, 900, 900, true, 1200, 600, 80, 120},
      {true, 100, 100, 100, 200, false, 0, 0, 0, 0},
      {true, 700, 10, 800, 20, false, 0, 0, 0, 0},
  };
  RecordingDrawer rec;
  UIDrawContext ctx(nullptr, 1280, 720);
  // Sets the 640 x 360 space against the 1280 x 720 target, so it must come before any scissor is
  // converted.
  rec.Begin(ctx, 640, 360);
  for (const Case& c : cases) {
    ImmediateDraw d;
    d.scissor = c.scissor;
    d.scissor_left = c.l;
    d.scissor_top = c.t;
    d.scissor_right = c.r;
    d.scissor_bottom = c.b;
    uint32_t x = 0, y = 0, w = 0, h = 0;
    ASSERT_EQ(rec.ScissorToRenderTarget(d, x, y, w, h), c.ok) << c.l << "," << c.t;
    // For a refused rectangle only the return value is checked, not what the outputs hold.
    if (c.ok) {
      EXPECT_EQ((std::array<uint32_t, 4>{x, y, w, h}), (std::array<uint32_t, 4>{c.x, c.y, c.w, c.h})) << c.l;
    }
  }
  rec.End();
}

class SettingsDocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X characters in place, so this has to be a writable array and not a
    // pointer to a literal. The path assigned to dir_ keeps its own copy of the name.
    char tmpl[] = "/tmp/rex_settings_XXXXXX";
    dir_ = mkdtemp(tmpl);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Text(const fs::path& p) {
    // Binary mode, so the comparison sees the exact bytes, line ends included.
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path dir_;
};

TEST_F(SettingsDocumentTest, SavingChangesOnlyTheEditedValues) {
  const fs::path path = dir_ / "app.ini";
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before the dialog loads it.
  std::ofstream(path) << "# top comment\n[Display]\nresolution = 1920x1080   # window\nvsync=true\n\n"
                         "[Storage]\nuser_data_path =\n; the end\n";
  ImGuiDrawer drawer(nullptr, 64);
  SettingsDialog dialog(&drawer, path);
  // A reference to the dialog's own document, so the edits below are also what the frame at the
  // end draws.
  IniDocument& doc = dialog.document();
  ASSERT_EQ(doc.entries().size(), 3u);
  EXPECT_EQ(doc.entries()[0].section, "Display");
  EXPECT_EQ(doc.entries()[0].key, "resolution");
  EXPECT_EQ(doc.entries()[0].value, "1920x1080");
  // Entries are numbered in file order across sections: resolution is 0, vsync 1 and
  // user_data_path 2. The expected text keeps the comments, the blank line and the spacing round
  // each '='.
  doc.SetValue(0, "1280x720");
  doc.SetValue(1, "false");
  doc.SetValue(2, "/home/me/saves");
  ASSERT_TRUE(doc.Save(path));
  EXPECT_EQ(Text(path), "# top comment\n[Display]\nresolution = 1280x720   # window\nvsync=false\n\n"
                        "[Storage]\nuser_data_path = /home/me/saves\n; the end\n");
  // A completed save must leave no temporary file beside the real one.
  EXPECT_FALSE(fs::exists(dir_ / "app.ini.tmp"));
  // The drawn dialog shows the file and keeps working (one frame through ImGui).
  AppUIDrawContext ctx(nullptr, 800, 600);
  drawer.Draw(ctx);
}

// A key that begins with '[' cannot take a value that ends with ']': saved, the line would read back
// as a section header, the setting gone and the keys after it moved into that section. Such a value
// is refused and the file keeps what it held; any other value is taken.
TEST_F(SettingsDocumentTest, AValueThatWouldMakeTheLineASectionHeaderIsRefused) {
  const fs::path path = dir_ / "app.ini";
  const std::string text = "[Display]\n[odd = 1\nresolution = 1920x1080\n";
  std::ofstream(path) << text;
  IniDocument doc;
  ASSERT_TRUE(doc.Load(path));
  ASSERT_EQ(doc.entries().size(), 2u);
  ASSERT_EQ(doc.entries()[0].key, "[odd");
  // "x ] " ends with ']' only once its trailing blank is dropped. The values with '#', ';' or a
  // newline are refused for another reason: they would begin a comment or split the line.
  for (const char* refused : {"2]", "]", "x ] ", "a#b", "a;b", "a\nb"}) {
    EXPECT_FALSE(doc.CanHold(0, refused)) << refused;
    EXPECT_FALSE(doc.SetValue(0, refused)) << refused;
  }
  EXPECT_TRUE(doc.CanHold(1, "2]")) << "an ordinary key takes it";
  // A leading ']' is harmless, since the line then ends with '2'.
  EXPECT_TRUE(doc.CanHold(0, "]2"));
  // Saving after only refused edits must reproduce the input exactly, which also shows that
  // CanHold changes nothing when it answers yes.
  ASSERT_TRUE(doc.Save(path));
  EXPECT_EQ(Text(path), text);
  IniDocument reread;
  ASSERT_TRUE(reread.Load(path));
  ASSERT_EQ(reread.entries().size(), 2u);
  EXPECT_EQ(reread.entries()[0].value, "1");
  EXPECT_EQ(reread.entries()[1].section, "Display");
  EXPECT_EQ(reread.entries()[1].key, "resolution");
}

TEST_F(SettingsDocumentTest, AFailedSaveLeavesTheFileAsItWas) {
  const fs::path path = dir_ / "app.ini";
  std::ofstream(path) << "[A]\nkey = value ; note\n";
  IniDocument doc;
  ASSERT_TRUE(doc.Load(path));
  doc.SetValue(0, "changed");
  // The parent folder does not exist, so the save cannot create its output. The changed value
  // stays in memory and the loaded file is untouched.
  EXPECT_FALSE(doc.Save(dir_ / "no such folder" / "app.ini"));
  EXPECT_EQ(Text(path), "[A]\nkey = value ; note\n");
  ImGuiDrawer drawer(nullptr, 64);
  // A missing file does not stop the dialog from being built; the failure is told through its
  // status text.
  SettingsDialog missing(&drawer, dir_ / "absent.ini");
  EXPECT_EQ(missing.status(), "Cannot read " + (dir_ / "absent.ini").string());
}

TEST(KeyBindsTest, ActionsRunOnTheirKeyUntilRemoved) {
  int runs = 0;
  // An unknown key name is refused outright and leaves no half-made bind behind.
  EXPECT_FALSE(RegisterBind("bind_test", "NoSuchKey", "nothing", [&] { ++runs; }));
  EXPECT_FALSE(IsBindRegistered("bind_test"));
  ASSERT_TRUE(RegisterBind("bind_test", "F7", "test", [&] { ++runs; }));
  // The result is the number of actions run; the second argument marks an auto-repeat, which runs
  // none.
  EXPECT_EQ(DispatchBindKey(SDLK_F7, false), 1);
  EXPECT_EQ(DispatchBindKey(SDLK_F7, true), 0);  // a repeat
  EXPECT_EQ(DispatchBindKey(SDLK_F8, false), 0);
  // The action refers to a local variable, so the bind must be gone before this test returns.
  UnregisterBind("bind_test");
  EXPECT_EQ(DispatchBindKey(SDLK_F7, false), 0);
  EXPECT_EQ(runs, 1);
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SDL reads this variable when its video part starts, so it has to be set before Initialize.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ASSERT_TRUE(context_.Initialize());
  }
  SDLWindowedAppContext context_;
};

TEST_F(WindowTest, InputReachesListenersInZOrderAndCloseReachesWindowListeners) {
  Window window(&context_, "test", 320, 200);
  ASSERT_TRUE(window.Open());
  EXPECT_EQ(Window::FromId(window.id()), &window);
  std::vector<std::string> seen;
  struct Input : WindowInputListener {
    Input(std::vector<std::string>* s, std::string n) : seen(s), name(std::move(n)) {}
    void OnKeyDown(const KeyEvent& k) override { seen->push_back(name + " down " + std::to_string(k.scan_code)); }
    std::vector<std::string>* seen;
    std::string name;
  } low(&seen, "low"), high(&seen, "high");
  struct Closing : WindowListener {
    void OnClosing(Window*) override { ++closes; }
    int closes = 0;
  } closing;
  // The low listener is added first, yet "high" is expected first: the z value decides the order,
  // not the order of adding.
  window.AddInputListener(&low, 1);
  window.AddInputListener(&high, 9);
  window.AddListener(&closing);

  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  // The window id in the event is what leads it to this window and its listeners.
  e.key.windowID = window.id();
  e.key.keysym.scancode = SDL_SCANCODE_F4;
  SDL_PushEvent(&e);
  // SDL_PushEvent copies the event into the queue, so the same variable can be cleared and used
  // again.
  e = {};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_CLOSE;
  e.window.windowID = window.id();
  SDL_PushEvent(&e);
  context_.PumpEvents();
  // 61 is the value of SDL_SCANCODE_F4.
  EXPECT_EQ(seen, (std::vector<std::string>{"high down 61", "low down 61"}));
  EXPECT_EQ(closing.closes, 1);
  window.RemoveInputListener(&high);
  window.Close();
  EXPECT_EQ(Window::FromId(1), nullptr);
}

TEST_F(WindowTest, OtherThreadsReachTheUiThreadAndEndItsLoop) {
  // A default id stands for no thread, so the final comparison fails if the callback never ran.
  std::thread::id ran_on;
  std::thread other([&] {
    EXPECT_FALSE(context_.IsInUIThread());
    context_.CallInUIThread([&] { ran_on = std::this_thread::get_id(); });
    context_.RequestQuit();
  });
  // This thread set up the context and so is the UI thread. The call is made before the quit
  // request, so it must have run by the time the loop returns.
  context_.RunLoop();  // returns once the other thread asked it to
  other.join();
  EXPECT_EQ(ran_on, std::this_thread::get_id());
  EXPECT_TRUE(context_.quit_requested());
}

}  // namespace
