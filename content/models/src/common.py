"""Helpers the Blender model scripts share: a clean scene, meshes from rings and skin graphs,
vertex colours, skin weights from limb segments, materials and the glTF export.

Coordinates: functions named *_e take the engine's frame (+x right, +y up, +z forward, the
character facing +z); `b()` turns such a point into Blender's frame (Z up, the model facing -Y),
which the glTF exporter turns into glTF's (+Y up, facing +Z, the model's left on +X).
"""
import math
import os
import random

import bmesh
import bpy
from mathutils import Matrix, Quaternion, Vector

HERE = os.path.dirname(os.path.abspath(__file__))
MODELS = os.path.dirname(HERE)


def b(p):
    """Engine point (x right, y up, z forward) -> Blender point."""
    return Vector((-p[0], -p[2], p[1]))


def reset():
    bpy.ops.wm.read_factory_settings(use_empty=True)
    scene = bpy.context.scene
    scene.render.fps = 30
    scene.frame_start = 0
    scene.frame_end = 0
    return scene


def link(obj):
    bpy.context.scene.collection.objects.link(obj)
    return obj


# --- materials

def material(name, color=(1, 1, 1, 1), roughness=0.8, metallic=0.0, emissive=None, strength=1.0,
             vertex_colors=True, double_sided=False):
    mat = bpy.data.materials.get(name)
    if mat:
        return mat
    mat = bpy.data.materials.new(name)
    mat.use_nodes = True
    mat.use_backface_culling = not double_sided
    nodes = mat.node_tree.nodes
    bsdf = nodes["Principled BSDF"]
    bsdf.inputs["Base Color"].default_value = color
    bsdf.inputs["Roughness"].default_value = roughness
    bsdf.inputs["Metallic"].default_value = metallic
    if emissive:
        bsdf.inputs["Emission"].default_value = (*emissive[:3], 1)
        bsdf.inputs["Emission Strength"].default_value = strength
    if vertex_colors:
        attr = nodes.new("ShaderNodeVertexColor")
        attr.layer_name = "Col"
        mix = nodes.new("ShaderNodeMixRGB")
        mix.blend_type = "MULTIPLY"
        mix.inputs["Fac"].default_value = 1.0
        mix.inputs["Color1"].default_value = color
        mat.node_tree.links.new(attr.outputs["Color"], mix.inputs["Color2"])
        mat.node_tree.links.new(mix.outputs["Color"], bsdf.inputs["Base Color"])
    mat.diffuse_color = color
    return mat


# --- meshes

def mesh_object(name, bm, mat=None):
    me = bpy.data.meshes.new(name)
    bm.to_mesh(me)
    bm.free()
    obj = link(bpy.data.objects.new(name, me))
    if mat:
        me.materials.append(mat)
    return obj


def skin_island(name, points, edges, radii, root=0, subdiv=1):
    """A closed tube body around a graph (Blender points), radius per point (rx, ry)."""
    me = bpy.data.meshes.new(name)
    me.from_pydata([tuple(p) for p in points], edges, [])
    obj = link(bpy.data.objects.new(name, me))
    skin = obj.modifiers.new("Skin", "SKIN")
    skin.use_smooth_shade = True
    for i, r in enumerate(radii):
        sv = me.skin_vertices[0].data[i]
        sv.radius = r if isinstance(r, (tuple, list)) else (r, r)
        sv.use_root = i == root
    if subdiv:
        sub = obj.modifiers.new("Sub", "SUBSURF")
        sub.levels = subdiv
        sub.render_levels = subdiv
    apply_modifiers(obj)
    return obj


def apply_modifiers(obj):
    bpy.context.view_layer.objects.active = obj
    for o in bpy.context.scene.objects:
        o.select_set(o == obj)
    for m in list(obj.modifiers):
        bpy.ops.object.modifier_apply(modifier=m.name)


