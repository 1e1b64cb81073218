/*
 * Checks the shader recorder against containers laid out by hand in guest memory: the hash it
 * returns, the files it writes, what it logs and what it tells the renderer. A test lays a
 * container, passes it to Record with the sizes read back from its header, then compares the
 * results. The recorder writes below the relative path shaders/, so each test runs inside a
 * temporary folder of its own. SetUp resets the recorder and installs renderer links that read and
 * fill two globals. Some expected hashes are recomputed by a python3 process, which those tests
 * need on the path.
 */
#include "kv_shader_dump/kv_shader_dump.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "rex/testing/guest_test.h"

namespace {

namespace fs = std::filesystem;
using kv_shader_dump::kPixelShader;
using kv_shader_dump::kVertexShader;
using kv_shader_dump::Record;

// The container hash as computed by python3 over a file: an implementation apart from ours.
uint64_t PythonHash(const fs::path& file) {
  // The FNV-1a step: xor the byte in first, then multiply by the prime. Python integers never
  // overflow, so the remainder by 1<<64 does what uint64_t wrapping does by itself. The path is in
  // single quotes so that spaces in it survive the shell.
  const std::string command =
      "python3 -c \"import sys\nh=0x14650FB0739D0383\nfor b in open(sys.argv[1],'rb').read():\n"
      " h=((h^b)*0x100000001B3)%(1<<64)\nprint(h)\" '" + file.string() + "'";
  std::FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return 0;
  char line[64] = {};
  // A successful popen only proves that a shell started. If python3 is missing or fails before
  // printing, there is no line to read and the result is 0 as well.
  const bool ok = std::fgets(line, sizeof(line), pipe) != nullptr;
  pclose(pipe);
  return ok ? std::strtoull(line, nullptr, 10) : 0;
}

// The answer given to the recorder when it asks whether the renderer is on. Setting it yields
// hashes without any files.
bool g_renderer_on = false;
// Each announcement as (hash, true for a vertex shader), in order and with repeats kept.
std::vector<std::pair<uint64_t, bool>> g_announced;

class ShaderDumpTest : public rex::testing::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    kv_shader_dump::testing::ResetShaderDump();
    // The variable may be inherited from the shell that started the tests; left set, it would make
    // the count-only test write files.
    unsetenv("KV_DUMP_SHADERS");
    g_renderer_on = false;
    g_announced.clear();
    // These lambdas capture nothing and use the globals, so no pointer to the fixture stays behind
    // in the recorder.
    kv_shader_dump::SetRendererLinks({[] { return g_renderer_on; },
                                      [](uint64_t hash, bool vs) { g_announced.emplace_back(hash, vs); }});
    old_cwd_ = fs::current_path();
    // The process id keeps test processes running side by side apart. An earlier process with the
    // same id may have left its folder, hence the removal before creating it.
    dir_ = fs::temp_directory_path() / ("shader_dump_test_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
  }
  void TearDown() override {
    // Leave the folder before deleting it, or the process would be left with a current directory
    // that no longer exists.
    fs::current_path(old_cwd_);
    fs::remove_all(dir_);
    kv_shader_dump::SetRendererLinks({});
    unsetenv("KV_DUMP_SHADERS");
    GuestTest::TearDown();
  }
  // A container of virtual + physical bytes with its header words and a byte pattern.
  uint32_t LayContainer(uint32_t virtual_size, uint32_t physical_size, uint8_t seed = 1) {
    const uint32_t total = virtual_size + physical_size;
    // At least 16 bytes, because the size words at +4 and +8 are written even for a tiny
    // container.
    const uint32_t ea = Alloc(std::max<uint32_t>(total, 16));
    // The seed makes two containers differ: seed 1 starts 1, 8, 15 and seed 9 starts 9, 16, 23.
    // The pattern goes in first, since the size words then replace its bytes 4 to 11.
    for (uint32_t i = 0; i < total; ++i) rex::Store8(base(), ea + i, uint8_t(i * 7 + seed));
    rex::Store32(base(), ea + 4, virtual_size);
    rex::Store32(base(), ea + 8, physical_size);
    return ea;
  }
  // Takes the sizes from guest memory, as the header states them. A result of 0 means the
  // container was not hashed.
  uint64_t RecordAt(uint8_t kind, uint32_t ea) {
    return Record(kind, ea, rex::Load32(base(), ea + 4), rex::Load32(base(), ea + 8), base() + ea);
  }
  std::vector<std::string> Inventory(const char* tag) {
    ClearLog();
    kv_shader_dump::Dump(tag);
    return LogTexts();
  }
  static std::vector<uint8_t> ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  fs::path old_cwd_, dir_;
};

