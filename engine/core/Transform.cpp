#include "engine/core/Transform.h"
#include "engine/core/Fields.h"
#include "engine/core/World.h"
#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zz {

ZZ_DEFINE_COMPONENT(Transform) {}

void Transform::markDirty() {
    ++_version;
    noteChange();
    _dirty = true;
    _inverseDirty = true;
    // A clean node has clean ancestors, so a dirty child already has a dirty subtree.
    for (Transform* c : _children)
        if (!c->_dirty) c->markDirty();
        else {
            ++c->_version;
            c->noteChange();
        }
}

void Transform::setChangeList(std::vector<Transform*>* list, void* tag) {
    _changeTag = list ? tag : nullptr;
    if (list == _changeList) return;
    if (_listed && _changeList) std::erase(*_changeList, this);
    _listed = false;
    _changeList = list;
}

Transform::~Transform() { setChangeList(nullptr); }

void Transform::setLocalPosition(const Vector3& p) {
    _localPosition = p;
    markDirty();
}
void Transform::setLocalRotation(const Quaternion& q) {
    _localRotation = glm::normalize(q);
    markDirty();
}
void Transform::setLocalPositionAndRotation(const Vector3& p, const Quaternion& q) {
    const Quaternion r = glm::normalize(q);
    if (p == _localPosition && r == _localRotation) return;
    _localPosition = p;
    _localRotation = r;
    markDirty();
}
namespace {
// glm::normalize(q) with the rotation already compared to `now`: whether they are equal
// component by component. Four lanes at a time where there are lanes, with glm's operations
// in glm's order (its dot product adds w*w + x*x and y*y + z*z, then the two), so the
// result is glm's to the bit.
inline Quaternion normalizedRotation(const Quaternion& q, const Quaternion& now, bool& same) {
#if defined(__SSE2__)
    const __m128 v = _mm_loadu_ps(&q.x);  // x, y, z, w
    const __m128 p = _mm_mul_ps(v, v);
    const __m128 pairs = _mm_add_ps(p, _mm_shuffle_ps(p, p, _MM_SHUFFLE(0, 1, 2, 3)));  // x+w, y+z, _, _
    // sqrtss, std::sqrt's own instruction, without its check for a negative sum of squares.
    const float len = _mm_cvtss_f32(_mm_sqrt_ss(_mm_add_ss(pairs, _mm_shuffle_ps(pairs, pairs, _MM_SHUFFLE(1, 1, 1, 1)))));
    Quaternion r(1, 0, 0, 0);
    if (!(len <= 0.0f)) {
        const float oneOverLen = 1.0f / len;
        const __m128 n = _mm_mul_ps(v, _mm_set1_ps(oneOverLen));
        same = _mm_movemask_ps(_mm_cmpeq_ps(n, _mm_loadu_ps(&now.x))) == 0xf;
        _mm_storeu_ps(&r.x, n);
        return r;
    }
    same = r == now;
    return r;
#else
    const Quaternion r = glm::normalize(q);
    same = r == now;
    return r;
#endif
}
}  // namespace

void Transform::setLocalPositionsAndRotations(std::span<Transform* const> targets, const Vector3* positions,
                                              const Quaternion* rotations, size_t stride) {
    const char* p = reinterpret_cast<const char*>(positions);
    const char* q = reinterpret_cast<const char*>(rotations);
    for (Transform* t : targets) {
        const Vector3& position = *reinterpret_cast<const Vector3*>(p);
        const Quaternion& rotation = *reinterpret_cast<const Quaternion*>(q);
        p += stride;
        q += stride;
        if (!t) continue;
        bool sameRotation;
        const Quaternion r = normalizedRotation(rotation, t->_localRotation, sameRotation);
        if (sameRotation && position == t->_localPosition) continue;
        t->_localPosition = position;
        t->_localRotation = r;
        // markDirty(), its first level written out: a bone's children are mostly dirty
        // already (its parent was written just before), so the walk mostly ends here.
        ++t->_version;
        t->noteChange();
        t->_dirty = true;
        t->_inverseDirty = true;
        for (Transform* c : t->_children)
            if (!c->_dirty) c->markDirty();
            else {
                ++c->_version;
                c->noteChange();
            }
    }
}

