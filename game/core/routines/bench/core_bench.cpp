// Formatted output and number parsing per second beside glibc's snprintf, strtod and strtol in the
// same run, on the same inputs (both sides are checked to give the same output first, but for the
// game's documented differences), and matrix multiplies and point transforms per second.
#include <benchmark/benchmark.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "corvane_bench/ratios.h"
#include "game/core/addresses.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "rex/runtime.h"

namespace {
struct Guest {
  rex::Runtime runtime;
  PPCContext ctx;
  uint32_t arena = 0;
  uint32_t next = 0;
  Guest() {
    if (!runtime.Setup(rex::PPCImageInfo{})) std::abort();
    rex::memory::BaseHeap* heap = runtime.memory()->LookupHeap(0x40000000u);
    if (!heap->Alloc(16 << 20, 0x10000, rex::memory::kAllocationReserve | rex::memory::kAllocationCommit,
                     rex::memory::kProtectRead | rex::memory::kProtectWrite, false, &arena)) {
      std::abort();
    }
    next = arena + (1 << 20);
    ctx.r1 = arena + (1 << 20) - 0x100;  // the guest stack below the data
  }
  uint8_t* base() { return runtime.base(); }
  uint32_t Bytes(uint32_t n) {
    const uint32_t a = next;
    next += (n + 15) & ~15u;
    return a;
  }
  uint32_t Text(const std::string& s) {
    const uint32_t a = Bytes(uint32_t(s.size()) + 1);
    rex::StoreString(base(), a, s);
    return a;
  }
  void Call(uint32_t address, std::initializer_list<uint64_t> args) { rex::CallGuest(ctx, base(), address, args); }
};

Guest& G() {
  static Guest* g = new Guest();
  return *g;
}

// A mix of conversions as the game's text output uses them, one value each.
struct FormatCase {
  const char* format;
  double d;
  int i;
  // The game's text where it prints differently from C by design (nullptr: as glibc prints).
  const char* documented;
};
const FormatCase kFormatMix[] = {
    {"Score %d", 0, 123456, nullptr},
    {"%08X", 0, 0xBEEF, nullptr},
    {"%.2f", 3.14159, 0, nullptr},
    {"%6.1f%%", 87.25, 0, "  87.3%"},  // a tie: the game rounds half up on the next digit, glibc to even
    {"%e", 6.02214076e23, 0, nullptr},
    {"%g", 0.000123, 0, nullptr},
    {"%-10d|", 0, -42, nullptr},
    {"%f", 1234.5678, 0, nullptr},
};

// The kind of argument each value conversion of a format takes, in order: 'i' an integer, 'f' a
// double, 'p' a pointer. The arguments follow from the conversions, not from the letters around them.
std::string ArgumentKinds(std::string_view format) {
  std::string kinds;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') continue;
    size_t j = i + 1;
    while (j < format.size() && std::strchr("-+ #0", format[j])) ++j;
    while (j < format.size() && ((format[j] >= '0' && format[j] <= '9') || format[j] == '.' || format[j] == '*')) ++j;
    while (j < format.size() && std::strchr("hlLjzt", format[j])) ++j;
    if (j >= format.size()) break;
    const char c = format[j];
    if (std::strchr("diouxXc", c)) kinds += 'i';
    else if (std::strchr("fFeEgGaA", c)) kinds += 'f';
    else if (std::strchr("spn", c)) kinds += 'p';
    i = j;
  }
  return kinds;
}

bool IsFloatCase(const FormatCase& c) {
  const std::string kinds = ArgumentKinds(c.format);
  if (kinds != "i" && kinds != "f") {
    std::fprintf(stderr, "format mix: \"%s\" must take exactly one integer or double\n", c.format);
    std::abort();
  }
  return kinds == "f";
}

int Glibc(char* buf, size_t size, const FormatCase& c) {
  return IsFloatCase(c) ? std::snprintf(buf, size, c.format, c.d) : std::snprintf(buf, size, c.format, c.i);
}

struct PreparedFormat {
  uint32_t format, args;
};

// Lays each case's format and argument list in guest memory, and checks that the guest formats it
// as glibc does (or as documented).
std::vector<PreparedFormat> PrepareFormats(Guest& g, uint32_t buf) {
  std::vector<PreparedFormat> prepared;
  for (const FormatCase& c : kFormatMix) {
    const uint32_t args = g.Bytes(8);
    rex::Store64(g.base(), args, IsFloatCase(c) ? std::bit_cast<uint64_t>(c.d) : uint64_t(int64_t(c.i)));
    prepared.push_back({g.Text(c.format), args});
    g.Call(game::cr::kFormatStringV, {buf, 256, prepared.back().format, args});
    const std::string guest = rex::LoadString(g.base(), buf, 256);
    char want[256];
    Glibc(want, sizeof want, c);
    if (guest != (c.documented ? std::string(c.documented) : std::string(want))) {
      std::fprintf(stderr, "format \"%s\": the game prints \"%s\", glibc \"%s\"%s\n", c.format, guest.c_str(), want,
                   c.documented ? " (documented difference expected)" : "");
      std::abort();
    }
  }
  return prepared;
}

