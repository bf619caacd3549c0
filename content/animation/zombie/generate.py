#!/usr/bin/env python3
"""Writes the zombie's clip files, its animator controller and its prefabs (the scenes that use
the prefabs are written by content/scenes/arena.py and ai_test.py).

Run from anywhere: python3 content/animation/zombie/generate.py
The zombie's body, skeleton and keyframes come from the models in content/models (zombie_a.glb,
zombie_b.glb, zombie_c.glb, made by content/models/src): each clip file names a model animation
as its source and adds what glTF cannot carry (the attack curves, looping, root motion from the
"Root" joint). One prefab per model variant builds the model and puts the ragdoll's bodies on
its bones, sized from the bone segments and from the skin around them; prefabs/zombie.json is
variant a. The keyframe functions below are the box zombie's clips: content/models/src/
zombie_clips.py keys the models with them (adding the hunch), so they stay here.
Frames: the engine is left-handed (+x right, +y up, +z forward); glTF positions are mirrored
in x on the way in, which keeps the zombie's left on its left.
"""
import json
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
CONTENT = os.path.dirname(os.path.dirname(HERE))
ANIM = "animation/zombie/"
MODELS = "models/"
VARIANTS = ["a", "b", "c"]
CLIP_SOURCE = MODELS + "zombie_a.glb"  # every variant shares this skeleton's clips
# Frames between two poses of the bones of a zombie out of view (1: every frame).
ANIMATION_LOD_INTERVAL = 4

# name, parent, local position, ragdoll: (tag, mass, collider, joint limits) or None
BONES = [
    ("Hips", None, (0, 0.95, 0)),
    ("Spine", "Hips", (0, 0.12, 0)),
    ("Chest", "Spine", (0, 0.2, 0)),
    ("Neck", "Chest", (0, 0.2, 0)),
    ("Head", "Neck", (0, 0.1, 0)),
    ("LeftUpperArm", "Chest", (-0.2, 0.15, 0)),
    ("LeftLowerArm", "LeftUpperArm", (0, -0.28, 0)),
    ("LeftHand", "LeftLowerArm", (0, -0.25, 0)),
    ("RightUpperArm", "Chest", (0.2, 0.15, 0)),
    ("RightLowerArm", "RightUpperArm", (0, -0.28, 0)),
    ("RightHand", "RightLowerArm", (0, -0.25, 0)),
    ("LeftUpperLeg", "Hips", (-0.1, -0.05, 0)),
    ("LeftLowerLeg", "LeftUpperLeg", (0, -0.42, 0)),
    ("LeftFoot", "LeftLowerLeg", (0, -0.4, 0)),
    ("RightUpperLeg", "Hips", (0.1, -0.05, 0)),
    ("RightLowerLeg", "RightUpperLeg", (0, -0.42, 0)),
    ("RightFoot", "RightLowerLeg", (0, -0.4, 0)),
]
REST = {name: pos for name, _, pos in BONES}

# The eleven ragdoll bodies. collider: ("capsule", radius, height, centre) or ("sphere", r, centre)
# or ("box", size, centre); joint: (connected bone, twist low, twist high, swing1, swing2)
RAGDOLL = {
    "Hips": ("Lower Body", 12.0, ("box", (0.32, 0.22, 0.2), (0, 0.02, 0)), None),
    "Chest": ("Upper Body", 12.0, ("box", (0.38, 0.36, 0.22), (0, 0.08, 0)), ("Hips", -20, 20, 30, 20)),
    "Head": ("Head", 5.0, ("sphere", 0.12, (0, 0.1, 0.02)), ("Chest", -40, 40, 40, 30)),
    "LeftUpperArm": ("Upper Body", 2.5, ("capsule", 0.06, 0.3, (0, -0.14, 0)), ("Chest", -30, 30, 70, 40)),
    "LeftLowerArm": ("Upper Body", 1.5, ("capsule", 0.05, 0.3, (0, -0.14, 0)), ("LeftUpperArm", -20, 20, 70, 10)),
    "RightUpperArm": ("Upper Body", 2.5, ("capsule", 0.06, 0.3, (0, -0.14, 0)), ("Chest", -30, 30, 70, 40)),
    "RightLowerArm": ("Upper Body", 1.5, ("capsule", 0.05, 0.3, (0, -0.14, 0)), ("RightUpperArm", -20, 20, 70, 10)),
    "LeftUpperLeg": ("Lower Body", 7.0, ("capsule", 0.08, 0.44, (0, -0.21, 0)), ("Hips", -20, 20, 60, 25)),
    "LeftLowerLeg": ("Lower Body", 3.5, ("capsule", 0.065, 0.42, (0, -0.2, 0)), ("LeftUpperLeg", -10, 10, 70, 5)),
    "RightUpperLeg": ("Lower Body", 7.0, ("capsule", 0.08, 0.44, (0, -0.21, 0)), ("Hips", -20, 20, 60, 25)),
    "RightLowerLeg": ("Lower Body", 3.5, ("capsule", 0.065, 0.42, (0, -0.2, 0)), ("RightUpperLeg", -10, 10, 70, 5)),
}

ARMS_FORWARD = -75.0  # the zombie's reaching arms


def r3(v):
    return [round(x, 4) for x in v]


def sample(fn, length, count):
    """Keys [t, x, y, z] of fn(phase 0..1) at count+1 evenly spaced times."""
    keys = []
    for i in range(count + 1):
        t = length * i / count
        keys.append([round(t, 4)] + r3(fn(i / count)))
    return keys


def const(v):
    return lambda p: v


