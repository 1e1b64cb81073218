/*
 * Reads environment variables as text, presence, flag or number, with a fallback that applies only
 * when the variable is unset.
 */
#include "rex/env.h"

#include <cstdlib>

namespace rex::env {

std::optional<std::string_view> Text(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  return std::string_view(v);
}

bool Present(const char* name) { return std::getenv(name) != nullptr; }

bool Flag(const char* name, bool fallback) {
  const char* v = std::getenv(name);
  // atoi yields 0 for text without a leading number, so "true" or an empty value gives false.
  return v ? std::atoi(v) != 0 : fallback;
}

int Int(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v ? std::atoi(v) : fallback;
}

bool StartsWith(const char* name, char c) {
  const char* v = std::getenv(name);
  return v && v[0] == c;
}

}  // namespace rex::env
