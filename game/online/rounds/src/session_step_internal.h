#pragma once
// The session's per-frame driver as its files share it: the lobby's flags past the room, what one
// step learned from the member list, and the step itself (session_step.cpp runs it; session_round.cpp
// holds the round, the scores and the way back to the room).
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "../../protocol/src/protocol_internal.h"
#include "game/input/addresses.h"
#include "game/services/addresses.h"
#include "game/shell/addresses.h"
#include "game/text_draw/addresses.h"
#include "guest/imports.h"
#include "rex/function_table.h"
#include "rex/logging.h"

namespace game::online::session_step_detail {

using namespace protocol;
constexpr std::string_view kLog = "online";
constexpr uint32_t kRoomAnnounced = lobby::kRoomBytes + 1, kRoundOver = lobby::kRoomBytes + 2,
                   kReadyLatch = lobby::kRoomBytes + 3, kLeaveRequest = lobby::kRoomBytes + 4,
                   kAbort = lobby::kRoomBytes + 5, kCapacityLatch = lobby::kRoomBytes + 6;
constexpr uint32_t kRefreshButton = 8;
constexpr char16_t kAbortedText[] = u"The round was aborted.";

// What one step learned from the member list (8-bit counts, wrapping).
struct Census {
  uint8_t ready = 0, remote = 0, listed = 0, keys = 0, announced = 0, third = 0, in_play = 0;
  uint32_t unfinished = 0;  // the key field of the first unfinished member, or 0
};

class Step {
 public:
  Step(PPCContext& ctx, uint8_t* base, uint32_t L) : ctx_(ctx), base_(base), L_(L) {}
  uint32_t Run();

 private:
  uint32_t W(uint32_t off) const { return rex::Load32(base_, L_ + off); }
  uint8_t B(uint32_t off) const { return rex::Load8(base_, L_ + off); }
  void SetW(uint32_t off, uint32_t v) { rex::Store32(base_, L_ + off, v); }
  void SetB(uint32_t off, uint8_t v) { rex::Store8(base_, L_ + off, v); }
  uint64_t Raise(uint32_t slot, std::initializer_list<uint64_t> args = {}) {
    return rex::CallVirtual(ctx_, base_, L_, slot, args);
  }
  bool RaiseYes(uint32_t slot) { return (Raise(slot) & 0xFF) != 0; }
  bool Host() const { return IsHost(base_, L_); }
  bool PlayMode() const { return B(lobby::kPlayModeByte) != 0; }
  uint32_t Expected() const { return std::min(W(lobby::kExpectedMembers), lobby::kMaxMembers); }
  uint32_t Key(uint32_t k) const { return W(lobby::kMemberKeys + 4 * k); }
  bool Pending(uint32_t block_offset) const { return request_block::Pending(base_, L_ + block_offset); }
  bool LookupBusy() const { return W(lobby::kQosRunning) != 0 && W(lobby::kQosDone) == 0; }
  void ReleaseProbe() {
    if (W(lobby::kProbeRunning) == 0) return;
    rex::CallGuest(ctx_, base_, guest::kNetXNetQosRelease, {W(lobby::kProbeResult)});
    SetW(lobby::kProbeRunning, 0);
  }
  void LeaveWith(uint32_t notice) {
    SetW(lobby::kNoticeCode, notice);
    rex::CallGuest(ctx_, base_, addr::kSessionModeSwitch, {L_, kModeLeave});
  }
  void ArmCountdown() { SetW(lobby::kCountdown, uint32_t(Raise(21))); }

  void SettleScoreWrite();
  void TakeCensus();
  void State3();
  void Browse();
  void State4();
  void State5();
  void State6();
  void State7();
  void State8();
  void State9();
  void State10();
  void WriteScores(int32_t state);
  void ScoreWritten(int32_t state);
  void EndPending();
  void State17();
  void ReopenRoom();
  void State18();
  uint32_t SendSlotList();
  uint32_t SendNonce();
  uint32_t SendAddress(uint32_t connection);
  void SendRoundStart();

  PPCContext& ctx_;
  uint8_t* base_;
  uint32_t L_;
  uint32_t R_ = 0;
  bool write_done_ = false, write_ok_ = false;
  Census c_;
};

}  // namespace game::online::session_step_detail
