// Image data of online play's room protocol: the texts a refused join, a lost host and a failed
// send leave in the lobby's error text (the wording is ours).

#include "game/online/addresses.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

void LayOnlineProtocolImageData(uint8_t* base) {
  rex::StoreWString(base, game::on::kRefusedFullText, u"The room is full.");
  rex::StoreWString(base, game::on::kRefusedNotHostingText, u"That console is not hosting a room.");
  rex::StoreWString(base, game::on::kRefusedNotAcceptableText, u"The room cannot take this request now.");
  rex::StoreWString(base, game::on::kRefusedLinkText, u"The room needs a faster connection.");
  rex::StoreWString(base, game::on::kRefusedDefaultText, u"Joining the room failed.");
  rex::StoreWString(base, game::on::kHostLostText, u"The connection to the host was lost.");
  rex::StoreWString(base, game::on::kResultCodeFormat, u" (%X)");
  rex::StoreWString(base, game::on::kSendFailedFormat, u"Sending to the host failed (%X)");
}

}  // namespace

REX_IMAGE_DATA("online_protocol", LayOnlineProtocolImageData)
