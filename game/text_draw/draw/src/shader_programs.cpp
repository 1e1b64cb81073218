// The shader program sets: set 1's vertex and fragment programs loaded from the game's files at
// start-up, and the selection that binds the programs matching the current shader parameters,
// rebinding only what changed.
#include "draw_internal.h"
#include "game/resources/addresses.h"
#include "guest/allocation.h"
#include "guest/exceptions.h"
#include "rex/logging.h"

#include <algorithm>
#include <string>

namespace game::text_draw {
namespace {

// The load handle lives in guest stack memory of this size, taken once per LoadPrograms call.
constexpr uint32_t kResourceHandleSize = 88;
// First word of the row that ends the selection table, so a set whose kB is 2 can match no row.
constexpr uint32_t kSelectionEnd = 2;
constexpr uint32_t kHeap7 = 7;

// Entries are indexed from 0, so set 1 lies kSize bytes past the table's start; the set number is
// not checked here.
uint32_t SetEntry(uint32_t set) { return addr::kShaderProgramSets + shader_set::kSize * set; }

void ShaderParamsReset(PPCContext&, uint8_t* base) {
  rex::Store32(base, addr::kShaderParams, 0);
  rex::Store32(base, addr::kShaderParams + 4, 0);
}

// With the loaded flag at 0, ShaderProgramsUse disables programs until ShaderProgramsLoad has run
// again. The two current words at 0 mean that nothing counts as bound, so the next selection of
// nonzero names binds both.
void ShaderProgramsReset(PPCContext& ctx, uint8_t* base) {
  rex::Store32(base, addr::kCurrentVertexProgram, 0);
  rex::Store32(base, addr::kCurrentFragmentProgram, 0);
  rex::Store8(base, addr::kProgramSetsLoaded, 0);
  ShaderParamsReset(ctx, base);
}

// Loads `count` program files named at `files` into the program names at `names`. A file that
// could not be read is skipped (logged) instead of creating a program from nothing.
void LoadPrograms(PPCContext& ctx, uint8_t* base, uint32_t kind, uint32_t count, uint32_t files, uint32_t names) {
  // One handle serves all files in turn: each pass initialises it, and releases it before the next
  // pass initialises it again.
  rex::GuestStackFrame frame(ctx, base, kResourceHandleSize);
  const uint32_t handle = frame.Local();
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t file = rex::Load32(base, files + 4 * i);
    rex::CallGuest(ctx, base, res::kResourceHandleInit, {handle});
    rex::CallGuest(ctx, base, res::kResourceLoadStart, {handle, addr::kShaderSourceString, file, kHeap7, 1});
    // Size and data are asked for only after the wait, because the load has merely been started
    // above.
    rex::CallGuest(ctx, base, res::kResourceWait, {handle});
    const uint32_t size = uint32_t(rex::CallGuest(ctx, base, res::kResourceGetSize, {handle}));
    const uint32_t data = uint32_t(rex::CallGuest(ctx, base, res::kResourceGetData, {handle}));
    if (size == 0 || data == 0) {
      rex::LogError("core", "shader program {} could not be read; it stays empty",
                    file ? rex::LoadString(base, file, 255) : std::string("(no name)"));
    } else {
      // The binary call is given the kind but no program name, so it fills whichever program is
      // bound; the bind has to come first.
      rex::CallGuest(ctx, base, gfx::kGlBindProgram, {kind, rex::Load32(base, names + 4 * i)});
      rex::CallGuest(ctx, base, gfx::kGlProgramBinary, {kind, size, data});
    }
    // Runs for a skipped file too, and only after the layer has taken the data, which belongs to
    // the handle.
    rex::CallGuest(ctx, base, res::kResourceReleaseEx, {handle, 1});
    rex::CallGuest(ctx, base, res::kResourceRelease, {handle});
  }
}

// Names for `count` programs: a heap array filled by the layer.
uint32_t GenNames(PPCContext& ctx, uint8_t* base, uint32_t count) {
  // A count of 0 still asks for one word instead of an empty block. The caller stores the array in
  // the variant, where ShaderProgramsSelect indexes it.
  const uint32_t names = guest::GuestNew(ctx, base, count == 0 ? 4 : 4 * count);
  rex::CallGuest(ctx, base, gfx::kGlGenPrograms, {count, names});
  return names;
}

void ShaderProgramsLoad(PPCContext& ctx, uint8_t* base) {
  // A repeated call returns before allocating anything, so the tables in use are not replaced.
  if (rex::Load8(base, addr::kProgramSetsLoaded) == 1) return;
  const uint32_t desc = addr::kShaderSetDescription, set = SetEntry(1);
  const uint32_t count = rex::Load32(base, desc + shader_desc::kVariantCount);
  rex::Store32(base, set + shader_set::kA, rex::Load32(base, desc + shader_desc::kA));
  rex::Store32(base, set + shader_set::kB, rex::Load32(base, desc + shader_desc::kB));
  rex::Store32(base, set + shader_set::kVariantCount, count);
  // Compared in 64 bits because the 32-bit product in the allocation below could wrap and give an
  // array too small for the loop that fills it.
  if (uint64_t(count) * shader_variant::kSize > 0xFFFFFFF0u) guest::ThrowAllocationFailure(ctx, base);
  const uint32_t variants = guest::GuestNew(ctx, base, count == 0 ? 4 : count * shader_variant::kSize);
  rex::Store32(base, set + shader_set::kVariants, variants);
  rex::Store32(base, set + shader_set::kParamCount, rex::Load32(base, desc + shader_desc::kParamCount));
  rex::Store32(base, set + shader_set::kParamIds, rex::Load32(base, desc + shader_desc::kParamIds));
  const uint32_t sources = rex::Load32(base, desc + shader_desc::kSources);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t src = sources + shader_source::kSize * i, v = variants + shader_variant::kSize * i;
    // The words before kVertexNames are copied at equal offsets, so source and variant must share
    // that layout. Key, maxima and counts reach the variant only through this copy; the file lists
    // are read from the source, and the name arrays are stored separately below.
    for (uint32_t f = 0; f < shader_variant::kVertexNames; f += 4) rex::Store32(base, v + f, rex::Load32(base, src + f));
    const uint32_t vertex_count = rex::Load32(base, src + shader_source::kVertexCount);
    const uint32_t fragment_count = rex::Load32(base, src + shader_source::kFragmentCount);
    const uint32_t vertex_names = GenNames(ctx, base, vertex_count);
    rex::Store32(base, v + shader_variant::kVertexNames, vertex_names);
    const uint32_t fragment_names = GenNames(ctx, base, fragment_count);
    rex::Store32(base, v + shader_variant::kFragmentNames, fragment_names);
    LoadPrograms(ctx, base, gl::kVertexProgram, vertex_count, rex::Load32(base, src + shader_source::kVertexFiles), vertex_names);
    LoadPrograms(ctx, base, gl::kFragmentProgram, fragment_count, rex::Load32(base, src + shader_source::kFragmentFiles),
                 fragment_names);
  }
  // Each row is a pair: a value to compare with kB, and the guest routine to use for it. The first
  // match wins; without one, select stays 0 and ShaderProgramsUse takes its default path.
  uint32_t select = 0;
  const uint32_t b = rex::Load32(base, set + shader_set::kB);
  for (uint32_t row = addr::kShaderSelectionPairs; rex::Load32(base, row) != kSelectionEnd; row += 8) {
    if (rex::Load32(base, row) == b) {
      select = rex::Load32(base, row + 4);
      break;
    }
  }
  rex::Store32(base, set + shader_set::kSelect, select);
  // Set last, so the set counts as loaded only once its variants, names and selection routine are
  // in place.
  rex::Store8(base, addr::kProgramSetsLoaded, 1);
}

