#pragma once
// Runtime flags: declared once with a default, set from the command line (--name=value), from the
// environment (REX_NAME=value) and from the settings file, read anywhere.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rex::cvar {

class FlagBase {
 public:
  FlagBase(const char* name, const char* description, const char* category);
  virtual ~FlagBase() = default;
  const std::string& name() const { return name_; }
  const std::string& description() const { return description_; }
  const std::string& category() const { return category_; }
  // Parses the text; false (value unchanged) when it does not fit the flag's type.
  virtual bool SetFromString(std::string_view text) = 0;
  virtual std::string ToString() const = 0;
  virtual void ResetToDefault() = 0;

 private:
  std::string name_, description_, category_;
};

// The text's value as the type, false when it is not one. Numbers take the whole text (blanks around
// it aside); a double must be finite and in range ("nan" and "inf" are not values).
bool ParseValue(std::string_view text, bool* out);
bool ParseValue(std::string_view text, int32_t* out);
bool ParseValue(std::string_view text, int64_t* out);
bool ParseValue(std::string_view text, uint32_t* out);
bool ParseValue(std::string_view text, double* out);
bool ParseValue(std::string_view text, std::string* out);
std::string FormatValue(bool v);
std::string FormatValue(int32_t v);
std::string FormatValue(int64_t v);
std::string FormatValue(uint32_t v);
std::string FormatValue(double v);
std::string FormatValue(const std::string& v);

template <typename T>
class Flag final : public FlagBase {
 public:
  Flag(const char* name, T default_value, const char* description, const char* category)
      : FlagBase(name, description, category), value_(default_value), default_(default_value) {}
  const T& operator*() const { return value_; }
  const T& get() const { return value_; }
  void set(T v) { value_ = std::move(v); }
  bool SetFromString(std::string_view text) override {
    T v{};
    if (!ParseValue(text, &v)) return false;
    value_ = std::move(v);
    return true;
  }
  std::string ToString() const override { return FormatValue(value_); }
  void ResetToDefault() override { value_ = default_; }

 private:
  T value_;
  T default_;
};

FlagBase* FindFlag(std::string_view name);
std::vector<FlagBase*> AllFlags();

// Sets a flag from text. False for an unknown name or a value that does not parse.
bool SetFlagByName(std::string_view name, std::string_view value);

// The flag's value converted to T; T{} when there is no such flag or it does not convert.
template <typename T>
T Query(std::string_view name) {
  T v{};
  if (FlagBase* f = FindFlag(name)) ParseValue(f->ToString(), &v);
  return v;
}

// The command-line pass: --name=value, --name value, and --name alone for a true boolean.
// Returns the arguments that are not flags; unknown flags are reported in `errors`.
std::vector<std::string> ParseCommandLine(int argc, const char* const* argv,
                                          std::vector<std::string>* errors = nullptr);
// The environment pass: REX_<NAME in capitals>=value for every declared flag.
void ApplyEnvironment();
// The settings-file pass: every `name = value` line whose name is a flag, in any section.
// Returns the number of flags set; a missing or unreadable file sets none.
int ApplyConfigFile(const std::filesystem::path& path);
// Back to every default (tests).
void ResetAllToDefaults();

}  // namespace rex::cvar

#define REX_DEFINE_FLAG(type, name, default_value, description, category) \
  ::rex::cvar::Flag<type> FLAGS_##name(#name, default_value, description, category)
#define REX_DECLARE_FLAG(type, name) extern ::rex::cvar::Flag<type> FLAGS_##name
