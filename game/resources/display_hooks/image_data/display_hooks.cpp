// Data of the heads-up display handlers. The gauge's pair tables, the icon keys, the state sprite's
// pairs and the ordinal image keys are the game's own values. The rest is this port's: digit sets of
// group 0x16 (one run of ten per style), slot lists in slot ranges the fixed handlers leave free
// (record table 8-57, time list 117-146, icons and group anchors), short number, character and time
// formats with an 8-character placeholder, a list of blocked initials, gauge factors that map the
// status word onto 0.0-1.0, and counter and text places near the screen's top right.
#include <cstdint>
#include <initializer_list>
#include <iterator>

#include "game/resources/addresses.h"
#include "game/resources/hud_records.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

void Words(uint8_t* base, uint32_t offset, std::initializer_list<uint32_t> words) {
  uint32_t a = game::res::kHudData + offset;
  for (uint32_t w : words) {
    rex::Store32(base, a, w);
    a += 4;
  }
}
void Run(uint8_t* base, uint32_t offset, uint32_t first, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) rex::Store32(base, game::res::kHudData + offset + 4 * i, first + i);
}
void Float(uint8_t* base, uint32_t offset, float v) { rex::StoreF32(base, game::res::kHudData + offset, v); }

void LayHudData(uint8_t* base) {
  // Digit sets (port values).
  const uint32_t digit_sets[] = {game::resources::hud_data::kDigitKeysA,   game::resources::hud_data::kDigitKeysB,    game::resources::hud_data::kDigitKeysC,    game::resources::hud_data::kRecordDigits,
                                 game::resources::hud_data::kCounterDigits, game::resources::hud_data::kPositionDigits, game::resources::hud_data::kResultDigits, game::resources::hud_data::kDigitImagesA,
                                 game::resources::hud_data::kDigitImagesB, game::resources::hud_data::kDigitImagesC};
  for (uint32_t k = 0; k < std::size(digit_sets); ++k) Run(base, digit_sets[k], 0x160310 + 0x10 * k, game::resources::hud_data::kDigitCount);

  // Slot lists (port values): the record table's ten lists of five rows, then the time list's
  // number, time and box columns, which are also the heads-up list A.
  Run(base, game::resources::hud_data::kRecordTableSlots, 8, game::resources::hud_data::kRecordListCount * game::resources::hud_data::kRecordRows);
  Run(base, game::resources::hud_data::kTimeListSlots, 117, game::resources::hud_data::kTimeListCount * game::resources::hud_data::kTimeListRows);
  Run(base, game::resources::hud_data::kHudSlotListA, 117, game::resources::hud_data::kHudSlotListACount);
  Words(base, game::resources::hud_data::kIconSlots, {93, 165, 196});
  Words(base, game::resources::hud_data::kGroupAnchorSlots, {249, 250, 251});

  Words(base, game::resources::hud_data::kIconKeys, {0xA0042, 0xA0043, 0xA0044, 0xA0046, 0xA0048, 0xA0049, 0xA004A, 0xA004B, 0xA004C,
                              0xA004D, 0xA004E, 0xA004F, 0xA006D, 0xA006E, 0xA006F, 0xA0070, 0xA0071, 0xA0072,
                              0xA0073, 0xA0074, 0xA0075, 0xA0076, 0xA0077, 0xA0078, 0xA0079, 0xA007A, 0xA0045});

  // Blocked initials (port values).
  static constexpr const char* kBlocked[game::resources::hud_data::kBlockedInitialsCount] = {
      "ASS", "FUC", "FUK", "FCK", "SEX", "CUM", "DIK", "DIC", "COK", "COC",
      "KKK", "TIT", "PIS", "PUS", "SHT", "SHI", "NAZ", "CNT", "VAG", "POO"};
  for (uint32_t i = 0; i < game::resources::hud_data::kBlockedInitialsCount; ++i) {
    rex::StoreString(base, game::res::kHudData + game::resources::hud_data::kBlockedInitials + i * game::resources::hud_data::kBlockedInitialsStride, kBlocked[i]);
  }

  // Texts (port values).
  rex::StoreString(base, game::res::kHudData + game::resources::hud_data::kNumberFormat, "%d");
  rex::StoreString(base, game::res::kHudData + game::resources::hud_data::kCharsFormat, "%c%c%c");
  rex::StoreString(base, game::res::kHudData + game::resources::hud_data::kTimeFormat, "%d'%02d\"%02d");
  rex::StoreString(base, game::res::kHudData + game::resources::hud_data::kTimePlaceholder, "--'--\"--");
  rex::StoreString(base, game::res::kHudData + game::resources::hud_data::kNumberTextFormat, "%d");

  // Floats (port values): the gauge's status word in 1/256 steps over 0-100, bounded at 1.0.
  Float(base, game::resources::hud_data::kGaugeK1, 1.0f / 256.0f);
  Float(base, game::resources::hud_data::kGaugeK2, 0.01f);
  Float(base, game::resources::hud_data::kGaugeK3, 1.0f);
  Float(base, game::resources::hud_data::kPositionPlaces, 560.0f);
  Float(base, game::resources::hud_data::kPositionPlaces + 4, 400.0f);
  Float(base, game::resources::hud_data::kPositionPlaces + 8, 584.0f);
  Float(base, game::resources::hud_data::kPositionPlaces + 12, 400.0f);
  Float(base, game::resources::hud_data::kCounterPosTensX, 600.0f);
  Float(base, game::resources::hud_data::kCounterPosOnesX, 624.0f);
  Float(base, game::resources::hud_data::kCounterPosY, 40.0f);
  Float(base, game::resources::hud_data::kNumberTextPosX, 320.0f);
  Float(base, game::resources::hud_data::kNumberTextPosY, 40.0f);
  Float(base, game::resources::hud_data::kCounterScale, 1.0f);
  Float(base, game::resources::hud_data::kCounterBias, 0.0f);

  // The gauge's pair tables, steps 0-28.
  Words(base, game::resources::hud_data::kGaugeUpFirst, {21,  355, 357, 359, 363, 366, 368, 370, 372, 374, 376, 378, 380, 382, 384,
                                  386, 388, 390, 392, 394, 396, 398, 400, 402, 404, 406, 361, 353, 365});
  Words(base, game::resources::hud_data::kGaugeUpSecond, {416, 420, 422, 424, 428, 432, 434, 436, 438, 440, 442, 444, 446, 448, 450,
                                   452, 454, 456, 458, 460, 462, 464, 466, 468, 470, 472, 427, 418, 431});
  Words(base, game::resources::hud_data::kGaugeDownFirst, {352, 356, 358, 360, 364, 367, 369, 371, 373, 375, 377, 379, 381, 383, 385,
                                    387, 389, 391, 393, 395, 397, 399, 401, 403, 405, 407, 362, 354, 0});
  Words(base, game::resources::hud_data::kGaugeDownSecond, {417, 421, 423, 425, 429, 433, 435, 437, 439, 441, 443, 445, 447, 449, 451,
                                     453, 455, 457, 459, 461, 463, 465, 467, 469, 471, 473, 426, 419, 431});

  // The state sprite: steady pairs (any other state, then 1-3) and transitions by target 1, 2, 3,
  // any other, each from states 0-3.
  constexpr uint32_t n = game::resources::hud_data::kNoPair;
  Words(base, game::resources::hud_data::kStateSteady, {252, 251, 254, 253, 256, 255, 258, 257});
  Words(base, game::resources::hud_data::kStateTransitions, {137, 136, n,   n,   242, 241, 250, 249,   // to 1
                                      143, 142, 139, 138, n,   n,   244, 243,   // to 2
                                      145, 144, 147, 146, 141, 140, n,   n,     // to 3
                                      n,   n,   240, 239, 246, 245, 248, 247}); // to any other

  Words(base, game::resources::hud_data::kPlaceSuffixKeys, {0x600A1, 0x6009F, 0x600A0, 0x600A2});
  Words(base, game::resources::hud_data::kResultOrdinalKeys, {0x800C4, 0x800C2, 0x800C3, 0x800C5});
}

}  // namespace

REX_IMAGE_DATA("resources_hud", LayHudData)
