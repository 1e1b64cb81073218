#pragma once
// Text conversion shared by the platform's routines that hand 16-bit guest texts to the host.

#include <string>

namespace guest {

// UTF-16 units to UTF-8 (a lone surrogate becomes U+FFFD).
std::string Utf8FromUtf16(const std::u16string& in);

}  // namespace guest
