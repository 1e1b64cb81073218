// The sound block's construction and destruction, the layer's start over library B's manager and
// units, the searches over entries and sound-data slots, and the build of a loaded sound-data file
// into a library B data object.
#include "game/resources/addresses.h"
#include "guest/allocation.h"
#include "guest/startup.h"
#include "layer_internal.h"
#include "rex/function_table.h"

namespace game::sound::layer {
namespace {

using rex::Load32;
using rex::Load8;
using rex::Store32;
using rex::Store8;
using rex::StoreF32;

// Both helpers wrap the address in a temporary host-side GuestString, so the string's state stays
// in the guest record.
void Construct(PPCContext& ctx, uint8_t* base, uint32_t s) { guest::GuestString(ctx, base, s).Construct(); }
void Release(PPCContext& ctx, uint8_t* base, uint32_t s) { guest::GuestString(ctx, base, s).Release(); }

// (entry): no unit, status 0, empty names, and a new handle cell that holds the entry.
void SoundEntryConstruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t e = uint32_t(ctx.r3);
  Store32(base, e + entry::kUnit, 0);
  Store32(base, e + entry::kStatus, 0);
  Construct(ctx, base, e + entry::kName);
  for (uint32_t k = 0; k < entry::kParamCount; ++k) Construct(ctx, base, e + entry::kParams + k * kStringField);
  // The handle is the address of this 4-byte cell, not of the entry, so a handle reaches its entry
  // by one extra load. The cell lives as long as the entry and is freed by SoundEntryDestruct.
  const uint32_t cell = guest::GuestNew(ctx, base, 4);
  Store32(base, cell, e);
  Store32(base, e + entry::kHandle, cell);
  ctx.r3 = e;
}

// Undoes SoundEntryConstruct: frees the handle cell and zeroes the word that named it, then
// releases the strings in reverse order. The unit word is not touched here.
void SoundEntryDestruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t e = uint32_t(ctx.r3);
  guest::GuestDelete(ctx, base, Load32(base, e + entry::kHandle));
  Store32(base, e + entry::kHandle, 0);
  // The test reads k before the decrement, so the body sees 7 down to 0 and the unsigned counter
  // ends the loop without indexing a slot.
  for (uint32_t k = entry::kParamCount; k-- > 0;) Release(ctx, base, e + entry::kParams + k * kStringField);
  Release(ctx, base, e + entry::kName);
}

// (block) -> block
void SoundBlockConstruct(PPCContext& ctx, uint8_t* base) {
  // Only strings, resource handles, entries and two slot fields are set here. The enable bytes,
  // manager, serial counter and category levels get their values in SoundLayerInit.
  const uint32_t blk = uint32_t(ctx.r3);
  for (uint32_t i = 0; i < data_slot::kCount; ++i) {
    // With 124-byte slots from offset 16, slot 1 starts at 140 and slot 15 ends at 2000, where the
    // entries begin.
    const uint32_t s = blk + block::kDataSlots + i * data_slot::kSize;
    Construct(ctx, base, s + data_slot::kName);
    Store32(base, s + data_slot::kDataObject, 0);
    Store8(base, s + data_slot::kReady, 0);
    rex::CallGuest(ctx, base, resources::addr::kResourceHandleInit, {s + data_slot::kHandle});
  }
  for (uint32_t i = 0; i < entry::kCount; ++i) {
    rex::CallGuest(ctx, base, addr::kSoundEntryConstruct, {blk + block::kEntries + i * entry::kSize});
  }
  // Just the name needs construction; SoundLayerInit passes each request slot to ClearRequest
  // before it enables the layer.
  for (uint32_t i = 0; i < request::kCount; ++i) {
    Construct(ctx, base, blk + block::kRequests + i * request::kSize + request::kName);
  }
  ctx.r3 = blk;
}

