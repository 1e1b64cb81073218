#pragma once
// A system message box on an overlay: a title, a text and one to three buttons, one of them focused.
// The arrow keys and tab move the focus, enter and space choose the focused button, escape backs out;
// a click chooses a button; a controller on any port moves the focus with its pad, chooses with A and
// backs out with B. The answer is handed over once, on the thread that draws the overlay, and the box
// then leaves the overlay and deletes itself.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "rex/ui/imgui_drawer.h"

namespace rex::ui {

class MessageBoxDialog : public ImGuiDialog {
 public:
  static constexpr int32_t kCancelled = -1;
  static constexpr size_t kMaxButtons = 3;

  struct Content {
    std::string title;
    std::string text;
    std::vector<std::string> buttons;  // 1 to kMaxButtons labels
    uint32_t focus = 0;
  };
  // The index of the chosen button, or kCancelled.
  using Answer = std::function<void(int32_t button)>;

  // Puts a new box on the drawer's overlay (any thread). The box owns itself: it is deleted once it
  // has answered, on the drawing thread.
  static MessageBoxDialog* Show(ImGuiDrawer* drawer, Content content, Answer answer);

  // Makes the box answer kCancelled at its next drawing (any thread, while it has not answered).
  void Cancel() { cancel_requested_.store(true); }

  void OnDraw(ImGuiIO& io) override;

 private:
  MessageBoxDialog(ImGuiDrawer* drawer, Content content, Answer answer);
  ~MessageBoxDialog() override;

  // Reads the controllers: the buttons that went down since the last drawing.
  uint16_t PadPresses();
  void MoveFocus(int32_t step);

  ImGuiDrawer* host_;
  Content content_;
  Answer answer_;
  uint32_t focus_;
  std::atomic<bool> cancel_requested_{false};
  bool pad_read_ = false;
  uint16_t pad_buttons_ = 0;
};

}  // namespace rex::ui
