#pragma once
// Named key bindings: an action runs on the UI thread when its key goes down.

#include <functional>
#include <string>

namespace rex::ui {

// Registers (or replaces) a binding. default_key is an SDL key name such as "F4". False when the
// key name is unknown (the binding is not registered).
bool RegisterBind(const std::string& name, const std::string& default_key, const std::string& description,
                  std::function<void()> action);
void UnregisterBind(const std::string& name);
bool IsBindRegistered(const std::string& name);
// Runs every action bound to the SDL key code; returns how many ran. Key repeats run nothing.
int DispatchBindKey(int32_t key_code, bool repeat);

}  // namespace rex::ui
