#!/usr/bin/env python3
"""Writes the player's firearms and everything around them:

- the impact effects by surface (prefabs/effects/impact_*.json: a burst of particles and a
  fading mark) and the spent case (prefabs/effects/shell.json), with their materials;
- the HUD's weapon icons and crosshairs (ui/*.png);
- in prefabs/player.json: the pistol and the rifle under the view, the ray firer, the weapon
  selector and its HUD (ammunition bar, refill bar, icon, crosshair) and the touch buttons;
- in the zombie prefabs (prefabs/zombie_*.json): a damage receiver on every body part, as
  animation/zombie/generate.py also writes them.

The first-person arms (models/fp_arms.glb) hold each gun (models/pistol.glb, rifle.glb) at their
`WeaponMount` joint and play the gun's clips (animation/weapons/, made from the arms' own
animations by animation/weapons/generate.py); the gun's clips, sounds and numbers are its fields. Run from anywhere: python3 content/weapons.py [--out DIR]
(with --out every file goes flat into DIR instead, for comparing).
"""
import argparse
import glob
import json
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = None  # a folder for every written file, flat; None writes them in place

# --- small helpers -------------------------------------------------------------------------


def target(path):
    return os.path.join(OUT, os.path.basename(path)) if OUT else path


def write_json(path, data):
    with open(target(path), "w") as f:
        json.dump(data, f, indent=1)
        f.write("\n")