void BM_FormatGuest(benchmark::State& state) {
  Guest& g = G();
  const uint32_t buf = g.Bytes(256);
  const std::vector<PreparedFormat> prepared = PrepareFormats(g, buf);
  for (auto _ : state) {
    for (const PreparedFormat& p : prepared) {
      g.Call(game::cr::kFormatStringV, {buf, 256, p.format, p.args});
      benchmark::DoNotOptimize(g.ctx.r3);
    }
  }
  state.SetItemsProcessed(state.iterations() * int64_t(prepared.size()));
}
BENCHMARK(BM_FormatGuest);

void BM_FormatGlibc(benchmark::State& state) {
  char buf[256];
  for (auto _ : state) {
    for (const FormatCase& c : kFormatMix) {
      const int n = IsFloatCase(c) ? std::snprintf(buf, sizeof buf, c.format, c.d) : std::snprintf(buf, sizeof buf, c.format, c.i);
      benchmark::DoNotOptimize(n);
    }
  }
  state.SetItemsProcessed(state.iterations() * int64_t(std::size(kFormatMix)));
}
BENCHMARK(BM_FormatGlibc);

// Numbers as the game's data holds them: up to 15 significant digits, small exponents.
std::vector<std::string> EasyNumberTexts() {
  std::mt19937_64 rng(1);
  std::vector<std::string> texts;
  char buf[64];
  for (int i = 0; i < 256; ++i) {
    std::snprintf(buf, sizeof buf, "%.*g", 1 + int(rng() % 15), std::ldexp(double(rng() % 1000000), int(rng() % 40) - 20));
    texts.emplace_back(buf);
  }
  return texts;
}

// The hard ones: long mantissas (16 to 40 digits), exponents near the ends of the range, subnormals.
std::vector<std::string> HardNumberTexts() {
  std::mt19937_64 rng(3);
  std::vector<std::string> texts;
  auto digits = [&](int n) {
    std::string d(1, char('1' + rng() % 9));
    while (int(d.size()) < n) d.push_back(char('0' + rng() % 10));
    return d;
  };
  for (int i = 0; i < 256; ++i) {
    std::string t;
    switch (i % 4) {
      case 0: {  // long mantissa, point somewhere inside
        const std::string d = digits(16 + int(rng() % 25));
        const size_t point = rng() % d.size();
        t = d.substr(0, point) + "." + d.substr(point);
        break;
      }
      case 1:  // large exponent
        t = digits(1 + int(rng() % 17)) + "e" + std::to_string(250 + int(rng() % 50));
        break;
      case 2:  // small exponent, still normal
        t = "0." + digits(1 + int(rng() % 17)) + "e-" + std::to_string(250 + int(rng() % 55));
        break;
      default:  // subnormal
        t = digits(1 + int(rng() % 10)) + "e-" + std::to_string(310 + int(rng() % 13));
        break;
    }
    texts.push_back((rng() % 4 == 0 ? "-" : "") + t);
  }
  return texts;
}

std::vector<uint32_t> LayTexts(Guest& g, const std::vector<std::string>& texts) {
  std::vector<uint32_t> laid;
  for (const std::string& t : texts) laid.push_back(g.Text(t));
  return laid;
}

double GuestStrToDouble(Guest& g, uint32_t text, uint32_t end_ref) {
  rex::Store32(g.base(), end_ref, text - 1);  // the text's own end
  g.Call(game::cr::kStrToDouble, {text, end_ref});
  return g.ctx.f1;
}

// Both parsers read each text to the same value: bit for bit where the game's rules agree with C's,
// and for the hard texts within the game's documented differences: digits past the accumulation cap
// dropped and powers of ten by repeated squaring (not always the correctly rounded neighbour), and 0
// near the bottom of the range (no subnormal results, and a power of ten beyond 1e308 overflows).
void CheckDoubles(Guest& g, const std::vector<std::string>& texts, bool hard) {
  const uint32_t end_ref = g.Bytes(4);
  const std::vector<uint32_t> laid = LayTexts(g, texts);
  for (size_t i = 0; i < texts.size(); ++i) {
    const double guest = GuestStrToDouble(g, laid[i], end_ref), want = std::strtod(texts[i].c_str(), nullptr);
    bool agree = std::bit_cast<uint64_t>(guest) == std::bit_cast<uint64_t>(want);
    if (!agree && hard) {
      agree = (std::fabs(want) < 1e-290 && guest == 0.0) || std::fabs(guest - want) <= 1e-12 * std::fabs(want);
    }
    if (!agree) {
      std::fprintf(stderr, "\"%s\": the game reads %.17g, glibc %.17g\n", texts[i].c_str(), guest, want);
      std::abort();
    }
  }
}

void ParseDoubleGuest(benchmark::State& state, const std::vector<std::string>& texts, bool hard) {
  Guest& g = G();
  CheckDoubles(g, texts, hard);
  const uint32_t end_ref = g.Bytes(4);
  const std::vector<uint32_t> laid = LayTexts(g, texts);
  for (auto _ : state) {
    for (uint32_t t : laid) benchmark::DoNotOptimize(GuestStrToDouble(g, t, end_ref));
  }
  state.SetItemsProcessed(state.iterations() * int64_t(laid.size()));
}

