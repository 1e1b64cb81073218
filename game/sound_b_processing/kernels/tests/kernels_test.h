#pragma once
// What the kernel tests share: the fixture with the kit, float buffers in guest memory, and the oracle.

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "game/sound_b_processing/testing/sndb_kit.h"
#include "rex/testing/oracle.h"

namespace game::sound_b_processing {

class KernelTest : public testing::SndBTest {
 protected:
  void LayFloats(uint32_t address, const std::vector<float>& values) {
    for (size_t i = 0; i < values.size(); ++i) rex::StoreF32(base(), address + uint32_t(4 * i), values[i]);
  }
  std::vector<float> Floats(uint32_t address, size_t n) {
    std::vector<float> out(n);
    for (size_t i = 0; i < n; ++i) out[i] = rex::LoadF32(base(), address + uint32_t(4 * i));
    return out;
  }
  static uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }
  static bool HasScipy() { return rex::testing::RunCommand("/usr/bin/python3 -c 'import scipy.signal' 2>/dev/null"); }
  // Runs the kernels' oracle script with a command on the scratch folder (skips when numpy is missing).
  bool Oracle(const rex::testing::OracleFiles& files, const std::string& command, const std::string& extra = "") {
    return rex::testing::RunCommand(std::string("/usr/bin/python3 ") + SOUND_B_ORACLE + " " + command + " " +
                                    files.folder().string() + " " + extra);
  }
};

}  // namespace game::sound_b_processing
