#pragma once
// Record layouts of audio library B's voice and mixing engine: byte offsets and sizes of the records
// its routines read and write in guest memory (all big-endian). The bus record every renderer fills is
// the first part's channel buffer set (game/sound_b_processing/layouts.h, channel_set).

#include <cstdint>

#include "game/sound_b_processing/layouts.h"

namespace game::sound_b_engine {

// SndBSend: a source, its master gain and the 8 x 8 matrix plus eight extra gains, wanted and applied.
namespace send {
constexpr uint32_t kSource = 0;
constexpr uint32_t kGain = 4;
constexpr uint32_t kAppliedGain = 8;
constexpr uint32_t kTarget = 12;         // [source channel][bus channel 0-7]
constexpr uint32_t kTargetExtra = 268;   // bus channels 8-15
constexpr uint32_t kApplied = 300;
constexpr uint32_t kAppliedExtra = 556;
constexpr uint32_t kSize = 588;
constexpr uint32_t kRows = 8;
static_assert(kTarget + 4 * kRows * kRows == kTargetExtra && kTargetExtra + 4 * kRows == kApplied);
static_assert(kApplied + 4 * kRows * kRows == kAppliedExtra && kAppliedExtra + 4 * kRows == kSize);
}  // namespace send

// Leading fields of every object of the node classes: class table, name, four tree words (the first
// one links to the node before it: the link record's first word is that node), allocator.
namespace node {
constexpr uint32_t kClass = 0;
constexpr uint32_t kName = 4;
constexpr uint32_t kTreeWords = 8;
constexpr uint32_t kParentLink = 8;
constexpr uint32_t kAllocator = 24;
constexpr uint32_t kRootSize = 28;
constexpr uint32_t kSlotRender = 0;
constexpr uint32_t kSlotDelete = 1;
}  // namespace node

// SndBSendTable (48 bytes).
namespace send_table {
constexpr uint32_t kName = 4;
constexpr uint32_t kBaseAllocator = 24;
constexpr uint32_t kAllocator = 28;
constexpr uint32_t kCapacity = 32;
constexpr uint32_t kUserWord = 36;
constexpr uint32_t kEntries = 40;
constexpr uint32_t kValues = 44;
constexpr uint32_t kSize = 48;
constexpr uint32_t kAlignment = 16;
}  // namespace send_table

// SndBMemberList (16 bytes) and what the mix reads of a member.
namespace member_list {
constexpr uint32_t kAllocator = 0;
constexpr uint32_t kFirst = 4;
constexpr uint32_t kLast = 8;
constexpr uint32_t kCount = 12;
constexpr uint32_t kSize = 16;
// A member: its link {previous, next} right after the class pointer; the record that embeds its send.
constexpr uint32_t kMemberLink = 4;
constexpr uint32_t kLinkPrevious = 0;
constexpr uint32_t kLinkNext = 4;
constexpr uint32_t kMemberRecord = 28;
constexpr uint32_t kRecordSend = 140;
constexpr uint32_t kSlotIsMixActive = 14;
constexpr uint32_t kScratchSize = 16;
}  // namespace member_list

// SndBSourceNode (88 bytes).
namespace source_node {
constexpr uint32_t kFormat = 28;
constexpr uint32_t kRate = 32;
constexpr uint32_t kChannelCount = 36;
constexpr uint32_t kStreams = 40;
constexpr uint32_t kFillHook = 72;
constexpr uint32_t kAfterFillHook = 76;
constexpr uint32_t kHookContext = 80;
constexpr uint32_t kFramesRead = 84;
constexpr uint32_t kSize = 88;
constexpr uint32_t kMaxChannels = 8;
static_assert(kStreams + 4 * kMaxChannels == kFillHook);
}  // namespace source_node

// SndBEnvelopeSegment (20 bytes), SndBEnvelopeTable (96 bytes) and SndBEnvelopeNode (264 bytes).
namespace envelope {
constexpr uint32_t kSegSlope = 0;
constexpr uint32_t kSegOffset = 4;
constexpr uint32_t kSegStart = 8;
constexpr uint32_t kSegEnd = 12;
constexpr uint32_t kSegState = 16;
constexpr uint32_t kSegmentSize = 20;
constexpr uint32_t kTableSegments = 0;
constexpr uint32_t kTableCount = 80;
constexpr uint32_t kTableInitialLevel = 84;
constexpr uint32_t kTableFinalLevel = 88;
constexpr uint32_t kTableFinalState = 92;
constexpr uint32_t kTableSize = 96;
constexpr uint32_t kMaxSegments = 4;
constexpr uint32_t kLevel = 28;
constexpr uint32_t kTime = 32;
constexpr uint32_t kSegmentIndex = 36;
constexpr uint32_t kStartTable = 40;
constexpr uint32_t kReleaseTable = 136;
constexpr uint32_t kCurrentTable = 232;
constexpr uint32_t kDelay = 236;
constexpr uint32_t kAttack = 240;
constexpr uint32_t kHold = 244;
constexpr uint32_t kDecay = 248;
constexpr uint32_t kRelease = 252;
constexpr uint32_t kSustain = 256;
constexpr uint32_t kState = 260;
constexpr uint32_t kSize = 264;
static_assert(kStartTable + kTableSize == kReleaseTable && kReleaseTable + kTableSize == kCurrentTable);
static_assert(kState + 4 == kSize);
// States.
constexpr uint32_t kIdle = 0, kDelaying = 1, kAttacking = 2, kHolding = 3, kDecaying = 4, kSustaining = 5,
                   kReleasing = 6, kQuickFade = 7, kFinished = 8;
constexpr uint32_t kQuickFadeFrames = 128;
}  // namespace envelope

// SndBChannelFilter (304 bytes, in the first part's filter-record layout) and SndBFilterNode (2480).
namespace channel_filter {
constexpr uint32_t kClass = 0;
constexpr uint32_t kGain = 8;
constexpr uint32_t kFeedbackCount = 12;
constexpr uint32_t kFeedback = 16;   // a0..a7
constexpr uint32_t kA1 = 20;
constexpr uint32_t kA2 = 24;
constexpr uint32_t kOutputHistory = 48;  // eight words; y1 at +52, y2 at +56
constexpr uint32_t kY1 = 52;
constexpr uint32_t kY2 = 56;
constexpr uint32_t kFeedForwardCount = 80;
constexpr uint32_t kFeedForward = 84;  // b0..b7
constexpr uint32_t kB0 = 84;
constexpr uint32_t kB1 = 88;
constexpr uint32_t kB2 = 92;
constexpr uint32_t kInputHistory = 116;  // eight words; x1 at +120, x2 at +124
constexpr uint32_t kX1 = 120;
constexpr uint32_t kX2 = 124;
constexpr uint32_t kHistoryWords = 8;
constexpr uint32_t kVectors = 160;  // nine four-float vectors for the four-sample kernel
constexpr uint32_t kVectorBytes = 144;
constexpr uint32_t kSize = 304;
static_assert(kVectors + kVectorBytes == kSize);
}  // namespace channel_filter
namespace filter_node {
constexpr uint32_t kFilters = 32;  // eight channel filters, 16-byte aligned within the node
constexpr uint32_t kFilterCount = 8;
constexpr uint32_t kRate = 2464;
constexpr uint32_t kCornerLow = 2468;
constexpr uint32_t kCornerHigh = 2472;
constexpr uint32_t kSize = 2480;
static_assert(kFilters + kFilterCount * channel_filter::kSize == kRate);
}  // namespace filter_node

// SndBResamplerNode (108 bytes).
namespace resampler_node {
constexpr uint32_t kStep = 28;
constexpr uint32_t kPhase = 32;
constexpr uint32_t kPrevious = 36;
constexpr uint32_t kCurrent = 68;
constexpr uint32_t kHistoryEmpty = 100;
constexpr uint32_t kSize = 108;
constexpr uint32_t kChannels = 8;
constexpr uint32_t kMaxFrames = 128;  // the private buffers' size
constexpr uint32_t kMaxChunks = 129;
static_assert(kPrevious + 4 * kChannels == kCurrent && kCurrent + 4 * kChannels == kHistoryEmpty);
static_assert(kHistoryEmpty + kChannels == kSize);
}  // namespace resampler_node

// SndBDelayNode (40 bytes) and SndBPauseNode (32 bytes).
namespace delay_node {
constexpr uint32_t kDelayTime = 28;
constexpr uint32_t kElapsed = 32;
constexpr uint32_t kEnabled = 36;
constexpr uint32_t kSize = 40;
}  // namespace delay_node
namespace pause_node {
constexpr uint32_t kPaused = 28;
constexpr uint32_t kSize = 32;
}  // namespace pause_node

// SndBAdpcmDecoder (408 bytes): the decoder base up to the callback context, the block decoder's
// work area (16-byte aligned in the object), its pointer, the parsed stream header and the
// header-read flag. SndBPcmDecoder is the decoder base alone (84 bytes).
namespace adpcm_decoder {
constexpr uint32_t kWork = 80;
constexpr uint32_t kWorkSize = 204;
constexpr uint32_t kWorkPointer = 284;
constexpr uint32_t kInfo = 288;
constexpr uint32_t kInfoSize = 116;
constexpr uint32_t kHeaderRead = 404;
constexpr uint32_t kSize = 408;
static_assert(kWork + kWorkSize == kWorkPointer && kWorkPointer + 4 == kInfo);
static_assert(kInfo + kInfoSize == kHeaderRead && kHeaderRead + 4 == kSize);
// End blocks and trailing bytes: once a stream's samples are all out, at most this many further
// bytes are taken as its padding; one more means a following stream.
constexpr uint32_t kTrailingBytes = 18;
}  // namespace adpcm_decoder
namespace pcm_decoder {
constexpr uint32_t kSize = 84;
constexpr uint32_t kMaxHeaderBytes = 4096;  // a header whose "data" chunk starts later is refused
}  // namespace pcm_decoder

// SndBVoiceUnit (20 bytes), its creation record (eleven words) and the voice's creation record the
// unit builds (ten words and the two further words passed on).
namespace voice_unit {
constexpr uint32_t kClass = 0;
constexpr uint32_t kInput = 4;
constexpr uint32_t kVoiceInput = 8;
constexpr uint32_t kVoice = 12;
constexpr uint32_t kInputEnded = 16;
constexpr uint32_t kSize = 20;
constexpr uint32_t kSlotDestroy = 0, kSlotDelete = 1, kSlotInitialise = 2, kSlotFinish = 3, kSlotConvert = 4;
// SndBVoiceUnitConfig.
constexpr uint32_t kCfgOwner = 0, kCfgAllocator = 4, kCfgWorkAllocator = 8, kCfgInput = 12, kCfgChannels = 16,
                   kCfgSourceRate = 20, kCfgSendValue = 24, kCfgStatusWord = 28, kCfgCodecKind = 32,
                   kCfgExtra = 36, kCfgSize = 44;
// The voice input's extra area behind its capacity, and its alignment.
constexpr uint32_t kVoiceInputExtra = 144, kVoiceInputAlignment = 4;
}  // namespace voice_unit
namespace voice_config {
constexpr uint32_t kOwner = 0, kAllocator = 4, kWorkAllocator = 8, kContext = 12, kChannels = 16, kSourceRate = 20,
                   kInput = 24, kSendValue = 28, kStatusWord = 32, kCodecKind = 36, kExtra = 40, kSize = 48;
}  // namespace voice_config

// SndBVoice (3696 bytes, 16-byte aligned): the embedded envelope, filter and resampler nodes and the
// send start on 16-byte boundaries (the filter's channel records and the send's matrices are read as
// four-float vectors).
namespace voice {
constexpr uint32_t kClass = 0;
constexpr uint32_t kPlaying = 4;
constexpr uint32_t kChannelCount = 8;
constexpr uint32_t kSourceRate = 12;
constexpr uint32_t kEnvelopeTime = 16;  // five floats
constexpr uint32_t kEnvelopeLevel = 36;
constexpr uint32_t kOwner = 40;
constexpr uint32_t kContext = 44;
constexpr uint32_t kFillCallback = 48;
constexpr uint32_t kFillUser = 52;
constexpr uint32_t kInput = 56;
constexpr uint32_t kOutput = 60;  // eight stream buffers
constexpr uint32_t kDecoder = 92;
constexpr uint32_t kSource = 96;
constexpr uint32_t kSourceLink = 100;
constexpr uint32_t kEnvelope = 112;
constexpr uint32_t kEnvelopeLink = 376;
constexpr uint32_t kFilter = 384;
constexpr uint32_t kFilterLink = 2864;
constexpr uint32_t kResampler = 2880;
constexpr uint32_t kResamplerLink = 2988;
constexpr uint32_t kDelay = 2992;
constexpr uint32_t kDelayLink = 3032;
constexpr uint32_t kPause = 3036;
constexpr uint32_t kRateRatio = 3068;
constexpr uint32_t kPitchRatio = 3072;
constexpr uint32_t kSendIndex = 3076;
constexpr uint32_t kSegmentCount = 3080;  // byte
constexpr uint32_t kSegmentIndex = 3081;  // byte
constexpr uint32_t kSegmentLength = 3084;  // two words
constexpr uint32_t kEndOfInput = 3092;
constexpr uint32_t kSend = 3104;
constexpr uint32_t kStatusWord = 3692;
constexpr uint32_t kSize = 3696;
constexpr uint32_t kAlignment = 16;
constexpr uint32_t kMaxChannels = 8;
constexpr uint32_t kEnvelopeTimes = 5;
constexpr uint32_t kSlotDelete = 0;
static_assert(kEnvelopeTime + 4 * kEnvelopeTimes == kEnvelopeLevel && kOutput + 4 * kMaxChannels == kDecoder);
static_assert(kEnvelope + envelope::kSize == kEnvelopeLink && kFilter + filter_node::kSize == kFilterLink);
static_assert(kResampler + resampler_node::kSize == kResamplerLink && kDelay + delay_node::kSize == kDelayLink);
static_assert(kPause + pause_node::kSize == kRateRatio && kSend + send::kSize == kStatusWord && kStatusWord + 4 == kSize);
static_assert(kEnvelope % 16 == 0 && kFilter % 16 == 0 && kResampler % 16 == 0 && kSend % 16 == 0);
// The work size of a voice's own objects: (SndBLockWorkSizeExtra(4) + this) x 8.
constexpr uint32_t kWorkSizeUnit = 482;
// Every output stream buffer: capacity, extra area behind it, alignment.
constexpr uint32_t kOutputCapacity = 1024, kOutputExtra = 512, kOutputAlignment = 4;
constexpr uint32_t kSourceNodeAlignment = 4;
}  // namespace voice

// What a voice reads of the mixer unit it plays into. The mixer unit is the renderer a render-ahead
// output makes, the first part's source holder: the player pool's unit context, which every player
// hands its voice as the owner. Its value is the output rate and its output node the send table.
namespace mixer_unit {
constexpr uint32_t kSendTable = ::game::sound_b_processing::source_holder::kOutput;
constexpr uint32_t kOutputRate = ::game::sound_b_processing::source_holder::kValue;  // float
}  // namespace mixer_unit

}  // namespace game::sound_b_engine
