#!/usr/bin/env python3
"""Writes the first-person guns' clips: draw, put away, fire and reload for the pistol and the
rifle, each taking its keys from the arms' animation of that name (models/fp_arms.glb) and
adding what a model cannot carry: the fire clip ejects the case by a clip event at the kick.
The fire clip's length sets the rate of fire, the reload clip's how long a reload takes.

Run from this folder: python3 generate.py.
"""
import json

ARMS = "models/fp_arms.glb"
# When the case leaves the port: at the height of the kick.
EJECT = {"pistol": 0.04, "rifle": 0.03}


def main():
    for gun in ("pistol", "rifle"):
        for action in ("draw", "hide", "fire", "reload"):
            name = "%s_%s" % (gun, action)
            clip = {"name": name, "source": "%s#%s" % (ARMS, name)}
            if action == "fire":
                clip["events"] = [{"time": EJECT[gun], "function": "ejectshell", "float": 0.0}]
            with open(name + ".clip.json", "w") as f:
                json.dump(clip, f, indent=1)
                f.write("\n")


if __name__ == "__main__":
    main()
