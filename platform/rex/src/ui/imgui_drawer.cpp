/*
 * Runs a Dear ImGui overlay on top of a window: input handlers queue events, and Draw turns them
 * into one ImGui frame that it sends to the immediate drawer. Draw applies the queued input, makes
 * sure the font texture exists, lets the registered dialogs build their widgets, then submits the
 * resulting triangle lists. The event queue and the dialog list each have their own mutex, so
 * handlers and dialog registration can run beside a frame. Each ImGuiDrawer has its own ImGui
 * context, which must be current before ImGui is called.
 */
#include "rex/ui/imgui_drawer.h"

#include <SDL2/SDL.h>
#include <imgui.h>

#include <algorithm>
#include <cstddef>
#include <string>

namespace rex::ui {

// Draw hands ImGui's vertex and index arrays over by pointer without converting them, so these
// layouts must match exactly. A changed ImDrawVert or a 32-bit ImDrawIdx stops the build here.
static_assert(sizeof(ImDrawVert) == sizeof(ImmediateVertex));
static_assert(offsetof(ImDrawVert, pos) == offsetof(ImmediateVertex, x));
static_assert(offsetof(ImDrawVert, uv) == offsetof(ImmediateVertex, u));
static_assert(offsetof(ImDrawVert, col) == offsetof(ImmediateVertex, color));
static_assert(sizeof(ImDrawIdx) == sizeof(uint16_t));

// The handlers fill this by position in braces, so reordering or inserting a field means changing
// all of them. Which fields count depends on kind; the rest keep neutral values.
struct ImGuiDrawer::InputEvent {
  enum class Kind { kKey, kText, kMouseMove, kMouseButton, kMouseWheel } kind;
  int32_t scan_code = 0;
  uint16_t modifiers = 0;
  bool down = false;
  MouseEvent mouse;
  std::string text;
};

// Registration is tied to lifetime through a raw pointer: a non-null drawer must outlive the
// dialog, because the destructor calls it again.
ImGuiDialog::ImGuiDialog(ImGuiDrawer* drawer) : drawer_(drawer) {
  if (drawer_) drawer_->AddDialog(this);
}

ImGuiDialog::~ImGuiDialog() {
  if (drawer_) drawer_->RemoveDialog(this);
}

ImGuiDrawer::ImGuiDrawer(Window* window, size_t z_order, FontAtlasCallback font_atlas_callback)
    : window_(window), font_atlas_callback_(std::move(font_atlas_callback)) {
  ImGuiContext* previous = ImGui::GetCurrentContext();
  context_ = ImGui::CreateContext();
  ImGui::SetCurrentContext(context_);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // the overlay keeps no files of its own
  io.LogFilename = nullptr;
  // KeyMap tells ImGui which KeysDown slot holds each of its named keys. The slots are SDL
  // scancodes, so the scan_code of a key event must be one too.
  const std::pair<ImGuiKey, SDL_Scancode> keys[] = {
      {ImGuiKey_Tab, SDL_SCANCODE_TAB},       {ImGuiKey_LeftArrow, SDL_SCANCODE_LEFT},
      {ImGuiKey_RightArrow, SDL_SCANCODE_RIGHT}, {ImGuiKey_UpArrow, SDL_SCANCODE_UP},
      {ImGuiKey_DownArrow, SDL_SCANCODE_DOWN}, {ImGuiKey_PageUp, SDL_SCANCODE_PAGEUP},
      {ImGuiKey_PageDown, SDL_SCANCODE_PAGEDOWN}, {ImGuiKey_Home, SDL_SCANCODE_HOME},
      {ImGuiKey_End, SDL_SCANCODE_END},        {ImGuiKey_Insert, SDL_SCANCODE_INSERT},
      {ImGuiKey_Delete, SDL_SCANCODE_DELETE},  {ImGuiKey_Backspace, SDL_SCANCODE_BACKSPACE},
      {ImGuiKey_Space, SDL_SCANCODE_SPACE},    {ImGuiKey_Enter, SDL_SCANCODE_RETURN},
      {ImGuiKey_Escape, SDL_SCANCODE_ESCAPE},  {ImGuiKey_KeyPadEnter, SDL_SCANCODE_KP_ENTER},
      {ImGuiKey_A, SDL_SCANCODE_A},            {ImGuiKey_C, SDL_SCANCODE_C},
      {ImGuiKey_V, SDL_SCANCODE_V},            {ImGuiKey_X, SDL_SCANCODE_X},
      {ImGuiKey_Y, SDL_SCANCODE_Y},            {ImGuiKey_Z, SDL_SCANCODE_Z},
  };
  for (auto& [k, s] : keys) io.KeyMap[k] = int(s);
  if (font_atlas_callback_) font_atlas_callback_(*io.Fonts);
  // Puts back the context that was current before, so creating this drawer doesn't disturb another
  // ImGui user. With none before, the new one stays current.
  ImGui::SetCurrentContext(previous ? previous : context_);
  // Registered last, once the context and fonts are ready.
  if (window_) window_->AddInputListener(this, z_order);
}

ImGuiDrawer::~ImGuiDrawer() {
  // Input is cut off first, before the members its handlers write to go away.
  if (window_) window_->RemoveInputListener(this);
  font_texture_.reset();
  ImGui::DestroyContext(context_);
}

// Null is accepted: Draw then still runs the dialogs but submits nothing. A new drawer gets its
// font texture on the next Draw.
void ImGuiDrawer::SetImmediateDrawer(ImmediateDrawer* drawer) {
  if (drawer == immediate_drawer_) return;
  font_texture_.reset();  // a texture belongs to the drawer that made it
  immediate_drawer_ = drawer;
}

// Adding a dialog twice has no effect, so it is drawn once per frame. Dialogs draw in the order
// they were added.
void ImGuiDrawer::AddDialog(ImGuiDialog* dialog) {
  std::lock_guard lock(dialogs_mutex_);
  if (std::find(dialogs_.begin(), dialogs_.end(), dialog) == dialogs_.end()) dialogs_.push_back(dialog);
}

void ImGuiDrawer::RemoveDialog(ImGuiDialog* dialog) {
  std::lock_guard lock(dialogs_mutex_);
  std::erase(dialogs_, dialog);
}

bool ImGuiDrawer::HasDialogs() {
  std::lock_guard lock(dialogs_mutex_);
  return !dialogs_.empty();
}

void ImGuiDrawer::EnsureFontTexture() {
  ImGuiIO& io = ImGui::GetIO();
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);  // builds the atlas once
  if (immediate_drawer_ && !font_texture_) {
    font_texture_ = immediate_drawer_->CreateTexture(uint32_t(width), uint32_t(height), ImmediateTextureFilter::kLinear,
                                                     false, pixels);
  }
  // Set every frame before NewFrame, since the text commands carry this ID and Draw casts it back
  // to an ImmediateTexture. It is null while there is no drawer.
  io.Fonts->SetTexID(font_texture_.get());
}

