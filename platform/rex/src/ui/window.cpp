/*
 * Wraps SDL windows and runs the event loop of the UI thread. SDLWindowedAppContext takes events
 * from SDL, offers them first to the input code, runs key bindings for key presses, and passes the
 * event to the Window whose id it carries, which turns it into calls on its listeners.
 * CallInUIThread queues a function for the loop and wakes it. Initialize comes first, as it starts
 * SDL's video and events and registers the wake event.
 */
#include "rex/ui/window.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "rex/env.h"
#include "rex/input.h"
#include "rex/logging.h"
#include "rex/ui/keybinds.h"

namespace rex::ui {
namespace {
constexpr const char* kWindowDataKey = "rex.window";
}

Window::Window(WindowedAppContext* context, std::string title, int32_t width, int32_t height)
    : context_(context), title_(std::move(title)), width_(width), height_(height) {}

Window::~Window() { Close(); }

bool Window::Open(bool fullscreen) {
  if (window_) return true;
  uint32_t flags = SDL_WINDOW_RESIZABLE | (fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  // A renderer wants a Vulkan surface; video drivers without Vulkan (offscreen, dummy) still give a
  // plain window.
  window_ = SDL_CreateWindow(title_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width_, height_,
                             flags | SDL_WINDOW_VULKAN);
  // Set from the first attempt alone, so a window made by the fallback below leaves it false.
  vulkan_ = window_ != nullptr;
  if (!window_) {
    window_ = SDL_CreateWindow(title_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width_, height_,
                               flags);
  }
  if (!window_) {
    LogError("core", "cannot create the window: {}", SDL_GetError());
    return false;
  }
  // This pointer is how FromId gets from an SDL window back to its Window, so the object must stay
  // at this address while open.
  SDL_SetWindowData(window_, kWindowDataKey, this);
  // The real size may differ from the requested one, above all in desktop fullscreen.
  SDL_GetWindowSize(window_, &width_, &height_);
  return true;
}

void Window::Close() {
  if (!window_) return;
  SDL_SetWindowData(window_, kWindowDataKey, nullptr);
  SDL_DestroyWindow(window_);
  window_ = nullptr;
}

uint32_t Window::id() const { return window_ ? SDL_GetWindowID(window_) : 0; }

void Window::SetTitle(const std::string& title) {
  title_ = title;
  if (window_) SDL_SetWindowTitle(window_, title_.c_str());
}

void Window::AddListener(WindowListener* listener) {
  std::lock_guard lock(listeners_mutex_);
  listeners_.push_back(listener);
}

void Window::RemoveListener(WindowListener* listener) {
  std::lock_guard lock(listeners_mutex_);
  std::erase(listeners_, listener);
}

void Window::AddInputListener(WindowInputListener* listener, size_t z_order) {
  std::lock_guard lock(listeners_mutex_);
  input_listeners_.emplace_back(z_order, listener);
  // Higher z_order comes first. The sort is stable, so equal values keep the order they were added
  // in: after adding 0, 5, 5 the two fives lead in their own order and 0 is last.
  std::stable_sort(input_listeners_.begin(), input_listeners_.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
}

void Window::RemoveInputListener(WindowInputListener* listener) {
  std::lock_guard lock(listeners_mutex_);
  std::erase_if(input_listeners_, [&](const auto& p) { return p.second == listener; });
}

// Calls f on a copy of the list with the mutex released, so a listener may add or remove listeners
// without deadlock. Nothing stops the walk early: a listener cannot keep the event from those with
// a lower z_order.
template <typename F>
void Window::ForEachInputListener(F&& f) {
  std::vector<WindowInputListener*> copy;
  {
    std::lock_guard lock(listeners_mutex_);
    for (auto& [z, l] : input_listeners_) copy.push_back(l);
  }
  for (WindowInputListener* l : copy) f(l);
}

// Gives null for id 0, for an id SDL does not know, and for a window that carries no Window
// pointer.
Window* Window::FromId(uint32_t window_id) {
  SDL_Window* w = window_id ? SDL_GetWindowFromID(window_id) : nullptr;
  return w ? static_cast<Window*>(SDL_GetWindowData(w, kWindowDataKey)) : nullptr;
}

namespace {
MouseEvent::Button ButtonOf(uint8_t sdl_button) {
  switch (sdl_button) {
    case SDL_BUTTON_LEFT: return MouseEvent::Button::kLeft;
    case SDL_BUTTON_RIGHT: return MouseEvent::Button::kRight;
    case SDL_BUTTON_MIDDLE: return MouseEvent::Button::kMiddle;
    // Side buttons end up here; their events are still delivered, as kNone.
    default: return MouseEvent::Button::kNone;
  }
}
}  // namespace

void Window::HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_WINDOWEVENT: {
      std::vector<WindowListener*> copy;
      {
        std::lock_guard lock(listeners_mutex_);
        copy = listeners_;
      }
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
        for (WindowListener* l : copy) l->OnClosing(this);
      } else if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        // Stored before the calls, so the window's own fields already hold the new size when the
        // listeners run.
        width_ = event.window.data1;
        height_ = event.window.data2;
        for (WindowListener* l : copy) l->OnResize(this, width_, height_);
      }
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      KeyEvent k{event.key.keysym.sym, int32_t(event.key.keysym.scancode), event.key.keysym.mod,
                 event.key.repeat != 0};
      const bool down = event.type == SDL_KEYDOWN;
      ForEachInputListener([&](WindowInputListener* l) { down ? l->OnKeyDown(k) : l->OnKeyUp(k); });
      break;
    }
    case SDL_TEXTINPUT:
      ForEachInputListener([&](WindowInputListener* l) { l->OnText(event.text.text); });
      break;
    case SDL_MOUSEMOTION: {
      MouseEvent m{MouseEvent::Button::kNone, event.motion.x, event.motion.y, 0, 0};
      ForEachInputListener([&](WindowInputListener* l) { l->OnMouseMove(m); });
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      MouseEvent m{ButtonOf(event.button.button), event.button.x, event.button.y, 0, 0};
      const bool down = event.type == SDL_MOUSEBUTTONDOWN;
      ForEachInputListener([&](WindowInputListener* l) { down ? l->OnMouseDown(m) : l->OnMouseUp(m); });
      break;
    }
    case SDL_MOUSEWHEEL: {
      MouseEvent m{MouseEvent::Button::kNone, 0, 0, event.wheel.x, event.wheel.y};
      ForEachInputListener([&](WindowInputListener* l) { l->OnMouseWheel(m); });
      break;
    }
    default:
      break;
  }
}