// Takes the block apart in the reverse of the construction order: requests, entries, then data
// slots, each from the last to the first. It works on strings, handle cells and resource handles,
// and makes no call for the entries' units or the slots' data objects.
void SoundBlockDestruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t blk = uint32_t(ctx.r3);
  for (uint32_t i = request::kCount; i-- > 0;) {
    Release(ctx, base, blk + block::kRequests + i * request::kSize + request::kName);
  }
  for (uint32_t i = entry::kCount; i-- > 0;) {
    rex::CallGuest(ctx, base, addr::kSoundEntryDestruct, {blk + block::kEntries + i * entry::kSize});
  }
  for (uint32_t i = data_slot::kCount; i-- > 0;) {
    const uint32_t s = blk + block::kDataSlots + i * data_slot::kSize;
    rex::CallGuest(ctx, base, resources::addr::kResourceRelease, {s + data_slot::kHandle});
    Release(ctx, base, s + data_slot::kName);
  }
}

// The exit routine is registered after the construction, so it runs on a block whose strings and
// handles exist.
void SoundBlockInitialiser(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kSoundBlockConstruct, {Block()});
  rex::CallGuest(ctx, base, guest::kRegisterAtExit, {addr::kSoundBlockExit});
}
void SoundBlockExit(PPCContext& ctx, uint8_t* base) { rex::CallGuest(ctx, base, addr::kSoundBlockDestruct, {Block()}); }

// (entry) -> 1 when library B made the entry's unit
void SoundEntryCreateUnit(PPCContext& ctx, uint8_t* base) {
  const uint32_t e = uint32_t(ctx.r3);
  // The manager comes from the block, so SoundLayerInit must have stored it before this call.
  const uint32_t unit = uint32_t(rex::CallGuest(ctx, base, bm::kSndBCreateUnit2, {Manager(base), addr::kSoundErrorWord}));
  Store32(base, e + entry::kUnit, unit);
  // Success is judged by the error word, not by the returned unit, which is already stored by now.
  // Other library B calls of the layer share that word, so it is read before the next one.
  if (Load32(base, addr::kSoundErrorWord) != 0) {
    ctx.r3 = 0;
    return;
  }
  for (uint32_t k = 0; k < entry::kParamCount; ++k) StringClear(ctx, base, e + entry::kParams + k * kStringField);
  ctx.r3 = 1;
}

// Needs a block that SoundBlockConstruct has already built. The enabled byte is cleared first and
// set last, so a failed manager leaves the layer off and code that checks it, such as
// SoundDataPoll, does nothing.
void SoundLayerInit(PPCContext& ctx, uint8_t* base) {
  const uint32_t blk = Block();
  Store8(base, blk + block::kEnabled, 0);
  Store32(base, blk + block::kAllocator, uint32_t(rex::CallGuest(ctx, base, addr::kSoundAllocatorGet)));
  Store32(base, blk + block::kMixer, uint32_t(rex::CallGuest(ctx, base, addr::kSoundMixerGet)));
  const uint32_t manager = uint32_t(rex::CallGuest(
      ctx, base, bm::kSndBCreateManager2,
      {Load32(base, blk + block::kAllocator), Load32(base, blk + block::kMixer), addr::kSoundManagerTag, 16,
       addr::kSoundErrorWord}));
  Store32(base, blk + block::kManager, manager);
  if (manager == 0) return;  // the layer stays off for the run
  for (uint32_t i = 0; i < entry::kCount; ++i) rex::CallGuest(ctx, base, addr::kSoundEntryCreateUnit, {Entry(i)});
  for (uint32_t i = 0; i < request::kCount; ++i) ClearRequest(ctx, base, Request(i));
  // Serials start at 1 because a request by name answers 0 when it made none.
  Store32(base, blk + block::kSerialCounter, 1);
  for (uint32_t c = 0; c < block::kCategories; ++c) {
    // Valid categories are 0 to 3. The levels lie at 8488 to 8503, so index 4, the no-category
    // value, would fall on the stream's enabled byte at 8504.
    StoreF32(base, blk + block::kCategoryLevels + 4 * c, 1.0f);
    Store8(base, blk + block::kCategoryEnabled + c, 1);
  }
  Store8(base, blk + block::kStreamEnabled, 1);
  Store8(base, blk + block::kEnabled, 1);
}

