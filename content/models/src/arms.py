"""Builds fp_arms.glb: the player's two forearms and hands in camera space (origin at the camera,
looking along +z, engine axes), rigged ArmsRoot / {Right,Left}{UpperArm,LowerArm,Hand} with
WeaponMount on the right hand (the gun's grip origin) and FlashlightMount in the left hand.
Every joint's rest rotation is identity; the rest pose is the pistol held at the hip.

The clips are posed by hand targets: each clip says where each wrist goes and how each hand turns,
and a two-bone solver bends shoulder and elbow to reach it. In the weapon clips the support hand
is placed in the gun's frame, so it stays on the grip or the handguard through kicks and sways.

blender -b --factory-startup -P content/models/src/arms.py
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import common as C  # noqa: E402
import guns as GUNS  # noqa: E402
import zombie_clips as Q  # noqa: E402  (quaternion helpers)

UPPER, LOWER = 0.3, 0.27
SHOULDER = {"Right": (0.2, -0.34, -0.08), "Left": (-0.2, -0.34, -0.08)}
# The rifle brings the body into the gun: the right shoulder back under the stock, the left one
# forward to reach the handguard. Clips may move the shoulder joints; their rest stays identity.
SHOULDERS = {"pistol": SHOULDER, None: SHOULDER,
             "rifle": {"Right": (0.2, -0.33, -0.02), "Left": (-0.16, -0.3, 0.1)}}
POLES = {"pistol": {"Right": (0.5, -1.0, -0.3), "Left": (-0.5, -1.0, -0.3)},
         None: {"Right": (0.6, -1.0, -0.2), "Left": (-0.6, -1.0, -0.2)},
         "rifle": {"Right": (1.0, -0.6, -0.2), "Left": (-0.4, -1.0, 0.0)}}
MOUNT = (0.0, 0.045, 0.06)       # WeaponMount in the right hand's frame
LIGHT_MOUNT = (0.0, 0.03, 0.06)  # FlashlightMount in the left hand's frame
FPS = 30
JOINTS = ["ArmsRoot", "RightUpperArm", "RightLowerArm", "RightHand", "WeaponMount",
          "LeftUpperArm", "LeftLowerArm", "LeftHand", "FlashlightMount"]
PARENT = {"ArmsRoot": None, "RightUpperArm": "ArmsRoot", "RightLowerArm": "RightUpperArm",
          "RightHand": "RightLowerArm", "WeaponMount": "RightHand", "LeftUpperArm": "ArmsRoot",
          "LeftLowerArm": "LeftUpperArm", "LeftHand": "LeftLowerArm", "FlashlightMount": "LeftHand"}
SKIN = (0.62, 0.5, 0.42)
SLEEVE = (0.17, 0.2, 0.24)


# --- small vector and quaternion maths (engine frame, quaternions (w, x, y, z))

def add(a, b):
    return tuple(a[i] + b[i] for i in range(3))


def sub(a, b):
    return tuple(a[i] - b[i] for i in range(3))


def mul(a, s):
    return tuple(v * s for v in a)


def dot(a, b):
    return sum(a[i] * b[i] for i in range(3))


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def norm(a):
    n = math.sqrt(dot(a, a))
    return mul(a, 1 / n)


def qconj(q):
    return (q[0], -q[1], -q[2], -q[3])


def qrot(q, v):
    p = Q.quat_mul(Q.quat_mul(q, (0.0,) + tuple(v)), qconj(q))
    return p[1:]


def qbetween(a, b):
    a, b = norm(a), norm(b)
    d = dot(a, b)
    if d < -0.9999:
        axis = norm(cross(a, (1, 0, 0)) if abs(a[0]) < 0.9 else cross(a, (0, 1, 0)))
        return (0.0,) + axis
    c = cross(a, b)
    q = (1 + d,) + c
    n = math.sqrt(sum(v * v for v in q))
    return tuple(v / n for v in q)


def euler(x, y, z):
    return Q.euler_quat(x, y, z)


# --- the rest pose: both hands at the pistol hold

def solve(shoulder, target, pole):
    """Elbow position of a two-bone arm reaching from shoulder towards target."""
    d_vec = sub(target, shoulder)
    d = min(math.sqrt(dot(d_vec, d_vec)), UPPER + LOWER - 1e-4)
    u = norm(d_vec)
    cos_a = (UPPER * UPPER + d * d - LOWER * LOWER) / (2 * UPPER * d)
    cos_a = max(-1.0, min(1.0, cos_a))
    v = sub(pole, mul(u, dot(pole, u)))
    v = norm(v)
    return add(shoulder, add(mul(u, UPPER * cos_a), mul(v, UPPER * math.sqrt(1 - cos_a * cos_a))))


POLE = POLES["pistol"]


def hold(kind, aim=0.0):
    """Right wrist position and hand rotation of a weapon hold (aim 0 hip .. 1 sights centred)."""
    if kind == "pistol":
        hip = ((0.12, -0.118, 0.36), (0, -5, 0))
        sights = ((0.0, -0.088, 0.36), (0, 0, 0))
    elif kind == "rifle":
        hip = ((0.1, -0.16, 0.26), (0, -3, 0))
        sights = ((0.0, -0.112, 0.2), (0, 0, 0))
    else:  # empty hands: a relaxed fist low at the right
        return (0.15, -0.2, 0.36), (-25, -10, 15)
    pos = tuple(hip[0][i] + (sights[0][i] - hip[0][i]) * aim for i in range(3))
    rot = tuple(hip[1][i] + (sights[1][i] - hip[1][i]) * aim for i in range(3))
    return pos, rot


def wrist_to_mount(wrist, hand_q):
    return add(wrist, qrot(hand_q, MOUNT))


def rest_pose():
    """Joint world positions at rest (identity rotations)."""
    wr, _ = hold("pistol")
    wl = left_wrist_for_gun("pistol", wr, (1.0, 0.0, 0.0, 0.0))[0]
    world = {"ArmsRoot": (0.0, 0.0, 0.0)}
    for side, wrist in (("Right", wr), ("Left", wl)):
        world[side + "UpperArm"] = SHOULDER[side]
        world[side + "LowerArm"] = solve(SHOULDER[side], wrist, POLE[side])
        world[side + "Hand"] = wrist
    world["WeaponMount"] = add(wr, MOUNT)
    world["FlashlightMount"] = add(wl, LIGHT_MOUNT)
    return world


SUPPORT_ROT = {"pistol": (10, 25, -30), "rifle": (0, 0, 80)}


def left_wrist_for_gun(kind, right_wrist, right_q):
    """The support hand's wrist and rotation, fixed in the gun's frame."""
    spec = GUNS.PISTOL if kind == "pistol" else GUNS.RIFLE
    mount = wrist_to_mount(right_wrist, right_q)
    grip = add(mount, qrot(right_q, spec["support"]))
    local = euler(*SUPPORT_ROT[kind])
    q = Q.quat_mul(right_q, local)
    # The support hand's fist centre sits on the grip point; its wrist is behind it.
    wrist = sub(grip, qrot(q, (0.0, 0.0, 0.06)))
    return wrist, q


REST = rest_pose()
REST_LOCAL = {j: (sub(REST[j], REST[PARENT[j]]) if PARENT[j] else REST[j]) for j in JOINTS}


def pose(root_off, root_rot, right, left, kind="pistol"):
    """Local joint transforms from a root sway and two hand targets (wrist, rotation quaternion),
    all in the camera's frame."""
    rq = euler(*root_rot)
    out = {"ArmsRoot": (add(REST_LOCAL["ArmsRoot"], root_off), rq)}
    for side, (wrist, hand_q) in (("Right", right), ("Left", left)):
        # Work in the root's frame.
        inv = qconj(rq)
        w = qrot(inv, sub(wrist, root_off))
        hq = Q.quat_mul(inv, hand_q)
        s0 = REST[side + "UpperArm"]
        s = SHOULDERS[kind][side]
        e0, h0 = REST[side + "LowerArm"], REST[side + "Hand"]
        elbow = solve(s, w, POLES[kind][side])
        qu = qbetween(sub(e0, s0), sub(elbow, s))
        lower_rest_dir = qrot(qu, sub(h0, e0))
        ql_world = Q.quat_mul(qbetween(lower_rest_dir, sub(w, elbow)), qu)
        out[side + "UpperArm"] = (sub(s, REST["ArmsRoot"]), qu)
        out[side + "LowerArm"] = (REST_LOCAL[side + "LowerArm"], Q.quat_mul(qconj(qu), ql_world))
        out[side + "Hand"] = (REST_LOCAL[side + "Hand"], Q.quat_mul(qconj(ql_world), hq))
    out["WeaponMount"] = (REST_LOCAL["WeaponMount"], (1.0, 0.0, 0.0, 0.0))
    out["FlashlightMount"] = (REST_LOCAL["FlashlightMount"], (1.0, 0.0, 0.0, 0.0))
    return out


