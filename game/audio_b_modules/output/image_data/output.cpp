// Image data of audio library B's output path: the class tables of its nodes, effect graph,
// renderer and interface roots, its texts, and the values of ours: the output rate, the time scale K,
// the decay constant C, the reverb's default parameter set and the spread tables T and U. The
// channel-clear constant and the frequency-limit factor are the game's own data and stay 0 without
// the game's image.
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "game/audio_b_modules/addresses.h"
#include "game/sound_b_processing/addresses.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

namespace ma = game::audio_b_modules::addr;
namespace pa = game::sound_b_processing::addr;

void Lay(uint8_t* base, uint32_t table, std::initializer_list<std::pair<uint32_t, uint32_t>> slots) {
  for (const auto& [slot, fn] : slots) rex::Store32(base, table + 4 * slot, fn);
}

void LayFloats(uint8_t* base, uint32_t at, std::initializer_list<float> values) {
  for (float v : values) {
    rex::StoreF32(base, at, v);
    at += 4;
  }
}

void LayAudioBOutputData(uint8_t* base) {
  // Nodes: 0 render, 1 deleting destructor; the buffer node's 2 releases it.
  Lay(base, ma::kSndBBlockNodeClass, {{0, ma::kSndBBlockNodeRender}, {1, ma::kSndBBlockNodeDelete}});
  Lay(base, ma::kSndBBufferNodeClass,
      {{0, ma::kSndBBlockNodeRender}, {1, ma::kSndBBufferNodeDelete}, {2, ma::kSndBBufferNodeRelease}});
  Lay(base, ma::kSndBGainNodeClass, {{0, ma::kSndBGainNodeRender}, {1, ma::kSndBGainNodeDelete}});
  Lay(base, ma::kSndBMapNodeClass, {{0, ma::kSndBMapNodeRender}, {1, ma::kSndBMapNodeDelete}});
  Lay(base, ma::kSndBDelayNodeClass, {{0, ma::kSndBDelayNodeRender}, {1, ma::kSndBDelayNodeDelete}});
  Lay(base, ma::kSndBReverbNodeClass, {{0, ma::kSndBReverbRender}, {1, ma::kSndBReverbNodeDelete}});
  Lay(base, ma::kSndBNodeRootClass, {{1, ma::kSndBNodeDelete}});
  Lay(base, ma::kSndBRingClass, {{1, ma::kSndBRingDelete}});
  Lay(base, ma::kSndBCombClass, {{1, ma::kSndBCombDelete}});
  Lay(base, ma::kSndBEffectGraphClass, {{1, ma::kSndBEffectGraphDelete}});
  Lay(base, ma::kSndBFilterCoefsClass, {{1, ma::kSndBFilterDesignDelete}});
  // The renderer (the engine core): 0 destroy, 1-2 lock A, 3-4 lock B with the ports, 5 deleting
  // destructor, 6 opens the port table.
  Lay(base, ma::kSndBRendererClass,
      {{0, ma::kSndBRendererDestroy}, {1, ma::kSndBRendererLock}, {2, ma::kSndBRendererUnlock},
       {3, ma::kSndBRendererLockAll}, {4, ma::kSndBRendererUnlockAll}, {5, ma::kSndBRendererDelete},
       {6, ma::kSndBRendererOpenPortTable}});
  // The interface roots' deleting destructor in slot 2, as on the system object; the engine part's
  // table while it is being constructed holds its start-up operations in their final slots.
  Lay(base, ma::kSndBSystemBaseClass, {{2, ma::kSndBInterfaceDelete}});
  Lay(base, ma::kSndBSystemDestructedClass, {{2, ma::kSndBInterfaceDelete}});
  Lay(base, ma::kSndBEngineClass,
      {{20, ma::kSndBEngineStart}, {21, ma::kSndBEngineShutdown}, {22, pa::kSndBEngineCreateCore},
       {23, pa::kSndBSystemCallSlot0}, {24, pa::kSndBEngineCreateSources}, {25, pa::kSndBSystemCallSlot2}});

  // Values of ours: times in seconds (K = 1), a comb falls to C = -60 dB over the decay time.
  rex::StoreF32(base, ma::kSndBOutputRate, 48000.0f);
  rex::StoreF32(base, ma::kTimeScaleK, 1.0f);
  rex::StoreF32(base, ma::kDecayC, 0.001f);
  LayFloats(base, ma::kCombSpreadT, {-0.4f, -0.3f, -0.2f, -0.1f, 0.0f, 0.1f, 0.2f, 0.3f, 0.4f});
  LayFloats(base, ma::kCombSpreadU, {-0.2f, -0.15f, -0.1f, -0.05f, 0.0f, 0.05f, 0.1f, 0.15f, 0.2f});
  namespace d = ma::reverb_defaults;
  const uint32_t r = ma::kReverbDefaults;
  rex::StoreF32(base, r + 4 * d::kPreDelay, 0.02f);
  LayFloats(base, r + 4 * d::kFilterB, {9000.0f, 8500.0f, 8000.0f, 7500.0f, 7000.0f, 6500.0f, 6000.0f, 5500.0f, 5000.0f});
  LayFloats(base, r + 4 * d::kCombTimes,
            {0.0297f, 0.0323f, 0.0353f, 0.0371f, 0.0397f, 0.0411f, 0.0437f, 0.0461f, 0.0483f});
  LayFloats(base, r + 4 * d::kApTimes, {0.0050f, 0.0017f, 0.0060f, 0.0041f, 0.0029f});
  rex::StoreF32(base, r + 4 * d::kApCoef, 0.7f);
  rex::StoreF32(base, r + 4 * d::kDecay, 2.0f);

  rex::StoreString(base, ma::kTagNode, "SndB node");
  rex::StoreString(base, ma::kMsgNodeNoMemory, "SndB: no memory for a processing node");
  rex::StoreString(base, ma::kTagRing, "SndB ring");
  rex::StoreString(base, ma::kMsgRingNoMemory, "SndBRing: no memory for the line");
  rex::StoreString(base, ma::kMsgDelayLine, "SndBDelayNode: the delay line could not be made");
  rex::StoreString(base, ma::kMsgReverbLines, "SndBReverbNode: a reverb line could not be made");
  rex::StoreString(base, ma::kTagGraph, "SndB graph");
  rex::StoreString(base, ma::kMsgGraphNoMemory, "SndBEffectGraph: no memory for the graph");
  const char* const names[] = {"input", "split", "side", "reverb", "delay", "reverb in", "gain"};
  for (uint32_t i = 0; i < 7; ++i) rex::StoreString(base, ma::kNameNodes + 16 * i, names[i]);
  rex::StoreString(base, ma::kTagRenderer, "SndB renderer");
  rex::StoreString(base, ma::kMsgRendererNoMemory, "SndBRenderer: no memory for the renderer");
  rex::StoreString(base, ma::kMsgRendererPortsNoMemory, "SndBRenderer: no memory for the port list");
  rex::StoreString(base, ma::kNameMixer, "mixer");
  rex::StoreString(base, ma::kNameGraph, "effects");
  rex::StoreString(base, ma::kNameOutputFilter, "output filter");
  const char* const steps[] = {"SndBSystem: no renderer",      "SndBSystem: no port bus",
                               "SndBSystem: no output link",   "SndBSystem: no output filter",
                               "SndBSystem: no insert point",  "SndBSystem: port bus not linked",
                               "SndBSystem: mixer not linked", "SndBSystem: output filter not linked",
                               "SndBSystem: no sample clock"};
  for (uint32_t i = 0; i < 9; ++i) rex::StoreString(base, ma::kMsgStartSteps + 32 * i, steps[i]);
  rex::StoreString(base, ma::kMsgListRemoveForeign, "SndBListRemove: the node is not on this list; nothing removed");
}

}  // namespace

REX_IMAGE_DATA("audio_b_output", LayAudioBOutputData)
