/*
 * Holds the run's single set of quality values and forces each request into the supported range.
 * The setters raise the version even when the value stays the same, so a reader comparing versions
 * may refresh without need.
 */
#include "engine/render/QualitySettings.h"

#include <algorithm>

namespace zz {

QualitySettings& QualitySettings::current() {
    static QualitySettings settings;
    return settings;
}

void QualitySettings::setMasterTextureLimit(int limit) {
    _textureLimit = std::clamp(limit, 0, 2);
    ++_version;
}

void QualitySettings::setMaxShadowedLights(int n) {
    _maxShadowedLights = std::clamp(n, 0, 16);
    ++_version;
}

void QualitySettings::setAntiAliasing(int samples) {
    // The nearest supported count below or at the request (3 -> 2, 100 -> 8, negative -> 0).
    _antiAliasing = samples >= 8 ? 8 : samples >= 4 ? 4 : samples >= 2 ? 2 : 0;
    ++_version;
}

void QualitySettings::setAnisotropicFiltering(AnisotropicFiltering mode) {
    // Going through int catches a number cast to the enumeration from outside its range: 7 becomes
    // ForceEnable.
    int m = std::clamp(static_cast<int>(mode), 0, 2);
    _anisotropic = static_cast<AnisotropicFiltering>(m);
    ++_version;
}

void QualitySettings::setBlendWeights(int weights) {
    // Rounds down to a supported count: 3 gives 2, and 0 gives 1.
    _blendWeights = weights >= 4 ? 4 : weights >= 2 ? 2 : 1;
    ++_version;
}

void QualitySettings::setShadowCascades(int cascades) {
    _shadowCascades = cascades >= 4 ? 4 : cascades >= 2 ? 2 : 0;
    ++_version;
}

void QualitySettings::setVSyncCount(int count) {
    _vSync = count > 0 ? 1 : 0;
    ++_version;
}

float QualitySettings::anisotropyFor(int textureLevel) const {
    switch (_anisotropic) {
        case AnisotropicFiltering::Disable: return 1.0f;
        case AnisotropicFiltering::Enable: return static_cast<float>(std::max(textureLevel, 1));
        // Forced mode lifts low levels too: 1 becomes 9, 12 stays and 32 becomes 16.
        case AnisotropicFiltering::ForceEnable: return static_cast<float>(std::clamp(textureLevel, 9, 16));
    }
    return 1.0f;
}

}  // namespace zz
