#pragma once
// Independent oracles that live on this machine (python3 with numpy, sox), run as child processes
// on files in a scratch folder of the test's own.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rex::testing {

class OracleFiles {
 public:
  OracleFiles();   // a fresh scratch folder
  ~OracleFiles();  // removes it
  OracleFiles(const OracleFiles&) = delete;
  OracleFiles& operator=(const OracleFiles&) = delete;

  const std::filesystem::path& folder() const { return folder_; }
  std::string Path(std::string_view name) const { return (folder_ / name).string(); }
  // Raw little-endian 32-bit values.
  void WriteFloats(std::string_view name, std::span<const float> values) const;
  void WriteInts(std::string_view name, std::span<const int32_t> values) const;
  std::vector<float> ReadFloats(std::string_view name) const;
  std::string ReadText(std::string_view name) const;

 private:
  std::filesystem::path folder_;
};

// Runs a shell command line; true when it exits with status 0.
bool RunCommand(const std::string& command);
// The command that runs one of the shared oracle scripts (platform/rex/testing/oracles) with python3.
std::string OracleCommand(std::string_view script);
// The bytes python3's struct.pack makes of `values` (a Python argument list) in `format`; empty when
// python3 cannot run.
std::vector<uint8_t> PythonStructPack(std::string_view format, std::string_view values);
// Whether the machine has the tools (python3 with numpy; sox).
bool HasNumpy();
bool HasSox();

}  // namespace rex::testing
