// The save-content task frame by frame over real files in a temporary user data folder: saves and
// loads with their round trips, the device choice, the questions, the error codes and their texts,
// device loss and sign-out during a job, the free-space message, many contents, the display's show
// times, and saves that fail without losing the old save. zlib's crc32 and glibc's snprintf are the
// oracles of the file and of the message's number.

#include <zlib.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <fstream>

#include <gtest/gtest.h>

#include "content_test.h"
#include "game/graphics/addresses.h"
#include "game/graphics/text_layout.h"
#include "rex/testing/oracle.h"

namespace game::services::testing {
namespace {

// Any size from 1 to 4096 bytes takes one block in ContentSizeEstimate, so this payload and the
// 1368-byte file made from it have the same estimate.
constexpr uint32_t kOptionsSize = 1352;
constexpr uint32_t kSlotSize = 0x100000;

// Since 31 is odd, i * 31 runs through all 256 byte values before it repeats, and the i >> 9 term
// shifts the sequence by one in each further 512-byte stretch. With seed 7, byte 0 is 7, byte 1 is
// 38 and byte 512 is 8, so a stretch that is repeated or copied from the wrong offset shows up.
// Two different seeds give payloads that differ in every byte.
std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
  std::vector<uint8_t> p(n);
  for (size_t i = 0; i < n; ++i) p[i] = uint8_t(i * 31 + seed + (i >> 9));
  return p;
}

// The data file the format describes for a payload.
std::vector<uint8_t> Blob(const std::vector<uint8_t>& payload) {
  // These 16 bytes are the header; the payload is appended behind them, so payload byte k lies at
  // file offset 16 + k.
  std::vector<uint8_t> out(16);
  auto put = [&](size_t at, uint32_t w) {
    // Words are stored most significant byte first, whatever the host's order: 0x20110812 becomes
    // the bytes 20 11 08 12.
    for (int i = 0; i < 4; ++i) out[at + size_t(i)] = uint8_t(w >> (24 - 8 * i));
  };
  put(0, 100);
  put(4, 0x20110812);
  // The checksum covers the payload alone, as in BlobValid, so the header words are guarded only
  // by their own comparisons.
  put(8, uint32_t(crc32(0, payload.data(), uInt(payload.size()))));
  // The length leaves out the header. BlobFits compares it with the file's length less the header
  // size, so a 1352-byte payload gives a 1368-byte file.
  put(12, uint32_t(payload.size()));
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

// A file that can't be opened gives an empty vector rather than an error. That never equals a
// Blob, which has at least its 16 header bytes.
std::vector<uint8_t> FileBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// SaveOptions and LoadOptions only start a job; the test then drives it with RunJob or single
// Frame calls. A test can therefore change the task's fields or the destination buffer between the
// start and the first frame, and several do.
class ContentTaskFrames : public ContentTaskTest {
 protected:
  void SaveOptions(const std::vector<uint8_t>& payload, uint8_t automatic = 0) {
    Call(addr::kContentTaskSaveOptions, {0, Bytes(payload), payload.size(), automatic});
  }
  // Starts a load into a fresh guest buffer of `capacity` bytes and returns its address. The
  // capacity is also the largest payload the load may accept.
  uint32_t LoadOptions(uint32_t capacity, uint8_t offer_create = 0, uint8_t automatic = 0) {
    const uint32_t destination = Alloc(capacity);
    // The 0xEE filling lets a test prove that a refused load wrote nothing, not even part of the
    // payload.
    rex::FillGuest(base(), destination, 0xEE, capacity);
    // The fake has to stand at the completion address before the job can call it. The pointer is
    // kept so that tests can read the recorded arguments after the run.
    completion_ = &FakeAt(kCompletion);
    Call(addr::kContentTaskLoadOptions, {0, destination, capacity, kCompletion, offer_create, automatic});
    return destination;
  }
  std::filesystem::path OptionsFile() { return ContentFolder("options") / "options.dat"; }
  std::filesystem::path SlotFile(uint32_t slot) { return ContentFolder("snapshot" + std::to_string(slot)) / "snapshot.dat"; }

  static constexpr uint32_t kCompletion = 0x82FF0000;
  rex::testing::Fake* completion_ = nullptr;
};

// Nothing calls Remember here, so the save has no device to go to and must end before it creates
// any folder.
TEST_F(ContentTaskFrames, SaveWithoutARememberedDeviceFailsWithCode3) {
  SaveOptions(Pattern(kOptionsSize, 1));
  ASSERT_NE(RunJob(), 0);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"T638"});
  EXPECT_FALSE(std::filesystem::exists(root_ / "content"));
  EXPECT_EQ(TaskByte(content_task::kContentDone), 0);
}

