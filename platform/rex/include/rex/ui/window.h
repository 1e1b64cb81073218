#pragma once
// Windows and the UI thread's event loop, on SDL2. Tests run them headless under SDL's offscreen or
// dummy video driver.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

union SDL_Event;
struct SDL_Window;

namespace rex::ui {

class Window;
class WindowedAppContext;

struct KeyEvent {
  int32_t key_code = 0;   // SDL key code
  int32_t scan_code = 0;  // SDL scan code
  uint16_t modifiers = 0;
  bool repeat = false;
};

struct MouseEvent {
  enum class Button { kNone, kLeft, kRight, kMiddle };
  Button button = Button::kNone;
  int32_t x = 0, y = 0;
  int32_t scroll_x = 0, scroll_y = 0;
};

class WindowListener {
 public:
  virtual ~WindowListener() = default;
  // The user asked to close the window.
  virtual void OnClosing(Window*) {}
  virtual void OnResize(Window*, int32_t /*width*/, int32_t /*height*/) {}
};

class WindowInputListener {
 public:
  virtual ~WindowInputListener() = default;
  virtual void OnKeyDown(const KeyEvent&) {}
  virtual void OnKeyUp(const KeyEvent&) {}
  virtual void OnText(const char* /*utf8*/) {}
  virtual void OnMouseMove(const MouseEvent&) {}
  virtual void OnMouseDown(const MouseEvent&) {}
  virtual void OnMouseUp(const MouseEvent&) {}
  virtual void OnMouseWheel(const MouseEvent&) {}
};

class Window {
 public:
  Window(WindowedAppContext* context, std::string title, int32_t width, int32_t height);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Creates the SDL window. False (with the reason logged) when it cannot be made.
  bool Open(bool fullscreen = false);
  void Close();
  bool is_open() const { return window_ != nullptr; }

  // The platform window behind this one: on this platform the SDL_Window, from which a renderer
  // makes its surface.
  void* native_handle() const { return window_; }
  SDL_Window* sdl_window() const { return window_; }
  uint32_t id() const;
  // Whether the window can carry a Vulkan surface (the video driver's choice).
  bool vulkan_capable() const { return vulkan_; }

  const std::string& title() const { return title_; }
  void SetTitle(const std::string& title);
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  WindowedAppContext* app_context() const { return context_; }

  void AddListener(WindowListener* listener);
  void RemoveListener(WindowListener* listener);
  // Input listeners are asked in descending z-order.
  void AddInputListener(WindowInputListener* listener, size_t z_order);
  void RemoveInputListener(WindowInputListener* listener);

  // Delivers one SDL event that belongs to this window (the app context calls it on the UI thread).
  void HandleEvent(const SDL_Event& event);
  static Window* FromId(uint32_t window_id);

 private:
  template <typename F>
  void ForEachInputListener(F&& f);

  WindowedAppContext* context_;
  std::string title_;
  int32_t width_, height_;
  SDL_Window* window_ = nullptr;
  bool vulkan_ = false;
  std::mutex listeners_mutex_;
  std::vector<WindowListener*> listeners_;
  std::vector<std::pair<size_t, WindowInputListener*>> input_listeners_;
};

// The UI thread's loop and the way other threads reach it.
class WindowedAppContext {
 public:
  virtual ~WindowedAppContext() = default;
  bool IsInUIThread() const { return std::this_thread::get_id() == ui_thread_; }
  // Runs the function on the UI thread at its next turn (any thread may call it).
  virtual void CallInUIThread(std::function<void()> fn) = 0;
  // Ends the loop (any thread may call it).
  virtual void RequestQuit() = 0;
  bool quit_requested() const { return quit_.load(); }

 protected:
  std::thread::id ui_thread_ = std::this_thread::get_id();
  std::atomic<bool> quit_{false};
};

class SDLWindowedAppContext : public WindowedAppContext {
 public:
  SDLWindowedAppContext();
  ~SDLWindowedAppContext() override;

  // Starts SDL's video, events and game controllers. False (reason logged) when SDL cannot start.
  bool Initialize();

  void CallInUIThread(std::function<void()> fn) override;
  void RequestQuit() override;
  // Pumps events until RequestQuit; runs the idle function about every 16 ms between events.
  void RunLoop(const std::function<void()>& idle = {});
  // Handles every event queued now (tests drive the loop step by step).
  void PumpEvents();

 private:
  void Dispatch(const SDL_Event& event);
  void RunPendingCalls();

  bool initialized_ = false;
  uint32_t wake_event_ = 0;
  std::mutex calls_mutex_;
  std::vector<std::function<void()>> calls_;
};

}  // namespace rex::ui
