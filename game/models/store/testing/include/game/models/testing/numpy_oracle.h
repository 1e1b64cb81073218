#pragma once
// Runs a python3 script with numpy as an independent reference: the script prints float32 values as
// 8-digit hexadecimal bit patterns, whitespace-separated; the result is those floats, or nullopt
// when numpy is not installed.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "rex/testing/oracle.h"

namespace game::models::testing {

// Python helpers every script may use: f(x) narrows to float32, b(word) is the float32 with those
// bits (see PyFloat), out(values) prints their bits, and fma32(a, b, c) is a*b + c on float32 values
// rounded once to float32 (ties to even): the sum is exact in fractions, its nearest double is at most
// one float32 step off, and the nearest of that float32 and its two neighbours wins.
inline constexpr const char* kNumpyPrelude = R"py(import numpy as np, struct, math
from fractions import Fraction
f = np.float32
def b(word):
    return f(struct.unpack('>f', struct.pack('>I', word))[0])
def out(values):
    print(' '.join('%08x' % struct.unpack('>I', struct.pack('>f', float(v)))[0] for v in values))
def fma32(x, y, z):
    x, y, z = f(x), f(y), f(z)
    assert np.isfinite(x) and np.isfinite(y) and np.isfinite(z)
    exact = Fraction(float(x)) * Fraction(float(y)) + Fraction(float(z))
    if exact == 0:
        return f(float(x) * float(y) + float(z))  # the product is exact in double: the zero's sign
    best = f(float(exact))
    if not np.isfinite(best):
        return best
    for other in (np.nextafter(best, f(np.inf)), np.nextafter(best, f(-np.inf))):
        gap, best_gap = abs(Fraction(float(other)) - exact), abs(Fraction(float(best)) - exact)
        if gap < best_gap or (gap == best_gap and struct.unpack('>I', struct.pack('>f', other))[0] % 2 == 0):
            best = other
    return best
)py";

// A float as a script expression with exactly its bits: b(0x3f800000) for 1.0.
inline std::string PyFloat(float v) {
  char text[16];
  std::snprintf(text, sizeof text, "b(0x%08x)", std::bit_cast<uint32_t>(v));
  return text;
}

inline std::optional<std::vector<float>> RunNumpy(const std::string& body) {
  if (!rex::testing::HasNumpy()) return std::nullopt;
  rex::testing::OracleFiles files;
  const std::string path = files.Path("reference.py");
  std::ofstream(path) << kNumpyPrelude << body;
  FILE* pipe = popen(("/usr/bin/python3 " + path).c_str(), "r");
  if (!pipe) return std::nullopt;
  std::vector<float> values;
  unsigned bits = 0;
  while (std::fscanf(pipe, "%x", &bits) == 1) values.push_back(std::bit_cast<float>(uint32_t(bits)));
  const int status = pclose(pipe);
  EXPECT_EQ(status, 0) << "the reference script failed";
  return values;
}

// Whether a and b lie within `ulps` units in the last place of float32 (of the larger magnitude,
// with a floor at `floor` for values near zero).
inline bool WithinUlps(float a, double b, double ulps, double floor = 1.0) {
  const double scale = std::max(std::max(std::fabs(double(a)), std::fabs(b)), floor);
  return std::fabs(double(a) - b) <= ulps * scale * 0x1p-23;
}

}  // namespace game::models::testing
