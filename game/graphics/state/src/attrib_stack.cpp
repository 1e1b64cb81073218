// The attribute stack: a push copies the chosen groups of the render state into the next entry and
// clears the changed-group mask; a pop re-applies, through the setters' workers, only the pushed groups
// changed since, then puts the saved mask back. The group workers also serve the defaults.

#include <cstring>
#include <iterator>
#include <utility>

#include "game/graphics/addresses.h"
#include "rex/function_table.h"
#include "rex/guest_range.h"
#include "state_internal.h"

namespace game::graphics::state {
namespace {

// Saves and replays render state through a fixed array of stack entries, each holding the mask it
// was pushed with and a copy laid out like the live record. Because the layouts match, one field
// offset serves both sides, and a group worker takes any address with that layout as its source.
// The changed-group mask in the live record links the two halves: a push saves and zeroes it,
// setters then mark the groups they touch, and a pop replays groups that are both marked and
// pushed. Replays go through the setters' workers, apart from a few light and fog values written
// straight into the record.
constexpr uint32_t kFullMask = 0xFFFFFFFF;

// The offset counts from the start of the record, so the same range addresses the live record and
// the copy inside a stack entry.
struct Range {
  uint32_t offset, bytes;
};
// One row of the push table. Ranges a row leaves out are zero-initialised, and the push loop skips
// those with no bytes, so a row needs no count of its ranges.
struct GroupCopy {
  uint32_t bit;
  Range ranges[4];  // unused ranges have no bytes
};

// What a push copies for each group, in the order the push takes them. Ranges run over whole fields
// of the record (and the padding between them).
constexpr uint32_t kLightEnable0 = render_state::kLights;
// Several lengths are the distance from one field to a later one, so the table depends on the
// field order of the record. A field inserted between two such bounds is copied with that group
// without an edit here. Moving an end field before its start would make the unsigned difference
// wrap to a huge length.
constexpr GroupCopy kGroupCopies[] = {
    {group::kEnable, {}},  // the enable bytes, below
    {group::kPoint, {{render_state::kPointSize, render_state::kFrontFace - render_state::kPointSize}}},
    {group::kLine, {{render_state::kLineWidth, 4}}},
    {group::kPolygon, {{render_state::kFrontFace, render_state::kScissorTestEnable - render_state::kFrontFace}}},
    {group::kLighting, {{render_state::kLights, render_state::kLineWidth - render_state::kLights}}},
    {group::kFog, {{render_state::kFogEnable, 1}, {render_state::kFogColor, render_state::kLights - render_state::kFogColor}}},
    {group::kDepth, {{render_state::kDepthFunction, render_state::kFogEnable - render_state::kDepthFunction}}},
    {group::kStencil, {{render_state::kClearStencil, 4}}},
    {group::kViewport, {{render_state::kViewport, 24}}},
    {group::kTransform, {{render_state::kMatrixModeWord, 4}, {render_state::kNormalizeEnable, 1}}},
    {group::kColorBuffer, {{render_state::kClearColor, render_state::kDepthFunction - render_state::kClearColor}}},
    {group::kTexture, {{render_state::kTextureEnables, render_state::kTextureUnits}}},
    {group::kScissor, {{render_state::kScissorTestEnable, 1}, {render_state::kScissorBox, 16}}},
};

// The enable group's switches in the order a pop re-applies them, with each one's byte.
struct Switch {
  // The capability number goes to the capability worker; field is the offset of the one byte that
  // holds the switch, in the record and in a copy alike.
  uint32_t cap, field;
};
// Shared by both directions: the push saves these bytes one by one and GlRestoreEnableGroup
// applies them, so a switch added here is covered on both sides.
constexpr Switch kEnableSwitches[] = {
    {0x0BC0, render_state::kAlphaTestEnable},   {0x0BE2, render_state::kBlendEnable},         {0x0BD0, render_state::kDitherEnable},
    {0x0BF2, render_state::kLogicOpEnable},     {0x0B71, render_state::kDepthTestEnable},     {0x0B44, render_state::kCullFaceEnable},
    {0x8037, render_state::kPolygonOffsetFillEnable},
    {0x4000, kLightEnable0 + 0 * render_state::kLightSize}, {0x4001, kLightEnable0 + 1 * render_state::kLightSize},
    {0x4002, kLightEnable0 + 2 * render_state::kLightSize}, {0x4003, kLightEnable0 + 3 * render_state::kLightSize},
    {0x4004, kLightEnable0 + 4 * render_state::kLightSize}, {0x4005, kLightEnable0 + 5 * render_state::kLightSize},
    {0x4006, kLightEnable0 + 6 * render_state::kLightSize}, {0x4007, kLightEnable0 + 7 * render_state::kLightSize},
    {0x0B50, render_state::kLightingEnable},    {0x0B57, render_state::kColorMaterialEnable}, {0x8861, render_state::kPointSpriteEnable},
    {0x0C11, render_state::kScissorTestEnable}, {0x0BA1, render_state::kNormalizeEnable},     {0x0B60, render_state::kFogEnable},
};
// Thirteen single switches plus eight lights make 21. The count must be changed together with the
// table.
static_assert(std::size(kEnableSwitches) == 21);

// Both addresses are guest addresses. The bytes move unconverted, so one call can span floats,
// words and flags, and memmove allows the two areas to overlap.
void CopyBytes(uint8_t* base, uint32_t to, uint32_t from, uint32_t bytes) {
  std::memmove(rex::HostPtr(base, to), rex::HostPtr(base, from), bytes);
}

// ---- the group workers: (state, source laid out like the record) ----

void GlRestoreEnableGroup(PPCContext& ctx, uint8_t* base) {
  // Arguments are taken into locals first, because the nested guest calls below work on the same
  // ctx.
  const uint32_t state = Arg(ctx, 0), source = Arg(ctx, 1);
  for (const Switch& s : kEnableSwitches)
    rex::CallGuest(ctx, base, addr::kGlCapabilityImpl,
                   {state, uint32_t(s.cap), rex::Load8(base, source + uint32_t(s.field))});
}

// Replays the point-sprite switch, the size and the six point parameters. The size has its own
// worker and travels as a float argument, while the parameters share one worker and are passed by
// address.
void GlRestorePointGroup(PPCContext& ctx, uint8_t* base) {
  const uint32_t state = Arg(ctx, 0), source = Arg(ctx, 1);
  rex::CallGuest(ctx, base, addr::kGlCapabilityImpl,
                 {state, 0x8861, rex::Load8(base, source + render_state::kPointSpriteEnable)});
  CallWithFloats(ctx, base, addr::kGlPointSizeImpl, {state}, {F32(base, source + render_state::kPointSize)});
  // Pairs of parameter name and record offset. The first field starts at +4 and the next at +16,
  // which leaves it 12 bytes, room for three floats; the scalar fields after it are one word
  // apart.
  constexpr std::pair<uint32_t, uint32_t> kParameters[] = {
      {0x8129, render_state::kPointSize + 4},  {0x8126, render_state::kPointSize + 16},  {0x8127, render_state::kPointSize + 20},
      {0x8128, render_state::kPointSize + 24}, {0x8863, render_state::kPointSpriteRMode}, {0x8CA0, render_state::kPointSpriteOrigin},
  };
  for (const auto& [pname, field] : kParameters) {
    // Passes the guest address of the saved field, not its value, so a vector parameter and a
    // single one use the same call.
    rex::CallGuest(ctx, base, addr::kGlPointParameterImpl, {state, pname, source + field});
  }
}

// The two switches go first. GlPolygonOffsetImpl sends the bias to the device only when it finds
// the fill-offset switch set in the live record, and the cull setters read the cull switch from
// there too.
void GlRestorePolygonGroup(PPCContext& ctx, uint8_t* base) {
  const uint32_t state = Arg(ctx, 0), source = Arg(ctx, 1);
  rex::CallGuest(ctx, base, addr::kGlCapabilityImpl, {state, 0x0B44, rex::Load8(base, source + render_state::kCullFaceEnable)});
  rex::CallGuest(ctx, base, addr::kGlCapabilityImpl,
                 {state, 0x8037, rex::Load8(base, source + render_state::kPolygonOffsetFillEnable)});
  // The front-face and cull-mode workers each recompute the cull control from three live fields:
  // front face, cull mode and cull switch. The first of these calls may therefore combine a
  // restored winding with a cull mode not yet restored; the second sends the value built after
  // both have been stored.
  rex::CallGuest(ctx, base, addr::kGlFrontFaceImpl, {state, rex::Load32(base, source + render_state::kFrontFace)});
  rex::CallGuest(ctx, base, addr::kGlCullFaceImpl, {state, rex::Load32(base, source + render_state::kCullFaceMode)});
  // The faces are replayed separately because the saved modes can differ. GlPolygonModeImpl sends
  // a fill mode on each call, so the device ends up with the back mode: with front GL_LINE and
  // back GL_FILL, wireframe is sent first and solid last.
  rex::CallGuest(ctx, base, addr::kGlPolygonModeImpl, {state, kGlFront, rex::Load32(base, source + render_state::kPolygonModeFront)});
  rex::CallGuest(ctx, base, addr::kGlPolygonModeImpl, {state, kGlBack, rex::Load32(base, source + render_state::kPolygonModeBack)});
  // The saved units are the caller's unscaled number. The worker multiplies them by the depth-bias
  // scale itself, so passing the scaled field here would apply the scale twice.
  CallWithFloats(ctx, base, addr::kGlPolygonOffsetImpl, {state},
                 {F32(base, source + render_state::kPolygonOffsetFactor), F32(base, source + render_state::kPolygonOffsetUnits)});
}

// Light positions and spot directions were stored already through the modelview of their time: they
// come back as saved, not through the light setter, which would transform them a second time.
void GlRestoreLightingGroup(PPCContext& ctx, uint8_t* base) {
  // Both live and saved addresses are needed throughout, since this worker mixes setter calls with
  // direct copies into the record.
  const uint32_t state = Arg(ctx, 0), source = Arg(ctx, 1);
  // Offsets within one light, whose enable byte sits at 0. Position takes 16 bytes, 52 to 67, and
  // the spot direction 12 bytes, 84 to 95, so each copy stops exactly where the next field begins
  // (68 and 96).
  constexpr uint32_t kPosition = 52, kSpotDirection = 84, kCutoffCosine = 96;
  // The light parameters that can be replayed through the light setter, as parameter name and
  // offset within the light. The three fields named above are deliberately absent and are copied
  // after this loop.
  constexpr std::pair<uint32_t, uint32_t> kParameters[] = {
      {0x1200, 4}, {0x1201, 20}, {0x1202, 36}, {0x1207, 68}, {0x1208, 72}, {0x1209, 76}, {0x1205, 80},
  };
  for (uint32_t i = 0; i < kLightCount; ++i) {
    // Offset of light i from the start of the record; added to state it gives the live light,
    // added to source the saved one. Light 2, for example, starts at kLights + 2 * kLightSize.
    const uint32_t light = render_state::kLights + i * render_state::kLightSize;
    rex::CallGuest(ctx, base, addr::kGlCapabilityImpl,
                   {state, kGlLight0 + i, rex::Load8(base, source + light)});
    for (const auto& [pname, field] : kParameters) {
      rex::CallGuest(ctx, base, addr::kGlLightImpl, {state, kGlLight0 + i, pname, source + light + field});
    }
    CopyBytes(base, state + light + kPosition, source + light + kPosition, 16);
    CopyBytes(base, state + light + kSpotDirection, source + light + kSpotDirection, 12);
    // Copied as a raw word, so the stored bits return exactly as they were, with no conversion on
    // the way.
    rex::Store32(base, state + light + kCutoffCosine, rex::Load32(base, source + light + kCutoffCosine));
  }
  rex::CallGuest(ctx, base, addr::kGlCapabilityImpl, {state, 0x0B50, rex::Load8(base, source + render_state::kLightingEnable)});
  rex::CallGuest(ctx, base, addr::kGlCapabilityImpl,
                 {state, 0x0B57, rex::Load8(base, source + render_state::kColorMaterialEnable)});
  rex::CallGuest(ctx, base, addr::kGlShadeModelImpl, {state, rex::Load32(base, source + render_state::kShadeModel)});
  // Takes the address of the saved ambient colour, like the light and material parameters, while
  // the shade model above is passed by value.
  rex::CallGuest(ctx, base, addr::kGlLightModelImpl, {state, 0x0B53, source + render_state::kLightModelAmbient});
  // Offsets within one material. The first four entries are 16 bytes apart, room for four floats
  // each, and the last starts at 64.
  constexpr std::pair<uint32_t, uint32_t> kMaterial[] = {
      {0x1200, 0}, {0x1201, 16}, {0x1202, 32}, {0x1600, 48}, {0x1601, 64},
  };
  // Front and back are replayed one after the other from their own records, because their values
  // may differ: five parameters for two faces make ten calls.
  for (const auto& [face, record] : {std::pair{kGlFront, render_state::kFrontMaterial}, std::pair{kGlBack, render_state::kBackMaterial}}) {
    for (const auto& [pname, field] : kMaterial) {
      rex::CallGuest(ctx, base, addr::kGlMaterialImpl, {state, face, pname, source + record + field});
    }
  }
}

// The fog index comes back as saved, not through the setter's integer conversion.
void GlRestoreFogGroup(PPCContext& ctx, uint8_t* base) {
  // The fog parameters are passed as addresses inside the saved copy, so the source must stay
  // readable until the last call returns.
  const uint32_t state = Arg(ctx, 0), source = Arg(ctx, 1);
  rex::CallGuest(ctx, base, addr::kGlCapabilityImpl, {state, 0x0B60, rex::Load8(base, source + render_state::kFogEnable)});
  rex::CallGuest(ctx, base, addr::kGlFogImpl, {state, 0x0B65, source + render_state::kFogMode});
  rex::CallGuest(ctx, base, addr::kGlFogImpl, {state, 0x0B62, source + render_state::kFogDensity});
  rex::CallGuest(ctx, base, addr::kGlFogImpl, {state, 0x0B63, source + render_state::kFogDensity + 4});
  rex::CallGuest(ctx, base, addr::kGlFogImpl, {state, 0x0B64, source + render_state::kFogDensity + 8});
  // Written straight to the live record between the setter calls; it is the one fog field here
  // that bypasses a worker.
  rex::Store32(base, state + render_state::kFogDensity + 16, rex::Load32(base, source + render_state::kFogDensity + 16));
  rex::CallGuest(ctx, base, addr::kGlFogImpl, {state, 0x0B66, source + render_state::kFogColor});
}

// Clear depth and depth function are replayed as the values the caller once gave; GlDepthFuncImpl
// translates the function for the device again. The write mask is passed as the stored byte, so a
// saved 2 comes back as 2 and not as 1.
void GlRestoreDepthGroup(PPCContext& ctx, uint8_t* base) {
  const uint32_t state = Arg(ctx, 0), source = Arg(ctx, 1);
  rex::CallGuest(ctx, base, addr::kGlCapabilityImpl, {state, 0x0B71, rex::Load8(base, source + render_state::kDepthTestEnable)});
  CallWithFloats(ctx, base, addr::kGlClearDepthImpl, {state}, {F32(base, source + render_state::kClearDepth)});
  rex::CallGuest(ctx, base, addr::kGlDepthFuncImpl, {state, rex::Load32(base, source + render_state::kDepthFunction)});
  rex::CallGuest(ctx, base, addr::kGlDepthMaskImpl, {state, rex::Load8(base, source + render_state::kDepthWriteMask)});
}

// Two floats of depth range and four viewport words are 8 + 16 = 24 bytes, the length the push
// table copies for this group.
void GlRestoreViewportGroup(PPCContext& ctx, uint8_t* base) {
  const uint32_t state = Arg(ctx, 0), source = Arg(ctx, 1);
  CallWithFloats(ctx, base, addr::kGlDepthRangeImpl, {state, 0},
                 {F32(base, source + render_state::kDepthRange), F32(base, source + render_state::kDepthRange + 4)});
  rex::CallGuest(ctx, base, addr::kGlViewportImpl,
                 {state, rex::Load32(base, source + render_state::kViewport), rex::Load32(base, source + render_state::kViewport + 4),
                  rex::Load32(base, source + render_state::kViewport + 8), rex::Load32(base, source + render_state::kViewport + 12)});
}

// Reads component i of a float vector in the saved copy; i = 2 reads 8 bytes past the field.
float Float(const uint8_t* base, uint32_t source, uint32_t field, uint32_t i) { return F32(base, source + field + 4 * i); }

// Replays caller-level values only. Derived fields are rebuilt by the workers on the way: the
// packed clear colour, the colour-write bits and the blend-control word.
void GlRestoreColorBufferGroup(PPCContext& ctx, uint8_t* base) {
  const uint32_t state = Arg(ctx, 0), source = Arg(ctx, 1);
  rex::CallGuest(ctx, base, addr::kGlCapabilityImpl, {state, 0x0BC0, rex::Load8(base, source + render_state::kAlphaTestEnable)});
  rex::CallGuest(ctx, base, addr::kGlCapabilityImpl, {state, 0x0BD0, rex::Load8(base, source + render_state::kDitherEnable)});
  rex::CallGuest(ctx, base, addr::kGlCapabilityImpl, {state, 0x0BF2, rex::Load8(base, source + render_state::kLogicOpEnable)});
  CallWithFloats(ctx, base, addr::kGlClearColorImpl, {state},
                 {Float(base, source, render_state::kClearColor, 0), Float(base, source, render_state::kClearColor, 1),
                  Float(base, source, render_state::kClearColor, 2), Float(base, source, render_state::kClearColor, 3)});
  // The four flags are stored as separate bytes; GlColorMaskImpl joins them again into the write
  // bits it sends.
  rex::CallGuest(ctx, base, addr::kGlColorMaskImpl,
                 {state, rex::Load8(base, source + render_state::kColorWriteMask), rex::Load8(base, source + render_state::kColorWriteMask + 1),
                  rex::Load8(base, source + render_state::kColorWriteMask + 2), rex::Load8(base, source + render_state::kColorWriteMask + 3)});
  rex::CallGuest(ctx, base, addr::kGlLogicOpImpl, {state, rex::Load32(base, source + render_state::kLogicOpOpcode)});
  // Passes the reference before scaling, because the alpha worker scales it for the device on each
  // call.
  CallWithFloats(ctx, base, addr::kGlAlphaFuncImpl, {state, rex::Load32(base, source + render_state::kAlphaFunction)},
                 {F32(base, source + render_state::kAlphaReference)});
  // The blend switch goes ahead of the factors and equations, since both of those workers look at
  // the live blend switch to decide whether to send the control word.
  rex::CallGuest(ctx, base, addr::kGlCapabilityImpl, {state, 0x0BE2, rex::Load8(base, source + render_state::kBlendEnable)});
  CallWithFloats(ctx, base, addr::kGlBlendColorImpl, {state},
                 {Float(base, source, render_state::kBlendColor, 0), Float(base, source, render_state::kBlendColor, 1),
                  Float(base, source, render_state::kBlendColor, 2), Float(base, source, render_state::kBlendColor, 3)});
  // Factors and equations fill separate bits of the same control word and each worker keeps the
  // other's bits. After both calls the word is complete, whichever runs first.
  rex::CallGuest(ctx, base, addr::kGlBlendFuncSeparateImpl,
                 {state, rex::Load32(base, source + render_state::kBlendSourceRgb), rex::Load32(base, source + render_state::kBlendDestRgb),
                  rex::Load32(base, source + render_state::kBlendSourceAlpha), rex::Load32(base, source + render_state::kBlendDestAlpha)});
  rex::CallGuest(ctx, base, addr::kGlBlendEquationSeparateImpl,
                 {state, rex::Load32(base, source + render_state::kBlendEquationRgb), rex::Load32(base, source + render_state::kBlendEquationAlpha)});
}

// The box is four words, matching the 16 bytes the push copies for it beside the one-byte switch.
void GlRestoreScissorGroup(PPCContext& ctx, uint8_t* base) {
  const uint32_t state = Arg(ctx, 0), source = Arg(ctx, 1);
  rex::CallGuest(ctx, base, addr::kGlCapabilityImpl,
                 {state, 0x0C11, rex::Load8(base, source + render_state::kScissorTestEnable)});
  rex::CallGuest(ctx, base, addr::kGlScissorImpl,
                 {state, rex::Load32(base, source + render_state::kScissorBox), rex::Load32(base, source + render_state::kScissorBox + 4),
                  rex::Load32(base, source + render_state::kScissorBox + 8), rex::Load32(base, source + render_state::kScissorBox + 12)});
}

// ---- push and pop ----

uint32_t Entry(int32_t index) { return addr::kGlAttribStack + uint32_t(index) * attrib_stack::kEntrySize; }
// The number of entries in use, which is also the index of the next free one. It is read as signed
// so that the range checks in push and pop can reject a negative value.
int32_t Depth(const uint8_t* base) { return int32_t(rex::Load32(base, addr::kGlAttribStack + attrib_stack::kDepth)); }
void SetDepth(uint8_t* base, int32_t depth) { rex::Store32(base, addr::kGlAttribStack + attrib_stack::kDepth, uint32_t(depth)); }

// (state, mask)
void GlPushAttribImpl(PPCContext& ctx, uint8_t* base) {
  const uint32_t state = Arg(ctx, 0), mask = Arg(ctx, 1);
  const int32_t depth = Depth(base);
  // A push on a full stack, or with a depth out of range, returns before anything is written: no
  // entry is taken and the changed-group mask keeps its marks.
  if (depth < 0 || depth >= int32_t(attrib_stack::kEntries)) return;
  const uint32_t entry = Entry(depth), copy = entry + attrib_stack::kEntryCopy;
  SetDepth(base, depth + 1);
  // Only a mask with all 32 bits set takes the block copy. A mask that merely names each known
  // group goes through the table, and the pop then treats it as a partial push.
  if (mask == kFullMask) {
    CopyBytes(base, copy, state, render_state::kCopiedBytes);
  } else {
    // Groups outside the mask are not written, so their part of the entry keeps whatever an
    // earlier push left there. The pop relies on the stored mask to stay away from those bytes.
    for (const GroupCopy& g : kGroupCopies) {
      if ((mask & g.bit) == 0) continue;
      if (g.bit == group::kEnable) {
        // The switches lie scattered among the fields of other groups, the light switches
        // kLightSize apart, so they are saved byte by byte instead of as a range.
        for (const Switch& s : kEnableSwitches) rex::Store8(base, copy + s.field, rex::Load8(base, state + s.field));
      }
      for (const Range& r : g.ranges) {
        if (r.bytes) CopyBytes(base, copy + r.offset, state + r.offset, r.bytes);
      }
    }
    // The pop loads the saved mask from the copy whatever groups were pushed, so the table path
    // stores it explicitly.
    rex::Store32(base, copy + render_state::kChangedGroups, rex::Load32(base, state + render_state::kChangedGroups));
  }
  rex::Store32(base, entry + attrib_stack::kEntryPushedMask, mask);
  // Cleared last, after the old mask has gone into the entry. From here on a set bit means that
  // the group was touched after this push.
  rex::Store32(base, state + render_state::kChangedGroups, 0);
}

// (state)
void GlPopAttribImpl(PPCContext& ctx, uint8_t* base) {
  const uint32_t state = Arg(ctx, 0);
  const int32_t depth = Depth(base);
  // With nothing pushed, or a depth beyond the array, the pop leaves the state alone.
  if (depth <= 0 || depth > int32_t(attrib_stack::kEntries)) return;
  SetDepth(base, depth - 1);
  // The top entry is at depth - 1: with a depth of 1 the pop reads entry 0. Lowering the depth
  // does not erase the entry, so its bytes still serve as the source below.
  const uint32_t entry = Entry(depth - 1), source = entry + attrib_stack::kEntryCopy;
  const uint32_t pushed = rex::Load32(base, entry + attrib_stack::kEntryPushedMask);
  // Read once before any worker runs, because the setters mark groups in this same word while they
  // replay.
  const uint32_t changed = rex::Load32(base, state + render_state::kChangedGroups);
  // A full pop skips the enable group: the groups that own the switches re-apply them.
  const uint32_t restore = pushed == kFullMask ? changed & ~group::kEnable : pushed & changed;
  // Calls a group worker through its guest address if its bit is due. For a push of depth and
  // colour followed by changes to depth and fog, only the depth worker runs.
  auto worker = [&](uint32_t bit, uint32_t address) {
    if (restore & bit) rex::CallGuest(ctx, base, address, {state, source});
  };
  worker(group::kEnable, addr::kGlRestoreEnableGroup);
  worker(group::kPoint, addr::kGlRestorePointGroup);
  // Line, stencil and transform need a single setter call each, so they are handled in place
  // without a worker of their own.
  if (restore & group::kLine) {
    CallWithFloats(ctx, base, addr::kGlLineWidthImpl, {state}, {F32(base, source + render_state::kLineWidth)});
  }
  worker(group::kPolygon, addr::kGlRestorePolygonGroup);
  worker(group::kLighting, addr::kGlRestoreLightingGroup);
  worker(group::kFog, addr::kGlRestoreFogGroup);
  worker(group::kDepth, addr::kGlRestoreDepthGroup);
  if (restore & group::kStencil) rex::CallGuest(ctx, base, addr::kGlClearStencilImpl, {state, rex::Load32(base, source + render_state::kClearStencil)});
  worker(group::kViewport, addr::kGlRestoreViewportGroup);
  if (restore & group::kTransform)
    rex::CallGuest(ctx, base, addr::kGlCapabilityImpl,
                   {state, 0x0BA1, rex::Load8(base, source + render_state::kNormalizeEnable)});
  worker(group::kColorBuffer, addr::kGlRestoreColorBufferGroup);
  worker(group::kScissor, addr::kGlRestoreScissorGroup);
  // Comes after the workers so that it overwrites the marks their setters have just made; done
  // earlier, the replay itself would count as a change.
  rex::Store32(base, state + render_state::kChangedGroups, rex::Load32(base, source + render_state::kChangedGroups));
}

// Public: the push makes no device call and takes no bracket; the pop reaches the device.
void GlPushAttrib(PPCContext& ctx, uint8_t* base) {
  // The caller passes only the mask; it moves to second place behind the address of the one render
  // state.
  rex::CallGuest(ctx, base, addr::kGlPushAttribImpl, {addr::kGlRenderState, Arg(ctx, 0)});
}
// Takes no arguments from the caller, so nothing has to be saved across the bracket's own calls.
void GlPopAttrib(PPCContext& ctx, uint8_t* base) {
  Bracketed(ctx, base, [&] { rex::CallGuest(ctx, base, addr::kGlPopAttribImpl, {addr::kGlRenderState}); });
}

}  // namespace

// The pop reaches the workers by these addresses and not by their C++ names, so each address used
// there needs its entry here.
REX_GUEST_FUNCTION(addr::kGlRestoreEnableGroup, GlRestoreEnableGroup)
REX_GUEST_FUNCTION(addr::kGlRestorePointGroup, GlRestorePointGroup)
REX_GUEST_FUNCTION(addr::kGlRestorePolygonGroup, GlRestorePolygonGroup)
REX_GUEST_FUNCTION(addr::kGlRestoreLightingGroup, GlRestoreLightingGroup)
REX_GUEST_FUNCTION(addr::kGlRestoreFogGroup, GlRestoreFogGroup)
REX_GUEST_FUNCTION(addr::kGlRestoreDepthGroup, GlRestoreDepthGroup)
REX_GUEST_FUNCTION(addr::kGlRestoreViewportGroup, GlRestoreViewportGroup)
REX_GUEST_FUNCTION(addr::kGlRestoreColorBufferGroup, GlRestoreColorBufferGroup)
REX_GUEST_FUNCTION(addr::kGlRestoreScissorGroup, GlRestoreScissorGroup)
REX_GUEST_FUNCTION(addr::kGlPushAttribImpl, GlPushAttribImpl)
REX_GUEST_FUNCTION(addr::kGlPopAttribImpl, GlPopAttribImpl)
REX_GUEST_FUNCTION(addr::kGlPushAttrib, GlPushAttrib)
REX_GUEST_FUNCTION(addr::kGlPopAttrib, GlPopAttrib)

}  // namespace game::graphics::state
