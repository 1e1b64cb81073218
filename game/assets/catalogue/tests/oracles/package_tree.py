"""Seeded package data with random item record trees, packed with struct, and its relocation.

Elements lead where the identifier objects read them: a kind-1 element's +28 names one of the
item's frame sequences, a kind-3 element's +28 one of its groups (or 0); the +28 of other kinds is a
random offset. An element's +32 links it to one of the item's elements (or is 0). A curve's table
holds the points its count says, a frame sequence's records the frames its count says.

usage: package_tree.py SEED BASE OUT_FOLDER
Writes data.bin; relocated.bin (every offset field that the relocation converts, as base + offset,
each field once however many references reach it; everything else as it was); floats.txt (for item
0: element key, entry key, the expected float's bits, found by walking groups and elements in order).
"""
import random
import struct
import sys

seed, base, out = int(sys.argv[1]), int(sys.argv[2], 0), sys.argv[3]
rng = random.Random(seed)
buf = bytearray(8)
fields = set()  # offsets of fields converted (nonzero offsets, and the always-present ones)


def alloc(size):
    at = len(buf)
    buf.extend(rng.getrandbits(8) for _ in range(size))
    return at


def word(at, v):
    struct.pack_into('>I', buf, at, v)


def some_offset():
    return 0 if rng.random() < 0.3 else rng.randrange(1, max(2, len(buf)))


def ref(at, target):
    word(at, target)
    if target:
        fields.add(at)


def count():
    return rng.choice([0, 0, 1, 2, 3])


def curve(at):
    # A curve record's table offset at `at`, its point count the word before: 12 bytes a point, all
    # inside the data (a missing table may come with any count).
    target = some_offset()
    n = count()
    word(at - 4, n if target == 0 else min(n, (len(buf) - target) // 12))
    ref(at, target)


def frames(at):
    # A frame sequence's records at `at` +16, their count at +12: 20 bytes a record, all inside.
    target = some_offset()
    n = count()
    word(at + 12, n if target == 0 else min(n, (len(buf) - target) // 20))
    ref(at + 16, target)


element_keys = [0x10, 0x20, 0x30]
entry_keys = [1, 2, 3]


item_elements = []  # the elements of the item being made


def set_ref(at, target):
    fields.discard(at)
    ref(at, target)


def element(at):
    item_elements.append(at)
    ref(at + 0, some_offset())
    word(at + 4, rng.choice(element_keys))
    ref(at + 28, some_offset())
    ref(at + 32, some_offset())
    c = count()
    word(at + 36, c)
    if rng.random() < 0.8:
        entries = alloc(12 * c)
        for i in range(c):
            struct.pack_into('>f', buf, entries + 12 * i, rng.uniform(-100, 100))
            ref(entries + 12 * i + 4, some_offset())
            word(entries + 12 * i + 8, rng.choice(entry_keys))
        ref(at + 40, entries)
    else:
        word(at + 40, 0)
    if rng.random() < 0.7:
        s = alloc(72)
        for i in range(8):
            curve(s + 8 + 8 * i)
        if rng.random() < 0.6:
            s3 = alloc(64)
            for i in range(8):
                curve(s3 + 4 + 8 * i)
            ref(s + 68, s3)
        else:
            word(s + 68, 0)
        ref(at + 44, s)
    else:
        word(at + 44, 0)
    if rng.random() < 0.6:
        t = alloc(32)
        for i in range(4):
            ref(t + 4 + 8 * i, some_offset())
        ref(at + 48, t)
    else:
        word(at + 48, 0)


groups_made = []


def link_elements(groups, gc, sequences, sc):
    for at in item_elements:
        kind = rng.choice([0, 1, 2, 3])
        buf[at + 27] = kind
        if kind == 1:
            set_ref(at + 28, sequences + 20 * rng.randrange(sc) if sequences and sc and rng.random() < 0.8 else 0)
        elif kind == 3:
            set_ref(at + 28, groups + 8 * rng.randrange(gc) if groups and gc and rng.random() < 0.8 else 0)
        set_ref(at + 32, rng.choice(item_elements) if rng.random() < 0.5 else 0)


def item():
    item_elements.clear()
    at = alloc(52)
    if rng.random() < 0.7:
        b = alloc(104)
        for i in range(13):
            ref(b + 4 + 8 * i, some_offset())
        ref(at + 24, b)
    else:
        word(at + 24, 0)
    if groups_made and rng.random() < 0.2:
        # Shares another item's group array: its fields are converted once.
        g, gc = rng.choice(groups_made)
        word(at + 28, gc)
        ref(at + 32, g)
    else:
        gc = count()
        word(at + 28, gc)
        if rng.random() < 0.85:
            g = alloc(8 * gc)
            for j in range(gc):
                ec = count()
                word(g + 8 * j, ec)
                if rng.random() < 0.85:
                    els = alloc(52 * ec)
                    for e in range(ec):
                        element(els + 52 * e)
                    ref(g + 8 * j + 4, els)
                else:
                    word(g + 8 * j + 4, 0)
            ref(at + 32, g)
            if g:
                groups_made.append((g, gc))
        else:
            word(at + 32, 0)
    sc = count()
    word(at + 36, sc)
    s = 0
    if rng.random() < 0.8:
        s = alloc(20 * sc)
        for i in range(sc):
            frames(s + 20 * i)
        ref(at + 40, s)
    else:
        word(at + 40, 0)
    link_elements(struct.unpack_from('>I', buf, at + 32)[0], struct.unpack_from('>I', buf, at + 28)[0], s, sc)
    ref(at + 48, some_offset())
    return at


n = 0 if seed % 5 == 0 else rng.randrange(1, 6)
items = [item() for _ in range(n)]
table = alloc(4 * n)
for k, at in enumerate(items):
    word(table + 4 * k, at)
    fields.add(table + 4 * k)
word(0, n)
word(4, table)
fields.add(4)
original = bytes(buf)
for at in fields:
    struct.pack_into('>I', buf, at, (struct.unpack_from('>I', original, at)[0] + base) & 0xFFFFFFFF)
open(out + '/data.bin', 'wb').write(original)
open(out + '/relocated.bin', 'wb').write(bytes(buf))

lines = []
if n:
    data = original
    u32 = lambda at: struct.unpack_from('>I', data, at)[0]
    it = items[0]
    for ek in element_keys + [0x99]:
        for tk in entry_keys + [7]:
            value = 0
            found = None
            groups, gcount = u32(it + 32), u32(it + 28)
            for j in range(gcount if groups else 0):
                els, ec = u32(groups + 8 * j + 4), u32(groups + 8 * j)
                for e in range(ec if els else 0):
                    if u32(els + 52 * e + 4) == ek:
                        found = els + 52 * e
                        break
                if found is not None:
                    break
            if found is not None:
                entries, c = u32(found + 40), u32(found + 36)
                for i in range(c if entries else 0):
                    if u32(entries + 12 * i + 8) == tk:
                        value = u32(entries + 12 * i)
                        break
            lines.append('%d %d %d' % (ek, tk, value))
open(out + '/floats.txt', 'w').write('\n'.join(lines) + '\n')