def clip(name, length, loop, bones, root=None, curves=None):
    doc = {"name": name, "length": length, "loop": loop, "bones": {}}
    for bone, tracks in bones.items():
        entry = {}
        for kind, keys in tracks.items():
            entry[kind] = keys
        doc["bones"][bone] = entry
    if root:
        doc["root"] = root
    if curves:
        doc["curves"] = curves
    return doc


def walk_cycle(length, stride, swing, knee, arm_sway, bob, lean, root_speed, count=16):
    """A two-step cycle: legs swing in opposite phase, the trailing knee bends, hips bob."""
    s = lambda p: math.sin(2 * math.pi * p)
    bones = {
        "Hips": {
            "position": sample(lambda p: (0, REST["Hips"][1] - bob * abs(math.cos(2 * math.pi * p)), 0), length, count),
            "rotation": sample(lambda p: (lean, 6 * s(p), 3 * s(p)), length, count),
        },
        "Chest": {"rotation": sample(lambda p: (6, -8 * s(p), 0), length, count)},
        "Head": {"rotation": sample(lambda p: (-5, 0, 6 * s(p + 0.25)), length, count)},
        "LeftUpperLeg": {"rotation": sample(lambda p: (-swing * s(p), 0, 0), length, count)},
        "RightUpperLeg": {"rotation": sample(lambda p: (swing * s(p), 0, 0), length, count)},
        # The knee bends while its leg swings through (the foot lifts off the ground).
        "LeftLowerLeg": {"rotation": sample(lambda p: (knee * max(0.0, s(p + 0.25)), 0, 0), length, count)},
        "RightLowerLeg": {"rotation": sample(lambda p: (knee * max(0.0, -s(p + 0.25)), 0, 0), length, count)},
        "LeftUpperArm": {"rotation": sample(lambda p: (ARMS_FORWARD + arm_sway * s(p), 0, -8), length, count)},
        "RightUpperArm": {"rotation": sample(lambda p: (ARMS_FORWARD - arm_sway * s(p), 0, 8), length, count)},
        "LeftLowerArm": {"rotation": sample(const((-15, 0, 0)), length, 1)},
        "RightLowerArm": {"rotation": sample(const((-15, 0, 0)), length, 1)},
    }
    root = {"position": [[0, 0, 0, 0], [length, 0, 0, round(root_speed * length, 4)]]}
    return bones, root


def idle_pose(length):
    s = lambda p: math.sin(2 * math.pi * p)
    return {
        "Hips": {"position": sample(lambda p: (0, REST["Hips"][1] - 0.01 * (1 + s(p)), 0), length, 8),
                 "rotation": sample(lambda p: (4, 0, 2 * s(p)), length, 8)},
        "Chest": {"rotation": sample(lambda p: (8 + 2 * s(p), 0, 0), length, 8)},
        "Head": {"rotation": sample(lambda p: (10, 8 * s(p), -6), length, 8)},
        "LeftUpperArm": {"rotation": sample(lambda p: (-20 + 4 * s(p), 0, -6), length, 8)},
        "RightUpperArm": {"rotation": sample(lambda p: (-15 - 4 * s(p), 0, 6), length, 8)},
        "LeftLowerArm": {"rotation": sample(const((-20, 0, 0)), length, 1)},
        "RightLowerArm": {"rotation": sample(const((-25, 0, 0)), length, 1)},
        "LeftUpperLeg": {"rotation": sample(const((-4, 0, -3)), length, 1)},
        "RightUpperLeg": {"rotation": sample(const((2, 0, 3)), length, 1)},
        "LeftLowerLeg": {"rotation": sample(const((6, 0, 0)), length, 1)},
        "RightLowerLeg": {"rotation": sample(const((4, 0, 0)), length, 1)},
    }


def turn(direction, length=1.0, degrees_per_second=90.0):
    """Shuffling on the spot; the root turns by `direction` × 90 degrees per second."""
    s = lambda p: math.sin(2 * math.pi * p)
    bones = idle_pose(length)
    bones["LeftUpperLeg"] = {"rotation": sample(lambda p: (-12 * max(0.0, s(p)), 0, -4), length, 8)}
    bones["RightUpperLeg"] = {"rotation": sample(lambda p: (-12 * max(0.0, -s(p)), 0, 4), length, 8)}
    bones["LeftLowerLeg"] = {"rotation": sample(lambda p: (25 * max(0.0, s(p)), 0, 0), length, 8)}
    bones["RightLowerLeg"] = {"rotation": sample(lambda p: (25 * max(0.0, -s(p)), 0, 0), length, 8)}
    yaw = direction * degrees_per_second * length
    root = {"rotation": [[0, 0, 0, 0], [length / 2, 0, yaw / 2, 0], [length, 0, yaw, 0]]}
    return bones, root


def hit(kind, length=0.6):
    """Flinches: 1-3 head (left, back, right), 4-6 upper body (left, back, right)."""
    side = {1: -1, 2: 0, 3: 1, 4: -1, 5: 0, 6: 1}[kind]
    head_hit = kind <= 3
    env = lambda p: math.sin(math.pi * min(1.0, p * 1.6)) if p < 0.625 else 0.0
    bones = idle_pose(length)
    if head_hit:
        bones["Head"] = {"rotation": sample(lambda p: (10 - 30 * env(p) * (1 if side == 0 else 0.3),
                                                        -35 * side * env(p), 25 * side * env(p)), length, 10)}
        bones["Neck"] = {"rotation": sample(lambda p: (-10 * env(p), -10 * side * env(p), 0), length, 10)}
    else:
        bones["Chest"] = {"rotation": sample(lambda p: (8 - 25 * env(p) * (1 if side == 0 else 0.4),
                                                         -30 * side * env(p), 15 * side * env(p)), length, 10)}
        bones["Spine"] = {"rotation": sample(lambda p: (-8 * env(p), -10 * side * env(p), 0), length, 10)}
    bones["LeftUpperArm"] = {"rotation": sample(lambda p: (-20 - 40 * env(p), 0, -6 - 20 * env(p)), length, 10)}
    bones["RightUpperArm"] = {"rotation": sample(lambda p: (-15 - 40 * env(p), 0, 6 + 20 * env(p)), length, 10)}
    root = {"position": [[0, 0, 0, 0], [length, 0, 0, -0.15]]}
    return bones, root


