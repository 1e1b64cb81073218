#pragma once
// What the statistics and messaging calls and the request blocks' calls need of the session service.

#include <cstdint>

struct PPCContext;

namespace guest::sessions {

// The create request's body (flags, user, public slots, private slots, nonce out, information out,
// block, handle out).
void Create(PPCContext& ctx, uint8_t* base);
// A cancel of a block the service runs: the request ends as aborted and this returns once its block
// is final. False when the block is none of the service's.
bool CancelRequest(uint8_t* base, uint32_t block);
// True when the handle names a session of this service.
bool IsSession(uint32_t handle);
// A session message of the platform's messaging call (join, leave, start, end, delete) on a session
// of this service, with its parameters at `args` (already checked readable for the message's size):
// the request's status as the matching session request answers it.
uint32_t SessionMessage(PPCContext& ctx, uint8_t* base, uint32_t message, uint32_t args, uint32_t block);

}  // namespace guest::sessions