def loft(name, rings, closed_bottom=True, closed_top=True, mat=None):
    """A tube through rings: each ring a list of Blender points with the same count."""
    bm = bmesh.new()
    vrings = [[bm.verts.new(p) for p in ring] for ring in rings]
    n = len(rings[0])
    for a, c in zip(vrings, vrings[1:]):
        for i in range(n):
            bm.faces.new((a[i], a[(i + 1) % n], c[(i + 1) % n], c[i]))
    if closed_bottom:
        bm.faces.new(list(reversed(vrings[0])))
    if closed_top:
        bm.faces.new(vrings[-1])
    bmesh.ops.recalc_face_normals(bm, faces=bm.faces)
    return mesh_object(name, bm, mat)


def ellipse_ring(centre, rx, rz, n, jitter=0.0, rng=None, up_jitter=0.0):
    """A horizontal ring (Blender XY plane) around a Blender centre."""
    out = []
    for i in range(n):
        a = 2 * math.pi * i / n
        j = 1 + (rng.uniform(-jitter, jitter) if rng else 0)
        dz = rng.uniform(-up_jitter, up_jitter) if rng and up_jitter else 0
        out.append(Vector((centre[0] + rx * j * math.cos(a), centre[1] + rz * j * math.sin(a), centre[2] + dz)))
    return out


def join(objs, name):
    for o in bpy.context.scene.objects:
        o.select_set(False)
    for o in objs:
        o.select_set(True)
    bpy.context.view_layer.objects.active = objs[0]
    bpy.ops.object.join()
    objs[0].name = name
    objs[0].data.name = name
    return objs[0]


def box(name, size, centre=(0, 0, 0), mat=None, bevel=0.0):
    bm = bmesh.new()
    bmesh.ops.create_cube(bm, size=1.0)
    for v in bm.verts:
        v.co = Vector((v.co.x * size[0], v.co.y * size[1], v.co.z * size[2])) + Vector(centre)
    if bevel:
        bmesh.ops.bevel(bm, geom=bm.edges[:], offset=bevel, segments=1, affect="EDGES")
    return mesh_object(name, bm, mat)


def cylinder(name, radius, depth, centre=(0, 0, 0), axis="Z", segments=12, mat=None, radius2=None):
    bm = bmesh.new()
    bmesh.ops.create_cone(bm, cap_ends=True, cap_tris=False, segments=segments, radius1=radius,
                          radius2=radius if radius2 is None else radius2, depth=depth)
    rot = {"Z": Matrix.Identity(3), "X": Matrix.Rotation(math.pi / 2, 3, "Y"),
           "Y": Matrix.Rotation(math.pi / 2, 3, "X")}[axis]
    for v in bm.verts:
        v.co = rot @ v.co + Vector(centre)
    return mesh_object(name, bm, mat)


def sphere(name, radius, centre=(0, 0, 0), scale=(1, 1, 1), segments=12, rings=8, mat=None):
    bm = bmesh.new()
    bmesh.ops.create_uvsphere(bm, u_segments=segments, v_segments=rings, radius=radius)
    for v in bm.verts:
        v.co = Vector((v.co.x * scale[0], v.co.y * scale[1], v.co.z * scale[2])) + Vector(centre)
    return mesh_object(name, bm, mat)


def shade_flat(obj):
    for p in obj.data.polygons:
        p.use_smooth = False


def shade_smooth(obj):
    for p in obj.data.polygons:
        p.use_smooth = True


# --- vertex colours

def paint(obj, fn):
    """fn(position, normal) -> (r, g, b) per vertex, written to the per-vertex colour "Col".
    (Per vertex, not per face corner: Blender 3.4's exporter mixes up corner colours.)"""
    me = obj.data
    layer = me.color_attributes.get("Col") or me.color_attributes.new("Col", "FLOAT_COLOR", "POINT")
    me.color_attributes.active_color = layer
    for v in me.vertices:
        c = fn(obj.matrix_world @ v.co, v.normal)
        layer.data[v.index].color = tuple(linear(c[i]) for i in range(3)) + (1.0,)


