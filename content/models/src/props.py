"""Builds the pick-ups, the door, the elevator and the hospital props as static glTF files. Each
object stands on its origin (floor level, or its own centre for hand-held things), faces +z in
the engine's frame (+Z in glTF), in metres. Moving parts are separate nodes named for the game.

blender -b --factory-startup -P content/models/src/props.py
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bpy  # noqa: E402
from mathutils import Matrix, Vector  # noqa: E402

import common as C  # noqa: E402

M = {}


def reset():
    C.reset()
    M.clear()


def mat(name, color, rough=0.7, metal=0.0, emit=None, strength=1.0):
    if name not in M:
        M[name] = C.material(name, tuple(color) + (1,), roughness=rough, metallic=metal, emissive=emit,
                             strength=strength, vertex_colors=False)
    return M[name]


def std():
    return {
        "paint": mat("Paint", (0.72, 0.74, 0.7), 0.6),
        "steel": mat("Steel", (0.55, 0.56, 0.58), 0.35, 0.9),
        "dark": mat("DarkPlastic", (0.07, 0.07, 0.075), 0.6),
        "rubber": mat("Rubber", (0.03, 0.03, 0.03), 0.9),
        "wood": mat("DoorLaminate", (0.52, 0.4, 0.28), 0.55),
        "glass": mat("Glass", (0.25, 0.32, 0.35), 0.08, 0.0),
        "white": mat("White", (0.85, 0.86, 0.84), 0.5),
        "fabric": mat("Fabric", (0.55, 0.66, 0.7), 0.95),
        "mattress": mat("Mattress", (0.35, 0.45, 0.5), 0.8),
        "blood": mat("DriedBlood", (0.25, 0.03, 0.02), 0.6),
    }


def empty(name, pos=(0, 0, 0), parent=None):
    o = C.link(bpy.data.objects.new(name, None))
    o.empty_display_size = 0.05
    o.location = C.b(pos)
    return attach(o, parent)


def ebox(name, size, centre, m, parent=None, bevel=0.0, rot=None):
    """A box in engine axes: size (x, y, z), centre; rot: engine Euler degrees about its centre."""
    obj = C.box(name, (size[0], size[2], size[1]), (0, 0, 0), m, bevel=bevel)
    if rot:
        R = (C.M_EB @ euler_matrix(rot) @ C.M_EB.transposed())
        for v in obj.data.vertices:
            v.co = R @ v.co
    for v in obj.data.vertices:
        v.co += C.b(centre)
    C.shade_flat(obj)
    return attach(obj, parent)


def euler_matrix(rot):
    x, y, z = [math.radians(a) for a in rot]
    Rx = Matrix(((1, 0, 0), (0, math.cos(x), -math.sin(x)), (0, math.sin(x), math.cos(x))))
    Ry = Matrix(((math.cos(y), 0, math.sin(y)), (0, 1, 0), (-math.sin(y), 0, math.cos(y))))
    Rz = Matrix(((math.cos(z), -math.sin(z), 0), (math.sin(z), math.cos(z), 0), (0, 0, 1)))
    return Ry @ Rx @ Rz


def ecyl(name, r, length, centre, axis, m, parent=None, seg=16, r2=None):
    """A cylinder in engine axes along 'x', 'y' or 'z'."""
    blender_axis = {"x": "X", "y": "Z", "z": "Y"}[axis]
    obj = C.cylinder(name, r, length, (0, 0, 0), axis=blender_axis, segments=seg, mat=m, radius2=r2)
    for v in obj.data.vertices:
        v.co += C.b(centre)
    C.shade_smooth(obj)
    return attach(obj, parent)


def attach(obj, parent):
    if parent is not None:
        # Keep world placement: the mesh was built in world coordinates.
        bpy.context.view_layer.update()
        w = obj.matrix_world.copy()
        obj.parent = parent
        obj.matrix_parent_inverse = parent.matrix_world.inverted()
        obj.matrix_world = w
    return obj


def pivot(obj, pos):
    """Moves the object's origin to an engine-frame point without moving its mesh."""
    p = C.b(pos)
    for v in obj.data.vertices:
        v.co -= p
    obj.location = p
    return obj


def text(name, body, size, centre, m, parent=None, depth=0.004):
    """Block letters from Blender's built-in font, facing +z (engine), centred on `centre`."""
    cu = bpy.data.curves.new(name, "FONT")
    cu.body = body
    cu.size = size
    cu.extrude = depth / 2
    cu.align_x = "CENTER"
    cu.align_y = "CENTER"
    cu.resolution_u = 2
    ob = C.link(bpy.data.objects.new(name + "Curve", cu))
    dg = bpy.context.evaluated_depsgraph_get()
    me = bpy.data.meshes.new_from_object(ob.evaluated_get(dg))
    bpy.data.objects.remove(ob)
    obj = C.link(bpy.data.objects.new(name, me))
    # Text lies in Blender's XY plane reading along +X: stand it up facing -Y (engine +z), with
    # the reading direction to the viewer's right (engine -x... the viewer looks along -z).
    R = Matrix.Rotation(math.pi / 2, 3, "X")
    for v in me.vertices:
        v.co = R @ v.co
        v.co.x = v.co.x
        v.co += C.b(centre)
    me.materials.append(m)
    return attach(obj, parent)


