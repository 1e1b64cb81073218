/*
 * Runs the drawing code against fakes and keeps what it asked for, so a test can compare text
 * lines and vertex bytes. SetUp puts the fakes in place. From then on each recorded call adds a
 * line to the log, a vertex pointer call also updates the remembered pointer and stride, and a
 * GlDrawArrays copies the vertices found there. The lookup and layout fakes read the fixture's
 * maps when they are called, so a test may fill those after SetUp.
 */
#pragma once
// The drawing's fixture: a recorder of the GL-style calls (and, where a test asks, of the draw-state
// wrappers) as readable lines, fake screen layouts, fake asset-set lookups and a fake game heap.

#include <bit>
#include <cmath>
#include <cstring>
#include <utility>
#include <cstdint>
#include <map>
#include <set>
#include <algorithm>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "game/graphics/addresses.h"
#include "game/text_draw/addresses.h"
#include "game/text_draw/draw_layout.h"
#include "game/top_level/addresses.h"
#include "rex/guest_access.h"
#include "rex/testing/guest_test.h"

namespace game::text_draw::testing {

struct Recorded {
  uint32_t address;
  const char* name;
  // Counted from r3 upward. Pointers are left off: GlVertexPointer shows size, type and stride but
  // not its fourth argument, and GlLoadMatrixf shows "()", so expected lines don't depend on guest
  // addresses.
  int args;  // integer arguments shown; -1: four floats f1-f4
};

// Every GL-style call the drawing makes, with the integer arguments worth showing.
inline const std::vector<Recorded>& GlCalls() {
  static const std::vector<Recorded> calls = {
      {gfx::kGlEnable, "GlEnable", 1}, {gfx::kGlDisable, "GlDisable", 1},
      {gfx::kGlBlendFuncSeparate, "GlBlendFuncSeparate", 4}, {gfx::kGlActiveTexture, "GlActiveTexture", 1},
      {gfx::kGlBindTexture, "GlBindTexture", 2}, {gfx::kGlTexEnvi, "GlTexEnvi", 3},
      {gfx::kGlEnableClientState, "GlEnableClientState", 1}, {gfx::kGlDisableClientState, "GlDisableClientState", 1},
      {gfx::kGlClientActiveTexture, "GlClientActiveTexture", 1}, {gfx::kGlVertexPointer, "GlVertexPointer", 3},
      {gfx::kGlColorPointer, "GlColorPointer", 3}, {gfx::kGlTexCoordPointer, "GlTexCoordPointer", 3},
      {gfx::kGlTexParameteri, "GlTexParameteri", 3}, {gfx::kGlTexParameterv, "GlTexParameterv", 2},
      {gfx::kGlApplyShaderState, "GlApplyShaderState", 0}, {gfx::kGlDrawArrays, "GlDrawArrays", 3},
      {gfx::kGlMatrixMode, "GlMatrixMode", 1}, {gfx::kGlLoadIdentity, "GlLoadIdentity", 0},
      {gfx::kGlLoadMatrixf, "GlLoadMatrixf", 0}, {gfx::kGlClearColor, "GlClearColor", -1},
      {gfx::kGlClear, "GlClear", 1}, {gfx::kGlBindFramebuffer, "GlBindFramebuffer", 2},
      {gfx::kGlGenFramebuffers, "GlGenFramebuffers", 1}, {gfx::kGlDeleteFramebuffers, "GlDeleteFramebuffers", 1},
      {gfx::kGlFramebufferTexture2D, "GlFramebufferTexture2D", 5},
      {gfx::kGlFramebufferOptions, "GlFramebufferOptions", 4}, {gfx::kGlBindProgram, "GlBindProgram", 2},
      {gfx::kGlProgramBinary, "GlProgramBinary", 2}, {gfx::kGlGenPrograms, "GlGenPrograms", 1},
      {gfx::kTexCacheRelease, "TexCacheRelease", 1},
  };
  return calls;
}

// The draw-state wrappers, for tests of the commands above the cache.
inline const std::vector<Recorded>& StateCalls() {
  // SetUp does not record these; a test passes the list to Record itself. The fakes then stand in
  // for the wrappers, so the GL calls the wrappers would make stay out of the log.
  static const std::vector<Recorded> calls = {
      {addr::kDrawStateSetBlend, "Blend", 1}, {addr::kDrawStateSetBlendMode, "BlendMode", 1},
      {addr::kDrawStateSetTextureUnit, "Unit", 1}, {addr::kDrawStateSetTextureEnabled, "TexEnabled", 2},
      {addr::kDrawStateBindTexture, "Bind", 2}, {addr::kDrawStateSetTexEnvMode, "TexEnv", 1},
      {addr::kDrawStateSetVertexArray, "VertexArray", 1}, {addr::kDrawStateVertexPointer, "VertexPointer", 1},
      {addr::kDrawStateSetClientUnit, "ClientUnit", 1}, {addr::kDrawStateSetTexCoordArray, "TexCoordArray", 1},
      {addr::kDrawStateTexCoordPointer, "TexCoordPointer", 1}, {addr::kDrawStateSetColorArray, "ColorArray", 1},
      {addr::kDrawStateColorPointer, "ColorPointer", 1}, {addr::kDrawStateSetWrap, "Wrap", 2},
      {addr::kDrawStateSetFilter, "Filter", 2},
  };
  return calls;
}

class DrawTest : public rex::testing::GuestTest {
 protected:
  static constexpr uint32_t kScreenW = 640, kScreenH = 480;

