"""Builds pistol.glb, rifle.glb and shell.glb. Each gun's origin is the top of its pistol grip,
the point the arms' WeaponMount joint holds; the barrel points along +z (engine frame), up is +y.
Nodes: Muzzle (barrel end, +z out of the barrel), ShellPort (where cases fly out, to the right),
Magazine (slides out along the magazine well: down), and on the pistol Slide (kicks back when
firing). Each gun also carries two small clips for its moving parts, timed like the arms' clips:
`fire` and `reload`.

blender -b --factory-startup -P content/models/src/guns.py
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bpy  # noqa: E402
from mathutils import Euler, Matrix, Vector  # noqa: E402

import common as C  # noqa: E402

# Where the arms put the support hand, in the gun's frame (engine axes): the pistol's second hand
# cups the first under the grip, the rifle's holds the handguard.
PISTOL = {"support": (-0.028, -0.045, 0.02), "fire": 0.25, "reload": 1.6, "mag_drop": (0.15, 0.45),
          "mag_in": (0.85, 1.05)}
RIFLE = {"support": (-0.01, -0.02, 0.22), "fire": 0.12, "reload": 2.2, "mag_drop": (0.25, 0.6),
         "mag_in": (1.3, 1.55)}

GUNMETAL = (0.09, 0.09, 0.1, 1)
POLYMER = (0.05, 0.05, 0.055, 1)


def part(obj, parent, name=None):
    if name:
        obj.name = name
    obj.parent = parent
    return obj


def node(name, pos, parent=None, rot=None):
    """An empty marker node at an engine-frame position."""
    o = C.link(bpy.data.objects.new(name, None))
    o.empty_display_size = 0.01
    o.location = C.b(pos)
    if rot:
        o.rotation_euler = rot
    o.parent = parent
    return o


def ebox(name, size, centre, mat, bevel=0.0, tilt=0.0):
    """A box in engine axes (size x, y, z; centre), optionally pitched back by `tilt` degrees
    about its own centre (a grip leaning back)."""
    obj = C.box(name, (size[0], size[2], size[1]), (0, 0, 0), mat, bevel=bevel)
    if tilt:
        for v in obj.data.vertices:
            v.co = Matrix.Rotation(math.radians(tilt), 3, "X") @ v.co
    for v in obj.data.vertices:
        v.co += C.b(centre)
    C.shade_flat(obj)
    return obj


def ecyl(name, r, z0, z1, y, mat, seg=12, x=0.0):
    obj = C.cylinder(name, r, z1 - z0, (0, 0, 0), axis="Y", segments=seg, mat=mat)
    for v in obj.data.vertices:
        v.co += C.b((x, y, (z0 + z1) / 2))
    C.shade_smooth(obj)
    return obj


def animate_nodes(clips):
    """clips: name -> list of (object, [(frame, engine position)])."""
    tracks = {}
    for clip_name, channels in clips.items():
        for obj, keys in channels:
            action = bpy.data.actions.new(clip_name + "|" + obj.name)
            action.id_root = "OBJECT"
            for i in range(3):
                fc = action.fcurves.new("location", index=i)
                for f, p in keys:
                    kp = fc.keyframe_points.insert(f, C.b(p)[i])
                    kp.interpolation = "LINEAR"
            ad = obj.animation_data or obj.animation_data_create()
            track = ad.nla_tracks.new()
            track.name = clip_name
            track.strips.new(clip_name, int(keys[0][0]), action)
            tracks.setdefault(obj.name, []).append(track)
    for obj, _ in next(iter(clips.values())):
        obj.animation_data.action = None


def pistol():
    C.reset()
    metal = C.material("Gunmetal", GUNMETAL, roughness=0.35, metallic=0.8, vertex_colors=False)
    poly = C.material("Polymer", POLYMER, roughness=0.7, vertex_colors=False)
    root = C.link(bpy.data.objects.new("Pistol", None))
    frame = ebox("Frame", (0.026, 0.022, 0.15), (0, -0.004, 0.07), poly, bevel=0.002)
    part(frame, root)
    grip = ebox("Grip", (0.03, 0.115, 0.046), (0, -0.058, -0.008), poly, bevel=0.004, tilt=16)
    part(grip, root)
    guard = ebox("TriggerGuard", (0.012, 0.006, 0.05), (0, -0.04, 0.045), poly)
    part(guard, root)
    guard2 = ebox("TriggerGuardFront", (0.012, 0.03, 0.006), (0, -0.026, 0.07), poly)
    part(guard2, root)
    trigger = ebox("Trigger", (0.006, 0.018, 0.006), (0, -0.022, 0.04), metal)
    part(trigger, root)
    slide = ebox("Slide", (0.028, 0.032, 0.19), (0, 0.022, 0.067), metal, bevel=0.003)
    slide.name = "Slide"
    part(slide, root)
    for nm, size, c in (("FrontSight", (0.005, 0.007, 0.006), (0, 0.041, 0.155)),
                        ("RearSight", (0.02, 0.007, 0.006), (0, 0.041, -0.02)),
                        ("Port", (0.002, 0.012, 0.04), (0.0145, 0.026, 0.05))):
        part(ebox(nm, size, c, metal if nm != "Port" else poly), slide)
    barrel = ecyl("BarrelEnd", 0.0065, 0.15, 0.163, 0.022, poly, seg=10)
    part(barrel, slide)
    mag = ebox("Magazine", (0.024, 0.105, 0.036), (0, -0.068, -0.01), metal, bevel=0.002, tilt=16)
    part(mag, root)
    plate = ebox("MagazinePlate", (0.032, 0.008, 0.048), (0, -0.12, -0.0245), poly, tilt=16)
    part(plate, mag)
    node("Muzzle", (0, 0.022, 0.165), root)
    node("ShellPort", (0.016, 0.028, 0.05), root)
    PISTOL_PARTS["slide"], PISTOL_PARTS["mag"] = slide, mag
    fps = 30
    fire = int(PISTOL["fire"] * fps)
    s0 = e_pos(slide)
    m0 = e_pos(mag)
    down = (0, -math.cos(math.radians(16)) * 0.16, -math.sin(math.radians(16)) * 0.16)
    a, b_ = PISTOL["mag_drop"]
    c, d = PISTOL["mag_in"]
    out = tuple(m0[i] + down[i] for i in range(3))
    low = tuple(m0[i] + down[i] * 3 for i in range(3))
    reload_frames = int(PISTOL["reload"] * fps)
    animate_nodes({
        "fire": [(slide, [(0, s0), (2, (s0[0], s0[1], s0[2] - 0.03)), (fire, s0)]),
                 (mag, [(0, m0), (fire, m0)])],
        "reload": [(slide, [(0, s0), (int(1.25 * fps), s0), (int(1.35 * fps), (s0[0], s0[1], s0[2] - 0.035)),
                            (int(1.45 * fps), s0), (reload_frames, s0)]),
                   (mag, [(0, m0), (int(a * fps), m0), (int(b_ * fps), out), (int(b_ * fps) + 1, low),
                          (int(c * fps), out), (int(d * fps), m0), (reload_frames, m0)])],
    })
    C.export_glb(os.path.join(C.MODELS, "pistol.glb"), animations=True)


PISTOL_PARTS = {}


def e_pos(obj):
    v = obj.location
    return (-v[0], v[2], -v[1])


def rifle():
    C.reset()
    metal = C.material("Gunmetal", GUNMETAL, roughness=0.4, metallic=0.8, vertex_colors=False)
    poly = C.material("Polymer", POLYMER, roughness=0.75, vertex_colors=False)
    wood = C.material("Furniture", (0.035, 0.038, 0.03, 1), roughness=0.8, vertex_colors=False)
    root = C.link(bpy.data.objects.new("Rifle", None))
    for nm, size, c, m in (("UpperReceiver", (0.046, 0.045, 0.26), (0, 0.035, 0.06), metal),
                           ("LowerReceiver", (0.042, 0.04, 0.2), (0, -0.005, 0.05), metal),
                           ("Rail", (0.022, 0.012, 0.24), (0, 0.062, 0.07), metal),
                           ("RearSightLeft", (0.006, 0.022, 0.02), (-0.011, 0.078, -0.03), metal),
                           ("RearSightRight", (0.006, 0.022, 0.02), (0.011, 0.078, -0.03), metal),
                           ("FrontSightPost", (0.012, 0.06, 0.014), (0, 0.075, 0.5), metal),
                           ("Buffer", (0.03, 0.03, 0.14), (0, 0.03, -0.12), metal),
                           ("Stock", (0.04, 0.075, 0.13), (0, 0.01, -0.25), wood),
                           ("ButtPad", (0.042, 0.095, 0.02), (0, 0.0, -0.32), poly),
                           ("TriggerGuard", (0.012, 0.006, 0.06), (0, -0.038, 0.02), metal)):
        part(ebox(nm, size, c, m, bevel=0.003), root)
    part(ebox("Grip", (0.032, 0.11, 0.042), (0, -0.06, -0.015), poly, bevel=0.004, tilt=20), root)
    part(ecyl("Handguard", 0.03, 0.19, 0.45, 0.03, wood, seg=8), root)
    part(ecyl("Barrel", 0.01, 0.45, 0.66, 0.032, metal, seg=10), root)
    part(ecyl("FlashHider", 0.014, 0.66, 0.71, 0.032, metal, seg=8), root)
    mag = ebox("Magazine", (0.026, 0.17, 0.06), (0, -0.09, 0.115), metal, bevel=0.003, tilt=-12)
    part(mag, root)
    node("Muzzle", (0, 0.032, 0.715), root)
    node("ShellPort", (0.024, 0.04, 0.08), root)
    fps = 30
    m0 = e_pos(mag)
    down = (0, -0.2, 0.04)
    a, b_ = RIFLE["mag_drop"]
    c, d = RIFLE["mag_in"]
    out = tuple(m0[i] + down[i] for i in range(3))
    low = tuple(m0[i] + down[i] * 3 for i in range(3))
    n = int(RIFLE["reload"] * fps)
    animate_nodes({
        "fire": [(mag, [(0, m0), (int(RIFLE["fire"] * fps), m0)])],
        "reload": [(mag, [(0, m0), (int(a * fps), m0), (int(b_ * fps), out), (int(b_ * fps) + 1, low),
                          (int(c * fps), out), (int(d * fps), m0), (n, m0)])],
    })
    C.export_glb(os.path.join(C.MODELS, "rifle.glb"), animations=True)


def shell():
    C.reset()
    brass = C.material("Brass", (0.75, 0.55, 0.2, 1), roughness=0.3, metallic=1.0, vertex_colors=False)
    root = C.link(bpy.data.objects.new("Shell", None))
    body = ecyl("Case", 0.0048, -0.0095, 0.0095, 0.0, brass, seg=10)
    body.parent = root
    rim = ecyl("Rim", 0.0052, -0.0095, -0.0085, 0.0, brass, seg=10)
    rim.parent = root
    C.export_glb(os.path.join(C.MODELS, "shell.glb"))


if __name__ == "__main__":
    pistol()
    rifle()
    shell()