TEST_F(ContentTaskFrames, OptionsRoundTripOnRealFiles) {
  Remember(guest::content::kDevice);
  const std::vector<uint8_t> payload = Pattern(kOptionsSize, 7);
  SaveOptions(payload);
  ASSERT_NE(RunJob(), 0);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(FileBytes(OptionsFile()), Blob(payload));  // byte for byte the format's file
  // The same file from python3's struct and zlib.crc32.
  const std::string p = "bytes((i * 31 + 7 + (i >> 9)) & 255 for i in range(1352))";
  // A second oracle that doesn't share Blob's code: four big-endian 32-bit words followed by 1352
  // raw bytes. A mistake in Blob's layout would show here even if the save made the same one.
  const std::vector<uint8_t> python =
      rex::testing::PythonStructPack(">IIII1352s", "100, 0x20110812, __import__('zlib').crc32(" + p + "), 1352, " + p);
  EXPECT_EQ(FileBytes(OptionsFile()), python);
  EXPECT_EQ(RememberedDevice(), guest::content::kDevice);
  EXPECT_EQ(RememberedHolds(), 1);
  EXPECT_FALSE(std::filesystem::exists(ContentFolder("options") / guest::content::kThumbnailFile));  // no image

  const uint32_t destination = LoadOptions(kOptionsSize, 0, 1);
  ASSERT_NE(RunJob(), 0);
  EXPECT_EQ(Read(destination, kOptionsSize), payload);
  ASSERT_EQ(completion_->count(), 1u);
  EXPECT_EQ(completion_->Args()[0], (std::pair<uint32_t, uint32_t>{1, 1}));  // done, created by the user
  const uint32_t name = Alloc(64);
  // The zero in the size position asks for the name alone.
  Call(addr::kContentTaskResult, {0, name, 64});
  EXPECT_EQ(rex::LoadString(base(), name), "Options and profile");

  // With an image in the thumbnail archive the content gets it as its thumbnail.
  const std::vector<uint8_t> image = Pattern(300, 4);
  thumbnail_ = Bytes(image);
  thumbnail_size_ = uint32_t(image.size());
  SaveOptions(payload, 1);
  ASSERT_NE(RunJob(), 0);
  EXPECT_EQ(FileBytes(ContentFolder("options") / guest::content::kThumbnailFile), image);
}

