// The runtime's own flags, with their defaults.
#include "rex/flags.h"

#include "rex/logging.h"

namespace {
// Predicate for log_level below: it accepts just the names that ParseLogLevel recognises.
bool IsLogLevel(const std::string& text) { return rex::ParseLogLevel(text); }
}  // namespace

// The definitions stand outside any namespace, so code in other namespaces reaches them as FLAGS_
// plus the name, as VdQueryVideoMode does with FLAGS_video_mode_width.
REX_DEFINE_FLAG(std::string, game_data_root, "", "Folder with the game's image and data (empty: \"assets\" beside the program)", "Storage");
REX_DEFINE_FLAG(std::string, user_data_root, "", "Folder for profiles and save content", "Storage");
REX_DEFINE_FLAG(std::string, update_data_root, "", "Folder with title updates", "Storage");
REX_DEFINE_FLAG(std::string, cache_root, "", "Folder for caches", "Storage");
REX_DEFINE_FLAG(std::string, metadata_root, "", "Folder for title metadata", "Storage");
// LoadGpuPlugin takes a bare name of up to 64 letters, digits, '_' and '-', and forms the
// library's file name itself; a path or a name with a dot is refused.
REX_DEFINE_FLAG(std::string, gpu_plugin, "", "GPU plug-in to load by name", "GPU");
REX_DEFINE_FLAG(std::string, log_file, "", "Write the log to this file as well", "Logging");
// A name that is no level is refused: taken as "off" it would silence the program.
REX_DEFINE_CHECKED_FLAG(std::string, log_level, "info", IsLogLevel, rex::kLogLevelNames, "Log level", "Logging");
REX_DEFINE_FLAG(bool, log_verbose, false, "Source locations in console log lines", "Logging");
REX_DEFINE_FLAG(int32_t, log_max_files, 0, "Rotating log files kept (0: one plain file)", "Logging");
REX_DEFINE_FLAG(int32_t, log_max_file_size_mb, 0, "Size of one rotating log file in MiB", "Logging");
REX_DEFINE_FLAG(bool, fullscreen, false, "Start in full screen", "Display");
REX_DEFINE_FLAG(int32_t, window_width, 1280, "Window width", "Display");
REX_DEFINE_FLAG(int32_t, window_height, 720, "Window height", "Display");
// The video mode is separate from the window size: VdQueryVideoMode hands these two values to the
// guest, with a negative one raised to 0, so changing window_width leaves the guest's mode as it
// is.
REX_DEFINE_FLAG(int32_t, video_mode_width, 1280, "Video mode width reported to the guest", "Display");
REX_DEFINE_FLAG(int32_t, video_mode_height, 720, "Video mode height reported to the guest", "Display");
REX_DEFINE_FLAG(int32_t, monitor, 0, "Monitor for full screen", "Display");
REX_DEFINE_FLAG(bool, vsync, true, "Wait for vertical sync when presenting", "Display");
REX_DEFINE_FLAG(bool, present_letterbox, true, "Keep the aspect ratio with bars", "Display");
REX_DEFINE_FLAG(int32_t, present_safe_area_x, 100, "Horizontal safe area in percent", "Display");
REX_DEFINE_FLAG(int32_t, present_safe_area_y, 100, "Vertical safe area in percent", "Display");
REX_DEFINE_FLAG(int32_t, resolution_scale, 1, "Render resolution scale", "GPU");
// -1 is a marker and no filtering level, so code that uses the value has to test for it first.
REX_DEFINE_FLAG(int32_t, anisotropic_override, -1, "Anisotropic filtering override (-1: the game's)", "GPU");
// Unlike log_level, this flag and present_fsr_quality_mode are defined without a predicate, so the
// code that reads them has to deal with a name outside the list.
REX_DEFINE_FLAG(std::string, present_effect, "none", "Post effect: none, fxaa, cas, fsr", "GPU");
REX_DEFINE_FLAG(double, present_cas_additional_sharpness, 0.0, "Extra sharpness of the CAS effect", "GPU");
REX_DEFINE_FLAG(std::string, present_fsr_quality_mode, "auto", "FSR quality mode: auto, ultra_quality, quality, balanced or performance", "GPU");
REX_DEFINE_FLAG(bool, present_dither, true, "Dither the presented picture", "GPU");
REX_DEFINE_FLAG(bool, gpu_allow_invalid_fetch_constants, false, "Accept invalid fetch constants", "GPU");
REX_DEFINE_FLAG(bool, d3d12_readback_memexport, false, "Read back memory exports", "GPU");
REX_DEFINE_FLAG(bool, d3d12_readback_resolve, false, "Read back resolves", "GPU");
REX_DEFINE_FLAG(bool, mnk_mode, false, "Mouse and keyboard input", "Input");
REX_DEFINE_FLAG(bool, mnk_mouse_capture, true, "Capture the mouse in mouse and keyboard mode", "Input");
REX_DEFINE_FLAG(double, overlay_scale, 1.0, "Scale of the overlay dialogs", "UI");
