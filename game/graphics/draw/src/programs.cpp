// Programs: the table of program records under ids handed out in order, binding, and loading compiled
// code into the bound program (two vertex shader objects, the function copy, its constant table, and
// for vertex programs a declaration built from the shader's inputs and bound to bank 0).

#include <algorithm>
#include <cstring>

#include "draw_internal.h"
#include "game/graphics/addresses.h"
#include "game/graphics/draw_layout.h"
#include "game/top_level/heap_addresses.h"
#include "guest/d3d9.h"
#include "guest/imports.h"
#include "guest/shader_compiler.h"
#include "programs_internal.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "rex/guest_range.h"

namespace game::graphics {

namespace draw {

uint32_t ProgramRecord(const uint8_t* base, uint32_t manager, uint32_t id) {
  const uint32_t table = rex::Load32(base, manager + shader_manager::kProgramTable);
  if (table == 0 || id >= rex::Load32(base, manager + shader_manager::kProgramCount)) return 0;
  return table + id * program_record::kBytes;
}

}  // namespace draw

namespace {

using draw::Arg;
using rex::Load32;
using rex::Store32;

// Ids end below the value that means no program.
constexpr uint32_t kMaxPrograms = shader_manager::kNoProgram;
constexpr uint32_t kRegisterSetFloat4 = guest::shader_container::kRegisterSetFloat4;

// (old block, new size, bytes of the old block to keep) -> block or 0. A null old block is a plain
// allocation; size 0 frees the old block; otherwise the kept bytes move to a new block and the old
// one is freed. A failed allocation returns 0 and keeps the old block.
void GlRealloc(PPCContext& ctx, uint8_t* base) {
  const uint32_t old = Arg(ctx, 0), size = Arg(ctx, 1), keep = Arg(ctx, 2);
  if (size == 0) {
    rex::CallGuest(ctx, base, addr::kGlFreeHook, {old});
    ctx.r3 = 0;
    return;
  }
  const uint32_t block = uint32_t(rex::CallGuest(ctx, base, addr::kGlAllocHook, {size}));
  if (block != 0 && old != 0) {
    const uint32_t bytes = std::min(keep, size);
    const uint8_t* from = bytes ? rex::GuestRangePointer(base, old, bytes) : nullptr;
    uint8_t* to = bytes ? rex::GuestRangeWritablePointer(base, block, bytes) : nullptr;
    if (from && to) std::memmove(to, from, bytes);
    rex::CallGuest(ctx, base, addr::kGlFreeHook, {old});
  }
  ctx.r3 = block;
}

// (manager, n, ids out): ids count .. count + n - 1, each with a cleared record. n <= 0, no ids, ids
// that would reach the no-program value, or no storage for the table change nothing.
void GlGenProgramsImpl(PPCContext& ctx, uint8_t* base) {
  const uint32_t manager = Arg(ctx, 0), n = Arg(ctx, 1), ids = Arg(ctx, 2);
  const uint32_t count = Load32(base, manager + shader_manager::kProgramCount);
  if (int32_t(n) <= 0 || ids == 0 || uint64_t(count) + n > kMaxPrograms ||
      !rex::GuestRangeWritablePointer(base, ids, n * 4)) {
    return;
  }
  const uint32_t grown = count + n;
  uint32_t table = Load32(base, manager + shader_manager::kProgramTable);
  if (table == 0) {
    table = uint32_t(rex::CallGuest(ctx, base, addr::kGlAllocHook,
                                    {std::max(shader_manager::kMinimumTableRecords, grown) * program_record::kBytes}));
  } else if (grown > shader_manager::kMinimumTableRecords) {
    table = uint32_t(rex::CallGuest(ctx, base, addr::kGlRealloc, {table, grown * program_record::kBytes, count * program_record::kBytes}));
  }
  if (table == 0) return;
  Store32(base, manager + shader_manager::kProgramTable, table);
  for (uint32_t i = count; i < grown; ++i) {
    Store32(base, ids + 4 * (i - count), i);
    rex::FillGuest(base, table + i * program_record::kBytes, 0, program_record::kBytes);
    Store32(base, table + i * program_record::kBytes + program_record::kId, i);
  }
  Store32(base, manager + shader_manager::kProgramCount, grown);
}

// (kind, id): a generated id whose record holds it becomes the bound program of its kind.
void GlBindProgram(PPCContext& ctx, uint8_t* base) {
  const uint32_t kind = Arg(ctx, 0), id = Arg(ctx, 1);
  const uint32_t record = draw::ProgramRecord(base, addr::kGlShaderManager, id);
  if (record == 0 || Load32(base, record + program_record::kId) != id) return;
  if (kind == draw::kGlVertexProgram) Store32(base, addr::kGlShaderManager + shader_manager::kBoundVertexProgram, id);
  if (kind == draw::kGlFragmentProgram) Store32(base, addr::kGlShaderManager + shader_manager::kBoundPixelProgram, id);
}

// (usage, usage index) -> the declaration type of an input of that usage.
void DeclTypeForUsage(PPCContext& ctx, uint8_t*) {
  constexpr uint32_t kFloat3 = 0x2A23B9, kFloat4 = 0x1A23A6, kFloat1 = 0x2C83A4, kFloat2 = 0x2C23A5,
                     kUByte4N = 0x1A2086, kNone = 0xFFFFFFFF;
  const uint32_t usage = Arg(ctx, 0), index = Arg(ctx, 1);
  switch (usage) {
    case 0: case 3: ctx.r3 = kFloat3; break;                   // position, normal
    case 1: case 2: case 6: case 7: ctx.r3 = kFloat4; break;   // blend weight and indices, tangent, binormal
    case 4: case 8: case 11: case 12: ctx.r3 = kFloat1; break; // point size, tessellation factor, fog, depth
    case 5: case 13: ctx.r3 = kFloat2; break;                  // texture coordinate, sample
    case 10: ctx.r3 = index == 0 ? kUByte4N : kNone; break;    // colour
    default: ctx.r3 = kNone; break;                            // transformed position, unknown usages
  }
}

// (type) -> bytes of one element of the type, by its low six bits.
void DeclTypeSize(PPCContext& ctx, uint8_t*) {
  switch (Arg(ctx, 0) & 0x3F) {
    case 6: case 7: case 16: case 17: case 25: case 31: case 33: case 36: ctx.r3 = 4; break;
    case 26: case 32: case 34: case 37: ctx.r3 = 8; break;
    case 57: ctx.r3 = 12; break;
    case 35: case 38: ctx.r3 = 16; break;
    default: ctx.r3 = 0; break;
  }
}

// (declaration out, {usage, usage index} pairs, count) -> stride: one stream-0 element per input,
// packed in input order, then the end marker.
void GlBuildShaderDeclaration(PPCContext& ctx, uint8_t* base) {
  const uint32_t out = Arg(ctx, 0), pairs = Arg(ctx, 1);
  const uint32_t count = std::min(Arg(ctx, 2), guest::kMaxVertexElements - 1);
  const bool readable = count == 0 || rex::GuestRangePointer(base, pairs, count * 8);
  const uint32_t elements = readable ? count : 0;
  rex::GuestStackFrame frame(ctx, base, (elements + 1) * guest::kVertexElementSize);
  const uint32_t list = frame.Local();
  rex::FillGuest(base, list, 0, (elements + 1) * guest::kVertexElementSize);
  uint32_t stride = 0;
  for (uint32_t i = 0; i < elements; ++i) {
    const uint32_t usage = Load32(base, pairs + 8 * i), index = Load32(base, pairs + 8 * i + 4);
    const uint32_t type = uint32_t(rex::CallGuest(ctx, base, addr::kDeclTypeForUsage, {usage, index}));
    const uint32_t e = list + i * guest::kVertexElementSize;
    rex::Store16(base, e + guest::kVertexElementOffset, uint16_t(stride));
    Store32(base, e + guest::kVertexElementType, type);
    rex::Store8(base, e + guest::kVertexElementUsage, uint8_t(usage));
    rex::Store8(base, e + guest::kVertexElementUsageIndex, uint8_t(index));
    stride += uint32_t(rex::CallGuest(ctx, base, addr::kDeclTypeSize, {type}));
  }
  const uint32_t end = list + elements * guest::kVertexElementSize;
  rex::Store16(base, end + guest::kVertexElementStream, guest::kVertexElementEndStream);
  Store32(base, end + guest::kVertexElementType, guest::kVertexElementEndType);
  Store32(base, out, uint32_t(rex::CallGuest(ctx, base, guest::kCreateVertexDeclaration, {list})));
  ctx.r3 = stride;
}

// (table, first register, register count) -> the first float4 constant whose register lies in the
// range, or 0.
void GlFindConstantInRange(PPCContext& ctx, uint8_t* base) {
  const uint32_t table = Arg(ctx, 0), first = Arg(ctx, 1), count = Arg(ctx, 2);
  ctx.r3 = 0;
  if (table == 0) return;
  rex::GuestStackFrame frame(ctx, base, guest::constant_table::kDescSize + guest::constant_table::kConstantDescSize + 4);
  const uint32_t desc = frame.Local(), constant = frame.Local(guest::constant_table::kDescSize),
                 one = frame.Local(guest::constant_table::kDescSize + guest::constant_table::kConstantDescSize);
  rex::FillGuest(base, desc, 0, guest::constant_table::kDescSize);
  rex::CallVirtual(ctx, base, table, guest::constant_table::kSlotGetDesc, {desc});
  const uint32_t constants = Load32(base, desc + guest::constant_table::kDescConstants);
  for (uint32_t i = 0; i < constants; ++i) {
    const uint32_t handle = uint32_t(rex::CallVirtual(ctx, base, table, guest::constant_table::kSlotGetConstant, {0, i}));
    if (handle == 0) break;
    Store32(base, one, 1);
    rex::FillGuest(base, constant, 0, guest::constant_table::kConstantDescSize);
    rex::CallVirtual(ctx, base, table, guest::constant_table::kSlotGetConstantDesc, {handle, constant, one});
    const uint32_t set = Load32(base, constant + guest::constant_table::kConstantDescRegisterSet);
    const uint32_t index = Load32(base, constant + guest::constant_table::kConstantDescRegisterIndex);
    if (set == kRegisterSetFloat4 && index >= first && uint64_t(index) < uint64_t(first) + count) {
      ctx.r3 = handle;
      return;
    }
  }
  ctx.r3 = 0;
}

// The shader's function copied into a block of the layer's allocator, and the copy's constant table.
void CopyFunction(PPCContext& ctx, uint8_t* base, uint32_t record, uint32_t shader, uint32_t get_function) {
  rex::GuestStackFrame frame(ctx, base, 4);
  const uint32_t size_word = frame.Local();
  Store32(base, size_word, 0);
  rex::CallGuest(ctx, base, get_function, {shader, 0, size_word});
  const uint32_t size = Load32(base, size_word);
  uint32_t copy = size ? uint32_t(rex::CallGuest(ctx, base, addr::kGlAllocHook, {size})) : 0;
  if (copy != 0 && int32_t(rex::CallGuest(ctx, base, get_function, {shader, copy, size_word})) < 0) {
    rex::CallGuest(ctx, base, addr::kGlFreeHook, {copy});
    copy = 0;
  }
  Store32(base, record + program_record::kFunctionCopy, copy);
  Store32(base, record + program_record::kFunctionSize, copy ? size : 0);
  Store32(base, record + program_record::kConstantTable,
          copy ? uint32_t(rex::CallGuest(ctx, base, guest::kCreateShaderConstantTable, {copy})) : 0);
}

// The vertex program's declaration from the function's inputs, bound with its stride to bank 0.
void BindInputDeclaration(PPCContext& ctx, uint8_t* base, uint32_t record) {
  const uint32_t copy = Load32(base, record + program_record::kFunctionCopy);
  rex::GuestStackFrame frame(ctx, base, 8);
  const uint32_t count_word = frame.Local(), stride_word = frame.Local(4);
  Store32(base, count_word, 0);
  if (copy != 0) rex::CallGuest(ctx, base, guest::kReadShaderInputSemantics, {copy, 0, count_word});
  uint32_t count = std::min(Load32(base, count_word), guest::kMaxVertexElements - 1);
  const uint32_t pairs = count ? uint32_t(rex::CallGuest(ctx, base, top_level::addr::kOperatorNew, {count * 8})) : 0;
  if (pairs != 0) {
    Store32(base, count_word, count);
    rex::CallGuest(ctx, base, guest::kReadShaderInputSemantics, {copy, pairs, count_word});
    count = std::min(Load32(base, count_word), count);
  } else {
    count = 0;
  }
  const uint32_t stride =
      uint32_t(rex::CallGuest(ctx, base, addr::kGlBuildShaderDeclaration, {record + program_record::kDeclaration, pairs, count}));
  Store32(base, stride_word, stride);
  rex::CallGuest(ctx, base, guest::kD3DVertexShader_Bind,
                 {Load32(base, record + program_record::kShader), 0, Load32(base, record + program_record::kDeclaration), stride_word, 0});
  rex::CallGuest(ctx, base, top_level::addr::kOperatorDelete, {pairs});
}

// (manager, kind, size, code): the bound program of the kind takes the code; the old objects of a
// program loaded before are not released.
void GlProgramBinaryImpl(PPCContext& ctx, uint8_t* base) {
  const uint32_t manager = Arg(ctx, 0), kind = Arg(ctx, 1), code = Arg(ctx, 3);
  const bool vertex = kind == draw::kGlVertexProgram;
  if (!vertex && kind != draw::kGlFragmentProgram) return;
  const uint32_t id = Load32(base, manager + (vertex ? shader_manager::kBoundVertexProgram : shader_manager::kBoundPixelProgram));
  const uint32_t record = draw::ProgramRecord(base, manager, id);
  if (record == 0) return;
  Store32(base, record + program_record::kKind, kind);
  if (!vertex) {
    Store32(base, record + program_record::kShader, uint32_t(rex::CallGuest(ctx, base, guest::kD3DDevice_CreatePixelShader, {code})));
    CopyFunction(ctx, base, record, Load32(base, record + program_record::kShader), guest::kD3DPixelShaderGetFunction);
    const uint32_t table = Load32(base, record + program_record::kConstantTable);
    Store32(base, record + program_record::kRangeConstantA,
            rex::CallGuestU32(ctx, base, addr::kGlFindConstantInRange, {table, 0, 16}));
    Store32(base, record + program_record::kRangeConstantB,
            rex::CallGuestU32(ctx, base, addr::kGlFindConstantInRange, {table, 16, 8}));
    return;
  }
  Store32(base, record + program_record::kShader, uint32_t(rex::CallGuest(ctx, base, guest::kD3DDevice_CreateVertexShader, {code})));
  Store32(base, record + program_record::kBank1Shader,
          uint32_t(rex::CallGuest(ctx, base, guest::kD3DDevice_CreateVertexShader, {code})));
  CopyFunction(ctx, base, record, Load32(base, record + program_record::kShader), guest::kD3DVertexShaderGetFunction);
  BindInputDeclaration(ctx, base, record);
  const uint32_t table = Load32(base, record + program_record::kConstantTable);
  for (uint32_t k = 0; k < 2; ++k) {
    const uint32_t name = Load32(base, addr::kGlBuiltinConstantNames + 4 * k);
    const uint32_t handle =
        table ? uint32_t(rex::CallVirtual(ctx, base, table, guest::constant_table::kSlotGetConstantByName, {0, name})) : 0;
    Store32(base, record + (k == 0 ? program_record::kNamedConstantA : program_record::kNamedConstantB), handle);
  }
  Store32(base, record + program_record::kRangeConstantA,
          rex::CallGuestU32(ctx, base, addr::kGlFindConstantInRange, {table, 0, 68}));
  Store32(base, record + program_record::kRangeConstantB,
          rex::CallGuestU32(ctx, base, addr::kGlFindConstantInRange, {table, 68, 4}));
}

// ---- public entry points: the single manager ----

void GlGenPrograms(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kGlGenProgramsImpl, {addr::kGlShaderManager, Arg(ctx, 0), Arg(ctx, 1)});
}

void GlProgramBinary(PPCContext& ctx, uint8_t* base) {
  const uint32_t kind = Arg(ctx, 0), size = Arg(ctx, 1), code = Arg(ctx, 2);
  draw::Bracketed(ctx, base, [&] {
    rex::CallGuest(ctx, base, addr::kGlProgramBinaryImpl, {addr::kGlShaderManager, kind, size, code});
  });
}

}  // namespace

REX_GUEST_FUNCTION(addr::kGlRealloc, GlRealloc)
REX_GUEST_FUNCTION(addr::kGlGenProgramsImpl, GlGenProgramsImpl)
REX_GUEST_FUNCTION(addr::kGlBindProgram, GlBindProgram)
REX_GUEST_FUNCTION(addr::kDeclTypeForUsage, DeclTypeForUsage)
REX_GUEST_FUNCTION(addr::kDeclTypeSize, DeclTypeSize)
REX_GUEST_FUNCTION(addr::kGlBuildShaderDeclaration, GlBuildShaderDeclaration)
REX_GUEST_FUNCTION(addr::kGlFindConstantInRange, GlFindConstantInRange)
REX_GUEST_FUNCTION(addr::kGlProgramBinaryImpl, GlProgramBinaryImpl)
REX_GUEST_FUNCTION(addr::kGlGenPrograms, GlGenPrograms)
REX_GUEST_FUNCTION(addr::kGlProgramBinary, GlProgramBinary)

}  // namespace game::graphics
