#!/usr/bin/env python3
"""Writes the main menu (Menu.json, build index 0) and the loading scene (Loading.json).

The menu: the title over the hospital's lobby at night, a camera circling it slowly (a
flickering tube over a zombie feeding on a body, another standing in the corridor's red-lit
mouth, fog); Continue
(shown by MainMenu only while a checkpoint is stored), New game (which asks first when it
would clear a checkpoint) and Quit, worked by keyboard, mouse, pad and touch through a
MenuController. The loading scene holds Load, which asks for the level at once; the window
shows the level's build and navigation bake on its loading bar.

Run: python3 content/scenes/menus.py [--out DIR]
"""
import argparse
import os

from hospital import CEILING, DOOR_WIDTH, FLOOR, HEIGHT, TILE, light, prop, solid, wall_x, wall_z
from scene_common import write_json

HERE = os.path.dirname(os.path.abspath(__file__))
# The level New game and Continue reach; the hospital replaces the test level here.
LEVEL = "Zazaredu"

DARK = [0.02, 0.02, 0.03, 1]
BUTTON = [0.2, 0.06, 0.05, 0.92]
FOCUS = [0.62, 0.12, 0.08, 1]
STRETCH = {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}


def text(name, position, size, words, font_size, color=None):
    fields = {"text": words, "fontSize": font_size, "alignment": 4}
    if color:
        fields["color"] = color
    return {"name": name, "position": position, "components": [
        {"type": "RectTransform", "fields": {"sizeDelta": size}},
        {"type": "Text", "fields": fields}]}


def button(name, y, label, calls, active=True):
    entry = {"name": name, "position": [0, y, 0], "components": [
        {"type": "RectTransform", "fields": {"sizeDelta": [280, 60]}},
        {"type": "Button", "fields": {"color": BUTTON, "onClick": calls}}],
        "children": [{"name": "Label", "components": [
            {"type": "RectTransform", "fields": STRETCH},
            {"type": "Text", "fields": {"text": label, "fontSize": 30, "alignment": 4, "raycastTarget": False}}]}]}
    if not active:
        entry["active"] = False
    return entry


def call(target, component, method, string=None):
    c = {"target": target, "component": component, "method": method}
    if string is not None:
        c.update({"argument": "string", "string": string})
    return c


# The lobby (12 m by 10 m, centred on the origin), the corridor's mouth in its east wall and a
# ward's door in its south wall, both leading into the dark.
LOBBY_X, LOBBY_Z = 6.0, 5.0
BED = ([0, 0.5, 0], [1.0, 1.0, 2.1])


def scenery(entries):
    """The entries without their colliders: the menu's hospital is only looked at, never walked
    in, so it costs the physics nothing and gives the navigation nothing to bake."""
    for entry in entries:
        kept = [c for c in entry.get("components", []) if c["type"] != "BoxCollider"]
        if kept:
            entry["components"] = kept
        else:
            entry.pop("components", None)
        scenery(entry.get("children", []))
    return entries


def lobby():
    x, z = LOBBY_X, LOBBY_Z
    out = [solid("Lobby Floor", (0, -0.15, 0), (2 * x + 0.4, 0.3, 2 * z + 0.4), FLOOR),
           solid("Lobby Ceiling", (0, HEIGHT + 0.1, 0), (2 * x + 0.4, 0.2, 2 * z + 0.4), CEILING)]
    out += wall_x("Lobby North", z, -x, x)
    out += wall_x("Lobby South", -z, -x, x, gaps=[(-2.5, DOOR_WIDTH)])
    out += wall_z("Lobby West", -x, -z, z)
    out += wall_z("Lobby East", x, -z, z, gaps=[(0, 3.0)])
    # The corridor beyond the east wall, 9 m to a closed end.
    out += [solid("Corridor Floor", (x + 4.5, -0.15, 0), (9, 0.3, 3.2), FLOOR),
            solid("Corridor Ceiling", (x + 4.5, HEIGHT + 0.1, 0), (9, 0.2, 3.2), CEILING)]
    out += wall_x("Corridor North", 1.5, x, x + 9)
    out += wall_x("Corridor South", -1.5, x, x + 9)
    out += wall_z("Corridor End", x + 9, -1.5, 1.5)
    # A black ward behind the south door.
    out += wall_x("Ward Back", -z - 3, -5, 0)
    out += wall_z("Ward West", -5, -z - 3, -z)
    out += wall_z("Ward East", 0, -z - 3, -z)
    out.append(solid("Ward Floor", (-2.5, -0.15, -z - 1.5), (5, 0.3, 3), FLOOR))
    return out


