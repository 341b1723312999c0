#!/usr/bin/env python3
"""Rewrites content JSON files in the house's compact hand-editable form: a value goes on one
line when it fits in the line width, otherwise each member or element gets its own line.
Numbers are written with the fewest digits that keep their single-precision value, so
-4.6499999999999995 becomes -4.65 while the game reads exactly the same float.

  tools/compact_json.py FILE...          rewrite the files in place
  tools/compact_json.py --check FILE...  exit 1 and name the files that are not compact

A folder stands for every .json file below it (tools/compact_json.py --check content).

A file may open with line comments (a note on what the template is for): they are kept as
they stand. Line comments further down would be lost, so such a file is left alone and
named on stderr, and --check counts it as not compact.
"""
import json
import os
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


def is_comment(line):
    return line.lstrip().startswith("//")


def split_header(text):
    """The opening comment lines (with their line ends) and the rest of the text."""
    lines = text.splitlines(keepends=True)
    n = 0
    while n < len(lines) and is_comment(lines[n]):
        n += 1
    return "".join(lines[:n]), "".join(lines[n:])


def compact(text):
    header, body = split_header(text)
    if header and not header.endswith("\n"):
        header += "\n"
    return header + write(json.loads(body), "", 0) + "\n"


def has_line_comments(text):
    """Whether line comments stand anywhere but at the top of the file."""
    return any(is_comment(line) for line in split_header(text)[1].splitlines())


def json_files(paths):
    """The paths, with each folder replaced by the .json files below it, in name order."""
    for path in paths:
        if not os.path.isdir(path):
            yield path
            continue
        for folder, dirs, names in os.walk(path):
            dirs.sort()
            for name in sorted(names):
                if name.endswith(".json"):
                    yield os.path.join(folder, name)


def main(argv):
    check = argv[:1] == ["--check"]
    files = list(json_files(argv[1:] if check else argv))
    stale = []
    bad = False  # a file with comments the writer would lose
    for path in files:
        try:
            with open(path, encoding="utf-8") as f:
                text = f.read()
        except (OSError, UnicodeDecodeError) as e:
            print(f"{path}: cannot be read: {e}", file=sys.stderr)
            return 2
        if has_line_comments(text):
            print(f"{path}: has line comments below its opening ones; left as it is",
                  file=sys.stderr)
            bad = True
            continue
        try:
            out = compact(text)
        except ValueError as e:
            print(f"{path}: not JSON the compact form can hold: {e}", file=sys.stderr)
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
    return 1 if stale or (check and bad) else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
