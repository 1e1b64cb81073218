// The platform's system routines inside the image that the hooks wrap: audio driver, input, network
// start-up, message box and sign-in, voice, sessions, platform information, hashing, the XMA decoder
// and two stream routines of the C run time.

#include "returning_standin.h"

namespace guest {

GUEST_RETURNING_STANDIN(0x8242E438u, AudioInitDriver)
GUEST_RETURNING_STANDIN(0x8242E038u, AudioSubmitRenderFrame)
GUEST_RETURNING_STANDIN(0x82210450u, InputGetCapabilities)
GUEST_RETURNING_STANDIN(0x82210458u, InputGetState)
GUEST_RETURNING_STANDIN(0x82210468u, InputSetState)
GUEST_RETURNING_STANDIN(0x8245D500u, InputGetRawState)
GUEST_RETURNING_STANDIN(0x8245D348u, InputGetCapabilitiesEx)
GUEST_RETURNING_STANDIN(0x8240DA60u, NetXNetStartup)
GUEST_RETURNING_STANDIN(0x8240DC38u, NetWsaStartup)
GUEST_RETURNING_STANDIN(0x82210B78u, UiShowMessageBoxEx)
GUEST_RETURNING_STANDIN(0x8220F1D0u, UiShowSignin)
GUEST_RETURNING_STANDIN(0x8220EC88u, UserGetSigninInfo)
GUEST_RETURNING_STANDIN(0x82461C58u, VoiceCheckHeadset)
GUEST_RETURNING_STANDIN(0x82459FD0u, SessionCreate)
GUEST_RETURNING_STANDIN(0x82210CB0u, SysPlatformInfo)
GUEST_RETURNING_STANDIN(0x824F0110u, CryptoSha)
GUEST_RETURNING_STANDIN(0x824140B8u, XmaDecoderContextRoutine)
GUEST_RETURNING_STANDIN(0x824DC8A8u, CrtStreamRoutineA)
GUEST_RETURNING_STANDIN(0x824EB2B8u, CrtStreamRoutineB)

}  // namespace guest
