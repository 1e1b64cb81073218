#pragma once
// What the statistics calls and the request blocks' calls need of the session service.

#include <cstdint>

struct PPCContext;

namespace guest::sessions {

// The create request's body (flags, user, public slots, private slots, nonce out, information out,
// block, handle out).
void Create(PPCContext& ctx, uint8_t* base);
// A cancel of a block the service runs: the request ends as aborted and this returns once its block
// is final. False when the block is none of the service's.
bool CancelRequest(uint8_t* base, uint32_t block);

}  // namespace guest::sessions