# --- clips: name -> (length, loop, fn(phase) -> pose)

def smooth(p, a, b):
    return Q.smooth(p, a, b)


def sway(p, amount, bob, cycles=1):
    """Walking sway of the whole view model: a figure of eight and a bob per step."""
    s = math.sin(2 * math.pi * p * cycles)
    c = math.cos(2 * math.pi * p * cycles)
    return ((amount * s, -bob * abs(c), 0.0), (bob * 40 * abs(c), amount * 40 * s, amount * 30 * s))


def weapon_clip(kind, mode):
    length = {"draw": 0.5, "hide": 0.4, "idle": 2.0, "walk": 1.0, "run": 0.6, "fire": GUNS.PISTOL["fire"] if kind == "pistol"
              else GUNS.RIFLE["fire"], "aim": 2.0, "reload": GUNS.PISTOL["reload"] if kind == "pistol"
              else GUNS.RIFLE["reload"]}[mode]

    def fn(p):
        aim = 1.0 if mode == "aim" else 0.0
        wr, rr = hold(kind, aim)
        off, rot = (0.0, 0.0, 0.0), (0.0, 0.0, 0.0)
        extra_r, extra_p = (0.0, 0.0, 0.0), (0.0, 0.0, 0.0)
        left_free = None
        if mode in ("idle", "aim"):
            b = math.sin(2 * math.pi * p)
            off = (0.0, 0.003 * b, 0.0)
            rot = (0.6 * b, 0.3 * math.sin(4 * math.pi * p), 0.0)
        elif mode == "walk":
            off, rot = sway(p, 0.012, 0.012, 2)
        elif mode == "run":
            off, rot = sway(p, 0.03, 0.03, 2)
            extra_r = (10, -25, 20)
            extra_p = (0.02, -0.015, -0.03)
        elif mode in ("draw", "hide"):
            # The draw comes up fast and settles into the hold; putting away is the reverse.
            k = (1 - p) ** 2 if mode == "draw" else p * p
            extra_r = (55 * k, -20 * k, 25 * k)
            extra_p = (0.04 * k, -0.22 * k, -0.08 * k)
        elif mode == "fire":
            k = smooth(p, 0.0, 0.12) * (1 - smooth(p, 0.25, 1.0))
            strength = 1.0 if kind == "pistol" else 0.45
            extra_r = (-14 * k * strength, 0, 2 * k * strength)
            extra_p = (0, 0.012 * k * strength, -0.035 * k * strength)
        elif mode == "reload":
            spec = GUNS.PISTOL if kind == "pistol" else GUNS.RIFLE
            L = length
            t = p * L
            tilt = smooth(t, 0.0, 0.2 * L / 1.6) * (1 - smooth(t, L - 0.25, L))
            extra_r = (-10 * tilt, 15 * tilt, 35 * tilt)
            extra_p = (-0.02 * tilt, 0.03 * tilt, 0.0)
            # The support hand leaves as the magazine drops, fetches a new one from the belt and
            # pushes it home, then goes back to its hold.
            a, b_ = spec["mag_drop"]
            c, d = spec["mag_in"]
            away = smooth(t, a, b_ + 0.1) * (1 - smooth(t, c - 0.15, d))
            left_free = away
        r_pos = add(wr, extra_p)
        r_q = euler(*[rr[i] + extra_r[i] for i in range(3)])
        # Everything sways together: apply the root sway to hand targets through the root.
        rq = euler(*rot)
        r_pos_w = add(off, qrot(rq, r_pos))
        r_q_w = Q.quat_mul(rq, r_q)
        lw, lq = left_wrist_for_gun(kind, r_pos_w, r_q_w)
        if left_free:
            low = add(off, qrot(rq, (-0.12, -0.45, 0.2)))
            lw = tuple(lw[i] + (low[i] - lw[i]) * left_free for i in range(3))
            lq = Q.slerp(lq, euler(-40, 10, -20), left_free)
        return pose(off, rot, (r_pos_w, r_q_w), (lw, lq), kind)
    return length, mode not in ("draw", "hide", "fire", "reload"), fn