def export(name):
    C.export_glb(os.path.join(C.MODELS, name + ".glb"))


# --- interaction props


def door():
    reset()
    s = std()
    frame = empty("Frame")
    for nm, size, c in (("JambLeft", (0.08, 2.18, 0.16), (-0.54, 1.09, 0)),
                        ("JambRight", (0.08, 2.18, 0.16), (0.54, 1.09, 0)),
                        ("Header", (1.16, 0.08, 0.16), (0, 2.14, 0))):
        ebox(nm, size, c, s["paint"], frame, bevel=0.005)
    # The leaf hangs on the left jamb (engine -x): its node sits on the hinge line, so turning
    # Leaf about y swings the door open; it is 0.98 x 2.08 in a 1.0 x 2.1 opening.
    leaf = ebox("Leaf", (0.98, 2.08, 0.045), (0.0, 1.045, 0), s["wood"], bevel=0.004)
    pivot(leaf, (-0.5, 0, 0))
    ebox("VisionPanel", (0.22, 0.5, 0.05), (0.22, 1.5, 0), s["glass"], leaf)
    ebox("KickPlate", (0.96, 0.25, 0.05), (0.0, 0.15, 0), s["steel"], leaf)
    for side in (1, -1):
        ebox("HandleRose" + ("Front" if side > 0 else "Back"), (0.05, 0.08, 0.012), (0.4, 1.0, side * 0.029),
             s["steel"], leaf)
        ebox("Handle" + ("Front" if side > 0 else "Back"), (0.14, 0.022, 0.022), (0.35, 1.0, side * 0.055),
             s["steel"], leaf)
    for y in (0.25, 1.0, 1.85):
        ecyl("Hinge", 0.008, 0.1, (-0.492, y, 0.0), "y", s["steel"], leaf, seg=8)
    empty("Handle", (0.35, 1.0, 0.055), leaf)
    export("door")


def elevator():
    reset()
    s = std()
    steel = mat("BrushedSteel", (0.6, 0.61, 0.62), 0.3, 1.0)
    lamp = mat("LampTube", (0.9, 0.95, 1.0), 0.3, emit=(0.9, 0.95, 1.0), strength=4.0)
    lit = mat("ButtonLight", (0.95, 0.7, 0.25), 0.3, emit=(1.0, 0.65, 0.2), strength=2.0)
    w, d, h = 1.6, 1.5, 2.3   # the cab inside; its front (door side) is at z = 0, inside is -z
    cab = empty("Cab")
    ebox("Floor", (w + 0.1, 0.06, d + 0.1), (0, -0.03, -d / 2), s["dark"], cab)
    ebox("Ceiling", (w + 0.1, 0.06, d + 0.1), (0, h + 0.03, -d / 2), steel, cab)
    ebox("Back", (w + 0.1, h, 0.05), (0, h / 2, -d - 0.025), steel, cab)
    ebox("SideLeft", (0.05, h, d), (-w / 2 - 0.025, h / 2, -d / 2), steel, cab)
    ebox("SideRight", (0.05, h, d), (w / 2 + 0.025, h / 2, -d / 2), steel, cab)
    ebox("FrontLeft", ((w - 1.0) / 2, h, 0.05), (-(w + 1.0) / 4, h / 2, 0.025), steel, cab)
    ebox("FrontRight", ((w - 1.0) / 2, h, 0.05), ((w + 1.0) / 4, h / 2, 0.025), steel, cab)
    ebox("FrontHeader", (1.0, h - 2.1, 0.05), (0, 2.1 + (h - 2.1) / 2, 0.025), steel, cab)
    ebox("Handrail", (0.04, 0.04, d - 0.3), (-w / 2 + 0.04, 0.95, -d / 2), s["steel"], cab)
    ebox("Handrail", (w - 0.3, 0.04, 0.04), (0, 0.95, -d + 0.04), s["steel"], cab)
    ebox("LampTube", (0.9, 0.03, 0.12), (0, h - 0.02, -d / 2), lamp, cab)
    # Two leaves closing the 1.0 m opening; the game slides them sideways along x.
    for nm, x in (("DoorLeft", -0.25), ("DoorRight", 0.25)):
        leaf = ebox(nm, (0.5, 2.1, 0.03), (x, 1.05, 0.07), steel, bevel=0.003)
        pivot(leaf, (x, 0, 0.07))
    panel = ebox("Panel", (0.22, 0.5, 0.02), (w / 2 - 0.01, 1.2, -0.2), s["dark"], rot=(0, -90, 0))
    pivot(panel, (w / 2 - 0.01, 1.2, -0.2))
    for i in range(4):
        ebox("Floor%dButton" % i, (0.035, 0.035, 0.012), (w / 2 - 0.022, 1.05 + 0.09 * i, -0.2), lit, panel,
             rot=(0, -90, 0))
    ebox("CardReader", (0.012, 0.09, 0.06), (w / 2 - 0.025, 1.38, -0.2), s["white"], panel)
    export("elevator")


