/*
 * Declares the runtime's settings as typed flags, from folders, plug-in and logging to window,
 * presentation, GPU, input and overlay; each line fixes only a type and a name, so defaults and
 * permitted ranges cannot be read here.
 */
#pragma once
// The runtime's own flags.

#include <string>

#include "rex/cvar.h"

// The five roots match the first five fields of PathConfig in name and order; its config_file_path
// has no flag here.
REX_DECLARE_FLAG(std::string, game_data_root);
REX_DECLARE_FLAG(std::string, user_data_root);
REX_DECLARE_FLAG(std::string, update_data_root);
REX_DECLARE_FLAG(std::string, cache_root);
REX_DECLARE_FLAG(std::string, metadata_root);
REX_DECLARE_FLAG(std::string, gpu_plugin);
REX_DECLARE_FLAG(std::string, log_file);
REX_DECLARE_FLAG(std::string, log_level);
REX_DECLARE_FLAG(bool, log_verbose);
// Both log limits are signed, so the type itself also admits zero and negative values.
REX_DECLARE_FLAG(int32_t, log_max_files);
REX_DECLARE_FLAG(int32_t, log_max_file_size_mb);
REX_DECLARE_FLAG(bool, fullscreen);
REX_DECLARE_FLAG(int32_t, window_width);
REX_DECLARE_FLAG(int32_t, window_height);
REX_DECLARE_FLAG(int32_t, video_mode_width);
REX_DECLARE_FLAG(int32_t, video_mode_height);
REX_DECLARE_FLAG(int32_t, monitor);
REX_DECLARE_FLAG(bool, vsync);
REX_DECLARE_FLAG(bool, present_letterbox);
REX_DECLARE_FLAG(int32_t, present_safe_area_x);
REX_DECLARE_FLAG(int32_t, present_safe_area_y);
REX_DECLARE_FLAG(int32_t, resolution_scale);
REX_DECLARE_FLAG(int32_t, anisotropic_override);
// Free text, so the type accepts any spelling.
REX_DECLARE_FLAG(std::string, present_effect);
REX_DECLARE_FLAG(double, present_cas_additional_sharpness);
REX_DECLARE_FLAG(std::string, present_fsr_quality_mode);
REX_DECLARE_FLAG(bool, present_dither);
REX_DECLARE_FLAG(bool, gpu_allow_invalid_fetch_constants);
REX_DECLARE_FLAG(bool, d3d12_readback_memexport);
REX_DECLARE_FLAG(bool, d3d12_readback_resolve);
REX_DECLARE_FLAG(bool, mnk_mode);
REX_DECLARE_FLAG(bool, mnk_mouse_capture);
REX_DECLARE_FLAG(double, overlay_scale);
