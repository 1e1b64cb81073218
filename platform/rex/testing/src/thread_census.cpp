// Built into every test program of the plain build that is not marked THREADS in its corvane_test.
// The ThreadSanitizer tree builds and runs only the marked programs, so a thread started anywhere
// else would never be watched for races: every thread such a program starts passes through here, and
// the test that started it fails with what to do. The program's own definition outranks the C
// library's for every caller in the process (the standard library's and the drivers' included).

#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>

#include <gtest/gtest.h>

namespace {

using CreateFn = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

CreateFn NextCreate() {
  static const auto next = reinterpret_cast<CreateFn>(dlsym(RTLD_NEXT, "pthread_create"));
  return next;
}

}  // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*),
                              void* arg) {
  ADD_FAILURE() << program_invocation_short_name
                << " started a thread: mark the program THREADS in its corvane_test (CMakeLists.txt), "
                   "so that the ThreadSanitizer run builds and runs it";
  const CreateFn next = NextCreate();
  if (next == nullptr) {
    return EAGAIN;
  }
  return next(thread, attr, start, arg);
}
