/*
 * Checks that the data laid at start-up is in place: the float constants, the class table and one
 * initialiser entry. The first test reads these words directly, the second runs the update routine
 * on a record laid by hand, which works only if the class word leads to real code. Neither test
 * lays the class itself, so both depend on what the fixture loads.
 */
#include "game/audio_b_base/addresses.h"
#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_processing/layouts.h"
#include "guest/startup.h"
#include "rex/testing/guest_test.h"

namespace game::sound_b_processing {
namespace {

class SoundBImageDataTest : public rex::testing::GuestTest {};

TEST_F(SoundBImageDataTest, LaysTheUnitCellsTheParameterClassAndTheLayoutsStartUp) {
  EXPECT_EQ(rex::LoadF32(base(), addr::kZeroF), 0.0f);
  EXPECT_EQ(rex::LoadF32(base(), addr::kOneF), 1.0f);
  EXPECT_EQ(rex::LoadF32(base(), addr::kMinusOneF), -1.0f);
  auto slot = [&](uint32_t n) { return rex::Load32(base(), addr::kSndBRandomParamClass + 4 * n); };
  EXPECT_EQ(slot(random_param::kSlotDelete), addr::kSndBRandomParamDelete);
  EXPECT_EQ(slot(random_param::kSlotRoll), addr::kSndBRandomParamRoll);
  EXPECT_EQ(slot(random_param::kSlotUpdate), addr::kSndBRandomParamUpdate);
  EXPECT_EQ(slot(random_param::kSlotMark), addr::kSndBSetField48);
  // Slots count from 1 here, so slot 1 is the first word of the table.
  EXPECT_EQ(rex::Load32(base(), guest::kObjectInitialisersFirst + 4 * (addr::kSpeakerLayoutsInitialiserSlot - 1)),
            addr::kSndBSpeakerLayoutsInit);
  EXPECT_NE(dispatcher().Lookup(addr::kSndBSpeakerLayoutsInit), nullptr);
}

TEST_F(SoundBImageDataTest, UpdateDrawsThroughTheLaidClass) {
  ctx.f1 = 0.5;
  FakeAt(audio_b_base::addr::kSndBNew).Returns(0);  // allocation gives nothing
  FakeAt(audio_b_base::addr::kSndBReportCode);
  Call(addr::kSndBCreateObj52, {0});
  EXPECT_EQ(Result(), 0u);
  // The record is laid by hand because the creation above was made to fail.
  const uint32_t p = Alloc(random_param::kSize);
  LayWords(p, {addr::kSndBRandomParamClass});
  rex::StoreF32(base(), p + random_param::kCentre, 0.5f);
  rex::StoreF32(base(), p + random_param::kSpreadSlope, 1.0f);
  // A set re-roll word makes update draw although force is 0.
  LayWords(p + random_param::kReroll, {1});
  ctx.f1 = 0.25;
  Call(addr::kSndBRandomParamUpdate, {p, 0, 0});
  // The library's random source draws within centre -/+ spread (0.25 at x = 0.25).
  EXPECT_GE(ctx.f1, 0.25);
  EXPECT_LE(ctx.f1, 0.75);
}

}  // namespace
}  // namespace game::sound_b_processing
