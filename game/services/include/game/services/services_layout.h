#pragma once
// Record layouts of the system services: the services record, the sign-in block, join requests, the
// platform's party member list, request blocks and profile settings, and the system-UI, profile
// set-up and award jobs. All fields big-endian.

#include <cstdint>

namespace game::services {

// SystemServices (at addr::kSystemServices). The ContentTask follows at +3960.
namespace services_record {
constexpr uint32_t kCounterFrequency = 0;   // int64: the performance counter's ticks per second
constexpr uint32_t kRegionClass = 8;        // int32: 0, 1 or 2
constexpr uint32_t kLanguageFlag = 12;      // int32: 0 for language 2, else 1
constexpr uint32_t kConfigurationWord = 16; // int32: 13
constexpr uint32_t kTextVariant = 20;       // byte
constexpr uint32_t kProfileSettingA = 24;   // int32 x 3: difficulty, race camera, race transmission
constexpr uint32_t kProfileSettingB = 28;
constexpr uint32_t kProfileSettingC = 32;
constexpr uint32_t kBootFlag = 36;          // int32: set once the boot graphics are up
constexpr uint32_t kProfileState = 40;      // byte: the controller-vibration setting
constexpr uint32_t kOnlineConnected = 41;   // byte
constexpr uint32_t kLinkUp = 42;            // byte
constexpr uint32_t kSystemMusic = 43;       // byte
constexpr uint32_t kOnlineListener = 44;    // uint32: -1 until created
constexpr uint32_t kRememberedDevice = 52;  // uint32 per user 0-3
constexpr uint32_t kDeviceHoldsContent = 68;  // byte per user 0-3
constexpr uint32_t kJoinRequests = 72;      // double-ended queue of JoinRequest (20 bytes)
constexpr uint32_t kJoinPending = 92;       // byte
constexpr uint32_t kMemberList = 96;        // MemberList
constexpr uint32_t kContentTask = 3960;     // the embedded ContentTask
}  // namespace services_record

// ContentTask (at addr::kContentTask), a registry object: the save-content job.
namespace content_task {
constexpr uint32_t kRunning = 76;           // byte: from its start step until its end step ran
constexpr uint32_t kThumbnailHandle = 80;   // ResourceHandle
constexpr uint32_t kThumbnailArchive = 168; // Archive
constexpr uint32_t kMode = 196;             // 0 save, 1 load, 2 choose device
constexpr uint32_t kState = 200;
constexpr uint32_t kErrorCode = 204;
constexpr uint32_t kUser = 208;
constexpr uint32_t kRequest = 212;          // request block
constexpr uint32_t kBytesNeeded = 240;      // uint64
constexpr uint32_t kSelectorPending = 248;  // byte
constexpr uint32_t kDevice = 252;
constexpr uint32_t kDeviceHoldsContent = 256;  // byte
constexpr uint32_t kDeviceData = 260;       // the platform's device data (free bytes at +16)
constexpr uint32_t kFound = 340;            // owned array of up to kMaxFound content-data records
constexpr uint32_t kFoundCount = 344;
constexpr uint32_t kEnumerator = 348;
constexpr uint32_t kPage = 352;             // kPageRecords content-data records
constexpr uint32_t kContentEvent = 3432;
constexpr uint32_t kFile = 3436;
constexpr uint32_t kIoBuffer = 3440;
constexpr uint32_t kFileRequest = 3444;     // file request block
constexpr uint32_t kReadPath = 3464;
constexpr uint32_t kReopenData = 3468;
constexpr uint32_t kWriteData = 3472;
constexpr uint32_t kContentDone = 3492;     // byte
constexpr uint32_t kIsCreator = 3493;       // byte
constexpr uint32_t kKilobytesMissing = 3496;
constexpr uint32_t kCompletion = 3500;      // routine (content done, is creator)
constexpr uint32_t kAcceptData = 3504;      // routine (bytes, length) -> bool
constexpr uint32_t kSecondaryCompletion = 3508;
constexpr uint32_t kFileSize = 3512;        // uint64
constexpr uint32_t kFilePath = 3520;        // 32 characters
constexpr uint32_t kPayload = 3552;
constexpr uint32_t kPayloadLength = 3556;
constexpr uint32_t kVersion = 3560;
constexpr uint32_t kFileName = 3564;        // 42 characters
constexpr uint32_t kDisplayName = 3608;     // 128 UTF-16 characters
constexpr uint32_t kAutomatic = 3864;       // byte
constexpr uint32_t kOfferCreate = 3865;     // byte
constexpr uint32_t kRememberDevice = 3866;  // byte
constexpr uint32_t kProgress = 3908;        // UiTransition
constexpr uint32_t kProgressShownAt = 4328;
constexpr uint32_t kFinishReachedAt = 4332;
constexpr uint32_t kMinimumShowTime = 4336;
constexpr uint32_t kProgressStyle = 4340;
constexpr uint32_t kIndicator = 4344;       // display-object id holder
constexpr uint32_t kProgressParameter = 4348;
constexpr uint32_t kSize = 4352;

constexpr uint32_t kFilePathSize = 32;
constexpr uint32_t kFileNameSize = 42;
constexpr uint32_t kDisplayNameUnits = 128;
constexpr uint32_t kMaxFound = 1024;
constexpr uint32_t kPageRecords = 10;
constexpr uint32_t kVersionWord = 0x20110812;
}  // namespace content_task

// The platform's content-data record (308 bytes) and device data (80 bytes).
namespace content_data {
constexpr uint32_t kDeviceId = 0;
constexpr uint32_t kContentType = 4;
constexpr uint32_t kDisplayName = 8;
constexpr uint32_t kFileName = 264;
constexpr uint32_t kFileNameSize = 42;
constexpr uint32_t kSize = 308;
constexpr uint32_t kTypeSavedGame = 1;
}  // namespace content_data
namespace device_data {
constexpr uint32_t kFreeBytes = 16;  // uint64
constexpr uint32_t kSize = 80;
}  // namespace device_data

// The platform's file request block: status (259 while pending), transferred count, offset, event.
namespace file_request {
constexpr uint32_t kStatus = 0;
constexpr uint32_t kTransferred = 4;
constexpr uint32_t kEvent = 16;
constexpr uint32_t kSize = 20;
}  // namespace file_request

// DataBlob: the data file of saved content and of leaderboard attachments. Words big-endian.
namespace data_blob {
constexpr uint32_t kMagic = 0;
constexpr uint32_t kVersion = 4;
constexpr uint32_t kCrc = 8;
constexpr uint32_t kLength = 12;
constexpr uint32_t kPayload = 16;
constexpr uint32_t kHeaderSize = 16;
constexpr uint32_t kMagicWord = 100;
}  // namespace data_blob

// SigninState (at addr::kSigninState). The two overlay words sit at +24 and +28.
namespace signin_state {
constexpr uint32_t kMinimumUsers = 0;
constexpr uint32_t kMaximumUsers = 4;
constexpr uint32_t kOnlineOnly = 8;
constexpr uint32_t kSigninPanes = 12;
constexpr uint32_t kSystemListener = 16;
constexpr uint32_t kSignedInMask = 20;
constexpr uint32_t kSystemUiShown = 24;
constexpr uint32_t kSigninUiRequested = 28;
constexpr uint32_t kSignedInCount = 32;
constexpr uint32_t kOnlineMask = 36;
constexpr uint32_t kMessagePending = 40;
constexpr uint32_t kEnabledMask = 44;
constexpr uint32_t kEnabledCount = 48;
constexpr uint32_t kExclusionMask = 52;
constexpr uint32_t kPromptedMask = 56;
constexpr uint32_t kSavedMask = 60;
constexpr uint32_t kAllOutTime = 64;
constexpr uint32_t kUserIds = 72;  // uint64 per user 0-3
constexpr uint32_t kSize = 104;
}  // namespace signin_state

// JoinRequest, 88 bytes: the user, then the platform's accepted-invitation information.
namespace join_request {
constexpr uint32_t kUser = 0;
constexpr uint32_t kInvitation = 4;
constexpr uint32_t kInvitationSize = 84;
constexpr uint32_t kSize = 88;
}  // namespace join_request

// MemberList, 3848 bytes in the platform's layout: a count, then up to 32 records of 120 bytes.
namespace member_list {
constexpr uint32_t kCount = 0;
constexpr uint32_t kRecords = 8;
constexpr uint32_t kRecordSize = 120;
constexpr uint32_t kRecordUser = 24;
constexpr uint32_t kRecordFlags = 36;  // bit 0: the record counts
constexpr uint32_t kMaxRecords = 32;
constexpr uint32_t kSize = 3848;
}  // namespace member_list

// The platform's sign-in information record: the user id, then the flags word.
namespace signin_info {
constexpr uint32_t kUserId = 0;
constexpr uint32_t kFlags = 8;
constexpr uint32_t kSize = 40;
}  // namespace signin_info

// The platform's asynchronous request block: the status reads 997 while the request runs, then its
// result; the extended error tells a failed or cancelled request.
namespace request_block {
constexpr uint32_t kStatus = 0;
constexpr uint32_t kTransferred = 4;
constexpr uint32_t kEvent = 12;
constexpr uint32_t kExtendedError = 24;
constexpr uint32_t kSize = 28;
constexpr uint32_t kPending = 997;
}  // namespace request_block

// The platform's profile-settings results: a count and a pointer to that many 40-byte records.
namespace profile_settings {
constexpr uint32_t kCount = 0;
constexpr uint32_t kRecordsPointer = 4;
constexpr uint32_t kRecordSource = 0;
constexpr uint32_t kRecordUser = 8;
constexpr uint32_t kRecordId = 16;
constexpr uint32_t kRecordType = 24;   // byte
constexpr uint32_t kRecordValue = 32;  // int32 for the 32-bit integer type
constexpr uint32_t kRecordSize = 40;
constexpr uint8_t kTypeInt32 = 1;      // the platform's code of a 32-bit integer value
// The settings the profile set-up reads, in the order it asks for them.
constexpr uint32_t kDifficulty = 0x10040015;
constexpr uint32_t kRaceCamera = 0x10040027;
constexpr uint32_t kRaceTransmission = 0x10040026;
constexpr uint32_t kControllerVibration = 0x10040003;
}  // namespace profile_settings

// AwardEntry, 8 bytes: the platform's achievement list element {user, id}. The award table's pairs
// have the same shape: {award number (signed), achievement id}.
namespace award_entry {
constexpr uint32_t kUser = 0;
constexpr uint32_t kId = 4;
constexpr uint32_t kSize = 8;
}  // namespace award_entry

// SystemUiRequest (at addr::kSystemUiRequest), a registry object.
namespace system_ui_request {
constexpr uint32_t kType = 76;
constexpr uint32_t kPlayerId = 80;  // uint64
constexpr uint32_t kUiSeen = 88;    // byte
constexpr uint32_t kSize = 96;
}  // namespace system_ui_request

// SystemMessageBox (at addr::kSystemMessageBox), a registry object. The texts are owned 16-bit
// texts; the platform writes the pressed button into the result's first word.
namespace message_box {
constexpr uint32_t kTitle = 76;
constexpr uint32_t kText = 80;
constexpr uint32_t kButtons = 84;  // three text pointers
constexpr uint32_t kButtonCount = 96;
constexpr uint32_t kFocus = 100;
constexpr uint32_t kUser = 104;
constexpr uint32_t kFlags = 108;
constexpr uint32_t kResult = 112;  // 8 bytes
constexpr uint32_t kRequest = 120;  // request block
constexpr uint32_t kMaxButtons = 3;
constexpr uint32_t kSize = 152;
}  // namespace message_box

// The registry object at addr::kGlobalTaskCDC4: its own fields run from +76 and include a 129-byte
// block at +140; the construction clears them all.
namespace global_task_cdc4 {
constexpr uint32_t kFields = 76;
constexpr uint32_t kBlock = 140;
constexpr uint32_t kBlockSize = 129;
constexpr uint32_t kFieldsEnd = kBlock + kBlockSize;
}  // namespace global_task_cdc4

// ProfileSetupTask (at addr::kProfileSetupTask), a registry object.
namespace profile_setup {
constexpr uint32_t kState = 76;
constexpr uint32_t kUser = 80;        // int32, -1 none
constexpr uint32_t kSettingIds = 84;  // four uint32
constexpr uint32_t kSettingsBuffer = 100;
constexpr uint32_t kRequest = 104;    // request block
constexpr uint32_t kSettingCount = 4;
constexpr uint32_t kSize = 132;
}  // namespace profile_setup

// AwardWriter (at addr::kAwardWriter), a registry object.
namespace award_writer {
constexpr uint32_t kState = 76;
constexpr uint32_t kMasks = 80;          // 4 users x 3 words
constexpr uint32_t kRequest = 128;       // request block
constexpr uint32_t kAchievements = 156;  // vector of AwardEntry: the platform's list
constexpr uint32_t kPictures = 172;      // deque of AwardEntry {user, picture id}
constexpr uint32_t kSentAwards = 196;    // vector of {user, award number}, one per achievement entry
constexpr uint32_t kMaskWords = 12;
constexpr uint32_t kSize = 208;
constexpr int32_t kStateDone = 6;
}  // namespace award_writer

// OnlineServiceTask (at addr::kOnlineServiceTask), a registry object: the online statistics job.
// Records inside it (views, properties, specs, rank requests) are the platform's (guest/online.h).
namespace online_task {
constexpr uint32_t kState = 76;
constexpr uint32_t kNextState = 80;
constexpr uint32_t kBusy = 84;              // byte
constexpr uint32_t kSuccess = 85;           // byte
constexpr uint32_t kCounterA = 88;
constexpr uint32_t kCounterB = 92;
constexpr uint32_t kUserId = 96;            // uint64
constexpr uint32_t kRequest = 104;          // request block
constexpr uint32_t kListedCount = 132;
constexpr uint32_t kListedUsers = 136;      // owned array of uint64
constexpr uint32_t kPrivateSlots = 140;     // uint32 per listed user (4)
constexpr uint32_t kSessionInfo = 156;      // 60 bytes
constexpr uint32_t kNonce = 216;            // uint64
constexpr uint32_t kSession = 224;          // handle, -1 none
constexpr uint32_t kBoardMode = 228;
constexpr uint32_t kWriteFlags = 232;
constexpr uint32_t kWriteValues = 236;      // four words
constexpr uint32_t kAttachmentFlags = 252;
constexpr uint32_t kAttachment = 256;       // owned heap-7 block
constexpr uint32_t kAttachmentSize = 260;
constexpr uint32_t kUploadIndex = 264;
constexpr uint32_t kRankLimit = 268;
constexpr uint32_t kViews = 272;            // five write views
constexpr uint32_t kP0 = 332;               // properties P0, then P1-P3 in a run
constexpr uint32_t kP1 = 348;
constexpr uint32_t kP2 = 364;
constexpr uint32_t kP3 = 380;
// The sizes of the buffers the platform fills, so that what it reports is read inside them.
constexpr uint32_t kStatsResultsSize = 396;
constexpr uint32_t kFriendsListSize = 400;
constexpr uint32_t kViewCount = 648;
constexpr uint32_t kRankRequests = 652;     // five 12-byte requests
constexpr uint32_t kRankResults = 712;      // owned heap-7 block
constexpr uint32_t kResults = 720;          // LeaderboardResults
constexpr uint32_t kReadRowStart = 6440;
constexpr uint32_t kRowsRequested = 6444;
constexpr uint32_t kEnumerator = 6448;      // handle, -1 none
constexpr uint32_t kSpecs = 6452;           // five statistics specs
constexpr uint32_t kStatsResults = 7132;    // owned
constexpr uint32_t kFriendsList = 7136;     // owned
constexpr uint32_t kStoragePath = 7140;     // owned 1024-byte buffer
constexpr uint32_t kDownloadUser = 7144;    // uint64
constexpr uint32_t kDownloadDestination = 7152;
constexpr uint32_t kDownloadCapacity = 7156;
constexpr uint32_t kDownloadedLength = 7160;
constexpr uint32_t kDownloadReport = 7164;  // 20 bytes
constexpr uint32_t kSize = 7184;

constexpr uint32_t kMaxViews = 5;
constexpr uint32_t kMaxListedWrite = 4;
constexpr uint32_t kStoragePathSize = 1024;
}  // namespace online_task

// LeaderboardResults (56-byte entries; the leader after the 101 rows).
namespace leaderboard_results {
constexpr uint32_t kTotalRows = 0;
constexpr uint32_t kRowCount = 4;   // uint16
constexpr uint32_t kUserRow = 6;    // int16, -1 none
constexpr uint32_t kRows = 8;
constexpr uint32_t kMaxRows = 101;
constexpr uint32_t kLeader = 5664;
constexpr uint32_t kSize = 5720;
}  // namespace leaderboard_results
namespace leaderboard_entry {
constexpr uint32_t kRank = 0;       // 0 unranked, -1 no row
constexpr uint32_t kUserId = 8;     // uint64
constexpr uint32_t kName = 16;
constexpr uint32_t kNameSize = 16;
constexpr uint32_t kRating = 32;    // int64
constexpr uint32_t kColumn1 = 40;
constexpr uint32_t kAttachmentSize = 44;
constexpr uint32_t kSpare = 48;
constexpr uint32_t kSize = 56;
}  // namespace leaderboard_entry

}  // namespace game::services
