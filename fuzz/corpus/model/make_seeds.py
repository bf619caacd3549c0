#!/usr/bin/env python3
"""Writes skinned.glb beside this script: the smallest model that still has what the game's
characters have (a skin of two joints, joint weights, an animation clip, a textured material),
so the model fuzzer reaches the skin, clip and picture code from a seed of a few kilobytes
instead of the megabyte-sized zombies. Run: python3 fuzz/corpus/model/make_seeds.py"""
import json
import pathlib
import struct
import zlib


def png(width, height, rgba_rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + bytes(row) for row in rgba_rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")


class Buffer:
    def __init__(self):
        self.data = bytearray()
        self.views = []
        self.accessors = []

    def view(self, blob):
        while len(self.data) % 4:
            self.data.append(0)
        self.views.append({"buffer": 0, "byteOffset": len(self.data), "byteLength": len(blob)})
        self.data += blob
        return len(self.views) - 1

    def accessor(self, fmt, component, kind, rows, minmax=False):
        blob = b"".join(struct.pack("<" + fmt, *row) for row in rows)
        a = {"bufferView": self.view(blob), "componentType": component, "count": len(rows), "type": kind}
        if minmax:
            a["min"] = [min(r[i] for r in rows) for i in range(len(rows[0]))]
            a["max"] = [max(r[i] for r in rows) for i in range(len(rows[0]))]
        self.accessors.append(a)
        return len(self.accessors) - 1


FLOAT, UBYTE, USHORT = 5126, 5121, 5123
b = Buffer()
# Two quads up a 2 m strip: the lower bound to the root joint, the upper to the bending one.
positions = [(-0.5, 0, 0), (0.5, 0, 0), (-0.5, 1, 0), (0.5, 1, 0), (-0.5, 2, 0), (0.5, 2, 0)]
pos = b.accessor("3f", FLOAT, "VEC3", positions, minmax=True)
nor = b.accessor("3f", FLOAT, "VEC3", [(0, 0, 1)] * 6)
uv = b.accessor("2f", FLOAT, "VEC2", [(0, 0), (1, 0), (0, 0.5), (1, 0.5), (0, 1), (1, 1)])
joints = b.accessor("4B", UBYTE, "VEC4", [(0, 0, 0, 0)] * 2 + [(0, 1, 0, 0)] * 2 + [(1, 0, 0, 0)] * 2)
weights = b.accessor("4f", FLOAT, "VEC4", [(1, 0, 0, 0)] * 2 + [(0.5, 0.5, 0, 0)] * 2 + [(1, 0, 0, 0)] * 2)
indices = b.accessor("H", USHORT, "SCALAR", [(i,) for i in (0, 1, 3, 0, 3, 2, 2, 3, 5, 2, 5, 4)])
identity = (1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)
raised = (1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 1)  # the inverse of the joint 1 m up
ibm = b.accessor("16f", FLOAT, "MAT4", [identity, raised])
times = b.accessor("f", FLOAT, "SCALAR", [(0.0,), (0.5,), (1.0,)], minmax=True)
bend = b.accessor("4f", FLOAT, "VEC4", [(0, 0, 0, 1), (0, 0, 0.3826834, 0.9238795), (0, 0, 0, 1)])
lift = b.accessor("3f", FLOAT, "VEC3", [(0, 0, 0), (0, 0.1, 0), (0, 0, 0)])
picture = png(2, 2, [[200, 60, 60, 255, 60, 200, 60, 255], [60, 60, 200, 255, 230, 230, 230, 255]])
image_view = b.view(picture)

doc = {
    "asset": {"version": "2.0", "generator": "fuzz/corpus/model/make_seeds.py"},
    "scene": 0,
    "scenes": [{"nodes": [0, 1]}],
    "nodes": [
        {"name": "Body", "mesh": 0, "skin": 0},
        {"name": "Root", "children": [2]},
        {"name": "Bend", "translation": [0, 1, 0]},
    ],
    "skins": [{"joints": [1, 2], "inverseBindMatrices": ibm}],
    "meshes": [
        {
            "name": "Strip",
            "primitives": [
                {
                    "attributes": {"POSITION": pos, "NORMAL": nor, "TEXCOORD_0": uv, "JOINTS_0": joints, "WEIGHTS_0": weights},
                    "indices": indices,
                    "material": 0,
                }
            ],
        }
    ],
    "materials": [
        {
            "name": "Skin",
            "pbrMetallicRoughness": {"baseColorFactor": [1, 0.9, 0.8, 1], "baseColorTexture": {"index": 0}},
        }
    ],
    "textures": [{"source": 0, "sampler": 0}],
    "samplers": [{"magFilter": 9729, "minFilter": 9987, "wrapS": 10497, "wrapT": 10497}],
    "images": [{"bufferView": image_view, "mimeType": "image/png"}],
    "animations": [
        {
            "name": "Wave",
            "samplers": [
                {"input": times, "output": bend, "interpolation": "LINEAR"},
                {"input": times, "output": lift, "interpolation": "STEP"},
            ],
            "channels": [
                {"sampler": 0, "target": {"node": 2, "path": "rotation"}},
                {"sampler": 1, "target": {"node": 1, "path": "translation"}},
            ],
        }
    ],
    "bufferViews": b.views,
    "accessors": b.accessors,
    "buffers": [{"byteLength": len(b.data)}],
}

text = json.dumps(doc, separators=(",", ":")).encode()
text += b" " * (-len(text) % 4)
binary = bytes(b.data) + b"\x00" * (-len(b.data) % 4)
body = struct.pack("<I4s", len(text), b"JSON") + text + struct.pack("<I4s", len(binary), b"BIN\x00") + binary
glb = struct.pack("<4sII", b"glTF", 2, 12 + len(body)) + body
out = pathlib.Path(__file__).with_name("skinned.glb")
out.write_bytes(glb)
print(f"{out}: {len(glb)} bytes")
