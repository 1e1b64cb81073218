// The platform's system routines inside the image that the hooks wrap: input, network
// start-up, message box and sign-in, voice, sessions, platform information, hashing, the XMA decoder
// and two stream routines of the C run time.

#include "guest/imports.h"
#include "returning_standin.h"

namespace guest {

GUEST_RETURNING_STANDIN(kInputGetCapabilitiesEx, InputGetCapabilitiesEx)
GUEST_RETURNING_STANDIN(kNetXNetStartup, NetXNetStartup)
GUEST_RETURNING_STANDIN(kNetWsaStartup, NetWsaStartup)
GUEST_RETURNING_STANDIN(kUiShowMessageBoxEx, UiShowMessageBoxEx)
GUEST_RETURNING_STANDIN(kUiShowSignin, UiShowSignin)
GUEST_RETURNING_STANDIN(kUserGetSigninInfo, UserGetSigninInfo)
GUEST_RETURNING_STANDIN(kVoiceCheckHeadset, VoiceCheckHeadset)
GUEST_RETURNING_STANDIN(kSessionCreate, SessionCreate)
GUEST_RETURNING_STANDIN(kSysPlatformInfo, SysPlatformInfo)
GUEST_RETURNING_STANDIN(kCryptoSha, CryptoSha)
GUEST_RETURNING_STANDIN(kXmaDecoderContextRoutine, XmaDecoderContextRoutine)
GUEST_RETURNING_STANDIN(kCrtStreamRoutineA, CrtStreamRoutineA)
GUEST_RETURNING_STANDIN(kCrtStreamRoutineB, CrtStreamRoutineB)

}  // namespace guest
