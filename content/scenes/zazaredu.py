#!/usr/bin/env python3
"""Writes the level Zazaredu (Zazaredu.json): the hospital at night, two floors joined by the
lift that needs the card, played as six waves of zombies.

Ground floor (y = 0): the lobby with the nurses' station and the chained main entrance at the
west end, a corridor along x at z = 0 to the lift at its east end; off it to the north ward 1,
the security room (its monitors dark) and ward 2, to the south the locked stairs, the store
room and the treatment room. The lower floor (y = -4): a corridor from the lift west to the
ambulance bay, whose doors are the way out; off it the operating theatre, the recovery ward and
the locked stairs again.

The way through: wave 1 wakes in the corridor as the player leaves the lobby; ward 1's door
wakes wave 2, and ward 1 holds the key to ward 2, whose door wakes wave 3 and whose back wall
holds the lift card. Below, wave 4 waits by the lift, the recovery ward holds the theatre's key,
the theatre's door wakes wave 5 and the theatre holds the key to the ambulance bay's doors;
wave 6 fills the bay. Each wave group lies under a distance manager with the lights of its
floor, so only what is near the player is alive.

Run after changing it: python3 content/scenes/zazaredu.py [--out DIR] (DIR gets the scene and
the lift's two clips).
"""
import argparse
import json
import os

import hospital
from scene_common import REGISTRY
from hospital import (BASEMENT, CEILING, DOOR_WIDTH, FLOOR, HEIGHT, LIFT_X, THICK, TILE, PHYSICS_SETTINGS, call_button,
                      door, lift, light, pickup, prop, solid, wall_x, wall_z, zombie)

HERE = os.path.dirname(os.path.abspath(__file__))
LOW = BASEMENT                 # the lower floor
LOW_HEIGHT = -0.3 - LOW        # its walls reach the ground floor's slab
PLAYER_HEIGHT = 0.92           # the player's object sits at his capsule's middle
WEST = -30.0                   # the lobby's and the bay's west walls
ROOM_WEST = -18.0              # where the corridors meet the lobby and the bay
SHAFT = LIFT_X - 0.1           # the corridors' east end, the shaft's front
GAP = DOOR_WIDTH
WAVE_RANGE = 30                # how near a wave's group must be to be alive
LIGHT_RANGE = 22

# The rooms off each corridor: (name, x0, x1, side) with side +1 north, -1 south; the door in
# the middle of the room's corridor wall.
GROUND_ROOMS = [("Ward 1", -16, -8, 1), ("Security", -6, 0, 1), ("Ward 2", 2, 10, 1),
                ("Stairs", -16, -12, -1), ("Store", -10, -2, -1), ("Treatment", 0, 10, -1)]
LOW_ROOMS = [("Stairs Low", -16, -12, 1), ("Theatre", -8, 4, 1), ("Recovery", -4, 6, -1)]
DEPTH = 8.0                    # rooms reach 1.5 + 8 m from the corridor's axis


def door_x(rooms, name):
    for n, x0, x1, _ in rooms:
        if n == name:
            return (x0 + x1) / 2
    raise KeyError(name)


def floor_shell(prefix, y0, height, rooms):
    """The corridor, the big west room (lobby or bay) and the rooms off the corridor, with
    their doors' gaps, on the floor at `y0`."""
    north_gaps = [((x0 + x1) / 2, GAP) for _, x0, x1, side in rooms if side > 0]
    south_gaps = [((x0 + x1) / 2, GAP) for _, x0, x1, side in rooms if side < 0]
    out = wall_x(prefix + " Corridor North", 1.5, ROOM_WEST, SHAFT, y0, height, north_gaps)
    out += wall_x(prefix + " Corridor South", -1.5, ROOM_WEST, SHAFT, y0, height, south_gaps)
    # The west room, 14 m deep, open to the corridor, its outer doors in the middle of x = WEST.
    out += wall_x(prefix + " Hall North", 7, WEST, ROOM_WEST, y0, height)
    out += wall_x(prefix + " Hall South", -7, WEST, ROOM_WEST, y0, height)
    out += wall_z(prefix + " Hall West", WEST, -7 - THICK / 2, 7 + THICK / 2, y0, height, [(0, GAP)])
    out += wall_z(prefix + " Hall East North", ROOM_WEST, 1.5 - THICK / 2, 7 + THICK / 2, y0, height)
    out += wall_z(prefix + " Hall East South", ROOM_WEST, -7 - THICK / 2, -1.5 + THICK / 2, y0, height)
    for name, x0, x1, side in rooms:
        far = side * (1.5 + DEPTH)
        lo, hi = sorted((side * 1.5, far))
        # The side walls run on through the corners: walls that only met there left a hole
        # a wall's thickness wide, through which a crowd of zombies pressed the player.
        lo, hi = lo - THICK / 2, hi + THICK / 2
        out += wall_x("%s Back" % name, far, x0, x1, y0, height)
        out += wall_z("%s West" % name, x0, lo, hi, y0, height)
        out += wall_z("%s East" % name, x1, lo, hi, y0, height)
    return out


