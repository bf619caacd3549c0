#!/usr/bin/env python3
"""Checks every .glb in content/models: the container and JSON parse, every accessor and buffer
view lies inside its buffer, index values address existing vertices, skins have at most 64
joints whose rest rotations are identity, each vertex has at most 4 weights summing to 1, and
the zombies and arms carry the node and clip names the game looks up.

python3 content/models/src/validate.py [file.glb ...]
"""
import json
import math
import os
import struct
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
MODELS = os.path.dirname(HERE)
sys.path.insert(0, HERE)

COMPONENT = {5120: np.int8, 5121: np.uint8, 5122: np.int16, 5123: np.uint16, 5125: np.uint32, 5126: np.float32}
COUNT = {"SCALAR": 1, "VEC2": 2, "VEC3": 3, "VEC4": 4, "MAT4": 16}

ZOMBIE_JOINTS = ["Root", "Hips", "Spine", "Chest", "Neck", "Head", "LeftUpperArm", "LeftLowerArm", "LeftHand",
                 "RightUpperArm", "RightLowerArm", "RightHand", "LeftUpperLeg", "LeftLowerLeg", "LeftFoot",
                 "RightUpperLeg", "RightLowerLeg", "RightFoot"]
ZOMBIE_CLIPS = ["idle", "idle2", "idle3", "walk", "run", "crawl", "crawl_idle", "crawl_feeding", "feeding",
                "attack_left", "attack_right", "attack_bite", "hit1", "hit2", "hit3", "hit4", "hit5", "hit6",
                "turn_left", "turn_right", "get_up_back", "get_up_front", "ragdoll_pose_back", "ragdoll_pose_front"]
ARMS_JOINTS = ["ArmsRoot", "RightUpperArm", "RightLowerArm", "RightHand", "LeftUpperArm", "LeftLowerArm",
               "LeftHand", "WeaponMount"]
ARMS_CLIPS = ["idle", "walk", "run"] + [w + "_" + c for w in ("pistol", "rifle")
                                        for c in ("draw", "hide", "idle", "walk", "run", "fire", "aim", "reload")]
NODES = {
    "pistol.glb": ["Muzzle", "ShellPort", "Magazine"],
    "rifle.glb": ["Muzzle", "ShellPort", "Magazine"],
    "door.glb": ["Frame", "Leaf"],
    "elevator.glb": ["DoorLeft", "DoorRight"],
    "flashlight.glb": ["Lens"],
    "elevator_landing.glb": ["Frame", "DoorLeft", "DoorRight"],
    "door_double.glb": ["Frame", "LeafLeft", "LeafRight"],
}


class Invalid(Exception):
    pass


def read_glb(path):
    data = open(path, "rb").read()
    if len(data) < 20:
        raise Invalid("%s: shorter than a glb header" % path)
    magic, version, length = struct.unpack_from("<4sII", data, 0)
    if magic != b"glTF" or version != 2 or length != len(data):
        raise Invalid("%s: not a glTF 2 binary (magic %r, version %d, length %d of %d)" % (path, magic, version,
                                                                                          length, len(data)))
    jlen, jtype = struct.unpack_from("<II", data, 12)
    if jtype != 0x4E4F534A:
        raise Invalid("%s: first chunk is not JSON" % path)
    doc = json.loads(data[20:20 + jlen].decode("utf-8"))
    off = 20 + jlen
    binary = b""
    if off < len(data):
        blen, btype = struct.unpack_from("<II", data, off)
        if btype != 0x004E4942:
            raise Invalid("%s: second chunk is not BIN" % path)
        binary = data[off + 8:off + 8 + blen]
    return doc, binary


def accessor_array(doc, binary, index, where):
    acc = doc["accessors"][index]
    view = doc["bufferViews"][acc["bufferView"]]
    dtype = np.dtype(COMPONENT[acc["componentType"]])
    comps = COUNT[acc["type"]]
    stride = view.get("byteStride", dtype.itemsize * comps)
    start = view.get("byteOffset", 0) + acc.get("byteOffset", 0)
    end = start + stride * (acc["count"] - 1) + dtype.itemsize * comps
    if view.get("byteOffset", 0) + view["byteLength"] > len(binary):
        raise Invalid("%s: bufferView %d runs past the binary chunk" % (where, acc["bufferView"]))
    if end > view.get("byteOffset", 0) + view["byteLength"]:
        raise Invalid("%s: accessor %d runs past its bufferView" % (where, index))
    raw = np.frombuffer(binary, dtype=np.uint8, count=end - start, offset=start)
    rows = [np.frombuffer(raw[i * stride:i * stride + dtype.itemsize * comps].tobytes(), dtype=dtype)
            for i in range(acc["count"])] if stride != dtype.itemsize * comps else None
    arr = np.stack(rows) if rows is not None else np.frombuffer(raw.tobytes(), dtype=dtype).reshape(acc["count"], comps)
    if acc.get("normalized"):
        arr = arr.astype(np.float64) / np.iinfo(dtype).max
    return arr


