#pragma once
// Dear ImGui on a window: the drawer owns an ImGui context, takes the window's input (on the UI
// thread) and, when asked to draw (on whichever thread presents), runs its dialogs and hands the
// resulting geometry to an ImmediateDrawer.

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "rex/ui/immediate_drawer.h"
#include "rex/ui/window.h"

struct ImGuiContext;
struct ImGuiIO;
struct ImFontAtlas;

namespace rex::ui {

class ImGuiDrawer;

// A dialog drawn by an ImGuiDrawer. It registers itself with the drawer on construction and
// leaves it on destruction.
class ImGuiDialog {
 public:
  explicit ImGuiDialog(ImGuiDrawer* drawer);
  virtual ~ImGuiDialog();
  ImGuiDialog(const ImGuiDialog&) = delete;
  ImGuiDialog& operator=(const ImGuiDialog&) = delete;

  virtual void OnShow() {}
  virtual void OnClose() {}
  // Draws the dialog's windows; called once per drawn frame inside the drawer's ImGui frame.
  virtual void OnDraw(ImGuiIO& io) = 0;

  ImGuiDrawer* drawer() const { return drawer_; }

 private:
  ImGuiDrawer* drawer_;
};

class ImGuiDrawer : public WindowInputListener {
 public:
  using FontAtlasCallback = std::function<void(ImFontAtlas&)>;

  ImGuiDrawer(Window* window, size_t z_order, FontAtlasCallback font_atlas_callback = {});
  ~ImGuiDrawer() override;
  ImGuiDrawer(const ImGuiDrawer&) = delete;
  ImGuiDrawer& operator=(const ImGuiDrawer&) = delete;

  void SetImmediateDrawer(ImmediateDrawer* drawer);
  ImmediateDrawer* immediate_drawer() const { return immediate_drawer_; }
  ImGuiContext* context() const { return context_; }
  Window* window() const { return window_; }

  void AddDialog(ImGuiDialog* dialog);
  void RemoveDialog(ImGuiDialog* dialog);
  bool HasDialogs();

  // One ImGui frame: input since the last frame, every dialog's OnDraw, then the geometry to the
  // immediate drawer (nothing is drawn without one). Leaves the drawer's context current.
  void Draw(UIDrawContext& context);

  // Window input, queued for the next frame.
  void OnKeyDown(const KeyEvent& e) override;
  void OnKeyUp(const KeyEvent& e) override;
  void OnText(const char* utf8) override;
  void OnMouseMove(const MouseEvent& e) override;
  void OnMouseDown(const MouseEvent& e) override;
  void OnMouseUp(const MouseEvent& e) override;
  void OnMouseWheel(const MouseEvent& e) override;

 private:
  struct InputEvent;
  void ApplyInput(ImGuiIO& io);
  void EnsureFontTexture();
  void RenderDrawData();

  Window* window_;
  ImGuiContext* context_ = nullptr;
  FontAtlasCallback font_atlas_callback_;
  ImmediateDrawer* immediate_drawer_ = nullptr;
  std::unique_ptr<ImmediateTexture> font_texture_;
  std::mutex dialogs_mutex_;
  std::vector<ImGuiDialog*> dialogs_;
  std::mutex input_mutex_;
  std::vector<InputEvent> input_;
  std::chrono::steady_clock::time_point last_frame_{};
};

}  // namespace rex::ui
