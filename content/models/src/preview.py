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
from mathutils import Euler, Matrix, Vector

ATTACHED = []
COLS = 4

argv = sys.argv[sys.argv.index("--") + 1:]
out, model, specs = argv[0], argv[1], argv[2:]
SIZE = [int(v) for v in os.environ.get("PREVIEW_SIZE", "320x400").split("x")]


def setup():
    bpy.ops.wm.read_factory_settings(use_empty=True)
    scene = bpy.context.scene
    scene.render.engine = os.environ.get("PREVIEW_ENGINE", "CYCLES")
    scene.cycles.samples = int(os.environ.get("PREVIEW_SAMPLES", "32"))
    scene.cycles.use_denoising = False  # Debian's Blender has no denoiser
    scene.cycles.device = "CPU"
    scene.render.threads_mode = "FIXED"
    scene.render.threads = 4
    scene.display.shading.light = os.environ.get("PREVIEW_LIGHT", "STUDIO")
    scene.view_settings.view_transform = "Standard"
    scene.display.shading.color_type = "VERTEX"
    scene.display.shading.show_cavity = True
    scene.display.shading.show_object_outline = False
    scene.render.resolution_x, scene.render.resolution_y = SIZE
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
        if rig and bone:
            ATTACHED.extend((o, bone) for o in tops)
        objs += more
    vertex_colour_or_material(objs)
    if os.environ.get("PREVIEW_FLOOR", "0") == "1" and rig is not None and rig.name != "Arms":
        me = bpy.data.meshes.new("floor")
        me.from_pydata([(-3, -3, 0), (3, -3, 0), (3, 3, 0), (-3, 3, 0)], [], [(0, 1, 2, 3)])
        floor = bpy.data.objects.new("floor", me)
        scene.collection.objects.link(floor)
        fm = bpy.data.materials.new("floor")
        fm.diffuse_color = (0.25, 0.25, 0.27, 1)
        fm.use_nodes = True
        fm.node_tree.nodes["Principled BSDF"].inputs["Base Color"].default_value = (0.02, 0.02, 0.022, 1)
        floor.data.materials.append(fm)
    if all(sp.endswith(":fp") for sp in specs):
        scene.render.resolution_x, scene.render.resolution_y = SIZE if "PREVIEW_SIZE" in os.environ else (560, 315)
        global COLS
        COLS = 2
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
        for o, bone in ATTACHED:
            # The joint's frame: the pose relative to the bone's rest, applied at its rest place.
            pb = rig.pose.bones[bone]
            R = pb.bone.matrix_local
            o.matrix_world = rig.matrix_world @ pb.matrix @ R.inverted() @ Matrix.Translation(R.translation)
        bpy.context.view_layer.update()
        place_camera(cam, view, objs)
        path = "/tmp/_preview_%d_%d.png" % (os.getpid(), i)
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
        cam.data.sensor_fit = "VERTICAL"
        cam.data.angle = math.radians(float(os.environ.get("PREVIEW_FOV", "32")))
        cam.location = (0, 0, 0)
        cam.rotation_euler = Euler((math.radians(90), 0, math.pi))  # looking along Blender -Y (glTF +Z)
        cam.data.clip_start = 0.01
        return
    if view == "night":
        # Seen by the player's flashlight in a dark corridor: 4 m ahead, from eye height.
        cam.data.type = "PERSP"
        cam.data.sensor_fit = "VERTICAL"
        cam.data.angle = math.radians(60)
        cam.location = (0.3, -4.0, 1.6)
        target = Vector((0, 0, 1.0))
        cam.rotation_euler = (target - cam.location).to_track_quat("-Z", "Y").to_euler()
        scene = bpy.context.scene
        for o in scene.objects:
            if o.type == "LIGHT" and o.data.type == "SUN":
                o.data.energy = 0.0
        scene.world.node_tree.nodes["Background"].inputs["Color"].default_value = (0.004, 0.004, 0.006, 1)
        if "flashlight" not in bpy.data.objects:
            spot = bpy.data.objects.new("flashlight", bpy.data.lights.new("flashlight", "SPOT"))
            spot.data.energy = 120
            spot.data.spot_size = math.radians(38)
            spot.data.spot_blend = 0.5
            spot.data.color = (1.0, 0.93, 0.8)
            scene.collection.objects.link(spot)
            me = bpy.data.meshes.new("floor")
            me.from_pydata([(-6, -6, 0), (6, -6, 0), (6, 6, 0), (-6, 6, 0)], [], [(0, 1, 2, 3)])
            floor = bpy.data.objects.new("floor", me)
            fm = bpy.data.materials.new("floor")
            fm.use_nodes = True
            fm.node_tree.nodes["Principled BSDF"].inputs["Base Color"].default_value = (0.2, 0.2, 0.19, 1)
            me.materials.append(fm)
            scene.collection.objects.link(floor)
        spot = bpy.data.objects["flashlight"]
        spot.location = cam.location + Vector((0.25, 0, -0.3))
        spot.rotation_euler = (target - spot.location).to_track_quat("-Z", "Y").to_euler()
        return
    lo, hi = bounds(objs)
    c = (lo + hi) / 2
    size = max(hi.x - lo.x, hi.y - lo.y, hi.z - lo.z)
    if view.startswith("focus"):  # focus<Bone>-<view>: a close look at one joint
        bone, _, view = view[5:].partition("-")
        rig = next(o for o in objs if o.type == "ARMATURE")
        c = rig.matrix_world @ rig.pose.bones[bone].head
        size = float(os.environ.get("PREVIEW_FOCUS", "0.3"))
        view = view or "three"
    elif view.startswith("face"):
        rig = next(o for o in objs if o.type == "ARMATURE")
        c = rig.matrix_world @ rig.pose.bones["Head"].head + Vector((0, 0, 0.1))
        size = 0.3
        view = view[4:] or "front"
    cam.data.ortho_scale = size * 1.15
    cam.data.clip_end = 100
    d = 10
    dirs = {"front": (0, -1, 0), "side": (-1, 0, 0), "back": (0, 1, 0), "three": (-0.7, -0.7, 0.25),
            "top": (0, -0.2, 1), "right": (1, 0, 0)}
    v = Vector(dirs[view]).normalized()
    cam.location = c + v * d
    cam.rotation_euler = (-v).to_track_quat("-Z", "Y").to_euler()