def rooms(prefix, y0, height, rooms_off):
    """The floor's rooms for visibility, each a box from wall to wall, and an open portal in
    every doorway: from the corridor only the rooms seen through their doors are drawn, and
    nothing of the other floor."""
    def room(name, x0, x1, z0, z1):
        return {"name": name + " Room", "position": [(x0 + x1) / 2, y0 + height / 2, (z0 + z1) / 2],
                "components": [{"type": "Room", "fields": {"size": [x1 - x0, height, z1 - z0]}}]}

    def portal(name, position, yaw, size):
        return {"name": name + " Portal", "position": list(position), "rotation": [0, yaw, 0],
                "components": [{"type": "Portal", "fields": {"size": list(size)}}]}

    out = [room(prefix + " Corridor", ROOM_WEST, SHAFT, -1.5, 1.5), room(prefix + " Hall", WEST, ROOM_WEST, -7, 7),
           portal(prefix + " Hall", (ROOM_WEST, y0 + height / 2, 0), 90, (3.0, height))]
    for name, x0, x1, side in rooms_off:
        z0, z1 = sorted((side * 1.5, side * (1.5 + DEPTH)))
        out.append(room(name, x0, x1, z0, z1))
        out.append(portal(name, ((x0 + x1) / 2, y0 + 1.1, side * 1.5), 0, (GAP, 2.2)))
    return out


def shell():
    x_mid, x_len = (WEST + LIFT_X - 0.1) / 2, LIFT_X - 0.1 - WEST
    out = [
        solid("Ground Floor", (x_mid, -0.15, 0), (x_len, 0.3, 2 * (1.5 + DEPTH) + 0.4), FLOOR),
        solid("Ground Ceiling", (x_mid + 1, HEIGHT + 0.1, 0), (x_len + 2, 0.2, 2 * (1.5 + DEPTH) + 0.4), CEILING),
        solid("Low Floor", (x_mid + 1, LOW - 0.15, 0), (x_len + 2, 0.3, 2 * (1.5 + DEPTH) + 0.4), FLOOR),
        solid("Low Ceiling", (x_mid, -0.45, 0), (x_len, 0.3, 2 * (1.5 + DEPTH) + 0.4), CEILING),
        # The street and the ramp beyond the two west doors, so no one falls off the world.
        solid("Street", (WEST - 3, -0.15, 0), (6, 0.3, 6), TILE),
        solid("Ramp", (WEST - 3, LOW - 0.15, 0), (6, 0.3, 6), TILE),
    ]
    out += floor_shell("Ground", 0.0, HEIGHT, GROUND_ROOMS)
    out += floor_shell("Low", LOW, LOW_HEIGHT, LOW_ROOMS)
    out += rooms("Ground", 0.0, HEIGHT, GROUND_ROOMS)
    out += rooms("Low", LOW, LOW_HEIGHT, LOW_ROOMS)
    # The vestibules outside the west doors.
    for prefix, y0, height in (("Street", 0.0, HEIGHT), ("Ramp", LOW, LOW_HEIGHT)):
        out += wall_x(prefix + " North", 3, WEST - 6, WEST, y0, height)
        out += wall_x(prefix + " South", -3, WEST - 6, WEST, y0, height)
        out += wall_z(prefix + " End", WEST - 6, -3, 3, y0, height)
    # The shaft, from the lower floor to the ground floor's ceiling.
    top = HEIGHT - LOW
    out += wall_x("Shaft North", 0.95, SHAFT, 14.2, LOW, top)
    out += wall_x("Shaft South", -0.95, SHAFT, 14.2, LOW, top)
    out += wall_z("Shaft Back", 14.2, -0.95, 0.95, LOW, top)
    # The lower floor's slab runs under the shaft, so the mesh would lead zombies into it while the
    # car is up, where it comes down on them. Shut, as the ground floor's shaft is by having no
    # floor: at both landings zombies stop at the lift's mouth.
    out.append({"name": "Low Shaft Keep Out", "position": [(SHAFT + 14.2) / 2, LOW, 0], "components": [
        {"type": "NavMeshObstacle", "fields": {"center": [0, 1.05, 0], "size": [14.2 - SHAFT, 2.1, 1.9]}}]})
    out += wall_z("Ground Corridor East North", SHAFT, 0.95, 1.5)
    out += wall_z("Ground Corridor East South", SHAFT, -1.5, -0.95)
    out += wall_z("Low Corridor East North", SHAFT, 0.95, 1.5, LOW, LOW_HEIGHT)
    out += wall_z("Low Corridor East South", SHAFT, -1.5, -0.95, LOW, LOW_HEIGHT)
    # The nurses' station's counter in the lobby.
    out.append(solid("Station Counter", (-22, 0.55, 3.2), (4, 1.1, 0.5), TILE))
    out.append(solid("Station Side", (-20.25, 0.55, 4.6), (0.5, 1.1, 2.3), TILE))
    return out


