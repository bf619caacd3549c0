#include "engine/core/Transform.h"
#include "engine/core/Fields.h"
#include "engine/core/ObjectPool.h"
#include "engine/core/World.h"
#include <algorithm>
#include <cstddef>
#include <glm/gtc/matrix_transform.hpp>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zz {

ZZ_DEFINE_COMPONENT(Transform) {}

// A block: its capacity, then the children.
TransformChildren::size_type TransformChildren::capacity() const {
    return _external ? reinterpret_cast<const size_type*>(_items)[-1] : kInline;
}

void TransformChildren::grow() {
    const size_type capacity = this->capacity() * 2;
    static_assert(sizeof(size_type) == sizeof(Transform*));
    auto* block = static_cast<size_type*>(ObjectPool::allocateBlock((capacity + 1) * sizeof(Transform*)));
    block[0] = capacity;
    auto** items = reinterpret_cast<Transform**>(block + 1);
    std::copy(begin(), end(), items);
    if (_external) ObjectPool::releaseBlock(reinterpret_cast<size_type*>(_items) - 1);
    _items = items;
    _external = true;
}

TransformChildren::~TransformChildren() {
    if (_external) ObjectPool::releaseBlock(reinterpret_cast<size_type*>(_items) - 1);
}

void TransformChildren::insert(size_type index, Transform* t) {
    if (_size == capacity()) grow();
    Transform** at = items();
    std::copy_backward(at + index, at + _size, at + _size + 1);
    at[index] = t;
    ++_size;
}

void TransformChildren::erase(Transform* t) {
    Transform** at = items();
    _size = static_cast<std::uint32_t>(std::remove(at, at + _size, t) - at);
}

void Transform::markDirty() {
    // The layout below was worked out for 64-bit pointers and the Itanium C++ ABI (GCC, Clang);
    // elsewhere the lines fall differently, which costs speed but nothing else, so it is only
    // checked there. A failure means a member or a base class changed size: resize `_padding`
    // (or `_tail`) so that the lines start where the messages say.
#if defined(__GNUC__) && UINTPTR_MAX == UINT64_MAX
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    // The walk below reads and writes only the second line of each transform it reaches.
    static_assert(sizeof(Transform) == 256, "Transform: four whole lines, so the pool keeps each on line boundaries");
    static_assert(offsetof(Transform, _localPosition) == 64, "Transform: the second line starts at _localPosition");
    static_assert(offsetof(Transform, _listed) < 128, "Transform: the change flags sit on the second line");
    static_assert(offsetof(Transform, _parent) < 128,
                  "Transform: _parent is read with the dirty flag as the composing walks up");
    static_assert(offsetof(Transform, _dirty) < 128 && offsetof(Transform, _inverseDirty) < 128,
                  "Transform: the dirty flags sit on the second line");
    static_assert(offsetof(Transform, _world) == 128, "Transform: the world matrix is the third line");
    static_assert(offsetof(Transform, _worldRotation) == 192, "Transform: the fourth line starts at _worldRotation");
#pragma GCC diagnostic pop
#endif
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

void Transform::list() {
    _listed = true;
    _changeList->push_back(this);
}

void Transform::setChangeList(std::vector<Transform*>* list, void* tag) {
    _changeTag = list ? tag : nullptr;
    if (list == _changeList) return;
    if (_listed && _changeList) std::erase(*_changeList, this);
    _listed = false;
    _changeList = list;
}

Transform::~Transform() {
    setChangeList(nullptr);
    if (_inverse) ObjectPool::releaseBlock(_inverse);
}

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

#if defined(__SSE2__)
static_assert(sizeof(Matrix4) == 16 * sizeof(float) && sizeof(Quaternion) == 4 * sizeof(float));
static_assert(offsetof(Quaternion, x) == 0 && offsetof(Quaternion, w) == 3 * sizeof(float));

__m128 quatLoad(const Quaternion& q) { return _mm_loadu_ps(&q.x); }

// glm's p * q, each lane the same products summed in the same order (a - b is a + -b).
__m128 quatProduct(__m128 p, __m128 q) {
    const __m128 negW = _mm_castsi128_ps(_mm_set_epi32(int(0x80000000), 0, 0, 0));
    const __m128 negAll = _mm_castsi128_ps(_mm_set1_epi32(int(0x80000000)));
    const __m128 t1 = _mm_mul_ps(_mm_shuffle_ps(p, p, _MM_SHUFFLE(3, 3, 3, 3)), q);
    const __m128 t2 = _mm_mul_ps(_mm_shuffle_ps(p, p, _MM_SHUFFLE(0, 2, 1, 0)), _mm_shuffle_ps(q, q, _MM_SHUFFLE(0, 3, 3, 3)));
    const __m128 t3 = _mm_mul_ps(_mm_shuffle_ps(p, p, _MM_SHUFFLE(1, 0, 2, 1)), _mm_shuffle_ps(q, q, _MM_SHUFFLE(1, 1, 0, 2)));
    const __m128 t4 = _mm_mul_ps(_mm_shuffle_ps(p, p, _MM_SHUFFLE(2, 1, 0, 2)), _mm_shuffle_ps(q, q, _MM_SHUFFLE(2, 0, 2, 1)));
    __m128 r = _mm_add_ps(t1, _mm_xor_ps(t2, negW));
    r = _mm_add_ps(r, _mm_xor_ps(t3, negW));
    return _mm_add_ps(r, _mm_xor_ps(t4, negAll));
}

// glm::normalize: (w*w + x*x) + (y*y + z*z) under the root, the identity for a zero length.
__m128 quatNormalize(__m128 q) {
    const __m128 sq = _mm_mul_ps(q, q);
    const __m128 pairs = _mm_add_ps(sq, _mm_shuffle_ps(sq, sq, _MM_SHUFFLE(0, 1, 2, 3)));  // x+w, y+z, z+y, w+x
    const __m128 dot = _mm_add_ps(pairs, _mm_shuffle_ps(pairs, pairs, _MM_SHUFFLE(2, 3, 0, 1)));
    const __m128 len = _mm_sqrt_ps(dot);
    if (_mm_cvtss_f32(len) <= 0.0f) return _mm_set_ps(1.0f, 0.0f, 0.0f, 0.0f);
    return _mm_mul_ps(q, _mm_div_ps(_mm_set1_ps(1.0f), len));
}

// A parent's matrix, times a column (a, b, c, 0) of a local one.
struct ParentColumns {
    __m128 c0, c1, c2, c3;
    explicit ParentColumns(const Matrix4& m)
        : c0(_mm_loadu_ps(&m[0][0])), c1(_mm_loadu_ps(&m[1][0])), c2(_mm_loadu_ps(&m[2][0])), c3(_mm_loadu_ps(&m[3][0])) {}
    __m128 times(__m128 a, __m128 b, __m128 c) const {
        return _mm_add_ps(_mm_add_ps(_mm_mul_ps(c0, a), _mm_mul_ps(c1, b)), _mm_mul_ps(c2, c));
    }
};

template <int Lane>
__m128 spread(__m128 v) {
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(Lane, Lane, Lane, Lane));
}