def stitch(paths, out, keep=False):
    imgs = []
    for p in paths:
        im = bpy.data.images.load(p)
        w, h = im.size
        a = np.array(im.pixels[:], dtype=np.float32).reshape(h, w, 4)
        imgs.append(a)
        bpy.data.images.remove(im)
        if not keep:
            os.remove(p)
    cols = min(len(imgs), COLS)
    rows = (len(imgs) + cols - 1) // cols
    h = max(a.shape[0] for a in imgs)
    w = max(a.shape[1] for a in imgs)
    sheet = np.zeros((rows * h, cols * w, 4), dtype=np.float32)
    sheet[..., 3] = 1
    for i, a in enumerate(imgs):
        r, c = divmod(i, cols)
        ah, aw = a.shape[:2]
        sheet[(rows - 1 - r) * h:(rows - 1 - r) * h + ah, c * w:c * w + aw] = a
    im = bpy.data.images.new("sheet", cols * w, rows * h)
    im.pixels = sheet.ravel()
    im.filepath_raw = out
    im.file_format = "PNG"
    im.save()
    print("preview", out)


def join(out, paths, cols):
    """Lays finished sheets side by side: preview.py -- OUT.png --join COLS A.png B.png ..."""
    global COLS
    COLS = cols
    stitch(paths, out, keep=True)


if model == "--join":
    join(out, specs[1:], int(specs[0]))
else:
    main()
