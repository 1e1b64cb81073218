#pragma once
// Guest addresses of the start-up tables and support classes (subsystem 19): the gzip wrappers, the
// file-name, range-error and string routines, direction angles, the calendar library and its text
// forms, the text scanning routines, the two key/value tables with their reader, the key path
// patterns, and the start-up self-checks that run them.

#include <cstdint>

namespace game::support::addr {

// (list object): frees the entries of a list object.
constexpr uint32_t kListReleaseEntries = 0x821C29D0;

// --- Start-up self-checks and their static strings (image addresses) -----------------------------
constexpr uint32_t kStaticSetup9FE7 = 0x821BD6C0;      // (object) -> object: string pair table checks
constexpr uint32_t kStaticSetup9FE8 = 0x821BEC70;      // (object) -> object: calendar and date text checks
constexpr uint32_t kStaticSetupC130 = 0x821C8098;      // (object) -> object: tables read through string streams
constexpr uint32_t kStaticStringsInstance = 0x821C7640;  // () -> the opener string; builds both on first use
constexpr uint32_t kStaticStringC114Release = 0x824FE138;  // exit thunk: releases the closer string
constexpr uint32_t kStaticStringC0F8Release = 0x824FE190;  // exit thunk: releases the opener string
constexpr uint32_t kSelfCheckObject9FE7 = 0x82B59FE7;  // one-byte static objects the checks construct
constexpr uint32_t kSelfCheckObject9FE8 = 0x82B59FE8;
constexpr uint32_t kSelfCheckObjectC130 = 0x82E1C130;
constexpr uint32_t kExpandOpener = 0x82E1C0F8;  // GuestString: the opener of a reference
constexpr uint32_t kExpandCloser = 0x82E1C114;  // GuestString: the closer of a reference

// No image address fixes the functions below; they take the subsystem's window of the table.
constexpr uint32_t kWindow = 0x8F130000;

// --- Strings, file names, range errors, direction angles -----------------------------------------
constexpr uint32_t kOStreamWriteString = kWindow + 0x0;   // (stream, GuestString) -> stream
constexpr uint32_t kThrowOutOfRangeText = kWindow + 0x4;  // (0-terminated message text); does not return
constexpr uint32_t kStringEquals = kWindow + 0x8;         // (GuestString a, GuestString b) -> 1 or 0
constexpr uint32_t kPathFileName = kWindow + 0xC;         // (out GuestString, path GuestString) -> out
constexpr uint32_t kDirectionToAngles = kWindow + 0x10;   // (out 3 floats, vector 3 floats) -> out

// --- Gzip wrappers -------------------------------------------------------------------------------
constexpr uint32_t kInflateStreamInit = kWindow + 0x100;       // (stream)
constexpr uint32_t kInflateStreamBegin = kWindow + 0x104;      // (stream, output, output size) -> result
constexpr uint32_t kInflateStreamSetOutput = kWindow + 0x108;  // (stream, output, output size)
constexpr uint32_t kInflateStreamFeed = kWindow + 0x10C;       // (stream, input, input size) -> 0, 3 or error
constexpr uint32_t kInflateStreamEnd = kWindow + 0x110;        // (stream) -> result
constexpr uint32_t kInflateStreamDestroy = kWindow + 0x114;    // (stream)
constexpr uint32_t kGzipUncompress = kWindow + 0x118;  // (dst, dst size in/out, src, src size) -> result
constexpr uint32_t kGzipCompress = kWindow + 0x11C;    // (dst, dst size in/out, src, src size) -> result

// --- Calendar dates, durations and date-times ----------------------------------------------------
// Records go by address; counts and time parts in registers (a 64-bit part fills one register).
constexpr uint32_t kIsLeapYear = kWindow + 0x200;             // (year) -> 1 or 0
constexpr uint32_t kDayOfYear = kWindow + 0x204;              // (year, month, day) -> 1-366 or -1
constexpr uint32_t kDayNumber = kWindow + 0x208;              // (date) -> ordinal day, 0001-01-01 = 1
constexpr uint32_t kDateFromDayNumber = kWindow + 0x20C;      // (out date, day number) -> out
constexpr uint32_t kDateSet = kWindow + 0x210;                // (out date, year, month, day) -> out
constexpr uint32_t kDateAddDays = kWindow + 0x214;            // (date, days)
constexpr uint32_t kDateSubtractDays = kWindow + 0x218;       // (date, days)
constexpr uint32_t kDateDifference = kWindow + 0x21C;         // (out i32, a, b) -> out
constexpr uint32_t kDurationFromHms = kWindow + 0x220;        // (out duration, h, m, s, ns) -> out
constexpr uint32_t kDateTimeMake = kWindow + 0x224;           // (out date-time, date, duration) -> out
constexpr uint32_t kDateTimeNormalize = kWindow + 0x228;      // (date-time)
constexpr uint32_t kDateTimeAddDays = kWindow + 0x22C;        // (out, date-time, days) -> out
constexpr uint32_t kDateTimeSubtractDays = kWindow + 0x230;   // (out, date-time, days) -> out
constexpr uint32_t kDateTimeAddDuration = kWindow + 0x234;    // (out, date-time, duration) -> out
constexpr uint32_t kDateTimeSubtractDuration = kWindow + 0x238;  // (out, date-time, duration) -> out
constexpr uint32_t kDateTimeDifference = kWindow + 0x23C;     // (out duration, a, b) -> out
constexpr uint32_t kDateTimeFromUnixSeconds = kWindow + 0x240;  // (out, seconds) -> out
constexpr uint32_t kDateTimeFromTm = kWindow + 0x244;         // (out, broken-down time record) -> out
constexpr uint32_t kTimePeriodLast = kWindow + 0x248;         // (out, period) -> out

// --- Text forms of dates and times (strings are GuestStrings) ------------------------------------
constexpr uint32_t kDateToCompactText = kWindow + 0x300;       // (out string, date) -> out
constexpr uint32_t kDateToExtendedText = kWindow + 0x304;      // (out string, date) -> out
constexpr uint32_t kDurationToCompactText = kWindow + 0x308;   // (out string, duration) -> out
constexpr uint32_t kDurationToExtendedText = kWindow + 0x30C;  // (out string, duration) -> out
constexpr uint32_t kDateTimeToCompactText = kWindow + 0x310;   // (out string, date-time) -> out
constexpr uint32_t kDateTimeToExtendedText = kWindow + 0x314;  // (out string, date-time) -> out
constexpr uint32_t kTimePeriodToText = kWindow + 0x318;        // (out string, period) -> out
constexpr uint32_t kDateFromText = kWindow + 0x31C;            // (out date, text) -> out
constexpr uint32_t kDurationFromText = kWindow + 0x320;        // (out duration, text) -> out
constexpr uint32_t kDateTimeFromText = kWindow + 0x324;        // (out date-time, text) -> out
constexpr uint32_t kReadDate = kWindow + 0x328;                // (input stream, date) -> stream
constexpr uint32_t kReadDateTime = kWindow + 0x32C;            // (input stream, date-time) -> stream

// --- Text scanning routines (views and scanners go by address) -----------------------------------
constexpr uint32_t kReadTextLine = kWindow + 0x400;       // (out view, text view) -> out
constexpr uint32_t kParsePropertyLine = kWindow + 0x404;  // (text view, key view, value view)
constexpr uint32_t kUnescapeInPlace = kWindow + 0x408;    // (out view, in view) -> out
constexpr uint32_t kUtf8EncodeToBuffer = kWindow + 0x40C;  // (position, code point) -> position after
constexpr uint32_t kUtf8AppendToString = kWindow + 0x410;  // (GuestString, code point)
constexpr uint32_t kCursorPeek = kWindow + 0x414;         // (scanner) -> 0-255 or -1
constexpr uint32_t kCursorSkipChars = kWindow + 0x418;    // (scanner)
constexpr uint32_t kParseEscapeChar = kWindow + 0x41C;    // (scanner) -> character, -1 or -2

// --- String pair table ---------------------------------------------------------------------------
constexpr uint32_t kStringPairTableAdd = kWindow + 0x500;     // (key reference, value) -> key reference
constexpr uint32_t kStringPairTableCommit = kWindow + 0x504;  // (table)
constexpr uint32_t kStringPairTableFind = kWindow + 0x508;    // (out position, table, key) -> out
constexpr uint32_t kStringPairTableLookup = kWindow + 0x50C;  // (table, key) -> value string or 0
constexpr uint32_t kStringPairTableGet = kWindow + 0x510;     // (out, table, key, default) -> out
constexpr uint32_t kStringPairTableExpand = kWindow + 0x514;  // (out, text, table) -> out
constexpr uint32_t kStringPairTableWrite = kWindow + 0x518;   // (table, output stream)
constexpr uint32_t kStringPairTableClear = kWindow + 0x51C;   // (table)
constexpr uint32_t kStringPairTablesDestruct = kWindow + 0x520;  // (table)
constexpr uint32_t kStringPairTableRead = kWindow + 0x524;    // (table, input stream, flags)

// --- String pair table text reader ---------------------------------------------------------------
constexpr uint32_t kPropertyReadEntry = kWindow + 0x600;    // (stream, key, value, flags) -> 1 or 0
constexpr uint32_t kPropertyReadKeyChar = kWindow + 0x604;  // (scanner, key text) -> result code
constexpr uint32_t kPropertyReadValue = kWindow + 0x608;    // (scanner, value text) -> result code
constexpr uint32_t kReadLineStripCR = kWindow + 0x60C;      // (out string, stream) -> out
constexpr uint32_t kReadBraceGroup = kWindow + 0x610;       // (out name, scanner) -> out

// --- Buffer-backed key/value table ---------------------------------------------------------------
constexpr uint32_t kRangePairTableLoad = kWindow + 0x700;      // (table, input stream)
constexpr uint32_t kRangePairTableParse = kWindow + 0x704;     // (table, view)
constexpr uint32_t kRangePairTableCommit = kWindow + 0x708;    // (table)
constexpr uint32_t kRangePairTableWrite = kWindow + 0x70C;     // (table, output stream)
constexpr uint32_t kSortedBlockClear = kWindow + 0x710;        // (sorted block of range pairs)
constexpr uint32_t kRangePairTableDestruct = kWindow + 0x714;  // (table)

// --- Key path patterns ---------------------------------------------------------------------------
constexpr uint32_t kMatchDottedPattern = kWindow + 0x800;   // (pattern string, key string) -> 1 or 0
constexpr uint32_t kMatchSlashPattern = kWindow + 0x804;    // (pattern string, key string) -> 1 or 0
constexpr uint32_t kMatchDottedSegments = kWindow + 0x808;  // (pattern view, key view, start at separator)
constexpr uint32_t kMatchSlashSegments = kWindow + 0x80C;   // (pattern view, key view, start at separator)
constexpr uint32_t kNextDottedToken = kWindow + 0x810;      // (pattern view, token view) -> token kind
constexpr uint32_t kNextSlashToken = kWindow + 0x814;       // (pattern view, token view) -> token kind
constexpr uint32_t kTakeKeySegment = kWindow + 0x818;       // (out view, key view) -> out
constexpr uint32_t kTextViewSubstr = kWindow + 0x81C;       // (out view, view, pos, n) -> out

// --- Data no image address fixes: the subsystem's data window (texts are 0-terminated) ----------
constexpr uint32_t kDataWindow = 0x7D300000;
constexpr uint32_t kPathSeparators = kDataWindow + 0x0;    // the three path separator characters
constexpr uint32_t kTextOpener = kDataWindow + 0x10;       // the opener of a reference (two characters)
constexpr uint32_t kTextCloser = kDataWindow + 0x18;       // the closer of a reference (one character)
constexpr uint32_t kTextPairSeparator = kDataWindow + 0x20;  // written between key and value
constexpr uint32_t kTextLineEnd = kDataWindow + 0x28;      // written after each entry
constexpr uint32_t kReaderWhitespace = kDataWindow + 0x30;  // the three characters CursorSkipChars skips
constexpr uint32_t kReaderComment = kDataWindow + 0x38;    // a first character from these: a comment line
constexpr uint32_t kReaderKeyTerminators = kDataWindow + 0x40;  // a key character from these ends the key
constexpr uint32_t kReaderAssignment = kDataWindow + 0x50;  // consumed once after the key terminator
constexpr uint32_t kPeriodOpeningMark = kDataWindow + 0x58;  // opens the text of a period
constexpr uint32_t kDateTimeSeparators = kDataWindow + 0x60;  // 'T' and the second separator
constexpr uint32_t kSlashWildcard = kDataWindow + 0x68;    // the one-character wildcard segment
constexpr uint32_t kDottedSeparators = kDataWindow + 0x70;  // ".*?"
constexpr uint32_t kTextSubstrPosition = kDataWindow + 0x78;  // message of a view position past the end
constexpr uint32_t kFormatDateCompact = kDataWindow + 0x100;   // formats of the date and time writers
constexpr uint32_t kFormatDateExtended = kDataWindow + 0x120;
constexpr uint32_t kFormatTimeCompact = kDataWindow + 0x140;
constexpr uint32_t kFormatTimeExtended = kDataWindow + 0x160;
constexpr uint32_t kFormatFraction = kDataWindow + 0x180;
constexpr uint32_t kScanDate = kDataWindow + 0x1A0;          // formats of the date and time readers
constexpr uint32_t kScanTime = kDataWindow + 0x1C0;
constexpr uint32_t kScanFraction = kDataWindow + 0x1E0;
constexpr uint32_t kScanHexCode = kDataWindow + 0x200;       // four hexadecimal digits into 16 bits
constexpr uint32_t kDaysBeforeMonth = kDataWindow + 0x280;   // 2 rows of 12 i32: common, leap years
constexpr uint32_t kStaticStringsGuard = kDataWindow + 0x300;  // u32: 1 once the Expand strings exist

}  // namespace game::support::addr

namespace game {
// The book's short name, the one alias of it (CONTRIBUTING.md lists them all).
namespace sup = support::addr;
}  // namespace game