BED = ([0, 0.5, 0], [1.0, 1.0, 2.1])
CABINET = ([0, 0.4, 0], [0.5, 0.8, 0.5])
TROLLEY = ([0, 0.5, 0], [0.5, 1.0, 0.85])
DESK = ([0, 0.38, 0], [1.2, 0.76, 0.6])


def ward_beds(name, x0, x1, side, y=0.0):
    """Beds along a ward's back wall, a curtain between each pair, a cabinet by the door."""
    out, back = [], side * (1.5 + DEPTH - 1.4)
    for i, x in enumerate(range(int(x0) + 2, int(x1) - 1, 3)):
        out.append(prop("bed", "%s Bed %d" % (name, i + 1), (x, y, back), 0 if side > 0 else 180, BED))
        out.append(prop("curtain", "%s Curtain %d" % (name, i + 1), (x + 1.5, y, back), 0))
    out.append(prop("cabinet", name + " Cabinet", (x1 - 0.5, y, side * 2.3), -90, CABINET))
    return out


def furniture():
    out = []
    for name, x0, x1, side in (("Ward 1", -16, -8, 1), ("Ward 2", 2, 10, 1), ("Treatment", 0, 10, -1)):
        out += ward_beds(name, x0, x1, side)
    out += ward_beds("Recovery", -4, 6, -1, LOW)
    out += [
        # The nurses' station.
        prop("desk", "Station Desk", (-22, 0, 4.6), 180, DESK),
        prop("chair", "Station Chair", (-22, 0, 5.5), 0),
        prop("monitor", "Station Monitor", (-22.3, 0.76, 4.6), 180),
        prop("cabinet", "Station Cabinet", (-19.5, 0, 6.5), 180, CABINET),
        prop("wheelchair", "Lobby Wheelchair", (-27, 0, -5.5), 30),
        prop("chair", "Lobby Chair 1", (-26, 0, 6.4), 180),
        prop("chair", "Lobby Chair 2", (-25, 0, 6.4), 180),
        # The security room: the monitors stay dark.
        prop("desk", "Security Desk", (-3, 0, 8.6), 180, DESK),
        prop("monitor", "Security Monitor 1", (-3.4, 0.76, 8.8), 180),
        prop("monitor", "Security Monitor 2", (-2.6, 0.76, 8.8), 180),
        prop("chair", "Security Chair", (-3, 0, 7.6), 0),
        prop("cabinet", "Security Cabinet", (-0.5, 0, 2.3), -90, CABINET),
        prop("cabinet", "Store Cabinet 1", (-9.4, 0, -8.8), 0, CABINET),
        prop("cabinet", "Store Cabinet 2", (-8.6, 0, -8.8), 0, CABINET),
        prop("trolley", "Store Trolley", (-4, 0, -6), 90, TROLLEY),
        prop("trolley", "Corridor Trolley", (-5, 0, 1.0), 90, TROLLEY),
        prop("iv_stand", "Corridor Drip", (8.5, 0, -1.1), 0),
        prop("wheelchair", "Corridor Wheelchair", (9, 0, 1.0), 200),
        # The operating theatre: a table under its lamp, trolleys and drips.
        prop("bed", "Theatre Table", (-2, LOW, 6), 90, BED),
        prop("trolley", "Theatre Trolley 1", (-4, LOW, 7.5), 0, TROLLEY),
        prop("trolley", "Theatre Trolley 2", (0.5, LOW, 4.5), 0, TROLLEY),
        prop("iv_stand", "Theatre Drip", (-0.5, LOW, 7.2), 0),
        prop("cabinet", "Theatre Cabinet", (3.5, LOW, 8.8), -90, CABINET),
        prop("curtain", "Theatre Curtain", (-6.5, LOW, 4), 90),
        prop("trolley", "Low Corridor Trolley", (-10, LOW, -1.0), 90, TROLLEY),
        prop("wheelchair", "Bay Wheelchair", (-24, LOW, 5), 60),
        prop("bed", "Bay Stretcher", (-21, LOW, -5), 90, BED),
        prop("cabinet", "Bay Cabinet", (-19, LOW, -6.5), 0, CABINET),
    ]
    for name, x0, x1, side in GROUND_ROOMS:
        if name.startswith("Ward"):
            out.append(prop("sign_ward_%s" % name[-1], "Sign " + name, ((x0 + x1) / 2, 2.45, side * 1.38),
                            180 if side > 0 else 0))
    out.append(prop("sign_ward_3", "Sign Theatre", (-2, LOW + 2.45, 1.38), 180))
    out.append(prop("sign_ward_4", "Sign Recovery", (1, LOW + 2.45, -1.38), 0))
    out.append(prop("sign_exit", "Sign Exit", (WEST + 0.12, LOW + 2.45, 0), 90))
    return out


