// Built into every test program of a sanitizer build: a report fails the test that caused it, whoever
// runs the program (CTest, a developer by hand), and the options the environment gives still come on
// top of these.

// Undefined behaviour stops the program (the build also compiles the checks without recovery).
extern "C" __attribute__((visibility("default"), used)) const char* __ubsan_default_options() {
  return "halt_on_error=1:print_stacktrace=1";
}

// AddressSanitizer stops at its first report and LeakSanitizer looks for leaks at exit.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
  return "halt_on_error=1:detect_leaks=1";
}

// ThreadSanitizer stops at its first report, so the test that raced is the one that fails, with both
// stacks of a lock-order inversion.
extern "C" __attribute__((visibility("default"), used)) const char* __tsan_default_options() {
  return "halt_on_error=1:second_deadlock_stack=1";
}

// Races that ThreadSanitizer finds inside the software Vulkan driver, between the driver's own threads
// on the driver's own memory, are the driver's: it is not instrumented, so the sanitizer sees its
// locking only through the calls it intercepts and not the driver's atomics.
extern "C" __attribute__((visibility("default"), used)) const char* __tsan_default_suppressions() {
  return "race:libvulkan_lvp.so\n";
}
