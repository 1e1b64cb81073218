// Wheel polling on a scripted raw-state and property library: range, steering lock, paddles,
// selector, accessors and setters.

#include <bit>
#include <map>
#include <optional>

#include "pads_test.h"

namespace game::input::testing {
namespace {

// Gives the order in which SetUp numbers the identifiers, and is the list the fake searches to
// turn identifier bytes back into an address.
constexpr uint32_t kPropertyIds[] = {
    guest::kInputPropertyRotationRange, guest::kInputPropertySelectorKind, guest::kInputPropertySelectorFitted,
    guest::kInputPropertySelectorPosition, guest::kInputPropertyPedalOne, guest::kInputPropertyPedalTwo,
    guest::kInputPropertySteering, guest::kInputPropertyShiftDown, guest::kInputPropertyShiftUp,
};

// Replaces the raw-state call and the three property getters with fakes that answer from the
// members below. properties and queries are both keyed by the identifier's guest address, not by
// its bytes.
class WheelPollTest : public PadTest {
 protected:
  void SetUp() override {
    PadTest::SetUp();
    // Distinct identifiers: every byte of the n-th one is n + 1.
    for (uint32_t i = 0; i < std::size(kPropertyIds); ++i) rex::FillGuest(base(), kPropertyIds[i], uint8_t(i + 1), 16);
    FakeAt(guest::kInputGetRawState).Does([this](PPCContext& c, uint8_t* b) {
      // This call reports success as 1, unlike the controller calls, where 0 is success.
      c.r3 = raw_state_ok ? 1 : 0;
      if (!raw_state_ok) return;
      rex::Store32(b, uint32_t(c.r4), kDevice);
      rex::Store32(b, uint32_t(c.r5), new_data);
    });
    for (uint32_t function : {guest::kInputDeviceGetInt, guest::kInputDeviceGetFloat, guest::kInputDeviceGetBool}) {
      FakeAt(function).Does([this](PPCContext& c, uint8_t* b) {
        // Kept before r3 is set to 0, the failure result that stands unless a property is found.
        const uint64_t device = c.r3;
        c.r3 = 0;
        for (uint32_t id : kPropertyIds) {
          if (rex::Load64(b, id) != c.r4 || rex::Load64(b, id + 8) != c.r5) continue;
          // Counted before the answer is decided, so failed queries count as well.
          ++queries[id];
          const auto it = properties.find(id);
          // A wrong device, a property with no entry and an entry of nullopt all fail alike and
          // leave the output word untouched.
          if (device != kDevice || it == properties.end() || !it->second) return;
          // One raw 32-bit word serves all three getters. The fake does not check the kind asked
          // for, so float properties must be set through SetFloat, which stores their bits.
          rex::Store32(b, uint32_t(c.r6), *it->second);
          c.r3 = 1;
          return;
        }
      });
    }
    // A poll fails when the range cannot be read, so every case starts with a usable one.
    properties[guest::kInputPropertyRotationRange] = 900;
  }

  uint32_t PollWheel(uint32_t port = 0) {
    // Takes the wheel records' address, not the pad block's.
    Call(addr::kWheelPoll, {kDevices, port});
    return uint32_t(Result());
  }
  void SetFloat(uint32_t id, float v) { properties[id] = std::bit_cast<uint32_t>(v); }
  float WheelFloat(uint32_t offset) { return rex::LoadF32(base(), WheelField(0, offset)); }
  int8_t Shift() { return int8_t(rex::Load8(base(), WheelField(0, wheel_record::kShiftEvent))); }

