#!/usr/bin/env python3
"""Writes the Ward (ward.json): two hospital rooms off a corridor and a lift down to a store
room, at night, where everything the player can use is there to try: a locked ward whose key
lies in the corridor, a jammed exit, a free door, the lift that needs the card, the flashlight
and its batteries, a health box, an ammunition box and food. Behind the locked door a zombie
waits and hears it open; in the other room a hungry one smells the food.

Corridor along x at z = 0 (3 m wide), ward A to the north, ward B to the south, the lift shaft
at the east end and the store room 4 m below it. Run after changing it:
python3 content/scenes/ward.py [--out DIR] (DIR gets the scene and the lift's two clips).
"""
import argparse
import json
import os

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

PHYSICS_SETTINGS = {"name": "Physics Settings", "components": [{"type": "PhysicsSettings", "fields": {
    "ignoreLayerCollisions": [
        {"layers": ["AI Trigger"], "ignores": ["Default", "AI Body Part", "AI Trigger", "AI Target Trigger"]},
        {"layers": ["AI Target Trigger"], "ignores": ["AI Body Part", "AI Target Trigger"]}]}}]}


def solid(name, centre, size, material=WALL, visible=True):
    components = [{"type": "BoxCollider"}]
    if visible:
        components += [{"type": "MeshFilter", "fields": {"mesh": "Box"}},
                       {"type": "MeshRenderer", "fields": {"materials": [material]}}]
    return {"name": name, "position": list(centre), "scale": list(size), "components": components}


def wall_x(name, z, x0, x1, y0=0.0, height=HEIGHT, gaps=()):
    """A wall along x at z from x0 to x1, with door gaps (centre x, width)."""
    pieces, start = [], x0
    for centre, width in sorted(gaps):
        if centre - width / 2 > start:
            pieces.append((start, centre - width / 2))
        start = centre + width / 2
    if x1 > start:
        pieces.append((start, x1))
    out = [solid("%s %d" % (name, i), ((a + b) / 2, y0 + height / 2, z), (b - a, height, THICK))
           for i, (a, b) in enumerate(pieces)]
    for centre, width in gaps:  # the lintel over each door
        out.append(solid("%s Lintel %g" % (name, centre), (centre, y0 + (height + 2.2) / 2, z),
                         (width, height - 2.2, THICK)))
    return out


def wall_z(name, x, z0, z1, y0=0.0, height=HEIGHT, gaps=()):
    """A wall along z at x from z0 to z1, with door gaps (centre z, width)."""
    pieces, start = [], z0
    for centre, width in sorted(gaps):
        if centre - width / 2 > start:
            pieces.append((start, centre - width / 2))
        start = centre + width / 2
    if z1 > start:
        pieces.append((start, z1))
    out = [solid("%s %d" % (name, i), (x, y0 + height / 2, (a + b) / 2), (THICK, height, b - a))
           for i, (a, b) in enumerate(pieces)]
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


def lift_clip(name, y0, y1):
    clip = {"name": name, "length": 4.0, "bones": {".": {"position": [
        [0, LIFT_X, y0, 0], [0.6, LIFT_X, y0 + (y1 - y0) * 0.075, 0], [3.4, LIFT_X, y1 - (y1 - y0) * 0.075, 0],
        [4.0, LIFT_X, y1, 0]]}}}
    path = os.path.join(CLIP_DIR, "ward_%s.clip.json" % name)
    with open(path, "w") as f:
        json.dump(clip, f)
        f.write("\n")
    return "animation/props/ward_%s.clip.json" % name


