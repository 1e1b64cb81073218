#pragma once
// The addresses these tests put the library's default operators at, in place of the game's operator
// new and delete (which a program names): every container and string of the tests allocates there.
#include <cstdint>

namespace guest_tests {

constexpr uint32_t kTestOperatorNew = 0x82130100u;
constexpr uint32_t kTestOperatorNewNoThrow = 0x82130104u;
constexpr uint32_t kTestOperatorDelete = 0x82130108u;

}  // namespace guest_tests
