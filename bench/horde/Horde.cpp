// The horde workload: a floor with 40 obstacles, a player walking a circle, and N zombies
// that look for the player through a trigger sphere and a ray, chasing or patrolling, moved
// by navigation agents. Runs headless, one world per N, each in its own process so that the
// peak memory reported belongs to that N alone.
//
//   horde --zombies 50,200,1000 [--seconds S]
//   N=50 sec_per_sim_sec=0.0123 cpu_sec_per_sim_sec=0.0120 rays=12345 repaths=678 peak_rss_kb=45678
#include "HordeLevel.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Math.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace horde {

using namespace zz;

constexpr int kPlayerLayer = 8;
constexpr int kZombieLayer = 9;
constexpr int kSensorLayer = 10;
constexpr float kFrame = 1.0f / 60.0f;

// One instance in run() is shared by pointer among all zombies of that run.
struct Counters {
    int64_t rays = 0;
    int64_t repaths = 0;
};

// The player's fixed loop, moved kinematically every physics step.
class LoopingPlayer : public Behaviour {
    ZZ_COMPONENT(LoopingPlayer, Behaviour)
    void fixedUpdate() override {
        // The position is a function of absolute time, not a sum of steps, so no error builds up.
        // At radius 40 and 0.2 rad/s he moves at 8 m/s and takes about 31 s a lap; at t = 0 he is
        // at (40, 0.9, 0), where run() places him.
        const float t = Time::time();
        transform().setPosition({40.0f * std::cos(0.2f * t), 0.9f, 40.0f * std::sin(0.2f * t)});
    }
};

// On the sensor sphere: whether the player is inside, from the trigger contacts.
class SensorEye : public Behaviour {
    ZZ_COMPONENT(SensorEye, Behaviour)
    bool playerInside = false;
    // A single flag is enough because run() tags only one object "Player", and that object has one
    // collider.
    void onTriggerEnter(Collider& other) override {
        if (other.compareTag("Player")) playerInside = true;
    }
    void onTriggerExit(Collider& other) override {
        if (other.compareTag("Player")) playerInside = false;
    }
};

// Works in two halves: fixedUpdate senses and leaves its verdict in _seen, then update acts on it
// by choosing destinations and turning the body. The pointers are not checked for null, so run()
// has to fill all of them before the first frame.
class HordeZombie : public Behaviour {
    ZZ_COMPONENT(HordeZombie, Behaviour)
    NavMeshAgent* agent = nullptr;
    SphereCollider* sensor = nullptr;
    SensorEye* eye = nullptr;
    Collider* body = nullptr;
    Transform* player = nullptr;
    Collider* playerCollider = nullptr;
    PhysicsWorld* physics = nullptr;
    Counters* counters = nullptr;

    void fixedUpdate() override {
        // Cleared first so that each early return below counts as not seeing the player.
        _seen = false;
        if (!eye->playerInside) return;
        const Vector3 from = sensor->worldCenter();
        const Vector3 to = player->position() - from;
        // The cheap tests come before the ray: with the player outside the sphere or more than 25
        // degrees off the facing direction, no ray is cast or counted.
        if (math::angle(transform().forward(), to) > 25.0f) return;
        ++counters->rays;
        // The ray reaches half the sensor's radius, 5 m for the 10 m that run() sets, so a player
        // 8 m away costs a ray but is not seen. The first hit that is not the zombie's own body or
        // sensor decides, so the loop relies on hits ordered from near to far; an obstacle in
        // front of the player then hides him.
        for (const RaycastHit& hit : physics->raycastAll(from, to, sensor->worldRadius() * 0.5f)) {
            if (hit.collider == body || hit.collider == sensor) continue;
            _seen = hit.collider == playerCollider;
            break;
        }
    }

