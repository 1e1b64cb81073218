/*
 * Keeps a process-wide table of named key bindings and runs the actions bound to a pressed key.
 * Each access to the table holds its mutex, while the actions run on the thread that calls
 * DispatchBindKey.
 */
#include "rex/ui/keybinds.h"

#include <SDL2/SDL.h>

#include <map>
#include <mutex>
#include <vector>

#include "rex/logging.h"

namespace rex::ui {
namespace {

struct Bind {
  int32_t key_code;
  std::string description;
  std::function<void()> action;
};

struct Binds {
  std::mutex mutex;
  std::map<std::string, Bind> by_name;
};

Binds& State() {
  // Allocated once and never deleted, so the table stays usable while other static objects are
  // being destroyed at exit.
  static auto* b = new Binds();
  return *b;
}

}  // namespace

bool RegisterBind(const std::string& name, const std::string& default_key, const std::string& description,
                  std::function<void()> action) {
  const SDL_Keycode key = SDL_GetKeyFromName(default_key.c_str());
  if (key == SDLK_UNKNOWN) {
    LogWarn("core", "key binding {}: unknown key \"{}\"", name, default_key);
    return false;
  }
  std::lock_guard lock(State().mutex);
  // A second registration under the same name replaces the first, key and action included.
  State().by_name[name] = Bind{key, description, std::move(action)};
  return true;
}

void UnregisterBind(const std::string& name) {
  std::lock_guard lock(State().mutex);
  State().by_name.erase(name);
}

bool IsBindRegistered(const std::string& name) {
  std::lock_guard lock(State().mutex);
  return State().by_name.count(name) != 0;
}

int DispatchBindKey(int32_t key_code, bool repeat) {
  if (repeat) return 0;
  std::vector<std::function<void()>> actions;
  {
    std::lock_guard lock(State().mutex);
    for (auto& [name, bind] : State().by_name) {
      // Several names may share a key; their actions are gathered in name order, and empty ones
      // are not counted.
      if (bind.key_code == key_code && bind.action) actions.push_back(bind.action);
    }
  }
  // Run outside the lock: an action may register or remove bindings.
  for (auto& a : actions) a();
  return int(actions.size());
}

}  // namespace rex::ui
