#pragma once
// Which of the 32 layers collide with which. Symmetric; every pair collides by default.
// Layer names live with the engine core; this only holds the interaction table.
#include <array>
#include <cstdint>

namespace zz {

class LayerMatrix {
public:
    static constexpr int kLayerCount = 32;

    LayerMatrix() { _rows.fill(~0u); }

    bool collides(int a, int b) const {
        return valid(a) && valid(b) && (_rows[a] & (1u << b)) != 0;
    }
    void setCollides(int a, int b, bool collide) {
        if (!valid(a) || !valid(b)) return;
        if (collide) {
            _rows[a] |= 1u << b;
            _rows[b] |= 1u << a;
        } else {
            _rows[a] &= ~(1u << b);
            _rows[b] &= ~(1u << a);
        }
    }
    // Layers that layer `a` collides with, as a mask.
    uint32_t row(int a) const { return valid(a) ? _rows[a] : 0u; }
    // Union of the rows of every layer in `layers`.
    uint32_t rowsOf(uint32_t layers) const {
        uint32_t out = 0;
        for (int i = 0; i < kLayerCount; ++i)
            if (layers & (1u << i)) out |= _rows[i];
        return out;
    }

private:
    static bool valid(int layer) { return layer >= 0 && layer < kLayerCount; }
    std::array<uint32_t, kLayerCount> _rows{};
};

}  // namespace zz