TEST_F(ContentTaskFrames, LoadsAcceptFilesOfTheFormatAndRefuseDamagedOnesWithCode5) {
  Remember(guest::content::kDevice);
  SaveOptions(Pattern(kOptionsSize, 3));
  ASSERT_NE(RunJob(), 0);
  // A file written elsewhere in the format loads; one with a flipped payload byte does not.
  const std::vector<uint8_t> other = Pattern(1000, 9);
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the load opens it.
  std::ofstream(OptionsFile(), std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(Blob(other).data()), std::streamsize(Blob(other).size()));
  // The capacity of 1352 is larger than the 1000-byte payload. ContentAcceptLoadedData accepts
  // that and replaces the task's payload length with 1000, which is the size read back below.
  uint32_t destination = LoadOptions(kOptionsSize, 0, 1);
  ASSERT_NE(RunJob(), 0);
  EXPECT_EQ(Read(destination, 1000), other);
  uint32_t size = 0;
  const uint32_t size_out = Alloc(4);
  Call(addr::kContentTaskResult, {size_out, 0, 0});
  // Only the low byte of the returned register is compared, as the result is a bool.
  EXPECT_EQ(Result() & 0xFF, 1u);
  size = rex::Load32(base(), size_out);
  EXPECT_EQ(size, 1000u);

  std::vector<uint8_t> damaged = Blob(other);
  // Offset 100 is payload byte 84, so the header stays intact and the length still fits. Only the
  // checksum comparison can refuse this file, and a CRC-32 always notices a single flipped bit.
  damaged[100] ^= 0x40;
  std::ofstream(OptionsFile(), std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(damaged.data()), std::streamsize(damaged.size()));
  destination = LoadOptions(kOptionsSize, 0, 1);
  ASSERT_NE(RunJob(), 0);
  EXPECT_EQ(BoxTexts().back(), "T651");
  // The accept routine copies only after all its checks have passed, so the whole destination must
  // still hold the filling.
  EXPECT_EQ(Read(destination, kOptionsSize), std::vector<uint8_t>(kOptionsSize, 0xEE));
  EXPECT_EQ(completion_->Args().back(), (std::pair<uint32_t, uint32_t>{0, 0}));

  // A file larger than the destination can take is refused before a buffer is taken for it.
  const std::vector<uint8_t> large = Blob(Pattern(kOptionsSize + 1, 2));
  std::ofstream(OptionsFile(), std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(large.data()), std::streamsize(large.size()));
  // Cleared so that the list holds only what the next job asks of the heap.
  heap_sizes_.clear();
  destination = LoadOptions(kOptionsSize, 0, 1);
  ASSERT_NE(RunJob(), 0);
  EXPECT_EQ(BoxTexts().back(), "T651");
  EXPECT_TRUE(heap_sizes_.empty());
  EXPECT_EQ(Read(destination, kOptionsSize), std::vector<uint8_t>(kOptionsSize, 0xEE));
}

TEST_F(ContentTaskFrames, DeviceChoiceRemembersTheDeviceAndAsksForTheOptionsRoom) {
  Remember(7, 1);
  Call(addr::kContentTaskChooseDevice, {0, kOptionsSize});
  ASSERT_NE(RunJob(), 0);
  // By ContentSizeEstimate, 1352 bytes are 1 block, plus 2 makes 3; level1 is 1, level2 and extra
  // are 0. (1 * 2 + 3 + 26) * 4096 = 31 * 4096 = 126976.
  EXPECT_EQ(rex::Load64(base(), addr::kContentTask + content_task::kBytesNeeded), 126976u);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"T639"});
  EXPECT_EQ(RememberedDevice(), guest::content::kDevice);
  // The choice leaves the hold count at 0, whereas the completed save in
  // OptionsRoundTripOnRealFiles leaves it at 1.
  EXPECT_EQ(RememberedHolds(), 0);
}

TEST_F(ContentTaskFrames, CancelledDeviceChoiceLeavesNoDevice) {
  Remember(7, 1);
  std::filesystem::remove_all(root_);  // the selector has nothing to offer
  answers_ = {0};                      // give up
  Call(addr::kContentTaskChooseDevice, {0, kOptionsSize});
  ASSERT_NE(RunJob(), 0);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "T627");
  // Answer 0 gives up, so the focus starts on the other answer.
  EXPECT_EQ(boxes_[0].focus, 1u);
  EXPECT_EQ(RememberedDevice(), 0u);
}

