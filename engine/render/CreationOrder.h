#pragma once
#include <cstdint>

namespace zz {

// A number handed out in the order things are made. Sorting draws by it keeps the order the
// same from run to run; their addresses do not, as they hang on all the heap has seen (down to
// the length of the content folder's path), and where two surfaces meet the one drawn first
// keeps the pixel.
class CreationOrder {
public:
    CreationOrder() : _value(next()) {}
    // A copy is another thing, made after its original.
    CreationOrder(const CreationOrder&) : _value(next()) {}
    // Taking another's values keeps a thing's own place.
    CreationOrder& operator=(const CreationOrder&) { return *this; }

    uint64_t value() const { return _value; }
    bool operator<(const CreationOrder& o) const { return _value < o._value; }

private:
    static uint64_t next();
    uint64_t _value;
};

}  // namespace zz
