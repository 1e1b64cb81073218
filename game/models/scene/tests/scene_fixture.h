/*
 * Runs the guest scene code against faked surroundings and keeps what it does in a form that tests
 * can compare. SetUp installs the fakes and the few game data words the cases need, and then
 * NewScene constructs an object through the guest's own allocator and initialiser entries. The
 * helpers below it drive that object through guest calls, with integer arguments in the call list
 * and floats placed in the context beforehand. Calls the object makes to the graphics layer land
 * in `trace`, while buffer uploads land in the block at `mapping`, so a test acts first and then
 * reads either one. The read helpers look straight into guest memory and change nothing.
 */
#pragma once
// The scene tests: OperatorNew on a fake heap, the scene object built on a fake display, and every
// GL-style call the drawing makes recorded as text ("GlEnable(0xBE2)", floats with %g, matrices and
// parameter vectors by value). The quad buffer's mapping is a guest block with guard bytes after it.

#include <fmt/format.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/emu_hooks/addresses.h"
#include "game/graphics/addresses.h"
#include "game/graphics/text_layout.h"
#include "game/models/addresses.h"
#include "game/models/camera_layout.h"
#include "game/models/model_layout.h"
#include "game/models/scene_layout.h"
#include "game/resources/addresses.h"
#include "game/shared_store/addresses.h"
#include "game/text_draw/addresses.h"
#include "game/top_level/addresses.h"
#include "guest/containers.h"
#include "rex/guest_access.h"
#include "rex/testing/guest_test.h"

namespace game::models::testing {

class SceneTest : public rex::testing::GuestTest {
 protected:
  static constexpr uint32_t kMappingGuard = 256;

  void SetUp() override {
    GuestTest::SetUp();
    heap = &UseFakeHeap(top_level::addr::kOperatorNew, top_level::addr::kOperatorDelete, 32u << 20);
    // The display record has to exist before SetDisplay writes to it and before its address
    // becomes the return value of the fake below. Width sits at +4 and height at +8.
    mode_ = Alloc(32);
    SetDisplay(1280, 720, 0);
    FakeAt(gfx::kCoordSpacePrimary).Returns(mode_);
    FakeAt(resources::addr::kResourceHandleInit);
    FakeAt(resources::addr::kResourceRelease);
    busy = &FakeAt(resources::addr::kResourceIsBusy).Returns(0);
    release_ex = &FakeAt(resources::addr::kResourceReleaseEx);
    mode_flag = &FakeAt(emu_hooks::addr::kModeFlagA).Returns(0);
    FakeAt(shared_store::addr::kSceneObjectPassStoreWord).Does([this](PPCContext& c, uint8_t*) {
      trace.push_back(fmt::format("SceneStoreNotify({})", uint32_t(c.r3)));
    });
    // Stores the buffer name 7 at the address in r4 whatever count was asked for, so every
    // generated buffer shares that name. The call leaves no trace entry.
    FakeAt(gfx::kGlGenBuffers).Does([](PPCContext& c, uint8_t* b) { rex::Store32(b, uint32_t(c.r4), 7); });
    FakeAt(gfx::kGlBufferData).Does([this](PPCContext& c, uint8_t*) {
      // The size is remembered because the map call carries none: the next GlMapBuffer allocates
      // exactly this many bytes plus the guard.
      buffer_bytes = uint32_t(c.r4);
      trace.push_back(fmt::format("GlBufferData({})", uint32_t(c.r4)));
    });
    FakeAt(gfx::kGlMapBuffer).Does([this](PPCContext& c, uint8_t* b) {
      trace.push_back("GlMapBuffer");
      // A refused mapping returns null and leaves `mapping` and `mapping_size` as the previous
      // successful one set them.
      if (refuse_mapping) {
        c.r3 = 0;
        return;
      }
      mapping = Alloc(buffer_bytes + kMappingGuard);
      // The whole block starts as 0xEE, so bytes the drawing never wrote can be told from written
      // zeros, and GuardIntact can notice a write past the end.
      rex::FillGuest(b, mapping, 0xEE, buffer_bytes + kMappingGuard);
      mapping_size = buffer_bytes;
      c.r3 = mapping;
    });
    Record();
    // The face and cull state the layer reports before a frame.
    FakeAt(gfx::kGlGetIntegerv).Does([this](PPCContext& c, uint8_t* b) {
      // Only these two names are answered; for others the caller's word stays untouched. The
      // values come from fields, so a test can change the reported state before it draws.
      const uint32_t pname = uint32_t(c.r3);
      if (pname == 0x0B46) rex::Store32(b, uint32_t(c.r4), front_face);
      if (pname == 0x0B45) rex::Store32(b, uint32_t(c.r4), cull_mode);
    });
    FakeAt(gfx::kGlGetBooleanv).Does([this](PPCContext& c, uint8_t* b) {
      if (uint32_t(c.r3) == 0x0B44) rex::Store8(b, uint32_t(c.r4), cull_enabled);
    });
    // The game data the cases rely on; the rest stays zero as it comes.
    rex::StoreF32(base(), addr::kHalvingConstant, 0.5f);
    rex::StoreF32(base(), addr::kDoublingConstant, 2.0f);
    rex::Store32(base(), addr::kDefaultMatrixPointer, addr::kDefaultMatrixCell);
    template_ = Alloc(64);
    rex::FillGuest(base(), template_, 0, 64);
    rex::Store32(base(), addr::kProjectionTemplatePointer, template_);
    packed_ = Alloc(16);
    // Four different bytes, so a swapped or misplaced colour byte shows in a comparison.
    rex::Store32(base(), packed_, 0x11223344);
    rex::Store32(base(), addr::PackedColorPointer(1), packed_);
  }