def elevator_landing():
    """The shaft's doorway on a floor: a steel frame round a 1.0 x 2.1 m opening in the wall
    plane z = 0, two leaves `DoorLeft`/`DoorRight` that slide apart along x, the floor number
    light `Indicator` above."""
    reset()
    steel = mat("BrushedSteel", (0.6, 0.61, 0.62), 0.3, 1.0)
    lit = mat("IndicatorLight", (1.0, 0.45, 0.1), 0.3, emit=(1.0, 0.45, 0.1), strength=2.0)
    frame = empty("Frame")
    ebox("JambLeft", (0.1, 2.2, 0.08), (-0.55, 1.1, 0.0), steel, frame)
    ebox("JambRight", (0.1, 2.2, 0.08), (0.55, 1.1, 0.0), steel, frame)
    ebox("Header", (1.2, 0.1, 0.08), (0, 2.15, 0.0), steel, frame)
    ebox("Sill", (1.2, 0.01, 0.12), (0, 0.005, 0.0), steel, frame)
    ind = ebox("Indicator", (0.16, 0.05, 0.01), (0, 2.32, 0.01), lit)
    pivot(ind, (0, 2.32, 0.01))
    for nm, x in (("DoorLeft", -0.25), ("DoorRight", 0.25)):
        leaf = ebox(nm, (0.5, 2.1, 0.03), (x, 1.05, -0.05), steel, bevel=0.003)
        pivot(leaf, (x, 0, -0.05))
    export("elevator_landing")


def door_double():
    """A ward's double door: frame round a 1.6 x 2.1 m opening, leaves `LeafLeft` and
    `LeafRight` hinged at the outer jambs (turn them about y), round windows."""
    reset()
    s = std()
    frame = empty("Frame")
    for nm, size, c in (("JambLeft", (0.08, 2.18, 0.16), (-0.84, 1.09, 0)),
                        ("JambRight", (0.08, 2.18, 0.16), (0.84, 1.09, 0)),
                        ("Header", (1.76, 0.08, 0.16), (0, 2.14, 0))):
        ebox(nm, size, c, s["paint"], frame, bevel=0.005)
    for nm, side in (("LeafLeft", -1), ("LeafRight", 1)):
        leaf = ebox(nm, (0.79, 2.08, 0.045), (side * 0.4, 1.045, 0), s["wood"], bevel=0.004)
        pivot(leaf, (side * 0.8, 0, 0))
        ecyl("Window", 0.14, 0.05, (side * 0.4, 1.5, 0), "z", s["glass"], leaf, seg=16)
        ebox("PushPlate", (0.1, 0.3, 0.05), (side * 0.1, 1.1, 0), s["steel"], leaf)
        ebox("KickPlate", (0.77, 0.25, 0.05), (side * 0.4, 0.15, 0), s["steel"], leaf)
    export("door_double")


def call_button():
    reset()
    s = std()
    lit = mat("ButtonLight", (0.95, 0.7, 0.25), 0.3, emit=(1.0, 0.65, 0.2), strength=2.0)
    plate = ebox("Plate", (0.09, 0.16, 0.012), (0, 0, 0.006), mat("BrushedSteel", (0.6, 0.61, 0.62), 0.3, 1.0))
    button = ecyl("Button", 0.018, 0.01, (0, 0.025, 0.017), "z", lit, seg=16)
    pivot(button, (0, 0.025, 0.012))
    ecyl("ButtonDown", 0.018, 0.01, (0, -0.03, 0.017), "z", s["dark"], plate, seg=16)
    export("call_button")


# --- pick-ups (origin on the bottom centre unless held)


def ammo_box():
    reset()
    s = std()
    olive = mat("OliveMetal", (0.22, 0.26, 0.14), 0.55, 0.4)
    yellow = mat("StencilYellow", (0.85, 0.7, 0.1), 0.6)
    ebox("Box", (0.28, 0.17, 0.12), (0, 0.085, 0), olive, bevel=0.006)
    ebox("Lid", (0.29, 0.03, 0.13), (0, 0.185, 0), olive, bevel=0.005)
    ebox("Handle", (0.12, 0.015, 0.025), (0, 0.21, 0), s["dark"])
    ebox("Stripe", (0.2, 0.025, 0.122), (0, 0.11, 0), yellow)
    ebox("Latch", (0.03, 0.05, 0.135), (0.1, 0.16, 0), s["steel"])
    export("ammo_box")