  static constexpr uint32_t kDevice = 0x1234;
  bool raw_state_ok = true;
  uint32_t new_data = 1;
  std::map<uint32_t, std::optional<uint32_t>> properties;  // nullopt: the query fails
  std::map<uint32_t, int> queries;
};

TEST_F(WheelPollTest, RotationRangeOfNoValueTakes270) {
  // 0xFFFF, 0 and 0xFFC0 are replaced by 270, while 0xFFFE is an ordinary number and is stored as
  // 65534.
  for (auto [reported, stored] : {std::pair<uint32_t, float>{0xFFFF, 270.0f}, {0, 270.0f}, {0xFFC0, 270.0f},
                                  {900, 900.0f}, {0xFFFE, 65534.0f}}) {
    // The range is read once per record, so without a reset the later values would not be asked
    // for.
    Call(addr::kWheelRecordReset, {kDevices, 0});
    properties[guest::kInputPropertyRotationRange] = reported;
    EXPECT_EQ(PollWheel(), 1u);
    EXPECT_EQ(WheelFloat(wheel_record::kRange), stored) << reported;
    EXPECT_EQ(rex::Load8(base(), WheelField(0, wheel_record::kPropertiesRead)), 1);
  }
}

TEST_F(WheelPollTest, OneTimePropertiesAreReadOnceAndAFailedRangeFailsThePoll) {
  properties[guest::kInputPropertyRotationRange] = std::nullopt;
  EXPECT_EQ(PollWheel(), 0u);
  properties[guest::kInputPropertyRotationRange] = 540;
  properties[guest::kInputPropertySelectorKind] = 4;
  properties[guest::kInputPropertySelectorFitted] = 1;
  properties[guest::kInputPropertySelectorPosition] = 0x105;
  EXPECT_EQ(PollWheel(), 1u);
  EXPECT_EQ(PollWheel(), 1u);
  // Once for the failed poll and once for the first good one; the third poll does not ask again.
  EXPECT_EQ(queries[guest::kInputPropertyRotationRange], 2);
  // A single query over three polls shows that the failed poll gave up before reaching the
  // selector, and that the kind is not read again.
  EXPECT_EQ(queries[guest::kInputPropertySelectorKind], 1);
  // The position can change while playing, so each of the two good polls asks for it.
  EXPECT_EQ(queries[guest::kInputPropertySelectorPosition], 2);
  Call(addr::kWheelSelector, {kBlock, 0});
  // The position was reported as 0x105; the 0x100 bit does not reach the result.
  EXPECT_EQ(Result(), 5u);
  // A kind below 4 means no selector.
  Call(addr::kWheelRecordReset, {kDevices, 0});
  properties[guest::kInputPropertySelectorKind] = 3;
  PollWheel();
  EXPECT_EQ(rex::Load8(base(), WheelField(0, wheel_record::kSelectorPresent)), 0);
  // Without new data the properties are not read again and no shift is reported.
  new_data = 0;
  const auto before = queries;
  EXPECT_EQ(PollWheel(), 1u);
  // Comparing the whole map catches a query of any property, not just the ones used above.
  EXPECT_EQ(queries, before);
}

TEST_F(WheelPollTest, SteeringIsRescaledToTheSteeringLock) {
  struct Case {
    float lock, range, read, stored;
  };
  // The stored value is read * range / lock, held within -1 to 1: 0.5 * 270 / 180 gives 0.75, and
  // 0.9 would give 1.35 and is cut to 1. A lock of 0, or one not smaller than the range, leaves
  // the value as read.
  const Case cases[] = {
      {0.0f, 270.0f, 0.5f, 0.5f},     {180.0f, 270.0f, 0.5f, 0.75f},  {180.0f, 270.0f, 0.9f, 1.0f},
      {180.0f, 270.0f, -0.9f, -1.0f}, {180.0f, 270.0f, 0.0f, 0.0f},   {270.0f, 270.0f, 0.5f, 0.5f},
      {400.0f, 270.0f, 0.5f, 0.5f},
  };
  for (const Case& c : cases) {
    Call(addr::kWheelRecordReset, {kDevices, 0});
    properties[guest::kInputPropertyRotationRange] = uint32_t(c.range);
    rex::StoreF32(base(), kBlock + pad_block::kSteeringLock, c.lock);
    SetFloat(guest::kInputPropertySteering, c.read);
    SetFloat(guest::kInputPropertyPedalOne, 0.25f);
    properties[guest::kInputPropertyPedalTwo] = std::nullopt;  // keeps its value
    // Written straight into the record so there is a value that the failed pedal query can be seen
    // to keep.
    rex::StoreF32(base(), WheelField(0, wheel_record::kPedalTwo), 0.125f);
    PollWheel();
    EXPECT_EQ(WheelFloat(wheel_record::kSteering), c.stored) << c.lock << " " << c.read;
    EXPECT_EQ(WheelFloat(wheel_record::kPedalOne), 0.25f);
    EXPECT_EQ(WheelFloat(wheel_record::kPedalTwo), 0.125f);
  }
}

TEST_F(WheelPollTest, AHeldPaddleShiftsOnceEveryTwelvePolls) {
  for (auto [paddle, direction] : {std::pair<uint32_t, int8_t>{guest::kInputPropertyShiftDown, -1},
                                   {guest::kInputPropertyShiftUp, 1}}) {
    Call(addr::kWheelRecordReset, {kDevices, 0});
    // Both paddles are let go first, so the second round does not inherit the one held in the
    // first.
    properties[guest::kInputPropertyShiftDown] = 0;
    properties[guest::kInputPropertyShiftUp] = 0;
    properties[paddle] = 1;
    std::vector<int> shifts;
    for (int poll = 1; poll <= 26; ++poll) {
      PollWheel();
      if (Shift() != 0) {
        EXPECT_EQ(Shift(), direction);
        shifts.push_back(poll);
      }
    }
    // The first poll shifts at once, then every twelfth after it. Running to 26 also shows that no
    // extra shift follows the third.
    EXPECT_EQ(shifts, (std::vector<int>{1, 13, 25}));
  }
}

TEST_F(WheelPollTest, AccessorsAndSettersIgnoreAPortOutside0To3) {
  PollWheel();
  rex::StoreF32(base(), WheelField(0, wheel_record::kSteering), -0.5f);
  rex::Store8(base(), WheelField(0, wheel_record::kShiftEvent), 0xFF);
  for (uint32_t port : {0u, 4u}) {
    const bool valid = port == 0;
    Call(addr::kWheelSteering, {kBlock, port});
    // Float results come back in f1 as a double; a port outside the range gives 0.
    EXPECT_EQ(ctx.f1, valid ? -0.5 : 0.0);
    Call(addr::kWheelShiftEvent, {kBlock, port});
    // Compared at 64 bits, so the shift byte must be sign-extended over the whole register.
    EXPECT_EQ(int64_t(Result()), valid ? -1 : 0);
  }
  // A copy of the entire block, so a write for port 4 landing anywhere in it would show.
  const std::vector<uint8_t> before(base() + kBlock, base() + kBlock + pad_block::kSize);
  // The float argument goes in f1 while the others go in the list. This 0.5 is still in f1 for the
  // effect request on port 1 below, which stores it as the force scale.
  ctx.f1 = 0.5;
  Call(addr::kPadSetEffectRequest, {kBlock, 4, 3});
  Call(addr::kPadSetRecordFloat, {kBlock, 4});
  EXPECT_EQ(std::vector<uint8_t>(base() + kBlock, base() + kBlock + pad_block::kSize), before);
  Call(addr::kPadSetEffectRequest, {kBlock, 1, 3});
  ctx.f1 = 0.75;
  Call(addr::kPadSetRecordFloat, {kBlock, 1});
  EXPECT_EQ(rex::Load32(base(), WheelField(1, wheel_record::kRequestedSet)), 3u);
  EXPECT_EQ(rex::LoadF32(base(), WheelField(1, wheel_record::kForceScale)), 0.5f);
  EXPECT_EQ(rex::LoadF32(base(), WheelField(1, wheel_record::kLevel)), 0.75f);
}

}  // namespace
}  // namespace game::input::testing
