// The pose an animator writes must not change by a single bit when its pass is made cheaper:
// what the zombies decide depends on where their bones are (sight rays meet other zombies'
// bodies). Each case plays a controller on real clips for a run of frames and folds the bit
// patterns of every bone's local pose, the object's place (root motion applied) and the
// curve-driven parameters into one digest, recorded from the straightforward blender (binary
// search per key lookup, every layer and bone visited every pass).
#include "AnimationTestRig.h"
#include "engine/model/Model.h"
#include "engine/model/ModelBuilder.h"
#include <nlohmann/json.hpp>
#include <gtest/gtest.h>
#include <algorithm>
#include <bit>
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <functional>
#include <ostream>

using namespace animtest;
using zz::Animator;
using zz::Quaternion;
using zz::Vector3;

namespace {

// An order-sensitive 64-bit FNV-1a hash: each float goes in as four bytes, and both vector types
// are fed one component at a time through the float overload. The recorded digests rest on the
// byte order, the component order and the two constants, so changing any of them invalidates the
// expected values in kCases.
class Digest {
public:
    void add(float v) {
        // Hashes the bit pattern, not the value: 0.0f (0x00000000) and -0.0f (0x80000000) compare
        // equal but give different digests.
        const auto bits = std::bit_cast<uint32_t>(v);
        // Shifting takes the low byte first whatever the machine's byte order: 1.0f, 0x3f800000,
        // goes in as 00, 00, 80, 3f.
        for (int i = 0; i < 4; ++i) {
            _h ^= (bits >> (8 * i)) & 0xffu;
            _h *= 0x100000001b3ull;
        }
    }
    void add(const Vector3& v) {
        add(v.x);
        add(v.y);
        add(v.z);
    }
    void add(const Quaternion& q) {
        add(q.w);
        add(q.x);
        add(q.y);
        add(q.z);
    }
    uint64_t value() const { return _h; }

private:
    uint64_t _h = 0xcbf29ce484222325ull;
};

// Every transform below `t`, depth first, `t` included.
void subtree(zz::Transform& t, std::vector<zz::Transform*>& out) {
    // Appends a parent before its children, in the order children() gives, and does not clear
    // `out`. That order fixes the order in which play hashes the bones.
    out.push_back(&t);
    for (zz::Transform* c : t.children()) subtree(*c, out);
}

// An animated object in its own world: the procedural humanoid, or a zombie model.
struct Subject {
    // The world lives on the heap, so moving a Subject out of its factory leaves the world at its
    // address. The two plain pointers below come from that world and must not be used once the
    // Subject is gone.
    std::unique_ptr<zz::World> world = std::make_unique<zz::World>();
    zz::GameObject* object = nullptr;
    Animator* animator = nullptr;
};

// Hangs the skeleton under the object's own transform, where subtree will find its bones, before
// the Animator is added and given its controller.
Subject humanoid(std::shared_ptr<zz::AnimatorController> controller) {
    Subject s;
    s.object = s.world->createGameObject("Walker");
    zz::Skeleton::humanoid().instantiate(s.object->transform());
    s.animator = s.object->addComponent<Animator>();
    s.animator->setRuntimeAnimatorController(std::move(controller));
    // With root motion applied the clip moves the object's own transform, which is the first entry
    // in play's list and so part of the digest.
    s.animator->setApplyRootMotion(true);
    return s;
}

// The zombie's own controller, without its state behaviours (they belong to the game).
std::shared_ptr<zz::AnimatorController> zombieController() {
    useTestContent();
    std::ifstream in(zz::Assets::path("animation/zombie/zombie.controller.json"));
    // The parser throws on input that is not JSON, an unreadable or empty stream included, so a
    // missing controller cannot pass for an empty one.
    nlohmann::json doc = nlohmann::json::parse(in);
    // The references make erase edit `doc` itself; a state without the key stays as it is, since
    // erasing an absent key does nothing.
    for (auto& layer : doc["layers"])
        for (auto& state : layer["states"]) state.erase("behaviours");
    return zz::parseController(doc.dump(), "zombie.controller.json");
}

// A model that does not load is recorded as a failure, but the function still returns a usable
// Subject: the animator then sits on the empty group. That leaves play a single transform, so the
// check for two posed bones fails as well.
Subject zombieModel(const char* model) {
    useTestContent();
    Subject s;
    std::string error;
    auto m = zz::Assets::load<zz::Model>(model, &error);
    EXPECT_TRUE(m) << error;
    zz::GameObject* group = s.world->createGameObject("Zombie Group");
    if (m) zz::buildModel(*m, *group);
    // The model's top node is the animated zombie.
    s.object = group->transform().children().empty() ? group : &group->transform().children().front()->gameObject();
    s.animator = s.object->addComponent<Animator>();
    s.animator->setRuntimeAnimatorController(zombieController());
    s.animator->setApplyRootMotion(true);
    return s;
}

// Builds a controller with one state playing `clip`. Rate defaults to 1 and is tied to the state
// only when its name is passed as `speedParameter`. Both names are pasted into the JSON unescaped,
// so they must hold no quotes or backslashes.
std::shared_ptr<zz::AnimatorController> oneClip(const char* clip, const char* speedParameter = nullptr) {
    // The piece brings its own leading comma because it follows the closing quote of the clip
    // name: "Rate" gives `, "speedParameter": "Rate"`, and a null pointer gives nothing.
    std::string speed = speedParameter ? std::string(R"(, "speedParameter": ")") + speedParameter + "\"" : "";
    return controllerFrom(std::string(R"({"parameters": [{"name": "AttackDamage", "type": "float"},
      {"name": "Rate", "type": "float", "default": 1}],
      "layers": [{"name": "Base Layer", "states": [{"name": "Only", "clip": ")") +
                          clip + "\"" + speed + "}]}]}");
}

// `layer` must be one complete JSON object, since it is pasted after the comma that ends the base
// layer. It becomes layer 1, the index the cases pass to setLayerWeight.
std::shared_ptr<zz::AnimatorController> baseAnd(const std::string& layer) {
    return controllerFrom(R"({"parameters": [{"name": "AttackDamage", "type": "float"}],
      "layers": [{"name": "Base Layer", "states": [{"name": "Walk", "clip": "animation/test/walk.clip.json"}]},
        )" + layer + "]}");
}

// One row of the table. It holds a factory rather than a ready Subject, so each run starts from a
// fresh world and animator.
struct PoseCase {
    const char* name;
    std::function<Subject()> make;
    int frames;
    std::function<float(int)> dt;                   // frame time of frame i
    std::function<void(Subject&, int)> beforeFrame;  // parameter changes before frame i
    uint64_t expected;
};

float sixtieth(int) { return 1.0f / 60.0f; }
void nothing(Subject&, int) {}

// googletest finds this by argument-dependent lookup and prints the case's name; without it a
// failure would show the struct as raw bytes.
void PrintTo(const PoseCase& c, std::ostream* os) { *os << c.name; }

struct Played {
    uint64_t digest = 0;
    int posedBones = 0;  // bones whose pose the run changed
};

// Runs one case from a new Subject. The bone list is gathered once, before the first frame, so the
// hierarchy must stay the same for the whole run.
Played play(const PoseCase& c) {
    Subject s = c.make();
    std::vector<zz::Transform*> bones;
    subtree(s.object->transform(), bones);
    std::vector<Quaternion> start;
    for (zz::Transform* t : bones) start.push_back(t->localRotation());
    // A flag is set once and never cleared, so a bone that moves and comes back to its start still
    // counts as posed.
    std::vector<bool> changed(bones.size(), false);
    // These are indices into the controller's parameter table; the loop below turns each into the
    // id that getFloat takes.
    const auto& driven = s.animator->runtimeAnimatorController()->drivenParameters;
    Digest d;
    for (int i = 0; i < c.frames; ++i) {
        // Parameters are written before the world runs, so the pass of frame i already sees the
        // values meant for frame i.
        c.beforeFrame(s, i);
        s.world->runFrame(c.dt(i));
        for (size_t b = 0; b < bones.size(); ++b) {
            const zz::Transform* t = bones[b];
            // Compares with the pose before the first frame, not with the previous frame, and
            // looks at rotation only; a bone that merely shifts or scales is not counted, though
            // the digest still covers it.
            if (t->localRotation() != start[b]) changed[b] = true;
            d.add(t->localPosition());
            d.add(t->localRotation());
            d.add(t->localScale());
        }
        // The frame's own root-motion step goes in beside the object's resulting place, which the
        // loop above has already hashed.
        d.add(s.animator->deltaPosition());
        d.add(s.animator->deltaRotation());
        for (int p : driven)
            d.add(s.animator->getFloat(s.animator->runtimeAnimatorController()->parameters[static_cast<size_t>(p)].id));
    }
    return {d.value(), static_cast<int>(std::count(changed.begin(), changed.end(), true))};
}

// Each digest belongs to exactly one combination of clips, frame count, frame times and parameter
// writes; altering any of these in a row calls for a new expected value.
const PoseCase kCases[] = {
    {"one looping clip played past its end", [] { return humanoid(oneClip("animation/test/walk.clip.json")); }, 90,
     sixtieth, nothing, 0xcc8107732cd99f78ull},
    {"one looping clip in steps longer than a loop",
     [] { return humanoid(oneClip("animation/test/run.clip.json")); }, 14,
     [](int i) { return 0.37f + 0.11f * static_cast<float>(i % 3); }, nothing, 0xa1c3e21a950cd96full},
    {"a clip that plays once, held at its end", [] { return humanoid(oneClip("animation/test/attack.clip.json")); },
     80, sixtieth, nothing, 0xfa00ba546e994baeull},
    {"a clip sampled backwards (negative speed)",
     [] { return humanoid(oneClip("animation/test/walk.clip.json", "Rate")); }, 80, sixtieth,
     [](Subject& s, int i) { s.animator->setFloat("Rate", i < 40 ? -1.0f : -2.5f); }, 0x9b6a4ee21a6f38bcull},
    {"animator speed frozen, then doubled", [] { return humanoid(oneClip("animation/test/walk.clip.json")); }, 60,
     sixtieth, [](Subject& s, int i) { s.animator->setSpeed(i < 20 ? 1.0f : i < 35 ? 0.0f : 2.0f); }, 0x2a0a3346029f6b47ull},
    {"blend of two clips in a blend tree", [] { return humanoid(humanoidController()); }, 70, sixtieth,
     [](Subject& s, int i) { s.animator->setFloat("Speed", 2.5f + 0.02f * static_cast<float>(i)); }, 0x289b72ee7f6a67e9ull},
    {"cross-fades caught midway and interrupted", [] { return humanoid(humanoidController()); }, 60, sixtieth,
     [](Subject& s, int i) {
         // Speed changes at frames 6 and 30, and other inputs follow shortly after: Hit comes 3
         // frames (0.05 s) after the first change and 10 frames after the second, and Attack
         // another 10 frames later.
         s.animator->setFloat("Speed", i < 6 ? 3.0f : i < 30 ? 0.0f : 1.0f);
         if (i == 9 || i == 40) s.animator->setTrigger("Hit");
         if (i == 50) s.animator->setInteger("Attack", 1);
     },
     0x39cd2d467c5db7d1ull},
    {"override layer with a bone mask",
     [] {
         return humanoid(baseAnd(R"({"name": "Arm", "mask": ["Spine", "RightUpperArm"], "states": [
              {"name": "Strike", "clip": "animation/test/attack.clip.json"}]})"));
     },
     75, sixtieth, nothing, 0xfc7938a2b6395bf0ull},
    {"override layer at part weight",
     [] {
         // The weight callback below runs from 0.15 at frame 0 to 0.93 at frame 39, so the layer
         // is never fully off or fully on.
         return humanoid(baseAnd(R"({"name": "Wave", "states": [{"name": "Wave", "clip": "animation/test/wave.clip.json"}]})"));
     },
     40, sixtieth, [](Subject& s, int i) { s.animator->setLayerWeight(1, 0.15f + 0.02f * static_cast<float>(i)); }, 0x37f02ae7469289a1ull},
    {"override layer at zero weight",
     [] {
         // The walk on the base layer still moves the bones, so this case passes the posed-bones
         // check although its second layer has no weight.
         return humanoid(baseAnd(R"({"name": "Wave", "weight": 0, "states": [{"name": "Wave", "clip": "animation/test/wave.clip.json"}]})"));
     },
     40, sixtieth, nothing, 0xd880656754dda97cull},
    {"additive layer",
     [] {
         // The weight callback drops from 1 to 0.4 in a single frame, at frame 35, with no ramp
         // between.
         return humanoid(baseAnd(R"({"name": "Add", "blending": "additive", "states": [
              {"name": "Wave", "clip": "animation/test/wave.clip.json"}]})"));
     },
     70, sixtieth, [](Subject& s, int i) { s.animator->setLayerWeight(1, i < 35 ? 1.0f : 0.4f); }, 0x7c81fa77fc5a911bull},
    {"zombie model walking, running, turning and hit",
     [] { return zombieModel("models/zombie_a.glb"); }, 240, sixtieth,
     [](Subject& s, int i) {
         // Climbs by 0.02 a frame to 2.4 at frame 120, then falls by 0.03 a frame and reaches 0
         // around frame 200. Beyond that the formula goes negative, down to -1.17 at frame 239, so
         // the next line clamps it.
         const float speed = i < 120 ? 0.02f * static_cast<float>(i) : 2.4f - 0.03f * static_cast<float>(i - 120);
         s.animator->setFloat("Speed", std::max(speed, 0.0f));
         s.animator->setInteger("Seeking", i >= 200 ? 1 : 0);
         // The second hit comes 4 frames, about 0.07 s, after the first and with another type.
         // Type and trigger are both written before the frame runs, so one pass sees them
         // together.
         if (i == 60 || i == 64) {
             s.animator->setInteger("HitType", i == 60 ? 2 : 5);
             s.animator->setTrigger("Hit");
         }
     },
     0x9aefcdf47172a8deull},
    {"zombie model attacking and feeding", [] { return zombieModel("models/zombie_b.glb"); }, 200, sixtieth,
     [](Subject& s, int i) {
         // Attack is held for frames 10 to 89 and feeding for 100 to 169, with ten idle frames
         // between; feeding then stops on the very frame the speed rises.
         s.animator->setInteger("Attack", i >= 10 && i < 90 ? 20 : 0);
         s.animator->setBool("Feeding", i >= 100 && i < 170);
         s.animator->setFloat("Speed", i >= 170 ? 0.6f : 0.0f);
     },
     0x3152fd362bfefc08ull},
    {"zombie model crawling, with uneven frame times", [] { return zombieModel("models/zombie_c.glb"); }, 150,
     [](int i) { return i % 7 == 3 ? 0.2f : 1.0f / (50.0f + static_cast<float>(i % 5) * 5.0f); },
     [](Subject& s, int i) {
         // The phases switch by frame number while the frame times vary: 0.2 s on frames 3, 10, 17
         // and so on, otherwise between 1/50 and 1/70 s.
         s.animator->setBool("Crawling", i >= 20);
         s.animator->setFloat("Speed", i >= 20 && i < 110 ? 1.0f : 0.0f);
         s.animator->setBool("Feeding", i >= 110);
     },
     0x2b6027f792d65a2full},
};

class PoseExactness : public ::testing::TestWithParam<PoseCase> {};

TEST_P(PoseExactness, PoseIsBitForBitTheStraightforwardBlendersPose) {
    const PoseCase& c = GetParam();
    const Played got = play(c);
    // Two are asked for because the list includes the object itself, which root motion alone could
    // turn. Neither check stops the test, so a failing case also reports its digest.
    EXPECT_GE(got.posedBones, 2) << "the case must move bones to say anything";
    // The text takes 21 characters and a terminator. It is zero-padded and suffixed like the
    // literals in kCases, so it can be pasted there.
    char hex[32];
    std::snprintf(hex, sizeof hex, "0x%016" PRIx64 "ull", got.digest);
    EXPECT_EQ(got.digest, c.expected) << c.name << ": digest " << hex;
}

// googletest accepts only letters, digits and underscores in a parameter name, so other characters
// are dropped and the next letter is capitalised: "a clip sampled backwards (negative speed)"
// becomes "AClipSampledBackwardsNegativeSpeed". The results must be unique, so two cases may not
// differ in punctuation alone.
std::string caseName(const ::testing::TestParamInfo<PoseCase>& info) {
    std::string name;
    bool upper = true;
    for (const char* p = info.param.name; *p; ++p) {
        // The cast matters because isalnum and toupper are undefined for negative values, which a
        // plain char can hold.
        if (std::isalnum(static_cast<unsigned char>(*p))) {
            name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(*p))) : *p;
            upper = false;
        } else {
            upper = true;
        }
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Cases, PoseExactness, ::testing::ValuesIn(kCases), caseName);

