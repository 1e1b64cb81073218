#pragma once
// Record layouts of the online lobby: the lobby object (its session half, registry part and view
// half), the member entry and its list node, the eight-node pool, the player entry of member-table
// messages, the message stream, the member state message and the music stream's info record.
// Offsets are bytes from the record's start in big-endian guest memory.

#include <atomic>
#include <cstdint>

#include "rex/atomic_word.h"

namespace game::online {

// AsyncRequestBlock, 28 bytes: first word the status (997 while running), last word the extended error.
namespace request_block {
constexpr uint32_t kStatus = 0;
constexpr uint32_t kExtendedError = 24;
constexpr uint32_t kSize = 28;
constexpr int32_t kPending = 997;
// Whether the block's request still runs. The session service's thread ends a request by writing its
// results and extended error and then, with release ordering, the status word; polling the status with
// acquire ordering makes those visible once it reads as ended.
inline bool Pending(uint8_t* base, uint32_t block) {
  return int32_t(rex::AtomicWord32(base, block + kStatus).Load(std::memory_order_acquire)) == kPending;
}
}  // namespace request_block

// SessionEntry, 144 bytes: a session of either session list.
namespace session_entry {
constexpr uint32_t kHostName = 0;   // 16 UTF-16 units
constexpr uint32_t kInfo = 32;      // 60-byte session information: id (8), address block (36), key (16)
constexpr uint32_t kInfoSize = 60;
constexpr uint32_t kPublicSlots = 92;
constexpr uint32_t kPrivateSlots = 96;
constexpr uint32_t kPlayers = 100;
constexpr uint32_t kLastHeard = 104;
constexpr uint32_t kLookupKey = 112;  // u64
constexpr uint32_t kSessionValue = 124;
constexpr uint32_t kSettings = 128;   // 8 bytes
constexpr uint32_t kFigure1 = 136;    // u16
constexpr uint32_t kFigure2 = 138;    // u16: the list's order
constexpr uint32_t kMeasured = 140;   // u8
constexpr uint32_t kSize = 144;
}  // namespace session_entry

// LanTransport, 192 bytes.
namespace lan_transport {
constexpr uint32_t kNonce = 0;
constexpr uint32_t kLastSearchSend = 8;
constexpr uint32_t kSocket = 12;
constexpr uint32_t kBroadcast = 16;
constexpr uint32_t kOwnEntry = 32;
constexpr uint32_t kFound = 176;  // GuestVector of SessionEntry: the local session list
constexpr uint32_t kState = 188;
constexpr uint32_t kSize = 192;
constexpr uint32_t kIdle = 0, kHosting = 1, kSearching = 2;
}  // namespace lan_transport

// Discovery datagrams: magic, type (0 answer, otherwise search), the search nonce, then (answers) the
// host's SessionEntry.
namespace lan_datagram {
constexpr uint32_t kMagic = 0x0132DDEA;
constexpr uint32_t kType = 4;
constexpr uint32_t kNonce = 8;
constexpr uint32_t kEntry = 16;
constexpr uint32_t kSearchSize = 16;
constexpr uint32_t kAnswerSize = 160;
constexpr uint16_t kPort = 1002;
}  // namespace lan_transport

// LobbyMember, 168 bytes, held by value in a list node behind the node's two links.
namespace member {
constexpr uint32_t kPeerConnection = 0;
constexpr uint32_t kAddressBlock = 4;
constexpr uint32_t kAddressBlockSize = 36;
constexpr uint32_t kAddressWord = 40;
constexpr uint32_t kLinkWord = 44;
constexpr uint32_t kFigure1 = 48;  // u16
constexpr uint32_t kFigure2 = 50;  // u16
constexpr uint32_t kPlayerCount = 52;  // u8
constexpr uint32_t kKey = 56;  // the player block starts here
constexpr uint32_t kLocalUser = 60;
constexpr uint32_t kFlagByte = 64;
constexpr uint32_t kPlayerId = 72;  // u64
constexpr uint32_t kName = 80;      // 16 wide characters
constexpr uint32_t kNameChars = 16;
constexpr uint32_t kPrivateSlot = 112;
constexpr uint32_t kAttribute = 116;
constexpr uint32_t kProgress = 128;  // 3 x u64
constexpr uint32_t kStateBytes = 152;
constexpr uint32_t kKeysByte = 152, kAnnouncedByte = 153, kThirdByte = 154, kFinishedByte = 155, kInPlayByte = 156,
                   kReadyByte = 157;
constexpr uint32_t kStateByteCount = 6;
constexpr uint32_t kTrailing = 160;
constexpr uint32_t kScore = 164;
constexpr uint32_t kSize = 168;
}  // namespace member

// A node of the member list: next, previous, then the member.
namespace member_node {
constexpr uint32_t kNext = 0;
constexpr uint32_t kPrev = 4;
constexpr uint32_t kMember = 8;
constexpr uint32_t kSize = 176;
}  // namespace member_node
static_assert(member_node::kMember + member::kProgress + 8 == 144, "second progress value at node +144");
static_assert(member_node::kMember + member::kTrailing == 168 && member_node::kMember + member::kScore == 172);
static_assert(member_node::kMember + member::kSize == member_node::kSize);
static_assert(member::kPlayerId % 8 == 0 && member::kProgress % 8 == 0);

// LobbyNodePool, 1608 bytes: table, the member list's sentinel node, head and count, eight nodes and
// the occupancy bitmap (bit i = node i in use).
namespace node_pool {
constexpr uint32_t kVtable = 0;
constexpr uint32_t kSentinel = 8;
constexpr uint32_t kHead = 184;
constexpr uint32_t kCount = 188;
constexpr uint32_t kNodes = 192;
constexpr uint32_t kCapacity = 8;
constexpr uint32_t kBitmap = kNodes + kCapacity * member_node::kSize;
constexpr uint32_t kSize = kBitmap + 8;
// Virtual slots.
constexpr uint32_t kSlotDelete = 0, kSlotReset = 1, kSlotAlloc = 2, kSlotFree = 3, kSlotCount = 4;
}  // namespace node_pool
static_assert(node_pool::kSentinel + member_node::kSize == node_pool::kHead);

// PlayerEntry, 112 bytes: one member of a member-table message.
namespace player_entry {
constexpr uint32_t kAddressBlock = 0;
constexpr uint32_t kLinkWord = 36;
constexpr uint32_t kFigure1 = 40;
constexpr uint32_t kFigure2 = 42;
constexpr uint32_t kPlayerCount = 44;
constexpr uint32_t kKey = 48;
constexpr uint32_t kFlagByte = 52;
constexpr uint32_t kPlayerId = 56;
constexpr uint32_t kName = 64;  // 16 narrow bytes, terminated
constexpr uint32_t kNameBytes = 16;
constexpr uint32_t kPrivateSlot = 80;
constexpr uint32_t kAttribute = 84;
constexpr uint32_t kProgress = 88;  // 3 x u64
constexpr uint32_t kSize = 112;
}  // namespace player_entry
static_assert(player_entry::kProgress + 24 == player_entry::kSize && player_entry::kPlayerId % 8 == 0);

// OnlineLobby: the session half (OnlineSession), then the registry part, then the view half.
namespace lobby {
constexpr uint32_t kVtable = 0;
constexpr uint32_t kModeStack = 4;  // GuestDeque of u32
constexpr uint32_t kRequestA = 24;
constexpr uint32_t kMessagingHandle = 52;
constexpr uint32_t kTransport = 56;
constexpr uint32_t kLocalSessions = kTransport + lan_transport::kFound;
constexpr uint32_t kLobbySocket = 264;
constexpr uint32_t kErrorText = 268;
constexpr uint32_t kErrorTextChars = 256;
constexpr uint32_t kNoticeCode = 780;
constexpr uint32_t kQuietLeave = 784;
constexpr uint32_t kUserIndex = 788;
constexpr uint32_t kBegun = 792;
constexpr uint32_t kHostFlag = 796;
constexpr uint32_t kInvitationFlag = 800;
constexpr uint32_t kClosing = 804;
constexpr uint32_t kConnectionLost = 805;
constexpr uint32_t kSearchBuffer = 808;
constexpr uint32_t kOnlineSessions = 812;  // GuestVector of SessionEntry
constexpr uint32_t kSearchFlag = 824;
constexpr uint32_t kSelectedEntry = 828;
// Quality lookup block.
constexpr uint32_t kQosRunning = 832;
constexpr uint32_t kQosDone = 836;
constexpr uint32_t kQosResultArea = 840;  // 24 bytes
constexpr uint32_t kQosResult = 864;
constexpr uint32_t kQosProbeCount = 868;
constexpr uint32_t kQosKeys = 872;            // 5 x u64
constexpr uint32_t kQosAddressBlocks = 912;   // 5 x u32
constexpr uint32_t kQosSessionIds = 932;      // 5 x u32
constexpr uint32_t kQosExchangeKeys = 952;    // 5 x u32
constexpr uint32_t kQosUnreachable = 972;
// Service probe block.
constexpr uint32_t kProbeRunning = 976;
constexpr uint32_t kProbeResultArea = 980;  // 48 bytes
constexpr uint32_t kProbeResult = 1028;
constexpr uint32_t kRegisterBuffer = 1032;
constexpr uint32_t kSessionHandle = 1036;
constexpr uint32_t kSessionInfo = 1040;  // 60 bytes: identifier (8), host address block (36), key (16)
constexpr uint32_t kNonce = 1104;
constexpr uint32_t kPublicSlots = 1112;
constexpr uint32_t kPrivateSlots = 1116;
constexpr uint32_t kListenFlag = 1120;
constexpr uint32_t kRequestHandleB = 1124;
constexpr uint32_t kRequestB = 1128;
constexpr uint32_t kStateWord = 1156;
constexpr uint32_t kCountdown = 1160;
constexpr uint32_t kRoomBytes = 1164;  // countdown latch, announced, round over, ready, leave, abort, capacity
constexpr uint32_t kRoomByteCount = 7;
constexpr uint32_t kNextMemberKey = 1172;
constexpr uint32_t kPool = 1176;
constexpr uint32_t kListSentinel = kPool + node_pool::kSentinel;
constexpr uint32_t kListHead = kPool + node_pool::kHead;
constexpr uint32_t kListCount = kPool + node_pool::kCount;
constexpr uint32_t kNodes = kPool + node_pool::kNodes;
constexpr uint32_t kPoolBitmap = kPool + node_pool::kBitmap;
constexpr uint32_t kJoinedPlayers = 2784;
constexpr uint32_t kExpectedMembers = 2788;
constexpr uint32_t kMemberKeys = 2792;  // 8 x u32, 0xFFFFFFFF empty
constexpr uint32_t kMaxMembers = 8;
constexpr uint32_t kRoundRecord = 2824;  // 24 bytes
constexpr uint32_t kRoundRecordSize = 24;
constexpr uint32_t kSettings = 2848;     // 12 bytes
constexpr uint32_t kSearchBytesB = 2860;
constexpr uint32_t kSearchBytesA = 2868;
constexpr uint32_t kFlagBytes = 2876;  // host choice, keep searching, play mode, invitation, quick match, own transport
constexpr uint32_t kHostChoice = kFlagBytes + 0;
constexpr uint32_t kKeepSearching = kFlagBytes + 1;
constexpr uint32_t kPlayModeByte = kFlagBytes + 2;
constexpr uint32_t kInvitationChoice = kFlagBytes + 3;
constexpr uint32_t kQuickMatch = kFlagBytes + 4;
constexpr uint32_t kOwnTransport = kFlagBytes + 5;
constexpr uint32_t kMemberExtra = 2882;  // 16 bytes
constexpr uint32_t kSecondSessionHandle = 2900;
constexpr uint32_t kRequestHandleC = 2904;
constexpr uint32_t kRequestC = 2908;
constexpr uint32_t kScoreView = 2936;      // 12 bytes
constexpr uint32_t kScoreProperty = 2952;  // 24 bytes
constexpr uint32_t kRequestD = 2976;
constexpr uint32_t kScorePending = 3004;
constexpr uint32_t kScoreMember = 3008;
constexpr uint32_t kRoundResult = 3012;  // s32, -1 empty
constexpr uint32_t kScoreWord = 3016;
constexpr uint32_t kRoundEnded = 3020;
constexpr uint32_t kRequestE = 3024;
constexpr uint32_t kInPlayBuffer = 3228;
constexpr uint32_t kInPlayCapacity = 448;
constexpr uint32_t kInPlayLength = 3676;  // u16
constexpr uint32_t kInPlayPending = 3678;
constexpr uint32_t kInPlaySent = 3679;
constexpr uint32_t kVoiceObject = 3680;  // VoiceObject, 1732 bytes
constexpr uint32_t kTimer = 5412;
constexpr uint32_t kSessionHalfSize = 5416;

// The registry part and the view half.
constexpr uint32_t kRegistryPart = 5416;
constexpr uint32_t kDialogA = 5492;  // RegistryObject, result-task fields, UiTransition
constexpr uint32_t kDialogB = 5672;
constexpr uint32_t kDialogSize = 180;
constexpr uint32_t kDialogTransition = 120;  // within a dialog
constexpr uint32_t kTransitions = 5852;      // T0 room panel .. T5 message box
constexpr uint32_t kTransitionCount = 6;
constexpr uint32_t kTransitionSize = 60;
constexpr uint32_t kWaitIcon = 6212;
constexpr uint32_t kChildView = 6216;
constexpr uint32_t kViewRequest = 6220;
constexpr uint32_t kTalkIndicators = 6224;  // 8 ids
constexpr uint32_t kStatusLatch = 6256;
constexpr uint32_t kAnchorA = 6260;  // 3 floats
constexpr uint32_t kAnchorB = 6272;
constexpr uint32_t kRowMembers = 6284;  // 8 pointers
constexpr uint32_t kRowCount = 6316;
constexpr uint32_t kSelectedRow = 6320;
constexpr uint32_t kStartToggle = 6324;
constexpr uint32_t kAllowance = 6328;
constexpr uint32_t kJoinCountdown = 6332;
constexpr uint32_t kJoinPromptEnable = 6336;
constexpr uint32_t kVoiceTable = 6344;  // 8 x {u64 identity, u32 value, 4 unused}
constexpr uint32_t kVoiceEntrySize = 16;
constexpr uint32_t kSize = 6472;

constexpr uint32_t Transition(uint32_t i) { return kTransitions + i * kTransitionSize; }
constexpr uint32_t kT0 = 0, kT1 = 1, kT3 = 3, kT5 = 5;

// Event slots of the lobby's primary table that this code calls.
constexpr uint32_t kEventLeaveShown = 0, kEventLeaveConfirmed = 1, kEventModeReset = 2, kEventJoining = 5;
constexpr uint32_t kEventListChanged = 6, kEventSearching = 7, kEventSelectionChanged = 8, kEventRoomOpen = 9;
constexpr uint32_t kEventPicked = 18, kEventBackOut = 19;
constexpr uint32_t kEventSessionMeasured = 32;  // (lobby, lookup key, address of the entry's figures)
constexpr uint32_t kEventSlotCount = 34;
}  // namespace lobby
static_assert(lobby::kTransport + lan_transport::kSize <= lobby::kLobbySocket);
static_assert(lobby::kErrorText + 2 * lobby::kErrorTextChars == lobby::kNoticeCode);
static_assert(lobby::kQosUnreachable + 4 == lobby::kProbeRunning && lobby::kQosKeys % 8 == 0);
static_assert(lobby::kRequestB + request_block::kSize == lobby::kStateWord);
static_assert(lobby::kPool + node_pool::kSize == lobby::kJoinedPlayers && lobby::kNodes % 8 == 0);
static_assert(lobby::kMemberKeys + 4 * lobby::kMaxMembers == lobby::kRoundRecord);
static_assert(lobby::kMemberExtra + 16 <= lobby::kSecondSessionHandle);
static_assert(lobby::kRequestC + request_block::kSize == lobby::kScoreView);
static_assert(lobby::kRequestE + request_block::kSize <= lobby::kInPlayBuffer);
static_assert(lobby::kInPlayBuffer + lobby::kInPlayCapacity == lobby::kInPlayLength);
static_assert(lobby::kTimer + 4 <= lobby::kSessionHalfSize);
static_assert(lobby::kRegistryPart + 76 == lobby::kDialogA && lobby::kDialogA + lobby::kDialogSize == lobby::kDialogB);
static_assert(lobby::kDialogB + lobby::kDialogSize == lobby::kTransitions);
static_assert(lobby::Transition(lobby::kTransitionCount) == lobby::kWaitIcon);
// The dialogs' and transitions' ordered maps lie 32 bytes into each transition (+5644, +5824..+6184).
static_assert(lobby::kDialogA + lobby::kDialogTransition + 32 == 5644);
static_assert(lobby::kDialogB + lobby::kDialogTransition + 32 == 5824 && lobby::Transition(5) + 32 == 6184);
static_assert(lobby::kTalkIndicators + 32 == lobby::kStatusLatch && lobby::kVoiceTable % 8 == 0);
static_assert(lobby::kVoiceTable + 8 * lobby::kVoiceEntrySize == lobby::kSize);

// SessionModeTable record, five words.
namespace mode_record {
constexpr uint32_t kEnter = 0, kUpdate = 4, kThird = 8, kExit = 12, kReenter = 16;
constexpr uint32_t kSize = 20;
}  // namespace mode_record
constexpr uint32_t kModeCount = 20;
constexpr uint32_t kModeError = 1, kModeLeave = 7, kModeReturn = 9;
// The other modes: the base mode, creating the local side of a session, the host's room, browsing,
// joining the host, the client's room, unwinding every mode, and beginning (the local member and the
// choice between hosting, browsing and joining).
constexpr uint32_t kModeBase = 0, kModeCreate = 2, kModeHostRoom = 3, kModeBrowse = 4, kModeJoin = 5, kModeClientRoom = 6,
                   kModeUnwind = 8, kModeBegin = 10;

// NetStream, 20 bytes on the serialising routine's stack.
namespace net_stream {
constexpr uint32_t kBuffer = 0, kCapacity = 4, kPosition = 8, kWriting = 12, kStatus = 16;
constexpr uint32_t kSize = 20;
}  // namespace net_stream

// NetMessage header fields in the message object, and the member state message (type 5).
namespace net_message {
constexpr uint32_t kVtable = 0, kType = 4, kForward = 5, kSendFlags = 8;
constexpr uint32_t kSize = 12;
}  // namespace net_message
namespace member_state_message {
constexpr uint32_t kAddressBlock = 12;   // 36 bytes
constexpr uint32_t kForwardRequest = 48;
constexpr uint32_t kTimestamp = 56;      // u64
constexpr uint32_t kStateBlock = 64;     // 16 bytes
constexpr uint32_t kSize = 80;
constexpr uint8_t kType = 5;
constexpr uint32_t kWireSize = 67;
}  // namespace member_state_message

// MusicStreamInfo, as the sound layer fills it: two info words, then a guest string field.
namespace music_info {
constexpr uint32_t kWord0 = 0, kWord1 = 4;
constexpr uint32_t kText = 8;
constexpr uint32_t kSize = 36;
}  // namespace music_info

}  // namespace game::online
