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
  // The value the flag has when nothing sets it, in the form ToString gives.
  virtual std::string DefaultToString() const = 0;
  virtual void ResetToDefault() = 0;
  // What the flag takes, for a message about a value it refused ("a whole number", a list of names).
  virtual std::string_view accepted() const = 0;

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
std::string_view AcceptedValues(const bool*);
std::string_view AcceptedValues(const int32_t*);
std::string_view AcceptedValues(const int64_t*);
std::string_view AcceptedValues(const uint32_t*);
std::string_view AcceptedValues(const double*);
std::string_view AcceptedValues(const std::string*);

template <typename T>
class Flag final : public FlagBase {
 public:
  // A value the type takes but `check` refuses is refused like text that does not parse; `accepted`
  // then says what the check takes.
  using Check = bool (*)(const T& value);
  Flag(const char* name, T default_value, const char* description, const char* category, Check check = nullptr,
       const char* accepted = nullptr)
      : FlagBase(name, description, category),
        value_(default_value),
        default_(default_value),
        check_(check),
        accepted_(accepted) {}
  const T& operator*() const { return value_; }
  const T& get() const { return value_; }
  void set(T v) { value_ = std::move(v); }
  bool SetFromString(std::string_view text) override {
    T v{};
    if (!ParseValue(text, &v) || (check_ && !check_(v))) return false;
    value_ = std::move(v);
    return true;
  }
  std::string ToString() const override { return FormatValue(value_); }
  std::string DefaultToString() const override { return FormatValue(default_); }
  void ResetToDefault() override { value_ = default_; }
  std::string_view accepted() const override {
    return accepted_ ? std::string_view(accepted_) : AcceptedValues(static_cast<const T*>(nullptr));
  }

 private:
  T value_;
  T default_;
  Check check_;
  const char* accepted_;
};

FlagBase* FindFlag(std::string_view name);
std::vector<FlagBase*> AllFlags();

// Sets a flag from text. False for an unknown name or a value that does not parse.
bool SetFlagByName(std::string_view name, std::string_view value);
// The message about a value the flag refused, given through `where` (as the user wrote its name):
// bad value "<value>" for <where> (expected <what it takes>); it stays "<its value>".
std::string RefusedValueMessage(const FlagBase& flag, std::string_view where, std::string_view value);

// The flag's value converted to T; T{} when there is no such flag or it does not convert.
template <typename T>
T Query(std::string_view name) {
  T v{};
  if (FlagBase* f = FindFlag(name)) ParseValue(f->ToString(), &v);
  return v;
}

// The command-line pass: --name=value, --name value, and --name alone for a true boolean; --help or -h
// asks for the list of flags.
struct CommandLine {
  bool help = false;                 // --help or -h was given
  std::vector<std::string> words;    // the arguments that are not flags
  std::vector<std::string> errors;   // arguments that cannot be understood (unknown flags, a missing value)
  std::vector<std::string> refused;  // RefusedValueMessage for each value a known flag refused
};
CommandLine ParseCommandLine(int argc, const char* const* argv);
// What --help prints: how flags are given, then every declared flag by category, each on one line as
// "  --name=<default>" and its description with what it takes.
std::string HelpText(std::string_view program);
// The environment pass: REX_<NAME in capitals>=value for every declared flag. Returns a
// RefusedValueMessage for each value a flag refused.
std::vector<std::string> ApplyEnvironment();
// The settings-file pass: every `name = value` line whose name is a flag, in any section.
// Returns the number of flags set; a missing or unreadable file sets none.
int ApplyConfigFile(const std::filesystem::path& path);
// Back to every default (tests).
void ResetAllToDefaults();

}  // namespace rex::cvar

#define REX_DEFINE_FLAG(type, name, default_value, description, category) \
  ::rex::cvar::Flag<type> FLAGS_##name(#name, default_value, description, category)
// A flag whose values are further checked (see Flag): `accepted` names what the check takes.
#define REX_DEFINE_CHECKED_FLAG(type, name, default_value, check, accepted, description, category) \
  ::rex::cvar::Flag<type> FLAGS_##name(#name, default_value, description, category, check, accepted)
#define REX_DECLARE_FLAG(type, name) extern ::rex::cvar::Flag<type> FLAGS_##name
