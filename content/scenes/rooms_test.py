#!/usr/bin/env python3
"""Writes RoomsTest (rooms_test.json): three hospital rooms in a row along +z, 6 m deep each,
for looking at the renderer's rooms, portals, spot and point shadows at night. The camera in
the first room carries a flashlight; the doorway into the second room is open, the door into
the third is shut (its portal closed), so from the first room the third is never drawn. Red
emergency lamps and a tube light each room. Run: python3 rooms_test.py [--out FOLDER]
(default: this script's folder).
"""
import argparse
import json
import os

WALL = "materials/arena_wall.material.json"
FLOOR = "materials/arena_floor.material.json"
CRATE = "materials/arena_crate.material.json"
DEPTH = 6.0


def box(name, position, size, material=WALL):
    return {"name": name, "position": position, "scale": size,
            "components": [{"type": "MeshFilter", "fields": {"mesh": "Box"}},
                           {"type": "MeshRenderer", "fields": {"materials": [material]}}]}


def light(name, position, fields, rotation=None):
    o = {"name": name, "position": position, "components": [{"type": "Light", "fields": fields}]}
    if rotation:
        o["rotation"] = rotation
    return o


def room(index):
    z = DEPTH * index + DEPTH / 2
    name = ["Ward", "Corridor", "Store"][index]
    objects = [
        {"name": name, "position": [0, 1.5, z],
         "components": [{"type": "Room", "fields": {"size": [8, 3.2, DEPTH]}}]},
        light(name + " Tube", [0, 2.9, z], {"type": 1, "color": [0.8, 0.9, 1.0, 1], "intensity": 0.8,
                                             "range": 5, "shadows": True, "shadowResolution": 256}),
        light(name + " Emergency", [3.6, 2.6, z - 2], {"type": 1, "color": [1.0, 0.05, 0.02, 1],
                                                        "intensity": 1.2, "range": 3}),
    ]
    # Beds along the right wall, a cabinet on the left.
    for k in range(2):
        objects.append(box(f"{name} Bed {k + 1}", [2.6, 0.3, z - 1.4 + 2.8 * k], [1.0, 0.6, 2.0], CRATE))
    objects.append(box(f"{name} Cabinet", [-3.3, 1.0, z + 1.5], [0.8, 2.0, 0.5], CRATE))
    return objects


def divider(z, name, door_open):
    objects = [
        box(name + " Wall Left", [-2.3, 1.5, z], [3.4, 3.0, 0.2]),
        box(name + " Wall Right", [2.3, 1.5, z], [3.4, 3.0, 0.2]),
        box(name + " Lintel", [0, 2.6, z], [1.2, 0.8, 0.2]),
        {"name": name + " Doorway", "position": [0, 1.1, z],
         "components": [{"type": "Portal", "fields": {"size": [1.2, 2.2], "open": door_open}}]},
    ]
    if not door_open:
        objects.append(box(name + " Door", [0, 1.1, z], [1.2, 2.2, 0.16], CRATE))
    return objects


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.dirname(os.path.abspath(__file__)),
                        help="folder to write rooms_test.json into")
    args = parser.parse_args()
    objects = [
        {"name": "Render Settings", "components": [{"type": "RenderSettings", "fields": {
            "fog": True, "fogColor": [0.02, 0.02, 0.03, 1], "fogDensity": 0.04,
            "ambientLight": [0.03, 0.03, 0.04, 1]}}]},
        box("Floor", [0, -0.05, DEPTH * 1.5], [8.2, 0.1, DEPTH * 3 + 0.2], FLOOR),
        box("Ceiling", [0, 3.05, DEPTH * 1.5], [8.2, 0.1, DEPTH * 3 + 0.2]),
        box("Wall West", [-4.1, 1.5, DEPTH * 1.5], [0.2, 3.0, DEPTH * 3 + 0.2]),
        box("Wall East", [4.1, 1.5, DEPTH * 1.5], [0.2, 3.0, DEPTH * 3 + 0.2]),
        box("Wall South", [0, 1.5, -0.1], [8.2, 3.0, 0.2]),
        box("Wall North", [0, 1.5, DEPTH * 3 + 0.1], [8.2, 3.0, 0.2]),
        {"name": "Main Camera", "position": [-1.0, 1.6, 1.0], "rotation": [5, 10, 0],
         "components": [{"type": "Camera", "fields": {"mainCamera": True, "fieldOfView": 60,
                                                      "clearFlags": 1, "backgroundColor": [0, 0, 0, 1]}}],
         "children": [light("Flashlight", [0.2, -0.2, 0.1], {
             "type": 2, "intensity": 2.5, "range": 14, "spotAngle": 50, "innerSpotAngle": 20,
             "color": [1.0, 0.95, 0.85, 1], "shadows": True, "shadowResolution": 1024})]},
    ]
    for i in range(3):
        objects += room(i)
    objects += divider(DEPTH, "Ward", True)
    objects += divider(DEPTH * 2, "Corridor", False)
    scene = {"name": "RoomsTest", "settings": {}, "objects": objects}
    with open(os.path.join(args.out, "rooms_test.json"), "w") as f:
        json.dump(scene, f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main()
