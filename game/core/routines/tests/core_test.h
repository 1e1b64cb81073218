#pragma once
// The fixture of this module's tests: the shared guest fixture with its fake heap behind OperatorNew
// and OperatorDelete, a fake errno, and helpers for texts and argument lists.

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/core/addresses.h"
#include "game/top_level/heap_addresses.h"
#include "guest/imports.h"
#include "rex/testing/guest_test.h"

namespace game::core::testing {

class CoreTest : public rex::testing::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    heap_ = &UseFakeHeap(top_level::addr::kOperatorNew, top_level::addr::kOperatorDelete);
    errno_cell_ = Alloc(16);
    scratch_begin_ = scratch_next_ = Alloc(kScratchSize);
    FakeAt(guest::kErrnoAddress).Returns(errno_cell_);
  }

  // Short-lived guest data from a ring: a test that lays many samples reuses it from the start.
  uint32_t Scratch(uint32_t size) {
    size = (size + 15) & ~15u;
    if (scratch_next_ + size > scratch_begin_ + kScratchSize) scratch_next_ = scratch_begin_;
    const uint32_t a = scratch_next_;
    scratch_next_ += size;
    rex::FillGuest(base(), a, 0, size);
    return a;
  }
  uint32_t Text(std::string_view s) {
    const uint32_t a = Scratch(uint32_t(s.size()) + 16);
    rex::StoreString(base(), a, s);
    return a;
  }
  uint32_t WText(std::u16string_view s) {
    const uint32_t a = Scratch(uint32_t(2 * s.size()) + 16);
    rex::StoreWString(base(), a, s);
    return a;
  }
  std::string ReadString(uint32_t a, size_t max = 4096) { return rex::LoadString(base(), a, max); }
  std::string ReadBytes(uint32_t a, size_t n) {
    std::string out(n, '\0');
    rex::CopyFromGuest(base(), a, out.data(), n);
    return out;
  }
  // The text of a guest string record.
  std::string GuestStringText(uint32_t s) {
    const uint32_t cap = rex::Load32(base(), s + 20);
    const uint32_t data = cap > 15 ? rex::Load32(base(), s) : s;
    return ReadBytes(data, rex::Load32(base(), s + 16));
  }

  // Calls with argument slots: slots 0-7 in r3-r10, the rest in the caller's argument area.
  void CallSlots(uint32_t address, const std::vector<uint64_t>& slots) {
    for (size_t i = 0; i < slots.size(); ++i) {
      if (i < 8) ctx.gpr(unsigned(3 + i)) = slots[i];
      else rex::Store64(base(), uint32_t(ctx.r1) + 0x10 + 8 * uint32_t(i), slots[i]);
    }
    dispatcher().Call(ctx, address);
  }
  // Lays an argument list of 8-byte slots and returns its address.
  uint32_t ArgList(const std::vector<uint64_t>& slots) {
    const uint32_t a = Scratch(uint32_t(8 * slots.size()) + 8);
    for (size_t i = 0; i < slots.size(); ++i) rex::Store64(base(), a + 8 * uint32_t(i), slots[i]);
    return a;
  }
  static uint64_t D(double v) { return std::bit_cast<uint64_t>(v); }

  uint32_t Errno() { return rex::Load32(base(), errno_cell_); }
  void SetErrno(uint32_t v) { rex::Store32(base(), errno_cell_, v); }

  static constexpr uint32_t kScratchSize = 8 << 20;
  uint32_t scratch_begin_ = 0, scratch_next_ = 0;
  rex::testing::FakeHeap* heap_ = nullptr;
  uint32_t errno_cell_ = 0;
};

}  // namespace game::core::testing