void ImGuiDrawer::ApplyInput(ImGuiIO& io) {
  std::vector<InputEvent> events;
  {
    // The lock covers only the swap, so handlers don't wait while events are applied; later events
    // go to the next frame.
    std::lock_guard lock(input_mutex_);
    events.swap(input_);
  }
  for (const InputEvent& e : events) {
    switch (e.kind) {
      case InputEvent::Kind::kKey:
        if (e.scan_code >= 0 && e.scan_code < int32_t(IM_ARRAYSIZE(io.KeysDown))) io.KeysDown[e.scan_code] = e.down;
        io.KeyCtrl = (e.modifiers & KMOD_CTRL) != 0;
        io.KeyShift = (e.modifiers & KMOD_SHIFT) != 0;
        io.KeyAlt = (e.modifiers & KMOD_ALT) != 0;
        io.KeySuper = (e.modifiers & KMOD_GUI) != 0;
        break;
      case InputEvent::Kind::kText:
        io.AddInputCharactersUTF8(e.text.c_str());
        break;
      case InputEvent::Kind::kMouseMove:
        io.MousePos = ImVec2(float(e.mouse.x), float(e.mouse.y));
        break;
      case InputEvent::Kind::kMouseButton: {
        io.MousePos = ImVec2(float(e.mouse.x), float(e.mouse.y));
        // ImGui numbers the buttons 0 left, 1 right, 2 middle. Other buttons give -1 and only
        // update the position.
        const int b = e.mouse.button == MouseEvent::Button::kLeft    ? 0
                      : e.mouse.button == MouseEvent::Button::kRight ? 1
                      : e.mouse.button == MouseEvent::Button::kMiddle ? 2
                                                                       : -1;
        if (b >= 0) io.MouseDown[b] = e.down;
        break;
      }
      case InputEvent::Kind::kMouseWheel:
        // Wheel steps add up: events of 1 and 2 within one frame scroll by 3.
        io.MouseWheel += float(e.mouse.scroll_y);
        io.MouseWheelH += float(e.mouse.scroll_x);
        break;
    }
  }
}