// One column of glm::mat3_cast(q), scaled: 2 * (a + b) off the diagonal, 1 - 2 * (a + b) on
// it, each product and sum as glm makes them. The diagonal entry comes out in lane 0, the
// other two after it; `A*` and `B*` pick the factors of each lane's a and b, `negative` flips b.
template <int A1, int A2, int B1, int B2>
__m128 rotationColumn(__m128 q, __m128 negative, float scale) {
    const __m128 a = _mm_mul_ps(_mm_shuffle_ps(q, q, A1), _mm_shuffle_ps(q, q, A2));
    const __m128 b = _mm_xor_ps(_mm_mul_ps(_mm_shuffle_ps(q, q, B1), _mm_shuffle_ps(q, q, B2)), negative);
    const __m128 twice = _mm_mul_ps(_mm_set1_ps(2.0f), _mm_add_ps(a, b));
    const __m128 column = _mm_move_ss(twice, _mm_sub_ps(_mm_set1_ps(1.0f), twice));
    return _mm_mul_ps(column, _mm_set1_ps(scale));
}
#endif

// World values under a composed parent: parent * local for two matrices whose last rows are
// (0, 0, 0, 1), so each column is ((parent[0] * a + parent[1] * b) + parent[2] * c), plus
// parent[3] for the position, and glm's normalize(parent rotation * local rotation). The
// vector code does the very same operations lane by lane.
struct Pose {
    Matrix4& world;
    Quaternion& rotation;
    Vector3& scale;
};
#if defined(__GNUC__)
__attribute__((always_inline)) inline
#endif
void composeUnder(const Matrix4& parentWorld, const Quaternion& parentRotation, const Vector3& parentScale,
                  const Vector3& p, const Quaternion& q, const Vector3& s, const Pose& out) {
#if defined(__SSE2__)
    const __m128 rot = quatLoad(q);
    const __m128 lane1 = _mm_castsi128_ps(_mm_set_epi32(0, 0, int(0x80000000), 0));
    const __m128 lane2 = _mm_castsi128_ps(_mm_set_epi32(0, int(0x80000000), 0, 0));
    // Lanes: (yy + zz, xy + wz, xz - wy), (xx + zz, xy - wz, yz + wx), (xx + yy, xz + wy, yz - wx).
    const __m128 r0 = rotationColumn<_MM_SHUFFLE(0, 0, 0, 1), _MM_SHUFFLE(0, 2, 1, 1), _MM_SHUFFLE(0, 3, 3, 2),
                                     _MM_SHUFFLE(0, 1, 2, 2)>(rot, lane2, s.x);
    const __m128 r1 = rotationColumn<_MM_SHUFFLE(0, 1, 0, 0), _MM_SHUFFLE(0, 2, 1, 0), _MM_SHUFFLE(0, 3, 3, 2),
                                     _MM_SHUFFLE(0, 0, 2, 2)>(rot, lane1, s.y);
    const __m128 r2 = rotationColumn<_MM_SHUFFLE(0, 1, 0, 0), _MM_SHUFFLE(0, 2, 2, 0), _MM_SHUFFLE(0, 3, 3, 1),
                                     _MM_SHUFFLE(0, 0, 1, 1)>(rot, lane2, s.z);
    const ParentColumns m(parentWorld);
    float* world = &out.world[0][0];
    _mm_storeu_ps(world, m.times(spread<0>(r0), spread<1>(r0), spread<2>(r0)));
    _mm_storeu_ps(world + 4, m.times(spread<1>(r1), spread<0>(r1), spread<2>(r1)));
    _mm_storeu_ps(world + 8, m.times(spread<1>(r2), spread<2>(r2), spread<0>(r2)));
    _mm_storeu_ps(world + 12, _mm_add_ps(m.times(_mm_set1_ps(p.x), _mm_set1_ps(p.y), _mm_set1_ps(p.z)), m.c3));
    _mm_storeu_ps(&out.rotation.x, quatNormalize(quatProduct(quatLoad(parentRotation), rot)));
#else
    const Matrix4 local = localMatrix(p, q, s);
    for (int c = 0; c < 3; ++c)
        out.world[c] = parentWorld[0] * local[c][0] + parentWorld[1] * local[c][1] + parentWorld[2] * local[c][2];
    out.world[3] = parentWorld[0] * local[3][0] + parentWorld[1] * local[3][1] + parentWorld[2] * local[3][2] + parentWorld[3];
    out.rotation = glm::normalize(parentRotation * q);
#endif
    out.scale = s * parentScale;
}

}  // namespace

