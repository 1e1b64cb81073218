// The GL-style layer's built-in programs as the program knows them: each source text the list names
// compiles, through the platform's compiler as the program connects it, to a container the renderer
// has a shader for, and that shader is the one the list names for the text.

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "guest/shader_compiler.h"
#include "kv_plume/shader_blobs.h"
#include "kv_shader_dump/container_hash.h"
#include "main/host_wiring.h"
#include "rex/testing/guest_test.h"

namespace kv_plume::testing {
namespace {

std::vector<std::vector<std::string>> Rows(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::vector<std::string>> rows;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    rows.emplace_back();
    for (std::string w; words >> w;) rows.back().push_back(w);
  }
  return rows;
}

class BuiltinProgramsTest : public rex::testing::GuestTest {};

TEST_F(BuiltinProgramsTest, EachBuiltInTextCompilesToAContainerDrawnByTheShaderItsListNames) {
  corvane::ConnectHost();
  // The renderer's sources by the key of their record, from the table's own list.
  std::map<std::string, uint64_t> key_of;
  for (const auto& row : Rows(std::string(KV_PLUME_SHADER_DIR) + "/game_shaders.txt")) {
    key_of[row.at(4)] = std::stoull(row.at(0), nullptr, 16);
  }
  const auto builtins = Rows(std::string(KV_PLUME_SHADER_DIR) + "/builtin_programs.txt");
  ASSERT_EQ(builtins.size(), 6u);
  ASSERT_EQ(kv_shader_blobs::kBuiltinProgramCount, builtins.size());
  for (size_t i = 0; i < builtins.size(); ++i) {
    const std::string& text = builtins[i].at(0);
    SCOPED_TRACE(text);
    EXPECT_STREQ(kv_shader_blobs::kBuiltinPrograms[i].text, text.c_str()) << "in the list's order";
    const std::vector<uint8_t> container = guest::ShaderContainerFor(text);
    const ShaderBlobRecord* record = FindShaderBlob(kv_shader_dump::ContainerHash(container.data(), container.size()));
    ASSERT_NE(record, nullptr) << "no shader for the container the compiler makes of the text";
    EXPECT_EQ(record, &kv_shader_blobs::kBuiltinPrograms[i].record);
    // The same shader as the record the list names.
    const ShaderBlobRecord* drawn = FindShaderBlob(key_of.at(builtins[i].at(1)));
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(record->stage, drawn->stage);
    EXPECT_EQ(record->spirvOffset, drawn->spirvOffset);
    EXPECT_EQ(record->spirvSize, drawn->spirvSize);
    EXPECT_EQ(record->variants, drawn->variants);
    // Its vertex inputs are the text's, each fetched by the instruction the container gives it.
    std::string inputs;
    for (uint32_t k = 0; k < record->vertexInputCount; ++k) {
      const ShaderBlobVertexInput& in = record->vertexInputs[k];
      inputs += (k ? "," : "") + std::string(DeclUsageName(in.usage)) + std::to_string(in.usageIndex);
      EXPECT_EQ(in.instruction, guest::shader_container::kFirstFetchInstruction + k);
    }
    EXPECT_EQ(inputs.empty() ? "-" : inputs, builtins[i].at(2));
  }
  // An unknown text still compiles, to a container without inputs the renderer has no shader for.
  const std::vector<uint8_t> other = guest::ShaderContainerFor("not a built-in text");
  EXPECT_EQ(FindShaderBlob(kv_shader_dump::ContainerHash(other.data(), other.size())), nullptr);
}

}  // namespace
}  // namespace kv_plume::testing
