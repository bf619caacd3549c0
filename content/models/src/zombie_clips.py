"""The zombie's clips for the glTF models, in the engine's frame (+x right, +y up, +z forward,
Euler degrees applied roll z, then pitch x, then yaw y).

The walk, run, turn, hit, attack, crawl, feeding and get-up motions and all their timings come
from the box zombie's generator (content/animation/zombie/generate.py) so the controller's
transitions, root motion and curve times keep working; on top of them every standing clip gets
the shambling hunch (bent back, neck thrust forward, head low, knees soft) that makes the
silhouette read as a zombie at a glance. The idle variations and the bite are new.
"""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "animation", "zombie"))
import generate as G  # noqa: E402

REST = G.REST
JOINTS = ["Root"] + [b[0] for b in G.BONES]
PARENT = {b[0]: (b[1] or "Root") for b in G.BONES}
PARENT["Root"] = None
# Joint positions relative to the parent joint (Hips relative to Root on the floor).
OFFSET = {"Root": (0.0, 0.0, 0.0)}
OFFSET.update({b[0]: tuple(float(c) for c in b[2]) for b in G.BONES})

FPS = 30
STRIKE = [[0, 0], [0.44, 0], [0.5, 1], [0.66, 1], [0.72, 0], [1.2, 0]]


def world_rest():
    out = {}
    for j in JOINTS:
        p = PARENT[j]
        base = out[p] if p else (0.0, 0.0, 0.0)
        out[j] = tuple(base[i] + OFFSET[j][i] for i in range(3))
    return out


def smooth(p, a, b):
    if p <= a:
        return 0.0
    if p >= b:
        return 1.0
    k = (p - a) / (b - a)
    return k * k * (3 - 2 * k)


def add_rotation(bones, bone, offset, length, weight=None, count=24):
    """Adds Euler `offset` (or offset × weight(phase)) to the bone's rotation track."""
    track = bones.setdefault(bone, {})
    keys = track.get("rotation")
    if not keys:
        keys = G.sample(G.const((0, 0, 0)), length, count if weight else 1)
    elif weight and len(keys) < count:
        keys = resample(keys, length, count)
    out = []
    for k in keys:
        w = weight(k[0] / length) if weight else 1.0
        out.append([k[0]] + [round(k[1 + i] + offset[i] * w, 4) for i in range(3)])
    track["rotation"] = out


def add_position(bones, bone, offset, length, weight=None, count=24):
    track = bones.setdefault(bone, {})
    keys = track.get("position")
    if not keys:
        keys = G.sample(G.const(REST[bone]), length, count if weight else 1)
    elif weight and len(keys) < count:
        keys = resample(keys, length, count)
    out = []
    for k in keys:
        w = weight(k[0] / length) if weight else 1.0
        out.append([k[0]] + [round(k[1 + i] + offset[i] * w, 4) for i in range(3)])
    track["position"] = out


def lerp_keys(keys, t):
    if t <= keys[0][0]:
        return keys[0][1:]
    for a, b in zip(keys, keys[1:]):
        if t <= b[0]:
            span = b[0] - a[0]
            k = 0.0 if span <= 0 else (t - a[0]) / span
            return [a[i] + (b[i] - a[i]) * k for i in range(1, len(a))]
    return keys[-1][1:]


def resample(keys, length, count):
    return [[round(length * i / count, 4)] + [round(v, 4) for v in lerp_keys(keys, length * i / count)]
            for i in range(count + 1)]


# The hunch: what every standing clip adds to its own motion. Spine and chest bend forward, the
# neck juts out and the head tips back up just enough to look ahead; the upper arms are pitched
# forward by as much as the chest leans, so hanging arms still hang and reaching arms reach.
HUNCH = {
    "Spine": (12, 0, 0),
    "Chest": (14, 0, 0),
    "Neck": (22, 0, 0),
    "Head": (-18, 0, 0),
    "LeftUpperArm": (-30, 0, -4),
    "RightUpperArm": (-30, 0, 4),
    "LeftUpperLeg": (-8, 0, 0),
    "RightUpperLeg": (-8, 0, 0),
    "LeftLowerLeg": (12, 0, 0),
    "RightLowerLeg": (12, 0, 0),
    "LeftFoot": (-4, 0, 0),
    "RightFoot": (-4, 0, 0),
}


def hunch(bones, length, weight=None, scale=1.0):
    for bone, off in HUNCH.items():
        add_rotation(bones, bone, tuple(o * scale for o in off), length, weight)
    add_position(bones, "Hips", (0, -0.02 * scale, 0), length, weight)
    return bones


