#!/usr/bin/env python3
"""A model of the binder's node pool: seeded trees and top-level lists, then seeded releases (one
node, a subtree, by owner key, all), and the state they leave. Usage: tree.py SEED COUNT. Prints
  NODE <i> <parent|-1 root|-2 top-level> <id> <key>   in creation order (node i is the i-th taken)
  OP one <i> | OP tree <i> | OP key <k> | OP all
then the state after all operations:
  FREE <i ...>            the free list from its head
  CHILDREN <p|-1> <i ...> each non-empty child chain, in link order (-1 the root)
  TOP <i ...>             the top-level list
  INDEX <id:i ...>        the id index in order
"""
import random
import sys


def main():
    seed, count = int(sys.argv[1]), int(sys.argv[2])
    rng = random.Random(seed)
    ROOT = "root"
    back, nxt, child, kind, ids, key = {}, {}, {}, {}, {}, {}
    for n in [ROOT] + list(range(count)):
        back[n], nxt[n], child[n], kind[n], ids[n], key[n] = None, None, None, 0, 0, 0
    # Free list in address order.
    nxt[ROOT] = 0 if count else None
    for i in range(count):
        back[i] = ROOT if i == 0 else i - 1
        nxt[i] = i + 1 if i + 1 < count else None
    top = [None]
    index = {}

    made = rng.randrange(1, count + 1)
    tree_nodes, top_nodes = [], []
    used_ids = set()
    lines = []
    for i in range(made):
        # take the head of the free list
        head = nxt[ROOT]
        assert head == i
        nxt[ROOT] = nxt[i]
        if nxt[i] is not None:
            back[nxt[i]] = ROOT
        back[i] = nxt[i] = None
        kind[i] = 3
        ident = 0
        if rng.random() < 0.7:
            ident = rng.choice([x for x in range(1, 5 * count + 2) if x not in used_ids])
            used_ids.add(ident)
            index[ident] = i
        ids[i] = ident
        if rng.random() < 0.25:
            k = rng.randrange(1, 4)
            key[i] = k
            if top[0] is None:
                top[0] = i
            else:
                last = top[0]
                while nxt[last] is not None:
                    last = nxt[last]
                nxt[last], back[i] = i, last
            top_nodes.append(i)
            lines.append("NODE %d -2 %d %d" % (i, ident, k))
            continue
        parent = rng.choice([ROOT] + tree_nodes)
        if child[parent] is None:
            child[parent], back[i] = i, parent
        else:
            last = child[parent]
            while nxt[last] is not None:
                last = nxt[last]
            nxt[last], back[i] = i, last
        tree_nodes.append(i)
        lines.append("NODE %d %d %d 0" % (i, -1 if parent == ROOT else parent, ident))

    def release(n):
        if n == ROOT or kind[n] == 0:
            return
        b, x = back[n], nxt[n]
        if b is not None:
            if nxt[b] == n:
                nxt[b] = x
            else:
                child[b] = x
        if x is not None:
            back[x] = b
        back[n] = nxt[n] = child[n] = None
        last = ROOT
        while nxt[last] is not None:
            last = nxt[last]
        nxt[last], back[n] = n, last
        if ids[n] in index:
            del index[ids[n]]
        kind[n] = ids[n] = key[n] = 0

    def release_tree(n):
        if child[n] is not None:
            release_tree(child[n])
        if nxt[n] is not None:
            release_tree(nxt[n])
        release(n)

    def release_key(k):
        n, head = top[0], None
        while n is not None:
            x = nxt[n]
            if key[n] == k:
                b = back[n]
                if b is not None:
                    nxt[b] = x
                if x is not None:
                    back[x] = b
                back[n] = nxt[n] = None
                release(n)
            elif head is None:
                head = n
            n = x
        top[0] = head

    for _ in range(rng.randrange(1, 6)):
        choice = rng.random()
        live = [n for n in tree_nodes if kind[n] != 0]
        if choice < 0.35 and tree_nodes:
            n = rng.choice(tree_nodes)  # may be free already: nothing happens
            lines.append("OP one %d" % n)
            release(n)
        elif choice < 0.7 and live:
            n = rng.choice(live)
            lines.append("OP tree %d" % n)
            release_tree(n)
        elif choice < 0.9:
            k = rng.randrange(0, 4)
            lines.append("OP key %d" % k)
            release_key(k)
        else:
            lines.append("OP all")
            n = top[0]
            while n is not None:
                key[n] = 0
                n = nxt[n]
            release_key(0)

    def chain(n):
        out = []
        while n is not None:
            out.append(n)
            n = nxt[n]
        return out

    lines.append("FREE " + " ".join(map(str, chain(nxt[ROOT]))))
    for p in [ROOT] + list(range(count)):
        if child[p] is not None:
            lines.append("CHILDREN %d %s" % (-1 if p == ROOT else p, " ".join(map(str, chain(child[p])))))
    lines.append("TOP " + " ".join(map(str, chain(top[0]))))
    lines.append("INDEX " + " ".join("%d:%d" % (k, index[k]) for k in sorted(index)))
    print("\n".join(lines))


main()
