#!/usr/bin/env python3
"""Writes the main menu (Menu.json, build index 0) and the loading scene (Loading.json).

The menu: the title over a dim room made of boxes that a camera circles slowly; Continue
(shown by MainMenu only while a checkpoint is stored), New game (which asks first when it
would clear a checkpoint) and Quit, worked by keyboard, mouse, pad and touch through a
MenuController. The loading scene holds Load, which asks for the level at once; the window
shows the level's build and navigation bake on its loading bar.

Run: python3 content/scenes/menus.py [--out DIR]
"""
import argparse
import os
from scene_common import write_json

HERE = os.path.dirname(os.path.abspath(__file__))
# The level New game and Continue reach; the hospital replaces the test level here.
LEVEL = "Zazaredu"

DARK = [0.02, 0.02, 0.03, 1]
BUTTON = [0.2, 0.06, 0.05, 0.92]
FOCUS = [0.62, 0.12, 0.08, 1]
STRETCH = {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}


def box(name, position, scale, rotation=None):
    entry = {"name": name, "position": position, "scale": scale,
             "components": [{"type": "MeshFilter", "fields": {"mesh": "Box"}}, {"type": "MeshRenderer"}]}
    if rotation:
        entry["rotation"] = rotation
    return entry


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


def room():
    """A dim ward: floor, ceiling, four walls and a few things standing about."""
    return {"name": "Backdrop", "children": [
        box("Floor", [0, -0.5, 0], [16, 1, 16]),
        box("Ceiling", [0, 3.5, 0], [16, 1, 16]),
        box("Wall North", [0, 1.5, 8], [16, 3, 0.4]),
        box("Wall South", [0, 1.5, -8], [16, 3, 0.4]),
        box("Wall East", [8, 1.5, 0], [0.4, 3, 16]),
        box("Wall West", [-8, 1.5, 0], [0.4, 3, 16]),
        box("Pillar Left", [-3.2, 1.5, 1.5], [0.8, 3, 0.8]),
        box("Pillar Right", [3.4, 1.5, -1.0], [0.8, 3, 0.8]),
        box("Crate", [1.6, 0.45, 2.2], [0.9, 0.9, 0.9], [0, 24, 0]),
        box("Bed", [-1.6, 0.45, -2.4], [0.9, 0.5, 2.0], [0, -15, 0]),
        box("Stretcher", [-1.2, 0.45, 0.4], [0.8, 0.15, 2.0], [0, 70, 0]),
        box("Cabinet", [5.5, 1.0, 6.8], [1.2, 2.0, 0.6]),
        {"name": "Figure", "position": [0.3, 0.95, 4.5], "scale": [0.6, 0.95, 0.6],
         "components": [{"type": "MeshFilter", "fields": {"mesh": "Capsule"}}, {"type": "MeshRenderer"}],
         "children": [{"name": "Head", "position": [0, 1.25, 0], "scale": [0.55, 0.35, 0.55],
                       "components": [{"type": "MeshFilter", "fields": {"mesh": "Sphere"}}, {"type": "MeshRenderer"}]}]},
    ]}


def menu():
    buttons = "Canvas/Menu Buttons"
    confirm = "Canvas/Confirm Panel"
    return {"name": "Menu", "objects": [
        {"name": "Main Menu", "components": [{"type": "MainMenu", "fields": {
            "_btnContinue": buttons + "/Continue Button", "_confirmPanel": confirm,
            "_menuButtons": buttons, "_loadingScene": "Loading"}}]},
        {"name": "Main Camera", "tag": "MainCamera", "position": [0, 1.7, -6],
         "components": [
             {"type": "Camera", "fields": {"mainCamera": True, "fieldOfView": 55, "clearFlags": 1,
                                           "backgroundColor": DARK}},
             {"type": "AudioListener"},
             {"type": "ShowcaseCamera", "fields": {"pivot": [0, 1.0, 0.5], "radius": 5.5, "height": 1.7,
                                                   "degreesPerSecond": 3.0, "startAngle": 0}}]},
        {"name": "Render Settings", "components": [{"type": "RenderSettings", "fields": {
            "fog": True, "fogColor": DARK, "fogDensity": 0.07, "ambientLight": [0.06, 0.06, 0.08, 1]}}]},
        {"name": "Moon", "rotation": [35, -40, 0],
         "components": [{"type": "Light", "fields": {"type": 0, "color": [0.55, 0.6, 0.85, 1], "intensity": 0.35}}]},
        {"name": "Lamp", "position": [2.2, 2.6, 3.0],
         "components": [{"type": "Light", "fields": {"type": 1, "color": [1.0, 0.35, 0.2, 1], "intensity": 1.3,
                                                     "range": 7}}]},
        {"name": "Tube", "position": [-3.0, 2.8, -3.0],
         "components": [{"type": "Light", "fields": {"type": 1, "color": [0.5, 0.7, 0.65, 1], "intensity": 0.8,
                                                     "range": 6}}]},
        # The hospital's dark ambience under the menu, softer than in the level.
        {"name": "Ambience", "components": [{"type": "AudioSource", "fields": {
            "clip": "audio/hospital_ambience.ogg", "loop": True, "volume": 0.4, "spatialBlend": 0}}]},
        room(),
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