def idle2(length=3.0):
    """Swaying from foot to foot, the head lolling over to one side and snapping back."""
    s = lambda p: math.sin(2 * math.pi * p)
    bones = G.idle_pose(length)
    bones["Hips"]["rotation"] = G.sample(lambda p: (4, 4 * s(p), 5 * s(p)), length, 12)
    bones["Hips"]["position"] = G.sample(lambda p: (0.03 * s(p), REST["Hips"][1] - 0.015 * (1 + s(2 * p)), 0),
                                         length, 12)
    bones["Chest"] = {"rotation": G.sample(lambda p: (10, -6 * s(p), -6 * s(p)), length, 12)}
    # The head drops over to the left, hangs, and jerks upright near the end of the loop.
    loll = lambda p: smooth(p, 0.1, 0.45) * (1 - smooth(p, 0.8, 0.88))
    bones["Head"] = {"rotation": G.sample(lambda p: (14 + 10 * loll(p), 10 * loll(p), -6 - 30 * loll(p)),
                                          length, 30)}
    bones["Neck"] = {"rotation": G.sample(lambda p: (4 * loll(p), 0, -10 * loll(p)), length, 30)}
    bones["LeftUpperArm"] = {"rotation": G.sample(lambda p: (-10 + 6 * s(p), 0, -4 - 4 * s(p)), length, 12)}
    bones["RightUpperArm"] = {"rotation": G.sample(lambda p: (-8 - 6 * s(p), 0, 4 - 4 * s(p)), length, 12)}
    bones["LeftLowerArm"] = {"rotation": G.sample(lambda p: (-15 - 5 * s(p), 0, 0), length, 12)}
    bones["RightLowerArm"] = {"rotation": G.sample(lambda p: (-20 + 5 * s(p), 0, 0), length, 12)}
    return hunch(bones, length)


def idle3(length=2.4):
    """Sniffing the air: the head rises and turns left, right, then sinks; one hand twitches up."""
    s = lambda p: math.sin(2 * math.pi * p)
    bones = G.idle_pose(length)
    look = lambda p: math.sin(2 * math.pi * p)
    raise_ = lambda p: smooth(p, 0.05, 0.3) * (1 - smooth(p, 0.75, 0.95))
    bones["Head"] = {"rotation": G.sample(lambda p: (10 - 25 * raise_(p), 35 * look(p) * raise_(p), -6 * (1 - raise_(p))),
                                          length, 24)}
    bones["Neck"] = {"rotation": G.sample(lambda p: (-8 * raise_(p), 10 * look(p) * raise_(p), 0), length, 24)}
    bones["Chest"] = {"rotation": G.sample(lambda p: (8 - 6 * raise_(p), 8 * look(p) * raise_(p), 0), length, 24)}
    twitch = lambda p: smooth(p, 0.4, 0.5) * (1 - smooth(p, 0.6, 0.8))
    bones["RightUpperArm"] = {"rotation": G.sample(lambda p: (-15 - 45 * twitch(p), 0, 6 + 10 * twitch(p)), length, 24)}
    bones["RightLowerArm"] = {"rotation": G.sample(lambda p: (-25 - 50 * twitch(p), 0, 0), length, 24)}
    bones["RightHand"] = {"rotation": G.sample(lambda p: (-30 * twitch(p), 0, 20 * twitch(p)), length, 24)}
    bones["LeftUpperArm"] = {"rotation": G.sample(lambda p: (-20 + 3 * s(p), 0, -6), length, 8)}
    return hunch(bones, length)