def attack(mirror, length=1.2):
    """An overhead claw with one arm; "Attack Strike" tops 0.9 while the blow lands."""
    s = -1 if mirror else 1
    arm = "RightUpperArm" if not mirror else "LeftUpperArm"
    fore = "RightLowerArm" if not mirror else "LeftLowerArm"
    other = "LeftUpperArm" if not mirror else "RightUpperArm"

    def arm_rot(p):
        if p < 0.4:  # wind up: arm high and back
            k = p / 0.4
            return (ARMS_FORWARD - 80 * k, 0, s * 20 * k)
        if p < 0.55:  # the blow
            k = (p - 0.4) / 0.15
            return (ARMS_FORWARD - 80 + 120 * k, 0, s * 20 * (1 - k))
        k = (p - 0.55) / 0.45
        return (ARMS_FORWARD + 40 * (1 - k), 0, 0)

    bones = {
        "Hips": {"rotation": sample(lambda p: (8, s * 10 * math.sin(math.pi * p), 0), length, 12)},
        "Chest": {"rotation": sample(lambda p: (10 + 15 * math.sin(math.pi * p), -s * 20 * math.sin(2 * math.pi * p), 0),
                                     length, 12)},
        arm: {"rotation": sample(arm_rot, length, 24)},
        fore: {"rotation": sample(lambda p: (-30 + 25 * math.sin(math.pi * p), 0, 0), length, 12)},
        other: {"rotation": sample(const((ARMS_FORWARD + 20, 0, 0)), length, 1)},
        "Head": {"rotation": sample(lambda p: (-10, 0, 0), length, 1)},
        "LeftUpperLeg": {"rotation": sample(const((-15, 0, -3)), length, 1)},
        "RightUpperLeg": {"rotation": sample(const((10, 0, 3)), length, 1)},
        "LeftLowerLeg": {"rotation": sample(const((15, 0, 0)), length, 1)},
        "RightLowerLeg": {"rotation": sample(const((10, 0, 0)), length, 1)},
    }
    curve = [[0, 0], [0.44, 0], [0.5, 1], [0.66, 1], [0.72, 0], [length, 0]]
    return bones, {"Attack Strike": curve}


def crawl(length, root_speed, count=16):
    s = lambda p: math.sin(2 * math.pi * p)
    bones = {
        "Hips": {"position": sample(lambda p: (0, 0.3 + 0.02 * s(2 * p), 0), length, count),
                 "rotation": sample(lambda p: (80, 5 * s(p), 0), length, count)},
        "Chest": {"rotation": sample(lambda p: (5, -8 * s(p), 0), length, count)},
        "Head": {"rotation": sample(lambda p: (-60, 10 * s(p), 0), length, count)},
        # Arms reach out in turn and pull the body along.
        "LeftUpperArm": {"rotation": sample(lambda p: (-150 + 30 * s(p), 0, -10), length, count)},
        "RightUpperArm": {"rotation": sample(lambda p: (-150 - 30 * s(p), 0, 10), length, count)},
        "LeftLowerArm": {"rotation": sample(lambda p: (-20 - 20 * max(0.0, s(p)), 0, 0), length, count)},
        "RightLowerArm": {"rotation": sample(lambda p: (-20 - 20 * max(0.0, -s(p)), 0, 0), length, count)},
        "LeftUpperLeg": {"rotation": sample(lambda p: (-10 + 5 * s(p), 0, -5), length, count)},
        "RightUpperLeg": {"rotation": sample(lambda p: (-10 - 5 * s(p), 0, 5), length, count)},
        "LeftLowerLeg": {"rotation": sample(const((10, 0, 0)), length, 1)},
        "RightLowerLeg": {"rotation": sample(const((10, 0, 0)), length, 1)},
    }
    root = {"position": [[0, 0, 0, 0], [length, 0, 0, round(root_speed * length, 4)]]}
    return bones, root


def feeding(crawling, length=2.0):
    """Bent over food, the head dipping to bite."""
    s = lambda p: math.sin(2 * math.pi * p)
    if crawling:
        bones, _ = crawl(length, 0.0)
        bones["Head"] = {"rotation": sample(lambda p: (-30 + 25 * max(0.0, s(2 * p)), 0, 0), length, 16)}
        bones["LeftUpperArm"] = {"rotation": sample(const((-120, 0, -20)), length, 1)}
        bones["RightUpperArm"] = {"rotation": sample(const((-120, 0, 20)), length, 1)}
        return bones
    return {
        "Hips": {"position": sample(lambda p: (0, 0.5, -0.1), length, 1),
                 "rotation": sample(const((30, 0, 0)), length, 1)},
        "Chest": {"rotation": sample(lambda p: (30 + 8 * max(0.0, s(2 * p)), 0, 0), length, 16)},
        "Head": {"rotation": sample(lambda p: (10 + 20 * max(0.0, s(2 * p)), 8 * s(p), 0), length, 16)},
        "LeftUpperArm": {"rotation": sample(lambda p: (-70 + 10 * s(2 * p), 0, -10), length, 16)},
        "RightUpperArm": {"rotation": sample(lambda p: (-70 - 10 * s(2 * p), 0, 10), length, 16)},
        "LeftLowerArm": {"rotation": sample(const((-60, 0, 0)), length, 1)},
        "RightLowerArm": {"rotation": sample(const((-60, 0, 0)), length, 1)},
        # Kneeling: thighs forward, shins folded back under the body.
        "LeftUpperLeg": {"rotation": sample(const((-110, 0, -5)), length, 1)},
        "RightUpperLeg": {"rotation": sample(const((-100, 0, 5)), length, 1)},
        "LeftLowerLeg": {"rotation": sample(const((130, 0, 0)), length, 1)},
        "RightLowerLeg": {"rotation": sample(const((125, 0, 0)), length, 1)},
    }