// (entry, name) -> index of the parameter slot holding the name, or -1
void SoundEntryFindName(PPCContext& ctx, uint8_t* base) {
  const uint32_t e = uint32_t(ctx.r3), name = uint32_t(ctx.r4);
  // Stays -1 for a null name; otherwise the loop ends at the lowest match, so a name in slots 2
  // and 5 gives 2.
  int32_t found = -1;
  if (name != 0) {
    const std::string text = NameText(base, name);
    for (uint32_t k = 0; k < entry::kParamCount && found < 0; ++k) {
      const uint32_t s = e + entry::kParams + k * kStringField;
      // Skipping empty slots keeps an empty search text from matching an unused one.
      if (!StringEmpty(base, s) && StringEquals(ctx, base, s, text)) found = int32_t(k);
    }
  }
  ctx.r3 = uint32_t(found);
}

// (category, name) -> the first named entry of that category and name, or 0
void SoundEntryFind(PPCContext& ctx, uint8_t* base) {
  const int32_t category = int32_t(uint32_t(ctx.r3));
  const uint32_t name = uint32_t(ctx.r4);
  uint32_t found = 0;
  if (name != 0) {
    const std::string text = NameText(base, name);
    for (uint32_t i = 0; i < entry::kCount && found == 0; ++i) {
      const uint32_t e = Entry(i);
      // The status is not read, so an entry found here may be inactive. An entry whose category is
      // 4 after a reset cannot match categories 0 to 3.
      if (!StringEmpty(base, e + entry::kName) && int32_t(Load32(base, e + entry::kCategory)) == category &&
          StringEquals(ctx, base, e + entry::kName, text)) {
        found = e;
      }
    }
  }
  ctx.r3 = found;
}

// (name) -> the named sound-data slot, or 0
void SoundDataFind(PPCContext& ctx, uint8_t* base) {
  const uint32_t name = uint32_t(ctx.r3);
  uint32_t found = 0;
  if (name != 0) {
    const std::string text = NameText(base, name);
    for (uint32_t i = 0; i < data_slot::kCount && found == 0; ++i) {
      const uint32_t s = DataSlot(i) + data_slot::kName;
      // As 0-terminated texts: the slot's text ends at its first zero byte.
      if (!StringEmpty(base, s) && NameText(base, guest::GuestString(ctx, base, s).data()) == text) found = DataSlot(i);
    }
  }
  ctx.r3 = found;
}

// An empty name is the sole mark of a free slot; the ready byte and data object are not consulted.
// The result is 0 when all 16 slots are named.
void SoundDataFindFree(PPCContext& ctx, uint8_t* base) {
  uint32_t found = 0;
  for (uint32_t i = 0; i < data_slot::kCount && found == 0; ++i) {
    if (StringEmpty(base, DataSlot(i) + data_slot::kName)) found = DataSlot(i);
  }
  ctx.r3 = found;
}

