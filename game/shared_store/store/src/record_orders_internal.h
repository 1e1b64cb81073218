#pragma once
// The sorted-range operations on StoreEntry arrays in guest memory that the entry store uses.

#include <cstdint>

namespace game::shared_store {

// [first, last) are guest addresses of 12-byte StoreEntry records.
void StoreEntriesSortStable(uint8_t* base, uint32_t first, uint32_t last);
// Keeps the first of each run of equal keys; returns the new last.
uint32_t StoreEntriesUnique(uint8_t* base, uint32_t first, uint32_t last);
// The first entry whose key is not less than the key at `key` (8 bytes).
uint32_t StoreEntriesLowerBound(const uint8_t* base, uint32_t first, uint32_t last, uint32_t key);
// The first entry whose key is greater than the key at `key`.
uint32_t StoreEntriesUpperBound(const uint8_t* base, uint32_t first, uint32_t last, uint32_t key);
// The four u16 key fields as one number whose order is StoreEntryLess.
uint64_t StoreEntryKey(const uint8_t* base, uint32_t entry);

}  // namespace game::shared_store
