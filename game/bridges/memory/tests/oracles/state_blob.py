#!/usr/bin/env python3
"""Reference state blob writer and reader, built on struct alone.

usage: state_blob.py write SEED MODE COURSE A B OUT   writes a blob of random field values
       state_blob.py read IN OUT                      parses a blob and writes it again to OUT
The reader fails (exit 1) on anything that is not one whole blob.
"""
import random
import struct
import sys

HEADER = struct.Struct('<HHIIIB')
SAMPLE = struct.Struct('<fHHHHHHBBBBHHBBHH')
ENTITY = struct.Struct('<ffHHHHH')
MODE_PARAMS = {2: 'BB', 4: 'BB?'}


def mode_format(mode):
    return '<B' + MODE_PARAMS.get(mode, 'BBB??')


def random_fields(rng, st):
    out = []
    for ch in st.format.lstrip('<'):
        if ch == 'f':
            out.append(struct.unpack('<f', struct.pack('<I', rng.choice([0x3F800000, 0xC2C80000, rng.getrandbits(23) | 0x40000000])))[0])
        elif ch == '?':
            out.append(bool(rng.getrandbits(1)))
        else:
            out.append(rng.getrandbits(8 * struct.calcsize(ch)))
    return out


def write(seed, mode, course, a, b):
    rng = random.Random(seed)
    parts = [HEADER.pack(0x4352, 5, 12, 32, 20, 0)]
    parts.append(struct.pack('<IB??II', rng.getrandbits(32), rng.getrandbits(8), rng.getrandbits(1), rng.getrandbits(1),
                             rng.getrandbits(32), rng.getrandbits(32)))
    mf = struct.Struct(mode_format(mode))
    params = random_fields(rng, mf)[1:]
    parts.append(mf.pack(mode, *params))
    parts.append(struct.pack('<??B', rng.getrandbits(1), rng.getrandbits(1), course))
    if course == 0:
        parts += [struct.pack('<BB', rng.choice([0, 16]), rng.getrandbits(8)) for _ in range(562)]
    else:
        parts += [struct.pack('<BH', rng.getrandbits(8), rng.getrandbits(16)) for _ in range(321)]
    parts.append(struct.pack('<II', a, b))
    parts += [SAMPLE.pack(*random_fields(rng, SAMPLE)) for _ in range(b)]
    parts += [ENTITY.pack(*random_fields(rng, ENTITY)) for _ in range(a * b)]
    parts.append(b'\0')
    return b''.join(parts)


def read(blob):
    pos = 0

    def take(fmt):
        nonlocal pos
        st = struct.Struct(fmt)
        values = st.unpack_from(blob, pos)
        pos += st.size
        return values

    magic, version, s1, s2, s3, _ = take('<HHIIIB')
    assert (magic, version, s1, s2, s3) == (0x4352, 5, 12, 32, 20)
    record = take('<IB??II')
    mode = blob[pos]
    mode_part = take(mode_format(mode))
    settings = take('<??B')
    course = settings[2]
    log = [take('<BB') for _ in range(562)] if course == 0 else [take('<BH') for _ in range(321)]
    a, b = take('<II')
    samples = [take(SAMPLE.format) for _ in range(b)]
    entities = [take(ENTITY.format) for _ in range(a * b)]
    (trailer,) = take('<B')
    assert pos == len(blob), 'bytes after the blob'
    out = [HEADER.pack(0x4352, 5, 12, 32, 20, 0), struct.pack('<IB??II', *record),
           struct.pack(mode_format(mode), *mode_part), struct.pack('<??B', *settings)]
    out += [struct.pack('<BB' if course == 0 else '<BH', *e) for e in log]
    out.append(struct.pack('<II', a, b))
    out += [SAMPLE.pack(*s) for s in samples] + [ENTITY.pack(*e) for e in entities]
    out.append(struct.pack('<B', trailer))
    return b''.join(out)


def main():
    if sys.argv[1] == 'write':
        seed, mode, course, a, b = (int(x) for x in sys.argv[2:7])
        open(sys.argv[7], 'wb').write(write(seed, mode, course, a, b))
    else:
        blob = open(sys.argv[2], 'rb').read()
        try:
            open(sys.argv[3], 'wb').write(read(blob))
        except (AssertionError, struct.error) as e:
            print('not a blob:', e, file=sys.stderr)
            sys.exit(1)


if __name__ == '__main__':
    main()