def bite(length=1.2):
    """Both hands grab at the shoulders in front, then the head lunges in to bite. It strikes in
    the same window as the claws so one damage curve serves every attack."""
    def lunge(p):
        return smooth(p, 0.2, 0.48) * (1 - smooth(p, 0.68, 0.95))

    def grab(p):
        return smooth(p, 0.0, 0.35) * (1 - smooth(p, 0.8, 1.0))

    bones = {
        "Hips": {"rotation": G.sample(lambda p: (8 + 12 * lunge(p), 0, 0), length, 24),
                 "position": G.sample(lambda p: (0, REST["Hips"][1] - 0.04 * lunge(p), 0.06 * lunge(p)), length, 24)},
        "Spine": {"rotation": G.sample(lambda p: (6 * lunge(p), 0, 0), length, 24)},
        "Chest": {"rotation": G.sample(lambda p: (8 + 10 * lunge(p), 0, 0), length, 24)},
        "Neck": {"rotation": G.sample(lambda p: (10 * lunge(p), 0, 0), length, 24)},
        # The head rears back, then snaps forward with the bite.
        "Head": {"rotation": G.sample(lambda p: (-25 * smooth(p, 0.1, 0.35) * (1 - smooth(p, 0.38, 0.5))
                                                 + 25 * lunge(p) * smooth(p, 0.4, 0.5), 0, 0), length, 24)},
        "LeftUpperArm": {"rotation": G.sample(lambda p: (G.ARMS_FORWARD * 0.6 - 35 * grab(p), 0, -10 + 18 * grab(p)),
                                              length, 24)},
        "RightUpperArm": {"rotation": G.sample(lambda p: (G.ARMS_FORWARD * 0.6 - 35 * grab(p), 0, 10 - 18 * grab(p)),
                                               length, 24)},
        "LeftLowerArm": {"rotation": G.sample(lambda p: (-20 - 45 * grab(p), 20 * grab(p), 0), length, 24)},
        "RightLowerArm": {"rotation": G.sample(lambda p: (-20 - 45 * grab(p), -20 * grab(p), 0), length, 24)},
        "LeftHand": {"rotation": G.sample(lambda p: (-20 * grab(p), 0, 0), length, 24)},
        "RightHand": {"rotation": G.sample(lambda p: (-20 * grab(p), 0, 0), length, 24)},
        "LeftUpperLeg": {"rotation": G.sample(lambda p: (-15 - 15 * lunge(p), 0, -3), length, 24)},
        "RightUpperLeg": {"rotation": G.sample(lambda p: (10 + 5 * lunge(p), 0, 3), length, 24)},
        "LeftLowerLeg": {"rotation": G.sample(lambda p: (15 + 20 * lunge(p), 0, 0), length, 24)},
        "RightLowerLeg": {"rotation": G.sample(lambda p: (10 + 10 * lunge(p), 0, 0), length, 24)},
    }
    return hunch(bones, length, scale=0.7)


def kneel_feeding(length=2.0):
    """Kneeling over food on the floor: knees and shins on the ground, the body folded forward,
    both hands tearing at the food, the head dipping to bite twice a loop."""
    s = lambda p: math.sin(2 * math.pi * p)
    dip = lambda p: max(0.0, s(2 * p))
    lean = 25.0  # the hips' pitch; the thighs undo it to stay near upright
    return {
        "Hips": {"position": G.sample(lambda p: (0, 0.5 - 0.01 * dip(p), -0.05), length, 16),
                 "rotation": G.sample(lambda p: (lean, 3 * s(p), 0), length, 16)},
        "Spine": {"rotation": G.sample(lambda p: (15 + 4 * dip(p), 0, 0), length, 16)},
        "Chest": {"rotation": G.sample(lambda p: (22 + 6 * dip(p), -5 * s(p), 0), length, 16)},
        "Neck": {"rotation": G.sample(lambda p: (5 + 10 * dip(p), 0, 0), length, 16)},
        "Head": {"rotation": G.sample(lambda p: (0 + 20 * dip(p), 8 * s(p), 0), length, 16)},
        "LeftUpperArm": {"rotation": G.sample(lambda p: (-80 + 12 * s(2 * p), 0, -12), length, 16)},
        "RightUpperArm": {"rotation": G.sample(lambda p: (-80 - 12 * s(2 * p), 0, 12), length, 16)},
        "LeftLowerArm": {"rotation": G.sample(lambda p: (-25 - 20 * max(0.0, s(2 * p)), 0, 0), length, 16)},
        "RightLowerArm": {"rotation": G.sample(lambda p: (-25 - 20 * max(0.0, -s(2 * p)), 0, 0), length, 16)},
        "LeftHand": {"rotation": G.sample(G.const((-30, 0, 0)), length, 1)},
        "RightHand": {"rotation": G.sample(G.const((-30, 0, 0)), length, 1)},
        "LeftUpperLeg": {"rotation": G.sample(G.const((-20 - lean, 0, -4)), length, 1)},
        "RightUpperLeg": {"rotation": G.sample(G.const((-14 - lean, 0, 4)), length, 1)},
        "LeftLowerLeg": {"rotation": G.sample(G.const((110, 0, 0)), length, 1)},
        "RightLowerLeg": {"rotation": G.sample(G.const((104, 0, 0)), length, 1)},
        "LeftFoot": {"rotation": G.sample(G.const((50, 0, 0)), length, 1)},
        "RightFoot": {"rotation": G.sample(G.const((50, 0, 0)), length, 1)},
    }


def get_up_hunched(from_back):
    length = 2.4
    bones = G.get_up(from_back, length)
    # Standing up straight into the hunch, so the blend into locomotion at the end is short.
    return hunch(bones, length, weight=lambda p: smooth(p, 0.6, 1.0))


def ragdoll_pose(from_back):
    """The get-up clip's first frame: lying flat on the back or the front."""
    bones = get_up_hunched(from_back)
    out = {}
    for bone, tracks in bones.items():
        out[bone] = {kind: [[0.0] + list(lerp_keys(keys, 0.0))] for kind, keys in tracks.items()}
    return out


