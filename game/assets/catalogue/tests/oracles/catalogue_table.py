"""A seeded catalogue table file packed with struct, and what reading it must give.

usage: catalogue_table.py SEED OUT_FOLDER
Writes table.bin; expected.txt (the key table by python's sorted, then the index table); queries.txt
(one look-up a line: kind, key, then every acceptable answer, found with bisect).
"""
import bisect
import random
import string
import struct
import sys

seed, out = int(sys.argv[1]), sys.argv[2]
rng = random.Random(seed)


def text():
    n = rng.choice([0, 1, 7, 14, 15, 16, 17, 30])
    return ''.join(rng.choice(string.ascii_letters + string.digits + '_.') for _ in range(n))


n = rng.choice([0, 1, 3, 12, 40]) if seed % 7 else 0
group_pool = [rng.randrange(0, 4096) for _ in range(max(1, n // 2))] + [rng.randrange(4096, 1 << 32)]
records = []
for i in range(n):
    m = 0 if rng.random() < 0.15 else rng.choice([1, 2, 5, 20])
    keys = rng.sample(range(0, 70000), m)  # some at 65536 and above: stored, never addressable
    items = [(k, text()) for k in keys]
    records.append({'group': rng.choice(group_pool), 'label': text(), 'file': text(),
                    'value': rng.getrandbits(32), 'items': items})
# Some records share another's item list (same offset in the file).
share = {}
for i in range(1, n):
    if rng.random() < 0.2:
        j = rng.randrange(0, i)
        share[i] = j
        records[i]['items'] = records[j]['items']

# Pieces placed in a random order after the header, with padding between them.
pieces = []  # (name, bytes builder)
offsets = {}
strings = {}


def string_piece(s):
    if s not in strings:
        strings[s] = ('str', s)
        pieces.append(strings[s])
    return strings[s]


for i, r in enumerate(records):
    string_piece(r['label'])
    string_piece(r['file'])
    for _, name in r['items']:
        string_piece(name)
    if i not in share:
        pieces.append(('list', i))
        pieces.append(('refs', i))
pieces.append(('records', None))
rng.shuffle(pieces)

layout = []
pos = 8
for p in pieces:
    pos += rng.choice([0, 0, 1, 3, 8])
    offsets[p] = pos
    if p[0] == 'str':
        size = len(p[1].encode()) + 1
    elif p[0] == 'list':
        size = 8
    elif p[0] == 'refs':
        size = 8 * len(records[p[1]]['items'])
    else:
        size = 20 * n
    pos += size
blob = bytearray(pos + rng.choice([0, 5]))


def put(fmt, at, *values):
    struct.pack_into(fmt, blob, at, *values)


def owner(i):
    return share.get(i, i) if share.get(i) is None else owner(share[i])


put('>II', 0, n, offsets[('records', None)])
for p, at in offsets.items():
    if p[0] == 'str':
        blob[at:at + len(p[1]) + 1] = p[1].encode() + b'\0'
    elif p[0] == 'list':
        put('>II', at, len(records[p[1]]['items']), offsets[('refs', p[1])])
    elif p[0] == 'refs':
        for k, (key, name) in enumerate(records[p[1]]['items']):
            put('>II', at + 8 * k, key, offsets[strings[name]])
for i, r in enumerate(records):
    at = offsets[('records', None)] + 20 * i
    put('>IIIII', at, r['group'], offsets[strings[r['label']]], offsets[strings[r['file']]], r['value'],
        offsets[('list', owner(i))])
open(out + '/table.bin', 'wb').write(bytes(blob))

lines = []
key_table = sorted(range(n), key=lambda i: records[i]['group'])
for i in key_table:
    r = records[i]
    lines.append('E %d %d [%s] [%s] %d %d' % (r['group'], i, r['label'], r['file'], r['value'], len(r['items'])))
    for k, (key, name) in sorted(((k, it) for k, it in enumerate(r['items'])), key=lambda e: e[1][0]):
        lines.append('I %d %d [%s]' % (key, k, name))
lines.append('--')
for i, r in enumerate(records):
    lines.append('E %d %d [%s] [%s] %d %d' % (i, r['group'], r['label'], r['file'], r['value'], len(r['items'])))
    for k, (key, name) in enumerate(r['items']):
        lines.append('I %d %d [%s]' % (k, key, name))
open(out + '/expected.txt', 'w').write('\n'.join(lines) + '\n')

# Look-ups: every acceptable answer (records sharing a group key may answer in any order).
groups_sorted = sorted(r['group'] for r in records)
queries = []


def index_answers(g):
    at = bisect.bisect_left(groups_sorted, g)
    if at == len(groups_sorted) or groups_sorted[at] != g:
        return [-1]
    return [i for i, r in enumerate(records) if r['group'] == g]


def packed_answers(p):
    g, item = (p >> 16) & 0xFFF, p & 0xFFFF
    answers = set()
    for i in index_answers(g):
        if i < 0:
            answers.add(-1)
            continue
        keys = sorted(k for k, _ in records[i]['items'])
        at = bisect.bisect_left(keys, item)
        if at < len(keys) and keys[at] == item:
            ordinal = [k for k, _ in records[i]['items']].index(item)
            answers.add((i << 16) | ordinal)
        else:
            answers.add(-1)
    return sorted(answers)


for _ in range(60):
    if records and rng.random() < 0.7:
        r = rng.choice(records)
        key = rng.choice(r['items'])[0] if r['items'] else rng.randrange(0, 70000)
        packed = (rng.randrange(0, 16) << 28) | ((r['group'] & 0xFFF) << 16) | (key & 0xFFFF)
        group = r['group']
    else:
        packed = rng.getrandbits(32)
        group = rng.getrandbits(12)
    queries.append('P %d %s' % (packed, ' '.join(str(a) for a in packed_answers(packed))))
    queries.append('G %d %s' % (group, ' '.join(str(a) for a in index_answers(group))))
open(out + '/queries.txt', 'w').write('\n'.join(queries) + '\n')