void ImGuiDrawer::Draw(UIDrawContext& context) {
  ImGui::SetCurrentContext(context_);
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(float(context.width()), float(context.height()));
  const auto now = std::chrono::steady_clock::now();
  float dt = 1.0f / 60.0f;
  // A default time point means no frame has been drawn yet, so the first one assumes 1/60 s.
  if (last_frame_ != std::chrono::steady_clock::time_point{}) {
    dt = std::chrono::duration<float>(now - last_frame_).count();
  }
  last_frame_ = now;
  // ImGui requires a positive time step, and two Draw calls could read the same clock value.
  io.DeltaTime = std::max(dt, 1e-6f);
  ApplyInput(io);
  EnsureFontTexture();

  ImGui::NewFrame();
  std::vector<ImGuiDialog*> dialogs;
  {
    std::lock_guard lock(dialogs_mutex_);
    // OnDraw runs on a copy, without the lock, so a dialog can add another from inside it. The new
    // one first draws in the next frame.
    dialogs = dialogs_;
  }
  for (ImGuiDialog* d : dialogs) d->OnDraw(io);
  ImGui::Render();

  ImDrawData* data = ImGui::GetDrawData();
  if (!immediate_drawer_ || !data) return;
  immediate_drawer_->Begin(context, data->DisplaySize.x, data->DisplaySize.y);
  for (int n = 0; n < data->CmdListsCount; ++n) {
    const ImDrawList* list = data->CmdLists[n];
    ImmediateDrawBatch batch;
    batch.vertices = reinterpret_cast<const ImmediateVertex*>(list->VtxBuffer.Data);
    batch.vertex_count = uint32_t(list->VtxBuffer.Size);
    batch.indices = list->IdxBuffer.Data;
    batch.index_count = uint32_t(list->IdxBuffer.Size);
    immediate_drawer_->BeginDrawBatch(batch);
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      if (cmd.UserCallback) {
        // ImDrawCallback_ResetRenderState is a marker value, not a function, and must not be
        // called.
        if (cmd.UserCallback != ImDrawCallback_ResetRenderState) cmd.UserCallback(list, &cmd);
        continue;
      }
      ImmediateDraw draw;
      draw.primitive_type = ImmediatePrimitiveType::kTriangles;
      draw.count = cmd.ElemCount;
      draw.index_offset = cmd.IdxOffset;
      draw.base_vertex = cmd.VtxOffset;
      draw.texture = static_cast<ImmediateTexture*>(cmd.GetTexID());
      draw.scissor = true;
      // ClipRect holds left, top, right and bottom edges, not a size. Subtracting DisplayPos makes
      // them relative to the display: with DisplayPos.x at 100, edges 150 and 300 become 50 and
      // 200.
      draw.scissor_left = cmd.ClipRect.x - data->DisplayPos.x;
      draw.scissor_top = cmd.ClipRect.y - data->DisplayPos.y;
      draw.scissor_right = cmd.ClipRect.z - data->DisplayPos.x;
      draw.scissor_bottom = cmd.ClipRect.w - data->DisplayPos.y;
      immediate_drawer_->Draw(draw);
    }
    immediate_drawer_->EndDrawBatch();
  }
  immediate_drawer_->End();
}

void ImGuiDrawer::OnKeyDown(const KeyEvent& e) {
  std::lock_guard lock(input_mutex_);
  input_.push_back({InputEvent::Kind::kKey, e.scan_code, e.modifiers, true, {}, {}});
}
void ImGuiDrawer::OnKeyUp(const KeyEvent& e) {
  std::lock_guard lock(input_mutex_);
  input_.push_back({InputEvent::Kind::kKey, e.scan_code, e.modifiers, false, {}, {}});
}
void ImGuiDrawer::OnText(const char* utf8) {
  std::lock_guard lock(input_mutex_);
  // The text is copied into the event, since it is read only at the next Draw. Null becomes an
  // empty string because std::string can't be built from a null pointer.
  input_.push_back({InputEvent::Kind::kText, 0, 0, false, {}, utf8 ? utf8 : ""});
}
void ImGuiDrawer::OnMouseMove(const MouseEvent& e) {
  std::lock_guard lock(input_mutex_);
  input_.push_back({InputEvent::Kind::kMouseMove, 0, 0, false, e, {}});
}
void ImGuiDrawer::OnMouseDown(const MouseEvent& e) {
  std::lock_guard lock(input_mutex_);
  input_.push_back({InputEvent::Kind::kMouseButton, 0, 0, true, e, {}});
}
void ImGuiDrawer::OnMouseUp(const MouseEvent& e) {
  std::lock_guard lock(input_mutex_);
  input_.push_back({InputEvent::Kind::kMouseButton, 0, 0, false, e, {}});
}
void ImGuiDrawer::OnMouseWheel(const MouseEvent& e) {
  std::lock_guard lock(input_mutex_);
  input_.push_back({InputEvent::Kind::kMouseWheel, 0, 0, false, e, {}});
}

}  // namespace rex::ui
