// Every handler's one-line entry reaches its own handler and hands it 4, or the hook entry number
// where the handler takes it.
#include <gtest/gtest.h>

#include "game/resources/addresses.h"
#include "rex/testing/guest_test.h"

namespace game::resources {
namespace {

// Checks the thin entry points that stand in front of the handlers. For each table row the handler
// is replaced by a fake, the entry is called with an entry number, and the test looks at what
// arrived in r3 and what came back. The handlers' own code does not run here, so a failure points
// at the entry or at its table row. A new entry needs a row of its own, with the argument it is
// meant to pass on.
class EntriesTest : public rex::testing::GuestTest {};

TEST_F(EntriesTest, EachEntryHandsItsHandlerFourOrTheEntryNumber) {
  // Zero marks a row whose entry passes its own argument through. It works as a marker because no
  // row expects a handler to be given a literal 0.
  constexpr uint32_t kPass = 0;
  const struct {
    // The argument is the value expected in r3 when the handler starts: either 4, or kPass for the
    // number given to the entry.
    uint32_t entry, handler, argument;
  } entries[] = {
      {addr::kHookHudClearEntry, addr::kHookHudClear, 4},
      {addr::kHookGaugeUpdateEntry, addr::kHookGaugeUpdate, 4},
      {addr::kHookIconShowEntry, addr::kHookIconShow, 4},
      {addr::kHookInitialsFilterEntry, addr::kHookInitialsFilter, 4},
      {addr::kHookTwoDigitPairShowEntry, addr::kHookTwoDigitPairShow, kPass},
      {addr::kHookNumberTextShowEntry, addr::kHookNumberTextShow, 4},
      {addr::kHookTwoDigitShow99Entry, addr::kHookTwoDigitShow99, 4},
      {addr::kHookPlaceShowEntry, addr::kHookPlaceShow, 4},
      {addr::kHookTwoDigitShow105Entry, addr::kHookTwoDigitShow105, 4},
      {addr::kHookBadgePairShowEntry, addr::kHookBadgePairShow, 4},
      {addr::kHookThreeDigitShowEntry, addr::kHookThreeDigitShow, 4},
      {addr::kHookIconTripletShowEntry, addr::kHookIconTripletShow, kPass},
      {addr::kHookStageSetupEntry, addr::kHookStageSetup, 4},
      {addr::kHookRecordTableShowEntry, addr::kHookRecordTableShow, 4},
      {addr::kHookRecordTableHideEntry, addr::kHookRecordTableHide, 4},
      {addr::kHookTwoDigitCounterEntry, addr::kHookTwoDigitCounter, kPass},
      {addr::kHookInfoPanelShowEntry, addr::kHookInfoPanelShow, 4},
      {addr::kHookCountdownShowEntry, addr::kHookCountdownShow, 4},
      {addr::kHookLevelSelectEntry, addr::kHookLevelSelect, 4},
      {addr::kHookStateSpriteUpdateEntry, addr::kHookStateSpriteUpdate, 4},
      {addr::kHookGaugeFloatEntry, addr::kHookGaugeFloat, kPass},
      {addr::kHookScreenClearEntry, addr::kHookScreenClear, 4},
      {addr::kHookDistanceMarkersEntry, addr::kHookDistanceMarkers, 4},
      {addr::kHookSelectorAnimateEntry, addr::kHookSelectorAnimate, 4},
      {addr::kHookSelectorConfirmEntry, addr::kHookSelectorConfirm, 4},
      {addr::kHookSelectorFinishEntry, addr::kHookSelectorFinish, 4},
      {addr::kHookOptionScreenSetupEntry, addr::kHookOptionScreenSetup, 4},
      {addr::kHookSubSelectorAnimateEntry, addr::kHookSubSelectorAnimate, 4},
      {addr::kHookSubSelectorConfirmEntry, addr::kHookSubSelectorConfirm, 4},
      {addr::kHookPositionTimesShowEntry, addr::kHookPositionTimesShow, kPass},
      {addr::kHookTimeListEntryEntry, addr::kHookTimeListEntry, 4},
      {addr::kHookCapturedTimeShowEntry, addr::kHookCapturedTimeShow, 4},
      {addr::kHookThreeTimesShowEntry, addr::kHookThreeTimesShow, kPass},
      {addr::kHookTimePairShowEntry, addr::kHookTimePairShow, kPass},
      {addr::kHookResultShowEntry, addr::kHookResultShow, 4},
      {addr::kHookTwoTimesShowEntry, addr::kHookTwoTimesShow, 4},
      {addr::kHookHoldIndicatorEntry, addr::kHookHoldIndicator, kPass},
      {addr::kHookSelectorSetupEntry, addr::kHookSelectorSetup, 4},
      {addr::kHookThreeDigitCounterEntry, addr::kHookThreeDigitCounter, kPass},
      {addr::kHookTwoDigitPositionedEntry, addr::kHookTwoDigitPositioned, kPass},
      {addr::kHookNumberTextEntry, addr::kHookNumberText, kPass},
      {addr::kHookMarkerEntry, addr::kHookMarker, kPass},
  };
  // The three values in play, 57, 4 and 0x1234, all differ. An entry that passes 4 where it should
  // pass its number, or returns its argument in place of the handler's result, therefore fails.
  constexpr uint32_t kEntryNumber = 57, kCount = 0x1234;
  for (const auto& e : entries) {
    // The fake is held by reference so that the call made below is visible in its count and its
    // recorded registers.
    auto& handler = FakeAt(e.handler).Returns(kCount);
    Call(e.entry, {kEntryNumber});
    // This has to be an ASSERT: if the handler was not reached there is no first call, and the
    // next line would index an empty list. It also catches an entry that reaches its handler
    // twice. The entry address is printed in hex, since the rows have no names.
    ASSERT_EQ(handler.count(), 1u) << std::hex << e.entry;
    // kPass is translated here: such a row expects 57, the others their literal 4.
    EXPECT_EQ(uint32_t(handler.calls()[0].r3), e.argument == kPass ? kEntryNumber : e.argument) << std::hex << e.entry;
    // The handler's result must come back through the entry unchanged.
    EXPECT_EQ(uint32_t(Result()), kCount) << std::hex << e.entry;
  }
}

}  // namespace
}  // namespace game::resources
