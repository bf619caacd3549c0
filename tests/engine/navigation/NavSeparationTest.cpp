// Separation sorts agents into a grid, tests several bodies at once and works out a pair that
// lists each other once; none of that may move an agent by a single bit. Each case builds a
// crowd, separates it, and compares every candidate with a plain reference: all pairs looked
// at one by one in the order the pushes are summed in (cell row by row, then agent index).
#include "NavTestScenes.h"
#include "engine/navigation/NavAgentCore.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <tuple>
#include <random>
#include <string>

using namespace zz;

namespace {

struct Body {
    glm::vec3 at;
    float radius, height;
    const NavMesh* mesh;
};

// The separation of the bodies, the slow and obvious way.
std::vector<glm::vec3> referenceSeparation(std::vector<Body> bodies) {
    const int n = (int)bodies.size();
    float maxRadius = 0.0f;
    for (const Body& b : bodies) maxRadius = std::max(maxRadius, b.radius);
    if (maxRadius <= 0.0f) {
        std::vector<glm::vec3> out;
        for (const Body& b : bodies) out.push_back(b.at);
        return out;
    }
    const float cell = maxRadius * 2.0f + 0.5f;
    auto cellOf = [&](const Body& b) {
        return std::pair<int, int>((int)std::floor(b.at.x / cell), (int)std::floor(b.at.z / cell));
    };
    std::vector<std::vector<int>> neighbours(n);
    for (int i = 0; i < n; ++i) {
        const Body& a = bodies[i];
        if (!a.mesh) continue;
        const auto [ax, az] = cellOf(a);
        std::vector<std::tuple<int, int, int>> near;  // (row, column, index)
        for (int j = 0; j < n; ++j) {
            if (!bodies[j].mesh) continue;
            const auto [bx, bz] = cellOf(bodies[j]);
            if (std::abs(bx - ax) <= 1 && std::abs(bz - az) <= 1) near.emplace_back(bz, bx, j);
        }
        std::sort(near.begin(), near.end());
        for (const auto& [row, column, j] : near) {
            const Body& b = bodies[j];
            if (j == i || b.mesh != a.mesh) continue;
            const glm::vec3 d = b.at - a.at;
            const float reach = a.radius + b.radius + 0.5f;
            if (d.x * d.x + d.z * d.z < reach * reach && std::abs(d.y) < (a.height + b.height) * 0.5f)
                neighbours[i].push_back(j);
            if (neighbours[i].size() == 12) break;
        }
    }
    for (int round = 0; round < 4; ++round) {
        std::vector<glm::vec3> move(n, glm::vec3(0.0f));
        for (int i = 0; i < n; ++i) {
            const Body& a = bodies[i];
            float dispX = 0.0f, dispZ = 0.0f;
            int count = 0;
            for (int j : neighbours[i]) {
                const Body& b = bodies[j];
                float diffX = a.at.x - b.at.x, diffZ = a.at.z - b.at.z;
                const float r = a.radius + b.radius;
                const float d2 = diffX * diffX + diffZ * diffZ;
                if (d2 > r * r) continue;
                const float dist = std::sqrt(d2);
                float push;
                if (dist < 1e-4f) {
                    const float angle = float(std::min(i, j)) * 2.39996f + (i < j ? 0.0f : 3.14159265f);
                    diffX = std::cos(angle);
                    diffZ = std::sin(angle);
                    push = r * 0.5f;
                } else {
                    push = (r - dist) * 0.5f * 0.9f / dist;
                }
                dispX += diffX * push;
                dispZ += diffZ * push;
                ++count;
            }
            move[i] = count ? glm::vec3(dispX, 0.0f, dispZ) : glm::vec3(0.0f);
        }
        for (int i = 0; i < n; ++i) bodies[i].at += move[i];
    }
    std::vector<glm::vec3> out;
    for (const Body& b : bodies) out.push_back(b.at);
    return out;
}

struct Crowd {
    std::string name;
    std::function<std::vector<Body>(const NavMesh& floor, const NavMesh& other, std::mt19937& random)> make;
};

void PrintTo(const Crowd& c, std::ostream* os) { *os << c.name; }

std::vector<Crowd> crowds() {
    return {
        // Shoulder to shoulder: far more than 12 within reach of each.
        {"Packed", [](const NavMesh& m, const NavMesh&, std::mt19937&) {
             std::vector<Body> out;
             for (int i = 0; i < 100; ++i)
                 out.push_back({{-6.0f + float(i % 10) * 0.25f, 0, -6.0f + float(i / 10) * 0.25f}, 0.4f, 1.8f, &m});
             return out;
         }},
        // Several on one spot, others a hair apart.
        {"OnTopOfEachOther", [](const NavMesh& m, const NavMesh&, std::mt19937&) {
             std::vector<Body> out;
             for (int i = 0; i < 6; ++i) out.push_back({{2, 0, 3}, 0.4f, 1.8f, &m});
             for (int i = 0; i < 6; ++i) out.push_back({{2.0f + float(i) * 1e-5f, 0, 3}, 0.4f, 1.8f, &m});
             out.push_back({{2.5f, 0, 3}, 0.4f, 1.8f, &m});
             return out;
         }},
        // Scattered with mixed sizes, some at other heights or off the mesh, some exactly level
        // with each other in x or z.
        {"MixedScatter", [](const NavMesh& m, const NavMesh&, std::mt19937& random) {
             std::uniform_real_distribution<float> u(-4.0f, 4.0f), r(0.2f, 0.7f), h(1.0f, 2.5f);
             std::vector<Body> out;
             for (int i = 0; i < 150; ++i) {
                 Body b{{u(random), 0, u(random)}, r(random), h(random), &m};
                 if (i % 7 == 0) b.at.y = 1.4f;
                 if (i % 11 == 0) b.mesh = nullptr;
                 if (i % 5 == 0 && i > 0) b.at.x = out[i - 1].at.x;
                 if (i % 13 == 0 && i > 0) b.at.z = out[i - 1].at.z;
                 out.push_back(b);
             }
             return out;
         }},
        // Two meshes and a body far away: the hashed grid, and pairs on different meshes.
        {"TwoMeshesFarApart", [](const NavMesh& m, const NavMesh& other, std::mt19937& random) {
             std::uniform_real_distribution<float> u(-2.0f, 2.0f);
             std::vector<Body> out;
             for (int i = 0; i < 60; ++i) out.push_back({{u(random), 0, u(random)}, 0.4f, 1.8f, i % 3 ? &m : &other});
             out.push_back({{900, 0, -900}, 0.4f, 1.8f, &m});
             return out;
         }},
    };
}

class NavSeparationMatchesReference : public ::testing::TestWithParam<Crowd> {};

TEST_P(NavSeparationMatchesReference, ToTheBit) {
    const std::unique_ptr<NavMesh> floor = navtest::bake(navtest::floorWithBox());
    const std::unique_ptr<NavMesh> other = navtest::bake(navtest::floorWithBox());
    ASSERT_TRUE(floor && other);
    std::mt19937 random(5);
    const std::vector<Body> bodies = GetParam().make(*floor, *other, random);
    std::vector<std::unique_ptr<NavAgentCore>> agents;
    std::vector<NavAgentCore*> list;
    for (const Body& b : bodies) {
        agents.push_back(std::make_unique<NavAgentCore>());
        NavAgentCore& a = *agents.back();
        a.params.radius = b.radius;
        a.params.height = b.height;
        if (b.mesh) ASSERT_TRUE(a.place(const_cast<NavMesh&>(*b.mesh), {-6, 0, -6}));
        a.candidate() = b.at;
        list.push_back(&a);
    }
    NavAgentScratch scratch;
    separateNavAgents(list, scratch);
    const std::vector<glm::vec3> expected = referenceSeparation(bodies);
    int moved = 0;
    for (size_t i = 0; i < bodies.size(); ++i) {
        const glm::vec3 got = list[i]->candidate();
        EXPECT_EQ(std::memcmp(&got, &expected[i], sizeof got), 0)
            << "agent " << i << " at (" << got.x << ", " << got.z << "), expected (" << expected[i].x << ", "
            << expected[i].z << ")";
        if (got != bodies[i].at) ++moved;
    }
    EXPECT_GT(moved, 0) << "the crowd should need separating";
}

INSTANTIATE_TEST_SUITE_P(Crowds, NavSeparationMatchesReference, ::testing::ValuesIn(crowds()),
                         [](const ::testing::TestParamInfo<Crowd>& info) { return info.param.name; });

}  // namespace
