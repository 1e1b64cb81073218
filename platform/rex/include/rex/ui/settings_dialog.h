#pragma once
// The settings overlay: shows the keys of a settings file (INI: [sections] and key = value lines)
// and writes edited values back, keeping every comment and line the user wrote.

#include <filesystem>
#include <string>
#include <vector>

#include "rex/ui/imgui_drawer.h"

namespace rex::ui {

// An INI file held line by line, so a save changes only the values that were edited.
class IniDocument {
 public:
  struct Entry {
    std::string section;  // as written
    std::string key;      // as written
    std::string value;    // trimmed, comment cut off
    size_t line = 0;      // index into lines
  };

  // False when the file cannot be read (the document is then empty).
  bool Load(const std::filesystem::path& path);
  // Writes through a temporary file that replaces the original, so a failed write never leaves a
  // half-written settings file. False (file unchanged) on failure.
  bool Save(const std::filesystem::path& path) const;

  const std::vector<Entry>& entries() const { return entries_; }
  // Whether entry i's line can hold the value, reading back as the same key with that value: a
  // value cannot contain '#', ';' or a line break, and under a key that begins with '[' it cannot
  // end with ']' (the line would read back as a section header).
  bool CanHold(size_t i, const std::string& value) const;
  // Sets the value of entry i, keeping the line's key, spacing and trailing comment. False (nothing
  // changed) for a value the line cannot hold.
  bool SetValue(size_t i, const std::string& value);
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
  std::vector<Entry> entries_;
};

class SettingsDialog : public ImGuiDialog {
 public:
  // Name prefix of every ImGui window of this dialog.
  static constexpr const char* kWindowPrefix = "Settings##rex/";

  SettingsDialog(ImGuiDrawer* drawer, std::filesystem::path settings_path);
  ~SettingsDialog() override;

  void OnDraw(ImGuiIO& io) override;

  const std::filesystem::path& settings_path() const { return path_; }
  IniDocument& document() { return document_; }
  const std::string& status() const { return status_; }
  bool Save();

 private:
  std::filesystem::path path_;
  IniDocument document_;
  std::vector<std::string> edits_;  // one text buffer per entry
  std::string status_;
};

}  // namespace rex::ui