    void update() override {
        static const Vector3 waypoints[4] = {{40, 0, 40}, {40, 0, -40}, {-40, 0, -40}, {-40, 0, 40}};
        const float dt = Time::deltaTime();
        // Runs on while patrolling too; only a chase request sets it back to zero.
        _repathTimer += dt;
        if (_seen) {
            const float distance = glm::distance(sensor->worldCenter(), player->position());
            // The first frame of a chase requests a path at once; after that the wait grows with
            // distance. At 4 m it is 0.14 s, so the ninth 60 Hz frame after a request makes the
            // next one; at 1 m the lower bound of 0.05 s applies in place of 0.035.
            if (!_chasing || _repathTimer >= std::clamp(distance * 0.035f, 0.05f, 5.0f)) {
                request(player->position());
                _repathTimer = 0.0f;
            }
            _chasing = true;
        } else {
            // Has to be worked out before the two flags are overwritten: it is true when a chase
            // has just ended and on the very first patrol frame.
            bool newDestination = _chasing || !_patrolling;
            _chasing = false;
            _patrolling = true;
            const Vector3 p = transform().position();
            const Vector3 w = waypoints[_waypoint];
            // Measured on the ground plane only, so a difference in height cannot keep a waypoint
            // from being reached.
            if (glm::length(Vector2(p.x - w.x, p.z - w.z)) < 1.0f) {
                // Goes round 0, 1, 2, 3, 0. A chase leaves the index alone, so the patrol resumes
                // towards the corner it was heading for.
                _waypoint = (_waypoint + 1) % 4;
                newDestination = true;
            }
            // Requested only on a change, which keeps a patrol leg to one counted repath instead
            // of one a frame.
            if (newDestination) request(waypoints[_waypoint]);
        }
        Vector3 v = agent->desiredVelocity();
        // Flattened so that the zombie turns about the vertical and does not tilt.
        v.y = 0.0f;
        // Below 0.0001 m/s there is no usable direction to look along, so the zombie keeps its
        // rotation.
        if (v.x * v.x + v.z * v.z > 1e-8f)
            transform().setRotation(math::slerp(transform().rotation(), math::lookRotation(v), 5.0f * dt));
    }

private:
    // All destinations go through here so that the repath counter matches the requests made.
    void request(const Vector3& target) {
        agent->setDestination(target);
        ++counters->repaths;
    }
    bool _seen = false, _chasing = false, _patrolling = false;
    int _waypoint = 0;
    float _repathTimer = 0.0f;
};

ZZ_DEFINE_COMPONENT(LoopingPlayer) {}
ZZ_DEFINE_COMPONENT(SensorEye) {}
ZZ_DEFINE_COMPONENT(HordeZombie) {}

struct Result {
    double secPerSimSec = 0.0;
    double cpuPerSimSec = 0.0;  // the process's own processor time: less moved by a busy machine
    Counters counters;
};

// Processor time summed over all threads of the process; its starting point has no meaning for
// run(), which uses the difference of two readings.
double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void buildLevel(World& world) {
    const Block f = floorBlock();
    GameObject* floor = world.createGameObject("Floor");
    floor->transform().setPosition(f.center);
    floor->addComponent<BoxCollider>()->setSize(f.size);
    int i = 0;
    for (const Block& b : obstacles()) {
        GameObject* o = world.createGameObject("Obstacle " + std::to_string(i++));
        o->transform().setPosition(b.center);
        o->addComponent<BoxCollider>()->setSize(b.size);
    }
}

// Every zombie's final position in hexadecimal floats, one a line: two builds that decide
// the same write the same file, bit for bit.
void writePositions(const std::string& path, const std::vector<GameObject*>& zombies) {
    FILE* out = std::fopen(path.c_str(), "w");
    if (!out) {
        std::fprintf(stderr, "horde: cannot write %s\n", path.c_str());
        std::exit(1);
    }
    for (const GameObject* z : zombies) {
        const Vector3 p = z->transform().position();
        // Hexadecimal output loses no bits, and widening a float to double is exact, so equal
        // lines mean equal positions.
        std::fprintf(out, "%s %a %a %a\n", z->name().c_str(), double(p.x), double(p.y), double(p.z));
    }
    std::fclose(out);
}

