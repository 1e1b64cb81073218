/*
 * Models how emulated object lists become coprocessor commands and bus writes. ModelNativeProcB
 * stores a grid cell at +0x2E; ModelObjectListClassify looks that cell up in a bit map and writes
 * class bytes, keys and per-class counts; ModelObjectListSendPass settles each class from those
 * counts and calls ModelObjectSendClass, which ends in the two entry-list senders. Arguments
 * travel in the model's registers, so callers load r[16], r[24] or r[29] first.
 * ModelSlotCornerPointsUpdate stands apart and supplies corners to the contact pass.
 */
#include "native_model.h"

#include <cmath>
#include <cstring>

#include "guest/numeric.h"

namespace game::emu_native::testing {
namespace {


void SendTo(Model& m, uint32_t word) { m.Write(m.r[26] + m.r[28], 4, word); }
void SelectAt(Model& m, uint32_t address) { m.Write(address, 4, 0); }

// Tested once before a list, not per entry, so the sum at 0x5010E8 can pass its limit while a list
// is being sent.
bool Guards(Model& m) {
  if (m.r[16] < 0x283FBB4 || m.r[16] >= 0x284F4EC) return false;
  return m.Read(0x5010E8, 4) <= m.Read(0x5010F4, 4);
}

}  // namespace

// Sends the header block at p only when it differs from the one remembered at 0x501360, then
// twelve result words, then the entries. Each entry is four words and a zero first word ends the
// list.
void ModelEntryListSendWithBlock(Model& m, uint32_t flag) {
  if (Guards(m)) {
    const uint32_t p = m.Read(m.r[29] + 0x10, 4);
    if (p != m.Read(0x501360, 4)) {
      m.mem.Write(0x501360, 4, p);
      SelectAt(m, m.r[26] + 0x90);
      SendTo(m, m.Read(p + 4, 4));
      SendTo(m, m.Read(p + 8, 4));
      SelectAt(m, m.r[26] + 0xA0);
      SendTo(m, m.Read(p + 0x0C, 4));
      SendTo(m, m.Read(p + 0x10, 4));
      SendTo(m, m.Read(p + 0x14, 4));
    }
    SelectAt(m, m.r[26] + 0xB0);
    m.copro.Command(0x110, m.r[30]);
    for (int i = 0; i < 12; ++i) SendTo(m, m.Result());
    while (true) {
      const uint32_t w0 = m.Read(m.r[16], 4);
      // Steps past the terminator as well, so one entry moves r[16] by 20 bytes;
      // ModelEntryListSend stops on the terminator and moves it by 16.
      m.r[16] += 4;
      if (w0 == 0) break;
      m.mem.Write(0x501094, 4, m.Read(0x501094, 4) + 1);
      const uint32_t w1 = m.Read(m.r[16], 4);
      m.r[16] += 4;
      const uint32_t w2 = m.Read(m.r[16], 4);
      m.r[16] += 4;
      const uint32_t w3 = m.Read(m.r[16], 4);
      m.r[16] += 4;
      m.mem.Write(0x5010E8, 4, m.Read(0x5010E8, 4) + w3);
      SelectAt(m, m.r[26] + m.Read(p, 4) + 0x10);
      SendTo(m, w1);
      SendTo(m, w2);
      SendTo(m, w0);
      SendTo(m, m.Read(0x5010F4, 4));
    }
  }
  m.Finish(flag);
}

void ModelEntryListSend(Model& m, uint32_t flag) {
  if (Guards(m)) {
    while (true) {
      const uint32_t w0 = m.Read(m.r[16], 4);
      if (w0 == 0) break;
      const uint32_t w1 = m.Read(m.r[16] + 4, 4), w2 = m.Read(m.r[16] + 8, 4), w3 = m.Read(m.r[16] + 12, 4);
      m.r[16] += 16;
      m.mem.Write(0x5010E8, 4, m.Read(0x5010E8, 4) + w3);
      m.mem.Write(0x501094, 4, m.Read(0x501094, 4) + 1);
      const uint32_t p = m.Read(m.r[29] + 0x10, 4);
      SelectAt(m, m.r[26] + m.Read(p, 4) + 0x10);
      SendTo(m, w1);
      SendTo(m, w2);
      SendTo(m, w0);
      SendTo(m, m.Read(0x5010F4, 4));
    }
  }
  m.Finish(flag);
}

namespace {

uint32_t Ang(Model& m, uint32_t o) { return S16(m.Read(m.r[24] + o, 2)); }

// Order matters, as each command builds on the earlier ones. The first angle, a, is taken out
// again at the end, so the two command 21 angles add up to b + d.
void Rotation(Model& m) {
  m.Cmd(21, {Ang(m, 0x272)});
  m.Cmd(20, {Ang(m, 0x4C)});
  m.Cmd(22, {Ang(m, 0x50)});
  const uint32_t a = Ang(m, 0x272), b = Ang(m, 0xA4), d = Ang(m, 0x4E);
  m.Cmd(21, {b + d - a});
}

void Secondary(Model& m) {
  m.Cmd(22, {Ang(m, 0xA2)});
  m.Cmd(21, {Ang(m, 0xA0)});
  m.Cmd(20, {Ang(m, 0x9E)});
}

void WithBlock(Model& m, uint32_t list) {
  m.r[16] = list;
  ModelEntryListSendWithBlock(m, 0);
}

}  // namespace

// Sends one object at class k, 1 to 4; a nonzero byte at +0x2F8 skips it. Class 4 borrows the
// header pointer at r[29] + 0x6C, which the list senders read through +0x10, and must restore the
// old one before leaving.
void ModelObjectSendClass(Model& m, uint32_t k, uint32_t flag) {
  const uint32_t o = m.r[24];
  if (m.mem.Get(o + 0x2F8) != 0) {
    m.Finish(flag);
    return;
  }
  uint32_t saved = 0;
  if (k == 4) {
    saved = m.Read(m.r[29] + 0x10, 4);
    m.Write(m.r[29] + 0x10, 4, m.Read(m.r[29] + 0x6C, 4));
  }
  m.Cmd(5, {});
  const int32_t c = int8_t(m.Read(o + 4, 1));
  // The last test is a 64-step cycle shifted by 8 per id: for c = 2, a counter of 20 gives 4 and
  // fails, while 31 gives 15 and passes.
  const bool pre = m.mem.Get(0x540027) >= 2 && c < 8 &&
                   (m.Read(0x540030, 4) & guest::ShiftLeft32(1, uint32_t(c) & 63)) != 0 &&
                   m.Read(0x5FE5BE, 2) == 0 && ((m.Read(0x540058, 4) - 8 * uint32_t(c)) & 0x3F) >= 15;
  if (pre) {
    m.Cmd(5, {});
    m.Cmd(18, {m.Read(o + 0x1C, 4), m.Read(o + 0x20, 4), m.Read(o + 0x24, 4)});
    m.Cmd(21, {S16(m.Read(0x5014A8, 2))});
    m.Cmd(18, {0, F(1.5f), 0});
    // ModelObjectListSendPass stores the object's list key at 0x501AE0 before the call, so the
    // scale follows that key.
    const float f = float(double(m.Read(0x501AE0, 4)));
    m.Begin(2);
    m.Param(F(0.06f));
    m.Param(F(f));
    const uint32_t r = m.Result();
    m.Begin(19);
    m.Param(m.mode_flag_a ? F(AsF(r) * m.factor_k) : r);
    m.Param(r);
    m.Param(F(1.0f));
    m.r[30] = 0;
    WithBlock(m, m.Read(0x231EB8 + 4 * (m.Read(o + 0x94, 1) & 7), 4));
    m.Cmd(6, {});
  }
  const uint32_t x = m.Read(o + 0x1C, 4), y = m.Read(o + 0x20, 4), z = m.Read(o + 0x24, 4);
  const uint32_t h = m.Read(o + 0x5C, 4);
  m.Cmd(18, {x, F(AsF(y) + AsF(h)), z});
  Rotation(m);
  if (m.Read(o + 0x5C, 4) != 0) {
    Secondary(m);
    m.Cmd(18, {0, F(-0.54f), 0});
    if (k == 1) WithBlock(m, 0x284788C);
    if (k == 2) WithBlock(m, 0x2847878);
  }
  WithBlock(m, m.Read(o + 0x14, 4));
  if (k >= 3) {
    WithBlock(m, k == 3 ? 0x284A2F8 : 0x284A2E4);
    const uint32_t i = (m.Read(o + 0x5A, 2) >> 11) & 7;
    WithBlock(m, m.Read((k == 3 ? 0x98B0 : 0x9890) + 4 * i, 4));
  }
  if (k >= 2) {
    if (m.Read(o + 0x5C, 4) != 0) {
      // At most three objects get this extra list until the counter at 0x501120 is reset. Command
      // 6 followed by 5 drops the current transform and starts again, leaving the closing command
      // 6 balanced.
      const uint32_t n = m.Read(0x501120, 2);
      if (n < 3) {
        m.mem.Write(0x501120, 2, n + 1);
        m.Cmd(6, {});
        m.Cmd(5, {});
        m.Cmd(18, {m.Read(o + 0x1C, 4), m.Read(o + 0x20, 4), m.Read(o + 0x24, 4)});
        Rotation(m);
        m.Cmd(19, {F(1.0f), F(0.01f), F(1.0f)});
        Secondary(m);
        WithBlock(m, 0x2843A34);
      }
    } else {
      m.r[16] = 0x2843A34;
      ModelEntryListSend(m, 0);
    }
  }
  m.Cmd(6, {});
  if (k == 4) m.Write(m.r[29] + 0x10, 4, saved);
  m.Finish(flag);
}

// Sends the classified list. If the opening test fails, count stays at 32 and only the closing
// adjustment runs.
void ModelObjectListSendPass(Model& m, uint32_t flag) {
  uint32_t count = 32;
  if ((m.Read(0x501090, 4) & 0x117800A8) != 0 && int32_t(m.Read(0x501A8C, 4)) <= 192) {
    const uint32_t n = m.mem.Get(0x503200);
    count = 0;
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t p = 0x503208 + 8 * i;
      m.mem.Write(0x501AE0, 4, S16(m.Read(p + 4, 2)));
      m.r[24] = m.Read(p, 4);
      const uint32_t t = m.Read(m.r[24] + 0xD0, 1) & 7;
      if (t != 0) ++count;
      uint32_t k = 0;
      if (t == 0) continue;
      if (t == 1 || t >= 5) {
        k = 1;
      } else {
        uint32_t want = t;
        // Falls to the next lower class while the wanted one has no count left: t = 4 with
        // 0x503204 at 0 and 0x503203 at 2 gives 3. Class 1 is taken without a test.
        if (want == 4) want = m.mem.Get(0x503204) ? 4 : 3;
        if (want == 3) want = m.mem.Get(0x503203) ? 3 : 2;
        if (want == 2) want = m.mem.Get(0x503202) ? 2 : 1;
        k = want;
      }
      m.mem.Set(0x503200 + k, uint8_t(m.mem.Get(0x503200 + k) - 1));
      m.Write(m.r[24] + 0xD0, 1, k);
      // ModelObjectSendClass sends the list at +0x14, so the pointer for class k must be in place
      // first.
      m.Write(m.r[24] + 0x14, 4, m.Read(m.r[24] + 0x70 + 4 * k, 4));
      ModelObjectSendClass(m, k, 0);
    }
  }
  const uint32_t s = m.Read(0x859C + m.mem.Get(0x501460), 1);
  CountAdjustAndShiftHost(m.send, m.mem, s, count);
  m.mem.Set(0x5014F7, uint8_t(count));
  m.Finish(flag);
}