  void SetUp() override {
    GuestTest::SetUp();
    // Must come before UseFakeHeap, which takes over these two addresses; UseDefaultHeap needs the
    // functions that were there first.
    for (uint32_t a : {top_level::addr::kOperatorNew, top_level::addr::kOperatorDelete}) {
      default_operators_[a] = dispatcher().Lookup(a);
    }
    heap_ = &UseFakeHeap(top_level::addr::kOperatorNew, top_level::addr::kOperatorDelete);
    layout_record_ = Alloc(32);
    second_record_ = Alloc(32);
    SetScreen(0, kScreenW, kScreenH);
    // Half the primary screen's size in each direction, so a test can tell which of the two
    // records a value was read from.
    LayWords(second_record_, {0, 320, 240});
    FakeAt(gfx::kCoordSpacePrimary).Returns(layout_record_);
    FakeAt(gfx::kCoordSpaceSecondary).Returns(second_record_);
    // Stores one ratio for both x and y. From layout 0 to layout 1 with the default widths it is
    // 1100 / 1000 = 1.1.
    FakeAt(gfx::kCoordSpaceScale).Does([this](PPCContext& c, uint8_t* b) {
      const float s = Ratio(uint32_t(c.r4), uint32_t(c.r5));
      rex::StoreF32(b, uint32_t(c.r3), s);
      rex::StoreF32(b, uint32_t(c.r3) + 4, s);
    });
    FakeAt(gfx::kCoordSpaceMapPoint).Does([this](PPCContext& c, uint8_t* b) {
      const uint32_t a = uint32_t(c.r4), in = uint32_t(c.r5), bl = uint32_t(c.r6), out = uint32_t(c.r3);
      // Both coordinates are read before either is stored, so the output may be the same address
      // as the input.
      float p[2] = {rex::LoadF32(b, in), rex::LoadF32(b, in + 4)};
      // Maps centre to centre, using the layout width on both axes: from layout 0 (1000) to layout
      // 1 (1100), 600 becomes 550 + (600 - 500) * 1.1 = 660. An index of 16 or more on either side
      // leaves the point as it was.
      if (a < 16 && bl < 16) {
        const float s = Ratio(a, bl);
        for (int i = 0; i < 2; ++i) p[i] = 0.5f * Width(a) + (p[i] - 0.5f * Width(bl)) * s;
      }
      rex::StoreF32(b, out, p[0]);
      rex::StoreF32(b, out + 4, p[1]);
    });
    // A key missing from the map gives 0, which is how a test presents an asset that has no
    // texture; the sprite lookup below works the same way.
    FakeAt(addr::kAssetSetGetTexture).Does([this](PPCContext& c, uint8_t*) {
      const auto it = textures_.find(uint32_t(c.r3));
      c.r3 = it == textures_.end() ? 0 : it->second;
    });
    FakeAt(addr::kAssetSetGetSprite).Does([this](PPCContext& c, uint8_t*) {
      const auto it = sprites_.find(uint32_t(c.r3));
      c.r3 = it == sprites_.end() ? 0 : it->second;
    });
    FakeAt(top_level::addr::kHeapDeferFrees);
    FakeAt(top_level::addr::kHeapFlushFrees);
    Record(GlCalls());
  }

  // Current layout index and screen size.
  void SetScreen(uint32_t layout, uint32_t w, uint32_t h) { LayWords(layout_record_, {layout, w, h}); }
  // Layout widths of the fake layout table (1000 + 100 x index unless set).
  float Width(uint32_t layout) const {
    const auto it = widths_.find(layout);
    return it != widths_.end() ? it->second : 1000.0f + 100.0f * float(layout);
  }
  // Any index from 16 up means no scaling, whatever the other one is.
  float Ratio(uint32_t a, uint32_t b) const { return a < 16 && b < 16 ? Width(a) / Width(b) : 1.0f; }

