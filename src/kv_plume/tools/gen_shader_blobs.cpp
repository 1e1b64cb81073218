// Build-time generator of the renderer's shader tables.
//   gen_shader_blobs table <list> <built-in list> <spirv folder> <out.cpp>
//     the precompiled shader table from a list of records (key, stage, mask, variant keys, SPIR-V file,
//     vertex inputs); SPIR-V stored smol-v compressed, each DXIL variant as an empty container, since no
//     DXIL compiler exists on this platform. Then the GL-style layer's built-in programs from their list
//     (source text, the SPIR-V file of a record, vertex inputs): each keyed by the hash of the container
//     the platform's compiler makes of its text, and drawn with that record's shader.
//   gen_shader_blobs embed <out.cpp> <symbol> <file.spv> [<symbol> <file.spv> ...]
//     uncompressed SPIR-V byte arrays in namespace kv_plume (symbol and symbol_size).

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "guest/shader_container.h"
#include "kv_shader_dump/container_hash.h"
#include "smolv/smolv.h"

namespace {

[[noreturn]] void Die(const std::string& what) {
  std::fprintf(stderr, "gen_shader_blobs: %s\n", what.c_str());
  std::exit(1);
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Die("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(std::ostream& out, const std::string& name, const std::vector<uint8_t>& bytes) {
  out << "alignas(4) const uint8_t " << name << "[] = {";
  for (size_t i = 0; i < bytes.size(); ++i) out << (i % 20 ? "" : "\n   ") << ' ' << unsigned(bytes[i]) << ',';
  if (bytes.empty()) out << "0";
  out << "\n};\n";
}

// An empty DXIL container: "DXBC", a zero digest, version 1.0, its own size, no parts.
std::vector<uint8_t> DxilPlaceholder() {
  std::vector<uint8_t> c = {'D', 'X', 'B', 'C'};
  c.resize(20, 0);
  for (uint32_t v : {1u, 32u, 0u}) {
    for (int i = 0; i < 4; ++i) c.push_back(uint8_t(v >> (8 * i)));
  }
  return c;
}

struct Input {
  int usage, index, instruction;
};

struct Record {
  uint64_t key;
  int stage;
  uint32_t mask;
  std::vector<uint32_t> variants;
  std::string source;
  std::vector<Input> inputs;
};

int UsageCode(const std::string& name) {
  static const std::map<std::string, int> codes = {
      {"POSITION", 0}, {"BLENDWEIGHT", 1}, {"BLENDINDICES", 2}, {"NORMAL", 3}, {"PSIZE", 4},
      {"TEXCOORD", 5}, {"TANGENT", 6},     {"BINORMAL", 7},     {"TESSFACTOR", 8}, {"POSITIONT", 9},
      {"COLOR", 10},   {"FOG", 11},        {"DEPTH", 12}};
  auto it = codes.find(name);
  if (it == codes.end()) Die("unknown usage " + name);
  return it->second;
}

std::vector<Input> ParseInputs(const std::string& inputs, bool withInstructions) {
  std::vector<Input> out;
  if (inputs == "-") return out;
  std::istringstream is(inputs);
  for (std::string item; std::getline(is, item, ',');) {
    const size_t at = withInstructions ? item.find('@') : item.size();
    if (at == std::string::npos || at < 2) Die("bad input " + item);
    const std::string usage = item.substr(0, at - 1);
    const int index = item[at - 1] - '0';
    const int instruction = withInstructions ? std::stoi(item.substr(at + 1))
                                             : int(guest::shader_container::kFirstFetchInstruction + out.size());
    out.push_back({UsageCode(usage), index, instruction});
  }
  return out;
}

// A built-in program: its source text and the record that draws what the compiler makes of it.
struct Builtin {
  std::string text;
  std::string source;
  std::vector<Input> inputs;
};

std::vector<Builtin> ReadBuiltins(const std::string& path) {
  std::ifstream list(path);
  if (!list) Die("cannot read " + path);
  std::vector<Builtin> out;
  for (std::string line; std::getline(list, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    Builtin b;
    std::string inputs;
    if (!(in >> b.text >> b.source >> inputs)) Die("bad line: " + line);
    b.inputs = ParseInputs(inputs, false);
    out.push_back(b);
  }
  return out;
}

// The hash of the container the platform's compiler makes of the text with these inputs.
uint64_t BuiltinKey(const Builtin& b) {
  guest::ShaderDescription d;
  for (const Input& in : b.inputs) d.inputs.push_back({uint8_t(in.usage), uint8_t(in.index)});
  const std::vector<uint8_t> container = guest::BuildShaderContainer(b.text, d);
  return kv_shader_dump::ContainerHash(container.data(), container.size());
}

std::string RecordLine(const Record& r, size_t variants, const std::string& inputs, size_t spirvOffset,
                       size_t spirvSize) {
  char name[32];
  std::snprintf(name, sizeof name, "%s_%016llx", r.stage ? "vs" : "ps", static_cast<unsigned long long>(r.key));
  char line[512];
  std::snprintf(line, sizeof line, "{0x%016llxull, \"%s\", %d, %zu, %zu, %u, kVariants%zu, %zu, %s, %zu, \"%s\"}",
                static_cast<unsigned long long>(r.key), name, r.stage, spirvOffset, spirvSize, r.mask, variants,
                r.variants.size(), inputs.c_str(), r.inputs.size(), r.source.c_str());
  return line;
}

int Table(const std::string& listPath, const std::string& builtinPath, const std::string& spirvDir,
          const std::string& outPath) {
  std::ifstream list(listPath);
  if (!list) Die("cannot read " + listPath);
  std::vector<Record> records;
  for (std::string line; std::getline(list, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    Record r;
    std::string key, variants, inputs;
    if (!(in >> key >> r.stage >> r.mask >> variants >> r.source >> inputs)) Die("bad line: " + line);
    r.key = std::stoull(key, nullptr, 16);
    std::istringstream vs(variants);
    for (std::string v; std::getline(vs, v, ',');) r.variants.push_back(uint32_t(std::stoul(v)));
    r.inputs = ParseInputs(inputs, true);
    records.push_back(r);
  }
  std::sort(records.begin(), records.end(),
            [](const Record& a, const Record& b) { return a.stage != b.stage ? a.stage < b.stage : a.key < b.key; });

  std::vector<uint8_t> spirvPool, dxilPool;
  std::ostringstream body;
  std::vector<std::string> recordLines;
  std::map<std::string, std::pair<size_t, size_t>> spirvOf;  // source -> its place in the pool
  std::map<std::string, size_t> recordOf;                    // source -> its record
  for (size_t i = 0; i < records.size(); ++i) {
    const Record& r = records[i];
    const std::vector<uint8_t> spirv = ReadFile(spirvDir + "/" + r.source + ".spv");
    std::vector<uint8_t> packed;
    if (!smolv::Encode(spirv.data(), spirv.size(), packed)) Die(r.source + " is not SPIR-V");
    const size_t spirvOffset = spirvPool.size();
    spirvPool.insert(spirvPool.end(), packed.begin(), packed.end());
    spirvOf[r.source] = {spirvOffset, packed.size()};
    recordOf[r.source] = i;
    body << "const ShaderBlobVariant kVariants" << i << "[] = {";
    for (uint32_t v : r.variants) {
      const std::vector<uint8_t> dxil = DxilPlaceholder();
      body << "{" << v << ", " << dxilPool.size() << ", " << dxil.size() << "}, ";
      dxilPool.insert(dxilPool.end(), dxil.begin(), dxil.end());
    }
    body << "};\n";
    if (!r.inputs.empty()) {
      body << "const ShaderBlobVertexInput kInputs" << i << "[] = {";
      for (const Input& in : r.inputs) body << "{" << in.usage << ", " << in.index << ", " << in.instruction << "}, ";
      body << "};\n";
    }
    recordLines.push_back("    " + RecordLine(r, i, r.inputs.empty() ? "nullptr" : "kInputs" + std::to_string(i),
                                               spirvOffset, packed.size()) + ",");
  }

  // The built-in programs share the pools and variants of the record whose shader draws them.
  const std::vector<Builtin> builtins = ReadBuiltins(builtinPath);
  std::vector<std::string> builtinLines;
  for (size_t b = 0; b < builtins.size(); ++b) {
    const Builtin& program = builtins[b];
    auto it = recordOf.find(program.source);
    if (it == recordOf.end()) Die("built-in program " + program.text + ": no record draws with " + program.source);
    Record r = records[it->second];
    if ((r.stage == 1) != !program.inputs.empty()) Die("built-in program " + program.text + ": its inputs do not fit its stage");
    r.key = BuiltinKey(program);
    r.inputs = program.inputs;
    const std::string inputs = r.inputs.empty() ? "nullptr" : "kBuiltinInputs" + std::to_string(b);
    if (!r.inputs.empty()) {
      body << "const ShaderBlobVertexInput kBuiltinInputs" << b << "[] = {";
      for (const Input& in : r.inputs) body << "{" << in.usage << ", " << in.index << ", " << in.instruction << "}, ";
      body << "};\n";
    }
    const auto [spirvOffset, spirvSize] = spirvOf[program.source];
    builtinLines.push_back("    {\"" + program.text + "\", " + RecordLine(r, it->second, inputs, spirvOffset, spirvSize) +
                           "},");
  }

  std::ofstream out(outPath);
  out << "// Generated by gen_shader_blobs from " << listPath << " and " << builtinPath << ". Do not edit.\n"
      << "#include \"kv_plume/shader_blobs.h\"\n\nnamespace kv_plume {\nnamespace {\n";
  WriteBytes(out, "kDxilPool", dxilPool);
  WriteBytes(out, "kSpirvPool", spirvPool);
  out << body.str() << "const ShaderBlobRecord kRecords[] = {\n";
  for (const auto& l : recordLines) out << l << "\n";
  out << "};\nconst BuiltinProgram kBuiltins[] = {\n";
  for (const auto& l : builtinLines) out << l << "\n";
  out << "};\n}  // namespace\n}  // namespace kv_plume\n\n"
      << "namespace kv_shader_blobs {\nconst kv_plume::ShaderBlobTable kTable = {kv_plume::kRecords, "
      << records.size() << ", kv_plume::kDxilPool, " << dxilPool.size() << ", kv_plume::kSpirvPool, "
      << spirvPool.size() << "};\nconst kv_plume::BuiltinProgram* const kBuiltinPrograms = kv_plume::kBuiltins;\n"
      << "const size_t kBuiltinProgramCount = " << builtins.size() << ";\n}  // namespace kv_shader_blobs\n";
  return out ? 0 : 1;
}

int Embed(int argc, char** argv) {
  std::ofstream out(argv[2]);
  out << "// Generated by gen_shader_blobs. Do not edit.\n#include <cstddef>\n#include <cstdint>\n\n"
      << "namespace kv_plume {\n";
  for (int i = 3; i + 1 < argc; i += 2) {
    const std::vector<uint8_t> bytes = ReadFile(argv[i + 1]);
    out << "extern const uint8_t " << argv[i] << "[];\nextern const size_t " << argv[i] << "_size;\n";
    WriteBytes(out, argv[i], bytes);
    out << "const size_t " << argv[i] << "_size = " << bytes.size() << ";\n";
  }
  out << "}  // namespace kv_plume\n";
  return out ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 6 && std::string(argv[1]) == "table") return Table(argv[2], argv[3], argv[4], argv[5]);
  if (argc >= 5 && argc % 2 == 1 && std::string(argv[1]) == "embed") return Embed(argc, argv);
  std::fprintf(stderr, "usage: gen_shader_blobs table <list> <built-in list> <spirv dir> <out.cpp> | embed <out.cpp> (<symbol> <spv>)...\n");
  return 2;
}