void ParseDoubleGlibc(benchmark::State& state, const std::vector<std::string>& texts) {
  for (auto _ : state) {
    for (const std::string& t : texts) benchmark::DoNotOptimize(std::strtod(t.c_str(), nullptr));
  }
  state.SetItemsProcessed(state.iterations() * int64_t(texts.size()));
}

void BM_ParseDoubleGuest(benchmark::State& state) { ParseDoubleGuest(state, EasyNumberTexts(), false); }
void BM_ParseDoubleGlibc(benchmark::State& state) { ParseDoubleGlibc(state, EasyNumberTexts()); }
void BM_ParseHardDoubleGuest(benchmark::State& state) { ParseDoubleGuest(state, HardNumberTexts(), true); }
void BM_ParseHardDoubleGlibc(benchmark::State& state) { ParseDoubleGlibc(state, HardNumberTexts()); }
BENCHMARK(BM_ParseDoubleGuest);
BENCHMARK(BM_ParseDoubleGlibc);
BENCHMARK(BM_ParseHardDoubleGuest);
BENCHMARK(BM_ParseHardDoubleGlibc);

std::vector<std::string> IntegerTexts() {
  std::vector<std::string> texts;
  std::mt19937_64 rng(2);
  for (int i = 0; i < 256; ++i) texts.push_back(std::to_string(int32_t(rng())));
  return texts;
}

void BM_ParseIntGuest(benchmark::State& state) {
  Guest& g = G();
  const uint32_t end_ref = g.Bytes(4);
  const std::vector<std::string> texts = IntegerTexts();
  const std::vector<uint32_t> laid = LayTexts(g, texts);
  for (size_t i = 0; i < laid.size(); ++i) {
    rex::Store32(g.base(), end_ref, laid[i] - 1);
    g.Call(game::cr::kStrToInt32, {laid[i], end_ref, 10});
    if (int32_t(g.ctx.r3) != std::strtol(texts[i].c_str(), nullptr, 10)) {
      std::fprintf(stderr, "\"%s\": the game reads %d\n", texts[i].c_str(), int32_t(g.ctx.r3));
      std::abort();
    }
  }
  for (auto _ : state) {
    for (uint32_t t : laid) {
      rex::Store32(g.base(), end_ref, t - 1);
      g.Call(game::cr::kStrToInt32, {t, end_ref, 10});
      benchmark::DoNotOptimize(g.ctx.r3);
    }
  }
  state.SetItemsProcessed(state.iterations() * int64_t(laid.size()));
}
BENCHMARK(BM_ParseIntGuest);

void BM_ParseIntGlibc(benchmark::State& state) {
  const std::vector<std::string> texts = IntegerTexts();
  for (auto _ : state) {
    for (const std::string& t : texts) benchmark::DoNotOptimize(std::strtol(t.c_str(), nullptr, 10));
  }
  state.SetItemsProcessed(state.iterations() * int64_t(texts.size()));
}
BENCHMARK(BM_ParseIntGlibc);

uint32_t RandomMatrix(Guest& g, std::mt19937& rng) {
  const uint32_t m = g.Bytes(64);
  std::uniform_real_distribution<float> d(-2, 2);
  for (uint32_t k = 0; k < 16; ++k) rex::StoreF32(g.base(), m + 4 * k, d(rng));
  return m;
}

void BM_Mat4Multiply(benchmark::State& state) {
  Guest& g = G();
  std::mt19937 rng(3);
  const uint32_t a = RandomMatrix(g, rng), b = RandomMatrix(g, rng), dst = g.Bytes(64);
  for (auto _ : state) {
    g.Call(game::cr::kMat4Multiply, {dst, a, b});
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Mat4Multiply);

void BM_Mat4TransformPoints(benchmark::State& state) {
  Guest& g = G();
  std::mt19937 rng(4);
  const uint32_t m = RandomMatrix(g, rng);
  const uint32_t count = 1024;
  const uint32_t points = g.Bytes(12 * count);
  for (uint32_t k = 0; k < 3 * count; ++k) rex::StoreF32(g.base(), points + 4 * k, float(k % 17) * 0.25f);
  for (auto _ : state) {
    g.Call(game::cr::kMat4TransformPoints, {m, points, points, count});
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_Mat4TransformPoints);

}  // namespace

int main(int argc, char** argv) {
  return corvane_bench::RunWithRatios(
      argc, argv,
      {{"BM_FormatGuest", "BM_FormatGlibc", "formatter vs glibc snprintf"},
       {"BM_ParseDoubleGuest", "BM_ParseDoubleGlibc", "real parser vs glibc strtod, data-like numbers"},
       {"BM_ParseHardDoubleGuest", "BM_ParseHardDoubleGlibc", "real parser vs glibc strtod, hard numbers"},
       {"BM_ParseIntGuest", "BM_ParseIntGlibc", "integer parser vs glibc strtol"}});
}