def validate(path):
    name = os.path.basename(path)
    doc, binary = read_glb(path)
    report = []
    for i, acc in enumerate(doc.get("accessors", [])):
        accessor_array(doc, binary, i, name)
    nodes = doc.get("nodes", [])
    names = [n.get("name", "") for n in nodes]
    tris = 0
    for mi, mesh in enumerate(doc.get("meshes", [])):
        for pi, prim in enumerate(mesh["primitives"]):
            where = "%s: mesh %d primitive %d" % (name, mi, pi)
            count = doc["accessors"][prim["attributes"]["POSITION"]]["count"]
            if "indices" in prim:
                idx = accessor_array(doc, binary, prim["indices"], where)
                if idx.size and int(idx.max()) >= count:
                    raise Invalid("%s: index %d >= %d vertices" % (where, int(idx.max()), count))
                tris += idx.size // 3
            attrs = prim["attributes"]
            if "WEIGHTS_1" in attrs or "JOINTS_1" in attrs:
                raise Invalid("%s: more than 4 weights per vertex" % where)
            if "WEIGHTS_0" in attrs:
                w = accessor_array(doc, binary, attrs["WEIGHTS_0"], where).astype(np.float64)
                sums = w.sum(axis=1)
                if np.abs(sums - 1).max() > 2e-3:
                    raise Invalid("%s: weights sum to %.4f..%.4f" % (where, sums.min(), sums.max()))
                j = accessor_array(doc, binary, attrs["JOINTS_0"], where)
                for skin in doc.get("skins", []):
                    if int(j.max()) >= len(skin["joints"]):
                        raise Invalid("%s: joint index %d beyond the skin" % (where, int(j.max())))
    for si, skin in enumerate(doc.get("skins", [])):
        if len(skin["joints"]) > 64:
            raise Invalid("%s: skin %d has %d joints (more than 64)" % (name, si, len(skin["joints"])))
        for j in skin["joints"]:
            r = nodes[j].get("rotation", [0, 0, 0, 1])
            if max(abs(r[0]), abs(r[1]), abs(r[2])) > 1e-5 or abs(abs(r[3]) - 1) > 1e-5:
                raise Invalid("%s: joint %s has rest rotation %s, not identity" % (name, names[j], r))
            if "scale" in nodes[j] and max(abs(s - 1) for s in nodes[j]["scale"]) > 1e-5:
                raise Invalid("%s: joint %s has a rest scale" % (name, names[j]))
        report.append("%d joints" % len(skin["joints"]))
    anims = {a.get("name"): a for a in doc.get("animations", [])}
    for a in anims.values():
        for s in a["samplers"]:
            t = accessor_array(doc, binary, s["input"], name)
            if np.any(np.diff(t[:, 0]) <= 0):
                raise Invalid("%s: animation %s has times that do not increase" % (name, a.get("name")))
    want_nodes, want_clips = [], []
    if name.startswith("zombie_"):
        want_nodes, want_clips = ZOMBIE_JOINTS, ZOMBIE_CLIPS
    elif name == "fp_arms.glb":
        want_nodes, want_clips = ARMS_JOINTS, ARMS_CLIPS
    want_nodes = want_nodes + NODES.get(name, [])
    for n in want_nodes:
        if n not in names:
            raise Invalid("%s: no node named %s" % (name, n))
    for c in want_clips:
        if c not in anims:
            raise Invalid("%s: no animation named %s" % (name, c))
    if name.startswith("zombie_"):
        check_zombie_pose(doc, binary, name, anims)
    for img in doc.get("images", []):
        pass
    size = os.path.getsize(path)
    if size > 3 * 1024 * 1024:
        raise Invalid("%s: %d bytes, more than 3 MB" % (name, size))
    report.insert(0, "%d triangles" % tris)
    report.append("%d animations" % len(anims))
    report.append("%.0f KB" % (size / 1024))
    return ", ".join(report)


def check_zombie_pose(doc, binary, name, anims):
    """The exported clips must say what the clip tables say: a joint's glTF rotation is the
    engine rotation mirrored across x, quaternion (x, -y, -z, w)."""
    import zombie_clips as Z
    clips = Z.clips()
    nodes = doc["nodes"]
    for clip_name in ("walk", "attack_right", "turn_left", "get_up_back"):
        a = anims[clip_name]
        for ch in a["channels"]:
            node = nodes[ch["target"]["node"]]["name"]
            if ch["target"]["path"] != "rotation" or node not in ("RightUpperArm", "Hips", "Root", "LeftUpperLeg"):
                continue
            s = a["samplers"][ch["sampler"]]
            times = accessor_array(doc, binary, s["input"], name)[:, 0]
            vals = accessor_array(doc, binary, s["output"], name)
            k = len(times) // 3
            t = float(times[k])
            w, x, y, z = Z.pose_at(clips[clip_name], t)[node][1]
            want = np.array([x, -y, -z, w])
            got = vals[k].astype(np.float64)
            if min(np.abs(want - got).max(), np.abs(want + got).max()) > 2e-3:
                raise Invalid("%s: %s %s at %.3f s is %s, the clip says %s" % (name, clip_name, node, t,
                                                                              np.round(got, 4), np.round(want, 4)))
        for ch in a["channels"]:
            node = nodes[ch["target"]["node"]]["name"]
            if ch["target"]["path"] != "translation" or node != "Root" or clip_name != "walk":
                continue
            s = a["samplers"][ch["sampler"]]
            vals = accessor_array(doc, binary, s["output"], name)
            if abs(float(vals[-1][2]) - 1.2) > 1e-3:
                raise Invalid("%s: walk's root ends at %s, not 1.2 m forward" % (name, vals[-1]))


def main(argv):
    paths = argv[1:] or sorted(os.path.join(MODELS, f) for f in os.listdir(MODELS) if f.endswith(".glb"))
    bad = 0
    for p in paths:
        try:
            print("%-20s ok: %s" % (os.path.basename(p), validate(p)))
        except (Invalid, KeyError, ValueError, IndexError, struct.error) as err:
            bad += 1
            print("%-20s FAILED: %s" % (os.path.basename(p), err))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
