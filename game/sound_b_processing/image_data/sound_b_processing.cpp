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

void LaySoundBProcessingData(uint8_t* base) {
  rex::StoreF32(base, game::bp::kZeroF, 0.0f);
  rex::StoreF32(base, game::bp::kOneF, 1.0f);
  rex::StoreF32(base, game::bp::kMinusOneF, -1.0f);

  // The randomised parameter's class: slot 16 draws, slot 17 updates; the other operations once each,
  // in the order a unit's named control lists them (destroy, bank index, first test, source flag,
  // second test, then after the draw and update: mark, set integer, flag query, set value, set value
  // pair, set definition, name), then the readers nothing else names.
  const std::pair<uint32_t, uint32_t> slots[] = {
      {game::sound_b_processing::random_param::kSlotDelete, game::bp::kSndBRandomParamDelete},
      {1, game::bp::kSndBSetField40},
      {2, game::bp::kSndBField40},
      {3, game::bp::kSndBSetField16},
      {4, game::bp::kSndBField48},
      {game::sound_b_processing::random_param::kSlotRoll, game::bp::kSndBRandomParamRoll},
      {game::sound_b_processing::random_param::kSlotUpdate, game::bp::kSndBRandomParamUpdate},
      {game::sound_b_processing::random_param::kSlotMark, game::bp::kSndBSetField48},
      {19, game::bp::kSndBSetField44},
      {20, game::bp::kSndBField44},
      {21, game::bp::kSndBSetFloat32},
      {22, game::bp::kSndBSetFloat24Pair},
      {23, game::bp::kSndBSetField20},
      {24, game::bp::kSndBField20},
      {25, game::bp::kSndBFloat32},
      {26, game::bp::kSndBFloat24},
      {27, game::bp::kSndBFieldFloat28},
      {28, game::bp::kSndBCallSlot18On},
  };
  for (const auto& [slot, fn] : slots) rex::Store32(base, game::bp::kSndBRandomParamClass + 4 * slot, fn);

  // The voices' classes. The voice and its base record share the buffer accessors in slots 1 to 4;
  // the manager's handle nodes and the pool's record table are 8-byte aligned; the pool's slot 2
  // destroys a voice with its records, slots 7 and 8 give its buffer sizes.
  auto lay = [base](uint32_t table, std::initializer_list<std::pair<uint32_t, uint32_t>> slots) {
    for (const auto& [slot, fn] : slots) rex::Store32(base, table + 4 * slot, fn);
  };
  const std::pair<uint32_t, uint32_t> accessors[] = {{1, game::bp::kSndBVoiceBuffer0}, {2, game::bp::kSndBVoiceBuffer0Size},
                                                     {3, game::bp::kSndBVoiceBuffer1}, {4, game::bp::kSndBVoiceBuffer1Size}};
  for (const uint32_t table : {game::bp::kSndBVoiceClass, game::bp::kSndBVoiceBaseClass}) {
    for (const auto& [slot, fn] : accessors) rex::Store32(base, table + 4 * slot, fn);
  }
  lay(game::bp::kSndBVoiceClass, {{game::sound_b_processing::voice_base::kSlotDelete, game::bp::kSndBVoiceDelete},
                              {game::sound_b_processing::voice_base::kSlotInit, game::bp::kSndBVoiceInit},
                              {game::sound_b_processing::voice_base::kSlotReleaseRecords, game::bp::kSndBVoiceReleaseRecords},
                              {game::sound_b_processing::voice_base::kSlotAlignment, game::bp::kSndBVoiceBaseAlignment}});
  lay(game::bp::kSndBVoiceBaseClass, {{game::sound_b_processing::voice_base::kSlotDelete, game::bp::kSndBVoiceBaseDelete},
                                  {game::sound_b_processing::voice_base::kSlotReleaseRecords, game::bp::kSndBVoiceReleaseRecords},
                                  {game::sound_b_processing::voice_base::kSlotAlignment, game::bp::kSndBVoiceBaseAlignment}});
  lay(game::bp::kSndBObj12Class, {{0, game::bp::kSndBObj12Delete}});
  lay(game::bp::kSndBVoiceManagerClass, {{game::sound_b_processing::voice_manager::kSlotDelete, game::bp::kSndBVoiceManagerDelete},
                                     {game::sound_b_processing::voice_manager::kSlotBuild, game::bp::kSndBTableBuild},
                                     {game::sound_b_processing::voice_manager::kSlotCleanUp, game::bp::kSndBVoiceManagerReleasePools},
                                     {game::sound_b_processing::voice_manager::kSlotFactory, game::bp::kSndBVoicePoolFactory},
                                     {game::sound_b_processing::voice_manager::kSlotHandleAlignment, game::bp::kSndBAlignment8}});
  lay(game::bp::kSndBVoicePoolClass, {{game::sound_b_processing::voice_pool::kSlotDelete, game::bp::kSndBVoicePoolDelete},
                                  {game::sound_b_processing::voice_pool::kSlotMakeVoice, game::bp::kSndBVoicePoolMakeVoice},
                                  {game::sound_b_processing::voice_pool::kSlotDestroyVoice, game::bp::kSndBVoicePoolDestroyVoice},
                                  {game::sound_b_processing::voice_pool::kSlotFinish, game::bp::kSndBObjLockCreate},
                                  {game::sound_b_processing::voice_pool::kSlotUnfinish, game::bp::kSndBObjLockDestroy},
                                  {game::sound_b_processing::voice_pool::kSlotRecordAlignment, game::bp::kSndBAlignment8},
                                  {game::sound_b_processing::voice_pool::kSlotWorkSize, game::bp::kSndBVoiceWorkSize},
                                  {game::sound_b_processing::voice_pool::kSlotBuffer0Size, game::bp::kSndBVoicePoolBuffer0Size},
                                  {game::sound_b_processing::voice_pool::kSlotBuffer1Size, game::bp::kSndBVoicePoolBuffer1Size}});
  // The file adapter: its five operations in slots 0 to 4, the deleting destructor in slot 5.
  lay(game::bp::kSndBFileAdapterClass, {{game::sound_b_processing::file_adapter::kSlotGetSize, game::bp::kSndBFileAdapterGetSize},
                                    {game::sound_b_processing::file_adapter::kSlotRead, game::bp::kSndBFileAdapterRead},
                                    {game::sound_b_processing::file_adapter::kSlotStop, game::bp::kSndBFileAdapterStop},
                                    {game::sound_b_processing::file_adapter::kSlotStatus, game::bp::kSndBFileAdapterStatus},
                                    {game::sound_b_processing::file_adapter::kSlotRelease, game::bp::kSndBFileAdapterRelease},
                                    {game::sound_b_processing::file_adapter::kSlotDelete, game::bp::kSndBFileAdapterDelete}});
  lay(game::bp::kSndBFileIfaceClass, {{game::sound_b_processing::file_adapter::kSlotDelete, game::bp::kSndBFileAdapterDeleteIface}});
  // Region streams: 0 release, 1 set rate (nothing to set without a loader), 2 value, 3 pump, 4 the
  // deleting destructor.
  lay(game::bp::kSndBRegionStreamBaseClass, {{game::sound_b_processing::region_stream::kSlotRelease, game::bp::kSndBRegionStreamRelease},
                                         {game::sound_b_processing::region_stream::kSlotSetRate, game::bp::kSndBPlayerNoOp},
                                         {2, game::bp::kSndBRegionStreamValueZero},
                                         {game::sound_b_processing::region_stream::kSlotDelete, game::bp::kSndBRegionStreamDelete}});
  lay(game::bp::kSndBMemoryRegionStreamClass, {{game::sound_b_processing::region_stream::kSlotRelease, game::bp::kSndBRegionStreamRelease},
                                           {game::sound_b_processing::region_stream::kSlotSetRate, game::bp::kSndBPlayerNoOp},
                                           {2, game::bp::kSndBRegionStreamValueZero},
                                           {game::sound_b_processing::region_stream::kSlotPump, game::bp::kSndBRegionStreamUpdate},
                                           {game::sound_b_processing::region_stream::kSlotDelete, game::bp::kSndBMemoryRegionStreamDelete}});
  lay(game::bp::kSndBFileRegionStreamClass, {{game::sound_b_processing::region_stream::kSlotRelease, game::bp::kSndBFileRegionStreamDestroy},
                                         {game::sound_b_processing::region_stream::kSlotSetRate, game::bp::kSndBFileRegionStreamSetFloat},
                                         {2, game::bp::kSndBFileRegionStreamMeasure},
                                         {game::sound_b_processing::region_stream::kSlotPump, game::bp::kSndBFileRegionStreamUpdate},
                                         {game::sound_b_processing::region_stream::kSlotDelete, game::bp::kSndBFileRegionStreamDelete}});
  // Players: 0 destroy, 1 the deleting destructor, 2 teardown, 3 make the source.
  lay(game::bp::kSndBPlayerBaseClass, {{0, game::bp::kSndBPlayerDestroy},
                                   {1, game::bp::kSndBPlayerDelete},
                                   {game::sound_b_processing::player::kSlotTeardown, game::bp::kSndBPlayerTeardown}});
  lay(game::bp::kSndBMemoryPlayerClass, {{0, game::bp::kSndBPlayerDestroy},
                                     {1, game::bp::kSndBMemoryPlayerDelete},
                                     {game::sound_b_processing::player::kSlotTeardown, game::bp::kSndBPlayerTeardown},
                                     {game::sound_b_processing::player::kSlotMakeSource, game::bp::kSndBMemoryPlayerMakeSource}});
  lay(game::bp::kSndBFilePlayerClass, {{0, game::bp::kSndBPlayerDestroy},
                                   {1, game::bp::kSndBFilePlayerDelete},
                                   {game::sound_b_processing::player::kSlotTeardown, game::bp::kSndBPlayerTeardown},
                                   {game::sound_b_processing::player::kSlotMakeSource, game::bp::kSndBFilePlayerMakeSource}});
  lay(game::bp::kSndBProcessDriverClass, {{game::sound_b_processing::process_driver::kSlotDelete, game::bp::kSndBProcessDriverDelete}});

  // Render graph: the mix bus and its port (0 process, 1 the deleting destructor), the clock set
  // (0 release, 1 the deleting destructor) and its clocks (0 the deleting destructor), the insert
  // point (1 the deleting destructor) and its pass nodes (0 process, 1 the deleting destructor).
  lay(game::bp::kSndBMixBusClass, {{0, game::bp::kSndBMixBusProcess}, {1, game::bp::kSndBMixBusDelete}});
  lay(game::bp::kSndBBusPortClass, {{0, game::bp::kSndBBusPortProcess}, {1, game::bp::kSndBBusPortDelete}});
  lay(game::bp::kSndBClockSetClass, {{0, game::bp::kSndBClockSetRelease}, {1, game::bp::kSndBClockSetDelete}});
  lay(game::bp::kSndBClockClass, {{0, game::bp::kSndBClockDelete}});
  lay(game::bp::kSndBInsertPointClass, {{1, game::bp::kSndBInsertPointDelete}});
  lay(game::bp::kSndBPassNodeClass, {{0, game::bp::kSndBPassNodeProcess}, {1, game::bp::kSndBPassNodeDelete}});

  // Instances: the timed event and the manager clock (0 release through slot 1, 1 the deleting
  // destructor); the instance (0 retire: undo through slot 5, then slot 3 with flags 1).
  lay(game::bp::kSndBTimedEventClass, {{0, game::bp::kSndBReleaseViaSlot1}, {1, game::bp::kSndBTimedEventDelete}});
  lay(game::bp::kSndBManagerClockClass, {{0, game::bp::kSndBReleaseViaSlot1}, {1, game::bp::kSndBManagerClockDelete}});
  // The curve control: 0 destroy (release, then delete), 1 apply, 2 query, 3 the deleting
  // destructor, 4 load, 5 release.
  lay(game::bp::kSndBCurveControlClass, {{0, game::bp::kSndBCurveControlDestroy},
                                     {1, game::bp::kSndBCurveApply},
                                     {2, game::bp::kSndBCurveQuery},
                                     {3, game::bp::kSndBCurveControlDelete},
                                     {4, game::bp::kSndBCurveControlLoad},
                                     {5, game::bp::kSndBCurveControlRelease}});
  // Binding sets and bindings (the set's slots 0, 1 and 3 to 8 and the binding's start and release
  // chosen once; the binding's release has nothing of its own to let go).
  lay(game::bp::kSndBBindingSetClass, {{0, game::bp::kSndBBindingSetDestroy},
                                   {1, game::bp::kSndBBindingSetAddAt},
                                   {2, game::bp::kSndBBindingSetRemoveAt},
                                   {3, game::bp::kSndBBindingSetNameAt},
                                   {4, game::bp::kSndBBindingSetApply},
                                   {5, game::bp::kSndBBindingSetHasName},
                                   {6, game::bp::kSndBBindingSetEvaluate},
                                   {7, game::bp::kSndBBindingSetCountName},
                                   {8, game::bp::kSndBBindingSetFindName},
                                   {9, game::bp::kSndBBindingSetDelete},
                                   {10, game::bp::kSndBBindingSetStart},
                                   {11, game::bp::kSndBBindingSetClear}});
  lay(game::bp::kSndBBindingClass, {{0, game::bp::kSndBBindingDestroy},
                                {1, game::bp::kSndBBindingApply},
                                {2, game::bp::kSndBBindingQuery},
                                {3, game::bp::kSndBBindingName},
                                {4, game::bp::kSndBBindingValue},
                                {5, game::bp::kSndBBindingDelete},
                                {6, game::bp::kSndBReturnOne},
                                {7, game::bp::kSndBReturnOne}});
  // Cues: 1 the deleting destructor; the others are the source a unit plays, in the order it calls
  // them: destroy, description (its sound), hold, shared test (the dropped reference count) and
  // owner (its sound data object). The base class: 1 its deleting destructor.
  lay(game::bp::kSndBCueClass, {{game::sound_b_processing::cue::kSlotDestroy, game::bp::kSndBCueDestroy},
                            {game::sound_b_processing::cue::kSlotDelete, game::bp::kSndBCueDelete},
                            {game::sound_b_processing::cue::kSlotDescription, game::bp::kSndBField48},
                            {game::sound_b_processing::cue::kSlotAddRef, game::bp::kSndBCueAddRef},
                            {game::sound_b_processing::cue::kSlotDropRef, game::bp::kSndBCueDropRef},
                            {game::sound_b_processing::cue::kSlotOwner, game::bp::kSndBField44}});
  lay(game::bp::kSndBCueBaseClass, {{1, game::bp::kSndBCueBaseDelete}});
  lay(game::bp::kSndBInstanceClass, {{0, game::bp::kSndBCurveControlDestroy},
                                 {1, game::bp::kSndBInstanceConfigure},
                                 {2, game::bp::kSndBInstanceUpdatePending},
                                 {3, game::bp::kSndBInstanceDelete},
                                 {4, game::bp::kSndBInstanceInit},
                                 {5, game::bp::kSndBInstanceUndoInit},
                                 {6, game::bp::kSndBInstanceCreatePlayer},
                                 {7, game::bp::kSndBInstanceReleasePlayer}});

  rex::Store32(base, guest::kObjectInitialisersFirst + 4 * (game::bp::kSpeakerLayoutsInitialiserSlot - 1),
               game::bp::kSndBSpeakerLayoutsInit);
  rex::StoreString(base, game::bp::kMsgTreeLinkMissing, "SndBTree: the link to remove is not on the list");
  rex::StoreString(base, game::bp::kMsgVoiceIndexRange, "SndBVoice: a parameter index is outside 0..7; the value is not set");
  rex::StoreString(base, game::bp::kMsgDriverNullPlayer, "SndBProcessDriver: a null player is not registered");
  rex::StoreString(base, game::bp::kMsgFileStreamPathTooLong, "SndBRegionStream: the path is 256 characters or longer");
  rex::StoreString(base, game::bp::kMsgPlayerTeardownForced,
                   "SndBPlayer: the voice did not come to rest; it is stopped without waiting");
  rex::StoreString(base, game::bp::kMsgMixBusAttachedAlready, "SndBMixBus: the bus is attached already; detach it first");
  rex::StoreString(base, game::bp::kMsgPlayerPoolRange, "SndBPlayer: the requested voice pool does not exist; one is chosen");
  rex::StoreString(base, game::bp::kMsgInstanceForcedRetire,
                   "SndBInstanceSet: the instance did not end while waiting; it is retired without its player's end");
}

}  // namespace

REX_IMAGE_DATA("sound_b_processing", LaySoundBProcessingData)