def png(path, width, height, pixel):
    """A straight RGBA PNG from pixel(x, y) -> (r, g, b, a), rows from the top."""
    raw = b"".join(b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)

    with open(target(path), "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def in_boxes(x, y, boxes):
    return any(x0 <= x < x1 and y0 <= y < y1 for x0, y0, x1, y1 in boxes)


def silhouette(path, width, height, boxes):
    png(path, width, height, lambda x, y: (235, 235, 225, 255) if in_boxes(x, y, boxes) else (0, 0, 0, 0))


def cross(path, colour):
    size, gap, arm = 32, 4, 10
    c = size // 2

    def pixel(x, y):
        on = (abs(x - c) <= 1 and gap <= abs(y - c) <= arm) or (abs(y - c) <= 1 and gap <= abs(x - c) <= arm)
        return colour + (255,) if on else (0, 0, 0, 0)

    png(path, size, size, pixel)


def material(path, shader, colour, extra=None):
    data = {"shader": shader, "colors": {"_Color": colour}}
    if extra:
        data.update(extra)
    write_json(path, data)


# --- effects -------------------------------------------------------------------------------

# Per surface: particle colour, speed, size, lifetime, gravity, count; mark colour and size.
IMPACTS = {
    "normal": ((0.6, 0.6, 0.58, 0.8), 1.5, 0.04, 0.6, 0.3, 8, (0.08, 0.08, 0.08, 0.85), 0.07),
    "concrete": ((0.62, 0.6, 0.55, 0.7), 1.2, 0.06, 0.9, 0.2, 12, (0.1, 0.1, 0.09, 0.85), 0.08),
    "metal": ((1.0, 0.8, 0.3, 1.0), 4.0, 0.02, 0.35, 1.0, 14, (0.15, 0.14, 0.13, 0.9), 0.05),
    "wood": ((0.45, 0.3, 0.15, 1.0), 2.5, 0.03, 0.8, 1.0, 10, (0.12, 0.07, 0.03, 0.9), 0.07),
    "blood": ((0.5, 0.02, 0.02, 1.0), 1.8, 0.05, 0.7, 1.0, 16, (0.3, 0.0, 0.0, 0.85), 0.18),
}


def impact(kind):
    colour, speed, size, life, gravity, count, mark, mark_size = IMPACTS[kind]
    material("materials/decal_%s.material.json" % kind, "Unlit/Transparent", list(mark))
    # The root's up axis lies along the surface normal; particles fly out along it and the mark
    # lies on the surface (the quad faces its local -z, turned here to face up).
    return {"name": "Impact " + kind.capitalize(),
            "components": [{"type": "PooledEffect", "fields": {"lifetime": 20.0 if kind != "blood" else 12.0,
                                                              "burst": count}}],
            "children": [
                {"name": "Burst", "rotation": [-90, 0, 0], "components": [{"type": "ParticleSystem", "fields": {
                    "playOnAwake": False, "looping": False, "emissionRate": 0, "startLifetime": life,
                    "startSpeed": speed, "startSize": size, "startColor": list(colour), "gravityModifier": gravity,
                    "shapeAngle": 40, "maxParticles": count * 2, "simulationSpace": 1}}]},
                {"name": "Mark", "position": [0, 0.004, 0], "rotation": [90, 0, 0],
                 "scale": [mark_size, mark_size, mark_size],
                 "components": [{"type": "MeshFilter", "fields": {"mesh": "Quad"}},
                                {"type": "MeshRenderer", "fields": {
                                    "materials": ["materials/decal_%s.material.json" % kind], "castShadows": False}},
                                {"type": "Decal", "fields": {"lifetime": 20.0 if kind != "blood" else 12.0,
                                                             "fadeTime": 4.0}}]},
            ]}


def shell():
    """A 9 mm case (models/shell.glb, 19 mm along z) that the gun throws out of its port."""
    return {"name": "Shell", "layer": "Ignore Raycast", "model": "models/shell.glb",
            "components": [{"type": "BoxCollider", "fields": {"size": [0.01, 0.01, 0.019]}},
                           {"type": "Rigidbody", "fields": {"mass": 1, "angularDrag": 0.5}},
                           {"type": "PooledEffect", "fields": {"lifetime": 6.0}}]}


# --- the guns ------------------------------------------------------------------------------

FLASH = "materials/weapon_flash.material.json"
IMPACT_FIELDS = {"impactnormal": "prefabs/effects/impact_normal.json",
                 "impactconcrete": "prefabs/effects/impact_concrete.json",
                 "impactwood": "prefabs/effects/impact_wood.json",
                 "impactblood": "prefabs/effects/impact_blood.json",
                 "impactmetal": "prefabs/effects/impact_metal.json",
                 "impactmelee": "prefabs/effects/impact_normal.json"}
# The arms' joints from the view down to the hand that holds the gun (models/README.md).
MOUNT = ["Arms", "ArmsRoot", "RightUpperArm", "RightLowerArm", "RightHand", "WeaponMount"]


def muzzle_children():
    """What the gun's own `Muzzle` node gets: the flash (a short light and a glowing quad, off
    until a shot) and the smoke."""
    return [
        {"name": "Flash", "active": False,
         "components": [{"type": "Light", "fields": {"type": 1, "color": [1.0, 0.75, 0.4, 1], "intensity": 1.5,
                                                     "range": 4}}],
         "children": [{"name": "Glow", "position": [0, 0, 0.03], "scale": [0.035, 0.035, 0.07],
                       "components": [{"type": "MeshFilter", "fields": {"mesh": "Sphere"}},
                                      {"type": "MeshRenderer", "fields": {"materials": [FLASH],
                                                                          "castShadows": False}}]}]},
        {"name": "Smoke",
         "components": [{"type": "ParticleSystem", "fields": {
             "playOnAwake": False, "looping": False, "emissionRate": 0, "startLifetime": 0.8, "startSpeed": 0.4,
             "startSize": 0.06, "startColor": [0.7, 0.7, 0.7, 0.35], "gravityModifier": -0.05,
             "shapeAngle": 15, "maxParticles": 30, "simulationSpace": 1}}]},
    ]


def nested(names, leaf_children):
    """Entries that walk down the named objects a model built and add `leaf_children` at the end."""
    entry = {"name": names[-1], "children": leaf_children}
    for name in reversed(names[:-1]):
        entry = {"name": name, "children": [entry]}
    return entry


def gun(name, slot, kind, numbers, sounds):
    low = name.lower()
    path = "Main Camera/Weapons/" + name
    gun_path = path + "/Model/" + "/".join(MOUNT) + "/Gun/" + name
    fields = {
        "_id": slot, "_icon": "ui/%s_icon.png" % low, "_isChargable": True,
        "_weaponType": kind, "_player": ".",
        "myAudioSource": path, "fireAudioSource": path + "/Fire Source",
        "emptySound": "audio/weapon_empty.wav", "fireSound": sounds, "readySound": "audio/weapon_ready.wav",
        "reloadSound": "audio/weapon_reload.wav",
        "fireAnim": "animation/weapons/%s_fire.clip.json" % low,
        "reloadAnim": "animation/weapons/%s_reload.clip.json" % low,
        "readyAnim": "animation/weapons/%s_draw.clip.json" % low,
        "hideAnim": "animation/weapons/%s_hide.clip.json" % low,
        "shell": "prefabs/effects/shell.json", "shellPos": gun_path + "/ShellPort",
        "muzzle": gun_path + "/Muzzle/Flash", "muzzlesmoke": gun_path + "/Muzzle/Smoke",
        "clipShell": gun_path + "/Magazine", "rayfirer": "Main Camera/Ray Firer",
    }
    fields.update(numbers)
    gun_entry = {"name": "Gun", "model": "models/%s.glb" % low,
                 "children": [{"name": name, "children": [{"name": "Muzzle", "children": muzzle_children()}]}]}
    # The arms hold the gun and play its clips; the gun object itself is placed by the code
    # (hip, aim, run), so the two never fight over a transform.
    return {"name": name, "position": numbers["normalposition"], "active": False,
            "components": [{"type": "genericShooter", "fields": fields},
                           {"type": "Animation", "fields": {"playAutomatically": False}},
                           {"type": "AudioSource", "fields": {"playOnAwake": False}}],
            "children": [
                {"name": "Fire Source", "components": [{"type": "AudioSource", "fields": {"playOnAwake": False}}]},
                {"name": "Model", "model": "models/fp_arms.glb", "children": [nested(MOUNT, [gun_entry])]},
            ]}


# The arms' rest pose holds the gun's grip at about (0.12, -0.07, 0.42) from the view, its
# sights some 3 cm above the grip: aiming moves the whole arm model so that they meet the view's
# centre line.
def pistol():
    numbers = {"_maxAmmo": 60, "_ammo": 24, "_currentAmmo": 12, "_clipSize": 12,
               "normalposition": [0.05, -0.035, 0.0], "aimposition": [-0.12, 0.04, -0.06],
               "retractPos": [0.0, -0.3, -0.1], "runposition": [0.0, -0.03, 0.0], "runXrotation": 12,
               "damage": 34, "range": 100, "spreadNormal": 0.04, "spreadAim": 0.008, "fireAnimSpeed": 1.1,
               "aimFOV": 50, "normalFOV": 60}
    return gun("Pistol", 0, 2, numbers, "audio/pistol_fire.wav")


def rifle():
    numbers = {"_maxAmmo": 150, "_ammo": 60, "_currentAmmo": 30, "_clipSize": 30,
               "normalposition": [0.05, -0.035, 0.0], "aimposition": [-0.12, 0.035, -0.1],
               "retractPos": [0.0, -0.3, -0.1], "runposition": [0.0, -0.03, 0.0], "runXrotation": 12,
               "damage": 28, "range": 150, "spreadNormal": 0.06, "spreadAim": 0.012, "fireAnimSpeed": 1.1,
               "aimFOV": 40, "normalFOV": 60}
    return gun("Rifle", 1, 3, numbers, "audio/rifle_fire.wav")


# --- the player's HUD ----------------------------------------------------------------------


def rect(anchor, pivot, size):
    return {"type": "RectTransform", "fields": {"anchorMin": anchor, "anchorMax": anchor, "pivot": pivot,
                                                "sizeDelta": size}}


def text(name, position, size, value, alignment):
    return {"name": name, "position": position,
            "components": [rect([0, 0], [0, 0], size),
                           {"type": "Text", "fields": {"text": value, "fontSize": 22, "alignment": alignment}}]}


def hud_objects():
    return [
        {"name": "Ammo Bar", "position": [-330, 24, 0], "active": False,
         "components": [rect([1, 0], [0, 0], [260, 18]),
                        {"type": "BulletBar", "fields": {"clipSize": 12, "currentText": "HUD/Ammo Bar/Clip Text",
                                                         "reserveText": "HUD/Ammo Bar/Reserve Text"}}],
         "children": [text("Clip Text", [0, 22, 0], [120, 28], "0", 0),
                      text("Reserve Text", [140, 22, 0], [120, 28], "0", 2)]},
        {"name": "Ammo Fill Bar", "position": [-330, 8, 0], "active": False,
         "components": [rect([1, 0], [0, 0], [260, 8]),
                        {"type": "BulletBar", "fields": {"fillAmount": 0, "fillColor": [0.3, 0.7, 0.95, 1]}}]},
        {"name": "Weapon Icon", "position": [-430, 20, 0],
         "components": [rect([1, 0], [0, 0], [90, 45]), {"type": "Image", "fields": {"color": [1, 1, 1, 0.9]}}]},
        {"name": "Crosshair", "active": False,
         "components": [rect([0.5, 0.5], [0.5, 0.5], [32, 32])],
         "children": [
             {"name": "Normal Cross", "components": [rect([0.5, 0.5], [0.5, 0.5], [32, 32]),
                                                     {"type": "Image", "fields": {"sprite": "ui/crosshair.png"}}]},
             {"name": "Damagable Cross", "active": False,
              "components": [rect([0.5, 0.5], [0.5, 0.5], [32, 32]),
                             {"type": "Image", "fields": {"sprite": "ui/crosshair_target.png"}}]}]},
    ]


TOUCH_BUTTONS = [
    {"name": "Fire1", "label": "Fire", "area": [0.89, 0.55, 0.09, 0.12]},
    {"name": "Reload", "label": "Reload", "area": [0.79, 0.52, 0.09, 0.1]},
    {"name": "NextWeapon", "label": "Swap", "area": [0.79, 0.4, 0.09, 0.1]},
    {"name": "Aim", "label": "Aim", "area": [0.89, 0.4, 0.09, 0.12]},
]


# --- patching the prefabs ------------------------------------------------------------------


def child(entry, name):
    return next(c for c in entry.get("children", []) if c["name"] == name)


def replace_child(entry, new):
    children = [c for c in entry.setdefault("children", []) if c["name"] != new["name"]]
    children.append(new)
    entry["children"] = children


def component(entry, kind):
    return next((c for c in entry.get("components", []) if c["type"] == kind), None)


def set_component(entry, new):
    entry["components"] = [c for c in entry.get("components", []) if c["type"] != new["type"]] + [new]


def patch_player(path):
    with open(path) as f:
        player = json.load(f)
    camera = child(player, "Main Camera")
    replace_child(camera, {"name": "Weapons", "children": [pistol(), rifle()]})
    replace_child(camera, {"name": "Ray Firer", "components": [{"type": "raycastfire", "fields": dict(
        IMPACT_FIELDS, normalCross="HUD/Crosshair/Normal Cross", damagableCross="HUD/Crosshair/Damagable Cross",
        mask=["Default", "Water", "AI Body Part", "Visual Aggravator"], maxImpacts=24)}]})
    replace_child(player, {"name": "Switch Source", "components": [{"type": "AudioSource",
                                                                    "fields": {"playOnAwake": False}}]})
    set_component(player, {"type": "weaponselector", "fields": {
        "_bulletFillBar": "HUD/Ammo Fill Bar", "_bulletBar": "HUD/Ammo Bar", "_weaponIcon": "HUD/Weapon Icon",
        "_weapons": ["Main Camera/Weapons/Pistol", "Main Camera/Weapons/Rifle"], "_startWeapons": [1],
        "switchsound": "audio/weapon_switch.wav", "myaudioSource": "Switch Source", "AIM": "HUD/Crosshair"}})
    # The arms of the guns replace the two box hands of the view while a gun is held.
    for hand in child(camera, "Hands").get("children", []):
        hand["active"] = False
    stimuli_layer(player)
    hud = child(player, "HUD")
    for entry in hud_objects():
        replace_child(hud, entry)
    touch = child(hud, "Touch Controls")
    # The touch layout keeps its other buttons; the weapon buttons are this script's.
    buttons = [b for b in component(touch, "TouchControls")["fields"]["buttons"]
               if b["name"] not in {b2["name"] for b2 in TOUCH_BUTTONS}]
    component(touch, "TouchControls")["fields"]["buttons"] = TOUCH_BUTTONS + buttons
    # The touch layer and the pause panel draw over the rest of the HUD: keep them last.
    for name in ["Pause Panel", "Game Over Panel", "End Game Panel", "Touch Controls"]:
        moved = child(hud, name)
        hud["children"] = [c for c in hud["children"] if c["name"] != name] + [moved]
    write_json(path, player)


def stimuli_layer(entry):
    """Puts the player's noise spheres and flashlight beam on the layer the zombies' sensors
    meet them on (the sensors ignore Default, where every zombie's capsule is)."""
    if entry.get("tag") in ("AI Sound Emitter", "Flash Light"):
        items = list(entry.items())
        entry.clear()
        for key, value in items:
            if key != "layer":
                entry[key] = value
            if key == "tag":
                entry["layer"] = "AI Stimulus"
    for c in entry.get("children", []):
        stimuli_layer(c)


def patch_zombie(path):
    with open(path) as f:
        zombie = json.load(f)

    def walk(entry):
        if entry.get("layer") == "AI Body Part" and not component(entry, "DamageReceiver"):
            entry["components"].append({"type": "DamageReceiver"})
        for c in entry.get("children", []):
            walk(c)

    walk(zombie)
    write_json(path, zombie)


def main():
    global OUT
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", help="folder to write every file into, flat (default: in place)")
    OUT = parser.parse_args().out
    os.chdir(HERE)
    material(FLASH, "Unlit/Color", [1.0, 0.72, 0.3, 1])
    for kind in IMPACTS:
        write_json("prefabs/effects/impact_%s.json" % kind, impact(kind))
    write_json("prefabs/effects/shell.json", shell())
    silhouette("ui/pistol_icon.png", 64, 32, [(6, 6, 58, 14), (8, 14, 40, 17), (10, 17, 22, 30)])
    silhouette("ui/rifle_icon.png", 96, 32, [(2, 10, 30, 18), (30, 8, 70, 16), (70, 10, 94, 13), (34, 16, 40, 28),
                                             (48, 16, 56, 30)])
    cross("ui/crosshair.png", (235, 235, 235))
    cross("ui/crosshair_target.png", (230, 40, 30))
    patch_player("prefabs/player.json")
    for variant in sorted(glob.glob("prefabs/zombie_?.json")):
        patch_zombie(variant)


if __name__ == "__main__":
    main()
