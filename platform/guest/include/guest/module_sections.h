#pragma once
// Named sections of the running module: data carried inside the game's executable that the game
// finds by name. The host (or a test) registers each one with its place in guest memory.

#include <cstdint>
#include <string>

namespace guest {

// The handle the running module answers with.
constexpr uint32_t kRunningModuleHandle = 0x00010000u;

// Registers (or replaces) a section; its bytes must lie in guest memory at `address`.
void RegisterModuleSection(const std::string& name, uint32_t address, uint32_t size);
// Forgets every registered section.
void ForgetModuleSections();

}  // namespace guest