// The cases run in sequence on one file. The two refusals come first and must leave the first save
// in place; the last case replaces it.
TEST_F(ContentTaskFrames, OverwriteQuestionsAndAnswers) {
  Remember(guest::content::kDevice);
  const std::vector<uint8_t> first = Pattern(kOptionsSize, 1);
  SaveOptions(first);
  ASSERT_NE(RunJob(), 0);
  const struct {
    const char* text;
    bool remember;
    int32_t answer;
    bool saved;
  } cases[] = {{"T628", true, 1, false}, {"T726", false, 1, false}, {"T628", true, 0, true}};
  uint8_t seed = 2;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    boxes_.clear();
    answers_ = {c.answer};
    // Read before the job starts, because a refused overwrite must leave exactly these bytes.
    const std::vector<uint8_t> before = FileBytes(OptionsFile());
    // Seeds 2, 3 and 4 differ from the first save's 1 and from one another, so old and new
    // contents can't be confused.
    const std::vector<uint8_t> payload = Pattern(kOptionsSize, seed++);
    SaveOptions(payload);
    // Cleared after the call has set up the task and before the first frame runs. This alone
    // changes the question from T628 to T726.
    if (!c.remember) rex::Store8(base(), addr::kContentTask + content_task::kRememberDevice, 0);
    ASSERT_NE(RunJob(), 0);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, c.text);
    // Answer 1 keeps the old save, so confirming without moving the focus doesn't overwrite
    // anything.
    EXPECT_EQ(boxes_[0].focus, 1u);
    EXPECT_EQ(FileBytes(OptionsFile()), c.saved ? Blob(payload) : before);
  }
}

TEST_F(ContentTaskFrames, LoadOffersToCreateMissingContent) {
  Remember(guest::content::kDevice);
  answers_ = {0};
  const uint32_t destination = LoadOptions(kOptionsSize, 1, 1);
  const std::vector<uint8_t> defaults = Pattern(kOptionsSize, 5);
  // Written after LoadOptions, which would otherwise cover it with its 0xEE filling, and before
  // the first frame. When the content is missing, the job saves what the destination buffer holds.
  rex::CopyToGuest(base(), destination, defaults.data(), defaults.size());
  ASSERT_NE(RunJob(), 0);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "T630");
  // Here the focus is on answer 0, which creates the content; in the overwrite questions it is on
  // answer 1.
  EXPECT_EQ(boxes_[0].focus, 0u);
  EXPECT_EQ(FileBytes(OptionsFile()), Blob(defaults));
  // The completion gets the same pair as after an ordinary successful load.
  EXPECT_EQ(completion_->Args().back(), (std::pair<uint32_t, uint32_t>{1, 1}));
}

TEST_F(ContentTaskFrames, DeviceLossAndSignOutDuringASave) {
  const struct {
    const char* what;
    const char* text;
  } cases[] = {{"device removed", "T637"}, {"user signed out", "T618"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The first case deletes this folder and the second signs the user out, so each pass sets up
    // the folder, the sign-in and the remembered device anew.
    std::filesystem::create_directories(root_);
    xam_->SignIn(0, 1, kUserId);
    Frame();
    Call(addr::kSetUserEnabled, {0, 1});
    Remember(guest::content::kDevice);
    boxes_.clear();
    SaveOptions(Pattern(kOptionsSize, 1));
    // Steps one frame at a time to stop in the middle of the job. The bound of 20 frames keeps a
    // job that never gets there from hanging the test, and the assertion below then reports it.
    for (int i = 0; i < 20 && State() != 22; ++i) Frame();
    ASSERT_EQ(State(), 22);  // the progress display is up
    if (std::string(c.what) == "device removed") {
      // The folder goes first and the notification follows, with no frame in between, so the task
      // finds the device already gone when it next runs.
      std::filesystem::remove_all(root_);
      xam_->Notify(11, 0);
    } else {
      xam_->SignOut(0);
      xam_->Notify(10, 0);
    }
    ASSERT_NE(RunJob(), 0);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.text});
  }
  EXPECT_EQ(RememberedDevice(), guest::content::kDevice);  // the device of the last job, still there
}

