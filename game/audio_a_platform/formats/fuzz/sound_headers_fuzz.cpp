// Sound-file headers of any bytes: format recognition and the WAVE reader over (bytes, length), and
// a stream reader over the bytes as a memory reader's input. What must hold: recognition answers a
// header length, 0 or a refusal; the WAVE reader's header length lies within the bytes; the reader
// ends in a state of its own and never consumes more than the input holds.

#include <string>

#include "game/audio_a_core/addresses.h"
#include "game/audio_a_core/sound_records.h"
#include "game/audio_a_core/stream_records.h"
#include "game/audio_a_platform/addresses.h"
#include "rex/dispatcher.h"
#include "rex/fuzzing/harness.h"
#include "rex/guest_access.h"

namespace {

uint32_t Keep(rex::fuzzing::Harness& h, uint32_t bytes) {
  uint32_t address = 0;
  h.memory().LookupHeap(0x40000000u)->Alloc(bytes, 64, rex::memory::kAllocationReserve | rex::memory::kAllocationCommit,
                                            rex::memory::kProtectRead | rex::memory::kProtectWrite, false, &address);
  return address;
}

struct Fixed {
  uint32_t info, channel_area, rings;
};

// A description with a decoder handle, two channel rings' buffers, and the driver pools started.
const Fixed& SetUp(rex::fuzzing::Harness& h) {
  static const Fixed fixed = [&] {
    // The readers group (the block decoder and the other formats' readers) is not part of this target:
    // its pool holds no request, so a header that asks for block decoding is refused when its request
    // is allocated; no other reader takes a header; its other routines do nothing.
    for (uint32_t routine : {game::ap::kSndABlockPoolClear, game::ap::kSndABlockRequestFree, game::ap::kSndABlockSetCutoff,
                             game::ap::kSndABlockLoadHistory, game::ap::kSndABlockSaveHistory, game::ap::kSndABlockSetScramble,
                             game::ap::kSndABlockGetScramble, game::ap::kSndABlockSubmit, game::ap::kSndABlockProcess,
                             game::ap::kSndABlockAcknowledge, game::ap::kSndABlockReset, game::ap::kSndAChunkedDecode,
                             game::ap::kSndAConvertBe16, game::ap::kSndAAiffDecode, game::ap::kSndASunDecode}) {
      h.dispatcher().SetFunction(routine, &rex::fuzzing::DoesNothing);
    }
    for (uint32_t routine : {game::ap::kSndABlockRequestAlloc, game::ap::kSndABlockPrepareMono, game::ap::kSndABlockPreparePairs,
                             game::ap::kSndABlockGetState, game::ap::kSndABlockGetResult, game::ap::kSndAIsPagedHeader,
                             game::ap::kSndAIsChunkedHeader, game::ap::kSndAIsAiffHeader, game::ap::kSndAIsSunHeader,
                             game::ap::kSndAPagedOpen, game::ap::kSndAAiffOpen, game::ap::kSndASunOpen}) {
      h.dispatcher().SetFunction(routine, &rex::fuzzing::Answers<0>);
    }
    h.dispatcher().SetFunction(game::ap::kSndAFindChunkedTag, &rex::fuzzing::Answers<~uint64_t(0)>);
    PPCContext ctx = h.Context();
    h.Call(ctx, game::ac::kSndAMemReaderModuleStart, {});
    h.Call(ctx, game::ac::kSndARingModuleStart, {});
    return Fixed{Keep(h, game::audio_a_core::sound_info::kBytes), Keep(h, 2 * (16384 + 192)), Keep(h, 8)};
  }();
  return fixed;
}

void FreshInfo(uint8_t* base, const Fixed& f) {
  rex::FillGuest(base, f.info, 0, game::audio_a_core::sound_info::kBytes);
  rex::Store16(base, f.info + game::audio_a_core::sound_info::kInUse, 1);
  rex::Store32(base, f.info + game::audio_a_core::sound_info::kDecoder, 0x7DA2F000);
  rex::Store32(base, f.info + game::audio_a_core::sound_info::kOutputBase, f.channel_area);
  rex::Store32(base, f.info + game::audio_a_core::sound_info::kRingSamples, 8192);
  rex::Store32(base, f.info + game::audio_a_core::sound_info::kRingSpanSamples, 8288);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rex::fuzzing::Harness& h = rex::fuzzing::Harness::Get();
  const Fixed& f = SetUp(h);
  FuzzedDataProvider input(data, size);
  const uint8_t which = input.ConsumeIntegral<uint8_t>() % 3;
  const std::string bytes = input.ConsumeRemainingBytesAsString();
  const uint32_t length = uint32_t(bytes.size());
  const uint32_t at = h.guarded().Place(bytes);
  PPCContext ctx = h.Context();
  uint8_t* base = h.base();
  FreshInfo(base, f);

  switch (which) {
    case 0: {
      const int32_t r = int32_t(uint32_t(h.Call(ctx, game::ap::kSndAInfoRecognise, {f.info, at, length})));
      FUZZ_CHECK(r >= -1);
      FUZZ_CHECK(r <= 0xFFFF + 4);
      break;
    }
    case 1: {
      const int32_t r = int32_t(uint32_t(h.Call(ctx, game::ap::kSndAWaveRead, {f.info, at, length})));
      FUZZ_CHECK(r == -1 || r == 0 || (r >= 20 && uint32_t(r) <= length));
      if (r > 0) {
        const uint8_t channels = rex::Load8(base, f.info + game::audio_a_core::sound_info::kChannels);
        FUZZ_CHECK(channels == 1 || channels == 2);
      }
      break;
    }
    default: {
      const uint32_t memory = uint32_t(h.Call(ctx, game::ac::kSndAMemReaderOpen, {at, length}));
      const uint32_t ring0 = uint32_t(h.Call(ctx, game::ac::kSndARingOpen, {f.channel_area, 16384, 192}));
      const uint32_t ring1 = uint32_t(h.Call(ctx, game::ac::kSndARingOpen, {f.channel_area + 16384 + 192, 16384, 192}));
      FUZZ_CHECK(memory != 0 && ring0 != 0 && ring1 != 0);
      const uint32_t reader = game::ac::kStreamReaders;
      rex::FillGuest(base, reader, 0, game::audio_a_core::stream_reader::kBytes);
      rex::Store8(base, reader + game::audio_a_core::stream_reader::kInUse, 1);
      rex::Store8(base, reader + game::audio_a_core::stream_reader::kState, uint8_t(game::audio_a_core::stream_reader::kHeader));
      rex::Store8(base, reader + game::audio_a_core::stream_reader::kChannelCount, 2);
      rex::Store32(base, reader + game::audio_a_core::stream_reader::kInfo, f.info);
      rex::Store32(base, reader + game::audio_a_core::stream_reader::kInput, memory);
      rex::Store32(base, reader + game::audio_a_core::stream_reader::kChannelRings, ring0);
      rex::Store32(base, reader + game::audio_a_core::stream_reader::kChannelRings + 4, ring1);
      rex::Store32(base, reader + game::audio_a_core::stream_reader::kMaxStepSamples, 0x7FFFFFFF);
      rex::Store32(base, reader + game::audio_a_core::stream_reader::kLimit, 0xFFFFFFFF);
      rex::Store32(base, f.info + game::audio_a_core::sound_info::kProvider, game::ac::kSndAReaderProvider);
      rex::Store32(base, f.info + game::audio_a_core::sound_info::kProviderUser, reader);
      for (int i = 0; i < 16; ++i) h.Call(ctx, game::ac::kSndAReaderService, {reader});
      const int8_t state = int8_t(rex::Load8(base, reader + game::audio_a_core::stream_reader::kState));
      FUZZ_CHECK(state >= game::audio_a_core::stream_reader::kHeader && state <= game::audio_a_core::stream_reader::kHeaderFailed);
      FUZZ_CHECK(rex::Load32(base, reader + game::audio_a_core::stream_reader::kHeaderBytes) <= length);
      FUZZ_CHECK(rex::Load32(base, reader + game::audio_a_core::stream_reader::kConsumedBytes) <= length);
      h.Call(ctx, game::ac::kSndARingClose, {ring0});
      h.Call(ctx, game::ac::kSndARingClose, {ring1});
      h.Call(ctx, game::ac::kSndAMemReaderClose, {memory});
      break;
    }
  }
  h.EndInput();
  return 0;
}