def linear(s):
    """Colours are picked as they look on screen (sRGB); glTF keeps vertex colours linear."""
    s = min(1.0, max(0.0, s))
    return s / 12.92 if s <= 0.04045 else ((s + 0.055) / 1.055) ** 2.4


def solid(obj, color):
    paint(obj, lambda p, n: color)


def noise3(p, scale=1.0, seed=0):
    """A cheap smooth value noise in [-1, 1]."""
    x, y, z = p[0] * scale + seed * 17.1, p[1] * scale + seed * 5.3, p[2] * scale + seed * 2.9
    return (math.sin(x * 1.7 + math.sin(y * 2.3)) * math.sin(y * 1.9 + math.sin(z * 1.3))
            * math.sin(z * 2.1 + math.sin(x * 1.1)))


def mix(a, c, t):
    t = min(1.0, max(0.0, t))
    return tuple(a[i] + (c[i] - a[i]) * t for i in range(3))


# --- rigs

def armature(name, joints, parents, length=0.08):
    """joints: name -> Blender head position; every bone points straight up (+Z), roll 0, so the
    exported joint has identity rest rotation."""
    arm = bpy.data.armatures.new(name)
    obj = link(bpy.data.objects.new(name, arm))
    bpy.context.view_layer.objects.active = obj
    for o in bpy.context.scene.objects:
        o.select_set(o == obj)
    bpy.ops.object.mode_set(mode="EDIT")
    for j, head in joints.items():
        eb = arm.edit_bones.new(j)
        eb.head = head
        eb.tail = Vector(head) + Vector((0, 0, length))
        eb.roll = 0.0
        eb.use_deform = True
    for j, p in parents.items():
        if p:
            arm.edit_bones[j].parent = arm.edit_bones[p]
            arm.edit_bones[j].use_connect = False
    bpy.ops.object.mode_set(mode="OBJECT")
    for pb in obj.pose.bones:
        pb.rotation_mode = "QUATERNION"
    return obj


def seg_dist(p, a, c):
    ab = c - a
    L = ab.length_squared
    t = 0.0 if L == 0 else max(0.0, min(1.0, (p - a).dot(ab) / L))
    return (p - (a + ab * t)).length


def weight_by_segments(obj, rig, segments, falloff=0.025, keep=3, groups_of=None):
    """Skin weights from the real limb segments: segments is a list of (bone, a, c) in Blender
    space; groups_of(vertex position) may narrow the segments a vertex can follow (by island)."""
    me = obj.data
    for name in {s[0] for s in segments}:
        if name not in obj.vertex_groups:
            obj.vertex_groups.new(name=name)
    for v in me.vertices:
        p = obj.matrix_world @ v.co
        segs = groups_of(v.index, p) if groups_of else segments
        ds = sorted(((seg_dist(p, a, c), bone) for bone, a, c in segs), key=lambda x: x[0])
        d0 = ds[0][0]
        acc = {}
        for d, bone in ds:
            w = math.exp(-(d - d0) / falloff)
            if w < 0.02:
                continue
            acc[bone] = acc.get(bone, 0.0) + w
        best = sorted(acc.items(), key=lambda kv: -kv[1])[:keep]
        total = sum(w for _, w in best)
        for bone, w in best:
            obj.vertex_groups[bone].add([v.index], w / total, "REPLACE")
    mod = obj.modifiers.new("Armature", "ARMATURE")
    mod.object = rig
    obj.parent = rig


def bind_rigid(obj, rig, bone):
    """A mesh that moves with one joint only."""
    vg = obj.vertex_groups.new(name=bone)
    vg.add([v.index for v in obj.data.vertices], 1.0, "REPLACE")
    mod = obj.modifiers.new("Armature", "ARMATURE")
    mod.object = rig
    obj.parent = rig


