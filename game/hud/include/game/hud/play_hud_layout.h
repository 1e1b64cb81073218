#pragma once
// The play heads-up task (424 bytes, one global object): a registry object holding the quit prompt (a
// result task) and the banner (a layer), and the state of its prompt and state load.

#include <cstdint>

namespace game::hud::play_hud {

constexpr uint32_t kPrompt = 76;             // ResultTask, 180 bytes
constexpr uint32_t kPromptTwoChoice = 160;   // its +84
constexpr uint32_t kPromptChoice = 164;      // its +88
constexpr uint32_t kPromptCaption = 172;     // its +96: text pointer
constexpr uint32_t kPromptPlayer = 192;      // its +116
constexpr uint32_t kPromptTransition = 196;  // its +120: UiTransition
constexpr uint32_t kPromptElements = 228;    // the transition's element map
constexpr uint32_t kPromptFloats = 248;      // two floats
constexpr uint32_t kBanner = 256;            // UiLayer, 152 bytes
constexpr uint32_t kBannerText = 332;        // its +76
constexpr uint32_t kBannerTransition = 336;  // its +80
constexpr uint32_t kBannerElements = 368;
constexpr uint32_t kBannerFloats = 388;
constexpr uint32_t kBannerFlags = 404;       // its +148: bit 6 = enabled and shown through its transition
constexpr uint32_t kPromptOpen = 408;        // u8
constexpr uint32_t kLoading = 409;           // u8
constexpr uint32_t kBuffer = 412;            // u32: the 1 MB load buffer, 0 when none
constexpr uint32_t kPhase = 416;             // s32: 0, then 1-5 as reported
constexpr uint32_t kPlayer = 420;            // s32
constexpr uint32_t kSize = 424;

constexpr uint32_t kBufferSize = 1u << 20;  // 1 MB
constexpr uint32_t kBufferHeap = 7;
constexpr uint32_t kElementNodeSize = 116;

}  // namespace game::hud::play_hud