def tube(name, position, intensity=0.45, colour=(0.7, 0.8, 0.85), flicker=False):
    """A ceiling tube with its lamp: most are dim and cold, some flicker."""
    lamp = prop("lamp", name + " Lamp", (position[0], position[1] + 0.2, position[2]))
    entry = light(name, position, colour, intensity, 8)
    if flicker:
        entry["components"].append({"type": "FlickerLight", "fields": {"minimum": 0.1}})
    return [lamp, entry]


def emergency(name, position):
    return light(name, position, (1.0, 0.08, 0.05), 0.8, 6)


def ground_lights():
    top = HEIGHT - 0.2
    out = []
    out += tube("Tube Lobby", (-24, top, 0), 0.6)
    out += tube("Tube Station", (-22, top, 4.5), 0.5, flicker=True)
    out += tube("Tube Corridor West", (-12, top, 0), 0.4, flicker=True)
    out += tube("Tube Corridor East", (4, top, 0), 0.35)
    out += tube("Tube Ward 1", (-12, top, 6), 0.3, flicker=True)
    out += tube("Tube Store", (-6, top, -5.5), 0.4)
    out += tube("Tube Treatment", (5, top, -6), 0.3, flicker=True)
    out += [emergency("Emergency Entrance", (WEST + 0.5, 2.6, 0)),
            emergency("Emergency Lift", (LIFT_X - 0.9, HEIGHT - 0.3, 0)),
            emergency("Emergency Stairs", (-14, 2.6, -1.8)),
            emergency("Emergency Ward 2", (6, 2.6, 8.8)),
            light("Security Standby", (-3, 1.2, 8.4), (0.1, 0.9, 0.2), 0.15, 2.5)]
    return out


