#pragma once
// A designer-edited float curve: keys with a value and an in and an out slope, evaluated with
// cubic Hermite interpolation between neighbouring keys. Before the first key and after the
// last one the curve holds that key's value. Used for bob shapes and other tuned responses.
#include <cstddef>
#include <vector>

namespace zz {

template <class T>
class RecordBuilder;

struct CurveKey {
    float time = 0.0f;
    float value = 0.0f;
    float inSlope = 0.0f;   // slope arriving at the key from the left
    float outSlope = 0.0f;  // slope leaving the key to the right

    static void declareRecord(RecordBuilder<CurveKey>& r);
};

class AnimationCurve {
public:
    AnimationCurve() = default;
    explicit AnimationCurve(std::vector<CurveKey> keys);

    // Keys are kept in ascending time; adding one re-sorts.
    void addKey(const CurveKey& key);
    void addKey(float time, float value) { addKey(CurveKey{time, value, 0.0f, 0.0f}); }
    const std::vector<CurveKey>& keys() const { return _keys; }
    void setKeys(std::vector<CurveKey> keys);
    int length() const { return static_cast<int>(_keys.size()); }
    bool empty() const { return _keys.empty(); }
    const CurveKey& operator[](int index) const { return _keys[static_cast<size_t>(index)]; }

    // 0 for a curve without keys.
    float evaluate(float time) const;

    static void declareRecord(RecordBuilder<AnimationCurve>& r);
    // Keys read from a file may come in any order.
    void recordLoaded() { sortKeys(); }

private:
    void sortKeys();
    std::vector<CurveKey> _keys;
};

}  // namespace zz