  // Rewrites the shared display record. The constructor copies size and flag into the scene, so
  // call this before NewScene for the object to start with them.
  void SetDisplay(int32_t w, int32_t h, uint8_t flag) {
    rex::Store32(base(), mode_ + 4, uint32_t(w));
    rex::Store32(base(), mode_ + 8, uint32_t(h));
    rex::Store8(base(), mode_ + graphics::coord_space_record::kFlag, flag);
  }
  void SetFit(bool fill, bool bars) {
    rex::Store32(base(), addr::kDisplayFitSettings + display_fit::kFillFlag, fill);
    rex::Store32(base(), addr::kDisplayFitSettings + display_fit::kBarsFlag, bars);
  }

  // A constructed scene object on the fake heap.
  uint32_t NewScene() {
    // Allocation and construction are separate guest calls, as the initialiser works on memory it
    // is handed. The trace is cleared afterwards so that tests see just their own calls, but
    // `buffer_bytes` keeps the size the constructor asked for.
    Call(top_level::addr::kOperatorNew, {scene::kSize});
    const uint32_t s = uint32_t(Result());
    Call(addr::kSceneObjectInit, {s});
    trace.clear();
    return s;
  }

  // The recorder: each GL-style call the drawing makes, as text.
  enum class Args { kInts, kFloats, kMatrix, kVector4, kIntsThenFloats };
  // Describes how to read one call's arguments: `ints` integer registers from r3 on, then `floats`
  // float registers from f1 on, or a pointer in the register after the last integer.
  struct Point {
    uint32_t address;
    const char* name;
    unsigned ints = 0;
    Args kind = Args::kInts;
    unsigned floats = 0;
  };
  // Small values print in decimal and the rest in hex, so 42 gives "42" and 0x84C1 gives "0x84C1".
  // Expected strings in tests must follow the same split at 0x100.
  static std::string Num(uint32_t v) { return v < 0x100 ? std::to_string(v) : fmt::format("0x{:X}", v); }
  static std::string FloatText(float v) { return fmt::format("{:g}", v); }
  void Record() {
    static const Point kPoints[] = {
        {gfx::kGlMatrixMode, "GlMatrixMode", 1},
        {gfx::kGlLoadIdentity, "GlLoadIdentity", 0},
        {gfx::kGlLoadMatrixf, "GlLoadMatrixf", 0, Args::kMatrix},
        {gfx::kGlEnable, "GlEnable", 1},
        {gfx::kGlDisable, "GlDisable", 1},
        {gfx::kGlDepthMask, "GlDepthMask", 1},
        {gfx::kGlDepthFunc, "GlDepthFunc", 1},
        {gfx::kGlShadeModel, "GlShadeModel", 1},
        {gfx::kGlFrontFace, "GlFrontFace", 1},
        {gfx::kGlCullFace, "GlCullFace", 1},
        {gfx::kGlBindBuffer, "GlBindBuffer", 2},
        {gfx::kGlUnmapBuffer, "GlUnmapBuffer", 1},
        {gfx::kGlEnableClientState, "GlEnableClientState", 1},
        {gfx::kGlDisableClientState, "GlDisableClientState", 1},
        {gfx::kGlVertexPointer, "GlVertexPointer", 4},
        {gfx::kGlColorPointer, "GlColorPointer", 4},
        {gfx::kGlTexCoordPointer, "GlTexCoordPointer", 4},
        {gfx::kGlEnableVertexAttribArray, "GlEnableVertexAttribArray", 1},
        {gfx::kGlVertexAttribPointer, "GlVertexAttribPointer", 6},
        {gfx::kGlClientActiveTexture, "GlClientActiveTexture", 1},
        {gfx::kGlActiveTexture, "GlActiveTexture", 1},
        {gfx::kGlBindTexture, "GlBindTexture", 2},
        {gfx::kGlTexParameteri, "GlTexParameteri", 3},
        {gfx::kGlTexEnvf, "GlTexEnvf", 2, Args::kIntsThenFloats, 1},
        {gfx::kGlSelectShaderBank, "GlSelectShaderBank", 1},
        {gfx::kGlApplyShaderState, "GlApplyShaderState", 0},
        {gfx::kGlDrawArrays, "GlDrawArrays", 3},
        {gfx::kGlProgramEnvParameter4fv, "GlProgramEnvParameter4fv", 2, Args::kVector4},
        {gfx::kGlViewport, "GlViewport", 4},
        {gfx::kGlPolygonOffset, "GlPolygonOffset", 0, Args::kFloats, 2},
        {gfx::kGlMaterialfv, "GlMaterialfv", 2, Args::kVector4},
        {gfx::kGlMaterialf, "GlMaterialf", 2, Args::kIntsThenFloats, 1},
        {text_draw::addr::kShaderProgramsUse, "ProgramSelect", 1},
        {text_draw::addr::kShaderParamsReset, "ProgramStateClear", 0},
        {text_draw::addr::kShaderProgramsDisable, "ShaderProgramsDisable", 0},
        {shared_store::addr::kGlDisableAllLights, "GlDisableAllLights", 0},
        {shared_store::addr::kLightSetApplyIndex, "LightingSetApply", 1},
    };
    for (const Point& p : kPoints) {
      // The table entry is captured by value, so each fake carries its own description. With three
      // integers, r3 to r5 become text such as "GlTexParameteri(0x9004,0x2802,0x812F)".
      FakeAt(p.address).Does([this, p](PPCContext& c, uint8_t* b) {
        std::string entry = p.name;
        std::vector<std::string> parts;
        for (unsigned k = 0; k < p.ints; ++k) parts.push_back(Num(uint32_t(c.gpr(3 + k))));
        // Just f1 and f2 are picked up, so a table row may ask for two floats at most.
        const double fregs[2] = {c.f1, c.f2};
        if (p.kind == Args::kFloats || p.kind == Args::kIntsThenFloats) {
          for (unsigned k = 0; k < p.floats; ++k) parts.push_back(FloatText(float(fregs[k])));
        }
        // GlMaterialfv has two integers, so its vector address is in r5; GlLoadMatrixf has none
        // and uses r3. The value is used for the matrix and vector kinds alone.
        const uint32_t pointer = uint32_t(c.gpr(3 + p.ints));
        if (p.kind == Args::kMatrix || p.kind == Args::kVector4) {
          std::string values = "{";
          // Values are read at the time of the call, so the text stays right if the guest reuses
          // the memory later.
          for (unsigned k = 0; k < (p.kind == Args::kMatrix ? 16u : 4u); ++k) {
            values += (k ? " " : "") + FloatText(rex::LoadF32(b, pointer + 4 * k));
          }
          parts.push_back(values + "}");
        }
        // A call without arguments is recorded as its bare name: "GlLoadIdentity", with no empty
        // parentheses.
        if (!parts.empty() || p.ints || p.kind != Args::kInts) {
          entry += "(";
          for (size_t k = 0; k < parts.size(); ++k) entry += (k ? "," : "") + parts[k];
          entry += ")";
        }
        trace.push_back(entry);
        // The unmap call reports success, since its result tells the caller whether the buffer
        // contents survived.
        if (p.address == gfx::kGlUnmapBuffer) c.r3 = 1;
      });
    }
  }
  // The recorded calls whose text starts with one of the prefixes.
  std::vector<std::string> Only(std::initializer_list<std::string_view> prefixes) const {
    std::vector<std::string> out;
    for (const std::string& t : trace) {
      for (std::string_view p : prefixes) {
        // The match is anchored at the start and by prefix, so "GlEnable" also selects
        // "GlEnableClientState". Write "GlEnable(" to get the plain call.
        if (t.rfind(p, 0) == 0) {
          out.push_back(t);
          // One matching prefix is enough; without the break an entry matching two prefixes would
          // appear twice.
          break;
        }
      }
    }
    return out;
  }