def low_lights():
    top = LOW + LOW_HEIGHT - 0.2
    out = []
    out += tube("Tube Low Corridor East", (8, top, 0), 0.4, flicker=True)
    out += tube("Tube Low Corridor West", (-10, top, 0), 0.3)
    out += tube("Tube Recovery", (1, top, -6), 0.35, flicker=True)
    out += tube("Tube Theatre", (-2, top, 6), 0.9, (0.85, 0.95, 1.0), flicker=True)
    out += tube("Tube Bay", (-24, top, 0), 0.4, flicker=True)
    out += [emergency("Emergency Low Lift", (LIFT_X - 0.9, LOW + LOW_HEIGHT - 0.3, 0)),
            emergency("Emergency Bay Exit", (WEST + 0.5, LOW + 2.6, 0)),
            emergency("Emergency Low Stairs", (-14, LOW + 2.6, 1.8))]
    return out


def surface(kind, name, tag, model, position, size, fields, **more):
    fields = dict({"Examined": True}, **fields)
    return pickup(kind, name, tag, model, position, size, fields, **more)


def battery(name, position):
    return surface("FlashlightBattery", name, "FlashlightBattery", "battery", position, [0.05, 0.06, 0.05],
                   {"ItemName": "Battery"})


def health(name, position):
    return surface("HealthBox", name, "Health Box", "health_box", position, [0.3, 0.22, 0.14],
                   {"ItemName": "First aid"})


def ammo(name, position):
    return surface("AmmoBox", name, "Ammo Box", "ammo_box", position, [0.28, 0.22, 0.14], {"ItemName": "Ammunition"})


def key(name, door_name, words, position):
    return surface("Key", name, "Key", "key", position, [0.06, 0.02, 0.12], {"targetDoor": door_name, "ItemName": words})


def food(name, position):
    scent = [{"name": "Scent", "tag": "AI Food", "layer": "Visual Aggravator", "components": [
        {"type": "BoxCollider", "fields": {"center": [0, 0.06, 0], "size": [0.36, 0.13, 0.21]}}]}]
    meat = surface("Food", name, "Food", "food", position, [0.35, 0.12, 0.2],
                   {"value": 25, "Sounds": ["noise:0.3"], "SoundVolume": 0.7, "ItemName": "Food"}, children=scent)
    meat["components"].append({"type": "Rigidbody", "fields": {"isKinematic": True, "useGravity": False}})
    return meat


CABINET_TOP = 0.81


def items():
    return [
        pickup(None, "Flashlight Pickup", "Flashlight", "flashlight", (-21.5, 0.76, 4.6), [0.08, 0.08, 0.24], yaw=90),
        battery("Battery Station", (-19.5, CABINET_TOP, 6.5)),
        ammo("Ammo Station", (-22.6, 0.76, 4.6)),
        health("Health Station", (-23, 1.1, 3.2)),
        battery("Battery Security", (-0.5, CABINET_TOP, 2.3)),
        ammo("Ammo Security", (-2.2, 0.76, 8.6)),
        key("Ward 2 Key", "Ward 2 Door", "Key to ward 2", (-8.5, CABINET_TOP, 2.3)),
        ammo("Ammo Store", (-9.4, CABINET_TOP, -8.8)),
        health("Health Store", (-8.6, CABINET_TOP, -8.8)),
        battery("Battery Store", (-4, 1.03, -6)),
        food("Food Treatment", (7, 0.0, -4)),
        ammo("Ammo Treatment", (9.5, CABINET_TOP, -2.3)),
        # Behind the ground floor's last wave, at the back of ward 2.
        surface("Card", "Lift Card", "Elevator Card", "card", (9.5, CABINET_TOP, 2.3), [0.1, 0.02, 0.08],
                {"ItemName": "Lift card"}),
        health("Health Ward 2", (3, 0.0, 3)),
        ammo("Ammo Low Lift", (9, LOW, -1.2)),
        key("Theatre Key", "Theatre Door", "Key to the theatre", (5.5, LOW + CABINET_TOP, -2.3)),
        health("Health Recovery", (-3, LOW, -3)),
        battery("Battery Recovery", (2, LOW, -2.5)),
        food("Food Recovery", (4, LOW, -5)),
        key("Bay Key", "Bay Exit Door", "Key to the ambulance bay", (3.5, LOW + CABINET_TOP, 8.8)),
        ammo("Ammo Theatre", (-4, LOW + 1.03, 7.5)),
        health("Health Theatre", (0.5, LOW + 1.03, 4.5)),
        ammo("Ammo Low Corridor", (-10, LOW + 1.03, -1.0)),
        health("Health Bay", (-19, LOW + CABINET_TOP, -6.5)),
    ]


