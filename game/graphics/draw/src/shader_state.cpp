// Shader state before each draw: environment parameters with a change flag per group of four, the
// combined transform in vertex registers 72-75 and the changed groups of registers 0-67 written
// straight into the device's constant storage, the vertex and pixel shaders chosen (the bound
// program when its enable is on, else the built-in variant for the leading enabled texture units),
// and the bank of vertex shader objects.

#include "draw_internal.h"
#include "game/core/addresses.h"
#include "game/graphics/addresses.h"
#include "game/graphics/draw_layout.h"
#include "game/graphics/matrix_layout.h"
#include "game/graphics/render_state_layout.h"
#include "guest/imports.h"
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
using rex::Load8;
using rex::Store32;
using rex::Store8;

constexpr uint32_t kTransformRegister = 72;
constexpr uint32_t kRegisterBytes = 16;

bool HasTable(const uint8_t* base, uint32_t manager) { return Load32(base, manager + shader_manager::kProgramTable) != 0; }

void CopyWords(uint8_t* base, uint32_t to, uint32_t from, uint32_t bytes) {
  if (to == 0 || !rex::GuestRangeWritablePointer(base, to, bytes)) return;
  for (uint32_t w = 0; w < bytes; w += 4) Store32(base, to + w, Load32(base, from + w));
}

// (manager, kind, index, four floats): stored and its group marked changed. Indexes past the 68
// vertex or 28 pixel constants, other kinds and unreadable values are ignored.
void GlProgramEnvParameterImpl(PPCContext& ctx, uint8_t* base) {
  const uint32_t manager = Arg(ctx, 0), kind = Arg(ctx, 1), index = Arg(ctx, 2), values = Arg(ctx, 3);
  uint32_t constants = 0, flag = 0;
  if (kind == draw::kGlVertexProgram && index < shader_manager::kVertexConstantCount) {
    constants = shader_manager::kVertexConstants;
    flag = index / 4;
  } else if (kind == draw::kGlFragmentProgram && index < shader_manager::kPixelConstantCount) {
    constants = shader_manager::kPixelConstants;
    flag = shader_manager::kVertexGroups + index / 4;
  } else {
    return;
  }
  if (!rex::GuestRangePointer(base, values, kRegisterBytes)) return;
  CopyWords(base, manager + constants + index * kRegisterBytes, values, kRegisterBytes);
  Store8(base, manager + shader_manager::kChangeFlags + flag, 1);
}

// (manager): when the modelview or projection matrix changed, projection x modelview goes to vertex
// registers 72-75, one column per register.
void GlUploadTransformConstants(PPCContext& ctx, uint8_t* base) {
  const uint32_t modelview = addr::kGlMatrixState + matrix_state::kModelview, projection = addr::kGlMatrixState + matrix_state::kProjection;
  if (Load8(base, modelview + matrix_stack::kChanged) == 0 && Load8(base, projection + matrix_stack::kChanged) == 0) return;
  const uint32_t mv = Load32(base, modelview + matrix_stack::kCurrent), proj = Load32(base, projection + matrix_stack::kCurrent);
  if (mv != 0 && proj != 0) {
    constexpr uint32_t kMatrix = matrix_stack::kMatrixBytes;
    rex::GuestStackFrame frame(ctx, base, 3 * kMatrix);
    const uint32_t a = frame.Local(), b = frame.Local(kMatrix), product = frame.Local(2 * kMatrix);
    CopyWords(base, a, mv, kMatrix);
    CopyWords(base, b, proj, kMatrix);
    rex::CallGuest(ctx, base, core::addr::kMat4Multiply, {product, a, b});
    CopyWords(
        base,
        rex::CallGuestU32(ctx, base, guest::kGpuBeginShaderConstantF4, {ActiveDevice(base), 0, kTransformRegister, 4}),
        product, kMatrix);
  }
  Store8(base, modelview + matrix_stack::kChanged, 0);
  Store8(base, projection + matrix_stack::kChanged, 0);
}

// (manager): each changed group of four vertex constants to its registers.
void GlUploadVertexConstants(PPCContext& ctx, uint8_t* base) {
  const uint32_t manager = Arg(ctx, 0);
  for (uint32_t g = 0; g < shader_manager::kVertexGroups; ++g) {
    if (Load8(base, manager + shader_manager::kChangeFlags + g) == 0) continue;
    Store8(base, manager + shader_manager::kChangeFlags + g, 0);
    CopyWords(
        base,
        rex::CallGuestU32(ctx, base, guest::kGpuBeginShaderConstantF4, {ActiveDevice(base), 0, uint32_t(4 * g), 4}),
        manager + shader_manager::kVertexConstants + 4 * g * kRegisterBytes, 4 * kRegisterBytes);
  }
}

// The shader of the program for the device: a vertex program's object of the bank, or 0.
uint32_t ShaderOf(const uint8_t* base, uint32_t manager, uint32_t id, bool vertex) {
  const uint32_t record = draw::ProgramRecord(base, manager, id);
  if (record == 0) return 0;
  const bool bank1 = vertex && Load32(base, manager + shader_manager::kBank) != 0;
  return Load32(base, record + (bank1 ? program_record::kBank1Shader : program_record::kShader));
}