// Computes four corner points into +0xF8, where CornerHit reads them. Bit 0x800 marks them as
// current, so repeated calls do nothing until ModelNativeProcA clears it, even if the entry has
// moved.
void ModelSlotCornerPointsUpdate(Model& m, uint32_t e) {
  if (m.Read(e, 4) & 0x800) return;
  m.r[30] = 0x0505;
  m.copro.Command(0x50, m.r[30]);
  m.r[30] = 0x1010;
  m.copro.Command(0x100, m.r[30]);
  m.r[30] = 0;
  m.Cmd(18, {m.Read(e + 0x1C, 4), m.Read(e + 0x20, 4), m.Read(e + 0x24, 4)});
  m.Cmd(21, {S16(m.Read(e + 0x58, 2))});
  const uint32_t b = S16(m.Read(e + 0x2C, 2));
  m.Begin(22);
  m.Param(b);
  for (uint32_t k = 0; k < 4; ++k) {
    m.Begin(26);
    for (uint32_t j = 0; j < 3; ++j) m.Param(m.Read(0x231F20 + 12 * k + 4 * j, 4));
    for (uint32_t j = 0; j < 3; ++j) m.Write(e + 0xF8 + 12 * k + 4 * j, 4, m.Result());
  }
  m.Begin(6);
  m.r[30] = 0;
  m.Write(e, 4, m.Read(e, 4) | 0x800);
}

