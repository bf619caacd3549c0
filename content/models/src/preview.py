"""Renders preview sheets of exported models: imports a .glb, poses it at clip times and renders
each view with the Workbench engine, then lays the views out in one PNG.

blender -b --factory-startup -P content/models/src/preview.py -- OUT.png MODEL.glb "clip:time:view" ...
view: front, side, back, three (three-quarter), top, fp (the first-person camera at the origin).
A model may be joined by others with MODEL.glb+OTHER.glb@BONE (attached to the bone).
"""
import math
import os
import sys

import bpy
import numpy as np

# Blender 3.4's glTF importer still uses numpy's old alias, removed in numpy 1.24.
if not hasattr(np, "bool") or "bool" not in np.__dict__:
    np.bool = bool
from mathutils import Euler, Vector

argv = sys.argv[sys.argv.index("--") + 1:]
out, model, specs = argv[0], argv[1], argv[2:]


def setup():
    bpy.ops.wm.read_factory_settings(use_empty=True)
    scene = bpy.context.scene
    scene.render.engine = os.environ.get("PREVIEW_ENGINE", "CYCLES")
    scene.cycles.samples = 12
    scene.cycles.use_denoising = False
    scene.cycles.device = "CPU"
    scene.render.threads_mode = "FIXED"
    scene.render.threads = 4
    scene.display.shading.light = os.environ.get("PREVIEW_LIGHT", "STUDIO")
    scene.view_settings.view_transform = "Standard"
    scene.display.shading.color_type = "VERTEX"
    scene.display.shading.show_cavity = True
    scene.display.shading.show_object_outline = False
    scene.render.resolution_x = 320
    scene.render.resolution_y = 400
    scene.render.film_transparent = False
    scene.world = bpy.data.worlds.new("w")
    scene.world.use_nodes = True
    scene.world.node_tree.nodes["Background"].inputs["Color"].default_value = (0.05, 0.055, 0.06, 1)
    scene.world.node_tree.nodes["Background"].inputs["Strength"].default_value = 1.0
    for name, rot, energy in (("key", (50, 0, -40), 3.0), ("fill", (70, 0, 140), 1.2), ("rim", (60, 0, 200), 1.5)):
        sun = bpy.data.objects.new(name, bpy.data.lights.new(name, "SUN"))
        sun.data.energy = energy
        sun.rotation_euler = [math.radians(a) for a in rot]
        scene.collection.objects.link(sun)
    scene.display.shading.background_type = "VIEWPORT"
    scene.display.shading.background_color = (0.18, 0.19, 0.2)
    scene.render.fps = 30
    return scene


def load(path):
    before = set(bpy.data.objects)
    bpy.ops.import_scene.gltf(filepath=path)
    return [o for o in bpy.data.objects if o not in before]


def vertex_colour_or_material(objs):
    for o in objs:
        if o.type == "MESH" and not o.data.color_attributes:
            col = o.data.color_attributes.new("Col", "BYTE_COLOR", "CORNER")
            for poly in o.data.polygons:
                m = o.material_slots[poly.material_index].material if o.material_slots else None
                c = (0.6, 0.6, 0.6, 1)
                if m and m.use_nodes and "Principled BSDF" in m.node_tree.nodes:
                    bc = m.node_tree.nodes["Principled BSDF"].inputs["Base Color"].default_value
                    em = m.node_tree.nodes["Principled BSDF"].inputs["Emission"].default_value
                    c = tuple(max(bc[i], em[i]) for i in range(3)) + (1,)
                for li in poly.loop_indices:
                    col.data[li].color = c


