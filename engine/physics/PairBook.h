#pragma once
// Contact bookkeeping between physics steps: the pairs seen in this step are compared with
// those of the previous step, giving "entered", "stays" and "left" in a fixed order (by the
// two colliders' creation order), whatever order Bullet found them in.
#include <algorithm>
#include <cstdint>
#include <vector>

namespace zz {

enum class PairChange : uint8_t { Entered, Stays, Left };

template <class T>
class PairBook {
public:
    struct Entry {
        uint64_t first = 0;   // creation order of the earlier collider
        uint64_t second = 0;  // and of the later one
        T data{};
        bool operator<(const Entry& o) const { return first != o.first ? first < o.first : second < o.second; }
        bool sameKey(const Entry& o) const { return first == o.first && second == o.second; }
    };

    // Records a pair seen in this step; duplicates are fine.
    void add(uint64_t a, uint64_t b, const T& data) {
        if (a > b) std::swap(a, b);
        _current.push_back({a, b, data});
    }

    // Compares this step with the previous one and calls f(change, entry) in key order;
    // "left" entries carry the data recorded when the pair was last seen. The step's pairs
    // then become the previous ones.
    template <class F>
    void finishStep(F&& f) {
        std::sort(_current.begin(), _current.end());
        _current.erase(std::unique(_current.begin(), _current.end(),
                                   [](const Entry& x, const Entry& y) { return x.sameKey(y); }),
                       _current.end());
        size_t i = 0, j = 0;
        while (i < _previous.size() || j < _current.size()) {
            if (j == _current.size() || (i < _previous.size() && _previous[i] < _current[j])) {
                f(PairChange::Left, _previous[i++]);
            } else if (i == _previous.size() || _current[j] < _previous[i]) {
                f(PairChange::Entered, _current[j++]);
            } else {
                f(PairChange::Stays, _current[j++]);
                ++i;
            }
        }
        _previous.swap(_current);
        _current.clear();
    }

    const std::vector<Entry>& previous() const { return _previous; }
    void clear() {
        _previous.clear();
        _current.clear();
    }

private:
    std::vector<Entry> _previous;
    std::vector<Entry> _current;
};

}  // namespace zz