def get_up(from_back, length=2.4):
    """From lying flat (the pose the blend starts from) to standing."""
    lie = -90.0 if from_back else 90.0

    def ease(p, a, b):
        if p <= a:
            return 0.0
        if p >= b:
            return 1.0
        k = (p - a) / (b - a)
        return k * k * (3 - 2 * k)

    def hips_pos(p):
        return (0, 0.15 + (REST["Hips"][1] - 0.15) * ease(p, 0.35, 0.95), 0)

    def hips_rot(p):
        return (lie * (1 - ease(p, 0.1, 0.8)), 0, 0)

    knee_up = lambda p: ease(p, 0.0, 0.3) * (1 - ease(p, 0.6, 1.0))
    bones = {
        "Hips": {"position": sample(hips_pos, length, 24), "rotation": sample(hips_rot, length, 24)},
        "Chest": {"rotation": sample(lambda p: ((25 if from_back else -10) * knee_up(p), 0, 0), length, 12)},
        "Head": {"rotation": sample(lambda p: ((20 if from_back else -30) * knee_up(p), 0, 0), length, 12)},
        "LeftUpperLeg": {"rotation": sample(lambda p: (-90 * knee_up(p), 0, -4), length, 12)},
        "RightUpperLeg": {"rotation": sample(lambda p: (-70 * knee_up(p), 0, 4), length, 12)},
        "LeftLowerLeg": {"rotation": sample(lambda p: (120 * knee_up(p), 0, 0), length, 12)},
        "RightLowerLeg": {"rotation": sample(lambda p: (100 * knee_up(p), 0, 0), length, 12)},
        # Arms push against the ground, then reach forward again.
        "LeftUpperArm": {"rotation": sample(lambda p: ((-30 if from_back else -160) * (1 - ease(p, 0.5, 1.0))
                                                       + ARMS_FORWARD * ease(p, 0.5, 1.0), 0, -15), length, 12)},
        "RightUpperArm": {"rotation": sample(lambda p: ((-30 if from_back else -160) * (1 - ease(p, 0.5, 1.0))
                                                        + ARMS_FORWARD * ease(p, 0.5, 1.0), 0, 15), length, 12)},
    }
    return bones


OUT = None  # --out FOLDER: every file goes there under its own name instead of into content/


