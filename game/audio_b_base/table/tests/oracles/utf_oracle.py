#!/usr/bin/env python3
"""Writes seeded "@UTF" table images (seeds FIRST to LAST) and, for each, and answers, from the values it wrote, what every getter,
search and sorted index of the table reader must give. Usage: utf_oracle.py FIRST [LAST]. Output,
one item per line, each table beginning with its IMAGE line:
  IMAGE <hex>
  SHAPE <columns> <rows>
  GET <row> <column> <u8> <u16> <u32> <u64|?> <float bits|?> <string: N, hex text or ?> <value: hex|?>
  FINDCOL <hex name> <result>
  FINDSTR <column> <hex key> <result>        (before any index)
  FINDU32 <column> <key> <result>
  INDEX <column> <key> ...                   (keys in index order; ANY when the order is free)
  SORTED <column> <hex key> <1 found | 0 missing>
"""
import random
import struct
import sys

WIDTH = [1, 1, 2, 2, 4, 4, 8, 8, 4, 8, 4, 8, 16]
NAMES = [b"a", b"b", b"col", b"x", b"name"]
TEXTS = [b"b", b"a", b"c", b"bb", b"", b"zeta", b"\xe9t\xe9"]


def encode(t, v):
    if t in (0, 1):
        return struct.pack(">B", v)
    if t in (2, 3):
        return struct.pack(">H", v)
    if t in (4, 5, 8, 10):
        return struct.pack(">I", v)
    if t in (6, 7, 9):
        return struct.pack(">Q", v)
    if t == 11:
        return struct.pack(">II", *v)
    if t == 12:
        return struct.pack(">QQ", *v)
    return b""


def random_value(rng, t, text_offsets, data_size):
    if t in (0, 1):
        return rng.randrange(256)
    if t in (2, 3):
        return rng.randrange(65536)
    if t in (4, 5):
        return rng.choice([rng.randrange(1 << 32), rng.randrange(8)])
    if t in (6, 7):
        return rng.randrange(1 << 64)
    if t == 8:
        return struct.unpack(">I", struct.pack(">f", abs(rng.uniform(-1e6, 1e6)) * rng.choice([1, -1])))[0] | 0
    if t == 9:
        return struct.unpack(">Q", struct.pack(">d", rng.uniform(-1e9, 1e9)))[0]
    if t == 10:
        return rng.choice(text_offsets + [0])
    if t == 11:
        off = rng.randrange(data_size + 1)
        return (off, rng.randrange(data_size - off + 1))
    if t == 12:
        return (rng.randrange(1 << 64), rng.randrange(1 << 64))
    return None


def main():
    first = int(sys.argv[1])
    last = int(sys.argv[2]) if len(sys.argv) > 2 else first
    for seed in range(first, last + 1):
        table(seed)


