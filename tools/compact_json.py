#!/usr/bin/env python3
"""Rewrites content JSON files in the house's compact hand-editable form: a value goes on one
line when it fits in the line width, otherwise each member or element gets its own line.
Numbers are written with the fewest digits that keep their single-precision value, so
-4.6499999999999995 becomes -4.65 while the game reads exactly the same float.

  tools/compact_json.py FILE...          rewrite the files in place
  tools/compact_json.py --check FILE...  exit 1 and name the files that are not compact

Files with line comments are left alone (the writer would lose them) and named on stderr.
"""
import json
import struct
import sys

WIDTH = 100
INDENT = "  "


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def number(x):
    if isinstance(x, bool) or not isinstance(x, float):
        return json.dumps(x)
    if x != x or x in (float("inf"), float("-inf")):
        raise ValueError("content holds a number JSON cannot write")
    target = f32(x)
    for digits in range(1, 18):
        text = f"{x:.{digits}g}"
        if f32(float(text)) == target:
            break
    if "e" in text or "E" in text:
        text = repr(float(text))
    if "." not in text and "e" not in text and "inf" not in text:
        text += ".0"
    return text


def inline(v):
    if isinstance(v, dict):
        return "{" + ", ".join(json.dumps(k) + ": " + inline(x) for k, x in v.items()) + "}"
    if isinstance(v, list):
        return "[" + ", ".join(inline(x) for x in v) + "]"
    if isinstance(v, float):
        return number(v)
    return json.dumps(v, ensure_ascii=False)


def write(v, indent, prefix_len):
    """v written at this indent; prefix_len is what already stands on the first line."""
    one = inline(v)
    if len(one) + prefix_len <= WIDTH or not isinstance(v, (dict, list)) or not v:
        return one
    inner = indent + INDENT
    if isinstance(v, dict):
        items = []
        for k, x in v.items():
            key = json.dumps(k, ensure_ascii=False) + ": "
            items.append(inner + key + write(x, inner, len(inner) + len(key) + 1))
        return "{\n" + ",\n".join(items) + "\n" + indent + "}"
    items = [inner + write(x, inner, len(inner) + 1) for x in v]
    return "[\n" + ",\n".join(items) + "\n" + indent + "]"


def compact(text):
    return write(json.loads(text), "", 0) + "\n"


def has_line_comments(text):
    return any(line.lstrip().startswith("//") for line in text.splitlines())


def main(argv):
    check = argv[:1] == ["--check"]
    files = argv[1:] if check else argv
    stale = []
    for path in files:
        with open(path, encoding="utf-8") as f:
            text = f.read()
        if has_line_comments(text):
            print(f"{path}: has line comments; left as it is", file=sys.stderr)
            continue
        try:
            out = compact(text)
        except ValueError as e:
            print(f"{path}: {e}", file=sys.stderr)
            return 2
        if out == text:
            continue
        if check:
            stale.append(path)
        else:
            with open(path, "w", encoding="utf-8") as f:
                f.write(out)
    for path in stale:
        print(f"{path}: not in the compact form (tools/compact_json.py {path})", file=sys.stderr)
    return 1 if stale else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
