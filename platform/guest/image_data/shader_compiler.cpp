// Data of the platform's shader compiler: the tables of its code and constant-table objects and the
// profile texts it answers (the highest profiles of the device, one per kind of shader).

#include "guest/imports.h"
#include "guest/shader_compiler.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

void LayShaderCompilerData(uint8_t* base) {
  using namespace guest;
  rex::Store32(base, kShaderBufferVtable + 4 * shader_buffer::kSlotRelease, kShaderBufferRelease);
  rex::Store32(base, kShaderBufferVtable + 4 * shader_buffer::kSlotPointer, kShaderBufferPointer);
  rex::Store32(base, kShaderBufferVtable + 4 * shader_buffer::kSlotSize, kShaderBufferSize);
  rex::Store32(base, kConstantTableVtable + 4 * constant_table::kSlotGetDesc, kConstantTableGetDesc);
  rex::Store32(base, kConstantTableVtable + 4 * constant_table::kSlotGetConstant, kConstantTableGetConstant);
  rex::Store32(base, kConstantTableVtable + 4 * constant_table::kSlotGetConstantDesc, kConstantTableGetConstantDesc);
  rex::Store32(base, kConstantTableVtable + 4 * constant_table::kSlotGetConstantByName, kConstantTableGetConstantByName);
  rex::StoreString(base, kVertexShaderProfileText, "vs_3_0");
  rex::StoreString(base, kPixelShaderProfileText, "ps_3_0");
}

}  // namespace

REX_IMAGE_DATA("guest_shader_compiler", LayShaderCompilerData)
