"""Asset-set tables, sprite tables and texture archives for the tests, packed with struct; the
expected maps come from sorted().

asset_sets.py SEED [KEY,KEY,...] FOLDER writes:
  table.bin         the asset-set table file
  set<k>.sprites    set k's sprite table member (records in a shuffled order behind the offset table)
  set<k>.textures   set k's texture archive ("FArc", one entry per list-B item)
  expect.txt        'P map key keyword first second' per pair in map order, each followed by
                    'A key value name' and 'B key value name' lines of its lists in order;
                    then 'S drawkey set-index position texture-position' per sprite item and
                    'T drawkey set-index position item-id' per texture item
The optional keys add one set each after the seed's sets (which stay exactly as without them), each
with sprite 1 drawn from texture 0x10000; a key the seed's sets hold already is an error.
"""
import os
import random
import struct
import sys


def archive(names, blobs):
    directory = b""
    d = 4 + sum(len(n) + 1 + 8 for n in names)
    offset = 8 + d
    for n, b in zip(names, blobs):
        directory += n + b"\0" + struct.pack(">II", offset, len(b))
        offset += len(b)
    return b"FArc" + struct.pack(">II", d, 0x5A5A5A5A) + directory + b"".join(blobs)


def main(seed, folder, extra_keys=()):
    rng = random.Random(seed)
    count = rng.randint(3, 9)
    keys = rng.sample(range(2048), count)
    sets = []
    for k, key in enumerate(keys):
        a = rng.sample(range(0x10000), rng.randint(0, 6))
        b = [0x10000 | i for i in rng.sample(range(0x10000), rng.randint(1, 5))]
        sets.append({"key": key, "first": b"first %d" % k, "second": b"set%d.arc" % k,
                     "a": [(i, b"sprite %d" % i) for i in a], "b": [(i, b"tex %d" % (i & 0xFFFF)) for i in b]})
    for key in extra_keys:
        if key in keys:
            sys.exit("key %d is one of the seed's sets" % key)
        k = len(sets)
        sets.append({"key": key, "first": b"first %d" % k, "second": b"set%d.arc" % k,
                     "a": [(1, b"sprite 1")], "b": [(0x10000, b"tex 0")]})
    count = len(sets)
    # Layout: header, records, then lists, items and names in one heap.
    heap = bytearray()
    records_at = 8
    heap_at = records_at + 20 * count

    def put(blob):
        off = heap_at + len(heap)
        heap.extend(blob)
        return off

    records = b""
    for s in sets:
        n1 = put(s["first"] + b"\0")
        n2 = put(s["second"] + b"\0")
        lists = []
        for items in (s["a"], s["b"]):
            names = [put(n + b"\0") for _, n in items]
            item_blob = b"".join(struct.pack(">II", i, no) for (i, _), no in zip(items, names))
            item_off = put(item_blob) if item_blob else heap_at + len(heap)
            lists.append(put(struct.pack(">II", len(items), item_off)))
        records += struct.pack(">IIIII", s["key"], n1, n2, lists[0], lists[1])
    open(os.path.join(folder, "table.bin"), "wb").write(struct.pack(">II", count, records_at) + records + bytes(heap))

    lines = []
    by_key = sorted(((s["key"], k, s) for k, s in enumerate(sets)), key=lambda t: t[0])
    for key, k, s in by_key:
        lines.append("P key %d %d %s %s" % (key, k, s["first"].decode(), s["second"].decode()))
        for tag in ("a", "b"):
            for pos, (i, n) in sorted(((pos, it) for pos, it in enumerate(s[tag])), key=lambda t: t[1][0]):
                lines.append("%s %d %d %s" % (tag.upper(), i, pos, n.decode()))
    for k, s in enumerate(sets):
        lines.append("P index %d %d %s %s" % (k, s["key"], s["first"].decode(), s["second"].decode()))
        for tag in ("a", "b"):
            for pos, (i, n) in enumerate(s[tag]):
                lines.append("%s %d %d %s" % (tag.upper(), pos, i, n.decode()))

    for k, s in enumerate(sets):
        n = len(s["a"])
        tex_positions = [rng.randrange(len(s["b"])) for _ in range(n)]
        recs = [struct.pack(">I28xffff", tex_positions[p], 1.5 * p, 2.0, 16.0 + p, 8.0) for p in range(n)]
        order = list(range(n))
        rng.shuffle(order)
        table_at = 12
        body_at = table_at + 4 * n
        offsets = [0] * n
        body = b""
        for p in order:
            offsets[p] = body_at + len(body)
            body += recs[p]
        blob = struct.pack(">III", 0xDEAD, n, table_at) + struct.pack(">%dI" % n, *offsets) + body
        open(os.path.join(folder, "set%d.sprites" % k), "wb").write(blob)
        names = [b"t%d.dds" % i for i in range(len(s["b"]))]
        blobs = [b"DDS " + bytes([i]) * 12 for i in range(len(s["b"]))]
        open(os.path.join(folder, "set%d.textures" % k), "wb").write(archive(names, blobs))
        for pos, (i, _) in enumerate(s["a"]):
            lines.append("S %d %d %d %d" % (s["key"] << 17 | i, k, pos, tex_positions[pos]))
        for pos, (i, _) in enumerate(s["b"]):
            lines.append("T %d %d %d %d" % (s["key"] << 17 | i, k, pos, i))
    open(os.path.join(folder, "expect.txt"), "w").write("\n".join(lines) + "\n")


if __name__ == "__main__":
    extra = [int(k) for k in sys.argv[2].split(",")] if len(sys.argv) > 3 else []
    main(int(sys.argv[1]), sys.argv[-1], extra)
