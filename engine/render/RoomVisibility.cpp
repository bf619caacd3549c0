/*
 * Finds the rooms a camera can see by walking from the room around the eye through open portals.
 * Each portal is projected to a screen rectangle and cut by the one it is seen through, so the
 * view narrows with every doorway and a branch ends when nothing is left. The resulting windows
 * can then be given to seenThrough() to test single boxes, and the two room lookups place points
 * and boxes in the same room list.
 */
#include "engine/render/RoomVisibility.h"

#include <algorithm>

namespace zz {
namespace {

bool inside(const Bounds& b, const Vector3& p, float tolerance) {
    Vector3 d = glm::abs(p - b.center);
    return d.x <= b.extents.x + tolerance && d.y <= b.extents.y + tolerance && d.z <= b.extents.z + tolerance;
}

// A rectangle of normalised device coordinates.
struct Rect {
    float x0 = -1, y0 = -1, x1 = 1, y1 = 1;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
    bool contains(const Rect& o) const { return o.x0 >= x0 && o.y0 >= y0 && o.x1 <= x1 && o.y1 <= y1; }
    Rect intersect(const Rect& o) const {
        return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
    }
    Rect unite(const Rect& o) const {
        return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
    }
};

// The screen rectangle of a portal, or false when it lies wholly behind the eye. The part
// behind the eye is cut away first, so a doorway beside the camera (crossing its plane) shows
// only the sliver in front, and one the camera stands in covers the view.
bool portalRect(const PortalOpening& p, const Matrix4& viewProj, Rect& out) {
    // Points with w at or below this count as behind the eye, which keeps the division by w
    // finite.
    constexpr float kNear = 1e-3f;
    Vector4 h[4];
    for (int i = 0; i < 4; ++i) h[i] = viewProj * Vector4(p.corners[i], 1.0f);
    std::vector<Vector4> kept;
    // Clips the outline edge by edge: corners in front are kept, and an edge that crosses the
    // limit adds its crossing point. With a.w = 2 and b.w = -2 the mix factor is (0.001 - 2) / -4,
    // about 0.5. The two w differ whenever an edge crosses, so the divisor is not 0.
    for (int i = 0; i < 4; ++i) {
        const Vector4& a = h[i];
        const Vector4& b = h[(i + 1) % 4];
        if (a.w > kNear) kept.push_back(a);
        if ((a.w > kNear) != (b.w > kNear)) kept.push_back(glm::mix(a, b, (kNear - a.w) / (b.w - a.w)));
    }
    if (kept.empty()) return false;
    // Starts inside out, so the first point sets all four sides.
    Rect r{1e9f, 1e9f, -1e9f, -1e9f};
    for (const Vector4& k : kept) {
        // Rounding in the mix can leave w slightly under the limit.
        float w = std::max(k.w, kNear);
        float x = k.x / w, y = k.y / w;
        r = {std::min(r.x0, x), std::min(r.y0, y), std::max(r.x1, x), std::max(r.y1, y)};
    }
    out = r;
    return true;
}

}  // namespace

int roomContaining(const std::vector<Bounds>& rooms, const Vector3& point) {
    int best = -1;
    float bestVolume = 0.0f;
    for (size_t i = 0; i < rooms.size(); ++i) {
        if (!inside(rooms[i], point, 0.0f)) continue;
        // Extents are half sizes, so this is an eighth of the volume, which is enough for
        // comparing. On a tie the earlier room wins.
        float v = rooms[i].extents.x * rooms[i].extents.y * rooms[i].extents.z;
        if (best < 0 || v < bestVolume) {
            best = static_cast<int>(i);
            bestVolume = v;
        }
    }
    return best;
}

int roomHolding(const std::vector<Bounds>& rooms, const Bounds& box) {
    constexpr float kTolerance = 0.05f;
    int best = -1;
    float bestVolume = 0.0f;
    for (size_t i = 0; i < rooms.size(); ++i) {
        // Both boxes are axis-aligned, so testing two opposite corners covers the whole box. In a
        // room reaching to x = 2, a box ending at 2.04 is still held and one ending at 2.06 is
        // not.
        if (!inside(rooms[i], box.min(), kTolerance) || !inside(rooms[i], box.max(), kTolerance)) continue;
        float v = rooms[i].extents.x * rooms[i].extents.y * rooms[i].extents.z;
        if (best < 0 || v < bestVolume) {
            best = static_cast<int>(i);
            bestVolume = v;
        }
    }
    return best;
}

bool seenThrough(const Bounds& box, const Matrix4& viewProj, const Vector4& window) {
    Rect r{1e9f, 1e9f, -1e9f, -1e9f};
    for (int i = 0; i < 8; ++i) {
        // The low three bits of i choose the corner: i = 5 gives +x, -y, +z.
        Vector3 c = box.center + box.extents * Vector3(i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f);
        Vector4 h = viewProj * Vector4(c, 1.0f);
        if (h.w <= 1e-3f) return true;  // reaches round the eye: keep it
        r = r.unite({h.x / h.w, h.y / h.w, h.x / h.w, h.y / h.w});
    }
    // Compares the rectangle around all corners, so it may keep a box whose actual outline misses
    // the window. Merely touching edges count as not seen.
    return !r.intersect({window.x, window.y, window.z, window.w}).empty();
}

std::vector<uint8_t> visibleRooms(const std::vector<Bounds>& rooms, const std::vector<PortalOpening>& portals,
                                  const Matrix4& viewProj, const Vector3& eye, std::vector<Vector4>* windows) {
    if (windows) windows->clear();
    int start = roomContaining(rooms, eye);
    // The windows were cleared above, so both results are empty when the eye is in no room.
    if (start < 0) return {};
    std::vector<uint8_t> visible(rooms.size(), 0);
    // The widest rectangle each room has been entered through so far; a room is walked again
    // only when a new way in shows more of it.
    std::vector<Rect> seen(rooms.size(), Rect{0, 0, 0, 0});
    struct Step {
        int room;
        Rect rect;
    };
    std::vector<Step> todo{{start, Rect{}}};
    visible[static_cast<size_t>(start)] = 1;
    seen[static_cast<size_t>(start)] = Rect{};
    int budget = 64 * static_cast<int>(rooms.size() + 1);  // long portal chains end here
    while (!todo.empty() && budget-- > 0) {
        Step step = todo.back();
        todo.pop_back();
        for (const PortalOpening& p : portals) {
            if (!p.open || p.roomA < 0 || p.roomB < 0) continue;
            // Portals work both ways: this picks the far side, or -1 when the portal does not
            // touch the current room.
            int next = p.roomA == step.room ? p.roomB : (p.roomB == step.room ? p.roomA : -1);
            if (next < 0 || next >= static_cast<int>(rooms.size())) continue;
            Rect r;
            if (!portalRect(p, viewProj, r)) continue;
            r = r.intersect(step.rect);
            if (r.empty()) continue;
            auto n = static_cast<size_t>(next);
            // The start room already holds the whole view, so a portal leading back into it always
            // stops here.
            if (visible[n] && seen[n].contains(r)) continue;
            seen[n] = visible[n] ? seen[n].unite(r) : r;
            visible[n] = 1;
            // Passes on this opening's own rectangle, not the union, so the rooms beyond are cut
            // by the doorway really looked through.
            todo.push_back({next, r});
        }
    }
    if (windows) {
        windows->resize(rooms.size());
        // Rooms never reached keep the window 0, 0, 0, 0, which is empty.
        for (size_t i = 0; i < rooms.size(); ++i) (*windows)[i] = {seen[i].x0, seen[i].y0, seen[i].x1, seen[i].y1};
    }
    return visible;
}

}  // namespace zz
