#!/usr/bin/env python3
"""Writes archive tables in the library's "@UTF" table format and answers, from the values it wrote,
what the table-of-contents lookups must give. Usage:
  toc.py table ROWS SEED SORTED REVISION   file table; prints IMAGE, then ROW <row> <stored> <size>
                                           <offset> <attribute> per row (offset and sizes as a reader
                                           sees them, data base applied), then QUERY <hex name> <row|-1>.
  toc.py ids SEED STEP                     ids-only layout; prints IMAGE16, IMAGE32, ALIGN, BASE,
                                           CACHE16 / CACHE32 (hex 64-bit values, step STEP), then
                                           ID <id> <found 0/1> <stored> <size> <offset>.
  toc.py fixed                             the two id tables {1: 10, 5: 3000} and {3: 70000}.
  toc.py files DIR:FILE:STORED:OFFSET ...  a file table of the given rows: IMAGE.
  toc.py groups DEPTH                      group tables with a file DEPTH directories deep.
  toc.py hash SEED COUNT                   seeded names: HASH <hex name> <hash>.
  toc.py map SEED                          an id-to-row table for `table`'s rows: IMAGE, then MAP <id> <row>.
"""
import random
import struct
import sys

U16, U32, U64, STR = 2, 4, 6, 10
WIDTH = {U16: 2, U32: 4, U64: 8, STR: 4}


def utf(columns, rows):
    """columns: [(name, type)]; rows: list of value lists (strings as bytes)."""
    pool = bytearray(b"<NULL>\0")
    offsets = {}

    def text(t):
        if t not in offsets:
            offsets[t] = len(pool)
            pool.extend(t + b"\0")
        return offsets[t]

    text(b"table")
    desc = bytearray()
    for name, t in columns:
        desc.append(t | 0x40 | 0x10)
        desc += struct.pack(">I", text(name))
    width = sum(WIDTH[t] for _, t in columns)
    body_rows = bytearray()
    for r in rows:
        for (name, t), v in zip(columns, r):
            if t == STR:
                body_rows += struct.pack(">I", text(v))
            else:
                body_rows += v.to_bytes(WIDTH[t], "big")
    rows_off = 24 + len(desc)
    strings_off = rows_off + len(body_rows)
    data_off = strings_off + len(pool)
    header = struct.pack(">BBHIIIHHI", 0, 1, rows_off, strings_off, data_off, offsets[b"table"], len(columns),
                         width, len(rows))
    body = header + desc + body_rows + pool
    return (struct.pack(">II", 0x40555446, len(body)) + body).hex()


def fold(c):
    if ord("a") <= c <= ord("z"):
        return c - 32
    if c == 0x5C:
        return 0x2F
    return c


def signed(c):
    return c - 256 if c >= 128 else c


def char_compare(a, b):
    if a == b:
        return 0
    fa, fb = signed(fold(a)), signed(fold(b))
    return (fa > fb) - (fa < fb)


def name_compare(name, directory, file):
    name = list(name) + [0]
    i = 1 if name[0] in (0x2F, 0x5C) else 0
    if directory:
        d = list(directory)
        j = 1 if d[0] == 0x2F else 0
        while j < len(d):
            r = char_compare(name[i], d[j])
            if r:
                return r
            i, j = i + 1, j + 1
        if name[i] == 0:
            return -1
        if name[i] not in (0x2F, 0x5C):
            return char_compare(name[i], 0x2F)
        i += 1
    f = list(file) + [0]
    k = 0
    while True:
        r = char_compare(name[i], f[k])
        if r:
            return r
        if name[i] == 0:
            return 0
        i, k = i + 1, k + 1


def folded(name):
    return bytes(fold(c) for c in name)


DIRS = [b"", b"sound", b"Sound/bgm", b"voice", b"se"]


