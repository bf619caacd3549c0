/*
 * Manages a renderer's material slots and its place in the render system's list. Slot 0 is either
 * shared or this renderer's own, and _ownsMaterial records which, so a private copy is made at
 * most once per assignment.
 */
#include "engine/render/Renderer.h"

#include "engine/core/Asset.h"
#include "engine/core/Fields.h"
#include "engine/core/World.h"
#include "engine/render/Material.h"
#include "engine/render/RenderSystem.h"


namespace zz {

ZZ_DEFINE_COMPONENT(Renderer) {
    type.field("materials", &Renderer::_materials);
    type.field("castShadows", &Renderer::_castShadows);
}

std::shared_ptr<Material> Renderer::material() {
    if (_materials.empty() || !_materials[0]) return nullptr;
    // The copy replaces slot 0, so sharedMaterial() and drawMaterials() return it from now on.
    // Further slots stay shared.
    if (!_ownsMaterial) {
        _materials[0] = _materials[0]->copy();
        _ownsMaterial = true;
    }
    return _materials[0];
}

void Renderer::setMaterial(std::shared_ptr<Material> material) {
    setSharedMaterial(std::move(material));
    // Must follow setSharedMaterial(), which clears the flag. With it set, material() hands back
    // this very instance instead of a copy.
    _ownsMaterial = true;
}

std::shared_ptr<Material> Renderer::sharedMaterial() const { return _materials.empty() ? nullptr : _materials[0]; }

void Renderer::setSharedMaterial(std::shared_ptr<Material> material) {
    if (_materials.empty()) _materials.resize(1);
    _materials[0] = std::move(material);
    _ownsMaterial = false;
}

void Renderer::setSharedMaterials(std::vector<std::shared_ptr<Material>> materials) {
    _materials = std::move(materials);
    _ownsMaterial = false;
}

const std::vector<std::shared_ptr<Material>>& Renderer::drawMaterials() const {
    if (!_materials.empty()) return _materials;
    // Loaded once, on first need, and shared by all renderers with an empty list. A list holding a
    // null entry is not empty and is returned as it is.
    static const std::vector<std::shared_ptr<Material>> fallback{Assets::load<Material>("Default-Material")};
    return fallback;
}

void Renderer::onEnable() { world().system<RenderSystem>().add(this); }

void Renderer::onDisable() {
    if (auto* rs = world().findSystem<RenderSystem>()) rs->remove(this);
}

}  // namespace zz
