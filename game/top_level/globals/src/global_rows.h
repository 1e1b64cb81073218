#pragma once
// What each global-object row the top level builds does at start-up and at exit: a kind, and for
// the kinds that need them, the steps its initialiser and its exit thunk run on the object (or on
// each element of an array of objects).

#include <cstdint>
#include <vector>

namespace game::top_level::globals {

enum class RowKind : uint8_t {
  kRegistryHolder,     // RegistryManagerAddRef / RegistryManagerReleaseThunk on the holder
  kResourceHolder,     // ResourceManagerGuardInit / ResourceManagerGuardRelease on the holder
  kOwnReference,       // a manager's own reference: its acquire and release, without an object
  kConstructDestruct,  // construction steps, and exit steps on the same object
  kExitOnly,           // nothing at start-up (the object is complete in the image); exit steps
  kConstructOnly,      // construction steps; nothing registered
  kArray,              // construction steps on each element, first to last; exit steps last to first
};

enum class Op : uint8_t {
  kCall,             // value(object + offset)
  kCallNoArgs,       // value()
  kStore32,          // word at offset = value
  kStore8,           // byte at offset = value
  kZeroFloat,        // float at offset = the image's 0.0
  kZeroBytes,        // value bytes from offset = 0
  kCopyIndirect,     // word at offset = the word that the word at address value points to (0 if null)
  kMapConstruct,     // an empty ordered map at offset, value-byte nodes
  kMapRelease,       // the ordered map at offset released, value-byte nodes
  kVectorRelease,    // the vector at offset released
  kStringRelease,    // the string at offset released
  kDequeConstruct,   // an empty double-ended queue at offset, value-byte elements
  kDequeRelease,     // the double-ended queue at offset released, value-byte elements
  kDestroyElements,  // the virtual destructor (flags 0) of each value-byte element of the vector at offset
  kFreeWord,         // the block whose address is the word at offset freed, when not 0
  kCallOnRange,      // value(first, last) of the vector at offset, when first is not 0
  kHeapRoundTrip,    // a 0-byte run-time block and a 1-byte physical block taken and returned
};

struct Step {
  Op op;
  uint32_t offset = 0;
  uint32_t value = 0;
};

struct RowAction {
  uint32_t row;
  RowKind kind;
  std::vector<Step> construct = {};
  std::vector<Step> exit = {};
  uint32_t count = 1;   // elements of an array row
  uint32_t stride = 0;  // bytes from one element to the next
};

// The action of every row the top level builds, in row order.
const std::vector<RowAction>& RowActions();

}  // namespace game::top_level::globals