// (slot) -> 0 once built, 1 while its file still loads
void SoundDataBuild(PPCContext& ctx, uint8_t* base) {
  const uint32_t s = uint32_t(ctx.r3);
  const uint32_t handle = s + data_slot::kHandle;
  // Tested before the handle is used, since the pass that set this byte also released the file.
  // Repeated calls therefore build a slot once.
  if (Load8(base, s + data_slot::kReady) != 0) {
    ctx.r3 = 0;
    return;
  }
  if (rex::CallGuest(ctx, base, resources::addr::kResourceIsBusy, {handle}) != 0) {
    ctx.r3 = 1;
    return;
  }
  const uint32_t data = uint32_t(rex::CallGuest(ctx, base, resources::addr::kResourceGetData, {handle}));
  const uint32_t size = uint32_t(rex::CallGuest(ctx, base, resources::addr::kResourceGetSize, {handle}));
  // A file without data or size makes no object, yet the slot still becomes ready below, so
  // polling ends.
  if (data != 0 && size != 0) {
    const uint32_t object = uint32_t(rex::CallGuest(ctx, base, bm::kSndBCreateDataObject2,
                                                    {Load32(base, Block() + block::kAllocator), addr::kSoundErrorWord}));
    Store32(base, s + data_slot::kDataObject, object);
    if (object != 0) {
      const uint32_t name = guest::GuestString(ctx, base, s + data_slot::kName).data();
      rex::CallVirtual(ctx, base, object, audio_b_modules::data_object_op::kLoadFromMemory, {name, data, size, addr::kSoundErrorWord});
    }
  }
  // Must follow the load, which reads the data obtained through this handle.
  rex::CallGuest(ctx, base, resources::addr::kResourceReleaseEx, {handle, 1});
  // Read back from the slot because the earlier local is out of scope; 0 means there is nothing to
  // attach to the manager.
  const uint32_t object = Load32(base, s + data_slot::kDataObject);
  if (object != 0) rex::CallVirtual(ctx, base, Manager(base), audio_b_modules::manager_op::kAttachData, {object, addr::kSoundResultWord});
  // Ready means the build is finished, not that a data object exists.
  Store8(base, s + data_slot::kReady, 1);
  ctx.r3 = 0;
}

// (name) -> 1 while the named sound data still loads
void SoundDataPoll(PPCContext& ctx, uint8_t* base) {
  const uint32_t name = uint32_t(ctx.r3);
  // The answer 0 covers a disabled layer, a null name, an unknown name and a finished slot, so it
  // does not prove that the data exists.
  if (!Enabled(base) || name == 0) {
    ctx.r3 = 0;
    return;
  }
  const uint32_t s = uint32_t(rex::CallGuest(ctx, base, addr::kSoundDataFind, {name}));
  // Polling also does the work: the first poll after the file has loaded builds and attaches the
  // data object before it answers 0.
  ctx.r3 = s == 0 ? 0 : rex::CallGuest(ctx, base, addr::kSoundDataBuild, {s});
}

}  // namespace

// Binds each function to its guest address, which is how the CallGuest calls above reach them;
// arguments arrive in r3 and r4, and results return in r3.
REX_GUEST_FUNCTION(addr::kSoundEntryConstruct, SoundEntryConstruct)
REX_GUEST_FUNCTION(addr::kSoundEntryDestruct, SoundEntryDestruct)
REX_GUEST_FUNCTION(addr::kSoundBlockConstruct, SoundBlockConstruct)
REX_GUEST_FUNCTION(addr::kSoundBlockDestruct, SoundBlockDestruct)
REX_GUEST_FUNCTION(addr::kSoundBlockInitialiser, SoundBlockInitialiser)
REX_GUEST_FUNCTION(addr::kSoundBlockExit, SoundBlockExit)
REX_GUEST_FUNCTION(addr::kSoundEntryCreateUnit, SoundEntryCreateUnit)
REX_GUEST_FUNCTION(addr::kSoundLayerInit, SoundLayerInit)
REX_GUEST_FUNCTION(addr::kSoundEntryFindName, SoundEntryFindName)
REX_GUEST_FUNCTION(addr::kSoundEntryFind, SoundEntryFind)
REX_GUEST_FUNCTION(addr::kSoundDataFind, SoundDataFind)
REX_GUEST_FUNCTION(addr::kSoundDataFindFree, SoundDataFindFree)
REX_GUEST_FUNCTION(addr::kSoundDataBuild, SoundDataBuild)
REX_GUEST_FUNCTION(addr::kSoundDataPoll, SoundDataPoll)

}  // namespace game::sound::layer
