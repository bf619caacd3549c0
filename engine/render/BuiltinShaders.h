#pragma once
#include <memory>
#include <vector>

namespace zz {

class Shader;

// Most bones one skinned draw can carry: 48 keep the vertex uniforms inside the 256 vectors
// OpenGL ES 3.0 guarantees. (Lights per view: kMaxViewLights in ViewLights.h.)
inline constexpr int kMaxBones = 48;
inline constexpr int kMaxCascades = 4;

// The shaders every build has: "Standard", "Unlit/Color", "Unlit/Texture", "Toon/Basic Outline",
// "Particles/Alpha Blended", "Particles/Additive", the image effects ("Hidden/Blit",
// "ImageEffects/Blood", "ImageEffects/Blur", "ImageEffects/Noise", "ImageEffects/Glitch",
// "ImageEffects/NightVision", "ImageEffects/MotionBlur") and "Hidden/ShadowDepth".
std::vector<std::shared_ptr<Shader>> createBuiltinShaders();

}  // namespace zz