TEST_F(ShaderDumpTest, DumpsEachDistinctContainerOnceUnderItsHash) {
  setenv("KV_DUMP_SHADERS", "0", 1);  // present counts as on, whatever the value
  const uint32_t vs = LayContainer(0x40, 0x60);
  const uint32_t ps = LayContainer(0x20, 0x20, 9);
  // Recorded twice on purpose: the second call raises the call count and is announced again, but
  // adds no file, no log line and no unique shader.
  const uint64_t vs_hash = RecordAt(kVertexShader, vs);
  EXPECT_EQ(RecordAt(kVertexShader, vs), vs_hash);
  const uint64_t ps_hash = RecordAt(kPixelShader, ps);

  const fs::path vs_file = fmt::format("shaders/vs_{:016x}.bin", vs_hash);
  const fs::path ps_file = fmt::format("shaders/ps_{:016x}.bin", ps_hash);
  ASSERT_TRUE(fs::exists(vs_file));
  ASSERT_TRUE(fs::exists(ps_file));
  // 0x40 + 0x60 = 0xA0 bytes: the file holds both sections, header included, byte for byte.
  EXPECT_EQ(ReadFile(vs_file), std::vector<uint8_t>(base() + vs, base() + vs + 0xA0));
  EXPECT_EQ(fs::file_size(ps_file), 0x40u);
  EXPECT_EQ(std::distance(fs::directory_iterator("shaders"), fs::directory_iterator()), 2);
  EXPECT_EQ(PythonHash(vs_file), vs_hash);
  EXPECT_EQ(PythonHash(ps_file), ps_hash);
  EXPECT_EQ(g_announced, (std::vector<std::pair<uint64_t, bool>>{{vs_hash, true}, {vs_hash, true}, {ps_hash, false}}));

  const std::string vs_path = vs_file.string();
  EXPECT_EQ(LogTexts(), (std::vector<std::string>{
                            "KV_DUMP_SHADERS set -- writing shader containers to ./shaders/",
                            fmt::format("shader dump VS #1 ea={:08X} virtual=64 physical=96 total=160 -> {}", vs, vs_path),
                            fmt::format("shader dump PS #1 ea={:08X} virtual=32 physical=32 total=64 -> {}", ps,
                                        ps_file.string())}));
  EXPECT_EQ(Inventory("shutdown"), (std::vector<std::string>{"===== shader inventory (shutdown) =====",
                                                              "   CreateVertexShader calls=2  unique=1",
                                                              "   CreatePixelShader  calls=1  unique=1",
                                                              "===== end shader inventory ====="}));
}

TEST_F(ShaderDumpTest, HashCoversHeaderAndBodyAndMatchesAnIndependentComputation) {
  // With the renderer on and the variable unset, the hash is computed but no file appears, so the
  // test writes the container out itself.
  g_renderer_on = true;
  const uint32_t ea = LayContainer(0x30, 0x50);
  const uint64_t hash = RecordAt(kVertexShader, ea);
  // The same container written out and hashed by python3.
  std::ofstream("container.bin", std::ios::binary).write(reinterpret_cast<const char*>(base() + ea), 0x80);
  // The stream above is a temporary, closed at the end of its statement, so python3 sees the
  // complete file.
  EXPECT_EQ(PythonHash("container.bin"), hash);
  // One byte of the first section changed (a header byte) changes the hash.
  rex::Store8(base(), ea + 1, rex::Load8(base(), ea + 1) ^ 1);
  // Offset 1 lies before the size words, so the sizes passed are still 0x30 and 0x50 and only the
  // content differs.
  EXPECT_NE(RecordAt(kVertexShader, ea), hash);
  EXPECT_FALSE(fs::exists("shaders")) << "no files without KV_DUMP_SHADERS";
}

