#pragma once
// The platform's system UI: where its message boxes and the disc-error screen appear. The program
// hands it the overlay of its window; without one a message box is logged and answered at once with
// its focus button, and the disc-error screen is only logged.

namespace rex::ui {
class ImGuiDrawer;
}

namespace guest {

// The overlay the system UI draws on (null: none). The drawer must outlive its use here: the program
// takes it away again before the overlay goes.
void SetSystemUiDrawer(rex::ui::ImGuiDrawer* drawer);

}  // namespace guest
