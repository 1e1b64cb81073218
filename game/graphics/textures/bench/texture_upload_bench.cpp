// Texture uploads through GlTexImage2D in source bytes per second, beside memcpy of the same bytes
// between two guest buffers in the same run: a tiled 8888 image, an RGB image expanded to four bytes
// (and tiled), and floats converted to 16-bit floats. Before timing, each upload's level must hold
// the source (untiled through the layout function, expanded, or converted), so both sides moved the
// same texels; the counters give each side's bytes per second and the upload's share of memcpy's.
#include <benchmark/benchmark.h>

#include <bit>
#include <cstring>
#include <vector>

#include "../src/textures_internal.h"
#include "game/graphics/addresses.h"
#include "game/graphics/testing/layer_bench.h"
#include "game/graphics/texture_layout.h"
#include "game/top_level/heap_addresses.h"
#include "guest/d3d9.h"
#include "rex/dispatcher.h"
#include "rex/gpu_tiling.h"
#include "rex/guest_access.h"

namespace {

constexpr uint32_t kSize = 512;  // the image is kSize x kSize
constexpr uint32_t kGlRgba = 0x1908, kGlRgb = 0x1907, kGlLuminanceAlpha = 0x190A, kGlUnsignedByte = 0x1401,
                   kGlFloat = 0x1406;
constexpr uint32_t kGlRgba8 = 0x8058, kGlRgb8 = 0x8051, kGlLuminanceAlpha16f = 0x881F;

struct Bench : game::graphics::testing::LayerBench {
  uint32_t source = 0, copy = 0, names = 0;

  Bench() : LayerBench(0x1000000) {
    source = Commit(kSize * kSize * 8);
    copy = Commit(kSize * kSize * 8);
    names = Commit(0x1000);
    // Expansion buffers come from the arena too.
    UseArenaAt(game::top_level::addr::kOperatorNew, game::top_level::addr::kOperatorDelete);
    StartLayer();
  }
  uint32_t Record(uint32_t name) { return game::gfx::kGlTextureManager + game::graphics::texture_manager::Record(name - 1); }
};

Bench& Shared() {
  static Bench bench;
  return bench;
}

struct Kind {
  const char* label;
  uint32_t internal, format, type, source_bytes_per_pixel;
};
constexpr Kind kKinds[] = {{"tiled 8888", kGlRgba8, kGlRgba, kGlUnsignedByte, 4},
                           {"expanded 3-byte", kGlRgb8, kGlRgb, kGlUnsignedByte, 3},
                           {"float to half", kGlLuminanceAlpha16f, kGlLuminanceAlpha, kGlFloat, 8}};

void Upload(Bench& b, const Kind& k) {
  rex::CallGuestWithStack(b.ctx, b.base(), game::gfx::kGlTexImage2D,
                          {0x9000, 0, k.internal, kSize, kSize, 0, k.format, k.type, b.source});
}

// Whether the level holds the source texel for texel.
bool LevelHoldsSource(Bench& b, const Kind& k, uint32_t record) {
  const uint8_t* level = rex::HostPtr(b.base(), rex::Load32(b.base(), record + game::graphics::texture_record::MappedData(0, 0)));
  const uint32_t pitch = rex::Load32(b.base(), record + game::graphics::texture_record::MappedPitch(0, 0));
  const uint8_t* src = rex::HostPtr(b.base(), b.source);
  for (uint32_t y = 0; y < kSize; ++y) {
    for (uint32_t x = 0; x < kSize; ++x) {
      const uint8_t* s = src + (size_t(y) * kSize + x) * k.source_bytes_per_pixel;
      if (k.internal == kGlLuminanceAlpha16f) {
        const uint8_t* t = level + size_t(y) * pitch + 4 * x;
        for (uint32_t c = 0; c < 2; ++c) {
          if (rex::LoadBE16(t + 2 * c) != game::graphics::textures::FloatToHalf(rex::LoadBE32(s + 4 * c))) return false;
        }
        continue;
      }
      const uint8_t* t = level + rex::TiledOffset2D(x, y, kSize, 2);
      if (std::memcmp(t, s, k.source_bytes_per_pixel) != 0) return false;
      if (k.internal == kGlRgb8 && t[3] != 0xFF) return false;
    }
  }
  return true;
}

using game::graphics::testing::Seconds;

void BM_TextureUpload(benchmark::State& state) {
  Bench& b = Shared();
  const Kind& k = kKinds[state.range(0)];
  state.SetLabel(k.label);
  const uint32_t bytes = kSize * kSize * k.source_bytes_per_pixel;
  uint8_t* src = rex::HostPtr(b.base(), b.source);
  for (uint32_t i = 0; i < bytes; i += 4) {
    const float v = float(i % 70001) * 0.37f - 9000.0f;
    if (k.type == kGlFloat) {
      rex::StoreBE32(src + i, std::bit_cast<uint32_t>(v));
    } else {
      rex::StoreBE32(src + i, i * 2654435761u);
    }
  }
  rex::CallGuest(b.ctx, b.base(), game::gfx::kGlGenTextures, {1, b.names});
  const uint32_t name = rex::Load32(b.base(), b.names);
  rex::CallGuest(b.ctx, b.base(), game::gfx::kGlBindTexture, {0x9000, name});
  Upload(b, k);
  if (!LevelHoldsSource(b, k, b.Record(name))) {
    state.SkipWithError("the uploaded level does not hold the source");
    return;
  }
  uint8_t* dst = rex::HostPtr(b.base(), b.copy);
  double upload_s = 0, copy_s = 0;
  for (auto _ : state) {
    upload_s += Seconds([&] { Upload(b, k); });
    copy_s += Seconds([&] {
      std::memcpy(dst, src, bytes);
      benchmark::ClobberMemory();
    });
  }
  const double total = double(state.iterations()) * bytes;
  state.SetBytesProcessed(int64_t(total));
  state.counters["upload_bytes_per_s"] = total / upload_s;
  state.counters["memcpy_bytes_per_s"] = total / copy_s;
  state.counters["upload_share_of_memcpy"] = copy_s / upload_s;
  rex::CallGuest(b.ctx, b.base(), game::gfx::kGlDeleteTextures, {1, b.names});
}
BENCHMARK(BM_TextureUpload)->Arg(0)->Arg(1)->Arg(2);

}  // namespace

BENCHMARK_MAIN();
