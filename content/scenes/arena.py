#!/usr/bin/env python3
"""Writes the Arena (arena.json): a walled 40 x 40 m floor with a few obstacles, a waypoint
network of four points, three zombies and the player, for trying the zombies' behaviour.

Each zombie is a prefab entry of one of the model variants (prefabs/zombie_a.json, _b, _c) with
the few values it changes by path: its name and its state machine's initial state, hunger and
waypoint network. Run after adding a variant: python3 content/scenes/arena.py [--out DIR].
"""
import argparse
import os
from scene_common import PHYSICS_SETTINGS, REGISTRY, write_json

HERE = os.path.dirname(os.path.abspath(__file__))
CONTENT = os.path.dirname(HERE)
FLOOR = "materials/arena_floor.material.json"
WALL = "materials/arena_wall.material.json"
CRATE = "materials/arena_crate.material.json"
CARCASS = "materials/arena_carcass.material.json"



def lamp(name, position):
    return {"name": name, "position": list(position), "components": [{"type": "Light", "fields": {
        "type": 1, "color": [1.0, 0.72, 0.45, 1], "intensity": 2.4, "range": 15}}]}


def box(name, position, scale, tag=None, layer=None, rigidbody=False, material=None, surface=None):
    collider = {"type": "BoxCollider"}
    if surface:
        # What a bullet leaves on it: dust, sparks or splinters.
        collider["fields"] = {"surface": surface}
    components = [collider, {"type": "MeshFilter", "fields": {"mesh": "Box"}}]
    renderer = {"type": "MeshRenderer"}
    if material:
        renderer["fields"] = {"materials": [material]}
    components.append(renderer)
    if rigidbody:
        # Kinematic: it stays put, and the navigation bake leaves it out (it is not level).
        components.append({"type": "Rigidbody", "fields": {"isKinematic": True}})
    entry = {"name": name, "position": position, "scale": scale, "components": components}
    if tag:
        entry["tag"] = tag
    if layer:
        entry["layer"] = layer
    return entry


def variant(letter):
    """The zombie prefab of a model variant, or variant a while that model is not made yet."""
    name = "prefabs/zombie_%s.json" % letter
    return name if os.path.exists(os.path.join(CONTENT, name)) else "prefabs/zombie_a.json"


def zombie(prefab, name, position, yaw, machine_fields):
    """A prefab entry: the group "<name> Group" placed and turned, its zombie renamed `name`
    with the state machine's few settings of its own."""
    return {"prefab": prefab, "name": name + " Group", "position": position, "rotation": [0, yaw, 0],
            "set": {"Zombie": {"name": name, "AIZombieStateMachine": machine_fields}}}


def arena():
    objects = [
        *REGISTRY,
        # Night: a dim moon, fog, and a few warm lamps that leave dark corners between them.
        {"name": "Render Settings", "components": [{"type": "RenderSettings", "fields": {
            "fog": True, "fogColor": [0.04, 0.04, 0.05, 1], "fogDensity": 0.03,
            "ambientLight": [0.16, 0.16, 0.19, 1]}}]},
        # The hospital's dark ambience under everything, the same wherever the player stands.
        {"name": "Ambience", "components": [{"type": "AudioSource", "fields": {
            "clip": "audio/hospital_ambience.ogg", "loop": True, "volume": 0.6, "spatialBlend": 0}}]},
        {"name": "Moon", "rotation": [50, 30, 0],
         "components": [{"type": "Light", "fields": {"type": 0, "color": [0.55, 0.6, 0.85, 1], "intensity": 0.5}}]},
        *[lamp("Lamp %d" % i, p) for i, p in enumerate([(-10, 3.2, -10), (10, 3.2, -10), (-10, 3.2, 10),
                                                        (10, 3.2, 10)])],
        {"name": "AI Debugger", "components": [{"type": "AIDebugOverlay"}]},
        PHYSICS_SETTINGS,
        box("Floor", [0, -0.5, 0], [40, 1, 40], material=FLOOR, surface="concrete"),
        box("Wall North", [0, 1.5, 20.5], [42, 3, 1], material=WALL, surface="concrete"),
        box("Wall South", [0, 1.5, -20.5], [42, 3, 1], material=WALL, surface="concrete"),
        box("Wall East", [20.5, 1.5, 0], [1, 3, 40], material=WALL, surface="concrete"),
        box("Wall West", [-20.5, 1.5, 0], [1, 3, 40], material=WALL, surface="concrete"),
        # The patrol's northern leg has to go round the pillar.
        box("Pillar", [0, 1.5, 16], [2, 3, 2], material=WALL, surface="metal"),
        box("Crate West", [-9, 0.5, -6], [1.5, 1, 1.5], material=CRATE, surface="wood"),
        box("Crate East", [9, 0.5, -4], [2, 1, 1], material=CRATE, surface="wood"),
        box("Low Wall", [12, 0.6, 9], [4, 1.2, 0.4], material=WALL, surface="concrete"),
        {"name": "Waypoints",
         "components": [{"type": "AIWaypointNetwork", "fields": {
             "Waypoints": ["Waypoints/Waypoint 0", "Waypoints/Waypoint 1", "Waypoints/Waypoint 2",
                           "Waypoints/Waypoint 3"]}}],
         "children": [
             {"name": "Waypoint 0", "position": [-14, 0, 2]},
             {"name": "Waypoint 1", "position": [-14, 0, 16]},
             {"name": "Waypoint 2", "position": [14, 0, 16]},
             {"name": "Waypoint 3", "position": [14, 0, 2]},
         ]},
        # A carcass on the floor in front of the hungry zombie: seen from its sensor (4 m ahead,
        # inside the field of view and the sight range), reached in a few steps.
        box("Food", [-6, 0.15, 5.5], [0.8, 0.3, 0.5], tag="AI Food", layer="Visual Aggravator",
            rigidbody=True, material=CARCASS),
        zombie(variant("a"), "Zombie Idle", [0, 0, 8], 180, {
            "_currentStateType": 1, "_waypointNetwork": "Waypoints"}),
        zombie(variant("b"), "Zombie Patrol", [10, 0, 2], 270, {
            "_currentStateType": 3, "_waypointNetwork": "Waypoints"}),
        zombie(variant("c"), "Zombie Hungry", [-6, 0, 9.5], 180, {
            "_currentStateType": 1, "_satisfaction": 0.5, "_waypointNetwork": "Waypoints"}),
        # The player stands with his feet at (0, 0, -15), facing +z; the prefab's origin is the
        # middle of his capsule.
        {"prefab": "prefabs/player.json", "position": [0, 0.9, -15],
         "set": {"FlashlightManager": {"hasFlashlight": True, "DecreaseSpeed": 0}}},
    ]
    return {"name": "Arena", "settings": {"navigation": {}}, "objects": objects}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=HERE, help="folder to write arena.json into (default: this one)")
    args = parser.parse_args()
    write_json(os.path.join(args.out, "arena.json"), arena())


if __name__ == "__main__":
    main()
