#pragma once
// The online messages' objects: the NetMessage base, each type's fields and the capacities that
// received counts and lengths are checked against. Fields lie at their natural alignment; blocks
// are byte arrays.

#include <cstdint>

namespace game::screens::net_message {

// NetMessage: the class's virtual table, then the header.
constexpr uint32_t kVtable = 0;
constexpr uint32_t kType = 4;        // u8, 0-13
constexpr uint32_t kHeaderByte = 5;  // u8
constexpr uint32_t kHeaderWord = 8;  // u32
constexpr uint32_t kFields = 12;     // the type's fields start here
constexpr uint32_t kHeaderWireSize = 6;
constexpr uint32_t kTypeCount = 14;

// Virtual slots: 0 destructor (flag bit 0: free), 1-3 the transfer steps, 4 unused here.
constexpr uint32_t kSlotCount = 5;
constexpr uint32_t kSlotDestroy = 0;
constexpr uint32_t kSlotTransfer = 1;

constexpr uint32_t kMaxCount = 8;    // entries of type 0, words of type 3, pairs of type 10
constexpr uint32_t kNameSize = 16;   // a type-0 entry's name, 0-terminated

// Type 0: count, 8 entries, a 28-byte block.
namespace list {
constexpr uint32_t kCount = 12;  // u8
constexpr uint32_t kEntries = 16;
constexpr uint32_t kTail = kEntries + 8 * 112;  // 28 bytes
constexpr uint32_t kSize = kTail + 28;
}  // namespace list
// A type-0 entry record (112 bytes): online play's player entry, whose fields keep their natural
// alignment in memory (the 8-byte blocks are 64-bit values); on the wire the fields are packed.
namespace entry {
constexpr uint32_t kBlockA = 0;   // 36 bytes
constexpr uint32_t kWordA = 36;   // u32
constexpr uint32_t kWordB = 40;   // u32
constexpr uint32_t kByteA = 44;   // u8
constexpr uint32_t kWordC = 48;   // u32
constexpr uint32_t kByteB = 52;   // u8
constexpr uint32_t kBlockB = 56;  // 8 bytes
constexpr uint32_t kName = 64;    // 16 bytes
constexpr uint32_t kByteC = 80;   // u8
constexpr uint32_t kWordD = 84;   // u32
constexpr uint32_t kBlockC = 88;  // 8 bytes
constexpr uint32_t kBlockD = 96;  // 16 bytes
constexpr uint32_t kSize = 112;
}  // namespace entry
static_assert(list::kEntries % 8 == 0 && entry::kBlockB % 8 == 0 && entry::kBlockC % 8 == 0);

// Types 1, 2 and 13: a blob whose u16 length precedes its data. Type 13 opens with an 8-byte block
// where types 1 and 2 have a byte.
namespace blob {
constexpr uint32_t kByte = 12;         // u8 (types 1 and 2)
constexpr uint32_t kLength = 14;       // u16 (types 1 and 2)
constexpr uint32_t kData = 16;
constexpr uint32_t kTagBlock = 12;     // 8 bytes (type 13)
constexpr uint32_t kTaggedLength = 20;  // u16 (type 13)
constexpr uint32_t kTaggedData = 22;
constexpr uint32_t kCapacity1 = 448, kCapacity2 = 512, kCapacity13 = 518;
constexpr uint32_t kSize1 = kData + kCapacity1, kSize2 = kData + kCapacity2, kSize13 = kTaggedData + kCapacity13;
}  // namespace blob

// Type 3: count, 8 words.
namespace word_list {
constexpr uint32_t kCount = 12;  // u8
constexpr uint32_t kWords = 16;
constexpr uint32_t kSize = kWords + 4 * 8;
}  // namespace word_list

// Types 4, 6, 9 and 11: a 36-byte block; type 8: an 8-byte block; type 12: a word; type 7: nothing.
constexpr uint32_t kBlock = 12;
constexpr uint32_t kBlock36Size = kBlock + 36;
constexpr uint32_t kBlock8Size = kBlock + 8;
constexpr uint32_t kWordSize = kBlock + 4;
constexpr uint32_t kHeaderOnlySize = 12;

// Type 10: a 24-byte block, count, 8 pairs of (u32, 16-byte block).
namespace pair_list {
constexpr uint32_t kBlock = 12;  // 24 bytes
constexpr uint32_t kCount = 36;  // u8
constexpr uint32_t kPairs = 40;  // 20 bytes each
constexpr uint32_t kPairSize = 20;
constexpr uint32_t kSize = kPairs + 8 * kPairSize;
}  // namespace pair_list

// Type 5 belongs to online play (its member state message): the object NetMessageCreate allocates
// holds the header, a 36-byte address block, a byte, a 64-bit timestamp and a 16-byte block.
constexpr uint32_t kMemberStateSize = 80;

// NetStream, the record NetMessageCreate reads through.
namespace stream {
constexpr uint32_t kBuffer = 0;
constexpr uint32_t kCapacity = 4;
constexpr uint32_t kPosition = 8;
constexpr uint32_t kWriting = 12;  // u8
constexpr uint32_t kStatus = 16;
constexpr uint32_t kSize = 20;
}  // namespace stream

}  // namespace game::screens::net_message
