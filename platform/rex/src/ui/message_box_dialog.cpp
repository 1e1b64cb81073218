/*
 * Draws a centred box of text and buttons and reports one answer, the index of the chosen button
 * or kCancelled, through a callback. Show builds the box on the heap and hands it to the drawer;
 * OnDraw then reads keyboard, game pads and mouse. The box owns itself: once there is an answer,
 * OnDraw passes it on and deletes the object, so the pointer from Show must not be used after
 * that.
 */
#include "rex/ui/message_box_dialog.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>

#include "rex/input.h"

namespace rex::ui {
namespace {

constexpr int32_t kNoAnswer = -2;
constexpr float kWrapWidthInFonts = 30.0f;
constexpr float kMinimumWidth = 280.0f;

bool KeyPressed(ImGuiKey key) { return ImGui::IsKeyPressed(ImGui::GetKeyIndex(key), false); }

}  // namespace

MessageBoxDialog* MessageBoxDialog::Show(ImGuiDrawer* drawer, Content content, Answer answer) {
  // The constructor's size() - 1 and the modulo in MoveFocus both need at least one button, so an
  // empty list gets one with an empty label.
  if (content.buttons.empty()) content.buttons.push_back({});
  if (content.buttons.size() > kMaxButtons) content.buttons.resize(kMaxButtons);
  auto* box = new MessageBoxDialog(drawer, std::move(content), std::move(answer));
  // Registered only once it is whole: the drawing thread may pick it up at once.
  drawer->AddDialog(box);
  return box;
}

// The base gets a null drawer because Show does the adding. content_ has to be declared before
// focus_, whose initialiser reads the moved-in buttons.
MessageBoxDialog::MessageBoxDialog(ImGuiDrawer* drawer, Content content, Answer answer)
    : ImGuiDialog(nullptr),
      host_(drawer),
      content_(std::move(content)),
      answer_(std::move(answer)),
      focus_(std::min<uint32_t>(content_.focus, uint32_t(content_.buttons.size() - 1))) {}

MessageBoxDialog::~MessageBoxDialog() { host_->RemoveDialog(this); }

// Reports the buttons that went down since the last call, over all ports together: 0b01 held
// before and 0b11 now gives 0b10. Each call replaces the stored state, so a second call in the
// same frame would lose presses.
uint16_t MessageBoxDialog::PadPresses() {
  uint16_t held = 0;
  for (uint32_t port = 0; port < input::kPortCount; ++port) held |= input::Snapshot(port).buttons;
  // Buttons already held when the box appeared (the press that opened it) do not count.
  const uint16_t presses = pad_read_ ? uint16_t(held & ~pad_buttons_) : 0;
  pad_read_ = true;
  pad_buttons_ = held;
  return presses;
}

void MessageBoxDialog::MoveFocus(int32_t step) {
  const int32_t n = int32_t(content_.buttons.size());
  // Adding n keeps the left side of % from going negative: from button 0 of 3, step -1 gives (0 -
  // 1 + 3) % 3 = 2.
  focus_ = uint32_t((int32_t(focus_) + step + n) % n);
}

void MessageBoxDialog::OnDraw(ImGuiIO& io) {
  int32_t answer = kNoAnswer;
  if (cancel_requested_.load()) {
    answer = kCancelled;
  } else {
    namespace pad = input::button;
    const uint16_t presses = PadPresses();
    const bool back_tab = KeyPressed(ImGuiKey_Tab) && io.KeyShift;
    if (KeyPressed(ImGuiKey_LeftArrow) || KeyPressed(ImGuiKey_UpArrow) || back_tab ||
        (presses & (pad::kDpadLeft | pad::kDpadUp))) {
      MoveFocus(-1);
    } else if (KeyPressed(ImGuiKey_RightArrow) || KeyPressed(ImGuiKey_DownArrow) ||
               (KeyPressed(ImGuiKey_Tab) && !io.KeyShift) || (presses & (pad::kDpadRight | pad::kDpadDown))) {
      MoveFocus(1);
    }
    // Focus has moved already, so a move and an accept in the same frame answer with the new
    // button. Cancel is tested later and wins over accept.
    if (KeyPressed(ImGuiKey_Enter) || KeyPressed(ImGuiKey_KeyPadEnter) || KeyPressed(ImGuiKey_Space) ||
        (presses & pad::kA)) {
      answer = int32_t(focus_);
    }
    if (KeyPressed(ImGuiKey_Escape) || (presses & pad::kB)) answer = kCancelled;

    ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f), ImGuiCond_Always,
                            ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSizeConstraints(ImVec2(kMinimumWidth, 0.0f), ImVec2(FLT_MAX, FLT_MAX));
    // ImGui takes the window's identity from the part after ###, whatever the title says.
    const std::string name = content_.title + "###rex/message_box";
    ImGui::Begin(name.c_str(), nullptr,
                 ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings);
    ImGui::PushTextWrapPos(ImGui::GetFontSize() * kWrapWidthInFonts);
    ImGui::TextUnformatted(content_.text.c_str());
    ImGui::PopTextWrapPos();
    ImGui::Separator();
    for (size_t i = 0; i < content_.buttons.size(); ++i) {
      if (i != 0) ImGui::SameLine();
      const bool focused = i == focus_;
      if (focused) ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive));
      // The index after ## keeps buttons with equal or empty labels apart without being shown.
      const std::string label = content_.buttons[i] + "##" + std::to_string(i);
      if (ImGui::Button(label.c_str())) answer = int32_t(i);
      if (focused) ImGui::PopStyleColor();
    }
    ImGui::End();
  }
  if (answer == kNoAnswer) return;
  answer_(answer);
  // The drawer walks a copy of its list and does not come back to this box in this frame.
  delete this;
}

}  // namespace rex::ui
