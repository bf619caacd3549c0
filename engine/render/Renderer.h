#pragma once
#include "engine/core/Behaviour.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderTypes.h"

#include <memory>
#include <vector>

namespace zz {

class Material;

// What makes an object visible: the base of the mesh and skinned mesh renderers. Disabling
// it hides the mesh without deactivating the object. material() gives this renderer its own
// copy of the shared material on first use, so changing it leaves other renderers alone;
// sharedMaterial() is the material as assigned.
class Renderer : public Behaviour {
    ZZ_COMPONENT(Renderer, Behaviour)

    std::shared_ptr<Material> material();
    void setMaterial(std::shared_ptr<Material> material);
    std::shared_ptr<Material> sharedMaterial() const;
    void setSharedMaterial(std::shared_ptr<Material> material);
    const std::vector<std::shared_ptr<Material>>& sharedMaterials() const { return _materials; }
    void setSharedMaterials(std::vector<std::shared_ptr<Material>> materials);

    bool castShadows() const { return _castShadows; }
    void setCastShadows(bool on) { _castShadows = on; }

    // World-space box around what this renderer draws.
    virtual Bounds bounds() const = 0;
    // Adds this frame's draws (one per material).
    virtual void collect(std::vector<DrawItem>& out) = 0;

protected:
    void onEnable() override;
    void onDisable() override;
    // The materials to draw with: the assigned ones, or the default material when none is
    // assigned, so a renderer set up without one still shows its mesh.
    const std::vector<std::shared_ptr<Material>>& drawMaterials() const;
    std::vector<std::shared_ptr<Material>> _materials;
    bool _castShadows = true;
    bool _ownsMaterial = false;
};

}  // namespace zz
