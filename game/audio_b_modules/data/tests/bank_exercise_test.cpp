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
  bool Run(const std::vector<uint8_t>& bytes, const testing::BankPlan& plan = {}) {
    const uint32_t at = GuardedInput(bytes);
    const uint32_t scratch = Alloc(16384);
    return testing::ExerciseBank(base(), allocator(), at, uint32_t(bytes.size()), scratch,
                                 [&](uint32_t address, std::initializer_list<uint64_t> args) {
                                   Call(address, args);
                                   return Result();
                                 },
                                 plan);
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

// The fuzz entry reads its choice of queries from the input's last bytes: a bank with more bytes
// behind it must still load, and every kind must run over rows and children past what the tables
// hold, over both loads, and leave the allocator balanced.
TEST_F(BankExerciseTest, ChosenQueriesRunOverABankWithBytesBehindIt) {
  for (const char* which : {"main", "sections-0"}) {
    SCOPED_TRACE(which);
    OracleBank bank = RunBankOracle(which);
    if (bank.bytes.empty()) GTEST_SKIP() << "no python3 with numpy";
    bank.bytes.resize(bank.bytes.size() + 16, 0xA5);
    for (uint32_t kind = 0; kind < testing::kQueryKinds; ++kind) {
      SCOPED_TRACE(kind);
      const testing::BankQuery queries[] = {{uint8_t(kind), 0, 0}, {uint8_t(kind), 23, 3}, {uint8_t(kind), 255, 255}};
      EXPECT_TRUE(Run(bank.bytes, {queries, kind % 2 == 0, kind % 4 == 0}));
      ExpectNoLeaks();
    }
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
