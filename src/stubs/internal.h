#pragma once
// State resets of the hook files, for stubs::testing::ResetHooks.

namespace stubs::detail {
void ResetSystemHooks();
void ResetBootHooks();
}  // namespace stubs::detail
