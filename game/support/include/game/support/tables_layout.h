#pragma once
// Records of the text scanning routines, the two key/value tables and the key path patterns in
// guest memory. Strings are GuestStrings (28 bytes as fields), vectors GuestVectors (16 bytes as
// fields); pointers are 32-bit guest addresses.

#include <cstdint>

namespace game::support::tables {

// TextView: {begin, end} into characters somebody else owns.
constexpr uint32_t kViewBegin = 0;
constexpr uint32_t kViewEnd = 4;
constexpr uint32_t kViewSize = 8;

// Scanner: the stream reader's cursor over one line.
constexpr uint32_t kScanBegin = 0;
constexpr uint32_t kScanEnd = 4;
constexpr uint32_t kScanCur = 8;
constexpr uint32_t kScanFlags = 12;    // bit 0: references are recognised
constexpr uint32_t kScanContext = 16;  // a table, or 0
constexpr uint32_t kScannerSize = 20;

// StringPair: key, value.
constexpr uint32_t kPairKey = 0;
constexpr uint32_t kPairValue = 28;
constexpr uint32_t kStringPairSize = 56;

// SortedBlock: the sorting core both tables share.
constexpr uint32_t kSorted = 0;          // GuestVector of entries, ascending unique keys once committed
constexpr uint32_t kUnsortedCount = 16;  // u32 entries appended to `sorted` since the last commit
constexpr uint32_t kPending = 20;        // GuestVector of entries added since the last commit
constexpr uint32_t kOrdering = 36;       // the stateless key ordering (nothing read)
constexpr uint32_t kSortedBlockSize = 40;

// StringPairTable: a SortedBlock of StringPairs, then the parent table (0: none).
constexpr uint32_t kParent = 40;
constexpr uint32_t kStringPairTableSize = 44;

// StringPairKeyRef: {table, key string}.
constexpr uint32_t kRefTable = 0;
constexpr uint32_t kRefKey = 4;
constexpr uint32_t kKeyRefSize = 8;

// RangePair: four pointers into the owning table's text.
constexpr uint32_t kKeyBegin = 0;
constexpr uint32_t kKeyEnd = 4;
constexpr uint32_t kValueBegin = 8;
constexpr uint32_t kValueEnd = 12;
constexpr uint32_t kRangePairSize = 16;

// RangePairTable: the text, then the SortedBlock of RangePairs.
constexpr uint32_t kRangeText = 0;
constexpr uint32_t kRangeEntries = 28;
constexpr uint32_t kRangePairTableSize = 68;

// Flags of the text reader.
constexpr uint32_t kReadReferences = 1;

// Token kinds of the pattern readers.
constexpr int32_t kTokenEnd = -1;
constexpr int32_t kTokenName = 0;
constexpr int32_t kTokenSlash = 1;
constexpr int32_t kTokenDoubleSlash = 2;
constexpr int32_t kTokenWildcard = 3;

}  // namespace game::support::tables
