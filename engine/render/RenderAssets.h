#pragma once
#include <memory>
#include <string>

namespace zz {

class Material;
class Texture2D;

// Loaders that make render assets reachable by name from scene files:
//   shaders    by shader name ("Standard", "ImageEffects/Blood" ...)
//   meshes     the built-in primitives ("Box", "Sphere", "Capsule", "Plane", "Cylinder", "Quad")
//   textures   "generated/<name>" pictures made in code, else a PNG or JPG file under content/
//   materials  "Default-Material", "Default-Particle", else a material file under content/:
//              {"shader": "Standard", "queue": 2000, "floats": {"_Glossiness": 0.2},
//               "colors": {"_Color": [1, 0, 0, 1]}, "textures": {"_MainTex": "generated/checker"},
//               "keywords": ["_EMISSION"]}
// Registered when the render library loads; safe to call again.
void registerRenderAssetLoaders();

// Parses a material file's text; on failure returns null and names the place in `error`.
std::shared_ptr<Material> parseMaterial(const std::string& text, const std::string& file, std::string& error);
// Reads a picture file; null with the reason in `error`.
std::shared_ptr<Texture2D> loadTextureFile(const std::string& path, std::string& error);

}  // namespace zz