SDLWindowedAppContext::SDLWindowedAppContext() = default;

SDLWindowedAppContext::~SDLWindowedAppContext() {
  // input::CloseAll has to run while SDL is still up. initialized_ is set only near the end of a
  // successful Initialize, so after a failed one neither step is taken.
  if (initialized_) input::CloseAll();
  if (initialized_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
}

namespace {

// Whether the Wayland client library can reach a compositor at all: it needs a socket handed over, an
// absolute socket path, or the user's runtime folder. Without any of them, SDL's probe of Wayland
// fails anyway and the library prints its own complaint about XDG_RUNTIME_DIR first.
bool WaylandReachable() {
  if (env::Present("WAYLAND_SOCKET")) return true;
  const auto display = env::Text("WAYLAND_DISPLAY");
  if (display && !display->empty() && display->front() == '/') return true;
  const auto runtime_dir = env::Text("XDG_RUNTIME_DIR");
  return runtime_dir && !runtime_dir->empty() && runtime_dir->front() == '/';
}

// SDL's video drivers in its own order of trying them, without Wayland.
std::string VideoDriversWithoutWayland() {
  std::string list;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const std::string_view name = SDL_GetVideoDriver(i);
    if (name == "wayland") continue;
    if (!list.empty()) list += ',';
    list += name;
  }
  return list;
}

}  // namespace

bool SDLWindowedAppContext::Initialize() {
  ui_thread_ = std::this_thread::get_id();
  const auto chosen = env::Text("SDL_VIDEODRIVER");
  const bool driver_chosen = chosen && !chosen->empty();
  // The hint has to be set before SDL_InitSubSystem, which reads it to pick a driver. A driver
  // named in SDL_VIDEODRIVER is left alone.
  if (!driver_chosen && !WaylandReachable()) SDL_SetHint(SDL_HINT_VIDEODRIVER, VideoDriversWithoutWayland().c_str());
  // Game controllers are welcome but not required (a machine without a joystick back end still runs).
  uint32_t subsystems = SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER;
  if (SDL_InitSubSystem(subsystems) != 0) {
    // A second try without controllers. If video itself was the trouble, this fails too and the
    // error is final.
    subsystems = SDL_INIT_VIDEO | SDL_INIT_EVENTS;
    if (SDL_InitSubSystem(subsystems) != 0) {
      LogError("core",
               "no video device could be opened ({}); on a machine without a display, SDL_VIDEODRIVER=offscreen "
               "runs headless",
               SDL_GetError());
      return false;
    }
  }
  // SDL falls back to a driver without any window when it finds no display; say so, unless asked for.
  const std::string_view driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if (!driver_chosen && (driver == "offscreen" || driver == "dummy")) {
    LogWarn("core",
            "no display found: running headless on SDL's \"{}\" video driver, without a window "
            "(SDL_VIDEODRIVER=offscreen asks for this and keeps it quiet)",
            driver);
  }
  initialized_ = true;
  wake_event_ = SDL_RegisterEvents(1);
  return true;
}