  // Records the calls as lines "Name(args)" in call order.
  void Record(const std::vector<Recorded>& calls) {
    for (const Recorded& r : calls) {
      // The entry is captured by value, since the fake outlives this loop and possibly the list
      // passed in.
      FakeAt(r.address).Does([this, r](PPCContext& c, uint8_t*) {
        std::string line = std::string(r.name) + "(";
        if (r.args < 0) {
          line += fmt::format("{},{},{},{}", c.f1, c.f2, c.f3, c.f4);
        } else {
          // Uppercase hex without a prefix, cut to 32 bits: texture target 0x9000 and name 0 read
          // "GlBindTexture(9000,0)".
          for (int i = 0; i < r.args; ++i) line += fmt::format("{}{:X}", i ? "," : "", uint32_t(c.gpr(3 + i)));
        }
        log_.push_back(line + ")");
        // The two entry points order their arguments differently: the GL call has the stride in r5
        // and the pointer in r6, the wrapper the stride in r3 and the pointer in r4. Handling both
        // keeps Snapshot working whichever list is recorded.
        if (r.address == gfx::kGlVertexPointer) SetVertexPointer(uint32_t(c.r6), uint32_t(c.r5));
        if (r.address == addr::kDrawStateVertexPointer) SetVertexPointer(uint32_t(c.r4), uint32_t(c.r3));
        // Copied at the moment of the draw, because the guest may reuse the vertex memory before
        // the test looks at it.
        if (r.address == gfx::kGlDrawArrays) draws_.push_back(Snapshot(uint32_t(c.r5)));
      });
    }
  }

  // What the vertex array held at a draw (the last vertex pointer set, stride bytes per vertex).
  struct Draw {
    uint32_t count = 0, stride = 0;
    std::vector<uint8_t> bytes;
    // Guest words are big-endian, hence the byte swap. With a stride of 24, vertex 2 at offset 4
    // is read from byte 52. The caller keeps the vertex below count and the four bytes inside the
    // copy.
    float Float(uint32_t vertex, uint32_t offset) const {
      uint32_t v;
      std::memcpy(&v, bytes.data() + stride * vertex + offset, 4);
      return std::bit_cast<float>(__builtin_bswap32(v));
    }
    uint32_t Word(uint32_t vertex, uint32_t offset) const {
      uint32_t v;
      std::memcpy(&v, bytes.data() + stride * vertex + offset, 4);
      return __builtin_bswap32(v);
    }
  };
  void SetVertexPointer(uint32_t pointer, uint32_t stride) {
    last_vertex_pointer_ = pointer;
    last_stride_ = stride;
  }
  Draw Snapshot(uint32_t count) {
    Draw d;
    d.count = count;
    d.stride = last_stride_;
    // With no pointer set yet, the draw keeps its count but has no bytes, so Float and Word must
    // not be called on it.
    if (last_vertex_pointer_ != 0) {
      const uint8_t* p = base() + last_vertex_pointer_;
      d.bytes.assign(p, p + size_t(count) * last_stride_);
    }
    return d;
  }

  // Empties the log, so the next check sees just the calls made after this one; the draws are not
  // cleared.
  std::vector<std::string> TakeLog() { return std::exchange(log_, {}); }
  // Puts back the default heap's stand-ins at the operators in place of the fake heap, for the paths
  // that ask that heap directly while it serves them.
  void UseDefaultHeap() {
    for (const auto& [address, function] : default_operators_) dispatcher().SetFunction(address, function);
  }

  // A texture record of the cache: name, width, height, target.
  uint32_t Texture(uint32_t name, uint32_t w, uint32_t h, uint32_t target = 0x9000) {
    // The name is at byte 0, width and height at 12 and 16, the target at 28. The lookup fake
    // returns the record once its address is put in the texture map.
    const uint32_t r = Alloc(36);
    LayWords(r, {name});
    LayWords(r + 12, {w, h});
    LayWords(r + 28, {target});
    return r;
  }

  void LayF(uint32_t a, std::initializer_list<float> values) {
    for (float v : values) {
      rex::StoreF32(base(), a, v);
      a += 4;
    }
  }
  float F(uint32_t a) const { return rex::LoadF32(base(), a); }

  // Tracks what the code under test allocates through the operators. Blocks from the fixture's own
  // Alloc are not among its live blocks, so a test can expect that list to be empty.
  rex::testing::FakeHeap* heap_ = nullptr;
  uint32_t layout_record_ = 0, second_record_ = 0;
  std::map<uint32_t, float> widths_;
  std::map<uint32_t, uint32_t> textures_, sprites_;
  std::vector<std::string> log_;
  std::vector<Draw> draws_;
  std::map<uint32_t, rex::runtime::GuestFunction> default_operators_;
  uint32_t last_vertex_pointer_ = 0, last_stride_ = 0;
};

}  // namespace game::text_draw::testing