TEST_F(ContentTaskFrames, NoSpaceMessageCarriesTheMissingKilobytes) {
  Remember(guest::content::kDevice);
  // 1000 is the free space the message is worked out from, far below the 126976 bytes an options
  // save needs.
  guest::content::SetSpaceSource([](const std::filesystem::path&) { return guest::content::Space{1u << 30, 1000}; });
  const struct {
    std::string text, expected_format;
  } cases[] = {{"Need %s KB more.", "Need %u KB more."}, {"%d then %s", "%%d then %u"}, {"No placeholder", "No placeholder"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    text_overrides_[642] = c.text;
    boxes_.clear();
    SaveOptions(Pattern(kOptionsSize, 1));
    ASSERT_NE(RunJob(), 0);
    char expected[64];
    // Rounded up to whole kilobytes: 126976 - 1000 = 125976 bytes, a little over 123 KB, so the
    // message says 124. The third format has no conversion, and snprintf ignores the spare
    // argument.
    std::snprintf(expected, sizeof expected, c.expected_format.c_str(), (126976u - 1000u + 1023u) / 1024u);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{expected});
  }
  EXPECT_FALSE(std::filesystem::exists(OptionsFile()));
}

TEST_F(ContentTaskFrames, ManyContentsKeepTheFirst1024AndReadTheFirst) {
  Remember(guest::content::kDevice);
  const std::filesystem::path user = root_ / "content" / "E000000000000001";
  for (int i = 0; i < 1030; ++i) {
    char name[32];
    // Zero-padded so that the order of the names is also the order of the numbers, with
    // options0000 first.
    std::snprintf(name, sizeof name, "options%04d", i);
    std::filesystem::create_directories(user / name);
    std::ofstream(user / name / guest::content::kMetadataFile) << guest::content::FormatMetadata({kUserId, u"x"});
    const std::vector<uint8_t> file = Blob(Pattern(10, uint8_t(i)));
    // 26 bytes are the 16-byte header and the 10-byte payload.
    std::ofstream(user / name / "options.dat", std::ios::binary).write(reinterpret_cast<const char*>(file.data()), 26);
  }
  const uint32_t destination = LoadOptions(kOptionsSize, 0, 1);
  ASSERT_NE(RunJob(200), 0);
  // 1030 folders exist, so the last 6 found are dropped.
  EXPECT_EQ(Task(content_task::kFoundCount), 1024u);
  // Seed 0 is the payload written to options0000.
  EXPECT_EQ(Read(destination, 10), Pattern(10, 0));
}

