#!/usr/bin/env python3
"""Writes the first-person guns' clips: draw, put away, fire and reload for the pistol and the
rifle. They move the gun's "Model" child (the gun object itself is placed by the gun's code:
hip, aim, run), so both can play at once. The fire clip's length sets the rate of fire and it
ejects the case by a clip event; the reload clip's length sets how long a reload takes.

Run from this folder: python3 generate.py.
"""
import json


def clip(name, length, position=None, rotation=None, events=None):
    bones = {"Model": {}}
    if position:
        bones["Model"]["position"] = position
    if rotation:
        bones["Model"]["rotation"] = rotation
    out = {"name": name, "length": length, "loop": False, "bones": bones}
    if events:
        out["events"] = events
    return out


def gun(prefix, kick, climb, fire_length, reload_length):
    rest = [0, 0, 0]
    ready = clip(prefix + "_draw", 0.5,
                 position=[[0, 0, -0.3, -0.1], [0.35, 0, 0.01, 0], [0.5] + rest],
                 rotation=[[0, 40, 0, 0], [0.35, -4, 0, 0], [0.5] + rest])
    hide = clip(prefix + "_hide", 0.4,
                position=[[0] + rest, [0.4, 0, -0.3, -0.1]],
                rotation=[[0] + rest, [0.4, 40, 0, 0]])
    fire = clip(prefix + "_fire", fire_length,
                position=[[0] + rest, [fire_length * 0.2, 0, kick * 0.3, -kick], [fire_length] + rest],
                rotation=[[0] + rest, [fire_length * 0.2, -climb, 0, 0], [fire_length] + rest],
                events=[{"time": fire_length * 0.2, "function": "ejectshell", "float": 0.0}])
    r = reload_length
    reload = clip(prefix + "_reload", r,
                  position=[[0] + rest, [r * 0.2, 0, -0.08, 0], [r * 0.45, 0, -0.12, 0.02], [r * 0.55, 0, -0.1, 0.02],
                            [r * 0.8, 0, -0.06, 0], [r] + rest],
                  rotation=[[0] + rest, [r * 0.2, 25, 0, 30], [r * 0.5, 30, 0, 35], [r * 0.6, 20, 0, 20],
                            [r * 0.85, -6, 0, 0], [r] + rest])
    return {prefix + "_draw": ready, prefix + "_hide": hide, prefix + "_fire": fire, prefix + "_reload": reload}


def main():
    clips = {}
    clips.update(gun("pistol", kick=0.03, climb=8, fire_length=0.3, reload_length=1.4))
    clips.update(gun("rifle", kick=0.02, climb=3, fire_length=0.11, reload_length=2.0))
    for name, data in clips.items():
        with open(name + ".clip.json", "w") as f:
            json.dump(data, f, indent=1)
            f.write("\n")


if __name__ == "__main__":
    main()
