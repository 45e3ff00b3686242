#!/usr/bin/env python3
"""include_cycles.py [DIR]: the pairs of files that include each other, directly or
through their pairs (a header and the .cpp of the same name in the same library count
as one, and so does a source with the header it includes first when neither has a
partner of its own name), and every include in workstation/ from a lower layer to a higher one.
Prints what it finds; exits 1 when it finds anything."""
import os
import re
import sys

root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..')
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
LAYERS = ['meter', 'formats', 'views', 'app']

files = {}
for d, dirs, names in os.walk(root):
    dirs[:] = [x for x in dirs if not x.startswith(('build', '.'))]
    for n in names:
        if n.endswith(('.h', '.cpp')):
            p = os.path.relpath(os.path.join(d, n), root)
            with open(os.path.join(d, n), errors='replace') as f:
                files[p] = f.read()

by_tail = {}
for p in files:
    parts = p.split('/')
    for i in range(len(parts)):
        by_tail.setdefault('/'.join(parts[i:]), []).append(p)


def resolve(src, name):
    local = os.path.normpath(os.path.join(os.path.dirname(src), name))
    if local in files:
        return local
    found = by_tail.get(name, [])
    return found[0] if len(found) == 1 else None


def stem_unit(p):
    parts = p.split('/')
    for mark in ('include', 'src'):
        if mark in parts:
            return '/'.join(parts[:parts.index(mark)]) + ':' + os.path.splitext(parts[-1])[0]
    return os.path.splitext(p)[0]


# A source file with no header of its own name stands with the header it includes
# first and alone (a blank line after it), when that header is its library's and has
# no source of its own name.
OWN_FIRST = re.compile(r'^\s*#\s*include\s*"([^"]+)"\s*\n\s*\n', re.M)
stems = {}
for p in files:
    stems.setdefault(stem_unit(p), []).append(p)
paired = {}
for p, text in files.items():
    if not p.endswith('.cpp') or any(q.endswith('.h') for q in stems[stem_unit(p)]):
        continue
    first = INCLUDE.search(text)
    own = OWN_FIRST.match(text, first.start()) if first else None
    r = resolve(p, own.group(1)) if own else None
    if r and r.endswith('.h') and stem_unit(r).split(':')[0] == stem_unit(p).split(':')[0] \
            and not any(q.endswith('.cpp') for q in stems[stem_unit(r)]):
        paired[p] = stem_unit(r)


def unit(p):
    return paired.get(p, stem_unit(p))


def layer(p):
    parts = p.split('/')
    if len(parts) > 2 and parts[0] == 'workstation' and parts[1] in LAYERS:
        return LAYERS.index(parts[1])
    return None


edges = {}
found = 0
for p, text in sorted(files.items()):
    for name in INCLUDE.findall(text):
        r = resolve(p, name)
        if r is None or r == p:
            continue
        if unit(p) != unit(r):
            edges.setdefault(unit(p), set()).add(unit(r))
        lp, lr = layer(p), layer(r)
        if lp is not None and lr is not None and lr > lp:
            print(f'up: {p} includes {r}')
            found += 1
for a in sorted(edges):
    for b in sorted(edges[a]):
        if a < b and a in edges.get(b, ()):
            print(f'cycle: {a} <-> {b}')
            found += 1
print(f'{found} found')
sys.exit(1 if found else 0)