def table(rows, seed, sorted_rows, revision):
    rng = random.Random(seed)
    names = set()
    while len(names) < rows:
        d = rng.choice(DIRS)
        f = ("f%05d.%s" % (rng.randrange(10 ** 5), rng.choice(["bin", "snd", "dat"]))).encode()
        names.add((d, f))
    names = list(names)
    if sorted_rows:
        # The order of the name compare: the path a query spells (directory, '/', file), folded.
        names.sort(key=lambda x: folded((x[0] + b"/" + x[1]) if x[0] else x[1]))
    else:
        rng.shuffle(names)
    data_base = 4096
    out = []
    table_rows = []
    for r, (d, f) in enumerate(names):
        stored = rng.choice([0, rng.randrange(1, 1 << 20)])
        size = rng.choice([0, stored, rng.randrange(1 << 20)])
        offset = rng.randrange(1 << 34)
        attr = rng.randrange(1 << 32)
        table_rows.append([d, f, stored, size, offset, r + 100, b"u", attr])
        shown_size = stored if size == 0 and stored != 0 else size
        shown_attr = 0 if stored == 0 else attr
        base = 2048 if revision < 8 else data_base
        out.append("ROW %d %d %d %d %d" % (r, stored, shown_size, offset + base, shown_attr))
    cols = [(b"Dir", STR), (b"Name", STR), (b"Stored", U32), (b"Size", U32), (b"Offset", U64), (b"Id", U32),
            (b"User", STR), (b"Attr", U32)]
    print("IMAGE", utf(cols, table_rows))
    print("DATABASE", data_base)
    for line in out:
        print(line)
    queries = []
    for _ in range(min(rows, 40)):
        d, f = rng.choice(names)
        spelled = (d + b"/" + f) if d else f
        spelled = bytes(c ^ 0x20 if rng.random() < 0.3 and 97 <= (c | 0x20) <= 122 else c for c in spelled)
        if rng.random() < 0.3:
            spelled = b"/" + spelled
        if rng.random() < 0.3:
            spelled = spelled.replace(b"/", b"\\")
        queries.append(spelled)
    queries += [b"missing.bin", b"sound", b"sound/", b"zzz/a.bin", b""]
    # Large tables: the first row by its folded spelling (the names here spell uniquely).
    first = {}
    for r, (d, f) in enumerate(names):
        first.setdefault(folded((d + b"/" + f) if d else f), r)
    for q in queries:
        if rows <= 2000:
            row = next((r for r, (d, f) in enumerate(names) if name_compare(q, d, f) == 0), -1)
        else:
            row = first.get(folded(q[1:] if q[:1] in (b"/", b"\\") else q), -1)
        print("QUERY", q.hex() or "-", row)


def id_tables(rng, n16, n32):
    ids = rng.sample(range(1, 60000), n16 + n32)
    a, b = sorted(ids[:n16]), sorted(ids[n16:])
    t16 = [[i, rng.randrange(1 << 16), rng.randrange(1 << 16), rng.randrange(1 << 32)] for i in a]
    t32 = [[i, rng.randrange(1 << 22), rng.randrange(1 << 22), rng.randrange(1 << 32)] for i in b]
    return t16, t32


def ids(seed, step):
    rng = random.Random(seed)
    t16, t32 = id_tables(rng, rng.randrange(0, 30), rng.randrange(0, 30))
    align = rng.choice([1, 2, 32, 2048])
    base = rng.randrange(1 << 20)
    emit_ids(t16, t32, align, base, step)


def emit_ids(t16, t32, align, base, step, attributes=True):
    c16 = [(b"Id", U16), (b"Stored", U16), (b"Size", U16)] + ([(b"Attr", U32)] if attributes else [])
    c32 = [(b"Id", U16), (b"Stored", U32), (b"Size", U32)] + ([(b"Attr", U32)] if attributes else [])
    print("IMAGE16", utf(c16, [r[:len(c16)] for r in t16]))
    print("IMAGE32", utf(c32, [r[:len(c32)] for r in t32]))
    print("ALIGN", align)
    print("BASE", base)

    def aligned(s):
        return (s + align - 1) & ~(align - 1)

    for name, t in (("CACHE16", t16), ("CACHE32", t32)):
        values = []
        if step > 0:
            j = 0
            while True:
                start = j + 1 if step == 1 else (j + 1) * step - 1
                if start > len(t):
                    break
                values.append(sum(aligned(r[1]) for r in t[:start]))
                j += 1
        print(name, " ".join("%x" % v for v in values) or "-")
    everything = sorted([(r[0], r, 16) for r in t16] + [(r[0], r, 32) for r in t32])
    probe = set(r[0] for r in t16 + t32)
    probe |= {0, 1, 65535}
    probe |= {i + 1 for i in probe if i < 65535}
    for i in sorted(probe):
        match = [e for e in everything if e[0] == i]
        if not match:
            print("ID", i, 0, 0, 0, 0)
            continue
        _, row, _ = match[0]
        offset = base + sum(aligned(e[1][1]) for e in everything if e[0] < i)
        print("ID", i, 1, row[1], row[2], offset)


