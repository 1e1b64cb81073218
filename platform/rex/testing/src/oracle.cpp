/*
 * Lets tests compare results with those of outside programs: values go out as files in a temporary
 * folder, a command works on them, and its output is read back. Each OracleFiles owns its folder,
 * so the files last only as long as the object.
 */
#include "rex/testing/oracle.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>

namespace rex::testing {
namespace {

// Writes host byte order with no header, so the reader has to know the element type.
template <typename T>
void WriteRaw(const std::filesystem::path& path, std::span<const T> values) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(values.data()), std::streamsize(values.size_bytes()));
}

}  // namespace

OracleFiles::OracleFiles() {
  std::random_device random;
  // The process id and a random number keep test programs that run side by side out of each
  // other's files.
  folder_ = std::filesystem::temp_directory_path() /
            ("corvane_oracle_" + std::to_string(::getpid()) + "_" + std::to_string(random()));
  std::filesystem::create_directories(folder_);
}

OracleFiles::~OracleFiles() {
  std::error_code ec;
  // The error_code form reports failure without throwing, which would end the program from a
  // destructor.
  std::filesystem::remove_all(folder_, ec);
}

void OracleFiles::WriteFloats(std::string_view name, std::span<const float> values) const {
  WriteRaw(folder_ / name, values);
}
void OracleFiles::WriteInts(std::string_view name, std::span<const int32_t> values) const {
  WriteRaw(folder_ / name, values);
}

std::vector<float> OracleFiles::ReadFloats(std::string_view name) const {
  std::ifstream in(folder_ / name, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Whole values only: 10 bytes give 2 floats, and a file that cannot be opened gives none.
  std::vector<float> values(bytes.size() / sizeof(float));
  std::memcpy(values.data(), bytes.data(), values.size() * sizeof(float));
  return values;
}

std::string OracleFiles::ReadText(std::string_view name) const {
  std::ifstream in(folder_ / name);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool RunCommand(const std::string& command) { return std::system(command.c_str()) == 0; }

std::vector<uint8_t> PythonStructPack(std::string_view format, std::string_view values) {
  OracleFiles files;
  const std::string out = files.Path("packed.bin");
  // The values are Python source: format >HI with values 1, 2 runs struct.pack('>HI', 1, 2) and
  // yields 6 bytes. Neither argument may contain a quote, as both sit inside quoted text.
  const std::string script = "import struct; open('" + out + "', 'wb').write(struct.pack('" + std::string(format) +
                             "', " + std::string(values) + "))";
  if (!RunCommand("python3 -c \"" + script + "\"")) return {};
  std::ifstream in(out, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string OracleCommand(std::string_view script) {
  return std::string("/usr/bin/python3 ") + REX_TESTING_ORACLES_DIR + "/" + std::string(script);
}

bool HasNumpy() { return RunCommand("/usr/bin/python3 -c 'import numpy' 2>/dev/null"); }
bool HasSox() { return RunCommand("sox --version >/dev/null 2>&1"); }

}  // namespace rex::testing