def lift():
    """The car: its model, solid floor, walls and roof moved as one kinematic body by its two
    clips, the inside switch on its panel, and a cold tube light."""
    down = lift_clip("lift_down", 0.0, BASEMENT)
    up = lift_clip("lift_up", BASEMENT, 0.0)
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
    return {"name": "Lift Car", "model": "models/elevator.glb", "position": [LIFT_X, 0, 0], "rotation": [0, -90, 0],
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


def shell():
    """Floors, ceilings and walls of both storeys."""
    gap = DOOR_WIDTH
    out = [
        solid("Ward Floor", (0.1, -0.15, 0), (24.2, 0.3, 19.4), FLOOR),
        solid("Ward Ceiling", (1.05, HEIGHT + 0.1, 0), (26.1, 0.2, 19.4), CEILING),
        solid("Store Floor", (10.55, BASEMENT - 0.15, 0), (7.1, 0.3, 6.2), FLOOR),
        # The ward floor's slab is the store room's ceiling, but for the shaft.
        solid("Store Ceiling", (9.6, -0.45, 0), (5.2, 0.3, 6.2), CEILING),
    ]
    out += wall_x("Corridor North", 1.5, -12, LIFT_X - 0.1, gaps=[(-6, gap)])
    out += wall_x("Corridor South", -1.5, -12, LIFT_X - 0.1, gaps=[(6, gap)])
    out += wall_z("Corridor West", -12, -1.5, 1.5, gaps=[(0, gap)])
    out += wall_x("Ward A North", 9.5, -10, -2)
    out += wall_z("Ward A West", -10, 1.5, 9.5)
    out += wall_z("Ward A East", -2, 1.5, 9.5)
    out += wall_x("Ward B South", -9.5, 2, 10)
    out += wall_z("Ward B West", 2, -9.5, -1.5)
    out += wall_z("Ward B East", 10, -9.5, -1.5)
    # The shaft, from the store room's floor to the ward ceiling.
    out += wall_x("Shaft North", 0.95, LIFT_X - 0.1, 14.2, y0=BASEMENT, height=HEIGHT - BASEMENT)
    out += wall_x("Shaft South", -0.95, LIFT_X - 0.1, 14.2, y0=BASEMENT, height=HEIGHT - BASEMENT)
    out += wall_z("Shaft Back", 14.2, -0.95, 0.95, y0=BASEMENT, height=HEIGHT - BASEMENT)
    # The store room below.
    out += wall_x("Store North", 3.1, 7, 14.2, y0=BASEMENT, height=3.7)
    out += wall_x("Store South", -3.1, 7, 14.2, y0=BASEMENT, height=3.7)
    out += wall_z("Store West", 7, -3.1, 3.1, y0=BASEMENT, height=3.7)
    out.append(solid("Store Post", (11.9, BASEMENT + 1.2, 1.3), (0.2, 2.4, 0.2), TILE))
    return out


def furniture():
    return [
        prop("bed", "Bed A1", (-8.4, 0, 5.5), 0, ([0, 0.5, 0], [1.0, 1.0, 2.1])),
        prop("bed", "Bed A2", (-4.0, 0, 7.0), 0, ([0, 0.5, 0], [1.0, 1.0, 2.1])),
        prop("curtain", "Curtain A", (-6.4, 0, 6.0), 0),
        prop("cabinet", "Cabinet A", (-2.5, 0, 8.8), -90, ([0, 0.4, 0], [0.5, 0.8, 0.5])),
        prop("bed", "Bed B1", (3.5, 0, -7.0), 0, ([0, 0.5, 0], [1.0, 1.0, 2.1])),
        prop("bed", "Bed B2", (8.5, 0, -6.0), 180, ([0, 0.5, 0], [1.0, 1.0, 2.1])),
        prop("wheelchair", "Wheelchair B", (7.0, 0, -3.0), 120),
        prop("cabinet", "Cabinet B", (9.5, 0, -2.3), -90, ([0, 0.4, 0], [0.5, 0.8, 0.5])),
        prop("trolley", "Trolley West", (-9.0, 0, -1.0), 90, ([0, 0.5, 0], [0.5, 1.0, 0.85])),
        prop("trolley", "Trolley Middle", (0.5, 0, 1.0), 90, ([0, 0.5, 0], [0.5, 1.0, 0.85])),
        prop("cabinet", "Cabinet Corridor", (-2.5, 0, -1.2), 0, ([0, 0.4, 0], [0.5, 0.8, 0.5])),
        prop("cabinet", "Cabinet Store", (8.0, BASEMENT, -2.6), 0, ([0, 0.4, 0], [0.5, 0.8, 0.5])),
        prop("sign_ward_1", "Sign Ward A", (-6, 2.45, 1.38), 180),
        prop("sign_ward_2", "Sign Ward B", (6, 2.45, -1.38), 0),
        prop("sign_exit", "Sign Exit", (-11.88, 2.45, 0), 90),
        prop("lamp", "Lamp Corridor West", (-6, HEIGHT, 0)),
        prop("lamp", "Lamp Corridor East", (6, HEIGHT, 0)),
        prop("lamp", "Lamp Ward A", (-6, HEIGHT, 5.5)),
        prop("lamp", "Lamp Ward B", (6, HEIGHT, -5.5)),
    ]


def lights():
    return [
        {"name": "Render Settings", "components": [{"type": "RenderSettings", "fields": {
            "fog": True, "fogColor": [0.02, 0.025, 0.03, 1], "fogDensity": 0.06,
            "ambientLight": [0.035, 0.04, 0.045, 1]}}]},
        # The hospital's dark ambience under everything, the same wherever the player stands.
        {"name": "Ambience", "components": [{"type": "AudioSource", "fields": {
            "clip": "audio/hospital_ambience.ogg", "loop": True, "volume": 0.6, "spatialBlend": 0}}]},
        # Most tubes are dead; what burns is dim and cold, and red by the lift and the exit.
        light("Tube Corridor West", (-6, HEIGHT - 0.2, 0), (0.7, 0.8, 0.85), 0.5, 7),
        light("Tube Ward B", (6, HEIGHT - 0.2, -5.5), (0.65, 0.75, 0.8), 0.35, 7),
        light("Emergency Lift", (11.4, HEIGHT - 0.3, 0), (1.0, 0.08, 0.05), 0.9, 6),
        light("Emergency Exit", (-11.5, 2.6, 0), (1.0, 0.1, 0.05), 0.6, 4),
        light("Store Light", (10.5, BASEMENT + 3.2, 0), (0.8, 0.75, 0.6), 0.45, 7),
    ]


def items():
    key = pickup("Key", "Ward A Key", "Key", "key", (0.5, 1.03, 1.0), [0.06, 0.02, 0.12],
                 {"targetDoor": "Ward A Door", "ItemName": "Key to ward 1", "Examined": True})
    card = pickup("Card", "Lift Card", "Elevator Card", "card", (-8.4, 0.68, 4.9), [0.1, 0.02, 0.08],
                  {"ItemName": "Lift card", "Examined": True})
    # What the zombies smell: a solid body on their aggravator layer (the look ray passes it).
    scent = [{"name": "Scent", "tag": "AI Food", "layer": "Visual Aggravator", "components": [
        {"type": "BoxCollider", "fields": {"center": [0, 0.06, 0], "size": [0.36, 0.13, 0.21]}}]}]
    meat = pickup("Food", "Meat", "Food", "food", (4.8, 0.0, -4.2), [0.35, 0.12, 0.2],
                  {"value": 25, "Sounds": ["noise:0.3"], "SoundVolume": 0.7, "ItemName": "Meat", "Examined": True},
                  children=scent)
    # Kinematic: eaten, it leaves no hole in the navigation mesh.
    meat["components"].append({"type": "Rigidbody", "fields": {"isKinematic": True, "useGravity": False}})
    return [
        pickup(None, "Flashlight Pickup", "Flashlight", "flashlight", (-9.0, 1.03, -1.0), [0.08, 0.08, 0.24], yaw=90),
        pickup("FlashlightBattery", "Battery Corridor", "FlashlightBattery", "battery", (-2.5, 0.81, -1.2),
               [0.05, 0.06, 0.05], {"ItemName": "Battery", "Examined": True}),
        pickup("FlashlightBattery", "Battery Ward B", "FlashlightBattery", "battery", (9.5, 0.81, -2.3),
               [0.05, 0.06, 0.05], {"ItemName": "Battery", "Examined": True}),
        key, card, meat,
        pickup("HealthBox", "Health Box", "Health Box", "health_box", (8.0, BASEMENT + 0.81, -2.6), [0.3, 0.22, 0.14],
               {"ItemName": "First aid", "Examined": True}),
        pickup("AmmoBox", "Ammo Box", "Ammo Box", "ammo_box", (12.5, BASEMENT, -2.6), [0.28, 0.22, 0.14],
               {"ItemName": "Ammunition", "Examined": True}),
    ]


def ward():
    objects = [
        {"name": "GameSceneManager",
         "components": [{"type": "GameSceneManager", "fields": {"_bloodParticles": "Blood Particles"}}]},
        {"name": "Blood Particles",
         "components": [{"type": "ParticleSystem", "fields": {
             "playOnAwake": False, "emissionRate": 0, "startLifetime": 1.2, "startSpeed": 2.0,
             "startSize": 0.05, "startColor": [0.55, 0.02, 0.02, 1], "gravityModifier": 1,
             "shapeAngle": 35, "maxParticles": 2000}}]},
        PHYSICS_SETTINGS,
        {"name": "AI Debugger", "components": [{"type": "AIDebugOverlay"}]},
        *lights(),
        *shell(),
        *furniture(),
        door("Ward A Door", (-6, 0, 1.5), 0, "Locked", trigger="Ward A Noise"),
        door("Ward B Door", (6, 0, -1.5), 180, "Free"),
        door("Exit Door", (-12, 0, 0), -90, "Jammed", item="Exit"),
        # Opening ward A is heard by whoever waits inside.
        {"name": "Ward A Noise", "tag": "AI Sound Emitter", "layer": "AI Stimulus", "position": [-6, 1, 2.5], "components": [
            {"type": "SphereCollider", "fields": {"isTrigger": True, "radius": 9}}, {"type": "NoisePulse"}]},
        lift(),
        call_button("Call Ward", (LIFT_X - 0.2, 1.2, 1.38), 180, 0),
        call_button("Call Store", (11.78, BASEMENT + 1.2, 1.3), -90, -1),
        *items(),
        # It waits for good behind its door, until it hears something.
        zombie("a", "Zombie Listener", (-5.0, 0, 8.0), 200, {"_currentStateType": 1},
               AIZombieState_Idle1={"_idleTimeRange": [100000, 100000]}),
        zombie("c", "Zombie Hungry", (4.8, 0, -7.5), 0, {"_currentStateType": 1, "_satisfaction": 0.3}),
        # The player at the corridor's west end, facing the lift; the prefab's origin is the
        # middle of his capsule.
        {"prefab": "prefabs/player.json", "position": [-10.5, 0.9, 0], "rotation": [0, 90, 0]},
    ]
    return {"name": "Ward", "settings": {"navigation": {}}, "objects": objects}


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--out", help="folder to write ward.json and the lift's clips into (default: their places)")
    args = parser.parse_args()
    scene_dir = HERE
    if args.out:
        scene_dir = CLIP_DIR = args.out
    with open(os.path.join(scene_dir, "ward.json"), "w") as f:
        json.dump(ward(), f, indent=1)
        f.write("\n")
