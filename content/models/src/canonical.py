"""Makes an exported .glb repeatable. Blender adds up smooth vertex normals on several threads,
so their last bits vary from run to run, and the exporter's vertex sorting then varies the order
of the triangles. After export we recompute each primitive's normals from its triangles in a fixed
order (area-weighted) and list its triangles in a canonical order; the geometry is unchanged."""
import json
import struct

import numpy as np

COMPONENT = {5121: np.uint8, 5123: np.uint16, 5125: np.uint32, 5126: np.float32}
COUNT = {"SCALAR": 1, "VEC3": 3}


def _view(doc, binary, index):
    acc = doc["accessors"][index]
    view = doc["bufferViews"][acc["bufferView"]]
    dtype = np.dtype(COMPONENT[acc["componentType"]])
    comps = COUNT[acc["type"]]
    if view.get("byteStride", dtype.itemsize * comps) != dtype.itemsize * comps:
        raise ValueError("interleaved buffer views are not expected from the exporter")
    start = view.get("byteOffset", 0) + acc.get("byteOffset", 0)
    n = acc["count"] * comps
    return start, np.frombuffer(binary, dtype=dtype, count=n, offset=start).reshape(acc["count"], comps).copy()


def canonicalize(path):
    data = bytearray(open(path, "rb").read())
    jlen = struct.unpack_from("<I", data, 12)[0]
    doc = json.loads(data[20:20 + jlen].decode("utf-8"))
    bin_start = 20 + jlen + 8
    binary = bytes(data[bin_start:])
    done = set()
    for mesh in doc.get("meshes", []):
        for prim in mesh["primitives"]:
            if "indices" not in prim or prim.get("mode", 4) != 4:
                continue
            key = (prim["indices"], prim["attributes"].get("NORMAL"))
            if key in done:
                continue
            done.add(key)
            _, pos = _view(doc, binary, prim["attributes"]["POSITION"])
            istart, idx = _view(doc, binary, prim["indices"])
            tris = idx.reshape(-1, 3).astype(np.int64)
            # Each triangle starts at its smallest index (winding kept), then all are sorted.
            k = np.argmin(tris, axis=1)
            rolled = np.stack([tris[np.arange(len(tris)), (k + j) % 3] for j in range(3)], axis=1)
            order = np.lexsort((rolled[:, 2], rolled[:, 1], rolled[:, 0]))
            rolled = rolled[order]
            new_idx = rolled.reshape(-1).astype(idx.dtype)
            data[bin_start + istart:bin_start + istart + new_idx.nbytes] = new_idx.tobytes()
            if "NORMAL" in prim["attributes"]:
                nstart, old = _view(doc, binary, prim["attributes"]["NORMAL"])
                p = pos.astype(np.float64)
                fn = np.cross(p[rolled[:, 1]] - p[rolled[:, 0]], p[rolled[:, 2]] - p[rolled[:, 0]])
                acc = np.zeros_like(p)
                for j in range(3):  # np.add.at sums in index order: the same every run
                    np.add.at(acc, rolled[:, j], fn)
                length = np.linalg.norm(acc, axis=1)
                ok = length > 1e-20
                n = old.astype(np.float64)
                n[ok] = acc[ok] / length[ok, None]
                n = np.round(n, 6).astype(np.float32)
                data[bin_start + nstart:bin_start + nstart + n.nbytes] = n.tobytes()
    open(path, "wb").write(bytes(data))
