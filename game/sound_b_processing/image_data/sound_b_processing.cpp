// Image data of audio library B's processing, first part: the library's constant cells 0.0, 1.0 and
// -1.0, the randomised parameter's class table, the class tables of the voices, pools, manager,
// processing driver, file adapter, players and region streams, the render graph's clocks and insert point, the timed event, manager clock, instance, curve control, binding set, binding and cue, the object initialiser slot of the speaker layouts'
// start-up step and the texts of ours. The other read-only cells are the game's own data and stay 0.
#include <initializer_list>
#include <utility>

#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_processing/layouts.h"
#include "guest/startup.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

namespace addr = game::sound_b_processing::addr;
namespace rp = game::sound_b_processing::random_param;
namespace vb = game::sound_b_processing::voice_base;
namespace vm = game::sound_b_processing::voice_manager;
namespace vp = game::sound_b_processing::voice_pool;
namespace fad = game::sound_b_processing::file_adapter;
namespace rst = game::sound_b_processing::region_stream;
namespace pla = game::sound_b_processing::player;
namespace cu = game::sound_b_processing::cue;

void LaySoundBProcessingData(uint8_t* base) {
  rex::StoreF32(base, addr::kZeroF, 0.0f);
  rex::StoreF32(base, addr::kOneF, 1.0f);
  rex::StoreF32(base, addr::kMinusOneF, -1.0f);

  // The randomised parameter's class: slot 16 draws, slot 17 updates; the other operations once each,
  // in the order a unit's named control lists them (destroy, bank index, first test, source flag,
  // second test, then after the draw and update: mark, set integer, flag query, set value, set value
  // pair, set definition, name), then the readers nothing else names.
  const std::pair<uint32_t, uint32_t> slots[] = {
      {rp::kSlotDelete, addr::kSndBRandomParamDelete},
      {1, addr::kSndBSetField40},
      {2, addr::kSndBField40},
      {3, addr::kSndBSetField16},
      {4, addr::kSndBField48},
      {rp::kSlotRoll, addr::kSndBRandomParamRoll},
      {rp::kSlotUpdate, addr::kSndBRandomParamUpdate},
      {rp::kSlotMark, addr::kSndBSetField48},
      {19, addr::kSndBSetField44},
      {20, addr::kSndBField44},
      {21, addr::kSndBSetFloat32},
      {22, addr::kSndBSetFloat24Pair},
      {23, addr::kSndBSetField20},
      {24, addr::kSndBField20},
      {25, addr::kSndBFloat32},
      {26, addr::kSndBFloat24},
      {27, addr::kSndBFieldFloat28},
      {28, addr::kSndBCallSlot18On},
  };
  for (const auto& [slot, fn] : slots) rex::Store32(base, addr::kSndBRandomParamClass + 4 * slot, fn);

  // The voices' classes. The voice and its base record share the buffer accessors in slots 1 to 4;
  // the manager's handle nodes and the pool's record table are 8-byte aligned; the pool's slot 2
  // destroys a voice with its records, slots 7 and 8 give its buffer sizes.
  auto lay = [base](uint32_t table, std::initializer_list<std::pair<uint32_t, uint32_t>> slots) {
    for (const auto& [slot, fn] : slots) rex::Store32(base, table + 4 * slot, fn);
  };
  const std::pair<uint32_t, uint32_t> accessors[] = {{1, addr::kSndBVoiceBuffer0}, {2, addr::kSndBVoiceBuffer0Size},
                                                     {3, addr::kSndBVoiceBuffer1}, {4, addr::kSndBVoiceBuffer1Size}};
  for (const uint32_t table : {addr::kSndBVoiceClass, addr::kSndBVoiceBaseClass}) {
    for (const auto& [slot, fn] : accessors) rex::Store32(base, table + 4 * slot, fn);
  }
  lay(addr::kSndBVoiceClass, {{vb::kSlotDelete, addr::kSndBVoiceDelete},
                              {vb::kSlotInit, addr::kSndBVoiceInit},
                              {vb::kSlotReleaseRecords, addr::kSndBVoiceReleaseRecords},
                              {vb::kSlotAlignment, addr::kSndBVoiceBaseAlignment}});
  lay(addr::kSndBVoiceBaseClass, {{vb::kSlotDelete, addr::kSndBVoiceBaseDelete},
                                  {vb::kSlotReleaseRecords, addr::kSndBVoiceReleaseRecords},
                                  {vb::kSlotAlignment, addr::kSndBVoiceBaseAlignment}});
  lay(addr::kSndBObj12Class, {{0, addr::kSndBObj12Delete}});
  lay(addr::kSndBVoiceManagerClass, {{vm::kSlotDelete, addr::kSndBVoiceManagerDelete},
                                     {vm::kSlotBuild, addr::kSndBTableBuild},
                                     {vm::kSlotCleanUp, addr::kSndBVoiceManagerReleasePools},
                                     {vm::kSlotFactory, addr::kSndBVoicePoolFactory},
                                     {vm::kSlotHandleAlignment, addr::kSndBAlignment8}});
  lay(addr::kSndBVoicePoolClass, {{vp::kSlotDelete, addr::kSndBVoicePoolDelete},
                                  {vp::kSlotMakeVoice, addr::kSndBVoicePoolMakeVoice},
                                  {vp::kSlotDestroyVoice, addr::kSndBVoicePoolDestroyVoice},
                                  {vp::kSlotFinish, addr::kSndBObjLockCreate},
                                  {vp::kSlotUnfinish, addr::kSndBObjLockDestroy},
                                  {vp::kSlotRecordAlignment, addr::kSndBAlignment8},
                                  {vp::kSlotWorkSize, addr::kSndBVoiceWorkSize},
                                  {vp::kSlotBuffer0Size, addr::kSndBVoicePoolBuffer0Size},
                                  {vp::kSlotBuffer1Size, addr::kSndBVoicePoolBuffer1Size}});
  // The file adapter: its five operations in slots 0 to 4, the deleting destructor in slot 5.
  lay(addr::kSndBFileAdapterClass, {{fad::kSlotGetSize, addr::kSndBFileAdapterGetSize},
                                    {fad::kSlotRead, addr::kSndBFileAdapterRead},
                                    {fad::kSlotStop, addr::kSndBFileAdapterStop},
                                    {fad::kSlotStatus, addr::kSndBFileAdapterStatus},
                                    {fad::kSlotRelease, addr::kSndBFileAdapterRelease},
                                    {fad::kSlotDelete, addr::kSndBFileAdapterDelete}});
  lay(addr::kSndBFileIfaceClass, {{fad::kSlotDelete, addr::kSndBFileAdapterDeleteIface}});
  // Region streams: 0 release, 1 set rate (nothing to set without a loader), 2 value, 3 pump, 4 the
  // deleting destructor.
  lay(addr::kSndBRegionStreamBaseClass, {{rst::kSlotRelease, addr::kSndBRegionStreamRelease},
                                         {rst::kSlotSetRate, addr::kSndBPlayerNoOp},
                                         {2, addr::kSndBRegionStreamValueZero},
                                         {rst::kSlotDelete, addr::kSndBRegionStreamDelete}});
  lay(addr::kSndBMemoryRegionStreamClass, {{rst::kSlotRelease, addr::kSndBRegionStreamRelease},
                                           {rst::kSlotSetRate, addr::kSndBPlayerNoOp},
                                           {2, addr::kSndBRegionStreamValueZero},
                                           {rst::kSlotPump, addr::kSndBRegionStreamUpdate},
                                           {rst::kSlotDelete, addr::kSndBMemoryRegionStreamDelete}});
  lay(addr::kSndBFileRegionStreamClass, {{rst::kSlotRelease, addr::kSndBFileRegionStreamDestroy},
                                         {rst::kSlotSetRate, addr::kSndBFileRegionStreamSetFloat},
                                         {2, addr::kSndBFileRegionStreamMeasure},
                                         {rst::kSlotPump, addr::kSndBFileRegionStreamUpdate},
                                         {rst::kSlotDelete, addr::kSndBFileRegionStreamDelete}});
  // Players: 0 destroy, 1 the deleting destructor, 2 teardown, 3 make the source.
  lay(addr::kSndBPlayerBaseClass, {{0, addr::kSndBPlayerDestroy},
                                   {1, addr::kSndBPlayerDelete},
                                   {pla::kSlotTeardown, addr::kSndBPlayerTeardown}});
  lay(addr::kSndBMemoryPlayerClass, {{0, addr::kSndBPlayerDestroy},
                                     {1, addr::kSndBMemoryPlayerDelete},
                                     {pla::kSlotTeardown, addr::kSndBPlayerTeardown},
                                     {pla::kSlotMakeSource, addr::kSndBMemoryPlayerMakeSource}});
  lay(addr::kSndBFilePlayerClass, {{0, addr::kSndBPlayerDestroy},
                                   {1, addr::kSndBFilePlayerDelete},
                                   {pla::kSlotTeardown, addr::kSndBPlayerTeardown},
                                   {pla::kSlotMakeSource, addr::kSndBFilePlayerMakeSource}});
  lay(addr::kSndBProcessDriverClass, {{game::sound_b_processing::process_driver::kSlotDelete, addr::kSndBProcessDriverDelete}});

  // Render graph: the mix bus and its port (0 process, 1 the deleting destructor), the clock set
  // (0 release, 1 the deleting destructor) and its clocks (0 the deleting destructor), the insert
  // point (1 the deleting destructor) and its pass nodes (0 process, 1 the deleting destructor).
  lay(addr::kSndBMixBusClass, {{0, addr::kSndBMixBusProcess}, {1, addr::kSndBMixBusDelete}});
  lay(addr::kSndBBusPortClass, {{0, addr::kSndBBusPortProcess}, {1, addr::kSndBBusPortDelete}});
  lay(addr::kSndBClockSetClass, {{0, addr::kSndBClockSetRelease}, {1, addr::kSndBClockSetDelete}});
  lay(addr::kSndBClockClass, {{0, addr::kSndBClockDelete}});
  lay(addr::kSndBInsertPointClass, {{1, addr::kSndBInsertPointDelete}});
  lay(addr::kSndBPassNodeClass, {{0, addr::kSndBPassNodeProcess}, {1, addr::kSndBPassNodeDelete}});

  // Instances: the timed event and the manager clock (0 release through slot 1, 1 the deleting
  // destructor); the instance (0 retire: undo through slot 5, then slot 3 with flags 1).
  lay(addr::kSndBTimedEventClass, {{0, addr::kSndBReleaseViaSlot1}, {1, addr::kSndBTimedEventDelete}});
  lay(addr::kSndBManagerClockClass, {{0, addr::kSndBReleaseViaSlot1}, {1, addr::kSndBManagerClockDelete}});
  // The curve control: 0 destroy (release, then delete), 1 apply, 2 query, 3 the deleting
  // destructor, 4 load, 5 release.
  lay(addr::kSndBCurveControlClass, {{0, addr::kSndBCurveControlDestroy},
                                     {1, addr::kSndBCurveApply},
                                     {2, addr::kSndBCurveQuery},
                                     {3, addr::kSndBCurveControlDelete},
                                     {4, addr::kSndBCurveControlLoad},
                                     {5, addr::kSndBCurveControlRelease}});
  // Binding sets and bindings (the set's slots 0, 1 and 3 to 8 and the binding's start and release
  // chosen once; the binding's release has nothing of its own to let go).
  lay(addr::kSndBBindingSetClass, {{0, addr::kSndBBindingSetDestroy},
                                   {1, addr::kSndBBindingSetAddAt},
                                   {2, addr::kSndBBindingSetRemoveAt},
                                   {3, addr::kSndBBindingSetNameAt},
                                   {4, addr::kSndBBindingSetApply},
                                   {5, addr::kSndBBindingSetHasName},
                                   {6, addr::kSndBBindingSetEvaluate},
                                   {7, addr::kSndBBindingSetCountName},
                                   {8, addr::kSndBBindingSetFindName},
                                   {9, addr::kSndBBindingSetDelete},
                                   {10, addr::kSndBBindingSetStart},
                                   {11, addr::kSndBBindingSetClear}});
  lay(addr::kSndBBindingClass, {{0, addr::kSndBBindingDestroy},
                                {1, addr::kSndBBindingApply},
                                {2, addr::kSndBBindingQuery},
                                {3, addr::kSndBBindingName},
                                {4, addr::kSndBBindingValue},
                                {5, addr::kSndBBindingDelete},
                                {6, addr::kSndBReturnOne},
                                {7, addr::kSndBReturnOne}});
  // Cues: 1 the deleting destructor; the others are the source a unit plays, in the order it calls
  // them: destroy, description (its sound), hold, shared test (the dropped reference count) and
  // owner (its sound data object). The base class: 1 its deleting destructor.
  lay(addr::kSndBCueClass, {{cu::kSlotDestroy, addr::kSndBCueDestroy},
                            {cu::kSlotDelete, addr::kSndBCueDelete},
                            {cu::kSlotDescription, addr::kSndBField48},
                            {cu::kSlotAddRef, addr::kSndBCueAddRef},
                            {cu::kSlotDropRef, addr::kSndBCueDropRef},
                            {cu::kSlotOwner, addr::kSndBField44}});
  lay(addr::kSndBCueBaseClass, {{1, addr::kSndBCueBaseDelete}});
  lay(addr::kSndBInstanceClass, {{0, addr::kSndBCurveControlDestroy},
                                 {1, addr::kSndBInstanceConfigure},
                                 {2, addr::kSndBInstanceUpdatePending},
                                 {3, addr::kSndBInstanceDelete},
                                 {4, addr::kSndBInstanceInit},
                                 {5, addr::kSndBInstanceUndoInit},
                                 {6, addr::kSndBInstanceCreatePlayer},
                                 {7, addr::kSndBInstanceReleasePlayer}});

  rex::Store32(base, guest::kObjectInitialisersFirst + 4 * (addr::kSpeakerLayoutsInitialiserSlot - 1),
               addr::kSndBSpeakerLayoutsInit);
  rex::StoreString(base, addr::kMsgTreeLinkMissing, "SndBTree: the link to remove is not on the list");
  rex::StoreString(base, addr::kMsgVoiceIndexRange, "SndBVoice: a parameter index is outside 0..7; the value is not set");
  rex::StoreString(base, addr::kMsgDriverNullPlayer, "SndBProcessDriver: a null player is not registered");
  rex::StoreString(base, addr::kMsgFileStreamPathTooLong, "SndBRegionStream: the path is 256 characters or longer");
  rex::StoreString(base, addr::kMsgPlayerTeardownForced,
                   "SndBPlayer: the voice did not come to rest; it is stopped without waiting");
  rex::StoreString(base, addr::kMsgMixBusAttachedAlready, "SndBMixBus: the bus is attached already; detach it first");
  rex::StoreString(base, addr::kMsgPlayerPoolRange, "SndBPlayer: the requested voice pool does not exist; one is chosen");
  rex::StoreString(base, addr::kMsgInstanceForcedRetire,
                   "SndBInstanceSet: the instance did not end while waiting; it is retired without its player's end");
}

}  // namespace

REX_IMAGE_DATA("sound_b_processing", LaySoundBProcessingData)
