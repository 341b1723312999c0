#!/usr/bin/env python3
"""Writes fuzz/content: the shipped first house with its scene cut down to what plays (camera,
drawer, touch, floors, one lamp, the dolls, a few kept items) and the house art left out, so a fuzzer's run
loads it quickly. The camera, the drawer, touch and the dolls live in the kept bundle
(templates/kept.json), which is cut down the same way. Run it again when the shipped house
changes."""
import json
import re
import pathlib
import shutil

def strip_comments(text):
    """Content may carry // line comments, as the game's loader allows; JSON does not."""
    return "\n".join(re.sub(r'^\s*//.*$', "", line) for line in text.splitlines())


root = pathlib.Path(__file__).resolve().parent.parent
src = root / "content" / "houses" / "first"
dst = root / "fuzz" / "content"
if dst.exists():
    shutil.rmtree(dst)
(dst / "houses" / "small" / "scenes").mkdir(parents=True)
shutil.copytree(src / "templates", dst / "houses" / "small" / "templates")
(dst / "houses.json").write_text(json.dumps({"houses": ["small"]}, indent=1) + "\n")

house = json.loads((src / "house.json").read_text())
house["name"] = "small"
house["title"] = "The first house, cut down for fuzzing"
house["scenes"] = [{"index": 1, "name": "Room", "file": "scenes/room.json"}]
if "startScene" in house:  # the one scene left
    house["startScene"] = "Room"
(dst / "houses" / "small" / "house.json").write_text(json.dumps(house, indent=1) + "\n")

def read(path):
    return json.loads(strip_comments(path.read_text()))


def find(obj, name):
    """The object of that name in obj's tree, or None."""
    if obj.get("name") == name:
        return obj
    for c in obj.get("children", []):
        if (hit := find(c, name)) is not None:
            return hit
    return None


keep_dolls = {"Mimi", "Pip"}  # every doll stays (the drawer's slots name each); these two are relied on
kept = read(src / "templates" / "kept.json")
dolls = find(kept, "PERSIST_DOLLS")
assert dolls is not None, "kept.json: no PERSIST_DOLLS"
props = find(kept, "PERSIST_PROPS")
assert props is not None, "kept.json: no PERSIST_PROPS"
props["children"] = props.get("children", [])[:6]  # a few kept items: each input loads fast
kept_path = dst / "houses" / "small" / "templates" / "kept.json"
kept_path.write_text(json.dumps(kept, indent=1) + "\n")

scene = read(src / "scenes" / "downstairs.json")
# The kept bundle stays; other templated objects (costumes, travel buttons) go.
scene["objects"] = [o for o in scene["objects"]
                    if "template" not in o or o["template"] == "kept" or o["name"] in keep_dolls]
for o in scene["objects"]:
    if o.get("name") == "House":  # one lamp; the drawn house left out
        o["children"] = [c for c in o.get("children", []) if c.get("name") == "Lamp 1"]
(dst / "houses" / "small" / "scenes" / "room.json").write_text(json.dumps(scene, indent=1) + "\n")

# What the fuzzers rely on being there.
room = {"name": "", "children": scene["objects"]}
for name in ["Main Camera", "CharacterDrawer", "Floors", "Lamp 1"]:
    assert find(kept, name) or find(room, name), f"the small house lacks {name}"
for name in sorted(keep_dolls):
    assert find(dolls, name), f"the small house lacks the doll {name}"
assert any(o.get("template") == "kept" for o in scene["objects"]), "the room lacks the kept bundle"