def fixed():
    emit_ids([[1, 10, 10, 7], [5, 3000, 3000, 9]], [[3, 70000, 70000, 11]], 2048, 0, 0)


def id_map(seed):
    rng = random.Random(seed)
    n = rng.randrange(1, 50)
    ids = sorted(rng.sample(range(1, 65536), n))
    rows = [[i, rng.randrange(0, 40)] for i in ids]
    print("IMAGE", utf([(b"Id", U16), (b"Row", U32)], rows))
    for i, r in rows:
        print("MAP", i, r)


def name_hashes(seed, count):
    """Seeded names (ASCII, '/', bytes above 0x7F) and the file-list hash of each."""
    rng = random.Random(seed)
    for _ in range(count):
        name = bytes(rng.choice([rng.randrange(1, 256), 0x2F, 0x5C, rng.randrange(0x61, 0x7B)])
                     for _ in range(rng.randrange(1, 40)))
        total, second = 0, False
        for k, c in enumerate(name, 1):
            if second:
                second = False
            else:
                if c == 0x2F:
                    c = 0x5C
                second = c >= 0x80
            total += k * (c - 256 if c >= 128 else c)
        total &= 0xFFFFFFFF
        print("HASH", name.hex(), total - (1 << 32) if total >= 1 << 31 else total)


def files(specs):
    """A file table of the rows given as DIR:FILE:STORED:OFFSET (revision 8, data base 0 applied by the caller)."""
    rows = []
    for k, spec in enumerate(specs):
        d, f, stored, offset = spec.split(":")
        rows.append([d.encode(), f.encode(), int(stored), int(stored), int(offset), k, b"", 0])
    cols = [(b"Dir", STR), (b"Name", STR), (b"Stored", U32), (b"Size", U32), (b"Offset", U64), (b"Id", U32),
            (b"User", STR), (b"Attr", U32)]
    print("IMAGE", utf(cols, rows))


def groups(depth):
    """Group tables: a tree root/d1/.../dDEPTH holding file f.bin (file-table row 1) and, at the top,
    g.bin (row 0); group "G1" lists both, group "G2" only g.bin. Prints TREE, ENTRIES, GROUPS images."""
    # tree rows: 0 root, 1 g.bin, 2.. the directories, last the deep file
    tree = [[b"", 0, 0], [b"g.bin", 0, 0]]
    tree[0][2] = -1
    parent = 0
    for k in range(depth):
        tree.append([("d%d" % (k + 1)).encode(), 0, 0])
        row = len(tree) - 1
        if parent == 0:
            tree[1][1] = row  # g.bin's next is d1
        else:
            tree[parent][2] = -row
        parent = row
    tree.append([b"f.bin", 0, 0])
    if parent == 0:
        tree[1][1] = len(tree) - 1
    else:
        tree[parent][2] = -(len(tree) - 1)
    s32 = lambda v: v & 0xFFFFFFFF
    tree_rows = [[n, s32(a), s32(b)] for n, a, b in tree]
    deep_row = len(tree) - 1
    entries = [[0, 1, 0, 7], [0, deep_row, 1, 9], [1, 1, 0, 7]]
    grp = [[b"G1", 2], [b"G2", 1]]
    print("TREE", utf([(b"Node", STR), (b"Next", U32), (b"First", U32)], tree_rows))
    print("ENTRIES", utf([(b"Group", U16), (b"TreeRow", U32), (b"FileRow", U32), (b"FileId", U32)], entries))
    print("GROUPS", utf([(b"Group", STR), (b"Count", U16)], grp))


def main():
    mode = sys.argv[1]
    if mode == "files":
        files(sys.argv[2:])
    elif mode == "groups":
        groups(int(sys.argv[2]))
    elif mode == "hash":
        name_hashes(int(sys.argv[2]), int(sys.argv[3]))
    elif mode == "table":
        table(int(sys.argv[2]), int(sys.argv[3]), sys.argv[4] == "1", int(sys.argv[5]))
    elif mode == "ids":
        ids(int(sys.argv[2]), int(sys.argv[3]))
    elif mode == "fixed":
        fixed()
    elif mode == "map":
        id_map(int(sys.argv[2]))


main()
