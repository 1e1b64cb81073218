#pragma once
// The guest function table: every guest function the project implements, by guest address.
// Modules register their functions at static initialisation with REX_GUEST_FUNCTION (translated game
// functions), REX_GUEST_STANDIN (our own stand-ins for the console's libraries inside the image) or
// REX_GUEST_HOOK (host functions that take a function's place). When several stand at one address,
// the hook wins over the translated function, which wins over a stand-in, which wins over a fallback.

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "rex/memory.h"
#include "rex/ppc_context.h"

namespace rex::runtime {

using GuestFunction = void (*)(PPCContext& ctx, uint8_t* base);

// A fallback holds an address only until anything else stands there (a generic stand-in for a whole
// table of routines, for example).
enum class FunctionKind : uint8_t { kFallback = 0, kStandIn = 1, kTranslated = 2, kHook = 3 };

struct FunctionRecord {
  uint32_t address;
  GuestFunction function;
  const char* name;
  FunctionKind kind;
};

// The static registry that REX_GUEST_* fill.
void RegisterFunction(const FunctionRecord& record);
const std::vector<FunctionRecord>& RegisteredFunctions();

// Image data layers: functions that lay the data the image carries at fixed addresses.
using ImageDataLayer = void (*)(uint8_t* base);
void RegisterImageDataLayer(const char* name, ImageDataLayer layer);
// Lays every registered layer, in the order of their names.
void LayRegisteredImageData(uint8_t* base);

}  // namespace rex::runtime

namespace rex {

// The image descriptor the program hands to the runtime.
struct PPCImageInfo {
  uint32_t code_base = memory::kCodeBase;
  uint32_t code_size = memory::kCodeSize;
  uint32_t image_base = memory::kImageBase;
  uint32_t image_size = memory::kImageSize;
  const runtime::FunctionRecord* functions = nullptr;
  size_t function_count = 0;
  // The title's entry point: the guest function the main thread starts at.
  uint32_t entry_point = 0;
};

}  // namespace rex

#define REX_CONCAT_INNER(a, b) a##b
#define REX_CONCAT(a, b) REX_CONCAT_INNER(a, b)
#define REX_REGISTER_GUEST(address, fn, kind)                                                   \
  namespace {                                                                                  \
  [[maybe_unused]] const bool REX_CONCAT(rex_registered_, __LINE__) =                          \
      (::rex::runtime::RegisterFunction({uint32_t(address), &fn, #fn, kind}), true);           \
  }
#define REX_GUEST_FUNCTION(address, fn) \
  REX_REGISTER_GUEST(address, fn, ::rex::runtime::FunctionKind::kTranslated)
#define REX_GUEST_STANDIN(address, fn) \
  REX_REGISTER_GUEST(address, fn, ::rex::runtime::FunctionKind::kStandIn)
#define REX_GUEST_HOOK(address, fn) REX_REGISTER_GUEST(address, fn, ::rex::runtime::FunctionKind::kHook)
#define REX_IMAGE_DATA(name, fn)                                                               \
  namespace {                                                                                  \
  [[maybe_unused]] const bool REX_CONCAT(rex_image_data_, __LINE__) =                          \
      (::rex::runtime::RegisterImageDataLayer(name, &fn), true);                               \
  }
