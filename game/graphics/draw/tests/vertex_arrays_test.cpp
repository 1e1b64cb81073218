// Client vertex arrays and the non-indexed draw on the platform's stand-in device.

#include <fmt/format.h>

#include <tuple>

#include "draw_fixture.h"

namespace game::graphics::testing {
namespace {

// GL_FLOAT and GL_UNSIGNED_BYTE, four bytes and one byte per component.
constexpr uint32_t kGlFloat = 0x1406, kGlUnsignedByte = 0x1401;
// The client states map to fixed slots: the vertex array to 0, the colour array to 3, and the
// texture coordinate array to 8 plus the active client unit. Primitive restart has no slot; it
// sets a bit in a word of its own.
constexpr uint32_t kVertexArray = 0x8074, kColorArray = 0x8076, kTexCoordArray = 0x8078, kPrimitiveRestart = 0x8558;

// Tests set arrays through the GL-style calls, then compare the ordered trace of device calls with
// the expected one. Since order counts, a copy made after its stream is set, or a declaration left
// behind after a draw, fails the comparison.
class ArraysTest : public DrawLayerTest {
 protected:
  void SetUp() override {
    DrawLayerTest::SetUp();
    ASSERT_TRUE(StartUp());
  }
  // A buffer object with storage through GL_ARRAY_BUFFER, left bound; returns its vertex buffer.
  uint32_t BoundArrayBuffer(uint32_t bytes = 256) {
    const uint32_t names = Alloc(4);
    // Name, bind and storage must come in this order: the later calls act on whatever is bound to
    // 0x8892, GL_ARRAY_BUFFER, and the vertex buffer is read from the record once storage exists.
    // While the buffer stays bound, pointer calls set up arrays inside it, so a test that wants
    // client arrays afterwards binds name 0 first.
    Call(addr::kGlGenBuffers, {1, names});
    Call(addr::kGlBindBuffer, {0x8892, Word(names)});
    Call(addr::kGlBufferData, {0x8892, bytes, 0, 0});
    return Word(BufferRecord(Word(names)) + buffer_record::kVertexBuffer);
  }
  void SpyDrawPath() {
    // The number pairs leave out argument 0, the device. The trace then shows Stream(slot, buffer,
    // offset, stride, mask), Invalidate(address, bytes) and Draw(type, first, count).
    Spy({{guest::kD3DDevice_SetStreamSource, "Stream", 1, 5},
         {guest::kD3DDevice_InvalidateGpuCache, "Invalidate", 1, 2},
         {guest::kD3DDevice_SetVertexDeclaration, "Decl", 1, 1},
         {guest::kD3DDevice_DrawVertices, "Draw", 1, 3},
         {guest::kD3DSetPrimitiveResetEnable, "Reset", 1, 1}});
  }
  uint32_t Declaration(uint32_t row, uint32_t column) {
    // The table is stored row by row, so one step in the row skips kDeclarationColumns words. Row
    // 1 is for byte colours, and the column grows with the highest texture coordinate slot in use.
    return BlockWord(device_block::kDeclarations + 4 * (row * device_block::kDeclarationColumns + column));
  }
  // Reads a field of the ring that is current at the moment of the call. Tests fetch the base
  // before they draw, so the expected addresses do not depend on what the draw does.
  uint32_t Ring(uint32_t field) { return BlockWord(device_block::kVertexRings + transient_ring::kSize * BlockWord(device_block::kRingIndex) + field); }
  // Writes numbers the way the trace does: 48 stays "48", while 0x40001230 becomes "0x40001230".
  static std::string Hex(uint32_t v) { return v < 0x10000 ? std::to_string(v) : fmt::format("0x{:X}", v); }
  // Float positions (3 each) and byte colours as the two enabled client arrays.
  void UsePositionsAndColours(uint32_t positions, uint32_t colours) {
    // No array buffer may be bound when this runs, or the two addresses would be taken as arrays
    // in that buffer. Stride 0 means packed, which gives 12 bytes per position and 4 per colour.
    Call(addr::kGlEnableClientState, {kVertexArray});
    Call(addr::kGlEnableClientState, {kColorArray});
    Call(addr::kGlVertexPointer, {3, kGlFloat, 0, positions});
    Call(addr::kGlColorPointer, {4, kGlUnsignedByte, 0, colours});
  }
  // The calls of a draw from those two arrays: both copied from the ring's start (the colours at
  // `colours_at`) and streamed, the byte-colour declaration, the draw.
  std::vector<std::string> PositionColourDraw(uint32_t positions_bytes, uint32_t colours_at, uint32_t colours_bytes,
                                              const std::string& draw) {
    // Both streams use the ring's one vertex buffer and differ only in offset. Every copy comes
    // before the first stream call, so an array that cannot be copied stops the draw with no
    // stream changed. The closing "Decl(0)" takes the declaration off again.
    const uint32_t ring = Ring(transient_ring::kBase), vb = Ring(transient_ring::kBuffer);
    return {fmt::format("Invalidate({},{})", Hex(ring), positions_bytes),
            fmt::format("Invalidate({},{})", Hex(ring + colours_at), colours_bytes),
            fmt::format("Stream(0,{},0,12,1)", Hex(vb)),
            fmt::format("Stream(3,{},{},4,2)", Hex(vb), colours_at),
            fmt::format("Decl({})", Hex(Declaration(1, 0))),
            draw,
            "Decl(0)"};
  }
};

TEST_F(ArraysTest, PointerCallsStoreTheTypesOfTheTableAndIgnoreOtherTypes) {
  // With stride 0 the stored stride is size times component size: three components of type 0x1402
  // take 3 * 2 = 6 bytes, two of 0x6020 take 2 * 4 = 8. A stride that is given, like 20, is stored
  // as it is.
  struct Case {
    uint32_t type, size, stride, stored_stride;
  } cases[] = {{0x1400, 4, 0, 4}, {0x1401, 4, 0, 4},  {0x1402, 3, 0, 6},   {0x140B, 2, 0, 4},
               {0x140C, 3, 0, 6}, {0x1406, 3, 0, 12}, {0x6020, 2, 0, 8}, {0x1406, 3, 20, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("type {:#x}", c.type));
    Call(addr::kGlVertexPointer, {c.size, c.type, c.stride, 0x40001230});
    EXPECT_EQ(ArrayField(0, array_record::kStride), c.stored_stride);
    EXPECT_EQ(ArrayField(0, array_record::kSize), c.size);
    EXPECT_EQ(ArrayField(0, array_record::kType), c.type);
    EXPECT_EQ(ArrayField(0, array_record::kPointer), 0x40001230u);
  }
  // With a buffer bound, an accepted pointer call would also set a stream. The empty trace
  // therefore shows that these types are refused before the device is reached, not merely left out
  // of the record.
  BoundArrayBuffer();
  SpyDrawPath();
  for (uint32_t type : {0x1403u, 0x1404u, 0x1405u, 0x1407u}) Call(addr::kGlVertexPointer, {2, type, 8, 0x5000});
  EXPECT_EQ(ArrayField(0, array_record::kStride), 20u) << "the record keeps its values";
  EXPECT_EQ(ArrayField(0, array_record::kPointer), 0x40001230u);
  EXPECT_TRUE(trace.empty());
}

TEST_F(ArraysTest, WithABufferBoundPointersBindTheirStreamUnlessInterleavedPastSlotOne) {
  const uint32_t vb = BoundArrayBuffer();
  SpyDrawPath();
  // Slots 0 and 1 are bound with any stride. Higher slots are bound when the stride argument is 0,
  // as with slots 3 and 6, but not slot 8 with its stride of 32. The stream offset is 0 in every
  // row, also for the pointer 0x40. The last number is 1 << (slot / 3), so slot 6 gives 4.
  struct Case {
    uint32_t entry;
    std::vector<uint64_t> args;
    uint32_t slot;
    std::string bound;  // the stream-source call, or empty
  } cases[] = {
      {addr::kGlColorPointer, {4, kGlUnsignedByte, 0, 0}, 3, fmt::format("Stream(3,{},0,4,2)", Hex(vb))},
      {addr::kGlTexCoordPointer, {2, kGlFloat, 32, 0}, 8, ""},
      {addr::kGlVertexPointer, {2, kGlFloat, 32, 0x40}, 0, fmt::format("Stream(0,{},0,32,1)", Hex(vb))},
      {addr::kGlVertexAttribPointer, {1, 2, kGlFloat, 1, 32, 0}, 1, fmt::format("Stream(1,{},0,32,1)", Hex(vb))},
      {addr::kGlVertexAttribPointer, {6, 3, kGlFloat, 0, 0, 0}, 6, fmt::format("Stream(6,{},0,12,4)", Hex(vb))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bound);
    trace.clear();
    // The entries take four or six arguments, so the registers are loaded by hand: integer
    // arguments go in r3 and up, and r7 and r8 are set just for the attribute calls.
    ctx.r3 = c.args[0], ctx.r4 = c.args[1], ctx.r5 = c.args[2], ctx.r6 = c.args[3];
    if (c.args.size() > 4) ctx.r7 = c.args[4], ctx.r8 = c.args[5];
    Call(c.entry);
    EXPECT_EQ(trace, c.bound.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.bound});
    // The record is marked as lying in a buffer even where no stream was bound.
    EXPECT_EQ(ArrayField(c.slot, array_record::kInBuffer), 1u);
  }
  // Binding name 0 later changes nothing for arrays already set up.
  Call(addr::kGlBindBuffer, {0x8892, 0});
  // The mark is decided when the pointer is set and belongs to the array, not to the current
  // binding.
  EXPECT_EQ(ArrayField(3, array_record::kInBuffer), 1u);
}

TEST_F(ArraysTest, SlotsPastTheSixteenRecordsAreIgnored) {
  const uint32_t after = addr::kGlVertexArrayState + vertex_array_state::kPrimitiveRestart;
  // Known values in the words past the last record, so a write to slot 16 or 17 would be seen.
  LayWords(after, {0x00C0FFEE, 0x00BEEF00});
  SpyDrawPath();
  Call(addr::kGlVertexAttribPointer, {16, 3, kGlFloat, 0, 0, 0x1000});
  Call(addr::kGlEnableVertexAttribArray, {17});
  // Texture unit 8 would be slot 8 + 8 = 16, the first one past the records.
  Call(addr::kGlClientActiveTexture, {0x84C0 + 8});
  Call(addr::kGlTexCoordPointer, {2, kGlFloat, 0, 0x1000});
  Call(addr::kGlEnableClientState, {kTexCoordArray});
  Call(addr::kGlClientActiveTexture, {0x84C0 - 1});  // unit 0xFFFFFFFF, not slot 7
  Call(addr::kGlTexCoordPointer, {2, kGlFloat, 0, 0x1000});
  EXPECT_EQ(Word(after), 0x00C0FFEEu);
  EXPECT_EQ(Word(after + 4), 0x00BEEF00u);
  EXPECT_EQ(ArrayField(7, array_record::kPointer), 0u);
  EXPECT_TRUE(trace.empty());
}

// Enabling an array only sets its flag, since the stream is set by a pointer call or a draw.
// Disabling also takes the stream off the device, so no later draw reads from it.
TEST_F(ArraysTest, ClientStatesSwitchTheirSlotsAndOnlyDisablingClearsAStream) {
  SpyDrawPath();
  Call(addr::kGlEnableClientState, {kColorArray});
  EXPECT_EQ(ArrayField(3, array_record::kEnabled), 1u);
  Call(addr::kGlDisableClientState, {kColorArray});
  EXPECT_EQ(ArrayField(3, array_record::kEnabled), 0u);
  // GL_TEXTURE2, unit 2, which makes the texture coordinate array slot 8 + 2 = 10.
  Call(addr::kGlClientActiveTexture, {0x84C2});
  Call(addr::kGlEnableClientState, {kTexCoordArray});
  EXPECT_EQ(ArrayField(10, array_record::kEnabled), 1u);
  Call(addr::kGlDisableClientState, {kTexCoordArray});
  Call(addr::kGlEnableClientState, {0x8077});  // not an array of the layer
  const uint32_t restart = addr::kGlVertexArrayState + vertex_array_state::kPrimitiveRestart;
  // Only the top bit of this word is the switch. The low bits, 0x1234 here, must come through both
  // calls unchanged.
  LayWords(restart, {0x00001234});
  Call(addr::kGlEnableClientState, {kPrimitiveRestart});
  EXPECT_EQ(Word(restart), 0x80001234u);
  Call(addr::kGlDisableClientState, {kPrimitiveRestart});
  EXPECT_EQ(Word(restart), 0x00001234u);
  // Four entries for four switches: enabling slots 3 and 10 left no trace, and neither did the
  // unknown state 0x8077.
  EXPECT_EQ(trace, (std::vector<std::string>{"Stream(3,0,0,0,2)", "Stream(10,0,0,0,8)", "Reset(1)", "Reset(0)"}));
  EXPECT_EQ(DeviceWord(guest::kD3DDevicePrimitiveResetOffset), 0u);
}

TEST_F(ArraysTest, PrimitiveModes) {
  // Type 4, the triangle list, is also the answer for modes without a type of their own, such as
  // 2, 8, 10 and 0xFFFF. The count matters for mode 9, the polygon: exactly four vertices make one
  // quad, type 13, while 5 or 8 give type 4.
  struct Case {
    uint32_t mode, count, type;
  } cases[] = {{0, 3, 1}, {1, 4, 2},  {2, 3, 4},  {3, 3, 3},  {4, 6, 4},  {5, 4, 6},  {6, 5, 5},
               {7, 8, 13}, {8, 6, 4}, {9, 4, 13}, {9, 5, 4},  {9, 8, 4},  {10, 3, 4}, {0xFFFF, 4, 4}};
  for (const Case& c : cases) {
    Call(addr::kGlPrimitiveToD3D, {c.mode, c.count});
    EXPECT_EQ(Result(), c.type) << "mode " << c.mode << " count " << c.count;
  }
}

TEST_F(ArraysTest, DeclarationChoice) {
  // Row 1 needs slot 3 enabled and of type unsigned byte; either one alone gives row 0. The column
  // is the highest enabled slot from 8 up, less 7, or 0 if there is none: slots 8 and 11 give 11 -
  // 7 = 4. Slots 0, 2 and 6 change nothing.
  struct Case {
    std::vector<uint32_t> enabled;
    uint32_t colour_type, row, column;
  } cases[] = {{{}, kGlUnsignedByte, 0, 0},       {{3}, kGlUnsignedByte, 1, 0},   {{3}, kGlFloat, 0, 0},
               {{0, 8}, kGlUnsignedByte, 0, 1},   {{8, 11}, kGlFloat, 0, 4},     {{15}, kGlFloat, 0, 8},
               {{3, 9}, kGlUnsignedByte, 1, 2},   {{0, 2, 3, 6}, kGlUnsignedByte, 1, 0}};
  for (const Case& c : cases) {
    // The flags are written directly, without the enable calls, so each case starts with all
    // sixteen slots off and causes no device calls.
    for (uint32_t slot = 0; slot < vertex_array_state::kSlots; ++slot) {
      rex::Store8(base(), addr::kGlVertexArrayState + vertex_array_state::Record(slot) + array_record::kEnabled, 0);
    }
    for (uint32_t slot : c.enabled) rex::Store8(base(), addr::kGlVertexArrayState + vertex_array_state::Record(slot) + array_record::kEnabled, 1);
    LayWords(addr::kGlVertexArrayState + vertex_array_state::Record(3) + array_record::kType, {c.colour_type});
    Call(addr::kGlSelectVertexDeclaration, {addr::kGlVertexArrayState});
    EXPECT_EQ(Result(), Declaration(c.row, c.column)) << "row " << c.row << " column " << c.column;
  }
  // The two rows hold different objects, without which the row checks above would prove nothing.
  EXPECT_NE(Declaration(1, 8), Declaration(0, 8));
}

TEST_F(ArraysTest, AClientDrawCopiesEachArraysExtentAndDrawsThroughTheRing) {
  // The draw starts at element 10 and takes 4, so it reaches 10 + 4 = 14 elements.
  const uint32_t positions = Alloc(14 * 12), colours = Alloc(14 * 4);
  // Every word is different, so a copy that is shifted or starts at the wrong element fails the
  // memcmp.
  for (uint32_t i = 0; i < 14 * 12; i += 4) LayWords(positions + i, {0x3F000000u + i});
  for (uint32_t i = 0; i < 14; ++i) LayWords(colours + 4 * i, {0xFF000000u | i});
  UsePositionsAndColours(positions, colours);
  const uint32_t ring = Ring(transient_ring::kBase);
  SpyDrawPath();
  // The copy begins at element 0, not at element 10, which is why the draw can keep 10 as its
  // first vertex and the stream offsets need no correction.
  Call(addr::kGlDrawArrays, {4, 10, 4});
  // 14 elements of each array; the ring hands out multiples of 16 bytes.
  EXPECT_EQ(trace, PositionColourDraw(168, 176, 56, "Draw(4,10,4)"));
  EXPECT_EQ(std::memcmp(At(ring), At(positions), 168), 0);
  EXPECT_EQ(std::memcmp(At(ring + 176), At(colours), 56), 0);
  // 168 bytes round up to 176 and 56 to 64, so the ring advances by 240, while the invalidated
  // ranges keep the exact sizes.
  EXPECT_EQ(Ring(transient_ring::kUsed), 176u + 64u);
}

// The declaration counts every enabled array, a texture-coordinate array in a buffer object too, while
// only the client arrays are copied and streamed.
TEST_F(ArraysTest, ADrawsDeclarationCountsArraysInBuffersToo) {
  const uint32_t positions = Alloc(4 * 12);
  BoundArrayBuffer();
  // Slot 10 is set up while the buffer is bound, and the buffer is released before the positions
  // are set. That order is what makes one array a buffer array and the other a client array.
  Call(addr::kGlClientActiveTexture, {0x84C2});
  Call(addr::kGlTexCoordPointer, {2, kGlFloat, 0, 0});
  Call(addr::kGlEnableClientState, {kTexCoordArray});
  Call(addr::kGlBindBuffer, {0x8892, 0});
  Call(addr::kGlEnableClientState, {kVertexArray});
  Call(addr::kGlVertexPointer, {3, kGlFloat, 0, positions});
  ASSERT_EQ(ArrayField(10, array_record::kInBuffer), 1u);
  const uint32_t ring = Ring(transient_ring::kBase), vb = Ring(transient_ring::kBuffer);
  SpyDrawPath();
  Call(addr::kGlDrawArrays, {4, 0, 4});
  // Slot 10 picks column 10 - 7 = 3, yet it has no copy and no stream call. The 48 bytes are the
  // four positions.
  EXPECT_EQ(trace, (std::vector<std::string>{fmt::format("Invalidate({},48)", Hex(ring)),
                                             fmt::format("Stream(0,{},0,12,1)", Hex(vb)),
                                             fmt::format("Decl({})", Hex(Declaration(0, 3))), "Draw(4,0,4)", "Decl(0)"}));
}

// An array state whose records run across the start of the 0xE0000000 window (mapped 4 KiB further on
// in host memory): the records past it are read where the guest sees them.
TEST_F(ArraysTest, RecordsAcrossTheHighWindowsStartAreReadAsTheGuestSeesThem) {
  const uint32_t kAccess = rex::memory::kProtectRead | rex::memory::kProtectWrite;
  const uint32_t kCommit = rex::memory::kAllocationReserve | rex::memory::kAllocationCommit;
  // Memory is committed on both sides of the boundary, so the records can be written through
  // ordinary guest addresses.
  ASSERT_TRUE(memory().LookupHeap(0xDF000000u)->AllocFixed(0xDF000000u, 0x1000000, 0, kCommit, kAccess));
  ASSERT_TRUE(memory().LookupHeap(0xE0000000u)->AllocFixed(0xE0000000u, 0x1000, 0, kCommit, kAccess));
  const uint32_t state = 0xE0000000u - 0x40;  // records 0-2 below the window, 3-15 in it
  const uint32_t positions = Alloc(4 * 12), texcoords = Alloc(4 * 8);
  // One enabled array on each side of the boundary. Stepping a host pointer on from record 0 would
  // miss the record of slot 15 by those 4 KiB.
  for (auto [slot, stride, pointer] : {std::tuple{0u, 12u, positions}, std::tuple{15u, 8u, texcoords}}) {
    rex::Store8(base(), state + vertex_array_state::Record(slot) + array_record::kEnabled, 1);
    LayWords(state + vertex_array_state::Record(slot) + array_record::kStride, {stride, 2, kGlFloat, pointer});
  }
  const uint32_t ring = Ring(transient_ring::kBase), vb = Ring(transient_ring::kBuffer);
  SpyDrawPath();
  // Called directly, so that a state at an address of the test's choice can be passed in. The
  // result 1 means that every array was copied.
  Call(addr::kGlCopyClientArrays, {state, 0, 4});
  EXPECT_EQ(Result(), 1u);
  // The bytes come from the stride, not the size: 4 * 12 = 48 and 4 * 8 = 32. As 48 is a multiple
  // of 16, the second copy follows without a gap. Slot 15 has the mask 1 << 5 = 32.
  EXPECT_EQ(trace, (std::vector<std::string>{
                       fmt::format("Invalidate({},48)", Hex(ring)), fmt::format("Invalidate({},32)", Hex(ring + 48)),
                       fmt::format("Stream(0,{},0,12,1)", Hex(vb)), fmt::format("Stream(15,{},48,8,32)", Hex(vb))}));
}

TEST_F(ArraysTest, BufferDrawsAndDrawsWithoutArraysSetNoStreams) {
  SpyDrawPath();
  // With no array enabled the draw still goes out, with the plain declaration set and removed
  // around it. Mode 6, the fan, becomes type 5.
  Call(addr::kGlDrawArrays, {6, 0, 5});
  EXPECT_EQ(trace, (std::vector<std::string>{fmt::format("Decl({})", Hex(Declaration(0, 0))), "Draw(5,0,5)", "Decl(0)"}));
  Call(addr::kGlEnableClientState, {kVertexArray});
  // The buffer remains bound for the draws below, and the one enabled array lies in it.
  BoundArrayBuffer();
  Call(addr::kGlVertexPointer, {3, kGlFloat, 0, 0});
  // The pointer call has just bound its stream, which is not part of the draw under test.
  trace.clear();
  Call(addr::kGlDrawArrays, {7, 2, 8});
  Call(addr::kGlDrawArrays, {7, 2, 0});
  // 0xFFFFFFFF is -1 as a signed count; taken as unsigned it would be a huge draw.
  Call(addr::kGlDrawArrays, {7, 2, 0xFFFFFFFF});
  EXPECT_EQ(trace, (std::vector<std::string>{"Draw(13,2,8)"})) << "no declaration, no copy; counts <= 0 draw nothing";
}

TEST_F(ArraysTest, ADrawThatCannotCopyAllItsArraysIsSkipped) {
  const uint32_t positions = Alloc(64);
  Call(addr::kGlEnableClientState, {kVertexArray});
  // Four floats at stride 16, so each element takes 16 bytes, and the ring's rounding plays no
  // part in the sums below.
  Call(addr::kGlVertexPointer, {4, kGlFloat, 16, positions});
  SpyDrawPath();
  // stride x (first + count) past 32 bits: 16 x 0x10000001 would wrap to 16 bytes.
  Call(addr::kGlDrawArrays, {4, 0x10000000, 1});
  // An array that is not readable guest memory.
  Call(addr::kGlVertexPointer, {4, kGlFloat, 16, 0x30000000});
  Call(addr::kGlDrawArrays, {4, 0, 3});
  // A skipped draw leaves no trace at all, not even a declaration.
  EXPECT_TRUE(trace.empty());
  // The message carries the full 64-bit size: 16 * 268435457 = 4294967312.
  EXPECT_TRUE(Logged("GL-style layer: a draw from client arrays skipped: slot 0 would read 4294967312 bytes (16 x "
                     "(268435456 + 1))"));

  // A full ring: the draw would otherwise go out with the streams of the draw before.
  Call(addr::kGlVertexPointer, {4, kGlFloat, 16, positions});
  const uint32_t r = device_block::kVertexRings + transient_ring::kSize * BlockWord(device_block::kRingIndex);
  // Moves the current address and the used count, which are adjacent, to 32 bytes before the
  // ring's end. Both have to agree, as one gives the copy's address and the other the stream's
  // offset.
  LayWords(addr::kGlDeviceBlock + r + transient_ring::kCurrent,
           {Ring(transient_ring::kBase) + device_block::kVertexRingBytes - 32, device_block::kVertexRingBytes - 32});
  // Three elements need 48 bytes and do not fit in 32, so both draws are skipped. Two elements
  // need exactly 32 and still go out: the ring may be filled to its last byte, and a refused
  // request uses none of it.
  Call(addr::kGlDrawArrays, {4, 0, 3});
  Call(addr::kGlDrawArrays, {4, 0, 3});
  Call(addr::kGlDrawArrays, {4, 0, 2});
  EXPECT_EQ(trace, (std::vector<std::string>{fmt::format("Invalidate({},32)", Hex(Ring(transient_ring::kBase) +
                                                                                     device_block::kVertexRingBytes - 32)),
                                             fmt::format("Stream(0,{},{},16,1)", Hex(Ring(transient_ring::kBuffer)),
                                                         Hex(device_block::kVertexRingBytes - 32)),
                                             fmt::format("Decl({})", Hex(Declaration(0, 0))), "Draw(4,0,2)", "Decl(0)"}));
  // Two draws were refused, but the line must appear once, so that a full ring does not flood the
  // log.
  size_t full = 0;
  for (const auto& line : LogTexts()) full += line == "GL-style layer: a draw from client arrays skipped: the transient vertex ring is full";
  EXPECT_EQ(full, 1u) << "logged once";
}

// Arrays close together with a page between them that cannot be read: each array is readable, so the
// draw goes out; one of them moved onto that page, the draw is skipped after copying the one before.
TEST_F(ArraysTest, ArraysAroundAnUnreadablePageAreCheckedEachOnItsOwn) {
  const uint32_t kAccess = rex::memory::kProtectRead | rex::memory::kProtectWrite;
  const uint32_t kCommit = rex::memory::kAllocationReserve | rex::memory::kAllocationCommit;
  // This local hides the fixture's member of the same name. A heap with 4 KiB pages is needed so
  // that the middle one of three pages can be protected alone.
  rex::memory::BaseHeap* heap = memory().LookupHeap(0x10000000u);  // 4 KiB pages
  uint32_t at = 0;
  ASSERT_TRUE(heap->Alloc(0x3000, 0x1000, kCommit, kAccess, false, &at));
  ASSERT_TRUE(heap->Protect(at + 0x1000, 0x1000, rex::memory::kProtectNoAccess));
  // The four positions end on the last byte before the protected page, and the colours start on
  // the first byte after it. A check over the whole span from positions to colours would hit that
  // page and refuse a valid draw.
  const uint32_t positions = at + 0x1000 - 48, colours = at + 0x2000;
  for (uint32_t i = 0; i < 48; i += 4) LayWords(positions + i, {0x3F800000u + i});
  LayWords(colours, {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu});
  UsePositionsAndColours(positions, colours);
  const uint32_t ring = Ring(transient_ring::kBase);
  SpyDrawPath();
  Call(addr::kGlDrawArrays, {7, 0, 4});
  // Mode 7 gives type 13. The positions take 48 bytes, already a multiple of 16, so the colours
  // start at 48.
  EXPECT_EQ(trace, PositionColourDraw(48, 48, 16, "Draw(13,0,4)"));
  EXPECT_EQ(std::memcmp(At(ring), At(positions), 48), 0);
  EXPECT_EQ(std::memcmp(At(ring + 48), At(colours), 16), 0);

  trace.clear();
  // Eight bytes lower, the first two colours lie on the protected page and the other two are
  // readable, so one unreadable part is enough to refuse the array.
  Call(addr::kGlColorPointer, {4, kGlUnsignedByte, 0, colours - 8});
  Call(addr::kGlDrawArrays, {7, 0, 4});
  // The first draw used 48 + 16 = 64 bytes, so this copy starts at ring + 64. Slot 0 is copied
  // before slot 3 is checked, but no stream, declaration or draw follows.
  EXPECT_EQ(trace, (std::vector<std::string>{fmt::format("Invalidate({},48)", Hex(ring + 64))}));
  EXPECT_TRUE(Logged(fmt::format("GL-style layer: a draw from client arrays skipped: slot 3 reads 16 bytes at {:08X}, "
                                 "which are not readable",
                                 colours - 8)));
}

TEST_F(ArraysTest, DefaultsResetEveryRecordAndClearEveryStream) {
  for (uint32_t slot = 0; slot < vertex_array_state::kSlots; ++slot) {
    // The first word sets the enabled and in-buffer bytes, and the others hold values that all
    // differ from the defaults, so a field that is not reset shows.
    LayWords(addr::kGlVertexArrayState + vertex_array_state::Record(slot), {0x01010000, 7, 3, 0x1401, 0x1234});
  }
  LayWords(addr::kGlVertexArrayState + vertex_array_state::kPrimitiveRestart, {0x80000000u});
  Spy({{guest::kD3DDevice_SetStreamSource, "Stream", 1, 5}});
  Call(addr::kGlArrayStateDefaults, {addr::kGlVertexArrayState});
  std::vector<std::string> cleared;
  for (uint32_t slot = 0; slot < vertex_array_state::kSlots; ++slot) {
    // The mask takes slots in groups of three: 0 to 2 give 1, 3 to 5 give 2, and slot 15 gives 32.
    // The slots are cleared in ascending order.
    cleared.push_back(fmt::format("Stream({},0,0,0,{})", slot, 1u << (slot / 3)));
    EXPECT_EQ(ArrayField(slot, array_record::kEnabled), 0u);
    EXPECT_EQ(ArrayField(slot, array_record::kInBuffer), 0u);
    // The default is four packed floats, 4 * 4 = 16 bytes.
    EXPECT_EQ(ArrayField(slot, array_record::kStride), 16u);
    EXPECT_EQ(ArrayField(slot, array_record::kSize), 4u);
    EXPECT_EQ(ArrayField(slot, array_record::kType), kGlFloat);
    EXPECT_EQ(ArrayField(slot, array_record::kPointer), 0u);
  }
  EXPECT_EQ(trace, cleared);
  EXPECT_EQ(Word(addr::kGlVertexArrayState + vertex_array_state::kPrimitiveRestart), 0x80000000u) << "not a default";
}

}  // namespace
}  // namespace game::graphics::testing
