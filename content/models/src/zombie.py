"""Builds the three zombies (zombie_a patient in a gown, zombie_b heavier in scrubs, zombie_c
thin in street clothes) on one skeleton with every clip, and writes content/models/zombie_*.glb.

blender -b --factory-startup -P content/models/src/zombie.py
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import common as C  # noqa: E402
import zombie_clips as Z  # noqa: E402
from mathutils import Vector  # noqa: E402

WORLD = Z.world_rest()
SKIN = (0.36, 0.42, 0.33)
SKIN_PALE = (0.52, 0.56, 0.46)
WOUND = (0.22, 0.03, 0.03)
BRUISE = (0.25, 0.22, 0.28)


def e(v):
    """Blender point -> engine point."""
    return (-v[0], v[2], -v[1])


def J(name, dx=0.0, dy=0.0, dz=0.0):
    p = WORLD[name]
    return C.b((p[0] + dx, p[1] + dy, p[2] + dz))


VARIANTS = {
    # girth: torso and limb radius scale; belly: extra front and side round the waist
    "a": {"girth": 1.0, "belly": 0.0, "limb": 1.0, "seed": 11},
    "b": {"girth": 1.18, "belly": 0.07, "limb": 1.22, "seed": 23},
    "c": {"girth": 0.9, "belly": -0.01, "limb": 0.85, "seed": 37},
}


def torso_island(v):
    g, belly = v["girth"], v["belly"]
    pts = [C.b(p) for p in [(0, 0.86, 0), (0, 0.95, 0), (0, 1.07, 0.0 + belly * 0.5), (0, 1.18, 0.0),
                            (0, 1.3, 0.0), (0, 1.4, -0.005), (0, 1.46, 0.0), (0, 1.52, 0.01), (0, 1.6, 0.02)]]
    # Skin radii are (side-to-side, front-to-back) once the chain runs up the body.
    radii = [(0.15 * g, 0.1 * g), (0.16 * g, 0.105 * g), ((0.125 + belly) * g, (0.085 + belly) * g),
             ((0.14 + belly * 0.6) * g, (0.092 + belly * 0.7) * g), (0.165 * g, 0.1 * g), (0.175 * g, 0.085 * g),
             (0.06 * g, 0.055 * g), (0.045 * g, 0.045 * g), (0.04, 0.04)]
    edges = [(i, i + 1) for i in range(len(pts) - 1)]
    obj = C.skin_island("torso", pts, edges, radii, root=0)
    segs = [("Hips", C.b((0, 0.8, 0)), J("Spine")), ("Spine", J("Spine"), J("Chest")),
            ("Chest", J("Chest"), J("Neck")), ("Neck", J("Neck"), J("Head")),
            ("Head", J("Head"), J("Head", dy=0.2))]
    return obj, segs


def arm_island(side, v):
    s = -1 if side == "Left" else 1  # engine x sign
    L = v["limb"]
    up, lo, hand = WORLD[side + "UpperArm"], WORLD[side + "LowerArm"], WORLD[side + "Hand"]
    x = up[0]
    pts = [(s * 0.07, 1.41, -0.01), (x, up[1], 0), (x, (up[1] + lo[1]) / 2, 0.005), (x, lo[1], 0),
           (x, (lo[1] + hand[1]) / 2 + 0.02, 0.01), (x, hand[1] + 0.01, 0.01), (x + s * 0.005, hand[1] - 0.05, 0.015)]
    radii = [0.045 * L, 0.048 * L, 0.032 * L, 0.036 * L, 0.03 * L, 0.022 * L, (0.028 * L, 0.012 * L)]
    edges = [(i, i + 1) for i in range(len(pts) - 1)]
    palm = len(pts) - 1
    # Long clawed fingers, curled forward a little, and a thumb.
    for k, (fx, length) in enumerate(((-0.018, 0.075), (-0.006, 0.085), (0.006, 0.082), (0.018, 0.07))):
        base = (x + s * fx, hand[1] - 0.075, 0.02)
        mid = (x + s * fx * 1.1, hand[1] - 0.075 - length * 0.55, 0.032)
        tip = (x + s * fx * 1.2, hand[1] - 0.075 - length, 0.05)
        for q in (base, mid, tip):
            pts.append(q)
        n = len(pts)
        edges += [(palm, n - 3), (n - 3, n - 2), (n - 2, n - 1)]
        radii += [0.008 * L, 0.007 * L, 0.004]
    pts.append((x - s * 0.012, hand[1] - 0.05, 0.035))
    pts.append((x - s * 0.02, hand[1] - 0.09, 0.05))
    n = len(pts)
    edges += [(palm, n - 2), (n - 2, n - 1)]
    radii += [0.009 * L, 0.005]
    obj = C.skin_island(side + "Arm", [C.b(p) for p in pts], edges, radii, root=0)
    tip = C.b((x, hand[1] - 0.17, 0.04))
    segs = [("Chest", C.b(pts[0]), J(side + "UpperArm")), (side + "UpperArm", J(side + "UpperArm"), J(side + "LowerArm")),
            (side + "LowerArm", J(side + "LowerArm"), J(side + "Hand")), (side + "Hand", J(side + "Hand"), tip)]
    return obj, segs


def leg_island(side, v):
    s = -1 if side == "Left" else 1
    L = v["limb"]
    up, lo, foot = WORLD[side + "UpperLeg"], WORLD[side + "LowerLeg"], WORLD[side + "Foot"]
    x = up[0]
    pts = [(s * 0.05, 0.95, 0), (x, up[1], 0), (x, (up[1] + lo[1]) / 2 + 0.05, 0.005), (x, lo[1], 0.01),
           (x, (lo[1] + foot[1]) / 2 + 0.05, -0.005), (x, foot[1], -0.01), (x, 0.035, -0.04),
           (x + s * 0.008, 0.035, 0.06), (x + s * 0.01, 0.03, 0.15)]
    radii = [0.08 * L, 0.08 * L, 0.056 * L, 0.058 * L, 0.042 * L, 0.034 * L, 0.035, (0.045, 0.03), (0.04, 0.025)]
    edges = [(0, 1), (1, 2), (2, 3), (3, 4), (4, 5), (5, 6), (5, 7), (7, 8)]
    obj = C.skin_island(side + "Leg", [C.b(p) for p in pts], edges, radii, root=0)
    segs = [("Hips", C.b(pts[0]), J(side + "UpperLeg")), (side + "UpperLeg", J(side + "UpperLeg"), J(side + "LowerLeg")),
            (side + "LowerLeg", J(side + "LowerLeg"), J(side + "Foot")),
            (side + "Foot", J(side + "Foot"), C.b((x, 0.03, 0.16)))]
    return obj, segs


def head_island(v):
    """A skull shape: narrow jaw hanging slack, deep eye sockets, a brow ridge."""
    centre = WORLD["Head"][0], WORLD["Head"][1] + 0.1, 0.03
    obj = C.sphere("head", 1.0, segments=32, rings=22)
    hx, hy, hz = 0.085 * (1.05 if v["girth"] > 1.1 else 1.0), 0.11, 0.1
    g = lambda d2, w: math.exp(-d2 / w)
    for vert in obj.data.vertices:
        x, y, z = e(vert.co)  # unit sphere, engine axes
        f = max(0.0, z)  # how much this point faces forward
        sx = hx * (1 - 0.3 * max(0.0, -y) ** 1.5)  # the jaw narrows
        sx *= 1 - 0.12 * g((y + 0.15) ** 2, 0.02) * f  # hollow cheeks
        sx *= 1 + 0.07 * g((y - 0.05) ** 2, 0.01) * f  # cheekbones standing out
        sx *= 1 - 0.06 * g((y - 0.35) ** 2, 0.02) * f  # sunken temples
        py = hy * y - 0.045 * max(0.0, -y - 0.3)  # the slack jaw hangs
        if z < 0:
            pz_back = 1.0 + 0.1 * max(0.0, y + 0.2)  # the skull's back rounds out
        pz = hz * z * (pz_back if z < 0 else 1.0) + 0.03 * max(0.0, -y) ** 1.5 * f  # chin thrust forward
        for ex in (-0.36, 0.36):  # deep eye sockets
            pz -= 0.018 * g((x - ex) ** 2 + (y - 0.1) ** 2, 0.05) * f
        pz += 0.014 * g((y - 0.33) ** 2, 0.008) * f * f  # brow ridge
        pz += 0.012 * g(x * x / 0.02 + (y + 0.05) ** 2 / 0.04, 1.0) * f ** 4  # nose
        pz -= 0.02 * g(x * x / 0.06 + (y + 0.47) ** 2 / 0.015, 1.0) * f * f  # the open mouth
        vert.co = C.b((centre[0] + sx * x, centre[1] + py, centre[2] + pz))
    C.shade_smooth(obj)
    return obj, [("Head", J("Head"), J("Head", dy=0.25))], centre


def skin_colour(p, seed, head_centre=None, part=""):
    n = C.noise3(p, 9.0, seed)
    c = C.mix(SKIN, SKIN_PALE, 0.5 + 0.5 * n)
    c = C.mix(c, BRUISE, max(0.0, C.noise3(p, 4.0, seed + 3)) * 0.8)
    w = C.noise3(p, 13.0, seed + 7)
    if w > 0.35:
        c = C.mix(c, WOUND, (w - 0.35) * 4.0)
    if part == "torso" and abs(p[0]) < 0.15 and 1.05 < p[1] < 1.36:
        rib = math.sin(p[1] * 75 + abs(p[0]) * 12)
        if rib > 0.55:  # ribs showing through the skin
            c = C.mix(c, SKIN_PALE, 0.5)
        elif rib < -0.4:
            c = C.mix(c, (0.12, 0.12, 0.1), 0.6)
    if part == "torso" and abs(p[0]) < 0.02 and p[2] < 0 and 0.95 < p[1] < 1.45:
        c = C.mix(c, SKIN_PALE, 0.5 + 0.5 * math.sin(p[1] * 120))  # the spine's knuckles
    if head_centre:
        x, y, z = p[0] - head_centre[0], p[1] - head_centre[1], p[2] - head_centre[2]
        for ex in (-0.031, 0.031):  # dark eye sockets with a dull glint
            d = math.sqrt((x - ex) ** 2 + (y - 0.011) ** 2)
            if z > 0.03 and d < 0.03:
                c = C.mix(c, (0.03, 0.01, 0.01), 1.3 - d / 0.03)
            if z > 0.03 and d < 0.0065:
                c = (0.7, 0.68, 0.45)
        if z > 0.03 and -0.08 < y < -0.036 and abs(x) < 0.034 - 0.3 * max(0.0, -0.06 - y):
            # the open mouth, a broken row of teeth along its top
            teeth = y > -0.046 and math.sin(x * 260) > -0.2
            c = (0.46, 0.42, 0.3) if teeth else (0.08, 0.0, 0.0)
        if z > 0.02 and y < -0.06:  # blood down the chin
            c = C.mix(c, WOUND, 0.6 * max(0.0, C.noise3(p, 40, 9) + 0.3))
    return c


def hair(c, p, head_centre, colour, cover):
    x, y, z = p[0] - head_centre[0], p[1] - head_centre[1], p[2] - head_centre[2]
    line = 0.075 if z > 0.045 else (0.03 if z > -0.02 else -0.04)  # the hairline, high in front
    if y > line and C.noise3(p, 30, 5) < cover:
        return C.mix(c, colour, 0.9)
    return c


def clothes(name, part, p, seed):
    """The clothing colour at an engine point of a body part, or None for skin."""
    x, y, z = p
    grime = 0.5 + 0.5 * C.noise3(p, 6.0, seed + 1)
    blood = max(0.0, C.noise3(p, 5.0, seed + 2) - 0.2) * 1.6
    torn = C.noise3(p, 22.0, seed + 4)
    if name == "a":  # patient gown: pale blue, short sleeves, open at the back
        print_ = 0.06 if (math.sin(x * 90) * math.sin(y * 90) > 0.6) else 0.0  # the gown's small print
        cloth = C.mix((0.6, 0.72, 0.8), (0.34, 0.38, 0.32), grime * 0.55 + print_)
        cloth = C.mix(cloth, (0.3, 0.03, 0.02), blood)
        if part == "torso" and 0.9 < y < 1.45:
            if z < -0.05 and abs(x) < 0.03 + 0.02 * torn and y < 1.38:
                return None  # the gown's open back
            return cloth
        if part.endswith("Arm") and y > 1.3 + 0.02 * torn:
            return cloth
        return None
    if name == "b":  # scrubs: teal top and trousers, bloody front
        top = C.mix((0.18, 0.42, 0.4), (0.1, 0.18, 0.16), grime * 0.5)
        top = C.mix(top, (0.3, 0.02, 0.02), blood * (1.4 if z > 0 else 0.6))
        if part == "torso" and 0.88 < y < 1.46:
            return top
        if part.endswith("Arm") and y > 1.27 + 0.02 * torn:
            return top
        if part.endswith("Leg") and y > 0.1 and not (0.42 < y < 0.56 and torn > 0.3 and z > 0):
            return top
        if part.endswith("Leg") and y <= 0.1:
            return (0.85, 0.85, 0.8) if y < 0.06 else None  # white clogs
        return None
    # c: street clothes, a dark red hoodie torn on one side, jeans, boots
    hood = C.mix((0.38, 0.08, 0.07), (0.12, 0.05, 0.04), grime * 0.6)
    jeans = C.mix((0.12, 0.16, 0.28), (0.08, 0.08, 0.1), grime * 0.6)
    if part == "torso" and 0.84 < y < 1.47:
        if x > 0.05 and 1.0 < y < 1.2 and torn > 0.1:
            return None  # ripped open over the ribs
        return hood if y > 0.95 else jeans
    if part.endswith("Arm") and y > 0.95 + 0.03 * torn:
        if part.startswith("Left") and 1.0 < y < 1.15:
            return None
        return hood
    if part.endswith("Leg"):
        if y < 0.14:
            return (0.1, 0.08, 0.06)  # boots
        if 0.42 < y < 0.55 and torn > 0.0 and z > 0:
            return None  # a torn knee
        return jeans
    return None


def paint_part(obj, name, part, seed, head_centre=None):
    def fn(pb, n):
        p = e(pb)
        c = clothes(name, part, p, seed)
        if c is None:
            c = skin_colour(p, seed, head_centre, part)
            if head_centre and name == "a":
                c = hair(c, p, head_centre, (0.5, 0.5, 0.47), -0.2)
            elif head_centre and name == "b":
                c = hair(c, p, head_centre, (0.08, 0.06, 0.05), 0.9)
            elif head_centre:
                c = hair(c, p, head_centre, (0.16, 0.11, 0.07), 0.75)
        return c
    C.paint(obj, fn)


def gown_skirt(v, r):
    """The patient gown below the waist: a wide tattered hem that swings with the thighs."""
    g = v["girth"]
    rings = []
    heights = [1.0, 0.9, 0.78, 0.64, 0.54]
    for k, y in enumerate(heights):
        rx = (0.175 + 0.03 * k) * g
        rz = (0.115 + 0.02 * k) * g
        ring = C.ellipse_ring(C.b((0, y, -0.005)), rx, rz, 20, jitter=0.04 * k / 4, rng=r,
                              up_jitter=0.05 if k == len(heights) - 1 else 0.0)
        rings.append(ring)
    obj = C.loft("skirt", rings, closed_bottom=False, closed_top=False)
    segs = [("Hips", C.b((0, 0.8, 0)), J("Spine")), ("LeftUpperLeg", J("LeftUpperLeg"), J("LeftLowerLeg")),
            ("RightUpperLeg", J("RightUpperLeg"), J("RightLowerLeg"))]
    C.shade_smooth(obj)
    return obj, segs


def shirt_hem(v, r, y_top, y_bottom, rscale):
    g = v["girth"]
    rings = []
    for k, y in enumerate((y_top, (y_top + y_bottom) / 2, y_bottom)):
        rings.append(C.ellipse_ring(C.b((0, y, 0.0)), (0.17 + 0.01 * k) * g * rscale, (0.11 + 0.008 * k) * g * rscale,
                                    18, jitter=0.02 * k, rng=r, up_jitter=0.035 if k == 2 else 0.0))
    obj = C.loft("hem", rings, closed_bottom=False, closed_top=False)
    C.shade_smooth(obj)
    return obj, [("Hips", C.b((0, 0.8, 0)), J("Spine")), ("Spine", J("Spine"), J("Chest"))]


def build(name, v):
    C.reset()
    r = C.rng(v["seed"])
    joints = {j: C.b(WORLD[j]) for j in Z.JOINTS}
    rig = C.armature("Zombie", joints, Z.PARENT)
    skin = C.material("ZombieSkin", (1, 1, 1, 1), roughness=0.75)
    cloth = C.material("ZombieCloth", (1, 1, 1, 1), roughness=0.9, double_sided=True)
    parts = []
    obj, segs = torso_island(v)
    parts.append((obj, segs, "torso", None))
    for side in ("Left", "Right"):
        obj, segs = arm_island(side, v)
        parts.append((obj, segs, side + "Arm", None))
        obj, segs = leg_island(side, v)
        parts.append((obj, segs, side + "Leg", None))
    obj, segs, centre = head_island(v)
    parts.append((obj, segs, "head", centre))
    for obj, segs, part, centre in parts:
        paint_part(obj, name, part, v["seed"], centre)
        obj.data.materials.append(skin)
        C.weight_by_segments(obj, rig, segs, falloff=0.03 if part != "head" else 0.05)
    extra = []
    if name == "a":
        obj, segs = gown_skirt(v, r)
        C.paint(obj, lambda pb, n: clothes("a", "torso", (0.0, 1.2, 0.0), v["seed"]) if False else
                C.mix(C.mix((0.6, 0.72, 0.8), (0.3, 0.33, 0.28), 0.2 + 0.6 * (1.0 - e(pb)[1]) +
                            (0.06 if math.sin(e(pb)[0] * 90) * math.sin(e(pb)[1] * 90) > 0.6 else 0.0)),
                      (0.3, 0.03, 0.02), max(0.0, C.noise3(e(pb), 5.0, v["seed"] + 2) - 0.2) * 1.6))
        obj.data.materials.append(cloth)
        C.weight_by_segments(obj, rig, segs, falloff=0.07)
        extra.append(obj)
    elif name == "c":
        obj, segs = shirt_hem(v, r, 1.0, 0.86, 0.93)
        C.paint(obj, lambda pb, n: C.mix((0.36, 0.08, 0.07), (0.12, 0.05, 0.04), 0.5 + 0.5 * C.noise3(e(pb), 6, 3)))
        obj.data.materials.append(cloth)
        C.weight_by_segments(obj, rig, segs, falloff=0.05)
        extra.append(obj)
    body = C.join([p[0] for p in parts] + extra, "ZombieBody")
    for m in list(body.modifiers):
        body.modifiers.remove(m)
    mod = body.modifiers.new("Armature", "ARMATURE")
    mod.object = rig
    body.parent = rig
    tris = sum(len(p.vertices) - 2 for p in body.data.polygons)
    print("zombie_%s: %d vertices, %d triangles" % (name, len(body.data.vertices), tris))
    bake_clips(rig)
    C.export_glb(os.path.join(C.MODELS, "zombie_%s.glb" % name), animations=True)


def bake_clips(rig):
    rest = dict(Z.OFFSET)
    actions = []
    for clip_name, doc in Z.clips().items():
        n = max(1, int(round(doc["length"] * Z.FPS)))
        if doc["length"] == 0:
            n = 0
        frames = list(range(0, n + 1))
        actions.append(C.bake_action(rig, clip_name, frames, lambda f, d=doc: Z.pose_at(d, f / Z.FPS), rest))
    C.push_nla(rig, actions)


if __name__ == "__main__":
    only = os.environ.get("ZOMBIE")
    for key, v in VARIANTS.items():
        if only and key != only:
            continue
        build(key, v)