def health_box():
    reset()
    red = mat("MedicalRed", (0.8, 0.06, 0.05), 0.5)
    white = mat("White", (0.9, 0.9, 0.88), 0.5)
    ebox("Box", (0.3, 0.2, 0.12), (0, 0.1, 0), white, bevel=0.01)
    for side in (1, -1):
        # The two bars at slightly different depths, so their overlap never flickers.
        ebox("CrossV", (0.04, 0.12, 0.004), (0, 0.1, side * 0.061), red)
        ebox("CrossH", (0.12, 0.04, 0.004), (0, 0.1, side * 0.0615), red)
    ebox("Handle", (0.12, 0.02, 0.03), (0, 0.21, 0), mat("DarkPlastic", (0.07, 0.07, 0.075), 0.6))
    ebox("Hinge", (0.3, 0.012, 0.012), (0, 0.2, -0.06), red)
    export("health_box")


def food():
    """A lump of raw meat on its bone: what the zombies smell and kneel over."""
    reset()
    meat = C.material("Meat", (1, 1, 1, 1), roughness=0.35)
    bone = mat("Bone", (0.85, 0.8, 0.68), 0.6)
    obj = C.sphere("Meat", 1.0, segments=16, rings=10)
    r = C.rng(5)
    for v in obj.data.vertices:
        d = v.co.normalized()
        bump = 1 + 0.12 * C.noise3(d, 3.0, 4) + r.uniform(-0.03, 0.03)
        v.co = Vector((d.x * 0.13, d.y * 0.09, d.z * 0.055)) * bump + Vector((0, 0, 0.055))
    C.shade_smooth(obj)
    C.paint(obj, lambda p, n: C.mix((0.55, 0.08, 0.07), (0.85, 0.7, 0.6),
                                     max(0.0, C.noise3(p, 25.0, 2)) * 1.3))
    obj.data.materials.append(meat)
    ecyl("Bone", 0.014, 0.12, (0.14, 0.05, 0.0), "x", bone, seg=10)
    ecyl("BoneKnob", 0.024, 0.03, (0.2, 0.05, 0.0), "x", bone, seg=10)
    export("food")


def key():
    reset()
    brass = mat("Brass", (0.78, 0.6, 0.25), 0.35, 1.0)
    # Lying flat, the bow at the origin side, the blade towards +z.
    bow = ecyl("Bow", 0.014, 0.003, (0, 0.0015, 0), "y", brass, seg=16)
    hole = ecyl("BowHole", 0.005, 0.004, (0, 0.0015, 0), "y", mat("DarkPlastic", (0.07, 0.07, 0.075), 0.6), seg=10)
    ebox("Blade", (0.008, 0.003, 0.045), (0, 0.0015, 0.035), brass)
    for i, (z, dep) in enumerate(((0.03, 0.006), (0.038, 0.004), (0.046, 0.007), (0.054, 0.003))):
        ebox("Bit%d" % i, (dep, 0.003, 0.005), (0.004 + dep / 2, 0.0015, z), brass)
    ebox("Tag", (0.03, 0.002, 0.02), (0, 0.001, -0.032), mat("TagRed", (0.7, 0.1, 0.08), 0.7))
    export("key")


def card():
    reset()
    white = mat("White", (0.9, 0.9, 0.88), 0.5)
    blue = mat("CardBlue", (0.1, 0.3, 0.65), 0.5)
    ebox("Card", (0.086, 0.0008, 0.054), (0, 0.0004, 0), white)
    ebox("Band", (0.086, 0.001, 0.014), (0, 0.0005, -0.015), blue)
    ebox("Chip", (0.012, 0.0011, 0.01), (-0.025, 0.0006, 0.008), mat("Gold", (0.85, 0.7, 0.3), 0.3, 1.0))
    ebox("Photo", (0.02, 0.0011, 0.024), (0.026, 0.0006, 0.008), mat("Photo", (0.45, 0.4, 0.35), 0.6))
    export("card")


def battery():
    reset()
    body = mat("BatteryBody", (0.08, 0.08, 0.09), 0.4)
    band = mat("BatteryCopper", (0.8, 0.45, 0.15), 0.35, 0.8)
    steel = mat("Steel", (0.55, 0.56, 0.58), 0.35, 0.9)
    ecyl("Body", 0.017, 0.05, (0, 0.025, 0), "y", body, seg=16)
    ecyl("Band", 0.0172, 0.016, (0, 0.045, 0), "y", band, seg=16)
    ecyl("Terminal", 0.006, 0.004, (0, 0.052, 0), "y", steel, seg=10)
    export("battery")