def clips():
    """name -> dict(length, loop, bones, root, curves, events)."""
    c = {}

    def put(name, length, loop, bones, root=None, curves=None):
        c[name] = {"length": length, "loop": loop, "bones": bones, "root": root or {}, "curves": curves or {}}

    put("idle", 2.0, True, hunch(G.idle_pose(2.0), 2.0))
    put("idle2", 3.0, True, idle2())
    put("idle3", 2.4, True, idle3())
    b, r = G.walk_cycle(1.2, 0.6, 25, 40, 6, 0.03, 6, 1.0)
    put("walk", 1.2, True, hunch(b, 1.2), r)
    b, r = G.walk_cycle(0.8, 0.9, 38, 70, 12, 0.05, 14, 2.5)
    put("run", 0.8, True, hunch(b, 0.8, scale=0.8), r)
    for name, d in (("turn_left", -1), ("turn_right", 1)):
        b, r = G.turn(d)
        put(name, 1.0, True, hunch(b, 1.0), r)
    for k in range(1, 7):
        b, r = G.hit(k)
        put("hit%d" % k, 0.6, False, hunch(b, 0.6), r)
    for name, mirror in (("attack_right", False), ("attack_left", True)):
        b, cv = G.attack(mirror)
        put(name, 1.2, True, hunch(b, 1.2, scale=0.7), curves=cv)
    put("attack_bite", 1.2, True, bite(), curves={"Attack Strike": STRIKE})
    b, r = G.crawl(1.6, 0.0)
    put("crawl_idle", 1.6, True, b)
    b, r = G.crawl(1.6, 0.4)
    put("crawl", 1.6, True, b, r)
    put("feeding", 2.0, True, kneel_feeding())
    put("crawl_feeding", 2.0, True, G.feeding(True))
    put("get_up_back", 2.4, False, get_up_hunched(True))
    put("get_up_front", 2.4, False, get_up_hunched(False))
    put("ragdoll_pose_back", 0.0, False, ragdoll_pose(True))
    put("ragdoll_pose_front", 0.0, False, ragdoll_pose(False))
    return c


# --- Evaluation: the local pose of every joint at a time, as the engine would interpolate it.

def quat_mul(a, b):
    aw, ax, ay, az = a
    bw, bx, by, bz = b
    return (aw * bw - ax * bx - ay * by - az * bz,
            aw * bx + ax * bw + ay * bz - az * by,
            aw * by - ax * bz + ay * bw + az * bx,
            aw * bz + ax * by - ay * bx + az * bw)


def axis_quat(deg, axis):
    h = math.radians(deg) / 2
    s = math.sin(h)
    return (math.cos(h), axis[0] * s, axis[1] * s, axis[2] * s)


def euler_quat(x, y, z):
    """(w, x, y, z) of yaw(y) * pitch(x) * roll(z), the engine's order."""
    return quat_mul(quat_mul(axis_quat(y, (0, 1, 0)), axis_quat(x, (1, 0, 0))), axis_quat(z, (0, 0, 1)))


def slerp(a, b, t):
    d = sum(a[i] * b[i] for i in range(4))
    if d < 0:
        b = tuple(-v for v in b)
        d = -d
    if d > 0.9995:
        r = tuple(a[i] + (b[i] - a[i]) * t for i in range(4))
    else:
        th = math.acos(d)
        sa = math.sin((1 - t) * th) / math.sin(th)
        sb = math.sin(t * th) / math.sin(th)
        r = tuple(a[i] * sa + b[i] * sb for i in range(4))
    n = math.sqrt(sum(v * v for v in r))
    return tuple(v / n for v in r)


def eval_rotation(keys, t):
    if t <= keys[0][0]:
        return euler_quat(*keys[0][1:])
    for a, b in zip(keys, keys[1:]):
        if t <= b[0]:
            span = b[0] - a[0]
            k = 0.0 if span <= 0 else (t - a[0]) / span
            return slerp(euler_quat(*a[1:]), euler_quat(*b[1:]), k)
    return euler_quat(*keys[-1][1:])


def pose_at(doc, t):
    """joint -> (translation relative to parent, quaternion (w,x,y,z)), engine frame."""
    pose = {}
    for j in JOINTS:
        if j == "Root":
            tracks = doc["root"]
        else:
            tracks = doc["bones"].get(j, {})
        pos = tuple(lerp_keys(tracks["position"], t)) if "position" in tracks else OFFSET[j]
        rot = eval_rotation(tracks["rotation"], t) if "rotation" in tracks else (1.0, 0.0, 0.0, 0.0)
        pose[j] = (pos, rot)
    return pose


if __name__ == "__main__":
    for name, doc in clips().items():
        print(name, doc["length"], sorted(doc["bones"]))