namespace {

// glm::normalize(q), and whether that equals `now` component by component.
Quaternion normalizedRotation(const Quaternion& q, const Quaternion& now, bool& same) {
#if defined(__SSE2__)
    const __m128 n = quatNormalize(quatLoad(q));
    same = _mm_movemask_ps(_mm_cmpeq_ps(n, quatLoad(now))) == 0xf;
    Quaternion r;
    _mm_storeu_ps(&r.x, n);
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
        // A bone's children are mostly dirty already (its parent was written just before), so
        // the walk mostly ends at them.
        t->markDirty();
    }
}

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
// Machines with AVX run the same arithmetic in three-operand instructions (no fused
// multiply-add: the results are the same bits).
__attribute__((target_clones("avx", "default")))
#endif
void Transform::compose() const {
    // Parents first, each once: the dirty ones form an unbroken line upwards from here (a clean
    // transform has clean ancestors). A line longer than the list composes its top part first.
    constexpr int kChain = 32;
    const Transform* chain[kChain];
    int n = 0;
    const Transform* top = this;
    while (top && top->_dirty && n < kChain) {
        chain[n++] = top;
        top = top->_parent;
    }
    if (top && top->_dirty) top->compose();
    while (n > 0) {
        const Transform& t = *chain[--n];
        if (t._parent) {
            const Transform& up = *t._parent;
            composeUnder(up._world, up._worldRotation, up._worldScale, t._localPosition, t._localRotation, t._localScale,
                         Pose{t._world, t._worldRotation, t._worldScale});
        } else {
            t._world = localMatrix(t._localPosition, t._localRotation, t._localScale);
            t._worldRotation = t._localRotation;
            t._worldScale = t._localScale;
        }
        t._dirty = false;
        t._inverseDirty = true;
    }
}

const Matrix4& Transform::inverseMatrix() const {
    if (_dirty) compose();
    if (!_inverse) _inverse = new (ObjectPool::allocateBlock(sizeof(Matrix4))) Matrix4(1.0f);
    if (_inverseDirty) {
        *_inverse = glm::inverse(_world);
        _inverseDirty = false;
    }
    return *_inverse;
}

Matrix4 Transform::worldToLocalMatrix() const { return inverseMatrix(); }

void Transform::setPosition(const Vector3& p) {
    setLocalPosition(_parent ? Vector3(_parent->inverseMatrix() * Vector4(p, 1.0f)) : p);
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
    _parent->_children.erase(this);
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
    TransformChildren& sib = _parent->_children;
    sib.erase(this);
    index = std::clamp(index, 0, static_cast<int>(sib.size()));
    sib.insert(static_cast<size_t>(index), this);
}

}  // namespace zz