TEST_F(ShaderDumpTest, SizeLimitsAndRejectionLog) {
  g_renderer_on = true;
  struct Case {
    uint32_t virtual_size, physical_size;
    bool hashed;
  };
  // Both edges of the accepted total: 0x40 passes and 0x3F fails, 0x100000 passes and 0x100001
  // fails.
  const Case cases[] = {{0x20, 0x20, true}, {0x20, 0x1F, false}, {0x80000, 0x80000, true}, {0x80000, 0x80001, false}};
  std::vector<uint32_t> eas;
  for (const Case& c : cases) {
    eas.push_back(LayContainer(c.virtual_size, c.physical_size));
    EXPECT_EQ(RecordAt(kPixelShader, eas.back()) != 0, c.hashed) << c.virtual_size + c.physical_size;
  }
  EXPECT_EQ(LogTexts(), (std::vector<std::string>{
                            fmt::format("shader dump REJECTED PS ea={:08X} virtual=00000020 physical=0000001F -- "
                                        "implausible size, is r3 really the container pointer?",
                                        eas[1]),
                            fmt::format("shader dump REJECTED PS ea={:08X} virtual=00080000 physical=00080001 -- "
                                        "implausible size, is r3 really the container pointer?",
                                        eas[3])}));
  // Sizes that would overflow 32 bits are rejected, not wrapped.
  EXPECT_EQ(Record(kVertexShader, 0x40000000u, 0xFFFFFFF0u, 0x20, base() + 0x40000000u), 0u);
  // Nine more rejections: eight are logged in all, the ninth only counted.
  ClearLog();
  const uint32_t small = LayContainer(0x10, 0x10);
  // Three rejections came before, so these seven make ten. The first five bring the log to its
  // limit of eight lines, and the last two show only in the inventory's count.
  for (int i = 0; i < 7; ++i) RecordAt(kVertexShader, small);
  EXPECT_EQ(LogTexts().size(), 5u) << "3 logged before, 8 in all";
  const auto inventory = Inventory("periodic");
  EXPECT_EQ(inventory[4], "   REJECTED 10 blobs on implausible size");
}

TEST_F(ShaderDumpTest, CountsOnlyWhenNobodyWantsTheHash) {
  const uint32_t ea = LayContainer(0x40, 0x40);
  EXPECT_EQ(RecordAt(kVertexShader, ea), 0u);
  // Counting needs no bytes, so even a null host pointer adds to the pixel shader calls.
  EXPECT_EQ(Record(kPixelShader, ea, 0x40, 0x40, nullptr), 0u);
  EXPECT_TRUE(g_announced.empty());
  EXPECT_EQ(Inventory("shutdown"), (std::vector<std::string>{"===== shader inventory (shutdown) =====",
                                                              "   CreateVertexShader calls=1  unique=0",
                                                              "   CreatePixelShader  calls=1  unique=0",
                                                              "   (KV_DUMP_SHADERS not set -- counted only, nothing written)",
                                                              "===== end shader inventory ====="}));
}

TEST_F(ShaderDumpTest, ContainerBeyondReadableMemoryIsSkipped) {
  g_renderer_on = true;
  const uint32_t block = Alloc(0x10000);
  const uint32_t ea = block + 0x10000 - 0x40;  // the sizes claim 0x80 bytes, only 0x40 are mapped
  // The total of 0x80 is within the size limits, so it is the check for readable memory that
  // refuses this one.
  EXPECT_EQ(Record(kVertexShader, ea, 0x40, 0x40, base() + ea), 0u);
  EXPECT_TRUE(g_announced.empty());
  EXPECT_EQ(LogTexts(), std::vector<std::string>{fmt::format(
                            "shader dump SKIPPED VS ea={:08X} total=128 -- the container is not readable guest memory", ea)});
}

TEST_F(ShaderDumpTest, UnopenableFileIsWarnedAndTheHashStillReturned) {
  setenv("KV_DUMP_SHADERS", "1", 1);
  // A plain file of that name prevents the folder from being created, so no file below it can be
  // opened.
  std::ofstream("shaders") << "a file where the folder should be";
  const uint32_t ea = LayContainer(0x40, 0x40);
  const uint64_t hash = RecordAt(kVertexShader, ea);
  EXPECT_NE(hash, 0u);
  EXPECT_TRUE(Logged(fmt::format("shader dump: could not open shaders/vs_{:016x}.bin", hash)));
  // Tried once per run.
  ClearLog();
  EXPECT_EQ(RecordAt(kVertexShader, ea), hash);
  EXPECT_TRUE(LogTexts().empty());
}

}  // namespace