void ModelNativeProcB(Model& m, uint32_t flag) {
  const uint32_t rec = m.r[29];
  // Maps -1024..1023 to sixteen cells of 128; values outside wrap. x = 100 gives column 8 and z =
  // -300 gives row 5, so the cell is 8 + 5 * 16 = 88.
  const uint32_t col = ((uint32_t(m.Round(m.mem.ReadFloat(rec + 0x1C))) + 1024) >> 7) & 15;
  const uint32_t row = ((uint32_t(m.Round(m.mem.ReadFloat(rec + 0x24))) + 1024) >> 7) & 15;
  m.r[16] = col + row * 16;
  m.r[17] = row * 16;
  m.Write(rec + 0x2E, 2, m.r[16] & 0xFFFF);
  m.Finish(flag);
}

// Walks the list from its last entry to its first, classing each object by its key. An object
// whose cell bit is clear keeps its old key and gets band 0.
void ModelObjectListClassify(Model& m, uint32_t flag) {
  const uint32_t n = m.mem.Get(0x503200);
  m.send.counter = 0;
  uint32_t c1 = 0, c2 = 0, c3 = 0, c4 = 0;
  int32_t prev = 0x7FFF;
  m.r[19] = 0x503208 + 8 * n;
  for (uint32_t i = 0; i < n; ++i) {
    m.send.enable = 0;
    m.r[19] -= 8;
    const uint32_t obj = m.Read(m.r[19], 4);
    int32_t key = int16_t(m.Read(m.r[19] + 4, 2));
    uint32_t bands = 0;
    const uint32_t c = m.Read(obj + 0x2E, 2);
    if ((m.Read(0x501520 + 4 * (c >> 5), 4) >> (c & 31)) & 1) {
      m.Begin(26);
      m.Param(m.Read(obj + 0x1C, 4));
      m.Param(m.Read(obj + 0x20, 4));
      m.Param(m.Read(obj + 0x24, 4));
      m.r[16] = m.Result();
      m.r[17] = m.Result();
      const uint32_t d = m.Result();
      m.r[30] = 0;
      key = m.Round(AsF(d));
      m.r[16] = uint32_t(m.Round(std::fabs(AsF(m.r[16]))));
      ViewMarginTestHost(m.send, m.r[16], 5, uint32_t(key));
      if (key > int32_t(m.r[16])) {
        m.r[17] = uint32_t(m.Round(std::fabs(AsF(m.r[17]))) - 5);
        if (key > int32_t(m.r[17]) && key >= 0 && key <= 256) {
          bands = 1, ++c1;
          if (key <= 100) {
            bands = 2, ++c2;
            if (key <= 35) {
              bands = 3, ++c3;
              if (key <= 20) bands = 4, ++c4;
            }
          }
        }
      }
    }
    const uint32_t byte = SendClassSetHost(m.send, m.mem, bands);
    m.Write(obj + 0xD0, 1, byte);
    // One bubble step per entry carries the smallest key to the front in a single pass: 30, 10, 20
    // becomes 10, 30, 20. The i > 0 test stops the last entry from swapping with memory past the
    // list, since a key can exceed the starting 0x7FFF.
    if (key > prev && i > 0) {
      m.r[16] = m.r[19] + 8;
      const int32_t k2 = int16_t(m.Read(m.r[16] + 4, 2));
      const uint32_t o2 = m.Read(m.r[16], 4);
      m.Write(m.r[16] + 4, 2, uint32_t(key) & 0xFFFF);
      m.Write(m.r[16], 4, obj);
      key = k2;
      m.Write(m.r[19], 4, o2);
    }
    m.Write(m.r[19] + 4, 2, uint32_t(key) & 0xFFFF);
    prev = key;
  }
  // The counters are nested, so differences give each class alone: 10, 6, 3, 1 become 4, 3, 2, 1.
  m.mem.Set(0x503201, uint8_t(c1 - c2));
  m.mem.Set(0x503202, uint8_t(c2 - c3));
  m.mem.Set(0x503203, uint8_t(c3 - c4));
  m.mem.Set(0x503204, uint8_t(c4));
  const uint32_t w = m.Read(0x501208, 4);
  // ModelObjectListSendPass treats 5 as class 1.
  if (w != 0 && m.Read(w + 0xD0, 4) != 0) m.Write(w + 0xD0, 4, 5);
  m.Finish(flag);
}

}  // namespace game::emu_native::testing
