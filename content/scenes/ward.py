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

import hospital
from scene_common import REGISTRY
from hospital import (BASEMENT, CEILING, DOOR_WIDTH, FLOOR, HEIGHT, LIFT_X, TILE, PHYSICS_SETTINGS, call_button,
                      door, lift, light, pickup, prop, solid, wall_x, wall_z, zombie)

HERE = os.path.dirname(os.path.abspath(__file__))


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
        *REGISTRY,
        PHYSICS_SETTINGS,
        {"name": "AI Debugger", "components": [{"type": "AIDebugOverlay"}]},
        *lights(),
        *shell(),
        *furniture(),
        door("Ward A Door", (-6, 0, 1.5), 0, "Locked", trigger="Ward A Noise"),
        door("Ward B Door", (6, 0, -1.5), 180, "Free"),
        door("Exit Door", (-12, 0, 0), -90, "Jammed", item="Exit"),
        # Opening ward A is heard by whoever waits inside.
        {"name": "Ward A Noise", "tag": "AI Sound Emitter", "layer": "AI Stimulus", "position": [-6, 1, 2.5],
         "components": [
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
        scene_dir = hospital.CLIP_DIR = args.out
    with open(os.path.join(scene_dir, "ward.json"), "w") as f:
        json.dump(ward(), f, indent=1)
        f.write("\n")