def flashlight():
    """Held in the left hand (origin at the grip, lens towards +z). `Lens` is the glass's centre,
    facing +z: the beam's light goes there."""
    reset()
    s = std()
    lens_m = mat("FlashlightLens", (0.9, 0.9, 0.8), 0.05, emit=(1.0, 0.95, 0.8), strength=1.5)
    ecyl("Body", 0.016, 0.15, (0, 0, 0.02), "z", s["dark"], seg=14)
    ecyl("Head", 0.026, 0.05, (0, 0, 0.115), "z", s["dark"], seg=16, r2=0.02)
    ecyl("Bezel", 0.027, 0.008, (0, 0, 0.142), "z", s["steel"], seg=16)
    ebox("Switch", (0.008, 0.006, 0.018), (0, 0.017, 0.05), mat("Rubber", (0.03, 0.03, 0.03), 0.9))
    lens = ecyl("LensGlass", 0.023, 0.003, (0, 0, 0.146), "z", lens_m, seg=16)
    empty("Lens", (0, 0, 0.148))
    export("flashlight")


# --- hospital props


def wheel(name, r, centre, axis, parent, s):
    ecyl(name, r, 0.025, centre, axis, s["rubber"], parent, seg=12)


def bed():
    reset()
    s = std()
    L, W = 2.05, 0.95
    root = empty("Bed")
    ebox("Frame", (W, 0.08, L), (0, 0.45, 0), s["steel"], root)
    ebox("Mattress", (W - 0.05, 0.16, L - 0.1), (0, 0.57, 0), s["mattress"], root, bevel=0.03)
    ebox("Sheet", (W - 0.02, 0.02, L * 0.55), (0, 0.655, -0.3), s["white"], root, bevel=0.005)
    ebox("Pillow", (0.6, 0.1, 0.35), (0, 0.7, -L / 2 + 0.28), s["white"], root, bevel=0.04)
    ebox("BloodStain", (0.35, 0.005, 0.4), (0.1, 0.667, 0.1), s["blood"], root)
    ebox("HeadBoard", (W, 0.55, 0.05), (0, 0.75, -L / 2), s["paint"], root, bevel=0.01)
    ebox("FootBoard", (W, 0.35, 0.05), (0, 0.65, L / 2), s["paint"], root, bevel=0.01)
    for sx in (-1, 1):
        ebox("SideRail", (0.03, 0.2, L * 0.5), (sx * (W / 2 + 0.01), 0.75, -0.3), s["steel"], root)
        for sz in (-1, 1):
            ecyl("Leg", 0.02, 0.36, (sx * (W / 2 - 0.06), 0.25, sz * (L / 2 - 0.08)), "y", s["steel"], root, seg=8)
            wheel("Wheel", 0.06, (sx * (W / 2 - 0.06), 0.06, sz * (L / 2 - 0.08)), "x", root, s)
    export("bed")


def cabinet():
    reset()
    s = std()
    root = empty("Cabinet")
    ebox("Body", (0.45, 0.75, 0.42), (0, 0.4, 0), s["paint"], root, bevel=0.01)
    ebox("Top", (0.48, 0.03, 0.45), (0, 0.79, 0), s["white"], root)
    drawer = ebox("Drawer", (0.41, 0.15, 0.02), (0, 0.66, 0.215), s["white"], bevel=0.004)
    pivot(drawer, (0, 0.66, 0.21))
    ebox("DrawerHandle", (0.16, 0.015, 0.02), (0, 0.66, 0.235), s["steel"], drawer)
    door_ = ebox("CabinetDoor", (0.41, 0.48, 0.02), (0, 0.31, 0.215), s["white"], bevel=0.004)
    pivot(door_, (-0.205, 0.31, 0.215))
    ebox("DoorHandle", (0.015, 0.12, 0.02), (0.16, 0.4, 0.235), s["steel"], door_)
    for sx in (-1, 1):
        for sz in (-1, 1):
            wheel("Caster", 0.025, (sx * 0.18, 0.025, sz * 0.16), "x", root, s)
    export("cabinet")


