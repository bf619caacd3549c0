"""What every playable scene script writes the same way: the scene registry with its shared
blood burst, the physics layer rules of the zombies' sensors, and the JSON file itself."""
import json

# The registry the zombies and the player register with, and the blood burst it sprays on hits.
REGISTRY = [
    {"name": "GameSceneManager",
     "components": [{"type": "GameSceneManager", "fields": {"_bloodParticles": "Blood Particles"}}]},
    {"name": "Blood Particles",
     "components": [{"type": "ParticleSystem", "fields": {
         "playOnAwake": False, "emissionRate": 0, "startLifetime": 1.2, "startSpeed": 2.0,
         "startSize": 0.05, "startColor": [0.55, 0.02, 0.02, 1], "gravityModifier": 1,
         "shapeAngle": 35, "maxParticles": 2000}}]},
]

# The zombies' sensors and hand volumes only look for the player, his noises and lights, and
# food, all on layers of their own: keeping them off Default, the ragdoll bones and each other
# spares most of a crowd's pairs. A zombie's destination sphere still meets its own capsule.
PHYSICS_SETTINGS = {"name": "Physics Settings", "components": [{"type": "PhysicsSettings", "fields": {
    "ignoreLayerCollisions": [
        {"layers": ["AI Trigger"], "ignores": ["Default", "AI Body Part", "AI Trigger", "AI Target Trigger"]},
        {"layers": ["AI Target Trigger"], "ignores": ["AI Body Part", "AI Target Trigger"]}]}}]}


def write_json(path, doc):
    with open(path, "w") as f:
        json.dump(doc, f, indent=1)
        f.write("\n")
