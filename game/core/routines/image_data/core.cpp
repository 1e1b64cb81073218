// Read-only texts that the text and number routines hand to one another: the words the parsers
// recognise, the text printed for a null string, and the message of a bad fixed-string position.
#include "game/core/addresses.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

namespace addr = game::core::addr;

void LayCoreTexts(uint8_t* base) {
  rex::StoreString(base, addr::kTextInfWord, "inf");
  rex::StoreString(base, addr::kTextInfContinuation, "inity");
  rex::StoreString(base, addr::kTextNanWord, "nan");
  rex::StoreWString(base, addr::kWTextInfWord, u"inf");
  rex::StoreWString(base, addr::kWTextInfContinuation, u"inity");
  rex::StoreWString(base, addr::kWTextNanWord, u"nan");
  rex::StoreString(base, addr::kTextNull, "(null)");
  rex::StoreWString(base, addr::kWTextNull, u"(null)");
  rex::StoreString(base, addr::kTextFixedStringPosition, "invalid string position");
}

}  // namespace

REX_IMAGE_DATA("game_core_texts", LayCoreTexts)