def trolley():
    reset()
    s = std()
    root = empty("Trolley")
    for y in (0.3, 0.9):
        ebox("Shelf", (0.5, 0.02, 0.8), (0, y, 0), s["steel"], root)
        ebox("Lip", (0.5, 0.04, 0.01), (0, y + 0.02, 0.4), s["steel"], root)
        ebox("Lip", (0.5, 0.04, 0.01), (0, y + 0.02, -0.4), s["steel"], root)
    for sx in (-1, 1):
        for sz in (-1, 1):
            ecyl("Post", 0.012, 0.88, (sx * 0.23, 0.5, sz * 0.38), "y", s["steel"], root, seg=8)
            wheel("Caster", 0.035, (sx * 0.23, 0.035, sz * 0.38), "x", root, s)
    ecyl("PushBar", 0.013, 0.5, (0, 1.0, -0.42), "x", s["steel"], root, seg=8)
    ebox("Tray", (0.3, 0.03, 0.2), (0.05, 0.93, 0.1), s["white"], root)
    ebox("Bottle", (0.05, 0.12, 0.05), (-0.12, 0.97, -0.15), mat("AmberGlass", (0.5, 0.25, 0.05), 0.15), root)
    ebox("Bandage", (0.08, 0.04, 0.08), (-0.1, 0.33, 0.2), s["white"], root)
    export("trolley")


def curtain():
    """A ceiling track 2.4 m up, 2.0 m long along x, with a pleated curtain hanging from it; the
    node `Curtain` can be scaled along x to draw it."""
    reset()
    s = std()
    fabric = mat("CurtainFabric", (0.45, 0.6, 0.58), 0.95)
    rail = empty("Rail")
    ebox("Track", (2.0, 0.03, 0.04), (0, 2.4, 0), s["steel"], rail)
    for x in (-0.9, 0.9):
        ecyl("Hanger", 0.008, 0.2, (x, 2.5, 0), "y", s["steel"], rail, seg=8)
    # A pleated sheet: a zig-zag strip, hung from the track to 0.35 m above the floor.
    bm = __import__("bmesh").new()
    n = 24
    top, bottom = 2.37, 0.35
    rows = []
    for i in range(n + 1):
        x = -0.95 + 1.9 * i / n
        z = 0.04 * (1 if i % 2 else -1)
        rows.append([bm.verts.new(C.b((x, top, z))), bm.verts.new(C.b((x, bottom + 0.03 * math.sin(i * 1.7), z)))])
    for a, b_ in zip(rows, rows[1:]):
        bm.faces.new((a[0], b_[0], b_[1], a[1]))
    cur = C.mesh_object("Curtain", bm, mat("CurtainFabricDouble", (0.45, 0.6, 0.58), 0.95))
    M["CurtainFabricDouble"].use_backface_culling = False
    cur.data.materials[0] = C.material("CurtainFabricDouble", (0.45, 0.6, 0.58, 1), roughness=0.95,
                                       vertex_colors=False, double_sided=True)
    pivot(cur, (-0.95, 2.37, 0))
    export("curtain")


def wheelchair():
    reset()
    s = std()
    seat = mat("SeatVinyl", (0.1, 0.12, 0.2), 0.7)
    root = empty("Wheelchair")
    ebox("Seat", (0.45, 0.05, 0.42), (0, 0.5, 0), seat, root, bevel=0.01)
    ebox("Back", (0.45, 0.42, 0.04), (0, 0.78, -0.22), seat, root, bevel=0.01, rot=(-8, 0, 0))
    for sx in (-1, 1):
        ecyl("Wheel", 0.3, 0.03, (sx * 0.28, 0.3, -0.08), "x", s["rubber"], root, seg=20)
        ecyl("Hub", 0.04, 0.04, (sx * 0.28, 0.3, -0.08), "x", s["steel"], root, seg=10)
        ecyl("Rim", 0.27, 0.01, (sx * 0.3, 0.3, -0.08), "x", s["steel"], root, seg=20)
        ebox("SideFrame", (0.02, 0.02, 0.5), (sx * 0.235, 0.48, 0.0), s["steel"], root)
        ebox("ArmRest", (0.05, 0.03, 0.35), (sx * 0.235, 0.7, -0.02), s["dark"], root)
        ecyl("BackPost", 0.011, 0.55, (sx * 0.235, 0.72, -0.24), "y", s["steel"], root, seg=8)
        ecyl("Handle", 0.014, 0.12, (sx * 0.235, 0.98, -0.3), "z", s["dark"], root, seg=8)
        ecyl("FrontPost", 0.011, 0.32, (sx * 0.2, 0.3, 0.2), "y", s["steel"], root, seg=8)
        wheel("Caster", 0.06, (sx * 0.2, 0.06, 0.23), "x", root, s)
        ebox("FootRest", (0.16, 0.015, 0.12), (sx * 0.11, 0.12, 0.32), s["dark"], root)
    export("wheelchair")


