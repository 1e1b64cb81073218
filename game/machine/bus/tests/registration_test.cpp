// Every routine of the machine's bus, memories and devices stands once in the function table, and
// every word of the laid region table names a registered function of the family the memory map puts
// in that row.
#include <map>
#include <vector>

#include "machine_test_support.h"

namespace game::machine::testing {
namespace {

// Builds the list that the registration test counts: single routines by name, then the members of
// each handler family. A new routine is checked by that test only once its address is added here.
std::vector<uint32_t> MachineAddresses() {
  std::vector<uint32_t> out = {
      addr::kBusRead8, addr::kBusRead16, addr::kBusRead32, addr::kBusRead64, addr::kBusRead96, addr::kBusRead128,
      addr::kBusWrite8, addr::kBusWrite16, addr::kBusWrite32, addr::kBusWrite64, addr::kBusWrite96, addr::kBusWrite128,
      addr::kWorkRamPeek8, addr::kWorkRamPeek16, addr::kWorkRamPeek32, addr::kWorkRamPoke8, addr::kWorkRamPoke16,
      addr::kWorkRamPoke32, addr::kProgramMemoryBase, addr::kProgramMemoryUpperHalf, addr::kWorkRamPointer,
      addr::kDisplayGraphicsWrite16, addr::kDisplayDeviceReset, addr::kDisplayDeviceUpdate,
      addr::kDisplaySetRotateEnables, addr::kDisplayRecordFinish, addr::kLayerRotateColumnsPerRow,
      addr::kLayerRotateColumns, addr::kLayerRotateRows, addr::kDisplayLayer0Capture, addr::kDisplayLayer1Capture,
      addr::kDisplaySetFrameWord, addr::kMachineSnapshotFrame,
      addr::kEmuBlocksAllocate, addr::kEmuImagesLoadStart, addr::kEmuImagesLoadFinish, addr::kEmuImagesBegin,
      addr::kEmuImagesPoll, addr::kEmuBlockMapAddress, addr::kEmuMapAddress, addr::kEmuPageTableClear,
      addr::kEmuPageTableSet, addr::kEmuBlock2MB, addr::kEmuBlock16MB, addr::kEmuBlock16MBAt,
      addr::kBankedRamClear, addr::kBankedRamVisitBank, addr::kBankedRamRowDraw,
      addr::kRenderTextureWrite16, addr::kRenderTextureWrite32, addr::kRenderTextureWrite128, addr::kRenderListWrite,
      addr::kRenderListRead, addr::kParamAreaRead, addr::kParamAreaWrite, addr::kAttributeAreaRead,
      addr::kAttributeAreaWrite, addr::kTextureMemoryWrite, addr::kRenderDeviceReset, addr::kRenderDeviceSetup,
      addr::kDeviceMemoryPublishIfDirty, addr::kRenderFramePublish, addr::kMachineDrawFrame,
      addr::kMachineSharedMemoryAddress, addr::kRenderStatusByteAddress, addr::kRenderRegisterWordsAddress,
  };
  // The loop goes over pointers to whole arrays, so std::begin and std::end still know each
  // family's length. All the families must have the same length, or the braced list would have no
  // common type.
  for (const auto* family : {&addr::kProgramMemoryRead, &addr::kProgramWindowRead, &addr::kProgramWindowWrite,
                             &addr::kWorkRamRead, &addr::kWorkRamWrite, &addr::kDisplayRead, &addr::kDisplayWrite,
                             &addr::kDisplayTableRead, &addr::kDisplayTableWrite, &addr::kBankedRamRead,
                             &addr::kBankedRamWrite}) {
    out.insert(out.end(), std::begin(*family), std::end(*family));
  }
  return out;
}

class RegistrationTest : public MachineTest {};

TEST_F(RegistrationTest, EveryRoutineIsRegisteredOnceAsTranslated) {
  std::map<uint32_t, int> translated;
  for (const auto& record : rex::runtime::RegisteredFunctions()) {
    // Records of other kinds can exist for an address, so only translated ones are counted.
    if (record.kind == rex::runtime::FunctionKind::kTranslated) ++translated[record.address];
  }
  const std::vector<uint32_t> addresses = MachineAddresses();
  std::map<uint32_t, int> listed;
  // The count is raised before it is compared, so a second appearance of an address gives 2 and
  // fails. This catches a mistake in the list itself, separately from the registration check.
  for (uint32_t a : addresses) EXPECT_EQ(++listed[a], 1) << std::hex << a << " listed twice";
  // Looking up an address that was never registered creates a count of 0, so a missing routine
  // fails here just as a doubly registered one does.
  for (uint32_t a : addresses) EXPECT_EQ(translated[a], 1) << std::hex << a;
}

TEST_F(RegistrationTest, EveryLaidTableWordNamesARegisteredHandlerOfItsRowsFamily) {
  using Family = const uint32_t (*)[6];
  // A run of rows, both ends included, that share the same handlers. Null for writes means that
  // the write slots of those rows must hold 0.
  struct Rows {
    uint32_t first, last;
    Family reads, writes;
  };
  // Rows that no entry covers, such as 0x03 or 0x11, keep the zeros that the expected table starts
  // with.
  const Rows map[] = {
      {0x00, 0x01, &addr::kProgramMemoryRead, nullptr},   {0x02, 0x02, &addr::kProgramWindowRead, &addr::kProgramWindowWrite},
      {0x05, 0x05, &addr::kWorkRamRead, &addr::kWorkRamWrite}, {0x08, 0x09, &addr::kCoproPortRead, &addr::kCoproPortWrite},
      {0x0E, 0x0F, &addr::kSystemAreaRead, &addr::kSystemAreaWrite}, {0x10, 0x10, &addr::kDisplayRead, &addr::kDisplayWrite},
      {0x18, 0x18, &addr::kDisplayTableRead, &addr::kDisplayTableWrite}, {0x1A, 0x1B, &addr::kBankedRamRead, &addr::kBankedRamWrite},
      {0x1C, 0x1D, &addr::kIoAreaRead, &addr::kIoAreaWrite}, {0x20, 0x30, &addr::kPagedRead, nullptr},
  };
  // Twelve slots per row: six widths, each with a read and a write. SlotOf decides where a width
  // and direction stand in the row, so the order is not repeated here.
  std::vector<uint32_t> expected(bus::kRows * 12, 0);
  for (const Rows& rows : map) {
    for (uint32_t row = rows.first; row <= rows.last; ++row) {
      for (uint32_t w = 0; w < 6; ++w) {
        expected[row * 12 + bus::SlotOf(w, false)] = (*rows.reads)[w];
        if (rows.writes) expected[row * 12 + bus::SlotOf(w, true)] = (*rows.writes)[w];
      }
    }
  }
  // Row 0x31 does not follow a full family: it takes only writes, and only of 2, 4 and 16 bytes,
  // the widths with index 1, 2 and 5. Its other slots must be 0.
  expected[0x31 * 12 + bus::SlotOf(1, true)] = addr::kRenderTextureWrite16;
  expected[0x31 * 12 + bus::SlotOf(2, true)] = addr::kRenderTextureWrite32;
  expected[0x31 * 12 + bus::SlotOf(5, true)] = addr::kRenderTextureWrite128;

  for (uint32_t row = 0; row < bus::kRows; ++row) {
    for (uint32_t slot = 0; slot < bus::kWordsPerRow; ++slot) {
      const uint32_t word = rex::Load32(base(), addr::kBusRegionTable + 4 * (row * bus::kWordsPerRow + slot));
      // Slots from 12 up hold no handler and must be 0. The comparison tests the slot first, so
      // the expected table is never read past a row's twelve values.
      EXPECT_EQ(word, slot < 12 ? expected[row * 12 + slot] : 0u) << std::hex << "row " << row << " slot " << slot;
      // A zero word means that no handler is laid there, so only the other words are looked up in
      // the dispatcher.
      if (word) {
        EXPECT_NE(dispatcher().Lookup(word), nullptr) << std::hex << word;
      }
    }
  }
}

}  // namespace
}  // namespace game::machine::testing
