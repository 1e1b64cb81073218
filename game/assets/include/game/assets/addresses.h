#pragma once
// Guest addresses of the asset catalogue, identifier objects and core classes (subsystem 5) that
// other subsystems and the host's hooks call.

#include <cstdint>

namespace game::assets::addr {

// (message text, ...): the game's diagnostic message sink and its shared empty routine; many
// routines call it, and table slots that have nothing to do name it.
constexpr uint32_t kEmptyDebugMessage = 0x82126280;

// ---- asset catalogue: data of the image ----
constexpr uint32_t kAssetPackageVtable = 0x82000858;  // 8 slots
constexpr uint32_t kAssetMemberName = 0x820008BC;     // text: the member every package archive holds
constexpr uint32_t kAssetPackagePrefix = 0x820008C4;  // text put in front of a package's file name
constexpr uint32_t kAssetTableName = 0x820008D0;      // text: the catalogue table file's name
constexpr uint32_t kAssetPackageVector = 0x82557D80;  // GuestVector of AssetPackage
constexpr uint32_t kAssetCatalog = 0x82557D90;

// ---- asset catalogue: packages (virtual slots 0-7 in this order) ----
constexpr uint32_t kAssetPackageDestruct = 0x82120228;  // (package, flags)
constexpr uint32_t kAssetPackageInit = 0x821200C0;      // (package, descriptor)
constexpr uint32_t kAssetPackageUnload = 0x821200D8;    // (package)
constexpr uint32_t kAssetPackageRequest = 0x82121690;   // (package)
constexpr uint32_t kAssetPackagePoll = 0x821204C0;      // (package) -> 1 still loading, 0 done
constexpr uint32_t kAssetPackageRelease = 0x82120138;   // (package)
constexpr uint32_t kAssetPackageIsLoaded = 0x821201B8;  // (package) -> loaded flag
constexpr uint32_t kAssetPackageGetItem = 0x821201C0;   // (package, ordinal) -> item record or 0

// ---- asset catalogue: look-ups and lifetime ----
constexpr uint32_t kAssetCatalogFindIndex = 0x82120F68;   // (group key) -> package index or -1
constexpr uint32_t kAssetCatalogFindPacked = 0x82120FE0;  // (packed key) -> item reference or -1
constexpr uint32_t kAssetCatalogRequest = 0x82121070;     // (group key)
constexpr uint32_t kAssetCatalogPoll = 0x821210B8;        // (group key) -> 1 still loading, else 0
constexpr uint32_t kAssetCatalogRelease = 0x82121118;     // (group key)
constexpr uint32_t kAssetCatalogGetItem = 0x82121160;     // (packed key) -> item record or 0
constexpr uint32_t kAssetItemFloat = 0x821211C8;          // (packed key, element key, entry key) -> f1
constexpr uint32_t kAssetCatalogReadTable = 0x82122F68;   // (catalogue)
constexpr uint32_t kAssetCatalogDestruct = 0x82123768;    // (catalogue)
constexpr uint32_t kAssetCatalogLoad = 0x821237F0;
constexpr uint32_t kAssetCatalogUnload = 0x82123918;
constexpr uint32_t kAssetItemRelocate = 0x821278C8;  // (item record, data base)

// ---- asset catalogue: routines no image address fixes (the subsystem's window) ----
constexpr uint32_t kWindow = 0x8F050000;
// (catalogue, table data, size, file name) -> 1 built; 0 refused with one error, tables untouched
constexpr uint32_t kAssetCatalogBuildTables = kWindow + 0x0;
// (package data, size, file name) -> 1 relocated; 0 refused with one error, data untouched
constexpr uint32_t kAssetPackageRelocate = kWindow + 0x4;

// ---- identifier objects: data of the image ----
constexpr uint32_t kFloatZero = 0x820008B4;          // f32 0.0
constexpr uint32_t kFloatOne = 0x820008B8;           // f32 1.0
constexpr uint32_t kAngleThreshold = 0x820008E8;     // f32 E: smaller angles are not turned
constexpr uint32_t kDesc3DMatrix = 0x820008F0;       // Mat4 the 3D descriptor starts from
constexpr uint32_t kIdObjectBaseVtable = 0x82000994;
constexpr uint32_t kFloatMinusOne = 0x820009A4;      // f32 -1.0
constexpr uint32_t kStepFactor = 0x820009A8;         // f32: scales every playback step
constexpr uint32_t kIdObjectVtable = 0x820009CC;     // 38 slots
constexpr uint32_t kAngleFactor = 0x82000A64;        // f32 D: curve value to angle
constexpr uint32_t kBlendPreviousFloor = 0x82000A68; // f64 Z
constexpr uint32_t kDoubleOne = 0x82000A70;          // f64 O = 1.0
constexpr uint32_t kFrameOffset = 0x82000A78;        // f64 P: added to the frame position
constexpr uint32_t kCentreFactor = 0x82000A80;       // f32 C: pivot factor and curve rounding offset
constexpr uint32_t kColourFactor = 0x82000A84;       // f32: colour float to byte
constexpr uint32_t kIdObjectCollectorVtable = 0x82000A8C;  // 38 slots
constexpr uint32_t kIdObjectSystemVtable = 0x82000B3C;     // 6 slots
constexpr uint32_t kIdObjectSystemName = 0x82000B54;       // text, 16 bytes of room
constexpr uint32_t kHermiteA = 0x82000B64;           // f32 2.0
constexpr uint32_t kHermiteB = 0x82000B68;           // f32 3.0
constexpr uint32_t kDesc3DBytes = 0x82557E18;        // 16 bytes the 3D descriptor copies
constexpr uint32_t kIdCounter = 0x82557E28;          // u32: the last id handed out
constexpr uint32_t kPendingIds = 0x82557E2C;         // GuestVector of u32 ids
constexpr uint32_t kIdObjectSystem = 0x82557E40;     // RegistryObject
constexpr uint32_t kIdMap = 0x82557E8C;              // ordered map id -> object, 24-byte nodes

// ---- identifier objects: construction and the class tree ----
constexpr uint32_t kIdObjectBaseDestruct = 0x82123A58;  // (object, flags) -> object
constexpr uint32_t kIdObjectItemSpace = 0x82123AA0;     // (item or 0) -> space code
constexpr uint32_t kIdObjectDescInit3D = 0x82124D30;    // (descriptor) -> descriptor
constexpr uint32_t kIdObjectDestruct = 0x82125CD0;      // (object, flags) -> object
constexpr uint32_t kIdObjectDescInit = 0x82125E10;      // (descriptor) -> descriptor
constexpr uint32_t kIdObjectConstruct = 0x82125EE8;     // (storage, descriptor) -> object
constexpr uint32_t kIdObjectAssignParams = 0x821261F0;  // (object, key map)
constexpr uint32_t kReturnZeroPair = 0x82126288;        // (8-byte result) writes 0.0, 0.0
constexpr uint32_t kMatrixRecordClear = 0x82126438;     // (record)
constexpr uint32_t kItemRootList = 0x821277A8;          // (item) -> last element group or 0
constexpr uint32_t kItemFindElement = 0x821277D0;       // (item, key) -> element or 0
constexpr uint32_t kElementFindMarker = 0x82127868;     // (element, key) -> marker or 0
constexpr uint32_t kCurveEvaluate = 0x82127D88;         // (curve record, f1 time) -> f1

// ---- identifier objects: playback and accessors (virtual operations) ----
constexpr uint32_t kIdObjectEvaluateList = 0x82124680;
constexpr uint32_t kIdObjectIsPaused = 0x82124940;
constexpr uint32_t kIdObjectIsHidden = 0x82124950;
constexpr uint32_t kIdObjectIsFinished = 0x82124960;
constexpr uint32_t kIdObjectIsLooping = 0x82124970;
constexpr uint32_t kIdObjectSetPaused = 0x82124980;
constexpr uint32_t kIdObjectSetHidden = 0x821249A0;
constexpr uint32_t kIdObjectSetLooping = 0x821249C0;
constexpr uint32_t kIdObjectGetPosition = 0x821249E0;
constexpr uint32_t kIdObjectGetScale = 0x821249E8;
constexpr uint32_t kIdObjectGetRotation = 0x821249F0;
constexpr uint32_t kIdObjectGetColor = 0x821249F8;
constexpr uint32_t kIdObjectGetSpeed = 0x82124A00;
constexpr uint32_t kIdObjectGetTime = 0x82124A08;
constexpr uint32_t kIdObjectGetStart = 0x82124A10;
constexpr uint32_t kIdObjectGetEnd = 0x82124A18;
constexpr uint32_t kIdObjectSetColor = 0x82124A20;
constexpr uint32_t kIdObjectSetSpeed = 0x82124A48;
constexpr uint32_t kIdObjectSetTime = 0x82124A58;
constexpr uint32_t kIdObjectRestart = 0x82124A68;
constexpr uint32_t kIdObjectEvaluateNow = 0x82124AB0;
constexpr uint32_t kIdObjectUpdate = 0x82124B00;
constexpr uint32_t kIdObjectStepScale = 0x82124C58;
constexpr uint32_t kIdObjectEvaluateElement = 0x82124C68;
constexpr uint32_t kIdObjectSetPosition = 0x82124CD0;
constexpr uint32_t kIdObjectSetScale = 0x82124CF0;
constexpr uint32_t kIdObjectSetRotation = 0x82124D10;
constexpr uint32_t kIdObjectSetRangeByMarkers = 0x821253A0;

// ---- identifier objects: drawing, frame submission and layout points ----
constexpr uint32_t kIdObjectDrawList = 0x821246E8;
constexpr uint32_t kIdObjectDrawLeaf = 0x82124790;
constexpr uint32_t kIdObjectDrawElement = 0x82124E28;
constexpr uint32_t kIdObjectElementTransform = 0x82124FB8;
constexpr uint32_t kIdObjectGetLayoutPoint = 0x82125448;
constexpr uint32_t kIdObjectDraw = 0x821257F8;
constexpr uint32_t kIdObjectDrawFrame = 0x82125A90;
constexpr uint32_t kIdObjectCollectElement = 0x821268B8;
constexpr uint32_t kIdObjectApplyDesc = 0x82126B58;     // (descriptor, layout point map)

// ---- identifier objects: the id registry and its registry object ----
constexpr uint32_t kIdObjectCreate = 0x82126B08;        // (descriptor) -> id
constexpr uint32_t kIdObjectSystemOnStart = 0x82126BD8;
constexpr uint32_t kIdObjectSystemStart = 0x82126C00;
constexpr uint32_t kIdObjectSystemStop = 0x82126C28;    // -> what the end request answers
constexpr uint32_t kIdObjectStepAll = 0x821271C8;
constexpr uint32_t kIdObjectDrawAll = 0x82127238;
constexpr uint32_t kIdObjectSystemDraw = 0x821272A8;
constexpr uint32_t kIdObjectSystemEnd = 0x821273A8;
constexpr uint32_t kIdObjectFind = 0x82127408;          // (id) -> object or 0
constexpr uint32_t kIdObjectFlushDestroyed = 0x82127478;
constexpr uint32_t kIdObjectSystemStep = 0x82127530;
constexpr uint32_t kIdObjectRegister = 0x82127638;      // (object) -> id
constexpr uint32_t kIdObjectQueueDestroy = 0x821276C8;  // (id)
constexpr uint32_t kIdObjectUpdateAll = 0x821276F8;
constexpr uint32_t kIdObjectSystemAnimate = 0x82127780;

// ---- identifier objects: call wrappers by id, (id, arguments...) -> r3 ----
constexpr uint32_t kIdObjectVcall13 = 0x82123B10;
constexpr uint32_t kIdObjectVcall15 = 0x82123B78;
constexpr uint32_t kIdObjectVcall16 = 0x82123BE0;
constexpr uint32_t kIdObjectVcall17 = 0x82123C48;
constexpr uint32_t kIdObjectVcall18 = 0x82123CB0;
constexpr uint32_t kIdObjectVcall24 = 0x82123D28;
constexpr uint32_t kIdObjectVcall27 = 0x82123D90;
constexpr uint32_t kIdObjectVcall29 = 0x82123DF8;
constexpr uint32_t kIdObjectVcall32 = 0x82123E60;
constexpr uint32_t kIdObjectVcall34 = 0x82123EC8;
constexpr uint32_t kIdObjectVcall35 = 0x82123F20;

}  // namespace game::assets::addr

namespace game {
// The book's short name, the one alias of it (CONTRIBUTING.md lists them all).
namespace as = assets::addr;
}  // namespace game