def table(seed):
    rng = random.Random(seed)
    pool = bytearray(b"<NULL>\0")
    offsets = {}
    for text in [b"table"] + NAMES + TEXTS:
        offsets[text] = len(pool)
        pool += text + b"\0"
    text_offsets = [offsets[t] for t in TEXTS]
    data = bytes(rng.randrange(256) for _ in range(rng.randrange(1, 24)))

    columns = []
    for _ in range(rng.randrange(1, 7)):
        t = rng.choice(list(range(13)) + [4, 10, 10, 13])
        name = rng.choice(NAMES + [None, b""])
        per_row = rng.random() < 0.7 and t < 13
        const = rng.random() < 0.4
        columns.append({
            "type": t,
            "name": name,
            "per_row": per_row,
            "const": random_value(rng, t, text_offsets, len(data)) if const else None,
            "has_const": const,
        })
    nrows = rng.randrange(0, 7)
    offset = 0
    for c in columns:
        c["offset"] = offset
        if c["per_row"]:
            offset += WIDTH[c["type"]]
    row_width = offset + rng.randrange(0, 4)
    cells = [[random_value(rng, c["type"], text_offsets, len(data)) if c["per_row"] else None for c in columns]
             for _ in range(nrows)]

    desc = bytearray()
    for c in columns:
        flags = c["type"] | (0x40 if c["per_row"] else 0) | (0x20 if c["has_const"] else 0)
        if c["name"] is not None:
            flags |= 0x10
        desc.append(flags)
        if c["name"] is not None:
            desc += struct.pack(">I", offsets[c["name"]] if c["name"] else 0)
        if c["has_const"]:
            desc += encode(c["type"], c["const"])
    rows_off = 24 + len(desc)
    rows = bytearray()
    for r in range(nrows):
        row = bytearray(row_width)
        for c, v in zip(columns, cells[r]):
            if c["per_row"]:
                e = encode(c["type"], v)
                row[c["offset"]:c["offset"] + len(e)] = e
        rows += row
    strings_off = rows_off + len(rows)
    data_off = strings_off + len(pool)
    header = struct.pack(">BBHIIIHHI", 0, 1, rows_off, strings_off, data_off, offsets[b"table"], len(columns),
                         row_width, nrows)
    body = header + desc + rows + pool + data
    image = struct.pack(">II", 0x40555446, len(body)) + body
    print("IMAGE", image.hex())
    print("SHAPE", len(columns), nrows)

    def text_at(offset_value):
        if offset_value == 0:
            return None
        start = strings_off + offset_value
        end = body.find(b"\0", start)
        return None if start >= len(body) or end < 0 else bytes(body[start:end])

    def value_area(t, v):
        """The value record's 8 value bytes, or None when they hold a guest address."""
        if v is None:
            return bytes(8)
        if t in (10, 11):
            return None
        if t == 12:
            return struct.pack(">Q", v[0])
        return encode(t, v).ljust(8, b"\0")

    def source(c, r):
        """('cell', cell body offset) or ('const', value) or None."""
        if c["per_row"] and 0 <= r < nrows:
            return ("cell", rows_off + r * row_width + c["offset"])
        if c["has_const"]:
            return ("const", c["const"])
        return None

    for r in list(range(nrows + 1)) + [0xFFFFFFFF]:
        for k, c in enumerate(columns):
            t = c["type"]
            s = source(c, r)
            ints = [0, 0, 0]
            u64 = flt = "?"
            string = value = "?"
            if s is None:
                u64, flt, string, value = "0", "0", "N", "ff:" + bytes(8).hex()
            else:
                v = cells[r][k] if s[0] == "cell" else s[1]
                if t <= 5:
                    ints = [v & 0xFF, v & 0xFFFF, v & 0xFFFFFFFF]
                if s[0] == "cell":
                    at = s[1]
                    raw8 = body[at:at + 8] if at + 8 <= len(body) else None
                    if raw8 is None:
                        raw8 = value_area(t, c["const"]) if c["has_const"] else bytes(8)
                    u64 = "?" if raw8 is None else str(int.from_bytes(raw8, "big"))
                    flt = str(int.from_bytes(body[at:at + 4], "big"))
                    string_value = text_at(int.from_bytes(body[at:at + 4], "big"))
                    string = "N" if string_value is None else (string_value.hex() or "E")
                else:
                    area = value_area(t, v)
                    if area is not None:
                        u64 = str(int.from_bytes(area, "big"))
                        flt = str(int.from_bytes(area[:4], "big"))
                    if t == 10:
                        string_value = text_at(v)
                        string = "N" if string_value is None else (string_value.hex() or "E")
                area = value_area(t, v)
                value = "?" if area is None else "%02x:%s" % (t, area.hex())
                if t >= 13:
                    value = "%02x:%s" % (t, bytes(8).hex())
            print("GET", r, k, *ints, u64, flt, string, value)

    for name in NAMES + [b"missing"]:
        found = next((k for k, c in enumerate(columns) if c["name"] and c["name"] == name), -1)
        print("FINDCOL", name.hex(), found)

    for k, c in enumerate(columns):
        for key in TEXTS + [b"nope"]:
            if not c["per_row"] or c["type"] != 10:
                result = -1
            else:
                result = next((r for r in range(nrows) if text_at(cells[r][k]) == key), nrows)
            print("FINDSTR", k, key.hex() or "E", result)
        if c["per_row"] and c["type"] == 4:
            keys = {cells[r][k] for r in range(nrows)} | {12345}
        else:
            keys = {7}
        for key in sorted(keys):
            result = -1
            if c["per_row"] and c["type"] == 4:
                result = next((r for r in range(nrows) if cells[r][k] == key), -1)
            print("FINDU32", k, key, result)

    for k, c in enumerate(columns):
        t = c["type"]
        rows_values = []
        for r in range(nrows):
            s = source(c, r)
            v = None if s is None else (cells[r][k] if s[0] == "cell" else s[1])
            rows_values.append(v)
        if t == 10:
            def text_key(v):
                x = text_at(v) if v is not None else None
                return (0, b"") if x is None else (1, x)
            order = sorted(rows_values, key=text_key)
            keys = ["N" if text_key(v)[0] == 0 else (text_key(v)[1].hex() or "E") for v in order]
            print("INDEX", k, *keys)
            for key in TEXTS + [b"nope", b"bbb"]:
                present = any(text_key(v) == (1, key) for v in rows_values)
                print("SORTED", k, key.hex() or "E", 1 if present else 0)
        elif t <= 9 and all(v is not None for v in rows_values) and c["per_row"]:
            def number(v):
                if t in (0, 2, 4):
                    return v
                if t in (1, 3, 5, 6, 7):
                    bits = 8 * WIDTH[t]
                    return v - (1 << bits) if v >> (bits - 1) else v
                if t == 8:
                    return struct.unpack(">f", struct.pack(">I", v))[0]
                return struct.unpack(">d", struct.pack(">Q", v))[0]
            order = sorted(rows_values, key=number, reverse=True)
            print("INDEX", k, *[value_area(t, v).hex() for v in order])
        else:
            print("INDEX", k, "ANY")


if __name__ == "__main__":
    main()
