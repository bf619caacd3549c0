#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <string_view>
#include <vector>

namespace zz {

enum class Space { Self, World };

class Transform;

// A transform's children in their order. Most transforms have none or one (a bone's chain):
// that one is kept inside the transform, on the line its changes touch anyway; more go to a
// block of their own, which is kept (and grown) from then on, so pointers into it stay good
// while children leave. Read like a vector; changed only by Transform and the world.
class TransformChildren {
public:
    using value_type = Transform*;
    using size_type = std::size_t;
    using const_iterator = Transform* const*;
    using iterator = const_iterator;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;
    using reverse_iterator = const_reverse_iterator;
    static constexpr std::uint32_t kInline = 1;

    TransformChildren() : _inline{nullptr} {}
    TransformChildren(const TransformChildren&) = delete;
    TransformChildren& operator=(const TransformChildren&) = delete;
    ~TransformChildren();

    const_iterator data() const { return _external ? _items : _inline; }
    const_iterator begin() const { return data(); }
    const_iterator end() const { return data() + _size; }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }
    size_type size() const { return _size; }
    bool empty() const { return _size == 0; }
    Transform* operator[](size_type i) const { return data()[i]; }
    Transform* front() const { return data()[0]; }
    Transform* back() const { return data()[_size - 1]; }
    operator std::vector<Transform*>() const { return {begin(), end()}; }

    void push_back(Transform* t) { insert(_size, t); }
    // At `index` (at most size()), the later ones moved up by one.
    void insert(size_type index, Transform* t);
    // Every place t is at, the later ones moved down; nothing when it is not there.
    void erase(Transform* t);

private:
    Transform** items() { return _external ? _items : _inline; }
    size_type capacity() const;
    void grow();

    union {
        Transform* _inline[kInline];
        Transform** _items;  // after the block's capacity
    };
    std::uint32_t _size = 0;
    bool _external = false;
};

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
    const TransformChildren& children() const { return _children; }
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
        if (_changeList && !_listed) list();
    }
    void list();
    void detachFromParent();
    void compose() const;
    const Matrix4& inverseMatrix() const;

    // Laid out by who reads what, a cache line each (the pool hands a transform's 256 bytes
    // out on a line boundary). The first line is the object's header and what is rarely read;
    // the padding keeps the lines below on their boundaries. The second holds
    // what a change reads and writes (the animated local pose, the version, the change list,
    // the children and the flags) and the parent, so marking a rig dirty touches one line per
    // transform, and so does the composing's walk up the dirty ones. The third is the world
    // matrix; the fourth the rest of what the composing reads from the parent and writes.
    mutable Matrix4* _inverse = nullptr;  // made on the first read of the inverse
    alignas(8) unsigned char _padding[16] = {};

    Vector3 _localPosition{0.0f};
    Quaternion _localRotation{1, 0, 0, 0};
    uint32_t _version = 0;
    std::vector<Transform*>* _changeList = nullptr;
    Transform* _parent = nullptr;
    [[no_unique_address]] TransformChildren _children;  // the flags fill the end of its room
    mutable bool _dirty = true;
    mutable bool _inverseDirty = true;
    bool _listed = false;

    mutable Matrix4 _world{1.0f};

    mutable Quaternion _worldRotation{1, 0, 0, 0};
    mutable Vector3 _worldScale{1.0f};
    Vector3 _localScale{1.0f};
    void* _changeTag = nullptr;
    unsigned char _tail[16] = {};  // the rest of the fourth line
};

}  // namespace zz