def main():
    scene = setup()
    parts = model.split("+")
    objs = load(parts[0])
    rig = next((o for o in objs if o.type == "ARMATURE"), None)
    for extra in parts[1:]:
        path, _, bone = extra.partition("@")
        more = load(path)
        tops = [o for o in more if o.parent is None]
        for o in tops:
            if rig and bone:
                o.parent = rig
                o.parent_type = "BONE"
                o.parent_bone = bone
                # Bone parenting hangs the child at the bone's tail; put it back on the joint.
                o.matrix_parent_inverse.identity()
                o.location = (0, -rig.data.bones[bone].length, 0)
                o.rotation_mode = "XYZ"
                o.rotation_euler = (-math.pi / 2, 0, 0)
        objs += more
    vertex_colour_or_material(objs)
    cam = bpy.data.objects.new("cam", bpy.data.cameras.new("cam"))
    scene.collection.objects.link(cam)
    scene.camera = cam
    images = []
    for i, spec in enumerate(specs):
        clip, t, view = spec.split(":")
        if rig:
            ad = rig.animation_data or rig.animation_data_create()
            for track in list(ad.nla_tracks):
                ad.nla_tracks.remove(track)
            act = next((a for a in bpy.data.actions if a.name == clip or a.name.startswith(clip + "_")), None)
            if clip != "rest" and act is None:
                raise SystemExit("no clip " + clip)
            ad.action = act if clip != "rest" else None
            if clip == "rest":
                for pb in rig.pose.bones:
                    pb.matrix_basis.identity()
        scene.frame_set(int(round(float(t) * 30)))
        place_camera(cam, view, objs)
        path = "/tmp/_preview_%d.png" % i
        scene.render.filepath = path
        bpy.ops.render.render(write_still=True)
        images.append(path)
    stitch(images, out)


def bounds(objs):
    lo = Vector((1e9, 1e9, 1e9))
    hi = -lo
    dg = bpy.context.evaluated_depsgraph_get()
    for o in objs:
        if o.type != "MESH":
            continue
        ev = o.evaluated_get(dg)
        me = ev.to_mesh()
        for v in me.vertices:
            p = ev.matrix_world @ v.co
            lo = Vector(map(min, lo, p))
            hi = Vector(map(max, hi, p))
        ev.to_mesh_clear()
    return lo, hi


def place_camera(cam, view, objs):
    cam.data.type = "ORTHO"
    if view == "fp":
        cam.data.type = "PERSP"
        cam.data.lens_unit = "FOV"
        cam.data.angle = math.radians(65)
        cam.location = (0, 0, 0)
        cam.rotation_euler = Euler((math.radians(90), 0, 0))  # looking along Blender -Y (glTF +Z)
        cam.data.clip_start = 0.01
        return
    lo, hi = bounds(objs)
    c = (lo + hi) / 2
    size = max(hi.x - lo.x, hi.y - lo.y, hi.z - lo.z)
    cam.data.ortho_scale = size * 1.15
    cam.data.clip_end = 100
    d = 10
    dirs = {"front": (0, -1, 0), "side": (-1, 0, 0), "back": (0, 1, 0), "three": (-0.7, -0.7, 0.25),
            "top": (0, -0.2, 1), "right": (1, 0, 0)}
    v = Vector(dirs[view]).normalized()
    cam.location = c + v * d
    cam.rotation_euler = (-v).to_track_quat("-Z", "Y").to_euler()


def stitch(paths, out):
    imgs = []
    for p in paths:
        im = bpy.data.images.load(p)
        w, h = im.size
        a = np.array(im.pixels[:], dtype=np.float32).reshape(h, w, 4)
        imgs.append(a)
        bpy.data.images.remove(im)
        os.remove(p)
    cols = min(len(imgs), 4)
    rows = (len(imgs) + cols - 1) // cols
    h, w = imgs[0].shape[:2]
    sheet = np.zeros((rows * h, cols * w, 4), dtype=np.float32)
    sheet[..., 3] = 1
    for i, a in enumerate(imgs):
        r, c = divmod(i, cols)
        sheet[(rows - 1 - r) * h:(rows - r) * h, c * w:(c + 1) * w] = a
    im = bpy.data.images.new("sheet", cols * w, rows * h)
    im.pixels = sheet.ravel()
    im.filepath_raw = out
    im.file_format = "PNG"
    im.save()
    print("preview", out)


main()
