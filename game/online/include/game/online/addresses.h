#pragma once
// Guest addresses of online play (subsystem 25): the lobby object and its fixed routines, the
// routines of ours in the subsystem's window, and the lobby's image data.

#include <cstdint>

namespace game::online::addr {

// ---- Fixed by the image ----
constexpr uint32_t kOnlineLobby = 0x82B31D08;              // the one OnlineLobby
constexpr uint32_t kOnlineLobbyRegistryPart = 0x82B33230;  // its registry part (+5416)
constexpr uint32_t kOnlineLobbyConstruct = 0x8215E4A8;     // (lobby) -> lobby
constexpr uint32_t kOnlineSessionConstruct = 0x8215DF80;   // (lobby) -> lobby
constexpr uint32_t kOnlineLobbyDestruct = 0x8215F400;      // (lobby)
constexpr uint32_t kOnlineSessionDestruct = 0x8215E028;    // (lobby)
constexpr uint32_t kLobbyEnd = 0x8215ACA0;                 // (registry part) -> 1 ended, 0 call again
constexpr uint32_t kLobbyUpdate = 0x8215DE08;              // (registry part) -> 1 end me, 0 go on
constexpr uint32_t kOnlineLobbyInitialiser = 0x824FB030;   // global initialiser 40: constructs the lobby
constexpr uint32_t kOnlineLobbyInitialiserSlot = 40;
constexpr uint32_t kOnlineLobbyExit = 0x824FDB08;          // exit handler: destructs the lobby
// (34-byte start parameters, 16-byte member extra) -> as RegistryAddChildPriority: starts online play.
constexpr uint32_t kOnlineLobbyStart = 0x8215A7E8;

// No image address fixes these functions; they take the subsystem's window of the table.
constexpr uint32_t kWindow = 0x8F190000;
constexpr uint32_t kMusicPlayTrack = kWindow + 0x000;      // (track, flag)
constexpr uint32_t kMusicStreamIsActive = kWindow + 0x004;  // -> 1 while music stream 0 is active
constexpr uint32_t kOnlineLobbyStateIs10 = kWindow + 0x008;  // -> 1 while the lobby runs in state 10
constexpr uint32_t kMusicStreamInfoWord = kWindow + 0x00C;  // -> music stream 0's position word, 0 when silent
// (guest string, track) -> 1 with the track's stream name written, 0 for a track without one
constexpr uint32_t kMusicTrackName = kWindow + 0x010;
constexpr uint32_t kMusicStreamInfoRelease = kWindow + 0x014;  // (MusicStreamInfo)
// The lobby's entry points for the screens: queries and requests, each guarded by the lobby's life.
constexpr uint32_t kOnlineLobbyIsActive = kWindow + 0x040;       // -> 1 alive, not closing, not ending
constexpr uint32_t kOnlineLobbySignalReady = kWindow + 0x044;    // -> as the callee, else 0
constexpr uint32_t kOnlineLobbyConnectionLost = kWindow + 0x048;  // -> the connection-lost byte
constexpr uint32_t kOnlineLobbyHasNotice = kWindow + 0x04C;      // -> 1 when it runs with a notice code
constexpr uint32_t kOnlineLobbyLeave = kWindow + 0x050;          // -> 0 not alive, else the request's result
constexpr uint32_t kOnlineLobbyAnnounce = kWindow + 0x058;       // (pointer to a 32-bit value)

// Slot bits and the node pool.
constexpr uint32_t kSlotBitsFindFree = kWindow + 0x100;  // (bits, start) -> slot 0-7 or -1
constexpr uint32_t kSingleBitIndex = kWindow + 0x104;    // (x) -> popcount(x - 1)
constexpr uint32_t kLobbyNodePoolAlloc = kWindow + 0x108;  // (pool, ...) -> node or 0
constexpr uint32_t kLobbyNodePoolFree = kWindow + 0x10C;   // (pool, node address)
constexpr uint32_t kLobbyNodePoolReset = kWindow + 0x110;  // (pool)
constexpr uint32_t kLobbyNodePoolTake = kWindow + 0x114;   // (node area) -> node or 0
constexpr uint32_t kLobbyNodePoolDelete = kWindow + 0x118; // (pool, flags) -> pool

// Member list and member records.
constexpr uint32_t kMemberListPushBack = kWindow + 0x140;   // (node pool, member record)
constexpr uint32_t kMemberListErase = kWindow + 0x144;      // (out word, node pool, node) -> out
constexpr uint32_t kLobbyIsLocalMember = kWindow + 0x148;   // (lobby, player block) -> 1/0
constexpr uint32_t kLobbyHostMember = kWindow + 0x14C;      // (lobby) -> member or 0
constexpr uint32_t kLobbyMemberFigureMaxima = kWindow + 0x150;  // (lobby, out1, out2) -> 1
// (lobby, slot, out 16 bytes, out id, name buffer, capacity, out byte) -> 1 found, 0 not
constexpr uint32_t kLobbyMemberInfoBySlot = kWindow + 0x154;
constexpr uint32_t kLobbyMemberSetBySlot = kWindow + 0x158;  // (lobby, slot, 8 bytes, A, B) -> 1/0
constexpr uint32_t kLobbyMemberPlayerTotal = kWindow + 0x15C;  // (lobby) -> u8
constexpr uint32_t kLobbyDropRemoteMembers = kWindow + 0x160;  // (lobby) -> 0
constexpr uint32_t kMemberToPlayerEntry = kWindow + 0x164;     // (lobby, array, member, i)
constexpr uint32_t kPlayerEntryToMember = kWindow + 0x168;     // (lobby, member, array, i, full) -> 0 / E_FAIL
constexpr uint32_t kOnlineListPosition = kWindow + 0x16C;      // (lobby, key) -> slot position or 0
constexpr uint32_t kLobbySlotListOrder = kWindow + 0x170;      // (lobby)
constexpr uint32_t kLobbyRankAfterRound = kWindow + 0x174;     // (lobby)
constexpr uint32_t kSortKeyPairs = kWindow + 0x178;            // (first pair, end pair)

// Mode stack and reset handlers.
constexpr uint32_t kSessionModePush = kWindow + 0x1A0;    // (lobby, mode)
constexpr uint32_t kSessionModeSwitch = kWindow + 0x1A4;  // (lobby, mode or 9)
constexpr uint32_t kLobbyModeReset = kWindow + 0x1A8;     // (lobby) -> 0
constexpr uint32_t kLobbyAcceptPressed = kWindow + 0x1AC; // () -> 1/0
constexpr uint32_t kLobbyStateClear = kWindow + 0x1B0;    // (lobby) -> 0
constexpr uint32_t kLobbyRoomReset = kWindow + 0x1B4;     // (lobby) -> 0
constexpr uint32_t kLobbyRoundEndedClear = kWindow + 0x1B8;  // (lobby) -> 0

// Lobby object.
constexpr uint32_t kOnlineSessionDelete = kWindow + 0x1E0;    // (lobby, flags) -> lobby
constexpr uint32_t kOnlineLobbyDelete = kWindow + 0x1E4;      // (lobby, flags) -> lobby
constexpr uint32_t kOnlineLobbyDeleteThunk = kWindow + 0x1E8; // (registry part, flags) -> lobby
constexpr uint32_t kLobbyStart = kWindow + 0x1EC;             // (registry part) -> 1
constexpr uint32_t kLobbyRoomShow = kWindow + 0x1F0;          // (lobby)

// Session lifecycle.
constexpr uint32_t kLobbySessionInit = kWindow + 0x220;      // (lobby) -> messaging open result
constexpr uint32_t kLobbySessionUpdate = kWindow + 0x224;    // (lobby) -> step result
constexpr uint32_t kLobbySessionTeardown = kWindow + 0x228;  // (lobby) -> messaging close result
constexpr uint32_t kLobbyResetRequests = kWindow + 0x22C;    // (lobby) -> 0

// Message stream and the member state message.
constexpr uint32_t kNetStreamReadWrite = kWindow + 0x260;         // (stream, field, count, peek) -> status
constexpr uint32_t kNetMessageSerializeHeader = kWindow + 0x264;  // (message, stream) -> status
constexpr uint32_t kMemberStateMessageSerialize = kWindow + 0x268;  // (message, stream) -> status
constexpr uint32_t kNetMessageStepPass = kWindow + 0x26C;          // (message, stream) -> status
constexpr uint32_t kMemberStateMessageDestroy = kWindow + 0x270;   // (message, flags) -> message

// Routines of the lobby's later parts, logging stand-ins until they are built (the transport and
// service probe ones are built in transport/).
constexpr uint32_t kTransportInit = kWindow + 0x400;          // (transport)
constexpr uint32_t kTransportClose = kWindow + 0x404;         // (transport)
constexpr uint32_t kMessagingOpen = kWindow + 0x408;          // (lobby) -> result
constexpr uint32_t kMessagingShutdown = kWindow + 0x40C;      // (lobby) -> result
constexpr uint32_t kMessagingCloseConnection = kWindow + 0x410;  // (lobby, connection)
constexpr uint32_t kLobbyMessagePump = kWindow + 0x414;       // (lobby) -> result
constexpr uint32_t kVoiceObjectSetup = kWindow + 0x418;       // (voice object, lobby) -> result
constexpr uint32_t kVoiceObjectShutdown = kWindow + 0x41C;    // (voice object)
constexpr uint32_t kLobbyDeleteSessionNow = kWindow + 0x420;  // (lobby)
constexpr uint32_t kServiceProbePoll = kWindow + 0x424;       // (lobby) -> capable
constexpr uint32_t kLobbySocketOpen = kWindow + 0x428;        // (lobby, protocol, port) -> socket or -1
constexpr uint32_t kLobbyPeerTraffic = kWindow + 0x42C;       // (lobby)
constexpr uint32_t kOnlineRequestsBusy = kWindow + 0x430;     // (lobby) -> 1 while a request is pending
constexpr uint32_t kLobbySessionRemoveRemote = kWindow + 0x434;  // (lobby, member) -> result
constexpr uint32_t kLobbyTimerTick = kWindow + 0x438;         // (registry part): timers, voice table, rows
constexpr uint32_t kLobbyViewDraw = kWindow + 0x43C;          // (registry part)
constexpr uint32_t kLobbyEventStandIn = kWindow + 0x440;      // (lobby, ...) -> 0: event slots not built yet
constexpr uint32_t kLobbyNoticeEnter = kWindow + 0x444;       // (lobby) -> result: mode 1's enter handler
constexpr uint32_t kLobbySessionModeUpdate = kWindow + 0x448; // (lobby) -> result: the in-session modes' update

// The local-network discovery transport (transport/src/lan_transport.cpp); kTransportInit and
// kTransportClose above are its too.
constexpr uint32_t kTransportOpenSocket = kWindow + 0x480;     // (transport) -> 0 / error
constexpr uint32_t kTransportSendSearch = kWindow + 0x484;     // (transport) -> 0 / error
constexpr uint32_t kTransportStartSearch = kWindow + 0x488;    // (transport) -> 0 / error
constexpr uint32_t kTransportStartHost = kWindow + 0x48C;      // (transport, players, name, info, settings) -> 0 / error
constexpr uint32_t kTransportSetPlayerCount = kWindow + 0x490; // (transport, count) -> 0 / E_FAIL
constexpr uint32_t kTransportPump = kWindow + 0x494;           // (transport) -> 0 / error of the step
constexpr uint32_t kTransportClearResults = kWindow + 0x498;   // (transport)
// Service probe and session list quality (transport/src/service_probe.cpp); kServiceProbePoll above.
constexpr uint32_t kServiceProbeStart = kWindow + 0x4A0;       // (lobby) -> 0 / E_FAIL
constexpr uint32_t kSessionListApplyProbe = kWindow + 0x4A4;   // (lobby, result index) -> 1 stored / 0
constexpr uint32_t kSessionEntryBefore = kWindow + 0x4A8;      // (entry a, entry b) -> 1 when a goes first

// The room protocol (protocol/): the messaging library's access, sending, the message pump and its
// handlers, and the member messages.
constexpr uint32_t kMessagingSetFlag = kWindow + 0x500;         // (lobby, value) -> result
// (lobby, destination, payload, length, context, handle field) -> result
constexpr uint32_t kMessagingConnect = kWindow + 0x504;
constexpr uint32_t kNetMessageMeasure = kWindow + 0x508;        // (message, size out) -> stream status
// (lobby, target, connection, message, flags, tag) -> result
constexpr uint32_t kLobbySendToConnection = kWindow + 0x50C;
// (lobby, target, message, flags, tag, excluded address block or 0) -> 0 / E_FAIL
constexpr uint32_t kLobbySendToMembers = kWindow + 0x510;
constexpr uint32_t kLobbyOnPeerMessage = kWindow + 0x514;       // (lobby, event slot) -> result
constexpr uint32_t kLobbyOnJoinRequest = kWindow + 0x518;       // (lobby, event slot) -> result
constexpr uint32_t kLobbyOnConnectionStatus = kWindow + 0x51C;  // (lobby, event slot) -> result
constexpr uint32_t kLobbyAnnounceLocalMember = kWindow + 0x520; // (lobby) -> result
constexpr uint32_t kLobbyHostRegather = kWindow + 0x524;        // (lobby) -> result
constexpr uint32_t kLobbySendInPlayBlock = kWindow + 0x528;     // (lobby, data, size)
constexpr uint32_t kLobbyEndPlay = kWindow + 0x52C;             // (lobby)
constexpr uint32_t kLobbySignalReady = kWindow + 0x530;         // (lobby)
// Neighbours of the protocol not built yet (logging stand-ins in src/standins.cpp).
constexpr uint32_t kLobbySessionAddRemote = kWindow + 0x5C0;    // (lobby, member) -> result
constexpr uint32_t kVoiceDataSubmit = kWindow + 0x5C4;          // (voice object, data, length, player id)
constexpr uint32_t kOnlineLobbyLocalHasSlot = kWindow + 0x5C8;  // (lobby) -> 1 when the local member is listed
// More of the screens' entry points (rounds/src/queries.cpp); the online race knows them by the
// names below.
// (slot, 16-byte member state out, u64 id out, name out, its size, u8 local flag out) -> 1 when found
constexpr uint32_t kOnlineLobbyGetSlotMember = kWindow + 0x688;
constexpr uint32_t kOnlineLobbyQueueInPlayData = kWindow + 0x68C;  // (data, length): kept while in play
constexpr uint32_t kOnlineLobbySendInPlayBlock = kWindow + 0x690;  // (data, length): sent while in play
// (slot, 8 bytes or 0, word A or 0, word B or 0) -> 1 when the slot's member took them
constexpr uint32_t kOnlineLobbySetSlotValues = kWindow + 0x694;
constexpr uint32_t kOnlineLobbyMemberQuery = kOnlineLobbyGetSlotMember;
constexpr uint32_t kOnlineLobbyPostLinkPacket = kOnlineLobbyQueueInPlayData;
constexpr uint32_t kOnlineLobbySendLinkMessage = kOnlineLobbySendInPlayBlock;
constexpr uint32_t kOnlineLobbyFindEntry = kOnlineLobbySetSlotValues;

// Session requests (session/): the lobby's layer over the platform's session service. Add-remote,
// remove-remote, delete-now and the busy test keep their addresses above.
constexpr uint32_t kLobbyCreateSession = kWindow + 0x600;       // (lobby, host word) -> result
constexpr uint32_t kLobbySearchSessions = kWindow + 0x604;      // (lobby) -> result
constexpr uint32_t kLobbyFindJoinRequestSession = kWindow + 0x608;  // (lobby) -> result
constexpr uint32_t kLobbyRegisterSession = kWindow + 0x60C;     // (lobby) -> result
constexpr uint32_t kLobbyBeginRound = kWindow + 0x610;          // (lobby) -> result
constexpr uint32_t kLobbyEndRound = kWindow + 0x614;            // (lobby) -> result
constexpr uint32_t kLobbyWriteScore = kWindow + 0x618;          // (lobby, member's player block) -> result
constexpr uint32_t kLobbyDeleteSession = kWindow + 0x61C;       // (lobby) -> result
constexpr uint32_t kLobbyDeletePoll = kWindow + 0x620;          // (lobby) -> 1 while the delete runs
constexpr uint32_t kLobbySearchStep = kWindow + 0x624;          // (lobby) -> 1 pending, else the outcome
constexpr uint32_t kLobbyJoinLocalUser = kWindow + 0x628;       // (lobby) -> result
constexpr uint32_t kLobbyLeaveLocalUser = kWindow + 0x62C;      // (lobby) -> result
constexpr uint32_t kLobbyTeardownStep = kWindow + 0x630;        // (lobby) -> 1 once the delete has completed
// Session operations, the browser mode and the mode handlers of creating, joining and leaving.
constexpr uint32_t kLobbyBeginSession = kWindow + 0x634;        // (lobby) -> 0 / E_FAIL
constexpr uint32_t kLobbyStartSearch = kWindow + 0x638;         // (lobby) -> result
constexpr uint32_t kLobbyStopSearch = kWindow + 0x63C;          // (lobby) -> result
constexpr uint32_t kLobbyOpenRoom = kWindow + 0x640;            // (lobby) -> result
constexpr uint32_t kLobbyBrowseUpdate = kWindow + 0x644;        // (lobby) -> result
constexpr uint32_t kLobbyCreateSessionAsRole = kWindow + 0x648; // (lobby) -> result
constexpr uint32_t kLobbyCreatePoll = kWindow + 0x64C;          // (lobby) -> 0 while pending, else the result
constexpr uint32_t kLobbyJoinHost = kWindow + 0x650;            // (lobby) -> result (protocol/src/joining.cpp)
constexpr uint32_t kLobbyAbandonSession = kWindow + 0x654;      // (lobby) -> 0
constexpr uint32_t kLobbyFinishLeave = kWindow + 0x658;         // (lobby) -> 0
constexpr uint32_t kLobbyUnwindModes = kWindow + 0x65C;         // (lobby) -> 0
// Rounds (rounds/): the random round choice and the online screens' input checks.
constexpr uint32_t kSettingsPickRandomChoice = kWindow + 0x800;  // (owner, round record): seed and choice
constexpr uint32_t kReturnConstant3600 = kWindow + 0x804;        // -> 3600
constexpr uint32_t kInputBackPressed = kWindow + 0x808;          // -> 1 when a player pressed B
constexpr uint32_t kInputBackOrJoinRequest = kWindow + 0x80C;    // -> 1 on B or a waiting join request
constexpr uint32_t kInputBackOrJoinUnlessStarting = kWindow + 0x810;  // (lobby) -> 0 while the countdown latch is set
constexpr uint32_t kRoomInputPoll = kWindow + 0x814;             // (lobby, players) -> 1 start, -1 leave, 0 stay
constexpr uint32_t kRoomStartPoll = kWindow + 0x818;             // (lobby) -> the countdown latch
constexpr uint32_t kSessionListCursorPoll = kWindow + 0x81C;     // (lobby) -> the chosen entry or -1
constexpr uint32_t kLobbyRoomInput = kWindow + 0x820;            // (lobby) -> 1 start, -1 leave, 0 stay
constexpr uint32_t kLobbyOpenPeopleView = kWindow + 0x824;       // (lobby)
constexpr uint32_t kStoreSystemTime = kWindow + 0x828;           // (unused, u64 out)
constexpr uint32_t kLateBoundSystemView = kWindow + 0x82C;       // (user index, request block) -> 0 / 120
// The lobby's measurement cache (event slots 32 and 33).
constexpr uint32_t kMeasurementCacheStore = kWindow + 0x830;     // (lobby, u64 lookup key, figures)
constexpr uint32_t kMeasurementCacheLookup = kWindow + 0x834;    // (lobby, u64 lookup key, figures) -> 1 known
constexpr uint32_t kLobbySessionStep = kWindow + 0x838;           // (lobby) -> 0 or positive, or a negative code
// More of the screens' entry points (the others at +0x040).
constexpr uint32_t kOnlineLobbyEndPlay = kWindow + 0x83C;        // -> as the callee, else 0
constexpr uint32_t kOnlineLobbySetInPlaySent = kWindow + 0x840;  // (value)
constexpr uint32_t kOnlineLobbyTakeAllowance = kWindow + 0x844;  // -> 1 while the allowance lasts
constexpr uint32_t kOnlineLobbyRoundRecord = kWindow + 0x848;    // -> the round record's address
constexpr uint32_t kOnlineLobbyPlayerCount = kWindow + 0x84C;    // (keys only) -> count
constexpr uint32_t kOnlineLobbyLeaveAllowed = kWindow + 0x850;   // -> 1 when leaving now is allowed
// The online race's names of three of them.
constexpr uint32_t kOnlineLobbyRaceSettings = kOnlineLobbyRoundRecord;  // -> the round record
constexpr uint32_t kOnlineLobbyEntrantCount = kOnlineLobbyPlayerCount;  // (1) -> the expected members
constexpr uint32_t kOnlineLobbyRaceFinished = kOnlineLobbyEndPlay;
// The lobby's dialogs and panels: the notice mode's handlers, the confirmation dialog, the six
// transitions' show and hide operations (kLobbyNoticeEnter keeps its address above).
constexpr uint32_t kLobbyNoticeUpdate = kWindow + 0x854;   // (lobby) -> 1 once the notice is done
constexpr uint32_t kLobbyNoticeExit = kWindow + 0x858;     // (lobby) -> 0
constexpr uint32_t kLobbyConfirmShow = kWindow + 0x85C;    // (lobby)
constexpr uint32_t kLobbyBackLeaves = kWindow + 0x860;     // (lobby) -> 1 when back was pressed
constexpr uint32_t kLobbyConfirmUpdate = kWindow + 0x864;  // (lobby) -> 1 leave
constexpr uint32_t kLobbyStatusShow = kWindow + 0x868;     // (lobby)
constexpr uint32_t kLobbyStatusHide = kWindow + 0x86C;     // (lobby)
constexpr uint32_t kLobbyBrowserShow = kWindow + 0x870;    // (lobby)
constexpr uint32_t kLobbyBrowserHide = kWindow + 0x874;    // (lobby)
constexpr uint32_t kLobbyRoomPanelsShow = kWindow + 0x878; // (lobby)
constexpr uint32_t kLobbyRoomPanelsHide = kWindow + 0x87C; // (lobby)
constexpr uint32_t kLobbyPanelsIdle = kWindow + 0x880;     // (lobby) -> 1 when status, browser and room are idle
constexpr uint32_t kLobbyCloseAll = kWindow + 0x884;       // (lobby, keep message box)
// The room and the session browser (kLobbyTimerTick keeps its address above).
constexpr uint32_t kLobbyVoiceTableSet = kWindow + 0x888;        // (lobby, u64 identity, frames)
constexpr uint32_t kLobbyMemberStateToggle = kWindow + 0x88C;    // (lobby) -> 1 when sent
constexpr uint32_t kLobbySessionBrowserUpdate = kWindow + 0x890; // (lobby) -> the chosen entry or -1
constexpr uint32_t kLobbyRoomUpdate = kWindow + 0x894;           // (lobby, joined players) -> > 0 start, 0 wait, < 0 leave
constexpr uint32_t kLobbyRoomWaitUpdate = kWindow + 0x898;       // (lobby) -> 1 leave
constexpr uint32_t kLobbyRoomStartUpdate = kWindow + 0x89C;      // (lobby) -> non-zero begin now
constexpr uint32_t kLobbyRoomSound = kWindow + 0x8A0;            // (lobby)
constexpr uint32_t kLobbyRowsUpdate = kWindow + 0x8A4;           // (lobby)
// Neighbours of the session requests not built yet (logging stand-ins in src/standins.cpp).
constexpr uint32_t kVoiceTalkerAdd = kWindow + 0x6C0;           // (voice object, player id)
constexpr uint32_t kVoiceTalkerRemove = kWindow + 0x6C4;        // (voice object, player id)
constexpr uint32_t kVoiceLocalTalkerAdd = kWindow + 0x6C8;      // (voice object, user index)
// In-play traffic (traffic/): direct datagrams, communication checks, the voice object's capture
// and playback; kVoiceObjectSetup/Shutdown, kLobbySocketOpen, kLobbyPeerTraffic, kVoiceDataSubmit
// and the talker routines above are built there too.
// (lobby, tag, data, data size, message, message size, address word)
constexpr uint32_t kDatagramSend = kWindow + 0x700;
constexpr uint32_t kDatagramReceiveAll = kWindow + 0x704;       // (lobby)
// (lobby, bytes, size, sender address word, sender port) -> 1 taken, 0 dropped: one received datagram
constexpr uint32_t kLobbyDatagramHandle = kWindow + 0x708;
constexpr uint32_t kLobbyQueueInPlayData = kWindow + 0x70C;     // (lobby, data, size)
constexpr uint32_t kSessionAnnounceWord = kWindow + 0x710;      // (lobby, value pointer)
constexpr uint32_t kLobbyTransportShutdown = kWindow + 0x714;   // (lobby)
constexpr uint32_t kMayCommunicateWith = kWindow + 0x718;       // (lobby, player id) -> 1/0
constexpr uint32_t kMayTalkToMember = kWindow + 0x71C;          // (lobby, player block or 0) -> 1/0
constexpr uint32_t kVoiceOutputPending = kWindow + 0x720;       // (voice object) -> 1 send now, else 0
constexpr uint32_t kVoiceOutputRead = kWindow + 0x724;          // (voice object, destination, capacity) -> bytes

// The lobby's drawing (view/): the room panel with its prompts, the status panel and the session browser.
constexpr uint32_t kLobbyRoomDraw = kWindow + 0x900;         // (lobby)
constexpr uint32_t kLinkQualityIcon = kWindow + 0x904;       // (lobby, link value) -> asset key
constexpr uint32_t kLobbyStatusPanelDraw = kWindow + 0x908;  // (lobby)
constexpr uint32_t kLobbySessionListDraw = kWindow + 0x90C;  // (lobby)

// ---- Image data of ours (no image address fixes it) ----
constexpr uint32_t kData = 0x7D900000;
constexpr uint32_t kOnlineSessionVtable = kData + 0x000;   // 4 slots
constexpr uint32_t kOnlineLobbyVtable = kData + 0x100;     // the event table, 40 slots
constexpr uint32_t kLobbyRegistryVtable = kData + 0x200;   // 6 RegistryObject slots
constexpr uint32_t kLobbyNodePoolVtable = kData + 0x220;   // 4 slots
constexpr uint32_t kMemberStateMessageVtable = kData + 0x240;  // destructor, three serialisation steps
constexpr uint32_t kLobbyDialogVtable = kData + 0x260;     // 6 RegistryObject slots of the dialogs
constexpr uint32_t kSessionModeTable = kData + 0x400;      // 20 records of 5 words
constexpr uint32_t kSessionModeNames = kData + 0x600;      // 20 text pointers
constexpr uint32_t kModeErrorTextA = kData + 0x680;        // wide formats: (mode name, code)
constexpr uint32_t kModeErrorTextB = kData + 0x700;
constexpr uint32_t kModeErrorTextC = kData + 0x780;
constexpr uint32_t kModeNameTexts = kData + 0x800;         // 20 x 32 bytes of wide names
constexpr uint32_t kLobbyLayoutTime = kData + 0xC00;       // f32: the layout pose the anchors are read at (game data)
// Music: 18 name pointers, then the five pieces (game data: zeros until laid).
constexpr uint32_t kMusicTrackNames = kData + 0x1000;
constexpr uint32_t kMusicPrefix = kData + 0x1100;          // 14 characters
constexpr uint32_t kMusicMiddleShort = kData + 0x1120;     // 6 characters
constexpr uint32_t kMusicMiddleLong = kData + 0x1140;      // 7 characters
constexpr uint32_t kMusicSpecialPiece = kData + 0x1160;    // 8 characters
constexpr uint32_t kMusicSpecialTail = kData + 0x1180;     // 3 characters
constexpr uint32_t kMusicSuffix = kData + 0x11A0;          // 4 characters
constexpr uint32_t kMusicNameArea = kData + 0x1200;        // 18 x 32 bytes the names point into
constexpr uint32_t kDataEnd = kData + 0x1600;
// The room protocol's wide texts, 128 bytes each.
constexpr uint32_t kProtocolTexts = kData + 0x4000;
constexpr uint32_t kRefusedFullText = kProtocolTexts + 0x000;
constexpr uint32_t kRefusedNotHostingText = kProtocolTexts + 0x080;
constexpr uint32_t kRefusedNotAcceptableText = kProtocolTexts + 0x100;
constexpr uint32_t kRefusedLinkText = kProtocolTexts + 0x180;
constexpr uint32_t kRefusedDefaultText = kProtocolTexts + 0x200;
constexpr uint32_t kHostLostText = kProtocolTexts + 0x280;
constexpr uint32_t kResultCodeFormat = kProtocolTexts + 0x300;  // one %X: the result code
constexpr uint32_t kSendFailedFormat = kProtocolTexts + 0x380;  // one %X: the failure code
constexpr uint32_t kProtocolTextsEnd = kProtocolTexts + 0x400;
// The session search's records, rebuilt on each search: 17 properties of 24 bytes, 2 contexts of 8.
constexpr uint32_t kSessionSearchValues = kData + 0x4400;
constexpr uint32_t kSessionSearchValueCount = 17;
constexpr uint32_t kSessionContextPair = kData + 0x4600;
constexpr uint32_t kSessionContextPairCount = 2;
constexpr uint32_t kSessionDataEnd = kData + 0x4640;
// Rounds: the upper group's chance (f32, game data: zero until laid) and the measurement cache,
// eight records {u64 lookup key, u16 first figure, u16 second figure, u32 used}, then the next
// record to replace.
constexpr uint32_t kUpperGroupChance = kData + 0x4C00;
constexpr uint32_t kMeasurementCache = kData + 0x4C10;
constexpr uint32_t kMeasurementCacheRecord = 16;
constexpr uint32_t kMeasurementCacheCount = 8;
constexpr uint32_t kMeasurementCacheNext = kMeasurementCache + kMeasurementCacheCount * kMeasurementCacheRecord;
constexpr uint32_t kLobbyRegistryName = kData + 0x4C80;  // the lobby's registry name
constexpr uint32_t kRoundsDataEnd = kLobbyRegistryName + 32;
// The allowance rating's scale and bias (f32 each, game data: zero until laid).
constexpr uint32_t kAllowanceScale = kData + 0x4D00;
constexpr uint32_t kAllowanceBias = kData + 0x4D04;
constexpr uint32_t kAllowanceDataEnd = kData + 0x4D08;
// The dialogs' registry names and the room sound's name (32 bytes each; the sound's name is game
// data: empty until laid).
constexpr uint32_t kNoticeDialogName = kData + 0x4D20;
constexpr uint32_t kConfirmDialogName = kData + 0x4D40;
constexpr uint32_t kRoomSoundName = kData + 0x4D60;
constexpr uint32_t kRoomDataEnd = kData + 0x4D80;

// The lobby view's layout constants, formats and texts (game data: zeros until laid). Floats.
constexpr uint32_t kViewData = kData + 0x5000;
namespace view {
constexpr uint32_t kAlphaScale = kViewData + 0x00, kQualityScale = kViewData + 0x04, kQualityBias = kViewData + 0x08;
constexpr uint32_t kSpacing1 = kViewData + 0x0C, kSpacing2 = kViewData + 0x10, kAttributeSpacing = kViewData + 0x14;
constexpr uint32_t kTitleWidth = kViewData + 0x18, kTitleHeight = kViewData + 0x1C, kSubtitleSize = kViewData + 0x20;
constexpr uint32_t kSettingsSize = kViewData + 0x24, kBoxSize = kViewData + 0x28, kValueDrop = kViewData + 0x2C;
constexpr uint32_t kDigitScale = kViewData + 0x30, kCursorOffset = kViewData + 0x34, kCursorSize = kViewData + 0x38;
constexpr uint32_t kMemberIconY = kViewData + 0x3C, kQualityX = kViewData + 0x40, kHostX = kViewData + 0x44;
constexpr uint32_t kSideTagX = kViewData + 0x48, kReminderTextX = kViewData + 0x4C, kReadyBoxX = kViewData + 0x50;
constexpr uint32_t kIdentityX = kViewData + 0x54, kNameX = kViewData + 0x58, kNameY = kViewData + 0x5C;
constexpr uint32_t kSideTagY = kViewData + 0x60, kBandHeight = kViewData + 0x64, kBoxWideWidth = kViewData + 0x68;
constexpr uint32_t kBannerX = kViewData + 0x6C, kShadowOffset = kViewData + 0x70, kMemberWidth = kViewData + 0x74;
constexpr uint32_t kMarginFactor = kViewData + 0x78, kMeasureWidth = kViewData + 0x7C;
constexpr uint32_t kPromptMargin1 = kViewData + 0xA8, kPromptMargin2 = kViewData + 0xAC;  // the join prompt's box
// The session browser's own.
constexpr uint32_t kListCursorOffset = kViewData + 0x80, kListNameX = kViewData + 0x84, kListCountX = kViewData + 0x88;
constexpr uint32_t kListQualityX = kViewData + 0x8C, kListHostX = kViewData + 0x90, kListSecondIconX = kViewData + 0x94;
constexpr uint32_t kListRowTextY = kViewData + 0x98, kListRowIconY = kViewData + 0x9C, kListValueDrop = kViewData + 0xA0;
constexpr uint32_t kCountSpacing = kViewData + 0xA4;
// Narrow texts and formats, 32 bytes each (side tags 16).
constexpr uint32_t kPlainFormat = kViewData + 0x100;   // one text argument
constexpr uint32_t kSideTags = kViewData + 0x120;      // two of 16 bytes
constexpr uint32_t kReminderText = kViewData + 0x140;
constexpr uint32_t kBannerFormat = kViewData + 0x160;  // two text arguments
constexpr uint32_t kBannerTail = kViewData + 0x180;
constexpr uint32_t kPairFormat = kViewData + 0x1A0;    // two text arguments
constexpr uint32_t kStatusTail = kViewData + 0x1C0;
constexpr uint32_t kRowPairFormat = kViewData + 0x1E0; // two text arguments
constexpr uint32_t kEnd = kViewData + 0x200;
}  // namespace view

}  // namespace game::online::addr

namespace game {
// The book's short name, the one alias of it (CONTRIBUTING.md lists them all).
namespace on = online::addr;
}  // namespace game