def empty_clip(mode):
    length = {"idle": 2.0, "walk": 1.0, "run": 0.6}[mode]

    def fn(p):
        if mode == "idle":
            b = math.sin(2 * math.pi * p)
            off, rot = (0.0, 0.004 * b, 0.0), (0.8 * b, 0.0, 0.0)
        elif mode == "walk":
            off, rot = sway(p, 0.015, 0.015, 2)
        else:
            off, rot = sway(p, 0.04, 0.035, 2)
        wr, rr = hold(None)
        # The left hand points the flashlight ahead, a little low and left.
        lw, lr = (-0.13, -0.14, 0.38), (4, 6, -10)
        pump = 0.0
        if mode == "run":
            pump = math.sin(2 * math.pi * p * 2)
            wr = add(wr, (0.0, 0.04 * pump, 0.05 * pump))
            lw = add(lw, (0.0, -0.03 * pump, -0.04 * pump))
        rq = euler(*rot)
        right = (add(off, qrot(rq, wr)), Q.quat_mul(rq, euler(*rr)))
        left = (add(off, qrot(rq, lw)), Q.quat_mul(rq, euler(*lr)))
        return pose(off, rot, right, left, None)
    return length, True, fn


def clips():
    out = {m: empty_clip(m) for m in ("idle", "walk", "run")}
    for kind in ("pistol", "rifle"):
        for mode in ("draw", "hide", "idle", "walk", "run", "fire", "aim", "reload"):
            out[kind + "_" + mode] = weapon_clip(kind, mode)
    return out


