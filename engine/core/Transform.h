#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include <span>
#include <string_view>
#include <vector>

namespace zz {

enum class Space { Self, World };

// Position, rotation and scale of an object, relative to its parent. World values (the
// matrix, rotation, accumulated scale and the inverse matrix) are composed on demand and
// cached until this transform or one above it changes: a change marks the subtree below
// dirty (a clean transform always has clean ancestors), and the next read composes them
// again from the parent's cached values.
class Transform final : public Component {
    ZZ_COMPONENT(Transform, Component)

    Vector3 localPosition() const { return _localPosition; }
    void setLocalPosition(const Vector3& p);
    Quaternion localRotation() const { return _localRotation; }
    void setLocalRotation(const Quaternion& q);
    Vector3 localScale() const { return _localScale; }
    void setLocalScale(const Vector3& s);
    // Both at once (an animated bone): one change where two setters would make two; a value
    // equal to the present one is no change at all.
    void setLocalPositionAndRotation(const Vector3& p, const Quaternion& q);
    // The same for many transforms at once (a rig posed every frame), in their order, with
    // the same versions, change-list entries and dirty flags as one call each: element i is
    // read from `positions` and `rotations` advanced by i * stride bytes. Null targets are
    // skipped.
    static void setLocalPositionsAndRotations(std::span<Transform* const> targets, const Vector3* positions,
                                              const Quaternion* rotations, size_t stride);
    Vector3 localEulerAngles() const;
    void setLocalEulerAngles(const Vector3& degrees);

    Vector3 position() const {
        if (_dirty) compose();
        return Vector3(_world[3]);
    }
    void setPosition(const Vector3& p);
    Quaternion rotation() const {
        if (_dirty) compose();
        return _worldRotation;
    }
    void setRotation(const Quaternion& q);
    Vector3 eulerAngles() const;
    void setEulerAngles(const Vector3& degrees);
    void setPositionAndRotation(const Vector3& p, const Quaternion& q);
    // Accumulated scale per axis (ignores rotation and shear).
    Vector3 lossyScale() const {
        if (_dirty) compose();
        return _worldScale;
    }

    Vector3 forward() const;
    Vector3 right() const;
    Vector3 up() const;
    void setForward(const Vector3& f);

    Vector3 transformPoint(const Vector3& local) const;
    Vector3 inverseTransformPoint(const Vector3& world) const;
    Vector3 transformDirection(const Vector3& local) const;  // rotation only
    Vector3 inverseTransformDirection(const Vector3& world) const;
    Vector3 transformVector(const Vector3& local) const;  // rotation and scale
    Vector3 inverseTransformVector(const Vector3& world) const;

    void translate(const Vector3& delta, Space relativeTo = Space::Self);
    void rotate(const Vector3& axis, float degrees, Space relativeTo = Space::Self);
    void rotate(const Vector3& eulerDegrees, Space relativeTo = Space::Self);
    void lookAt(const Vector3& worldPoint, const Vector3& worldUp = math::kUp);
    void lookAt(const Transform& target, const Vector3& worldUp = math::kUp);

    const Matrix4& localToWorldMatrix() const {
        if (_dirty) compose();
        return _world;
    }
    Matrix4 worldToLocalMatrix() const;

    Transform* parent() const { return _parent; }
    // Keeps the world pose by default, as re-parenting a thrown or stuck object needs.
    void setParent(Transform* parent, bool worldPositionStays = true);
    int childCount() const { return static_cast<int>(_children.size()); }
    Transform* child(int index) const { return _children[static_cast<size_t>(index)]; }
    const std::vector<Transform*>& children() const { return _children; }
    // A direct child by exact name, active or not; a '/' path walks down several levels.
    Transform* find(std::string_view name) const;
    Transform* root() const;
    bool isChildOf(const Transform& ancestor) const;  // true for itself too
    int siblingIndex() const;
    void setSiblingIndex(int index);

    // Bumped whenever this transform's world pose may have changed; systems compare it to
    // notice objects moved by code.
    uint32_t version() const { return _version; }

    // For the one system that must hear of every change (the physics world, which would
    // otherwise look at every collider's version each step): the first change of pose, or of
    // the object's layer, after the transform was taken off the list appends it once.
    // Null stops it (and takes it off the list). `tag` is the system's own, handed back by
    // changeTag() (what the system keeps about this transform).
    void setChangeList(std::vector<Transform*>* list, void* tag = nullptr);
    void* changeTag() const { return _changeTag; }
    // The system took it off its list.
    void clearListed() { _listed = false; }

    ~Transform() override;

private:
    friend class GameObject;
    friend class World;
    void markDirty();
    void noteChange() {
        if (_changeList && !_listed) {
            _listed = true;
            _changeList->push_back(this);
        }
    }
    void detachFromParent();
    void compose() const;
    const Matrix4& inverseMatrix() const;

    Vector3 _localPosition{0.0f};
    Quaternion _localRotation{1, 0, 0, 0};
    Vector3 _localScale{1.0f};
    Transform* _parent = nullptr;
    std::vector<Transform*> _children;
    mutable Matrix4 _world{1.0f};
    mutable Matrix4 _inverse{1.0f};
    mutable Quaternion _worldRotation{1, 0, 0, 0};
    mutable Vector3 _worldScale{1.0f};
    mutable bool _dirty = true;
    mutable bool _inverseDirty = true;
    uint32_t _version = 0;
    bool _listed = false;
    std::vector<Transform*>* _changeList = nullptr;
    void* _changeTag = nullptr;
};

}  // namespace zz
