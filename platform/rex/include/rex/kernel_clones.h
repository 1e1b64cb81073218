#pragma once
// A kernel built twice, for the base instruction set and for one extension, with the better build
// running on the processor at hand. ISA is a name that both the target attribute and
// __builtin_cpu_supports take ("avx2", "fma", "sse4.1"); the declaration is split into its parts so
// that the function can be defined with its body right after the macro:
//
//   REX_KERNEL_CLONES("avx2", void, AddFloats, (uint8_t* dst, const uint8_t* src, uint32_t n),
//                     (dst, src, n)) {
//     ...
//   }
//
// The plain build lets the compiler clone the function (target_clones): the dynamic loader picks the
// clone through an ifunc as the program starts. A ThreadSanitizer build cannot use ifuncs: the loader
// runs their resolvers before the sanitizer's run time is set up, and the instrumented resolver
// crashes the process before main. There the body becomes an always-inlined function, inlined into
// one wrapper built for the extension and one built for the base set, and the function calls the
// wrapper that __builtin_cpu_supports chose on its first call: the same two builds of the body, the
// same one running, so the sanitizer sees the code that the plain build runs.

#include "rex/sanitizers.h"

#if REX_TSAN
#define REX_KERNEL_CLONES(isa, ret, name, params, args)                                                    \
  [[gnu::always_inline]] static inline ret name##Body params;                                             \
  __attribute__((target(isa))) static ret name##Extended params { return name##Body args; }              \
  static ret name##Base params { return name##Body args; }                                                \
  ret name params {                                                                                        \
    static ret(*const chosen) params = (__builtin_cpu_init(), __builtin_cpu_supports(isa)) ? name##Extended \
                                                                                           : name##Base;  \
    return chosen args;                                                                                    \
  }                                                                                                        \
  inline ret name##Body params
#else
#define REX_KERNEL_CLONES(isa, ret, name, params, args) \
  __attribute__((target_clones(isa, "default"))) ret name params
#endif
