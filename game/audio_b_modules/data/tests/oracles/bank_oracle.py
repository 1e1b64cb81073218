#!/usr/bin/env python3
"""Writes sound banks in the "@UTF" table format (a directory table whose rows carry the section
tables as data blocks) and answers, from the values it wrote, what the sound-data object's lookups
and queries must give. Usage: bank_oracle.py CASE, CASE one of: main, shape-E-P-B-L (entry, parameter,
block and element column counts), bulk-N (N entries and no elements, for the bench), sections-MASK (only the sections of
the bit mask), code (an element row with code 1), outside (a section outside the bank).

Output, one item per line; texts are hex, N for null, E for empty:
  BANK <hex>
  ENTRY <row> <name> <id> <parameter-set name> <text2> <flags>
  PARAMFIELD <row> <offset> <s|w|b|f> <value>     (f: float bits; s: text)
  BLOCK <name> <code1> <value1> <code2> <code3> <value2> <size>
  ELEMENT <index> <label> <name> <scale bits>
  NAMED <name> <value>
  ISGROUP <row> <result> <status>   GROUPMODE <row> <result> <status>   CHILDCOUNT <row> <n>
  CHILDNAME <row> <index> <name> <status>   LEAF <row> <count> <status>
  BLOCKINFO <row> <w0> <w1> <w2> <status>   COLLECT <name> <capacity> <count> <status> <names...>
  LOGPOS <x bits> <result bits>
"""
import struct
import sys

import numpy as np

K1 = np.float32(0.001)
K2 = np.float32(0.01)
LO = np.float32(20.0)
HI = np.float32(20000.0)
SECTIONS = [b"entries", b"params", b"blocks", b"values", b"elements"]
MAX_DEPTH = 32
LINE = 127

U8, S8, U16, S16, U32, S32, U64, F32, STRING, BLOCK = 0, 1, 2, 3, 4, 5, 6, 8, 10, 11


def f32(x):
    return np.float32(x)


def bits(x):
    return struct.unpack(">I", struct.pack(">f", float(np.float32(x))))[0]


def hx(t):
    if t is None:
        return "N"
    return t.hex() if t else "E"


def table(name, columns, rows, data=b""):
    """columns: [(name, type)], rows: [[value per column]]; every column per row."""
    pool = bytearray(b"<NULL>\0")
    offsets = {}

    def text(t):
        if t is None:
            return 0
        if t not in offsets:
            offsets[t] = len(pool)
            pool.extend(t + b"\0")
        return offsets[t]

    text(name)
    width = {U8: 1, S8: 1, U16: 2, S16: 2, U32: 4, S32: 4, U64: 8, F32: 4, STRING: 4, BLOCK: 8}
    desc = bytearray()
    for cname, t in columns:
        desc.append(t | 0x40 | 0x10)
        desc += struct.pack(">I", text(cname))
    row_width = sum(width[t] for _, t in columns)
    body_rows = bytearray()
    for r in rows:
        for (_, t), v in zip(columns, r):
            if t in (U8, S8):
                body_rows += struct.pack(">B", v & 0xFF)
            elif t in (U16, S16):
                body_rows += struct.pack(">H", v & 0xFFFF)
            elif t in (U32, S32):
                body_rows += struct.pack(">I", v & 0xFFFFFFFF)
            elif t == U64:
                body_rows += struct.pack(">Q", v)
            elif t == F32:
                body_rows += struct.pack(">f", float(np.float32(v)))
            elif t == STRING:
                body_rows += struct.pack(">I", text(v))
            else:
                body_rows += struct.pack(">II", *v)
    rows_off = 24 + len(desc)
    strings_off = rows_off + len(body_rows)
    data_off = (strings_off + len(pool) + 7) & ~7
    pad = data_off - strings_off - len(pool)
    header = struct.pack(">BBHIIIHHI", 0, 1, rows_off, strings_off, data_off, offsets[name], len(columns),
                         row_width, len(rows))
    body = header + desc + body_rows + pool + bytes(pad) + data
    return struct.pack(">II", 0x40555446, len(body)) + body