Result run(int zombies, float seconds, const std::string& positionsPath) {
    Layers::define(kPlayerLayer, "Player");
    Layers::define(kZombieLayer, "AI Entity");
    Layers::define(kSensorLayer, "AI Sensor");
    World world;
    PhysicsWorld& physics = world.system<PhysicsWorld>();
    // A sensor perceives only what a zombie can sense; here that is the player alone, so the
    // sensors never pair with the floor, the obstacles, each other or other zombies.
    for (int layer = 0; layer < Layers::kCount; ++layer)
        if (layer != kPlayerLayer) physics.ignoreLayerCollision(kSensorLayer, layer);
    // Zombie bodies are placed by their agents, which keep them apart and on the floor; their
    // contacts with the level and with each other would never be reported, so they are not
    // computed. Rays still hit them: queries go by mask, not by this matrix.
    physics.ignoreLayerCollision(kZombieLayer, Layers::kDefault);
    physics.ignoreLayerCollision(kZombieLayer, kZombieLayer);

    NavigationSystem& nav = world.system<NavigationSystem>();
    // With no cache directory the mesh is baked in each run, so no result depends on files left by
    // an earlier one.
    nav.setCacheDirectory({});
    NavBakeSettings settings;
    // The same radius and height as the zombies' capsules and agents below; change them together.
    settings.agentRadius = 0.4f;
    settings.agentHeight = 1.8f;
    nav.setBakeSettings(settings);
    // The bake needs the floor and obstacles in place, while the player and zombies are created
    // after it. The zombies' spawn points in turn need the finished mesh.
    buildLevel(world);
    if (!nav.bake()) {
        std::fprintf(stderr, "horde: %s\n", nav.lastBake().message.c_str());
        std::exit(1);
    }

    GameObject* player = world.createGameObject("Player");
    player->setTag("Player");
    player->setLayer(kPlayerLayer);
    player->transform().setPosition({40, 0.9f, 0});
    auto* playerCapsule = player->addComponent<CapsuleCollider>();
    playerCapsule->setRadius(0.4f);
    playerCapsule->setHeight(1.8f);
    // Moved by setting its transform every step: a kinematic body.
    player->addComponent<Rigidbody>()->setIsKinematic(true);
    player->addComponent<LoopingPlayer>();

    Counters counters;
    std::vector<GameObject*> horde;
    for (int k = 0; k < zombies; ++k) {
        // Rows of 32, 3 m apart, from x = -48 to 45. For k = 35 the column is 3 and the row 1,
        // giving (-39, 0, 45); 1,000 zombies reach row 31 at z = -45.
        Vector3 spawn(-48.0f + float(k % 32) * 3.0f, 0.0f, 48.0f - float(k / 32) * 3.0f);
        // Moves a spawn that falls on an obstacle to walkable ground; with no mesh within 5 m the
        // grid point is kept.
        if (auto hit = nav.samplePosition(spawn, 5.0f)) spawn = hit->position;
        GameObject* z = world.createGameObject("Zombie " + std::to_string(k));
        horde.push_back(z);
        z->setLayer(kZombieLayer);
        z->transform().setPosition(spawn);
        auto* capsule = z->addComponent<CapsuleCollider>();
        // Raised by half the height because a zombie's origin is at its feet; the player's is at
        // his middle, hence his y of 0.9.
        capsule->setCenter({0, 0.9f, 0});
        capsule->setRadius(0.4f);
        capsule->setHeight(1.8f);
        auto* agent = z->addComponent<NavMeshAgent>();
        agent->setRadius(0.4f);
        agent->setHeight(1.8f);
        agent->setSpeed(2.0f);
        agent->setAcceleration(8.0f);
        agent->setAngularSpeed(360.0f);
        agent->setStoppingDistance(1.0f);
        // HordeZombie::update turns the body itself, and two writers of the rotation would fight.
        agent->setUpdateRotation(false);

        GameObject* s = world.createGameObject("Sensor", &z->transform());
        s->setLayer(kSensorLayer);
        s->transform().setLocalPosition({0, 1.6f, 0});
        auto* sphere = s->addComponent<SphereCollider>();
        sphere->setRadius(10.0f);
        sphere->setIsTrigger(true);
        auto* eye = s->addComponent<SensorEye>();

        auto* brain = z->addComponent<HordeZombie>();
        brain->agent = agent;
        brain->sensor = sphere;
        brain->eye = eye;
        brain->body = capsule;
        brain->player = &player->transform();
        brain->playerCollider = playerCapsule;
        brain->physics = &physics;
        brain->counters = &counters;
    }

    for (int f = 0; f < 60; ++f) world.runFrame(kFrame);  // warm-up: first paths, first contacts
    // Assigned in place, since every zombie holds the address of this object.
    counters = Counters{};
    const int frames = int(std::lround(seconds * 60.0f));
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = cpuSeconds();
    for (int f = 0; f < frames; ++f) world.runFrame(kFrame);
    const double cpu = cpuSeconds() - cpuStart;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Written after both clocks are read, so the file output is not in the figures.
    if (!positionsPath.empty()) writePositions(positionsPath, horde);
    // Divided by simulated seconds: 3,600 frames that take 6 s give 0.1, ten times faster than
    // real time.
    return {wall / double(frames * kFrame), cpu / double(frames * kFrame), counters};
}

