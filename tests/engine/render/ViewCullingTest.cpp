// Which rooms a camera sees through portals, and which lights get shadow maps, without a GL
// context.
#include "engine/render/FrameRenderer.h"
#include "engine/render/RoomVisibility.h"
#include "engine/render/ViewLights.h"

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

namespace zz {
namespace {

// Three rooms in a row along +z (A 0..6, B 6..12, C 12..18) and a side room D off A to +x.
struct Plan {
    std::vector<Bounds> rooms{{{0, 1.5f, 3}, {4, 1.5f, 3}},
                              {{0, 1.5f, 9}, {4, 1.5f, 3}},
                              {{0, 1.5f, 15}, {4, 1.5f, 3}},
                              {{7, 1.5f, 3}, {3, 1.5f, 3}}};
    std::vector<PortalOpening> portals;
    Plan() {
        portals.push_back(door(0, 1, Vector3(0, 1.1f, 6), false));
        portals.push_back(door(1, 2, Vector3(0, 1.1f, 12), false));
        portals.push_back(door(0, 3, Vector3(4, 1.1f, 3), true));
    }
    static PortalOpening door(int a, int b, const Vector3& at, bool facesX) {
        PortalOpening p;
        p.roomA = a;
        p.roomB = b;
        Vector3 across = facesX ? Vector3(0, 0, 0.6f) : Vector3(0.6f, 0, 0);
        Vector3 up(0, 1.1f, 0);
        p.corners[0] = at - across - up;
        p.corners[1] = at + across - up;
        p.corners[2] = at + across + up;
        p.corners[3] = at - across + up;
        return p;
    }
};

Matrix4 lookFrom(const Vector3& eye, float yawDegrees) {
    ViewSettings v;
    v.cameraToWorld = glm::translate(Matrix4(1.0f), eye) * glm::mat4_cast(math::euler(0, yawDegrees, 0));
    return projectionMatrix(v, 4.0f / 3.0f) * viewMatrix(v);
}

TEST(RoomVisibility, PortalChainsDecideWhichRoomsAreSeen) {
    struct Case {
        const char* name;
        Vector3 eye;
        float yaw;
        bool closeBC;
        std::vector<uint8_t> expected;  // empty: outside every room
    };
    const Case cases[] = {
        {"down_the_corridor", {0, 1.6f, 1}, 0, false, {1, 1, 1, 0}},
        {"door_to_far_room_closed", {0, 1.6f, 1}, 0, true, {1, 1, 0, 0}},
        {"facing_the_side_room", {0, 1.6f, 3}, 90, false, {1, 0, 0, 1}},
        {"back_to_the_doorway", {0, 1.6f, 3}, 180, false, {1, 0, 0, 0}},
        // From the side room, B's doorway is out of line with D's: only A shows through.
        {"from_the_side_room", {8, 1.6f, 3}, -90, false, {1, 0, 0, 1}},
        {"outside", {0, 1.6f, -5}, 0, false, {}},
    };
    for (const Case& c : cases) {
        Plan plan;
        if (c.closeBC) plan.portals[1].open = false;
        EXPECT_EQ(visibleRooms(plan.rooms, plan.portals, lookFrom(c.eye, c.yaw), c.eye), c.expected) << c.name;
    }
}

TEST(RoomVisibility, ObjectsBelongToTheRoomThatHoldsThemWhole) {
    Plan plan;
    EXPECT_EQ(roomHolding(plan.rooms, {{0, 1, 15}, {0.5f, 1, 0.3f}}), 2);
    EXPECT_EQ(roomHolding(plan.rooms, {{0, 1.5f, 6}, {4, 1.5f, 0.1f}}), -1);  // the wall between A and B
    EXPECT_EQ(roomContaining(plan.rooms, Vector3(7, 1, 1)), 3);
    EXPECT_EQ(roomContaining(plan.rooms, Vector3(0, 1, -1)), -1);
}

TEST(RoomVisibility, ARoomIsSeenOnlyThroughItsDoorway) {
    Plan plan;
    Vector3 eye(0, 1.6f, 1);
    Matrix4 viewProj = lookFrom(eye, 0);
    std::vector<Vector4> windows;
    auto visible = visibleRooms(plan.rooms, plan.portals, viewProj, eye, &windows);
    ASSERT_EQ(windows.size(), plan.rooms.size());
    EXPECT_EQ(windows[0], Vector4(-1, -1, 1, 1));  // the camera's own room: the whole view
    // In the middle room: a cabinet straight through the doorway shows, a bed beside it not.
    EXPECT_TRUE(seenThrough({{0, 1, 9}, {0.5f, 1, 0.3f}}, viewProj, windows[1]));
    EXPECT_FALSE(seenThrough({{3, 0.3f, 7}, {0.5f, 0.3f, 1}}, viewProj, windows[1]));
    // A box reaching round the eye is always kept.
    EXPECT_TRUE(seenThrough({eye, Vector3(1.0f)}, viewProj, windows[1]));
}

TEST(ShadowPlanning, TheMostImportantLightsGetMapsWithinTheCapAndTheAtlas) {
    ViewSettings view;  // at the origin looking along +z
    ViewLightTable table;
    auto light = [](LightType type, float z, float intensity, int resolution) {
        LightData l;
        l.type = type;
        l.position = Vector3(0, 0, z);
        l.direction = Vector3(0, 0, 1);
        l.intensity = intensity;
        l.range = 8.0f;
        l.spotAngle = 60.0f;
        l.shadows = true;
        l.shadowResolution = resolution;
        return l;
    };
    table.lights = {light(LightType::Spot, 30, 1, 512), light(LightType::Spot, 1, 2, 1024),
                    light(LightType::Point, 4, 1, 512), light(LightType::Spot, 10, 1, 512)};
    table.lights[3].shadows = false;
    ShadowPlan two = planShadows(view, table, 2);
    EXPECT_EQ(two.shadowedLights, 2);
    // The near bright flashlight first, then the lamp with its six faces; the far spot loses out.
    EXPECT_EQ(two.firstTile, (std::vector<int>{-1, 0, 1, -1}));
    ASSERT_EQ(two.tiles.size(), 7u);
    EXPECT_EQ(two.tiles[0].size, 1024);
    EXPECT_EQ(two.tiles[1].size, 512);
    EXPECT_EQ(planShadows(view, table, 0).tiles.size(), 0u);

    // Six big point lights do not fit at full size: the later ones are made smaller, and none
    // of the tiles overlap.
    table.lights.assign(6, light(LightType::Point, 4, 1, 1024));
    ShadowPlan crowded = planShadows(view, table, 6);
    EXPECT_EQ(crowded.shadowedLights, 5);  // 32 tiles at most: the sixth lamp's faces do not fit
    for (size_t i = 0; i < crowded.tiles.size(); ++i)
        for (size_t j = i + 1; j < crowded.tiles.size(); ++j) {
            const ShadowTile &a = crowded.tiles[i], &b = crowded.tiles[j];
            bool apart = a.x + a.size <= b.x || b.x + b.size <= a.x || a.y + a.size <= b.y || b.y + b.size <= a.y;
            EXPECT_TRUE(apart) << i << " " << j;
        }
    for (const ShadowTile& t : crowded.tiles) {
        EXPECT_LE(t.x + t.size, kShadowAtlasSize);
        EXPECT_LE(t.y + t.size, kShadowAtlasSize);
    }
    EXPECT_LT(crowded.tiles.back().size, 1024);
}

}  // namespace
}  // namespace zz
