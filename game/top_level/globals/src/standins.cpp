// Constructors and destructors of other subsystems that global objects' rows call before their
// owners build them: the objects stay as the image has them.
#include "game/core/addresses.h"
#include "game/services/addresses.h"
#include "game/text_draw/addresses.h"
#include "guest/standin.h"

namespace game::top_level::globals {
namespace {

GUEST_NEIGHBOUR_STANDIN(core::addr::kStaticSetupC131, StaticSetupC131)
GUEST_NEIGHBOUR_STANDIN(text_draw::addr::kAssetSetIndexDestruct, AssetSetIndexDestruct)
GUEST_NEIGHBOUR_STANDIN(text_draw::addr::kAssetSetEntriesDestroy, AssetSetEntriesDestroy)
GUEST_NEIGHBOUR_STANDIN(services::addr::kGlobalTaskCDC4Construct, GlobalTaskCDC4Construct)

}  // namespace
}  // namespace game::top_level::globals