// A kind whose current word is 0 gets no disable call. Clearing both words afterwards makes the
// next selection of nonzero names bind them again.
void ShaderProgramsDisable(PPCContext& ctx, uint8_t* base) {
  if (rex::Load32(base, addr::kCurrentVertexProgram) != 0) rex::CallGuest(ctx, base, gfx::kGlDisable, {gl::kVertexProgram});
  if (rex::Load32(base, addr::kCurrentFragmentProgram) != 0) rex::CallGuest(ctx, base, gfx::kGlDisable, {gl::kFragmentProgram});
  rex::Store32(base, addr::kCurrentVertexProgram, 0);
  rex::Store32(base, addr::kCurrentFragmentProgram, 0);
}

// The mixed-radix index of the current parameter values over the maxima at `maxima`.
uint32_t ProgramIndex(const uint8_t* base, uint32_t ids, uint32_t n, uint32_t maxima) {
  // Each parameter is a digit with max + 1 possible values, the first varying fastest. With maxima
  // 2 and 3 and values 1 and 5, the 5 is cut to 3 and the index is 1 + 3 * 3 = 10, out of 0 to 11.
  uint64_t index = 0, radix = 1;
  for (uint32_t k = 0; k < n; ++k) {
    const uint32_t id = rex::Load32(base, ids + 4 * k);
    // An id outside the parameter table counts as value 0, yet its maximum still widens the radix,
    // so later digits keep their places.
    const int32_t value = id < addr::kShaderParamCount ? int32_t(rex::Load32(base, addr::kShaderParams + 4 * id)) : 0;
    const int32_t max = int32_t(rex::Load32(base, maxima + 4 * k));
    index += uint64_t(uint32_t(std::min(value, max))) * radix;
    radix *= uint64_t(uint32_t(max)) + 1;
  }
  // Saturates instead of truncating: 0x100000002 cut to 32 bits would be 2 and could pass the
  // caller's count check as a wrong program.
  return index > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(index);
}