  // Frame filling through the scene object's own slots.
  void SetView(uint32_t s, float ax = 0, float ay = 0, float bx = 0, float by = 0) {
    // The four floats fill the start of the record and the rest is zero, principal points included
    // unless they lie in those first 16 bytes.
    const uint32_t p = Alloc(view_params::kSize);
    rex::FillGuest(base(), p, 0, view_params::kSize);
    const float v[4] = {ax, ay, bx, by};
    for (uint32_t k = 0; k < 4; ++k) rex::StoreF32(base(), p + 4 * k, v[k]);
    Call(addr::kSceneSetView, {s, p});
  }
  // The key is passed beside the request record as the third argument, not stored in it.
  void AddQuad(uint32_t s, uint32_t flag_word, uint16_t g, uint16_t first_vertex, uint32_t texture, uint32_t key) {
    const uint32_t r = Alloc(quad_request::kSize);
    rex::Store32(base(), r + quad_request::kFlagWord, flag_word);
    rex::Store16(base(), r + quad_request::kFlagHalf, g);
    rex::Store16(base(), r + quad_request::kFirstVertex, first_vertex);
    rex::Store32(base(), r + quad_request::kTexture, texture);
    Call(addr::kSceneAddQuad, {s, r, key});
  }
  void SetFocal(uint32_t s, float fx, float fy) {
    // Float arguments travel in f1 and f2, so they must be set right before the call that consumes
    // them.
    ctx.f1 = fx;
    ctx.f2 = fy;
    Call(addr::kSceneSetFocalLengths, {s});
  }
  // n vertices whose x is the vertex index (so the uploaded order shows).
  uint32_t Vertices(uint32_t s, uint32_t n) {
    const uint32_t v = Alloc(n * quad_vertex::kSize);
    rex::FillGuest(base(), v, 0, n * quad_vertex::kSize);
    for (uint32_t k = 0; k < n; ++k) rex::StoreF32(base(), v + k * quad_vertex::kSize, float(k));
    Call(addr::kSceneSetVertexSource, {s, v, n});
    return v;
  }
  // The x of each uploaded vertex, four per quad, as the first vertex of each quad.
  std::vector<int> UploadedQuads(uint32_t quads) {
    std::vector<int> out;
    // Reads the x of vertex 4 * q. With a source from Vertices, a quad taken from source vertices
    // 8 to 11 shows up as 8. Needs a successful mapping first.
    for (uint32_t q = 0; q < quads; ++q) out.push_back(int(rex::LoadF32(base(), mapping + 4 * q * quad_vertex::kSize)));
    return out;
  }
  bool GuardIntact() {
    // Starts at the requested size, not at the end of the allocation, so an overrun of a single
    // byte is found.
    for (uint32_t k = 0; k < kMappingGuard; ++k) {
      if (rex::Load8(base(), mapping + mapping_size + k) != 0xEE) return false;
    }
    return true;
  }

