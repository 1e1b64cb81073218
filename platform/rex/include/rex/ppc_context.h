#pragma once
// The PowerPC register context every translated function and every hook works on.

#include <cstddef>
#include <cstdint>

namespace rex::system {
class XThread;
}

struct PPCCRField {
  bool lt = false;
  bool gt = false;
  bool eq = false;
  bool so = false;
};

// One 128-bit vector register: four 32-bit lanes, lane 0 being the element at the lowest guest address
// when the register is loaded from memory. Lanes hold host-order bit patterns.
struct PPCVectorRegister {
  uint32_t u32[4] = {0, 0, 0, 0};
};

struct PPCContext {
  // General registers. Arguments arrive in r3-r10, the result leaves in r3, r1 is the stack pointer.
  uint64_t r0 = 0, r1 = 0, r2 = 0, r3 = 0, r4 = 0, r5 = 0, r6 = 0, r7 = 0;
  uint64_t r8 = 0, r9 = 0, r10 = 0, r11 = 0, r12 = 0, r13 = 0, r14 = 0, r15 = 0;
  uint64_t r16 = 0, r17 = 0, r18 = 0, r19 = 0, r20 = 0, r21 = 0, r22 = 0, r23 = 0;
  uint64_t r24 = 0, r25 = 0, r26 = 0, r27 = 0, r28 = 0, r29 = 0, r30 = 0, r31 = 0;
  // Floating-point registers. Float arguments arrive in f1-f13, the result leaves in f1.
  double f0 = 0, f1 = 0, f2 = 0, f3 = 0, f4 = 0, f5 = 0, f6 = 0, f7 = 0;
  double f8 = 0, f9 = 0, f10 = 0, f11 = 0, f12 = 0, f13 = 0, f14 = 0, f15 = 0;
  double f16 = 0, f17 = 0, f18 = 0, f19 = 0, f20 = 0, f21 = 0, f22 = 0, f23 = 0;
  double f24 = 0, f25 = 0, f26 = 0, f27 = 0, f28 = 0, f29 = 0, f30 = 0, f31 = 0;
  uint64_t lr = 0;
  uint64_t ctr = 0;
  uint64_t xer = 0;
  PPCCRField cr0, cr1, cr2, cr3, cr4, cr5, cr6, cr7;
  uint32_t fpscr = 0;
  // Vector registers. A vector argument arrives in v1 onwards (some of audio library B's kernels take
  // their input block in v1).
  PPCVectorRegister v0, v1, v2, v3, v4, v5, v6, v7, v8, v9, v10, v11, v12, v13, v14, v15;
  PPCVectorRegister v16, v17, v18, v19, v20, v21, v22, v23, v24, v25, v26, v27, v28, v29, v30, v31;
  // The guest thread this context runs on (null for a context made by host code outside any thread).
  rex::system::XThread* thread = nullptr;

  // Indexed access for code that walks the register file (argument marshalling, dumps).
  // The registers of each kind are contiguous (checked below), so they are addressed from the
  // record's start rather than by stepping past one member.
  uint64_t& gpr(unsigned n) { return *reinterpret_cast<uint64_t*>(Byte(offsetof(PPCContext, r0) + 8 * (n & 31))); }
  uint64_t gpr(unsigned n) const {
    return *reinterpret_cast<const uint64_t*>(Byte(offsetof(PPCContext, r0) + 8 * (n & 31)));
  }
  double& fpr(unsigned n) { return *reinterpret_cast<double*>(Byte(offsetof(PPCContext, f0) + 8 * (n & 31))); }
  double fpr(unsigned n) const {
    return *reinterpret_cast<const double*>(Byte(offsetof(PPCContext, f0) + 8 * (n & 31)));
  }
  PPCVectorRegister& vr(unsigned n) {
    return *reinterpret_cast<PPCVectorRegister*>(Byte(offsetof(PPCContext, v0) + 16 * (n & 31)));
  }
  const PPCVectorRegister& vr(unsigned n) const {
    return *reinterpret_cast<const PPCVectorRegister*>(Byte(offsetof(PPCContext, v0) + 16 * (n & 31)));
  }

 private:
  char* Byte(size_t offset) { return reinterpret_cast<char*>(this) + offset; }
  const char* Byte(size_t offset) const { return reinterpret_cast<const char*>(this) + offset; }
};

static_assert(offsetof(PPCContext, r31) - offsetof(PPCContext, r0) == 8 * 31, "general registers are contiguous");
static_assert(offsetof(PPCContext, f31) - offsetof(PPCContext, f0) == 8 * 31, "float registers are contiguous");
static_assert(offsetof(PPCContext, v31) - offsetof(PPCContext, v0) == 16 * 31, "vector registers are contiguous");

namespace rex {
// Argument n of a guest call, r3 onwards, as the 32-bit word the guest passed.
inline uint32_t Arg(const PPCContext& ctx, unsigned n) { return uint32_t(ctx.gpr(3 + n)); }
// A register's 32-bit word: its low half, unsigned or signed. The upper half carries nothing a
// 32-bit value means (a callee may leave anything there).
inline uint32_t Low32(uint64_t r) { return uint32_t(r); }
inline int32_t LowS32(uint64_t r) { return int32_t(uint32_t(r)); }
}  // namespace rex