// (manager): the vertex and pixel shaders of the draw, set on the device only when they change.
void GlSelectShaders(PPCContext& ctx, uint8_t* base) {
  const uint32_t manager = Arg(ctx, 0);
  if (!HasTable(base, manager)) return;
  const bool vp = rex::CallGuest(ctx, base, addr::kGlIsEnabledImpl, {addr::kGlRenderState, draw::kGlVertexProgram}) != 0;
  const bool fp = rex::CallGuest(ctx, base, addr::kGlIsEnabledImpl, {addr::kGlRenderState, draw::kGlFragmentProgram}) != 0;
  uint32_t units = 0;
  if (!(vp && fp)) {
    while (units < 2 && Load8(base, addr::kGlRenderState + render_state::kTextureEnables + units) != 0) ++units;
  }
  const uint32_t vertex_id = vp ? Load32(base, manager + shader_manager::kBoundVertexProgram)
                                : Load32(base, manager + shader_manager::kVertexVariants + 4 * units);
  const uint32_t pixel_id = fp ? Load32(base, manager + shader_manager::kBoundPixelProgram)
                               : Load32(base, manager + shader_manager::kPixelVariants + 4 * units);
  const uint32_t device = ActiveDevice(base);
  if (vertex_id != Load32(base, manager + shader_manager::kAppliedVertexProgram)) {
    Store32(base, manager + shader_manager::kAppliedVertexProgram, vertex_id);
    if (const uint32_t shader = ShaderOf(base, manager, vertex_id, true)) {
      rex::CallGuest(ctx, base, guest::kD3DDevice_SetVertexShader, {device, shader});
    }
  }
  if (pixel_id != Load32(base, manager + shader_manager::kAppliedPixelProgram)) {
    Store32(base, manager + shader_manager::kAppliedPixelProgram, pixel_id);
    if (const uint32_t shader = ShaderOf(base, manager, pixel_id, false)) {
      rex::CallGuest(ctx, base, guest::kD3DDevice_SetPixelShader, {device, shader});
    }
  }
}

// (manager, flag): a non-zero flag clears the vertex declaration and takes bank 0, flag 0 bank 1; a
// change of bank puts the applied vertex program's object of the new bank on the device.
void GlSelectShaderBankImpl(PPCContext& ctx, uint8_t* base) {
  const uint32_t manager = Arg(ctx, 0), flag = Arg(ctx, 1);
  if (!HasTable(base, manager)) return;
  const uint32_t device = ActiveDevice(base);
  if (flag != 0) rex::CallGuest(ctx, base, guest::kD3DDevice_SetVertexDeclaration, {device, 0});
  const uint32_t bank = flag != 0 ? 0 : 1;
  if (bank == Load32(base, manager + shader_manager::kBank)) return;
  Store32(base, manager + shader_manager::kBank, bank);
  const uint32_t applied = Load32(base, manager + shader_manager::kAppliedVertexProgram);
  if (applied == shader_manager::kNoProgram) return;
  if (const uint32_t shader = ShaderOf(base, manager, applied, true)) {
    rex::CallGuest(ctx, base, guest::kD3DDevice_SetVertexShader, {device, shader});
  }
}

// ---- public entry points: the single manager ----

void GlProgramEnvParameter4fv(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kGlProgramEnvParameterImpl, {addr::kGlShaderManager, Arg(ctx, 0), Arg(ctx, 1), Arg(ctx, 2)});
}

// Constants go up only while the release queue's last entry does not ask for a release.
void GlApplyShaderState(PPCContext& ctx, uint8_t* base) {
  draw::Bracketed(ctx, base, [&] {
    const uint32_t manager = addr::kGlShaderManager;
    if (rex::CallGuest(ctx, base, addr::kGlReleaseQueueLastFlag) == 0 && HasTable(base, manager)) {
      rex::CallGuest(ctx, base, addr::kGlUploadTransformConstants, {manager});
      rex::CallGuest(ctx, base, addr::kGlUploadVertexConstants, {manager});
    }
    rex::CallGuest(ctx, base, addr::kGlSelectShaders, {manager});
  });
}

void GlSelectShaderBank(PPCContext& ctx, uint8_t* base) {
  const uint32_t flag = Arg(ctx, 0);
  draw::Bracketed(ctx, base, [&] {
    rex::CallGuest(ctx, base, addr::kGlSelectShaderBankImpl, {addr::kGlShaderManager, flag});
  });
}

}  // namespace

REX_GUEST_FUNCTION(addr::kGlProgramEnvParameterImpl, GlProgramEnvParameterImpl)
REX_GUEST_FUNCTION(addr::kGlUploadTransformConstants, GlUploadTransformConstants)
REX_GUEST_FUNCTION(addr::kGlUploadVertexConstants, GlUploadVertexConstants)
REX_GUEST_FUNCTION(addr::kGlSelectShaders, GlSelectShaders)
REX_GUEST_FUNCTION(addr::kGlSelectShaderBankImpl, GlSelectShaderBankImpl)
REX_GUEST_FUNCTION(addr::kGlProgramEnvParameter4fv, GlProgramEnvParameter4fv)
REX_GUEST_FUNCTION(addr::kGlApplyShaderState, GlApplyShaderState)
REX_GUEST_FUNCTION(addr::kGlSelectShaderBank, GlSelectShaderBank)

}  // namespace game::graphics
