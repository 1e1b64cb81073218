// Data of the support routines (subsystem 19) that no image address fixes, in the subsystem's data
// window: the fixed texts of the path, table and reader routines, the formats of the date and time
// texts, and the calendar's table of days before each month.
#include "game/support/addresses.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

void LaySupportData(uint8_t* base) {
  rex::StoreString(base, game::sup::kPathSeparators, ":\\/");
  rex::StoreString(base, game::sup::kTextOpener, "${");
  rex::StoreString(base, game::sup::kTextCloser, "}");
  rex::StoreString(base, game::sup::kTextPairSeparator, "=");
  rex::StoreString(base, game::sup::kTextLineEnd, "\n");
  // The reader's sets: blanks, tabs and form feeds are white space; '#' and '!' start a comment; a
  // key ends at '=', ':' or white space, and one '=' or ':' after it is taken as the assignment.
  rex::StoreString(base, game::sup::kReaderWhitespace, " \t\f");
  rex::StoreString(base, game::sup::kReaderComment, "#!");
  rex::StoreString(base, game::sup::kReaderKeyTerminators, "=: \t\f");
  rex::StoreString(base, game::sup::kReaderAssignment, "=:");
  rex::StoreString(base, game::sup::kPeriodOpeningMark, "[");
  rex::StoreString(base, game::sup::kDateTimeSeparators, "T ");
  rex::StoreString(base, game::sup::kSlashWildcard, "*");
  rex::StoreString(base, game::sup::kDottedSeparators, ".*?");
  rex::StoreString(base, game::sup::kTextSubstrPosition, "invalid string position");
  rex::StoreString(base, game::sup::kFormatDateCompact, "%04d%02d%02d");
  rex::StoreString(base, game::sup::kFormatDateExtended, "%04d-%02d-%02d");
  rex::StoreString(base, game::sup::kFormatTimeCompact, "%02lld%02d%02d");
  rex::StoreString(base, game::sup::kFormatTimeExtended, "%02lld:%02d:%02d");
  rex::StoreString(base, game::sup::kFormatFraction, "%09d");
  rex::StoreString(base, game::sup::kScanDate, "%d-%d-%d");
  rex::StoreString(base, game::sup::kScanTime, "%d:%d:%d%n");
  rex::StoreString(base, game::sup::kScanFraction, ".%9d%n");
  rex::StoreString(base, game::sup::kScanHexCode, "%hx");
  const int32_t before[2][12] = {{0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334},
                                 {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335}};
  for (uint32_t row = 0; row < 2; ++row) {
    for (uint32_t m = 0; m < 12; ++m) rex::Store32(base, game::sup::kDaysBeforeMonth + 48 * row + 4 * m, uint32_t(before[row][m]));
  }
}

}  // namespace

REX_IMAGE_DATA("game_support_data", LaySupportData)