def wave(manager, name, centre, trigger_centre, trigger_size, checkpoint, zombies):
    """A wave group at `centre`: its trigger volume, its checkpoint and its zombies, given in
    world positions. Zombies are (letter, x, z, yaw); they stand on the floor of the centre."""
    cx, cy, cz = centre

    def local(p):
        return [p[0] - cx, p[1] - cy, p[2] - cz]

    path = manager + "/" + name
    names = ["%s Zombie %d" % (name, i + 1) for i in range(len(zombies))]
    children = [
        {"name": "Trigger", "position": local(trigger_centre), "scale": list(trigger_size), "components": [
            {"type": "BoxCollider", "fields": {"isTrigger": True}},
            {"type": "WaveTrigger", "fields": {"_checkpoint": path + "/Checkpoint",
                                                "zombies": ["%s/%s Group" % (path, n) for n in names]}}]},
        {"name": "Checkpoint", "position": local(checkpoint)},
    ]
    for n, (letter, x, z, yaw) in zip(names, zombies):
        # Hungrier ones go for food; each waits where it stands until it sees or hears someone.
        fields = {"_currentStateType": 1, "_satisfaction": 0.4 + 0.1 * (len(n) % 4)}
        entry = zombie(letter, n, (x, cy, z), yaw, fields)
        entry["position"] = local(entry["position"])
        children.append(entry)
    return {"name": name, "position": list(centre), "children": children}


def ground_waves():
    m = "Ground Waves"
    return {"name": m, "components": [{"type": "ObjectManager", "fields": {"_distance": WAVE_RANGE}}], "children": [
        wave(m, "Corridor Wave", (-6, 0, 0), (-16.5, 1.5, 0), (1.5, 3, 3), (-16, PLAYER_HEIGHT, 0),
             [("a", -7, 0.5, -90), ("b", -3, -0.6, -80), ("c", 2, 0.3, -100)]),
        wave(m, "Ward 1 Wave", (-12, 0, 6), (-12, 1.5, 3.5), (6, 3, 2), (-12, PLAYER_HEIGHT, 0),
             [("a", -14, 5, 160), ("c", -10, 6, 200), ("b", -13, 8, 180), ("a", -9, 8.5, 220)]),
        wave(m, "Ward 2 Wave", (6, 0, 6), (6, 1.5, 3.5), (6, 3, 2), (6, PLAYER_HEIGHT, 0),
             [("b", 3, 5, 170), ("a", 5, 7.5, 190), ("c", 7, 6, 180), ("a", 9, 8, 200), ("b", 4, 8.5, 160)]),
    ]}


def low_waves():
    m = "Low Waves"
    y = LOW + PLAYER_HEIGHT
    return {"name": m, "components": [{"type": "ObjectManager", "fields": {"_distance": WAVE_RANGE}}], "children": [
        wave(m, "Basement Wave", (0, LOW, 0), (8, LOW + 1.5, 0), (1.5, 3, 3), (9, y, 0),
             [("c", -2, 0.4, 90), ("a", -6, -0.5, 90), ("b", 1, -5, 60), ("a", -1, -7, 80)]),
        wave(m, "Theatre Wave", (-2, LOW, 6), (-2, LOW + 1.5, 3.5), (8, 3, 2), (-2, y, 0),
             [("b", -5, 5, 150), ("a", -3, 8, 180), ("c", 1, 6.5, 200), ("a", 2, 8.5, 210), ("c", -6, 8, 160),
              ("b", 0, 3.8, 180)]),
        wave(m, "Bay Wave", (-24, LOW, 0), (-16.5, LOW + 1.5, 0), (1.5, 3, 3), (-16, y, 0),
             [("a", -22, 3, 90), ("b", -23, -3, 90), ("c", -25, 0, 90), ("a", -26, 5, 100), ("b", -27, -5, 80),
              ("c", -21, -1, 90), ("a", -28, 2, 80), ("b", -24, 6, 120)]),
    ]}


