// Library names of any text through the file layer's name handling: memory-device paths, the file
// module's split and device resolution, and the conversion into platform paths. What must hold: the
// memory device's address is the text's leading hexadecimal digits; a split is refused or gives a
// device without a colon, upper-cased, and both parts within 297 characters; resolution names one of
// the two devices or none; a platform path is refused (empty) or fits 260 bytes without a slash.

#include <string>

#include "game/audio_a_platform/addresses.h"
#include "game/audio_a_platform/file_records.h"
#include "rex/fuzzing/harness.h"
#include "rex/guest_access.h"

namespace {

using game::audio_a_platform::kFilePathLimit;
using game::audio_a_platform::kPlatPathBytes;

struct Buffers {
  uint32_t device, path, size;
};

// Guest memory that lives as long as the process (what the harness places goes back after each input).
uint32_t Keep(rex::fuzzing::Harness& h, const std::string& bytes) {
  uint32_t address = 0;
  h.memory().LookupHeap(0x40000000u)->Alloc(uint32_t(bytes.size()), 16,
                                            rex::memory::kAllocationReserve | rex::memory::kAllocationCommit,
                                            rex::memory::kProtectRead | rex::memory::kProtectWrite, false, &address);
  rex::CopyToGuest(h.base(), address, bytes.data(), bytes.size());
  return address;
}

// The file module with both devices, the platform device the default, and the default base path.
const Buffers& SetUp(rex::fuzzing::Harness& h) {
  static const Buffers buffers = [&] {
    PPCContext ctx = h.Context();
    auto text = [&](const char* s) { return Keep(h, std::string(s) + '\0'); };
    h.Call(ctx, game::ap::kSndAFileTablesInit, {});
    h.Call(ctx, game::ap::kSndAFileAddDevice, {text("memory"), game::ap::kSndAMemDeviceDescriptor});
    h.Call(ctx, game::ap::kSndAFileAddDevice, {text("platform"), game::ap::kSndAPlatformDeviceDescriptor});
    h.Call(ctx, game::ap::kSndAFileSetDefaultDevice, {text("platform")});
    h.Call(ctx, game::ap::kSndASetBasePath, {0});
    const std::string room(kFilePathLimit + 1, '\0');
    return Buffers{Keep(h, room), Keep(h, room), Keep(h, std::string(4, '\0'))};
  }();
  return buffers;
}

bool IsHex(char c) { return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rex::fuzzing::Harness& h = rex::fuzzing::Harness::Get();
  const Buffers& out = SetUp(h);
  FuzzedDataProvider input(data, size);
  const uint8_t which = input.ConsumeIntegral<uint8_t>() % 4;
  std::string text = input.ConsumeRandomLengthString(600);
  const std::string host = text.substr(0, text.find('\0'));
  text.push_back('\0');  // the terminator is the last byte before the guard
  const uint32_t name = h.guarded().Place(text);
  PPCContext ctx = h.Context();
  uint8_t* base = h.base();

  switch (which) {
    case 0: {
      const uint32_t address = uint32_t(h.Call(ctx, game::ap::kSndAMemParsePath, {name, out.size}));
      uint32_t expected = 0;
      for (size_t i = 0; i < host.size() && IsHex(host[i]); ++i) {
        expected = expected * 16 + uint32_t(host[i] <= '9' ? host[i] - '0' : (host[i] | 0x20) - 'a' + 10);
      }
      FUZZ_CHECK(address == expected);
      break;
    }
    case 1: {
      const int32_t r = int32_t(h.Call(ctx, game::ap::kSndAFileSplitPath, {out.device, out.path, name}));
      const std::string device = rex::LoadString(base, out.device, kFilePathLimit + 1);
      const std::string path = rex::LoadString(base, out.path, kFilePathLimit + 1);
      FUZZ_CHECK(r == 0 || (r == -1 && device.empty() && path.empty()));
      FUZZ_CHECK(device.size() <= kFilePathLimit && path.size() <= kFilePathLimit);
      FUZZ_CHECK(device.find(':') == std::string::npos);
      for (char c : device) FUZZ_CHECK(!(c >= 'a' && c <= 'z'));
      break;
    }
    case 2: {
      h.Call(ctx, game::ap::kSndAFileSplitPath, {out.device, out.path, name});
      const uint32_t device = uint32_t(h.Call(ctx, game::ap::kSndAFileResolveDevice, {out.device, out.path, name}));
      FUZZ_CHECK(device == 0 || device == game::ap::kMemoryDevice || device == game::ap::kPlatformDevice);
      FUZZ_CHECK(rex::LoadString(base, out.path, kFilePathLimit + 1).size() <= kFilePathLimit);
      break;
    }
    default: {
      const int32_t r = int32_t(h.Call(ctx, game::ap::kSndAPathToPlatform, {name, out.path}));
      const std::string path = rex::LoadString(base, out.path, kPlatPathBytes);
      FUZZ_CHECK(path.size() < kPlatPathBytes);
      FUZZ_CHECK(r == 0 || (r == -1 && path.empty()));
      FUZZ_CHECK(path.find('/') == std::string::npos);
      break;
    }
  }
  h.EndInput();
  return 0;
}
