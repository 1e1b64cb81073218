// The settings overlay's document over arbitrary file text and edits: what it reads back after a
// save is what it held (every entry, and an edited value exactly as edited), and an entry always
// names a line it came from.

#include <fuzzer/FuzzedDataProvider.h>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>

#include "rex/fuzzing/harness.h"
#include "rex/ui/settings_dialog.h"

namespace {

std::filesystem::path DocumentPath() { return rex::fuzzing::ScratchFolder() / "corvane.ini"; }

std::string Trimmed(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

bool SameEntries(const rex::ui::IniDocument& a, const rex::ui::IniDocument& b) {
  if (a.entries().size() != b.entries().size()) return false;
  for (size_t i = 0; i < a.entries().size(); ++i) {
    const auto &x = a.entries()[i], &y = b.entries()[i];
    if (x.section != y.section || x.key != y.key || x.value != y.value || x.line != y.line) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rex::fuzzing::Harness::Get();
  FuzzedDataProvider input(data, size);
  const std::string text = input.ConsumeRandomLengthString(64 * 1024);
  {
    std::ofstream out(DocumentPath(), std::ios::binary | std::ios::trunc);
    out << text;
  }
  rex::ui::IniDocument document;
  FUZZ_CHECK(document.Load(DocumentPath()));
  size_t previous = 0;
  for (size_t i = 0; i < document.entries().size(); ++i) {
    const auto& e = document.entries()[i];
    FUZZ_CHECK(e.line < document.lines().size());
    FUZZ_CHECK(i == 0 || e.line > previous);
    FUZZ_CHECK(e.value == Trimmed(e.value));
    FUZZ_CHECK(e.value.find_first_of("#;") == std::string::npos);
    previous = e.line;
  }

  // Saved unedited, the document reads back the same.
  FUZZ_CHECK(document.Save(DocumentPath()));
  rex::ui::IniDocument reread;
  FUZZ_CHECK(reread.Load(DocumentPath()));
  FUZZ_CHECK(reread.lines().size() == document.lines().size());
  FUZZ_CHECK(SameEntries(document, reread));

  // Edits of the kind the overlay lets through (no comment character, no line break).
  for (size_t i = 0; i < document.entries().size() && input.remaining_bytes() > 0; ++i) {
    if (!input.ConsumeBool()) continue;
    std::string value = Trimmed(input.ConsumeRandomLengthString(64));
    if (value.find_first_of("#;\r\n") != std::string::npos) continue;
    // A key that begins with '[' and a value that ends with ']' make the line a section header: the
    // format cannot hold that value for that key.
    const std::string& key = document.entries()[i].key;
    if (!key.empty() && key.front() == '[' && !value.empty() && value.back() == ']') continue;
    document.SetValue(i, value);
  }
  FUZZ_CHECK(document.Save(DocumentPath()));
  FUZZ_CHECK(reread.Load(DocumentPath()));
  FUZZ_CHECK(SameEntries(document, reread));
  return 0;
}
