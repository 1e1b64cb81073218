#pragma once
// The native renderer: draws the game's Direct3D 9 work through plume, presents it, and draws the
// runtime's overlay over it. One process-wide renderer of free functions; every public entry point
// applies the switch guard, the ready guard and the renderer mutex as its contract says.

#include <cstdint>
#include <functional>
#include <memory>

#include "kv_plume/draw.h"
#include "rex/ui/imgui_drawer.h"
#include "rex/ui/immediate_drawer.h"

namespace kv_plume {

// Switches the renderer off for the run (the emulated GPU renderer draws instead).
void Disable();
// False when disabled or KV_PLUME is 0; read once per run.
bool Enabled();
// Brings up the plume device once per run; true when it is ready.
bool Init();
// Releases every GPU object; the renderer stays down for the rest of the run.
void Shutdown();
// Ends the run: releases what Shutdown releases, stops the conversion workers and forgets everything
// else (the switch-off, the KV_PLUME value, the switches, every table and counter), so that the
// renderer is as at program start and the next Init brings it up anew in the same process.
void Reset();
// Writes the renderer's statistics report into the log under the tag; changes nothing.
void Dump(const char* tag);

// Shader creation: announced with the container hash before the guest creates the shader, then tied
// to the guest object the guest's create call returned.
void OnShaderCreated(uint64_t hash, bool isVertexShader);
void RegisterShaderObject(uint32_t guestObject, uint64_t hash, const uint8_t* code, uint32_t codeLength);

// Presentation. The window handle is an SDL_Window*.
void SetHostWindow(void* windowHandle);
void RetrySwapchain();
void OnSwap();
void SetFrameUiCallback(std::function<void()> callback);

// Attaches (or, with null, detaches) the runtime's ImGui drawer, which is not owned. It is drawn under
// the renderer mutex over every presented frame, and once per frame end until it has made its first
// texture.
void SetImGuiDrawer(rex::ui::ImGuiDrawer* drawer);
// The overlay drawer the runtime's ImGui drawer draws through.
std::unique_ptr<rex::ui::ImmediateDrawer> CreateImmediateDrawer();

}  // namespace kv_plume