void Transform::setLocalScale(const Vector3& s) {
    _localScale = s;
    markDirty();
}
Vector3 Transform::localEulerAngles() const { return math::eulerAngles(_localRotation); }
void Transform::setLocalEulerAngles(const Vector3& d) { setLocalRotation(math::euler(d)); }

namespace {

// translate(p) * rotate(q) * scale(s), multiplied out: the rotation's columns scaled, the
// position last. The products with the zeros of those matrices add nothing.
Matrix4 localMatrix(const Vector3& p, const Quaternion& q, const Vector3& s) {
    const glm::mat3 r = glm::mat3_cast(q);
    return Matrix4(Vector4(r[0] * s.x, 0.0f), Vector4(r[1] * s.y, 0.0f), Vector4(r[2] * s.z, 0.0f), Vector4(p, 1.0f));
}

// parent * local for two matrices whose last rows are (0, 0, 0, 1), as every transform's are:
// the terms a full product would add for that row are zeros.
Matrix4 affineProduct(const Matrix4& parent, const Matrix4& local) {
    Matrix4 m;
    for (int c = 0; c < 3; ++c)
        m[c] = parent[0] * local[c][0] + parent[1] * local[c][1] + parent[2] * local[c][2];
    m[3] = parent[0] * local[3][0] + parent[1] * local[3][1] + parent[2] * local[3][2] + parent[3];
    return m;
}

}  // namespace

void Transform::compose() const {
    const Matrix4 local = localMatrix(_localPosition, _localRotation, _localScale);
    if (_parent) {
        _world = affineProduct(_parent->localToWorldMatrix(), local);
        _worldRotation = glm::normalize(_parent->_worldRotation * _localRotation);
        _worldScale = _localScale * _parent->_worldScale;
    } else {
        _world = local;
        _worldRotation = _localRotation;
        _worldScale = _localScale;
    }
    _dirty = false;
    _inverseDirty = true;
}

const Matrix4& Transform::localToWorldMatrix() const {
    if (_dirty) compose();
    return _world;
}

const Matrix4& Transform::inverseMatrix() const {
    if (_dirty) compose();
    if (_inverseDirty) {
        _inverse = glm::inverse(_world);
        _inverseDirty = false;
    }
    return _inverse;
}

Matrix4 Transform::worldToLocalMatrix() const { return inverseMatrix(); }

Vector3 Transform::position() const { return Vector3(localToWorldMatrix()[3]); }

void Transform::setPosition(const Vector3& p) {
    setLocalPosition(_parent ? Vector3(_parent->inverseMatrix() * Vector4(p, 1.0f)) : p);
}

Quaternion Transform::rotation() const {
    if (_dirty) compose();
    return _worldRotation;
}

void Transform::setRotation(const Quaternion& q) {
    setLocalRotation(_parent ? glm::inverse(_parent->rotation()) * q : q);
}

Vector3 Transform::eulerAngles() const { return math::eulerAngles(rotation()); }
void Transform::setEulerAngles(const Vector3& d) { setRotation(math::euler(d)); }

void Transform::setPositionAndRotation(const Vector3& p, const Quaternion& q) {
    setRotation(q);
    setPosition(p);
}

Vector3 Transform::lossyScale() const {
    if (_dirty) compose();
    return _worldScale;
}

Vector3 Transform::forward() const { return rotation() * math::kForward; }
Vector3 Transform::right() const { return rotation() * math::kRight; }
Vector3 Transform::up() const { return rotation() * math::kUp; }
void Transform::setForward(const Vector3& f) { setRotation(math::lookRotation(f, math::kUp)); }