def doors():
    def room_door(name, rooms, y, state, trigger=None, item="Door"):
        for n, x0, x1, side in rooms:
            if n == name:
                return door(name + " Door", ((x0 + x1) / 2, y, side * 1.5), 0 if side > 0 else 180, state, trigger, item)
        raise KeyError(name)

    return [
        door("Main Entrance", (WEST, 0, 0), -90, "Jammed", item="Main entrance"),
        room_door("Ward 1", GROUND_ROOMS, 0, "Free", "Ground Waves/Ward 1 Wave/Trigger"),
        room_door("Security", GROUND_ROOMS, 0, "Free"),
        room_door("Ward 2", GROUND_ROOMS, 0, "Locked", "Ground Waves/Ward 2 Wave/Trigger"),
        room_door("Stairs", GROUND_ROOMS, 0, "Jammed", item="Stairs"),
        room_door("Store", GROUND_ROOMS, 0, "Free"),
        room_door("Treatment", GROUND_ROOMS, 0, "Free"),
        room_door("Stairs Low", LOW_ROOMS, LOW, "Jammed", item="Stairs"),
        room_door("Theatre", LOW_ROOMS, LOW, "Locked", "Low Waves/Theatre Wave/Trigger"),
        room_door("Recovery", LOW_ROOMS, LOW, "Free"),
        door("Bay Exit Door", (WEST, LOW, 0), -90, "Locked", item="Ambulance bay doors"),
    ]


def bot_route():
    """The way through for the bot that plays the level (--autoplay, the menu's Demo): ordered
    steps, each a marker where the bot stands to do it (see game/bot/BotGoal.h)."""
    def step(n, action, name, where, target, floor=0):
        fields = {"action": action, "target": target}
        if action in ("call", "ride"):
            fields["floor"] = floor
        return {"name": "%02d %s" % (n, name), "position": list(where),
                "components": [{"type": "BotGoal", "fields": fields}]}

    def front(rooms, name, y):
        """Where to stand in the corridor to open a room's door."""
        for n, x0, x1, side in rooms:
            if n == name:
                return ((x0 + x1) / 2, y, side * 0.2)
        raise KeyError(name)

    car_x = LIFT_X + 0.72  # the middle of the car's floor
    steps = [
        ("take", "Flashlight", (-21.5, 0, 5.6), "Flashlight Pickup"),
        ("take", "Battery Station", (-20.6, 0, 6.2), "Battery Station"),
        ("clear", "Corridor Wave", (-16.5, 0, 0), "Ground Waves/Corridor Wave/Trigger"),
        ("open", "Ward 1", front(GROUND_ROOMS, "Ward 1", 0), "Ward 1 Door"),
        ("clear", "Ward 1 Wave", (-12, 0, 3.5), "Ground Waves/Ward 1 Wave/Trigger"),
        ("take", "Ward 2 Key", (-9.5, 0, 2.9), "Ward 2 Key"),
        ("open", "Security", front(GROUND_ROOMS, "Security", 0), "Security Door"),
        ("take", "Battery Security", (-1.4, 0, 2.9), "Battery Security"),
        ("open", "Ward 2", front(GROUND_ROOMS, "Ward 2", 0), "Ward 2 Door"),
        ("clear", "Ward 2 Wave", (6, 0, 3.5), "Ground Waves/Ward 2 Wave/Trigger"),
        ("take", "Lift Card", (8.5, 0, 2.9), "Lift Card"),
        ("call", "Call The Lift", (LIFT_X - 1.0, 0, 0.9), "Call Ground"),
        ("ride", "Ride Down", (car_x, 0, 0), "Lift Car/Car Switch", -1),
        ("open", "Recovery", front(LOW_ROOMS, "Recovery", LOW), "Recovery Door"),
        ("clear", "Basement Wave", (8, LOW, 0), "Low Waves/Basement Wave/Trigger"),
        ("take", "Theatre Key", (4.5, LOW, -2.9), "Theatre Key"),
        ("take", "Battery Recovery", (2, LOW, -1.7), "Battery Recovery"),
        ("open", "Theatre", front(LOW_ROOMS, "Theatre", LOW), "Theatre Door"),
        ("clear", "Theatre Wave", (-2, LOW, 3.5), "Low Waves/Theatre Wave/Trigger"),
        ("take", "Bay Key", (2.6, LOW, 8.2), "Bay Key"),
        ("clear", "Bay Wave", (-16.5, LOW, 0), "Low Waves/Bay Wave/Trigger"),
        ("open", "Bay Doors", (WEST + 1.3, LOW, 0), "Bay Exit Door"),
        ("exit", "Exit", (WEST - 3, LOW, 0), "Exit"),
    ]
    children = []
    for n, entry in enumerate(steps, 1):
        action, name, where, target = entry[:4]
        children.append(step(n, action, name, where, target, *entry[4:]))
    return {"name": "Bot Route", "children": children}


