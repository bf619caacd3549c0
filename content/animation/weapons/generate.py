#!/usr/bin/env python3
"""Writes the first-person guns' clips: draw, put away, fire and reload for the pistol and the
rifle, each taking its keys from the arms' animation of that name (models/fp_arms.glb) and
adding what a model cannot carry: the fire clip ejects the case by a clip event at the kick.
The fire clip's length sets the rate of fire, the reload clip's how long a reload takes.

Run from anywhere: python3 content/animation/weapons/generate.py [--out DIR]
"""
import argparse
import json
import os

HERE = os.path.dirname(os.path.abspath(__file__))

ARMS = "models/fp_arms.glb"
# When the case leaves the port: at the height of the kick.
EJECT = {"pistol": 0.04, "rifle": 0.03}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=HERE, help="folder to write the clips into (default: this one)")
    out = parser.parse_args().out
    for gun in ("pistol", "rifle"):
        for action in ("draw", "hide", "fire", "reload"):
            name = "%s_%s" % (gun, action)
            clip = {"name": name, "source": "%s#%s" % (ARMS, name)}
            if action == "fire":
                clip["events"] = [{"time": EJECT[gun], "function": "ejectshell", "float": 0.0}]
            with open(os.path.join(out, name + ".clip.json"), "w") as f:
                json.dump(clip, f, indent=1)
                f.write("\n")


if __name__ == "__main__":
    main()