TEST_F(ContentTaskFrames, ProgressShowTimes) {
  Remember(guest::content::kDevice);
  AdvanceClock(10'000'000'000);  // the tick count of a run that has gone on for a while
  const struct {
    const char* what;
    bool slot;
    uint32_t slow_ms;  // clock advance while the write runs
    uint32_t minimum_ms;
  } cases[] = {{"manual save", false, 0, 3500}, {"quick automatic save", true, 0, 1000}, {"slow automatic save", true, 1500, 3000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.slot) {
      Call(addr::kContentTaskSaveSlot, {0, Bytes(Pattern(4096, 1)), 4096, 0});
    } else {
      SaveOptions(Pattern(kOptionsSize, 1));
    }
    // A shown-at tick of 0 means the display isn't up yet. That is why the clock is moved on
    // before the cases: a display shown at tick 0 would look like one that had not appeared.
    for (int i = 0; i < 20 && Task(content_task::kProgressShownAt) == 0; ++i) Frame();
    const uint32_t shown_at = Task(content_task::kProgressShownAt);
    ASSERT_NE(shown_at, 0u);
    // The jump comes after the display has appeared, so the task sees 1500 ms pass while its write
    // is under way. That raises the minimum from 1000 to 3000 ms.
    if (c.slow_ms) AdvanceClock(uint64_t(c.slow_ms) * 1'000'000);
    uint32_t ended_after = 0;
    for (int i = 0; i < 100 && !Idle(); ++i) {
      Frame();
      // The tick count is read after the frame but before the clock moves on, so the last value
      // kept belongs to the frame in which the task became idle.
      Call(guest::kReadTickCount);
      // Unsigned 32-bit subtraction gives the elapsed time even if the tick count wraps between
      // the two readings.
      ended_after = uint32_t(Result()) - shown_at;
      // 100 ms in nanoseconds. The loop's 100 frames thus cover 10 seconds, well past the longest
      // minimum of 3500 ms.
      AdvanceClock(100'000'000);
    }
    ASSERT_TRUE(Idle());
    EXPECT_GE(ended_after, c.minimum_ms);
    EXPECT_LE(ended_after, c.minimum_ms + 300);  // the finish is seen within a few 100-ms frames
  }
  EXPECT_EQ(indicators_->count(), 2u);  // the automatic saves showed the small indicator
}

TEST_F(ContentTaskFrames, SnapshotSlotsRoundTripAndLoadsUseTheSavesSlot) {
  Remember(guest::content::kDevice);
  for (uint32_t slot = 0; slot < 3; ++slot) {
    // The slot number is the seed, so a load that reads the wrong slot's file gives different
    // bytes.
    Call(addr::kContentTaskSaveSlot, {0, Bytes(Pattern(kSlotSize, uint8_t(slot))), kSlotSize, slot});
    ASSERT_NE(RunJob(), 0);
  }
  EXPECT_TRUE(boxes_.empty());
  for (uint32_t slot : {0u, 1u, 2u, 3u}) {  // slot 3 is the save's slot 2
    SCOPED_TRACE(slot);
    const uint32_t destination = Alloc(kSlotSize);
    Call(addr::kContentTaskLoadSlot, {0, destination, kSlotSize, slot});
    ASSERT_NE(RunJob(), 0);
    // Slots 0 to 2 give back their own patterns, and slot 3 gives pattern 2.
    EXPECT_EQ(Read(destination, kSlotSize), Pattern(kSlotSize, uint8_t(std::min(slot, 2u))));
    const uint32_t size_out = Alloc(4), name = Alloc(64);
    Call(addr::kContentTaskResult, {size_out, name, 64});
    EXPECT_EQ(Result() & 0xFF, 1u);
    EXPECT_EQ(rex::Load32(base(), size_out), kSlotSize);
    EXPECT_EQ(rex::LoadString(base(), name), "");  // the prefix every slot name shares is left out
  }
  EXPECT_TRUE(boxes_.empty());
  // A name shorter than that prefix is not skipped past its end.
  const std::u16string short_name = u"Snap";
  // The loop runs one step past the last character to store the terminating zero; names are 16-bit
  // units, so unit i lies at byte 2 * i.
  for (size_t i = 0; i <= short_name.size(); ++i) {
    rex::Store16(base(), addr::kContentTask + content_task::kDisplayName + uint32_t(2 * i), i < short_name.size() ? short_name[i] : 0);
  }
  const uint32_t name = Alloc(64);
  // Filled with x so that the empty string read back proves a terminator was written, and isn't
  // just memory that was zero already.
  rex::FillGuest(base(), name, 'x', 64);
  Call(addr::kContentTaskResult, {0, name, 64});
  EXPECT_EQ(rex::LoadString(base(), name), "");
}

TEST_F(ContentTaskFrames, SaveThatCannotTakeItsPlaceReportsFailureAndKeepsTheOldSave) {
  Remember(guest::content::kDevice);
  SaveOptions(Pattern(kOptionsSize, 1));
  ASSERT_NE(RunJob(), 0);
  const std::vector<uint8_t> old = FileBytes(OptionsFile());
  guest::files::IoHooks hooks;
  // Only the rename onto options.dat fails. The new data can be written in full, and the save
  // breaks at the step that would put it in place of the old file.
  hooks.rename = [](const std::filesystem::path&, const std::filesystem::path& to) {
    return to.filename() == "options.dat" ? EIO : 0;
  };
  guest::files::SetIoHooks(hooks);
  answers_ = {0};  // overwrite
  SaveOptions(Pattern(kOptionsSize, 2));
  ASSERT_NE(RunJob(), 0);
  // The overwrite question comes first, then the failure message, so the job did get past the
  // answer and fail later.
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"T628", "T648"}));
  EXPECT_EQ(FileBytes(OptionsFile()), old);
  EXPECT_EQ(TaskByte(content_task::kContentDone), 0);
}

