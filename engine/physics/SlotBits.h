#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zz {

// One bit for each slot of a list kept elsewhere, visited in slot order: what the physics
// world's passes have to look at, without touching the slots they can pass over.
class SlotBits {
public:
    // Room for `slots` slots; slots that come with it are clear.
    void fit(size_t slots) { _words.resize((slots + 63) / 64); }
    // Exactly `slots` slots, all set: none past the end.
    void fill(size_t slots) {
        _words.assign((slots + 63) / 64, ~uint64_t(0));
        if (slots % 64) _words.back() = (uint64_t(1) << (slots % 64)) - 1;
    }
    bool test(size_t slot) const { return (_words[slot >> 6] >> (slot & 63)) & 1u; }
    void set(size_t slot, bool on = true) {
        const uint64_t mask = uint64_t(1) << (slot & 63);
        if (on)
            _words[slot >> 6] |= mask;
        else
            _words[slot >> 6] &= ~mask;
    }
    // Calls f(slot) for every set slot in order. Each word is read before its slots are
    // visited, so f may clear the slot it is given.
    template <class F>
    void forEach(F&& f) const {
        for (size_t w = 0; w < _words.size(); ++w)
            for (uint64_t bits = _words[w]; bits != 0; bits &= bits - 1)
                f(w * 64 + static_cast<size_t>(std::countr_zero(bits)));
    }
    // The same, clearing every slot as it goes.
    template <class F>
    void take(F&& f) {
        for (size_t w = 0; w < _words.size(); ++w) {
            uint64_t bits = _words[w];
            if (!bits) continue;
            _words[w] = 0;
            for (; bits != 0; bits &= bits - 1) f(w * 64 + static_cast<size_t>(std::countr_zero(bits)));
        }
    }

private:
    std::vector<uint64_t> _words;
};

}  // namespace zz