def bank(sections):
    """sections: [(name, image)] -> the directory table with the images in its data pool."""
    data = bytearray()
    rows = []
    for name, image in sections:
        while len(data) % 8:
            data.append(0)
        rows.append([name, 1, (len(data), len(image))])
        data += image
    return table(b"directory", [(b"name", STRING), (b"kind", U8), (b"data", BLOCK)], rows, bytes(data))


# ---- parameter sets ----

def param_types(n):
    t = {}
    for c in range(n):
        t[c] = U16
    for c in (0, 3, 4, 20, 21, 30, 47) + tuple(range(39, 47)):
        t[c] = STRING
    for c in (1, 2, 8, 15, 18, 19, 48, 49, 51, 74, 79, 84, 85, 86, 88):
        t[c] = U8
    for c in (5, 6, 52, 53, 54, 55, 56, 57):
        t[c] = S16
    t[7] = U32
    t[87] = U32
    return [t[c] for c in range(n)]


def param_row(seed, name, kind, mode, children, names):
    """Cells of one parameter row for every column up to 89."""
    v = []
    for c in range(89):
        x = (seed * 7919 + c * 104729) & 0xFFFF
        v.append(x)
    v[0], v[1], v[2], v[3], v[4] = name, kind, mode, children, names
    v[5] = (seed * 3001) & 0xFFFF  # signed: half of them negative
    v[6] = (0x8000 + seed * 17) & 0xFFFF
    v[7] = (seed * 2654435761) & 0xFFFFFFFF
    for c in (20, 21, 30, 47):
        v[c] = b"t%d_%d" % (c, seed) if (seed + c) % 3 else None
    for c in range(39, 47):
        v[c] = b"l%d" % c if (seed + c) % 2 else None
    for c in (1, 2, 8, 15, 18, 19, 48, 49, 51, 74, 79, 84, 85, 86, 88):
        if c not in (1, 2):
            v[c] &= 0xFF
    for c in range(52, 58):
        v[c] = (seed * 977 + c * 31337) & 0xFFFF
    # Columns 16 and 17: a band from log positions (in range, out of range, equal) or, with both 0,
    # from columns 80-83.
    case = seed % 4
    if case == 0:
        v[16], v[17] = 0, 0
    elif case == 1:
        v[16], v[17] = 10, 60000
    elif case == 2:
        v[16], v[17] = 300, 300
    else:
        v[16], v[17] = 150, 2500
    v[87] = (seed * 40503) & 0xFFFFFFFF
    return v


def log_position(x):
    x = f32(x)
    if LO > x:
        x = LO
    if x > HI:
        x = HI
    ln_lo = np.log(LO)
    d = f32(np.log(HI) / ln_lo) - f32(1.0)
    t = f32(f32(np.log(x) / ln_lo) - f32(1.0)) / d
    t = f32(t)
    if not (t > 0.0):
        return f32(0.0)
    if not (t < 1.0):
        return f32(1.0)
    return t


