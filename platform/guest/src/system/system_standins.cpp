// The platform's system routines inside the image that the hooks wrap: input, voice,
// platform information, hashing, the XMA decoder and two stream routines of the C run time.
// (Network start-up and sign-in answer from the users' state: src/system/xam.cpp; the message box is
// src/system/system_ui.cpp; the audio driver is src/audio/audio_driver.cpp; sessions are src/net/online.cpp.)

#include "guest/imports.h"
#include "returning_standin.h"

namespace guest {

GUEST_RETURNING_STANDIN(kInputGetCapabilitiesEx, InputGetCapabilitiesEx)
GUEST_RETURNING_STANDIN(kVoiceCheckHeadset, VoiceCheckHeadset)
GUEST_RETURNING_STANDIN(kSysPlatformInfo, SysPlatformInfo)
GUEST_RETURNING_STANDIN(kCryptoSha, CryptoSha)
GUEST_RETURNING_STANDIN(kXmaDecoderContextRoutine, XmaDecoderContextRoutine)
GUEST_RETURNING_STANDIN(kCrtStreamRoutineA, CrtStreamRoutineA)
GUEST_RETURNING_STANDIN(kCrtStreamRoutineB, CrtStreamRoutineB)

}  // namespace guest