def sign(name, body, bg, fg, size=(0.4, 0.16), glow=True, letter=0.09):
    """A box sign hung at its top centre (origin), its face towards +z; lit letters glow."""
    reset()
    s = std()
    face = mat(name + "Face", bg, 0.5, emit=bg if glow else None, strength=0.6 if glow else 1.0)
    letters = mat(name + "Letters", fg, 0.4, emit=fg if glow else None, strength=2.5 if glow else 1.0)
    root = empty("Sign")
    ebox("Housing", (size[0], size[1], 0.05), (0, -size[1] / 2, 0), s["white"], root, bevel=0.005)
    ebox("Face", (size[0] - 0.02, size[1] - 0.02, 0.004), (0, -size[1] / 2, 0.026), face, root)
    text("Text", body, letter, (0, -size[1] / 2, 0.03), letters, root)
    export(name)


def lamp():
    """A ceiling fluorescent fitting, mounted at its top (origin); `Tube` is the glowing part."""
    reset()
    s = std()
    tube = mat("LampTube", (0.9, 0.95, 1.0), 0.3, emit=(0.9, 0.95, 1.0), strength=4.0)
    root = empty("Lamp")
    ebox("Housing", (1.25, 0.06, 0.22), (0, -0.03, 0), s["white"], root, bevel=0.005)
    ecyl("Tube", 0.013, 1.2, (0, -0.075, 0.04), "x", tube, seg=10)
    ecyl("Tube2", 0.013, 1.2, (0, -0.075, -0.04), "x", tube, bpy.data.objects["Tube"], seg=10)
    ebox("Diffuser", (1.22, 0.005, 0.2), (0, -0.1, 0), mat("Diffuser", (0.8, 0.85, 0.9), 0.2), root)
    export("lamp")


def monitor():
    """A security monitor on its foot; `Screen` is the glass the camera picture goes on (a quad
    0.3 x 0.22 facing +z, with UVs from its corners)."""
    reset()
    s = std()
    glow = mat("ScreenGlow", (0.1, 0.16, 0.12), 0.2, emit=(0.1, 0.25, 0.15), strength=1.0)
    root = empty("Monitor")
    ebox("Case", (0.38, 0.3, 0.3), (0, 0.2, -0.05), s["dark"], root, bevel=0.01)
    ebox("Back", (0.26, 0.2, 0.12), (0, 0.2, -0.24), s["dark"], root, bevel=0.01)
    ebox("Foot", (0.22, 0.03, 0.2), (0, 0.015, -0.08), s["dark"], root)
    bm = __import__("bmesh").new()
    q = [bm.verts.new(C.b(p)) for p in ((0.15, 0.09, 0.101), (-0.15, 0.09, 0.101), (-0.15, 0.31, 0.101),
                                          (0.15, 0.31, 0.101))]
    face = bm.faces.new(q)
    uv = bm.loops.layers.uv.new("UVMap")
    for loop, t in zip(face.loops, ((0, 0), (1, 0), (1, 1), (0, 1))):
        loop[uv].uv = t
    screen = C.mesh_object("Screen", bm, glow)
    ecyl("Knob", 0.01, 0.01, (0.15, 0.07, 0.1), "z", s["steel"], root, seg=8)
    ebox("PowerLight", (0.01, 0.01, 0.005), (0.12, 0.07, 0.1), mat("PowerLed", (0.2, 1.0, 0.2), 0.3,
                                                                   emit=(0.2, 1.0, 0.2), strength=3.0), root)
    export("monitor")


def note():
    """A sheet of paper lying flat, text lines pencilled in grey, a stain in one corner."""
    reset()
    paper = mat("Paper", (0.85, 0.82, 0.72), 0.9)
    ink = mat("Ink", (0.2, 0.2, 0.25), 0.9)
    ebox("Sheet", (0.21, 0.001, 0.297), (0, 0.0005, 0), paper)
    for i in range(12):
        w = 0.16 if i % 4 != 3 else 0.09
        ebox("Line%d" % i, (w, 0.0004, 0.004), (-0.08 + w / 2 + 0.005, 0.0011, 0.12 - i * 0.02), ink)
    ebox("Stain", (0.05, 0.0004, 0.04), (0.07, 0.0011, -0.12), mat("DriedBlood", (0.3, 0.05, 0.03), 0.7))
    export("note")


def tape_recorder():
    """A pocket cassette recorder (an audio log), lying on its back; `PlayLight` glows while it plays."""
    reset()
    s = std()
    root = empty("Recorder")
    ebox("Body", (0.07, 0.022, 0.11), (0, 0.011, 0), s["dark"], root, bevel=0.004)
    ebox("Window", (0.05, 0.002, 0.035), (0, 0.0225, 0.02), s["glass"], root)
    for x in (-0.012, 0.012):
        ecyl("Spool", 0.006, 0.002, (x, 0.0235, 0.02), "y", s["white"], root, seg=10)
    for i, x in enumerate((-0.024, -0.008, 0.008, 0.024)):
        ebox("Key%d" % i, (0.012, 0.006, 0.012), (x, 0.012, -0.058), s["steel"], root)
    ebox("Speaker", (0.05, 0.002, 0.03), (0, 0.0225, -0.03), mat("Grille", (0.15, 0.15, 0.16), 0.8), root)
    light = ebox("PlayLight", (0.006, 0.003, 0.006), (0.026, 0.0235, 0.045),
                 mat("PlayLed", (1.0, 0.15, 0.1), 0.3, emit=(1.0, 0.15, 0.1), strength=3.0), root)
    export("tape_recorder")