def param_record(v, ncols):
    """Expected (offset, kind, value) of the record read from a row with cells v of a table of ncols."""
    def cell(c):
        if c >= ncols:
            return None if param_types(89)[c] == STRING else 0
        return v[c]

    def u16(c):
        return f32(cell(c) & 0xFFFF)

    def s16(c):
        x = cell(c) & 0xFFFF
        return f32(x - 0x10000 if x & 0x8000 else x)

    out = []
    s = lambda off, c: out.append((off, "s", cell(c)))
    w = lambda off, x: out.append((off, "w", x & 0xFFFFFFFF))
    b = lambda off, x: out.append((off, "b", x & 0xFF))
    f = lambda off, x: out.append((off, "f", bits(x)))
    s(0, 0); w(4, cell(1) & 0xFF); w(8, cell(2) & 0xFF); s(12, 3); s(16, 4)
    f(20, s16(5) * K1); f(24, s16(6)); f(28, f32(cell(7) & 0xFFFFFFFF))
    for i in range(5):
        f(32 + 4 * i, u16(9 + i))
    f(52, u16(14) * K1)
    s(208, 20); s(212, 21)
    for i in range(8):
        f(144 + 4 * i, u16(22 + i) * K2)
        f(216 + 4 * i, u16(31 + i) * K2)
        s(284 + 4 * i, 39 + i)
    s(280, 30); s(124, 47); w(120, cell(48) & 0xFF); w(128, cell(49) & 0xFF); f(132, u16(50)); b(136, cell(51))
    w(140, 0)
    if ncols <= 52:
        for i in range(8):
            f(176 + 4 * i, 1.0)
            f(248 + 4 * i, 1.0)
        w(56, 0)
        for off in (60, 64, 68, 72, 76, 80):
            f(off, 0.0)
        a, bb = u16(16), u16(17)
        band = (0.0, 1.0, 1.0, 1.0) if a == bb else (log_position(a), 1.0, log_position(bb), 1.0)
        b(116, 2)
        for i in range(6):
            f(316 + 4 * i, 0.0)
    else:
        for i in range(8):
            f(176 + 4 * i, u16(58 + i) * K2)
            f(248 + 4 * i, u16(66 + i) * K2)
        w(56, cell(74) & 0xFF)
        f(60, u16(75) * K1); f(64, u16(76) * K1); f(68, 0.0); f(72, 1.0); f(76, u16(77) * K1); f(80, u16(78) * K1)
        a, bb = u16(16) * K1, u16(17) * K1
        if a == 0.0 and bb == 0.0:
            band = tuple(u16(80 + i) * K1 for i in range(4))
        else:
            band = (log_position(a), 1.0, log_position(bb), 1.0)
        b(116, cell(19))
        f(316, s16(52) * K1); f(320, s16(53) * K1); f(324, s16(54))
        for i in range(3, 6):
            f(316 + 4 * i, s16(52 + i) * K1)
    b(84, 2); w(88, 5)
    for i in range(4):
        f(92 + 4 * i, band[i])
    f(108, 0.0); f(112, 1.0)
    if ncols > 84:
        b(340, cell(84)); b(341, cell(85)); b(342, cell(86))
    else:
        b(340, 100); b(341, 0); b(342, 1)
    if ncols > 87:
        w(344, cell(87)); b(343, cell(88))
    else:
        w(344, 0); b(343, 0)
    return out


# ---- the model of the queries ----

def line_feeds(t):
    return 0 if t is None else t.count(b"\n") & 0xFFFF


def get_line(t, i):
    """(found, line) as the line cut gives it."""
    if t is None:
        return 0, b""
    parts = t.split(b"\n")
    if i >= len(parts) or (i == len(parts) - 1 and parts[i] == b""):
        return 0, b""
    return 1, parts[i][:LINE]


def count_lines(t):
    if not t:
        return 0
    return t.count(b"\n") + (0 if t.endswith(b"\n") else 1)


class Model:
    def __init__(self, params):
        self.params = params  # [(name, kind, mode, children, names, cells)]
        self.by_name = {p[0]: i for i, p in enumerate(params)}

    def leaf(self, row, depth=0):
        if depth >= MAX_DEPTH or row >= len(self.params):
            return None
        name, kind, mode, children, names, _ = self.params[row]
        if kind == 0:
            return 1
        if kind > 1:
            return None
        total, top = 0, 0
        for i in range(line_feeds(children)):
            ok, line = get_line(children, i)
            if not ok or line not in self.by_name:
                return None
            c = self.leaf(self.by_name[line], depth + 1)
            if c is None:
                return None
            total += c
            top = max(top, c)
        if mode == 0:
            return total
        if mode in (1, 2):
            return top
        return None

    def collect(self, name, capacity):
        out, state = [], {"status": 0}

        def walk(n, depth):
            if depth >= MAX_DEPTH or n not in self.by_name:
                state["status"] = -1
                return
            _, kind, _, children, names, _ = self.params[self.by_name[n]]
            for i in range(count_lines(names)):
                key = names.split(b"\n")[i].split(b":")[0][:LINE]
                if key in out:
                    continue
                if len(out) >= capacity:
                    state["status"] = -1
                    continue
                out.append(key)
            if kind == 1:
                for j in range(line_feeds(children)):
                    ok, line = get_line(children, j)
                    if ok:
                        walk(line, depth + 1)

        walk(name, 0)
        return out, state["status"]


