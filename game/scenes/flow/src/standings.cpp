// The standings overlay over the emulated picture during the race: one line per entrant, "slot
// name" in its slot's colour, in the order the emulated program keeps. The order pairs are sorted
// on the host for the one call; entries with equal order bytes have no defined order.
#include <algorithm>
#include <vector>

#include "game/graphics/addresses.h"
#include "game/graphics/text_layout.h"
#include "game/machine/addresses.h"
#include "game/scenes/race_link_layout.h"
#include "game/scenes/scenes_layout.h"
#include "rex/function_table.h"
#include "scenes_internal.h"

namespace game::scenes {
namespace {

constexpr int32_t kRaceScreen = 22;
// The state value equals the race screen's number, but it is compared with a byte of the emulated
// program, not with the screen manager.
constexpr uint32_t kStandingsState = 22, kStandingsFont = 7, kStandingsLayer = 7, kStandingsSpace = 13;
// Addresses in the emulated machine's work RAM. They go through the peek calls and are not offsets
// from base.
constexpr uint32_t kStateByte = 0x5010A0, kHideWord = 0x501854;

// Indexed by the zero-based slot and copied byte for byte into the text colour. Slot 0 is red and
// is shown as number 1.
constexpr uint8_t kSlotColours[8][4] = {{255, 0, 0, 255},     {41, 121, 255, 255}, {252, 255, 0, 255},
                                        {27, 248, 0, 255},    {198, 199, 198, 255}, {255, 128, 206, 255},
                                        {0, 255, 247, 255},   {255, 124, 0, 255}};

// The call answers a whole word; only its low byte is kept, so 0x1234 gives 0x34.
uint32_t Peek8(PPCContext& ctx, uint8_t* base, uint32_t at) {
  return rex::CallGuestU32(ctx, base, machine::addr::kWorkRamPeek8, {at}) & 0xFF;
}

// Holds the record's guest address, not its index, so a pair still finds its entrant after the
// sort.
struct OrderPair {
  uint8_t order;
  uint32_t entrant;
};

void StandingsOverlayDraw(PPCContext& ctx, uint8_t* base) {
  if (ManagerWord(base, screens::manager::kScreen) != kRaceScreen || ManagerWord(base, screens::manager::kScreenPhase) != 1) return;
  if (Peek8(ctx, base, kStateByte) != kStandingsState) return;
  // Only bit 0 hides the overlay: a value of 2 still draws, 3 does not.
  if (rex::CallGuestU32(ctx, base, machine::addr::kWorkRamPeek32, {kHideWord}) & 1) return;
  // The emulated count indexes the entrant table: no further than its eight records.
  const uint32_t n = std::min(Peek8(ctx, base, link_config::kMachineCount), entrant_table::kCapacity);
  // The word read here is itself a work RAM address, that of the order bytes. Byte i belongs to
  // entrant record i.
  const uint32_t order = rex::CallGuestU32(ctx, base, machine::addr::kWorkRamPeek32, {link_config::kFirstBlock});
  std::vector<OrderPair> pairs;
  for (uint32_t i = 0; i < n; ++i) {
    pairs.push_back({uint8_t(Peek8(ctx, base, order + i)),
                     scenes::addr::kEntrantTable + entrant_table::kRecords + entrant_record::kSize * i});
  }
  // Ascending by order byte: bytes 2, 0, 1 for entrants 0, 1, 2 list entrants 1, 2, 0.
  std::sort(pairs.begin(), pairs.end(), [](const OrderPair& a, const OrderPair& b) { return a.order < b.order; });

  // One stack frame holds both structures, the font reference directly behind the text record. The
  // record points to the font, so both must last through all the print calls.
  rex::GuestStackFrame frame(ctx, base, graphics::text_record::kSize + graphics::font_ref::kSize);
  const uint32_t record = frame.Local(), font = frame.Local(graphics::text_record::kSize);
  rex::CallGuest(ctx, base, gfx::kTextDrawRecordInit, {record});
  rex::CallGuest(ctx, base, gfx::kFontRefInit, {font});
  rex::CallGuest(ctx, base, gfx::kFontRefBind, {font, kStandingsFont});
  rex::StoreF32(base, font + graphics::font_ref::kExtraX, rex::LoadF32(base, scenes::addr::kStandingsFontX));
  rex::StoreF32(base, font + graphics::font_ref::kExtraY, rex::LoadF32(base, scenes::addr::kStandingsFontY));
  rex::Store32(base, record + graphics::text_record::kLayer, kStandingsLayer);
  rex::Store32(base, record + graphics::text_record::kSpace, kStandingsSpace);
  const float x = rex::LoadF32(base, scenes::addr::kStandingsX), y = rex::LoadF32(base, scenes::addr::kStandingsY);
  // Set once before the loop. The loop does not move the pen, so the step to the next line is left
  // to the print call and its format.
  rex::StoreF32(base, record + graphics::text_record::kLineStartX, x);
  rex::StoreF32(base, record + graphics::text_record::kLineStartY, y);
  rex::StoreF32(base, record + graphics::text_record::kPenX, x);
  rex::StoreF32(base, record + graphics::text_record::kPenY, y);
  rex::Store32(base, record + graphics::text_record::kFontRef, font);
  for (const OrderPair& p : pairs) {
    const uint32_t slot = rex::Load32(base, p.entrant + entrant_record::kSlot);
    // The bound protects the eight-entry colour table; as the slot is unsigned, a stored -1 is
    // skipped too. A skipped entrant prints nothing.
    if (rex::Load8(base, p.entrant + entrant_record::kAbsent) != 0 || slot >= 8) continue;
    rex::CopyToGuest(base, record + graphics::text_record::kTextColour, kSlotColours[slot], 4);
    rex::CallGuest(ctx, base, gfx::kTextPrintfDefault, {record, scenes::addr::kStandingsFormat, slot + 1, p.entrant + entrant_record::kName});
  }
}

}  // namespace

REX_GUEST_FUNCTION(scenes::addr::kStandingsOverlayDraw, StandingsOverlayDraw)

}  // namespace game::scenes