# --- the mesh

def arm_mesh(side):
    """Sleeve and forearm, palm and curled fingers, in the rest pose."""
    s = 1 if side == "Right" else -1
    sh, el, wr = REST[side + "UpperArm"], REST[side + "LowerArm"], REST[side + "Hand"]
    fore = sub(wr, el)
    pts = [sh, add(sh, mul(sub(el, sh), 0.5)), el, add(el, mul(fore, 0.45)), add(el, mul(fore, 0.8)), wr]
    radii = [0.055, 0.05, 0.045, 0.043, 0.034, 0.027]
    edges = [(i, i + 1) for i in range(len(pts) - 1)]
    arm = C.skin_island(side + "Arm", [C.b(p) for p in pts], edges, radii, root=0)

    # A fist round a grip that runs straight down through it (hand frame: fingers forward +z).
    def h(p):
        return add(wr, (p[0] * s, p[1], p[2]))
    hp = [h((0.0, 0.0, 0.0)), h((0.012, 0.005, 0.045))]
    hr = [0.024, (0.03, 0.022)]
    he = [(0, 1)]
    for k, y in enumerate((0.018, -0.004, -0.024, -0.042)):
        base = len(hp)
        width = 0.009 if k < 3 else 0.0075
        hp += [h((0.02, y, 0.075)), h((0.008, y - 0.004, 0.1)), h((-0.016, y - 0.006, 0.1)), h((-0.024, y - 0.006, 0.078))]
        hr += [width, width, width * 0.95, width * 0.85]
        he += [(1, base), (base, base + 1), (base + 1, base + 2), (base + 2, base + 3)]
    base = len(hp)
    hp += [h((-0.012, 0.012, 0.03)), h((-0.022, 0.03, 0.065)), h((-0.022, 0.038, 0.09))]
    hr += [0.012, 0.01, 0.008]
    he += [(1, base), (base, base + 1), (base + 1, base + 2)]
    hand = C.skin_island(side + "HandMesh", [C.b(p) for p in hp], he, hr, root=0)
    return arm, hand