def write(path, doc):
    full = os.path.join(OUT, os.path.basename(path)) if OUT else os.path.join(CONTENT, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w") as f:
        json.dump(doc, f, indent=1)
        f.write("\n")


def make_clips():
    """The clip files: each takes its keys from the model's animation of the same name and adds
    the box zombie's settings (name, looping, root motion from "Root", the attack curves)."""
    clips = {}
    clips["idle"] = ("Zombie Idle", True, None)
    clips["idle2"] = ("Zombie Idle 2", True, None)
    clips["idle3"] = ("Zombie Idle 3", True, None)
    clips["walk"] = ("Zombie Walk", True, None)
    clips["run"] = ("Zombie Run", True, None)
    for name in ("turn_left", "turn_right"):
        clips[name] = ("Zombie " + name.replace("_", " ").title(), True, None)
    for k in range(1, 7):
        clips["hit%d" % k] = ("Zombie Hit %d" % k, False, None)
    for name, mirror in (("attack_right", False), ("attack_left", True)):
        _, c = attack(mirror)
        clips[name] = ("Zombie " + name.replace("_", " ").title(), True, c)
    _, c = attack(False)
    clips["attack_bite"] = ("Zombie Attack Bite", True, c)
    clips["crawl_idle"] = ("Zombie Crawl Idle", True, None)
    clips["crawl"] = ("Zombie Crawl", True, None)
    clips["feeding"] = ("Zombie Feeding", True, None)
    clips["crawl_feeding"] = ("Zombie Crawl Feeding", True, None)
    clips["get_up_back"] = ("Zombie Get Up Back", False, None)
    clips["get_up_front"] = ("Zombie Get Up Front", False, None)
    model = read_glb(CLIP_SOURCE)
    names = {a["name"] for a in model.doc.get("animations", [])}
    for name, (title, loop, curves) in clips.items():
        if name not in names:
            raise SystemExit("%s has no animation '%s'" % (CLIP_SOURCE, name))
        doc = {"name": title, "source": CLIP_SOURCE + "#" + name, "loop": loop, "rootBone": "Root"}
        if curves:
            doc["curves"] = curves
        write(ANIM + name + ".clip.json", doc)


# --- the model: nodes, skin and vertices read from the .glb ---

class Glb:
    """The JSON of a .glb and its binary chunk; positions converted to the engine's frame."""

    def __init__(self, path):
        with open(path, "rb") as f:
            data = f.read()
        if data[:4] != b"glTF":
            raise SystemExit(path + ": not a .glb file")
        length, kind = struct.unpack_from("<II", data, 12)
        self.doc = json.loads(data[20:20 + length])
        self.bin = b""
        at = 20 + length
        if at + 8 <= len(data):
            blen, _ = struct.unpack_from("<II", data, at)
            self.bin = data[at + 8:at + 8 + blen]

    def accessor(self, index):
        a = self.doc["accessors"][index]
        view = self.doc["bufferViews"][a["bufferView"]]
        comps = {"SCALAR": 1, "VEC2": 2, "VEC3": 3, "VEC4": 4, "MAT4": 16}[a["type"]]
        fmt = {5126: "f", 5121: "B", 5123: "H", 5125: "I"}[a["componentType"]]
        size = struct.calcsize(fmt)
        stride = view.get("byteStride", comps * size)
        base = view.get("byteOffset", 0) + a.get("byteOffset", 0)
        out = []
        for i in range(a["count"]):
            out.append(struct.unpack_from("<%d%s" % (comps, fmt), self.bin, base + i * stride))
        return out


def read_glb(name):
    return Glb(os.path.join(CONTENT, name))


class Rig:
    """The model's joints in the engine's frame: rest positions (every rest rotation is the
    identity, so a joint's world position is the sum of the translations above it), the
    object path of each joint below the zombie, and the skin's vertices by strongest joint."""

    def __init__(self, name):
        self.model = name
        glb = read_glb(name)
        nodes = glb.doc["nodes"]
        parent = {}
        for i, n in enumerate(nodes):
            for c in n.get("children", []):
                parent[c] = i
        self.names = [n.get("name", "Node %d" % i) for i, n in enumerate(nodes)]
        self.index = {n: i for i, n in enumerate(self.names)}

        def local(i):
            t = nodes[i].get("translation", [0, 0, 0])
            if nodes[i].get("rotation", [0, 0, 0, 1]) != [0, 0, 0, 1] and "rotation" in nodes[i]:
                raise SystemExit("%s: joint %s has a rest rotation; the rig expects none" % (name, self.names[i]))
            return (-t[0], t[1], t[2])  # x mirrored into the left-handed frame

        self.local = {self.names[i]: local(i) for i in range(len(nodes))}
        self.world = {}
        self.path = {}
        for i in range(len(nodes)):
            p, at, chain = (0.0, 0.0, 0.0), i, []
            while at is not None:
                chain.append(self.names[at])
                loc = local(at)
                p = (p[0] + loc[0], p[1] + loc[1], p[2] + loc[2])
                at = parent.get(at)
            self.world[self.names[i]] = p
            self.path[self.names[i]] = "/".join(reversed(chain))
        for bone, _, _ in BONES:
            if bone not in self.index:
                raise SystemExit("%s: no joint named %s" % (name, bone))
        # The model's top node becomes the zombie itself: the prefab's "Zombie" entry adds the
        # AI to it, so the skeleton hangs straight below the zombie.
        self.top = self.path["Hips"].split("/")[0]
        if self.top != "Zombie":
            raise SystemExit("%s: the top node is '%s'; the zombie prefab needs it named 'Zombie'" % (name, self.top))
        self.path = {k: v[len("Zombie/"):] for k, v in self.path.items() if v.startswith("Zombie/")}
        skin = glb.doc["skins"][0]
        joint_names = [self.names[j] for j in skin["joints"]]
        self.vertices = {}
        mesh = glb.doc["meshes"][next(n["mesh"] for n in nodes if "mesh" in n)]
        for prim in mesh["primitives"]:
            att = prim["attributes"]
            pos = glb.accessor(att["POSITION"])
            joints = glb.accessor(att["JOINTS_0"])
            weights = glb.accessor(att["WEIGHTS_0"])
            for v, j, w in zip(pos, joints, weights):
                k = max(range(4), key=lambda q: w[q])
                self.vertices.setdefault(joint_names[j[k]], []).append((-v[0], v[1], v[2]))

    def rel(self, bone, point):
        o = self.world[bone]
        return (point[0] - o[0], point[1] - o[1], point[2] - o[2])

    def skin_of(self, *bones):
        out = []
        for b in bones:
            out += [self.rel(bones[0], v) for v in self.vertices.get(b, [])]
        return out


def percentile(values, q):
    values = sorted(values)
    if not values:
        return 0.0
    return values[min(len(values) - 1, int(q * len(values)))]


def capsule_on(rig, bone, child, extra=0.0, members=None):
    """A capsule along the segment from `bone` to `child` (down the bone's y axis in the rest
    pose), as thick as most of the skin that follows the bone."""
    seg = rig.local[child]
    length = math.sqrt(sum(c * c for c in seg)) + extra
    if abs(seg[1]) < 0.8 * math.sqrt(sum(c * c for c in seg)):
        raise SystemExit("%s: %s does not run along y; the capsules assume hanging limbs" % (rig.model, bone))
    down = -1.0 if seg[1] < 0 else 1.0
    skin = rig.skin_of(*(members or [bone]))
    radius = percentile([math.hypot(p[0], p[2]) for p in skin], 0.5) if skin else 0.06
    radius = round(min(max(radius, 0.045), 0.11), 3)
    centre = (round(seg[0] / 2, 4), round(down * length / 2, 4), round(seg[2] / 2, 4))
    return ("capsule", radius, round(length + radius * 0.5, 3), centre)


def box_around(rig, bones, shrink=0.9):
    skin = rig.skin_of(*bones)
    lo = [percentile([p[k] for p in skin], 0.03) for k in range(3)]
    hi = [percentile([p[k] for p in skin], 0.97) for k in range(3)]
    size = tuple(round((hi[k] - lo[k]) * shrink, 3) for k in range(3))
    centre = tuple(round((hi[k] + lo[k]) / 2, 3) for k in range(3))
    return ("box", size, centre)


def sphere_around(rig, bones):
    skin = rig.skin_of(*bones)
    centre = tuple(sum(p[k] for p in skin) / len(skin) for k in range(3))
    radius = percentile([math.dist(p, centre) for p in skin], 0.85)
    return ("sphere", round(radius, 3), tuple(round(c, 3) for c in centre))


def ragdoll_shapes(rig):
    """The eleven bodies' shapes on this model's bones."""
    shapes = {
        "Hips": box_around(rig, ["Hips"]),
        "Chest": box_around(rig, ["Chest", "Spine"]),
        "Head": sphere_around(rig, ["Head"]),
    }
    for side in ("Left", "Right"):
        shapes[side + "UpperArm"] = capsule_on(rig, side + "UpperArm", side + "LowerArm")
        shapes[side + "LowerArm"] = capsule_on(rig, side + "LowerArm", side + "Hand", 0.08,
                                               [side + "LowerArm", side + "Hand"])
        shapes[side + "UpperLeg"] = capsule_on(rig, side + "UpperLeg", side + "LowerLeg")
        shapes[side + "LowerLeg"] = capsule_on(rig, side + "LowerLeg", side + "Foot")
    return shapes


def rm(position, rotation):
    return {"type": "RootMotionConfigurator", "fields": {"_rootPosition": position, "_rootRotation": rotation}}


def cinematic(on_enter, on_exit):
    return {"type": "CinematicEnabler", "fields": {"OnEnter": on_enter, "OnExit": on_exit}}


def cond(parameter, mode="if", threshold=None):
    c = {"parameter": parameter, "mode": mode}
    if threshold is not None:
        c["threshold"] = threshold
    return c


def make_controller():
    A = lambda n: ANIM + n + ".clip.json"
    params = [
        {"name": "Speed", "type": "float"},
        {"name": "Feeding", "type": "bool"},
        {"name": "Seeking", "type": "int"},
        {"name": "Attack", "type": "int"},
        {"name": "State", "type": "int"},
        {"name": "Crawling", "type": "bool"},
        {"name": "Lower Body Damage", "type": "int"},
        {"name": "Upper Body Damage", "type": "int"},
        {"name": "Hit", "type": "trigger"},
        {"name": "HitType", "type": "int"},
        {"name": "Reanimate From Back", "type": "trigger"},
        {"name": "Reanimate From Front", "type": "trigger"},
        {"name": "Attack Strike", "type": "float"},
    ]
    standing = [cond("Crawling", "ifNot")]
    to_locomotion = {"to": "Locomotion", "exitTime": 0.9, "duration": 0.2}
    base_states = [
        {"name": "Locomotion",
         "blendTree": {"parameter": "Speed", "children": [
             {"clip": A("idle"), "threshold": 0}, {"clip": A("walk"), "threshold": 1},
             {"clip": A("run"), "threshold": 2}]},
         "behaviours": [rm(1, 0)],
         "transitions": [
             {"to": "Crawl", "conditions": [cond("Crawling")], "duration": 0.3},
             {"to": "Turn Left", "conditions": standing + [cond("Seeking", "equals", -1), cond("Speed", "less", 0.1)],
              "duration": 0.2},
             {"to": "Turn Right", "conditions": standing + [cond("Seeking", "equals", 1), cond("Speed", "less", 0.1)],
              "duration": 0.2},
             {"to": "Attack Right", "conditions": standing + [cond("Attack", "greater", 0), cond("Attack", "less", 54)],
              "duration": 0.15},
             {"to": "Attack Left", "conditions": standing + [cond("Attack", "greater", 53)], "duration": 0.15},
         ]},
        {"name": "Turn Left", "clip": A("turn_left"), "behaviours": [rm(0, 1)],
         "transitions": [{"to": "Locomotion", "conditions": [cond("Seeking", "notEqual", -1)], "duration": 0.2},
                         {"to": "Locomotion", "conditions": [cond("Speed", "greater", 0.1)], "duration": 0.2}]},
        {"name": "Turn Right", "clip": A("turn_right"), "behaviours": [rm(0, 1)],
         "transitions": [{"to": "Locomotion", "conditions": [cond("Seeking", "notEqual", 1)], "duration": 0.2},
                         {"to": "Locomotion", "conditions": [cond("Speed", "greater", 0.1)], "duration": 0.2}]},
        {"name": "Attack Right", "clip": A("attack_right"),
         "transitions": [{"to": "Locomotion", "conditions": [cond("Attack", "equals", 0)], "duration": 0.2}]},
        {"name": "Attack Left", "clip": A("attack_left"),
         "transitions": [{"to": "Locomotion", "conditions": [cond("Attack", "equals", 0)], "duration": 0.2}]},
        {"name": "Crawl",
         "blendTree": {"parameter": "Speed", "children": [
             {"clip": A("crawl_idle"), "threshold": 0}, {"clip": A("crawl"), "threshold": 1}]},
         "behaviours": [rm(1, 0)]},
        {"name": "Get Up Back", "clip": A("get_up_back"), "behaviours": [cinematic(True, False)],
         "transitions": [dict(to_locomotion)]},
        {"name": "Get Up Front", "clip": A("get_up_front"), "behaviours": [cinematic(True, False)],
         "transitions": [dict(to_locomotion)]},
    ]
    for k in range(1, 7):
        base_states.append({"name": "Hit %d" % k, "clip": A("hit%d" % k), "transitions": [dict(to_locomotion)]})
    any_state = [
        {"to": "Get Up Back", "conditions": [cond("Reanimate From Back")]},
        {"to": "Get Up Front", "conditions": [cond("Reanimate From Front")]},
    ]
    for k in range(1, 7):
        any_state.append({"to": "Hit %d" % k, "conditions": [cond("Hit"), cond("HitType", "equals", k)],
                          "duration": 0.1, "canTransitionToSelf": True})
    cinematic_states = [
        {"name": "Empty",
         "transitions": [
             {"to": "Feeding State", "conditions": [cond("Feeding"), cond("Crawling", "ifNot")], "duration": 0.5},
             {"to": "Crawl Feeding State", "conditions": [cond("Feeding"), cond("Crawling")], "duration": 0.5}]},
        {"name": "Feeding State", "clip": A("feeding"), "behaviours": [cinematic(True, False)],
         "transitions": [{"to": "Empty", "conditions": [cond("Feeding", "ifNot")], "duration": 0.5}]},
        {"name": "Crawl Feeding State", "clip": A("crawl_feeding"), "behaviours": [cinematic(True, False)],
         "transitions": [{"to": "Empty", "conditions": [cond("Feeding", "ifNot")], "duration": 0.5}]},
    ]
    controller = {
        "parameters": params,
        "layers": [
            # The IK pass on the base layer is where pursuit and attack turn the head to the target.
            {"name": "Base Layer", "ikPass": True, "defaultState": "Locomotion", "states": base_states,
             "anyState": any_state},
            {"name": "Cinematic", "weight": 1, "defaultState": "Empty", "states": cinematic_states},
        ],
    }
    write(ANIM + "zombie.controller.json", controller)


def collider(spec, layer_fields=None):
    kind = spec[0]
    if kind == "capsule":
        return {"type": "CapsuleCollider", "fields": {"radius": spec[1], "height": spec[2], "center": list(spec[3])}}
    if kind == "sphere":
        return {"type": "SphereCollider", "fields": {"radius": spec[1], "center": list(spec[2])}}
    return {"type": "BoxCollider", "fields": {"size": list(spec[1]), "center": list(spec[2])}}


def bone_entry(rig, name, ref, shapes):
    """What the prefab adds to the model's joint `name`: its ragdoll body (tag, layer, collider,
    kinematic rigid body and joint), and the entries of the joints below it. No position: the
    joints keep the model's rest pose."""
    entry = {"name": name, "components": [], "children": []}
    if name in RAGDOLL:
        tag, mass, _, joint = RAGDOLL[name]
        entry["tag"] = tag
        entry["layer"] = "AI Body Part"
        entry["components"].append(collider(shapes[name]))
        entry["components"].append({"type": "Rigidbody", "fields": {
            "mass": mass, "isKinematic": True, "drag": 0.05, "angularDrag": 0.8}})
        if joint:
            parent, lo, hi, s1, s2 = joint
            entry["components"].append({"type": "CharacterJoint", "fields": {
                "connectedBody": ref + "Zombie/" + rig.path[parent], "axis": [0, 1, 0], "swingAxis": [1, 0, 0],
                "lowTwistLimit": lo, "highTwistLimit": hi, "swing1Limit": s1, "swing2Limit": s2}})
        # Where a bullet's hit enters: the receiver hands it to the player's character manager.
        entry["components"].append({"type": "DamageReceiver"})
    for child, parent, _ in BONES:
        if parent == name:
            entry["children"].append(bone_entry(rig, child, ref, shapes))
    return entry


def model_entries(rig, ref):
    """Child entries reaching from the zombie down the model's nodes to its joints."""
    shapes = ragdoll_shapes(rig)
    chain = rig.path["Hips"].split("/")[:-1]  # the nodes between the zombie and Hips ("Root")
    entry = bone_entry(rig, "Hips", ref, shapes)
    for name in reversed(chain):
        entry = {"name": name, "children": [entry]}
    return [entry]


def add_player_facing_parts(entry, zombie, ref):
    """What the player meets: a damage trigger on each hand that hurts while the attack clips
    raise "Attack Strike", a world-space health bar above the head, and the removal of the whole
    group 15 s after death."""
    def find(node, name):
        if node["name"] == name:
            return node
        for child in node.get("children", []):
            found = find(child, name)
            if found:
                return found
        return None
    for hand in ("LeftHand", "RightHand"):
        # Centred on the fingers, a hand's length past the wrist joint: where the claws land.
        find(zombie, hand).setdefault("children", []).append({"name": "Damage Trigger", "layer": "AI Trigger",
                                                              "position": [0, -0.1, 0], "components": [
            {"type": "SphereCollider", "fields": {"isTrigger": True, "radius": 0.3}},
            {"type": "AIDamageTrigger", "fields": {"_parameter": "Attack Strike", "_damageAmount": 25.0}}]})

    def rect(size):
        return {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "pivot": [0.5, 0.5],
                                                    "sizeDelta": size}}
    bar = ref + "Zombie/Health Bar/"
    zombie["children"].append({"name": "Health Bar", "position": [0, 2.1, 0], "scale": [0.01, 0.01, 0.01], "components": [
        {"type": "UIZombieHealth", "fields": {"healthSlider": bar + "Health", "damageDelay": bar + "Damage Delay",
                                              "smoothDamageDelay": 1.0, "damageCounter": bar + "Damage Counter",
                                              "damageCounterTimer": 0.5}},
        {"type": "Canvas", "fields": {"renderMode": 1}},
        {"type": "RectTransform", "fields": {"sizeDelta": [80, 10]}}], "children": [
        {"name": "Damage Delay", "components": [rect([0, 0]), {"type": "Slider", "fields": {
            "maxValue": 100, "value": 100, "fillColor": [0.95, 0.8, 0.2, 1]}}]},
        {"name": "Health", "components": [rect([0, 0]), {"type": "Slider", "fields": {
            "maxValue": 100, "value": 100, "fillColor": [0.8, 0.05, 0.05, 1]}}]},
        {"name": "Damage Counter", "position": [0, 14, 0], "components": [
            {"type": "RectTransform", "fields": {"sizeDelta": [60, 16]}},
            {"type": "Text", "fields": {"text": "", "fontSize": 14, "alignment": 4}}]}]})
    zombie["components"][0]["fields"]["_healthUI"] = ref + "Zombie/Health Bar"
    entry.setdefault("components", []).append({"type": "AIDisableOnDead"})


