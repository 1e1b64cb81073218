// The two start-up parameter records that library B's processing reads (and rewrites the first of
// at run time): object initialisers of the image give both the same start values.
#include "services_internal.h"

namespace game::audio_b_files {
namespace {

using namespace internal;

void Initialise(uint8_t* base, uint32_t record) {
  for (uint32_t word = 1; word <= 8; ++word) rex::Store32(base, record + 4 * word, 0);
  rex::Store32(base, record, param_record::kFirstWord);
  rex::Store32(base, record + 36, param_record::kLastWord);
  for (uint32_t i = 0; i < param_record::kConstants; ++i) {
    rex::Store32(base, record + 8 + 4 * i, rex::Load32(base, addr::kParamConstants + 4 * i));
  }
}

void SndBParamRecordInitA(PPCContext& ctx, uint8_t* base) {
  Initialise(base, addr::kSndBParamRecordA);
  ctx.r3 = 0;
}
void SndBParamRecordInitB(PPCContext& ctx, uint8_t* base) {
  Initialise(base, addr::kSndBParamRecordB);
  ctx.r3 = 0;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSndBParamRecordInitA, SndBParamRecordInitA)
REX_GUEST_FUNCTION(addr::kSndBParamRecordInitB, SndBParamRecordInitB)

}  // namespace game::audio_b_files