def furniture():
    return [
        # The nurses' station in the north-west corner.
        solid("Station Counter", (-3.5, 0.55, 3.2), (4, 1.1, 0.5), TILE),
        solid("Station Side", (-1.25, 0.55, 4.0), (0.5, 1.1, 1.5), TILE),
        prop("desk", "Station Desk", (-3.5, 0, 4.3), 180),
        prop("monitor", "Station Monitor", (-3.8, 0.76, 4.3), 180),
        prop("chair", "Station Chair", (-2.6, 0, 3.9), 30),
        prop("cabinet", "Station Cabinet", (-5.5, 0, 4.5), 90),
        # What the night left in the middle of the lobby.
        prop("bed", "Stretcher", (-3.0, 0, -1.2), 75, BED),
        prop("iv_stand", "Drip", (-1.8, 0, -3.7), 0),
        prop("wheelchair", "Wheelchair", (2.8, 0, -4.0), -30),
        prop("trolley", "Trolley", (4.6, 0, 3.6), 10),
        prop("curtain", "Curtain", (3.2, 0, -4.2), 0),
        prop("chair", "Waiting Chair 1", (-5.4, 0, -1.0), 90),
        prop("chair", "Waiting Chair 2", (-5.4, 0, 0.0), 90),
        prop("chair", "Waiting Chair 3", (-5.1, 0, 1.2), 120),
        prop("sign_exit", "Sign Exit", (-LOBBY_X + 0.12, 2.45, 0), 90),
        prop("lamp", "Lobby Lamp", (-3.0, HEIGHT - 0.02, -2.2)),
        prop("lamp", "Corridor Lamp", (10.5, HEIGHT - 0.02, 0)),
    ]


def posed(model, name, position, yaw, clip):
    """A zombie model holding one of its clips, looping: scenery, not a zombie (no AI, no body)."""
    return {"name": name, "model": "models/%s.glb" % model, "position": list(position), "rotation": [0, yaw, 0],
            "children": [{"name": "Zombie", "components": [{"type": "Animation", "fields": {
                "clip": "models/%s.glb#%s" % (model, clip), "playAutomatically": True, "wrapMode": 2}}]}]}


def zombies():
    return [
        # One kneels over a body by the stretcher; another stands in the corridor's mouth.
        posed("zombie_b", "Feeding Zombie", (-3.8, 0, -2.8), 60, "feeding"),
        posed("zombie_c", "Body", (-3.3, 0, -2.4), 150, "ragdoll_pose_back"),
        posed("zombie_a", "Standing Zombie", (7.6, 0, -0.4), -95, "idle2"),
    ]


def lights():
    tube = light("Tube", (-3.0, HEIGHT - 0.2, -2.2), (0.7, 0.82, 0.85), 1.0, 7)
    tube["components"].append({"type": "FlickerLight", "fields": {"minimum": 0.15}})
    return [
        tube,
        light("Corridor Tube", (10.5, HEIGHT - 0.2, 0), (0.6, 0.75, 0.8), 0.35, 6),
        light("Emergency", (LOBBY_X - 0.3, 2.6, 1.2), (1.0, 0.08, 0.05), 1.2, 7),
        light("Station Standby", (-3.8, 1.1, 4.0), (0.1, 0.8, 0.25), 0.25, 2.5),
        {"name": "Moon", "rotation": [35, -40, 0],
         "components": [{"type": "Light", "fields": {"type": 0, "color": [0.4, 0.45, 0.7, 1], "intensity": 0.12}}]},
    ]


def backdrop():
    """The camera, the night's lighting and fog, and the lobby it circles."""
    return [
        {"name": "Main Camera", "tag": "MainCamera", "position": [0, 1.7, -4],
         "components": [
             {"type": "Camera", "fields": {"mainCamera": True, "fieldOfView": 60, "clearFlags": 1,
                                           "backgroundColor": DARK}},
             {"type": "AudioListener"},
             # Slowly round the middle of the lobby, well inside its walls: the zombies by the
             # walls drift past beside the buttons rather than behind them.
             {"type": "ShowcaseCamera", "fields": {"pivot": [0.3, 1.0, -0.2], "radius": 3.0, "height": 1.75,
                                                   "degreesPerSecond": 2.5, "startAngle": 75}}]},
        {"name": "Render Settings", "components": [{"type": "RenderSettings", "fields": {
            "fog": True, "fogColor": DARK, "fogDensity": 0.09, "ambientLight": [0.035, 0.04, 0.05, 1]}}]},
        *lights(),
        # The hospital's dark ambience under the menu, softer than in the level.
        {"name": "Ambience", "components": [{"type": "AudioSource", "fields": {
            "clip": "audio/hospital_ambience.ogg", "loop": True, "volume": 0.4, "spatialBlend": 0}}]},
        {"name": "Backdrop", "children": scenery(lobby() + furniture()) + zombies()},
    ]


