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

// Python helpers every script may use: f(x) narrows to float32, out(values) prints their bits.
inline constexpr const char* kNumpyPrelude =
    "import numpy as np, struct, math\n"
    "f = np.float32\n"
    "def out(values):\n"
    "    print(' '.join('%08x' % struct.unpack('>I', struct.pack('>f', float(v)))[0] for v in values))\n";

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