def colour_arm(p, n):
    x, y, z = -p[0], p[2], -p[1]
    return SLEEVE if z < REST["RightHand"][2] - 0.09 else SKIN


def build():
    C.reset()
    world = {j: C.b(REST[j]) for j in JOINTS}
    rig = C.armature("Arms", world, PARENT, length=0.05)
    skin = C.material("ArmsSkin", (1, 1, 1, 1), roughness=0.6)
    parts = []
    for side in ("Right", "Left"):
        arm, hand = arm_mesh(side)
        wr = REST[side + "Hand"]
        cuff = sub(wr, REST[side + "LowerArm"])
        cuff_z = add(REST[side + "LowerArm"], mul(cuff, 0.55))

        def col(pb, n, cz=cuff_z, el=REST[side + "LowerArm"], d=norm(cuff)):
            e = (-pb[0], pb[2], -pb[1])
            along = dot(sub(e, el), d)
            base = SLEEVE if along < dot(sub(cz, el), d) else SKIN
            return C.mix(base, (0.0, 0.0, 0.0), 0.15 * (0.5 + 0.5 * C.noise3(e, 30, 2)))
        C.paint(arm, col)
        C.paint(hand, lambda pb, n: C.mix(SKIN, (0.45, 0.3, 0.25), 0.3 * (0.5 + 0.5 * C.noise3(pb, 40, 3))))
        segs = [(side + "UpperArm", C.b(REST[side + "UpperArm"]), C.b(REST[side + "LowerArm"])),
                (side + "LowerArm", C.b(REST[side + "LowerArm"]), C.b(REST[side + "Hand"]))]
        C.weight_by_segments(arm, rig, segs + [(side + "Hand", C.b(wr), C.b(add(wr, (0, 0, 0.1))))], falloff=0.02)
        C.weight_by_segments(hand, rig, [(side + "Hand", C.b(wr), C.b(add(wr, (0, 0, 0.1))))])
        parts += [arm, hand]
    for o in parts:
        o.data.materials.append(skin)
    body = C.join(parts, "ArmsMesh")
    for m in list(body.modifiers):
        body.modifiers.remove(m)
    mod = body.modifiers.new("Armature", "ARMATURE")
    mod.object = rig
    body.parent = rig
    print("fp_arms: %d triangles" % sum(len(p.vertices) - 2 for p in body.data.polygons))
    actions = []
    for name, (length, loop, fn) in clips().items():
        n = int(round(length * FPS))
        actions.append(C.bake_action(rig, name, list(range(n + 1)), lambda f, fn=fn, n=n: fn(f / n), REST_LOCAL))
    C.push_nla(rig, actions)
    C.export_glb(os.path.join(C.MODELS, "fp_arms.glb"), animations=True)


if __name__ == "__main__":
    build()