def menu():
    buttons = "Canvas/Menu Buttons"
    confirm = "Canvas/Confirm Panel"
    return {"name": "Menu", "objects": [
        {"name": "Main Menu", "components": [{"type": "MainMenu", "fields": {
            "_btnContinue": buttons + "/Continue Button", "_confirmPanel": confirm,
            "_menuButtons": buttons, "_loadingScene": "Loading"}}]},
        *backdrop(),
        {"name": "Canvas", "components": [{"type": "Canvas", "fields": {"referenceResolution": [1280, 720]}}],
         "children": [
             text("Title", [0, 170, 0], [900, 120], "Zazaredu", 84, [0.78, 0.1, 0.07, 1]),
             {"name": "Menu Buttons",
              "components": [{"type": "RectTransform", "fields": STRETCH},
                             {"type": "MenuController", "fields": {
                                 "buttons": [buttons + "/Continue Button", buttons + "/New Game Button",
                                             buttons + "/Demo Button", buttons + "/Quit Button"],
                                 "focusColor": FOCUS}}],
              "children": [
                  button("Continue Button", 40, "Continue", [call("Main Menu", "MainMenu", "Continue")], active=False),
                  button("New Game Button", -36, "New game", [call("Main Menu", "MainMenu", "NewGame")]),
                  button("Demo Button", -112, "Demo", [call("Main Menu", "MainMenu", "Demo")]),
                  button("Quit Button", -188, "Quit", [call(buttons, "MenuController", "Quit")]),
              ]},
             {"name": "Confirm Panel", "active": False,
              "components": [{"type": "RectTransform", "fields": STRETCH},
                             {"type": "Image", "fields": {"color": [0, 0, 0, 0.7]}},
                             {"type": "MenuController", "fields": {
                                 "buttons": [confirm + "/Back Button", confirm + "/Start Over Button"],
                                 # The pad's east button or Escape answers Back.
                                 "cancelButton": "Crouch", "cancelKeys": ["escape"], "cancelIndex": 0,
                                 "restartsTime": False, "focusColor": FOCUS}}],
              "children": [
                  text("Question", [0, 60, 0], [900, 60], "Start a new game?", 40),
                  text("Warning", [0, 10, 0], [900, 40], "The saved checkpoint will be lost.", 22,
                       [0.75, 0.75, 0.75, 1]),
                  # Back comes first, so a confirm pressed twice by mistake keeps the checkpoint.
                  button("Back Button", -56, "Back", [call("Main Menu", "MainMenu", "CancelNewGame")]),
                  button("Start Over Button", -132, "Start over", [call("Main Menu", "MainMenu", "ConfirmNewGame")]),
              ]},
             text("Hint", [0, -300, 0], [900, 40], "Up / Down to choose, Enter or the pad's A button to confirm", 18,
                  [0.6, 0.6, 0.6, 1]),
         ]},
    ]}


def loading():
    return {"name": "Loading", "objects": [
        {"name": "Load", "components": [{"type": "Load", "fields": {"_level": LEVEL}}]},
        {"name": "Main Camera", "tag": "MainCamera",
         "components": [{"type": "Camera", "fields": {"mainCamera": True, "clearFlags": 1, "backgroundColor": DARK}}]},
        {"name": "Canvas", "components": [{"type": "Canvas", "fields": {"referenceResolution": [1280, 720]}}],
         "children": [text("Label", [0, 0, 0], [900, 60], "Loading...", 36, [0.8, 0.8, 0.8, 1])]},
    ]}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=HERE, help="folder to write the scenes into (default: this one)")
    args = parser.parse_args()
    write_json(os.path.join(args.out, "Menu.json"), menu())
    write_json(os.path.join(args.out, "Loading.json"), loading())


if __name__ == "__main__":
    main()
