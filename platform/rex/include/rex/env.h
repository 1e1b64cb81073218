#pragma once
// Environment switches. Every module reads its switches through these, so one rule decides what a
// value means. Where a switch's own description fixes another rule (its presence alone, or its
// first character), use Present or Text and state the rule beside the switch.

#include <atomic>
#include <optional>
#include <string_view>

namespace rex::env {

// The variable's value, or nothing when it is not set.
std::optional<std::string_view> Text(const char* name);

// True when the variable is set, whatever its value (also when empty).
bool Present(const char* name);

// The common rule for on/off switches: unset gives the default; a set value is on when its number
// (leading digits, as atoi reads them) is not 0, so "0", "" and "off" are off.
bool Flag(const char* name, bool fallback);

// The variable's number as atoi reads it, or the default when unset.
int Int(const char* name, int fallback);

// True when the variable is set and its first character is `c`.
bool StartsWith(const char* name, char c);

// A switch read once per run: the first On() reads it with `read`, and that answer holds until Reset()
// (which tests use to read it again). Several threads may ask at once; the first answer stored wins.
class OnceSwitch {
 public:
  template <typename Read>
  bool On(Read read) {
    int state = state_.load(std::memory_order_acquire);
    if (state == kUnread) {
      int expected = kUnread;
      const int value = read() ? 1 : 0;
      state = state_.compare_exchange_strong(expected, value, std::memory_order_acq_rel) ? value : expected;
    }
    return state == 1;
  }
  void Reset() { state_.store(kUnread, std::memory_order_release); }

 private:
  static constexpr int kUnread = -1;
  std::atomic<int> state_{kUnread};
};

}  // namespace rex::env