TEST_F(ContentTaskFrames, ProgressTextIsDrawnOnlyWhileTheDisplayHolds) {
  for (uint32_t a : {graphics::addr::kTextDrawRecordInit, graphics::addr::kFontRefInit, graphics::addr::kFontRefBind,
                     graphics::addr::kFontRefSelectVariant, graphics::addr::kFontRefSetSizeLocalized,
                     graphics::addr::kTextMeasure, graphics::addr::kTextRecordSetPosition}) {
    FakeAt(a);
  }
  FakeAt(shell::addr::kUiTransitionRefresh).Returns(1);
  std::vector<std::pair<uint32_t, std::string>> printed;
  // The print call takes its flags in r4 and the text's address in r6. The text is copied during
  // the call, and the vector outlives the cases, each of which clears it first.
  FakeAt(graphics::addr::kTextPrintfFlags).Does([&](PPCContext& c, uint8_t* b) {
    printed.push_back({uint32_t(c.r4), rex::LoadString(b, uint32_t(c.r6))});
  });
  const struct {
    bool shown;
    uint32_t style;
    const char* text;
  } cases[] = {{false, 0, nullptr}, {true, 0, "T206"}, {true, 1, "T205"}};
  for (const auto& c : cases) {
    printed.clear();
    shown_ = c.shown;
    rex::Store32(base(), addr::kContentTask + content_task::kProgressStyle, c.style);
    Call(addr::kContentTaskDraw, {addr::kContentTask});
    // A null text marks the case in which nothing may be printed, even though the drawing routine
    // is called.
    if (!c.text) {
      EXPECT_TRUE(printed.empty());
    } else {
      EXPECT_EQ(printed, (std::vector<std::pair<uint32_t, std::string>>{{2048, c.text}}));
    }
  }
}

// The drawing's own writes land on the fields the records' layouts give them: the text-draw
// record's first setting word and colour, the font reference's last two floats; nothing else of
// the two records (each filled whole by its initialiser) changes.
TEST_F(ContentTaskFrames, ProgressTextRecordsKeepTheirLayouts) {
  // Each faked initialiser fills its whole record with 0xA5, so a byte that still has this value
  // afterwards was not written by the drawing code.
  auto fill = [](uint32_t size) {
    return [size](PPCContext& c, uint8_t* b) { rex::FillGuest(b, uint32_t(c.r3), 0xA5, size); };
  };
  FakeAt(graphics::addr::kTextDrawRecordInit).Does(fill(graphics::text_record::kSize));
  FakeAt(graphics::addr::kFontRefInit).Does(fill(graphics::font_ref::kSize));
  for (uint32_t a : {graphics::addr::kFontRefBind, graphics::addr::kFontRefSelectVariant,
                     graphics::addr::kFontRefSetSizeLocalized, graphics::addr::kTextMeasure,
                     graphics::addr::kTextRecordSetPosition}) {
    FakeAt(a);
  }
  FakeAt(shell::addr::kUiTransitionRefresh).Returns(1);
  std::vector<uint8_t> record, font;
  uint32_t record_at = 0, font_at = 0;
  FakeAt(graphics::addr::kTextPrintfFlags).Does([&](PPCContext& c, uint8_t* b) {
    record_at = uint32_t(c.r3);
    // The font reference is found through the pointer the drawing stored in the record, so this
    // also checks that the pointer was set by the time of printing.
    font_at = rex::Load32(b, record_at + graphics::text_record::kFontRef);
    // Both records are copied while the print call runs, when the drawing has finished setting
    // them up.
    record.assign(b + record_at, b + record_at + graphics::text_record::kSize);
    font.assign(b + font_at, b + font_at + graphics::font_ref::kSize);
  });
  shown_ = true;
  Call(addr::kContentTaskDraw, {addr::kContentTask});
  ASSERT_EQ(record.size(), graphics::text_record::kSize);
  EXPECT_GE(font_at, record_at + graphics::text_record::kSize) << "the font reference lies beside the record";
  // Starts from the untouched filling and changes only the expected words, so the comparisons
  // below fail on a missing write and on a stray one alike.
  std::vector<uint8_t> want_record(graphics::text_record::kSize, 0xA5), want_font(graphics::font_ref::kSize, 0xA5);
  auto put = [](std::vector<uint8_t>& v, uint32_t at, uint32_t word) {
    for (uint32_t k = 0; k < 4; ++k) v[at + k] = uint8_t(word >> (24 - 8 * k));
  };
  put(want_record, graphics::text_record::kTextColour, 0xFFFFFF00u);  // white; the alpha scale is 0 until the game data gives it
  put(want_record, graphics::text_record::kLayer, 28);
  // The address is known only at run time, so the captured one is used; the read through it above
  // is what checks it.
  put(want_record, graphics::text_record::kFontRef, font_at);
  put(want_font, graphics::font_ref::kExtraX, 0);  // the two scale constants, 0.0 until the game data gives them
  put(want_font, graphics::font_ref::kExtraY, 0);
  EXPECT_EQ(record, want_record);
  EXPECT_EQ(font, want_font);
}