def zazaredu():
    objects = [
        *REGISTRY,
        PHYSICS_SETTINGS,
        # The default clearance (0.5 m, three cells of erosion) closed every 1.4 m doorway to the
        # agents for good, open door or not: the rooms' zombies could never come out, nor a
        # walker's path go in. 0.35 m keeps a 0.6 m lane through each door.
        {"name": "Navigation Settings", "components": [{"type": "NavigationSettings", "fields": {"agentRadius": 0.35}}]},
        {"name": "Render Settings", "components": [{"type": "RenderSettings", "fields": {
            "fog": True, "fogColor": [0.02, 0.025, 0.03, 1], "fogDensity": 0.07,
            "ambientLight": [0.03, 0.034, 0.04, 1]}}]},
        # The hospital's dark ambience under everything, the same wherever the player stands.
        {"name": "Ambience", "components": [{"type": "AudioSource", "fields": {
            "clip": "audio/hospital_ambience.ogg", "loop": True, "volume": 0.6, "spatialBlend": 0}}]},
        {"name": "Cursor", "components": [{"type": "HideMouse"}]},
        *shell(),
        *furniture(),
        *doors(),
        lift(LIFT_X, LOW, "zazaredu"),
        call_button("Call Ground", (LIFT_X - 0.2, 1.2, 1.38), 180, 0),
        call_button("Call Low", (LIFT_X - 0.2, LOW + 1.2, 1.38), 180, -1),
        *items(),
        {"name": "Ground Lights", "components": [{"type": "ObjectManager", "fields": {"_distance": LIGHT_RANGE}}],
         "children": ground_lights()},
        {"name": "Low Lights", "components": [{"type": "ObjectManager", "fields": {"_distance": LIGHT_RANGE}}],
         "children": low_lights()},
        ground_waves(),
        low_waves(),
        bot_route(),
        {"name": "Exit", "position": [WEST - 3, LOW + 1.5, 0], "scale": [2, 3, 5], "components": [
            {"type": "BoxCollider", "fields": {"isTrigger": True}}, {"type": "GameOverTrigger"}]},
        # The player stands in the scene (the lift's switches write on his HUD); the marker moves
        # him to the lobby, facing the corridor, and a stored checkpoint overrides it.
        {"prefab": "prefabs/player.json", "position": [-27, PLAYER_HEIGHT, 0], "rotation": [0, 90, 0]},
        {"name": "Player Start", "position": [-27, PLAYER_HEIGHT, 0], "rotation": [0, 90, 0],
         "components": [{"type": "PlayerStart", "fields": {"originalPlayerPrefab": "prefabs/player.json"}}]},
    ]
    return {"name": "Zazaredu", "settings": {"navigation": {}}, "objects": objects}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", help="folder to write Zazaredu.json and the lift's clips into (default: their places)")
    args = parser.parse_args()
    scene_dir = HERE
    if args.out:
        scene_dir = hospital.CLIP_DIR = args.out
    level = zazaredu()
    with open(os.path.join(scene_dir, "Zazaredu.json"), "w") as f:
        json.dump(level, f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main()
