#pragma once
#include "engine/core/Behaviour.h"

#include <memory>
#include <string>

namespace zz {

class Material;

// Base of the full-screen effects on a camera: after the camera has drawn, each enabled effect
// on its object (in component order) draws the image into the next. Switching one off is
// flipping its enabled flag.
class ImageEffect : public Behaviour {
    ZZ_COMPONENT(ImageEffect, Behaviour)

protected:
    // The effect's material, made from the named shader on first use.
    Material& effectMaterial(const char* shaderName);

private:
    std::shared_ptr<Material> _effectMaterial;
};

}  // namespace zz