def group_params():
    """Leaves, groups of every mode, a group nested in a group, an empty group, a cycle, a chain
    deeper than the walks go, and a kind outside 0-1."""
    P = []

    def add(name, kind, mode, children, names):
        P.append((name, kind, mode, children, names))

    for i in range(4):
        add(b"leaf%d" % i, 0, 0, b"blk%d" % (i % 3), b"x:1\ny:2\nx:3" if i == 0 else b"k%d:v\nshared:1\n" % i)
    add(b"sum3", 1, 0, b"leaf0\nleaf1\nleaf2\n", b"g:sum\n")
    add(b"max3", 1, 1, b"leaf0\nleaf1\nleaf2\n", None)
    add(b"max3b", 1, 2, b"leaf1\nleaf2\nleaf3\n", b"")
    add(b"pair", 1, 0, b"leaf1\nleaf2\n", b"p:1")
    add(b"nest1", 1, 1, b"leaf3\npair\n", b"n1:a::b\n")
    add(b"nest0", 1, 0, b"leaf3\npair\n", None)
    add(b"mode3", 1, 3, b"leaf0\n", None)
    add(b"empty", 1, 0, b"", None)
    add(b"onename", 1, 0, b"leaf0", b"solo:1")
    add(b"cycA", 1, 0, b"cycB\n", b"ca:1\n")
    add(b"cycB", 1, 0, b"cycA\n", b"cb:1\n")
    add(b"missing", 1, 0, b"leaf0\nnobody\n", None)
    add(b"badkind", 2, 0, b"leaf0\n", None)
    add(b"emptyline", 1, 0, b"leaf0\n\nleaf1\n", None)
    for d in range(34):
        add(b"deep%d" % d, 1, 0, b"deep%d\n" % (d + 1), b"d%d:1\n" % (d % 5))
    add(b"deep34", 0, 0, b"blk0", None)
    for d in range(31):
        add(b"ok%d" % d, 1, 0, b"ok%d\n" % (d + 1), None)
    add(b"ok31", 0, 0, b"blk1", None)
    add(b"long", 0, 0, b"blk0", b"K" * 200 + b":v\n" + b"k" * 127 + b":w")
    return P