  // A guest vector keeps its first address at +0 and its end address at +4, so the element count
  // is the byte distance divided by the element size.
  uint32_t Items(uint32_t s) { return (Word(s + scene::kFrame + scene_frame::kItems + 4) - Word(s + scene::kFrame + scene_frame::kItems)) / quad_item::kSize; }
  std::vector<uint32_t> LayerEntries(uint32_t s, uint32_t k) {
    std::vector<uint32_t> out;
    const uint32_t v = s + scene::kFrame + scene_frame::Layer(k);
    for (uint32_t a = Word(v); a < Word(v + 4); a += 4) out.push_back(Word(a));
    return out;
  }
  uint32_t Word(uint32_t at) { return rex::Load32(base(), at); }
  float F(uint32_t at) { return rex::LoadF32(base(), at); }

  rex::testing::FakeHeap* heap = nullptr;
  rex::testing::Fake* busy = nullptr;
  rex::testing::Fake* release_ex = nullptr;
  rex::testing::Fake* mode_flag = nullptr;
  std::vector<std::string> trace;
  uint32_t buffer_bytes = 0, mapping = 0, mapping_size = 0;
  bool refuse_mapping = false;
  // What the faked state queries report until a test assigns something else.
  uint32_t front_face = 0x0900, cull_mode = 0x0404;
  uint8_t cull_enabled = 1;

 private:
  uint32_t mode_ = 0, template_ = 0, packed_ = 0;
};

}  // namespace game::models::testing