Vector3 Transform::transformPoint(const Vector3& p) const { return Vector3(localToWorldMatrix() * Vector4(p, 1.0f)); }
Vector3 Transform::inverseTransformPoint(const Vector3& p) const {
    return Vector3(inverseMatrix() * Vector4(p, 1.0f));
}
Vector3 Transform::transformDirection(const Vector3& d) const { return rotation() * d; }
Vector3 Transform::inverseTransformDirection(const Vector3& d) const { return glm::inverse(rotation()) * d; }
Vector3 Transform::transformVector(const Vector3& v) const { return Vector3(localToWorldMatrix() * Vector4(v, 0.0f)); }
Vector3 Transform::inverseTransformVector(const Vector3& v) const {
    return Vector3(inverseMatrix() * Vector4(v, 0.0f));
}

void Transform::translate(const Vector3& delta, Space relativeTo) {
    setPosition(position() + (relativeTo == Space::Self ? transformDirection(delta) : delta));
}

void Transform::rotate(const Vector3& axis, float degrees, Space relativeTo) {
    Quaternion q = math::angleAxis(degrees, axis);
    if (relativeTo == Space::Self) setLocalRotation(_localRotation * q);
    else setRotation(q * rotation());
}

void Transform::rotate(const Vector3& euler, Space relativeTo) {
    Quaternion q = math::euler(euler);
    if (relativeTo == Space::Self) setLocalRotation(_localRotation * q);
    else setRotation(q * rotation());
}

void Transform::lookAt(const Vector3& point, const Vector3& worldUp) {
    Vector3 d = point - position();
    if (glm::dot(d, d) < 1e-12f) return;
    setRotation(math::lookRotation(d, worldUp));
}

void Transform::lookAt(const Transform& target, const Vector3& worldUp) { lookAt(target.position(), worldUp); }

void Transform::detachFromParent() {
    if (!_parent) return;
    auto& sib = _parent->_children;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    _parent = nullptr;
}

void Transform::setParent(Transform* parent, bool worldPositionStays) {
    if (parent == _parent) return;
    // Refuse cycles: a transform cannot go under its own descendant.
    for (Transform* p = parent; p; p = p->_parent)
        if (p == this) return;
    Vector3 pos = position();
    Quaternion rot = rotation();
    Vector3 scale = lossyScale();
    Transform* old = _parent;
    detachFromParent();
    _parent = parent;
    if (parent) parent->_children.push_back(this);
    if (worldPositionStays) {
        Vector3 parentScale = parent ? parent->lossyScale() : Vector3(1.0f);
        _localScale = Vector3(parentScale.x != 0 ? scale.x / parentScale.x : scale.x,
                              parentScale.y != 0 ? scale.y / parentScale.y : scale.y,
                              parentScale.z != 0 ? scale.z / parentScale.z : scale.z);
        _localRotation = parent ? glm::normalize(glm::inverse(parent->rotation()) * rot) : rot;
        markDirty();
        setPosition(pos);
    } else {
        markDirty();
    }
    world().reparented(gameObject(), old);
}

Transform* Transform::find(std::string_view name) const {
    size_t slash = name.find('/');
    std::string_view head = name.substr(0, slash);
    for (Transform* c : _children) {
        if (c->gameObject().name() != head) continue;
        if (slash == std::string_view::npos) return c;
        if (Transform* deeper = c->find(name.substr(slash + 1))) return deeper;
    }
    return nullptr;
}

Transform* Transform::root() const {
    const Transform* t = this;
    while (t->_parent) t = t->_parent;
    return const_cast<Transform*>(t);
}

bool Transform::isChildOf(const Transform& ancestor) const {
    for (const Transform* t = this; t; t = t->_parent)
        if (t == &ancestor) return true;
    return false;
}

int Transform::siblingIndex() const {
    if (!_parent) {
        auto& roots = world().roots();
        auto it = std::find(roots.begin(), roots.end(), &gameObject());
        return it == roots.end() ? 0 : static_cast<int>(it - roots.begin());
    }
    auto& sib = _parent->_children;
    return static_cast<int>(std::find(sib.begin(), sib.end(), this) - sib.begin());
}

void Transform::setSiblingIndex(int index) {
    if (!_parent) return;
    auto& sib = _parent->_children;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    index = std::clamp(index, 0, static_cast<int>(sib.size()));
    sib.insert(sib.begin() + index, this);
}

}  // namespace zz
