#!/usr/bin/env python3
"""Writes the zombie test scene (ai_test.json, "ZombieTest" in the build list): one zombie of
prefabs/zombie_a.json on a floor with a square of four waypoints around it, and a camera that
looks at it, so the scene shows something when it is opened in a window.

The zombie is written out whole, not as a prefab entry, and carries no behaviour states: the
state-machine tests take its entry apart and add their own. Run from
anywhere after changing the zombie prefab: python3 content/scenes/ai_test.py [--out DIR]
"""
import argparse
import json
import os

import arena

HERE = os.path.dirname(os.path.abspath(__file__))
PREFAB = "../prefabs/zombie_a.json"


def scene_paths(value, roots, prefix):
    """The prefab's references (paths from its root's children, "." for the root) as paths from
    the scene's top, below `prefix`."""
    if isinstance(value, list):
        return [scene_paths(v, roots, prefix) for v in value]
    if isinstance(value, dict):
        return {k: scene_paths(v, roots, prefix) for k, v in value.items()}
    if isinstance(value, str):
        if value == ".":
            return prefix
        if value.split("/")[0] in roots:
            return prefix + "/" + value
    return value


def whole_zombie(prefab, machine_fields):
    """The prefab's group as plain entries, its zombie without behaviour states."""
    group = json.loads(json.dumps(prefab))
    roots = {child["name"] for child in group["children"]}

    def walk(entry):
        for component in entry.get("components", []):
            if "fields" in component:
                component["fields"] = scene_paths(component["fields"], roots, group["name"])
        for c in entry.get("children", []):
            walk(c)

    walk(group)
    body = next(c for c in group["children"] if c["name"] == "Zombie")
    body["components"] = [c for c in body["components"] if not c["type"].startswith("AIZombieState_")]
    next(c for c in body["components"] if c["type"] == "AIZombieStateMachine")["fields"].update(machine_fields)
    return group


def ai_test(prefab):
    waypoints = [(6, 0, 6), (6, 0, -6), (-6, 0, -6), (-6, 0, 6)]
    group = whole_zombie(prefab, {"_waypointNetwork": "Waypoints"})
    return {
        "name": "ZombieTest",
        "settings": {"navigation": {}},
        "objects": [
            {"name": "GameSceneManager", "components": [{"type": "GameSceneManager"}]},
            {"name": "Floor", "position": [0, -0.5, 0], "scale": [30, 1, 30],
             "components": [{"type": "BoxCollider"}, {"type": "MeshFilter", "fields": {"mesh": "Box"}},
                            {"type": "MeshRenderer"}]},
            {"name": "Waypoints",
             "components": [{"type": "AIWaypointNetwork", "fields": {
                 "Waypoints": ["Waypoints/Waypoint %d" % i for i in range(len(waypoints))]}}],
             "children": [{"name": "Waypoint %d" % i, "position": list(p)} for i, p in enumerate(waypoints)]},
            # In front of the zombie, a little above its head, looking down at it and the square.
            {"name": "Main Camera", "tag": "MainCamera", "position": [0, 4, 9], "rotation": [20, 180, 0],
             "components": [{"type": "Camera", "fields": {"mainCamera": True, "fieldOfView": 60}}]},
            {"name": "Sun", "rotation": [50, 200, 0],
             "components": [{"type": "Light", "fields": {"type": 0, "intensity": 0.8}}]},
            group,
        ],
    }


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=HERE, help="folder to write ai_test.json into (default: this one)")
    args = parser.parse_args()
    with open(os.path.join(HERE, PREFAB)) as f:
        prefab = json.load(f)
    arena.write_json(os.path.join(args.out, "ai_test.json"), ai_test(prefab))


if __name__ == "__main__":
    main()
