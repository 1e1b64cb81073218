#pragma once
// The save-content task's fixture: the real platform content over a temporary user data folder with
// user 0 signed in (FakeXam), the services' start-up and per-frame poll, the real registry and the
// task built by its initialiser; fakes for the message box (scripted answers, texts recorded), the
// progress transition, the thumbnail's resource calls, the players' pads and the heaps. A frame is
// the services' poll, then the registry's update.

#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "game/input/addresses.h"
#include "game/resources/addresses.h"
#include "game/services/addresses.h"
#include "game/services/services_layout.h"
#include "game/shell/addresses.h"
#include "game/text_draw/addresses.h"
#include "game/top_level/addresses.h"
#include "guest/content.h"
#include "guest/files.h"
#include "guest/imports.h"
#include "rex/testing/fake_xam.h"
#include "rex/testing/guest_test.h"

namespace game::services::testing {

constexpr uint64_t kUserId = 0xE000000000000001ull;

class ContentTaskTest : public rex::testing::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    xam_ = std::make_unique<rex::testing::FakeXam>();
    xam_->SignIn(0, 1, kUserId);
    root_ = std::filesystem::temp_directory_path() /
            ("corvane_content_task_" + std::to_string(getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    guest::files::SetUserDataRoot(root_);
    UseFakeHeap(top_level::addr::kOperatorNew, top_level::addr::kOperatorDelete, 16u << 20);
    texts_ = Alloc(0x4000);
    FakeAt(text_draw::addr::kTextGet).Does([this](PPCContext& c, uint8_t*) { c.r3 = Text(uint32_t(c.r3)); });
    FakeAt(shell::addr::kBroadcastSend);
    FakeAt(top_level::addr::kFrameClockStepCount).Returns(1);
    FakeAt(top_level::addr::kHeapAlloc).Does([this](PPCContext& c, uint8_t*) {
      heap_sizes_.push_back(uint32_t(c.r4));
      c.r3 = Alloc(uint32_t(c.r4));
    });
    FakeAt(top_level::addr::kHeapFree);
    // The message box: the text is recorded, and the answer (button, or cancelled) is there at once.
    FakeAt(addr::kMessageBoxStart).Does([this](PPCContext& c, uint8_t* b) {
      boxes_.push_back({rex::LoadString(b, uint32_t(c.r6)), uint32_t(c.r9), uint32_t(c.r10)});
      const int32_t answer = answers_.empty() ? 0 : answers_.front();
      if (!answers_.empty()) answers_.pop_front();
      const uint32_t box = addr::kSystemMessageBox;
      rex::Store32(b, box + message_box::kResult, answer < 0 ? 0 : uint32_t(answer));
      rex::Store32(b, box + message_box::kRequest + request_block::kExtendedError, answer < 0 ? 1223 : 0);
      c.r3 = 1;
    });
    // The progress transition holds while shown; the indicator is counted.
    FakeAt(shell::addr::kUiTransitionIsShown).Does([this](PPCContext& c, uint8_t*) { c.r3 = shown_ ? 1 : 0; });
    FakeAt(shell::addr::kUiTransitionIsIdle).Returns(1);
    FakeAt(shell::addr::kUiTransitionShow).Does([this](PPCContext&, uint8_t*) { shown_ = true; ++shows_; });
    FakeAt(shell::addr::kUiTransitionHide).Does([this](PPCContext&, uint8_t*) { shown_ = false; });
    indicators_ = &FakeAt(shell::addr::kUiIndicatorSpawn);
    for (uint32_t a : {shell::addr::kUiTransitionInit, shell::addr::kUiTransitionUpdate, shell::addr::kUiTransitionReset,
                       shell::addr::kUiTransitionSetParameter, shell::addr::kUiTransitionSetOptionByte,
                       shell::addr::kIdHandleRelease, input::addr::kInputEnablePlayers}) {
      FakeAt(a);
    }
    FakeAt(input::addr::kInputPlayerPad).Does([](PPCContext& c, uint8_t*) { c.r3 = c.r3 == 0 ? 0 : uint32_t(-1); });
    // The thumbnail archive: no entry unless a test lays one.
    for (uint32_t a : {resources::addr::kResourceHandleInit, resources::addr::kResourceReleaseEx, resources::addr::kResourceRelease,
                       resources::addr::kArchiveInit, resources::addr::kArchiveOpen, resources::addr::kArchiveClear,
                       resources::addr::kArchiveClose}) {
      FakeAt(a);
    }
    FakeAt(resources::addr::kResourceLoadStartSimple).Returns(1);
    FakeAt(resources::addr::kResourceIsBusy).Returns(0);
    FakeAt(resources::addr::kResourceGetData).Returns(0);
    FakeAt(resources::addr::kResourceGetSize).Returns(0);
    FakeAt(resources::addr::kArchiveEntryData).Does([this](PPCContext& c, uint8_t*) { c.r3 = thumbnail_; });
    FakeAt(resources::addr::kArchiveEntrySize).Does([this](PPCContext& c, uint8_t*) { c.r3 = thumbnail_size_; });
    Call(top_level::addr::kRegistryManagerAcquire);
    Call(addr::kMessageBoxInitialiser);
    Call(addr::kContentTaskInitialiser);
    Call(addr::kSystemServicesStart);
    Call(addr::kSetUserEnabled, {0, 1});
    Call(addr::kClaimActiveUser, {0});
  }
  void TearDown() override {
    guest::content::SetSpaceSource(nullptr);
    guest::files::SetIoHooks({});
    xam_.reset();
    GuestTest::TearDown();
    std::filesystem::remove_all(root_);
  }

  uint32_t Text(uint32_t id) {
    const uint32_t at = texts_ + 64 * (id % 256);
    auto it = text_overrides_.find(id);
    LayString(at, it != text_overrides_.end() ? it->second : "T" + std::to_string(id));
    return at;
  }
  // A frame; a file read the task started is then waited for (the I/O thread finishes it on its
  // own time; the task only polls it), so the next frame sees it done.
  void Frame() {
    Call(addr::kSystemServicesPoll);
    Call(top_level::addr::kRegistryUpdateAll);
    const uint32_t file = Task(content_task::kFile);
    if (file != 0 && Task(content_task::kIoBuffer) != 0) {
      PPCContext saved = ctx;
      Call(guest::kOverlappedGetResult, {file, addr::kContentTask + content_task::kFileRequest, 0, 1});
      ctx = saved;
    }
  }
  bool Idle() {
    Call(addr::kContentTaskIdle);
    return uint8_t(Result()) != 0;
  }
  // Frames 100 ms apart until the job is over; the number it took (0: not within the limit).
  int RunJob(int limit = 100) {
    for (int frame = 1; frame <= limit; ++frame) {
      Frame();
      if (Idle()) return frame;
      AdvanceClock(100'000'000);
    }
    return 0;
  }
  int32_t State() { return int32_t(Task(content_task::kState)); }
  uint32_t Task(uint32_t field) { return rex::Load32(base(), addr::kContentTask + field); }
  uint8_t TaskByte(uint32_t field) { return rex::Load8(base(), addr::kContentTask + field); }
  uint32_t RememberedDevice(uint32_t user = 0) {
    return rex::Load32(base(), addr::kSystemServices + services_record::kRememberedDevice + 4 * user);
  }
  uint8_t RememberedHolds(uint32_t user = 0) { return rex::Load8(base(), addr::kSystemServices + services_record::kDeviceHoldsContent + user); }
  void Remember(uint32_t device, uint8_t holds = 1) {
    rex::Store32(base(), addr::kSystemServices + services_record::kRememberedDevice, device);
    rex::Store8(base(), addr::kSystemServices + services_record::kDeviceHoldsContent, holds);
  }
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> out;
    for (const auto& b : boxes_) out.push_back(b.text);
    return out;
  }
  uint32_t Bytes(const std::vector<uint8_t>& bytes) {
    const uint32_t at = Alloc(uint32_t(bytes.size()) + 16);
    rex::CopyToGuest(base(), at, bytes.data(), bytes.size());
    return at;
  }
  std::vector<uint8_t> Read(uint32_t at, uint32_t n) {
    std::vector<uint8_t> out(n);
    rex::CopyFromGuest(base(), at, out.data(), n);
    return out;
  }
  std::filesystem::path ContentFolder(const std::string& name) { return root_ / "content" / "E000000000000001" / name; }

  struct Box {
    std::string text;
    uint32_t focus, flags;
  };

  std::unique_ptr<rex::testing::FakeXam> xam_;
  std::filesystem::path root_;
  uint32_t texts_ = 0;
  std::map<uint32_t, std::string> text_overrides_;
  std::deque<int32_t> answers_;  // button per box in order; -1 cancelled; none left: button 0
  std::vector<Box> boxes_;
  bool shown_ = false;
  int shows_ = 0;
  rex::testing::Fake* indicators_ = nullptr;
  uint32_t thumbnail_ = 0, thumbnail_size_ = 0;
  std::vector<uint32_t> heap_sizes_;  // sizes of the whole-file buffers taken
};

}  // namespace game::services::testing
