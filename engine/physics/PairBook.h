#pragma once
// Contact bookkeeping between physics steps: the pairs seen in this step are compared with
// those of the previous step, giving "entered", "stays" and "left". A pair is keyed by the
// creation order of its two colliders. The order of the changes is deterministic: this
// step's pairs in the order they were added (Bullet finds them in the same order for the
// same sequence of steps), then the pairs that left, in the order they were last seen.
#include <cstdint>
#include <utility>
#include <vector>

namespace zz {

enum class PairChange : uint8_t { Entered, Stays, Left };

template <class T>
class PairBook {
public:
    struct Entry {
        uint64_t key = 0;  // earlier collider's creation order above, the later one's below
        T data{};
    };

    // Records a pair seen in this step, by the creation orders of its colliders (which must
    // fit 32 bits); duplicates are fine.
    void add(uint64_t a, uint64_t b, const T& data) {
        if (a > b) std::swap(a, b);
        _current.push_back({(a << 32) | (b & 0xffffffffu), data});
    }

    // Compares this step with the previous one and calls f(change, entry); "left" entries
    // carry the data recorded when the pair was last seen. The step's pairs then become the
    // previous ones.
    template <class F>
    void finishStep(F&& f) {
        _nextTable.reset(_current.size());
        size_t kept = 0;
        for (size_t i = 0; i < _current.size(); ++i) {
            if (!_nextTable.insert(_current[i].key, static_cast<uint32_t>(kept))) continue;  // seen already
            if (kept != i) _current[kept] = _current[i];
            const Entry& e = _current[kept++];
            const uint32_t before = _previousTable.find(e.key);
            if (before != Table::kMissing) _stillThere[before] = 1;
            f(before != Table::kMissing ? PairChange::Stays : PairChange::Entered, e);
        }
        _current.resize(kept);
        for (size_t i = 0; i < _previous.size(); ++i)
            if (!_stillThere[i]) f(PairChange::Left, _previous[i]);
        _previous.swap(_current);
        std::swap(_previousTable, _nextTable);
        _stillThere.assign(_previous.size(), 0);
        _current.clear();
    }

    const std::vector<Entry>& previous() const { return _previous; }
    void clear() {
        _previous.clear();
        _current.clear();
        _stillThere.clear();
        _previousTable.reset(0);
    }

private:
    // Open addressing from key to index; keys are never 0 (creation orders start at 1).
    class Table {
    public:
        static constexpr uint32_t kMissing = ~0u;
        void reset(size_t count) {
            size_t capacity = 16;
            while (capacity < count * 2) capacity <<= 1;  // at most half full: short probe runs
            _slots.assign(capacity, Slot{});
            _mask = capacity - 1;
        }
        bool insert(uint64_t key, uint32_t index) {
            for (size_t i = hash(key);; i = (i + 1) & _mask) {
                Slot& s = _slots[i];
                if (s.key == key) return false;
                if (s.key == 0) {
                    s = {key, index};
                    return true;
                }
            }
        }
        uint32_t find(uint64_t key) const {
            if (_slots.empty()) return kMissing;
            for (size_t i = hash(key);; i = (i + 1) & _mask) {
                const Slot& s = _slots[i];
                if (s.key == key) return s.index;
                if (s.key == 0) return kMissing;
            }
        }

    private:
        struct Slot {
            uint64_t key = 0;
            uint32_t index = 0;
        };
        size_t hash(uint64_t key) const { return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 20) & _mask; }
        std::vector<Slot> _slots;
        size_t _mask = 0;
    };

    std::vector<Entry> _previous, _current;
    std::vector<uint8_t> _stillThere;  // per previous entry: seen again this step
    Table _previousTable, _nextTable;
};

}  // namespace zz