def build(entry_cols, param_cols, block_cols, element_cols, section_mask=0x1F, element_code=0, n_entries=None):
    P = group_params()
    params = [(n, k, m, c, l, param_row(i + 1, n, k, m, c, l)) for i, (n, k, m, c, l) in enumerate(P)]
    model = Model(params)
    ptypes = param_types(param_cols)
    param_image = table(b"params", [(b"c%d" % c, ptypes[c]) for c in range(param_cols)],
                        [p[5][:param_cols] for p in params])
    # Entries: every parameter set named by one entry (ids spread, flags 0-3).
    if n_entries is None:
        entries = [(b"e_" + p[0], 0x1000 + 37 * i, p[0], b"second%d" % i if i % 2 else None, i % 4)
                   for i, p in enumerate(params)]
        entries.append((b"e_nowhere", 0xFFFFFFFF, b"nosuchset", None, 1))
    else:
        entries = [(b"sound_%05d" % i, i * 3 + 1, P[i % len(P)][0], None, 0) for i in range(n_entries)]
    etypes = [STRING, U32, STRING, STRING, U8][:entry_cols]
    entry_image = table(b"entries", [(b"e%d" % c, etypes[c]) for c in range(entry_cols)],
                        [list(e)[:entry_cols] for e in entries])
    blocks = [(b"blk%d" % i, (8 * i, 8), 1 + i, 2 + i, 3 + i, 0x10000 + i, 0x20000 + i) for i in range(3)]
    btypes = [STRING, BLOCK, U8, U8, U8, U32, U32][:block_cols]
    block_image = table(b"blocks", [(b"b%d" % c, btypes[c]) for c in range(block_cols)],
                        [list(b)[:block_cols] for b in blocks], bytes(range(32)))
    elements = [(b"lab%d" % i, b"el%d" % (i % 4) if i != 5 else b"el2", element_code if i == 2 else 0, (0, 4), 10 * i)
                for i in range(7)]
    eltypes = [STRING, STRING, U8, BLOCK, U8][:element_cols]
    element_image = table(b"elements", [(b"l%d" % c, eltypes[c]) for c in range(element_cols)],
                          [list(e)[:element_cols] for e in elements], bytes(8))
    named = [(b"volume", 80), (b"pitch", 0xFFFFFFFF), (b"zero", 0)]
    named_image = table(b"values", [(b"n", STRING), (b"v", U32)], [list(x) for x in named])
    images = [entry_image, param_image, block_image, named_image, element_image]
    sections = [(SECTIONS[i], images[i]) for i in range(5) if section_mask >> i & 1]
    image = bank(sections)
    print("BANK", image.hex())

    if section_mask & 1:
        for r, e in enumerate(entries):
            text2 = e[3] if entry_cols > 3 else None
            flags = e[4] if entry_cols > 4 else 0
            print("ENTRY", r, hx(e[0]), e[1], hx(e[2]), hx(text2), flags)
    if not section_mask & 2:
        return
    for r, p in enumerate(params):
        for off, kind, value in param_record(p[5], param_cols):
            print("PARAMFIELD", r, off, kind, hx(value) if kind == "s" else value)
    if section_mask & 4:
        for b in blocks:
            print("BLOCK", hx(b[0]), b[2], b[5], b[3], b[4], b[6] if block_cols > 6 else 0, b[1][1])
    if section_mask & 16:
        for i, e in enumerate(elements):
            scale = f32(e[4]) * K2 if element_cols > 4 else f32(0.0)
            print("ELEMENT", i, hx(e[0]), hx(e[1]), bits(scale))
    if section_mask & 8:
        for n, v in named:
            print("NAMED", hx(n), v)
    for r, p in enumerate(params):
        kind, mode, children = p[1], p[2], p[3]
        print("ISGROUP", r, kind if kind <= 1 else 0, 0 if kind <= 1 else -1)
        gm = 0 if kind == 0 else (mode + 1 if kind == 1 and mode <= 6 else 0)
        print("GROUPMODE", r, gm, 0 if kind == 0 or (kind == 1 and mode <= 6) else -1)
        print("CHILDCOUNT", r, line_feeds(children))
        for i in range(line_feeds(children) + 1):
            ok, line = get_line(children, i)
            name = line if ok and line in model.by_name else None
            print("CHILDNAME", r, i, hx(name), 0 if name is not None else -1)
        c = model.leaf(r)
        print("LEAF", r, c if c is not None else 0, 0 if c is not None else -1)
        if kind == 0 and section_mask & 4:
            blk = next((b for b in blocks if b[0] == children), None)
            if blk is not None:
                print("BLOCKINFO", r, blk[3], blk[5], blk[6] if block_cols > 6 else 0, 0)
            else:
                print("BLOCKINFO", r, 0, 0, 0, -1)
        elif kind != 0:
            print("BLOCKINFO", r, 0, 0, 0, -1)
        for cap in (64, 2):
            names, status = model.collect(p[0], cap)
            print("COLLECT", hx(p[0]), cap, len(names), status, *[hx(n) for n in names])
    names, status = model.collect(b"nosuchset", 64)
    print("COLLECT", hx(b"nosuchset"), 64, len(names), status)


def main():
    case = sys.argv[1]
    if case == "main":
        build(5, 88, 7, 5)
        for x in [1.0, 19.99, 20.0, 20.0001, 632.4555, 1000.0, 19999.0, 20000.0, 1e9, 0.0, -5.0]:
            print("LOGPOS", bits(x), bits(log_position(x)))
    elif case.startswith("shape-"):
        e, p, b, l = (int(x) for x in case.split("-")[1:])
        build(e, p, b, l)
    elif case.startswith("bulk-"):
        build(5, 88, 7, 5, section_mask=0x0F, n_entries=int(case.split("-")[1]))
    elif case.startswith("sections-"):
        build(5, 88, 7, 5, section_mask=int(case.split("-")[1]))
    elif case == "outside":
        # A directory whose entry row names its table by an 8-byte word instead of a data block: an
        # address and size that lie outside the bank.
        image = table(b"directory", [(b"name", STRING), (b"kind", U8), (b"data", U64)],
                      [[b"entries", 1, (0x7FF00000 << 32) | 0x100]])
        print("BANK", image.hex())
    elif case == "code":
        build(5, 88, 7, 5, element_code=1)


if __name__ == "__main__":
    main()
