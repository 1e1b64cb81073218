// Read-only texts that the text and number routines hand to one another: the words the parsers
// recognise, the text printed for a null string, and the message of a bad fixed-string position.
#include "game/core/addresses.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

void LayCoreTexts(uint8_t* base) {
  rex::StoreString(base, game::cr::kTextInfWord, "inf");
  rex::StoreString(base, game::cr::kTextInfContinuation, "inity");
  rex::StoreString(base, game::cr::kTextNanWord, "nan");
  rex::StoreWString(base, game::cr::kWTextInfWord, u"inf");
  rex::StoreWString(base, game::cr::kWTextInfContinuation, u"inity");
  rex::StoreWString(base, game::cr::kWTextNanWord, u"nan");
  rex::StoreString(base, game::cr::kTextNull, "(null)");
  rex::StoreWString(base, game::cr::kWTextNull, u"(null)");
  rex::StoreString(base, game::cr::kTextFixedStringPosition, "invalid string position");
}

}  // namespace

REX_IMAGE_DATA("game_core_texts", LayCoreTexts)