// Stricter than ==, which would let 0.0f pass for -0.0f; it also accepts two NaNs with the same
// bits, which == would reject.
bool sameBits(const Quaternion& a, const Quaternion& b) {
    return std::bit_cast<uint32_t>(a.w) == std::bit_cast<uint32_t>(b.w) &&
           std::bit_cast<uint32_t>(a.x) == std::bit_cast<uint32_t>(b.x) &&
           std::bit_cast<uint32_t>(a.y) == std::bit_cast<uint32_t>(b.y) &&
           std::bit_cast<uint32_t>(a.z) == std::bit_cast<uint32_t>(b.z);
}

bool sameBits(const Vector3& a, const Vector3& b) {
    return std::bit_cast<uint32_t>(a.x) == std::bit_cast<uint32_t>(b.x) &&
           std::bit_cast<uint32_t>(a.y) == std::bit_cast<uint32_t>(b.y) &&
           std::bit_cast<uint32_t>(a.z) == std::bit_cast<uint32_t>(b.z);
}

// Segments worked out ahead and lookups from a cursor give the plain slerp's value to the bit,
// also for keys on opposite sides of the sphere, keys so close the slerp turns linear, a half
// turn, repeated key times, and times before, on and after the keys.
TEST(RotationKeys, PreparedSegmentsAndCursorsGiveThePlainSlerpsValue) {
    zz::RotationCurve plain;
    const float deg = glm::radians(1.0f);
    // A negated quaternion is the same rotation on the other side of the sphere: the dot product
    // of the keys at 0.25 and 0.5 is about -0.35. The step from 30 to 210 degrees is the half
    // turn, with a dot product near 0.
    plain.keys = {{0.0f, zz::math::identity()},
                  {0.25f, glm::angleAxis(90 * deg, Vector3(0, 1, 0))},
                  {0.5f, -glm::angleAxis(120 * deg, Vector3(1, 0, 0))},
                  {0.75f, -glm::angleAxis(120.0001f * deg, Vector3(1, 0, 0))},
                  {0.75f, glm::angleAxis(30 * deg, Vector3(0, 0, 1))},
                  {1.0f, glm::angleAxis(210 * deg, Vector3(0, 0, 1))},
                  {1.4f, glm::normalize(Quaternion(0.3f, -0.5f, 0.6f, 0.2f))}};
    // The copy is taken before prepare(), so `plain` keeps exercising the unprepared path.
    zz::RotationCurve prepared = plain;
    prepared.prepare();
    zz::KeyCursor forwards = 0, backwards = 0, jumping = 0;
    std::vector<float> times;
    // The sweep starts before the first key and ends after the last one at 1.4. Its step need not
    // land on a key, so the loop below adds the exact key times; they also send the forward cursor
    // back from the end to the start.
    for (float t = -0.1f; t < 1.6f; t += 0.0137f) times.push_back(t);
    for (const auto& k : plain.keys) times.push_back(k.time);
    // The lookup as it was first written: a binary search, then the engine's slerp.
    auto reference = [&](float time) {
        // When t is 0 the key is returned as it stands and key k + 1 is not read, which matters
        // when k is the last key.
        float t;
        const size_t k = zz::detail::findSegment(plain.keys, time, t);
        return t == 0.0f ? plain.keys[k].value : zz::math::slerp(plain.keys[k].value, plain.keys[k + 1].value, t);
    };
    for (size_t i = 0; i < times.size(); ++i) {
        const float t = times[i];
        const Quaternion expected = reference(t);
        EXPECT_TRUE(sameBits(plain.evaluate(t), expected)) << "unprepared at " << t;
        EXPECT_TRUE(sameBits(prepared.evaluate(t), expected)) << "at " << t;
        EXPECT_TRUE(sameBits(prepared.evaluate(t, forwards), expected)) << "forwards at " << t;
        EXPECT_TRUE(sameBits(plain.evaluate(t, jumping), expected)) << "unprepared at " << t;
        // Walks the same list from its end, so its cursor meets the key times first and then the
        // sweep in falling order.
        const float back = times[times.size() - 1 - i];
        EXPECT_TRUE(sameBits(prepared.evaluate(back, backwards), reference(back))) << "backwards at " << back;
        // Runs through 0, 7, 3, 10, 6 and so on; with seven keys, 7 to 10 lie outside the list. It
        // is set after use, so it takes effect in the next round.
        jumping = static_cast<zz::KeyCursor>(i * 7 % 11);  // a stale or out-of-range cursor is only a hint
    }
}

