#!/usr/bin/env python3
"""Checks that a rewrite of a house's content builds the same objects.

  tools/content_dump.py save OUT.json [--pawhouse BIN] [--content DIR] [--house NAME]
  tools/content_dump.py compare BEFORE.json AFTER.json

`save` writes the house's content dump (`pawhouse --headless --dump-content`): every object
of every scene, and of a copy of every template, as the loader builds them, with path, tag,
layer, active, local transform and every field of every component. `compare` names each
object that differs between two dumps, and the fields that differ; numbers are compared at
single precision, as the game holds them. Objects must come in the same order. A template
of BEFORE must be in AFTER and build the same; templates that only AFTER has are listed.
Exit status: 0 the same, 1 a difference, 2 a dump that cannot be made or read.
"""
import json
import os
import struct
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def same(a, b):
    if isinstance(a, bool) or isinstance(b, bool):
        return a is b
    if isinstance(a, (int, float)) and isinstance(b, (int, float)):
        return f32(float(a)) == f32(float(b))
    if isinstance(a, dict) and isinstance(b, dict):
        return a.keys() == b.keys() and all(same(a[k], b[k]) for k in a)
    if isinstance(a, list) and isinstance(b, list):
        return len(a) == len(b) and all(same(x, y) for x, y in zip(a, b))
    return a == b


def object_differences(a, b):
    """The keys of two dumped objects that differ ("components[1].size" for a field)."""
    out = [k for k in sorted(set(a) | set(b)) if k != "components" and not same(a.get(k), b.get(k))]
    ca, cb = a.get("components", []), b.get("components", [])
    if [c["type"] for c in ca] != [c["type"] for c in cb]:
        out.append("components: %s != %s" % ([c["type"] for c in ca], [c["type"] for c in cb]))
        return out
    for i, (x, y) in enumerate(zip(ca, cb)):
        for k in sorted(set(x) | set(y)):
            if not same(x.get(k), y.get(k)):
                out.append("%s.%s: %s != %s" % (x["type"], k, json.dumps(x.get(k))[:200],
                                               json.dumps(y.get(k))[:200]))
    return out


def compare_objects(where, before, after, report):
    pa, pb = [o["path"] for o in before], [o["path"] for o in after]
    if pa != pb:
        gone = [p for p in pa if p not in set(pb)]
        new = [p for p in pb if p not in set(pa)]
        for p in gone:
            report(f"{where}: object {p!r} is missing")
        for p in new:
            report(f"{where}: object {p!r} is new")
        if not gone and not new:
            first = next(i for i, (x, y) in enumerate(zip(pa, pb)) if x != y)
            report(f"{where}: objects in another order from {pa[first]!r} (now {pb[first]!r})")
        return
    for a, b in zip(before, after):
        for d in object_differences(a, b):
            report(f"{where}: {a['path']!r}: {d}")


def compare(before, after):
    problems = []
    report = problems.append
    sa = {s["index"]: s for s in before["scenes"]}
    sb = {s["index"]: s for s in after["scenes"]}
    if sorted(sa) != sorted(sb):
        report(f"scenes {sorted(sa)} became {sorted(sb)}")
    for index in sorted(set(sa) & set(sb)):
        where = f"scene {index} ({sa[index]['name']})"
        compare_objects(where, sa[index]["objects"], sb[index]["objects"], report)
    ta, tb = before["templates"], after["templates"]
    for name in sorted(ta):
        if name not in tb:
            report(f"template {name!r} is missing")
        else:
            compare_objects(f"template {name}", ta[name], tb[name], report)
    added = sorted(set(tb) - set(ta))
    return problems, added


def save(argv):
    out, rest = argv[0], argv[1:]
    binary = os.path.join(ROOT, "build", "test", "bin", "pawhouse")
    args = []
    while rest:
        flag = rest.pop(0)
        if not rest:
            sys.exit(f"content_dump.py: {flag} needs a value")
        value = rest.pop(0)
        if flag == "--pawhouse":
            binary = value
        elif flag in ("--content", "--house"):
            args += [flag, value]
        else:
            sys.exit(f"content_dump.py: unknown option {flag}")
    rc = subprocess.call([binary, "--headless", *args, "--dump-content", out])
    return 0 if rc == 0 else 2


def main(argv):
    if len(argv) >= 2 and argv[0] == "save":
        return save(argv[1:])
    if len(argv) == 3 and argv[0] == "compare":
        try:
            before, after = (json.load(open(p, encoding="utf-8")) for p in argv[1:])
        except (OSError, ValueError) as e:
            print(f"content_dump.py: {e}", file=sys.stderr)
            return 2
        problems, added = compare(before, after)
        for p in problems:
            print(p)
        if added:
            print("new templates: " + ", ".join(added))
        print("the same objects" if not problems else f"{len(problems)} difference(s)")
        return 1 if problems else 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
