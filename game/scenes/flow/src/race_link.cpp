// The online race's link: its set-up from the lobby (entrant table, shared seed, mode and the link
// configuration in the emulated work RAM), the link packets between the racing machines, the
// listeners of the lobby's member broadcasts and the watcher of the emulated program's phases.
//
// The link memory is the emulated machine's, little-endian: record fields travel byte for byte, so
// every machine reads them in the order it wrote them. Counts the lobby or the emulated program
// hands over are bounded by the entrant table's eight records before they index anything, and a
// received packet is taken only when its length agrees with its own contents and with what arrived.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include "game/bridges/addresses.h"
#include "game/emu_hooks/addresses.h"
#include "game/machine/addresses.h"
#include "game/online/addresses.h"
#include "game/scenes/race_link_layout.h"
#include "game/scenes/scenes_layout.h"
#include "game/text_draw/addresses.h"
#include "rex/function_table.h"
#include "rex/logging.h"
#include "scenes_internal.h"

namespace game::scenes {
namespace {

// ---- Work RAM, by emulated address, in the emulated machine's byte order ----
uint32_t Peek8(PPCContext& ctx, uint8_t* base, uint32_t at) { return rex::CallGuestU32(ctx, base, mc::kWorkRamPeek8, {at}) & 0xFF; }

// Does no range check of its own: callers keep i below the table's capacity, through TableCount or
// a slot that MemberSlot has already checked.
uint32_t EntrantAt(uint32_t i) { return scenes::addr::kEntrantTable + entrant_table::kRecords + entrant_record::kSize * i; }
// Clamps the stored count on each read, so loops over the table stay within its records. The
// compare is unsigned: a stored 0xFFFFFFFF yields the capacity, not a negative bound.
uint32_t TableCount(uint8_t* base) {
  return std::min<uint32_t>(rex::Load32(base, scenes::addr::kEntrantTable + entrant_table::kCount), entrant_table::kCapacity);
}
uint32_t Overlay(uint8_t* base) { return rex::Load32(base, scr::kOverlayPointer); }

// One race kind's choices: link_class goes into the auxiliary mode record and the link header,
// overlay_value into the overlay post, and mode_flag into the fourth mode parameter byte.
struct KindRow {
  uint8_t link_class, overlay_value, mode_flag;
};
// Kinds 1 to 5 pick a row at kind - 1, so kind 4 gives {2, 1, 1}, which is kind 1 with the mode
// flag set. Kind 0 and kinds above 5 give zeros instead of indexing outside the rows.
KindRow KindOf(uint8_t kind) {
  static constexpr KindRow kRows[] = {{2, 1, 0}, {1, 2, 0}, {0, 0, 1}, {2, 1, 1}, {1, 2, 1}};
  return kind >= 1 && kind <= 5 ? kRows[kind - 1] : KindRow{0, 0, 0};
}

// ---- The race set-up ----

void RaceSetup(PPCContext& ctx, uint8_t* base) {
  const uint32_t settings = rex::CallGuestU32(ctx, base, on::kOnlineLobbyRaceSettings);
  // Signed, so that a negative report fails the n < 1 test below.
  const int32_t n = int32_t(rex::CallGuestU32(ctx, base, on::kOnlineLobbyEntrantCount, {1}));
  if (n < 1 || n > int32_t(entrant_table::kCapacity)) {
    // The table, the eight link blocks and the ring hold one to eight machines.
    rex::LogWarn("core", "RaceSetup: the lobby reports {} entrants; the race needs 1 to 8 and is refused", n);
    // A refusal leaves the entrant table and the link memory as they were. It also returns 1, as a
    // completed set-up does, so the result alone does not tell the two apart.
    rex::CallGuest(ctx, base, scr::kScreenManagerRequestScene, {3});
    ctx.r3 = 1;
    return;
  }
  // Must be stored before the loop below, which takes its bound from TableCount and so reads this
  // word back.
  rex::Store32(base, scenes::addr::kEntrantTable + entrant_table::kCount, uint32_t(n));
  // Slots count from 1 and table indices from 0. If no entrant is flagged as local, this stays 1
  // and the machine takes the host's slot; if several are, the last one wins.
  uint32_t local_slot = 1;
  uint64_t local_value = 0;
  {
    rex::GuestStackFrame frame(ctx, base, 32);
    const uint32_t member = frame.Local(0), flag = frame.Local(16);
    for (uint32_t i = 0; i < TableCount(base); ++i) {
      const uint32_t record = EntrantAt(i);
      rex::Store32(base, record + entrant_record::kSlot, i);
      // All ones stands until RaceResultListener stores a ranking.
      rex::Store32(base, record + entrant_record::kRanking, 0xFFFFFFFFu);
      rex::Store8(base, record + entrant_record::kReady, 0);
      rex::Store8(base, record + entrant_record::kAbsent, 0);
      // Both outputs are cleared on each pass, so an entrant whose query writes nothing does not
      // inherit the previous entrant's member data or local flag.
      std::memset(rex::HostPtr(base, member), 0, 16);
      rex::Store8(base, flag, 0);
      const uint32_t found = rex::CallGuestU32(ctx, base, on::kOnlineLobbyMemberQuery,
                                               {i, member, record + entrant_record::kPlayerId, record + entrant_record::kName, entrant_record::kNameSize, flag});
      // A failed query keeps its record, with id 0, an empty name and the absent mark, so the
      // indices of later entrants do not shift. The race screen's last enter step passes each
      // absent entrant to LinkSlotApply.
      if (found == 0) {
        rex::Store64(base, record + entrant_record::kPlayerId, 0);
        rex::Store8(base, record + entrant_record::kName, 0);
        rex::Store8(base, record + entrant_record::kAbsent, 1);
      }
      const uint8_t local = rex::Load8(base, flag);
      rex::Store8(base, record + entrant_record::kMarker, local);
      if (local != 0) {
        local_value = rex::Load64(base, member + 8);
        local_slot = i + 1;
      }
    }
  }
  const uint32_t count = uint32_t(n);
  // The first two bytes stay fixed; the other three are filled from the settings below.
  std::array<uint8_t, 5> p = {2, 3, 0, 0, 0};
  rex::CallGuest(ctx, base, text_draw::addr::kRandomStreamReseed, {rex::Load32(base, settings + race_settings::kSeed), 3});
  const KindRow kind = KindOf(rex::Load8(base, settings + race_settings::kKind));
  p[3] = kind.mode_flag;
  const uint8_t mode_parameter = rex::Load8(base, settings + race_settings::kModeParameter);
  // A parameter of 3 or more leaves p[2] at 0.
  if (mode_parameter < 3) p[2] = mode_parameter;
  const uint8_t value = rex::Load8(base, settings + race_settings::kValue);
  // Only zero or non-zero matters here; the full value travels in the auxiliary record and in
  // header byte 0x32.
  p[4] = value != 0 ? 1 : 0;
  const uint8_t selector_byte = rex::Load8(base, settings + race_settings::kSelector);
  // Selector byte 1 gives 0 and 2 gives 1. Any other byte takes bits 24 to 31 of the local
  // member's value: 0x12345678 would give 0x12. With no local entrant the value is 0, and so is
  // the selector.
  const uint8_t selector = selector_byte == 1 ? 0 : selector_byte == 2 ? 1 : uint8_t(local_value >> 24);
  // Inverted: a settings flag of 0 is passed on as 1, and any other value as 0.
  const uint32_t flag_clear = rex::Load8(base, settings + race_settings::kFlag) == 0 ? 1 : 0;
  {
    rex::GuestStackFrame frame(ctx, base, 32);
    const uint32_t params = frame.Local(0), aux = frame.Local(16);
    rex::CopyToGuest(base, params, p.data(), p.size());
    rex::CallGuest(ctx, base, emu_hooks::addr::kModeSet, {5, params});
    std::memset(rex::HostPtr(base, aux), 0, 16);
    rex::Store8(base, aux + 0, kind.link_class);
    rex::Store8(base, aux + 1, selector);
    rex::Store32(base, aux + 4, flag_clear);
    rex::Store32(base, aux + 8, kind.link_class);
    rex::Store16(base, aux + 12, value);
    rex::CallGuest(ctx, base, emu_hooks::addr::kModeSetAuxRecord, {aux});
  }
  rex::CallGuest(ctx, base, mc::kWorkRamPoke16, {link_config::kLinkFlag, 1 & 0xFFFF});
  rex::CallGuest(ctx, base, mc::kWorkRamPoke8, {link_config::kMachineCount, count & 0xFF});
  rex::CallGuest(ctx, base, mc::kWorkRamPoke8, {link_config::kLocalSlot, local_slot & 0xFF});
  rex::CallGuest(ctx, base, mc::kWorkRamPoke16, {link_config::kLocalIndex, uint32_t(local_slot - 1) & 0xFFFF});
  rex::CallGuest(ctx, base, mc::kWorkRamPoke32, {link_config::kBlocksEnd, uint32_t(link_config::kHeader + link_config::kBlockSize * count)});
  // This is the block that carries machine index 0. With four machines and local slot 2 the offset
  // is 2 blocks, and the loop further down gives block 2 the index (2 + 2) % 4 = 0. For slot 1 it
  // is block 3, which keeps the local index 0 from the header copy.
  const uint32_t first = link_config::kBlocks + link_config::kBlockSize * (count - local_slot);
  rex::CallGuest(ctx, base, mc::kWorkRamPoke32, {link_config::kFirstBlock, first});
  rex::CallGuest(ctx, base, mc::kWorkRamPoke32, {link_config::kFirstBlockCopy, first});
  {
    rex::GuestStackFrame frame(ctx, base, 16);
    const uint32_t quarter = frame.Local();
    std::memset(rex::HostPtr(base, quarter), 0, 16);
    // The header is zeroed in four 16-byte writes before any byte is put; done later, this would
    // wipe the fields. Offsets not put below stay 0.
    for (uint32_t q = 0; q < 4; ++q) rex::CallGuest(ctx, base, mc::kBusWrite128, {link_config::kHeader + 16 * q, quarter});
    const auto put = [&](uint32_t offset, uint32_t v) {
      rex::CallGuest(ctx, base, mc::kWorkRamPoke8, {link_config::kHeader + offset, uint32_t(v) & 0xFF});
    };
    put(0x0B, count);
    for (uint32_t k = 0; k < 8; ++k) put(0x0C + k, k + 1);
    put(0x17, kind.link_class);
    put(0x18, 1);
    put(0x19, 1);
    put(0x1E, flag_clear);
    for (uint32_t k = 0; k < 8; ++k) put(0x20 + k, k);
    put(link_config::kMachineByte, local_slot - 1);
    // One bit per machine: 3 machines give 0x07 and 8 give 0xFF, the most that fits the byte.
    put(0x2F, (1u << count) - 1);
    put(0x31, kind.link_class);
    put(0x32, value);
    // Copies the finished header into all eight blocks, whatever the machine count, so it has to
    // follow the last put. Each quarter is read once and written eight times.
    for (uint32_t q = 0; q < 4; ++q) {
      rex::CallGuest(ctx, base, mc::kBusRead128, {quarter, link_config::kHeader + 16 * q});
      for (uint32_t k = 0; k < 8; ++k) rex::CallGuest(ctx, base, mc::kBusWrite128, {link_config::kBlocks + link_config::kBlockSize * k + 16 * q, quarter});
    }
  }
  // Replaces the copied machine byte in the first count - 1 blocks with the other machines'
  // indices, starting after the local one. With four machines and local slot 2, blocks 0 to 2 get
  // 2, 3 and 0. Later blocks keep the local index. Written as j + 1 < count, a single machine
  // changes nothing.
  for (uint32_t j = 0; j + 1 < count; ++j) {
    rex::CallGuest(
        ctx, base, mc::kWorkRamPoke8,
        {uint32_t(link_config::kBlocks + link_config::kBlockSize * j + link_config::kMachineByte), uint32_t((local_slot + j) % count) & 0xFF});
  }
  rex::CallGuest(ctx, base, mc::kMachineSetRequestLatch, {1});
  rex::CallGuest(ctx, base, tl::kOverlayPostKind5, {Overlay(base), kind.overlay_value});
  rex::CallGuest(ctx, base, emu_hooks::addr::kModeObjectAttach);
  // LinkSlotApply takes its machine count from this copy, not from kMachineCount.
  rex::CallGuest(ctx, base, mc::kWorkRamPoke8, {link_config::kMachineCountCopy, count & 0xFF});
  rex::CallGuest(ctx, base, mc::kWorkRamPoke32, {link_config::kPhaseWord, 0});
  rex::CallGuest(ctx, base, bridges::addr::kBridgeReset);
  ctx.r3 = 1;
}

// ---- The link packets ----

// The entries a packet carries for a race of n machines.
uint32_t EntriesFor(PPCContext& ctx, uint8_t* base, uint32_t n) {
  // The n test comes before the subtraction below, which is unsigned and would wrap for a larger
  // n.
  if (rex::CallGuestU32(ctx, base, mc::kWorkRamPeek32, {link_config::kNoEntriesWord}) != 0 || n >= link_record::kTableEntries) return 0;
  return std::min(link_record::kTableEntries - n, link_packet::kMaxEntries);
}

// One row serves both directions: LinkRecordPack copies record to packet and Unpack copies packet
// to record. Changing a row therefore changes the wire format, and all linked machines must use
// the same rows.
struct FieldCopy {
  uint32_t packet, record, size;
};
// The fixed fields, as (packet offset, record offset, size); packet +40 is handled on its own.
constexpr FieldCopy kFixedFields[] = {
    {3, 27, 1},   {4, 26, 1},   {5, 21, 1},   {6, 44, 2},   {8, 52, 4},   {12, 56, 4},  {16, 92, 4},
    {20, 96, 4},  {24, 100, 4}, {28, 116, 4}, {32, 156, 4}, {36, 160, 4}, {44, 104, 2}, {46, 106, 2},
    {48, 108, 2}, {50, 140, 2}, {52, 142, 2}, {54, 144, 2}, {56, 222, 2}, {58, 224, 2}, {60, 226, 2},
    {62, 152, 2}, {64, 228, 2}, {66, 136, 2}, {68, 175, 1}, {69, 176, 1}, {70, 177, 1}};
// The host block: (offset within the block, record offset, size).
constexpr FieldCopy kHostFields[] = {{0, 0, 8}, {8, 40, 4}, {12, 48, 1}, {13, 10, 1}};

// The destination comes before the source, as in memmove. No byte order conversion takes place.
void Copy(uint8_t* base, uint32_t to, uint32_t from, uint32_t size) {
  std::memmove(rex::HostPtr(base, to), rex::HostPtr(base, from), size);
}

// Builds a packet from the fixed fields, the host block if this is slot 1, and then the table
// entries. Returns the length in r3, or 0 if the capacity is too small. The fixed part is written
// before the later size checks, so a result of 0 can leave a partly filled buffer.
void LinkRecordPack(PPCContext& ctx, uint8_t* base) {
  const uint32_t packet = uint32_t(ctx.r3), capacity = uint32_t(ctx.r4), record = uint32_t(ctx.r5);
  if (packet == 0 || capacity < link_packet::kFixedSize) {
    ctx.r3 = 0;
    return;
  }
  const uint32_t local_slot = Peek8(ctx, base, link_config::kLocalSlot);
  const uint32_t n = Peek8(ctx, base, link_config::kMachineCount);
  const uint32_t entries = EntriesFor(ctx, base, n);
  // The sender word is reached in two steps: this word holds an emulated address, and the value
  // lies at a fixed offset from it.
  const uint32_t program = rex::CallGuestU32(ctx, base, mc::kWorkRamPeek32, {link_config::kProgramBaseWord});
  const uint32_t sender_word =
      rex::CallGuestU32(ctx, base, mc::kWorkRamPeek32, {program + link_config::kSenderWordOffset});
  const bool host = local_slot == 1;
  uint32_t length = link_packet::kFixedSize;
  std::memset(rex::HostPtr(base, packet), 0, link_packet::kFixedSize);
  rex::Store8(base, packet + link_packet::kHost, host ? 1 : 0);
  rex::Store8(base, packet + link_packet::kEntries, uint8_t(entries));
  for (const FieldCopy& f : kFixedFields) Copy(base, packet + f.packet, record + f.record, f.size);
  // Split by shifts, low byte first, so the packet does not depend on the byte order of the
  // machine running this. Unpack copies the four bytes unchanged.
  const uint8_t sender[4] = {uint8_t(sender_word), uint8_t(sender_word >> 8), uint8_t(sender_word >> 16),
                             uint8_t(sender_word >> 24)};
  rex::CopyToGuest(base, packet + link_packet::kSenderWord, sender, 4);
  if (host) {
    if (capacity < length + link_packet::kHostBlockSize) {
      ctx.r3 = 0;
      return;
    }
    std::memset(rex::HostPtr(base, packet + length), 0, link_packet::kHostBlockSize);
    for (const FieldCopy& f : kHostFields) Copy(base, packet + length + f.packet, record + f.record, f.size);
    length += link_packet::kHostBlockSize;
  }
  if (capacity < length + link_packet::kEntrySize * entries) {
    ctx.r3 = 0;
    return;
  }
  for (uint32_t k = 0; k < entries; ++k) {
    // Entry k comes from table place n + k, and the first n places are not sent. The packet does
    // not carry n: Unpack uses its own machine count to place the entries, so both ends must agree
    // on it.
    Copy(base, packet + length, record + link_record::kTable + link_packet::kEntrySize * (n + k), link_packet::kEntrySize);
    length += link_packet::kEntrySize;
  }
  // The length field is one byte and Unpack compares it with the full received size, so a packet
  // must not exceed 255 bytes.
  rex::Store8(base, packet + link_packet::kLength, uint8_t(length));
  ctx.r3 = length;
}

// Assembles the word from single bytes, which gives the same value on any host and needs no
// alignment.
uint32_t LittleWord(uint8_t* base, uint32_t at) {
  const uint8_t* p = rex::HostPtr(base, at);
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Every check comes before the first write to the record, so a refused packet leaves the record
// unchanged. Keep that order when adding a check.
bool Unpack(PPCContext& ctx, uint8_t* base, uint32_t record, uint32_t packet, uint32_t received) {
  // Nothing is read before the fixed part is known to have arrived.
  if (packet == 0 || record == 0 || received < link_packet::kFixedSize) return false;
  if (rex::Load8(base, packet + link_packet::kLength) != received) return false;
  const bool host = rex::Load8(base, packet + link_packet::kHost) != 0;
  const uint32_t entries = rex::Load8(base, packet + link_packet::kEntries);
  const uint32_t n = Peek8(ctx, base, link_config::kMachineCount);
  // Bounds the entry count taken from the packet before it sizes any copy, so that writes from
  // place n on end within the record's table.
  if (entries > link_packet::kMaxEntries || n + entries > link_record::kTableEntries) return false;
  // The size must match exactly; extra trailing bytes are refused as well as missing ones.
  if (received != link_packet::kFixedSize + (host ? link_packet::kHostBlockSize : 0) + link_packet::kEntrySize * entries) return false;
  // An older counter is refused but an equal one is accepted, so a packet that arrives twice is
  // applied twice with the same contents.
  if (LittleWord(base, packet + link_packet::kCounter) < LittleWord(base, record + link_record::kCounter)) return false;
  for (const FieldCopy& f : kFixedFields) Copy(base, record + f.record, packet + f.packet, f.size);
  Copy(base, record + link_record::kSenderWord, packet + link_packet::kSenderWord, 4);
  uint32_t at = link_packet::kFixedSize;
  if (host) {
    for (const FieldCopy& f : kHostFields) Copy(base, record + f.record, packet + at + f.packet, f.size);
    at += link_packet::kHostBlockSize;
  }
  for (uint32_t k = 0; k < entries; ++k) {
    Copy(base, record + link_record::kTable + link_packet::kEntrySize * (n + k), packet + at + link_packet::kEntrySize * k, link_packet::kEntrySize);
  }
  std::memset(rex::HostPtr(base, record + link_record::kUnpackedMark), 0xFF, 4);
  return true;
}

// Takes the record first and the packet second, the reverse of LinkRecordPack. The arguments are
// read before r3 is overwritten with the result.
void LinkRecordUnpack(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = Unpack(ctx, base, uint32_t(ctx.r3), uint32_t(ctx.r4), uint32_t(ctx.r5)) ? 1 : 0;
}

// (bank, size): the link slot blocks enter the bank as the records of machines 1 to 8.
void LinkSlotsToBank(PPCContext& ctx, uint8_t* base) {
  const uint32_t bank = uint32_t(ctx.r3);
  // A bank of any other size is left alone, since the record offsets below hold only for this
  // layout.
  if (uint32_t(ctx.r4) != link_record::kBankSize) return;
  rex::GuestStackFrame frame(ctx, base, link_record::kSize);
  const uint32_t buffer = frame.Local();
  // The reads below fill the first 64 bytes; whatever of the record lies beyond them enters the
  // bank as zeros.
  std::memset(rex::HostPtr(base, buffer), 0, link_record::kSize);
  for (uint32_t k = 0; k < 8; ++k) {
    for (uint32_t q = 0; q < 4; ++q) {
      rex::CallGuest(ctx, base, mc::kBusRead128, {buffer + 16 * q, link_config::kBlocks + link_config::kBlockSize * k + 16 * q});
    }
    uint8_t* bytes = rex::HostPtr(base, buffer);
    // Reverses each four-byte group: 01 02 03 04 becomes 04 03 02 01. The buffer is read afresh
    // for each block, so no group is reversed twice.
    for (uint32_t w = 0; w < link_config::kBlockSize; w += 4) std::reverse(bytes + w, bytes + w + 4);
    // Place 0 is skipped because LinkBankExchange takes the local record from there.
    Copy(base, bank + link_record::kRecords + link_record::kSize * (k + 1), buffer, link_record::kSize);
  }
}

// (bank, size), once per race frame: the local record goes out and into its ring place.
void LinkBankExchange(PPCContext& ctx, uint8_t* base) {
  const uint32_t bank = uint32_t(ctx.r3);
  if (uint32_t(ctx.r4) != link_record::kBankSize) return;
  rex::GuestStackFrame frame(ctx, base, link_record::kSize + link_packet::kBufferSize);
  const uint32_t copy = frame.Local(), packet = frame.Local(link_record::kSize);
  // Works on a copy, so that setting the mark below does not alter the bank's own record at place
  // 0.
  Copy(base, copy, bank + link_record::kRecords, link_record::kSize);
  std::memset(rex::HostPtr(base, copy + link_record::kUnpackedMark), 0xFF, 4);
  const uint32_t length = rex::CallGuestU32(ctx, base, scenes::addr::kLinkRecordPack, {packet, link_packet::kBufferSize, copy});
  if (length != 0) {
    const uint32_t frame_count = rex::Load32(base, scenes::addr::kRaceFrameCounter);
    // The race screen raises the counter after this visit, so the first frame sees 0 and sends
    // both ways. After that, 60 frames bring 15 posts and one message; as 60 is a multiple of 4,
    // the message repeats a packet that was just posted.
    if (frame_count % 4 == 0) rex::CallGuest(ctx, base, on::kOnlineLobbyPostLinkPacket, {packet, length});
    if (frame_count % 60 == 0) rex::CallGuest(ctx, base, on::kOnlineLobbySendLinkMessage, {packet, length});
  }
  // Clamped to eight, so the place is at most the last one that LinkSlotsToBank fills. The record
  // is stored there even when packing failed and nothing was sent.
  const uint32_t n = std::min(Peek8(ctx, base, link_config::kMachineCount), entrant_table::kCapacity);
  Copy(base, bank + link_record::kRecords + link_record::kSize * n, copy, link_record::kSize);
}

// ---- The member broadcasts ----

// The byte c, the member's slot plus one, when the argument carries one of 1-8; else 0.
uint32_t MemberSlot(uint8_t* base, uint32_t argument) {
  if (argument == 0) return 0;
  const uint32_t c = rex::Load8(base, argument);
  return c >= 1 && c <= entrant_table::kCapacity ? c : 0;
}

// The race time in the lobby's units: saturating, not-a-number the most negative; its low 32 bits.
uint32_t RaceTime(PPCContext& ctx, uint8_t* base) {
  // The call leaves the time in f1, which is scaled before the conversion.
  rex::CallGuest(ctx, base, emu_hooks::addr::kModeBlockFloat);
  const float t = float(ctx.f1) * rex::LoadF32(base, scenes::addr::kRaceTimeScale);
  int64_t v;
  // Both bounds are 2^63, where a C++ float to int64_t conversion stops being defined;
  // not-a-number must be caught too, as it fails both comparisons. Values between them are
  // truncated toward zero.
  if (std::isnan(t) || t <= -9.2233720368547758e18f) {
    v = std::numeric_limits<int64_t>::min();
  } else if (t >= 9.2233720368547758e18f) {
    v = std::numeric_limits<int64_t>::max();
  } else {
    v = int64_t(t);
  }
  // Saturation shows in the low half only: the largest value becomes 0xFFFFFFFF and the most
  // negative becomes 0.
  return uint32_t(uint64_t(v));
}

// Passes both values by guest address, so they sit in a stack frame that must outlive the call.
// Without with_third the third address is 0, and the value given for it goes unused.
void FindEntry(PPCContext& ctx, uint8_t* base, uint32_t index, bool with_third, uint32_t second, uint32_t third) {
  rex::GuestStackFrame frame(ctx, base, 8);
  rex::Store32(base, frame.Local(0), second);
  rex::Store32(base, frame.Local(4), third);
  rex::CallGuest(ctx, base, on::kOnlineLobbyFindEntry, {index, 0, frame.Local(0), with_third ? frame.Local(4) : 0});
}

void EntrantReadyListener(PPCContext& ctx, uint8_t* base) {
  if (const uint32_t c = MemberSlot(base, uint32_t(ctx.r4))) rex::Store8(base, EntrantAt(c - 1) + entrant_record::kReady, 1);
}

// Marks the leaving member c, but the time it then reports belongs to the local machine's own
// entry.
void EntrantAbsentListener(PPCContext& ctx, uint8_t* base) {
  const uint32_t c = MemberSlot(base, uint32_t(ctx.r4));
  if (c == 0) return;
  rex::Store8(base, EntrantAt(c - 1) + entrant_record::kAbsent, 1);
  rex::CallGuest(ctx, base, scenes::addr::kLinkSlotApply, {c});
  const uint32_t local_slot = Peek8(ctx, base, link_config::kLocalSlot);
  // Slot 0 would make local_slot - 1 wrap to 0xFFFFFFFF as an entry index.
  if (local_slot == 0) return;
  const uint32_t t = RaceTime(ctx, base);
  FindEntry(ctx, base, local_slot - 1, false, t, 0);
}

void RaceResultListener(PPCContext& ctx, uint8_t* base) {
  const uint32_t local_slot = Peek8(ctx, base, link_config::kLocalSlot);
  const uint32_t n = Peek8(ctx, base, link_config::kMachineCount);
  // Holds an emulated address, at which one ranking byte per entrant is read below.
  const uint32_t order = rex::CallGuestU32(ctx, base, mc::kWorkRamPeek32, {link_config::kFirstBlock});
  // The emulated count indexes the table: no further than its records.
  const uint32_t bound = std::min(n, TableCount(base));
  for (uint32_t i = 0; i < bound; ++i) {
    const uint32_t s = Peek8(ctx, base, order + i);
    rex::Store32(base, EntrantAt(i) + entrant_record::kRanking, s);
    // Only the local entrant gets a time from this machine; the others are passed 0.
    const uint32_t second = i + 1 == local_slot ? RaceTime(ctx, base) : 0;
    // Turns the ranking round, so that a smaller s gives a larger number: with n = 4, s = 0 gives
    // 3 and s = 3 gives 0.
    FindEntry(ctx, base, i, true, second, n - s - 1);
  }
  rex::CallGuest(ctx, base, on::kOnlineLobbyRaceFinished);
}

// Marks a slot's player as absent in the emulated program. It first finds the position k of slot c
// in the slot list, then the player whose index equals k. If the list began 3, 1, 2, slot 1 would
// match the player with index 1. A slot not found in either search changes nothing.
void LinkSlotApply(PPCContext& ctx, uint8_t* base) {
  const uint32_t c = uint32_t(ctx.r3) & 0xFF;
  const uint32_t m = std::min(Peek8(ctx, base, link_config::kMachineCountCopy), entrant_table::kCapacity);
  if (m < 2) return;
  uint32_t k = 0;
  while (k < m && Peek8(ctx, base, link_config::kSlotList + k) != c) ++k;
  if (k == m) return;
  const uint32_t players = rex::CallGuestU32(ctx, base, mc::kWorkRamPeek32, {link_config::kProgramBaseWord});
  for (uint32_t i = 0; i < m; ++i) {
    const uint32_t player = players + link_config::kPlayerSize * i;
    if (Peek8(ctx, base, player + link_config::kPlayerIndex) == k) {
      rex::CallGuest(ctx, base, mc::kWorkRamPoke8, {player + link_config::kPlayerAbsent, 1 & 0xFF});
      return;
    }
  }
}

// ---- The watcher of the emulated program's phases ----

uint32_t ClassOf(uint32_t v) {
  // The order of the tests matters: 24 belongs to class 3 and has to be caught before the v <= 25
  // test. The result is 0-16: 0, 17-18: 1, 19-23 and 25: 2, 24 and 26-28: 3, 29-30: 4, and 31 up:
  // 5.
  if (v <= 16) return 0;
  if (v <= 18) return 1;
  if (v == 24 || (v >= 26 && v <= 28)) return 3;
  if (v <= 25) return 2;
  if (v <= 30) return 4;
  return 5;
}

void RaceStateClassify(PPCContext& ctx, uint8_t*) { ctx.r3 = ClassOf(uint32_t(ctx.r3)); }

void RaceStateWatchOnEvent(PPCContext& ctx, uint8_t* base) {
  const uint32_t watcher = uint32_t(ctx.r3), event = uint32_t(ctx.r4);
  const uint32_t a = rex::CallGuestU32(ctx, base, scenes::addr::kRaceStateClassify, {rex::Load8(base, event + 0)});
  const uint32_t b = rex::CallGuestU32(ctx, base, scenes::addr::kRaceStateClassify, {rex::Load8(base, event + 1)});
  // The direction counts: bytes 30 and 28 (classes 4 and 3) set the flag, while 28 and 30 do not.
  // It is only raised here; the race screen clears it on enter and returns it from its update, so
  // one match ends the race.
  if (a != b && (a == 0 || a == 4 || a == 5)) rex::Store8(base, watcher + race_watch::kChanged, 1);
}

void RaceStateWatchDelete(PPCContext& ctx, uint8_t* base) {
  const uint32_t watcher = uint32_t(ctx.r3), flags = uint32_t(ctx.r4);
  rex::Store32(base, watcher, scenes::addr::kEmuEventListenerBaseVtable);
  // Bit 0 of the flags asks for the memory to be freed too. The address is returned either way,
  // and after a free it must not be dereferenced.
  if (flags & 1) rex::CallGuest(ctx, base, tl::kOperatorDelete, {watcher});
  ctx.r3 = watcher;
}

}  // namespace

// Binds each function to its guest address. LinkRecordPack, LinkSlotApply and RaceStateClassify
// are called through these addresses even from this file, so their register arguments must stay in
// step with those calls.
REX_GUEST_FUNCTION(scenes::addr::kRaceSetup, RaceSetup)
REX_GUEST_FUNCTION(scenes::addr::kLinkRecordPack, LinkRecordPack)
REX_GUEST_FUNCTION(scenes::addr::kLinkRecordUnpack, LinkRecordUnpack)
REX_GUEST_FUNCTION(scenes::addr::kLinkSlotsToBank, LinkSlotsToBank)
REX_GUEST_FUNCTION(scenes::addr::kLinkBankExchange, LinkBankExchange)
REX_GUEST_FUNCTION(scenes::addr::kEntrantReadyListener, EntrantReadyListener)
REX_GUEST_FUNCTION(scenes::addr::kEntrantAbsentListener, EntrantAbsentListener)
REX_GUEST_FUNCTION(scenes::addr::kRaceResultListener, RaceResultListener)
REX_GUEST_FUNCTION(scenes::addr::kLinkSlotApply, LinkSlotApply)
REX_GUEST_FUNCTION(scenes::addr::kRaceStateClassify, RaceStateClassify)
REX_GUEST_FUNCTION(scenes::addr::kRaceStateWatchOnEvent, RaceStateWatchOnEvent)
REX_GUEST_FUNCTION(scenes::addr::kRaceStateWatchDelete, RaceStateWatchDelete)

}  // namespace game::scenes