def iv_stand():
    reset()
    s = std()
    root = empty("IVStand")
    ecyl("Pole", 0.012, 1.9, (0, 1.0, 0), "y", s["steel"], root, seg=8)
    for k in range(5):
        a = 2 * math.pi * k / 5
        ebox("Leg%d" % k, (0.03, 0.02, 0.3), (0.15 * math.sin(a), 0.05, 0.15 * math.cos(a)), s["steel"], root,
             rot=(0, math.degrees(a), 0))
        wheel("Caster%d" % k, 0.025, (0.29 * math.sin(a), 0.025, 0.29 * math.cos(a)), "x", root, s)
    ebox("Hook", (0.25, 0.012, 0.012), (0, 1.93, 0), s["steel"], root)
    bag = ebox("Bag", (0.1, 0.16, 0.03), (0.1, 1.8, 0), mat("BagPlastic", (0.75, 0.8, 0.7), 0.2), root, bevel=0.01)
    ebox("Blood", (0.08, 0.06, 0.032), (0.1, 1.75, 0), mat("BagBlood", (0.4, 0.03, 0.02), 0.2), root)
    ecyl("Line", 0.002, 0.9, (0.1, 1.25, 0), "y", mat("Tube", (0.8, 0.8, 0.75), 0.3), root, seg=6)
    export("iv_stand")


def chair():
    reset()
    s = std()
    seat = mat("SeatVinyl", (0.1, 0.12, 0.2), 0.7)
    root = empty("Chair")
    ebox("Seat", (0.45, 0.05, 0.44), (0, 0.46, 0), seat, root, bevel=0.01)
    ebox("Back", (0.45, 0.36, 0.04), (0, 0.72, -0.22), seat, root, bevel=0.01, rot=(-6, 0, 0))
    for sx in (-1, 1):
        for sz in (-1, 1):
            ecyl("Leg", 0.012, 0.44, (sx * 0.2, 0.22, sz * 0.19), "y", s["steel"], root, seg=8)
        ecyl("BackPost", 0.012, 0.4, (sx * 0.2, 0.66, -0.21), "y", s["steel"], root, seg=8)
    export("chair")


def desk():
    """A nurses' station desk: a top, a modesty panel, a drawer block with a drawer that opens."""
    reset()
    s = std()
    top_m = mat("DeskTop", (0.55, 0.5, 0.42), 0.5)
    root = empty("Desk")
    ebox("Top", (1.4, 0.04, 0.7), (0, 0.74, 0), top_m, root, bevel=0.005)
    ebox("Panel", (1.36, 0.5, 0.02), (0, 0.47, -0.33), s["paint"], root)
    ebox("SideLeft", (0.03, 0.72, 0.66), (-0.68, 0.36, 0), s["paint"], root)
    ebox("Block", (0.42, 0.7, 0.64), (0.47, 0.36, 0), s["paint"], root)
    for i in range(3):
        d = ebox("Drawer%d" % i, (0.4, 0.2, 0.02), (0.47, 0.6 - 0.22 * i, 0.325), s["white"], bevel=0.004)
        pivot(d, (0.47, 0.6 - 0.22 * i, 0.32))
        ebox("Handle%d" % i, (0.12, 0.012, 0.015), (0.47, 0.62 - 0.22 * i, 0.34), s["steel"], d)
    ebox("Folder", (0.24, 0.02, 0.32), (-0.3, 0.77, 0.05), mat("FolderRed", (0.55, 0.1, 0.08), 0.7), root,
         rot=(0, 12, 0))
    export("desk")


if __name__ == "__main__":
    door()
    elevator()
    call_button()
    elevator_landing()
    door_double()
    ammo_box()
    health_box()
    food()
    key()
    card()
    battery()
    flashlight()
    bed()
    cabinet()
    trolley()
    curtain()
    wheelchair()
    sign("sign_exit", "EXIT", (0.05, 0.45, 0.15), (0.95, 1.0, 0.95))
    for k in (1, 2, 3, 4):
        sign("sign_ward_%d" % k, "WARD %d" % k, (0.12, 0.25, 0.5), (0.95, 0.95, 0.95), size=(0.5, 0.16),
             glow=False, letter=0.08)
    lamp()
    monitor()
    note()
    tape_recorder()
    iv_stand()
    chair()
    desk()
