"""Pieces of the hospital shared by its scenes (the Ward and Zazaredu): walls with door gaps,
solid boxes, doors that shut their doorway to zombies, pick-ups, props from the hospital
models, zombies from their variants' prefabs, lights and the lift whose clips it writes.
Imported by the scene scripts beside it; it writes nothing by itself but the lift's clips.
"""
import json
import os

from scene_common import PHYSICS_SETTINGS  # the hospital's scenes take it from here

HERE = os.path.dirname(os.path.abspath(__file__))
CONTENT = os.path.dirname(HERE)
WALL = "materials/ward_wall.material.json"
FLOOR = "materials/ward_floor.material.json"
CEILING = "materials/ward_ceiling.material.json"
TILE = "materials/ward_tile.material.json"

HEIGHT = 3.0       # floor to ceiling on the ward floor
THICK = 0.2        # walls
DOOR_WIDTH = 1.4   # the door model is a 1 m door, widened so a zombie fits through
LIFT_X = 12.3      # the lift's front, facing the corridor
BASEMENT = -4.0    # the store room's floor
PLAYER_TEXT = "Player/HUD/Interact Text"


def solid(name, centre, size, material=WALL, visible=True):
    components = [{"type": "BoxCollider"}]
    if visible:
        components += [{"type": "MeshFilter", "fields": {"mesh": "Box"}},
                       {"type": "MeshRenderer", "fields": {"materials": [material]}}]
    return {"name": name, "position": list(centre), "scale": list(size), "components": components}


def wall_pieces(start, end, gaps):
    """The solid stretches of a wall from start to end around its door gaps (centre, width)."""
    pieces = []
    for centre, width in sorted(gaps):
        if centre - width / 2 > start:
            pieces.append((start, centre - width / 2))
        start = centre + width / 2
    if end > start:
        pieces.append((start, end))
    return pieces


def wall_x(name, z, x0, x1, y0=0.0, height=HEIGHT, gaps=()):
    """A wall along x at z from x0 to x1, with door gaps (centre x, width)."""
    out = [solid("%s %d" % (name, i), ((a + b) / 2, y0 + height / 2, z), (b - a, height, THICK))
           for i, (a, b) in enumerate(wall_pieces(x0, x1, gaps))]
    for centre, width in gaps:  # the lintel over each door
        out.append(solid("%s Lintel %g" % (name, centre), (centre, y0 + (height + 2.2) / 2, z),
                         (width, height - 2.2, THICK)))
    return out


def wall_z(name, x, z0, z1, y0=0.0, height=HEIGHT, gaps=()):
    """A wall along z at x from z0 to z1, with door gaps (centre z, width)."""
    out = [solid("%s %d" % (name, i), (x, y0 + height / 2, (a + b) / 2), (THICK, height, b - a))
           for i, (a, b) in enumerate(wall_pieces(z0, z1, gaps))]
    for centre, width in gaps:
        out.append(solid("%s Lintel %g" % (name, centre), (x, y0 + (height + 2.2) / 2, centre),
                         (THICK, height - 2.2, width)))
    return out


def light(name, position, colour, intensity, rng, kind=1):
    return {"name": name, "position": list(position), "components": [{"type": "Light", "fields": {
        "type": kind, "color": list(colour) + [1], "intensity": intensity, "range": rng}}]}


def prop(model, name, position, yaw=0.0, collider=None):
    """A hospital prop from its model; `collider` is (centre, size) of a solid box."""
    entry = {"name": name, "model": "models/%s.glb" % model, "position": list(position), "rotation": [0, yaw, 0]}
    if collider:
        entry["components"] = [{"type": "BoxCollider", "fields": {"center": collider[0], "size": collider[1]}}]
    return entry


def door(name, position, yaw, state, trigger=None, item="Door"):
    """A door of the ward in a gap of DOOR_WIDTH: the frame holds the door component, the
    doorway shut to zombies while closed, and the sounds; the leaf swings on its hinge."""
    fields = {"isDoor": True, "animPrefab": name + "/Leaf", "OpenAnimation": "door_open",
              "CloseAnimation": "door_close", "LockedAnimation": "door_locked", "hasLockAnim": True,
              "audioSource": name, "openSound": "noise:0.6", "closeSound": "noise:0.35",
              "lockedSound": "tone:110:0.3", "volumeSounds": 0.8, "ItemName": item, "Examined": True,
              "Interactable": True, state: True}
    if trigger:
        fields["trigger"] = trigger
    scale = DOOR_WIDTH / 1.0
    return {"name": name, "model": "models/door.glb", "position": list(position), "rotation": [0, yaw, 0],
            "scale": [scale, 1, 1],
            "components": [{"type": "DynamicObject", "fields": fields},
                           {"type": "AudioSource", "fields": {"spatialBlend": 1, "maxDistance": 25}},
                           {"type": "NavMeshObstacle", "fields": {"center": [0, 1.05, 0], "size": [1.0, 2.1, 0.5]}}],
            "children": [{"name": "Leaf", "tag": "Door", "components": [
                {"type": "Animation", "fields": {"clips": ["animation/props/door_open.clip.json",
                                                           "animation/props/door_close.clip.json",
                                                           "animation/props/door_locked.clip.json"],
                                                 "playAutomatically": False}},
                {"type": "BoxCollider", "fields": {"center": [0.5, 1.05, 0], "size": [1.0, 2.1, 0.06]}},
                {"type": "Rigidbody", "fields": {"isKinematic": True, "useGravity": False}}]}]}