// (set entry, key) -> 0 bound, -1 not
void ShaderProgramsSelect(PPCContext& ctx, uint8_t* base) {
  const uint32_t set = uint32_t(ctx.r3), key = uint32_t(ctx.r4);
  // The arguments are read first because r3 also carries the result. Every early return below then
  // reports -1 with the bindings unchanged.
  ctx.r3 = uint32_t(-1);
  const uint32_t count = rex::Load32(base, set + shader_set::kVariantCount);
  const uint32_t variants = rex::Load32(base, set + shader_set::kVariants);
  uint32_t v = 0;
  for (uint32_t i = 0; i < count && variants != 0; ++i) {
    if (rex::Load32(base, variants + shader_variant::kSize * i + shader_variant::kKey) == key) {
      v = variants + shader_variant::kSize * i;
      break;
    }
  }
  if (v == 0) return;
  const uint32_t n = rex::Load32(base, set + shader_set::kParamCount), ids = rex::Load32(base, set + shader_set::kParamIds);
  // Both indices use the same parameter list but separate maxima. A parameter that one kind does
  // not vary on has maximum 0 there: its digit is 0 and the radix stays the same.
  const uint32_t vi = ProgramIndex(base, ids, n, rex::Load32(base, v + shader_variant::kVertexMax));
  const uint32_t fi = ProgramIndex(base, ids, n, rex::Load32(base, v + shader_variant::kFragmentMax));
  // Both indices are checked before either bind, so a vertex program is never switched without its
  // fragment partner.
  if (vi >= rex::Load32(base, v + shader_variant::kVertexCount) || fi >= rex::Load32(base, v + shader_variant::kFragmentCount)) return;
  const uint32_t vp = rex::Load32(base, rex::Load32(base, v + shader_variant::kVertexNames) + 4 * vi);
  const uint32_t fp = rex::Load32(base, rex::Load32(base, v + shader_variant::kFragmentNames) + 4 * fi);
  if (vp != rex::Load32(base, addr::kCurrentVertexProgram)) {
    rex::CallGuest(ctx, base, gfx::kGlBindProgram, {gl::kVertexProgram, vp});
    rex::Store32(base, addr::kCurrentVertexProgram, vp);
  }
  if (fp != rex::Load32(base, addr::kCurrentFragmentProgram)) {
    rex::CallGuest(ctx, base, gfx::kGlBindProgram, {gl::kFragmentProgram, fp});
    rex::Store32(base, addr::kCurrentFragmentProgram, fp);
  }
  // Enabled on every success, even when neither program was rebound.
  rex::CallGuest(ctx, base, gfx::kGlEnable, {gl::kVertexProgram});
  rex::CallGuest(ctx, base, gfx::kGlEnable, {gl::kFragmentProgram});
  ctx.r3 = 0;
}

// (set)
void ShaderProgramsUse(PPCContext& ctx, uint8_t* base) {
  const uint32_t set = uint32_t(ctx.r3);
  // Only set 1 passes; set 0, higher numbers and a call before loading all turn programs off.
  if (rex::Load8(base, addr::kProgramSetsLoaded) == 0 || set == 0 || set > 1) {
    rex::CallGuest(ctx, base, addr::kShaderProgramsDisable);
    return;
  }
  const uint32_t e = SetEntry(set);
  // A routine found at load time takes over the choice and receives just the set entry.
  if (const uint32_t select = rex::Load32(base, e + shader_set::kSelect)) {
    rex::CallGuest(ctx, base, select, {e});
    return;
  }
  const uint32_t variants = rex::Load32(base, e + shader_set::kVariants);
  // Without a routine the first variant's key is used. An empty set passes key 0, and
  // ShaderProgramsSelect then finds no variant and binds nothing.
  const uint32_t key = rex::Load32(base, e + shader_set::kVariantCount) != 0 ? rex::Load32(base, variants + shader_variant::kKey) : 0;
  rex::CallGuest(ctx, base, addr::kShaderProgramsSelect, {e, key});
}

}  // namespace

REX_GUEST_FUNCTION(addr::kShaderParamsReset, ShaderParamsReset)
REX_GUEST_FUNCTION(addr::kShaderProgramsReset, ShaderProgramsReset)
REX_GUEST_FUNCTION(addr::kShaderProgramsLoad, ShaderProgramsLoad)
REX_GUEST_FUNCTION(addr::kShaderProgramsDisable, ShaderProgramsDisable)
REX_GUEST_FUNCTION(addr::kShaderProgramsSelect, ShaderProgramsSelect)
REX_GUEST_FUNCTION(addr::kShaderProgramsUse, ShaderProgramsUse)

}  // namespace game::text_draw
