/*
 * Loads an INI file, lets its values be edited in an ImGui window, and writes it back with
 * comments and line order kept. IniDocument holds the raw lines plus an entry for each key, which
 * remembers its line; SetValue changes just the value's part of that line. SettingsDialog keeps
 * one edit string per entry at the same index, and its Save checks all of them before it changes
 * any.
 */
#include "rex/ui/settings_dialog.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <cctype>
#include <fstream>
#include <system_error>

namespace rex::ui {
namespace {

size_t SkipSpaces(const std::string& s, size_t i, size_t end) {
  while (i < end && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  return i;
}
size_t TrimEnd(const std::string& s, size_t begin, size_t end) {
  while (end > begin && std::isspace(static_cast<unsigned char>(s[end - 1]))) --end;
  return end;
}

// Where the value of a "key = value  # comment" line starts and ends.
struct ValueSpan {
  size_t begin, end;
};
// The line must have its '=' before any comment, as Load ensures for each entry. In "width = 1280
// # px" the '=' is at 6 and the comment starts at 14, so the span is 8 to 12. With no value, begin
// equals end.
ValueSpan FindValue(const std::string& line) {
  const size_t stop = std::min(line.find_first_of("#;"), line.size());
  const size_t eq = line.find('=');
  const size_t begin = SkipSpaces(line, eq + 1, stop);
  return {begin, TrimEnd(line, begin, stop)};
}

}  // namespace

bool IniDocument::Load(const std::filesystem::path& path) {
  lines_.clear();
  entries_.clear();
  std::ifstream in(path);
  if (!in) return false;
  std::string line, section;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t stop = std::min(line.find_first_of("#;"), line.size());
    const size_t b = SkipSpaces(line, 0, stop);
    const size_t e = TrimEnd(line, b, stop);
    // Sections are tested before keys, so a line such as "[a=b]" is a heading.
    if (e > b && line[b] == '[' && line[e - 1] == ']') {
      const size_t sb = SkipSpaces(line, b + 1, e - 1);
      section = line.substr(sb, TrimEnd(line, sb, e - 1) - sb);
    } else if (const size_t eq = line.find('='); eq < e) {
      const size_t ke = TrimEnd(line, b, eq);
      const ValueSpan v = FindValue(line);
      // lines_.size() is the index this line gets from the push_back below, so the entry has to be
      // added first.
      entries_.push_back({section, line.substr(b, ke - b), line.substr(v.begin, v.end - v.begin), lines_.size()});
    }
    lines_.push_back(line);
  }
  // Reaching the end of the file sets the eof and fail bits but not bad, so a normal end counts as
  // success.
  return !in.bad();
}

bool IniDocument::CanHold(size_t i, const std::string& value) const {
  if (i >= entries_.size() || value.find_first_of("#;\r\n") != std::string::npos) return false;
  const std::string& key = entries_[i].key;
  const size_t end = TrimEnd(value, 0, value.size());
  // Load would read "[a = b]" as a section, so a key "[a" cannot take the value "b]". Trailing
  // spaces are left out of the test because Load trims them too.
  return key.empty() || key.front() != '[' || end == 0 || value[end - 1] != ']';
}

bool IniDocument::SetValue(size_t i, const std::string& value) {
  if (!CanHold(i, value)) return false;
  Entry& entry = entries_[i];
  std::string& line = lines_[entry.line];
  ValueSpan v = FindValue(line);
  std::string text = value;
  // Turns "name =" into "name = x"; without this the new value would touch the '='.
  if (v.begin == v.end && v.begin > 0 && line[v.begin - 1] == '=' && !text.empty()) text = " " + text;
  line = line.substr(0, v.begin) + text + line.substr(v.end);
  entry.value = value;
  return true;
}

bool IniDocument::Save(const std::filesystem::path& path) const {
  // The new text goes to a second file first, so the old settings stay whole while it is being
  // written.
  std::filesystem::path temp = path;
  temp += ".tmp";
  {
    std::ofstream out(temp, std::ios::trunc);
    if (!out) return false;
    for (const std::string& l : lines_) out << l << '\n';
    // Flushed here so that a write error shows up before the old file is replaced.
    out.flush();
    if (!out) {
      std::error_code ec;
      std::filesystem::remove(temp, ec);
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (ec) std::filesystem::remove(temp, ec);
  return !ec;
}

SettingsDialog::SettingsDialog(ImGuiDrawer* drawer, std::filesystem::path settings_path)
    : ImGuiDialog(drawer), path_(std::move(settings_path)) {
  if (!document_.Load(path_)) status_ = "Cannot read " + path_.string();
  for (const auto& e : document_.entries()) edits_.push_back(e.value);
}

SettingsDialog::~SettingsDialog() = default;

bool SettingsDialog::Save() {
  for (size_t i = 0; i < edits_.size(); ++i) {
    if (edits_[i].find_first_of("#;\r\n") != std::string::npos) {
      status_ = "A value cannot contain '#', ';' or a line break; nothing was saved.";
      return false;
    }
    // The forbidden characters were ruled out above and edits_ has one string per entry, so only
    // the bracket rule can fail here.
    if (!document_.CanHold(i, edits_[i])) {
      status_ = "The value of " + document_.entries()[i].key +
                " cannot end with ']', since its key begins with '['; nothing was saved.";
      return false;
    }
  }
  for (size_t i = 0; i < edits_.size(); ++i) {
    if (edits_[i] != document_.entries()[i].value) document_.SetValue(i, edits_[i]);
  }
  if (!document_.Save(path_)) {
    status_ = "Cannot write " + path_.string() + "; nothing was saved.";
    return false;
  }
  status_ = "Saved. Restart the game to apply the changes.";
  return true;
}

void SettingsDialog::OnDraw(ImGuiIO&) {
  ImGui::SetNextWindowSize(ImVec2(520, 560), ImGuiCond_FirstUseEver);
  if (ImGui::Begin("Settings##rex/main")) {
    ImGui::TextUnformatted(path_.string().c_str());
    ImGui::Separator();
    std::string section = "\x01";
    const auto& entries = document_.entries();
    for (size_t i = 0; i < entries.size() && i < edits_.size(); ++i) {
      if (entries[i].section != section) {
        section = entries[i].section;
        if (!section.empty()) ImGui::TextUnformatted(("[" + section + "]").c_str());
      }
      // The same key may appear in several sections; the index gives each field its own ImGui
      // identity.
      ImGui::PushID(int(i));
      ImGui::InputText(entries[i].key.c_str(), &edits_[i]);
      ImGui::PopID();
    }
    ImGui::Separator();
    if (ImGui::Button("Save")) Save();
    if (!status_.empty()) ImGui::TextWrapped("%s", status_.c_str());
  }
  // ImGui requires End even when Begin returned false, so this stays outside the if.
  ImGui::End();
}

}  // namespace rex::ui
