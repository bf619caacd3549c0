#pragma once
#include <memory>
#include <vector>

namespace zz {

class Shader;

// Most lights one draw is lit by, and most bones one skinned draw can carry. 48 bones keep
// the vertex uniforms inside the 256 vectors OpenGL ES 3.0 guarantees.
inline constexpr int kMaxLights = 8;
inline constexpr int kMaxBones = 48;
inline constexpr int kMaxCascades = 4;

// The shaders every build has: "Standard", "Unlit/Color", "Unlit/Texture", "Toon/Basic Outline",
// "Particles/Alpha Blended", "Particles/Additive", the image effects ("Hidden/Blit",
// "ImageEffects/Blood", "ImageEffects/Blur", "ImageEffects/Noise", "ImageEffects/Glitch",
// "ImageEffects/NightVision", "ImageEffects/MotionBlur") and "Hidden/ShadowDepth".
std::vector<std::shared_ptr<Shader>> createBuiltinShaders();

}  // namespace zz
