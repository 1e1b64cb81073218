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
  Lay(base, game::bm::kSndBBlockNodeClass, {{0, game::bm::kSndBBlockNodeRender}, {1, game::bm::kSndBBlockNodeDelete}});
  Lay(base, game::bm::kSndBBufferNodeClass,
      {{0, game::bm::kSndBBlockNodeRender}, {1, game::bm::kSndBBufferNodeDelete}, {2, game::bm::kSndBBufferNodeRelease}});
  Lay(base, game::bm::kSndBGainNodeClass, {{0, game::bm::kSndBGainNodeRender}, {1, game::bm::kSndBGainNodeDelete}});
  Lay(base, game::bm::kSndBMapNodeClass, {{0, game::bm::kSndBMapNodeRender}, {1, game::bm::kSndBMapNodeDelete}});
  Lay(base, game::bm::kSndBDelayNodeClass, {{0, game::bm::kSndBDelayNodeRender}, {1, game::bm::kSndBDelayNodeDelete}});
  Lay(base, game::bm::kSndBReverbNodeClass, {{0, game::bm::kSndBReverbRender}, {1, game::bm::kSndBReverbNodeDelete}});
  Lay(base, game::bm::kSndBNodeRootClass, {{1, game::bm::kSndBNodeDelete}});
  Lay(base, game::bm::kSndBRingClass, {{1, game::bm::kSndBRingDelete}});
  Lay(base, game::bm::kSndBCombClass, {{1, game::bm::kSndBCombDelete}});
  Lay(base, game::bm::kSndBEffectGraphClass, {{1, game::bm::kSndBEffectGraphDelete}});
  Lay(base, game::bm::kSndBFilterCoefsClass, {{1, game::bm::kSndBFilterDesignDelete}});
  // The renderer (the engine core): 0 destroy, 1-2 lock A, 3-4 lock B with the ports, 5 deleting
  // destructor, 6 opens the port table.
  Lay(base, game::bm::kSndBRendererClass,
      {{0, game::bm::kSndBRendererDestroy}, {1, game::bm::kSndBRendererLock}, {2, game::bm::kSndBRendererUnlock},
       {3, game::bm::kSndBRendererLockAll}, {4, game::bm::kSndBRendererUnlockAll}, {5, game::bm::kSndBRendererDelete},
       {6, game::bm::kSndBRendererOpenPortTable}});
  // The interface roots' deleting destructor in slot 2, as on the system object; the engine part's
  // table while it is being constructed holds its start-up operations in their final slots.
  Lay(base, game::bm::kSndBSystemBaseClass, {{2, game::bm::kSndBInterfaceDelete}});
  Lay(base, game::bm::kSndBSystemDestructedClass, {{2, game::bm::kSndBInterfaceDelete}});
  Lay(base, game::bm::kSndBEngineClass,
      {{20, game::bm::kSndBEngineStart}, {21, game::bm::kSndBEngineShutdown}, {22, game::bp::kSndBEngineCreateCore},
       {23, game::bp::kSndBSystemCallSlot0}, {24, game::bp::kSndBEngineCreateSources}, {25, game::bp::kSndBSystemCallSlot2}});

  // Values of ours: times in seconds (K = 1), a comb falls to C = -60 dB over the decay time.
  rex::StoreF32(base, game::bm::kSndBOutputRate, 48000.0f);
  rex::StoreF32(base, game::bm::kTimeScaleK, 1.0f);
  rex::StoreF32(base, game::bm::kDecayC, 0.001f);
  LayFloats(base, game::bm::kCombSpreadT, {-0.4f, -0.3f, -0.2f, -0.1f, 0.0f, 0.1f, 0.2f, 0.3f, 0.4f});
  LayFloats(base, game::bm::kCombSpreadU, {-0.2f, -0.15f, -0.1f, -0.05f, 0.0f, 0.05f, 0.1f, 0.15f, 0.2f});
  const uint32_t r = game::bm::kReverbDefaults;
  rex::StoreF32(base, r + 4 * game::bm::reverb_defaults::kPreDelay, 0.02f);
  LayFloats(base, r + 4 * game::bm::reverb_defaults::kFilterB, {9000.0f, 8500.0f, 8000.0f, 7500.0f, 7000.0f, 6500.0f, 6000.0f, 5500.0f, 5000.0f});
  LayFloats(base, r + 4 * game::bm::reverb_defaults::kCombTimes,
            {0.0297f, 0.0323f, 0.0353f, 0.0371f, 0.0397f, 0.0411f, 0.0437f, 0.0461f, 0.0483f});
  LayFloats(base, r + 4 * game::bm::reverb_defaults::kApTimes, {0.0050f, 0.0017f, 0.0060f, 0.0041f, 0.0029f});
  rex::StoreF32(base, r + 4 * game::bm::reverb_defaults::kApCoef, 0.7f);
  rex::StoreF32(base, r + 4 * game::bm::reverb_defaults::kDecay, 2.0f);

  rex::StoreString(base, game::bm::kTagNode, "SndB node");
  rex::StoreString(base, game::bm::kMsgNodeNoMemory, "SndB: no memory for a processing node");
  rex::StoreString(base, game::bm::kTagRing, "SndB ring");
  rex::StoreString(base, game::bm::kMsgRingNoMemory, "SndBRing: no memory for the line");
  rex::StoreString(base, game::bm::kMsgDelayLine, "SndBDelayNode: the delay line could not be made");
  rex::StoreString(base, game::bm::kMsgReverbLines, "SndBReverbNode: a reverb line could not be made");
  rex::StoreString(base, game::bm::kTagGraph, "SndB graph");
  rex::StoreString(base, game::bm::kMsgGraphNoMemory, "SndBEffectGraph: no memory for the graph");
  const char* const names[] = {"input", "split", "side", "reverb", "delay", "reverb in", "gain"};
  for (uint32_t i = 0; i < 7; ++i) rex::StoreString(base, game::bm::kNameNodes + 16 * i, names[i]);
  rex::StoreString(base, game::bm::kTagRenderer, "SndB renderer");
  rex::StoreString(base, game::bm::kMsgRendererNoMemory, "SndBRenderer: no memory for the renderer");
  rex::StoreString(base, game::bm::kMsgRendererPortsNoMemory, "SndBRenderer: no memory for the port list");
  rex::StoreString(base, game::bm::kNameMixer, "mixer");
  rex::StoreString(base, game::bm::kNameGraph, "effects");
  rex::StoreString(base, game::bm::kNameOutputFilter, "output filter");
  const char* const steps[] = {"SndBSystem: no renderer",      "SndBSystem: no port bus",
                               "SndBSystem: no output link",   "SndBSystem: no output filter",
                               "SndBSystem: no insert point",  "SndBSystem: port bus not linked",
                               "SndBSystem: mixer not linked", "SndBSystem: output filter not linked",
                               "SndBSystem: no sample clock"};
  for (uint32_t i = 0; i < 9; ++i) rex::StoreString(base, game::bm::kMsgStartSteps + 32 * i, steps[i]);
  rex::StoreString(base, game::bm::kMsgListRemoveForeign, "SndBListRemove: the node is not on this list; nothing removed");
}

}  // namespace

REX_IMAGE_DATA("audio_b_output", LayAudioBOutputData)
