#pragma once
// The native renderer: draws the game's Direct3D 9 work through plume, presents it, and draws the
// runtime's overlay over it. One process-wide renderer of free functions; every public entry point
// applies the switch guard, the ready guard and the renderer mutex as its contract says.

#include <cstdint>
#include <functional>

namespace kv_plume {

// Switches the renderer off for the run (the emulated GPU renderer draws instead).
void Disable();
// False when disabled or KV_PLUME is 0; read once per process.
bool Enabled();
// Brings up the plume device once per process; true when it is ready.
bool Init();
// Releases every GPU object; the renderer stays down for the rest of the process.
void Shutdown();

// Shader creation: announced with the container hash before the guest creates the shader, then tied
// to the guest object the guest's create call returned.
void OnShaderCreated(uint64_t hash, bool isVertexShader);
void RegisterShaderObject(uint32_t guestObject, uint64_t hash, const uint8_t* code, uint32_t codeLength);

// Presentation. The window handle is an SDL_Window*.
void SetHostWindow(void* windowHandle);
void RetrySwapchain();
void OnSwap();
void SetFrameUiCallback(std::function<void()> callback);

// What draws the overlay (the runtime's ImGui drawer): Draw is called with the render-target size,
// under the renderer mutex, while the overlay drawer can record (and once with 1280 x 720 outside of it,
// so the drawer can make its textures).
class OverlaySource {
 public:
  virtual ~OverlaySource() = default;
  virtual void Draw(uint32_t width, uint32_t height) = 0;
};
// Attaches (or, with null, detaches) the overlay source; it is not owned.
void SetOverlaySource(OverlaySource* source);

}  // namespace kv_plume
