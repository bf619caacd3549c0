#pragma once
#include "engine/core/Math.h"
#include "engine/render/Mesh.h"

#include <cstdint>
#include <vector>

namespace zz {

struct PortalOpening {
    int roomA = -1, roomB = -1;  // indices into the room list
    Vector3 corners[4];
    bool open = true;
};

// The room holding `point` (the smallest when boxes nest), -1 when none does.
int roomContaining(const std::vector<Bounds>& rooms, const Vector3& point);
// The room that wholly holds a box (with a small tolerance), -1 when none does.
int roomHolding(const std::vector<Bounds>& rooms, const Bounds& box);

// Which rooms a camera at `eye` with `viewProj` can see: its own room, then every room behind
// an open portal that lies in view, seen through the screen rectangle left by the portals
// before it. Empty when the eye is in no room (nothing is culled by rooms then). `windows`,
// when given, gets per room the part of the screen it is seen through (normalised device
// x0, y0, x1, y1; the whole view for the camera's own room).
std::vector<uint8_t> visibleRooms(const std::vector<Bounds>& rooms, const std::vector<PortalOpening>& portals,
                                  const Matrix4& viewProj, const Vector3& eye, std::vector<Vector4>* windows = nullptr);

// Whether a box can show inside a screen window of normalised device coordinates.
bool seenThrough(const Bounds& box, const Matrix4& viewProj, const Vector4& window);

}  // namespace zz
