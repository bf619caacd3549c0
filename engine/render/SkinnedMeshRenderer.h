#pragma once
#include "engine/core/Handle.h"
#include "engine/render/Renderer.h"

#include <memory>
#include <vector>

namespace zz {

class Transform;

// Draws a mesh deformed by a skeleton: each vertex follows up to four bones (as many as the
// quality setting allows) through the mesh's bind poses. Bones are ordinary transforms,
// moved by the animator or the ragdoll.
class SkinnedMeshRenderer final : public Renderer {
    ZZ_COMPONENT(SkinnedMeshRenderer, Renderer)

    const std::shared_ptr<Mesh>& sharedMesh() const { return _mesh; }
    void setSharedMesh(std::shared_ptr<Mesh> mesh) { _mesh = std::move(mesh); }
    const std::vector<Handle<Transform>>& bones() const { return _bones; }
    void setBones(std::vector<Handle<Transform>> bones) { _bones = std::move(bones); }
    Transform* rootBone() const { return _rootBone.get(); }
    void setRootBone(Transform* bone) { _rootBone = bone; }

    // The current pose as a plain mesh in this renderer's local space.
    void bakeMesh(Mesh& out) const;

    Bounds bounds() const override;
    void collect(std::vector<DrawItem>& out) override;

private:
    // Bone world matrix x bind pose for each bone; a missing bone follows the renderer.
    void computeSkin(std::vector<Matrix4>& out) const;
    std::shared_ptr<Mesh> _mesh;
    std::vector<Handle<Transform>> _bones;
    Handle<Transform> _rootBone;
    std::vector<Matrix4> _skin;
};

}  // namespace zz
