// The reader of audio library B's table format ("@UTF"): opening a table image in place (handle and
// column array from an allocation adapter), decoding typed values and closing. The image is outside
// input: the header, the descriptors, the row area and the texts the open uses must lie inside the
// body, and the body inside the buffer.
#include <algorithm>

#include "guest/imports.h"
#include "utf_internal.h"

namespace game::audio_b_base {
namespace {

using namespace internal;

uint32_t KindChecked(PPCContext& ctx, uint8_t* base, uint32_t kind) {
  if (kind <= 3) return kind;
  rex::CallGuest(ctx, base, addr::kSndBReportCode, {0, addr::text::kMsgUtfBadKind, Signed(kCodeNoMemory)});
  return 0;
}

void SndBUtfTypeWidth(PPCContext& ctx, uint8_t*) { ctx.r3 = TypeWidth(rex::Low32(ctx.r3)); }

// SndBUtfReadTyped(table, source, type, out): one big-endian value, read byte by byte. A string or
// data range that does not lie inside the table's body decodes as null.
void SndBUtfReadTyped(PPCContext& ctx, uint8_t* base) {
  const Table t{base, rex::Low32(ctx.r3)};
  const uint32_t source = rex::Low32(ctx.r4), type = rex::Low32(ctx.r5), out = rex::Low32(ctx.r6);
  rex::Store8(base, out + utf::kValueType, uint8_t(type));
  if (type >= 13) return;
  const uint8_t* p = rex::HostPtr(base, source);
  rex::FillGuest(base, out + utf::kValue, 0, 8);
  switch (type) {
    case utf::kU8:
    case utf::kS8:
      rex::Store8(base, out + utf::kValue, p[0]);
      break;
    case utf::kU16:
    case utf::kS16:
      rex::Store16(base, out + utf::kValue, rex::LoadBE16(p));
      break;
    case utf::kU32:
    case utf::kS32:
    case utf::kFloat:
      rex::Store32(base, out + utf::kValue, rex::LoadBE32(p));
      break;
    case utf::kU64:
    case utf::kS64:
    case utf::kDouble:
      rex::Store64(base, out + utf::kValue, rex::LoadBE64(p));
      break;
    case utf::kString: {
      const uint32_t offset = rex::LoadBE32(p);
      const uint32_t text = t.strings() + offset;
      rex::Store32(base, out + utf::kValue, offset != 0 && t.TextInside(text) ? text : 0);
      break;
    }
    case utf::kDataRange: {
      const uint32_t at = t.data() + rex::LoadBE32(p), size = rex::LoadBE32(p + 4);
      if (t.Inside(at, size)) {
        rex::Store32(base, out + utf::kValue, at);
        rex::Store32(base, out + utf::kValue + 4, size);
      }
      break;
    }
    default:  // kBytes16
      rex::Store64(base, out + utf::kValue, rex::LoadBE64(p));
      rex::Store64(base, out + utf::kValueExtra, rex::LoadBE64(p + 8));
      break;
  }
}

void SndBUtfPeekColumnCount(PPCContext& ctx, uint8_t* base) {
  const uint32_t image = rex::Low32(ctx.r3), size = rex::Low32(ctx.r4);
  ctx.r3 = size >= 26 ? rex::Load16(base, image + 24) : 0;
}
void SndBUtfTotalSize(PPCContext& ctx, uint8_t* base) { ctx.r3 = uint32_t(Table{base, rex::Low32(ctx.r3)}.body_size() + 8); }

// The image's prefix and body header into aligned records: {tag, S} and the 24 header bytes, field
// by field.
void SndBUtfReadPrefix(PPCContext& ctx, uint8_t* base) {
  const uint32_t src = rex::Low32(ctx.r3), dst = rex::Low32(ctx.r4);
  rex::Store32(base, dst, rex::LoadBE32(rex::HostPtr(base, src)));
  rex::Store32(base, dst + 4, rex::LoadBE32(rex::HostPtr(base, src + 4)));
}
void SndBUtfReadHeader(PPCContext& ctx, uint8_t* base) {
  const uint32_t src = rex::Low32(ctx.r3), dst = rex::Low32(ctx.r4);
  const uint8_t* p = rex::HostPtr(base, src);
  rex::Store8(base, dst, p[0]);
  rex::Store8(base, dst + 1, p[1]);
  rex::Store16(base, dst + utf::kHdrRows, rex::LoadBE16(p + utf::kHdrRows));
  for (uint32_t f : {utf::kHdrStrings, utf::kHdrData, utf::kHdrName, utf::kHdrRowCount}) {
    rex::Store32(base, dst + f, rex::LoadBE32(p + f));
  }
  rex::Store16(base, dst + utf::kHdrColumns, rex::LoadBE16(p + utf::kHdrColumns));
  rex::Store16(base, dst + utf::kHdrRowWidth, rex::LoadBE16(p + utf::kHdrRowWidth));
}

// SndBUtfParseColumn(table, descriptor, column out) -> bytes consumed.
void SndBUtfParseColumn(PPCContext& ctx, uint8_t* base) {
  const Table t{base, rex::Low32(ctx.r3)};
  const uint32_t desc = rex::Low32(ctx.r4), column = rex::Low32(ctx.r5);
  const uint8_t flags = rex::Load8(base, desc);
  const uint32_t type = flags & utf::kFlagTypeMask;
  rex::Store32(base, column + utf::kColType, type);
  rex::Store8(base, column + utf::kColHasConstant, (flags & utf::kFlagConstant) ? 1 : 0);
  rex::Store8(base, column + utf::kColPerRow, (flags & utf::kFlagPerRow) ? 1 : 0);
  uint32_t cursor = desc + 1;
  uint32_t name = 0;
  if (flags & utf::kFlagName) {
    const uint32_t offset = rex::LoadBE32(rex::HostPtr(base, cursor));
    name = offset != 0 ? t.strings() + offset : 0;
    cursor += 4;
  }
  rex::Store32(base, column + utf::kColName, name);
  const uint32_t constant = column + utf::kColConstant;
  if (flags & utf::kFlagConstant) {
    rex::CallGuest(ctx, base, addr::kSndBUtfReadTyped, {t.at, cursor, type, constant});
    cursor += TypeWidth(type);
  } else {
    rex::FillGuest(base, constant, 0, utf::kValueSize);
    rex::Store8(base, constant + utf::kValueType, utf::kNoConstant);
  }
  ctx.r3 = cursor - desc;
}

// The bytes a descriptor takes, or 0 when it does not lie inside the body's bytes at hand.
uint32_t DescriptorBytes(const Table& t, uint32_t desc) {
  if (!t.Readable(desc, 1)) return 0;
  const uint8_t flags = rex::Load8(t.base, desc);
  const uint32_t bytes = 1 + ((flags & utf::kFlagName) ? 4 : 0) +
                         ((flags & utf::kFlagConstant) ? TypeWidth(flags & utf::kFlagTypeMask) : 0);
  return t.Readable(desc, bytes) ? bytes : 0;
}

// Parses an image into a table record; 0 after a notice. The image must lie whole in the `size` bytes,
// or, with `front`, its prefix and header must: the rest of the image may reach past them, but nothing
// past them is read (data ranges there are handed out as addresses only).
uint32_t Parse(PPCContext& ctx, uint8_t* base, uint32_t record, uint32_t table_block, uint32_t count,
               uint32_t columns, uint32_t column_block, uint32_t image, uint32_t size, uint32_t adapter,
               uint32_t kind, bool front = false) {
  rex::FillGuest(base, record, 0, utf::kTableSize);
  rex::Store32(base, record + utf::kTTableBlock, table_block);
  rex::Store32(base, record + utf::kTColumnBlock, column_block);
  rex::Store32(base, record + utf::kTAdapter, record + utf::kTAdapterCopy);
  for (uint32_t i = 0; i < 3; ++i) rex::Store32(base, record + utf::kTAdapterCopy + 4 * i, rex::Load32(base, adapter + 4 * i));
  rex::Store32(base, record + utf::kTKind, kind);
  if (size < utf::kPrefixSize) {
    rex::CallGuest(ctx, base, addr::kSndBNotify0, {0, addr::text::kMsgUtfShort});
    return 0;
  }
  rex::GuestStackFrame frame(ctx, base, utf::kPrefixSize + utf::kHeaderSize);
  const uint32_t prefix = frame.Local(), header = frame.Local(utf::kPrefixSize);
  rex::CallGuest(ctx, base, addr::kSndBUtfReadPrefix, {image, prefix});
  if (rex::Load32(base, prefix) != utf::kTag) {
    rex::CallGuest(ctx, base, addr::kSndBNotify0, {0, addr::text::kMsgUtfBadTag});
    return 0;
  }
  const uint32_t body_size = rex::Load32(base, prefix + 4);
  // The whole image (with `front`, its prefix and header), measured without wrapping, must fit the
  // buffer; the header must fit the body.
  if ((!front && uint64_t(size) < uint64_t(body_size) + utf::kPrefixSize) || size < utf::kPrefixSize + utf::kHeaderSize ||
      body_size < utf::kHeaderSize) {
    rex::CallGuest(ctx, base, addr::kSndBNotify0, {0, addr::text::kMsgUtfShort});
    return 0;
  }
  const uint32_t body = image + utf::kPrefixSize;
  const uint32_t read_size = std::min(body_size, size - utf::kPrefixSize);
  rex::Store32(base, record + utf::kTBody, body);
  rex::Store32(base, record + utf::kTBodySize, body_size);
  rex::Store32(base, record + utf::kTReadSize, read_size);
  rex::CallGuest(ctx, base, addr::kSndBUtfReadHeader, {body, header});
  const uint32_t strings = body + rex::Load32(base, header + utf::kHdrStrings);
  rex::Store32(base, record + utf::kTStrings, strings);
  rex::Store32(base, record + utf::kTData, body + rex::Load32(base, header + utf::kHdrData));
  rex::Store32(base, record + utf::kTRows, body + rex::Load16(base, header + utf::kHdrRows));
  rex::Store32(base, record + utf::kTName, strings + rex::Load32(base, header + utf::kHdrName));
  rex::Store16(base, record + utf::kTColumnCount, rex::Load16(base, header + utf::kHdrColumns));
  rex::Store16(base, record + utf::kTRowWidth, rex::Load16(base, header + utf::kHdrRowWidth));
  rex::Store32(base, record + utf::kTRowCount, rex::Load32(base, header + utf::kHdrRowCount));
  rex::Store32(base, record + utf::kTColumns, columns);
  const Table t{base, record};
  // Pools, the table's name and the row area inside the body; a row counts as at least one byte, so
  // a table of width 0 cannot claim more rows than its body has bytes.
  const uint64_t rows_end = uint64_t(rex::Load16(base, header + utf::kHdrRows)) +
                            uint64_t(t.row_count()) * std::max<uint32_t>(t.row_width(), 1);
  if (rex::Load32(base, header + utf::kHdrStrings) > body_size || rex::Load32(base, header + utf::kHdrData) > body_size ||
      (t.row_count() != 0 && rows_end > read_size) || !t.TextInside(t.Word(utf::kTName))) {
    rex::CallGuest(ctx, base, addr::kSndBNotify0, {0, addr::text::kMsgUtfShort});
    return 0;
  }
  if (columns == 0) {
    rex::CallGuest(ctx, base, addr::kSndBReportCode, {0, addr::text::kMsgUtfNoColumns, Signed(kCodeNoMemory)});
    return 0;
  }
  const uint32_t n = std::min(count, t.column_count());
  uint32_t cursor = body + utf::kHeaderSize;
  uint32_t row_offset = 0;
  for (uint32_t k = 0; k < n; ++k) {
    const uint32_t column = t.column(k);
    if (DescriptorBytes(t, cursor) == 0) {
      rex::CallGuest(ctx, base, addr::kSndBNotify0, {0, addr::text::kMsgUtfShort});
      return 0;
    }
    cursor += uint32_t(rex::CallGuest(ctx, base, addr::kSndBUtfParseColumn, {record, cursor, column}));
    const uint32_t name = rex::Load32(base, column + utf::kColName);
    if (name != 0 && !t.TextInside(name)) {
      rex::CallGuest(ctx, base, addr::kSndBNotify0, {0, addr::text::kMsgUtfShort});
      return 0;
    }
    rex::Store16(base, column + utf::kColRowOffset, uint16_t(row_offset));
    if (rex::Load8(base, column + utf::kColPerRow)) row_offset += TypeWidth(rex::Load32(base, column + utf::kColType));
  }
  if (n < t.column_count()) {
    // The column array is sized from the buffer's view of the same field; they differ only for an
    // image the checks above already refused.
    rex::CallGuest(ctx, base, addr::kSndBNotify0, {0, addr::text::kMsgUtfShort});
    return 0;
  }
  for (uint32_t s = 0; s < utf::kSlots; ++s) {
    rex::Store32(base, record + utf::kTSlots + 8 * s, utf::kFreeSlot);
    rex::Store32(base, record + utf::kTSlots + 8 * s + 4, 0);
  }
  return record;
}

// SndBUtfParse(record, table block, count, columns, column block, image, size, adapter; kind on the
// stack as the ninth argument).
void SndBUtfParse(PPCContext& ctx, uint8_t* base) {
  const uint32_t kind = rex::Load32(base, rex::Low32(ctx.r1) + 16 + 8 * 8 + 4);
  ctx.r3 = Parse(ctx, base, rex::Low32(ctx.r3), rex::Low32(ctx.r4), rex::Low32(ctx.r5), rex::Low32(ctx.r6), rex::Low32(ctx.r7), rex::Low32(ctx.r8), rex::Low32(ctx.r9), rex::Low32(ctx.r10),
                 kind);
}

void SndBUtfAdapterAlloc(PPCContext& ctx, uint8_t* base) {
  const uint32_t adapter = rex::Low32(ctx.r3);
  rex::CallGuest(ctx, base, rex::Load32(base, adapter + utf::kAdAllocate),
                 {rex::Load32(base, adapter + utf::kAdUser), ctx.r4, ctx.r5, ctx.r6, ctx.r7});
}
void SndBUtfAdapterFree(PPCContext& ctx, uint8_t* base) {
  const uint32_t adapter = rex::Low32(ctx.r3);
  rex::CallGuest(ctx, base, rex::Load32(base, adapter + utf::kAdRelease), {rex::Load32(base, adapter + utf::kAdUser), ctx.r4});
}
void SndBUtfAllocCallback(PPCContext& ctx, uint8_t* base) {
  const uint64_t user = ctx.r3, size = ctx.r4, tag = ctx.r5, alignment = ctx.r6;
  const uint32_t kind = KindChecked(ctx, base, rex::Low32(ctx.r7));
  rex::CallGuest(ctx, base, addr::kSndBAllocByMode, {user, size, tag, alignment, kind});
}
void SndBUtfFreeCallback(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kSndBAllocatorFree, {ctx.r3, ctx.r4});
}

void SndBUtfClose(PPCContext& ctx, uint8_t* base) {
  const Table t{base, rex::Low32(ctx.r3)};
  const uint32_t adapter = t.adapter(), column_block = t.Word(utf::kTColumnBlock), table_block = t.Word(utf::kTTableBlock);
  if (column_block != 0 && adapter != 0) rex::CallGuest(ctx, base, addr::kSndBUtfAdapterFree, {adapter, column_block});
  for (uint32_t s = 0; s < utf::kSlots; ++s) {
    if (t.slot_index(s) != 0) rex::CallGuest(ctx, base, addr::kSndBUtfReleaseIndex, {t.at, s});
  }
  if (adapter != 0) rex::CallGuest(ctx, base, addr::kSndBUtfAdapterFree, {adapter, table_block});
}

// The open through an adapter (r3 adapter, r4 kind, r5 image, r6 size) -> r3 table or 0; with `front`
// only the image's front need be in the `size` bytes.
void OpenWith(PPCContext& ctx, uint8_t* base, bool front) {
  const uint32_t adapter = rex::Low32(ctx.r3), kind = rex::Low32(ctx.r4), image = rex::Low32(ctx.r5), size = rex::Low32(ctx.r6);
  if (adapter == 0) {
    rex::CallGuest(ctx, base, addr::kSndBReportCode, {0, addr::text::kMsgUtfNoAdapter, Signed(kCodeArgument)});
    ctx.r3 = 0;
    return;
  }
  const bool report = rex::Load32(base, addr::kSndBUtfNoMemoryReports) != 0;
  const uint32_t table_block =
      rex::CallGuestU32(ctx, base, addr::kSndBUtfAdapterAlloc,
                        {adapter, utf::kTableSize, addr::text::kUtfTableTag, utf::kBlockAlignment, kind});
  if (table_block == 0) {
    if (report)
      rex::CallGuest(ctx, base, addr::kSndBReportCode, {0, addr::text::kMsgUtfNoMemory, Signed(kCodeNoMemory)});
    ctx.r3 = 0;
    return;
  }
  // The record and the column array use their blocks as given: a block the allocator did not align
  // is used unaligned rather than overrun.
  const uint32_t record = table_block;
  rex::FillGuest(base, record, 0, utf::kTableSize);
  const uint32_t count = uint32_t(rex::CallGuest(ctx, base, addr::kSndBUtfPeekColumnCount, {image, size}));
  const uint32_t column_block = rex::CallGuestU32(
      ctx, base, addr::kSndBUtfAdapterAlloc,
      {adapter, uint32_t(count * utf::kColumnSize), addr::text::kUtfColumnTag, utf::kBlockAlignment, kind});
  if (column_block == 0) {
    rex::Store32(base, record + utf::kTAdapter, record + utf::kTAdapterCopy);
    for (uint32_t i = 0; i < 3; ++i) rex::Store32(base, record + utf::kTAdapterCopy + 4 * i, rex::Load32(base, adapter + 4 * i));
    rex::Store32(base, record + utf::kTKind, kind);
    rex::Store32(base, record + utf::kTTableBlock, table_block);
    rex::CallGuest(ctx, base, addr::kSndBUtfClose, {record});
    if (report)
      rex::CallGuest(ctx, base, addr::kSndBReportCode, {0, addr::text::kMsgUtfNoMemory, Signed(kCodeNoMemory)});
    ctx.r3 = 0;
    return;
  }
  // The array is sized by the header's declared count before anything checks that the columns are
  // there, so most of a large one is never written again: clearing it leaves its untouched pages so.
  rex::ClearGuest(base, column_block, count * utf::kColumnSize);
  if (Parse(ctx, base, record, table_block, count, column_block, column_block, image, size, adapter, kind, front) ==
      0) {
    rex::CallGuest(ctx, base, addr::kSndBUtfClose, {record});
    ctx.r3 = 0;
    return;
  }
  ctx.r3 = record;
}
void SndBUtfOpenWith(PPCContext& ctx, uint8_t* base) { OpenWith(ctx, base, false); }
void SndBUtfOpenFrontWith(PPCContext& ctx, uint8_t* base) { OpenWith(ctx, base, true); }

// The open through an allocator (r3 allocator, r4 mode, r5 image, r6 size): its adapter in this frame,
// then the open through the adapter at `with`.
void OpenThroughAllocator(PPCContext& ctx, uint8_t* base, uint32_t with) {
  const uint32_t allocator = rex::Low32(ctx.r3), image = rex::Low32(ctx.r5), size = rex::Low32(ctx.r6);
  const uint32_t kind = KindChecked(ctx, base, rex::Low32(ctx.r4));
  rex::GuestStackFrame frame(ctx, base, utf::kAdapterSize);
  const uint32_t adapter = frame.Local();
  rex::Store32(base, adapter + utf::kAdAllocate, addr::kSndBUtfAllocCallback);
  rex::Store32(base, adapter + utf::kAdRelease, addr::kSndBUtfFreeCallback);
  rex::Store32(base, adapter + utf::kAdUser, allocator);
  rex::CallGuest(ctx, base, with, {adapter, kind, image, size});
}
void SndBUtfOpen(PPCContext& ctx, uint8_t* base) { OpenThroughAllocator(ctx, base, addr::kSndBUtfOpenWith); }
// A table of which only the front of the image is in memory: the region table at the start of a file
// whose data pool is the rest of the file.
void SndBUtfOpenFront(PPCContext& ctx, uint8_t* base) { OpenThroughAllocator(ctx, base, addr::kSndBUtfOpenFrontWith); }
void SndBUtfOpen1(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kSndBUtfOpen, {ctx.r3, 1, ctx.r4, ctx.r5});
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSndBUtfTypeWidth, SndBUtfTypeWidth)
REX_GUEST_FUNCTION(addr::kSndBUtfReadTyped, SndBUtfReadTyped)
REX_GUEST_FUNCTION(addr::kSndBUtfPeekColumnCount, SndBUtfPeekColumnCount)
REX_GUEST_FUNCTION(addr::kSndBUtfTotalSize, SndBUtfTotalSize)
REX_GUEST_FUNCTION(addr::kSndBUtfReadPrefix, SndBUtfReadPrefix)
REX_GUEST_FUNCTION(addr::kSndBUtfReadHeader, SndBUtfReadHeader)
REX_GUEST_FUNCTION(addr::kSndBUtfParseColumn, SndBUtfParseColumn)
REX_GUEST_FUNCTION(addr::kSndBUtfParse, SndBUtfParse)
REX_GUEST_FUNCTION(addr::kSndBUtfAdapterAlloc, SndBUtfAdapterAlloc)
REX_GUEST_FUNCTION(addr::kSndBUtfAdapterFree, SndBUtfAdapterFree)
REX_GUEST_FUNCTION(addr::kSndBUtfAllocCallback, SndBUtfAllocCallback)
REX_GUEST_FUNCTION(addr::kSndBUtfFreeCallback, SndBUtfFreeCallback)
REX_GUEST_FUNCTION(addr::kSndBUtfClose, SndBUtfClose)
REX_GUEST_FUNCTION(addr::kSndBUtfOpenWith, SndBUtfOpenWith)
REX_GUEST_FUNCTION(addr::kSndBUtfOpen, SndBUtfOpen)
REX_GUEST_FUNCTION(addr::kSndBUtfOpen1, SndBUtfOpen1)
REX_GUEST_FUNCTION(addr::kSndBUtfOpenFront, SndBUtfOpenFront)
REX_GUEST_FUNCTION(addr::kSndBUtfOpenFrontWith, SndBUtfOpenFrontWith)

}  // namespace game::audio_b_base