# Engine-frame rotations to Blender pose-bone rotations. The engine frame maps to Blender's by
# v_b = M v_e, M = [[-1,0,0],[0,0,-1],[0,1,0]] (a mirror): a rotation R_e there is M R_e M^T here.
M_EB = Matrix(((-1, 0, 0), (0, 0, -1), (0, 1, 0)))


def engine_rot_to_blender(q):
    R = Quaternion(q).to_matrix()
    return (M_EB @ R @ M_EB.transposed()).to_quaternion()


def engine_vec_to_blender(v):
    return M_EB @ Vector(v)


def bake_action(rig, name, frames, pose_fn, rest_local):
    """One action keyed on every joint at every frame. pose_fn(frame) -> joint -> (local
    translation (engine), rotation quaternion (w,x,y,z) (engine)); rest_local: joint -> rest local
    translation (engine)."""
    action = bpy.data.actions.new(name)
    action.use_fake_user = True
    action.id_root = "OBJECT"
    bone_rest = {pb.name: pb.bone.matrix_local.to_3x3() for pb in rig.pose.bones}
    data = {}
    for f in frames:
        pose = pose_fn(f)
        for j, (t, q) in pose.items():
            B = bone_rest[j]
            Binv = B.inverted()
            d = [t[i] - rest_local[j][i] for i in range(3)]
            loc = Binv @ engine_vec_to_blender(d)
            rq = (Binv @ engine_rot_to_blender(q).to_matrix() @ B).to_quaternion()
            data.setdefault(j, []).append((f, loc, rq))
    for j, keys in data.items():
        # Keep successive quaternions on one hemisphere so the curves interpolate the short way.
        prev = None
        fixed = []
        for f, loc, rq in keys:
            if prev is not None and prev.dot(rq) < 0:
                rq = -rq
            prev = rq
            fixed.append((f, loc, rq))
        for kind, size in (("location", 3), ("rotation_quaternion", 4)):
            path = 'pose.bones["%s"].%s' % (j, kind)
            for i in range(size):
                fc = action.fcurves.new(path, index=i, action_group=j)
                fc.keyframe_points.add(len(fixed))
                co = []
                for f, loc, rq in fixed:
                    co += [f, (loc if kind == "location" else rq)[i]]
                fc.keyframe_points.foreach_set("co", co)
                for kp in fc.keyframe_points:
                    kp.interpolation = "LINEAR"
                fc.update()
    return action


def push_nla(obj, actions):
    ad = obj.animation_data or obj.animation_data_create()
    for action in actions:
        track = ad.nla_tracks.new()
        track.name = action.name
        strip = track.strips.new(action.name, int(action.frame_range[0]), action)
        strip.name = action.name
        track.mute = False
    ad.action = None


def triangulate_all():
    """Fixed triangles before export: Blender's own split of bent quads is not repeatable."""
    for obj in bpy.context.scene.objects:
        if obj.type != "MESH":
            continue
        bm = bmesh.new()
        bm.from_mesh(obj.data)
        bmesh.ops.triangulate(bm, faces=bm.faces[:], quad_method="FIXED", ngon_method="EAR_CLIP")
        bm.to_mesh(obj.data)
        bm.free()
        obj.data.update()


def export_glb(path, animations=False):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    triangulate_all()
    kwargs = dict(filepath=path, export_format="GLB", export_yup=True, export_apply=False,
                  export_colors=True, export_normals=True, export_texcoords=True,
                  export_materials="EXPORT", export_cameras=False, export_lights=False,
                  export_extras=False, export_animations=animations)
    if animations:
        kwargs.update(export_nla_strips=True, export_force_sampling=True, export_def_bones=False,
                      export_skins=True, export_all_influences=False, export_frame_range=False,
                      export_optimize_animation_size=False)
    bpy.ops.export_scene.gltf(**kwargs)
    import canonical
    canonical.canonicalize(path)
    print("wrote", path, os.path.getsize(path), "bytes")


def rng(seed):
    return random.Random(seed)
