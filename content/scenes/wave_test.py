#!/usr/bin/env python3
"""Writes WaveTest (WaveTest.json): a small level for the waves and checkpoints, reached from
the main menu's New game and Continue through the loading scene.

A walled hall 20 m wide and 70 m long, walked along +z. The player is made at the start
marker. Two waves, each a group object holding its trigger volume across the hall, its
checkpoint (where the player stands again after the wave is cleared, at the height of the
player's middle) and two zombies, each a copy of prefabs/zombie.json whose group carries the
disable-on-death component. A game-over trigger across the far end, and the hall's lamps
under an ObjectManager, so only those near the player are lit.

Run: python3 content/scenes/wave_test.py [--out DIR]
"""
import argparse
import os
from scene_common import PHYSICS_SETTINGS, REGISTRY, write_json

HERE = os.path.dirname(os.path.abspath(__file__))
FLOOR = "materials/arena_floor.material.json"
WALL = "materials/arena_wall.material.json"
CRATE = "materials/arena_crate.material.json"
# The player's capsule is 1.8 m tall and its object sits at the capsule's middle.
PLAYER_HEIGHT = 0.92


def box(name, position, scale, material=None):
    renderer = {"type": "MeshRenderer"}
    if material:
        renderer["fields"] = {"materials": [material]}
    return {"name": name, "position": list(position), "scale": list(scale), "components": [
        {"type": "BoxCollider"}, {"type": "MeshFilter", "fields": {"mesh": "Box"}}, renderer]}


def trigger(name, z, component):
    """A volume across the hall at `z` that notices whoever walks through."""
    return {"name": name, "position": [0, 1.5, z], "scale": [19, 3, 2], "components": [
        {"type": "BoxCollider", "fields": {"isTrigger": True}}, component]}


def wave(name, trigger_z, zombies):
    """A wave group: its trigger, its checkpoint just past the trigger, and its zombies."""
    zombie_names = ["Zombie %s" % n for n, _ in zombies]
    children = [
        trigger("Trigger", trigger_z, {"type": "WaveTrigger", "fields": {
            "_checkpoint": name + "/Checkpoint", "zombies": [name + "/" + z for z in zombie_names]}}),
        {"name": "Checkpoint", "position": [0, PLAYER_HEIGHT, trigger_z + 2]},
    ]
    for zname, (x, z) in zip(zombie_names, (p for _, p in zombies)):
        # Facing the way the player comes from (-z).
        children.append({"prefab": "prefabs/zombie.json", "name": zname, "position": [x, 0, z],
                         "rotation": [0, 180, 0]})
    return {"name": name, "children": children}


def lamp(name, z):
    return {"name": name, "position": [0, 3.2, z], "components": [{"type": "Light", "fields": {
        "type": 1, "color": [1.0, 0.72, 0.45, 1], "intensity": 2.2, "range": 14}}]}


def wave_test():
    objects = [
        *REGISTRY,
        {"name": "Render Settings", "components": [{"type": "RenderSettings", "fields": {
            "fog": True, "fogColor": [0.04, 0.04, 0.05, 1], "fogDensity": 0.03,
            "ambientLight": [0.16, 0.16, 0.19, 1]}}]},
        {"name": "Moon", "rotation": [50, 30, 0],
         "components": [{"type": "Light", "fields": {"type": 0, "color": [0.55, 0.6, 0.85, 1], "intensity": 0.4}}]},
        PHYSICS_SETTINGS,
        # The hospital's dark ambience under everything, the same wherever the player stands.
        {"name": "Ambience", "components": [{"type": "AudioSource", "fields": {
            "clip": "audio/hospital_ambience.ogg", "loop": True, "volume": 0.6, "spatialBlend": 0}}]},
        {"name": "Cursor", "components": [{"type": "HideMouse"}]},
        box("Floor", [0, -0.5, 5], [20, 1, 70], FLOOR),
        box("Wall East", [10.5, 1.5, 5], [1, 3, 70], WALL),
        box("Wall West", [-10.5, 1.5, 5], [1, 3, 70], WALL),
        box("Wall South", [0, 1.5, -30.5], [22, 3, 1], WALL),
        box("Wall North", [0, 1.5, 40.5], [22, 3, 1], WALL),
        box("Crate", [-6, 0.5, -2], [1.5, 1, 1.5], CRATE),
        box("Low Wall", [5, 0.6, 14], [4, 1.2, 0.4], WALL),
        {"name": "Player Start", "position": [0, PLAYER_HEIGHT, -25],
         "components": [{"type": "PlayerStart", "fields": {"originalPlayerPrefab": "prefabs/player.json"}}]},
        wave("Wave 1", -16, [("1", (-2.5, -5)), ("2", (2.5, -5))]),
        wave("Wave 2", 6, [("3", (-2.5, 18)), ("4", (2.5, 18))]),
        {"name": "Exit", "children": [trigger("Trigger", 34, {"type": "GameOverTrigger"})]},
        {"name": "Lamps", "components": [{"type": "ObjectManager", "fields": {"_distance": 25}}],
         "children": [lamp("Lamp %d" % i, z) for i, z in enumerate([-24, -8, 8, 24, 36])]},
    ]
    return {"name": "WaveTest", "settings": {"navigation": {}}, "objects": objects}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=HERE, help="folder to write WaveTest.json into (default: this one)")
    args = parser.parse_args()
    write_json(os.path.join(args.out, "WaveTest.json"), wave_test())


if __name__ == "__main__":
    main()
