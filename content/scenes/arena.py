#!/usr/bin/env python3
"""Writes the Arena (arena.json): a walled 40 x 40 m floor with a few obstacles, a waypoint
network of four points, three zombies and the player, for trying the zombies' behaviour.

The zombies are full copies of prefabs/zombie.json, because each one needs its own name and
its own settings on the state machine (initial state, hunger, waypoint network), which a
prefab entry can only change on the prefab's root. Run after changing the zombie prefab:
python3 content/scenes/arena.py [--out DIR].
"""
import argparse
import copy
import json
import os

HERE = os.path.dirname(os.path.abspath(__file__))
PREFAB = "../prefabs/zombie.json"
FLOOR = "materials/arena_floor.material.json"
WALL = "materials/arena_wall.material.json"
CRATE = "materials/arena_crate.material.json"
CARCASS = "materials/arena_carcass.material.json"


# The zombies' sensors and hand volumes only look for the player, his noises and lights, and
# food: keeping them off the ragdoll bones and each other spares most of a crowd's pairs.
PHYSICS_SETTINGS = {"name": "Physics Settings", "components": [{"type": "PhysicsSettings", "fields": {
    "ignoreLayerCollisions": [{"layers": ["AI Trigger"], "ignores": ["AI Body Part", "AI Trigger"]}]}}]}


def lamp(name, position):
    return {"name": name, "position": list(position), "components": [{"type": "Light", "fields": {
        "type": 1, "color": [1.0, 0.72, 0.45, 1], "intensity": 2.4, "range": 15}}]}


def box(name, position, scale, tag=None, layer=None, rigidbody=False, material=None):
    components = [{"type": "BoxCollider"}, {"type": "MeshFilter", "fields": {"mesh": "Box"}}]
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


def rewrite_paths(value, roots, prefix, old_name, new_name):
    """Turns the prefab's references (paths from its root's children) into scene paths."""
    if isinstance(value, list):
        return [rewrite_paths(v, roots, prefix, old_name, new_name) for v in value]
    if isinstance(value, dict):
        return {k: rewrite_paths(v, roots, prefix, old_name, new_name) for k, v in value.items()}
    if isinstance(value, str):
        if value == ".":
            return prefix
        first = value.split("/")[0]
        if first in roots:
            if first == old_name:
                value = new_name + value[len(old_name):]
            return prefix + "/" + value
    return value


def zombie(prefab, name, position, yaw, machine_fields):
    """The prefab's group renamed "<name> Group", its zombie renamed `name`, placed and set up."""
    group = copy.deepcopy(prefab)
    # A prefab that only names another (the zombie's variant) is copied from that one.
    while "prefab" in group and "children" not in group:
        with open(os.path.join(HERE, "..", group["prefab"])) as f:
            group = {**json.load(f), "name": group.get("name", "Zombie Group")}
    roots = {child["name"] for child in group["children"]}
    group_name = name + " Group"
    old_name = "Zombie"

    def walk(entry):
        for component in entry.get("components", []):
            if "fields" in component:
                component["fields"] = rewrite_paths(component["fields"], roots, group_name, old_name, name)
        for c in entry.get("children", []):
            walk(c)

    walk(group)
    group["name"] = group_name
    body = next(c for c in group["children"] if c["name"] == old_name)
    body["name"] = name
    body["position"] = position
    body["rotation"] = [0, yaw, 0]
    machine = next(c for c in body["components"] if c["type"] == "AIZombieStateMachine")
    machine["fields"].update(machine_fields)
    # The target trigger starts where its zombie stands (it is switched off until a target).
    trigger = next(c for c in group["children"] if c["name"] == "Target Trigger")
    trigger["position"] = position
    return group


def arena():
    with open(os.path.join(HERE, PREFAB)) as f:
        prefab = json.load(f)
    objects = [
        {"name": "GameSceneManager",
         "components": [{"type": "GameSceneManager", "fields": {"_bloodParticles": "Blood Particles"}}]},
        {"name": "Blood Particles",
         "components": [{"type": "ParticleSystem", "fields": {
             "playOnAwake": False, "emissionRate": 0, "startLifetime": 1.2, "startSpeed": 2.0,
             "startSize": 0.05, "startColor": [0.55, 0.02, 0.02, 1], "gravityModifier": 1,
             "shapeAngle": 35, "maxParticles": 2000}}]},
        # Night: a dim moon, fog, and a few warm lamps that leave dark corners between them.
        {"name": "Render Settings", "components": [{"type": "RenderSettings", "fields": {
            "fog": True, "fogColor": [0.04, 0.04, 0.05, 1], "fogDensity": 0.03,
            "ambientLight": [0.16, 0.16, 0.19, 1]}}]},
        {"name": "Moon", "rotation": [50, 30, 0],
         "components": [{"type": "Light", "fields": {"type": 0, "color": [0.55, 0.6, 0.85, 1], "intensity": 0.5}}]},
        *[lamp("Lamp %d" % i, p) for i, p in enumerate([(-10, 3.2, -10), (10, 3.2, -10), (-10, 3.2, 10),
                                                        (10, 3.2, 10)])],
        {"name": "AI Debugger", "components": [{"type": "AIDebugOverlay"}]},
        PHYSICS_SETTINGS,
        box("Floor", [0, -0.5, 0], [40, 1, 40], material=FLOOR),
        box("Wall North", [0, 1.5, 20.5], [42, 3, 1], material=WALL),
        box("Wall South", [0, 1.5, -20.5], [42, 3, 1], material=WALL),
        box("Wall East", [20.5, 1.5, 0], [1, 3, 40], material=WALL),
        box("Wall West", [-20.5, 1.5, 0], [1, 3, 40], material=WALL),
        # The patrol's northern leg has to go round the pillar.
        box("Pillar", [0, 1.5, 16], [2, 3, 2], material=WALL),
        box("Crate West", [-9, 0.5, -6], [1.5, 1, 1.5], material=CRATE),
        box("Crate East", [9, 0.5, -4], [2, 1, 1], material=CRATE),
        box("Low Wall", [12, 0.6, 9], [4, 1.2, 0.4], material=WALL),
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
        zombie(prefab, "Zombie Idle", [0, 0, 8], 180, {
            "_currentStateType": 1, "_waypointNetwork": "Waypoints"}),
        zombie(prefab, "Zombie Patrol", [10, 0, 2], 270, {
            "_currentStateType": 3, "_waypointNetwork": "Waypoints"}),
        zombie(prefab, "Zombie Hungry", [-6, 0, 9.5], 180, {
            "_currentStateType": 1, "_satisfaction": 0.5, "_waypointNetwork": "Waypoints"}),
        # The player stands with his feet at (0, 0, -15), facing +z; the prefab's origin is the
        # middle of his capsule.
        {"prefab": "prefabs/player.json", "position": [0, 0.9, -15]},
        # Until weapons arrive, "Fire1" is the player's centre-of-screen blow.
        {"name": "Fire Binding", "components": [{"type": "InputButtonCall", "fields": {"button": "Fire1", "onPress": [
            {"target": "Player", "component": "CharacterManager", "method": "DoDamage", "argument": "int"}]}}]},
    ]
    return {"name": "Arena", "settings": {"navigation": {}}, "objects": objects}


def write_json(path, doc):
    with open(path, "w") as f:
        json.dump(doc, f, indent=1)
        f.write("\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=HERE, help="folder to write arena.json into (default: this one)")
    args = parser.parse_args()
    write_json(os.path.join(args.out, "arena.json"), arena())


if __name__ == "__main__":
    main()