def behaviour_states(rig, ref):
    """The six behaviour states with their sounds; Alerted stops turning at 45 degrees so that a
    corner between Patrol's 80 and Alerted's default 90 cannot hold a root-motion zombie still."""
    def state(kind, sound, **extra):
        return {"type": "AIZombieState_" + kind, "fields": {"audioClip": "audio/zombie_%s_*.ogg" % sound, **extra}}
    return [
        state("Idle1", "groan"),
        state("Patrol1", "groan"),
        state("Alerted1", "groan", _waypointAngleThreshold=45),
        state("Pursuit1", "scream", _speed=2),
        state("Attack1", "scream"),
        state("Feeding1", "chew", _bloodParticlesMount=ref + "Zombie/" + rig.path["Head"]),
    ]


def zombie_group(rig, ref="", position=None, machine=None, group="Zombie Group", states=True):
    """The parent that receives "OnDead", the zombie under it and its separate target trigger.
    The group builds the model `rig` was read from; the model's top node is the zombie, which
    the "Zombie" entry gives its AI and its bones their ragdoll. `ref` prefixes references when
    the group is written into a scene rather than a prefab."""
    fields = {"_rootBone": ref + "Zombie/" + rig.path["Hips"], "_rootBoneAlignment": 2, "_targetTrigger": ref + "Target Trigger",
              "_sensorTrigger": ref + "Zombie/Sensor", "_audioSource": ref + "Zombie",
              "_hitSound": "audio/zombie_hit_*.ogg", "_geometryLayers": ["Default"],
              "_stoppingDistance": 1.0}
    fields.update(machine or {})
    zombie = {
        "name": "Zombie",
        "components": [
            {"type": "AIZombieStateMachine", "fields": fields},
            *(behaviour_states(rig, ref) if states else []),
            {"type": "NavMeshAgent", "fields": {"radius": 0.4, "height": 1.8, "speed": 1.0, "acceleration": 8,
                                                  "angularSpeed": 120, "stoppingDistance": 0.5}},
            # Out of the camera's view the bones are posed every fourth frame only (states,
            # events, curves and root motion still run every frame): the AI decides the same,
            # and a zombie that comes into view is posed on that very frame.
            {"type": "Animator", "fields": {"controller": ANIM + "zombie.controller.json",
                                            "lodInterval": ANIMATION_LOD_INTERVAL}},
            {"type": "CapsuleCollider", "fields": {"radius": 0.35, "height": 1.8, "center": [0, 0.9, 0]}},
            {"type": "AudioSource", "fields": {"playOnAwake": False, "spatialBlend": 1, "maxDistance": 30}},
        ],
        "children": [
            *model_entries(rig, ref),
            # The sensor sits at chest height: the player's position is the centre of his
            # capsule, 0.9 above the floor, and from head height a 50-degree cone loses a
            # standing player within about 1.5 m, which is exactly where the zombie attacks.
            {"name": "Sensor", "layer": "AI Trigger", "components": [
                {"type": "SphereCollider", "fields": {"isTrigger": True, "radius": 10, "center": [0, 1.0, 0]}},
                {"type": "AISensor"}]},
        ],
    }
    # On a layer of its own: it only has to meet its zombie's capsule, not the sensors around
    # (which ignore Default, where the capsules are).
    target = {"name": "Target Trigger", "layer": "AI Target Trigger", "components": [
        {"type": "SphereCollider", "enabled": False, "fields": {"isTrigger": True, "radius": 1}}]}
    entry = {"name": group, "model": rig.model, "children": [zombie, target]}
    add_player_facing_parts(entry, zombie, ref)
    if position:
        entry["position"] = list(position)
    return entry


def make_prefab():
    """One prefab per model variant; prefabs/zombie.json places variant a."""
    made = []
    for v in VARIANTS:
        model = MODELS + "zombie_%s.glb" % v
        if not os.path.exists(os.path.join(CONTENT, model)):
            print("skipping variant %s: %s is not there yet" % (v, model))
            continue
        write("prefabs/zombie_%s.json" % v, zombie_group(Rig(model)))
        made.append(v)
    if "a" not in made:
        raise SystemExit("models/zombie_a.glb is needed")
    write("prefabs/zombie.json", {"prefab": "prefabs/zombie_a.json", "name": "Zombie Group"})
    return made


if __name__ == "__main__":
    import argparse
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", help="folder to write every file into (default: their places in content/)")
    OUT = parser.parse_args().out
    make_clips()
    make_controller()
    make_prefab()
    # The scenes built from the prefab (content/scenes/arena.py, ai_test.py) are written by
    # their own scripts.