// A root-motion lookup that remembers where the last one ended gives the plain lookup's motion
// to the bit, played forwards and backwards, across loop ends, in big jumps and on a clip
// that stops at its end.
TEST(RootMotionMemo, GivesThePlainLookupsMotion) {
    useTestContent();
    struct Case {
        const char* clip;
        std::vector<float> times;  // play times one after another
    };
    std::vector<float> forwards, backwards, jumps;
    // Forwards reaches about 1.08 and backwards falls from 0.5 to about -1.17. The jumps run -1,
    // -0.39, 1.44, 0.22, 0.22 and on, so they include a step of zero length.
    for (int i = 0; i < 80; ++i) forwards.push_back(0.0137f * static_cast<float>(i));
    for (int i = 0; i < 80; ++i) backwards.push_back(0.5f - 0.0211f * static_cast<float>(i));
    for (int i = 0; i < 12; ++i) jumps.push_back(0.61f * static_cast<float>(i * i % 7) - 1.0f);
    const Case cases[] = {{"animation/test/walk.clip.json", forwards},
                          {"animation/test/walk.clip.json", backwards},
                          {"animation/test/walk.clip.json", jumps},
                          {"animation/test/turn.clip.json", forwards},
                          {"animation/zombie/walk.clip.json", forwards},
                          {"animation/zombie/get_up_back.clip.json", jumps}};
    for (const Case& c : cases) {
        std::string error;
        auto clip = zz::Assets::load<zz::AnimationClip>(c.clip, &error);
        ASSERT_TRUE(clip) << error;
        ASSERT_TRUE(clip->hasRootMotion()) << c.clip;
        // A new memo for each case, so nothing remembered from one clip carries over to the next.
        zz::RootMotionMemo memo;
        // Each step begins where the last one ended, which is the pattern the memo serves; the
        // plain lookup beside it gets no memo and acts as the reference.
        for (size_t i = 1; i < c.times.size(); ++i) {
            const zz::RootPose plain = clip->rootMotion(c.times[i - 1], c.times[i]);
            const zz::RootPose remembered = clip->rootMotion(c.times[i - 1], c.times[i], memo);
            EXPECT_TRUE(sameBits(remembered.position, plain.position) && sameBits(remembered.rotation, plain.rotation))
                << c.clip << " from " << c.times[i - 1] << " to " << c.times[i];
        }
    }
}

}  // namespace
