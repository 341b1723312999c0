#!/usr/bin/env python3
"""Writes fuzz/content: the shipped first house with its scene cut down to what plays (camera,
drawer, touch, floors, one lamp, the dolls) and the house art left out, so a fuzzer's run
loads it quickly. Run it again when the shipped house changes."""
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
(dst / "houses" / "small" / "house.json").write_text(json.dumps(house, indent=1) + "\n")

scene = json.loads(strip_comments((src / "scenes" / "downstairs.json").read_text()))
doll_templates = {"cat", "kitten", "bunny", "bunnychild"}  # drawer slots name every doll
scene["objects"] = [o for o in scene["objects"]
                    if "template" not in o or o["template"] in doll_templates]
for o in scene["objects"]:
    if o.get("name") == "House":  # one lamp; the drawn house left out
        o["children"] = [c for c in o.get("children", []) if c.get("name") == "Lamp 1"]
(dst / "houses" / "small" / "scenes" / "room.json").write_text(json.dumps(scene, indent=1) + "\n")
