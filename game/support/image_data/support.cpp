// Data of the support routines (subsystem 19) that no image address fixes, in the subsystem's data
// window: the fixed texts of the path, table and reader routines, the formats of the date and time
// texts, and the calendar's table of days before each month.
#include "game/support/addresses.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

namespace addr = game::support::addr;

void LaySupportData(uint8_t* base) {
  rex::StoreString(base, addr::kPathSeparators, ":\\/");
  rex::StoreString(base, addr::kTextOpener, "${");
  rex::StoreString(base, addr::kTextCloser, "}");
  rex::StoreString(base, addr::kTextPairSeparator, "=");
  rex::StoreString(base, addr::kTextLineEnd, "\n");
  // The reader's sets: blanks, tabs and form feeds are white space; '#' and '!' start a comment; a
  // key ends at '=', ':' or white space, and one '=' or ':' after it is taken as the assignment.
  rex::StoreString(base, addr::kReaderWhitespace, " \t\f");
  rex::StoreString(base, addr::kReaderComment, "#!");
  rex::StoreString(base, addr::kReaderKeyTerminators, "=: \t\f");
  rex::StoreString(base, addr::kReaderAssignment, "=:");
  rex::StoreString(base, addr::kPeriodOpeningMark, "[");
  rex::StoreString(base, addr::kDateTimeSeparators, "T ");
  rex::StoreString(base, addr::kSlashWildcard, "*");
  rex::StoreString(base, addr::kDottedSeparators, ".*?");
  rex::StoreString(base, addr::kTextSubstrPosition, "invalid string position");
  rex::StoreString(base, addr::kFormatDateCompact, "%04d%02d%02d");
  rex::StoreString(base, addr::kFormatDateExtended, "%04d-%02d-%02d");
  rex::StoreString(base, addr::kFormatTimeCompact, "%02lld%02d%02d");
  rex::StoreString(base, addr::kFormatTimeExtended, "%02lld:%02d:%02d");
  rex::StoreString(base, addr::kFormatFraction, "%09d");
  rex::StoreString(base, addr::kScanDate, "%d-%d-%d");
  rex::StoreString(base, addr::kScanTime, "%d:%d:%d%n");
  rex::StoreString(base, addr::kScanFraction, ".%9d%n");
  rex::StoreString(base, addr::kScanHexCode, "%hx");
  const int32_t before[2][12] = {{0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334},
                                 {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335}};
  for (uint32_t row = 0; row < 2; ++row) {
    for (uint32_t m = 0; m < 12; ++m) rex::Store32(base, addr::kDaysBeforeMonth + 48 * row + 4 * m, uint32_t(before[row][m]));
  }
}

}  // namespace

REX_IMAGE_DATA("game_support_data", LaySupportData)
