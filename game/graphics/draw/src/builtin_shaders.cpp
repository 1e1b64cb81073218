// The layer's own shaders, compiled from the source texts of the game's data at start-up: the six
// built-in programs (one vertex and one pixel program for 0, 1 and 2 enabled texture units) that the
// shader selection falls back to, and the boot shaders and declaration of the layer's start-up (which
// the running program replaces by a stub).

#include <string>

#include "draw_internal.h"
#include "game/graphics/addresses.h"
#include "game/graphics/draw_layout.h"
#include "game/graphics/framebuffer_layout.h"
#include "guest/d3d9.h"
#include "guest/imports.h"
#include "guest/shader_compiler.h"
#include "programs_internal.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "rex/guest_range.h"

namespace game::graphics {
namespace {

using draw::ActiveDevice;
using draw::Arg;
using rex::Load32;
using rex::Store32;

constexpr uint32_t kMaxMessageBytes = 1024;

// A compilation's outcome: the code object (0 on failure) and the error-message object (or 0).
struct Compiled {
  uint32_t code = 0;
  uint32_t errors = 0;
};

// Compiles the text with the common entry-point name for the profile of the kind.
Compiled Compile(PPCContext& ctx, uint8_t* base, uint32_t text, uint32_t length, bool vertex) {
  const uint32_t profile = uint32_t(rex::CallGuest(
      ctx, base, vertex ? guest::kShaderProfileVertex : guest::kShaderProfilePixel, {ActiveDevice(base)}));
  // Arguments 8 and 9 (error-message object out, no constant table) travel in the parameter area.
  constexpr uint32_t kParameterArea = 10 * 8;
  rex::GuestStackFrame frame(ctx, base, kParameterArea + 8);
  const uint32_t code_word = frame.Local(kParameterArea), errors_word = frame.Local(kParameterArea + 4);
  Store32(base, code_word, 0);
  Store32(base, errors_word, 0);
  Store32(base, uint32_t(ctx.r1) + rex::GuestArgumentOffset(8), errors_word);
  Store32(base, uint32_t(ctx.r1) + rex::GuestArgumentOffset(9), 0);
  const int32_t result = int32_t(rex::CallGuest(
      ctx, base, guest::kCompileShaderText,
      {text, length, 0, 0, Load32(base, addr::kGlShaderEntryPoint), profile, 0, code_word}));
  Compiled out;
  out.errors = Load32(base, errors_word);
  if (result >= 0) out.code = Load32(base, code_word);
  return out;
}

// The text of an error-message object, cut at its terminator and kMaxMessageBytes.
std::string MessageOf(PPCContext& ctx, uint8_t* base, uint32_t errors) {
  if (errors == 0) return "(no message)";
  const uint32_t at = uint32_t(rex::CallVirtual(ctx, base, errors, guest::shader_buffer::kSlotPointer));
  const uint32_t size = std::min<uint32_t>(uint32_t(rex::CallVirtual(ctx, base, errors, guest::shader_buffer::kSlotSize)), kMaxMessageBytes);
  const uint8_t* p = size ? rex::GuestRangePointer(base, at, size) : nullptr;
  if (!p) return "(no message)";
  std::string text(reinterpret_cast<const char*>(p), size);
  return text.substr(0, text.find('\0'));
}

void Release(PPCContext& ctx, uint8_t* base, uint32_t object) {
  if (object != 0) rex::CallVirtual(ctx, base, object, guest::shader_buffer::kSlotRelease);
}

uint32_t TextLength(PPCContext& ctx, uint8_t* base, uint32_t text) {
  return text ? uint32_t(rex::CallGuest(ctx, base, guest::kStrlen, {text})) : 0;
}

// (manager): the manager reset and the six built-in programs built in the order vertex 0, pixel 0,
// vertex 1, pixel 1, vertex 2, pixel 2 (ids 0 to 5); bank 1 at the end. A text that does not compile
// leaves its program without code, and its message is logged.
void MainShaderSetup(PPCContext& ctx, uint8_t* base) {
  const uint32_t manager = Arg(ctx, 0);
  Store32(base, manager + shader_manager::kProgramCount, 0);
  Store32(base, manager + shader_manager::kProgramTable, 0);
  for (uint32_t field : {shader_manager::kBoundVertexProgram, shader_manager::kBoundPixelProgram, shader_manager::kAppliedVertexProgram,
                         shader_manager::kAppliedPixelProgram}) {
    Store32(base, manager + field, shader_manager::kNoProgram);
  }
  rex::FillGuest(base, manager + shader_manager::kVertexConstants, 0, shader_manager::kVertexVariants - shader_manager::kVertexConstants);
  rex::FillGuest(base, manager + shader_manager::kChangeFlags, 0, shader_manager::kChangeFlagCount);
  for (uint32_t k = 0; k < 3; ++k) {
    rex::CallGuest(ctx, base, addr::kGlGenProgramsImpl, {manager, 1, manager + shader_manager::kVertexVariants + 4 * k});
    rex::CallGuest(ctx, base, addr::kGlGenProgramsImpl, {manager, 1, manager + shader_manager::kPixelVariants + 4 * k});
  }
  for (uint32_t block = 0; block < 6; ++block) {
    const bool vertex = block % 2 == 0;
    const uint32_t id = Load32(base, manager + (vertex ? shader_manager::kVertexVariants : shader_manager::kPixelVariants) + 4 * (block / 2));
    const uint32_t record = draw::ProgramRecord(base, manager, id);
    if (record != 0 && Load32(base, record + program_record::kId) == id) {
      Store32(base, manager + (vertex ? shader_manager::kBoundVertexProgram : shader_manager::kBoundPixelProgram), id);
    }
    const uint32_t text = Load32(base, addr::kGlShaderSources + 4 * block);
    const uint32_t length = TextLength(ctx, base, text);
    const bool bracket = draw::SavedDevice(base) != 0;
    if (bracket) rex::CallGuest(ctx, base, addr::kGlResumeForCall);
    if (text != 0 && length != 0) {
      const Compiled c = Compile(ctx, base, text, length, vertex);
      if (c.code != 0) {
        const uint32_t size = uint32_t(rex::CallVirtual(ctx, base, c.code, guest::shader_buffer::kSlotSize));
        const uint32_t code = uint32_t(rex::CallVirtual(ctx, base, c.code, guest::shader_buffer::kSlotPointer));
        rex::CallGuest(ctx, base, addr::kGlProgramBinaryImpl,
                       {manager, vertex ? draw::kGlVertexProgram : draw::kGlFragmentProgram, size, code});
        Release(ctx, base, c.code);
      } else {
        rex::LogError("core", "GL-style layer: built-in {} shader {} did not compile, its program has no code: {}",
                      vertex ? "vertex" : "pixel", block / 2, MessageOf(ctx, base, c.errors));
      }
      Release(ctx, base, c.errors);
    }
    if (bracket) rex::CallGuest(ctx, base, addr::kGlSuspendAfterCall);
  }
  if (Load32(base, manager + shader_manager::kProgramTable) == 0 || Load32(base, manager + shader_manager::kBank) == 1) return;
  Store32(base, manager + shader_manager::kBank, 1);
  const uint32_t applied = Load32(base, manager + shader_manager::kAppliedVertexProgram);
  const uint32_t record = applied == shader_manager::kNoProgram ? 0 : draw::ProgramRecord(base, manager, applied);
  if (const uint32_t shader = record ? Load32(base, record + program_record::kBank1Shader) : 0) {
    rex::CallGuest(ctx, base, guest::kD3DDevice_SetVertexShader, {ActiveDevice(base), shader});
  }
}

void GlSetupShaders(PPCContext& ctx, uint8_t* base) {
  draw::Bracketed(ctx, base, [&] { rex::CallGuest(ctx, base, addr::kMainShaderSetup, {addr::kGlShaderManager}); });
}

// One boot shader: compiled (a failure ends the program through the run time's exit routine), its
// object stored in the framebuffer manager's word.
void BootShader(PPCContext& ctx, uint8_t* base, uint32_t text, bool vertex, uint32_t word) {
  const Compiled c = Compile(ctx, base, text, TextLength(ctx, base, text), vertex);
  if (c.code == 0) {
    rex::LogError("core", "GL-style layer: the boot {} shader did not compile: {}", vertex ? "vertex" : "pixel",
                  MessageOf(ctx, base, c.errors));
    Release(ctx, base, c.errors);
    constexpr uint32_t kExitCode = 1;
    rex::CallGuest(ctx, base, guest::kExit, {kExitCode});
    return;
  }
  const uint32_t code = uint32_t(rex::CallVirtual(ctx, base, c.code, guest::shader_buffer::kSlotPointer));
  Store32(base, word, uint32_t(rex::CallGuest(ctx, base, vertex ? guest::kD3DDevice_CreateVertexShader
                                                                  : guest::kD3DDevice_CreatePixelShader,
                                              {code})));
  Release(ctx, base, c.code);
  Release(ctx, base, c.errors);
}

// (framebuffer manager): the boot vertex and pixel shaders and the boot declaration.
void GlBootShadersInit(PPCContext& ctx, uint8_t* base) {
  const uint32_t manager = Arg(ctx, 0);
  BootShader(ctx, base, Load32(base, addr::kGlBootShaderSources), true, manager + framebuffer_manager::kBootVertexShader);
  BootShader(ctx, base, Load32(base, addr::kGlBootShaderSources + 4), false, manager + framebuffer_manager::kBootPixelShader);
  Store32(base, manager + framebuffer_manager::kBootDeclaration,
          uint32_t(rex::CallGuest(ctx, base, guest::kCreateVertexDeclaration, {addr::kGlBootDeclarationElements})));
}

}  // namespace

REX_GUEST_FUNCTION(addr::kMainShaderSetup, MainShaderSetup)
REX_GUEST_FUNCTION(addr::kGlSetupShaders, GlSetupShaders)
REX_GUEST_FUNCTION(addr::kGlBootShadersInit, GlBootShadersInit)

}  // namespace game::graphics