def pickup(kind, name, tag, model, position, size, fields=None, yaw=0.0, children=None):
    """Something the look-and-use controller can take, lying on a surface."""
    half = size[1] / 2
    entry = {"name": name, "tag": tag, "model": "models/%s.glb" % model, "position": list(position),
             "rotation": [0, yaw, 0],
             "components": [{"type": "BoxCollider", "fields": {"center": [0, half, 0], "size": list(size)}}]}
    if kind:
        entry["components"].append({"type": kind, "fields": dict({"Interactable": True}, **(fields or {}))})
    if children:
        entry["children"] = children
    return entry


def zombie(letter, name, position, yaw, machine_fields, **states):
    """A zombie group from a model variant's prefab, with its state machine's and states' few
    settings of its own."""
    overrides = {"name": name, "AIZombieStateMachine": machine_fields}
    overrides.update(states)
    return {"prefab": "prefabs/zombie_%s.json" % letter, "name": name + " Group", "position": list(position),
            "rotation": [0, yaw, 0], "set": {"Zombie": overrides}}


CLIP_DIR = os.path.join(CONTENT, "animation", "props")


def lift_clip(name, y0, y1, x=LIFT_X, prefix="ward"):
    clip = {"name": name, "length": 4.0, "bones": {".": {"position": [
        [0, x, y0, 0], [0.6, x, y0 + (y1 - y0) * 0.075, 0], [3.4, x, y1 - (y1 - y0) * 0.075, 0],
        [4.0, x, y1, 0]]}}}
    path = os.path.join(CLIP_DIR, "%s_%s.clip.json" % (prefix, name))
    with open(path, "w") as f:
        json.dump(clip, f)
        f.write("\n")
    return "animation/props/%s_%s.clip.json" % (prefix, name)


def lift(x=LIFT_X, lower=BASEMENT, prefix="ward"):
    """The car at `x` on the corridor's axis (z = 0), facing -x: its model, solid floor, walls
    and roof moved as one kinematic body by its two clips (between floor 0 and `lower`, written
    under `prefix`), the inside switch on its panel, and a cold tube light."""
    down = lift_clip("lift_down", 0.0, lower, x, prefix)
    up = lift_clip("lift_up", lower, 0.0, x, prefix)
    # In the car's own frame: it faces +z, its front at z = 0.1 and its back at z = -1.55.
    parts = [("Car Floor", (0, -0.125, -0.72), (1.7, 0.25, 1.66)), ("Car Back", (0, 1.2, -1.52), (1.7, 2.4, 0.08)),
             ("Car Left", (-0.83, 1.2, -0.72), (0.06, 2.4, 1.66)), ("Car Right", (0.83, 1.2, -0.72), (0.06, 2.4, 1.66)),
             ("Car Roof", (0, 2.33, -0.72), (1.7, 0.08, 1.66))]
    children = [{"name": n, "position": list(c), "components": [{"type": "BoxCollider", "fields": {"size": list(s)}}]}
                for n, c, s in parts]
    children += [
        # The sliding leaves stand open.
        {"name": "DoorLeft", "position": [-0.75, 0, 0.07]},
        {"name": "DoorRight", "position": [0.75, 0, 0.07]},
        {"name": "Car Switch", "tag": "Elevator", "position": [0.76, 1.2, -0.3], "components": [
            {"type": "BoxCollider", "fields": {"size": [0.1, 0.35, 0.25]}},
            {"type": "ElevatorSwitch", "fields": {"_elevator": "Lift Car", "_upClip": "lift_up", "_downClip": "lift_down",
                                                   "_currentFloor": 0, "_isOnElevator": True,
                                                   "_interactText": PLAYER_TEXT, "ItemName": "Lift buttons",
                                                   "Examined": True, "Interactable": True}}]},
        light("Car Light", (0, 2.2, -0.7), (0.75, 0.85, 1.0), 1.2, 4),
    ]
    return {"name": "Lift Car", "model": "models/elevator.glb", "position": [x, 0, 0], "rotation": [0, -90, 0],
            "components": [{"type": "Rigidbody", "fields": {"isKinematic": True, "useGravity": False}},
                           {"type": "Animation", "fields": {"clips": [down, up], "playAutomatically": False}},
                           {"type": "Elevator"}],
            "children": children}


def call_button(name, position, yaw, floor):
    return {"name": name, "tag": "Elevator", "model": "models/call_button.glb", "position": list(position),
            "rotation": [0, yaw, 0], "components": [
                {"type": "BoxCollider", "fields": {"center": [0, 0, 0.02], "size": [0.14, 0.2, 0.06]}},
                {"type": "ElevatorSwitch", "fields": {"_elevator": "Lift Car", "_upClip": "lift_up", "_downClip": "lift_down",
                                                       "_currentFloor": floor, "_interactText": PLAYER_TEXT,
                                                       "ItemName": "Call the lift", "Examined": True,
                                                       "Interactable": True}}]}