// fn runs later, on the thread that pumps the events, even when the caller is already on that
// thread. It is queued before the event is pushed, so the woken loop finds it. Should the push
// fail, RunLoop still gets to it, because its wait ends by itself after 16 ms.
void SDLWindowedAppContext::CallInUIThread(std::function<void()> fn) {
  {
    std::lock_guard lock(calls_mutex_);
    calls_.push_back(std::move(fn));
  }
  SDL_Event e{};
  e.type = wake_event_;
  SDL_PushEvent(&e);
}

void SDLWindowedAppContext::RequestQuit() {
  quit_ = true;
  SDL_Event e{};
  e.type = wake_event_;
  SDL_PushEvent(&e);
}

void SDLWindowedAppContext::RunPendingCalls() {
  std::vector<std::function<void()>> calls;
  {
    std::lock_guard lock(calls_mutex_);
    // Swapping empties the queue and lets the functions run unlocked. One that calls
    // CallInUIThread again only queues work for the next pass.
    calls.swap(calls_);
  }
  for (auto& fn : calls) fn();
}

void SDLWindowedAppContext::Dispatch(const SDL_Event& event) {
  // Game controllers and wheels belong to the guest's ports.
  if (input::HandleEvent(event)) return;
  switch (event.type) {
    case SDL_QUIT: {
      // An interrupt from the terminal: treated like closing the window.
      bool any = false;
      // Ids 1 to 63 are tried in turn, and FromId gives null where there is no window. Each window
      // found gets a close event, which leaves the decision to its OnClosing listeners; quitting
      // is requested directly only when none was found.
      for (uint32_t id = 1; id < 64; ++id) {
        if (Window* w = Window::FromId(id)) {
          SDL_Event close{};
          close.type = SDL_WINDOWEVENT;
          close.window.event = SDL_WINDOWEVENT_CLOSE;
          close.window.windowID = id;
          w->HandleEvent(close);
          any = true;
        }
      }
      if (!any) RequestQuit();
      return;
    }
    case SDL_KEYDOWN:
      // The window still gets the key afterwards. Repeats from a held key are passed on as such
      // and run no action.
      DispatchBindKey(event.key.keysym.sym, event.key.repeat != 0);
      break;
    default:
      break;
  }
  uint32_t window_id = 0;
  switch (event.type) {
    case SDL_WINDOWEVENT: window_id = event.window.windowID; break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: window_id = event.key.windowID; break;
    case SDL_TEXTINPUT: window_id = event.text.windowID; break;
    case SDL_MOUSEMOTION: window_id = event.motion.windowID; break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: window_id = event.button.windowID; break;
    case SDL_MOUSEWHEEL: window_id = event.wheel.windowID; break;
    // The wake event needs no handling: its work was to end the wait in RunLoop.
    default: return;
  }
  // Looked up after the bindings have run, so a window closed by one of them gives null here.
  if (Window* w = Window::FromId(window_id)) w->HandleEvent(event);
}

// One pass for a caller with its own loop: empties the event queue, then runs the queued calls,
// without waiting and without looking at quit_.
void SDLWindowedAppContext::PumpEvents() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) Dispatch(e);
  RunPendingCalls();
}

void SDLWindowedAppContext::RunLoop(const std::function<void()>& idle) {
  while (!quit_.load()) {
    SDL_Event e;
    // Returns on an event or after 16 ms, so with no events idle runs at most about 62 times a
    // second (1000 / 16 = 62.5).
    if (SDL_WaitEventTimeout(&e, 16)) {
      Dispatch(e);
      while (!quit_.load() && SDL_PollEvent(&e)) Dispatch(e);
    }
    RunPendingCalls();
    if (idle && !quit_.load()) idle();
  }
  // Calls handed over before the quit request still run: their senders may wait on them.
  RunPendingCalls();
}

}  // namespace rex::ui