TEST_F(ContentTaskFrames, ShortWritesFailTheSaveAndKeepTheOldOne) {
  Remember(guest::content::kDevice);
  SaveOptions(Pattern(kOptionsSize, 1));
  ASSERT_NE(RunJob(), 0);
  const std::vector<uint8_t> old = FileBytes(OptionsFile());

  // The file-size limit cuts the data file short (the signal it would raise is ignored).
  answers_ = {0};  // overwrite
  struct rlimit saved {};
  getrlimit(RLIMIT_FSIZE, &saved);
  // The default action of this signal ends the process. When it is ignored, a write past the limit
  // returns an error that the save can handle.
  auto* previous = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limited = saved;
  // The file needs 1368 bytes, so it is cut at 1000. Only the soft limit is lowered, and an
  // unprivileged process may raise that again up to the hard limit.
  limited.rlim_cur = 1000;
  setrlimit(RLIMIT_FSIZE, &limited);
  SaveOptions(Pattern(kOptionsSize, 2));
  // The result is kept and checked only after the limit and the signal handler are back. A failing
  // ASSERT returns from the test at once and would leave both changed for the tests that follow.
  const int frames = RunJob();
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  ASSERT_NE(frames, 0);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"T628", "T648"}));
  EXPECT_EQ(FileBytes(OptionsFile()), old);
  EXPECT_EQ(TaskByte(content_task::kContentDone), 0);

  // A write the device has no room for is the no-space message, with what did not fit.
  boxes_.clear();
  answers_ = {0};
  // The write reports 0 and the last error reads 112; together they lead to T642 instead of the
  // general failure text T648.
  FakeAt(guest::kFileWrite).Does([](PPCContext& c, uint8_t*) { c.r3 = 0; });
  FakeAt(guest::kThreadLastError).Returns(112);
  SaveOptions(Pattern(kOptionsSize, 3));
  ASSERT_NE(RunJob(), 0);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"T628", "T642"}));
  // Counts the whole data file, header included, and not the larger size estimate: (1352 + 16 +
  // 1023) / 1024 = 2.
  EXPECT_EQ(Task(content_task::kKilobytesMissing), (kOptionsSize + 16 + 1023) / 1024);
  EXPECT_EQ(FileBytes(OptionsFile()), old);
}

}  // namespace
}  // namespace game::services::testing
