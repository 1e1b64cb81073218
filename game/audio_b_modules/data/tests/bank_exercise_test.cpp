// The fuzz entry's exercise over the writer's banks and seeded mutations of them, each bank ending
// directly before a no-access page: nothing is read outside the bank and the allocator ends
// balanced.
#include <filesystem>
#include <fstream>
#include <random>

#include <gtest/gtest.h>

#include "bank_exercise.h"
#include "bank_fixture.h"

namespace game::audio_b_modules::data {
namespace {

class BankExerciseTest : public BankTest {
 protected:
  bool Run(const std::vector<uint8_t>& bytes) {
    const uint32_t at = GuardedInput(bytes);
    const uint32_t scratch = Alloc(16384);
    return testing::ExerciseBank(base(), allocator(), at, uint32_t(bytes.size()), scratch,
                                 [&](uint32_t address, std::initializer_list<uint64_t> args) {
                                   Call(address, args);
                                   return Result();
                                 });
  }
};

TEST_F(BankExerciseTest, WriterBanksLoadAndEveryLookupStaysInside) {
  for (const char* which : {"main", "shape-3-52-6-4", "sections-5", "sections-0"}) {
    SCOPED_TRACE(which);
    const OracleBank bank = RunBankOracle(which);
    if (bank.bytes.empty()) GTEST_SKIP() << "no python3 with numpy";
    EXPECT_TRUE(Run(bank.bytes));
    ExpectNoLeaks();
  }
}

TEST_F(BankExerciseTest, MutatedBanksAndTheSeedCorpusEndBalanced) {
  const OracleBank bank = RunBankOracle("main");
  if (bank.bytes.empty()) GTEST_SKIP() << "no python3 with numpy";
  std::mt19937 rng(95);
  for (int round = 0; round < 120; ++round) {
    std::vector<uint8_t> bytes = bank.bytes;
    const int flips = 1 + int(rng() % 8);
    for (int i = 0; i < flips; ++i) bytes[rng() % bytes.size()] ^= uint8_t(1u << (rng() % 8));
    if (round % 10 == 9) bytes.resize(rng() % bytes.size());
    Run(bytes);
    ExpectNoLeaks();
  }
  for (const auto& entry : std::filesystem::directory_iterator(BANK_CORPUS)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Run(bytes);
    ExpectNoLeaks();
  }
}

}  // namespace
}  // namespace game::audio_b_modules::data
