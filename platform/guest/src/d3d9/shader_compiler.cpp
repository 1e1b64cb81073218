// The platform's shader compiler and utility library as this platform gives them: a compilation
// makes a container from the description registered for its source text (see guest/shader_compiler.h);
// the utility library reads a container's input and constant tables back; the profiles are fixed
// texts. Code, error-message and constant-table objects live in the device's physical memory.

#include "guest/shader_compiler.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <unordered_map>

#include "d3d9_internal.h"
#include "guest/d3d9.h"
#include "guest/imports.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "rex/guest_range.h"
#include "rex/kernel.h"
#include "shader_internal.h"

namespace guest {

namespace sc = shader_container;

namespace shaders {

// Turns source text into shader containers and lets guest code look inside them, with objects
// passed around as guest addresses. A compile looks its exact text up in a locked registry, then
// in an optional fallback function, builds a container from the description and wraps it in a
// reference-counted buffer. ReadContainer is the gate for the readers: it checks sizes and counts
// before Input and Constant are used to find entries. The constant-table calls work on their own
// copy of names and registers, so they need neither the container nor the registry. Buffers and
// tables are recognised by the vtable word at their start.
uint32_t ContainerView::Input(uint32_t k) const { return address + sc::kInputsOffset + k * sc::kInputSize; }
// The constants start where the inputs end, so this depends on `inputs` having been filled in by
// ReadContainer: with 2 inputs, constant 0 lies 2 * kInputSize past kInputsOffset. The index is
// not checked; callers keep k below `constants`.
uint32_t ContainerView::Constant(uint32_t k) const {
  return address + sc::kInputsOffset + inputs * sc::kInputSize + k * sc::kConstantSize;
}

bool ReadContainer(uint8_t* base, uint32_t address, ContainerView* out) {
  const uint8_t* head = address ? rex::GuestRangePointer(base, address, 12) : nullptr;
  if (!head) return false;
  ContainerView v;
  v.address = address;
  v.header_bytes = rex::LoadBE32(head + sc::kHeaderBytesOffset);
  v.microcode_bytes = rex::LoadBE32(head + sc::kMicrocodeBytesOffset);
  // Summed in 64 bits because both sizes come from guest memory: 0xFFFFFFF0 + 0x20 would wrap to
  // 0x10 in 32 bits and pass the bound.
  const uint64_t total = uint64_t(v.header_bytes) + v.microcode_bytes;
  if (v.header_bytes < 12 || total > sc::kMaxContainerBytes || !rex::GuestRangePointer(base, address, uint32_t(total))) {
    return false;
  }
  // The header must reach kHeaderSize before the two counts are read. A container that fails here
  // or at the count checks is still a readable one: the result is true, with `ours` false and both
  // counts 0.
  if (rex::LoadBE32(head) == sc::kMagic && v.header_bytes >= sc::kHeaderSize) {
    const uint32_t inputs = rex::Load32(base, address + sc::kInputCountOffset);
    const uint32_t constants = rex::Load32(base, address + sc::kConstantCountOffset);
    // The counts are bounded first, which keeps the products in the size check small before they
    // are compared with the header's size.
    if (inputs <= sc::kMaxInputs && constants <= sc::kMaxConstants &&
        sc::kHeaderSize + inputs * sc::kInputSize + constants * sc::kConstantSize <= v.header_bytes) {
      v.ours = true;
      v.inputs = inputs;
      v.constants = constants;
    }
  }
  *out = v;
  return true;
}

}  // namespace shaders

namespace {

using d3d9::Arg;
namespace ct = constant_table;

constexpr uint32_t kMaxSourceBytes = 0x100000;
constexpr uint32_t kBufferHeader = 16;  // vtable, references, bytes address, byte count
constexpr uint32_t kTableHeader = 16;   // vtable, constant count, two zero words

// `mutex` guards `by_text`, whose keys are whole source texts. The registrations belong to the
// current kernel state, not to the process.
struct Descriptions {
  explicit Descriptions(rex::system::KernelState*) {}
  std::mutex mutex;
  std::unordered_map<std::string, ShaderDescription> by_text;
};
Descriptions& Registry() { return rex::system::kernel_state()->Extension<Descriptions>(); }

// Process-wide, unlike the registrations, and atomic so that it can be swapped while compilations
// run. Null means there is no fallback.
std::atomic<ShaderDescriptionSource> g_description_source{nullptr};

// This run's registration of the text, else what the program's own table knows of it.
ShaderDescription DescriptionOf(const std::string& text, bool* known) {
  {
    // The inner scope drops the lock before the fallback source is called, so that function may
    // take its time, or register a text itself, without blocking on this mutex.
    Descriptions& r = Registry();
    std::lock_guard lock(r.mutex);
    auto it = r.by_text.find(text);
    if (it != r.by_text.end()) {
      *known = true;
      // The returned copy is made while the lock is still held, so a later registration of the
      // same text cannot change it under the caller.
      return it->second;
    }
  }
  ShaderDescription d;
  const ShaderDescriptionSource source = g_description_source.load();
  *known = source && source(text, &d);
  // When the source says no, whatever it wrote into `d` is dropped and a default description is
  // returned.
  return *known ? d : ShaderDescription{};
}

// A code or error-message object holding the bytes; 0 when memory runs out.
uint32_t NewBuffer(uint8_t* base, const void* bytes, uint32_t size) {
  // Header and bytes share one allocation: 5 bytes take 21, with the data at object + 16. Freeing
  // the object therefore frees its bytes too.
  const uint32_t object = d3d9::AllocateDeviceMemory(base, kBufferHeader + size);
  if (object == 0) return 0;
  rex::Store32(base, object, kShaderBufferVtable);
  rex::Store32(base, object + 4, 1);
  rex::Store32(base, object + 8, object + kBufferHeader);
  rex::Store32(base, object + 12, size);
  rex::CopyToGuest(base, object + kBufferHeader, bytes, size);
  return object;
}

// Object addresses come from the guest, so the whole header must be readable before its vtable
// word is compared.
bool IsBuffer(uint8_t* base, uint32_t object) {
  return object != 0 && rex::GuestRangePointer(base, object, kBufferHeader) &&
         rex::Load32(base, object) == kShaderBufferVtable;
}

void StoreIfWritable(uint8_t* base, uint32_t address, uint32_t value) {
  if (address != 0 && rex::GuestRangeWritablePointer(base, address, 4)) rex::Store32(base, address, value);
}

// (source, length, macros, include handler, entry-point name, profile, flags, code out, and in the
// parameter area error-message object out and constant-table out) -> 0, or kShaderFail with an
// error-message object.
void CompileShaderText(PPCContext& ctx, uint8_t* base) {
  // Arguments 0 to 7 are in r3 to r10; the later ones lie in the caller's parameter area, found
  // through r1. If that area is unreadable, `errors_out` is 0 and the error store is skipped.
  const uint32_t source = Arg(ctx, 0), length = Arg(ctx, 1), code_out = Arg(ctx, 7);
  const uint32_t area = uint32_t(ctx.r1);
  const uint8_t* params = rex::GuestRangePointer(base, area + rex::GuestArgumentOffset(8), 12);
  const uint32_t errors_out = params ? rex::LoadBE32(params) : 0;
  // Both outputs are cleared before anything can fail, so an early return does not leave the
  // caller an old address in them.
  StoreIfWritable(base, code_out, 0);
  StoreIfWritable(base, errors_out, 0);
  // The size counts the ending zero, so the guest can read the message as a C string: "abc" makes
  // a 4-byte buffer.
  auto fail = [&](const std::string& message) {
    StoreIfWritable(base, errors_out, NewBuffer(base, message.c_str(), uint32_t(message.size()) + 1));
    ctx.r3 = kShaderFail;
  };
  // A length of exactly 0x100000 is accepted and 0x100001 is refused. The refusal gives the "not
  // readable" message, while a zero address or length gives "no source text".
  const uint8_t* text = source && length && length <= kMaxSourceBytes ? rex::GuestRangePointer(base, source, length) : nullptr;
  if (!text) {
    fail(source && length ? "error: the source text is not readable" : "error: no source text");
    return;
  }
  // The key is the exact `length` bytes, embedded zeros included. The same text passed once with
  // and once without its ending zero makes two different keys.
  const std::string key(reinterpret_cast<const char*>(text), length);
  bool known = false;
  // `known` is not consulted: a text without a description is built from the default one, and only
  // `fails` turns the call into an error.
  const ShaderDescription d = DescriptionOf(key, &known);
  if (d.fails) {
    fail(d.error.empty() ? "error: compilation failed" : d.error);
    return;
  }
  const std::vector<uint8_t> container = BuildShaderContainer(key, d);
  const uint32_t code = NewBuffer(base, container.data(), uint32_t(container.size()));
  if (code == 0) {
    fail("error: out of memory");
    return;
  }
  StoreIfWritable(base, code_out, code);
  ctx.r3 = kShaderOk;
}

void ShaderBufferRelease(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = Arg(ctx, 0);
  if (!IsBuffer(base, object)) {
    ctx.r3 = 0;
    return;
  }
  const uint32_t count = rex::Load32(base, object + 4);
  const uint32_t left = count == 0 ? 0 : count - 1;
  // With 2 references the count becomes 1 and the object stays; with 1 it becomes 0 and the object
  // is freed. A count already at 0 stays there and frees nothing.
  rex::Store32(base, object + 4, left);
  if (count == 1) {
    // The vtable word is cleared before the memory is given back, so IsBuffer does not take the
    // stale address for a live object on the strength of old contents.
    rex::Store32(base, object, 0);
    d3d9::FreeDeviceMemory(object);
  }
  ctx.r3 = left;
}

void ShaderBufferPointer(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = Arg(ctx, 0);
  ctx.r3 = IsBuffer(base, object) ? rex::Load32(base, object + 8) : 0;
}

void ShaderBufferSize(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = Arg(ctx, 0);
  ctx.r3 = IsBuffer(base, object) ? rex::Load32(base, object + 12) : 0;
}

void ShaderProfileVertex(PPCContext& ctx, uint8_t*) { ctx.r3 = kVertexShaderProfileText; }
void ShaderProfilePixel(PPCContext& ctx, uint8_t*) { ctx.r3 = kPixelShaderProfileText; }

// The name of a constant of the container: at most kMaxNameLength characters inside the header.
std::string ConstantName(uint8_t* base, const shaders::ContainerView& v, uint32_t k) {
  const uint32_t offset = rex::Load32(base, v.Constant(k) + sc::kConstantName);
  std::string name;
  // The offset counts from the container's start. With a header of 93 bytes, offset 90 reads at
  // most bytes 90 to 92; an offset at or past 93 gives an empty name.
  for (uint32_t at = offset; at < v.header_bytes && name.size() < sc::kMaxNameLength; ++at) {
    const char c = char(rex::Load8(base, v.address + at));
    if (c == 0) break;
    name.push_back(c);
  }
  return name;
}

// (function) -> a table of the container's constants, or 0 for a function that is not one of this
// compiler's containers.
void CreateShaderConstantTable(PPCContext& ctx, uint8_t* base) {
  const uint32_t function = Arg(ctx, 0);
  shaders::ContainerView v;
  // r3 is both the first argument and the result, so it may be set to 0 only after `function` has
  // been read.
  ctx.r3 = 0;
  if (!shaders::ReadContainer(base, function, &v) || !v.ours) return;
  std::vector<std::string> names;
  uint32_t name_bytes = 0;
  // The names are gathered first because their total length decides the size of the single
  // allocation: "a" and "wvp" need 2 + 4 = 6 bytes with their ending zeros.
  for (uint32_t k = 0; k < v.constants; ++k) {
    names.push_back(ConstantName(base, v, k));
    name_bytes += uint32_t(names.back().size()) + 1;
  }
  const uint32_t entries = kTableHeader, strings = entries + v.constants * ct::kConstantDescSize;
  const uint32_t table = d3d9::AllocateDeviceMemory(base, strings + name_bytes);
  if (table == 0) return;
  rex::Store32(base, table, kConstantTableVtable);
  rex::Store32(base, table + 4, v.constants);
  // Name addresses are absolute and point behind the last entry, inside the table's own block. The
  // walk below must advance by the same size + 1 that was summed above.
  uint32_t name_at = table + strings;
  for (uint32_t k = 0; k < v.constants; ++k) {
    const uint32_t e = table + entries + k * ct::kConstantDescSize, c = v.Constant(k);
    rex::Store32(base, e + ct::kConstantDescName, name_at);
    // The container keeps these register fields as 16-bit values; the table's entries hold them as
    // 32-bit words.
    rex::Store32(base, e + ct::kConstantDescRegisterSet, rex::Load16(base, c + sc::kConstantRegisterSet));
    rex::Store32(base, e + ct::kConstantDescRegisterIndex, rex::Load16(base, c + sc::kConstantRegisterIndex));
    rex::Store32(base, e + ct::kConstantDescRegisterCount, rex::Load16(base, c + sc::kConstantRegisterCount));
    rex::StoreString(base, name_at, names[k]);
    name_at += uint32_t(names[k].size()) + 1;
  }
  ctx.r3 = table;
}

// (function, pairs out or 0, count in/out): without pairs the count becomes the number of inputs;
// with pairs at most count {usage, usage index} words are written and the count becomes their number.
// A function that is not one of this compiler's containers has no inputs.
void ReadShaderInputSemantics(PPCContext& ctx, uint8_t* base) {
  const uint32_t function = Arg(ctx, 0), pairs = Arg(ctx, 1), count = Arg(ctx, 2);
  shaders::ContainerView v;
  if (count == 0 || !rex::GuestRangeWritablePointer(base, count, 4) || !shaders::ReadContainer(base, function, &v)) {
    ctx.r3 = kShaderInvalidCall;
    return;
  }
  const uint32_t n = v.ours ? v.inputs : 0;
  if (pairs == 0) {
    rex::Store32(base, count, n);
    ctx.r3 = kShaderOk;
    return;
  }
  // With 5 inputs, a count of 2 writes 2 pairs (16 bytes) and a count of 8 writes 5 pairs (40
  // bytes).
  const uint32_t written = std::min(n, rex::Load32(base, count));
  // When nothing is to be written, the pairs address is not examined, and the call succeeds with a
  // count of 0.
  if (written != 0 && !rex::GuestRangeWritablePointer(base, pairs, written * 8)) {
    ctx.r3 = kShaderInvalidCall;
    return;
  }
  for (uint32_t k = 0; k < written; ++k) {
    rex::Store32(base, pairs + 8 * k, rex::Load8(base, v.Input(k) + sc::kInputUsage));
    rex::Store32(base, pairs + 8 * k + 4, rex::Load8(base, v.Input(k) + sc::kInputUsageIndex));
  }
  rex::Store32(base, count, written);
  ctx.r3 = kShaderOk;
}

// The number of constants of a table this library made, or false.
bool TableCount(uint8_t* base, uint32_t table, uint32_t* count) {
  // The vtable word tells a table from other memory; the bound on the count then limits the entry
  // arithmetic and loops of the callers.
  if (table == 0 || !rex::GuestRangePointer(base, table, kTableHeader) || rex::Load32(base, table) != kConstantTableVtable) {
    return false;
  }
  *count = rex::Load32(base, table + 4);
  return *count <= sc::kMaxConstants;
}

void ConstantTableGetDesc(PPCContext& ctx, uint8_t* base) {
  const uint32_t table = Arg(ctx, 0), out = Arg(ctx, 1);
  uint32_t count = 0;
  if (!TableCount(base, table, &count) || !rex::GuestRangeWritablePointer(base, out, ct::kDescSize)) {
    ctx.r3 = kShaderInvalidCall;
    return;
  }
  // Fields other than the constant count read as 0.
  rex::FillGuest(base, out, 0, ct::kDescSize);
  rex::Store32(base, out + ct::kDescConstants, count);
  ctx.r3 = kShaderOk;
}

// (table, parent, index): only top-level constants (parent 0) are listed.
void ConstantTableGetConstant(PPCContext& ctx, uint8_t* base) {
  // The handle returned is the guest address of the entry itself: index 2 gives table + 16 + 2 *
  // kConstantDescSize.
  const uint32_t table = Arg(ctx, 0), parent = Arg(ctx, 1), index = Arg(ctx, 2);
  uint32_t count = 0;
  ctx.r3 = TableCount(base, table, &count) && parent == 0 && index < count
               ? table + kTableHeader + index * ct::kConstantDescSize
               : 0;
}

void ConstantTableGetConstantDesc(PPCContext& ctx, uint8_t* base) {
  const uint32_t table = Arg(ctx, 0), handle = Arg(ctx, 1), out = Arg(ctx, 2), count_out = Arg(ctx, 3);
  uint32_t count = 0;
  const uint32_t first = table + kTableHeader;
  // A handle counts only if it is the exact start of an entry in this table; first + 1 lies in
  // range but leaves a remainder and is refused. `first` means something only once TableCount has
  // accepted the table, which is why that test comes first.
  const bool listed = TableCount(base, table, &count) && handle >= first &&
                      handle < first + count * ct::kConstantDescSize && (handle - first) % ct::kConstantDescSize == 0;
  if (!listed || !rex::GuestRangeWritablePointer(base, out, ct::kConstantDescSize)) {
    ctx.r3 = kShaderInvalidCall;
    return;
  }
  // The copied name is still an address inside the table's block, so it is good only as long as
  // the table's memory is.
  for (uint32_t w = 0; w < ct::kConstantDescSize; w += 4) rex::Store32(base, out + w, rex::Load32(base, handle + w));
  StoreIfWritable(base, count_out, 1);
  ctx.r3 = kShaderOk;
}

void ConstantTableGetConstantByName(PPCContext& ctx, uint8_t* base) {
  const uint32_t table = Arg(ctx, 0), parent = Arg(ctx, 1), name = Arg(ctx, 2);
  uint32_t count = 0;
  ctx.r3 = 0;
  if (!TableCount(base, table, &count) || parent != 0 || name == 0) return;
  std::string wanted;
  // Up to kMaxNameLength + 1 characters are taken, one more than a stored name can have. An
  // overlong request thus stays longer than the stored names and matches none, instead of matching
  // one by its first characters. Each byte is checked, so reading stops where readable memory
  // ends.
  for (uint32_t at = name; wanted.size() <= sc::kMaxNameLength; ++at) {
    const uint8_t* p = rex::GuestRangePointer(base, at, 1);
    if (!p || *p == 0) break;
    wanted.push_back(char(*p));
  }
  // The first match wins, so of two constants with the same name the one with the lower index is
  // returned.
  for (uint32_t k = 0; k < count; ++k) {
    const uint32_t e = table + kTableHeader + k * ct::kConstantDescSize;
    if (rex::LoadString(base, rex::Load32(base, e + ct::kConstantDescName), sc::kMaxNameLength + 1) == wanted) {
      ctx.r3 = e;
      return;
    }
  }
}

}  // namespace

// Trims to the limits that ReadContainer and ConstantName apply when reading: a container with
// more inputs or constants than these would not count as `ours`. The trimming works on the
// caller's copy, before the lock is taken.
void RegisterShaderDescription(std::string text, ShaderDescription description) {
  if (description.inputs.size() > sc::kMaxInputs) description.inputs.resize(sc::kMaxInputs);
  if (description.constants.size() > sc::kMaxConstants) description.constants.resize(sc::kMaxConstants);
  for (auto& c : description.constants) {
    if (c.name.size() > sc::kMaxNameLength) c.name.resize(sc::kMaxNameLength);
  }
  Descriptions& r = Registry();
  std::lock_guard lock(r.mutex);
  // Registering a text again replaces its earlier description; containers already built from it
  // stay as they are.
  r.by_text[std::move(text)] = std::move(description);
}

// The source is asked only for texts without a registration, so setting it does not override one.
// Passing null turns it off.
void SetShaderDescriptionSource(ShaderDescriptionSource source) { g_description_source.store(source); }

// Gives host code the container bytes without a guest buffer, by the same lookup and builder as a
// guest compile. It does not look at `fails`, so a description marked as failing still goes to the
// builder.
std::vector<uint8_t> ShaderContainerFor(std::string_view text) {
  bool known = false;
  return BuildShaderContainer(text, DescriptionOf(std::string(text), &known));
}

REX_GUEST_STANDIN(kCompileShaderText, CompileShaderText)
REX_GUEST_STANDIN(kShaderProfileVertex, ShaderProfileVertex)
REX_GUEST_STANDIN(kShaderProfilePixel, ShaderProfilePixel)
REX_GUEST_STANDIN(kShaderBufferRelease, ShaderBufferRelease)
REX_GUEST_STANDIN(kShaderBufferPointer, ShaderBufferPointer)
REX_GUEST_STANDIN(kShaderBufferSize, ShaderBufferSize)
REX_GUEST_STANDIN(kCreateShaderConstantTable, CreateShaderConstantTable)
REX_GUEST_STANDIN(kReadShaderInputSemantics, ReadShaderInputSemantics)
REX_GUEST_STANDIN(kConstantTableGetDesc, ConstantTableGetDesc)
REX_GUEST_STANDIN(kConstantTableGetConstant, ConstantTableGetConstant)
REX_GUEST_STANDIN(kConstantTableGetConstantDesc, ConstantTableGetConstantDesc)
REX_GUEST_STANDIN(kConstantTableGetConstantByName, ConstantTableGetConstantByName)

}  // namespace guest