// Linux gives this in kilobytes. It is the peak over the process's life, so the bake and the
// warm-up count too.
long peakRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

[[noreturn]] void usage(const char* why) {
    std::fprintf(stderr, "horde: %s\nusage: horde --zombies 50,200,1000 [--seconds S] [--positions FILE]\n", why);
    std::exit(2);
}

}  // namespace horde

int main(int argc, char** argv) {
    std::vector<int> counts{50, 200, 1000};
    float seconds = 60.0f;
    std::string positions;  // with several counts, each run writes FILE.N
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Each flag takes a value, so this is tested before the flag's name is looked at.
        if (i + 1 >= argc) horde::usage(("missing value after " + arg).c_str());
        const std::string value = argv[++i];
        if (arg == "--zombies") {
            counts.clear();
            std::stringstream list(value);
            std::string item;
            while (std::getline(list, item, ',')) {
                char* end = nullptr;
                const long n = std::strtol(item.c_str(), &end, 10);
                // The empty item of "50,,200" needs its own test, because strtol stops at its
                // terminator and *end is then zero as for a good number. "12x" fails on *end.
                if (item.empty() || *end || n < 0 || n > 100000) horde::usage(("bad zombie count '" + item + "'").c_str());
                counts.push_back(int(n));
            }
        } else if (arg == "--seconds") {
            char* end = nullptr;
            seconds = std::strtof(value.c_str(), &end);
            // Written as a negated comparison so that NaN is refused along with zero and
            // negatives.
            if (*end || !(seconds > 0.0f)) horde::usage(("bad seconds '" + value + "'").c_str());
        } else if (arg == "--positions") {
            positions = value;
        } else {
            horde::usage(("unknown flag " + arg).c_str());
        }
    }
    for (int n : counts) {
        // Text still buffered at the fork would be copied into the child and printed twice.
        std::fflush(stdout);
        const pid_t child = fork();
        if (child == 0) {
            const std::string path = positions.empty() || counts.size() == 1 ? positions : positions + "." + std::to_string(n);
            const horde::Result r = horde::run(n, seconds, path);
            std::printf("N=%d sec_per_sim_sec=%.4f cpu_sec_per_sim_sec=%.4f rays=%lld repaths=%lld peak_rss_kb=%ld\n", n,
                        r.secPerSimSec, r.cpuPerSimSec, (long long)r.counters.rays, (long long)r.counters.repaths,
                        horde::peakRssKb());
            // Needed because _Exit does not flush stdio buffers; without it the result line could
            // be lost when stdout is a pipe.
            std::fflush(stdout);
            std::_Exit(0);
        }
        int status = 0;
        // Waits before the next fork, so runs never compete for the processor.
        waitpid(child, &status, 0);
        // Covers a child killed by a signal as well as one that exits with an error; the remaining
        // counts are then not run.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "horde: the run with N=%d failed\n", n);
            return 1;
        }
    }
    return 0;
}
