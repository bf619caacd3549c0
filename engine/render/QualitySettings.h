#pragma once
#include <cstdint>

namespace zz {

enum class AnisotropicFiltering { Disable = 0, Enable = 1, ForceEnable = 2 };

// The quality knobs of the settings menu. They hold for the whole run (scene loads keep them)
// and are not stored. Every value is snapped to what the renderer supports, so reading back
// after a write gives the value that is really in use.
class QualitySettings {
public:
    static QualitySettings& current();

    // 0 full resolution, 1 half, 2 quarter: the finest mip levels are skipped.
    int masterTextureLimit() const { return _textureLimit; }
    void setMasterTextureLimit(int limit);
    // Multisample anti-aliasing of the camera images: 0, 2, 4 or 8 samples.
    int antiAliasing() const { return _antiAliasing; }
    void setAntiAliasing(int samples);
    AnisotropicFiltering anisotropicFiltering() const { return _anisotropic; }
    void setAnisotropicFiltering(AnisotropicFiltering mode);
    // Bone weights per skinned vertex: 1, 2 or 4.
    int blendWeights() const { return _blendWeights; }
    void setBlendWeights(int weights);
    // Shadow cascades of the directional light: 0 (one map over the whole shadow distance), 2 or 4.
    int shadowCascades() const { return _shadowCascades; }
    void setShadowCascades(int cascades);
    float shadowDistance() const { return _shadowDistance; }
    void setShadowDistance(float d) { _shadowDistance = d > 1.0f ? d : 1.0f; ++_version; }
    // Spot and point lights that get a shadow map in one frame, the most important first
    // (0 switches their shadows off); a point light takes six faces of the atlas.
    int maxShadowedLights() const { return _maxShadowedLights; }
    void setMaxShadowedLights(int n);
    // Vertical blanks to wait per frame: 0 or 1.
    int vSyncCount() const { return _vSync; }
    void setVSyncCount(int count);

    // Anisotropy a texture with the given level gets under the current mode.
    float anisotropyFor(int textureLevel) const;
    float deviceMaxAnisotropy() const { return _deviceMaxAnisotropy; }
    void setDeviceMaxAnisotropy(float a) { _deviceMaxAnisotropy = a; }

    // Bumped on every change so GPU state derived from the settings can be refreshed.
    uint64_t version() const { return _version; }

private:
    int _textureLimit = 0;
    int _antiAliasing = 0;
    AnisotropicFiltering _anisotropic = AnisotropicFiltering::Enable;
    int _blendWeights = 4;
    int _shadowCascades = 2;
    float _shadowDistance = 40.0f;
    int _vSync = 1;
    int _maxShadowedLights = 4;
    float _deviceMaxAnisotropy = 0.0f;
    uint64_t _version = 1;
};

}  // namespace zz
